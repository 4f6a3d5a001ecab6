/*
 * Exercises the SQLite layer against real database files: single connections, the statements made
 * on them, and the pool that lends connections out. The helpers run a statement or read one
 * number, and the fixture gives each test a temporary folder with a database path in it. The tests
 * cover locking between threads and processes, file permissions, error texts printed to standard
 * output, and column access. The pool tests depend on the order in which connections are returned,
 * because the oldest idle one is lent first and setDatabase uses one up itself.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <string>
#include <sys/stat.h>
#include <thread>

#include <sqlite3.h>

#include "common/hintent/dbconnectionpool.h"
#include "support/testutil.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Keeps the permission bits alone, so results compare directly with values such as 0600. A missing
// file gives -1, which equals no mode, so a mode check also proves that the file exists.
int fileMode(const QString &path)
{
    struct stat st;
    if (stat(path.toUtf8().constData(), &st) != 0)
        return -1;
    return static_cast<int>(st.st_mode & 0777);
}

// Runs one statement that returns no rows; true on success.
bool run(CDBConnection &c, const QString &sql)
{
    // A null statement means the connection has no handle. Wrong SQL still gives a statement
    // object, whose execute then fails.
    CDBStatement *st = c.createStatement(sql);
    if (!st)
        return false;
    const bool ok = st->execute();
    c.releaseStatement(st);
    return ok;
}

// Reads the first column of the first row. execute already steps to that row, and columnCount is 0
// when there is none, so an empty result gives -1 just as an error does; a table that exists but
// is empty gives 0 for count(*).
qint64 scalar(CDBConnection &c, const QString &sql)
{
    CDBStatement *st = c.createStatement(sql);
    qint64 v = -1;
    bool ok = false;
    if (st && st->execute() && st->columnCount() > 0)
        v = st->columnInt64(0, &ok);
    // st may be null here; releaseStatement then returns false and prints a message.
    c.releaseStatement(st);
    return ok ? v : -1;
}

// The files of this process open now that are SQLite's temporary files.
int openTemporaryFiles()
{
    // SQLite on Unix unlinks a temporary file as soon as it has opened it, so no folder listing
    // would show it. The descriptor links under /proc/self/fd still carry its name.
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // QDir::System is needed because Qt lists links whose target no longer exists only under that
    // filter, and the link of an unlinked file is such a one.
    for (const QString &fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (QFile::symLinkTarget(fds.filePath(fd)).contains(QLatin1String("etilqs_")))
            ++count;
    }
    return count;
}

// A write on a connection of its own, on a thread of its own: the caller
// sees whether it is done yet and, once joined, whether it succeeded.
struct BackgroundWrite
{
    // The thread starts while the object is being constructed, so done and ok must be declared
    // before it: members are initialised in that order, and a thread declared first could have its
    // results overwritten.
    std::atomic<bool> done{false};
    bool ok = false;
    std::thread thread;

    // The lambda holds this and a reference to the pool, so both must stay in place until join has
    // returned; the SQL text is copied. Its connection is borrowed inside the thread, apart from
    // those the caller holds.
    BackgroundWrite(CDBConnectionPool &pool, const QString &sql)
        : thread([this, &pool, sql] {
              DBConnectionPtr c = pool.getConnection();
              ok = run(*c, sql);
              pool.releaseConnection(c, false);
              // Set last, once the result is stored and the connection is back in the pool.
              done = true;
          })
    {
    }
    // Needed before ok is read, since ok is a plain bool and joining is what makes the thread's
    // write visible. It must also come before destruction, as destroying a joinable std::thread
    // terminates the program.
    void join() { thread.join(); }
};

// The folder is a member of the fixture, so connections local to a test body are gone before the
// folder and its files are removed.
class DbAccess : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // folder.
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("engine.pdb");
    }
    QTemporaryDir dir;
    QString path;
};

} // namespace

// The statement journal of a write transaction (what a statement or an
// open savepoint changed) stays in memory: SQLite's default puts one of more
// than 64 KiB (a component's save) into a temporary file.
TEST_F(DbAccess, StatementJournalsStayInMemory)
{
    // A plain connection is used so that the test controls the transaction and the savepoint
    // itself.
    CDBConnection c(path);
    ASSERT_TRUE(c.open());
    ASSERT_TRUE(run(c, "PRAGMA journal_mode = WAL"));   // as the pool has it
    ASSERT_TRUE(run(c, "CREATE TABLE t (v BLOB)"));
    ASSERT_TRUE(run(c, "INSERT INTO t (v) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                       "FROM n WHERE i < 6000) SELECT zeroblob(1000) FROM n"));
    ASSERT_TRUE(run(c, "BEGIN IMMEDIATE"));
    // The open savepoint forces SQLite to keep the old content of changed pages until it is
    // released, which is what fills the statement journal.
    ASSERT_TRUE(run(c, "SAVEPOINT s"));
    // About 300 KiB of pages, then about 6 MiB.
    ASSERT_TRUE(run(c, "UPDATE t SET v = randomblob(1000) WHERE rowid <= 300"));
    // Checked while the savepoint is open, as the journal exists just that long. The 300 rows of
    // 1000 bytes are already well past 64 KiB.
    EXPECT_EQ(openTemporaryFiles(), 0);
    ASSERT_TRUE(run(c, "UPDATE t SET v = randomblob(1000)"));
    EXPECT_EQ(openTemporaryFiles(), 0);
    // The journal in memory undoes what the savepoint changed.
    ASSERT_TRUE(run(c, "ROLLBACK TO s"));
    // All 6000 rows are zero again, including the 300 changed twice, so the journal held their
    // content from before the first update.
    EXPECT_EQ(scalar(c, "SELECT count(*) FROM t WHERE v = zeroblob(1000)"), 6000);
    // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE is what removes it.
    ASSERT_TRUE(run(c, "RELEASE s"));
    ASSERT_TRUE(run(c, "COMMIT"));
    EXPECT_EQ(openTemporaryFiles(), 0);
    EXPECT_TRUE(c.close());
}

TEST_F(DbAccess, EmptyPathNeverOpens)
{
    CDBConnection c{QString()};
    CaptureStdout();
    // Refused without a message, unlike a path that SQLite itself cannot open.
    EXPECT_FALSE(c.open());
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_FALSE(c.isOpen());

    CaptureStdout();
    // With no handle there is nothing to prepare on, so the result is null and not a failing
    // statement object. This message has no line end.
    EXPECT_EQ(c.createStatement("SELECT 1"), nullptr);
    EXPECT_EQ(GetCapturedStdout(), "ERROR :: Database not yet initialized");

    CDBConnectionPool pool;
    CaptureStdout();
    pool.setDatabase(QString());
    const std::string out = GetCapturedStdout();
    EXPECT_FALSE(pool.walEnabled());
    // Searched for inside the output, since other text may stand around it.
    EXPECT_NE(out.find("Failed to enable WAL journal mode\n"), std::string::npos) << out;
}

TEST_F(DbAccess, MissingFolderFailsOpenAndEveryStatement)
{
    CDBConnection c(dir.filePath("no/such/dir/x.pdb"));
    CaptureStdout();
    EXPECT_FALSE(c.open());
    // 14 is SQLITE_CANTOPEN.
    EXPECT_EQ(GetCapturedStdout(), "ERROR 14 :: unable to open database file\n");
    EXPECT_TRUE(c.isOpen());   // holds the failed handle

    // The failed handle is enough to create a statement object, so here the error appears at
    // execute and not as a null pointer.
    CDBStatement *st = c.createStatement("SELECT 1");
    ASSERT_NE(st, nullptr);
    CaptureStdout();
    EXPECT_FALSE(st->execute());
    const std::string out = GetCapturedStdout();
    // rfind with position 0 tests for a beginning; the rest of the line is SQLite's own wording.
    EXPECT_EQ(out.rfind("Error while executing the statement  ", 0), 0u) << out;
    EXPECT_TRUE(c.releaseStatement(st));
    // SQLite hands out a handle even when opening fails, and that handle has to be closed too.
    EXPECT_TRUE(c.close());
    EXPECT_FALSE(c.isOpen());
}

TEST_F(DbAccess, DatabaseAndItsLogFilesAreOwnerOnly)
{
    // A database left by an earlier process with readable log files.
    CDBConnection first(path);
    // This connection stays open to the end of the test, because SQLite deletes the -wal and -shm
    // files when the last connection closes.
    ASSERT_TRUE(first.open());
    ASSERT_TRUE(run(first, "PRAGMA journal_mode = WAL"));
    ASSERT_TRUE(run(first, "CREATE TABLE t(a)"));
    ASSERT_TRUE(run(first, "INSERT INTO t VALUES(1)"));
    ASSERT_TRUE(QFile::exists(path + "-wal"));
    ASSERT_TRUE(QFile::exists(path + "-shm"));
    for (const QString &f : {path, path + "-wal", path + "-shm"})
        ASSERT_EQ(chmod(f.toUtf8().constData(), 0644), 0);

    CDBConnection second(path);
    CaptureStdout();
    // Opening alone has to tighten the modes: no statement runs on the second connection before
    // they are checked.
    ASSERT_TRUE(second.open());
    EXPECT_EQ(GetCapturedStdout(), "");
    for (const QString &f : {path, path + "-wal", path + "-shm"})
        EXPECT_EQ(fileMode(f), 0600) << f.toStdString();
}

TEST_F(DbAccess, NewLogFilesOfAPooledDatabaseAreOwnerOnly)
{
    CDBConnectionPool pool;
    CaptureStdout();
    pool.setDatabase(path);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_TRUE(pool.walEnabled());

    DBConnectionPtr c = pool.getConnection();
    ASSERT_TRUE(run(*c, "CREATE TABLE t(a)"));
    // SQLite creates the log files with the permissions of the database file, so the database must
    // be 0600 before the first of them appears. All three are checked while a connection is open,
    // when they exist.
    EXPECT_EQ(fileMode(path), 0600);
    EXPECT_EQ(fileMode(path + "-wal"), 0600);
    EXPECT_EQ(fileMode(path + "-shm"), 0600);
    EXPECT_EQ(scalar(*c, "SELECT count(*) FROM t"), 0);
    pool.releaseConnection(c, false);
}

TEST_F(DbAccess, WalRefusedByTheDatabaseIsReported)
{
    // An in-memory database keeps the journal mode "memory".
    CDBConnectionPool pool;
    CaptureStdout();
    // SQLite does not treat the request for WAL as an error here. It answers with the mode still
    // in force, so the pool has to look at the answer and not just at success.
    pool.setDatabase(":memory:");
    const std::string out = GetCapturedStdout();
    EXPECT_FALSE(pool.walEnabled());
    EXPECT_NE(out.find("Failed to enable WAL journal mode\n"), std::string::npos) << out;
}

TEST_F(DbAccess, WriteWaitsForAnotherWriterAndThenSucceeds)
{
    CDBConnectionPool pool;
    pool.setDatabase(path);
    DBConnectionPtr holder = pool.getConnection();
    ASSERT_TRUE(run(*holder, "CREATE TABLE t(a INTEGER)"));
    // IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first write to do
    // so.
    ASSERT_TRUE(run(*holder, "BEGIN IMMEDIATE"));
    ASSERT_TRUE(run(*holder, "INSERT INTO t VALUES(1)"));

    // The holder has not been given back, so the writer gets a different connection and meets a
    // real lock.
    BackgroundWrite writer(pool, "INSERT INTO t VALUES(2)");
    // While the other transaction is open the insert can only wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_FALSE(writer.done.load());
    ASSERT_TRUE(run(*holder, "COMMIT"));
    writer.join();
    // Read after join, when the waiting insert has had the lock for itself. Both rows are then
    // there: two rows with the sum 1 + 2 = 3.
    EXPECT_TRUE(writer.ok);
    EXPECT_EQ(scalar(*holder, "SELECT count(*) FROM t"), 2);
    EXPECT_EQ(scalar(*holder, "SELECT sum(a) FROM t"), 3);
}

TEST_F(DbAccess, WriteWaitsForAnotherProcess)
{
    const QString sqlite3 = QStandardPaths::findExecutable("sqlite3");
    if (sqlite3.isEmpty())
        GTEST_SKIP() << "sqlite3 command not installed";
    fwrtest::ensureApp();
    CDBConnectionPool pool;
    pool.setDatabase(path);
    {
        // The table is made and the connection given back before the other process starts, so
        // nothing on this side holds a lock.
        DBConnectionPtr c = pool.getConnection();
        ASSERT_TRUE(run(*c, "CREATE TABLE t(a INTEGER)"));
        pool.releaseConnection(c, false);
    }

    QProcess other;
    other.start(sqlite3, {path});
    ASSERT_TRUE(other.waitForStarted(10000));
    // The select comes after the insert, so seeing its output proves that the other process holds
    // the write lock.
    other.write("BEGIN IMMEDIATE;\nINSERT INTO t VALUES(10);\nSELECT 'held';\n");
    QByteArray seen;
    // Output can arrive in pieces and is collected until the marker is seen; the wait also ends
    // when the process exits or ten seconds pass without data.
    while (!seen.contains("held") && other.waitForReadyRead(10000))
        seen += other.readAllStandardOutput();
    ASSERT_TRUE(seen.contains("held")) << seen.constData();

    BackgroundWrite writer(pool, "INSERT INTO t VALUES(5)");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_FALSE(writer.done.load());
    // The commit frees the lock for the waiting insert, and the sum afterwards is 10 + 5 = 15.
    other.write("COMMIT;\n.quit\n");
    other.closeWriteChannel();
    EXPECT_TRUE(other.waitForFinished(10000));
    writer.join();
    EXPECT_TRUE(writer.ok);
    DBConnectionPtr c = pool.getConnection();
    EXPECT_EQ(scalar(*c, "SELECT sum(a) FROM t"), 15);
    pool.releaseConnection(c, false);
}

TEST_F(DbAccess, WriteGivesUpWhenTheLockIsNeverReleased)
{
    CDBConnection holder(path);
    ASSERT_TRUE(holder.open());
    ASSERT_TRUE(run(holder, "CREATE TABLE t(a)"));
    ASSERT_TRUE(run(holder, "BEGIN IMMEDIATE"));

    // The limit is static and thus shared by the statements of the whole process, so the old value
    // is kept and put back for later tests.
    const int before = CDBStatement::busyWaitLimit();
    CDBStatement::setBusyWaitLimit(300);
    CDBConnection c(path);
    ASSERT_TRUE(c.open());
    CDBStatement *st = c.createStatement("INSERT INTO t VALUES(1)");
    CaptureStdout();
    EXPECT_FALSE(st->execute());
    EXPECT_EQ(GetCapturedStdout(), "Error while executing the statement  5 :: database is locked\n");
    // The code stays on the statement after the failure, so a caller can tell a lock (5,
    // SQLITE_BUSY) from other errors.
    EXPECT_EQ(st->resultCode(), SQLITE_BUSY);
    c.releaseStatement(st);
    CDBStatement::setBusyWaitLimit(before);
    ASSERT_TRUE(run(holder, "ROLLBACK"));
}

TEST_F(DbAccess, SyntaxErrorFailsBindersAndExecution)
{
    CDBConnection c(path);
    ASSERT_TRUE(c.open());
    // The text fails to compile, yet an object comes back that carries the error. Its binders then
    // return false, and execute reports the error from the compilation.
    CDBStatement *st = c.createStatement("SELEC 1 WHERE x = ?");
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->resultCode(), SQLITE_ERROR);
    EXPECT_FALSE(st->bindText(1, "a", 1));
    EXPECT_FALSE(st->bindInt64(1, 1));
    EXPECT_FALSE(st->bindInt(1, 1));
    EXPECT_FALSE(st->bindDouble(1, 1.0));
    EXPECT_FALSE(st->bindBlob(1, "a", 1));
    // SQLite counts parameters from 1, so 0 means not found.
    EXPECT_EQ(st->parameterIndex("?"), 0);

    CaptureStdout();
    EXPECT_FALSE(st->execute());
    // Prints the same code and text as execute, but with the given word in front.
    st->reportError("CTasks");
    EXPECT_EQ(GetCapturedStdout(),
              "Error while executing the statement  1 :: near \"SELEC\": syntax error\n"
              "CTasks Error 1 :: near \"SELEC\": syntax error\n");
    EXPECT_EQ(st->errorMessage(), "near \"SELEC\": syntax error");
    EXPECT_TRUE(c.releaseStatement(st));

    // Text without a statement prepares to nothing: a bind on it is the
    // library's misuse, which then shows at execution.
    st = c.createStatement("-- nothing here");
    ASSERT_NE(st, nullptr);
    // SQLite reports success for text holding just a comment and gives no compiled statement, so
    // the result code cannot reveal it at this point.
    EXPECT_EQ(st->resultCode(), SQLITE_OK);
    EXPECT_FALSE(st->bindText(1, "a", 1));
    EXPECT_EQ(st->resultCode(), SQLITE_MISUSE);
    EXPECT_FALSE(st->bindInt(1, 1));
    CaptureStdout();
    EXPECT_FALSE(st->execute());
    EXPECT_EQ(GetCapturedStdout().rfind("Error while executing the statement  21 :: ", 0), 0u);
    EXPECT_TRUE(c.releaseStatement(st));
}

TEST_F(DbAccess, QueryRowsBindingAndColumnGetters)
{
    CDBConnection c(path);
    ASSERT_TRUE(c.open());
    ASSERT_TRUE(run(c, "CREATE TABLE t(id INTEGER, name TEXT, ratio REAL, data BLOB)"));

    CDBStatement *ins = c.createStatement("INSERT INTO t VALUES(:id, :name, :ratio, :data)");
    // The index is the position among the parameters, from 1: :id is 1 and :name is 2.
    EXPECT_EQ(ins->parameterIndex(":name"), 2);
    EXPECT_EQ(ins->parameterIndex(":none"), 0);
    const QByteArray name = QString::fromUtf8("Grüße 文字").toUtf8();
    EXPECT_TRUE(ins->bindInt64(1, 1LL << 40));
    // The length is in bytes, not characters: this name has 8 characters and 14 bytes in UTF-8.
    // Passing 8 would cut it short.
    EXPECT_TRUE(ins->bindText(2, name.constData(), name.size()));
    EXPECT_TRUE(ins->bindDouble(3, 2.5));
    // The blob begins with a zero byte, so its length has to be given; as a C string it would be
    // empty.
    EXPECT_TRUE(ins->bindBlob(4, "\0\1\2", 3));
    EXPECT_TRUE(ins->execute());
    EXPECT_EQ(ins->columnCount(), 0);
    // Executed once only: a second run reports the current code.
    CaptureStdout();
    // 101 is SQLITE_DONE, the code left by the first run. A refused second run keeps the row from
    // being inserted twice.
    EXPECT_FALSE(ins->execute());
    EXPECT_EQ(GetCapturedStdout().rfind("Error while executing the statement  101 :: ", 0), 0u);
    EXPECT_FALSE(ins->bindInt(1, 1));   // already stepped
    c.releaseStatement(ins);
    ASSERT_TRUE(run(c, "INSERT INTO t VALUES(2, NULL, NULL, NULL)"));

    CDBStatement *st = c.createStatement("SELECT id, name, ratio, data FROM t ORDER BY id");
    // Starts as true, so the false after the first read shows that the getter really sets it.
    bool ok = true;
    // Before the first step nothing can be read.
    EXPECT_EQ(st->columnText(0, &ok), "");
    EXPECT_FALSE(ok);
    // execute already stands on the first row, which is read without next. The rows come ordered
    // by id, so the one with id 2 and the NULLs precedes the one with id 2^40.
    ASSERT_TRUE(st->execute());
    ASSERT_EQ(st->columnCount(), 4);
    // First row: NULL columns read as the library's conversions, ok true.
    EXPECT_EQ(st->columnInt(0, &ok), 2);
    EXPECT_TRUE(ok);
    EXPECT_EQ(st->columnText(1, &ok), "");
    EXPECT_TRUE(ok);
    EXPECT_EQ(st->columnDouble(2, &ok), 0.0);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(st->columnBlob(3, &ok).isEmpty());
    EXPECT_TRUE(ok);
    // The type is what tells a NULL from a stored empty text or zero, since the getters return the
    // same values for both and set ok to true.
    EXPECT_EQ(st->columnType(1), SQLITE_NULL);
    EXPECT_EQ(st->columnName(1), "name");
    // Out of range on either side.
    for (int column : {-1, 4}) {
        // The four columns are 0 to 3, so -1 and 4 are the nearest indexes outside on either side.
        EXPECT_EQ(st->columnInt64(column, &ok), 0);
        EXPECT_FALSE(ok);
        EXPECT_EQ(st->columnType(column), 0);
        EXPECT_EQ(st->columnName(column), "");
    }
    ASSERT_TRUE(st->next());
    EXPECT_EQ(st->columnInt64(0, &ok), 1LL << 40);
    // 2^40 has zeros in its low 32 bits, which are all that the 32-bit getter returns. ok is no
    // sign of the lost part.
    EXPECT_EQ(st->columnInt(0, &ok), 0);   // the library's 32-bit view
    EXPECT_EQ(st->columnText(1, &ok), QString::fromUtf8("Grüße 文字"));
    EXPECT_DOUBLE_EQ(st->columnDouble(2, &ok), 2.5);
    EXPECT_EQ(st->columnBlob(3, &ok), QByteArray("\0\1\2", 3));
    EXPECT_EQ(st->columnType(3), SQLITE_BLOB);

    CaptureStdout();
    EXPECT_FALSE(st->next());   // end of rows, no message
    // Asking again after the end is allowed and gives the same quiet false, so a loop may call
    // next once too often. The last row can no longer be read.
    EXPECT_FALSE(st->next());
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(st->columnInt64(0, &ok), 0);
    EXPECT_FALSE(ok);
    c.releaseStatement(st);
}

TEST_F(DbAccess, EmptyResultAndSecondStatementOfAText)
{
    CDBConnection c(path);
    ASSERT_TRUE(c.open());
    // SQLite compiles the first statement of a text and leaves the rest. run returns true although
    // table u is not created, so several statements need several calls.
    ASSERT_TRUE(run(c, "CREATE TABLE t(a); CREATE TABLE u(b)"));
    EXPECT_EQ(scalar(c, "SELECT count(*) FROM sqlite_master WHERE name = 'u'"), 0);

    CDBStatement *st = c.createStatement("SELECT a FROM t");
    CaptureStdout();
    // No rows is a success; columnCount of 0 is how a caller sees that there is nothing to read.
    EXPECT_TRUE(st->execute());
    EXPECT_EQ(st->columnCount(), 0);
    EXPECT_FALSE(st->next());
    EXPECT_EQ(GetCapturedStdout(), "");

    // Releasing through the same pointer twice.
    EXPECT_TRUE(c.releaseStatement(st));
    // releaseStatement clears the caller's pointer, which turns a second release into a reported
    // failure instead of a double free.
    EXPECT_EQ(st, nullptr);
    CaptureStdout();
    EXPECT_FALSE(c.releaseStatement(st));
    EXPECT_EQ(GetCapturedStdout(), "ERROR :: Database not yet initialized");
}

TEST_F(DbAccess, PoolRotatesConnectionsOldestFirst)
{
    CDBConnectionPool pool;
    pool.setDatabase(path);
    DBConnectionPtr a = pool.getConnection();
    DBConnectionPtr b = pool.getConnection();
    DBConnectionPtr c = pool.getConnection();
    // None has been given back yet, so the pool must open a new connection for each call.
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_NE(a, c);
    EXPECT_TRUE(a->isOpen());

    // A statement still held when the connection goes back is finalised.
    CDBStatement *held = a->createStatement("SELECT 1");
    ASSERT_NE(held, nullptr);
    pool.releaseConnection(a, false);
    pool.releaseConnection(b, false);
    pool.releaseConnection(c, false);
    pool.releaseConnection(c, false);   // given back twice: pooled once

    EXPECT_EQ(pool.getConnection(), a);
    EXPECT_EQ(pool.getConnection(), b);
    EXPECT_EQ(pool.getConnection(), c);
    // The three idle connections are used up here. Had the second return of c been stored, c would
    // come out once more.
    EXPECT_NE(pool.getConnection(), c);

    // A discarded connection is not pooled.
    DBConnectionPtr d = pool.getConnection();
    // The second argument true means discard.
    pool.releaseConnection(d, true);
    EXPECT_NE(pool.getConnection(), d);
}

TEST_F(DbAccess, ClosingResettingAndBackup)
{
    CDBConnectionPool pool;
    pool.setDatabase(path);
    DBConnectionPtr c = pool.getConnection();
    ASSERT_TRUE(run(*c, "CREATE TABLE t(a)"));
    ASSERT_TRUE(run(*c, "INSERT INTO t VALUES('x')"));

    const QString copy = dir.filePath("copy.pdb");
    EXPECT_EQ(c->backupTo(copy), SQLITE_OK);
    // An empty target is refused with an error code, and the connection goes on working for the
    // steps below.
    EXPECT_EQ(c->backupTo(QString()), SQLITE_ERROR);
    CDBConnection reader(copy);
    ASSERT_TRUE(reader.open());
    EXPECT_EQ(scalar(reader, "SELECT count(*) FROM t WHERE a = 'x'"), 1);

    pool.releaseConnection(c, false);
    pool.closeAllConnections();
    // The test still holds its pointer, but the handle behind it is closed, so later calls report
    // that instead of using it.
    EXPECT_FALSE(c->isOpen());
    CaptureStdout();
    c->printDbStatus();
    EXPECT_EQ(GetCapturedStdout(), "Database not yet initialized");
    CaptureStdout();
    EXPECT_EQ(c->createStatement("SELECT 1"), nullptr);
    EXPECT_EQ(GetCapturedStdout(), "ERROR :: Database not yet initialized");

    pool.reset();
    EXPECT_EQ(pool.databasePath(), "");
    EXPECT_FALSE(pool.walEnabled());

    // reader was opened directly and not borrowed, so closing and resetting the pool left it open.
    CaptureStdout();
    reader.printDbStatus();
    reader.printSqliteStatus();
    const std::string out = GetCapturedStdout();
    // Compared up to the first figure, because the numbers after it vary from run to run.
    EXPECT_EQ(out.rfind("Database usage statistics for file " + copy.toStdString() + "\n"
                            + std::string(41, '-') + "\nLookaside used :: pCurrent=",
                        0),
              0u)
        << out;
    EXPECT_NE(out.find("SQLlite usage statistics\n" + std::string(27, '-')
                       + "\nMemory used :: pCurrent="),
              std::string::npos);
    EXPECT_NE(out.find("Malloc count :: pCurrent="), std::string::npos);
}

TEST_F(DbAccess, SwitchingTheDatabaseLeavesNoConnectionOnTheOldFile)
{
    const QString other = dir.filePath("other.pdb");
    CDBConnectionPool pool;
    pool.setDatabase(path);
    DBConnectionPtr idle = pool.getConnection();
    DBConnectionPtr borrowed = pool.getConnection();
    ASSERT_TRUE(run(*idle, "CREATE TABLE t(a)"));
    pool.releaseConnection(idle, false);

    // One connection is idle and one is still lent out at the switch. The idle one is closed at
    // once, the other when it is given back.
    pool.setDatabase(other);
    EXPECT_TRUE(pool.walEnabled());
    EXPECT_FALSE(idle->isOpen());

    // Given back after the switch: closed, not handed to the next borrower.
    pool.releaseConnection(borrowed, false);
    EXPECT_FALSE(borrowed->isOpen());

    DBConnectionPtr next = pool.getConnection();
    EXPECT_NE(next, idle);
    EXPECT_NE(next, borrowed);
    EXPECT_EQ(next->databasePath(), other);
    EXPECT_TRUE(run(*next, "CREATE TABLE t(a)"));   // the new file has no t yet
    EXPECT_TRUE(run(*next, "INSERT INTO t VALUES('new')"));
    pool.releaseConnection(next, false);
    EXPECT_EQ(pool.getConnection(), next);           // on the new path: pooled

    CDBConnection old(path);
    ASSERT_TRUE(old.open());
    // Table t was created in the old file earlier, so 0 proves that the insert went to the new
    // file; a missing table would have given -1.
    EXPECT_EQ(scalar(old, "SELECT count(*) FROM t"), 0);

    // The same path again keeps the idle connections (enableWal takes the
    // oldest and drops it).
    DBConnectionPtr second = pool.getConnection();
    // The order of return matters: next becomes the oldest idle connection and is the one
    // setDatabase uses up, which leaves second to be lent below. Dropped from the pool is not
    // closed, so both still report open.
    pool.releaseConnection(next, false);
    pool.releaseConnection(second, false);
    pool.setDatabase(other);
    EXPECT_TRUE(next->isOpen());
    EXPECT_TRUE(second->isOpen());
    EXPECT_EQ(pool.getConnection(), second);

    // Switching back to the first file: the second one's connections go too.
    pool.releaseConnection(second, false);
    pool.setDatabase(path);
    EXPECT_FALSE(second->isOpen());
    DBConnectionPtr back = pool.getConnection();
    EXPECT_EQ(back->databasePath(), path);
    EXPECT_EQ(scalar(*back, "SELECT count(*) FROM t"), 0);
    pool.releaseConnection(back, false);
}

// The pool tells files apart, not path texts: the same relative name in
// another current folder is another file (its idle connections on the first
// one go, and WAL is set on the new one), while another name of the same
// file (absolute, or through a link) keeps them.
TEST_F(DbAccess, SameRelativeNameInAnotherFolderIsAnotherFile)
{
    ASSERT_TRUE(QDir().mkpath(dir.filePath("a")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("b")));
    // As the current folder reads them.
    const QString a = QFileInfo(dir.filePath("a")).canonicalFilePath();
    const QString b = QFileInfo(dir.filePath("b")).canonicalFilePath();
    ASSERT_TRUE(QFile::link(b, dir.filePath("b-link")));
    // The current folder belongs to the whole process, so it has to be put back for the tests that
    // follow.
    const QString savedCwd = QDir::currentPath();

    CDBConnectionPool pool;
    ASSERT_TRUE(QDir::setCurrent(a));
    pool.setDatabase("x.db");
    // The relative name is made absolute when it is set, so a later change of folder cannot
    // redirect the pool.
    EXPECT_EQ(pool.databasePath(), a + "/x.db");
    DBConnectionPtr first = pool.getConnection();
    DBConnectionPtr second = pool.getConnection();
    ASSERT_TRUE(run(*first, "CREATE TABLE t(a)"));
    ASSERT_TRUE(run(*first, "INSERT INTO t VALUES('a')"));
    pool.releaseConnection(first, false);
    pool.releaseConnection(second, false);

    ASSERT_TRUE(QDir::setCurrent(b));
    pool.setDatabase("x.db");
    // The folder is changed back before the next connection is borrowed, which therefore has to
    // open b's file by the stored absolute path.
    QDir::setCurrent(savedCwd);
    EXPECT_TRUE(pool.walEnabled());
    EXPECT_EQ(pool.databasePath(), b + "/x.db");
    EXPECT_FALSE(first->isOpen());
    EXPECT_FALSE(second->isOpen());
    DBConnectionPtr next = pool.getConnection();
    EXPECT_TRUE(run(*next, "CREATE TABLE t(a)"));   // b's file has no t yet
    EXPECT_TRUE(run(*next, "INSERT INTO t VALUES('b')"));
    pool.releaseConnection(next, false);

    CDBConnection inA(a + "/x.db");
    ASSERT_TRUE(inA.open());
    EXPECT_EQ(scalar(inA, "SELECT count(*) FROM t WHERE a = 'a'"), 1);
    EXPECT_EQ(scalar(inA, "SELECT count(*) FROM t WHERE a = 'b'"), 0);
    CDBConnection inB(b + "/x.db");
    ASSERT_TRUE(inB.open());
    EXPECT_EQ(scalar(inB, "SELECT count(*) FROM t WHERE a = 'b'"), 1);
    // WAL mode is stored in the database file, so a connection from outside the pool sees whether
    // the pool set it.
    CDBStatement *mode = inB.createStatement("PRAGMA journal_mode");
    ASSERT_NE(mode, nullptr);
    ASSERT_TRUE(mode->execute());
    bool ok = false;
    EXPECT_EQ(mode->columnText(0, &ok), "wal");
    inB.releaseStatement(mode);

    // The same file under other names: the idle connections stay, and so
    // does the name they were opened with. (Each setDatabase has enableWal
    // take the oldest idle connection and drop it.)
    DBConnectionPtr idle[3] = {pool.getConnection(), pool.getConnection(), pool.getConnection()};
    // All three are borrowed before the first goes back, so they are different connections. The
    // two setDatabase calls below use up idle[0] and then idle[1], and idle[2] is left to be
    // checked.
    for (DBConnectionPtr &c : idle)
        pool.releaseConnection(c, false);
    for (const QString &name : {b + "/x.db", dir.filePath("b-link/x.db")}) {
        SCOPED_TRACE(name.toStdString());
        pool.setDatabase(name);
        EXPECT_EQ(pool.databasePath(), b + "/x.db");
        EXPECT_TRUE(idle[2]->isOpen());
    }
    DBConnectionPtr again = pool.getConnection();
    // Getting the same connection back shows that the other names did not count as a switch.
    EXPECT_EQ(again, idle[2]);
    pool.releaseConnection(again, false);
}
