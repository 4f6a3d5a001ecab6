#include <gtest/gtest.h>

#include "savedreaderfixture.h"

namespace {

class OperatingSystemsTest : public fwrtest::SavedReaderTest
{
protected:
    // One supported system given by its attribute text, read and saved; the
    // stored row.
    HSharedPtr readOne(const QString &attributes)
    {
        const QString xml = QStringLiteral(
            "<cp><prerequisites><supported_operating_systems>"
            "<supported_operating_system %1/>"
            "</supported_operating_systems></prerequisites></cp>").arg(attributes);
        auto c = component(QStringLiteral("cp%1.exe").arg(++m_count));
        m_util->populateOSTable(c.get(), CHIntent::fromXml(xml));
        const HIntentList rows = children(saveAndReload(*c), "oses");
        EXPECT_EQ(rows.size(), 1) << attributes.toStdString();
        return rows.value(0);
    }
    int m_count = 0;
};

struct SRangeCase
{
    const char *attributes;
    qlonglong minimum;
    qlonglong maximum;
    qlonglong productType;
};

TEST_F(OperatingSystemsTest, BuildRangesByNameYearAndGivenBounds)
{
    const SRangeCase cases[] = {
        // Every year of a 10.0 system, no bounds given.
        {R"(name="Microsoft Windows Server 2016" major="10" minor="0")", 14393, 17599, 3},
        {R"(name="Microsoft Windows Server 2019" major="10" minor="0")", 17600, 18999, 3},
        {R"(name="Microsoft Windows Server 2022" major="10" minor="0")", 20317, 25398, 3},
        {R"(name="Microsoft Windows Server 2025" major="10" minor="0")", 25399, -1, 3},
        {R"(name="Microsoft Windows 10" major="10" minor="0")", 0, -1, 1},
        // A given bound stays; only the missing one is filled.
        {R"(name="Microsoft Windows Server 2019" major="10" minor="0" minimumbuild="17700")",
         17700, 18999, 3},
        {R"(name="Microsoft Windows Server 2019" major="10" minor="0" maximumbuild="18000")",
         17600, 18000, 3},
        // The year counts only for 10.0.
        {R"(name="Microsoft Windows Server 2016" major="6" minor="3")", 0, -1, 3},
        // A maximum of 0 means no upper bound.
        {R"(name="Windows 11" major="11" minor="0" minimumbuild="22000" maximumbuild="0")",
         22000, -1, 1},
        // Azure: a lone minimum pins the build; nothing given stays open.
        {R"(name="Azure Stack HCI" major="10" minor="0" minimumbuild="20348")", 20348, 20348, 3},
        {R"(name="Azure Stack HCI" major="10" minor="0")", 0, -1, 3},
        // Azure Local 24H2 without a minimum: 26100 for both, also over a given maximum.
        {R"(name="Azure Local 24H2" major="10" minor="0")", 26100, 26100, 3},
        {R"(name="Azure Local 24H2" major="10" minor="0" maximumbuild="27000")", 26100, 26100,
         3},
        // Other systems ignore build attributes.
        {R"(name="Red Hat Enterprise Linux 9" major="9" minor="2" minimumbuild="5" maximumbuild="7")",
         0, -1, 1},
        {R"(name="SUSE Linux Enterprise Server 15" major="15" minor="0" minimumbuild="x")", 0, -1,
         3},
        // A non-numeric bound reads as 0.
        {R"(name="Windows Server 2022" major="10" minor="0" minimumbuild="abc")", 20317, 25398,
         3},
    };
    for (const SRangeCase &c : cases) {
        const HSharedPtr row = readOne(QString::fromUtf8(c.attributes));
        EXPECT_EQ(number(row, "minimumbuild"), c.minimum) << c.attributes;
        EXPECT_EQ(number(row, "maximumbuild"), c.maximum) << c.attributes;
        EXPECT_EQ(number(row, "product_type"), c.productType) << c.attributes;
    }
}

TEST_F(OperatingSystemsTest, RowsCarryTheEntryAndTheLastMatchingTranslationKey)
{
    auto c = component(QStringLiteral("cp100.exe"));
    m_util->populateOSTable(c.get(), tree(R"(<cp>
        <operating_systems>
          <operating_system key="W1"><operating_system_xlate>Windows Server 2019</operating_system_xlate></operating_system>
          <operating_system key="L1"><operating_system_xlate>rhel 9</operating_system_xlate></operating_system>
          <operating_system key="W2"><operating_system_xlate>Windows Server 2019</operating_system_xlate></operating_system>
        </operating_systems>
        <prerequisites><supported_operating_systems>
          <supported_operating_system name="Windows Server 2019" platform="x64" major="10" minor="0" sr="SP1" edition="Datacenter"/>
          <supported_operating_system name="RHEL 9" platform="x86_64" major="9" minor="2" edition=""/>
        </supported_operating_systems></prerequisites></cp>)"));
    // Rows in document order (the stored rows come back in no set order).
    const HIntentList rows = children(*c, "oses");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(children(saveAndReload(*c), "oses").size(), 2);
    EXPECT_EQ(text(rows[0], "operating_system_name"), QStringLiteral("Windows Server 2019"));
    EXPECT_EQ(text(rows[0], "operating_system_key"), QStringLiteral("W2"));
    EXPECT_EQ(text(rows[0], "platform"), QStringLiteral("x64"));
    EXPECT_EQ(number(rows[0], "major"), 10);
    EXPECT_EQ(number(rows[0], "minor"), 0);
    EXPECT_EQ(text(rows[0], "service_release"), QStringLiteral("SP1"));
    EXPECT_EQ(text(rows[0], "edition"), QStringLiteral("Datacenter"));
    EXPECT_EQ(text(rows[0], "operating_system_id"), QString());
    // "rhel 9" differs from "RHEL 9" only in case: no key.
    EXPECT_EQ(text(rows[1], "operating_system_name"), QStringLiteral("RHEL 9"));
    EXPECT_EQ(text(rows[1], "operating_system_key"), QString());
    EXPECT_EQ(text(rows[1], "edition"), QString());
    EXPECT_EQ(number(rows[1], "major"), 9);
}

TEST_F(OperatingSystemsTest, SingleEntriesAndMissingSections)
{
    // One translation entry (not a list) is still searched.
    auto single = component(QStringLiteral("cp200.exe"));
    m_util->populateOSTable(single.get(), tree(R"(<cp>
        <operating_systems><operating_system key="K9"><operating_system_xlate>SLES 15</operating_system_xlate></operating_system></operating_systems>
        <prerequisites><supported_operating_systems><supported_operating_system name="SLES 15"/></supported_operating_systems></prerequisites></cp>)"));
    const HIntentList rows = children(*single, "oses");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(text(rows[0], "operating_system_key"), QStringLiteral("K9"));

    // No prerequisites: no rows, even with a translation list; null tree too.
    auto none = component(QStringLiteral("cp201.exe"));
    m_util->populateOSTable(none.get(), tree(R"(<cp><operating_systems><operating_system key="K"><operating_system_xlate>x</operating_system_xlate></operating_system></operating_systems></cp>)"));
    m_util->populateOSTable(none.get(), tree(R"(<cp><prerequisites><other a="1"/></prerequisites></cp>)"));
    m_util->populateOSTable(none.get(), HSharedPtr());
    EXPECT_TRUE(children(*none, "oses").isEmpty());
    EXPECT_EQ(utilLog().count(QStringLiteral("[INFO]")), 0);   // the XML reader logs nothing
}

} // namespace
