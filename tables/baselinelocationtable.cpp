/*
 * Declares the table of baseline locations, with every member a text except the filter_os list,
 * and registers it by name during static initialization.
 */
#include "tables/baselinelocationtable.h"

CBaseLineLocationTable::CBaseLineLocationTable() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CBaseLineLocationTable"));
    // The ports are kept as text, so an unset port is an empty string and not 0.
    setString(QStringLiteral("location_http_port"), "");
    setString(QStringLiteral("location_ssl_port"), "");
    setString(QStringLiteral("locationid"), "");
    setString(QStringLiteral("location"), "");
    setString(QStringLiteral("sessionid"), "");
    setString(QStringLiteral("location_type"), "");
    setString(QStringLiteral("location_protocol"), "");
    setString(QStringLiteral("working_location"), "");
    setString(QStringLiteral("importconfig_location"), "");
    setString(QStringLiteral("baselinetype"), "");
    setStringList(QStringLiteral("filter_os"), QStringList());
    setString(QStringLiteral("remote_only_credential"), "");
    setString(QStringLiteral("pseudo_location"), "");
    setString(QStringLiteral("prereq_location"), "");
    // All four values together identify a record, so the same location may appear again under
    // another session. The locationid is not part of the key.
    addUniqueKey(QStringLiteral("location"));
    addUniqueKey(QStringLiteral("sessionid"));
    addUniqueKey(QStringLiteral("location_type"));
    addUniqueKey(QStringLiteral("working_location"));
    enableActiveRecord();
}

static CRegisterHelper<CBaseLineLocationTable> s_registerCBaseLineLocationTable(
    QStringLiteral("CBaseLineLocationTable"));
