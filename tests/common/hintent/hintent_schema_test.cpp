// Tables, unique indexes and link tables created from registered classes, and
// the upgrade of tables that an older build created.

#include "hintent_tree_fixture.h"

namespace {

// Leaves the creation of tables to the tests, so that each can first lay down an older table by
// hand. The helpers turn a table's columns and indexes into sorted lists that can be compared
// whole.
class SchemaFixture : public HIntentDbTest
{
protected:
    QStringList columns(const QString &table)
    {
        QStringList result;
        // Each column becomes one text such as name_h_STRING|TEXT|1, where the last part is 1 for
        // NOT NULL. The name notnull is quoted because it is also an SQL keyword in SQLite.
        for (const QString &row : rows(QStringLiteral("SELECT name, type, \"notnull\" FROM "
                                                      "pragma_table_info('%1') ORDER BY name")
                                           .arg(table)))
            result << row;
        return result;
    }
    QStringList indexes(const QString &table)
    {
        // Indexes that SQLite makes by itself have no SQL text, so the IS NOT NULL condition
        // leaves just the explicitly created ones.
        return rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND "
                                   "tbl_name='%1' AND sql IS NOT NULL ORDER BY name")
                        .arg(table));
    }
};

TEST_F(SchemaFixture, NewDatabaseGetsEveryTableColumnIndexAndLinkTable)
{
    ASSERT_TRUE(CHIntent::createTables());

    // An exact list, so a member added to or removed from the class needs the same change here. Of
    // these columns only name is NOT NULL, as it is the unique key.
    EXPECT_EQ(columns("CTreeParent"),
              QStringList({"attachable_id_h_LONGLONG|INTEGER|0",
                           "attachable_type_h_STRING|TEXT|0",
                           "children_h_HINTENTLIST|TEXT|0",
                           "count_h_LONGLONG|INTEGER|0",
                           "created_at_h_STRING|TEXT|0",
                           "enabled_h_BOOL|VARCHAR(6)|0",
                           "h_id_h_LONGLONG|INTEGER|0",
                           "measures_h_DOUBLELIST|TEXT|0",
                           "name_h_STRING|TEXT|1",
                           "note_h_HINTENT|TEXT|0",
                           "numbers_h_INTLIST|TEXT|0",
                           "ratio_h_DOUBLE|DOUBLE|0",
                           "skunumber_h_STRING|TEXT|0",
                           "sw_key_h_STRING|TEXT|0",
                           "switches_h_BOOLLIST|TEXT|0",
                           "swkey_h_STRING|TEXT|0",
                           "tags_h_STRINGLIST|TEXT|0",
                           "update_at_h_STRING|TEXT|0"}));
    // The column list above does not show the key clause, so it is looked up in the stored CREATE
    // statement.
    EXPECT_NE(value("SELECT sql FROM sqlite_master WHERE name='CTreeParent'")
                  .indexOf("h_id_h_LONGLONG INTEGER PRIMARY KEY AUTOINCREMENT"),
              -1);
    EXPECT_EQ(value("SELECT sql FROM sqlite_master WHERE name='CTreeParent_index'"),
              "CREATE UNIQUE INDEX CTreeParent_index ON CTreeParent (name_h_STRING)");

    for (const QString table : {"CTreeParent", "CTreeChild", "CTreeGrandChild", "CTreeNote"}) {
        SCOPED_TRACE(table.toStdString());
        // Link tables use plain column names without a type tag.
        EXPECT_EQ(columns(table + "_polymorphic"),
                  QStringList({"child_id|INTEGER|1", "child_name|TEXT|1", "child_type|TEXT|1",
                               "h_id|INTEGER|0", "parent_id|INTEGER|1"}));
        // Sorted by name, which puts THREE before TWO.
        EXPECT_EQ(indexes(table + "_polymorphic"),
                  QStringList({table + "_index_ONE", table + "_index_THREE",
                               table + "_index_TWO"}));
    }
    // Classes without unique keys get no unique index.
    EXPECT_TRUE(indexes("CTreeChild").isEmpty());
}

TEST_F(SchemaFixture, SecondRunIsSilentAndChangesNothing)
{
    ASSERT_TRUE(CHIntent::createTables());
    const QStringList before = schema();

    StdoutCapture capture;
    EXPECT_TRUE(CHIntent::createTables());
    // An up-to-date database must not cause messages at start-up.
    EXPECT_EQ(capture.take(), QString());
    EXPECT_EQ(schema(), before);
}

TEST_F(SchemaFixture, OldTableGainsColumnsIndexAndLinkTable)
{
    // The parent table as an older build left it: no ratio and switches
    // columns, the key column without NOT NULL, no unique index, no link
    // table; one stored row.
    exec("CREATE TABLE CTreeParent (h_id_h_LONGLONG INTEGER PRIMARY KEY AUTOINCREMENT,"
         "name_h_STRING TEXT, sw_key_h_STRING TEXT, swkey_h_STRING TEXT, count_h_LONGLONG "
         "INTEGER, enabled_h_BOOL VARCHAR(6), tags_h_STRINGLIST TEXT, numbers_h_INTLIST TEXT, "
         "measures_h_DOUBLELIST TEXT, note_h_HINTENT TEXT, children_h_HINTENTLIST TEXT, "
         "attachable_id_h_LONGLONG INTEGER, attachable_type_h_STRING TEXT, created_at_h_STRING "
         "TEXT, update_at_h_STRING TEXT, skunumber_h_STRING TEXT, retired_h_STRING TEXT)");
    // A row stored before the upgrade shows which values the added columns take for old data.
    exec("INSERT INTO CTreeParent (name_h_STRING, count_h_LONGLONG, enabled_h_BOOL) "
         "VALUES ('old', 5, 'TRUE')");

    StdoutCapture capture;
    ASSERT_TRUE(CHIntent::createTables());
    EXPECT_EQ(capture.take(), QString());

    const QStringList cols = columns("CTreeParent");
    EXPECT_TRUE(cols.contains("ratio_h_DOUBLE|DOUBLE|0"));
    EXPECT_TRUE(cols.contains("switches_h_BOOLLIST|TEXT|0"));
    EXPECT_TRUE(cols.contains("retired_h_STRING|TEXT|0"));   // a stale column stays
    // SQLite adds the text of a new column to the stored CREATE statement. The handmade table had
    // no defaults, so the two matches are the two added columns, ratio and switches.
    EXPECT_EQ(value("SELECT sql FROM sqlite_master WHERE name='CTreeParent'").count("DEFAULT 0"),
              2);
    // The row stored before the upgrade reads 0 in the new columns.
    EXPECT_EQ(value("SELECT name_h_STRING, count_h_LONGLONG, ratio_h_DOUBLE = 0, "
                    "switches_h_BOOLLIST FROM CTreeParent"),
              "old|5|1|0");
    // The old key column lacks NOT NULL and still gets its unique index.
    EXPECT_EQ(value("SELECT sql FROM sqlite_master WHERE name='CTreeParent_index'"),
              "CREATE UNIQUE INDEX CTreeParent_index ON CTreeParent (name_h_STRING)");
    // The link table was missing although the class table existed.
    EXPECT_EQ(count("CTreeParent_polymorphic"), 0);
    EXPECT_EQ(indexes("CTreeParent_polymorphic").size(), 3);

    // The upgraded table stores and loads records, children included.
    HSharedPtr parent = makeTree("new", 2, 1);
    EXPECT_GT(parent->save(), 0);
    // One link row for each of the two children and one for the note.
    EXPECT_EQ(count("CTreeParent_polymorphic"), 3);
    // And a further start-up leaves it alone.
    const QStringList before = schema();
    StdoutCapture again;
    EXPECT_TRUE(CHIntent::createTables());
    EXPECT_EQ(again.take(), QString());
    EXPECT_EQ(schema(), before);
}

TEST_F(SchemaFixture, NewKeyColumnIsAddedNotNullAndIndexed)
{
    // No name column at all: it is added NOT NULL DEFAULT 0 and indexed with
    // the table's other NOT NULL columns.
    exec("CREATE TABLE CTreeParent (h_id_h_LONGLONG INTEGER PRIMARY KEY AUTOINCREMENT, "
         "count_h_LONGLONG INTEGER NOT NULL)");
    ASSERT_TRUE(CHIntent::createTables());
    // SQLite accepts a new NOT NULL column only with a default that is not null, which is why the
    // added key has one.
    EXPECT_TRUE(columns("CTreeParent").contains("name_h_STRING|TEXT|1"));
    // The key of the class comes first in the index, although count is the older column of the
    // table.
    EXPECT_EQ(value("SELECT sql FROM sqlite_master WHERE name='CTreeParent_index'"),
              "CREATE UNIQUE INDEX CTreeParent_index ON CTreeParent "
              "(name_h_STRING,count_h_LONGLONG)");
}

TEST_F(SchemaFixture, DuplicateKeysFailTheUpgradeAndRollItBack)
{
    exec("CREATE TABLE CTreeParent (h_id_h_LONGLONG INTEGER PRIMARY KEY AUTOINCREMENT, "
         "name_h_STRING TEXT)");
    // Two equal keys make it impossible to create the unique index, which is the failure this test
    // needs.
    exec("INSERT INTO CTreeParent (name_h_STRING) VALUES ('twin'), ('twin')");
    // The pattern also covers the link table and the indexes of both tables, so a leftover of a
    // half-done upgrade would show up in the comparison.
    const QString parentSchema =
        "SELECT type, name, sql FROM sqlite_master WHERE tbl_name LIKE 'CTreeParent%'";
    const QStringList before = rows(parentSchema);

    StdoutCapture capture;
    EXPECT_FALSE(CHIntent::createTables());
    // Searched for within the output, so other messages around it do not matter.
    EXPECT_NE(capture.take().indexOf("Error creating table for class CTreeParent\n"), -1);
    EXPECT_EQ(rows(parentSchema), before);   // no column added, no index, no link table
}

TEST_F(SchemaFixture, TypeMismatchIsReportedAndNotRepaired)
{
    // The table has count as a string column, while the class holds it as an integer.
    exec("CREATE TABLE CTreeParent (h_id_h_LONGLONG INTEGER PRIMARY KEY AUTOINCREMENT, "
         "name_h_STRING TEXT NOT NULL, count_h_string TEXT)");
    StdoutCapture capture;
    // A mismatch is only reported: createTables still succeeds.
    ASSERT_TRUE(CHIntent::createTables());
    // Tags are read regardless of case: x_h_string is a STRING column.
    EXPECT_EQ(capture.take(),
              "Error CTreeParent data mismatch for variable count got string type from table\n");
    // No second count column with the right type is added beside the wrong one.
    EXPECT_FALSE(columns("CTreeParent").contains("count_h_LONGLONG|INTEGER|0"));
}

// Uses no database fixture: names and types come from a record's members, and the tag and class
// lookups are static.
TEST(SchemaMapping, ColumnNamesTypesAndTags)
{
    CTreeParent parent;
    EXPECT_EQ(parent.columnName("h_id"), "h_id_h_LONGLONG");
    EXPECT_EQ(parent.columnName("note"), "note_h_HINTENT");
    // Qt treats a null and an empty string as equal, so an unknown member may give either.
    EXPECT_EQ(parent.columnName("missing"), QString());
    EXPECT_EQ(parent.sqlColumnType("h_id", parent.member("h_id")),
              "INTEGER PRIMARY KEY AUTOINCREMENT");
    // The unique key gets NOT NULL added to its type; the other members below get the bare type.
    EXPECT_EQ(parent.sqlColumnType("name", parent.member("name")), "TEXT NOT NULL");
    EXPECT_EQ(parent.sqlColumnType("enabled", parent.member("enabled")), "VARCHAR(6)");
    EXPECT_EQ(parent.sqlColumnType("switches", parent.member("switches")), "TEXT");

    // Spaces around the tag and its case are ignored, so " boolList " is the same as BOOLLIST.
    EXPECT_EQ(CHIntent::typeFromTag(" boolList "), CHIntent::m_boollist_id);
    EXPECT_EQ(CHIntent::typeFromTag("HINTENT"), CHIntent::m_hsharedptr_id);
    EXPECT_EQ(CHIntent::typeFromTag("LONGLONG"), int(QVariant::LongLong));
    // INT is not a tag, as integers use LONGLONG; 0 is the answer for an unknown tag.
    EXPECT_EQ(CHIntent::typeFromTag("INT"), 0);

    QStringList items;
    EXPECT_TRUE(CHIntent::expandClassItem("CTreeNote", items));
    // Sorted before comparing, so the test does not depend on the order in which members are
    // listed.
    items.sort();
    EXPECT_EQ(items, QStringList({"CTreeNote.attachable_id", "CTreeNote.attachable_type",
                                  "CTreeNote.created_at", "CTreeNote.h_id",
                                  "CTreeNote.skunumber", "CTreeNote.text",
                                  "CTreeNote.update_at"}));
    StdoutCapture capture;
    // An unregistered class is reported by the false result and by a message on stdout.
    EXPECT_FALSE(CHIntent::expandClassItem("CNoSuchClass", items));
    EXPECT_EQ(capture.take(), "Class CNoSuchClass not registered or doesn't exist\n");
}

} // namespace
