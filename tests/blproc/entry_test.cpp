#include <gtest/gtest.h>

#include "support/testutil.h"

TEST(Entry, TooFewArgumentsPrintsUsageAndFails)
{
    for (const QStringList &args : {QStringList{}, QStringList{"a.db"}, QStringList{"a.db", "1"}}) {
        const auto r = fwrtest::runProcess(FWR_BLPROC_PATH, args);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 1);
        const QString expected = QString("\nThe number of arguments passed is not sufficient.\n"
                                         "Usage: %1 <DB_File path> <Location_id> <Baseline_id> \n")
                                     .arg(FWR_BLPROC_PATH);
        EXPECT_EQ(QString::fromUtf8(r.out), expected);
    }
}
