// A process that is being stopped takes no more changes: whatever is not
// committed by then never is, and nothing new is written; reads go on. (Its
// own test program: the refusal lasts for the rest of the process.)
#include <gtest/gtest.h>

#include <thread>

#include "common/hintent/hintent_txscope.h"
#include "hintent_query_fixture.h"

FWR_REGISTER_QUERY_TEST_CLASSES

namespace {

using qtest::QueryDb;

// What another thread, on a connection of its own, counts.
qint64 countElsewhere(const char *table)
{
    qint64 n = -2;
    std::thread other([&n, table] { n = CHIntent::count(QString::fromLatin1(table)); });
    other.join();
    return n;
}

TEST_F(QueryDb, OnceWritesAreRefusedNothingMoreIsStored)
{
    ASSERT_GT(saveComponent("old.rpm", "old"), 0);
    const qint64 files = rows("CQFile");

    // A transaction of a scope and one of a single connection, both with
    // writes done before the refusal: neither commits.
    CDBConnectionPool *pool = CDBConnectionPool::getInstance();
    DBConnectionPtr raw = pool->getConnection();
    const auto exec = [&raw](const char *sql) {
        CDBStatement *st = raw->createStatement(QString::fromLatin1(sql));
        const bool ok = st && st->execute();
        raw->releaseStatement(st);
        return ok;
    };
    testing::internal::CaptureStdout();
    {
        CHIntentTxScope tx;
        ASSERT_TRUE(tx.isOpen());
        ASSERT_GT(saveComponent("a.rpm", "a"), 0);
        CDBStatement::refuseWrites();
        EXPECT_TRUE(CDBStatement::writesRefused());
        EXPECT_FALSE(tx.commit());
    }
    ASSERT_TRUE(exec("BEGIN"));
    EXPECT_FALSE(exec("DELETE FROM CQFile"));
    EXPECT_FALSE(exec("COMMIT"));
    EXPECT_FALSE(exec("  end transaction"));
    EXPECT_TRUE(exec("ROLLBACK"));
    pool->releaseConnection(raw, false);

    // Nothing new either, through any of the layer's roads.
    EXPECT_LE(saveComponent("b.rpm", "b"), 0);
    EXPECT_FALSE(CHIntent::deleteBy(QStringLiteral("CQComponent"), QStringLiteral("component_id"),
                                    QStringLiteral("old")));
    // The refusals are the stop's doing: nothing of them is printed, while
    // a caller still gets the reason.
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "");
    {
        DBConnectionPtr c = pool->getConnection();
        CDBStatement *st = c->createStatement(QStringLiteral("DELETE FROM CQFile"));
        ASSERT_TRUE(st);
        EXPECT_FALSE(st->execute());
        EXPECT_EQ(st->errorMessage(), QStringLiteral("the process is stopping: nothing more is written"));
        c->releaseStatement(st);
        pool->releaseConnection(c, false);
    }

    // Reads answer as before, on every connection.
    EXPECT_EQ(rows("CQComponent"), 1);
    EXPECT_EQ(rows("CQFile"), files);
    EXPECT_EQ(countElsewhere("CQComponent"), 1);
    bool ok = false;
    EXPECT_TRUE(CHIntent::findOne(QStringLiteral("CQComponent"), &ok, QStringLiteral("component_id"),
                                  QStringLiteral("old")));
}

} // namespace
