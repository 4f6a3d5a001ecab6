#include "engine/common/versionid/firmwareversionid.h"
#include "engine/common/versionid/majorminorversionid.h"

#include "versionid_testutil.h"

#include <memory>

using vtest::Order;

TEST(XPLDVersionID, Readings)
{
    struct Reading
    {
        const char *text;
        bool valid;
        quint8 bytes[6];
        quint8 form;
    };
    const std::vector<Reading> table = {
        {"0x01.02.03.04.05.06", true, {1, 2, 3, 4, 5, 6}, 135},
        {"01 02 03 04 05 06", true, {1, 2, 3, 4, 5, 6}, 135},
        {"0X01.02.03.0A.00.00", true, {1, 2, 3, 10, 0, 0}, 80},
        {"0x01.02.03.00.00.00", true, {1, 2, 3, 0, 0, 0}, 88},
        {"0x01.02.03.00.00.06", true, {1, 2, 3, 0, 0, 6}, 0},
        {"0x01.02.03.00.05.00", true, {1, 2, 3, 0, 5, 0}, 24},
        {"0x01.02.03.00.05.06", true, {1, 2, 3, 0, 5, 6}, 16},
        {"0x01.02.03.04.00.06", true, {1, 2, 3, 4, 0, 6}, 0},
        {"0x01.02.03.04.05.00", true, {1, 2, 3, 4, 5, 0}, 8},
        {"1.02.03.04.05.06.07", true, {1, 2, 3, 4, 5, 6}, 135}, // odd: the first digit alone
        // Fewer than six bytes are no version: nothing is read past them.
        {"0x01.02.03", false, {0, 0, 0, 0, 0, 0}, 88},
        {"", false, {0, 0, 0, 0, 0, 0}, 88},
    };
    for (const Reading &r : table) {
        SCOPED_TRACE(r.text);
        const XPLDVersionID v{QString::fromUtf8(r.text)};
        EXPECT_EQ(v.isValid(), r.valid);
        EXPECT_EQ(v.versionText(), QString::fromUtf8(r.text));
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(v.byte(i + 1), r.bytes[i]) << "byte " << i + 1;
        EXPECT_EQ(v.formCode(), r.form);
    }

    const XPLDVersionID five(QList<quint8>{1, 2, 3, 4, 5});
    EXPECT_FALSE(five.isValid());
    EXPECT_EQ(five.byte(1), 0);
    const XPLDVersionID six(QList<quint8>{9, 8, 7, 6, 5, 4, 3});
    EXPECT_TRUE(six.isValid());
    EXPECT_EQ(six.byte(1), 9);
    EXPECT_EQ(six.byte(6), 4);
    EXPECT_EQ(six.formCode(), 0);
    EXPECT_TRUE(six.versionText().isEmpty());
    // A clone of an object built from bytes keeps the bytes.
    std::unique_ptr<CVersionID> c(six.clone());
    EXPECT_EQ(c->className(), QStringLiteral("XPLDVersionID"));
    EXPECT_EQ(c->compare(&six, false), 0);
    EXPECT_EQ(static_cast<XPLDVersionID *>(c.get())->byte(1), 9);
}

const std::vector<Order> kXpldOrders = {
    {"0x01.02.03.00.00.00", "0x01.02.03.04.05.06", 0}, // bytes 4 to 6 skipped
    {"0x02.00.00.00.00.00", "0x01.FF.00.00.00.00", 1},
    {"0x01.03.00.00.00.00", "0x01.02.00.00.00.00", 1},
    {"0x01.02.03.04.00.00", "0x01.02.03.05.00.00", -1},
    {"0x01.02.03.04.00.06", "0x01.02.03.04.00.07", -1},
    {"0x01.02.03.04.05.06", "0x01.02.03.04.05.07", -1},
    // A byte that is zero on one side matches the rest. Skipping only that
    // byte made the cycle A > B > C > A of these three.
    {"0x01.02.03.01.09.00", "0x01.02.03.00.01.05", 0},
    {"0x01.02.03.00.01.05", "0x01.02.03.02.00.01", 0},
    {"0x01.02.03.02.00.01", "0x01.02.03.01.09.00", 1},
};

TEST(XPLDVersionID, Orders)
{
    vtest::expectOrders<XPLDVersionID>(kXpldOrders);
    vtest::expectConsistentOrder<XPLDVersionID>(vtest::textsOf(kXpldOrders), false);
}

TEST(VEXAVersionID, ReadingsAndOrders)
{
    const CVEXAVersionID v(QStringLiteral("2.10 (B)"));
    EXPECT_TRUE(v.isValid());
    EXPECT_EQ(v.versionText(), QStringLiteral("2.10 (B)"));
    EXPECT_EQ(v.suffix(), QStringLiteral("b"));
    EXPECT_EQ(v.dotted()->versionText(), QStringLiteral("2.10"));
    EXPECT_EQ(CVEXAVersionID(QStringLiteral("")).isValid(), false);
    EXPECT_EQ(CVEXAVersionID(QStringLiteral("2.#1")).isValid(), false);
    EXPECT_EQ(CVEXAVersionID(QString::fromUtf8("1.5\u00C9")).suffix(), QString::fromUtf8("\u00E9"));

    const std::vector<Order> orders = {
        {"2.10 (B)", "2.10", 1},
        {"2.10 (B)", "2.10c", -1},
        {"2.10 (B)", "2.10b", 0},
        {"2.9c", "2.10", -1}, // the dotted version first
        {"2.10", "2.10", 0},
        // A "*" matches from either side; compare used to answer 1 both ways.
        {"*", "2.10b", 0},
        {"2.*", "2.10b", 0},
    };
    vtest::expectOrders<CVEXAVersionID>(orders);
    vtest::expectConsistentOrder<CVEXAVersionID>(vtest::textsOf(orders, {"2.10a", "3"}), false);
}

TEST(LKVVersionID, ReadingsAndOrders)
{
    const CLKVVersionID v(QStringLiteral("4.45A"));
    EXPECT_TRUE(v.isValid());
    EXPECT_EQ(v.suffix(), QStringLiteral("A"));
    EXPECT_EQ(v.dotted()->versionText(), QStringLiteral("4.45"));
    EXPECT_TRUE(CLKVVersionID(QStringLiteral("")).suffix().isEmpty());
    // No brackets or blanks are removed here.
    EXPECT_FALSE(CLKVVersionID(QStringLiteral("2.10 (B)")).isValid());

    const std::vector<Order> orders = {
        {"4.45A", "4.45a", -1}, // "A" before "a"
        {"4.45", "4.45a", -1},
        {"4.45b", "4.46", -1},
        {"4.45a", "4.45a", 0},
        {"*", "4.45a", 0},
    };
    vtest::expectOrders<CLKVVersionID>(orders);
    vtest::expectConsistentOrder<CLKVVersionID>(vtest::textsOf(orders), false);
}

TEST(FCHBAVersionID, ReadingsAndOrders)
{
    const CFCHBAVersionID v(QStringLiteral("1.2-3"));
    EXPECT_TRUE(v.isValid());
    EXPECT_EQ(v.versionText(), QStringLiteral("1.2-3"));
    EXPECT_EQ(v.dotted()->versionText(), QStringLiteral("1.2.3"));
    EXPECT_EQ(v.dotted()->getSubMinor(), 3);
    EXPECT_FALSE(CFCHBAVersionID(QStringLiteral("1.x-y")).isValid());

    const std::vector<Order> orders = {
        {"1.2-3", "1.2.3", 0},
        {"1.2-3", "1.2-4", -1},
        {"1.10", "1.9", 1},
        {"*", "1.2", 0},
    };
    vtest::expectOrders<CFCHBAVersionID>(orders);
}

TEST(SCSIVersionID, Orders)
{
    const CSCSIVersionID v(QStringLiteral("1.10"));
    EXPECT_TRUE(v.isValid());
    EXPECT_EQ(v.versionText(), QStringLiteral("1.10"));
    EXPECT_TRUE(CSCSIVersionID(QStringLiteral("")).isValid());

    const std::vector<Order> orders = {
        {"1.10", "1.9", -1}, // "110" against "19"
        {"AB12", "5.0", -1}, // "0AB12" against "50"
        {"AB12", "0.A", 1},  // "0AB12" against "0A"
        {"B1", "A2", 1},
        {"", "1.0", 0},
        {"", "ZZ", 0},
        {"1.0", "10", 0},
    };
    vtest::expectOrders<CSCSIVersionID>(orders);
    vtest::expectConsistentOrder<CSCSIVersionID>(vtest::textsOf(orders, {"-1", ".5", "A"}), false);

    std::unique_ptr<CVersionID> c(v.clone());
    EXPECT_EQ(c->className(), QStringLiteral("CSCSIVersionID"));
}
