/*
 * Checks a worker that stores package metadata from two sources: the metadata map held by the
 * util, and the records of a primary.xml. Each test builds the util first, because the worker
 * takes its parameters, its log file and its address from it. The test then passes the util and a
 * primary.xml path to the fixture's run and compares the returned outcome list. After that it
 * reads what the worker left behind: stored components, dependency and device rows, and the util's
 * log.
 */
#include <gtest/gtest.h>

#include "engine/baseline/debmetaprocessing/debmetaprocessing.h"
#include "support/metaworkerfixture.h"

// The DEB repository-metadata worker on a thread of its own: its side of the
// metadata map, the skip on a "remote_only" location, the records of
// primary.xml chosen by the component list into the DEB tables, and a
// primary.xml that cannot be read.

namespace {

using fwrtest::MetaWorkerTest;

// One name ends in .deb and the other in .rpm, so the tests can tell a choice made by extension
// from one made by the component list.
const QString kDeb = QStringLiteral("zeph-tool_3.1-2_all.deb");
const QString kFoo = QStringLiteral("foo-1.0-1.x86_64.rpm");

class DebMetaWorker : public MetaWorkerTest
{
protected:
    // Returns the outcomes in the order they occurred: "done", "skip" or "failed", then "finished"
    // once the worker ends.
    QStringList run(CBaseLineObjectProcessorUtil &util, const QString &primary)
    {
        auto *worker = new CDebMetaProcessing(util.params(), primary, util.logFile(), &util);
        // Called directly on the worker, so it comes before runMetaWorker sets it going on its
        // thread.
        worker->setProcessDebComponents();
        return fwrtest::runMetaWorker<CDebMetaProcessing>(
            worker, &CDebMetaProcessing::populateDebInformation,
            &CDebMetaProcessing::DEB_Processing_done, &CDebMetaProcessing::skipDEBLinking,
            &CDebMetaProcessing::DEB_Processing_failed);
    }
};

TEST_F(DebMetaWorker, RemoteOnlySavesTheMapsDebPackagesAndSkipsPrimaryXml)
{
    // Only the first name is stored and the logged count is 1: the suffix test on map entries is
    // case-sensitive, so ".DEB" is passed over like ".rpm".
    const QStringList names{kDeb, kFoo, QStringLiteral("b_1.0_all.DEB")};
    QList<QPair<QString, QString>> map;
    for (const QString &name : names)
        map << qMakePair(name, softwareMeta(QStringLiteral("k")));
    auto util = makeUtil(workerParams(QStringLiteral("remote_only"), names), map);

    EXPECT_EQ(run(*util, fixturePrimary()), (QStringList{"skip", "finished"}));
    EXPECT_TRUE(storedComponent(kDeb));
    EXPECT_FALSE(storedComponent(kFoo));
    EXPECT_FALSE(storedComponent(QStringLiteral("b_1.0_all.DEB")));
    EXPECT_TRUE(rowsOf(QStringLiteral("CDEBProvides")).isEmpty());
    const QString log = utilLog();
    EXPECT_TRUE(log.contains(QStringLiteral("meta DEB components count = [1]")));
    EXPECT_TRUE(log.contains(QStringLiteral("Skipping Primary XML in service only/tarsel mode")));
    EXPECT_TRUE(log.contains(QStringLiteral("DEB Meta object clean up.")));
}

TEST_F(DebMetaWorker, RecordsOfListedFilesGoToTheDebTablesWhateverTheirExtension)
{
    // The .rpm name is listed but has no map entry, so its rows can come only from primary.xml.
    const QStringList listed{kDeb, kFoo};
    auto util = makeUtil(workerParams(QStringLiteral("HTTP"), listed),
                         {qMakePair(kDeb, softwareMeta(QStringLiteral("zeph-tool")))});
    const QString primary = fixturePrimary();

    EXPECT_EQ(run(*util, primary), (QStringList{"done", "finished"}));
    const QStringList provides = rowsOf(QStringLiteral("CDEBProvides"));
    // A row reads file, dependency name, type, version, comparison; a relation without a version
    // is stored as "*" with "NA".
    EXPECT_TRUE(provides.contains(kDeb + QStringLiteral("|zeph-fw|package|7|EQ")));
    EXPECT_TRUE(provides.contains(kFoo + QStringLiteral("|modalias(reboot:Optional)|package|*|NA")));
    EXPECT_EQ(provides.filter(QStringLiteral("|supplement")).size(), 2);
    const QStringList prereqs = rowsOf(QStringLiteral("CDEBPrereq"));
    EXPECT_TRUE(prereqs.contains(kDeb + QStringLiteral("|libc6|package|2.34|GE")));
    EXPECT_EQ(prereqs.filter(kFoo).size(), 5);
    EXPECT_TRUE(rowsOf(QStringLiteral("CRPMProvides")).isEmpty());
    EXPECT_TRUE(rowsOf(QStringLiteral("CRPMPrereq")).isEmpty());
    const QStringList devices = deviceRows();
    // An assertion that stops the test, since at(1) below needs two rows.
    ASSERT_EQ(devices.size(), 2) << devices.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(devices.at(1).startsWith(kDeb + QStringLiteral("|14E4|1657|")));

    EXPECT_EQ(member(storedComponent(kDeb), "required_disk_space_kb"), QStringLiteral("0.98"));
    EXPECT_EQ(rebootDetails(kDeb), QStringList{QStringLiteral("No|%1|9000").arg(CGlobal::g_osLanguage)});
    const QString log = utilLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Deb meta processing primary.xml from [%1]").arg(primary)));
    EXPECT_TRUE(log.contains(QStringLiteral("DEB meta processing primary.xml from [%1] completed").arg(primary)));
    // The deb was described: no package tool runs.
    EXPECT_FALSE(log.contains(QStringLiteral("DEB components that are missing in primary.xml")));
}

TEST_F(DebMetaWorker, AnUnreadablePrimaryXmlIsReportedAndTheWorkerEnds)
{
    auto util = makeUtil(workerParams(QStringLiteral("HTTP"), {kDeb}),
                         {qMakePair(kDeb, softwareMeta(QStringLiteral("zeph-tool")))});
    const QString primary = m_bundle + QStringLiteral("/manifest/none.xml");
    EXPECT_EQ(run(*util, primary), (QStringList{"failed", "finished"}));
    EXPECT_TRUE(utilLog().contains(QStringLiteral("Could not read the primary xml [%1]").arg(primary)));
    // The component from the map stays stored although reading primary.xml failed.
    EXPECT_TRUE(storedComponent(kDeb));
}

} // namespace
