/*
 * Declares the members, defaults and unique key of the table that links a component to a baseline
 * and a location, and registers the class under its name during static initialization.
 */
#include "tables/baselinecomponentxref.h"

CBaseLineComponentXRef::CBaseLineComponentXRef() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CBaseLineComponentXRef"));
    setString(QStringLiteral("bundle_id"), "");
    setString(QStringLiteral("component_id"), "");
    setString(QStringLiteral("location_id"), "");
    addUniqueKey(QStringLiteral("location_id"));
    addUniqueKey(QStringLiteral("bundle_id"));
    addUniqueKey(QStringLiteral("component_id"));
    setString(QStringLiteral("sigfile_location"), "");
    enableActiveRecord();
}

// The text matches the one given to setClassName.
static CRegisterHelper<CBaseLineComponentXRef> s_registerCBaseLineComponentXRef(
    QStringLiteral("CBaseLineComponentXRef"));
