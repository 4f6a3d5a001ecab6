// The worker binary is linked like the tests: every table class is known to
// it, including classes that nothing refers to except the static
// registration object in their own source file.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "common/hintent/dbconnectionpool.h"
#include "common/hintent/hintent.h"
#include "support/testutil.h"

namespace {

// Names of the tables of a database file, sorted.
QStringList tableNames(const QString &path)
{
    QStringList names;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table' AND name "
                                   "NOT LIKE 'sqlite_%' ORDER BY name",
                               -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW)
                names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return names;
}

TEST(BlprocBinary, CreatesTheTableOfEveryRegisteredClass)
{
    fwrtest::ensureApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.filePath("root");
    const QString base = dir.filePath("tmpbase");
    ASSERT_TRUE(QDir().mkpath(root));
    ASSERT_TRUE(QDir().mkpath(base));

    // A fresh database: the worker creates every table before it finds that
    // the baseline does not exist.
    const QString db = dir.filePath("engine.db");
    const auto r = fwrtest::runProcess(FWR_BLPROC_PATH, {db, "LOC1", "BL1"},
                                       {"FWR_ROOT=" + root, "FWR_TEMP_BASE=" + base});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    const QStringList made = tableNames(db);

    // These two classes live in a source file that no other code refers to:
    // only their static registration objects make them known.
    for (const char *name : {"CDEBProvides", "CDEBPrereq"}) {
        EXPECT_TRUE(made.contains(QLatin1String(name))) << name;
        EXPECT_TRUE(made.contains(QString::fromLatin1(name) + "_polymorphic")) << name;
    }

    // The binary knows exactly the classes this test program knows.
    const QString other = dir.filePath("same.db");
    CDBConnectionPool::getInstance()->reset();
    CDBConnectionPool::getInstance()->setDatabase(other);
    ASSERT_TRUE(CHIntent::createTables());
    CDBConnectionPool::getInstance()->reset();
    EXPECT_EQ(made, tableNames(other));
    EXPECT_EQ(made.size(), 2 * CHIntent::mp_registeredClasses->size());
}

} // namespace
