/*
 * Declares a category text row whose key, language and value start empty, and registers its class
 * during static initialisation.
 */
#include "tables/componentcategory.h"

CComponentCategory::CComponentCategory() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CComponentCategory"));
    setString(QStringLiteral("key"), "");
    setString(QStringLiteral("language"), "");
    setString(QStringLiteral("value"), "");
    enableActiveRecord();
    // Unlike the three columns above, attachable_id gets no starting value here.
    addLookupIndex(QStringLiteral("attachable_id"));   // found by its parent
}

static CRegisterHelper<CComponentCategory> s_registerCComponentCategory(
    QStringLiteral("CComponentCategory"));
