/*
 * Declares two related tables, a baseline's result over its servers and the hardware record of a
 * single system, and registers both by name during static initialization.
 */
#include "tables/baselineservers.h"

// Has no unique key, so the same system_name can occur under several parents.
CHardwareInfo::CHardwareInfo() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CHardwareInfo"));
    setString(QStringLiteral("system_name"), "");
    setString(QStringLiteral("effectivedate"), "");
    setStringList(QStringLiteral("comp_list"), QStringList());
    enableActiveRecord();
    addLookupIndex(QStringLiteral("attachable_id"));   // found by its parent
}

CBaselineServerTable::CBaselineServerTable() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CBaselineServerTable"));
    setString(QStringLiteral("bundle_id"), "");
    setString(QStringLiteral("location_id"), "");
    setBool(QStringLiteral("disable_hardware_filter"), false);
    setBool(QStringLiteral("filter_internal_error"), false);
    setString(QStringLiteral("logfile_name"), "");
    // Server names are a plain list of text, whereas servers_component_info below holds whole
    // child records.
    setStringList(QStringLiteral("servers_name"), QStringList());
    setStringList(QStringLiteral("platform_independent_comp_list"), QStringList());
    setHIntentList(QStringLiteral("servers_component_info"), HIntentList(), true);
    // One record for each pair of bundle and location, the same pair that identifies a
    // CBaseLineData record.
    addUniqueKey(QStringLiteral("bundle_id"));
    addUniqueKey(QStringLiteral("location_id"));
    enableActiveRecord();
}

static CRegisterHelper<CHardwareInfo> s_registerCHardwareInfo(QStringLiteral("CHardwareInfo"));
static CRegisterHelper<CBaselineServerTable> s_registerCBaselineServerTable(
    QStringLiteral("CBaselineServerTable"));
