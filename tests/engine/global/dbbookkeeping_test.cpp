// Baseline and node bookkeeping on the baseline database, and the set-up of
// the engine database file.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <unistd.h>

#include "common/hintent/dbconnectionpool.h"
#include "common/hintent/hintent.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "support/recordbuild.h"
#include "support/templogger.h"
#include "support/testutil.h"

namespace {

const char *kWorkerEnv = "FWR_BOOKKEEPING_WORKER";   // "<database path>|<tag>|<start file>"
const int kEntriesPerWorker = 60;

using fwrtest::makeRecord;
using fwrtest::recordText;
using fwrtest::saveRecord;

QStringList list(const HSharedPtr &r, const char *name)
{
    bool ok = false;
    return r ? r->getStringList(QString::fromLatin1(name), &ok) : QStringList{"<null>"};
}

HSharedPtr baseline(const QString &id = "BL1", const QString &location = "7")
{
    bool ok = false;
    return CHIntent::findOne("CBaseLineData", &ok, QStringList{"location_id", "bundle_id"},
                             QStringList{location, id});
}

void saveNode(const char *baselines, int phase, const char *state)
{
    HSharedPtr n = makeRecord("CNodeData", {{"baselines", baselines}, {"node_state", state}});
    n->setInt("node_phase", phase);
    saveRecord(n);
}

class Bookkeeping : public fwrtest::LoggedTest
{
protected:
    void SetUp() override
    {
        CDBConnectionPool::getInstance()->reset();
        m_db = tmpPath(QStringLiteral("engine.db"));
        CDBConnectionPool::getInstance()->setDatabase(m_db);
        ASSERT_TRUE(CHIntent::createTables());
        for (const char *id : {"BL1", "BL10", "BP_PREREQ_1"})
            saveRecord(makeRecord("CBaseLineData", {{"bundle_id", id}, {"location_id", "7"}}));
    }
    void TearDown() override { CDBConnectionPool::getInstance()->reset(); }

    QString m_db;
};

TEST_F(Bookkeeping, ActiveNodesAreCountedByWholeBaselineEntries)
{
    saveNode("BL1", 5, "INVENTORY");
    saveNode("BL10", 6, "INSTALL");
    saveNode("BL2, BL1;BL3", 7, "SCHEDULED");
    saveNode("BL1", 5, "install");
    saveNode("BL1", 4, "INVENTORY");
    saveNode("BL1", 8, "ANALYSIS");
    saveNode("XBL1", 6, "INSTALLHOLD");
    struct Case { const char *id; int count; } cases[] = {
        {"BL1", 2}, {"BL10", 1}, {"BL", 0}, {"BL3", 1}, {"%", 0}, {"BL_", 0}, {"", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(CGlobal::countNodesUsingBaseline(c.id), c.count) << c.id;
}

TEST_F(Bookkeeping, InvalidSignatureTakesTheComponentOutOfTheBaseline)
{
    HSharedPtr b = baseline();
    b->setStringList("comp_list", {"cp001.rpm", "cp002.rpm", "cp001.rpm"});
    b->setStringList("invalid_signature_list", {"cp001.rpm"});
    b->setStringList("missing_sigfile_list", {"cp001.rpm", "x.rpm", "x.rpm"});
    saveRecord(b);
    for (const char *component : {"cp001", "cp002"})
        saveRecord(makeRecord("CBaseLineComponentXRef",
                    {{"bundle_id", "BL1"}, {"location_id", "7"}, {"component_id", component}}));
    saveNode("BL1", 5, "INVENTORY");   // one active node does not hold the update back

    CGlobal::updateBaselineForInvalidSignature("cp001.rpm", "BL1", "7");

    bool ok = false;
    EXPECT_FALSE(CHIntent::exists("CBaseLineComponentXRef", &ok, QStringList{"component_id"},
                                  QStringList{"cp001"}));
    EXPECT_TRUE(CHIntent::exists("CBaseLineComponentXRef", &ok, QStringList{"component_id"},
                                 QStringList{"cp002"}));
    b = baseline();
    EXPECT_EQ(list(b, "comp_list"), (QStringList{"cp002.rpm", "cp001.rpm"}));
    EXPECT_EQ(b->getInt("total_no_of_component", &ok), 2);
    EXPECT_EQ(list(b, "invalid_signature_list"), QStringList{"cp001.rpm"});
    EXPECT_EQ(list(b, "missing_sigfile_list"), QStringList{"x.rpm"});
    EXPECT_TRUE(log().contains("Update Baseline Database for Invalid Signature Component"));

    // A second active node: nothing changes.
    saveNode("BL1", 6, "ANALYSIS");
    CGlobal::updateBaselineForInvalidSignature("cp002.rpm", "BL1", "7");
    EXPECT_EQ(list(baseline(), "comp_list"), (QStringList{"cp002.rpm", "cp001.rpm"}));
    EXPECT_TRUE(log().contains("Baseline actively used by other nodes, no update performed in DB"));
}

QList<HSharedPtr> tasks()
{
    bool ok = false;
    return CHIntent::findBy("CTasks", &ok, "task_resource", "BL1");
}

TEST_F(Bookkeeping, MissingComponentWritesTheChildTheListAndATask)
{
    HSharedPtr status = makeRecord("CStatus", {{"object_id", "7/BL1"}, {"object_session", "sess"},
                                           {"command_name", "inventory"}});
    saveRecord(status);

    CGlobal::addMissingComponent("repo/x/cp002.rpm", "not found", 5, status);
    bool ok = false;
    HSharedPtr stored = CHIntent::findOne("CStatus", &ok, "object_id", "7/BL1");
    ASSERT_TRUE(stored);
    HIntentList children = stored->getHIntentList("missing_components_list", &ok);
    ASSERT_EQ(children.size(), 1);
    EXPECT_EQ(recordText(children[0], "missing_component_name"), "repo/x/cp002.rpm");
    EXPECT_EQ(recordText(children[0], "component_id"), "cp002.rpm");
    EXPECT_EQ(children[0]->getInt("errorcode", &ok), 5);
    EXPECT_EQ(list(baseline(), "missing_component_list"), QStringList{"cp002.rpm"});
    ASSERT_EQ(tasks().size(), 1);
    const HSharedPtr task = tasks().first();
    EXPECT_EQ(recordText(task, "task_status"), "Downloading failed for component cp002.rpm");
    EXPECT_EQ(recordText(task, "task_state"), "Download failed");
    EXPECT_EQ(recordText(task, "session_id"), "sess");
    EXPECT_EQ(task->getInt("task_criticality", &ok), 2);
    EXPECT_TRUE(QRegularExpression("^[A-Z][a-z]{2}-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d:\\d{3} [ap]m$",
                                   QRegularExpression::CaseInsensitiveOption)
                    .match(recordText(task, "task_datetime"))
                    .hasMatch())
        << recordText(task, "task_datetime").toStdString();

    // The same path again: only the code changes, and another task is posted.
    CGlobal::addMissingComponent("repo/x/cp002.rpm", "other text", 6, status);
    // Another case of the path: the same child, but a second list entry.
    CGlobal::addMissingComponent("REPO/X/CP002.RPM", "other text", 6, status);
    stored = CHIntent::findOne("CStatus", &ok, "object_id", "7/BL1");
    children = stored->getHIntentList("missing_components_list", &ok);
    ASSERT_EQ(children.size(), 1);
    EXPECT_EQ(children[0]->getInt("errorcode", &ok), 6);
    EXPECT_EQ(recordText(children[0], "error_message"), "not found");
    EXPECT_EQ(list(baseline(), "missing_component_list"), (QStringList{"cp002.rpm", "CP002.RPM"}));
    EXPECT_EQ(tasks().size(), 3);

    // Without a session, or without a baseline part: no task.
    HSharedPtr quiet = makeRecord("CStatus", {{"object_id", "7/BL10"}, {"command_name", "q"}});
    saveRecord(quiet);
    CGlobal::addMissingComponent("a.rpm", "m", 1, quiet);
    EXPECT_EQ(list(baseline("BL10"), "missing_component_list"), QStringList{"a.rpm"});
    HSharedPtr bare = makeRecord("CStatus", {{"object_id", "7"}, {"object_session", "sess"},
                                         {"command_name", "b"}});
    saveRecord(bare);
    CGlobal::addMissingComponent("b.rpm", "m", 1, bare);
    EXPECT_EQ(CHIntent::count("CTasks"), 3);
    CGlobal::addMissingComponent("c.rpm", "m", 1, HSharedPtr());
}

// One of the writers of the test below, in a process of its own.
TEST(BookkeepingWorker, UpdatesTheBaselineLists)
{
    const QStringList args = qEnvironmentVariable(kWorkerEnv).split('|');
    if (args.size() != 3)
        GTEST_SKIP() << "run by ConcurrentWritersLoseNothing only";
    CDBConnectionPool::getInstance()->setDatabase(args[0]);
    const QString tag = args[1];
    HSharedPtr status = makeRecord("CStatus", {{"object_id", "7/BL1"}, {"command_name", tag}});
    saveRecord(status);
    // Both writers start together.
    for (int waited = 0; !QFileInfo::exists(args[2]) && waited < 60000; waited += 5)
        usleep(5000);
    for (int i = 0; i < kEntriesPerWorker; ++i) {
        const QString name = QStringLiteral("%1-%2.rpm").arg(tag).arg(i);
        CGlobal::addMissingComponent("repo/" + name, "m", 1, status);
        CGlobal::updateBaselineForInvalidSignature(name, "BL1", "7");
    }
}

TEST_F(Bookkeeping, ConcurrentWritersLoseNothing)
{
    QStringList all;
    for (const char *tag : {"a", "b"})
        for (int i = 0; i < kEntriesPerWorker; ++i)
            all << QStringLiteral("%1-%2.rpm").arg(QLatin1String(tag)).arg(i);
    HSharedPtr b = baseline();
    b->setStringList("comp_list", all + QStringList{"kept.rpm"});
    saveRecord(b);
    CDBConnectionPool::getInstance()->closeAllConnections();

    QList<QProcess *> workers;
    for (const char *tag : {"a", "b"}) {
        auto *p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kWorkerEnv, m_db + "|" + tag + "|" + tmpPath("go"));
        p->setProcessEnvironment(env);
        p->start(QFile::symLinkTarget("/proc/self/exe"),
                 {"--gtest_filter=BookkeepingWorker.UpdatesTheBaselineLists"});
        workers << p;
    }
    for (QProcess *p : workers)
        EXPECT_TRUE(p->waitForStarted());
    usleep(300000);
    ASSERT_TRUE(fwrtest::writeFile(tmpPath("go"), ""));
    for (QProcess *p : workers) {
        EXPECT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
        delete p;
    }

    b = baseline();
    QStringList missing = list(b, "missing_component_list");
    QStringList invalid = list(b, "invalid_signature_list");
    missing.sort();
    invalid.sort();
    QStringList expected = all;
    expected.sort();
    EXPECT_EQ(missing.join(' ').toStdString(), expected.join(' ').toStdString());
    EXPECT_EQ(invalid.join(' ').toStdString(), expected.join(' ').toStdString());
    EXPECT_EQ(list(b, "comp_list").join(' ').toStdString(), "kept.rpm");
    bool ok = false;
    EXPECT_EQ(b->getInt("total_no_of_component", &ok), 1);
}

// ---- database folder and set-up -------------------------------------------

class DatabaseSetup : public fwrtest::LoggedTest
{
protected:
    void SetUp() override
    {
        CDBConnectionPool::getInstance()->reset();
        m_tmpDir = CGlobal::g_engineTmpDir;
        m_dbDir = CGlobal::g_databaseDir;
        m_version = CGlobal::g_zephfwrVersion;
        CGlobal::g_engineTmpDir = QDir(tmpPath("fwr"));
        ASSERT_TRUE(QDir().mkpath(tmpPath("fwr")));
        CGlobal::g_zephfwrVersion = "12.4.0.0";
        m_folder = tmpPath("fwr/12_4_0_20");
    }
    void TearDown() override
    {
        QFile::setPermissions(m_folder + "/fwr.pdb", QFile::ReadOwner | QFile::WriteOwner);
        CDBConnectionPool::getInstance()->reset();
        CGlobal::g_engineTmpDir = m_tmpDir;
        CGlobal::g_databaseDir = m_dbDir;
        CGlobal::g_zephfwrVersion = m_version;
    }

    QDir m_tmpDir, m_dbDir;
    QString m_version, m_folder;
};

TEST_F(DatabaseSetup, FolderNameAndFileTest)
{
    struct Case { const char *version, *folder; } cases[] = {
        {"12.4.0.0", "12_4_0_20"}, {"12.4.1.7", "12_4_1_20"}};
    for (const Case &c : cases) {
        CGlobal::g_zephfwrVersion = c.version;
        EXPECT_EQ(CGlobal::databaseVersionFolderName(), c.folder);
    }
    CGlobal::g_zephfwrVersion = "12.4.0.0";
    CGlobal::setDatabaseDir();
    EXPECT_EQ(CGlobal::g_databaseDir.absolutePath(), m_folder);
    EXPECT_FALSE(QFileInfo::exists(m_folder));
    EXPECT_FALSE(CGlobal::databaseFileExists());
    ASSERT_TRUE(fwrtest::writeFile(m_folder + "/fwr.pdb", ""));
    EXPECT_TRUE(CGlobal::databaseFileExists());
}

TEST_F(DatabaseSetup, FirstStartCreatesFolderFileAndTables)
{
    CGlobal::initDatabase();
    EXPECT_EQ(CGlobal::g_databaseDir.absolutePath(), m_folder);
    EXPECT_TRUE(QFileInfo::exists(m_folder + "/fwr.pdb"));
    EXPECT_EQ(CDBConnectionPool::getInstance()->databasePath(), m_folder + "/fwr.pdb");
    EXPECT_TRUE(QFileInfo::exists(tmpPath("fwr/database.log")));
    saveRecord(makeRecord("CBaseLineData", {{"bundle_id", "BL1"}, {"location_id", "7"}}));
    EXPECT_TRUE(baseline());
    EXPECT_FALSE(log().contains("[ERROR]")) << log().toStdString();
}

TEST_F(DatabaseSetup, AFileWhereTheFolderShouldBeChangesNothing)
{
    ASSERT_TRUE(fwrtest::writeFile(m_folder, "not a folder"));
    CGlobal::g_databaseDir = QDir(tmpPath("elsewhere"));
    CGlobal::initDatabase();
    EXPECT_TRUE(log().contains("Failed to the create the database version folder for 12_4_0_20"))
        << log().toStdString();
    EXPECT_FALSE(log().contains(tmpPath("fwr/12_4_0_20 "))) ;
    EXPECT_EQ(CGlobal::g_databaseDir.absolutePath(), tmpPath("elsewhere"));
    EXPECT_EQ(CDBConnectionPool::getInstance()->databasePath(), "");
}

TEST_F(DatabaseSetup, ADatabaseWithoutOwnerPermissionsFailsWithoutLosingCommits)
{
    // A database in use: a committed row still in the write-ahead log, the
    // connection open in the pool.
    const QString file = m_folder + "/fwr.pdb";
    ASSERT_TRUE(QDir().mkpath(m_folder));
    CDBConnectionPool::getInstance()->setDatabase(file);
    ASSERT_TRUE(CHIntent::createTables());
    saveRecord(makeRecord("CBaseLineData", {{"bundle_id", "BL1"}, {"location_id", "7"}}));
    ASSERT_TRUE(QFileInfo::exists(file + "-wal"));
    ASSERT_TRUE(QFile::setPermissions(file, QFile::Permissions()));

    CGlobal::initDatabase();

    const QString text = log();
    const int error = text.indexOf("[ERROR]");
    ASSERT_GE(error, 0) << text.toStdString();
    EXPECT_TRUE(text.mid(error).startsWith("[ERROR]")
                && text.indexOf("Database doesn't have the required permissions.", error) > error);
    // The lines after the first of an entry go on with the continuation mark.
    const QString more = QStringLiteral("\n") + CLoggerPrivate::kContinuation;
    EXPECT_GT(text.indexOf("Please try the following steps to get around the problem." + more
                           + "1.Run cleancache and retry launching FWR." + more
                           + "2.Ensure the database file/debug directory has write permissions." + more
                           + "3.Re-extract the VFP ISO/FWR zip."),
              error);
    EXPECT_FALSE(QFileInfo::exists(file + "-wal"));
    EXPECT_FALSE(QFileInfo::exists(file + "-shm"));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(CDBConnectionPool::getInstance()->databasePath(), file);

    // Nothing committed was lost.
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
    CDBConnectionPool::getInstance()->reset();
    CDBConnectionPool::getInstance()->setDatabase(file);
    EXPECT_TRUE(baseline());
}

} // namespace
