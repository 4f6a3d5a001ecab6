/*
 * Declares the parent row of a component's configurations, which starts with an empty child list.
 */
#include "tables/componentconfigtable.h"

CComponentConfigTable::CComponentConfigTable() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CComponentConfigTable"));
    setString(QStringLiteral("component_id"), "");
    setString(QStringLiteral("package_name"), "");
    setString(QStringLiteral("component_version"), "");
    setHIntentList(QStringLiteral("config_info_list"), HIntentList(), true);
    // No attachable_id index is added here, unlike in the child table CComponentConfigInfoTable.
    enableActiveRecord();
}

static CRegisterHelper<CComponentConfigTable> s_registerCComponentConfigTable(
    QStringLiteral("CComponentConfigTable"));
