// Loading stored records and their children back from rows and link rows.

#include "hintent_tree_fixture.h"

namespace {

// Gives each test a set of created tables and a way to read a parent record into a fresh object.
class LoadTest : public HIntentDbTest
{
protected:
    void SetUp() override
    {
        HIntentDbTest::SetUp();
        // The base set-up has to come first. A failed assertion here makes the test framework skip
        // the test body, so no test runs without its tables.
        ASSERT_TRUE(CHIntent::createTables());
    }
    // Loads by setting only the id on a new record and letting update(false) fill in the rest. The
    // result is the id on success and 0 when the row is missing or a child cannot be loaded. The
    // record is returned in either case, so tests can look at what a failed load left in it.
    static HSharedPtr loadParent(int id, int *result)
    {
        HSharedPtr record(new CTreeParent());
        record->setInt("h_id", id);
        *result = record->update(false);
        return record;
    }
};

TEST_F(LoadTest, TreeComesBackWithValuesAndChildren)
{
    // Three children with two grandchildren each. Their texts spell out their place, such as
    // p/c1/g0, so a child attached to the wrong parent would be noticed.
    HSharedPtr saved = makeTree("p", 3, 2);
    saved->setBool("enabled", true);
    // The empty middle item checks that splitting the stored text does not drop empty parts.
    saved->setStringList("tags", {"a", "", "b"});
    saved->setIntList("numbers", {3, -4});
    // These values are exact in binary, so the lists can be compared for equality after passing
    // through text.
    saved->setDoubleList("measures", {0.25, -8.0});
    saved->setBoolList("switches", {true, false, true});
    saved->setDouble("ratio", 0.5);
    // The two names differ only by an underscore and must not end up in the same column.
    saved->setString("sw_key", "one");
    saved->setString("swkey", "two");
    bool ok = false;
    saved->getHSharedPtr("note", &ok)->setString("text", "noted");
    const int id = saved->save();
    ASSERT_GT(id, 0);

    int result = 0;
    HSharedPtr loaded = loadParent(id, &result);
    ASSERT_EQ(result, id);

    EXPECT_EQ(loaded->getString("name", &ok), "p");
    EXPECT_EQ(loaded->getString("sw_key", &ok), "one");
    EXPECT_EQ(loaded->getString("swkey", &ok), "two");
    EXPECT_TRUE(loaded->getBool("enabled", &ok));
    EXPECT_EQ(loaded->getStringList("tags", &ok), QStringList({"a", "", "b"}));
    EXPECT_EQ(loaded->getIntList("numbers", &ok), IntList({3, -4}));
    EXPECT_EQ(loaded->getDoubleList("measures", &ok), DoubleList({0.25, -8.0}));
    EXPECT_EQ(loaded->getBoolList("switches", &ok), BoolList({true, false, true}));
    EXPECT_DOUBLE_EQ(loaded->getDouble("ratio", &ok), 0.5);
    // The time is set while saving and not known to the test, so the saved object itself supplies
    // the expected value.
    EXPECT_EQ(loaded->getString("created_at", &ok), saved->getString("created_at", &ok));

    HSharedPtr note = loaded->getHSharedPtr("note", &ok);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->getString("text", &ok), "noted");
    EXPECT_EQ(note->parent(), loaded.data());

    // Children come in link-map order: compare as sets.
    ASSERT_EQ(loaded->listCount("children"), 3);
    QStringList labels;
    QStringList values;
    for (const HSharedPtr &child : loaded->getHIntentList("children", &ok)) {
        labels << child->getString("label", &ok);
        // The child's own row carries the parent's id, in addition to the link row.
        EXPECT_EQ(child->getInt("attachable_id", &ok), id);
        EXPECT_EQ(child->parent(), loaded.data());
        for (const HSharedPtr &grandChild : child->getHIntentList("grandchildren", &ok))
            values << grandChild->getString("value", &ok);
    }
    labels.sort();
    values.sort();
    EXPECT_EQ(labels, QStringList({"p/c0", "p/c1", "p/c2"}));
    EXPECT_EQ(values, QStringList({"p/c0/g0", "p/c0/g1", "p/c1/g0", "p/c1/g1", "p/c2/g0",
                                   "p/c2/g1"}));

    // Reloading in place gives the stored values back ...
    saved->setString("name", "changed in memory");
    // Updating the same object replaces the unsaved name with the one in the row.
    EXPECT_EQ(saved->update(false), id);
    EXPECT_EQ(saved->getString("name", &ok), "p");
    // ... and a member without a column keeps its value.
    saved->setString("scratch", "kept");
    // storeOrLoad works on a connection supplied by its caller, so one is borrowed from the pool
    // and handed back right after the call.
    DBConnectionPtr connection = CDBConnectionPool::getInstance()->getConnection();
    EXPECT_EQ(saved->storeOrLoad(connection, false, false), id);
    CDBConnectionPool::getInstance()->releaseConnection(connection, false);
    EXPECT_EQ(saved->getString("scratch", &ok), "kept");
}

TEST_F(LoadTest, ColumnTextsAreReadBack)
{
    HSharedPtr saved = makeTree("texts", 0, 0);
    const int id = saved->save();
    ASSERT_GT(id, 0);

    // Member values rendered as text, lists as items joined by ",".
    auto render = [](const HSharedPtr &record, const QString &name) {
        bool ok = false;
        const int type = record->memberType(name);
        QStringList items;
        if (type == QVariant::Bool)
            return QString(record->getBool(name, &ok) ? "true" : "false");
        if (type == QVariant::StringList)
            items = record->getStringList(name, &ok);
        // The three getters below run for each list member, whatever its type. For a type other
        // than their own they must give an empty list, otherwise foreign items would appear in the
        // result.
        for (qlonglong v : record->getIntList(name, &ok))
            items << QString::number(v);
        for (double v : record->getDoubleList(name, &ok))
            items << QString::number(v);
        for (bool v : record->getBoolList(name, &ok))
            items << (v ? "true" : "false");
        return "[" + items.join(',') + "]";
    };
    // One stored text and its reading: the column to overwrite, the raw text put there, the member
    // to look at and its rendered value.
    struct Case
    {
        const char *column;
        const char *text;
        const char *member;
        const char *expected;
    };
    // A bool column is true only for the exact text TRUE, without a trailing blank. Lists are
    // split at |$|, and a part that is no number counts as 0: "x|$|7" gives 0 and 7, "1.5|$|"
    // gives 1.5 and 0.
    const Case cases[] = {
        {"enabled_h_BOOL", "true", "enabled", "false"},
        {"enabled_h_BOOL", "TRUE ", "enabled", "false"},
        {"enabled_h_BOOL", "TRUE", "enabled", "true"},
        {"tags_h_STRINGLIST", "a|$||$|b", "tags", "[a,,b]"},
        {"tags_h_STRINGLIST", "", "tags", "[]"},
        {"numbers_h_INTLIST", "x|$|7", "numbers", "[0,7]"},
        {"switches_h_BOOLLIST", "0|$|2", "switches", "[false,true]"},
        {"measures_h_DOUBLELIST", "1.5|$|", "measures", "[1.5,0]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = '" + c.text + "'");
        // No WHERE clause is needed, as the table holds a single parent. The cases share that row,
        // each overwriting one column before a new object is loaded.
        exec(QString("UPDATE CTreeParent SET %1 = '%2'").arg(c.column, c.text));
        int result = 0;
        HSharedPtr loaded = loadParent(id, &result);
        ASSERT_EQ(result, id);
        EXPECT_EQ(render(loaded, c.member), c.expected);
    }
}

TEST_F(LoadTest, MissingRowsAndBrokenLinks)
{
    // Starts at -1, so the 0 checked below must come from the load.
    int result = -1;
    loadParent(999, &result);
    EXPECT_EQ(result, 0);

    HSharedPtr saved = makeTree("p", 2, 0);
    const int id = saved->save();
    ASSERT_GT(id, 0);

    // A linked child whose row is gone: a default child with the linked id.
    bool ok = false;
    // Saving has written the new ids into the children in memory, so the id can be taken from
    // there.
    const int goneId = saved->getHIntentListItem("children", 0, &ok)->getInt("h_id", &ok);
    // Removes only the child's row; the link row stays and still points to it.
    exec(QString("DELETE FROM CTreeChild WHERE h_id_h_LONGLONG = %1").arg(goneId));
    HSharedPtr loaded = loadParent(id, &result);
    ASSERT_EQ(result, id);
    ASSERT_EQ(loaded->listCount("children"), 2);
    QStringList labels;
    for (const HSharedPtr &child : loaded->getHIntentList("children", &ok)) {
        labels << child->getString("label", &ok);
        if (child->getInt("h_id", &ok) == goneId) {
            EXPECT_EQ(child->getString("label", &ok), "");
        }
    }
    // Link order is not fixed. After sorting, the empty label of the default child comes first.
    labels.sort();
    EXPECT_EQ(labels, QStringList({"", "p/c1"}));

    // A link to a class that is not registered fails the load after the
    // parent's own members were read.
    exec(QString("INSERT INTO CTreeParent_polymorphic (parent_id, child_id, child_type, "
                 "child_name) VALUES (%1, 1, 'CUnknownClass', 'children')")
             .arg(id));
    loaded = loadParent(id, &result);
    // The load reports 0 although the name was read, so a caller has to go by the result and not
    // by the members that are filled.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(loaded->getString("name", &ok), "p");
}

TEST_F(LoadTest, UnreadableLinkRowsFailTheLoad)
{
    HSharedPtr saved = makeTree("p", 2, 0);
    const int id = saved->save();
    ASSERT_GT(id, 0);
    // Without its link table the parent's children cannot be listed: the
    // load fails rather than returning a parent without children.
    exec("ALTER TABLE CTreeParent_polymorphic RENAME TO hidden_links");
    int result = -1;
    // The capture only keeps the expected error output out of the test log; its text is not
    // checked.
    testing::internal::CaptureStdout();
    loadParent(id, &result);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 0);
}

TEST_F(LoadTest, LinkRowsAreReadAndDeletedByClassAndId)
{
    // Without children the tree still has its note, which accounts for one link in the counts
    // below.
    HSharedPtr parent = makeTree("p", 0, 0);
    const int id = parent->save();
    ASSERT_GT(id, 0);
    // Two children of different classes with the same id, and rows that the
    // reading skips.
    exec(QString("INSERT INTO CTreeChild (h_id_h_LONGLONG, label_h_STRING) VALUES (50, 'c')"));
    exec(QString("INSERT INTO CTreeNote (h_id_h_LONGLONG, text_h_STRING) VALUES (50, 'n')"));
    // The last two rows are the ones to be skipped: one has child id 0, the other an empty class
    // name.
    exec(QString("INSERT INTO CTreeParent_polymorphic (parent_id, child_id, child_type, "
                 "child_name) VALUES (%1, 50, 'CTreeChild', 'children'), (%1, 50, 'CTreeNote', "
                 "'note'), (%1, 0, 'CTreeNote', 'note'), (%1, 51, '', 'note')")
             .arg(id));

    DBConnectionPtr connection = CDBConnectionPool::getInstance()->getConnection();
    // An empty member name asks for the links of all members. The map is keyed by child id and
    // holds class and member joined by "_h_", so id 50 has two entries here.
    HLinkMap links = parent->loadChildLinks(connection, QString(), "CTreeParent", id);
    EXPECT_EQ(links.size(), 3);   // the stored note and the two rows above
    EXPECT_TRUE(links.contains(50, "CTreeChild_h_children"));
    EXPECT_TRUE(links.contains(50, "CTreeNote_h_note"));
    EXPECT_EQ(parent->loadChildLinks(connection, "children", "CTreeParent", id).size(), 1);
    // A parent id of 0 or an empty parent class gives an empty map, not the links of other
    // parents.
    EXPECT_TRUE(parent->loadChildLinks(connection, QString(), "CTreeParent", 0).isEmpty());
    EXPECT_TRUE(parent->loadChildLinks(connection, QString(), QString(), id).isEmpty());
    EXPECT_FALSE(parent->executeStatement(connection, QString(), true));

    // Removes the child's row and its link. Class and id together identify the child, so the note
    // that also has id 50 must keep both its row and its link.
    EXPECT_TRUE(
        parent->deleteChild(connection, 50, "CTreeChild", "children", id, "CTreeParent"));
    CDBConnectionPool::getInstance()->releaseConnection(connection, false);
    EXPECT_EQ(value("SELECT COUNT(*) FROM CTreeChild WHERE h_id_h_LONGLONG = 50"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM CTreeNote WHERE h_id_h_LONGLONG = 50"), "1");
    EXPECT_EQ(rows(QString("SELECT child_type FROM CTreeParent_polymorphic WHERE parent_id = %1 "
                           "AND child_id = 50")
                       .arg(id)),
              QStringList({"CTreeNote"}));
}

} // namespace
