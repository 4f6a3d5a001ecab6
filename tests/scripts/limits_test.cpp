// Runs of the worker on a generated sample under low limits of file size,
// open files and processes, set for the worker alone, through
// scripts/limits-test.sh: the built program, the real package tools, a real
// database. No limit may kill the worker (a file-size limit ended it with
// SIGXFSZ), no run may end "inventory_completed" with rows missing, a run
// that fails says why in an ERROR, and a rerun without the limit stores what
// an uninterrupted run stores. The script prints what failed.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <iostream>

#include "support/dbcheck.h"
#include "support/testutil.h"

namespace {

TEST(RunLimits, NoLimitKillsTheWorkerAndAFailedRunSaysWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The process-limit cases run the worker as an unprivileged user, who
    // must reach the sample.
    QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFileDevice::ExeOther
                                          | QFileDevice::ReadOther);
    // A package cache of its own: the generator's cache is not shared
    // between processes that fill it at once.
    const QString cache = QFileInfo(QStringLiteral(FWR_BLPROC_PATH)).absolutePath()
                          + QStringLiteral("/sample-cache-limits");
    const auto r = fwrtest::runProcess(
        QStringLiteral("bash"),
        {fwrtest::sourceDir() + QStringLiteral("/scripts/limits-test.sh"), QStringLiteral("20"),
         QStringLiteral("1")},
        {QStringLiteral("BLPROC=" FWR_BLPROC_PATH), QStringLiteral("FWR_SAMPLE_CACHE=") + cache,
         QStringLiteral("JOBS=2"), QStringLiteral("LIMITS_TEST_DIR=") + dir.filePath("work")},
        QString(), 280000);
    const QString out = QString::fromUtf8(r.out + r.err);
    ASSERT_TRUE(r.finished) << out.toStdString();
    if (out.contains(QStringLiteral("limits-test: skipped:")))
        GTEST_SKIP() << out.trimmed().toStdString();
    EXPECT_EQ(r.exitCode, 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("limits-test: 0 failures"))) << out.toStdString();
    if (out.contains(QStringLiteral("nproc: skipped:")))
        std::cout << "process-limit cases skipped: "
                  << out.mid(out.indexOf(QStringLiteral("nproc: skipped:"))).section('\n', 0, 0).toStdString()
                  << std::endl;
}

} // namespace
