/*
 * Checks how CProduct::buildFromKeyInfo reduces a component's keys, categories and file name to
 * one product with a type, subtype, family, device GUID and texts. The build() helper passes the
 * hooks of a FakeFamilies object along with the input, so the call counter and the recorded list
 * show whether a family came from the key data or from the device-family map. An expected family
 * of "fam-7" therefore means that the id hook was asked. Blocks that share one FakeFamilies add to
 * the same counter and list, so their order matters to the later checks.
 */
#include <gtest/gtest.h>

#include "engine/common/product/product.h"

namespace {

using Keys = QList<CProduct::SSwKeyInfo>;
using Cats = QList<CProduct::SCategoryInfo>;

// Stands in for the device-family map: hands out "fam-7" and remembers what
// was recorded.
struct FakeFamilies {
    // Counts over the lifetime of the object and is not reset by hooks(), so a test that needs a
    // count per case has to create a new object.
    int idCalls = 0;
    QStringList recorded;
    // Both lambdas capture this, so the object must outlive the returned hooks and stay at the
    // same address while they are in use.
    CProduct::SDeviceFamilyHooks hooks()
    {
        return {[this]() {
                    ++idCalls;
                    return QStringLiteral("fam-7");
                },
                [this](const QString &id) { recorded.append(id); }};
    }
};

// With the default empty category list, the product keeps the category "Software - Others" and the
// type text "Firmware".
CProduct build(const Keys &keys, FakeFamilies &fam, const QString &file = "comp.fwpkg",
               const Cats &cats = {})
{
    return CProduct::buildFromKeyInfo(keys, cats, file, fam.hooks());
}

// A path that is not in the table gives a null string, which compares equal to an empty GUID. A
// mistyped path here could therefore hide a failed lookup.
QString guidOf(const char *path)
{
    return CProduct::m_devGUIDHash.value(path);
}

} // namespace

// The blocks show which key decides when there are several: a later key can replace what an
// earlier one set, unless a key such as "firmware:sd:cpld" ends the scan first.
TEST(ProductBuild, DecidingKeyAndDeviceGuid)
{
    FakeFamilies fam;
    {
        const CProduct p = build({{"firmware:system", "rom_a"}}, fam, "x",
                                 {{"en", "BIOS - System ROM"}});
        EXPECT_EQ(p.type, 1);
        EXPECT_EQ(p.subtype, 2);
        // A BIOS family is the key name in upper case: "rom_a" becomes "ROM_A".
        EXPECT_EQ(p.family, "ROM_A");
        EXPECT_EQ(p.device_guid, guidOf("firmware:system"));
        EXPECT_EQ(p.typeString, "Firmware");
        EXPECT_EQ(p.category, "BIOS - System ROM");
        EXPECT_FALSE(p.self_inventory);
    }
    {
        const CProduct p = build({{"firmware:sd:nvmebackplane", "bp_fw"}}, fam);
        EXPECT_TRUE(p.self_inventory);
        EXPECT_EQ(p.subtype, 64);
        EXPECT_EQ(p.family, "bp_fw");
        EXPECT_TRUE(p.device_guid.isEmpty()); // stopped before the lookup
    }
    // Confirms that the counter is still zero, so that the single call checked in the next block
    // belongs to that block alone.
    EXPECT_EQ(fam.idCalls, 0);
    {
        // The first key supplies the GUID and the second stops the scan with subtype 48. The
        // "firmware:nic" key is not reached, otherwise the subtype would be 8 and the GUID that of
        // a NIC.
        const CProduct p = build({{"firmware:system", "a"}, {"firmware:sd:cpld", "b"}, {"firmware:nic", "c"}}, fam);
        EXPECT_TRUE(p.self_inventory);
        EXPECT_EQ(p.type, 1);
        EXPECT_EQ(p.subtype, 48);
        EXPECT_EQ(p.family, "fam-7");
        EXPECT_EQ(p.device_guid, guidOf("firmware:system"));
        EXPECT_EQ(fam.idCalls, 1);
    }
    {
        // A later firmware key unknown to the table clears the GUID.
        const CProduct p = build({{"firmware:vexa4", "RI10"}, {"firmware:unknown", "u"}}, fam);
        // isNull() is stricter than isEmpty(): a fresh product starts with an empty but non-null
        // GUID, so null shows that the failed lookup overwrote the value found for the first key.
        EXPECT_TRUE(p.device_guid.isNull());
        EXPECT_EQ(p.type, 1);
        EXPECT_EQ(p.subtype, 3);
    }
    {
        // A VMware bundle is decided by its first key: the firmware key behind it changes neither
        // type, GUID nor family, yet its path and name are still collected in the two lists.
        const CProduct p = build({{"software.component:vmware:zip", "esx-a"},
                                  {"firmware:system", "esx-b"}}, fam);
        EXPECT_EQ(p.type, 5);
        EXPECT_EQ(p.subtype, 46);
        EXPECT_EQ(p.device_guid, CProduct::softwareDeviceGuid());
        EXPECT_EQ(p.family, "esx-a");
        EXPECT_EQ(p.pathlist, QStringList({"software.component:vmware:zip", "firmware:system"}));
        EXPECT_EQ(p.alternatefamilies, QStringList({"esx-a", "esx-b"}));
    }
    {
        const CProduct p = build({{"driver:vmware:zip", "drv"}}, fam);
        EXPECT_EQ(p.type, 2);
        EXPECT_EQ(p.subtype, 45);
        EXPECT_EQ(p.device_guid, CProduct::softwareDeviceGuid());
        // Letter case matters for the "driver:" spelling, which falls back to the plain driver
        // subtype 15, but not for the "driver.component:" spelling, which stays 45.
        EXPECT_EQ(build({{"DRIVER:VMWARE:ZIP", "drv"}}, fam).subtype, 15);
        EXPECT_EQ(build({{"DRIVER.COMPONENT:VMWARE:ZIP", "drv"}}, fam).subtype, 45);
    }
    {
        // For plain driver keys the last name wins, so the family is "tdl.exe" and not "x".
        const CProduct p = build({{"driver:windows", "x"}, {"driver:windows", "tdl.exe"}}, fam);
        EXPECT_EQ(p.subtype, 15);
        EXPECT_EQ(p.family, "tdl.exe");
    }
    {
        // Without keys the empty path is classified, which gives type 2, and a driver gets subtype
        // 15.
        const CProduct p = build({}, fam);
        EXPECT_EQ(p.type, 2);
        EXPECT_EQ(p.subtype, 15);
        EXPECT_TRUE(p.family.isNull());
        EXPECT_TRUE(p.pathlist.isEmpty() && p.alternatefamilies.isEmpty());
        EXPECT_EQ(p.device_guid, "");
        EXPECT_EQ(p.category, "Software - Others");
    }
}

// The first entry whose language is "en", after trimming and ignoring case, supplies the category.
// A value without a dash gets " - Others" appended, so "Application" becomes "Application -
// Others". Two exact storage texts have their dash spaced out, while "Firmware-Storage-Other"
// stays as it is. The leading word then picks the type text, and an unlisted one such as "Misc"
// leaves "Firmware".
TEST(ProductBuild, CategoryAndTypeText)
{
    const struct {
        Cats cats;
        const char *category;
        const char *typeString;
    } cases[] = {
        {{}, "Software - Others", "Firmware"},
        {{{"ja", "Software - x"}}, "Software - Others", "Firmware"},
        {{{"en", ""}}, " - Others", "Firmware"},
        {{{"en", "Firmware"}}, "Firmware - Others", "Firmware"},
        {{{"en", "Firmware-Storage Fibre Channel"}}, "Firmware - Storage Fibre Channel", "Firmware"},
        {{{"en", "Firmware-Storage Fibre Channel Over Ethernet"}},
         "Firmware - Storage Fibre Channel Over Ethernet", "Firmware"},
        {{{"en", "Firmware - Storage Fibre Channel"}}, "Firmware - Storage Fibre Channel", "Firmware"},
        {{{"en", "Firmware-Storage-Other"}}, "Firmware-Storage-Other", "Firmware"},
        {{{" EN ", "utility - Tools"}}, "utility - Tools", "Software"},
        {{{"en", "Application"}}, "Application - Others", "Software"},
        {{{"en", "driver - Network"}}, "driver - Network", "Driver"},
        {{{"en", "Misc - x"}}, "Misc - x", "Firmware"},
        {{{"de", "Driver"}, {"en", "Software - a"}, {"en", "Driver - b"}}, "Software - a", "Software"},
    };
    for (const auto &c : cases) {
        // A new product for each row, because a row without an English entry expects the
        // constructor defaults to remain.
        CProduct p;
        p.setCategoryFromInfo(c.cats);
        EXPECT_EQ(p.category, QString(c.category)) << c.category;
        EXPECT_EQ(p.typeString, QString(c.typeString)) << c.category;
    }

    // The type text does not follow the type number.
    FakeFamilies fam;
    const CProduct rpm = build({{"software:rpm", "pkg"}}, fam);
    EXPECT_EQ(rpm.type, 5);
    EXPECT_EQ(rpm.typeString, "Firmware");
}

// The generation is read from the key name and not from the path: "RI9" under "firmware:vexa"
// gives "VEXA3". These products report their family through the recording hook and do not ask for
// an id.
TEST(ProductBuild, ManagementProcessorFamilies)
{
    FakeFamilies fam;
    EXPECT_EQ(build({{"firmware:vexa4", "ri10"}}, fam).family, "VEXA4");
    EXPECT_EQ(build({{"firmware:vexa", "R15"}}, fam).family, "VEXA");
    EXPECT_EQ(build({{"firmware:vexa", "RI9"}}, fam).family, "VEXA3");
    const CProduct unknown = build({{"firmware:vexa9", "other"}}, fam);
    EXPECT_TRUE(unknown.family.isNull());
    // The last entry comes from the unknown name, whose null family compares equal to "" here.
    // Recording takes place even when no generation was recognised.
    EXPECT_EQ(fam.recorded, QStringList({"VEXA4", "VEXA", "VEXA3", ""}));

    const CProduct ia64 = build({{"firmware:management:ironwell", "mp_a"}, {"firmware:management:ironwell", "mp_b"}}, fam);
    EXPECT_EQ(ia64.family, "mp_b");
    EXPECT_EQ(ia64.platform, "IA64");
    EXPECT_EQ(ia64.alternatefamilies, QStringList({"mp_a", "mp_b"}));
    const CProduct x86 = build({{"firmware:vexa:coob", "mp"}}, fam);
    EXPECT_EQ(x86.platform, "x86");
    EXPECT_EQ(fam.idCalls, 0);
}

TEST(ProductBuild, RpmFamilies)
{
    FakeFamilies fam;
    {
        // A file name with this kernel-module prefix overrides the key name "a" in both the family
        // and the alternatives. The match ignores case, and the result is the fixed lower-case
        // text.
        const CProduct p = build({{"software:rpm", "a"}}, fam, "KMOD-mlnx-ofa_kernel-5.8.rpm");
        EXPECT_EQ(p.family, "kmod-mlnx-ofa_kernel");
        EXPECT_EQ(p.alternatefamilies, QStringList({"kmod-mlnx-ofa_kernel"}));
    }
    {
        const CProduct p = build({{"software:rpm", "a"}}, fam, "mlnx-ofa_kernel-devel.rpm");
        EXPECT_EQ(p.family, "mlnx-ofa_kernel");
    }
    {
        // The file name picks the key name it starts with.
        const CProduct p = build({{"software:rpm", "zeph-tool"}, {"software:rpm", "zeph-agent"},
                                  {"software:rpm", "zeph-tool"}},
                                 fam, "ZEPH-AGENT-1.2-3.x86_64.rpm");
        EXPECT_EQ(p.family, "zeph-agent");
        EXPECT_EQ(p.alternatefamilies, QStringList({"zeph-agent"}));
    }
    {
        // No key name starts the file name, so the last name becomes the family and all names stay
        // as alternatives.
        const CProduct p = build({{"software:rpm", "b"}, {"software:rpm", "c"}}, fam, "other.rpm");
        EXPECT_EQ(p.family, "c");
        EXPECT_EQ(p.alternatefamilies, QStringList({"b", "c"}));
    }
    {
        // One name: the file name is not consulted.
        const CProduct p = build({{"software:rpm", "x"}}, fam, "y.rpm");
        EXPECT_EQ(p.family, "x");
        EXPECT_EQ(p.alternatefamilies, QStringList({"x"}));
    }
    EXPECT_EQ(fam.idCalls, 0);
}

// Each row pairs a path, which selects the subtype, with a key name, which can select the family.
// Some subtypes use a fixed text, some use the key name, and the rest ask the map, which shows as
// "fam-7". The name can tip the choice within one subtype: "bcm_nic_pkg" is kept, while "bcm_nic"
// goes to the map.
TEST(ProductBuild, FamilyBySubtype)
{
    const struct {
        const char *path;
        const char *name;
        const char *family;
    } cases[] = {
        {"firmware:lkv", "switch_4gb", "4GB"},
        {"firmware:lkv", "x", "4GB"},
        {"firmware:qlogic", "QLogic_fw", "QLogic_fw"},
        {"firmware:qlogic", "fbwc", "fbwc"},
        {"firmware:qlogic", "other", "fam-7"},
        {"firmware:nic", "bcm_nic_pkg", "bcm_nic_pkg"},
        {"firmware:nic", "bcm_nic", "fam-7"},
        {"firmware:sd:disk_enclosure", "ubm3", "ubm3"},
        {"firmware:sd:disk_enclosure", "enc", "fam-7"},
        {"firmware:qlx_fc_drive", "q", ""},
        {"firmware:osn", "q", ""},
        {"firmware:tolva", "q", "Tolva"},
        {"firmware:switch:cisco", "q", "Switch"},
        {"firmware:ampero", "q", "Ampero"},
        {"firmware:tessark", "q", "Tessark"},
        {"firmware:mxkort", "q", "MXKORT"},
        {"firmware:mcp_switch", "q", "mcp_switch"},
        {"firmware:lpk-vexa", "q", "vexa-lpk"},
        {"firmware:sd:powerpic", "q", "Power_PIC"},
        {"firmware:sd:sps", "q", "SPS"},
        {"firmware:sd:ie", "q", "IE-Mk10"},
        {"firmware:quillon", "q", "q"},
        {"firmware:gpuusb", "q", "q"},
        {"software:deb", "q", "q"},
        {"software:depot", "q", "q"},
        {"firmware:sas", "q", "fam-7"},
        {"pci:card", "q", "fam-7"},
    };
    for (const auto &c : cases) {
        FakeFamilies fam;
        const CProduct p = build({{c.path, c.name}}, fam);
        EXPECT_EQ(p.family, QString(c.family)) << c.path << " " << c.name;
        // Rows that expect an empty family must also show zero calls, which separates a family
        // left empty on purpose from one requested from the map.
        EXPECT_EQ(fam.idCalls, QString(c.family) == "fam-7" ? 1 : 0) << c.path << " " << c.name;
        EXPECT_TRUE(fam.recorded.isEmpty()) << c.path;
    }
    // 8GB when any key of the component names it.
    FakeFamilies fam;
    EXPECT_EQ(build({{"firmware:x", "a_8GB"}, {"firmware:lkv", "b"}}, fam).family, "8GB");
}
