/*
 * Runs the built worker as a separate process and checks its exit status, printed text, log files
 * and database rows. The fixture makes fresh folders, a test stores rows through the record layer,
 * the worker runs on the same database file, and the rows are read back through this process's
 * pool. The order matters: newRun resets the pool, so prepareDatabase comes after it and before
 * the first row is saved. Failed runs also end with status 0 and only missing arguments give 1, so
 * a failure has to be told from logs and rows.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "blproc/baseline_rows.h"
#include "common/hintent/dbconnectionpool.h"
#include "support/testutil.h"

namespace {

// The log entry of a recorded start. It is written once per run, so counting it counts the starts.
const char kInProgress[] = "Update to baseline data Table for baseline id = BL1 passed with status "
                           "inventory_in_progress";

// A worker run with its own application root and temp base inside a
// temporary folder; the engine temp directory is <base>/fwr.
class WorkerRun : public testing::Test
{
protected:
    // Sets up a first run folder, so a test with a single run need not call newRun itself.
    void SetUp() override
    {
        fwrtest::ensureApp();
        ASSERT_TRUE(m_dir.isValid());
        newRun(QStringLiteral("run"));
    }
    // The pool is shared by the whole test program. Resetting it here, before m_dir is destroyed,
    // keeps later tests off a database file that is about to be deleted.
    void TearDown() override { CDBConnectionPool::getInstance()->reset(); }

    // Fresh folders (and database path) for one run, below the test's folder.
    void newRun(const QString &name)
    {
        // Without this the pool would still point at the database of the run before.
        CDBConnectionPool::getInstance()->reset();
        m_runDir = m_dir.filePath(name);
        m_root = m_runDir + QStringLiteral("/root");
        m_base = m_runDir + QStringLiteral("/tmpbase");
        // A failed ASSERT in a helper leaves only the helper; the calling test goes on, with the
        // failure recorded.
        ASSERT_TRUE(QDir().mkpath(m_root));
        ASSERT_TRUE(QDir().mkpath(m_base));
        m_db = m_runDir + QStringLiteral("/engine.db");
    }

    // A database with every table, as the worker itself creates them.
    void prepareDatabase()
    {
        // The pool stays on m_db afterwards, which is what the row helpers of baseline_rows.h work
        // on.
        CDBConnectionPool::getInstance()->setDatabase(m_db);
        ASSERT_TRUE(CHIntent::createTables());
    }

    // Starts the worker with the given arguments and waits for its result. The pool's connections
    // are closed but the pool is not reset, because tests read rows after the run without setting
    // the database again.
    fwrtest::ProcessResult run(const QStringList &args)
    {
        // Give the pool's connections back so the worker finds the file free.
        CDBConnectionPool::getInstance()->closeAllConnections();
        return fwrtest::runProcess(FWR_BLPROC_PATH, args,
                                   {QStringLiteral("FWR_ROOT=") + m_root,
                                    QStringLiteral("FWR_TEMP_BASE=") + m_base});
    }

    // Path below the engine temp directory: "engine.log" becomes <base>/fwr/engine.log.
    QString engineTmp(const QString &rel) const { return m_base + QStringLiteral("/fwr/") + rel; }
    QString fileText(const QString &rel) const
    {
        return QString::fromUtf8(fwrtest::readFile(engineTmp(rel)));
    }

    QTemporaryDir m_dir;
    QString m_runDir;
    QString m_root;
    QString m_base;
    QString m_db;
};

// Covers zero, one and two arguments; three are the least the worker accepts.
TEST_F(WorkerRun, TooFewArgumentsPrintUsageAndSetNothingUp)
{
    for (const QStringList &args : {QStringList{}, QStringList{"a.db"}, QStringList{"a.db", "1"}}) {
        const auto r = run(args);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 1);
        // Each text is followed by the line end the printing adds.
        const QString expected = QString("\nThe number of arguments passed is not sufficient.\n\n"
                                         "Usage: %1 <DB_File path> <Location_id> <Baseline_id> \n\n")
                                     .arg(FWR_BLPROC_PATH);
        EXPECT_EQ(QString::fromUtf8(r.out), expected);
        // The temp base is still empty, hidden entries included, so the arguments are checked
        // before the temp directory and the logs are made.
        EXPECT_TRUE(QDir(m_base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    }
}

// A location that is not "remote_only" (or no location row): the start is
// recorded and the process ends with status 0. Remote runs: remote_run_test.
TEST_F(WorkerRun, StartIsRecordedAndTheProcessEnds)
{
    struct Case {
        const char *type;          // null: the location has no row
        QStringList missing;
        // Expected task_criticality: 0 is eTaskNormal, 2 is eTaskWarning, which a baseline with a
        // missing component gets.
        qlonglong criticality;
    };
    const Case cases[] = {
        {"HTTP", {}, 0},
        {"file_share", {QStringLiteral("gone.rpm")}, 2},
        {nullptr, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type ? c.type : "no location row");
        // Each case has its own database, so the single task row expected below cannot come from
        // an earlier case.
        newRun(QString::fromLatin1(c.type ? c.type : "none"));
        prepareDatabase();
        fwrtest::BaselineRow baseline;
        // Only names: the files are not created, as this kind of run ends before it would need
        // them.
        baseline.compList = QStringList{QStringLiteral("a.rpm"), QStringLiteral("b.exe")};
        baseline.missing = c.missing;
        ASSERT_TRUE(fwrtest::saveBaselineRow(baseline));
        if (c.type) {
            fwrtest::LocationRow location;
            location.type = QString::fromLatin1(c.type);
            ASSERT_TRUE(fwrtest::saveLocationRow(location));
        }
        ASSERT_TRUE(fwrtest::saveStatusRow(QStringLiteral("LOC1/BL1"), QStringLiteral("queued")));

        // A fourth argument is ignored.
        const auto r = run({m_db, QStringLiteral("LOC1"), QStringLiteral("BL1"), QStringLiteral("extra")});
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();

        EXPECT_EQ(fwrtest::text(fwrtest::baselineRow(), "status"), "inventory_in_progress");
        // The start writes no command status.
        bool ok = false;
        // Still "queued", the value saved above, which shows that the worker left the row alone.
        const HSharedPtr status = CHIntent::findOne(QStringLiteral("CStatus"), &ok,
                                                    QStringLiteral("object_id"), QStringLiteral("LOC1/BL1"));
        EXPECT_EQ(fwrtest::text(status, "command_status"), "queued");

        const HIntentList tasks = fwrtest::taskRows();
        if (!c.type) {
            // The task row needs the location's session.
            EXPECT_TRUE(tasks.isEmpty());
        } else {
            // ASSERT and not EXPECT, because first() on an empty list is undefined.
            ASSERT_EQ(tasks.size(), 1);
            const HSharedPtr &task = tasks.first();
            // The text joins the baseline's name and its bundle_location "/srv/repo/demo", not the
            // location's own "/srv/repo".
            EXPECT_EQ(fwrtest::text(task, "task_resource"), "Demo baseline at /srv/repo/demo");
            EXPECT_EQ(fwrtest::text(task, "task_status"), "Inventory in progress.");
            EXPECT_EQ(fwrtest::text(task, "task_state"), "Inventory started.");
            EXPECT_EQ(fwrtest::text(task, "session_id"), "S-42");
            EXPECT_EQ(task->getLongLong(QStringLiteral("task_criticality"), &ok), c.criticality);
            // The pattern is a three-letter month, day and four-digit year, then the time, with
            // the milliseconds after a colon instead of a point.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z][a-z]{2}-\\d{2}-\\d{4} \\d{2}:\\d{2}:\\d{2}:\\d{3}$"))
                            .match(fwrtest::text(task, "task_datetime"))
                            .hasMatch())
                << fwrtest::text(task, "task_datetime").toStdString();
        }

        const QString baselineLog = fileText(QStringLiteral("baseline/baseline_app.log"));
        EXPECT_TRUE(baselineLog.startsWith(QStringLiteral("*****")));
        EXPECT_TRUE(baselineLog.contains(QStringLiteral("Baseline Application log")));
        EXPECT_TRUE(baselineLog.contains(QLatin1String(kInProgress)));
        // Holds for all three cases: neither a missing component nor an absent location row is
        // logged as an error.
        EXPECT_FALSE(baselineLog.contains(QStringLiteral("[ERROR]")));
        const QString dependencyLog = fileText(QStringLiteral("dependency.log"));
        EXPECT_TRUE(dependencyLog.contains(QStringLiteral("Master Dependency and Platform Dependency parsing Log")));
        EXPECT_TRUE(dependencyLog.contains(QStringLiteral("Populating master dependency structure")));
        EXPECT_TRUE(fileText(QStringLiteral("engine.log")).contains(QStringLiteral("Logger initialized")));
    }
}

// The task table has no unique key, so the database would accept a second row; the worker itself
// has to find the first one and update it.
TEST_F(WorkerRun, SecondRunUpdatesTheSameTaskRow)
{
    prepareDatabase();
    ASSERT_TRUE(fwrtest::saveBaselineRow(fwrtest::BaselineRow()));
    ASSERT_TRUE(fwrtest::saveLocationRow(fwrtest::LocationRow()));
    for (int i = 0; i < 2; ++i) {
        const auto r = run({m_db, QStringLiteral("LOC1"), QStringLiteral("BL1")});
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0);
    }
    EXPECT_EQ(fwrtest::taskRows().size(), 1);
    // Two entries in one file also show that the second run appends to the baseline log instead of
    // replacing it.
    EXPECT_EQ(fileText(QStringLiteral("baseline/baseline_app.log")).count(QLatin1String(kInProgress)), 2);
}

// The worker's own error path: "Database Initialization failed." and an
// ERROR naming the database file with SQLite's reason, exit status 0, and
// nothing after the table creation runs (no dependency log, no rows).
TEST_F(WorkerRun, DatabaseWithoutTablesEndsNamingTheFileAndWhy)
{
    struct Case {
        const char *name;
        // Builds the unusable path inside the run's folder and returns it, so it can only be
        // called after newRun.
        std::function<QString(const QString &)> make;   // folder -> database path
        const char *reason;
    };
    const Case cases[] = {
        {"file that is not a database",
         [](const QString &dir) {
             const QString p = dir + QStringLiteral("/garbage.db");
             // 4096 bytes of 'x' lack the header that a SQLite file starts with, so the file opens
             // but is refused when it is read, with code 26 (SQLITE_NOTADB). The other cases fail
             // on opening, with code 14 (SQLITE_CANTOPEN).
             fwrtest::writeFile(p, QByteArray(4096, 'x'));
             return p;
         },
         "file is not a database (SQLite result code 26)"},
        {"folder",
         [](const QString &dir) {
             const QString p = dir + QStringLiteral("/folder.db");
             QDir().mkpath(p);
             return p;
         },
         "unable to open database file (SQLite result code 14)"},
        {"file in a missing folder",
         [](const QString &dir) { return dir + QStringLiteral("/missing/engine.db"); },
         "unable to open database file (SQLite result code 14)"},
        {"file in a read-only folder",
         [](const QString &dir) {
             const QString ro = dir + QStringLiteral("/readonly");
             QDir().mkpath(ro);
             // Read and search rights without write: the folder can be entered, but no database
             // file can be created in it.
             QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
             return ro + QStringLiteral("/engine.db");
         },
         "unable to open database file (SQLite result code 14)"},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (QByteArray(c.name) == "file in a read-only folder" && ::geteuid() == 0)
            continue;   // the superuser writes into read-only folders
        // prepareDatabase is not called here, since making the tables is the worker's step under
        // test.
        newRun(QStringLiteral("case%1").arg(index++));
        const QString db = c.make(m_runDir);
        const auto r = run({db, QStringLiteral("LOC1"), QStringLiteral("BL1")});
        // Gives the write right back so that the temporary folder can be removed. It stands before
        // the ASSERT, which could leave the test early, and has no effect in cases without that
        // folder.
        QFile::setPermissions(m_runDir + QStringLiteral("/readonly"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        const QString log = fileText(QStringLiteral("baseline/baseline_app.log"));
        const QStringList errors = log.split(QLatin1Char('\n')).filter(QStringLiteral("[ERROR]"));
        // Exactly two errors are expected, and the at() calls below need both to exist.
        ASSERT_EQ(errors.size(), 2) << log.toStdString();
        EXPECT_TRUE(errors.at(0).contains(QStringLiteral("[blproc:")));
        EXPECT_TRUE(errors.at(0).endsWith(QStringLiteral(":: Database Initialization failed.")))
            << log.toStdString();
        // For the garbage file the entry ends with its full path, then "could not be made: file is
        // not a database (SQLite result code 26)".
        EXPECT_TRUE(errors.at(1).endsWith(
            QStringLiteral(":: The tables of the database %1 could not be made: %2")
                .arg(db, QLatin1String(c.reason))))
            << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("Update to baseline data")));
        EXPECT_FALSE(QFileInfo::exists(engineTmp(QStringLiteral("dependency.log"))));
    }
}

TEST_F(WorkerRun, RefusedTempFolderEndsTheRunWithoutWritingIntoTheSharedBase)
{
    // A shared base whose "fwr" is a planted link: start-up refuses it, and
    // the run must not fall back on writing into the shared base itself.
    const QString elsewhere = m_runDir + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // 01777 is the mode of a shared folder such as /tmp: everyone may write, and the sticky bit
    // lets only owners delete their entries.
    ASSERT_EQ(::chmod(QFile::encodeName(m_base).constData(), 01777), 0);
    // QFile::link takes the target first and the link's name second, so <base>/fwr points to
    // elsewhere.
    ASSERT_TRUE(QFile::link(elsewhere, m_base + QStringLiteral("/fwr")));

    const auto r = run({m_db, QStringLiteral("LOC1"), QStringLiteral("BL1")});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    // The message is looked for in the standard output, as there is no temp directory to hold a
    // log file.
    EXPECT_TRUE(QString::fromUtf8(r.out).contains(QStringLiteral("No engine temp directory")));
    EXPECT_FALSE(QFileInfo::exists(m_base + QStringLiteral("/baseline")));
    // Nothing was written through the link either.
    EXPECT_TRUE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    // The run ends before it opens the database, which would have created this file.
    EXPECT_FALSE(QFileInfo::exists(m_db));
}

// The worker makes its application root the current folder: a relative
// database path, FWR_ROOT and FWR_TEMP_BASE are the caller's, taken from the
// folder it was started in.
TEST_F(WorkerRun, RelativePathsAreTakenFromTheCallersFolder)
{
    // The paths as the caller types them, relative to m_runDir, where the worker is started.
    struct Case {
        const char *db, *root, *base;
    };
    // In the second case the folder "gone" does not exist, so the system could not open the path
    // as written. It has to be shortened as text first: "./gone/../engine.db" becomes "engine.db"
    // in the caller's folder. The trailing slashes check that the folder paths are tidied too.
    const Case cases[] = {
        {"engine.db", "root", "tmpbase"},
        {"./gone/../engine.db", "./root/", "tmpbase/"},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.db);
        newRun(QStringLiteral("relative%1").arg(index++));
        // The rows go in by the absolute path m_db; the worker finds them only if its relative
        // path leads to the same file.
        prepareDatabase();
        ASSERT_TRUE(fwrtest::saveBaselineRow(fwrtest::BaselineRow()));
        ASSERT_TRUE(fwrtest::saveLocationRow(fwrtest::LocationRow()));
        // The root's own settings are found: they turn debug entries on.
        ASSERT_TRUE(fwrtest::writeFile(m_root + QStringLiteral("/fwr.ini"), "[Engine]\nmode=debug\n"));
        // run() passes absolute folders and no start folder, so this test starts the process
        // itself and has to close the connections itself.
        CDBConnectionPool::getInstance()->closeAllConnections();
        const auto r = fwrtest::runProcess(
            FWR_BLPROC_PATH, {QString::fromLatin1(c.db), QStringLiteral("LOC1"), QStringLiteral("BL1")},
            {QStringLiteral("FWR_ROOT=") + QLatin1String(c.root),
             QStringLiteral("FWR_TEMP_BASE=") + QLatin1String(c.base)},
            m_runDir);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.out.constData();
        // The caller's database holds the start; nothing was made beside
        // the root, and the logs lie below the caller's temp base.
        EXPECT_EQ(fwrtest::text(fwrtest::baselineRow(), "status"), "inventory_in_progress");
        // A path taken from the root instead would have left an engine.db or a tmpbase folder
        // here.
        EXPECT_EQ(QDir(m_root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                      .join(QLatin1Char(' ')),
                  QStringLiteral("fwr.ini"));
        EXPECT_TRUE(fileText(QStringLiteral("baseline/baseline_app.log"))
                        .contains(QLatin1String(kInProgress)));
        const QString engineLog = fileText(QStringLiteral("engine.log"));
        // The worker logs the resolved path, so the expected one is resolved too; the two would
        // differ if the temporary folder lay behind a link.
        EXPECT_TRUE(engineLog.contains(QStringLiteral("Using %1 as temp directory")
                                           .arg(QFileInfo(m_base + QStringLiteral("/fwr")).canonicalFilePath())));
        // Debug entries show that the fwr.ini written above was read, and so that the relative
        // root was resolved correctly.
        EXPECT_TRUE(engineLog.contains(QStringLiteral("[DEBUG]"))) << engineLog.toStdString();
    }
}

// The database is usable here, so the blocked log folder is the only thing that can end the run
// early.
TEST_F(WorkerRun, BaselineLogFolderThatCannotBeCreatedEndsTheProcess)
{
    prepareDatabase();
    ASSERT_TRUE(fwrtest::saveBaselineRow(fwrtest::BaselineRow()));
    // A plain file where the folder should be.
    ASSERT_TRUE(fwrtest::writeFile(engineTmp(QStringLiteral("baseline")), "not a folder"));
    const auto r = run({m_db, QStringLiteral("LOC1"), QStringLiteral("BL1")});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0);
    // engine.log lies directly in the engine temp directory, not in the blocked folder, so it can
    // still take the message.
    EXPECT_TRUE(fileText(QStringLiteral("engine.log"))
                    .contains(QStringLiteral("Failed to the create the baseline log folder for ")
                              + engineTmp(QStringLiteral("baseline"))));
    // saveBaselineRow sets no status, so this is the row's initial value: the run ended before it
    // recorded a start.
    EXPECT_EQ(fwrtest::text(fwrtest::baselineRow(), "status"), "inventory_needed");
}

} // namespace
