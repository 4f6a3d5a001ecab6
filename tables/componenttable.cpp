/*
 * Declares a two-column record that starts with fixed, non-empty texts, so empty values do not
 * mark an unfilled row.
 */
#include "tables/componenttable.h"

CComponentTable::CComponentTable() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CComponentTable"));
    setString(QStringLiteral("component_id"), "cpxxxx");
    setString(QStringLiteral("session_id"), "1234");
    enableActiveRecord();
}

static CRegisterHelper<CComponentTable> s_registerCComponentTable(
    QStringLiteral("CComponentTable"));
