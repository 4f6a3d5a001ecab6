#include "engine/common/versionid/vmwaredriverversionid.h"
#include "engine/common/versionid/vmwarevibversionid.h"

#include "versionid_testutil.h"

#include <memory>

using vtest::Order;

namespace {

struct DriverReading
{
    const char *text;
    bool valid;
    const char *version;
    int major, minor, subMinor, subSubMinor;
    const char *subMinorText = "";
    const char *minorText = "";
};

} // namespace

TEST(VMwareDriverVersionID, Readings)
{
    const std::vector<DriverReading> table = {
        {"1.2.3.4-1build.600", true, "1.2.3.4", 1, 2, 3, 4},
        {"5.5.0-1", true, "5.5.0", 5, 5, 0, 0},
        {"1.2.3a.4-2", true, "1.2.3a.4", 1, 2, 0, 4, "3a"},
        {"1.2.3.4", true, "1.2.3.4", 1, 2, 3, 0},
        {"1.2.3b", true, "1.2.3b", 1, 2, 3, 0, "", "b"},
        {"1.2", true, "1.2", 1, 2, 0, 0},
        // "SubSubMinor": the field after the dot is empty.
        {"1.2.3.-x", false, "", 1, 2, 3, 0},
        {"1.2.x-1", false, "", 1, 2, 0, 0},
        {"", true, "", 0, 0, 0, 0},
        // Invalid ("Major"), but the dotted reading kept the text.
        {"*", false, "*", 0, 0, 0, 0},
    };
    for (const DriverReading &d : table) {
        SCOPED_TRACE(d.text);
        const CVMwareDriverVersionID v{QString::fromUtf8(d.text)};
        EXPECT_EQ(v.isValid(), d.valid);
        EXPECT_EQ(v.versionText(), QString::fromUtf8(d.version));
        EXPECT_EQ(v.getMajor(), d.major);
        EXPECT_EQ(v.getMinor(), d.minor);
        EXPECT_EQ(v.getSubMinor(), d.subMinor);
        EXPECT_EQ(v.getSubSubMinor(), d.subSubMinor);
        EXPECT_EQ(v.subMinorText(), QString::fromUtf8(d.subMinorText));
        EXPECT_EQ(v.minorText(), QString::fromUtf8(d.minorText));
        EXPECT_EQ(v.hasText(), *d.subMinorText || *d.minorText);
    }
    const CVMwareDriverVersionID v(QStringLiteral("1.2.3.4-1"));
    std::unique_ptr<CVersionID> c(v.clone());
    EXPECT_EQ(c->className(), QStringLiteral("CVMwareDriverVersionID"));
    EXPECT_EQ(c->versionText(), QStringLiteral("1.2.3.4"));
    EXPECT_TRUE(c->isValid());
}

const std::vector<Order> kDriverOrders = {
    {"1.2.3.4", "1.2.3.10", 1}, // parts as text: "4" after "10"
    {"1.2.3.4-1", "1.2.3.4-2", 0}, // the build suffix is not kept
    {"1.2.3.4", "1.2.3.4", 0},
    {"5.5.0-1", "5.5.1-1", -1},
    // Lists of different lengths: the parts decide first, then the shorter
    // list orders first. (A different length used to give 1 both ways.)
    {"1.2", "1.2.0", -1},
    {"1.3", "1.2.0", 1},
    {"", "1", -1},
    {"*", "1.2", 0},
    {"1.2", "1.*", 0},
};

TEST(VMwareDriverVersionID, Orders)
{
    vtest::expectOrders<CVMwareDriverVersionID>(kDriverOrders);
    vtest::expectConsistentOrder<CVMwareDriverVersionID>(
        vtest::textsOf(kDriverOrders, {"1.2.3a.4-2", "1.2.3.-x", "5.5"}), false);
}

TEST(VMwareVIBVersionID, Readings)
{
    struct Reading
    {
        const char *text;
        bool valid;
        QStringList parts;
    };
    const std::vector<Reading> table = {
        {"1.0.0.0-1OEM.670", true, {"1", "0", "0", "0", "1"}},
        {"6.7.0-1.25.1vmw.670", true, {"6", "7", "0-1", "25", "1"}},
        {"1.0oem.5", true, {"1", "0"}},
        {"2.0-3VMW.1", true, {"2", "0", "3"}},
        {"1.2.vmw-3OEM.4", true, {"1", "2", "3OEM.4"}},
        {"1.vmw-3.vmw-4OEM", true, {"1", "vmw-3", "3."}},
        {"5.5.0-2.3", true, {"5", "5", "0", "2", "3"}},
        {"OEM", true, {""}},
        {"", false, {}},
    };
    for (const Reading &r : table) {
        SCOPED_TRACE(r.text);
        const CVMwareVIBVersionID v{QString::fromUtf8(r.text)};
        EXPECT_EQ(v.isValid(), r.valid);
        EXPECT_EQ(v.versionText(), QString::fromUtf8(r.text));
        EXPECT_EQ(v.versionParts(), r.parts);
    }
    EXPECT_EQ(CVMwareVIBVersionID::splitPart("0-1"), (QStringList{"", "0", "-"}));
    EXPECT_EQ(CVMwareVIBVersionID::splitPart("10a2"), (QStringList{"", "10", "a"}));
    EXPECT_EQ(CVMwareVIBVersionID::splitPart("rc2x"), (QStringList{"rc", "2", "x"}));
    EXPECT_EQ(CVMwareVIBVersionID::splitPart(""), (QStringList{"", "", ""}));

    const CVMwareVIBVersionID v(QStringLiteral("6.7.0-1.25.1vmw.670"));
    std::unique_ptr<CVersionID> c(v.clone());
    EXPECT_EQ(c->className(), QStringLiteral("CVMwareVIBVersionID"));
    EXPECT_EQ(c->compare(&v, false), 0);
}

const std::vector<Order> kVibOrders = {
    {"1.2", "1.2.0", -1},
    {"1.10", "1.9", 1},
    {"1.10a2", "1.10a3", 0}, // the trailing digits play no part
    {"1.99999999999", "1.0", 0}, // digits beyond 32 bits read 0
    {"1.0.0.0-1OEM.670", "1.0.0.0-2OEM.670", -1},
    {"6.7.0-1.25.1vmw.670", "6.7.0-1.25.2vmw.670", -1},
    {"a1", "b0", -1},
    {"rc1", "rc1b", -1},
    {"", "1", -1},
    {"", "", 0},
};

TEST(VMwareVIBVersionID, Orders)
{
    vtest::expectOrders<CVMwareVIBVersionID>(kVibOrders);
    vtest::expectConsistentOrder<CVMwareVIBVersionID>(vtest::textsOf(kVibOrders), false);
    // Short lists never reach the part rule through splitPart; alone, two of
    // them are equal rather than each before the other.
    EXPECT_EQ(CVMwareVIBVersionID::comparePart({"a"}, {"b"}), 0);
    EXPECT_EQ(CVMwareVIBVersionID::comparePart({"a"}, {"", "", ""}), -1);
    EXPECT_EQ(CVMwareVIBVersionID::comparePart({"", "", ""}, {"a"}), 1);
}
