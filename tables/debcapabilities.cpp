#include "tables/debcapabilities.h"

CDEBProvides::CDEBProvides() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CDEBProvides"));
    setString(QStringLiteral("component_file_name"), "");
    setString(QStringLiteral("szDepName"), "");
    setString(QStringLiteral("szType"), "");
    setString(QStringLiteral("szVersion"), "");
    setString(QStringLiteral("szCompareType"), "");
    setBool(QStringLiteral("isSupplement"), false);
    enableActiveRecord();
}

CDEBPrereq::CDEBPrereq() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CDEBPrereq"));
    setString(QStringLiteral("component_file_name"), "");
    setString(QStringLiteral("szDepName"), "");
    setString(QStringLiteral("szType"), "");
    setString(QStringLiteral("szVersion"), "");
    setString(QStringLiteral("szCompareType"), "");
    enableActiveRecord();
}

static CRegisterHelper<CDEBProvides> s_registerCDEBProvides(QStringLiteral("CDEBProvides"));
static CRegisterHelper<CDEBPrereq> s_registerCDEBPrereq(QStringLiteral("CDEBPrereq"));
