/*
 * Declares the members and defaults of an operating system row in the constructor, turns on the
 * active record and registers the class by name.
 */
#include "tables/operatingsystem.h"

COperatingSystem::COperatingSystem() : CHIntentInheritor()
{
    setClassName(QStringLiteral("COperatingSystem"));
    setString(QStringLiteral("operating_system_id"), "");
    setString(QStringLiteral("operating_system_name"), "");
    setString(QStringLiteral("operating_system_key"), "");
    setString(QStringLiteral("platform"), "");
    setInt(QStringLiteral("major"), 0);
    setInt(QStringLiteral("minor"), 0);
    setString(QStringLiteral("service_release"), "");
    setString(QStringLiteral("edition"), "");
    setInt(QStringLiteral("product_type"), 3);
    setInt(QStringLiteral("minimumbuild"), 0);
    // The default maximum lies below the default minimum of 0, so the pair cannot be read as a
    // plain range.
    setInt(QStringLiteral("maximumbuild"), -1);
    enableActiveRecord();
    addLookupIndex(QStringLiteral("attachable_id"));   // found by its parent
}

static CRegisterHelper<COperatingSystem> s_registerCOperatingSystem(
    QStringLiteral("COperatingSystem"));
