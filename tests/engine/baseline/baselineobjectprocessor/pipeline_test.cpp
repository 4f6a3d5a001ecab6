// How worker reports end a run, the manifest URL of a remote location, and
// the clean-up of cross-reference rows.
#include <gtest/gtest.h>

#include <QProcess>
#include <QUrl>

#include <cstdlib>

#include "common/hintent/dbconnectionpool.h"

#include "engine/baseline/baselineobjectprocessor/processor_testenv.h"
#include "engine/baseline/baselineobjectroprocessor/baselineobjectroprocessor.h"
#include "engine/baseline/runoutcome/runoutcome.h"
#include "support/refusedcommit.h"
#include "support/sqlexit.h"

namespace {

// A processor whose completion is live, with its run bookkeeping open.
class ReportingProcessor : public CBaseLineObjectProcessor
{
public:
    using CBaseLineObjectProcessor::CBaseLineObjectProcessor;
    using CBaseLineObjectProcessor::expectReport;
    using CBaseLineObjectProcessor::m_componentsProcessed;
    using CBaseLineObjectProcessor::m_debWorkerRunning;
    using CBaseLineObjectProcessor::m_manifestFound;
    using CBaseLineObjectProcessor::Side;
    void workerEnded() { debWorkerEnded(); }
};

enum Report { RpmOk, RpmFail, DebOk, DebFail };

class Pipeline : public proctest::ProcessorTest
{
protected:
    void SetUp() override
    {
        proctest::ProcessorTest::SetUp();
        std::unique_ptr<CHIntent> base(CHIntent::createObject(QStringLiteral("CBaseLineData"), false));
        base->setString(QStringLiteral("bundle_id"), QStringLiteral("BL1"));
        base->setString(QStringLiteral("location_id"), QStringLiteral("LOC1"));
        base->setString(QStringLiteral("status"), QStringLiteral("inventory_in_progress"));
        ASSERT_GT(base->save(-1, QString()), 0);
        std::unique_ptr<CHIntent> row(CHIntent::createObject(QStringLiteral("CStatus"), false));
        row->setString(QStringLiteral("object_id"), QStringLiteral("LOC1/BL1"));
        ASSERT_GT(row->save(-1, QString()), 0);
    }

    std::unique_ptr<ReportingProcessor> packageToolRun()
    {
        SBaseLineParams p = params();
        p.bundleLocation = m_bundle;
        p.workingLocation = m_work;
        p.componentList = QStringList{QStringLiteral("a.rpm"), QStringLiteral("b.deb")};
        auto made = std::make_unique<ReportingProcessor>(p);
        made->m_manifestFound = true;
        made->expectReport(ReportingProcessor::Side::Rpm);
        made->expectReport(ReportingProcessor::Side::Deb);
        return made;
    }

    static void deliver(ReportingProcessor &p, Report report)
    {
        switch (report) {
        case RpmOk: p.processLinkRPMFinish(); break;
        case RpmFail: p.setRPM_Proc_failed(); break;
        case DebOk: p.processLinkDEBFinish(); break;
        case DebFail: p.setDEB_Proc_failed(); break;
        }
    }

    static QString baselineStatus()
    {
        bool ok = false;
        return text(CHIntent::findOne(QStringLiteral("CBaseLineData"), &ok,
                                      QStringList{QStringLiteral("bundle_id"), QStringLiteral("location_id")},
                                      QStringList{QStringLiteral("BL1"), QStringLiteral("LOC1")}),
                    QStringLiteral("status"));
    }
    static QString commandStatus()
    {
        bool ok = false;
        return text(CHIntent::findOne(QStringLiteral("CStatus"), &ok, QStringLiteral("object_id"),
                                      QStringLiteral("LOC1/BL1")),
                    QStringLiteral("command_status"));
    }
};

// Both workers must report before the run ends, in any order; a repeated
// report counts once; the RPM side decides the outcome.
TEST_F(Pipeline, WorkerReportsCompleteOnce)
{
    struct Case {
        const char *name;
        QList<Report> reports;
        const char *expected;
    };
    const Case cases[] = {
        {"rpm then deb", {RpmOk, DebOk}, "inventory_completed"},
        {"deb then rpm", {DebOk, RpmOk}, "inventory_completed"},
        {"deb failed first", {DebFail, RpmOk}, "inventory_completed"},
        {"rpm failed", {RpmFail, DebOk}, "inventory_Failed"},
        {"rpm failed last", {DebOk, RpmFail}, "inventory_Failed"},
        {"duplicates", {RpmOk, RpmFail, DebFail, DebOk, DebOk}, "inventory_completed"},
        {"failure repeated as success", {RpmFail, RpmOk, DebOk, RpmOk}, "inventory_Failed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto p = packageToolRun();
        int done = 0;
        QObject::connect(p.get(), &CBaseLineObjectProcessor::doneProcessing, [&] { ++done; });
        // Reports that arrive while the component pass still runs wait for it.
        deliver(*p, c.reports.first());
        EXPECT_EQ(done, 0);
        p->m_componentsProcessed = true;
        for (int i = 1; i < c.reports.size(); ++i)
            deliver(*p, c.reports.at(i));
        EXPECT_EQ(done, 1);
        EXPECT_TRUE(p->runEnded());
        EXPECT_EQ(commandStatus(), QLatin1String(c.expected));
        EXPECT_EQ(baselineStatus(), QLatin1String(c.expected));
        // Nothing after the end changes the outcome or ends it again.
        deliver(*p, RpmFail);
        emit p->inventoryfinished();
        EXPECT_EQ(done, 1);
        EXPECT_EQ(commandStatus(), QLatin1String(c.expected));
    }
    EXPECT_TRUE(logged("ERROR", QStringLiteral("DEB package processing failed for baseline LOC1/BL1.")));
    EXPECT_TRUE(logged("WARN", QStringLiteral("The RPM Linking is Not performed")));
}

// An abort recorded before the reports are in keeps "abort_completed".
TEST_F(Pipeline, AbortIsNotOverwritten)
{
    auto p = packageToolRun();
    QStringList ends;
    QObject::connect(p.get(), &CBaseLineObjectProcessor::doneProcessing,
                     [&] { ends << QStringLiteral("doneProcessing"); });
    QObject::connect(p.get(), &CBaseLineObjectProcessor::finished,
                     [&] { ends << QStringLiteral("finished"); });
    p->m_componentsProcessed = true;
    p->processLinkRPMFinish();
    p->util()->updateBaselineDataStatus(QStringLiteral("abort_in_progress"));
    p->processLinkDEBFinish();
    // An aborted run ends as the driver ends one: finished() first.
    EXPECT_EQ(ends, QStringList({QStringLiteral("finished"), QStringLiteral("doneProcessing")}));
    EXPECT_EQ(baselineStatus(), QStringLiteral("abort_completed"));
    EXPECT_NE(commandStatus(), QStringLiteral("inventory_completed"));
}

// A step whose rows the database refused fails the run whatever the workers
// reported: "Inventory failed.", with the first such step named; the RPM
// side's own failure keeps its text. Nothing noted: the reports decide.
TEST_F(Pipeline, UnstoredStepsFailTheRun)
{
    struct Case {
        const char *name;
        QList<Report> reports;
        bool unstored;
        const char *status;
        const char *description;
    };
    const Case cases[] = {
        {"both linked", {RpmOk, DebOk}, true, "inventory_Failed", "Inventory failed."},
        {"deb failed", {DebFail, RpmOk}, true, "inventory_Failed", "Inventory failed."},
        {"rpm failed", {RpmFail, DebOk}, true, "inventory_Failed",
         "Inventory failed due to error in RPM processing."},
        {"nothing noted", {DebFail, RpmOk}, false, "inventory_completed", "2 components processed."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CRunOutcome::reset();
        if (c.unstored) {
            CRunOutcome::noteUnstored(QStringLiteral("the DEB batch at 0 (b.deb)"));
            CRunOutcome::noteUnstored(QStringLiteral("component a.rpm"));
        }
        auto p = packageToolRun();
        p->m_componentsProcessed = true;
        for (Report r : c.reports)
            deliver(*p, r);
        EXPECT_TRUE(p->runEnded());
        EXPECT_EQ(commandStatus(), QLatin1String(c.status));
        EXPECT_EQ(baselineStatus(), QLatin1String(c.status));
        bool ok = false;
        EXPECT_EQ(text(CHIntent::findOne(QStringLiteral("CStatus"), &ok, QStringLiteral("object_id"),
                                         QStringLiteral("LOC1/BL1")),
                       QStringLiteral("status_description")),
                  QLatin1String(c.description));
    }
    EXPECT_TRUE(logged("ERROR", QStringLiteral("Inventory of baseline LOC1/BL1 failed: not every "
                                               "step of the run could be stored (2 noted, the "
                                               "first of them the DEB batch at 0 (b.deb));")));
    // A failed run imports nothing: only the completed one left a task row.
    EXPECT_EQ(CHIntent::count(QStringLiteral("CTasks")), 1);
}

// A package-tool worker that reported a failure early still writes its later
// batches: the run ends once it has ended, with what it noted meanwhile.
TEST_F(Pipeline, AFailedWorkerIsWaitedForUntilItEnds)
{
    auto p = packageToolRun();
    p->m_debWorkerRunning = true;
    p->m_componentsProcessed = true;
    p->setDEB_Proc_failed();
    p->processLinkRPMFinish();
    EXPECT_FALSE(p->runEnded());
    CRunOutcome::noteUnstored(QStringLiteral("the DEB batch at 10 (k.deb)"));
    p->workerEnded();
    EXPECT_TRUE(p->runEnded());
    EXPECT_EQ(commandStatus(), QStringLiteral("inventory_Failed"));
}

// The end of a run is committed with the import's task row; when that
// commit is refused, the status and baseline rows are written again on
// their own, as a failed run (the import's rows are not stored), so that
// the run does not stay "inventory_in_progress".
TEST_F(Pipeline, ARefusedEndIsRecordedWithoutTheTaskRow)
{
    fwrtest::installCommitRefusal();
    CDBConnectionPool::getInstance()->reset();
    CDBConnectionPool::getInstance()->setDatabase(tmpPath(QStringLiteral("engine.db")));
    rawSql("CREATE TRIGGER refuse_task AFTER INSERT ON CTasks BEGIN SELECT fwr_refuse_commit(); "
           "END");
    auto p = packageToolRun();
    p->m_componentsProcessed = true;
    p->processLinkRPMFinish();
    p->processLinkDEBFinish();
    EXPECT_TRUE(p->runEnded());
    EXPECT_EQ(commandStatus(), QStringLiteral("inventory_Failed"));
    EXPECT_EQ(baselineStatus(), QStringLiteral("inventory_Failed"));
    EXPECT_EQ(CHIntent::count(QStringLiteral("CTasks")), 0);
    EXPECT_TRUE(logged("ERROR", QStringLiteral("The end of the inventory of baseline LOC1/BL1 could "
                                               "not be committed (")));
}

// A process that ends while it completes a run (here: when the baseline row
// is set to "inventory_completed", through an SQL function that ends the
// process) leaves neither the import's task row nor a completed status row:
// a rerun would otherwise import again and add a second task row. The run
// ends in a child process, PipelineChild.Run.
const char kCompletionChildDb[] = "FWR_COMPLETION_CHILD_DB";

TEST_F(Pipeline, AProcessEndingWhileItCompletesLeavesTheRunToBeDoneAgain)
{
    rawSql("CREATE TRIGGER end_midway AFTER UPDATE ON CBaseLineData WHEN "
           "NEW.status_h_STRING = 'inventory_completed' BEGIN SELECT fwr_end_process(); END");
    QString output;
    ASSERT_TRUE(fwrtest::runChildUntilSqlExit("PipelineChild.Run", kCompletionChildDb,
                                              tmpPath("engine.db"), &output))
        << output.toStdString();

    EXPECT_EQ(commandStatus(), QString());
    EXPECT_EQ(baselineStatus(), QStringLiteral("inventory_in_progress"));
    EXPECT_EQ(CHIntent::count(QStringLiteral("CTasks")), 0);
}

class PipelineChild : public Pipeline
{
};

TEST_F(PipelineChild, Run)
{
    const QByteArray db = qgetenv(kCompletionChildDb);
    if (db.isEmpty())
        GTEST_SKIP() << "run by AProcessEndingWhileItCompletesLeavesTheRunToBeDoneAgain";
    fwrtest::useDatabaseWithSqlExit(db);
    auto p = packageToolRun();
    p->m_componentsProcessed = true;
    p->processLinkRPMFinish();
    p->processLinkDEBFinish();
    std::_Exit(3);   // the run did not reach the trigger
}

// The driver itself, run in this process on a real database: service-only
// mode, the bundle file step and the end of an aborted run.
class DriverProcessor : public CBaseLineObjectProcessor
{
public:
    using CBaseLineObjectProcessor::CBaseLineObjectProcessor;
    using CBaseLineObjectProcessor::m_debExpected;
    using CBaseLineObjectProcessor::m_manifestFound;
    using CBaseLineObjectProcessor::m_rpmExpected;
};

const char kOldBundle[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<bundle>
  <release_date>2026-01-01</release_date>
  <contents>
    <package install="yes">old.rpm</package>
  </contents>
</bundle>
)";

class Driver : public proctest::ProcessorTest
{
protected:
    void SetUp() override
    {
        proctest::ProcessorTest::SetUp();
        m_savedServiceOnly = CGlobal::g_isServiceOnlyMode;
        ASSERT_TRUE(QDir().mkpath(m_work));
    }
    void TearDown() override
    {
        CGlobal::g_isServiceOnlyMode = m_savedServiceOnly;
        proctest::ProcessorTest::TearDown();
    }

    // The baseline's row (with its component list and status) and the run's
    // status row.
    static void addRun(const QString &bundleId, const QStringList &compList,
                       const QString &status = QStringLiteral("inventory_in_progress"))
    {
        std::unique_ptr<CHIntent> base(CHIntent::createObject(QStringLiteral("CBaseLineData"), false));
        base->setString(QStringLiteral("bundle_id"), bundleId);
        base->setString(QStringLiteral("location_id"), QStringLiteral("LOC1"));
        base->setString(QStringLiteral("status"), status);
        base->setStringList(QStringLiteral("comp_list"), compList);
        base->setInt(QStringLiteral("total_no_of_component"), compList.size());
        ASSERT_GT(base->save(-1, QString()), 0);
        std::unique_ptr<CHIntent> row(CHIntent::createObject(QStringLiteral("CStatus"), false));
        row->setString(QStringLiteral("object_id"), QStringLiteral("LOC1/") + bundleId);
        ASSERT_GT(row->save(-1, QString()), 0);
    }
    static HSharedPtr baselineRow(const QString &bundleId)
    {
        bool ok = false;
        return CHIntent::findOne(QStringLiteral("CBaseLineData"), &ok,
                                 QStringList{QStringLiteral("bundle_id"), QStringLiteral("location_id")},
                                 QStringList{bundleId, QStringLiteral("LOC1")});
    }
    static HSharedPtr statusRow(const QString &bundleId)
    {
        bool ok = false;
        return CHIntent::findOne(QStringLiteral("CStatus"), &ok, QStringLiteral("object_id"),
                                 QStringLiteral("LOC1/") + bundleId);
    }
    static QStringList list(const HSharedPtr &row, const char *member)
    {
        bool ok = false;
        return row ? row->getStringList(QLatin1String(member), &ok) : QStringList();
    }
    static int number(const HSharedPtr &row, const char *member)
    {
        bool ok = false;
        return row ? row->getInt(QLatin1String(member), &ok) : -1;
    }

    std::unique_ptr<DriverProcessor> driver(const QString &bundleId, const QStringList &components,
                                            bool updateBundleFile = false)
    {
        SBaseLineParams p = params(QStringLiteral("remote_only"), bundleId);
        p.bundleLocation = m_bundle;
        p.workingLocation = m_work;
        p.componentList = components;
        p.filterOs = QStringList{QStringLiteral("linux"), QStringLiteral("VMware")};
        p.updateBundleFile = updateBundleFile;
        auto made = std::make_unique<DriverProcessor>(p);
        // The end signals in the order they come.
        QObject::connect(made.get(), &CBaseLineObjectProcessor::doneProcessing,
                         [this] { m_ends << QStringLiteral("doneProcessing"); });
        QObject::connect(made.get(), &CBaseLineObjectProcessor::finished,
                         [this] { m_ends << QStringLiteral("finished"); });
        return made;
    }
    int logCount(const QString &text) const { return utilLog().count(text); }

    bool m_savedServiceOnly = false;
    QStringList m_ends;
};

// In service-only mode a baseline whose components are all stored leaves the
// manifest alone: no search, no package worker, and the run completes. A
// missing component, or a run outside that mode, looks for the manifest as
// ever.
TEST_F(Driver, ServiceOnlyModeSkipsTheManifestOfAStoredBaseline)
{
    // The manifest of a remote location lies in its working folder.
    ASSERT_TRUE(fwrtest::writeFile(m_work + QStringLiteral("/meta-ja.xml"), "<meta/>\n"));
    const QStringList files{QStringLiteral("a.rpm"), QStringLiteral("b.deb")};
    ASSERT_GT(component(files.at(0))->save(-1, QString()), 0);
    const QString skipped = QStringLiteral(
        "All the components in the baseline are already present in the DB.So meta.xml need not be "
        "processed");

    const struct {
        const char *name;
        bool serviceOnly;
        bool allStored;
        const char *bundleId;   // BP_ABL: a found manifest starts no worker
        bool manifestSearched;
    } cases[] = {
        {"one component not stored", true, false, "BL_BP_ABL_1", true},
        {"not service-only", false, true, "BL_BP_ABL_2", true},
        {"service-only, all stored", true, true, "BL1", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.allStored && !storedComponent(files.at(1))) {
            ASSERT_GT(component(files.at(1))->save(-1, QString()), 0);
        }
        addRun(QLatin1String(c.bundleId), files);
        CGlobal::g_isServiceOnlyMode = c.serviceOnly;
        m_ends.clear();
        const int skippedBefore = logCount(skipped);
        auto p = driver(QLatin1String(c.bundleId), files);
        p->execute();

        EXPECT_EQ(p->m_manifestFound, c.manifestSearched);
        EXPECT_FALSE(p->m_rpmExpected || p->m_debExpected) << "a package worker was started";
        EXPECT_EQ(logCount(skipped) - skippedBefore, c.manifestSearched ? 0 : 1);
        EXPECT_EQ(m_ends, QStringList({QStringLiteral("doneProcessing"), QStringLiteral("finished")}));
        EXPECT_EQ(text(statusRow(QLatin1String(c.bundleId)), QStringLiteral("command_status")),
                  QStringLiteral("inventory_completed"));
    }
    EXPECT_TRUE(logged("INFO", skipped));
}

// With the bundle step asked for, the files of the pass (one of them skipped
// by the cross-reference test, an invalid one left out) become the
// baseline's list and the filtered bundle file's packages, before the run
// ends. A bundle file that cannot be read is logged and the run goes on;
// without the flag neither the row nor the file changes. Either way the
// completion counts the list the run was given, invalid entries included,
// not the one the bundle step wrote.
TEST_F(Driver, BundleFileStepAfterTheComponentPass)
{
    const QByteArray &rpm = proctest::testPackages().rpm;
    ASSERT_FALSE(rpm.isEmpty());
    addToBundle(QStringLiteral("zephdrv.rpm"), rpm);
    const QStringList listed{QStringLiteral("zephdrv.rpm"), QStringLiteral("readme.txt"),
                             QStringLiteral("skip.rpm")};
    const QStringList processed{QStringLiteral("zephdrv.rpm"), QStringLiteral("skip.rpm")};

    const struct {
        const char *bundleId;
        bool update;
        bool bundleFile;
    } cases[] = {{"BL%2 x", true, true}, {"BL2", true, false}, {"BL3", false, true}};
    for (const auto &c : cases) {
        const QString id = QLatin1String(c.bundleId);
        SCOPED_TRACE(c.bundleId);
        addRun(id, listed);
        // skip.rpm is in the baseline's cross-reference table already.
        std::unique_ptr<CHIntent> xref(
            CHIntent::createObject(QStringLiteral("CBaseLineComponentXRef"), false));
        xref->setString(QStringLiteral("bundle_id"), id);
        xref->setString(QStringLiteral("location_id"), QStringLiteral("LOC1"));
        xref->setString(QStringLiteral("component_id"), QStringLiteral("skip"));
        ASSERT_GT(xref->save(-1, QString()), 0);
        const QString bundlePath = m_work + QLatin1Char('/') + id + QStringLiteral("_linuxVMware.xml");
        if (c.bundleFile) {
            ASSERT_TRUE(fwrtest::writeFile(bundlePath, kOldBundle));
        }

        m_ends.clear();
        auto p = driver(id, listed, c.update);
        QByteArray fileAtEnd;
        QObject::connect(p.get(), &CBaseLineObjectProcessor::doneProcessing,
                         [&] { fileAtEnd = fwrtest::readFile(bundlePath); });
        p->execute();

        EXPECT_EQ(m_ends, QStringList({QStringLiteral("doneProcessing"), QStringLiteral("finished")}));
        EXPECT_EQ(text(statusRow(id), QStringLiteral("command_status")),
                  QStringLiteral("inventory_completed"));
        EXPECT_EQ(text(statusRow(id), QStringLiteral("status_description")),
                  QStringLiteral("3 components processed."));
        EXPECT_TRUE(storedComponent(QStringLiteral("zephdrv.rpm")));
        EXPECT_FALSE(storedComponent(QStringLiteral("skip.rpm")));
        const HSharedPtr row = baselineRow(id);
        const QByteArray file = fwrtest::readFile(bundlePath);
        if (!c.update) {
            EXPECT_EQ(list(row, "comp_list"), listed);
            EXPECT_EQ(number(row, "total_no_of_component"), 3);
            EXPECT_EQ(file, QByteArray(kOldBundle));
            continue;
        }
        EXPECT_EQ(list(row, "comp_list"), processed);
        EXPECT_EQ(number(row, "total_no_of_component"), 2);
        EXPECT_TRUE(logged("INFO", QStringLiteral("Save to baseline data table for baseline id = %1 "
                                                  "passed with return value %2")
                                       .arg(id, QString::number(number(row, "h_id")))));
        if (!c.bundleFile) {
            EXPECT_TRUE(file.isEmpty());
            EXPECT_TRUE(logged("ERROR", QStringLiteral("Unable to parse bundle xml %1").arg(bundlePath)));
            EXPECT_TRUE(logged("ERROR", QStringLiteral("Failed to update bundle file and BaselinData table")));
            continue;
        }
        EXPECT_EQ(fileAtEnd, file) << "the run ended before the bundle file was written";
        EXPECT_FALSE(file.contains("<?xml")) << file.constData();
        EXPECT_TRUE(file.contains("2026-01-01"));
        EXPECT_FALSE(file.contains("old.rpm"));
        bool ok = false;
        const HSharedPtr tree = CHIntent::fromXmlFile(bundlePath);
        ASSERT_TRUE(tree);
        const HSharedPtr contents = tree->getHSharedPtr(QStringLiteral("contents"), &ok);
        ASSERT_TRUE(contents);
        contents->convertToList(QStringLiteral("package"));
        const HIntentList packages = contents->getHIntentList(QStringLiteral("package"), &ok);
        QStringList names;
        for (const HSharedPtr &package : packages) {
            names << text(package, QStringLiteral("package__value"));
            EXPECT_EQ(text(package, QStringLiteral("install__attr")), QStringLiteral("Yes"));
        }
        EXPECT_EQ(names, processed);
    }
}

// An abort seen after the component pass ends the run with finished() and
// then doneProcessing(), once; the part of the baseline the pass saw does not
// replace its list or its bundle file.
TEST_F(Driver, AbortedRunEndsFinishedFirst)
{
    const QStringList listed{QStringLiteral("a.rpm"), QStringLiteral("b.rpm")};
    addRun(QStringLiteral("BL1"), listed, QStringLiteral("abort_in_progress"));
    const QString bundlePath = m_work + QStringLiteral("/BL1_linuxVMware.xml");
    ASSERT_TRUE(fwrtest::writeFile(bundlePath, kOldBundle));

    auto p = driver(QStringLiteral("BL1"), listed, true);
    p->execute();
    EXPECT_EQ(m_ends, QStringList({QStringLiteral("finished"), QStringLiteral("doneProcessing")}));
    EXPECT_TRUE(p->runEnded());
    // Later completions change nothing.
    emit p->inventoryfinished();
    EXPECT_EQ(m_ends.size(), 2);

    const HSharedPtr row = baselineRow(QStringLiteral("BL1"));
    EXPECT_EQ(text(row, QStringLiteral("status")), QStringLiteral("abort_completed"));
    EXPECT_EQ(list(row, "comp_list"), listed);
    EXPECT_EQ(fwrtest::readFile(bundlePath), QByteArray(kOldBundle));
    EXPECT_NE(text(statusRow(QStringLiteral("BL1")), QStringLiteral("command_status")),
              QStringLiteral("inventory_completed"));
}

TEST(RemoteProcessor, ManifestUrl)
{
    const struct {
        const char *remote;
        const char *manifest;
    } cases[] = {
        {"https://h.example/repo/bundle", "https://h.example/repo/manifest"},
        {"https://h.example/repo/bundle/", "https://h.example/repo/bundle/manifest"},
        {"https://h.example/zeph/swpackages/linux/x", "https://h.example/zeph/swpackages/zeph_manifest"},
        {"https://h.example/ZEPH/SWPACKAGES/linux/x", "https://h.example/ZEPH/SWPACKAGES/zeph_manifest"},
        {"https://h.example/zeph/swpackages/", "https://h.example/zeph/zeph_manifest"},
        {"bundle", "/manifest"},
        {"/zeph/swpackages", "/zeph_manifest"},
        {"", "/manifest"},
    };
    for (const auto &c : cases) {
        CBaseLineObjectROprocessor p(SBaseLineParams(), QString::fromLatin1(c.remote));
        EXPECT_EQ(p.getManifestUrl(), QLatin1String(c.manifest)) << c.remote;
        // Unset in the settings: the placeholder, which names no real host.
        EXPECT_TRUE(QUrl(p.defaultRemoteLocation()).host().endsWith(QLatin1String(".example")))
            << p.defaultRemoteLocation().toStdString();
    }
}

class XRefCleanup : public proctest::ProcessorTest
{
protected:
    static QStringList xrefIds(const QString &bundle, const QString &location)
    {
        bool ok = false;
        QStringList ids;
        for (int offset = 0;; offset += 9999) {
            const HIntentList rows = CHIntent::findBy(
                QStringLiteral("CBaseLineComponentXRef"), &ok,
                QStringList{QStringLiteral("bundle_id"), QStringLiteral("location_id")},
                QStringList{bundle, location}, offset);
            for (const HSharedPtr &r : rows)
                ids << text(r, QStringLiteral("component_id"));
            if (rows.size() < 9999)
                break;
        }
        ids.sort();
        return ids;
    }
    // Rows through the sqlite3 tool, many at once.
    void insertRows(const QString &sql)
    {
        CDBConnectionPool::getInstance()->closeAllConnections();
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {CDBConnectionPool::getInstance()->databasePath(), sql});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    }
    static QString xrefInsert(const QString &bundle, const QString &location, const QString &idExpr,
                              int count)
    {
        return QStringLiteral(
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%4) "
                   "INSERT INTO CBaseLineComponentXRef (bundle_id_h_STRING, location_id_h_STRING, "
                   "component_id_h_STRING, attachable_id_h_LONGLONG, attachable_type_h_STRING) "
                   "SELECT '%1', '%2', %3, -1, '' FROM n;")
            .arg(bundle, location, idExpr)
            .arg(count);
    }
    void baseline(const QStringList &compList)
    {
        std::unique_ptr<CHIntent> base(CHIntent::createObject(QStringLiteral("CBaseLineData"), false));
        base->setString(QStringLiteral("bundle_id"), QStringLiteral("BL1"));
        base->setString(QStringLiteral("location_id"), QStringLiteral("LOC1"));
        base->setStringList(QStringLiteral("comp_list"), compList);
        ASSERT_GT(base->save(-1, QString()), 0);
    }
};

// Rows of components the baseline no longer lists go, beyond the first page
// too; ids differing only in case are different; empty ids and the rows of
// other baselines and locations stay.
TEST_F(XRefCleanup, StaleRowsGoEverywhere)
{
    baseline({QStringLiteral("a.rpm"), QStringLiteral("b.1.2.rpm"), QStringLiteral("c")});
    // More stale rows than one page of the finders holds, before the rest.
    insertRows(xrefInsert("BL1", "LOC1", "'old' || i", 10000) + xrefInsert("BL1", "LOC1", "'a'", 1)
               + xrefInsert("BL1", "LOC1", "'b.1.2'", 1) + xrefInsert("BL1", "LOC1", "'c'", 1)
               + xrefInsert("BL1", "LOC1", "'A'", 1) + xrefInsert("BL1", "LOC1", "''", 1)
               + xrefInsert("BL1", "LOC1", "'d'", 1) + xrefInsert("BL2", "LOC1", "'d'", 1)
               + xrefInsert("BL1", "LOC2", "'d'", 1));
    auto p = processor();
    p->util()->updateComponentXRefTable();

    EXPECT_EQ(xrefIds(QStringLiteral("BL1"), QStringLiteral("LOC1")),
              QStringList({QString(), QStringLiteral("a"), QStringLiteral("b.1.2"),
                           QStringLiteral("c")}));
    EXPECT_EQ(xrefIds(QStringLiteral("BL2"), QStringLiteral("LOC1")), QStringList{QStringLiteral("d")});
    EXPECT_EQ(xrefIds(QStringLiteral("BL1"), QStringLiteral("LOC2")), QStringList{QStringLiteral("d")});
    EXPECT_TRUE(logged("INFO", QStringLiteral("Deleted the component d from the xref table")));
    EXPECT_TRUE(logged("INFO", QStringLiteral("Deleted the component A from the xref table")));
}

TEST_F(XRefCleanup, NothingToDoOrNothingToCompare)
{
    auto p = processor();
    p->util()->updateComponentXRefTable();
    EXPECT_TRUE(logged("INFO", QStringLiteral("The xref table is not populated for LOC1 location and BL1 bundle")));

    insertRows(xrefInsert("BL1", "LOC1", "'x'", 1));
    p->util()->updateComponentXRefTable();
    EXPECT_TRUE(logged("ERROR", QStringLiteral("Didn't find LOC1 location and BL1 bundle in CBaselineData.")));
    baseline({});
    p->util()->updateComponentXRefTable();
    EXPECT_TRUE(logged("ERROR", QStringLiteral("Didn't find any components  LOC1 location and BL1 bundle")));
    EXPECT_EQ(xrefIds(QStringLiteral("BL1"), QStringLiteral("LOC1")), QStringList{QStringLiteral("x")});
}

} // namespace
