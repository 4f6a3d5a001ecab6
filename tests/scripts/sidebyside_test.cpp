// Two workers at once on one database through scripts/side-by-side-test.sh:
// the built program, the real package tools, a real database. The same
// baseline twice and two baselines of one bundle, started together and
// interleaved (one run held while the other stores components), must store
// what the two runs store one after the other; four workers of one baseline
// started together over dead run folders of it must store what four runs
// one after the other store (the status row's count of components among it),
// round after round. The script prints what differed.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include "support/dbcheck.h"
#include "support/testutil.h"

namespace {

TEST(SideBySide, TwoWorkersOnOneDatabaseStoreWhatTheyStoreOneAfterTheOther)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A package cache of its own: the generator's cache is not shared
    // between processes that fill it at once.
    const QString cache = QFileInfo(QStringLiteral(FWR_BLPROC_PATH)).absolutePath()
                          + QStringLiteral("/sample-cache-side-by-side");
    const auto r = fwrtest::runProcess(
        QStringLiteral("bash"),
        {fwrtest::sourceDir() + QStringLiteral("/scripts/side-by-side-test.sh"),
         QStringLiteral("60"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("8")},
        {QStringLiteral("BLPROC=" FWR_BLPROC_PATH), QStringLiteral("FWR_SAMPLE_CACHE=") + cache,
         QStringLiteral("JOBS=2"), QStringLiteral("SIDE_TEST_DIR=") + dir.filePath("work")},
        QString(), 280000);
    const QString out = QString::fromUtf8(r.out + r.err);
    ASSERT_TRUE(r.finished) << out.toStdString();
    EXPECT_EQ(r.exitCode, 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("side-by-side-test: 0 failures"))) << out.toStdString();
}

} // namespace
