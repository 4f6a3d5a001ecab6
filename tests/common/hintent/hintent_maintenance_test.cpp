// Maintenance by table name: listing, emptying columns, dropping tables.

#include "hintent_tree_fixture.h"

namespace {

class MaintenanceTest : public HIntentDbTest
{
protected:
    void SetUp() override
    {
        HIntentDbTest::SetUp();
        ASSERT_TRUE(CHIntent::createTables());
        for (int i = 0; i < 2; ++i)
            ASSERT_GT(makeTree(QString("p%1").arg(i), 1, 0)->save(), 0);
    }
    bool hasTable(const QString &name)
    {
        return value(QString("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='%1'")
                         .arg(name)) == "1";
    }
};

TEST_F(MaintenanceTest, ListsEveryTable)
{
    const QStringList tables = CHIntent::listTables();
    for (const QString table : {"CTreeParent", "CTreeParent_polymorphic", "CTreeChild",
                                "CTreeGrandChild_polymorphic", "sqlite_sequence"})
        EXPECT_TRUE(tables.contains(table)) << table.toStdString();
}

TEST_F(MaintenanceTest, CommandResetsColumnsAndDropsTables)
{
    StdoutCapture capture;
    EXPECT_TRUE(CHIntent::runMaintenanceCommand({}));
    // Unknown column names are ignored; the table name is matched in any case.
    EXPECT_TRUE(CHIntent::runMaintenanceCommand(
        {"ctreeparent:sw_key_h_STRING,no_such_column,count_h_LONGLONG"}));
    EXPECT_EQ(rows("SELECT name_h_STRING, sw_key_h_STRING, count_h_LONGLONG FROM CTreeParent"),
              QStringList({"p0||", "p1||"}));
    EXPECT_EQ(value("SELECT typeof(count_h_LONGLONG) FROM CTreeParent"), "text");

    // A table alone, or with ":" and no columns, is dropped; its link table stays.
    EXPECT_TRUE(CHIntent::runMaintenanceCommand({"CTreeChild", "CTreeNote:,,"}));
    EXPECT_FALSE(hasTable("CTreeChild"));
    EXPECT_FALSE(hasTable("CTreeNote"));
    EXPECT_TRUE(hasTable("CTreeChild_polymorphic"));
    EXPECT_EQ(capture.take(), QString());
}

TEST_F(MaintenanceTest, CommandStopsAtTheFirstError)
{
    struct Case
    {
        QStringList arguments;
        QString output;
    };
    const Case cases[] = {
        {{":a"}, "Table name is not provided in the commandline\n"},
        {{"CTreeParent:a:b"}, "Table name is not provided in the commandline\n"},
        {{"CMissing"}, "CMissing table is not present in the DB\n"},
        {{"CTreeNote", "CTreeNote"}, "CTreeNote table is not present in the DB\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        StdoutCapture capture;
        EXPECT_FALSE(CHIntent::runMaintenanceCommand(c.arguments));
        EXPECT_EQ(capture.take(), c.output);
    }
    EXPECT_FALSE(hasTable("CTreeNote"));   // the first of the twin arguments was done

    // No column of the list exists: the update has nothing to set and fails.
    StdoutCapture capture;
    EXPECT_FALSE(CHIntent::runMaintenanceCommand({"CTreeParent:nothing"}));
    EXPECT_TRUE(capture.take().endsWith(
        "Failed to reset column or drop the table : CTreeParent \n"));
    EXPECT_EQ(count("CTreeParent"), 2);
}

TEST_F(MaintenanceTest, DropTablesTakesLinkTablesAlongAndGoesOn)
{
    StdoutCapture capture;
    EXPECT_FALSE(CHIntent::dropTables({"CTreeChild", "CNoSuchTable", "CTreeNote_polymorphic",
                                       "ctreenote"}));
    EXPECT_EQ(capture.take(), "Unable to find the table CNoSuchTable for dropping\n");
    for (const QString table : {"CTreeChild", "CTreeChild_polymorphic", "CTreeNote",
                                "CTreeNote_polymorphic"})
        EXPECT_FALSE(hasTable(table)) << table.toStdString();
    EXPECT_TRUE(hasTable("CTreeParent_polymorphic"));

    // Names that are not tables never reach a statement unquoted.
    StdoutCapture again;
    EXPECT_FALSE(CHIntent::dropTable("CTreeParent; DROP TABLE CTreeGrandChild"));
    again.take();
    EXPECT_TRUE(hasTable("CTreeParent"));
    EXPECT_TRUE(hasTable("CTreeGrandChild"));
}

} // namespace
