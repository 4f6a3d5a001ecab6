/*
 * Pins the rules by which CProduct classifies single values, without key lists or a database.
 * Numbers are turned into display names, names back into subtypes, and key paths into a type and
 * subtype; the constructors at the end apply the path rules to a string, an element's attribute or
 * a node's text. The rules are tried in order, so many rows exist to hold one rule ahead of
 * another. Names and numbers are not exact inverses, since several subtypes share a display name.
 */
#include <gtest/gtest.h>

#include <QDomDocument>

#include "engine/common/product/product.h"

// Null and empty strings are checked apart because QString treats them as equal in a comparison,
// so EXPECT_EQ with "" would accept either.
TEST(ProductModel, ConstructorsSetTheirDefaults)
{
    const CProduct fresh;
    EXPECT_EQ(fresh.type, 0);
    EXPECT_EQ(fresh.subtype, 1);
    EXPECT_EQ(fresh.typeString, "Firmware");
    EXPECT_EQ(fresh.category, "Software - Others");
    EXPECT_TRUE(fresh.device_guid.isEmpty());
    EXPECT_FALSE(fresh.device_guid.isNull());
    EXPECT_TRUE(fresh.family.isNull());
    EXPECT_TRUE(fresh.platform.isNull());
    EXPECT_FALSE(fresh.self_inventory);
    EXPECT_TRUE(fresh.comparePaths);
    EXPECT_TRUE(fresh.pathlist.isEmpty() && fresh.alternatefamilies.isEmpty() && fresh.romlist.isEmpty());

    // This constructor leaves the category null instead of "Software - Others", so the two ways of
    // creating a product are not interchangeable.
    const CProduct typed(5, 26, "Software");
    EXPECT_EQ(typed.type, 5);
    EXPECT_EQ(typed.subtype, 26);
    EXPECT_EQ(typed.getTypeString(), "Software");
    EXPECT_TRUE(typed.category.isNull());
    EXPECT_FALSE(typed.device_guid.isNull());
    EXPECT_TRUE(typed.comparePaths);

    CProduct copy(typed);
    copy.family = "x";
    // The target starts with the default category, so the null category checked below proves that
    // assignment replaced the field.
    CProduct assigned;
    assigned = copy;
    EXPECT_EQ(assigned.type, 5);
    EXPECT_EQ(assigned.family, "x");
    EXPECT_TRUE(assigned.category.isNull());
}

// A subtype argument of 0 means the product's own subtype. Numbers without a display name,
// including negative ones and those past the end, give an empty text.
TEST(ProductModel, SubtypeDisplayNames)
{
    CProduct p;
    EXPECT_EQ(p.getSubtypeString(), "");
    EXPECT_EQ(p.getSubtypeString(0), "");
    p.subtype = 2;
    EXPECT_EQ(p.getSubtypeString(), "BIOS");
    // The text ends in a colon because the family is still null: the separators are written even
    // when a part is empty.
    EXPECT_EQ(p.toString(), "Firmware:BIOS:");

    // Some numbers share a name, such as 6 and 7, 12 and 55, or 68 and 69, so a display name alone
    // does not identify the subtype.
    const struct { int n; const char *name; } cases[] = {
        {2, "BIOS"}, {3, "Array Controller"}, {6, "SAS"}, {7, "SAS"}, {12, "QLogic"},
        {15, "Driver"}, {26, "rpm"}, {32, "Intel & Broadcom"}, {39, "switch:brocade"},
        {45, "VMware Driver"}, {46, "VMware Software"}, {55, "QLogic"}, {60, "NVME"},
        {63, "Language Pack"}, {64, "NVMEBackPlane"}, {67, "deb"}, {68, "GPU Firmware"},
        {69, "GPU Firmware"}, {-1, ""}, {1, ""}, {48, ""}, {51, ""}, {65, ""}, {70, ""},
        {1000, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(p.getSubtypeString(c.n), QString(c.name)) << c.n;

    // The family alters the display name for subtype 6 only, and only in this exact lower-case
    // spelling; 7 still reads "SAS".
    p.family = "quenix";
    EXPECT_EQ(p.getSubtypeString(6), "SAS Hard Drive");
    EXPECT_EQ(p.getSubtypeString(7), "SAS");
    p.family = "QUENIX";
    EXPECT_EQ(p.getSubtypeString(6), "SAS");

    p.subtype = 6;
    p.family = "quenix";
    p.typeString = "Firmware";
    EXPECT_EQ(p.toString(), "Firmware:SAS Hard Drive:quenix");
}

// Of the numbers tried, 5 alone gives "Software". Driver products, type 2, also read "Firmware",
// so this name cannot tell them apart.
TEST(ProductModel, TypeNames)
{
    EXPECT_EQ(CProduct::getTypeName(5), "Software");
    for (int t : {0, 1, 2, 3, 4, 6, -1})
        EXPECT_EQ(CProduct::getTypeName(t), "Firmware") << t;
}

TEST(ProductModel, SubtypeFromName)
{
    // Most rules look for a word anywhere in the text and ignore case, so the specific ones must
    // come before the general: "intel nic" has to reach 9 before the plain NIC rule would make it
    // 8, and "UBM Backplane" 61 before "UBM" gives 62. A name without a match gives 1.
    const struct { const char *name; int subtype; } cases[] = {
        {"BIOS", 2}, {"System BIOS", 2}, {"Array Controller", 3}, {"Management Processor", 4},
        {"Language Pack", 63}, {"SAS", 6}, {"SASHBA", 6}, {"SAS Hard Drive", 6},
        {"intel nic", 9}, {"NetXEN NIC", 10}, {"NIC", 8}, {"Embedded NIC", 8}, {"QLogic", 12},
        {"GoldPIC", 52}, {"Quillon", 53}, {"Emulex", 13}, {"Brocade", 14},
        {"Backplane Expander", 50}, {"PowerPic", 47}, {"PowerSupply", 54},
        {"Innovation Engine", 56}, {"Server Platform Services", 57}, {"NVDIMM", 58},
        {"TPM", 59}, {"UBM Backplane", 61}, {"UBM", 62}, {"NVME", 60}, {"nvme", 60},
        {"NVMEBackPlane", 64}, {"nvmebackplane", 64}, {"ECM", 66}, {"GPU Firmware", 68},
        // "equals" rules do not match a longer text
        {"NVMEx", 1}, {"NVMe Backplane", 1}, {"ECM2", 1}, {"GPU", 1},
        {"", 1}, {"Tape", 1}, {"Driver", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CProduct::getSubtypeFromName(c.name), c.subtype) << c.name;

    // No display name leads to 69.
    CProduct p;
    // Starts at 1 because 0 would ask for the product's own subtype. Subtype 69 itself displays as
    // "GPU Firmware", which leads back to 68.
    for (int n = 1; n <= CProduct::MaxSubtype; ++n)
        EXPECT_NE(CProduct::getSubtypeFromName(p.getSubtypeString(n)), 69) << n;
}

namespace {
// The key name affects the result only in the "firmware:gpuusb" rows, where it separates 68 from
// 69; the other rows leave it empty.
struct SKeyCase {
    const char *path;
    const char *name;
    int type;
    int subtype;
};
} // namespace

// A new rule has to be placed with care, since a marker can be part of a longer one:
// "firmware:sd:ubm" and "firmware:ubmbackplane" must stay 62 and 61. The type is found separately:
// "xsoftware:rpm" is still software, and a path without a known marker is type 2.
TEST(ProductSwKey, PathGivesTypeAndSubtype)
{
    // One row per rule (in rule order), then the consequences of the order.
    const SKeyCase cases[] = {
        {"firmware:bios", "", 1, 2},
        {"firmware:system", "", 1, 2},
        {"FIRMWARE:SYSTEM", "", 1, 2},
        {"firmware:lpk-vexa", "", 1, 63},
        {"firmware:vexa4", "", 1, 4},
        {"firmware:management", "", 1, 4},
        {"firmware:sfw", "", 1, 5},
        {"firmware:ironwell sfw", "", 1, 5},
        {"firmware:lkv", "", 1, 24},
        {"firmware:sd:sasexpander", "", 1, 50},
        {"firmware:sd:SAS", "", 1, 7},
        {"firmware:sd:sata", "", 1, 7},
        {"firmware:sd:PowerPic", "", 1, 47},
        {"firmware:powerpic", "", 1, 47},
        {"firmware:sd:cpld", "", 1, 48},
        {"firmware:sd:fpga", "", 1, 48},
        {"firmware:storage:sashba", "", 1, 34},
        {"firmware:scsi", "", 1, 6},
        {"firmware:SAS", "", 1, 6},
        {"firmware:sata", "", 1, 6},
        {"firmware:ampero", "", 1, 37},
        {"firmware:switch:cisco", "", 1, 40},
        {"firmware:switch:qlogic", "", 1, 41},
        {"firmware:switch:brocade", "", 1, 39},
        {"firmware:mcp_switch", "", 1, 44},
        {"firmware:osn", "", 1, 16},
        {"firmware:mx2osn", "", 1, 17},
        {"firmware:mxkort", "", 1, 18},
        {"firmware:dhosn", "", 1, 42},
        {"firmware:nic", "", 1, 8},
        {"firmware:intel_nic", "", 1, 9},
        {"firmware:netxen_nic", "", 1, 10},
        {"firmware:qlogic", "", 1, 12},
        {"firmware:emulex", "", 1, 13},
        {"firmware:brocade", "", 1, 14},
        {"firmware:tape", "", 1, 11},
        {"firmware:pci", "", 1, 19},
        {"pci:card", "", 3, 3},
        {"firmware:qlx", "", 1, 20},
        {"firmware:qlx_fc_drive", "", 1, 21},
        {"firmware:sep", "", 1, 22},
        {"firmware:bpm", "", 1, 23},
        {"software:sharedlibrary", "", 5, 25},
        {"software:library", "", 5, 25},
        {"software:file", "", 5, 27},
        {"software:package", "", 5, 26},
        {"software:rpm", "", 5, 26},
        {"software:deb", "", 5, 67},
        {"firmware:tolva", "", 1, 28},
        {"firmware:tessark", "", 1, 43},
        {"firmware:fchba", "", 1, 29},
        {"software:depot", "", 5, 30},
        {"firmware:ib", "", 1, 31},
        {"firmware:broadcom", "", 1, 33},
        {"firmware:rvctrl", "", 1, 35},
        {"firmware:quenixsmif", "", 1, 38},
        {"firmware:lom", "", 1, 36},
        {"firmware:legacy", "", 1, 32},
        {"driver:vmware:zip", "", 2, 45},
        {"driver.component:vmware:zip", "", 2, 45},
        {"software:vmware:zip", "", 5, 46},
        {"software.component:vmware:zip", "", 5, 46},
        {"firmware:enclosure", "", 1, 49},
        {"firmware:sd:varnokhostexplorer", "", 1, 51},
        {"firmware:sd:goldpic", "", 1, 52},
        {"firmware:quillon", "", 1, 53},
        {"firmware:powersupply", "", 1, 54},
        {"firmware:sd:disk_enclosure", "", 1, 55},
        {"firmware:storagecontroller", "", 1, 3},
        {"firmware:sd:ie", "", 1, 56},
        {"firmware:sd:sps", "", 1, 57},
        {"firmware:sd:nvdimm", "", 1, 58},
        {"firmware:tpm", "", 1, 59},
        {"firmware:sd:nvme", "", 1, 60},
        {"firmware:ubmbackplane", "", 1, 61},
        {"firmware:sd:ubm", "", 1, 62},
        {"firmware:sd:nvmebackplane", "", 1, 64},
        {"firmware:smartnic", "", 1, 65},
        {"firmware:sd:ECM", "", 1, 66},
        {"firmware:gpuusb", "", 1, 68},
        {"firmware:gpuusb", "SOME_GPU", 1, 68},
        {"firmware:gpuusb", "nvidia_gb100_gpu", 1, 69},
        {"firmware:gpuusb", "NVIDIA_B200_PKG_FPGA", 1, 69},
        // consequences of the order
        {"firmware:pci:system", "", 1, 2},        // firmware before PCI; SYSTEM anywhere
        {"driver:system", "", 2, 2},
        {"firmware:lpk-vexa4", "", 1, 63},        // language pack before management processor
        {"firmware:QLX:x_fc_drive", "", 1, 21},   // the drive marker in lower case still counts
        {"firmware:sd:NVME:extra", "", 1, 3},     // ends-with only
        {"software:vmware:zip:file", "", 5, 27},  // an earlier generic marker wins
        {"firmware:unknown", "", 1, 3},           // unmatched -> Array Controller
        {"", "", 2, 3},
        {"driver:windows", "", 2, 3},
        {"xsoftware:rpm", "", 5, 26},
        {"softwarex", "", 5, 3},
    };
    for (const SKeyCase &c : cases) {
        EXPECT_EQ(CProduct::getTypeFromSwKey(c.path), c.type) << c.path;
        // These are the raw path rules, where an unmatched driver path falls through to 3. The
        // constructors and the build step turn that into 15 for drivers.
        EXPECT_EQ(CProduct::getSubtypeFromSwKey(c.path, c.name), c.subtype) << c.path << " " << c.name;
    }
}

// The constructors combine both path rules and then force subtype 15 for type 2, so
// "driver:vmware:zip" gives 15 here although the path rule alone gives 45.
TEST(ProductSwKey, ClassifyingConstructors)
{
    const CProduct bios(QString("firmware:system"));
    EXPECT_EQ(bios.type, 1);
    EXPECT_EQ(bios.subtype, 2);
    EXPECT_EQ(bios.category, "Software - Others"); // the defaults stay
    EXPECT_EQ(bios.typeString, "Firmware");

    // A driver key is always "Driver", even a VMware bundle.
    const CProduct vmwareDriver(QString("driver:vmware:zip"));
    EXPECT_EQ(vmwareDriver.type, 2);
    EXPECT_EQ(vmwareDriver.subtype, 15);

    // The GPU rule sees no key name here.
    EXPECT_EQ(CProduct(QString("firmware:GPUUSB")).subtype, 68);

    QDomDocument doc;
    // The attribute and the text disagree on purpose, so the result shows which of them a
    // constructor read. The text is split over plain text, a nested element and a CDATA section,
    // and must be joined to "firmware:system" to classify as BIOS.
    ASSERT_TRUE(doc.setContent(QString("<keys><key type=\"software:rpm\">firmware:<b>sys</b>"
                                       "<![CDATA[tem]]></key><other/><!--firmware:system--></keys>")));
    const QDomElement key = doc.documentElement().firstChildElement("key");

    // The element overload reads the "type" attribute, "software:rpm", and ignores the text.
    const CProduct fromElement(key);
    EXPECT_EQ(fromElement.type, 5);
    EXPECT_EQ(fromElement.subtype, 26);

    // The cast selects the QDomNode overload; without it the more specific QDomElement overload
    // would be chosen and the text would not be tested.
    const CProduct fromNode(static_cast<const QDomNode &>(key));
    EXPECT_EQ(fromNode.type, 1);
    EXPECT_EQ(fromNode.subtype, 2);

    // A missing attribute, null nodes and a comment (no text below it)
    // classify the empty text.
    const QDomNode comment = doc.documentElement().lastChild();
    // The comment contains "firmware:system", so reading its own value would give type 1 and
    // subtype 2 instead of the result for empty text.
    ASSERT_TRUE(comment.isComment());
    for (const CProduct &p : {CProduct(doc.documentElement().firstChildElement("other")),
                              CProduct(QDomElement()), CProduct(QDomNode()), CProduct(comment)}) {
        // Empty text has no marker, so the type falls back to 2, and the driver rule then sets 15.
        EXPECT_EQ(p.type, 2);
        EXPECT_EQ(p.subtype, 15);
    }
}
