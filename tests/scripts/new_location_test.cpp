// scripts/new-location.sh writes the rows of a folder of packages into a new
// and into an existing database, and the built worker inventories what they
// name: real packages (rpmbuild, dpkg-deb), a real database, the real tools.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include "engine/baseline/baselineobjectprocessor/processor_testenv.h"
#include "support/dbcheck.h"
#include "support/testutil.h"

namespace {

// A package name with a quote: the SQL of the script and the worker's shell
// lines must both take it.
const char kQuotedDeb[] = "o'zeph-deb_3.1-2_all.deb";
const char kRpm[] = "zephdrv-2.0-1.noarch.rpm";
const char kDecoy[] = "decoy-9-9.noarch.rpm";

fwrtest::ProcessResult newLocation(const QStringList &args, const QStringList &env = {})
{
    return fwrtest::runProcess(QStringLiteral("bash"),
                               QStringList{fwrtest::sourceDir() + QStringLiteral("/scripts/new-location.sh")}
                                   + args,
                               QStringList{QStringLiteral("BLPROC=" FWR_BLPROC_PATH)} + env);
}

// The rows of a query, one a line (sqlite3's list form).
QString query(const QString &db, const QString &sql)
{
    const auto r = fwrtest::runProcess(QStringLiteral("sqlite3"), {db, sql});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return QString::fromUtf8(r.out).trimmed();
}

// Every row of the three tables the script writes, as text.
QString inventoryRows(const QString &db)
{
    return query(db, QStringLiteral("SELECT * FROM CBaseLineData ORDER BY h_id_h_LONGLONG;"
                                    "SELECT * FROM CBaseLineLocationTable ORDER BY h_id_h_LONGLONG;"
                                    "SELECT * FROM CStatus ORDER BY h_id_h_LONGLONG;"));
}

class NewLocation : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const proctest::TestPackages &packages = proctest::testPackages();
        ASSERT_FALSE(packages.rpm.isEmpty() || packages.deb.isEmpty() || packages.decoy.isEmpty());
        ASSERT_TRUE(fwrtest::writeFile(path("mine/") + QLatin1String(kRpm), packages.rpm));
        ASSERT_TRUE(fwrtest::writeFile(path("mine/") + QLatin1String(kQuotedDeb), packages.deb));
        ASSERT_TRUE(fwrtest::writeFile(path("mine/notes.txt"), "not a package\n"));
        ASSERT_TRUE(QDir().mkpath(path("mine/below")));
        ASSERT_TRUE(fwrtest::writeFile(path("other/") + QLatin1String(kDecoy), packages.decoy));
    }
    // Names that are no UTF-8 stay where Qt's removal cannot name them.
    void TearDown() override { EXPECT_TRUE(fwrtest::removeTree(m_dir.path())); }
    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

    // The worker as the script's last line says, with its temp folder and
    // application folder in the test's folder.
    fwrtest::ProcessResult runWorker(const QString &db, const QString &location, const QString &baseline)
    {
        return fwrtest::runProcess(QStringLiteral(FWR_BLPROC_PATH), {db, location, baseline},
                                   {QStringLiteral("FWR_ROOT=") + path("root"),
                                    QStringLiteral("FWR_TEMP_BASE=") + path("tmp")});
    }

    QTemporaryDir m_dir;
};

// A new database in a folder that does not exist yet: every table, the three
// rows of the folder's packages, and the worker stores each package.
TEST_F(NewLocation, NewDatabase)
{
    const QString db = path("db/engine.db");
    const auto written = newLocation({db, path("mine")});
    ASSERT_EQ(written.exitCode, 0) << written.err.constData();
    EXPECT_TRUE(written.out.contains("FWR_TEMP_BASE='" + path("db/tmp").toUtf8() + "' '" FWR_BLPROC_PATH
                                     "' '" + db.toUtf8() + "' 'mine_LOC' 'mine_BL'"))
        << written.out.constData();
    EXPECT_TRUE(written.err.isEmpty()) << written.err.constData();

    EXPECT_EQ(query(db, QStringLiteral("SELECT bundle_location_h_STRING, status_h_STRING, "
                                       "comp_list_h_STRINGLIST FROM CBaseLineData WHERE "
                                       "bundle_id_h_STRING = 'mine_BL' AND location_id_h_STRING = 'mine_LOC'")),
              path("mine") + QStringLiteral("|inventory_needed|") + QLatin1String(kQuotedDeb)
                  + QStringLiteral("|$|") + QLatin1String(kRpm));
    const QString work = path("db/work-mine_LOC");
    EXPECT_EQ(query(db, QStringLiteral("SELECT location_type_h_STRING, working_location_h_STRING, "
                                       "sessionid_h_STRING FROM CBaseLineLocationTable WHERE "
                                       "locationid_h_STRING = 'mine_LOC'")),
              QStringLiteral("remote_only|") + work + QStringLiteral("|mine_LOC"));
    EXPECT_TRUE(QFileInfo(work).isDir());
    EXPECT_EQ(query(db, QStringLiteral("SELECT object_session_h_STRING, command_status_h_STRING FROM "
                                       "CStatus WHERE object_id_h_STRING = 'mine_LOC/mine_BL'")),
              QStringLiteral("mine_LOC|queued"));

    const auto run = runWorker(db, QStringLiteral("mine_LOC"), QStringLiteral("mine_BL"));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(query(db, QStringLiteral("SELECT status_h_STRING FROM CBaseLineData")),
              QStringLiteral("inventory_completed"));
    EXPECT_EQ(query(db, QStringLiteral("SELECT command_status_h_STRING, status_description_h_STRING "
                                       "FROM CStatus")),
              QStringLiteral("inventory_completed|2 components processed."));
    EXPECT_EQ(query(db, QStringLiteral("SELECT component_file_name_h_STRING FROM CComponent "
                                       "ORDER BY component_file_name_h_STRING")),
              QLatin1String(kQuotedDeb) + QLatin1Char('\n') + QLatin1String(kRpm));
    EXPECT_EQ(fwrtest::consistencyViolations(db), QString());
    // The run's folders are gone.
    EXPECT_EQ(QDir(work).entryList({QStringLiteral("mine_LOC_mine_BL*"), QStringLiteral("extract-*")},
                                   QDir::AllEntries | QDir::Hidden),
              QStringList());
}

// A second folder into the database of the first: its rows are added, the
// first location's rows are left as they are, and its run stores its package.
// Ids the database holds already are refused and change nothing; other ids
// come from LOCATION_ID and BASELINE_ID.
TEST_F(NewLocation, ExistingDatabase)
{
    const QString db = path("engine.db");
    ASSERT_EQ(newLocation({db, path("mine")}).exitCode, 0);
    ASSERT_EQ(runWorker(db, QStringLiteral("mine_LOC"), QStringLiteral("mine_BL")).exitCode, 0);
    const QString firstRows = inventoryRows(db);

    const auto second = newLocation({db, path("other"), path("other work")});
    ASSERT_EQ(second.exitCode, 0) << second.err.constData();
    EXPECT_EQ(query(db, QStringLiteral("SELECT working_location_h_STRING FROM CBaseLineLocationTable "
                                       "WHERE locationid_h_STRING = 'other_LOC'")),
              path("other work"));
    const auto run = runWorker(db, QStringLiteral("other_LOC"), QStringLiteral("other_BL"));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(query(db, QStringLiteral("SELECT status_h_STRING FROM CBaseLineData WHERE "
                                       "bundle_id_h_STRING = 'other_BL'")),
              QStringLiteral("inventory_completed"));
    EXPECT_EQ(query(db, QStringLiteral("SELECT count(*) FROM CComponent WHERE "
                                       "component_file_name_h_STRING = '%1'")
                            .arg(QLatin1String(kDecoy))),
              QStringLiteral("1"));
    // The first location's rows are those its own run left.
    const QString mineOnly = QStringLiteral(
        "SELECT * FROM CBaseLineData WHERE location_id_h_STRING = 'mine_LOC';"
        "SELECT * FROM CBaseLineLocationTable WHERE locationid_h_STRING = 'mine_LOC';"
        "SELECT * FROM CStatus WHERE object_id_h_STRING = 'mine_LOC/mine_BL';");
    EXPECT_EQ(query(db, mineOnly), firstRows);

    const QString before = inventoryRows(db);
    const auto again = newLocation({db, path("mine")});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains("mine_LOC is in")) << again.err.constData();
    EXPECT_EQ(inventoryRows(db), before);
    const auto named = newLocation({db, path("mine")},
                                   {QStringLiteral("LOCATION_ID=mine2"), QStringLiteral("BASELINE_ID=b'2")});
    ASSERT_EQ(named.exitCode, 0) << named.err.constData();
    EXPECT_EQ(query(db, QStringLiteral("SELECT * FROM CBaseLineData WHERE location_id_h_STRING <> 'mine2';"
                                       "SELECT * FROM CBaseLineLocationTable WHERE locationid_h_STRING <> 'mine2';"
                                       "SELECT * FROM CStatus WHERE object_id_h_STRING <> 'mine2/b''2';")),
              before);
    EXPECT_EQ(query(db, QStringLiteral("SELECT command_status_h_STRING FROM CStatus WHERE "
                                       "object_id_h_STRING = 'mine2/b''2'")),
              QStringLiteral("queued"));
}

// What the worker would refuse is left out of the baseline, each file with a
// line on standard error that says why; a link to a package of the folder
// itself is kept. The printed command, run as printed, inventories what is
// kept without an ERROR and logs into the temp base it names.
TEST_F(NewLocation, LeavesOutWhatTheWorkerRefuses)
{
    const proctest::TestPackages &packages = proctest::testPackages();
    const QString mine = path("mine/");
    ASSERT_TRUE(fwrtest::writeFile(mine + QStringLiteral("below/decoy.rpm"), packages.decoy));
    ASSERT_TRUE(QFile::link(QStringLiteral("below/decoy.rpm"), mine + QStringLiteral("linked.rpm")));
    ASSERT_TRUE(QFile::link(path("other/") + QLatin1String(kDecoy), mine + QStringLiteral("out.rpm")));
    ASSERT_TRUE(QFile::link(QStringLiteral("below/gone.deb"), mine + QStringLiteral("dangling.deb")));
    ASSERT_TRUE(fwrtest::writeFile(mine + QStringLiteral("empty.deb"), ""));
    ASSERT_TRUE(fwrtest::writeFile(mine + QStringLiteral("text.rpm"), "not a package\n"));
    ASSERT_TRUE(fwrtest::writeFile(mine + QStringLiteral("text.deb"), "Package: text\n"));
    ASSERT_TRUE(fwrtest::writeFile(mine + QStringLiteral("plain.deb"), "!<arch>\ncontrol.tar.gz  "));
    ASSERT_TRUE(fwrtest::writeFile(mine + QStringLiteral("X.RPM"), packages.rpm));
    ASSERT_TRUE(fwrtest::writeFile(mine + QStringLiteral("FTPtool-1-1.noarch.rpm"), packages.rpm));
    ASSERT_TRUE(fwrtest::writeFile(mine + QStringLiteral("setup.exe"), "MZ\n"));
    ASSERT_EQ(fwrtest::runProcess(QStringLiteral("mkfifo"), {mine + QStringLiteral("fifo.deb")}).exitCode, 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("below"), mine + QStringLiteral("folder.deb")));
    ASSERT_TRUE(QFile::link(path("other"), mine + QStringLiteral("outfolder.deb")));
    ASSERT_TRUE(fwrtest::writeFile(mine + QStringLiteral("a|$|b.deb"), packages.deb));
    // A Latin-1 name: raw bytes, which a QString path would not keep.
    const QByteArray latin1Name("caf\xe9_1.0_all.deb");
    {
        const int fd = ::open((QFile::encodeName(mine) + latin1Name).constData(),
                              O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, packages.deb.constData(), size_t(packages.deb.size())),
                  packages.deb.size());
        ::close(fd);
    }

    const QString db = path("db/engine.db");
    const auto written = newLocation({db, path("mine")}, {QStringLiteral("FWR_TEMP_BASE=") + path("logs")});
    ASSERT_EQ(written.exitCode, 0) << written.err.constData();
    const struct {
        const char *file;
        const char *why;
    } leftOut[] = {
        {"FTPtool-1-1.noarch.rpm", "the worker takes no .rpm whose name starts with FTP for a component"},
        {"X.RPM", "the worker takes .rpm in lower case only"},
        {"a|$|b.deb", "its name holds the list separator |$| (rename it)"},
        {"caf\xe9_1.0_all.deb", "its name is not UTF-8, in which the worker names files (rename it)"},
        {"dangling.deb", "a symbolic link to no regular file"},
        {"empty.deb", "empty"},
        {"fifo.deb", "not a regular file"},
        {"folder.deb", "a symbolic link to a folder (the worker reads regular files only)"},
        {"out.rpm", "a symbolic link to a file outside the folder (the worker follows no link out of it; "
                    "copy the file in)"},
        {"outfolder.deb", "a symbolic link to a folder (the worker reads regular files only)"},
        {"plain.deb", "not a DEB package (its first member is not debian-binary)"},
        {"setup.exe", "the worker takes .exe, .zip and .fpexe files only when their names start with cp"},
        {"text.deb", "not a DEB package (it is no ar archive)"},
        {"text.rpm", "not an RPM package (it has no RPM lead)"},
    };
    QStringList expected;
    for (const auto &l : leftOut)
        expected << QString::fromUtf8("new-location: left out '" + QByteArray(l.file) + "': " + l.why);
    EXPECT_EQ(QString::fromUtf8(written.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
    EXPECT_TRUE(written.out.contains("(3 packages of " + path("mine").toUtf8() + "; 14 left out, see above)"))
        << written.out.constData();
    EXPECT_EQ(query(db, QStringLiteral("SELECT comp_list_h_STRINGLIST FROM CBaseLineData")),
              QStringLiteral("linked.rpm|$|") + QLatin1String(kQuotedDeb) + QStringLiteral("|$|")
                  + QLatin1String(kRpm));

    // The command as printed, through the shell.
    const QString command = QString::fromUtf8(written.out).trimmed().split(QLatin1Char('\n')).last().trimmed();
    ASSERT_TRUE(command.startsWith(QStringLiteral("FWR_TEMP_BASE="))) << command.toStdString();
    const auto run = fwrtest::runProcess(QStringLiteral("bash"), {QStringLiteral("-c"), command},
                                         {QStringLiteral("FWR_ROOT=") + path("root")});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(query(db, QStringLiteral("SELECT command_status_h_STRING, status_description_h_STRING "
                                       "FROM CStatus")),
              QStringLiteral("inventory_completed|3 components processed."));
    const QString log = QString::fromUtf8(fwrtest::readFile(path("logs/fwr/baseline/baseline_app.log")));
    EXPECT_TRUE(log.contains(QStringLiteral("linked.rpm"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("[ERROR]"))) << log.toStdString();
    EXPECT_EQ(query(db, QStringLiteral("SELECT count(*) FROM CComponent")), QStringLiteral("3"));
}

// "default" as the working folder is the worker's word for the engine temp
// folder: the row holds it as it is, no folder of that name is made where
// the script runs, and the run uses the engine temp folder. One package is
// told as one.
TEST_F(NewLocation, DefaultWorkingFolderAndOnePackage)
{
    ASSERT_TRUE(QDir().mkpath(path("cwd")));
    const QString db = path("db/engine.db");
    const auto written = fwrtest::runProcess(
        QStringLiteral("bash"),
        {fwrtest::sourceDir() + QStringLiteral("/scripts/new-location.sh"), db, path("other"),
         QStringLiteral("Default")},
        {QStringLiteral("BLPROC=" FWR_BLPROC_PATH), QStringLiteral("FWR_TEMP_BASE=") + path("tmp")},
        path("cwd"));
    ASSERT_EQ(written.exitCode, 0) << written.err.constData();
    EXPECT_TRUE(written.out.contains("(1 package of " + path("other").toUtf8() + ") into "))
        << written.out.constData();
    EXPECT_TRUE(written.out.contains("working folder: the engine temp folder, " + path("tmp").toUtf8()
                                     + "/fwr."))
        << written.out.constData();
    EXPECT_EQ(QDir(path("cwd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
    EXPECT_EQ(query(db, QStringLiteral("SELECT working_location_h_STRING FROM CBaseLineLocationTable")),
              QStringLiteral("Default"));
    const auto run = runWorker(db, QStringLiteral("other_LOC"), QStringLiteral("other_BL"));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(query(db, QStringLiteral("SELECT command_status_h_STRING, status_description_h_STRING "
                                       "FROM CStatus")),
              QStringLiteral("inventory_completed|1 components processed."));
    EXPECT_EQ(QDir(path("cwd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList());
}

// What the script refuses, before it writes anything.
TEST_F(NewLocation, Refusals)
{
    ASSERT_TRUE(QDir().mkpath(path("empty")));
    ASSERT_TRUE(fwrtest::writeFile(path("separator/a|$|b.deb"), proctest::testPackages().deb));
    const struct {
        QStringList args;
        QStringList env;
        const char *message;
    } cases[] = {
        {{path("db/engine.db"), path("missing")}, {}, "no folder"},
        {{path("db/engine.db"), path("empty")}, {}, "no packages"},
        {{path("db/engine.db"), path("separator")}, {}, "no packages"},
        {{path("db/engine.db"), path("mine")}, {QStringLiteral("LOCATION_ID=a/b")}, "plain file name"},
        {{path("db/engine.db")}, {}, "usage"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        const auto r = newLocation(c.args, c.env);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.constData();
        EXPECT_FALSE(QFileInfo::exists(path("db/engine.db")));
    }
}

} // namespace
