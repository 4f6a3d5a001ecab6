/*
 * Checks the single steps that fill version and criticality fields of a component record from
 * parsed XML. Each step is called directly on a fresh record, often one with a preset value,
 * because the main question is when a step overwrites a field and when it leaves it alone. The
 * revision steps work on a list of records, which the fixture extracts from the XML in the same
 * way for the different tests.
 */
#include "readers_testenv.h"

// Component version, revision, previous version and criticality from
// component XML.

namespace {

using readertest::ReaderTest;

class Versions : public ReaderTest
{
protected:
    // Returns the revision children of revision_history below the root. A root that could not be
    // parsed is passed on as a null pointer instead of being dereferenced, so bad XML shows up as
    // a failed expectation and not as a crash.
    HIntentList revisions(const QString &xml)
    {
        const HSharedPtr root = tree(xml);
        bool ok = false;
        return CBaseLineObjectProcessorUtil::childRecords(
            root ? root->getHSharedPtr(QStringLiteral("revision_history"), &ok) : HSharedPtr(),
            QStringLiteral("revision"));
    }
};

// The code is compared as text, neither trimmed nor converted to a number: "2" gives Critical,
// while " 2" and "02" give Unknown.
TEST_F(Versions, CriticalityWordsCompareTheExactCode)
{
    const std::pair<const char *, const char *> cases[] = {
        {"0", "Optional"}, {"1", "Recommended"}, {"2", "Critical"}, {" 2", "Unknown"},
        {"02", "Unknown"}, {"3", "Unknown"},     {"Critical", "Unknown"}, {"", "Unknown"}};
    for (const auto &c : cases)
        EXPECT_EQ(CBaseLineObjectProcessorUtil::getCriticalityString(QLatin1String(c.first)),
                  QLatin1String(c.second))
            << c.first;
}

// A version element without a usable code overwrites the field with Unknown; a missing version
// element leaves the preset. The attribute has to hold the code, so even the word Critical ends as
// Unknown.
TEST_F(Versions, CriticalityFromTheRootVersion)
{
    const std::pair<const char *, const char *> cases[] = {
        {R"(<pkg><version value="1" type_of_change="2"/></pkg>)", "Critical"},
        {R"(<pkg><version value="1" type_of_change="Critical"/></pkg>)", "Unknown"},
        {R"(<pkg><version value="1" type_of_change=""/></pkg>)", "Unknown"},
        {R"(<pkg><version value="1"/></pkg>)", "Unknown"},
        {R"(<pkg><other value="1"/></pkg>)", "preset"},   // no version: unchanged
    };
    for (const auto &c : cases) {
        auto record = component(QStringLiteral("cp.exe"));
        record->setString(QStringLiteral("criticality"), "preset");
        m_util->populateCriticality(record.get(), tree(QLatin1String(c.first)));
        EXPECT_EQ(text(*record, "criticality"), QLatin1String(c.second)) << c.first;
    }
}

// The first revision supplies the version and revision, the second the previous version, and later
// ones are ignored: 3.0, 2.0, 1.0 gives version 3.0 and previous version 2.0.
TEST_F(Versions, VersionsFromTheRevisionList)
{
    auto one = component(QStringLiteral("cp.exe"));
    one->setString(QStringLiteral("previous_version"), "preset");
    m_util->populateVersionFromRevisions(
        one.get(), revisions(QStringLiteral(R"(<pkg><revision_history>
            <revision><version value="2.0" revision="B"/></revision>
        </revision_history></pkg>)")));
    EXPECT_EQ(text(*one, "component_version"), QStringLiteral("2.0"));
    EXPECT_EQ(text(*one, "revision"), QStringLiteral("B"));
    // With one revision there is no predecessor, and the field keeps what it held.
    EXPECT_EQ(text(*one, "previous_version"), QStringLiteral("preset"));

    auto three = component(QStringLiteral("cp.exe"));
    m_util->populateVersionFromRevisions(
        three.get(), revisions(QStringLiteral(R"(<pkg><revision_history>
            <revision><version value="3.0"/></revision>
            <revision><version value="2.0" revision="B"/></revision>
            <revision><version value="1.0" revision="A"/></revision>
        </revision_history></pkg>)")));
    EXPECT_EQ(text(*three, "component_version"), QStringLiteral("3.0"));
    EXPECT_EQ(text(*three, "revision"), QString()) << "set even when empty";
    EXPECT_EQ(text(*three, "previous_version"), QStringLiteral("2.0"));

    // Neither an empty list nor a first revision without a version element may touch the stored
    // version.
    auto none = component(QStringLiteral("cp.exe"));
    none->setString(QStringLiteral("component_version"), "preset");
    m_util->populateVersionFromRevisions(none.get(), HIntentList());
    m_util->populateVersionFromRevisions(
        none.get(), revisions(QStringLiteral(R"(<pkg><revision_history>
            <revision><other a="1"/></revision>
        </revision_history></pkg>)")));
    EXPECT_EQ(text(*none, "component_version"), QStringLiteral("preset"));
}

TEST_F(Versions, ComponentVersionFromTheRootVersion)
{
    auto record = component(QStringLiteral("cp.exe"));
    m_util->populateComponentVersion(record.get(),
                                     tree(QStringLiteral(R"(<pkg><version value="4.2"/></pkg>)")));
    EXPECT_EQ(text(*record, "component_version"), QStringLiteral("4.2"));
    // The same record is used again: the value attribute of another element is not taken, and the
    // 4.2 of the first call stays.
    m_util->populateComponentVersion(record.get(),
                                     tree(QStringLiteral(R"(<pkg><x value="9"/></pkg>)")));
    EXPECT_EQ(text(*record, "component_version"), QStringLiteral("4.2"));
}

} // namespace
