// What the worker leaves in the database file when it ends: every connection
// closed, so that the file alone (copied without its write-ahead log and its
// index) holds every row, after a completed run and after a failed one. The
// built program on a real database, packages built with rpmbuild and
// dpkg-deb. (Stopped runs: scripts/stop-test.sh.)
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "blproc/baseline_rows.h"
#include "common/hintent/dbconnectionpool.h"
#include "engine/baseline/baselineobjectprocessor/processor_testenv.h"
#include "support/testutil.h"

namespace {

const char kRpm[] = "zephdrv-2.0-1.noarch.rpm";
const char kDeb[] = "zeph-deb_3.1-2_all.deb";

// The number of rows of every table of the database file, read through a
// connection of this test's own (not the pool's).
QMap<QString, qint64> tableCounts(const QString &path)
{
    QMap<QString, qint64> counts;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return counts;
    }
    QStringList tables;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const QString &table : qAsConst(tables)) {
        const QByteArray sql = "SELECT count(*) FROM \"" + table.toUtf8() + "\"";
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        counts.insert(table, st && sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return counts;
}

class DatabaseAtExit : public testing::Test
{
protected:
    void SetUp() override
    {
        fwrtest::ensureApp();
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.filePath(QStringLiteral("root"));
        m_base = m_dir.filePath(QStringLiteral("tmpbase"));
        m_bundle = m_dir.filePath(QStringLiteral("repo/demo"));
        m_work = m_dir.filePath(QStringLiteral("work"));
        ASSERT_TRUE(QDir().mkpath(m_root) && QDir().mkpath(m_base) && QDir().mkpath(m_bundle)
                    && QDir().mkpath(m_work));
        const proctest::TestPackages &p = proctest::testPackages();
        ASSERT_TRUE(fwrtest::writeFile(m_bundle + QLatin1Char('/') + kRpm, p.rpm));
        ASSERT_TRUE(fwrtest::writeFile(m_bundle + QLatin1Char('/') + kDeb, p.deb));
        // A manifest: the package batches run and store capability rows.
        QByteArray meta = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<meta version=\"1.0\">\n";
        for (const char *file : {kRpm, kDeb})
            meta += QStringLiteral("  <product id=\"P-%1\">\n    <product_version>\n"
                                   "      <id product=\"P-%1\" version=\"1.0\"/>\n"
                                   "      <name><name_xlate lang=\"en\">%1</name_xlate></name>\n"
                                   "      <version value=\"1.0\" revision=\"A\" type_of_change=\"1\"/>\n"
                                   "      <files><file version=\"1.0\" release=\"1\"><name>%1</name>"
                                   "</file></files>\n"
                                   "    </product_version>\n  </product>\n")
                        .arg(QLatin1String(file))
                        .toUtf8();
        meta += "</meta>\n";
        ASSERT_TRUE(fwrtest::writeFile(m_work + QStringLiteral("/meta-ja.xml"), meta));
        m_db = m_dir.filePath(QStringLiteral("engine.db"));
    }
    void TearDown() override { CDBConnectionPool::getInstance()->reset(); }

    // The database with every table and the baseline's rows, its working
    // location given; then no connection of this process is left on it.
    void prepare(const QString &working)
    {
        CDBConnectionPool *pool = CDBConnectionPool::getInstance();
        pool->reset();
        pool->setDatabase(m_db);
        ASSERT_TRUE(CHIntent::createTables());
        ASSERT_TRUE(fwrtest::saveRemoteOnlyRows(m_bundle, working, {kRpm, kDeb}));
        pool->reset();
    }

    fwrtest::ProcessResult run()
    {
        return fwrtest::runProcess(FWR_BLPROC_PATH, {m_db, QStringLiteral("LOC1"), QStringLiteral("BL1")},
                                   {QStringLiteral("FWR_ROOT=") + m_root,
                                    QStringLiteral("FWR_TEMP_BASE=") + m_base});
    }

    // The run's write-ahead log is gone (its last connection checkpointed
    // it), and a copy of the database file alone holds what the database
    // holds; the counts of the copy.
    QMap<QString, qint64> checkFileAloneHoldsEveryRow()
    {
        EXPECT_FALSE(QFileInfo(m_db + QStringLiteral("-wal")).size() > 0)
            << "the worker left a write-ahead log";
        const QString copy = m_dir.filePath(QStringLiteral("copy/engine.db"));
        QDir().mkpath(QFileInfo(copy).path());
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(m_db, copy));
        const QMap<QString, qint64> alone = tableCounts(copy);
        EXPECT_EQ(alone, tableCounts(m_db));
        return alone;
    }

    static QString baselineStatus(const QString &db)
    {
        CDBConnectionPool::getInstance()->setDatabase(db);
        const QString status = fwrtest::text(fwrtest::baselineRow(), "status");
        CDBConnectionPool::getInstance()->reset();
        return status;
    }

    QTemporaryDir m_dir;
    QString m_root, m_base, m_bundle, m_work, m_db;
};

TEST_F(DatabaseAtExit, ACompletedRunLeavesEveryRowInTheFileAlone)
{
    prepare(m_work);
    const auto r = run();
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.out.constData() << r.err.constData();
    const QMap<QString, qint64> alone = checkFileAloneHoldsEveryRow();
    EXPECT_GT(alone.value(QStringLiteral("CComponent")), 0);
    EXPECT_GT(alone.value(QStringLiteral("CRPMProvides")), 0);
    EXPECT_GT(alone.value(QStringLiteral("CRPMPrereq")), 0);
    EXPECT_EQ(baselineStatus(m_dir.filePath(QStringLiteral("copy/engine.db"))),
              QStringLiteral("inventory_completed"));
}

// A working location that cannot be made: the run fails, and its end (the
// failed status) is in the file alone.
TEST_F(DatabaseAtExit, AFailedRunLeavesItsEndInTheFileAlone)
{
    ASSERT_TRUE(fwrtest::writeFile(m_dir.filePath(QStringLiteral("afile")), "x\n"));
    prepare(m_dir.filePath(QStringLiteral("afile/work")));
    const auto r = run();
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.out.constData() << r.err.constData();
    const QMap<QString, qint64> alone = checkFileAloneHoldsEveryRow();
    EXPECT_EQ(alone.value(QStringLiteral("CBaseLineData")), 1);
    EXPECT_EQ(baselineStatus(m_dir.filePath(QStringLiteral("copy/engine.db"))),
              QStringLiteral("inventory_Failed"));
}

} // namespace
