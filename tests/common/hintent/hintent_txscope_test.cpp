#include <gtest/gtest.h>

#include <thread>

#include "common/hintent/hintent_txscope.h"
#include "hintent_query_fixture.h"

FWR_REGISTER_QUERY_TEST_CLASSES

namespace {

using qtest::QueryDb;

class TxScope : public QueryDb
{
protected:
    // Rows of every table a component tree touches.
    static QList<qint64> counts()
    {
        return {rows("CQComponent"), rows("CQFile"), rows("CQPart"), rows("CQComponent_polymorphic"),
                rows("CQFile_polymorphic")};
    }

    // The count another thread (on a connection of its own) sees.
    static int countElsewhere(const char *className)
    {
        int n = -2;
        std::thread other([&n, className] { n = CHIntent::count(QString::fromLatin1(className)); });
        other.join();
        return n;
    }
};

TEST_F(TxScope, CommitWritesEverythingRollbackNothing)
{
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        CDBConnectionPool::getInstance()->reset();
        testing::internal::CaptureStdout();
        CDBConnectionPool::getInstance()->setDatabase(dir.filePath(commit ? "commit.pdb" : "rollback.pdb"));
        ASSERT_TRUE(CHIntent::createTables());
        testing::internal::GetCapturedStdout();
        ASSERT_GT(saveComponent("old.rpm", "old"), 0);
        const QList<qint64> before = counts();
        {
            CHIntentTxScope tx;
            ASSERT_TRUE(tx.isOpen());
            ASSERT_GT(saveComponent("a.rpm", "a"), 0);
            ASSERT_GT(saveComponent("b.rpm", "b"), 0);
            ASSERT_TRUE(CHIntent::deleteBy("CQComponent", "component_id", "old"));
            bool ok = false;
            HSharedPtr b = CHIntent::findOne("CQComponent", &ok, "component_id", "b");
            ASSERT_TRUE(b);
            b->setInt("version", 7);
            ASSERT_GT(b->update(true), 0);
            // This thread sees its own work, another one the last commit.
            EXPECT_EQ(CHIntent::count("CQComponent"), 2);
            EXPECT_EQ(countElsewhere("CQComponent"), 1);
            if (commit) {
                EXPECT_TRUE(tx.commit());
                EXPECT_FALSE(tx.isOpen());
            }
        }
        if (commit) {
            EXPECT_EQ(counts(), (QList<qint64>{2, 4, 8, 4, 8}));
            EXPECT_EQ(scalar("SELECT version_h_LONGLONG FROM CQComponent WHERE component_id_h_STRING='b'"), 7);
        } else {
            EXPECT_EQ(counts(), before);
        }
        EXPECT_EQ(countElsewhere("CQComponent"), commit ? 2 : 1);
    }
}

TEST_F(TxScope, AFailedOperationUndoesOnlyItsOwnWork)
{
    ASSERT_TRUE(run("CREATE TRIGGER refuse BEFORE INSERT ON CQPart WHEN NEW.label_h_STRING = 'bad' "
                    "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    CHIntentTxScope tx;
    ASSERT_GT(saveComponent("a.rpm", "a"), 0);

    qtest::CQComponent broken;
    broken.setString("component_id", "broken");
    qtest::CQFile file;
    qtest::CQPart part;
    part.setString("label", "bad");
    file.appendToHIntentList("parts", &part, false);
    broken.appendToHIntentList("files", &file, false);
    testing::internal::CaptureStdout();
    EXPECT_EQ(broken.save(), 0);
    testing::internal::GetCapturedStdout();

    EXPECT_TRUE(tx.commit());
    EXPECT_EQ(counts(), (QList<qint64>{1, 2, 4, 2, 4}));
}

TEST_F(TxScope, AnInnerScopeIsASavepoint)
{
    {
        CHIntentTxScope outer;
        ASSERT_GT(saveComponent("a.rpm", "a", 0, 0), 0);
        {
            CHIntentTxScope inner;
            ASSERT_TRUE(inner.isOpen());
            ASSERT_GT(saveComponent("b.rpm", "b", 0, 0), 0);
        }   // rolled back
        {
            CHIntentTxScope inner;
            ASSERT_GT(saveComponent("c.rpm", "c", 0, 0), 0);
            EXPECT_TRUE(inner.commit());
        }
        EXPECT_TRUE(outer.commit());
    }
    EXPECT_EQ(scalar("SELECT count(*) FROM CQComponent WHERE component_id_h_STRING IN ('a','c')"), 2);
    EXPECT_EQ(rows("CQComponent"), 2);

    // The connection is back in the pool and serves plain operations again.
    ASSERT_GT(saveComponent("d.rpm", "d", 0, 0), 0);
    DBConnectionPtr c = CDBConnectionPool::getInstance()->getConnection();
    EXPECT_FALSE(CHIntentTxScope::isScoped(c));
    EXPECT_FALSE(CHIntent::inTransaction(c));
    CDBConnectionPool::getInstance()->releaseConnection(c, false);
}

TEST_F(TxScope, WithoutADatabaseNothingIsOpen)
{
    CDBConnectionPool::getInstance()->reset();
    testing::internal::CaptureStdout();
    CHIntentTxScope tx;
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(tx.isOpen());
    EXPECT_FALSE(tx.commit());
}

TEST_F(TxScope, AScopeStartedAtTheFirstWriteHoldsNoLockBeforeIt)
{
    const quint64 commitsBefore = CDBConnection::commitCount();
    {
        CHIntentTxScope tx(CHIntentTxScope::Start::AtFirstWrite);
        EXPECT_TRUE(tx.isOpen());
        EXPECT_FALSE(tx.hasBegun());
        EXPECT_EQ(CHIntent::count("CQComponent"), 0);
        // Nothing is locked yet: another thread writes and commits.
        int saved = 0;
        std::thread other([&saved] { saved = saveComponent("other.rpm", "other", 0, 0); });
        other.join();
        EXPECT_GT(saved, 0);
        EXPECT_FALSE(tx.hasBegun());

        // The first write begins the transaction; the rest joins it.
        ASSERT_GT(saveComponent("a.rpm", "a", 0, 0), 0);
        EXPECT_TRUE(tx.hasBegun());
        {
            CHIntentTxScope inner;
            ASSERT_GT(saveComponent("b.rpm", "b", 0, 0), 0);
            EXPECT_TRUE(inner.commit());
        }
        EXPECT_EQ(CHIntent::count("CQComponent"), 3);
        EXPECT_EQ(countElsewhere("CQComponent"), 1);
        EXPECT_TRUE(tx.commit());
    }
    EXPECT_EQ(countElsewhere("CQComponent"), 3);
    // The other thread's save and the scope: two commits.
    EXPECT_EQ(CDBConnection::commitCount() - commitsBefore, 2u);

    // A scope that never writes commits nothing; an inner scope is a write.
    {
        CHIntentTxScope tx(CHIntentTxScope::Start::AtFirstWrite);
        EXPECT_EQ(CHIntent::count("CQComponent"), 3);
        EXPECT_TRUE(tx.commit());
    }
    EXPECT_EQ(CDBConnection::commitCount() - commitsBefore, 2u);
    {
        CHIntentTxScope tx(CHIntentTxScope::Start::AtFirstWrite);
        CHIntentTxScope inner;
        EXPECT_TRUE(inner.isOpen());
        EXPECT_TRUE(tx.hasBegun());
        ASSERT_GT(saveComponent("c.rpm", "c", 0, 0), 0);
    }   // both rolled back
    EXPECT_EQ(countElsewhere("CQComponent"), 3);
}

TEST_F(TxScope, UndoRunsWhenItsWorkIsRolledBackAndIsDroppedOnCommit)
{
    QStringList undone;
    const auto note = [&undone](const QString &what) {
        return [&undone, what] { undone << what; };
    };
    // Outside a transaction there is nothing to undo.
    CHIntentTxScope::onUndo(note("none"));
    {
        CHIntentTxScope waiting(CHIntentTxScope::Start::AtFirstWrite);
        CHIntentTxScope::onUndo(note("not begun"));   // nothing written yet
    }
    {
        CHIntentTxScope outer;
        CHIntentTxScope::onUndo(note("outer"));
        {
            CHIntentTxScope inner;
            CHIntentTxScope::onUndo(note("inner rolled back"));
        }
        EXPECT_EQ(undone, QStringList{"inner rolled back"});
        {
            CHIntentTxScope inner;
            CHIntentTxScope::onUndo(note("inner kept"));
            EXPECT_TRUE(inner.commit());
        }
        EXPECT_EQ(undone.size(), 1);
    }   // the outer one rolled back: its own undo and the kept inner one's, newest first
    EXPECT_EQ(undone, (QStringList{"inner rolled back", "inner kept", "outer"}));

    undone.clear();
    {
        CHIntentTxScope tx;
        CHIntentTxScope::onUndo(note("committed"));
        EXPECT_TRUE(tx.commit());
    }
    EXPECT_TRUE(undone.isEmpty());
}

// Commit actions are the counterpart: they run, in the order registered,
// once the outermost transaction has committed, and are dropped with the
// work they belong to when that is undone.
TEST_F(TxScope, CommitActionsRunOnlyWhenTheirWorkIsCommitted)
{
    QStringList done;
    const auto note = [&done](const QString &what) { return [&done, what] { done << what; }; };
    // Outside a transaction the work is committed already.
    CHIntentTxScope::onCommit(note("none"));
    EXPECT_EQ(done, QStringList{"none"});

    done.clear();
    {
        CHIntentTxScope outer;
        CHIntentTxScope::onCommit(note("outer"));
        {
            CHIntentTxScope inner;
            CHIntentTxScope::onCommit(note("inner rolled back"));
        }
        {
            CHIntentTxScope inner;
            CHIntentTxScope::onCommit(note("inner kept"));
            EXPECT_TRUE(inner.commit());
        }
        EXPECT_TRUE(done.isEmpty());   // nothing is committed before the outer scope is
        EXPECT_TRUE(outer.commit());
    }
    EXPECT_EQ(done, (QStringList{"outer", "inner kept"}));

    done.clear();
    {
        CHIntentTxScope tx;
        CHIntentTxScope::onCommit(note("rolled back"));
    }
    {
        // A commit that fails (a savepoint left open by an operation that
        // did not finish) rolls back: nothing runs.
        CHIntentTxScope tx;
        CHIntentTxScope::onCommit(note("failed commit"));
        ASSERT_TRUE(CHIntentTxScope::nestedStep(
            CDBConnectionPool::getInstance()->getConnection(), CHIntentTxScope::Step::Begin));
        EXPECT_FALSE(tx.commit());
    }
    EXPECT_TRUE(done.isEmpty());
}

} // namespace
