// The worker run end to end where the package tools meet a limit: a valid
// DEB whose tools print past the package queries' file limit is that
// package's failure (the run ends as with any broken package, the same
// every time), while tools that cannot be started at all (no process left)
// are the failure of the worker's environment and fail the run, whichever
// package kind they were started for.
#include <gtest/gtest.h>

#include "blproc/worker_run_fixture.h"
#include "support/dbcheck.h"
#include "support/packagebuild.h"
#include "support/testutil.h"

namespace {

const char kFloodDeb[] = "zeph-flood_1.0_all.deb";

class ToolLimitsRun : public fwrtest::WorkerRunFixture
{
protected:
    fwrtest::ProcessResult run(const QStringList &extraEnv = {})
    {
        return runWorker(QStringList(), extraEnv, 240000);
    }
    bool stored(const QString &fileName)
    {
        CDBConnectionPool::getInstance()->reset();
        CDBConnectionPool::getInstance()->setDatabase(m_db);
        bool ok = false;
        return bool(CHIntent::findOne(QStringLiteral("CComponent"), &ok,
                                      QStringLiteral("component_file_name"), fileName));
    }
    // What the database holds, independent of ids and times.
    QByteArray canonicalDump()
    {
        CDBConnectionPool::getInstance()->reset();
        const fwrtest::ProcessResult r = fwrtest::runProcess(
            QStringLiteral("bash"),
            {fwrtest::sourceDir() + QStringLiteral("/scripts/canonical-dump.sh"), m_db});
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        return r.out;
    }
};

// The DEB whose text holds 70 MiB of modalias lines (dpkg-deb -Znone), in
// a sample without manifest files: its provides' modalias search prints
// past the limit. It gets its ERROR and no provides, the others are stored
// whole, and the run ends "inventory_completed" as with any broken package;
// a second run stores the same rows.
TEST_F(ToolLimitsRun, OutputPastTheToolsLimitFailsOnlyItsPackageEveryTime)
{
    ASSERT_TRUE(fwrtest::buildModaliasDeb(
        m_dir.filePath(QStringLiteral("flood")), QStringLiteral("zeph-flood"),
        "Package: zeph-flood\nVersion: 1.0\nArchitecture: all\n"
        "Maintainer: Test <test@example.invalid>\nProvides: flood-cap\nDepends: flood-dep\n"
        "Description: test\n",
        70 * 1024 * 1024, m_bundle + QLatin1Char('/') + kFloodDeb,
        {{QStringLiteral("usr/share/fleetwright/zeph-flood/component.xml"),
          proctest::componentXml(QStringLiteral("Zeph Flood"), QStringLiteral("1.0"))}}));
    const QStringList files{kRpm, kFloodDeb, kDeb};
    QByteArray first;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        freshRun(files, false);
        const fwrtest::ProcessResult r = run();
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(status("command_status"), QStringLiteral("inventory_completed"))
            << log().toStdString();
        EXPECT_EQ(baselineStatus(), QStringLiteral("inventory_completed"));
        EXPECT_TRUE(logged("ERROR", QStringLiteral(
            "The capabilities of package %1 are not read: its package tools print more than "
            "67108864 bytes, the limit of a package query.").arg(QLatin1String(kFloodDeb))))
            << log().toStdString();
        EXPECT_FALSE(log().contains(QStringLiteral("could not be written"))) << log().toStdString();
        for (const QString &file : files)
            EXPECT_TRUE(stored(file)) << file.toStdString();
        EXPECT_EQ(fwrtest::consistencyViolations(m_db), QString());
        const QByteArray dump = canonicalDump();
        EXPECT_FALSE(dump.isEmpty());
        if (round == 0)
            first = dump;
        else
            EXPECT_EQ(dump, first);
    }
}

// The DEB batch's tools cannot be started (posix_spawnp fails with EAGAIN
// for them, through a preload library): the run fails with an ERROR that
// says so, both status rows alike, not "inventory_completed" without the
// DEB rows, and the log never speaks of a time-out.
TEST_F(ToolLimitsRun, ToolsThatCannotBeStartedFailTheRun)
{
    freshRun({kRpm, kDeb}, true);
    const QByteArray asan = qgetenv("ASAN_OPTIONS");
    const fwrtest::ProcessResult r =
        run({QStringLiteral("LD_PRELOAD=" FWR_SPAWNFAIL_SHIM),
             QStringLiteral("SPAWNFAIL_MATCH=--ctrl-tarfile"),
             // The sanitizers' runtime need not come first: the library is
             // loaded before it.
             QStringLiteral("ASAN_OPTIONS=") + QString::fromLocal8Bit(asan)
                 + (asan.isEmpty() ? QString() : QStringLiteral(":"))
                 + QStringLiteral("verify_asan_link_order=0")});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(status("command_status"), QStringLiteral("inventory_Failed")) << log().toStdString();
    EXPECT_EQ(baselineStatus(), QStringLiteral("inventory_Failed"));
    EXPECT_TRUE(logged("ERROR", QStringLiteral(
        "DEBPROCESSING---the query could not be started: no process could be made for it: "
        "Resource temporarily unavailable: DPKG_DEB_THREADS_MAX=1 dpkg-deb --ctrl-tarfile -- "
        "'./p0.deb'")))
        << log().toStdString();
    EXPECT_FALSE(log().contains(QStringLiteral("did not finish"))) << log().toStdString();
    // The RPM side, whose tools start, is stored.
    EXPECT_TRUE(stored(QString::fromLatin1(kRpm)));
}

} // namespace
