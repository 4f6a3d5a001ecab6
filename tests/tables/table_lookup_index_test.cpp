// The plain indexes the worker's look-ups use: by component file name on the
// component, device and capability tables, by parent on the child tables,
// and by device id and product name on the storage-device table. A fresh database has them, an older one gets them on upgrade, and
// the look-ups search them instead of scanning the table.

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "common/hintent/hintent.h"

namespace {

// The names serve twice: as the class whose prototype builds the query and as the table name
// expected in the query plan.
const QStringList kByFileName = {"CComponent",   "CDevice",      "CRPMProvides",
                                 "CRPMPrereq",   "CDEBProvides", "CDEBPrereq"};
// CDevice and CRPMProvides are in the list above as well, so these two tables need both indexes.
const QStringList kChildTables = {"CDevice",          "CComponentText", "CRevision",
                                  "CComponentFile",   "COperatingSystem", "CSWKey",
                                  "CProductTable",    "CRPMProvides",   "CRebootDetails",
                                  "CComponentCategory", "CPayloadDevice", "CHardwareInfo"};

// Gives each test its own database file and reaches it in two ways: CHIntent writes the schema
// through the connection pool, while m_db is a separate SQLite handle that inspects the result.
// The helpers turn index lists and query plans into strings that the tests compare.
class LookupIndexTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("engine.db"));
        // The pool is one shared instance, so it is reset before it is pointed at this test's
        // file.
        CDBConnectionPool::getInstance()->reset();
        CDBConnectionPool::getInstance()->setDatabase(m_path);
        // Must run after setDatabase, which decides the file that receives the tables. A failed
        // ASSERT in SetUp makes GoogleTest skip the test body.
        ASSERT_TRUE(CHIntent::createTables());
        sqlite3_open(m_path.toUtf8().constData(), &m_db);
    }
    // Closes the handle and resets the pool while the directory still exists; m_dir removes it
    // later, when the fixture is destroyed.
    void TearDown() override
    {
        sqlite3_close(m_db);
        CDBConnectionPool::getInstance()->reset();
    }
    // Runs a statement and returns one string per row with its columns joined by '|'. An index
    // that is not unique thus comes back as its name followed by "|0".
    QStringList rows(const QString &sql)
    {
        QStringList result;
        sqlite3_stmt *st = nullptr;
        // A statement that does not compile is recorded as a failure and yields an empty list, so
        // the test goes on. SQLite leaves st null in that case and nothing needs finalizing.
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql.toStdString() << ": " << sqlite3_errmsg(m_db);
            return result;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList cols;
            // sqlite3_column_text turns numbers into text, and a NULL column becomes an empty
            // string.
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                cols << QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
            result << cols.join('|');
        }
        // Needed before other work on the file: an unfinished statement can block a schema change,
        // and sqlite3_close refuses to close a handle that still has one.
        sqlite3_finalize(st);
        return result;
    }
    // Name, uniqueness and columns of the plain indexes made for the class.
    QStringList lookupIndexes(const QString &table)
    {
        // The '^' escape makes the underscores literal, so a search for CComponent does not pick
        // up the indexes of CComponentText. Each entry joins name, uniqueness and columns, as in
        // "CDevice_attachable_id_index|0|attachable_id_h_LONGLONG"; section() cuts the name out
        // again for the column query.
        QStringList result;
        for (const QString &index :
             rows(QStringLiteral("SELECT name, \"unique\" FROM pragma_index_list('%1') WHERE "
                                 "name LIKE '%1^_%^_index' ESCAPE '^' ORDER BY name")
                      .arg(table)))
            result << index + '|' +
                          rows(QStringLiteral("SELECT name FROM pragma_index_info('%1')")
                                   .arg(index.section('|', 0, 0)))
                              .join(',');
        return result;
    }
    // The query plan of the worker's look-up of one member value.
    QString plan(const QString &table, const QString &member)
    {
        // Uses CHIntent's own query builder, so a change to the SQL it produces is seen here. No
        // row has to match "x", as EXPLAIN QUERY PLAN describes the statement without running it.
        const SIdQuery query = CHIntent::prototype(table)->buildIdQuery(
            member, {"x"}, 0, 9999, "h_id", true, true, false);
        return rows("EXPLAIN QUERY PLAN " + query.sql).join('\n');
    }
    // SQLite writes SEARCH when it goes through an index and SCAN when it walks the table. Naming
    // the index in the expected text also rules out a search through some other one.
    void expectSearches()
    {
        for (const QString &table : kByFileName) {
            SCOPED_TRACE(table.toStdString());
            EXPECT_TRUE(plan(table, "component_file_name")
                            .contains("SEARCH " + table + " USING INDEX " + table +
                                      "_component_file_name_index"))
                << plan(table, "component_file_name").toStdString();
        }
        for (const QString &table : kChildTables) {
            SCOPED_TRACE(table.toStdString());
            EXPECT_TRUE(plan(table, "attachable_id")
                            .contains("SEARCH " + table + " USING INDEX " + table +
                                      "_attachable_id_index"))
                << plan(table, "attachable_id").toStdString();
        }
        // The manifest's device map asks for each (device id, product name)
        // pair before it stores it.
        const SIdQuery pair = CHIntent::prototype("CStorageDeviceInfoTable")
                                  ->buildIdQueryForLists({"device_id", "product_name"},
                                                         {"x", "y"}, 0, 1, "h_id", true, false);
        const QString pairPlan = rows("EXPLAIN QUERY PLAN " + pair.sql).join('\n');
        // COVERING means that the index alone answers the query without reading the table. Either
        // form is accepted, as both search by the pair.
        EXPECT_TRUE(pairPlan.contains("SEARCH CStorageDeviceInfoTable USING COVERING INDEX "
                                      "CStorageDeviceInfoTable_device_id_product_name_index")
                    || pairPlan.contains("SEARCH CStorageDeviceInfoTable USING INDEX "
                                         "CStorageDeviceInfoTable_device_id_product_name_index"))
            << pairPlan.toStdString();
        // SQLite names a temporary B-tree when it must sort or remove duplicates in a separate
        // step, so its absence shows that the index supplies the rows as needed.
        EXPECT_FALSE(pairPlan.contains("TEMP B-TREE")) << pairPlan.toStdString();
    }

    QTemporaryDir m_dir;
    QString m_path;
    // Stays null until SetUp opens the file. sqlite3_close accepts null, so TearDown also works
    // when SetUp stopped early.
    sqlite3 *m_db = nullptr;
};

TEST_F(LookupIndexTest, FreshDatabaseHasThePlainIndexesAndLookUpsSearchThem)
{
    // An exact match, so an additional plain index on this table fails too.
    EXPECT_EQ(lookupIndexes("CComponent"),
              QStringList({"CComponent_component_file_name_index|0|component_file_name_h_STRING"}));
    EXPECT_EQ(lookupIndexes("CDevice"),
              QStringList({"CDevice_attachable_id_index|0|attachable_id_h_LONGLONG",
                           "CDevice_component_file_name_index|0|component_file_name_h_STRING"}));
    // Uses contains and not equality, because some of these tables have a file-name index besides
    // this one.
    for (const QString &table : kChildTables) {
        SCOPED_TRACE(table.toStdString());
        EXPECT_TRUE(lookupIndexes(table).contains(
            table + "_attachable_id_index|0|attachable_id_h_LONGLONG"));
    }
    // The column order is part of the check: device_id comes first, then product_name.
    EXPECT_EQ(lookupIndexes("CStorageDeviceInfoTable"),
              QStringList({"CStorageDeviceInfoTable_device_id_product_name_index|0|"
                           "device_id_h_STRING,product_name_h_STRING"}));
    // Top-level tables are not found by parent.
    for (const char *table : {"CComponent", "CTasks", "CBaseLineData", "CStatus"})
        EXPECT_FALSE(lookupIndexes(table).join(' ').contains("attachable_id")) << table;
    expectSearches();
}

// Takes a current database back to an older shape, shows that the look-ups then scan, and calls
// createTables a second time to bring back what was removed.
TEST_F(LookupIndexTest, OlderDatabaseGetsThemOnUpgrade)
{
    // As an older build left it: no plain indexes, and the device table
    // without the column of a later member.
    for (const QString &index : rows("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                     "name LIKE '%^_index' ESCAPE '^' AND name NOT LIKE "
                                     "'%^_polymorphic%' ESCAPE '^' AND sql NOT LIKE '%UNIQUE%'"))
        ASSERT_EQ(sqlite3_exec(m_db, ("DROP INDEX " + index).toUtf8().constData(), nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(m_db, "ALTER TABLE CDevice DROP COLUMN device_type_h_STRING", nullptr,
                           nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(m_db);
    // Confirms that the indexes are really gone; otherwise the checks after the upgrade could pass
    // without createTables having done anything.
    ASSERT_TRUE(lookupIndexes("CDevice").isEmpty());
    ASSERT_TRUE(lookupIndexes("CStorageDeviceInfoTable").isEmpty());
    // The counterpart of expectSearches: without the index the same query scans the table.
    EXPECT_TRUE(plan("CDevice", "component_file_name").contains("SCAN CDevice"));

    ASSERT_TRUE(CHIntent::createTables());
    EXPECT_EQ(lookupIndexes("CDevice"),
              QStringList({"CDevice_attachable_id_index|0|attachable_id_h_LONGLONG",
                           "CDevice_component_file_name_index|0|component_file_name_h_STRING"}));
    // SQLite appends an added column at the end of a table, so the restored one is looked for in
    // last place.
    EXPECT_EQ(rows("SELECT name FROM pragma_table_info('CDevice')").constLast(),
              "device_type_h_STRING");
    EXPECT_EQ(lookupIndexes("CStorageDeviceInfoTable").size(), 1);
    expectSearches();
}

} // namespace
