/*
 * Declares the text row of a component, with one set of columns for each language, and registers
 * the class. The columns without a suffix sit beside the _ja and _cn sets, so one row carries all
 * three.
 */
#include "tables/componenttext.h"

CComponentText::CComponentText() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CComponentText"));
    setString(QStringLiteral("component_text_id"), "");
    setString(QStringLiteral("component_id"), "");
    setString(QStringLiteral("lang"), "");
    setString(QStringLiteral("name"), "");
    setString(QStringLiteral("alt_name"), "");
    setString(QStringLiteral("description"), "");
    setString(QStringLiteral("installation_notes"), "");
    setString(QStringLiteral("name_ja"), "");
    setString(QStringLiteral("alt_name_ja"), "");
    setString(QStringLiteral("description_ja"), "");
    setString(QStringLiteral("installation_notes_ja"), "");
    setString(QStringLiteral("name_cn"), "");
    setString(QStringLiteral("alt_name_cn"), "");
    setString(QStringLiteral("description_cn"), "");
    setString(QStringLiteral("installation_notes_cn"), "");
    // The revisions are child records and not text, and the list has no language suffix.
    setHIntentList(QStringLiteral("revision_history"), HIntentList(), true);
    setString(QStringLiteral("category_key"), "");
    // Rows that keep the empty default would share one key value, so fill in component_id for
    // each.
    addUniqueKey(QStringLiteral("component_id"));
    enableActiveRecord();
    addLookupIndex(QStringLiteral("attachable_id"));   // found by its parent
}

static CRegisterHelper<CComponentText> s_registerCComponentText(QStringLiteral("CComponentText"));
