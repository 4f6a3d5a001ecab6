#include "tables/rpmcapabilities.h"

CRPMProvides::CRPMProvides() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CRPMProvides"));
    setString(QStringLiteral("component_file_name"), "");
    setString(QStringLiteral("szDepName"), "");
    setString(QStringLiteral("szType"), "");
    setString(QStringLiteral("szVersion"), "");
    setString(QStringLiteral("szCompareType"), "");
    setBool(QStringLiteral("isSupplement"), false);
    enableActiveRecord();
}

CRPMPrereq::CRPMPrereq() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CRPMPrereq"));
    setString(QStringLiteral("component_file_name"), "");
    setString(QStringLiteral("szDepName"), "");
    setString(QStringLiteral("szType"), "");
    setString(QStringLiteral("szVersion"), "");
    setString(QStringLiteral("szCompareType"), "");
    enableActiveRecord();
}

static CRegisterHelper<CRPMProvides> s_registerCRPMProvides(QStringLiteral("CRPMProvides"));
static CRegisterHelper<CRPMPrereq> s_registerCRPMPrereq(QStringLiteral("CRPMPrereq"));
