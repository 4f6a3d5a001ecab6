#include <gtest/gtest.h>

#include "engine/baseline/runoutcome/databasefailure.h"
#include "engine/baseline/runoutcome/runoutcome.h"
#include "support/utilfixture.h"

// Telling the database's refusal of a step from the step's own reasons, on
// a real database.

namespace {

class DatabaseFailure : public fwrtest::UtilTest
{
protected:
    // An insert that a trigger of the schema refuses.
    void refusedInsert() const
    {
        rawSql(QStringLiteral("CREATE TRIGGER IF NOT EXISTS no_xref BEFORE INSERT ON "
                              "CBaseLineComponentXRef BEGIN SELECT RAISE(ABORT, 'refused by the "
                              "schema'); END"));
        std::unique_ptr<CHIntent> row(
            CHIntent::createObject(QStringLiteral("CBaseLineComponentXRef"), false));
        row->setString(QStringLiteral("bundle_id"), QStringLiteral("BL1"));
        row->setString(QStringLiteral("location_id"), QStringLiteral("LOC1"));
        row->setString(QStringLiteral("component_id"), QStringLiteral("a"));
        EXPECT_LE(row->save(-1, QString()), 0);
    }
    static void aFailedRead()
    {
        QString sql = QStringLiteral("SELECT nothing FROM nowhere");
        EXPECT_FALSE(CHIntent::executeSql(sql, HIntentList()));
    }
};

// A step sees only its own failures; a failure of an inner step is the outer
// step's too, and is told once; a step without a failure of its own leaves
// the earlier one for the step around it.
TEST_F(DatabaseFailure, StepsSeeTheirOwnFailuresAndTellThemOnce)
{
    aFailedRead();
    CDatabaseFailureWatch outer;   // the failure before it is not its own
    EXPECT_FALSE(outer.failed());
    EXPECT_TRUE(outer.reason().isEmpty());
    {
        CDatabaseFailureWatch inner;
        CHIntent::count(QStringLiteral("CStatus"));
        EXPECT_FALSE(inner.failed());
    }
    EXPECT_FALSE(outer.failed());

    aFailedRead();
    {
        CDatabaseFailureWatch inner;
        EXPECT_FALSE(inner.failed());
        CHIntent::count(QStringLiteral("CStatus"));
    }
    EXPECT_TRUE(outer.failed()) << "the read before the inner step is still the outer step's";
    EXPECT_TRUE(outer.reason().contains(QStringLiteral("syntax error (SQLite result code 1)")))
        << outer.reason().toStdString();

    {
        CDatabaseFailureWatch inner;
        refusedInsert();
        ASSERT_TRUE(inner.failed());
        EXPECT_TRUE(inner.reason().contains(QStringLiteral("refused by the schema (SQLite result code ")))
            << inner.reason().toStdString();
        CDatabaseFailureWatch::tell(QStringLiteral("component a.rpm"));
        EXPECT_TRUE(inner.told());
    }
    EXPECT_TRUE(outer.told());
    EXPECT_EQ(CRunOutcome::unstoredCount(), 1);
    EXPECT_EQ(CRunOutcome::firstUnstored(), QStringLiteral("component a.rpm"));
}

} // namespace
