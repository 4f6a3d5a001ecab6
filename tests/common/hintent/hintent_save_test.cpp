// Saving record trees: rows, link rows, value forms, all-or-nothing writes
// and the rewrite of stored trees.

#include "hintent_tree_fixture.h"

#include <QRegularExpression>

namespace {

// Gives each test a database in which the tables of the registered classes already exist, plus
// helpers to snapshot the rows, to provoke a failing insert and to read ids.
class SaveTest : public HIntentDbTest
{
protected:
    void SetUp() override
    {
        // The base class sets up first, since createTables works on the database. A fatal failure
        // here keeps the test body from running.
        HIntentDbTest::SetUp();
        ASSERT_TRUE(CHIntent::createTables());
    }
    // Every row of the four tables and their link tables.
    QStringList dump()
    {
        QStringList all;
        // The braces hold plain C strings, so each one is converted to a QString by value; that
        // also makes the + below a string concatenation.
        for (const QString table : {"CTreeParent", "CTreeChild", "CTreeGrandChild", "CTreeNote"}) {
            // Rows are appended flat and an empty table adds nothing, so a database without rows
            // dumps as an empty list. Ordering by the first column makes two dumps comparable.
            all << rows("SELECT * FROM " + table + " ORDER BY 1");
            all << rows("SELECT * FROM " + table + "_polymorphic ORDER BY 1");
        }
        return all;
    }
    // Makes every insert of a grandchild whose value is "bad" fail.
    void failBadGrandChildren()
    {
        // RAISE(ABORT) undoes only the failing statement and leaves an open transaction open. Rows
        // written earlier in the same save therefore vanish only if the code under test rolls back
        // itself.
        exec("CREATE TRIGGER refuse_bad BEFORE INSERT ON CTreeGrandChild WHEN "
             "NEW.value_h_STRING = 'bad' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    // Gives -1 for a record that does not count as stored; the tests rely on this after a
    // rollback.
    static int id(const HSharedPtr &record)
    {
        bool ok = false;
        return record->getInt("h_id", &ok);
    }
    // The index is the current position in the list, so it shifts when an earlier child is
    // removed.
    static HSharedPtr child(const HSharedPtr &parent, int index)
    {
        bool ok = false;
        return parent->getHIntentListItem("children", index, &ok);
    }
};

TEST_F(SaveTest, TreeIsStoredWithRowsLinkRowsAndAttachments)
{
    // Two children with two grandchildren each, plus one note: 1 + 2 + 4 + 1 = 8 rows in the class
    // tables.
    HSharedPtr parent = makeTree("p", 2, 2);
    const int parentId = parent->save();
    ASSERT_GT(parentId, 0);
    // save also writes the new id back into the record, which later decides between insert and
    // rewrite.
    EXPECT_EQ(id(parent), parentId);

    EXPECT_EQ(count("CTreeParent"), 1);
    EXPECT_EQ(count("CTreeChild"), 2);
    EXPECT_EQ(count("CTreeGrandChild"), 4);
    EXPECT_EQ(count("CTreeNote"), 1);

    // One link row per child, named after the holding member.
    EXPECT_EQ(rows("SELECT child_type, child_name, parent_id FROM CTreeParent_polymorphic "
                   "ORDER BY child_type, child_id"),
              QStringList({QString("CTreeChild|children|%1").arg(parentId),
                           QString("CTreeChild|children|%1").arg(parentId),
                           QString("CTreeNote|note|%1").arg(parentId)}));
    // The join proves that the child ids in the link rows point at real child rows; counting link
    // rows alone would not.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM CTreeParent_polymorphic l JOIN CTreeChild c ON "
                   "c.h_id_h_LONGLONG = l.child_id AND l.child_type = 'CTreeChild'"),
              QStringList({"2"}));
    // DISTINCT folds the two children into one row only if both name the same parent id and type.
    EXPECT_EQ(rows("SELECT DISTINCT attachable_id_h_LONGLONG, attachable_type_h_STRING FROM "
                   "CTreeChild"),
              QStringList({QString("%1|CTreeParent").arg(parentId)}));
    // Grandchildren hang under their own child, in its link table.
    for (int c = 0; c < 2; ++c) {
        const int childId = id(child(parent, c));
        ASSERT_GT(childId, 0);
        // arg replaces every occurrence of the lowest marker, so the one childId fills both places
        // of %1.
        EXPECT_EQ(value(QString("SELECT COUNT(*) FROM CTreeChild_polymorphic p JOIN "
                                "CTreeGrandChild g ON g.h_id_h_LONGLONG = p.child_id WHERE "
                                "p.parent_id = %1 AND g.attachable_id_h_LONGLONG = %1 AND "
                                "p.child_name = 'grandchildren'")
                            .arg(childId)),
                  "2");
    }
    // A root record hangs under nothing, which is stored as parent id -1 and an empty type.
    EXPECT_EQ(value("SELECT attachable_id_h_LONGLONG, attachable_type_h_STRING FROM CTreeParent"),
              "-1|");
}

TEST_F(SaveTest, ValuesAreStoredInTheirTextForms)
{
    // Built directly, with no children added, so the children column is expected to be empty.
    HSharedPtr parent(new CTreeParent());
    parent->setString("name", "forms");
    // Two names that differ only by the underscore must end up in separate columns.
    parent->setString("sw_key", "with underscore");
    parent->setString("swkey", "without");
    parent->setInt("count", -12);
    parent->setDouble("ratio", 2.5);
    parent->setBool("enabled", true);
    parent->setStringList("tags", {"a", "", "b"});
    parent->setIntList("numbers", {3, -4});
    parent->setDoubleList("measures", {0.1, 1234567.0});
    parent->setBoolList("switches", {true, false});
    ASSERT_GT(parent->save(), 0);

    // List items are joined with |$|, so {"a", "", "b"} becomes a|$||$|b and the empty item keeps
    // its place. The row helper also puts a single | between columns, hence the double | around
    // the empty children column. A single bool is stored as TRUE, but in a list as 1 or 0, and
    // 1234567.0 in a list is written with six significant digits.
    EXPECT_EQ(value("SELECT sw_key_h_STRING, swkey_h_STRING, count_h_LONGLONG, ratio_h_DOUBLE, "
                    "enabled_h_BOOL, tags_h_STRINGLIST, numbers_h_INTLIST, measures_h_DOUBLELIST, "
                    "switches_h_BOOLLIST, children_h_HINTENTLIST, note_h_HINTENT FROM CTreeParent"),
              "with underscore|without|-12|2.5|TRUE|a|$||$|b|3|$|-4|0.1|$|1.23457e+06|1|$|0||"
              "CTreeNote");
    // typeof reports how the value itself is stored. The comparison above works on text and would
    // look the same if the numbers had been stored as strings.
    EXPECT_EQ(value("SELECT typeof(count_h_LONGLONG), typeof(ratio_h_DOUBLE) FROM CTreeParent"),
              "integer|real");

    // The time part uses a 12-hour clock with milliseconds after a third colon: 02:07:09:123 pm
    // fits, while an hour of 00 or 13 does not.
    const QRegularExpression stamp("^[A-Z][a-z]{2}-\\d\\d-\\d{4} (0[1-9]|1[0-2]):\\d\\d:\\d\\d:"
                                   "\\d{3} (am|pm)$");
    const QStringList stamps =
        value("SELECT created_at_h_STRING, update_at_h_STRING FROM CTreeParent").split('|');
    // Guards the two index accesses below; the expected format contains no |, so the split gives
    // one piece per column.
    ASSERT_EQ(stamps.size(), 2);
    EXPECT_TRUE(stamp.match(stamps[0]).hasMatch()) << stamps[0].toStdString();
    EXPECT_TRUE(stamp.match(stamps[1]).hasMatch()) << stamps[1].toStdString();

    HSharedPtr withChildren = makeTree("listed", 1, 0);
    ASSERT_GT(withChildren->save(), 0);
    // The list column holds the class name of the children, not their ids; those are in the link
    // table.
    EXPECT_EQ(value("SELECT children_h_HINTENTLIST FROM CTreeParent WHERE name_h_STRING = "
                    "'listed'"),
              "CTreeChild");
}

TEST_F(SaveTest, FailingGrandChildLeavesNoRowsAndNoIds)
{
    failBadGrandChildren();
    HSharedPtr parent = makeTree("p", 3, 2);
    bool ok = false;
    // The bad value goes into the last grandchild of the last child, so in list order the parent
    // and the other children come before it and there is much to undo.
    parent->getHIntentListItem("children", 2, &ok)
        ->getHIntentListItem("grandchildren", 1, &ok)
        ->setString("value", "bad");

    // Whatever the failing save prints is caught and dropped; only the result and the database
    // matter here.
    StdoutCapture capture;
    // 0 means failure, as stored records have ids above 0.
    EXPECT_EQ(parent->save(), 0);
    capture.take();
    EXPECT_EQ(dump(), QStringList());
    // Nothing of the tree counts as stored after the rollback.
    EXPECT_EQ(id(parent), -1);
    // An id left behind would make the next save look for a row that was rolled back, and that
    // fails, as SaveOfVanishedRowFails shows.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(id(child(parent, c)), -1);
    EXPECT_EQ(id(parent->getHSharedPtr("note", &ok)), -1);

    // Once the fault is gone the same tree is inserted, not "rewritten".
    exec("DROP TRIGGER refuse_bad");
    EXPECT_GT(parent->save(), 0);
    // The counts match one complete tree, 1 parent, 3 children and 3 * 2 grandchildren, so the
    // failed attempt left nothing over.
    EXPECT_EQ(count("CTreeParent"), 1);
    EXPECT_EQ(count("CTreeChild"), 3);
    EXPECT_EQ(count("CTreeGrandChild"), 6);
}

TEST_F(SaveTest, ChildInsertWithoutTransactionIsAllOrNothing)
{
    failBadGrandChildren();
    HSharedPtr orphan = makeTree("o", 1, 2);
    bool ok = false;
    // Only this child is inserted; the parent record that holds it is not saved in this test.
    HSharedPtr lonely = orphan->getHIntentListItem("children", 0, &ok);
    lonely->getHIntentListItem("grandchildren", 1, &ok)->setString("value", "bad");

    DBConnectionPtr connection = CDBConnectionPool::getInstance()->getConnection();
    StdoutCapture capture;
    // insert is called directly on a connection with no transaction begun by the test, so it has
    // to provide its own all-or-nothing write for the child and its grandchildren. The 5 is just a
    // parent id to attach to; no such row is stored.
    EXPECT_EQ(lonely->insert(connection, 5, "CTreeParent"), 0);
    capture.take();
    // Checked before the connection goes back to the pool, where an open transaction would be
    // passed on to the next user.
    EXPECT_FALSE(CHIntent::inTransaction(connection));
    CDBConnectionPool::getInstance()->releaseConnection(connection, false);
    EXPECT_EQ(count("CTreeChild"), 0);
    EXPECT_EQ(count("CTreeGrandChild"), 0);
    EXPECT_EQ(id(lonely), -1);
}

TEST_F(SaveTest, SaveOfVanishedRowFails)
{
    HSharedPtr parent = makeTree("gone", 1, 0);
    ASSERT_GT(parent->save(), 0);
    // Deleted behind the record's back: the object still carries its id although the row is gone.
    exec("DELETE FROM CTreeParent");

    StdoutCapture capture;
    // The id makes save treat the record as stored. It reports failure rather than inserting the
    // record anew, so the table stays empty.
    EXPECT_EQ(parent->save(), 0);
    EXPECT_EQ(parent->update(true), 0);
    capture.take();
    EXPECT_EQ(count("CTreeParent"), 0);
}

TEST_F(SaveTest, RewriteReconcilesChildrenWithLinkRows)
{
    HSharedPtr parent = makeTree("p", 3, 2);
    const int parentId = parent->save();
    ASSERT_GT(parentId, 0);
    bool ok = false;
    // The ids are taken before the list changes, because index 0 means a different child once the
    // first one is removed.
    const int removedId = id(child(parent, 0));
    const int keptId = id(child(parent, 1));
    const int oldNoteId = id(parent->getHSharedPtr("note", &ok));
    const QString created = value("SELECT created_at_h_STRING FROM CTreeParent");

    // Drop the first child, change the second, append a new one with a
    // grandchild, and replace the note.
    ASSERT_TRUE(parent->removeListItem("children", 0));
    // Index 0 is now the former second child, the one whose id is in keptId.
    child(parent, 0)->setString("label", "changed");
    CTreeChild added;
    added.setString("label", "added");
    CTreeGrandChild grandChild;
    grandChild.setString("value", "added/g");
    added.appendToHIntentList("grandchildren", &grandChild, true);
    parent->appendToHIntentList("children", &added, true);
    CTreeNote note;
    note.setString("text", "second note");
    parent->setHSharedPtr("note", &note, true);
    parent->setInt("count", 42);

    // A successful rewrite returns the id the record already had.
    EXPECT_EQ(parent->update(true), parentId);

    // The creation stamp is unchanged while the count is new, so the parent row was updated in
    // place.
    EXPECT_EQ(value("SELECT count_h_LONGLONG, created_at_h_STRING FROM CTreeParent"),
              "42|" + created);
    // Child labels count from 0, so p/c2 is the third child, which was left untouched.
    EXPECT_EQ(rows("SELECT label_h_STRING FROM CTreeChild ORDER BY label_h_STRING"),
              QStringList({"added", "changed", "p/c2"}));
    EXPECT_EQ(value(QString("SELECT COUNT(*) FROM CTreeChild WHERE h_id_h_LONGLONG = %1")
                        .arg(removedId)),
              "0");
    // The changed child keeps its old id, so it was updated and not deleted and inserted again.
    EXPECT_EQ(value(QString("SELECT label_h_STRING FROM CTreeChild WHERE h_id_h_LONGLONG = %1")
                        .arg(keptId)),
              "changed");
    // The removed child's grandchildren and link rows went with it.
    EXPECT_EQ(count("CTreeGrandChild"), 5);
    EXPECT_EQ(value(QString("SELECT COUNT(*) FROM CTreeChild_polymorphic WHERE parent_id = %1")
                        .arg(removedId)),
              "0");
    EXPECT_EQ(rows("SELECT child_type, child_name FROM CTreeParent_polymorphic ORDER BY "
                   "child_type"),
              QStringList({"CTreeChild|children", "CTreeChild|children", "CTreeChild|children",
                           "CTreeNote|note"}));
    EXPECT_EQ(rows("SELECT text_h_STRING FROM CTreeNote"), QStringList({"second note"}));
    // h_id is an AUTOINCREMENT key, so the new note cannot be given the old note's id and a count
    // of 0 here means that the old row was deleted.
    EXPECT_EQ(value(QString("SELECT COUNT(*) FROM CTreeNote WHERE h_id_h_LONGLONG = %1")
                        .arg(oldNoteId)),
              "0");
    // The new child's id is written into the record that the parent holds, so a later rewrite can
    // recognise it as stored.
    EXPECT_GT(id(child(parent, 2)), 0);
}

TEST_F(SaveTest, FailingChildInRewriteRollsBackTheParent)
{
    HSharedPtr parent = makeTree("p", 2, 1);
    ASSERT_GT(parent->save(), 0);
    // Installed after the first save, so that the good tree gets in and only the rewrite meets the
    // fault.
    failBadGrandChildren();
    const QStringList before = dump();

    // The parent and a stored child are changed as well, so the comparison of dumps shows that
    // valid updates are undone together with the failing insert.
    parent->setInt("count", 7);
    child(parent, 0)->setString("label", "changed");
    CTreeChild added;
    CTreeGrandChild bad;
    bad.setString("value", "bad");
    added.appendToHIntentList("grandchildren", &bad, true);
    parent->appendToHIntentList("children", &added, true);

    StdoutCapture capture;
    EXPECT_EQ(parent->update(true), 0);
    capture.take();
    EXPECT_EQ(dump(), before);
    // Only the child that was new in this rewrite goes back to -1; records whose rows existed
    // before keep their ids.
    EXPECT_EQ(id(child(parent, 2)), -1);
    EXPECT_GT(id(parent), 0);   // the parent's own row is still there
}

TEST_F(SaveTest, RewriteFailsWhenLinkRowsCannotBeRead)
{
    HSharedPtr parent = makeTree("p", 2, 0);
    ASSERT_GT(parent->save(), 0);
    // The parent's link table still takes rows but can no longer be read:
    // reading it raises an integer overflow.
    exec("ALTER TABLE CTreeParent_polymorphic RENAME TO links_kept");
    // SQLite cannot take the absolute value of the smallest 64-bit integer and raises an error, so
    // reading a row through this view fails.
    exec("CREATE VIEW CTreeParent_polymorphic AS SELECT h_id, parent_id, child_id, child_type, "
         "child_name FROM links_kept WHERE abs(-9223372036854775808) > 0");
    // SQLite accepts inserts into a view only through an INSTEAD OF trigger. With it, writing
    // links still works, so a rewrite that took the failed read for "no links yet" would add
    // second link rows without an error.
    exec("CREATE TRIGGER links_insert INSTEAD OF INSERT ON CTreeParent_polymorphic BEGIN "
         "INSERT INTO links_kept (parent_id, child_id, child_type, child_name) VALUES "
         "(NEW.parent_id, NEW.child_id, NEW.child_type, NEW.child_name); END");
    const QStringList links = rows("SELECT * FROM links_kept ORDER BY 1");
    // Two children and the note. The rows are read from the renamed table, since the view cannot
    // be read.
    ASSERT_EQ(links.size(), 3);

    parent->setInt("count", 9);
    StdoutCapture capture;
    EXPECT_EQ(parent->update(true), 0);
    capture.take();
    // No second link row for the children it could not see, and the parent's
    // own change was rolled back with the rest.
    EXPECT_EQ(rows("SELECT * FROM links_kept ORDER BY 1"), links);
    // The value stored by the first save is back, so the 9 did not survive the failure.
    EXPECT_EQ(value("SELECT count_h_LONGLONG FROM CTreeParent"), "0");
}

TEST_F(SaveTest, StoredChildMovedToAnotherParentIsRelinked)
{
    HSharedPtr first = makeTree("first", 1, 0);
    HSharedPtr second = makeTree("second", 0, 0);
    ASSERT_GT(first->save(), 0);
    const int secondId = second->save();
    ASSERT_GT(secondId, 0);
    const int childId = id(child(first, 0));

    // The child already has an id but no row in the links of this parent, so it is neither new nor
    // a known child of it.
    ASSERT_TRUE(second->appendToHIntentList("children", child(first, 0), false));
    EXPECT_EQ(second->update(true), secondId);
    // The child keeps its row and id; only the columns naming its parent change.
    EXPECT_EQ(value(QString("SELECT attachable_id_h_LONGLONG, attachable_type_h_STRING FROM "
                            "CTreeChild WHERE h_id_h_LONGLONG = %1")
                        .arg(childId)),
              QString("%1|CTreeParent").arg(secondId));
    // The first arg fills %1 with the parent id, the second fills %2 with the child id.
    EXPECT_EQ(value(QString("SELECT COUNT(*) FROM CTreeParent_polymorphic WHERE parent_id = %1 "
                            "AND child_id = %2 AND child_type = 'CTreeChild'")
                        .arg(secondId)
                        .arg(childId)),
              "1");
}

TEST_F(SaveTest, ValidationRefusesForeignAndAlteredRecords)
{
    CHIntent stranger("CNotRegistered");
    // Enabled as an active record, so that the missing registration is what stops the save, as the
    // message below confirms.
    stranger.enableActiveRecord();
    {
        // The block ends this capture before another one is started further down.
        StdoutCapture capture;
        EXPECT_EQ(stranger.save(), 0);
        EXPECT_EQ(capture.take(), "Save failed : class CNotRegistered is not registered with "
                                  "CHIntent\n");
    }

    HSharedPtr extra = makeTree("extra", 0, 0);
    // One member more than the registered class has is enough for a refusal.
    extra->setString("surplus", "x");
    EXPECT_EQ(extra->save(), 0);

    HSharedPtr renamed = makeTree("renamed", 0, 0);
    // Removing one member and adding another leaves the number of members unchanged, so this case
    // is caught only by comparing the members themselves. The message names the registered member,
    // count, not the added counter.
    renamed->removeMember("count");
    renamed->setString("counter", "x");
    {
        StdoutCapture capture;
        EXPECT_EQ(renamed->save(), 0);
        EXPECT_EQ(capture.take(), "Save failed : CTreeParent registered member count type is "
                                  "different from the saving member type\n");
    }
    EXPECT_EQ(count("CTreeParent"), 0);

    // update(false) of a new record loads nothing; update(true) inserts it.
    HSharedPtr fresh = makeTree("fresh", 0, 0);
    EXPECT_EQ(fresh->update(false), 0);
    EXPECT_GT(fresh->update(true), 0);
    EXPECT_EQ(count("CTreeParent"), 1);
}

} // namespace

namespace {

TEST_F(SaveTest, RowsSavedTogetherAreWrittenAllOrNone)
{
    failBadGrandChildren();
    // Three separate roots, with the fault in the last one, so the rows of two sound trees have to
    // be undone as well.
    HIntentList trees{makeTree("a", 1, 1), makeTree("b", 1, 1), makeTree("c", 1, 1)};
    bool ok = false;
    trees.at(2)->getHIntentListItem("children", 0, &ok)
        ->getHIntentListItem("grandchildren", 0, &ok)
        ->setString("value", "bad");

    StdoutCapture capture;
    EXPECT_FALSE(CHIntent::saveRows(trees));
    capture.take();
    EXPECT_EQ(dump(), QStringList());
    // The ids of the sound trees are reset too; without that they would be taken for stored
    // records in the second attempt, which saveRows refuses.
    for (const HSharedPtr &tree : trees)
        EXPECT_EQ(id(tree), -1);

    exec("DROP TRIGGER refuse_bad");
    EXPECT_TRUE(CHIntent::saveRows(trees));
    EXPECT_EQ(count("CTreeParent"), 3);
    EXPECT_EQ(count("CTreeGrandChild"), 3);
    // Each tree is stored as a root of its own, with -1 as parent id.
    EXPECT_EQ(rows("SELECT attachable_id_h_LONGLONG FROM CTreeParent"), QStringList({"-1", "-1", "-1"}));
    // Stored records are not saved again as new rows.
    EXPECT_FALSE(CHIntent::saveRows({trees.at(0)}));
    // An empty list counts as success, and neither this call nor the refused one before it adds a
    // row.
    EXPECT_TRUE(CHIntent::saveRows(HIntentList()));
    EXPECT_EQ(count("CTreeParent"), 3);
}

} // namespace
