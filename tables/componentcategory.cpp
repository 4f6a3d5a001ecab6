#include "tables/componentcategory.h"

CComponentCategory::CComponentCategory() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CComponentCategory"));
    setString(QStringLiteral("key"), "");
    setString(QStringLiteral("language"), "");
    setString(QStringLiteral("value"), "");
    enableActiveRecord();
}

static CRegisterHelper<CComponentCategory> s_registerCComponentCategory(
    QStringLiteral("CComponentCategory"));
