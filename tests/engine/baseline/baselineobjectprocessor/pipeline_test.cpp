// How worker reports end a run, the manifest URL of a remote location, and
// the clean-up of cross-reference rows.
#include <gtest/gtest.h>

#include <QProcess>
#include <QUrl>

#include <cstdlib>

#include "common/hintent/dbconnectionpool.h"

#include "engine/baseline/baselineobjectprocessor/processor_testenv.h"
#include "engine/baseline/baselineobjectroprocessor/baselineobjectroprocessor.h"
#include "support/sqlexit.h"

namespace {

// A processor whose completion is live, with its run bookkeeping open.
class ReportingProcessor : public CBaseLineObjectProcessor
{
public:
    using CBaseLineObjectProcessor::CBaseLineObjectProcessor;
    using CBaseLineObjectProcessor::expectReport;
    using CBaseLineObjectProcessor::m_componentsProcessed;
    using CBaseLineObjectProcessor::m_manifestFound;
    using CBaseLineObjectProcessor::Side;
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
    int done = 0;
    QObject::connect(p.get(), &CBaseLineObjectProcessor::doneProcessing, [&] { ++done; });
    p->m_componentsProcessed = true;
    p->processLinkRPMFinish();
    p->util()->updateBaselineDataStatus(QStringLiteral("abort_in_progress"));
    p->processLinkDEBFinish();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(baselineStatus(), QStringLiteral("abort_completed"));
    EXPECT_NE(commandStatus(), QStringLiteral("inventory_completed"));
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
