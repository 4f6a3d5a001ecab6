#include "engine/common/versionid/depotversionid.h"

#include "versionid_testutil.h"

#include <memory>

using vtest::Order;

TEST(DEPOTVersionID, ReadingsAndRuns)
{
    for (const char *t : {"", "1.2", "abc", "*", "1..2"}) {
        const CDEPOTVersionID v{QString::fromUtf8(t)};
        EXPECT_TRUE(v.isValid()) << t;
        EXPECT_EQ(v.versionText(), QString::fromUtf8(t));
    }
    EXPECT_EQ(CDEPOTVersionID::runsOf("ab12c"), (QStringList{"ab", "12", "c"}));
    EXPECT_EQ(CDEPOTVersionID::runsOf("12"), (QStringList{"12"}));
    EXPECT_EQ(CDEPOTVersionID::runsOf(""), QStringList{});
    EXPECT_EQ(CDEPOTVersionID::runsOf(QString::fromUtf8("r\u0663\u0664x")),
              (QStringList{"r", QString::fromUtf8("\u0663\u0664"), "x"}));

    const CDEPOTVersionID v(QStringLiteral("1.2a"));
    std::unique_ptr<CVersionID> c(v.clone());
    EXPECT_EQ(c->className(), QStringLiteral("CDEPOTVersionID"));
    EXPECT_EQ(c->compare(&v, false), 0);
    EXPECT_EQ(v.compare(nullptr, false), 1);
}

const std::vector<Order> kDepotOrders = {
    {"1.10", "1.9", 1},       // numbers, not text
    {"1.2", "1.2.0", -1},
    {"1.2a", "1.2", 1},       // an extra run
    {"1..2", "1.0.2", -1},    // the empty field has no runs
    {"1.a", "1.1", 1},        // "a" after "1"
    {"1.-", "1.1", -1},       // "-" before "1"
    {"1.007", "1.7", 0},
    {"ab12c", "ab12d", -1},
    {"ab9", "ab10", -1},
    {"", "", 0},
    {"", "1", -1},
    {"1.*", "1.5", 0},
    {"1.*", "1", 0},
    {"1.*", "1.9.9", 0},
    {"2.*", "1.5", 1},
    // A "*" field matches from either side; on the right it used to be
    // compared as text, so "1.5" was greater than "1.*" that equalled it.
    {"1.5", "1.*", 0},
    {"1", "1.*", 0},
    // Digit runs beyond 32 bits compare by value too. As text they made the
    // cycle 1.9 < 1.10 < 1.10000000000 < 1.9.
    {"1.10000000000", "1.9", 1},
    {"1.10000000000", "1.10", 1},
    {"1.99999999999999999999", "1.100000000000000000000", -1},
    // Any decimal digits count, by value.
    {"1.\u0663", "1.2", 1},
    {"1.\u0663", "1.a", -1},
};

TEST(DEPOTVersionID, Orders)
{
    vtest::expectOrders<CDEPOTVersionID>(kDepotOrders);
    vtest::expectConsistentOrder<CDEPOTVersionID>(
        vtest::textsOf(kDepotOrders, {"1.1a", "1.a1", "1.~", "1.Z", "2", "1.2.3.4"}), false);
}
