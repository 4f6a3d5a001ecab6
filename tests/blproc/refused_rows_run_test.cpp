// The worker run end to end on a database that refuses rows: tables whose
// root page is overwritten (SQLITE_CORRUPT on every use), and a database
// file the worker cannot write. What the database refuses fails the run
// ("inventory_Failed"); the end of a run is always recorded; a database
// that does not take the run's first write gets no inventory run.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "blproc/worker_run_fixture.h"
#include "common/hintent/dbconnectionpool.h"
#include "engine/baseline/baselineobjectprocessor/processor_testenv.h"
#include "engine/global/global.h"
#include "support/testutil.h"

namespace {

const char kFpexe[] = "cp001234.fpexe";

class RefusedRowsRun : public fwrtest::WorkerRunFixture
{
protected:
    void SetUp() override
    {
        WorkerRunFixture::SetUp();
        ASSERT_TRUE(fwrtest::writeFile(m_bundle + QLatin1Char('/') + kFpexe, "MZ self-extracting\n"));
    }

    // A fresh database with the baseline's rows of the three packages.
    void freshRun(bool manifest) { WorkerRunFixture::freshRun({kRpm, kDeb, kFpexe}, manifest); }

    // Overwrites the root page of a table or index with bytes that are no
    // b-tree page, with no connection open and the log checkpointed into
    // the file.
    void corruptRootPage(const QString &name)
    {
        CDBConnectionPool::getInstance()->closeAllConnections();
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(m_db.toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        const auto number = [db](const QString &sql, const QString &value) {
            sqlite3_stmt *statement = nullptr;
            qint64 result = -1;
            const QByteArray text = sql.toUtf8();
            const QByteArray bound = value.toUtf8();
            if (sqlite3_prepare_v2(db, text.constData(), -1, &statement, nullptr) == SQLITE_OK) {
                if (!value.isEmpty())
                    sqlite3_bind_text(statement, 1, bound.constData(), -1, SQLITE_TRANSIENT);
                if (sqlite3_step(statement) == SQLITE_ROW)
                    result = sqlite3_column_int64(statement, 0);
            }
            sqlite3_finalize(statement);
            return result;
        };
        const qint64 pageSize = number(QStringLiteral("PRAGMA page_size"), QString());
        const qint64 root =
            number(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"), name);
        ASSERT_EQ(sqlite3_close(db), SQLITE_OK);
        ASSERT_GT(pageSize, 0);
        ASSERT_GT(root, 1) << name.toStdString();
        QFile file(m_db);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek((root - 1) * pageSize));
        ASSERT_EQ(file.write(QByteArray(int(pageSize), '\xff')), pageSize);
        file.close();
    }

    // The name of an index of the table.
    QString indexOf(const QString &table)
    {
        sqlite3 *db = nullptr;
        EXPECT_EQ(sqlite3_open(m_db.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_stmt *statement = nullptr;
        QString name;
        if (sqlite3_prepare_v2(db,
                               "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?",
                               -1, &statement, nullptr)
            == SQLITE_OK) {
            const QByteArray bound = table.toUtf8();
            sqlite3_bind_text(statement, 1, bound.constData(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW)
                name = QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return name;
    }

    fwrtest::ProcessResult run(const QStringList &wrapper = {}) { return runWorker(wrapper); }

    // A run that ended on its own, recorded as a failed one.
    template <typename Run>
    void expectFailedRun(const Run &r)
    {
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(status("command_status"), QStringLiteral("inventory_Failed")) << log().toStdString();
        EXPECT_EQ(status("status_description"), QStringLiteral("Inventory failed."));
        EXPECT_EQ(baselineStatus(), QStringLiteral("inventory_Failed"));
    }
};

// A corrupt table of the components, of their cross references, or an index
// of the DEB prerequisites (written by the DEB batches, whose own failure
// leaves the outcome to the RPM side): the run goes through every component
// and ends "inventory_Failed" with SQLite's message, not "inventory_completed"
// with rows missing.
TEST_F(RefusedRowsRun, ACorruptTableFailsTheRun)
{
    struct Case {
        const char *table;
        bool index;      // an index of the table, not the table itself
        bool manifest;
    };
    const Case cases[] = {
        {"CComponent", false, false},
        {"CBaseLineComponentXRef", false, false},
        {"CDEBPrereq", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        freshRun(c.manifest);
        const QString name = c.index ? indexOf(QLatin1String(c.table)) : QLatin1String(c.table);
        ASSERT_FALSE(name.isEmpty());
        corruptRootPage(name);
        expectFailedRun(run());
        EXPECT_TRUE(logged("ERROR", QStringLiteral("database disk image is malformed")));
        EXPECT_TRUE(logged("ERROR", QStringLiteral("Inventory of baseline LOC1/BL1 failed: ")));
        EXPECT_FALSE(logged("INFO", QStringLiteral("Populating hardware info started")));
    }
}

// A corrupt task table: the start's task row is refused, which fails the
// run at its start; the end is still recorded in the status and baseline
// rows, as a failed run, and no package is read.
TEST_F(RefusedRowsRun, ACorruptTaskTableStillRecordsTheEnd)
{
    freshRun(false);
    corruptRootPage(QStringLiteral("CTasks"));
    expectFailedRun(run());
    EXPECT_TRUE(logged("ERROR", QStringLiteral("The task row of Demo baseline at ")));
    EXPECT_TRUE(logged("ERROR", QStringLiteral("database disk image is malformed")));
    EXPECT_EQ(CHIntent::count(QStringLiteral("CComponent")), 0);
}

// One row of the start or of the end refused by a statement of its own (a
// trigger the schema adds): the run's two status rows never disagree and
// never read "inventory_completed" with a refused row. The run fails with
// an ERROR naming the row and SQLite's message, both rows "inventory_Failed";
// where even the failed end is refused, an ERROR says so and both rows are
// left as they were.
TEST_F(RefusedRowsRun, ARefusedRowOfTheStartOrTheEndFailsTheRunWithBothRowsAlike)
{
    struct Case {
        const char *what;
        const char *trigger;   // the body's table and condition
        const char *error;     // what the ERROR says
        bool atStart;          // no package read
        const char *left;      // both rows' status; "inventory_Failed" unless refused too
    };
    const char kRefused[] = "refused by the test (SQLite result code 19)";
    const Case cases[] = {
        {"end status row", "UPDATE ON CStatus WHEN NEW.command_status_h_STRING = 'inventory_completed'",
         "was refused (the status row of LOC1/BL1: ", false, "inventory_Failed"},
        {"end baseline row", "UPDATE ON CBaseLineData WHEN NEW.status_h_STRING = 'inventory_completed'",
         "was refused (the baseline row of LOC1/BL1: ", false, "inventory_Failed"},
        {"end task row", "INSERT ON CTasks WHEN NEW.task_state_h_STRING = 'AutoImport configuration.'",
         "was refused (the configuration import: ", false, "inventory_Failed"},
        {"start task row", "INSERT ON CTasks", "The task row of Demo baseline at ", true,
         "inventory_Failed"},
        {"every end of the status row",
         "UPDATE ON CStatus WHEN NEW.command_status_h_STRING IN ('inventory_completed', "
         "'inventory_Failed')",
         "The failed end of the inventory of baseline LOC1/BL1 could not be recorded (the status "
         "row of LOC1/BL1: ",
         false, "inventory_in_progress"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        freshRun(false);
        {
            sqlite3 *db = nullptr;
            ASSERT_EQ(sqlite3_open(m_db.toUtf8().constData(), &db), SQLITE_OK);
            const QByteArray sql = QByteArray("CREATE TRIGGER refuse BEFORE ") + c.trigger
                                   + " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END";
            EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        const auto r = run();
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        const QString command = status("command_status");
        const QString baseline = baselineStatus();
        EXPECT_EQ(baseline, QLatin1String(c.left)) << log().toStdString();
        EXPECT_EQ(command, QLatin1String(c.left));
        if (QLatin1String(c.left) == QLatin1String("inventory_Failed")) {
            EXPECT_EQ(status("status_description"), QStringLiteral("Inventory failed."));
        }
        EXPECT_TRUE(logged("ERROR", QLatin1String(c.error))) << log().toStdString();
        EXPECT_TRUE(logged("ERROR", QLatin1String(kRefused)));
        EXPECT_EQ(log().contains(QStringLiteral("Processing component")), !c.atStart);
        EXPECT_FALSE(logged("INFO", QStringLiteral("passed for status inventory_completed")));
    }
}

// A database file the worker cannot write (a read-only mount of it, in a
// mount namespace of the run's own: root ignores file modes): the run stops
// at its first write with an ERROR and reads no package.
TEST_F(RefusedRowsRun, AnUnwritableDatabaseStopsTheRunAtItsFirstWrite)
{
    freshRun(false);
    const QString before = baselineStatus();
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        GTEST_SKIP() << "no unshare to mount the database read-only";
    const QStringList wrapper{unshare, QStringLiteral("-m"), QStringLiteral("--propagation"),
                              QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
                              QStringLiteral("mount --bind -o ro \"$0\" \"$0\" || exit 99; exec \"$@\""),
                              m_db};
    const auto probe = fwrtest::runProcess(
        unshare, wrapper.mid(1) + QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                              QStringLiteral("if (: >>\"$0\") 2>/dev/null; then exit 1; fi"),
                                              m_db});
    if (!probe.finished || probe.exitCode != 0)
        GTEST_SKIP() << "no read-only mount in a mount namespace here (" << probe.err.constData()
                     << ")";

    const auto r = run(wrapper);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(logged("ERROR", QStringLiteral("The inventory of baseline BL1 at location LOC1 is "
                                               "not started: the database does not take its "
                                               "status (")))
        << log().toStdString();
    EXPECT_FALSE(log().contains(QStringLiteral("Processing component")));
    EXPECT_EQ(status("command_status"), QStringLiteral("queued"));
    EXPECT_EQ(baselineStatus(), before);
    EXPECT_EQ(CHIntent::count(QStringLiteral("CComponent")), 0);
}

} // namespace
