#include "hintent_query_fixture.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;
using qtest::CQComponent;
using qtest::CQFile;
using qtest::CQPart;
using qtest::QueryDb;

FWR_REGISTER_QUERY_TEST_CLASSES

namespace {

class Delete : public QueryDb
{
protected:
    // Row counts of every table of the component trees.
    static QList<qint64> counts()
    {
        return {rows("CQComponent"), rows("CQFile"), rows("CQPart"),
                rows("CQComponent_polymorphic"), rows("CQFile_polymorphic")};
    }
};

TEST_F(Delete, RemoveDeletesTheTreeAndResetsIds)
{
    const int keep = saveComponent("keep.rpm", "K");
    bool ok = false;
    HSharedPtr c = CHIntent::findOne("CQComponent", &ok, "component_file_name", "gone.rpm");
    ASSERT_TRUE(c.isNull());
    ASSERT_GT(saveComponent("gone.rpm", "G"), 0);
    c = CHIntent::findOne("CQComponent", &ok, "component_file_name", "gone.rpm");
    ASSERT_FALSE(c.isNull());
    EXPECT_EQ(counts(), (QList<qint64>{2, 4, 8, 4, 8}));

    ASSERT_TRUE(c->remove());
    EXPECT_EQ(counts(), (QList<qint64>{1, 2, 4, 2, 4}));
    EXPECT_EQ(c->getInt("h_id", &ok), -1);
    for (const HSharedPtr &file : c->getHIntentList("files", &ok)) {
        EXPECT_EQ(file->getInt("h_id", &ok), -1);
        EXPECT_EQ(file->getString("attachable_type", &ok), "");
    }
    // The other tree is whole.
    const HSharedPtr k = CHIntent::findOne("CQComponent", &ok, "h_id", QString::number(keep));
    ASSERT_FALSE(k.isNull());
    EXPECT_EQ(k->listCount("files"), 2);
}

TEST_F(Delete, ChildrenKnownOnlyToTheDatabaseGoToo)
{
    saveComponent("a.rpm", "A");
    bool ok = false;
    HSharedPtr c = CHIntent::findOne("CQComponent", &ok, "component_file_name", "a.rpm");
    ASSERT_FALSE(c.isNull());
    // Forget one stored file in memory: its rows and parts still go.
    ASSERT_TRUE(c->removeListItem("files", 0));
    ASSERT_TRUE(c->remove());
    EXPECT_EQ(counts(), (QList<qint64>{0, 0, 0, 0, 0}));
}

TEST_F(Delete, RemovingAChildTakesOnlyItsOwnLinkRow)
{
    saveComponent("a.rpm", "A");
    bool ok = false;
    const HSharedPtr c = CHIntent::findOne("CQComponent", &ok, "component_file_name", "a.rpm");
    const HSharedPtr file = c->getHIntentListItem("files", 0, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(file->getString("attachable_type", &ok), "CQComponent");
    ASSERT_TRUE(file->remove());
    EXPECT_EQ(counts(), (QList<qint64>{1, 1, 2, 1, 2}));
}

TEST_F(Delete, DeleteByRemovesEveryMatchingTree)
{
    for (int i = 0; i < 3; ++i)
        saveComponent(QString("x%1.rpm").arg(i), "X");
    saveComponent("keep.rpm", "K");
    // A matching row that is itself a child: its parent's link row goes too.
    bool ok = false;
    const HSharedPtr keep = CHIntent::findOne("CQComponent", &ok, "component_id", "K");
    const int keepFile = keep->getHIntentListItem("files", 0, &ok)->getInt("h_id", &ok);
    ASSERT_TRUE(CHIntent::deleteBy("CQFile", "h_id", QString::number(keepFile)));
    EXPECT_EQ(scalar(QString("SELECT count(*) FROM CQComponent_polymorphic WHERE child_id=%1 "
                             "AND child_type='CQFile'")
                         .arg(keepFile)),
              0);

    ASSERT_TRUE(CHIntent::deleteBy("CQComponent", "component_id", "X"));
    EXPECT_EQ(counts(), (QList<qint64>{1, 1, 2, 1, 2}));

    // Nothing left to match: false, nothing changes.
    EXPECT_FALSE(CHIntent::deleteBy("CQComponent", "component_id", "X"));
    EXPECT_FALSE(CHIntent::deleteBy("CNotRegistered", "component_id", "K"));
    EXPECT_FALSE(CHIntent::deleteBy("CQComponent", QStringList{"component_id", "version"},
                                    QStringList{"K"}));
    EXPECT_FALSE(CHIntent::deleteBy("CQComponent", "no_member", "K"));
    EXPECT_EQ(counts(), (QList<qint64>{1, 1, 2, 1, 2}));

    ASSERT_TRUE(CHIntent::deleteBy("CQComponent", QStringList{"component_id", "version"},
                                   QStringList{"K", "0"}));
    EXPECT_EQ(counts(), (QList<qint64>{0, 0, 0, 0, 0}));
}

// A tree that cannot be deleted whole is not deleted at all.
TEST_F(Delete, DeleteByIsOneTransaction)
{
    saveComponent("a.rpm", "X");
    saveComponent("b.rpm", "X");
    const QList<qint64> before = counts();
    // The parts of the second tree cannot be deleted any more.
    ASSERT_TRUE(run("CREATE TRIGGER no_part_delete BEFORE DELETE ON CQPart WHEN "
                    "old.h_id_h_LONGLONG > 4 BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    CaptureStdout();
    EXPECT_FALSE(CHIntent::deleteBy("CQComponent", "component_id", "X"));
    GetCapturedStdout();
    EXPECT_EQ(counts(), before);
}

TEST_F(Delete, RemoveFailsWholeWhenANestedSubtreeFails)
{
    saveComponent("a.rpm", "X");
    bool ok = false;
    const HSharedPtr c = CHIntent::findOne("CQComponent", &ok, "component_id", "X");
    const QList<qint64> before = counts();
    ASSERT_TRUE(run("CREATE TRIGGER no_part_delete BEFORE DELETE ON CQPart WHEN "
                    "old.h_id_h_LONGLONG = 4 BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    // The parts are known only to the database (not held in memory), so the
    // failing one is met by a nested, link-driven deletion.
    for (const HSharedPtr &file : c->getHIntentList("files", &ok))
        ASSERT_TRUE(file->setHIntentList("parts", HIntentList(), false));
    CaptureStdout();
    EXPECT_FALSE(c->remove());
    GetCapturedStdout();
    EXPECT_EQ(counts(), before);
    EXPECT_GT(c->getInt("h_id", &ok), 0);
}

TEST_F(Delete, LinkRowsThatCannotBeReadFailTheDeleteInsteadOfOrphaningChildren)
{
    saveComponent("a.rpm", "X");
    bool ok = false;
    const HSharedPtr c = CHIntent::findOne("CQComponent", &ok, "component_id", "X");
    ASSERT_FALSE(c.isNull());
    // The files' parts are known only through the link rows of CQFile; with
    // that link table gone they cannot be listed, so nothing may be deleted.
    for (const HSharedPtr &file : c->getHIntentList("files", &ok))
        ASSERT_TRUE(file->setHIntentList("parts", HIntentList(), false));
    ASSERT_TRUE(run("ALTER TABLE CQFile_polymorphic RENAME TO hidden_links"));
    const qint64 parts = rows("CQPart");
    CaptureStdout();
    EXPECT_FALSE(c->remove());
    GetCapturedStdout();
    EXPECT_EQ(rows("CQComponent"), 1);
    EXPECT_EQ(rows("CQPart"), parts);
}

TEST_F(Delete, DeleteInAndDeleteAll)
{
    saveComponent("a.rpm", "A");
    saveComponent("b.rpm", "B");
    saveComponent("c.rpm", "C");
    ASSERT_TRUE(CHIntent::deleteIn("CQComponent", "component_id", QStringList{"A", "C", "Z"}));
    EXPECT_EQ(counts(), (QList<qint64>{1, 2, 4, 2, 4}));
    // deleteAll of the files also removes the link rows that point to them.
    ASSERT_TRUE(CHIntent::deleteAll("CQFile"));
    EXPECT_EQ(counts(), (QList<qint64>{1, 0, 0, 0, 0}));
    EXPECT_FALSE(CHIntent::deleteAll("CQFile"));
    EXPECT_FALSE(CHIntent::deleteAll("CNotRegistered"));
}

TEST_F(Delete, MoreThanNineThousandNineHundredNinetyNineRows)
{
    ASSERT_TRUE(run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                    "WHERE i < 10050) INSERT INTO CQPart (label_h_STRING, "
                    "attachable_id_h_LONGLONG, attachable_type_h_STRING) "
                    "SELECT 'bulk', -1, '' FROM n"));
    CQPart keep;
    keep.setString("label", "keep");
    ASSERT_GT(keep.save(), 0);
    ASSERT_EQ(rows("CQPart"), 10051);
    ASSERT_TRUE(CHIntent::deleteBy("CQPart", "label", "bulk"));
    EXPECT_EQ(rows("CQPart"), 1);
}

// Reading the matching rows breaks off: nothing is deleted.
TEST_F(Delete, QueryFailingPartWayDeletesNothing)
{
    saveComponent("a.rpm", "X");
    saveComponent("b.rpm", "X");
    const QList<qint64> before = counts();
    SIdQuery query;
    query.sql = "SELECT h_id_h_LONGLONG FROM CQComponent WHERE CASE WHEN h_id_h_LONGLONG > 1 "
                "THEN abs(-9223372036854775807 - 1) ELSE 1 END ORDER BY h_id_h_LONGLONG";
    CaptureStdout();
    EXPECT_FALSE(CHIntent::deleteByIdQuery(CHIntent::prototype("CQComponent"), query));
    GetCapturedStdout();
    EXPECT_EQ(counts(), before);
    EXPECT_FALSE(CHIntent::deleteByIdQuery(CHIntent::prototype("CQComponent"), SIdQuery()));
}

// A parent class read from a stored row is a name, never a format: "%2" in it
// must not turn into the parent id and send the delete to another table.
TEST_F(Delete, ParentClassFromTheRowIsTakenAsWritten)
{
    CQPart part;
    part.setString("label", "x");
    const int id = part.save();
    ASSERT_GT(id, 0);
    ASSERT_TRUE(run(QString("UPDATE CQPart SET attachable_type_h_STRING = 'CQ%2', "
                            "attachable_id_h_LONGLONG = 7 WHERE h_id_h_LONGLONG = %1")
                        .arg(id)));
    for (const QString &table : {QString("\"CQ%2_polymorphic\""), QString("CQ7_polymorphic")}) {
        ASSERT_TRUE(run("CREATE TABLE " + table +
                        " (parent_id INTEGER, child_id INTEGER, child_type TEXT, child_name TEXT)"));
        ASSERT_TRUE(run(QString("INSERT INTO %1 VALUES (7, %2, 'CQPart', 'parts')")
                            .arg(table, QString::number(id))));
    }
    ASSERT_TRUE(CHIntent::deleteBy("CQPart", "label", "x"));
    EXPECT_EQ(rows("CQPart"), 0);
    EXPECT_EQ(rows("\"CQ%2_polymorphic\""), 0);
    EXPECT_EQ(rows("CQ7_polymorphic"), 1);
}

// Rows that the id query returns without a usable id are passed over: the
// call succeeds and deletes nothing; only a query without rows is "no match".
TEST_F(Delete, RowsWithoutAnIdArePassedOver)
{
    saveComponent("a.rpm", "X", 0, 0);
    const HSharedPtr proto = CHIntent::prototype("CQComponent");
    SIdQuery query;
    query.sql = "SELECT 0 AS h_id_h_LONGLONG UNION ALL SELECT NULL";
    EXPECT_TRUE(CHIntent::deleteByIdQuery(proto, query));
    EXPECT_EQ(rows("CQComponent"), 1);
    query.sql = "SELECT h_id_h_LONGLONG FROM CQComponent WHERE 0";
    EXPECT_FALSE(CHIntent::deleteByIdQuery(proto, query));
}

TEST_F(Delete, NeverStoredRecordAndMissingTable)
{
    CQComponent fresh;
    EXPECT_TRUE(fresh.remove());
    bool ok = false;
    EXPECT_EQ(fresh.getInt("h_id", &ok), -1);

    saveComponent("a.rpm", "X");
    const HSharedPtr c = CHIntent::findOne("CQComponent", &ok, "component_id", "X");
    ASSERT_TRUE(run("DROP TABLE CQComponent"));
    CaptureStdout();
    EXPECT_FALSE(c->remove());
    const std::string printed = GetCapturedStdout();
    EXPECT_NE(printed.find("no such table"), std::string::npos);
    EXPECT_GT(c->getInt("h_id", &ok), 0);
    EXPECT_EQ(rows("CQFile"), 2);
}

} // namespace
