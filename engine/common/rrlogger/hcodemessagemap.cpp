/*
 * Maps each listed message code to a two-element string list, a short name followed by a readable
 * text, and serves lookups from that map. A constant table supplies the rows, and the fill step
 * copies them into g_hCodeMessageMap, taking a text from CHCode::hashDictionary where the row has
 * none. Lookups read only the filled map, never the table or the dictionary, so the fill has to
 * run first. No lock is taken on either path, so the fill must also be finished before other
 * threads start looking codes up.
 */
#include "engine/common/rrlogger/hcode.h"
#include "engine/global/global.h"

namespace {

// One row of the table. It holds plain pointers to string literals, which live as long as the
// program, so nothing here owns or frees memory and the rows need no construction at run time.
struct MapEntry {
    CHCode::CODES code;
    // Becomes element 0 of the stored list. It is converted without a null check, and as Latin-1,
    // so keep it plain ASCII.
    const char *name;
    // Only a null pointer selects the dictionary. An empty literal "" is not null and would be
    // stored as an empty text.
    const char *message; // null: the dictionary's text of the code
};

// Row order has no effect on lookups, because the map is keyed by code; give a code one row only,
// since both would compete for the same key. Some texts carry a %1 placeholder, for example the
// one for HC_HIGH_SECURITY_MODE_ENABLED. It is stored as it stands, so whoever shows the text has
// to put the node in. Adjacent literals in a row join into one message, which is why the broken
// lines end with a space.
const MapEntry kEntries[] = {
    {CHCode::HC_SUCCESS, "Success", "Success"},
    {CHCode::HC_MEMORY_ALLOCATION_FAILED, "MemoryAllocationFailed", nullptr},
    {CHCode::HC_REMOTE_INVENTORY_FAILED, "RemoteInventoryFailed", "Remote inventory failed."},
    {CHCode::HC_REMOTE_DEPLOY_FAILED, "RemoteDeployFailed", "Remote deploy failed."},
    {CHCode::HC_PTRM_NEEDED, "PtrmNeeded", nullptr},
    {CHCode::HC_PTRM_INSTALL_ERROR, "PtrmInstallError",
     "Failed to install the channel-interface driver of the management processor."},
    {CHCode::HC_CAC_MODE_ENABLED, "CACModeEnabled",
     "CAC mode is enabled on the node. Vexa administrator credentials are required."},
    {CHCode::HC_HIGH_SECURITY_MODE_ENABLED, "HighSecurityModeEnabled",
     "High security mode is enabled on the node %1."},
    {CHCode::HC_INVALID_VEXA_CREDENTIALS, "InvalidVEXACredentials", nullptr},
    {CHCode::HC_BIOS_PASSWORD_ENABLED, "BIOSPasswordEnabled",
     "BIOS password is set for the node %1. Vexa administrator credentials are required for FWR to "
     "interact with the Vexa from the host OS."},
    {CHCode::HC_UNABLE_TO_CREATE_INSTALL_SET, "UnableToCreateInstallSet", "Unable to create install set."},
    {CHCode::HC_BASELINE_INVENTORY_COMPLETED, "BaselineInventoryCompleted", "Baseline inventory completed"},
    {CHCode::HC_BASELINE_INVENTORY_IN_PROGRESS, "BaselineInventoryInProgress", "Baseline inventory in progress"},
    {CHCode::HC_FILE_UPLOAD_FAILED, "FileUploadFailed", "Failed to upload file."},
    {CHCode::HC_FILE_DOWNLOAD_FAILED, "FileDownloadFailed", "Failed to download file."},
    {CHCode::HC_CONNECTION_FAILED, "ConnectionFailed", nullptr},
    {CHCode::HC_INVALID_CREDENTIALS, "InvalidCredentials", nullptr},
    {CHCode::HC_USER_INSUFFICIENT_PRIVILEGES, "UserInsufficientPrivileges", nullptr},
    {CHCode::HC_UNABLE_COMMUNICATE_REMOTE_HOST, "UnableCommunicateRemoteHost",
     "Unable to communicate with the remote host."},
    {CHCode::HC_REMOTE_HOST_FIREWALL_BLOCKED, "RemoteHostFirewallBlocked",
     "Connection failed: This can happen if ports are in use by another application, or blocked by firewall "
     "settings. Please check the troubleshooting guide to know the application that is using the ports. To "
     "unblock the firewall settings, please restart FWR with open_firewall option."},
    {CHCode::HC_FAILED_DEPENDENCY, "FailedDependency", nullptr},
    {CHCode::HC_FAILED_COPY_FWR_FILES, "FailedCopyFWRFiles", "Failed to copy FWR files to the node."},
    {CHCode::HC_FAILED_COPY_INSTALLABLES, "FailedCopyInstallables", "Failed to copy the installables to the node."},
    {CHCode::HC_FAILED_COMP_CONFIG_FILE_COPY, "FailedCompConfigFileCopy",
     "Failed to copy the component configuration file to the node."},
    {CHCode::HC_ACTIVE_FWR_SERVICE_RUNNING, "ActiveFWRServiceRunning", nullptr},
    {CHCode::HC_SERVER_MANAGED_BY_TAVREL, "ServerManagedByTavrel",
     "The node is managed by the infrastructure-management product. Updates through FWR are not allowed."},
    {CHCode::HC_UNABLE_READ_REMOTE_INVENTORY_RESULTS, "UnableReadRemoteInventoryResults",
     "Unable to read the remote inventory results."},
    {CHCode::HC_FAILED_COPY_INVENTORY_XML_FILES, "FailedCopyInventoryXMLFiles",
     "Failed to copy the inventory XML files from the node."},
    {CHCode::HC_NO_APPLICABLE_COMPONENTS, "NoApplicableComponents", "No applicable components found for the node."},
    {CHCode::HC_UPDATE_BLOCKED_BY_WARNINGS, "UpdateBlockedByWarnings",
     "Deploy cannot continue because of following warning(s)"},
    {CHCode::HC_REQUIRED_UTILITY_MISSING, "RequiredUtilityMissing", "A required utility is missing on the node."},
    {CHCode::HC_REMOTENODE_INVENTORY_ERROR, "RemotenodeInventoryError", nullptr},
    {CHCode::HC_LKV_DOMAIN_NOT_CONFIGURED, "LKVDomainNotConfigured", nullptr},
    {CHCode::HC_LKV_FIPS_MODE_ON, "LKVFIPSModeOn", nullptr},
    {CHCode::HC_OSN_MANAGED_BY_TAVREL, "OSNManagedByTavrel",
     "The enclosure manager is managed by the infrastructure-management product."},
    {CHCode::HC_OSN_FIPS_MODE_ON, "OSNFIPSModeOn", nullptr},
    {CHCode::HC_PARTNER_SWITCH_INVENTORY_FAILED, "PartnerSwitchInventoryFailed",
     "Inventory failed. Partner Switch Inventory failed."},
    {CHCode::HC_COMPONENT_LIST_EMPTY, "ComponentListEmpty", "The component list is empty."},
    {CHCode::HC_COMPONENT_VEXA_UPLOAD_FAILED, "ComponentVEXAUploadFailed", nullptr},
    {CHCode::HC_VEXA_INSTALL_SET_CREATION_FAILED, "VEXAInstallSetCreationFailed", nullptr},
    {CHCode::HC_VEXA_INVOKE_INSTALL_SET_FAILED, "VEXAInvokeInstallSetFailed", nullptr},
    {CHCode::HC_VEXA_SAVE_TASK_QUEUE_FAILED, "VEXASaveTaskQueueFailed", nullptr},
    {CHCode::HC_COMPSIG_MISSING_INSTALLABLES, "CompsigMissingInstallables", nullptr},
    {CHCode::HC_DELETE_TASK_QUEUE_FAILED, "DeleteTaskQueueFailed", nullptr},
    {CHCode::HC_UNSUPPORTED_WINDOWS_VERSION, "UnsupportedWindowsVersion", nullptr},
    {CHCode::HC_STAGE_NOT_SUPPORTED, "StageNotSupported", nullptr},
    {CHCode::HC_REMOTE_STAGE_FAILED, "RemoteStageFailed", nullptr},
    {CHCode::HC_BAD_STAGE_ONLY_PARAMETER, "BadStageOnlyParameter", nullptr},
    {CHCode::HC_FAILED_READING_AES_KEY, "FailedReadingAESKey",
     "Failed to read key.Please run cleancache and relaunch FWR."},
    {CHCode::HC_DATABASE_INITIALIZATION_FAILED, "DataBaseInitializationFailed", nullptr},
    {CHCode::HC_ENVIRONMENT_DEPENDENCY_CHECK_FAILED, "EnvironmentDependencyCheckFailed", nullptr},
    {CHCode::HC_HTTP_SERVER_START_FAILED, "HTTPSeverStartFailed", nullptr},
    {CHCode::HC_FTP_SERVER_START_FAILED, "FTPSeverStartFailed", nullptr},
    {CHCode::HC_DISCOVERY_ERROR, "DiscoveryError", nullptr},
    {CHCode::HC_CORE_INVENTORY_FAILED, "CoreInventoryFailed", nullptr},
    {CHCode::HC_FAILED_READING_DISCOVERY_RESULTS, "FailedReadingDiscoveryResults", nullptr},
    {CHCode::HC_REST_LOGIN_FAILED, "RestLoginFailed", nullptr},
    {CHCode::HC_CONNECTION_LOST, "ConnectionLost", nullptr},
    {CHCode::HC_INSTALL_TASK_CREATION_FAILED, "InstallTaskCreationFailed", nullptr},
    {CHCode::HC_NODE_INVENTORY_IN_PROGRESS, "NodeInventoryInProgress", nullptr},
    {CHCode::HC_CALCULATE_INSTALL_SET_IN_PROGRESS, "CalculateInstallSetInProgress", nullptr},
    {CHCode::HC_COMPONENT_DEPLOYMENT_IN_PROGRESS, "ComponentDeploymentInProgress", nullptr},
    {CHCode::HC_INSTALLSET_GENERATED, "InstallsetGenerated", nullptr},
    {CHCode::HC_INVENTORY_ERROR, "InventoryError", nullptr},
    {CHCode::HC_DEPLOYMENT_STARTED, "DeploymentStarted", nullptr},
    {CHCode::HC_DEPLOYMENT_ERROR, "DeploymentError", nullptr},
    {CHCode::HC_DEPLOYMENT_COMPLETED, "DeploymentCompleted", nullptr},
    {CHCode::HC_NODE_ADDED, "NodeAdded", nullptr},
    {CHCode::HC_DRYRUN_STARTED, "DryrunStarted", nullptr},
    {CHCode::HC_COMPONENT_DRYRUN_IN_PROGRESS, "ComponentDryrunInProgress", nullptr},
    {CHCode::HC_DRYRUN_COMPLETED, "DryrunCompleted", nullptr},
    {CHCode::HC_DRYRUN_ERROR, "DryrunError", nullptr},
    {CHCode::HC_REPORT_GENERATION_IN_PROGRESS, "ReportGenerationInProgress", nullptr},
    {CHCode::HC_REPORT_GENERATION_COMPLETED, "ReportGenerationCompleted", nullptr},
};

} // namespace

// Has to run after hashDictionary has been filled: texts are copied out here, so a later change to
// the dictionary does not reach the map unless this runs again.
void CGlobal::initHCodeMessageMap()
{
    // A code without a row gets no map entry, even if the dictionary has a text for it.
    for (const MapEntry &e : kEntries) {
        // HC_REMOTE_DEPLOY_FAILED has its own text and gives "Remote deploy failed.", while
        // HC_PTRM_NEEDED has null and takes whatever the dictionary holds under that code. If the
        // dictionary lacks the code too, value() returns an empty string and the entry is still
        // added, with its name but no text.
        const QString message = e.message ? QString::fromUtf8(e.message)
                                          : CHCode::hashDictionary.value(e.code);
        // The order is fixed: index 0 is the name, index 1 the text. Readers of the list depend on
        // these positions.
        g_hCodeMessageMap.insert(e.code, QStringList{QString::fromLatin1(e.name), message});
    }
}

// Returns the name and text of a code, with any %1 still unfilled. The list is empty for a code
// without a row, and for every code before initHCodeMessageMap() has run, so check it before
// indexing.
QStringList CGlobal::getHCodeMessage(CHCode code)
{
    // The cast only turns the number into the map's key type and does not check that it is a known
    // code. An unknown number simply finds no entry, and value() then returns an empty list
    // without adding anything to the map, which operator[] on a non-const map would do.
    return g_hCodeMessageMap.value(static_cast<CHCode::CODES>(code.getErrorCode()));
}
