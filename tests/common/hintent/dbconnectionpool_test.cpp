// The pool at the end of the process (CDBConnectionPool::closeForExit): the
// connections closed, the write-ahead log checkpointed into the database
// file, a connection that another thread still holds left alone. A real
// database file in WAL mode, real threads.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <sqlite3.h>

#include "common/hintent/dbconnectionpool.h"

namespace {

bool run(CDBConnection &c, const char *sql)
{
    CDBStatement *st = c.createStatement(QString::fromLatin1(sql));
    const bool ok = st && st->execute();
    c.releaseStatement(st);
    return ok;
}

// The rows of table t in the database file alone: a copy of it without its
// write-ahead log and index, read through a connection of its own.
qint64 rowsInTheFileAlone(const QString &db, const QString &copyDir)
{
    QDir(copyDir).removeRecursively();
    QDir().mkpath(copyDir);
    const QString copy = copyDir + QStringLiteral("/copy.db");
    if (!QFile::copy(db, copy))
        return -2;
    sqlite3 *handle = nullptr;
    qint64 rows = -1;
    if (sqlite3_open_v2(copy.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(handle, "SELECT count(*) FROM t", -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            rows = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(handle);
    return rows;
}

class PoolAtExit : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db = m_dir.filePath(QStringLiteral("engine.db"));
        m_pool->reset();
        m_pool->setDatabase(m_db);
        ASSERT_TRUE(m_pool->walEnabled());
        DBConnectionPtr c = m_pool->getConnection();
        ASSERT_TRUE(run(*c, "CREATE TABLE t (v INTEGER)"));
        m_pool->releaseConnection(c, false);
    }
    void TearDown() override { m_pool->reset(); }

    // n rows, each in a transaction of its own, on two connections lent at
    // once (so the pool holds two), with cached statements left on both.
    void insertRows(int n)
    {
        DBConnectionPtr a = m_pool->getConnection();
        DBConnectionPtr b = m_pool->getConnection();
        for (int i = 0; i < n; ++i) {
            CDBConnection &c = i % 2 ? *a : *b;
            CDBStatement *st = c.createCachedStatement(QStringLiteral("INSERT INTO t VALUES (?)"));
            ASSERT_TRUE(st && st->bindInt(1, i) && st->execute());
            c.releaseStatement(st);
        }
        m_pool->releaseConnection(a, false);
        m_pool->releaseConnection(b, false);
    }

    QString walPath() const { return m_db + QStringLiteral("-wal"); }

    CDBConnectionPool *m_pool = CDBConnectionPool::getInstance();
    QTemporaryDir m_dir;
    QString m_db;
};

// Every connection closed, those the calling thread still holds with a
// statement half read on them included: the last close checkpoints the
// log into the file and removes it.
TEST_F(PoolAtExit, EveryConnectionClosesAndTheFileAloneHoldsEveryRow)
{
    insertRows(12);
    ASSERT_GT(QFileInfo(walPath()).size(), 0);
    ASSERT_NE(rowsInTheFileAlone(m_db, m_dir.filePath(QStringLiteral("before"))), 12)
        << "the rows are expected in the log before the end";

    DBConnectionPtr held = m_pool->getConnection();
    CDBStatement *reading = held->createStatement(QStringLiteral("SELECT v FROM t"));
    ASSERT_TRUE(reading && reading->execute());
    EXPECT_TRUE(m_pool->closeForExit(2000));
    EXPECT_FALSE(held->isOpen());

    EXPECT_FALSE(QFileInfo::exists(walPath()));
    EXPECT_EQ(rowsInTheFileAlone(m_db, m_dir.filePath(QStringLiteral("after"))), 12);
}

// Another thread holds a connection with a transaction it has not
// committed (a stopped worker that never gives it back): the end does not
// wait past its bound, touches nothing of that thread's, and the committed
// rows still reach the file; the thread's connection goes on working.
TEST_F(PoolAtExit, AConnectionAnotherThreadHoldsIsLeftAndTheCommittedRowsReachTheFile)
{
    insertRows(10);
    std::mutex mutex;
    std::condition_variable changed;
    bool begun = false;
    bool ended = false;
    bool go = false;
    bool stillWorks = false;
    std::thread holder([&] {
        DBConnectionPtr c = m_pool->getConnection();
        const bool ok = run(*c, "BEGIN IMMEDIATE") && run(*c, "INSERT INTO t VALUES (-1)");
        {
            std::unique_lock<std::mutex> lock(mutex);
            begun = ok;
            ended = !ok;
            changed.notify_all();
            changed.wait(lock, [&] { return go; });
        }
        stillWorks = run(*c, "ROLLBACK") && run(*c, "SELECT count(*) FROM t");
        m_pool->releaseConnection(c, false);
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return begun || ended; });
    }
    ASSERT_TRUE(begun);

    EXPECT_FALSE(m_pool->closeForExit(50));
    EXPECT_EQ(rowsInTheFileAlone(m_db, m_dir.filePath(QStringLiteral("alone"))), 10);
    {
        std::lock_guard<std::mutex> lock(mutex);
        go = true;
    }
    changed.notify_all();
    holder.join();
    EXPECT_TRUE(stillWorks);
}

} // namespace
