/*
 * Declares the row that holds one component's configuration text together with the node, baseline,
 * component and language it belongs to, and registers the class.
 */
#include "tables/componentconfiginfotable.h"

CComponentConfigInfoTable::CComponentConfigInfoTable() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CComponentConfigInfoTable"));
    setString(QStringLiteral("node_id"), "");
    setString(QStringLiteral("baseline_id"), "");
    setString(QStringLiteral("component_id"), "");
    setString(QStringLiteral("component_file_name"), "");
    setString(QStringLiteral("config_lang"), "");
    setString(QStringLiteral("config_file_name"), "");
    setString(QStringLiteral("config_file_data"), "");
    // Kept apart from config_file_data, so filling in the data does not set this flag by itself.
    setBool(QStringLiteral("is_configured"), false);
    enableActiveRecord();
    addLookupIndex(QStringLiteral("attachable_id"));   // found by its parent
}

static CRegisterHelper<CComponentConfigInfoTable> s_registerCComponentConfigInfoTable(
    QStringLiteral("CComponentConfigInfoTable"));
