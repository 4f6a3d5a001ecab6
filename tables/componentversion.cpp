/*
 * Declares a flat row of seven texts, all starting empty, and registers the class. It has no child
 * lists, unique key or lookup index.
 */
#include "tables/componentversion.h"

CComponentVersion::CComponentVersion() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CComponentVersion"));
    setString(QStringLiteral("component_name"), "");
    setString(QStringLiteral("version"), "");
    setString(QStringLiteral("bundle_id"), "");
    setString(QStringLiteral("venid"), "");
    setString(QStringLiteral("devid"), "");
    setString(QStringLiteral("subdevid"), "");
    setString(QStringLiteral("subvenid"), "");
    enableActiveRecord();
}

static CRegisterHelper<CComponentVersion> s_registerCComponentVersion(
    QStringLiteral("CComponentVersion"));
