#include "engine/common/versionid/rpmversionid.h"

#include "versionid_testutil.h"

#include <algorithm>
#include <memory>
#include <vector>

using vtest::Order;

namespace {

struct Seg
{
    int number;
    const char *text;
};

struct RpmReading
{
    const char *text;
    bool cut;
    Seg first, second, third;
    Seg fourth = {-1, ""};
    Seg release = {0, ""};
    const char *osName = "";
    Seg os1 = {0, ""};
    Seg os2 = {0, ""};
};

void expectSeg(const SRPMVersionSegment &s, const Seg &e, const char *what)
{
    EXPECT_EQ(s.number, e.number) << what;
    EXPECT_EQ(s.text, QString::fromUtf8(e.text)) << what;
}

const char *const kLong = "2.ignore.the.rest.when.a.field.begins.with.alpha";

} // namespace

TEST(RPMVersionID, Readings)
{
    const Seg z = {0, ""};
    const std::vector<RpmReading> table = {
        {"1", false, z, z, z},
        {"9b", false, z, z, z},
        {"", false, z, z, z},
        {"1.0", true, {1, ""}, {0, ""}, z},
        {"1.0e", true, {1, ""}, {0, "e"}, z},
        {kLong, true, {2, ""}, z, z},
        {"1-1.2.3.4.rhel5", true, {1, ""}, z, z, {-1, ""}, {1, ".2.3.4"}},
        {"1a.2", true, {1, "a"}, {2, ""}, z},
        {"1b.2", true, {1, "b"}, {2, ""}, z},
        {"1.2b.03", true, {1, ""}, {2, "b"}, {3, ""}},
        {"1.2.3.4-5.6.7.8", true, {1, ""}, {2, ""}, {3, ""}, {4, ""}, {5, ".6.7.8"}},
        {"1.3b.99z-rhel4", true, {1, ""}, {3, "b"}, {99, "z"}},
        {"1-4", true, {1, ""}, z, z, {-1, ""}, {4, ""}},
        {"1-4one", true, {1, ""}, z, z, {-1, ""}, {4, "one"}},
        {"1-4three", true, {1, ""}, z, z, {-1, ""}, {4, "three"}},
        {"4.aa5-9", true, {4, ""}, z, z},
        {"-", false, z, z, z},
        {"-2.3", false, z, z, z},
        {"bad 2.5aa5.6", false, z, z, z},
        {"1-", false, z, z, z},
        {"5.6-12345678901234", false, z, z, z},
        {"5.12345678901234.3", false, z, z, z},
        {"5 bad.2good", true, {5, " bad"}, {2, "good"}, z},
        {"1.2.3.4.5", true, {1, ""}, {2, ""}, {3, ""}, {4, ".5"}},
        {"1-1.2.3.4.5", true, {1, ""}, z, z, {-1, ""}, {1, ".2.3.4.5"}},
        {"rhel5.1", true, {5, ""}, {1, ""}, z},
        {"1.0-1-2", false, z, z, z},
        {"1.0-1.el6uek2", true, {1, ""}, {0, ""}, z, {-1, ""}, {1, ""}, "el", {6, ""}, {2, ""}},
        {"1.0-1.EL7uek2", true, {1, ""}, {0, ""}, z, {-1, ""}, {1, ""}, "EL", {7, ""}, {2, ""}},
        // The tag must match to its very end.
        {"1.0-1.el6uek2\n", true, {1, ""}, {0, ""}, z, {-1, ""}, {1, ""}},
        {"1.0-1.el99999999999uek2", true, {1, ""}, {0, ""}, z, {-1, ""}, {1, ""}, "el", z, {2, ""}},
    };
    for (const RpmReading &r : table) {
        SCOPED_TRACE(r.text);
        const CRPMVersionID v{QString::fromUtf8(r.text)};
        EXPECT_TRUE(v.isValid());
        EXPECT_EQ(v.versionText(), QString::fromUtf8(r.text));
        EXPECT_EQ(v.isParsed(), r.cut ? 1 : 0);
        ASSERT_EQ(v.info() != nullptr, r.cut);
        if (!r.cut)
            continue;
        const SRPMVersionInfo &i = *v.info();
        expectSeg(i.first, r.first, "first");
        expectSeg(i.second, r.second, "second");
        expectSeg(i.third, r.third, "third");
        expectSeg(i.fourth, r.fourth, "fourth");
        expectSeg(i.release, r.release, "release");
        EXPECT_EQ(i.osName, QString::fromUtf8(r.osName));
        expectSeg(i.osNumber1, r.os1, "osNumber1");
        expectSeg(i.osNumber2, r.os2, "osNumber2");
    }
    // A text with "*" counts as read but has no segments.
    for (const char *t : {"*", "1.*"}) {
        const CRPMVersionID v{QString::fromUtf8(t)};
        EXPECT_EQ(v.isParsed(), 1) << t;
        EXPECT_EQ(v.info(), nullptr) << t;
    }
    const CRPMVersionID v(QStringLiteral("1.2.3.4-5.6.7.8"));
    std::unique_ptr<CVersionID> c(v.clone());
    EXPECT_EQ(c->className(), QStringLiteral("CRPMVersionID"));
    EXPECT_EQ(c->compare(&v, true), 0);
}

const std::vector<Order> kRpmOrders = {
    {"1", "1.0", -1},
    {"1.0e", "1.0", 1},
    {"1.0", "1-4", 0},             // a release counts only when both have one
    {"1.0", "1-1.2.3.4.rhel5", 0},
    {"1-4", "1-1.2.3.4.rhel5", 1},
    {"1-4one", "1-4two", -1},
    {"1-4three", "1-4two", 1},     // the longer text first
    {"1.2", "1a.2", -1},
    {"1a.2", "1b.2", -1},
    {"1.2a.5", "1.2b.4", -1},
    {"1.2b.03", "1.2b.4", -1},
    {"1.2", "1.2.3.4-5.6.7.8", -1},
    {"1.3b.99z-rhel4", "1.3", 1},
    {kLong, "1.3b.99z-rhel4", 1},
    {"4.aa5-9", kLong, 1},
    {"4.aa5-9", "9b", -1},
    {"1.0-1.el6uek2", "1.0-1.EL7uek2", -1},
    {"1.0-1.el6uek2", "1.0-1.el6uek3", -1},
    {"1.0-1.el6uek2", "1.0-1.ol6uek2", 0}, // names differ: logged, equal
    {"1.10", "1.9", 1},
    {"1.2.3.4.5", "1.2.3.4.6", -1},
    {"-", "1-", -1},
    {"", "-", -1},
    {"1.*", "2.0", 0},
    {"*", "1", 0},
    // Uncut texts against cut ones: by their leading number, and before cut
    // versions of the same number. Plain text order against the segments of
    // cut versions made cycles: "1.10" < "1.5-" < "1.9" < "1.10".
    {"1.5-", "1.10", -1},
    {"1.5-", "1.9", -1},
    {"1.5-", "0.9", 1},
    {"bad 2.5aa5.6", "9.9", 1},
    {"-2.3", "0.1", -1},
    // Uncut texts beginning with different numbers order by the numbers.
    {"10", "9", 1},
    {"10", "9.1", 1},
    // A segment that one side lacks matches the rest. Skipping it and going
    // on with the next made the cycle 1.2.3.1-9 > 1.2.3-1 > 1.2.3.2-0a > 1.2.3.1-9.
    {"1.2.3.1-9", "1.2.3-1", 0},
    {"1.2.3-1", "1.2.3.2-0a", 0},
    {"1.2.3.2-0a", "1.2.3.1-9", 1},
    {"1.2.3-1", "1.2.3-2", -1},
    {"1.0-x.el6uek2", "1.0-y.el7uek2", -1},
};

TEST(RPMVersionID, Orders)
{
    vtest::expectOrders<CRPMVersionID>(kRpmOrders);
}

TEST(RPMVersionID, ConsistentOrder)
{
    const QStringList texts = vtest::textsOf(
        kRpmOrders, {"", "5 bad.2good", "5.6-12345678901234", "5.12345678901234.3", "1-1.2.3.4.5",
                     "1.2.3.4-5", "1.2.3.4-6", "1.2.3.5", "1.2.3-6", "1b", "1.0-0", "1.0-0a"});
    vtest::expectConsistentOrder<CRPMVersionID>(texts, true);
}

class RPMVersionLogTest : public vtest::MainLogFixture
{
};

TEST_F(RPMVersionLogTest, OperatingSystemMismatchIsLogged)
{
    const CRPMVersionID a(QStringLiteral("1.0-1.el6uek2"));
    const CRPMVersionID b(QStringLiteral("1.0-1.ol6uek2"));
    EXPECT_EQ(a.compare(&b, false), 0);
    EXPECT_EQ(takeLogged("Operating System name"),
              QStringList{QStringLiteral("Operating System name \"el\" did not match with \"ol\" "
                                         "while comparing the versions \"1.0-1.el6uek2\" and "
                                         "\"1.0-1.ol6uek2\".")});
    const CRPMVersionID c(QStringLiteral("1.0-1.EL6uek2"));
    EXPECT_EQ(a.compare(&c, false), 0);
    EXPECT_TRUE(takeLogged("Operating System name").isEmpty());
}

TEST(RPMVersionID, SelfTestOutput)
{
    const QByteArray expected =
        fwrtest::readFile(QStringLiteral(FWR_TEST_DATA_DIR "/versionid/rpm_selftest.expected"));
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(expected.count('\n'), 400);

    testing::internal::CaptureStdout();
    const bool first = CRPMVersionID::selfTest();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(first);
    EXPECT_EQ(out, expected.toStdString());

    // It runs once per process.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(CRPMVersionID::selfTest());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(VersionIDNewest, PicksAVersionNoOtherBeatsInAnyListOrder)
{
    // "Equal" is a match: a == b and b == c, yet a > c.
    const CRPMVersionID a(QStringLiteral("1.2.3.2-0a"));
    const CRPMVersionID b(QStringLiteral("1.2.3-1"));
    const CRPMVersionID c(QStringLiteral("1.2.3.1-9"));
    const CRPMVersionID d(QStringLiteral("1.2.3.2-0"));
    ASSERT_EQ(a.compare(&b, false), 0);
    ASSERT_EQ(b.compare(&c, false), 0);
    ASSERT_GT(a.compare(&c, false), 0);

    std::vector<const CVersionID *> all{&a, &b, &c, &d};
    std::sort(all.begin(), all.end()); // by address: every order below once
    do {
        QList<const CVersionID *> list(all.begin(), all.end());
        list.insert(1, nullptr);
        const CVersionID *best = CVersionID::newest(list, false);
        ASSERT_NE(best, nullptr);
        for (const CVersionID *other : all)
            EXPECT_LE(other->compare(best, false), 0)
                << other->versionText().toStdString() << " beats " << best->versionText().toStdString();
    } while (std::next_permutation(all.begin(), all.end()));

    EXPECT_EQ(CVersionID::newest({}, false), nullptr);
    EXPECT_EQ(CVersionID::newest({nullptr}, false), nullptr);
    EXPECT_EQ(CVersionID::newest({&b, &c}, false), &b); // matching: the first stays
}
