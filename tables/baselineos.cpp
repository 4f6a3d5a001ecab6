/*
 * Declares the operating system record that belongs to a baseline and registers it by name during
 * static initialization.
 */
#include "tables/baselineos.h"

CBaseLineOS::CBaseLineOS() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CBaseLineOS"));
    // Version parts and build bounds are text too, so comparing them as stored puts "10" before
    // "9".
    setString(QStringLiteral("operating_system_name"), "");
    setString(QStringLiteral("operating_system_key"), "");
    setString(QStringLiteral("platform"), "");
    setString(QStringLiteral("major"), "");
    setString(QStringLiteral("minor"), "");
    setString(QStringLiteral("service_release"), "");
    setString(QStringLiteral("minimumbuild"), "");
    setString(QStringLiteral("maximumbuild"), "");
    setString(QStringLiteral("id"), "");
    enableActiveRecord();
    addLookupIndex(QStringLiteral("attachable_id"));   // found by its parent
}

static CRegisterHelper<CBaseLineOS> s_registerCBaseLineOS(QStringLiteral("CBaseLineOS"));
