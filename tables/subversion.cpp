#include "tables/subversion.h"

CSubVersion::CSubVersion() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CSubVersion"));
    setString(QStringLiteral("type"), "");
    setString(QStringLiteral("subversion"), "");
    enableActiveRecord();
}

static CRegisterHelper<CSubVersion> s_registerCSubVersion(QStringLiteral("CSubVersion"));
