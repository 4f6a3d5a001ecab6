/*
 * Declares two linked row types and registers both: a revision, and its description in one
 * language. The revision holds its descriptions as a list of child records, and the child is
 * indexed so that a parent can find it.
 */
#include "tables/revision.h"

CRevision::CRevision() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CRevision"));
    setString(QStringLiteral("revision"), "");
    setString(QStringLiteral("version"), "");
    setInt(QStringLiteral("type_of_change"), 0);
    // The enhancement and fixes texts live in these children, not in the revision row itself.
    setHIntentList(QStringLiteral("revision_description"), HIntentList(), true);
    enableActiveRecord();
    addLookupIndex(QStringLiteral("attachable_id"));   // found by its parent
}

CRevisionLangText::CRevisionLangText() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CRevisionLangText"));
    setString(QStringLiteral("language"), "");
    setString(QStringLiteral("enhancement"), "");
    setString(QStringLiteral("fixes"), "");
    enableActiveRecord();
    addLookupIndex(QStringLiteral("attachable_id"));   // found by its parent
}

static CRegisterHelper<CRevision> s_registerCRevision(QStringLiteral("CRevision"));
static CRegisterHelper<CRevisionLangText> s_registerCRevisionLangText(
    QStringLiteral("CRevisionLangText"));
