#ifndef FWR_TABLES_COMPONENT_H
#define FWR_TABLES_COMPONENT_H

#include "common/hintent/hintent.h"
#include "tables/tableclass.h"

// One component package of a baseline's repository (RPM or DEB package,
// VMware bundle, self-extracting package) with everything its metadata
// says as child records: operating systems, devices, texts, files,
// software keys, product classification, capabilities, reboot details and
// payloads. Every new record carries its own default CProductTable child
// in component_product_info. Unique over component_id and
// component_file_name.
class CComponent : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CComponent)

    // ---- classification tests (tables/component_classification.cpp) -------
    // Read-only tests of the component's kind by its software keys
    // (component_sw_key), operating systems (oses), file name and payload.
    // Texts are compared without regard to case unless stated otherwise; the
    // key-list forms test a list of CSWKey records given by the caller.
public:
    bool isVmwareDriverComponent() const;
    bool isVmwareSoftwareComponent() const;
    bool isDeviceFirmware() const;
    static bool isLinkvaneFirmwareKeyList(const HIntentList &keys);
    bool isLinkvaneFirmware() const;
    static bool isPowerPicFirmware(const HIntentList &keys);
    static bool isManagementProcessorFirmwareKeyList(const HIntentList &keys);
    bool isManagementProcessorFirmware() const;
    static bool isTessarkFirmwareKeyList(const HIntentList &keys);
    bool isTessarkFirmware() const;
    static bool isMcpSwitchFirmwareKeyList(const HIntentList &keys);
    bool isMcpSwitchFirmware() const;
    static bool isSwitchFirmwareKeyList(const HIntentList &keys);
    bool isSwitchFirmware() const;
    // 11 for no keys; else by the first key's path: 9 cisco, 10 qlogic, 8.
    static int getSwitchSubtype(const HIntentList &keys);
    static bool isFibreChannelVendorKey(const QString &name, const QString &path);
    bool isFibreChannelVendorFirmware() const;
    static bool containsSwKeyExpectedPath(const HIntentList &keys, const QStringList &paths);
    bool isLinuxComponent() const;
    bool isWindowsComponent() const;
    bool isVmwareComponent() const;
    bool hasHostOperatingSystem() const;
    bool isStandaloneManagementProcessorFirmware() const;
    bool isVmwareFpexeComponent() const;
    bool isVmwareFirmwareComponent() const;
    bool isTypeC() const;
    // directflash_ok of the first image of the first device of the first
    // payload; never for a ".fwpkg" file (case-sensitive).
    bool isDirectFlashCapable() const;
    // ---- end of classification tests ---------------------------------------
};

#endif
