/*
 * Declares the command status row and the row for a component that is missing from a baseline, and
 * registers both classes. A status row carries progress counters and holds its missing components
 * as child records.
 */
#include "tables/status.h"

CStatus::CStatus() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CStatus"));
    setString(QStringLiteral("object_id"), "");
    setString(QStringLiteral("object_session"), "");
    setString(QStringLiteral("command_name"), "");
    setString(QStringLiteral("command_status"), "");
    setString(QStringLiteral("status_description"), "");
    setInt(QStringLiteral("total_no_of_component"), 0);
    setInt(QStringLiteral("no_of_processed_component"), 0);
    setInt(QStringLiteral("total_no_of_bundle"), 0);
    setInt(QStringLiteral("no_of_processed_bundle"), 0);
    setInt(QStringLiteral("percentage_update"), 0);
    setHIntentList(QStringLiteral("missing_components_list"), HIntentList(), true);
    // The three calls build one combined key: two rows may share the object_id "LOC1/BL1" as long
    // as their session or command name differs. A row saved with only object_id set takes part
    // with the other two empty.
    addUniqueKey(QStringLiteral("object_id"));
    addUniqueKey(QStringLiteral("object_session"));
    addUniqueKey(QStringLiteral("command_name"));
    enableActiveRecord();
}

CMissingComponentsInfo::CMissingComponentsInfo() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CMissingComponentsInfo"));
    setString(QStringLiteral("missing_component_name"), "");
    setString(QStringLiteral("error_message"), "");
    setInt(QStringLiteral("errorcode"), 0);
    setString(QStringLiteral("component_id"), "");
    enableActiveRecord();
    addLookupIndex(QStringLiteral("attachable_id"));   // found by its parent
}

static CRegisterHelper<CStatus> s_registerCStatus(QStringLiteral("CStatus"));
static CRegisterHelper<CMissingComponentsInfo> s_registerCMissingComponentsInfo(
    QStringLiteral("CMissingComponentsInfo"));
