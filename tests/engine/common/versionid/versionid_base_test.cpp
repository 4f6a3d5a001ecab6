/*
 * Pins down how the version classes behave behind their common base: building by class name,
 * comparing through a named operator, comparing across classes, and cloning. Objects are made from
 * text and mostly handled as CVersionID pointers, so virtual calls pick the concrete behaviour.
 * The factory and clone tests complement each other: className() plus versionText() rebuilds just
 * some of the classes, while clone() keeps the concrete type of every object listed here.
 */
#include "engine/common/versionid/dateversionid.h"
#include "engine/common/versionid/depotversionid.h"
#include "engine/common/versionid/firmwareversionid.h"
#include "engine/common/versionid/majorminorversionid.h"
#include "engine/common/versionid/rpmversionid.h"
#include "engine/common/versionid/switchversionid.h"
#include "engine/common/versionid/vmwaredriverversionid.h"
#include "engine/common/versionid/vmwarevibversionid.h"

#include "versionid_testutil.h"

#include <memory>

TEST(VersionIDFactory, BuildsTheListedClasses)
{
    // One text has to serve all the names, so it is a full date: CDateVersionID needs year, month
    // and day, while CMajorMinorVersionID reads the same text as three plain numbers.
    for (const char *name : {"CMajorMinorVersionID", "CDateVersionID", "CSCSIVersionID",
                             "CLKVVersionID", "CVEXAVersionID", "CFCHBAVersionID", "CRPMVersionID",
                             "CDEPOTVersionID"}) {
        std::unique_ptr<CVersionID> v(
            CVersionID::createVersionID(QString::fromLatin1(name), QStringLiteral("2014.12.31")));
        // ASSERT rather than EXPECT, because the next lines dereference the pointer and an unknown
        // name yields nullptr.
        ASSERT_TRUE(v) << name;
        EXPECT_EQ(v->className(), QString::fromLatin1(name));
        EXPECT_EQ(v->versionText(), QStringLiteral("2014.12.31"));
    }
    // The name must match exactly, case included, and a class that exists is not necessarily one
    // the factory builds. An unlisted name gives nullptr, not a default class.
    for (const char *name : {"cmajorminorversionid", "CSwitchVersionID", "CGPUVersionID",
                             "CUefiSystemROMVersionID", "CVMwareDriverVersionID",
                             "CVMwareVIBVersionID", "XPLDVersionID", "", "CVersionID"}) {
        EXPECT_EQ(CVersionID::createVersionID(QString::fromLatin1(name), QStringLiteral("1.0")),
                  nullptr)
            << name;
    }
}

TEST(VersionIDFactory, SwitchNameBuildsTheParent)
{
    const CSwitchVersionID sw(QStringLiteral("8.3.1.5"));
    // The switch class reports its parent's name, so rebuilding from name and text gives back the
    // text but loses the subclass.
    std::unique_ptr<CVersionID> v(CVersionID::createVersionID(sw.className(), sw.versionText()));
    ASSERT_TRUE(v);
    // typeid compares the exact dynamic type. A dynamic_cast to CMajorMinorVersionID would also
    // accept a CSwitchVersionID and prove nothing here.
    EXPECT_EQ(typeid(*v), typeid(CMajorMinorVersionID));
    EXPECT_EQ(v->versionText(), QStringLiteral("8.3.1.5"));
    EXPECT_TRUE(v->isValid());
}

TEST(VersionIDOperator, Operators)
{
    struct Case
    {
        const char *a;
        const char *op;
        const char *b;
        bool expected;
    };
    // Operator names are case-sensitive and have two spellings for the inclusive forms, GE/GTE and
    // LE/LTE. An unknown or empty operator gives false, even for equal texts, unless a whole "*"
    // has already decided the result.
    const std::vector<Case> cases = {
        {"1.2", "EQ", "1.2", true},   {"1.2", "EQ", "1.3", false}, {"1.2", "NE", "1.3", true},
        {"1.2", "NE", "1.2", false},  {"1.3", "GT", "1.2", true},  {"1.2", "GT", "1.2", false},
        {"1.2", "GTE", "1.2", true},  {"1.2", "GE", "1.2", true},  {"1.1", "GE", "1.2", false},
        {"1.1", "LT", "1.2", true},   {"1.2", "LT", "1.2", false}, {"1.2", "LTE", "1.2", true},
        {"1.2", "LE", "1.2", true},   {"1.3", "LE", "1.2", false}, {"1.2", "ge", "1.2", false},
        {"1.2", "eq", "1.2", false},  {"1.2", "", "1.2", false},   {"1.2", "XX", "1.1", false},
        // A whole "*" on either side decides every operator.
        {"*", "NE", "1.2", true},     {"1.2", "NE", "*", true},    {"*", "NE", "*", true},
        {"*", "XX", "1.2", true},     {"*", "LT", "0.1", true},    {"5.0", "GT", "*", true},
        // A text that merely holds "*" is left to compare.
        {"1.*", "EQ", "7.7", true},   {"1.*", "NE", "7.7", false},
    };
    for (const Case &c : cases) {
        const CMajorMinorVersionID a{QString::fromLatin1(c.a)};
        const CMajorMinorVersionID b{QString::fromLatin1(c.b)};
        EXPECT_EQ(a.compareWithOperator(QString::fromLatin1(c.op), &b, false), c.expected)
            << c.a << " " << c.op << " " << c.b;
    }
    // A missing operand is tested before the wildcard: "*" makes every operator true against a
    // real object, yet gives false against nullptr.
    const CMajorMinorVersionID star(QStringLiteral("*"));
    EXPECT_FALSE(star.compareWithOperator(QStringLiteral("EQ"), nullptr, false));

    // Same numbers, different revision letters: the last argument decides whether A against B
    // counts, so the pair is equal without it and ordered with it.
    const CMajorMinorVersionID r1(QStringLiteral("1.2 A"));
    const CMajorMinorVersionID r2(QStringLiteral("1.2 B"));
    EXPECT_TRUE(r1.compareWithOperator(QStringLiteral("EQ"), &r2, false));
    EXPECT_TRUE(r1.compareWithOperator(QStringLiteral("LT"), &r2, true));
}

TEST(VersionIDOperator, ConcreteClassDecides)
{
    // The same two texts order in opposite ways. The RPM class compares 10 with 9 as numbers,
    // while the SCSI class puts "1.10" first, as a character comparison does ('1' before '9').
    const CRPMVersionID a(QStringLiteral("1.10"));
    const CRPMVersionID b(QStringLiteral("1.9"));
    EXPECT_TRUE(a.compareWithOperator(QStringLiteral("GT"), &b, false));
    const CSCSIVersionID c(QStringLiteral("1.10"));
    const CSCSIVersionID d(QStringLiteral("1.9"));
    EXPECT_TRUE(c.compareWithOperator(QStringLiteral("LT"), &d, false));
}

TEST(VersionIDCompare, OtherClassOrdersByText)
{
    // Read as numbers, 1.10 would be greater than 1.9. The expected -1 shows that differing
    // classes fall back to text, even for a parent and its subclass, and each pair is checked from
    // both sides so the fallback stays symmetric.
    const CMajorMinorVersionID mm(QStringLiteral("1.10"));
    const CSwitchVersionID sw(QStringLiteral("1.9"));
    const CDateVersionID date(QStringLiteral("2014.12.31"));
    const CDEPOTVersionID depot(QStringLiteral("1.9"));
    EXPECT_EQ(vtest::sign(mm.compare(&sw, false)), -1);
    EXPECT_EQ(vtest::sign(sw.compare(&mm, false)), 1);
    EXPECT_EQ(vtest::sign(mm.compare(&date, false)), -1);
    EXPECT_EQ(vtest::sign(date.compare(&mm, false)), 1);
    EXPECT_EQ(vtest::sign(depot.compare(&mm, false)), 1);
    EXPECT_EQ(vtest::sign(mm.compare(&depot, false)), -1);
    EXPECT_EQ(mm.compare(nullptr, false), 1);
}

TEST(VersionIDClasses, NamesAndClones)
{
    // The order matters, since entry i is checked against names[i]. The date and ROM classes get
    // texts of their own because "1.2" is no valid reading for them, and every object must be
    // valid.
    std::vector<std::unique_ptr<CVersionID>> all;
    all.emplace_back(new CMajorMinorVersionID("1.2"));
    all.emplace_back(new CSwitchVersionID("1.2"));
    all.emplace_back(new CGPUVersionID("1.2"));
    all.emplace_back(new CGPUHEXADecimalVersionID("1.2"));
    all.emplace_back(new CDateVersionID("2014.12.31"));
    all.emplace_back(new CUefiSystemROMVersionID("ROM 2.10 - (05/21/2019)"));
    all.emplace_back(new CVMwareDriverVersionID("1.2"));
    all.emplace_back(new CRPMVersionID("1.2"));
    all.emplace_back(new CVMwareVIBVersionID("1.2"));
    all.emplace_back(new CDEPOTVersionID("1.2"));
    all.emplace_back(new CSCSIVersionID("1.2"));
    all.emplace_back(new CVEXAVersionID("1.2"));
    all.emplace_back(new CFCHBAVersionID("1.2"));
    all.emplace_back(new CLKVVersionID("1.2"));
    all.emplace_back(new XPLDVersionID("010203040506"));
    // The first four entries are equal because the switch and GPU classes report their parent's
    // name. That is why the loop also compares typeid on each clone.
    const QStringList names = {"CMajorMinorVersionID", "CMajorMinorVersionID",
                               "CMajorMinorVersionID", "CMajorMinorVersionID",
                               "CDateVersionID",       "CUefiSystemROMVersionID",
                               "CVMwareDriverVersionID", "CRPMVersionID",
                               "CVMwareVIBVersionID",  "CDEPOTVersionID",
                               "CSCSIVersionID",       "CVEXAVersionID",
                               "CFCHBAVersionID",      "CLKVVersionID",
                               "XPLDVersionID"};
    for (size_t i = 0; i < all.size(); ++i) {
        const CVersionID &v = *all[i];
        EXPECT_EQ(v.className(), names[static_cast<int>(i)]);
        EXPECT_TRUE(v.isValid()) << i;
        std::unique_ptr<CVersionID> c(v.clone());
        EXPECT_EQ(typeid(*c), typeid(v)) << i;
        EXPECT_EQ(c->versionText(), v.versionText()) << i;
        EXPECT_EQ(c->isValid(), v.isValid()) << i;
        // Compared with the revision included and from both sides, so a clone that dropped any
        // compared part would show up.
        EXPECT_EQ(c->compare(&v, true), 0) << i;
        EXPECT_EQ(v.compare(c.get(), true), 0) << i;
    }
}
