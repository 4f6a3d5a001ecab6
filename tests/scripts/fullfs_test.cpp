// Runs of the worker on a generated sample with its working location, its
// temp base or its database's folder on a small file system that is full or
// fills during the run, through scripts/full-fs-test.sh (a tmpfs in a private
// mount namespace): the built program, the real package tools, a real
// database. No run may end "inventory_completed" with rows missing, and a
// rerun with room stores what an uninterrupted run stores. The script prints
// what failed.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "support/dbcheck.h"
#include "support/testutil.h"

namespace {

TEST(FullFileSystem, AFullOrFillingFileSystemFailsTheRunAndTheRerunCompletesIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A package cache of its own: the generator's cache is not shared
    // between processes that fill it at once.
    const QString cache = QFileInfo(QStringLiteral(FWR_BLPROC_PATH)).absolutePath()
                          + QStringLiteral("/sample-cache-full-fs");
    const auto r = fwrtest::runProcess(
        QStringLiteral("bash"),
        {fwrtest::sourceDir() + QStringLiteral("/scripts/full-fs-test.sh"), QStringLiteral("20"),
         QStringLiteral("1")},
        {QStringLiteral("BLPROC=" FWR_BLPROC_PATH), QStringLiteral("FWR_SAMPLE_CACHE=") + cache,
         QStringLiteral("JOBS=2"), QStringLiteral("FULLFS_TEST_DIR=") + dir.filePath("work")},
        QString(), 280000);
    const QString out = QString::fromUtf8(r.out + r.err);
    ASSERT_TRUE(r.finished) << out.toStdString();
    if (out.contains(QStringLiteral("full-fs-test: skipped:")))
        GTEST_SKIP() << out.trimmed().toStdString();
    EXPECT_EQ(r.exitCode, 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("full-fs-test: 0 failures"))) << out.toStdString();
}

} // namespace
