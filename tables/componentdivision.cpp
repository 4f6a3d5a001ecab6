/*
 * Declares a division text row with the same three columns as CComponentCategory, under its own
 * class name, and registers it during static initialisation.
 */
#include "tables/componentdivision.h"

CComponentDivision::CComponentDivision() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CComponentDivision"));
    setString(QStringLiteral("key"), "");
    setString(QStringLiteral("language"), "");
    setString(QStringLiteral("value"), "");
    enableActiveRecord();
    addLookupIndex(QStringLiteral("attachable_id"));   // found by its parent
}

static CRegisterHelper<CComponentDivision> s_registerCComponentDivision(
    QStringLiteral("CComponentDivision"));
