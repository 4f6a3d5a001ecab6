// Statements kept prepared on pooled connections: reused after a failed
// statement, a rolled-back tree and a changed table, and by the finders with
// other values, they still give the right rows; an idle one holds no read open. And the fixed orders: columns
// and members in the order the class declares them, children in the order
// they were stored.

#include "hintent_tree_fixture.h"

#include <QDateTime>
#include <QLocale>

namespace {

class StatementCacheTest : public HIntentDbTest
{
protected:
    void SetUp() override
    {
        HIntentDbTest::SetUp();
        ASSERT_TRUE(CHIntent::createTables());
    }
    static HSharedPtr load(int id)
    {
        HSharedPtr record(new CTreeParent());
        record->setInt("h_id", id);
        if (record->update(false) != id)
            return HSharedPtr();
        return record;
    }
    // Labels of the loaded children, and of each child's grandchildren.
    static QStringList labels(const HSharedPtr &parent)
    {
        QStringList result;
        bool ok = false;
        for (const HSharedPtr &child : parent->getHIntentList("children", &ok)) {
            QString line = child->getString("label", &ok) + QLatin1Char('@') +
                           QString::number(child->getInt("position", &ok));
            for (const HSharedPtr &g : child->getHIntentList("grandchildren", &ok))
                line += QLatin1Char(' ') + g->getString("value", &ok);
            result << line;
        }
        return result;
    }
    static QStringList expectedLabels(const QString &name, int children, int grandChildren,
                                      bool withPositions = true)
    {
        QStringList result;
        for (int c = 0; c < children; ++c) {
            QString line = QStringLiteral("%1/c%2@%3").arg(name).arg(c).arg(withPositions ? c : 0);
            for (int g = 0; g < grandChildren; ++g)
                line += QStringLiteral(" %1/c%2/g%3").arg(name).arg(c).arg(g);
            result << line;
        }
        return result;
    }
    // How many statements the pool's next connection holds prepared.
    static int cachedOnPool()
    {
        CDBConnectionPool *pool = CDBConnectionPool::getInstance();
        DBConnectionPtr connection = pool->getConnection();
        const int cached = connection->cachedStatementCount();
        pool->releaseConnection(connection, false);
        return cached;
    }
};

TEST_F(StatementCacheTest, ReusedAfterAFailedInsertAndARolledBackTree)
{
    const int first = makeTree("a", 2, 2)->save();
    ASSERT_GT(first, 0);
    // The pooled connection kept what the save prepared.
    EXPECT_GT(cachedOnPool(), 5);

    // The same key again: the parent's INSERT fails on the cached statement.
    {
        StdoutCapture quiet;
        EXPECT_EQ(makeTree("a", 1, 1)->save(), 0);
    }
    // A grandchild refused half way down a tree: parent and first children
    // were written on cached statements, then everything is rolled back.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON CTreeGrandChild WHEN "
         "NEW.value_h_STRING = 'b/c1/g0' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    {
        StdoutCapture quiet;
        EXPECT_EQ(makeTree("b", 3, 2)->save(), 0);
    }
    EXPECT_EQ(count("CTreeParent"), 1);
    EXPECT_EQ(count("CTreeChild"), 2);
    EXPECT_EQ(count("CTreeGrandChild"), 4);
    EXPECT_EQ(count("CTreeChild_polymorphic"), 4);

    // The same statements then store and read further trees whole, with no
    // value left over from the failed uses.
    HSharedPtr c = makeTree("c", 3, 2);
    c->setBool("enabled", true);
    c->setDouble("ratio", 2.5);
    const int third = c->save();
    ASSERT_GT(third, 0);
    HSharedPtr d = makeTree("d", 1, 0);
    const int fourth = d->save();
    ASSERT_GT(fourth, 0);

    bool ok = false;
    const HSharedPtr loadedC = load(third);
    ASSERT_TRUE(loadedC);
    EXPECT_EQ(loadedC->getString("name", &ok), "c");
    EXPECT_TRUE(loadedC->getBool("enabled", &ok));
    EXPECT_DOUBLE_EQ(loadedC->getDouble("ratio", &ok), 2.5);
    EXPECT_EQ(labels(loadedC), expectedLabels("c", 3, 2));
    const HSharedPtr loadedD = load(fourth);
    ASSERT_TRUE(loadedD);
    EXPECT_FALSE(loadedD->getBool("enabled", &ok));
    EXPECT_DOUBLE_EQ(loadedD->getDouble("ratio", &ok), 0.0);
    EXPECT_EQ(labels(loadedD), expectedLabels("d", 1, 0));
    EXPECT_EQ(labels(load(first)), expectedLabels("a", 2, 2));

    // A rewrite and a removal on the cached statements.
    loadedC->setString("name", "c2");
    EXPECT_EQ(loadedC->save(), third);
    EXPECT_EQ(value(QStringLiteral("SELECT name_h_STRING FROM CTreeParent WHERE "
                                   "h_id_h_LONGLONG = %1").arg(third)),
              "c2");
    EXPECT_TRUE(loadedD->remove());
    EXPECT_EQ(count("CTreeParent"), 2);
    EXPECT_EQ(count("CTreeChild"), 5);
}

TEST_F(StatementCacheTest, FindersReuseTheirStatementsWithTheValuesOfEachCall)
{
    ASSERT_GT(makeTree("a", 2, 1)->save(), 0);
    ASSERT_GT(makeTree("b", 3, 0)->save(), 0);
    bool ok = false;
    // Warm: every statement of the finders below is prepared once.
    ASSERT_TRUE(CHIntent::findOne("CTreeParent", &ok, "name", "a"));
    ASSERT_TRUE(CHIntent::exists("CTreeParent", &ok, "name", "a"));
    const int warm = cachedOnPool();
    for (int round = 0; round < 3; ++round) {
        for (const QString name : {"a", "b"}) {
            const HSharedPtr found = CHIntent::findOne("CTreeParent", &ok, "name", name);
            ASSERT_TRUE(found) << name.toStdString();
            EXPECT_EQ(found->getString("name", &ok), name);
            EXPECT_TRUE(CHIntent::exists("CTreeParent", &ok, "name", name));
            EXPECT_TRUE(ok);
        }
        // A value that matches nothing: no binding of an earlier call is left.
        EXPECT_FALSE(CHIntent::findOne("CTreeParent", &ok, "name", "c"));
        EXPECT_TRUE(ok);
        EXPECT_FALSE(CHIntent::exists("CTreeParent", &ok, "name", "c"));
        EXPECT_TRUE(ok);
        // Several rows, of which the finder reads one: the statement goes
        // back reset and holds no read open.
        EXPECT_EQ(CHIntent::findBy("CTreeChild", &ok, "position", "0").size(), 2);
        EXPECT_TRUE(CHIntent::findOne("CTreeChild", &ok, "position", "1"));
        EXPECT_EQ(value("PRAGMA wal_checkpoint(TRUNCATE)").section('|', 0, 0), "0");
    }
    // The repeated calls took their statements from the cache.
    EXPECT_LE(cachedOnPool(), warm + 4);

    // A statement the cache gave out fails on a table that is gone, and
    // the finder says so; once the table is back, it finds again.
    exec("ALTER TABLE CTreeParent RENAME TO CTreeParentAway");
    {
        StdoutCapture quiet;
        EXPECT_FALSE(CHIntent::findOne("CTreeParent", &ok, "name", "a"));
        EXPECT_FALSE(ok);
    }
    exec("ALTER TABLE CTreeParentAway RENAME TO CTreeParent");
    const HSharedPtr again = CHIntent::findOne("CTreeParent", &ok, "name", "b");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->getString("name", &ok), "b");
}

TEST_F(StatementCacheTest, TableRebuiltInAnotherColumnOrderAndUpgradedReadsRight)
{
    const int first = makeTree("a", 3, 1)->save();
    ASSERT_GT(first, 0);
    ASSERT_EQ(labels(load(first)), expectedLabels("a", 3, 1));

    // Another program rebuilds the child table: columns in another order and
    // the position column gone, as an older build had it.
    exec("BEGIN; CREATE TABLE rebuilt (update_at_h_STRING TEXT, label_h_STRING TEXT, "
         "grandchildren_h_HINTENTLIST TEXT, h_id_h_LONGLONG INTEGER PRIMARY KEY "
         "AUTOINCREMENT, skunumber_h_STRING TEXT, created_at_h_STRING TEXT, "
         "attachable_type_h_STRING TEXT, attachable_id_h_LONGLONG INTEGER); "
         "INSERT INTO rebuilt (update_at_h_STRING, label_h_STRING, grandchildren_h_HINTENTLIST, "
         "h_id_h_LONGLONG, skunumber_h_STRING, created_at_h_STRING, attachable_type_h_STRING, "
         "attachable_id_h_LONGLONG) SELECT update_at_h_STRING, label_h_STRING, "
         "grandchildren_h_HINTENTLIST, h_id_h_LONGLONG, skunumber_h_STRING, "
         "created_at_h_STRING, attachable_type_h_STRING, attachable_id_h_LONGLONG FROM "
         "CTreeChild; DROP TABLE CTreeChild; ALTER TABLE rebuilt RENAME TO CTreeChild; COMMIT");
    EXPECT_EQ(labels(load(first)), expectedLabels("a", 3, 1, false));

    // The upgrade adds the column back, at the end.
    {
        StdoutCapture quiet;
        ASSERT_TRUE(CHIntent::createTables());
    }
    EXPECT_EQ(rows("SELECT name FROM pragma_table_info('CTreeChild')").constLast(),
              "position_h_LONGLONG");
    EXPECT_EQ(labels(load(first)), expectedLabels("a", 3, 1, false));
    const int second = makeTree("b", 2, 2)->save();
    ASSERT_GT(second, 0);
    EXPECT_EQ(labels(load(second)), expectedLabels("b", 2, 2));
    EXPECT_EQ(value(QStringLiteral("SELECT group_concat(position_h_LONGLONG) FROM CTreeChild "
                                   "WHERE attachable_id_h_LONGLONG = %1").arg(second)),
              "0,1");
}

TEST_F(StatementCacheTest, IdleStatementsHoldNoReadOpen)
{
    const int id = makeTree("a", 2, 2)->save();
    ASSERT_GT(id, 0);
    ASSERT_TRUE(load(id));
    bool ok = false;
    EXPECT_EQ(CHIntent::findAll("CTreeChild", &ok).size(), 2);
    EXPECT_TRUE(ok);
    ASSERT_GT(cachedOnPool(), 0);
    // A truncating checkpoint waits for no reader: the first column is 0
    // when no connection holds a read of the log.
    EXPECT_EQ(value("PRAGMA wal_checkpoint(TRUNCATE)").section('|', 0, 0), "0");
}

TEST_F(StatementCacheTest, ColumnsMembersAndChildrenInAFixedOrder)
{
    const QStringList declared = {"name", "sw_key", "swkey", "count", "ratio", "enabled",
                                  "tags", "numbers", "measures", "switches", "note",
                                  "children", "h_id", "attachable_id", "attachable_type",
                                  "created_at", "update_at", "skunumber"};
    CTreeParent parent;
    EXPECT_EQ(parent.memberNames(), declared);
    EXPECT_EQ(CTreeParent(parent).memberNames(), declared);
    EXPECT_EQ(CHIntent::prototype("CTreeParent")->memberNames(), declared);

    QStringList columns;
    for (const QString &column : rows("SELECT name FROM pragma_table_info('CTreeParent')"))
        columns << column.left(column.indexOf("_h_"));
    EXPECT_EQ(columns, declared);

    parent.setString("name", "n");
    parent.setString("sw_key", "k");
    parent.setInt("count", 2);
    const QString json = parent.toJson();
    EXPECT_LT(json.indexOf("\"name\""), json.indexOf("\"sw_key\"")) << json.toStdString();
    EXPECT_LT(json.indexOf("\"sw_key\""), json.indexOf("\"count\"")) << json.toStdString();

    // Children come back in the order they were stored, however many.
    const int id = makeTree("p", 40, 0)->save();
    ASSERT_GT(id, 0);
    EXPECT_EQ(labels(load(id)), expectedLabels("p", 40, 0));
}

TEST(TimeStamp, IsTheCurrentLocalTimeInTheStoredForm)
{
    // Twice, so that the second call may reuse what the first one made.
    for (int round = 0; round < 2; ++round) {
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const QString stamp = CHIntent::timeStamp();
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        QStringList candidates;
        for (qint64 at = before; at <= after; ++at)
            candidates << QLocale::system().toString(QDateTime::fromMSecsSinceEpoch(at),
                                                     "MMM-dd-yyyy hh:mm:ss:zzz ap");
        EXPECT_TRUE(candidates.contains(stamp))
            << stamp.toStdString() << " vs " << candidates.join(", ").toStdString();
    }
}

} // namespace
