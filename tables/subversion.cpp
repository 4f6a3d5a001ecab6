/*
 * Declares the two text members of an image version row, indexes it for its parent and registers
 * the class.
 */
#include "tables/subversion.h"

CSubVersion::CSubVersion() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CSubVersion"));
    setString(QStringLiteral("type"), "");
    setString(QStringLiteral("subversion"), "");
    enableActiveRecord();
    addLookupIndex(QStringLiteral("attachable_id"));   // found by its parent
}

static CRegisterHelper<CSubVersion> s_registerCSubVersion(QStringLiteral("CSubVersion"));
