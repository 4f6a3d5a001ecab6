/*
 * Turns status codes into readable messages and carries both in one exception object. A dictionary
 * filled during static initialisation maps codes to texts that may hold the markers %1 and %2.
 * setError, which the constructor taking a code also runs, looks the text up, fits the argument
 * list to its markers and stores the finished message beside the code; the getters only hand these
 * back. Return codes of an update run take a separate path: getSetupReturnMessage picks their text
 * in a switch and touches neither the dictionary nor the stored state.
 */
#include "engine/common/rrlogger/hcode.h"

#include "engine/global/global.h"

#include <QCoreApplication>

namespace {

// Used in two places: as the message of a CHCode that was never given a code, and as the filler
// for a marker that has no argument. It is not passed through tr, so it reads the same in every
// language.
const char *const kNone = "<none>";

// Texts are translated when they are stored; before main no catalogue is
// loaded, so the English text is what ends up in the dictionary.
QString tr(const char *text)
{
    // The lookup key is the context "QObject" together with the English source text. Changing the
    // context or rewording a text therefore means a catalogue entry made for the old key no longer
    // matches, and the English text is returned instead.
    return QCoreApplication::translate("QObject", text);
}

// Number of placeholders %1, %2, ... in a text, counted until the first
// missing number.
int countPlaceholders(const QString &text)
{
    // Text with %1 and %2: n goes 0, 1, 2, then "%3" is not found and 2 is returned. A repeated %1
    // counts once, and the order of the markers in the text does not matter. Numbering must start
    // at 1 without gaps, as a text with only %2 gives 0. The search for "%1" also matches the
    // start of "%10", so keep to single-digit markers; the dictionary goes no further than %2.
    int n = 0;
    while (text.contains(QLatin1Char('%') + QString::number(n + 1)))
        ++n;
    return n;
}

} // namespace

// Filled by its constructor before main. setError reads it, so a CHCode must not be built from a
// code during the static initialisation of another source file: C++ leaves the order between
// source files open, and the dictionary might not exist yet. The default constructor of CHCode
// does not read it.
CodetoMessageHash CHCode::hashDictionary;

// Each row pairs a code with the text setError will use for it. A new code needs a row with a
// non-empty text, because setError treats an empty result as an unknown code and returns false.
// Arguments are matched by position: the first goes to %1, the second to %2. Changing the marker
// numbers in a text therefore means changing the callers that pass its arguments, while moving a
// marker within the sentence does not.
CodetoMessageHash::CodetoMessageHash()
{
    // outcome of an update on a node
    insert(CHCode::HC_INSTALLATION_FAILED, tr("Error: Installation of some component(s) failed."));
    insert(CHCode::HC_UNABLE_TO_RUN_COMPONENTS, tr("Error: Unable to run one or more component(s)."));
    insert(CHCode::HC_GENERAL_FAILURE_OR_CANCELLED,
           tr("Error: General failure occurred or user cancelled the update."));
    // The text is nothing but the marker, so the first argument becomes the whole message. It
    // holds no words to translate, hence no tr. Pass an argument with this code: with an empty
    // list setError leaves the marker unfilled, and the message is the literal "%1".
    insert(CHCode::HC_SUCCESS, QStringLiteral("%1"));
    insert(CHCode::HC_REBOOT_REQUIRED, tr("Reboot is required for the installation to be successful."));
    insert(CHCode::HC_NODE_UP_TO_DATE, tr("The node is up-to-date. No update is required."));

    // requests
    insert(CHCode::HC_GENERAL_FAILURE, tr("General failure."));
    // One marker stands for all the parameters. A caller with several names has to join them into
    // one string, since a second list element would be cut off before the text is filled.
    insert(CHCode::HC_INVALID_PARAMETERS, tr("Incorrect or missing parameters: %1"));
    insert(CHCode::HC_NODE_NOT_ADDED, tr("The node has not been added. Add the node and try again."));
    insert(CHCode::HC_INPUT_NOT_PARSED, tr("Unable to parse the input provided."));
    insert(CHCode::HC_INVALID_CREDENTIALS_OR_RIGHTS,
           tr("Invalid credentials or insufficient rights for %1."));
    insert(CHCode::HC_RESOURCE_ID_NOT_FOUND, tr("The resource identifier %1 was not found."));
    insert(CHCode::HC_OPERATION_NOT_POSSIBLE_NOW, tr("The operation %1 cannot be performed at this time."));
    insert(CHCode::HC_INVALID_ADDRESS_OR_DNS_NAME, tr("Invalid IP address or DNS name: %1"));
    insert(CHCode::HC_ACCOUNT_ACCESS_DENIED, tr("Unable to access the account %1."));
    insert(CHCode::HC_INVALID_NETWORK_DETAILS, tr("Invalid network details or network not accessible: %1"));
    insert(CHCode::HC_MULTIPLE_LOGIN, tr("User %1 is already logged in from another session."));
    insert(CHCode::HC_MEMORY_ALLOCATION_FAILED, tr("Memory allocation failed."));
    insert(CHCode::HC_PAYLOAD_XML_FILE_ERROR, tr("Unable to read the payload XML file."));
    insert(CHCode::HC_COMMAND_NOT_RECOGNISED, tr("The command name is not recognised."));

    // nodes and remote hosts
    insert(CHCode::HC_HOST_ADDRESS_LIST_INVALID, tr("The host address list is empty or invalid."));
    insert(CHCode::HC_INVALID_VALUE, tr("Invalid value passed: %1"));
    insert(CHCode::HC_PRIVATE_KEY_INVALID, tr("The private key file is missing or invalid."));
    insert(CHCode::HC_PASSPHRASE_INVALID, tr("The passphrase of the private key is incorrect."));
    insert(CHCode::HC_SUDOERS_SETTINGS_INVALID,
           tr("The sudoers settings of the remote node do not allow the operation."));
    insert(CHCode::HC_BASELINE_NOT_ASSOCIATED, tr("No baseline is associated with the node."));
    insert(CHCode::HC_INSUFFICIENT_DISK_SPACE, tr("Insufficient disk space on the node."));
    insert(CHCode::HC_REMOTE_SERVICE_NOT_RUNNING, tr("The remote service is not running on the node."));
    // %1 is the operating system and %2 the node. Nothing checks which is which, so swapped
    // arguments give a well-formed but wrong sentence. The other two-marker texts follow the same
    // pattern: the subject of the problem comes first, the place where it occurred second, unless
    // noted at the row.
    insert(CHCode::HC_UNSUPPORTED_OPERATING_SYSTEM, tr("The operating system %1 of node %2 is not supported."));
    // Here %1 is the node, although the sentence is about its model; the model itself has no place
    // in the text.
    insert(CHCode::HC_UNSUPPORTED_MODEL, tr("The model of node %1 is not supported."));
    insert(CHCode::HC_PCI_IDS_NOT_READ, tr("Unable to read the PCI identifiers of node %1."));
    insert(CHCode::HC_SHARE_PATH_INVALID, tr("The share path %1 of the remote node is invalid or not accessible."));
    insert(CHCode::HC_REMOTE_NODE_UNREACHABLE, tr("The remote node %1 is not reachable."));
    insert(CHCode::HC_REMOTE_NODE_DETAILS_NOT_READ, tr("Unable to read the details of remote node %1."));
    insert(CHCode::HC_REMOTE_NODE_TYPE_MISMATCH, tr("The node type of remote node %1 does not match its details."));
    insert(CHCode::HC_REMOTE_INVENTORY_FAILED, tr("Remote inventory failed on node %1."));
    insert(CHCode::HC_REMOTE_DEPLOY_FAILED, tr("Remote deploy failed on node %1."));
    insert(CHCode::HC_INVALID_GET_BASELINE_OPTIONS, tr("Invalid options given to get the baseline."));
    insert(CHCode::HC_UNSUPPORTED_SERVER_GENERATION, tr("The server generation is not supported."));
    insert(CHCode::HC_SERVER_GENERATION_UNKNOWN, tr("Unable to determine the server generation."));
    insert(CHCode::HC_CHIF_DRIVER_NOT_LOADED,
           tr("The channel-interface driver of the management processor is not loaded."));
    insert(CHCode::HC_PTRM_NEEDED,
           tr("The channel-interface driver of the management processor is required for this operation."));
    insert(CHCode::HC_PTRM_INSTALL_ERROR,
           tr("Installation of the channel-interface driver of the management processor failed."));
    insert(CHCode::HC_CHIF_DRIVER_VERSION_UNSUPPORTED,
           tr("The version of the channel-interface driver of the management processor is not supported."));
    // The argument is the security mode, whereas the two rows after this one take the node. Code
    // that switches between these codes must switch the argument too.
    insert(CHCode::HC_SECURITY_MODE_UNSUPPORTED,
           tr("The security mode %1 of the management processor is not supported."));
    insert(CHCode::HC_CAC_MODE_ENABLED,
           tr("CAC mode is enabled on the node %1. Vexa administrator credentials are required."));
    insert(CHCode::HC_HIGH_SECURITY_MODE_ENABLED,
           tr("High security mode is enabled on the node %1. Vexa administrator credentials are required."));
    insert(CHCode::HC_CREDENTIALS_REQUIRED, tr("Credentials are required for the node."));
    insert(CHCode::HC_CREDENTIALS_EXPIRED, tr("The credentials of the node have expired."));
    insert(CHCode::HC_ADMIN_CREDENTIALS_REQUIRED, tr("Root or administrator credentials are required for the node."));
    insert(CHCode::HC_INVALID_VEXA_CREDENTIALS, tr("Invalid Vexa credentials."));
    // The compiler joins the adjacent literals into one string before tr sees it, so the catalogue
    // entry must hold the joined sentence. The space at the end of the first piece is part of it;
    // without it the words would run together as "FWRto".
    insert(CHCode::HC_BIOS_PASSWORD_ENABLED,
           tr("BIOS password is set for the node %1. Vexa administrator credentials are required for FWR "
              "to interact with the Vexa from the host OS."));
    insert(CHCode::HC_SIGNATURE_VERIFICATION_FAILED, tr("Signature verification of the component failed."));
    insert(CHCode::HC_VIRTUAL_NIC_UNAVAILABLE, tr("The virtual NIC of the management processor is not available."));

    // install sets and node resources
    insert(CHCode::HC_DEPENDENCY_FAILURE, tr("Dependency failure: one or more components have unmet dependencies."));
    insert(CHCode::HC_NOTHING_TO_INSTALL, tr("There is nothing to install on the node."));
    insert(CHCode::HC_TOO_MANY_COMPONENTS, tr("The number of components exceeds the supported limit."));
    insert(CHCode::HC_REST_VERSION_UNSUPPORTED, tr("The REST interface version of the node is not supported."));
    insert(CHCode::HC_BASELINE_NOT_INVENTORIED, tr("The baseline has not been inventoried yet."));
    insert(CHCode::HC_HOTFIX_NOT_INVENTORIED, tr("The hotfix has not been inventoried yet."));
    insert(CHCode::HC_INVALID_INSTALL_OPTIONS, tr("Invalid install options."));
    insert(CHCode::HC_INSTALL_SET_OS_UNSUPPORTED,
           tr("The operating system of the node is not supported for the install set."));
    insert(CHCode::HC_UNABLE_TO_CREATE_INSTALL_SET, tr("Unable to create the install set."));
    insert(CHCode::HC_INSTALL_SET_LIMIT_REACHED, tr("The maximum number of install sets has been reached."));
    // Arguments are strings, so the caller converts the number first; a limit of 4 is passed as
    // "4".
    insert(CHCode::HC_CONCURRENT_INSTALL_SET_LIMIT,
           tr("The number of concurrent install sets exceeds the limit of %1."));
    insert(CHCode::HC_INVALID_NODE_STATE, tr("The node %1 is not in a state that allows the operation."));
    insert(CHCode::HC_NODE_BUSY, tr("The node %1 is busy with another operation."));
    insert(CHCode::HC_FIRMWARE_INVENTORY_DATA_MISSING, tr("Firmware inventory data of the node is not available."));
    // Unlike the row above, this text names the node. An argument passed with the row above is
    // ignored, because setError fills a text only if it contains %1.
    insert(CHCode::HC_FIRMWARE_INVENTORY_DATA_UNREADABLE, tr("Firmware inventory data of node %1 could not be read."));
    insert(CHCode::HC_INSTALL_SET_ANALYSIS_FAILED, tr("Analysis of the install set failed."));
    insert(CHCode::HC_INSTALL_SET_ANALYSIS_IN_PROGRESS, tr("Analysis of the install set is in progress."));
    insert(CHCode::HC_INSTALL_SET_ANALYSIS_INCOMPLETE, tr("Analysis of the install set is incomplete."));

    // user sessions and task list
    insert(CHCode::HC_LOGIN_EXPIRED, tr("The log-in of user %1 has expired. Log in again."));
    // The same marker occurs twice but counts as one placeholder, so the limit is passed once.
    // Passing it twice does no harm: the second element is removed before filling.
    insert(CHCode::HC_TASK_LIST_LIMIT,
           tr("Task count exceeds the maximum limit of %1. Please find below the list of last %1 tasks."));

    // engine
    insert(CHCode::HC_SHUTDOWN_REFUSED, tr("The engine cannot be shut down while operations are in progress."));
    insert(CHCode::HC_LOGOFF_REFUSED, tr("Log-off is not allowed while operations are in progress."));
    insert(CHCode::HC_FIPS_MODE_ENABLED, tr("FIPS mode is enabled on the host."));
    insert(CHCode::HC_FIPS_MODE_UNSUPPORTED, tr("The operation is not supported in FIPS mode."));
    insert(CHCode::HC_FIPS_MODE_UNKNOWN, tr("Unable to determine the FIPS mode of the host."));
    insert(CHCode::HC_BASELINE_INVENTORY_COMPLETED, tr("BaselineInventoryCompleted"));
    insert(CHCode::HC_BASELINE_INVENTORY_IN_PROGRESS, tr("BaselineInventoryInProgress"));
    insert(CHCode::HC_FIPS_SETTINGS_NOT_APPLIED, tr("The FIPS mode settings could not be applied."));

    // operations on nodes
    insert(CHCode::HC_FILE_WRITE_FAILED, tr("Unable to write the file."));
    insert(CHCode::HC_FILE_OPEN_FAILED, tr("Unable to open or access file %1."));
    insert(CHCode::HC_FILE_UPLOAD_FAILED, tr("Failed to upload file %1."));
    insert(CHCode::HC_FILE_DOWNLOAD_FAILED, tr("Failed to download file %1."));
    insert(CHCode::HC_CONNECTION_REFUSED, tr("The connection was refused by the node."));
    insert(CHCode::HC_CONNECTION_FAILED,
           tr("Connection failed to node %1. Verify no firewalls are blocking traffic between the system "
              "running FWR and the remote node."));
    insert(CHCode::HC_INVALID_CREDENTIALS, tr("Invalid username or password."));
    insert(CHCode::HC_USER_INSUFFICIENT_PRIVILEGES,
           tr("The user does not have sufficient privileges to perform the operation."));
    insert(CHCode::HC_OPERATION_CANCELLED, tr("The operation was cancelled."));
    insert(CHCode::HC_WEB_SERVER_START_FAILED, tr("Unable to start the web server."));
    insert(CHCode::HC_HTTP_REQUEST_FAILED, tr("The HTTP request failed."));
    insert(CHCode::HC_COMPONENT_EXECUTION_FAILED, tr("Execution of component %1 failed."));
    insert(CHCode::HC_COMPONENT_EXECUTION_TIMEOUT, tr("Execution of the component timed out."));
    insert(CHCode::HC_NETWORK_SHARE_MOUNT_FAILED, tr("Unable to mount the network share."));
    insert(CHCode::HC_NETWORK_SHARE_UNMOUNT_FAILED, tr("Unable to unmount the network share."));
    insert(CHCode::HC_CONSOLE_UNAVAILABLE, tr("The console is not available."));
    insert(CHCode::HC_COMMAND_FAILED, tr("The command %1 failed."));
    insert(CHCode::HC_COMMAND_NOT_FOUND, tr("The command %1 was not found on the node."));
    insert(CHCode::HC_SUPER_USER_REQUIRED, tr("Super user rights are required for the operation."));
    insert(CHCode::HC_SUDO_FAILED, tr("Unable to run %1 with sudo."));
    insert(CHCode::HC_OPERATION_TIMEOUT, tr("Timeout error has occurred while waiting for operation %1 to complete."));
    insert(CHCode::HC_SUDO_PASSWORD_REQUIRED, tr("A sudo password is required on the node."));
    insert(CHCode::HC_BASELINE_NOT_FOUND, tr("The baseline %1 was not found."));
    insert(CHCode::HC_BASELINE_IN_USE, tr("The baseline is in use and cannot be changed."));
    insert(CHCode::HC_LOOPBACK_ADDRESS, tr("The loopback address %1 cannot be used for a node."));
    insert(CHCode::HC_FIREWALL_PORT_BLOCKED, tr("The port %1 is blocked by the firewall on node %2."));
    insert(CHCode::HC_UNABLE_COMMUNICATE_REMOTE_HOST, tr("Unable to communicate with the remote host %1."));
    insert(CHCode::HC_REMOTE_SERVER_START_FAILED, tr("Unable to start the remote server."));
    insert(CHCode::HC_REMOTE_ENGINE_START_FAILED, tr("Unable to start the engine on the remote node."));
    // The wording is plural but there is one marker, so several ports have to arrive as one joined
    // string such as "80, 443". As separate elements, only the first would survive.
    insert(CHCode::HC_REMOTE_HOST_FIREWALL_BLOCKED,
           tr("Connection failed: This can happen if ports %1 are in use by another application, or blocked "
              "by firewall settings. Please check the troubleshooting guide to know the application that is "
              "using the ports. To unblock the firewall settings, please restart FWR with open_firewall "
              "option."));
    insert(CHCode::HC_COPY_TO_REMOTE_FAILED, tr("Unable to copy files to the remote node %1."));
    insert(CHCode::HC_CONFIGURATION_EXPORT_FAILED, tr("Unable to export the configuration to %1."));
    insert(CHCode::HC_SCHEDULE_CREATION_FAILED, tr("Unable to create the schedule %1."));
    // This text has no marker, unlike the row above it: a schedule name passed with this code does
    // not appear in the message.
    insert(CHCode::HC_SCHEDULE_NOT_FOUND, tr("The schedule was not found."));
    insert(CHCode::HC_SCHEDULE_IN_PAST, tr("The schedule time is in the past."));
    insert(CHCode::HC_OS_CHECK_FAILED, tr("The operating system check of the node failed."));
    insert(CHCode::HC_OS_NOT_DETECTED, tr("Unable to detect the operating system of the node."));
    insert(CHCode::HC_OS_VERSION_UNSUPPORTED, tr("The operating system version %1 is not supported."));
    insert(CHCode::HC_FAILED_DEPENDENCY, tr("Failed dependency: a required component is missing on the node."));
    insert(CHCode::HC_REMOTE_COMMAND_FAILED, tr("The command on the remote node failed."));
    insert(CHCode::HC_FAILED_COPY_FWR_FILES, tr("Failed to copy FWR files to node %1."));
    insert(CHCode::HC_REMOTE_DIRECTORY_FAILED, tr("Unable to create the directory %1 on the remote node."));
    insert(CHCode::HC_FAILED_COPY_INSTALLABLES, tr("Failed to copy the installables to node %1."));
    insert(CHCode::HC_FAILED_COMP_CONFIG_FILE_COPY,
           tr("Failed to copy the component configuration file to node %1."));
    // %1 is the file and %2 the node. The copy texts just above take the node as %1, so a node
    // passed alone here would land in the place of the file name.
    insert(CHCode::HC_REMOTE_FILE_COPY_FAILED, tr("Failed to copy file %1 to node %2."));
    insert(CHCode::HC_ENGINE_SERVICE_FOUND, tr("Another FWR engine service was found on the node."));
    insert(CHCode::HC_LOCAL_INSTANCE_FOUND, tr("A local FWR instance is running on the node."));
    insert(CHCode::HC_DISCOVERY_FAILED, tr("Discovery of node %1 failed."));
    insert(CHCode::HC_NODE_INVENTORY_FAILED, tr("Inventory of the node failed."));
    insert(CHCode::HC_DISCOVERY_IN_PROGRESS, tr("Discovery of the node is in progress."));
    // This row and the next two, for start and stop, share one argument order: the engine first,
    // then the node. Keep the three alike, so that a caller can choose the code by the failed step
    // and pass the same list.
    insert(CHCode::HC_ENGINE_CREATION_FAILED, tr("Unable to create %1 engine on node %2."));
    insert(CHCode::HC_ENGINE_START_FAILED, tr("Unable to start %1 engine on node %2."));
    insert(CHCode::HC_ENGINE_STOP_FAILED, tr("Unable to stop %1 engine on node %2."));
    insert(CHCode::HC_ENGINE_ALREADY_RUNNING, tr("The engine is already running on the node."));
    insert(CHCode::HC_ACTIVE_FWR_SERVICE_RUNNING,
           tr("An active FWR service is running on the node. Stop the service and try again."));
    insert(CHCode::HC_NODE_MANAGED_BY_OTHER_INSTANCE, tr("The node is managed by another FWR instance."));
    insert(CHCode::HC_FWR_SERVICE_STOP_FAILED, tr("Unable to stop the FWR service on the node."));
    insert(CHCode::HC_INVENTORY_RESULTS_UNREADABLE, tr("Unable to read the inventory results."));
    insert(CHCode::HC_NODE_INVENTORY_CANCELLED, tr("Inventory of the node was cancelled."));
    insert(CHCode::HC_SERVER_MANAGED_BY_TAVREL,
           tr("Node %1 is managed by %2. Updates through FWR are not allowed."));
    insert(CHCode::HC_UNABLE_READ_REMOTE_INVENTORY_RESULTS,
           tr("Unable to read the remote inventory results of node %1."));
    // Stored without tr, so it stays in English whatever catalogue is loaded. It also has no
    // marker; the node in question cannot be named through an argument.
    insert(CHCode::HC_NEED_ASSOCIATED_NODE_DETAILS, QStringLiteral("Need associated node details"));
    insert(CHCode::HC_LOG_DIRECTORY_PERMISSIONS, tr("The permissions of the log directory do not allow writing."));
    insert(CHCode::HC_LOG_DIRECTORY_CREATION_FAILED, tr("Unable to create the log directory."));
    insert(CHCode::HC_LOG_DIRECTORY_NOT_WRITABLE, tr("The log directory %1 is not writable."));
    insert(CHCode::HC_NODE_GROUP_EXISTS, tr("The node group %1 already exists."));
    insert(CHCode::HC_NODE_GROUP_NOT_FOUND, tr("The node group %1 was not found."));
    insert(CHCode::HC_FAILED_COPY_INVENTORY_XML_FILES, tr("Failed to copy the inventory XML files from node %1."));
    insert(CHCode::HC_NO_APPLICABLE_COMPONENTS, tr("No applicable components found for node %1."));
    // The line break puts the warnings on a line of their own below the sentence. There is a
    // single marker, so join several warnings into one string, for example with further line
    // breaks. Given the list {"a", "b"}, only "a" would be shown.
    insert(CHCode::HC_UPDATE_BLOCKED_BY_WARNINGS, tr("Deploy cannot continue because of following warning(s):\n%1"));
    insert(CHCode::HC_REQUIRED_UTILITY_MISSING, tr("Required utility %1 is missing on the node."));
    insert(CHCode::HC_NODE_GROUP_EMPTY, tr("The node group is empty."));
    insert(CHCode::HC_NODE_GROUP_ADD_FAILED, tr("Unable to add the node to the node group."));
    insert(CHCode::HC_NODE_GROUP_REMOVE_FAILED, tr("Unable to remove the node from the node group."));
    insert(CHCode::HC_NODE_ALREADY_IN_GROUP, tr("The node is already part of a node group."));
    insert(CHCode::HC_REMOTENODE_INVENTORY_ERROR, tr("Inventory error occurred on the remote node."));
    insert(CHCode::HC_NODE_GROUP_DELETE_FAILED, tr("Unable to delete the node group."));
    // %1 is used twice and both places get the same group name, so one argument is enough.
    insert(CHCode::HC_NODE_GROUP_IN_USE, tr("The node group %1 is in use. Remove the nodes from %1 and try again."));
    insert(CHCode::HC_NODE_GROUP_RENAME_FAILED, tr("Unable to rename the node group."));
    insert(CHCode::HC_NODE_GROUP_NAME_INVALID, tr("The node group name is invalid."));

    // interconnect modules
    insert(CHCode::HC_ICM_DISCOVERY_FAILED, tr("Discovery of the interconnect module failed."));
    insert(CHCode::HC_ICM_INVENTORY_FAILED, tr("Inventory of the interconnect module failed."));
    insert(CHCode::HC_ICM_UNSUPPORTED, tr("The interconnect module is not supported."));
    insert(CHCode::HC_ICM_LOGIN_FAILED, tr("Unable to log in to the interconnect module."));
    insert(CHCode::HC_ICM_UPDATE_FAILED, tr("Firmware update of the interconnect module failed."));
    insert(CHCode::HC_ICM_UNREACHABLE, tr("The interconnect module is not reachable."));
    insert(CHCode::HC_ICM_ALREADY_MANAGED, tr("The interconnect module is already managed."));
    insert(CHCode::HC_LKV_DOMAIN_NOT_CONFIGURED, tr("The domain of the interconnect module is not configured."));
    // Only some texts of this group name the module. Where there is no %1, as in the row after
    // this one, the argument is ignored, so a caller may pass the module with any code of the
    // group.
    insert(CHCode::HC_ICM_UPDATE_IN_PROGRESS, tr("Firmware update of interconnect module %1 is in progress."));
    insert(CHCode::HC_ICM_UP_TO_DATE, tr("The firmware of the interconnect module is up to date."));
    insert(CHCode::HC_ICM_ACTIVATION_FAILED, tr("Unable to activate the firmware on interconnect module %1."));
    insert(CHCode::HC_ICM_NOT_BACK_AFTER_UPDATE, tr("Interconnect module %1 did not come back after the update."));
    insert(CHCode::HC_ICM_VERSION_UNREADABLE, tr("Unable to read the firmware version of interconnect module %1."));
    insert(CHCode::HC_ICM_UPLOAD_FAILED, tr("Unable to upload the firmware to interconnect module %1."));
    insert(CHCode::HC_ICM_IMAGE_REJECTED, tr("Interconnect module %1 rejected the firmware image."));
    insert(CHCode::HC_LKV_FIPS_MODE_ON, tr("FIPS mode is enabled on the interconnect module."));
    insert(CHCode::HC_ICM_MANAGEMENT_FAILED, tr("Management of interconnect module %1 failed."));

    // activate command
    insert(CHCode::HC_ACTIVATE_FAILED, tr("The activate command failed."));
    insert(CHCode::HC_ACTIVATE_UNSUPPORTED, tr("The activate command is not supported for the node."));

    // VMware hosts and the enclosure manager
    insert(CHCode::HC_CIM_TICKET_FAILED, tr("Unable to acquire a CIM ticket from the VMware host."));
    // %1 is the vCenter and %2 the host. The row after this one takes the host as %1, so the same
    // argument list does not fit both.
    insert(CHCode::HC_VCENTER_CONNECTION_FAILED, tr("Unable to connect to vCenter %1 for host %2."));
    insert(CHCode::HC_ESXI_HOST_UNSUPPORTED, tr("The ESXi host %1 is not supported."));
    insert(CHCode::HC_VMWARE_CREDENTIALS_INVALID, tr("The credentials of the VMware host are invalid."));
    insert(CHCode::HC_OSN_MANAGED_BY_TAVREL,
           tr("The enclosure manager %1 is managed by the infrastructure-management product."));
    insert(CHCode::HC_OSN_FIPS_MODE_ON, tr("FIPS mode is enabled on the enclosure manager."));
    insert(CHCode::HC_ESXI_LOCKDOWN_MODE, tr("The ESXi host is in lockdown mode."));

    // federation groups
    insert(CHCode::HC_FEDERATION_CREATE_FAILED, tr("Unable to create the federation group."));
    insert(CHCode::HC_FEDERATION_DELETE_FAILED, tr("Unable to delete the federation group."));
    insert(CHCode::HC_FEDERATION_NOT_FOUND, tr("The federation group was not found."));
    insert(CHCode::HC_FEDERATION_JOIN_FAILED, tr("Unable to add the management processor to the federation group."));
    insert(CHCode::HC_FEDERATION_EXISTS, tr("The federation group %1 already exists."));
    insert(CHCode::HC_FEDERATION_LEAVE_FAILED,
           tr("Unable to remove the management processor from the federation group."));
    insert(CHCode::HC_FEDERATION_UPDATE_FAILED, tr("Update of the federation group failed."));
    insert(CHCode::HC_FEDERATION_KEY_INVALID, tr("The federation group key is invalid."));
    // The argument is the management processor, not the group, while the text for an existing
    // group above takes the group name.
    insert(CHCode::HC_FEDERATION_NOT_MEMBER, tr("Management processor %1 is not part of a federation group."));
    insert(CHCode::HC_FEDERATION_UNSUPPORTED, tr("Federation is not supported by the management processor."));
    insert(CHCode::HC_FEDERATION_DISCOVERY_FAILED, tr("Discovery of the federation group failed."));

    // chassis manager and switches of cartridge servers
    insert(CHCode::HC_CHASSIS_DISCOVERY_FAILED, tr("Discovery of the chassis manager failed."));
    // None of the chassis, cartridge and switch texts in this group has a marker. Arguments passed
    // with them are dropped without a sign, and setError still returns true. A caller that has to
    // tell which chassis or switch was meant must report that apart from this message.
    insert(CHCode::HC_CHASSIS_LOGIN_FAILED, tr("Unable to log in to the chassis manager."));
    insert(CHCode::HC_CHASSIS_INVENTORY_FAILED, tr("Inventory of the chassis manager failed."));
    insert(CHCode::HC_CHASSIS_UPDATE_FAILED, tr("Firmware update of the chassis manager failed."));
    insert(CHCode::HC_CHASSIS_UNREACHABLE, tr("The chassis manager is not reachable."));
    insert(CHCode::HC_CHASSIS_FIRMWARE_UNSUPPORTED, tr("The firmware of the chassis manager is not supported."));
    insert(CHCode::HC_CARTRIDGES_UNREADABLE, tr("Unable to read the cartridges of the chassis."));
    insert(CHCode::HC_CARTRIDGE_UPDATE_FAILED, tr("Firmware update of the cartridge failed."));
    insert(CHCode::HC_CARTRIDGE_UNSUPPORTED, tr("The cartridge is not supported."));
    insert(CHCode::HC_SWITCH_DISCOVERY_FAILED, tr("Discovery of the chassis switch failed."));
    insert(CHCode::HC_SWITCH_LOGIN_FAILED, tr("Unable to log in to the chassis switch."));
    insert(CHCode::HC_SWITCH_INVENTORY_FAILED, tr("Inventory of the chassis switch failed."));
    insert(CHCode::HC_SWITCH_UPDATE_FAILED, tr("Firmware update of the chassis switch failed."));
    insert(CHCode::HC_SWITCH_UNREACHABLE, tr("The chassis switch is not reachable."));
    insert(CHCode::HC_SWITCH_FIRMWARE_UNSUPPORTED, tr("The firmware of the chassis switch is not supported."));
    insert(CHCode::HC_SWITCH_ACTIVATION_FAILED, tr("Activation of the chassis switch firmware failed."));
    insert(CHCode::HC_SWITCH_NOT_BACK_AFTER_UPDATE, tr("The chassis switch did not come back after the update."));
    insert(CHCode::HC_CHASSIS_UPDATE_IN_PROGRESS, tr("Firmware update of the chassis is in progress."));
    insert(CHCode::HC_CHASSIS_UP_TO_DATE, tr("The firmware of the chassis is up to date."));

    // complex firmware updates over Redfish
    insert(CHCode::HC_REDFISH_UPDATE_FAILED, tr("Complex firmware update over Redfish failed."));
    insert(CHCode::HC_REDFISH_UPDATE_UNSUPPORTED, tr("Complex firmware update over Redfish is not supported."));
    insert(CHCode::HC_REDFISH_UPDATE_TIMEOUT, tr("Complex firmware update over Redfish timed out."));

    // results of an update
    insert(CHCode::HC_UPDATE_SUCCEEDED, tr("The update completed successfully."));
    // The dictionary holds outcomes of every kind, not just errors: the row above reports a
    // successful update. A code other than HC_UNKNOWN therefore does not mean that something went
    // wrong; callers have to compare against the particular codes.
    insert(CHCode::HC_UPDATE_COMPLETED_WITH_ERRORS, tr("The update completed with errors."));
    insert(CHCode::HC_UPDATE_FAILED, tr("The update failed."));
    // The argument is the node here, but the component in the two other rows of this group that
    // have a marker.
    insert(CHCode::HC_COMPONENT_LIST_EMPTY, tr("The component list for node %1 is empty."));
    insert(CHCode::HC_UPDATE_CANCELLED, tr("The update was cancelled."));
    insert(CHCode::HC_UPDATE_PENDING_REBOOT, tr("The update is waiting for a reboot."));
    insert(CHCode::HC_COMPONENT_UPDATE_FAILED, tr("The update of component %1 failed."));
    insert(CHCode::HC_COMPONENT_UP_TO_DATE, tr("Component %1 is already up to date."));
    insert(CHCode::HC_NO_UPDATES_APPLIED, tr("No updates were applied."));
    insert(CHCode::HC_UPDATE_RESULT_UNKNOWN, tr("The result of the update is unknown."));

    // repository, install sets and task queue on the management processor
    insert(CHCode::HC_COMPONENT_VEXA_UPLOAD_FAILED,
           tr("Failed to upload the component to the repository of the management processor."));
    insert(CHCode::HC_VEXA_INSTALL_SET_CREATION_FAILED,
           tr("Failed to create the install set on the management processor."));
    insert(CHCode::HC_VEXA_INVOKE_INSTALL_SET_FAILED,
           tr("Failed to invoke the install set on the management processor."));
    insert(CHCode::HC_VEXA_SAVE_TASK_QUEUE_FAILED, tr("Failed to save the task queue on the management processor."));
    insert(CHCode::HC_COMPSIG_MISSING_INSTALLABLES, tr("Component signature files are missing for the installables."));
    insert(CHCode::HC_DELETE_TASK_QUEUE_FAILED, tr("Failed to delete the task queue on the management processor."));

    // component files, node types and operating systems
    insert(CHCode::HC_COMPONENT_FILE_OPEN_FAILED, tr("Unable to open the component file."));
    insert(CHCode::HC_COMPONENT_FILE_CORRUPT, tr("The component file is corrupt."));
    insert(CHCode::HC_COMPONENT_XML_UNREADABLE, tr("Unable to read the component XML."));
    insert(CHCode::HC_COMPONENT_DIRECTORY_MISSING, tr("The component directory does not exist."));
    insert(CHCode::HC_COMPONENT_DIRECTORY_CREATION_FAILED, tr("Unable to create the component directory."));
    insert(CHCode::HC_COMPONENT_EXTRACTION_FAILED, tr("Unable to extract the component."));
    insert(CHCode::HC_COMPONENT_FILE_PERMISSIONS, tr("Insufficient permissions on the component file."));
    insert(CHCode::HC_COMPONENT_XML_PROCESSING_FAILED, tr("Failed to process component XML."));
    insert(CHCode::HC_COMPONENT_UNZIP_FAILED, tr("Unable to unzip the component."));
    insert(CHCode::HC_NODE_TYPE_UNSUPPORTED, tr("The node type is no longer supported."));
    insert(CHCode::HC_NODE_OS_NO_LONGER_SUPPORTED, tr("The operating system %1 of node %2 is no longer supported."));
    insert(CHCode::HC_UNSUPPORTED_WINDOWS_VERSION, tr("The Windows version of the node is no longer supported."));
    insert(CHCode::HC_OS_NO_LONGER_SUPPORTED, tr("The operating system of the node is no longer supported."));
    // "Windows version" is already part of the sentence, so %1 should be the version alone;
    // passing "Windows 10" would give "Windows version Windows 10". %2 is the node.
    insert(CHCode::HC_NODE_WINDOWS_NO_LONGER_SUPPORTED, tr("Windows version %1 of node %2 is no longer supported."));

    // reboot after installation
    insert(CHCode::HC_REBOOT_NOT_REQUIRED,
           tr("Reboot may not be required after installation for updates to take effect and hardware "
              "stability to be maintained."));
    // HC_REBOOT_REQUIRED_FOR_UPDATES below has exactly the same text. The two can be told apart by
    // getErrorCode but not by the message, so code must not decide by comparing texts. A change of
    // wording has to be made in both rows to keep them equal.
    insert(CHCode::HC_REBOOT_REQUIRED_AFTER_INSTALL,
           tr("Reboot is required after installation for updates to take effect and hardware stability "
              "to be maintained."));
    // Differs from the text of HC_REBOOT_NOT_REQUIRED by the single word "not". Take care when
    // editing or translating either one.
    insert(CHCode::HC_REBOOT_ENVIRONMENT_DEPENDENT,
           tr("Reboot may be required after installation for updates to take effect and hardware stability "
              "to be maintained."));
    insert(CHCode::HC_REBOOT_REQUIRED_FOR_UPDATES,
           tr("Reboot is required after installation for updates to take effect and hardware stability "
              "to be maintained."));
    // Separates two things the other reboot texts treat together: the updates do need a reboot to
    // take effect, but hardware stability does not depend on it.
    insert(CHCode::HC_REBOOT_OPTIONAL,
           tr("Reboot is optional after installation. Updates will be effective after reboot. Hardware "
              "stability will be maintained without reboot."));

    // staging
    insert(CHCode::HC_STAGE_NOT_SUPPORTED, tr("Staging is not supported for the node."));
    insert(CHCode::HC_STAGE_IN_PROGRESS, tr("Staging of the components is in progress."));
    insert(CHCode::HC_REMOTE_STAGE_FAILED, tr("Staging of the components on the remote node failed."));
    insert(CHCode::HC_BAD_STAGE_ONLY_PARAMETER, tr("Invalid value for the stage-only parameter."));
    insert(CHCode::HC_STAGE_COMPLETED, tr("Staging of the components completed."));
    // The only text of the staging group with a marker; it takes the component.
    insert(CHCode::HC_COMPONENT_STAGE_FAILED, tr("Staging of component %1 failed."));
    insert(CHCode::HC_STAGED_COMPONENTS_REMOVED, tr("The staged components were removed."));

    // key and management-processor version
    insert(CHCode::HC_FAILED_READING_AES_KEY, tr("Failed to read the key."));
    insert(CHCode::HC_FAILED_WRITING_AES_KEY, tr("Failed to write the key."));
    // %1 is the version and %2 the node, so a caller with only the node at hand would see it
    // printed as the version.
    insert(CHCode::HC_VEXA_VERSION_UNSUPPORTED,
           tr("The management processor version %1 of node %2 is not supported."));

    // engine start-up and node operations
    insert(CHCode::HC_DATABASE_INITIALIZATION_FAILED, tr("Failed to initialize Database"));
    insert(CHCode::HC_ENVIRONMENT_DEPENDENCY_CHECK_FAILED, tr("Environment dependency check failed."));
    insert(CHCode::HC_HTTP_SERVER_START_FAILED, tr("Failed to start the HTTP server."));
    insert(CHCode::HC_FTP_SERVER_START_FAILED, tr("Failed to start the FTP server."));
    // Unlike HC_DISCOVERY_FAILED further up, this text cannot name the node. The two are separate
    // codes, and an argument given with this one is ignored.
    insert(CHCode::HC_DISCOVERY_ERROR, tr("Discovery error occurred."));
    insert(CHCode::HC_CORE_INVENTORY_FAILED, tr("Core inventory failed."));
    insert(CHCode::HC_FAILED_READING_DISCOVERY_RESULTS, tr("Failed to read the discovery results."));
    insert(CHCode::HC_REST_LOGIN_FAILED, tr("REST login failed."));
    insert(CHCode::HC_CONNECTION_LOST, tr("Connection lost."));
    insert(CHCode::HC_INSTALL_TASK_CREATION_FAILED, tr("Failed to create the install task."));
    insert(CHCode::HC_NODE_INVENTORY_IN_PROGRESS, tr("Node inventory in progress."));
    insert(CHCode::HC_CALCULATE_INSTALL_SET_IN_PROGRESS, tr("Calculation of the install set in progress."));
    insert(CHCode::HC_COMPONENT_DEPLOYMENT_IN_PROGRESS, tr("Component deployment in progress."));

    // self-update
    insert(CHCode::HC_SELF_UPDATE_AVAILABLE, tr("A self-update is available."));
    insert(CHCode::HC_SELF_UPDATE_STARTED, tr("Self-update started."));
    insert(CHCode::HC_SELF_UPDATE_COMPLETED, tr("Self-update completed."));
    insert(CHCode::HC_SELF_UPDATE_FAILED, tr("Self-update failed."));
    insert(CHCode::HC_SELF_UPDATE_DOWNLOAD_FAILED, tr("Unable to download the self-update package."));
    insert(CHCode::HC_SELF_UPDATE_PACKAGE_INVALID, tr("The self-update package is invalid."));
    insert(CHCode::HC_SELF_UPDATE_UNSUPPORTED, tr("Self-update is not supported in this mode."));
    insert(CHCode::HC_SELF_UPDATE_CANCELLED, tr("Self-update was cancelled."));

    // progress and results
    insert(CHCode::HC_INSTALLSET_GENERATED, tr("Install set generated."));
    // The texts of this group mix steps that were reached with steps that failed, and they have no
    // markers. They go through setError like the others, whose return value says only that a text
    // was found, not how the step went.
    insert(CHCode::HC_INVENTORY_ERROR, tr("Inventory error occurred."));
    insert(CHCode::HC_DEPLOYMENT_STARTED, tr("Deployment started."));
    insert(CHCode::HC_DEPLOYMENT_ERROR, tr("Deployment error occurred."));
    insert(CHCode::HC_DEPLOYMENT_COMPLETED, tr("Deployment completed."));
    insert(CHCode::HC_NODE_ADDED, tr("Node added."));
    insert(CHCode::HC_DRYRUN_STARTED, tr("Dry run started."));
    insert(CHCode::HC_COMPONENT_DRYRUN_IN_PROGRESS, tr("Component dry run in progress."));
    insert(CHCode::HC_DRYRUN_COMPLETED, tr("Dry run completed."));
    insert(CHCode::HC_DRYRUN_ERROR, tr("Dry run error occurred."));
    insert(CHCode::HC_INVENTORY_COMPLETED, tr("Inventory completed."));

    // recovery install sets and repository-based schedules
    insert(CHCode::HC_RECOVERY_INSTALL_SET_CREATED, tr("Recovery install set created on the management processor."));
    // The recovery and repository texts, like the report and schedule texts after them, have no
    // markers, so they are stored exactly as written here.
    insert(CHCode::HC_RECOVERY_INSTALL_SET_CREATION_FAILED,
           tr("Unable to create the recovery install set on the management processor."));
    insert(CHCode::HC_RECOVERY_INSTALL_SET_DELETE_FAILED,
           tr("Unable to delete the recovery install set on the management processor."));
    insert(CHCode::HC_RECOVERY_INSTALL_SET_NOT_FOUND,
           tr("The recovery install set was not found on the management processor."));
    insert(CHCode::HC_REPOSITORY_SCHEDULE_CREATED,
           tr("Repository-based schedule created on the management processor."));
    insert(CHCode::HC_REPOSITORY_SCHEDULE_CREATION_FAILED,
           tr("Unable to create the repository-based schedule on the management processor."));
    insert(CHCode::HC_REPOSITORY_SCHEDULE_DELETE_FAILED,
           tr("Unable to delete the repository-based schedule on the management processor."));
    insert(CHCode::HC_REPOSITORY_SCHEDULE_NOT_FOUND,
           tr("The repository-based schedule was not found on the management processor."));

    // reports and schedules
    insert(CHCode::HC_REPORT_GENERATION_IN_PROGRESS, tr("Report generation in progress."));
    insert(CHCode::HC_REPORT_GENERATION_COMPLETED, tr("Report generation completed."));
    insert(CHCode::HC_SCHEDULE_RESET_FAILED, tr("Unable to reset the schedule."));
}

CHCode::CHCode() : message(QString::fromLatin1(kNone)), code(HC_UNKNOWN) {}

// The base is named because a copy constructor written by hand would otherwise default-construct
// std::exception instead of copying it. A CHCode thrown by value may be copied through here.
CHCode::CHCode(const CHCode &other) : std::exception(other), message(other.message), code(other.code) {}

// The result of setError is not available to the caller of a constructor. To find out whether the
// code was known, test getErrorCode() for HC_UNKNOWN afterwards.
CHCode::CHCode(CODES code, const QStringList &args) : code(HC_UNKNOWN)
{
    setError(code, args);
}

CHCode &CHCode::operator=(const CHCode &other)
{
    // Copies the finished message, not the arguments it was made from, so the target needs no new
    // lookup. Assigning an object to itself changes nothing.
    message = other.message;
    code = other.code;
    return *this;
}

CHCode::~CHCode() = default;

int CHCode::getErrorCode() const
{
    // Gives HC_UNKNOWN both for an object that was never given a code and for one whose last
    // setError found no text.
    return code;
}

QString CHCode::getErrorMessage() const
{
    // The message was completed when the code was set. A translation loaded later does not change
    // it; only another setError or an assignment does.
    return message;
}

bool CHCode::setError(CODES newCode, QStringList args)
{
    const QString text = hashDictionary.value(newCode);
    message = text;
    // An empty text means the code cannot be reported. The earlier state is not kept in that case:
    // the code becomes HC_UNKNOWN and the old message is gone, so a caller that wants to fall back
    // must copy the object first.
    if (text.isEmpty()) {
        code = HC_UNKNOWN;
        message = hashDictionary.value(HC_UNKNOWN);
        return false;
    }
    if (!args.isEmpty() && text.contains(QLatin1String("%1")))
        message = matchArgsToPlaceholders(text, args);
    code = newCode;
    return true;
}

bool CHCode::setError(CODES newCode, const QString &arg)
{
    return setError(newCode, QStringList{arg});
}

QString CHCode::matchArgsToPlaceholders(QString text, QStringList &args)
{
    const int n = countPlaceholders(text);
    // Cuts from the end, so the first n arguments keep their positions. With n = 1, the list {"a",
    // "b", "c"} becomes {"a"}.
    while (args.size() > n)
        args.removeLast();
    // Starts at the first marker without an argument and does nothing when the counts match. This
    // has to come before the filling: an argument may itself contain "%2", and replacing
    // afterwards would change the caller's text as well.
    for (int k = args.size() + 1; k <= n; ++k)
        text.replace(QLatin1Char('%') + QString::number(k), QString::fromLatin1(kNone));
    return CGlobal::fillMarkers(text, args);
}

// Works from the number alone and leaves the stored code and message untouched. These numbers are
// not CODES values and must not be passed to setError. The texts are translated at each call,
// unlike those in the dictionary, so a catalogue loaded by then is used.
QString CHCode::getSetupReturnMessage(int returnCode)
{
    switch (returnCode) {
    case -2:
        return tr("Unable to run component.");
    case -1:
        return tr("Error: General failure occurred or user cancelled the update.");
    case 0:
        return tr("Success.");
    case 1:
        return tr("Success, reboot required to activate new version.");
    // This outcome means nothing was installed, so it must not be counted with 0 and 1, which both
    // report success.
    case 3:
        return tr("The installation was not attempted because the required hardware is not present, the "
                  "software is current, or not applicable or there is nothing to install.");
    case 6:
        return tr("Component staged successfully.");
    // Takes in the gaps in the list, such as 2, 4 and 5, and any other number. The message does
    // not contain the number, so a caller that needs it has to log it separately.
    default:
        return tr("Update returned an error.");
    }
}
