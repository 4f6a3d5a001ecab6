// A run of the worker on a generated sample that is killed (SIGKILL) at
// seeded points, runs under another process's write lock, and runs stopped
// by a signal while a package tool runs, through scripts/kill-test.sh,
// scripts/lock-test.sh and scripts/stop-test.sh: the built program, the real
// package tools, a real database. The scripts print what failed.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "support/dbcheck.h"
#include "support/testutil.h"

namespace {

const int kPackages = 100;
// The sanitizer build runs the worker several times slower: fewer points there.
#if defined(__SANITIZE_ADDRESS__)
const int kKillPoints = 4;
#else
const int kKillPoints = 10;
#endif

fwrtest::ProcessResult runScript(const char *script, const QStringList &args,
                                 const QStringList &env, const QString &cacheTag = QString())
{
    // Each test keeps a package cache of its own beside the worker: the
    // generator's cache is not shared between processes that fill it at once.
    const QString cache = QFileInfo(QStringLiteral(FWR_BLPROC_PATH)).absolutePath()
                          + QStringLiteral("/sample-cache-") + QLatin1String(script) + cacheTag;
    return fwrtest::runProcess(
        QStringLiteral("bash"),
        QStringList{fwrtest::sourceDir() + QStringLiteral("/scripts/") + QLatin1String(script)} + args,
        env + QStringList{QStringLiteral("BLPROC=" FWR_BLPROC_PATH),
                          QStringLiteral("FWR_SAMPLE_CACHE=") + cache, QStringLiteral("JOBS=2")},
        QString(), 280000);
}

TEST(Interruption, KilledRunsLeaveIntactRowsAndTheRerunCompletesThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto r = runScript("kill-test.sh",
                             {QString::number(kPackages), QString::number(kKillPoints),
                              QStringLiteral("1")},
                             {QStringLiteral("KILL_TEST_DIR=") + dir.filePath("work")});
    const QString out = QString::fromUtf8(r.out + r.err);
    ASSERT_TRUE(r.finished) << out.toStdString();
    EXPECT_EQ(r.exitCode, 0) << out.toStdString();
    // Most points must have hit a running worker, or nothing was tested.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("(\\d+) points, (\\d+) kills, 0 failures")).match(out);
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    EXPECT_GE(m.captured(2).toInt(), kKillPoints / 2) << out.toStdString();
}

TEST(Interruption, TheWorkerWaitsForALockedDatabaseOrGivesUpCleanly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto r = runScript("lock-test.sh", {QString::number(kPackages), QStringLiteral("1")},
                             {QStringLiteral("LOCK_TEST_DIR=") + dir.filePath("work")});
    const QString out = QString::fromUtf8(r.out + r.err);
    ASSERT_TRUE(r.finished) << out.toStdString();
    EXPECT_EQ(r.exitCode, 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("lock-test: 0 failures"))) << out.toStdString();
}

// SIGTERM, SIGINT and SIGHUP while a tool runs (a slow stand-in for the RPM
// batch's rpm, the DEB batch's dpkg-deb, the component pass's rpm2cpio),
// once with a tool that ignores SIGTERM: 128 + the signal, no tool process,
// no folder left, a log that reads as a stop (its ERROR, at most one INFO
// after it, no failure of packages or statements) and nothing on standard
// output; what was committed is in the database file alone; the rerun
// leaves every row in the file alone and stores what an uninterrupted run
// stores.
TEST(Interruption, ASignalEndsTheRunsToolsAndFoldersAndTheRerunCompletesIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto r = runScript("stop-test.sh", {QStringLiteral("signals"), QStringLiteral("20")},
                             {QStringLiteral("STOP_TEST_DIR=") + dir.filePath("work")},
                             QStringLiteral("-signals"));
    const QString out = QString::fromUtf8(r.out + r.err);
    ASSERT_TRUE(r.finished) << out.toStdString();
    EXPECT_EQ(r.exitCode, 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("stop-test: signals, 0 failures"))) << out.toStdString();
}

// SIGKILL beside a live worker of the same baseline on the same working
// location: the rerun removes the killed run's folder, not the live one's.
TEST(Interruption, AKilledRunsFolderGoesWithTheNextRunALiveRunsStays)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto r = runScript("stop-test.sh", {QStringLiteral("kill"), QStringLiteral("20")},
                             {QStringLiteral("STOP_TEST_DIR=") + dir.filePath("work")},
                             QStringLiteral("-kill"));
    const QString out = QString::fromUtf8(r.out + r.err);
    ASSERT_TRUE(r.finished) << out.toStdString();
    EXPECT_EQ(r.exitCode, 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("stop-test: kill, 0 failures"))) << out.toStdString();
}

} // namespace
