/*
 * Checks how a component is classified from its key paths, key names, operating system names, file
 * name and payload images. Small helpers build the records in memory, and tables of cases run them
 * through the CComponent predicates, with the static key-list forms checked against the same
 * expectations where a table has both. The expected values also pin down which comparisons ignore
 * case, which entry of a list decides, and how null or missing entries are treated.
 */
#include <gtest/gtest.h>

#include "tables/component.h"
#include "tables/component_classification.h"
#include "tables/componentpayload.h"
#include "tables/operatingsystem.h"
#include "tables/swkey.h"

namespace {

// Without a name, sw_key_name gets an empty text, so tests on the name have nothing to match.
HSharedPtr key(const QString &path, const QString &name = QString())
{
    HSharedPtr k(new CSWKey());
    k->setString(QStringLiteral("sw_key_expected_path"), path);
    k->setString(QStringLiteral("sw_key_name"), name);
    return k;
}

// Serves the static predicates, which take a list of keys instead of a component.
HIntentList keys(const QStringList &paths)
{
    HIntentList list;
    for (const QString &p : paths)
        list.append(key(p));
    return list;
}

CComponent component(const QStringList &paths, const QStringList &oses = QStringList(),
                     const QString &fileName = QString())
{
    CComponent c;
    // The appends are checked because a key that was not stored would let the EXPECT_FALSE checks
    // pass for the wrong reason.
    for (const QString &p : paths)
        EXPECT_TRUE(c.appendToHIntentList(QStringLiteral("component_sw_key"), key(p), true));
    for (const QString &name : oses) {
        COperatingSystem os;
        os.setString(QStringLiteral("operating_system_name"), name);
        EXPECT_TRUE(c.appendToHIntentList(QStringLiteral("oses"), &os, true));
    }
    c.setString(QStringLiteral("component_file_name"), fileName);
    return c;
}

// Which key tests one key path passes.
enum : unsigned {
    // One bit for each predicate lets a table row state all its expected results at once; a bit
    // left out means that predicate must say no.
    DeviceFw = 1 << 0,       // CComponent::isDeviceFirmware (full list)
    DeviceFwKey = 1 << 1,    // isDeviceFirmwareKey (short list)
    Linkvane = 1 << 2,
    Management = 1 << 3,
    Tessark = 1 << 4,
    McpSwitch = 1 << 5,
    Switch = 1 << 6,
    VmwareDriver = 1 << 7,
    VmwareSoftware = 1 << 8,
};

// Each path runs through all the predicates, so a row also proves what the path must not pass.
// "firmware:lkv:card" has the bits 1 + 2 + 4 = 7: both device tests and the Linkvane test must
// accept it, and the remaining six must refuse it.
TEST(ComponentClassification, KeyPathTests)
{
    struct Case {
        const char *path;
        unsigned passes;
    };
    // Several rows mark a boundary. "MANAGEMENT:Ironwell" passes nothing, while
    // "firmware:management:x" passes three tests. "firmware:sd:sps" and "Firmware:LPK-VEXA" pass
    // the full device list but not the short one, which is why the two have separate bits.
    // "firmware:mcp_switch" must not count as a plain switch.
    const Case cases[] = {
        {"firmware:lkv:card", DeviceFw | DeviceFwKey | Linkvane},
        {"FIRMWARE:MX2OSN:nic", DeviceFw | DeviceFwKey},
        // List text 10 wins although the path holds "Ironwell".
        {"rom:VEXA:Ironwell", DeviceFw | DeviceFwKey | Management},
        {"MANAGEMENT:Ironwell", 0},
        {"firmware:management:x", DeviceFw | DeviceFwKey | Management},
        {"firmware:vexa:gen11", DeviceFw | DeviceFwKey | Management},
        {"management:coob", DeviceFw | DeviceFwKey},
        {"vexa:management:COOB", DeviceFw | DeviceFwKey | Management},
        {"firmware:sd:sps", DeviceFw},
        {"Firmware:LPK-VEXA", DeviceFw | Management},
        {"firmware:sd:ie:x", DeviceFw | DeviceFwKey},
        {"firmware:tessark:a", DeviceFw | DeviceFwKey | Tessark},
        {"firmware:mcp_switch", DeviceFw | DeviceFwKey | McpSwitch},
        {"firmware:Switch:cisco", DeviceFw | DeviceFwKey | Switch},
        {"driver:VMware:zip", VmwareDriver},
        {"software:vmware:zip", VmwareSoftware},
        {"driver:linux:rpm", 0},
        {"", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromLatin1(c.path);
        // The same path goes in once as a component's key and once as a bare list, so the member
        // and static forms are held to one expectation.
        const CComponent comp = component({path});
        const HIntentList list = keys({path});
        EXPECT_EQ(comp.isDeviceFirmware(), bool(c.passes & DeviceFw));
        EXPECT_EQ(isDeviceFirmwareKey(path), bool(c.passes & DeviceFwKey));
        EXPECT_EQ(comp.isLinkvaneFirmware(), bool(c.passes & Linkvane));
        EXPECT_EQ(CComponent::isLinkvaneFirmwareKeyList(list), bool(c.passes & Linkvane));
        EXPECT_EQ(comp.isManagementProcessorFirmware(), bool(c.passes & Management));
        EXPECT_EQ(CComponent::isManagementProcessorFirmwareKeyList(list),
                  bool(c.passes & Management));
        EXPECT_EQ(comp.isTessarkFirmware(), bool(c.passes & Tessark));
        EXPECT_EQ(CComponent::isTessarkFirmwareKeyList(list), bool(c.passes & Tessark));
        EXPECT_EQ(comp.isMcpSwitchFirmware(), bool(c.passes & McpSwitch));
        EXPECT_EQ(CComponent::isMcpSwitchFirmwareKeyList(list), bool(c.passes & McpSwitch));
        EXPECT_EQ(comp.isSwitchFirmware(), bool(c.passes & Switch));
        EXPECT_EQ(CComponent::isSwitchFirmwareKeyList(list), bool(c.passes & Switch));
        EXPECT_EQ(comp.isVmwareDriverComponent(), bool(c.passes & VmwareDriver));
        EXPECT_EQ(comp.isVmwareSoftwareComponent(), bool(c.passes & VmwareSoftware));
    }
}

// One matching key is enough, wherever it stands. "driver:linux:rpm" matches nothing,
// "firmware:LKV:x" brings the device and Linkvane results, and "software:vmware:zip" the VMware
// software one; the reversed list must give the same answers.
TEST(ComponentClassification, AnyKeyOfTheListPassesInAnyOrder)
{
    const QStringList paths{"driver:linux:rpm", "firmware:LKV:x", "software:vmware:zip"};
    QStringList reversed = paths;
    std::reverse(reversed.begin(), reversed.end());
    for (const QStringList &order : {paths, reversed}) {
        const CComponent comp = component(order);
        EXPECT_TRUE(comp.isLinkvaneFirmware());
        EXPECT_TRUE(comp.isDeviceFirmware());
        EXPECT_TRUE(comp.isVmwareSoftwareComponent());
        // "driver" and "vmware" both occur in the list, but in different keys; parts of two keys
        // must not add up to a match.
        EXPECT_FALSE(comp.isVmwareDriverComponent());
    }
    // A component without keys fails every key test.
    const CComponent none = component({});
    EXPECT_FALSE(none.isDeviceFirmware());
    EXPECT_FALSE(none.isManagementProcessorFirmware());
    EXPECT_FALSE(none.isFibreChannelVendorFirmware());
    // Here the member itself is gone, not merely empty, and the key tests must still answer false.
    CComponent missing;
    missing.removeMember(QStringLiteral("component_sw_key"));
    EXPECT_FALSE(missing.isDeviceFirmware());
    EXPECT_FALSE(missing.isLinkvaneFirmware());
}

// The accepted texts end in ":vmware:zip" in lower case. A further part after it, or a missing
// colon in front, makes the test fail. The component's own driver test is looser about case: the
// table above has it accept "driver:VMware:zip".
TEST(ComponentClassification, VmwareZipKeyIsCaseSensitive)
{
    EXPECT_TRUE(isVmwareZipKey("driver:vmware:zip"));
    EXPECT_TRUE(isVmwareZipKey(":vmware:zip"));
    EXPECT_FALSE(isVmwareZipKey("driver:VMware:zip"));
    EXPECT_FALSE(isVmwareZipKey("driver:vmware:zip:x"));
    EXPECT_FALSE(isVmwareZipKey("vmware:zip"));
}

TEST(ComponentClassification, KeyNameTests)
{
    // The text counts in the key's name only: the second key has PowerPIC in its path and is
    // refused.
    EXPECT_TRUE(CComponent::isPowerPicFirmware({key("x", "the powerpic image")}));
    EXPECT_FALSE(CComponent::isPowerPicFirmware({key("firmware:PowerPIC", "image")}));
    EXPECT_FALSE(CComponent::isPowerPicFirmware({}));

    // "firmware" in the second argument does not make up for its absence from the first; with both
    // words in the first, an empty second one does no harm.
    EXPECT_FALSE(CComponent::isFibreChannelVendorKey("emulex", "firmware:emulex"));
    EXPECT_TRUE(CComponent::isFibreChannelVendorKey("Emulex FIRMWARE", ""));

    CComponent comp;
    comp.appendToHIntentList(QStringLiteral("component_sw_key"), key("firmware:fc", "emulex"),
                             true);
    // The vendor stands in this key's name and "firmware" in its path, which is not enough. The
    // key added next has both in its name and an empty path, and turns the result to true.
    EXPECT_FALSE(comp.isFibreChannelVendorFirmware());
    comp.appendToHIntentList(QStringLiteral("component_sw_key"), key("", "FC Firmware"), true);
    EXPECT_TRUE(comp.isFibreChannelVendorFirmware());
}

// An empty list gives 11 and a first key with neither vendor gives 8. Cisco (9) goes before QLogic
// (10), as "cisco:qlogic" shows. In the last check the second key names cisco, yet the result
// stays 8.
TEST(ComponentClassification, SwitchSubtypeLooksAtTheFirstKeyOnly)
{
    EXPECT_EQ(CComponent::getSwitchSubtype({}), 11);
    EXPECT_EQ(CComponent::getSwitchSubtype(keys({"firmware:switch:CISCO"})), 9);
    EXPECT_EQ(CComponent::getSwitchSubtype(keys({"firmware:switch:QLogic"})), 10);
    EXPECT_EQ(CComponent::getSwitchSubtype(keys({"cisco:qlogic"})), 9);
    EXPECT_EQ(CComponent::getSwitchSubtype(keys({"firmware:switch:x", "firmware:cisco"})), 8);
}

// One hit among the wanted texts is enough: "x" matches no key, but "DRIVER:Linux:RPM" equals the
// second one once case is ignored. "driver:linux" is merely the start of a key and fails, and an
// empty list on either side gives false.
TEST(ComponentClassification, ExpectedPathMatchesWholeTextsAnyCase)
{
    const HIntentList list = keys({"firmware:switch:cisco", "driver:linux:rpm"});
    EXPECT_TRUE(CComponent::containsSwKeyExpectedPath(list, {"x", "DRIVER:Linux:RPM"}));
    EXPECT_FALSE(CComponent::containsSwKeyExpectedPath(list, {"driver:linux"}));
    EXPECT_FALSE(CComponent::containsSwKeyExpectedPath(list, {}));
    EXPECT_FALSE(CComponent::containsSwKeyExpectedPath({}, {"driver:linux:rpm"}));
}

TEST(ComponentClassification, OperatingSystemTests)
{
    struct Case {
        QStringList oses;
        // The underscore matters: GCC's GNU modes on Linux predefine `linux` as a macro for 1,
        // which would break a member of that name.
        bool linux_, windows, vmware, host;
    };
    // Linux, Windows and "cross operating system" count as host systems; VMware and Solaris do
    // not. With ESXi and SUSE Linux together, the Linux, VMware and host tests all pass, since
    // each needs just one fitting entry.
    const Case cases[] = {
        {{}, false, false, false, false},
        {{"Red Hat Enterprise LINUX 9"}, true, false, false, true},
        {{"Microsoft Windows Server 2022"}, false, true, false, true},
        {{"VMware ESXi 8.0"}, false, false, true, false},
        {{"cross operating system"}, false, false, false, true},
        {{"VMware ESXi 8.0", "SUSE Linux"}, true, false, true, true},
        {{"Solaris"}, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.oses.join('|').toStdString());
        const CComponent comp = component({}, c.oses);
        EXPECT_EQ(comp.isLinuxComponent(), c.linux_);
        EXPECT_EQ(comp.isWindowsComponent(), c.windows);
        EXPECT_EQ(comp.isVmwareComponent(), c.vmware);
        EXPECT_EQ(comp.hasHostOperatingSystem(), c.host);
    }
}

// Standalone means management processor firmware without a host operating system. VMware is no
// host system, so adding ESXi changes nothing, whereas "Cross Operating System" ends it. The last
// component has no system either, but fails for want of a management key.
TEST(ComponentClassification, StandaloneManagementProcessorFirmware)
{
    EXPECT_TRUE(component({"firmware:vexa"}).isStandaloneManagementProcessorFirmware());
    EXPECT_TRUE(
        component({"firmware:vexa"}, {"VMware ESXi"}).isStandaloneManagementProcessorFirmware());
    EXPECT_FALSE(component({"firmware:vexa"}, {"Cross Operating System"})
                     .isStandaloneManagementProcessorFirmware());
    EXPECT_FALSE(component({"driver:linux:rpm"}).isStandaloneManagementProcessorFirmware());
}

TEST(ComponentClassification, VmwareFpexeAndFirmware)
{
    struct Case {
        const char *os;
        const char *file;
        const char *key;
        bool fpexe, firmware;
    };
    // Only the last extension of the file name counts, in either case: "fw.FPEXE" passes, while
    // "fw.fpexe.zip" and a folder called "a.fpexe" do not. The fpexe result needs VMware but no
    // firmware key, as the "driver:vmware:zip" row shows. The firmware result needs VMware, a
    // firmware key and a file that is not an fpexe, so the two are never both expected.
    const Case cases[] = {
        {"VMware ESXi", "bundles/fw_fpexe.zip", "firmware:nic", false, true},
        {"VMware ESXi", "bundles/fw.fpexe.zip", "firmware:nic", false, true},
        {"VMware ESXi", "bundles/fw.FPEXE", "firmware:nic", true, false},
        {"VMware ESXi", "/a.fpexe/fw", "firmware:nic", false, true},
        {"VMware ESXi", "fw.fpexe", "driver:vmware:zip", true, false},
        {"VMware ESXi", "fw.zip", "driver:vmware:zip", false, false},
        {"Linux", "fw.fpexe", "firmware:nic", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const CComponent comp = component({c.key}, {c.os}, c.file);
        EXPECT_EQ(comp.isVmwareFpexeComponent(), c.fpexe);
        EXPECT_EQ(comp.isVmwareFirmwareComponent(), c.firmware);
    }
}

// A new component and one whose member was removed must both read as false.
TEST(ComponentClassification, TypeC)
{
    CComponent comp;
    EXPECT_FALSE(comp.isTypeC());
    comp.setBool(QStringLiteral("isTypeC"), true);
    EXPECT_TRUE(comp.isTypeC());
    comp.removeMember(QStringLiteral("isTypeC"));
    EXPECT_FALSE(comp.isTypeC());
}

// A component with one payload holding the given devices, each with images
// whose directflash_ok values are given; a negative value is a null entry.
CComponent flashComponent(const QString &fileName, const QList<QList<int>> &devices)
{
    CComponent comp;
    comp.setString(QStringLiteral("component_file_name"), fileName);
    CComponentPayload payload;
    comp.appendToHIntentList(QStringLiteral("payload"), &payload, true);
    bool ok = false;
    // The payload is fetched back from the component so that the device list goes into the stored
    // entry, not into the local object that ends with this function.
    HSharedPtr stored = comp.getHIntentListItem(QStringLiteral("payload"), 0, &ok);
    EXPECT_TRUE(ok);

    // Attaching drops null entries, so the lists are written directly.
    HIntentList deviceList;
    for (const QList<int> &images : devices) {
        // A list of exactly one -1 stands for a null device, not for a device with one null image.
        // A case that wants nothing but null images therefore needs at least two entries, as in
        // {-1, -1}.
        if (images == QList<int>{-1}) {
            deviceList.append(HSharedPtr());
            continue;
        }
        HSharedPtr device(new CPayloadDevice());
        HIntentList imageList;
        for (int flag : images) {
            if (flag < 0) {
                imageList.append(HSharedPtr());
                continue;
            }
            HSharedPtr image(new CFirmwareImages());
            image->setBool(QStringLiteral("directflash_ok"), flag == 1);
            imageList.append(image);
        }
        device->member(QStringLiteral("firmware_images"))->setValue(imageList);
        deviceList.append(device);
    }
    stored->member(QStringLiteral("device_list"))->setValue(deviceList);
    return comp;
}

TEST(ComponentClassification, DirectFlashCapable)
{
    struct Case {
        const char *name;
        const char *file;
        QList<QList<int>> devices;
        bool capable;
    };
    // The first image that is not null, in the first device that is not null, decides: {0, 1} is
    // false and {-1, 1} is true. A device that exists ends the search even when it has no usable
    // image, so {{}, {1}} is false although the second device would pass. The fwpkg extension
    // rules a file out only in lower case.
    const Case cases[] = {
        {"first image true", "fw.bin", {{1}}, true},
        {"first image false", "fw.bin", {{0, 1}}, false},
        {"fwpkg never", "fw.fwpkg", {{1}}, false},
        {"FWPKG in capitals", "fw.FWPKG", {{1}}, true},
        {"null image skipped", "fw.bin", {{-1, 1}}, true},
        {"null device skipped", "fw.bin", {{-1}, {1}}, true},
        {"later devices unread", "fw.bin", {{0}, {1}}, false},
        {"device without images", "fw.bin", {{}, {1}}, false},
        {"only null images", "fw.bin", {{-1, -1}}, false},
        {"no devices", "fw.bin", {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(flashComponent(c.file, c.devices).isDirectFlashCapable(), c.capable);
    }

    CComponent noPayload;
    EXPECT_FALSE(noPayload.isDirectFlashCapable());
    // A null first payload is not capable, whatever follows.
    CComponent nullFirst = flashComponent("fw.bin", {{1}});
    // Null devices and images are skipped, but a null payload is not. The capable payload is
    // fetched before setValue() replaces the list, and then stands second, behind the null entry.
    HIntentList payloads{HSharedPtr()};
    bool ok = false;
    payloads.append(nullFirst.getHIntentListItem(QStringLiteral("payload"), 0, &ok));
    nullFirst.member(QStringLiteral("payload"))->setValue(payloads);
    EXPECT_FALSE(nullFirst.isDirectFlashCapable());
}

} // namespace
