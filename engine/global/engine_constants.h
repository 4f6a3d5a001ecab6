#ifndef FWR_ENGINE_GLOBAL_ENGINE_CONSTANTS_H
#define FWR_ENGINE_GLOBAL_ENGINE_CONSTANTS_H

// Engine-wide named constants: the shared constants of
// engine/global/constants.h with the engine delimiter, followed by the table
// names, the management-processor REST tool's words, command formats, paths
// and JSON keys, and the texts of the installation tools.
//
// Internal linkage throughout: each source file that includes this header
// holds its own copy, built during its static initialisation in the order
// below and destroyed at exit in reverse order.

#define FWR_ENGINE_WIDE_CONSTANTS
#include "engine/global/constants.h"

#include <QString>
#include <QStringList>

namespace {

#ifndef FWR_CONSTANTS_HAVE_ENGINE_DELIMITER
// constants.h was included on its own before this header: add the delimiter.
const QString ENGINE_DELIMITER = QStringLiteral("ZEPHFWRDELIMITER");
#define FWR_CONSTANTS_HAVE_ENGINE_DELIMITER
#endif

// Tables of the engine database that hold baseline data, each with its link
// table, and SQLite's own sequence table.
const QStringList BASELINE_TABLE_NAMES = {
    QStringLiteral("CRPMPrereq"),
    QStringLiteral("CRPMPrereq_polymorphic"),
    QStringLiteral("CRevision"),
    QStringLiteral("CRevision_polymorphic"),
    QStringLiteral("Cos"),
    QStringLiteral("COs_polymorphic"),
    QStringLiteral("CComponentTable"),
    QStringLiteral("CComponentTable_polymorphic"),
    QStringLiteral("CRPMProvides"),
    QStringLiteral("CRPMProvides_polymorphic"),
    QStringLiteral("CSubVersion"),
    QStringLiteral("CSubVersion_polymorphic"),
    QStringLiteral("CComponent"),
    QStringLiteral("CComponent_polymorphic"),
    QStringLiteral("CComponentFileInfo"),
    QStringLiteral("CComponentFileInfo_polymorphic"),
    QStringLiteral("COperatingSystem"),
    QStringLiteral("COperatingSystem_polymorphic"),
    QStringLiteral("CBaseLineEnhancement"),
    QStringLiteral("CBaseLineEnhancement_polymorphic"),
    QStringLiteral("CSWKey"),
    QStringLiteral("CSWKey_polymorphic"),
    QStringLiteral("CBaseLineRevision"),
    QStringLiteral("CBaseLineRevision_polymorphic"),
    QStringLiteral("CComponentText"),
    QStringLiteral("CComponentText_polymorphic"),
    QStringLiteral("CDevice"),
    QStringLiteral("CDevice_polymorphic"),
    QStringLiteral("sqlite_sequence"),
    QStringLiteral("CProductTable"),
    QStringLiteral("CProductTable_polymorphic"),
    QStringLiteral("CStorageDeviceInfoTable"),
    QStringLiteral("CStorageDeviceInfoTable_polymorphic"),
    QStringLiteral("CComponentFile"),
    QStringLiteral("CComponentFile_polymorphic"),
    QStringLiteral("CHardwareInfo"),
    QStringLiteral("CHardwareInfo_polymorphic"),
    QStringLiteral("CComponentCategory"),
    QStringLiteral("CComponentCategory_polymorphic"),
    QStringLiteral("CComponentDivision"),
    QStringLiteral("CComponentDivision_polymorphic"),
    QStringLiteral("CComponentConfigInfoTable"),
    QStringLiteral("CComponentConfigInfoTable_polymorphic"),
    QStringLiteral("CComponentConfigTable"),
    QStringLiteral("CComponentConfigTable_polymorphic"),
    QStringLiteral("CDeviceFamilyRecord"),
    QStringLiteral("CDeviceFamilyRecord_polymorphic"),
    QStringLiteral("CComponentPayload"),
    QStringLiteral("CPayloadDevice"),
    QStringLiteral("CFirmwareImages"),
    QStringLiteral("CComponentPayload_polymorphic"),
    QStringLiteral("CPayloadDevice_polymorphic"),
    QStringLiteral("CFirmwareImages_polymorphic"),
    QStringLiteral("CRebootDetails"),
    QStringLiteral("CRebootDetails_polymorphic"),
};

// Subcommands and payload words of the management processor's REST tool.
const QString REST_CMD_RAWPOST = QStringLiteral("rawpost");
const QString REST_CMD_RAWGET = QStringLiteral("rawget");
const QString REST_CMD_RAWPATCH = QStringLiteral("rawpatch");
const QString REST_CMD_GETINVENTORY = QStringLiteral("getinventory");
const QString REST_CMD_SECURITYSTATUS = QStringLiteral("securitystatus");
const QString REST_JSON_PAYLOAD = QStringLiteral("JsonPayload");
const QString REST_CMD_DISPATCH = QStringLiteral("dispatch");
const QString REST_CMD_DOWNLOADCOMP = QStringLiteral("downloadcomp");
const QString REST_CMD_UPLOADCOMP = QStringLiteral("uploadcomp");
const QString REST_CMD_ZEPHGOOEY = QStringLiteral("zephgooey");
const QString REST_CMD_FLASHFWPKG = QStringLiteral("flashfwpkg");
const QString REST_CMD_DETECTVEXA = QStringLiteral("detectvexa");

// Command-line formats of the REST tool; placeholders are filled at run time.
const QString REST_FMT_LOGIN = QStringLiteral("%1 -v --nologo %2 %3 login %4");
const QString REST_FMT_LOGIN_HOST_APP = QStringLiteral("%1 -v --nologo %2 %3 login %4 --hostappname %5 --hostappid %6 --salt %7");
const QString REST_FMT_LOGIN_NO_APP_ACCOUNT = QStringLiteral("%1 -v --nologo %2 %3 login %4 --no_app_account");
const QString REST_FMT_RAWGET = QStringLiteral("-v --nologo %1 rawget %2 %3");
const QString REST_FMT_RAWPOST = QStringLiteral("--nologo -v %1 rawpost %2 --response");
const QString REST_FMT_RAWPATCH = QStringLiteral("--nologo -v %1 rawpatch %2");
const QString REST_FMT_RAWDELETE = QStringLiteral("-v --nologo %1 rawdelete %2");
const QString REST_FMT_UPLOADCOMP = QStringLiteral("--nologo -v %1 uploadcomp --component %2 %3");
const QString REST_FMT_DOWNLOADCOMP = QStringLiteral("--nologo -v %1 downloadcomp %2 --outdir %3");
const QString REST_FMT_GETINVENTORY = QStringLiteral("-v --nologo %1 getinventory %2");
const QString REST_FMT_SECURITYSTATUS = QStringLiteral("-v --nologo %1 securitystatus");
const QString REST_FMT_LOGOUT = QStringLiteral("-v --nologo %1 logout");
const QString REST_FMT_FLASHFWPKG = QStringLiteral("-v %1 flashfwpkg --forceupload %2");
const QString REST_OPT_TPMOVER = QStringLiteral(" --tpmover");
const QString REST_FMT_DETECTVEXA = QStringLiteral("detectvexa -j %1");
const QString REST_FMT_APPACCOUNT_EXISTS = QStringLiteral("appaccount exists --hostappid %1");
const QString REST_FMT_APPACCOUNT_CREATE = QStringLiteral("appaccount create --hostappname %1 --hostappid %2 --salt %3");

// REST paths of the management processor.
const QString PATH_REST_SESSIONS = QStringLiteral("/rest/Sessions");
const QString PATH_REST_V1_SESSIONS = QStringLiteral("/rest/v1/Sessions");
const QString PATH_REDFISH_SESSIONS = QStringLiteral("/redfish/v1/Sessions/");
const QString PATH_REST_V1_PROVIDERS = QStringLiteral("/rest/v1/Providers");
const QString PATH_REST_V1_MANAGER = QStringLiteral("/rest/v1/Managers/1");
const QString PATH_REST_V1_SYSTEM = QStringLiteral("/rest/v1/Systems/1");
const QString PATH_REDFISH_ZEPHTDL_SETTINGS = QStringLiteral("/redfish/v1/Systems/1/zephtdl/Settings/");
const QString PATH_REDFISH_PROVIDERS = QStringLiteral("/redfish/v1/Providers/");
const QString PATH_REDFISH_MANAGER = QStringLiteral("/redfish/v1/Managers/1/");
const QString PATH_REDFISH_SYSTEM = QStringLiteral("/redfish/v1/Systems/1/");
const QString PATH_REDFISH_ROOT = QStringLiteral("/redfish/v1/");
const QString PATH_HMC_REDFISH_ROOT = QStringLiteral("/hmc/redfish/v1/");
const QString PATH_REST_V1_ROOT = QStringLiteral("/rest/v1");
const QString PATH_REST_V1_UPDATE_SERVICE = QStringLiteral("/rest/v1/Managers/1/UpdateService");
const QString PATH_REDFISH_MANAGER_UPDATE_SERVICE = QStringLiteral("/redfish/v1/Managers/1/UpdateService/");
const QString PATH_ZEPH_SERVER_SETTINGS = QStringLiteral("/zephserversettings");
const QString PATH_ZEPH_SERVER_SETTINGS_DIR = QStringLiteral("/zephserversettings/");
const QString PATH_BASELINE_SETTINGS = QStringLiteral("/firmwaredriverbaselinesettings");
const QString PATH_BASELINE_SETTINGS_DIR = QStringLiteral("/firmwaredriverbaselinesettings/");
const QString PATH_REDFISH_PROCESSOR = QStringLiteral("/redfish/v1/systems/1/processors/1/");
const QString PATH_REDFISH_ARRAY_CONTROLLERS = QStringLiteral("/redfish/v1/Systems/1/Vaultrix/ArrayControllers/");
const QString PATH_REDFISH_HOST_BUS_ADAPTERS = QStringLiteral("/redfish/v1/Systems/1/Vaultrix/HostBusAdapters/");
const QString PATH_REDFISH_CHASSIS_POWER = QStringLiteral("/redfish/v1/Chassis/1/Power/");
const QString PATH_REDFISH_SECURE_BOOT = QStringLiteral("/redfish/v1/Systems/1/SecureBoot/");
const QString PATH_REDFISH_UPDATE_SERVICE = QStringLiteral("/redfish/v1/UpdateService/");

// Keys and words of the REST tool's JSON.
const QString JSON_KEY_LINKS_LOWER = QStringLiteral("links");
const QString JSON_KEY_VIRTUAL_MEDIA = QStringLiteral("VirtualMedia");
const QString JSON_KEY_MEDIA_TYPES = QStringLiteral("MediaTypes");
const QString JSON_KEY_MEMBER = QStringLiteral("Member");
const QString JSON_KEY_MEMBERS = QStringLiteral("Members");
const QString JSON_KEY_VFP_VERSION = QStringLiteral("VfpVersion");
const QString JSON_KEY_APPLIANCE_URI = QStringLiteral("ApplianceUri");
const QString JSON_KEY_RESOURCES = QStringLiteral("Resources");
const QString JSON_KEY_HREF = QStringLiteral("href");
const QString JSON_KEY_TYPE = QStringLiteral("Type");
const QString JSON_KEY_FIRMWARE = QStringLiteral("Firmware");
const QString JSON_KEY_SOFTWARE = QStringLiteral("Software");
const QString JSON_KEY_CURRENT = QStringLiteral("Current");
const QString JSON_KEY_VERSION_STRING = QStringLiteral("VersionString");
const QString JSON_KEY_REGISTER_SEQUENCE = QStringLiteral("RegisterSequence");
const QString JSON_KEY_HOST_CORRELATION = QStringLiteral("HostCorrelation");
const QString JSON_KEY_IP_ADDRESS = QStringLiteral("IPAddress");
const QString JSON_KEY_TRUSTED_MODULES = QStringLiteral("TrustedModules");
const QString JSON_KEY_OEM = QStringLiteral("Oem");
const QString JSON_KEY_ZEPH = QStringLiteral("Zeph");
const QString JSON_KEY_KRV = QStringLiteral("Krv");
const QString JSON_KEY_STATUS = QStringLiteral("Status");
const QString JSON_KEY_PRESENT_ENABLED = QStringLiteral("PresentEnabled");
const QString JSON_KEY_ENABLED = QStringLiteral("Enabled");
const QString JSON_KEY_ABSENT = QStringLiteral("Absent");
const QString JSON_KEY_FIRMWARE_VERSION = QStringLiteral("FirmwareVersion");
const QString JSON_KEY_NOT_PRESENT = QStringLiteral("NotPresent");
const QString JSON_KEY_FW_VERSION = QStringLiteral("FWVersion");
const QString JSON_KEY_MANAGER = QStringLiteral("Manager");
const QString JSON_KEY_MANAGER_TYPE = QStringLiteral("ManagerType");
const QString JSON_KEY_MANAGER_FIRMWARE_VERSION = QStringLiteral("ManagerFirmwareVersion");
const QString JSON_KEY_SESSION_KEY = QStringLiteral("session_key");
const QString JSON_KEY_COUNT = QStringLiteral("COUNT");
const QString JSON_KEY_NODE_COUNT = QStringLiteral("node_count");
const QString JSON_KEY_MAJOR_VERSION = QStringLiteral("MajorVersion");
const QString JSON_KEY_MINOR_VERSION = QStringLiteral("MinorVersion");
const QString JSON_KEY_MODULE_TYPE = QStringLiteral("ModuleType");
const QString JSON_KEY_INTERFACE_TYPE = QStringLiteral("InterfaceType");
const QString REST_OPT_RESPONSE = QStringLiteral(" --response");
const QString JSON_KEY_ODATA_ID = QStringLiteral("@odata.id");
const QString JSON_KEY_PROCESSOR_ARCHITECTURE = QStringLiteral("ProcessorArchitecture");
const QString JSON_KEY_PROCESSOR_ID = QStringLiteral("ProcessorId");
const QString JSON_KEY_VENDOR_ID = QStringLiteral("VendorId");
const QString JSON_KEY_MODEL = QStringLiteral("Model");
const QString JSON_KEY_REVISION = QStringLiteral("Revision");
const QString JSON_KEY_PART_LOCATION = QStringLiteral("PartLocation");
const QString JSON_KEY_SERVICE_LABEL = QStringLiteral("ServiceLabel");
const QString JSON_KEY_PHYSICAL_LOCATION = QStringLiteral("PhysicalLocation");
const QString JSON_KEY_BIOS_VERSION = QStringLiteral("BiosVersion");
const QString JSON_KEY_SKU = QStringLiteral("SKU");
const QString JSON_KEY_MEMORY_SUMMARY = QStringLiteral("MemorySummary");
const QString JSON_KEY_TOTAL_SYSTEM_MEMORY_GIB = QStringLiteral("TotalSystemMemoryGiB");
const QString JSON_KEY_LINKS = QStringLiteral("Links");
const QString JSON_KEY_PHYSICAL_DRIVES = QStringLiteral("PhysicalDrives");
const QString JSON_KEY_LOCATION = QStringLiteral("Location");
const QString JSON_KEY_DRIVES = QStringLiteral("Drives");
const QString JSON_KEY_NAME = QStringLiteral("Name");
const QString JSON_KEY_BAY_NUMBER = QStringLiteral("BayNumber");
const QString JSON_KEY_SERIAL_NUMBER = QStringLiteral("SerialNumber");
const QString JSON_KEY_POWER_SUPPLIES = QStringLiteral("PowerSupplies");
const QString JSON_KEY_DONE = QStringLiteral("Done");
const QString JSON_KEY_NETWORK_ADAPTERS = QStringLiteral("NetworkAdapters");
const QString JSON_KEY_CAPABILITIES = QStringLiteral("Capabilities");
const QString JSON_KEY_UPDATE_FWPKG = QStringLiteral("UpdateFWPKG");
const QString JSON_KEY_PLDM_FIRMWARE_UPDATE = QStringLiteral("PLDMFirmwareUpdate");
const QString JSON_KEY_COM_BOOT_TO_UEFI_SHELL_SUPPORT = QStringLiteral("COMBootToUefiShellSupport");
const QString JSON_KEY_CACHE_MEMORY_SIZE_MIB = QStringLiteral("CacheMemorySizeMiB");
const QString JSON_KEY_STORAGE_CONTROLLERS = QStringLiteral("StorageControllers");
const QString JSON_KEY_POWER_STATE = QStringLiteral("PowerState");
const QString JSON_KEY_SYSTEMS_LOWER = QStringLiteral("systems");
const QString JSON_KEY_SYSTEMS2_LOWER = QStringLiteral("systems2");
const QString JSON_KEY_SYSTEM_TYPE = QStringLiteral("SystemType");
const QString JSON_KEY_DPU = QStringLiteral("DPU");

// Regular expressions: management-processor generation and firmware version,
// a three-part version, and a security-mode text with its level.
const QString RE_VEXA_GENERATION_VERSION = QStringLiteral(R"re((Vexa [0-9]) v([0-9]+\.[0-9][0-9]))re");
const QString RE_THREE_PART_VERSION = QStringLiteral(R"re([0-9]+\.[0-9][0-9]+\.[0-9][0-9])re");
const QString RE_HIGH_SECURITY_MODE = QStringLiteral(R"re((High security mode )\[([0-9]{1})\]\b*)re");

const QString EMPTY_STRING = QStringLiteral("");
const QString REMOTE_OS_SCOUT_LOG = QStringLiteral("remoteosscout.log");
const QString REMOTE_OS_SCOUT_VERSION = QStringLiteral("1.0");

// Tools and agents whose versions are read in a special way.
const QString SPECIAL_VERSION_COMPONENTS[13] = {
    QStringLiteral("zephdiags"),
    QStringLiteral("zephdiags.exe"),
    QStringLiteral("HeadlessUpdateVersion.dll"),
    QStringLiteral("zephdvhd.exe"),
    QStringLiteral("zephdvh"),
    QStringLiteral("zeph-health"),
    QStringLiteral("zeph-dvh-templates"),
    QStringLiteral("zephqqws.exe"),
    QStringLiteral("zeph-qws"),
    QStringLiteral("zeph-plx"),
    QStringLiteral("zephplx.dll"),
    QStringLiteral("KEY"),
    QStringLiteral("ZEPHTapeDriverVersion.dll"),
};

const QString EMPTY_STRING_2 = QStringLiteral("");
// Marker files that ask for a reboot after a package installation.
const QString KRV_REBOOT_REQUIRED_FILE = QStringLiteral("/var/dlx/krv-rpm-reboot-required");
const QString REBOOT_REQUIRED_FILE = QStringLiteral("/var/run/reboot-required");
const QString FWPKG_EXTENSION = QStringLiteral("fwpkg");
const QString RPM_INSTALL_OPTIONS =
    QStringLiteral("-Uvh --noscripts --nodeps --replacefiles --replacepkgs --oldpackage");
const QString VERBOSE_LOG_ARG = QStringLiteral("/verbose_log");
const QString KRV_COMPONENT_INSTALL_SET_ACTION = QStringLiteral("Actions/KrvComponentInstallSet.Invoke");
const QString PLATFORM_DEPENDENCY_XML = QStringLiteral("platformdependency.xml");
// One entry per installed component: %1 file name, %2 component name, %3 and
// %4 original and new version, %5 a prefix of the result line, %6 the result.
const QString INSTALLATION_REPORT_FORMAT = QStringLiteral("  Component Filename: %1\n"
                                                          "  Component Name: %2\n"
                                                          "  Original Version: %3\n"
                                                          "  New Version: %4\n"
                                                          "  %5Deployment Result: %6\n"
                                                          "\n");
const QString EMPTY_STRING_3 = QStringLiteral("");

} // namespace

#endif
