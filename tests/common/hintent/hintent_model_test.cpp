/*
 * Exercises CHIntent records in memory only: typed members, lists, child ownership, copying,
 * unique keys and id resets, with no call to save and no table created. CModelPart serves as the
 * child class, part builds one with a name and an id, and idOf and nameOf read these back. Each
 * test builds its own records, so the tests share no state and can run in any order. Getters
 * report through a bool out-parameter, so a test often looks at that flag as well as at the value
 * returned.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/hintent/hintent.h"

namespace {

// A small table class, built the way every table class is.
class CModelPart : public CHIntentInheritor
{
public:
    // Declares the members with their default values, which also fixes their types. The parts list
    // holds records of any class, including this one, so a test can nest parts below parts to
    // build a deeper tree.
    CModelPart()
    {
        setClassName("CModelPart");
        setString("name", "");
        setInt("size", 0);
        setHIntentList("parts", HIntentList(), true);
        // Has to come after setString, because a key on a member that does not exist yet is
        // refused, as StandardMembersAndUniqueKeys shows.
        addUniqueKey("name");
        // Adds the standard members, h_id among them, with -1 as the id of a record that was not
        // stored.
        enableActiveRecord();
    }
    // The empty body is enough: the base copies class name, members, keys and children, so none of
    // the defaults of the other constructor are set again.
    CModelPart(const CModelPart &other) : CHIntentInheritor(other) {}
    // Returning the derived type matters, since a copy made as a plain CHIntent would fail the
    // dynamic_cast checks on clones. clone carries the members and ids over, while create starts
    // from the defaults.
    CHIntent *clone() const override { return new CModelPart(*this); }
    CHIntent *create() const override { return new CModelPart(); }
};

// Overwrites the default h_id of -1, so the record looks stored and a later reset to -1 becomes
// visible.
HSharedPtr part(const QString &name, int id)
{
    HSharedPtr p(new CModelPart());
    p->setString("name", name);
    p->setInt("h_id", id);
    return p;
}

// A missing h_id gives -999 here, which keeps it apart from -1, the id of an unstored record, and
// from the sentinel that getInt itself returns.
int idOf(const HSharedPtr &p)
{
    bool ok = false;
    const int id = p->getInt("h_id", &ok);
    return ok ? id : -999;
}

// Drops the found flag: a missing name comes back as a null string, so a comparison with a real
// name still fails.
QString nameOf(const HSharedPtr &p)
{
    bool ok = false;
    return p->getString("name", &ok);
}

} // namespace

// A default record has no members, and asking for one neither creates it nor reports success.
TEST(RecordModel, NewRecordIsEmpty)
{
    CHIntent r;
    // Starts as true so that the check after getString proves the getter cleared it.
    bool ok = true;
    EXPECT_EQ(r.className(), "CHIntent");
    EXPECT_TRUE(r.memberNames().isEmpty());
    EXPECT_EQ(r.parent(), nullptr);
    EXPECT_FALSE(r.isActiveRecord());
    EXPECT_TRUE(r.getString("x", &ok).isNull());
    EXPECT_FALSE(ok);
    // -1 means there is no such list, which differs from 0 for a list that is present but empty.
    EXPECT_EQ(r.listCount("x"), -1);
    EXPECT_EQ(r.member("x"), nullptr);
    EXPECT_EQ(r.member(""), nullptr);
    EXPECT_EQ(r.memberType("x"), 0);
    EXPECT_EQ(CHIntent("CGeneric").className(), "CGeneric");
}

// The first setter fixes a member's type and later ones must respect it. Only the same type, or a
// switch between integer and double, is accepted, and then the value is converted to the type
// already declared. A refused call must leave both type and value as they were.
TEST(RecordModel, SetterRule)
{
    using Setter = std::function<bool(CHIntent &, const QString &)>;
    // The setters write different values where it matters, so the text read afterwards tells whose
    // value survived: 7 from the string setter, 3 from the integer ones.
    const Setter str = [](CHIntent &r, const QString &n) { return r.setString(n, "7"); };
    const Setter ll = [](CHIntent &r, const QString &n) { return r.setLongLong(n, 3); };
    const Setter i = [](CHIntent &r, const QString &n) { return r.setInt(n, 3); };
    // The pair 2.9 and -2.9 pins down truncation towards zero. Rounding would give 3 and -3, and
    // rounding down would give 2 and -3, but the table expects 2 and -2.
    const Setter dbl = [](CHIntent &r, const QString &n) { return r.setDouble(n, 2.9); };
    const Setter negDbl = [](CHIntent &r, const QString &n) { return r.setDouble(n, -2.9); };
    const Setter bl = [](CHIntent &r, const QString &n) { return r.setBool(n, true); };
    const Setter sl = [](CHIntent &r, const QString &n) { return r.setStringList(n, {"a"}); };
    const Setter il = [](CHIntent &r, const QString &n) { return r.setIntList(n, {1}); };
    const Setter dl = [](CHIntent &r, const QString &n) { return r.setDoubleList(n, {1.5}); };
    const Setter bll = [](CHIntent &r, const QString &n) { return r.setBoolList(n, {true}); };
    // Children and child lists are separate types too, so neither can replace the other, even when
    // the list would hold a single child.
    const Setter child = [](CHIntent &r, const QString &n) {
        return r.setHSharedPtr(n, part("c", 1), false);
    };
    const Setter kids = [](CHIntent &r, const QString &n) {
        return r.setHIntentList(n, {part("c", 1)}, false);
    };

    struct Case
    {
        // Goes into SCOPED_TRACE, so a failed check names the pair of setters that caused it.
        const char *what;
        Setter first;    // declares the member
        Setter second;   // sets it again
        bool accepted;
        int type;        // the member's type afterwards
        QString text;    // getString of the member afterwards
    };
    const QString unchanged = "7";
    const Case cases[] = {
        {"string over string", str, str, true, QMetaType::QString, "7"},
        {"longlong over string", str, ll, false, QMetaType::QString, "7"},
        {"int over string", str, i, false, QMetaType::QString, "7"},
        {"bool over string", str, bl, false, QMetaType::QString, "7"},
        {"double over longlong truncates", ll, dbl, true, QMetaType::LongLong, "2"},
        {"negative double over longlong", ll, negDbl, true, QMetaType::LongLong, "-2"},
        {"longlong over double", dbl, ll, true, QMetaType::Double, "3"},
        {"int over double", dbl, i, true, QMetaType::Double, "3"},
        {"string over longlong", ll, str, false, QMetaType::LongLong, "3"},
        {"bool over longlong", ll, bl, false, QMetaType::LongLong, "3"},
        {"longlong over bool", bl, ll, false, QMetaType::Bool, "true"},
        {"stringlist over string", str, sl, false, QMetaType::QString, "7"},
        {"intlist over stringlist", sl, il, false, QMetaType::QStringList, "a"},
        {"intlist over intlist", il, il, true, CHIntent::m_intlist_id, ""},
        {"doublelist over intlist", il, dl, false, CHIntent::m_intlist_id, ""},
        {"boollist over doublelist", dl, bll, false, CHIntent::m_doublelist_id, ""},
        {"child over string", str, child, false, QMetaType::QString, "7"},
        {"string over child", child, str, false, CHIntent::m_hsharedptr_id, ""},
        {"children over child", child, kids, false, CHIntent::m_hsharedptr_id, ""},
        {"child over children", kids, child, false, CHIntent::m_hintentlist_id, ""},
    };
    // Every case needs a fresh record, because a member keeps its declared type for as long as it
    // exists. For "longlong over double" the member starts as 2.9, accepts 3, and is still a
    // Double that reads as "3".
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CHIntent r;
        ASSERT_TRUE(c.first(r, "m"));
        EXPECT_EQ(c.second(r, "m"), c.accepted);
        EXPECT_EQ(r.memberType("m"), c.type);
        bool ok = false;
        // A string list with exactly one item converts to that item, hence "a" in the table, while
        // the number lists and children have no text form and read as empty.
        EXPECT_EQ(r.getString("m", &ok), c.text);
        EXPECT_FALSE(c.second(r, ""));   // an empty name is always refused
        EXPECT_FALSE(r.hasMember(""));
    }
}

// The flag says that the member exists and is of a readable kind, not that its text made sense as
// a number. Reading "abc" as a number therefore gives 0 with the flag true, whereas lists must
// match their type exactly.
TEST(RecordModel, PlainGettersConvertWhatQVariantConverts)
{
    CHIntent r;
    r.setInt("n", 7);
    r.setString("word", "abc");
    r.setString("num", "12");
    r.setDouble("d", 2.5);
    r.setBool("b", true);
    r.setStringList("sl", {"x"});
    // This is 4294967297, too large for a 32-bit int; its low half is 1, which makes the narrowing
    // in getInt visible below.
    r.setLongLong("big", (1LL << 32) + 1);
    // Five UTF-8 bytes stand for three characters, so decoding them one byte at a time would give
    // a string of length five and fail the comparison.
    r.setString("utf", std::string("\xc3\xa9t\xc3\xa9"));
    // The cast selects the overload for C strings. A null pointer still declares the member, so
    // reading it gives a null string with the flag true, unlike a missing member.
    r.setString("null", static_cast<const char *>(nullptr));

    bool ok = false;
    // setInt stores a 64-bit integer, so there is no separate int type and getInt narrows on the
    // way out.
    EXPECT_EQ(r.memberType("n"), QMetaType::LongLong);
    EXPECT_EQ(r.getInt("n", &ok), 7);
    EXPECT_TRUE(ok);
    EXPECT_EQ(r.getString("n", &ok), "7");
    EXPECT_TRUE(ok);
    EXPECT_EQ(r.getLongLong("word", &ok), 0);   // no number, still found
    EXPECT_TRUE(ok);
    EXPECT_EQ(r.getLongLong("num", &ok), 12);
    EXPECT_DOUBLE_EQ(r.getDouble("n", &ok), 7.0);
    EXPECT_EQ(r.getString("d", &ok), "2.5");
    EXPECT_TRUE(r.getBool("b", &ok));
    EXPECT_EQ(r.getString("b", &ok), "true");
    EXPECT_EQ(r.getInt("big", &ok), 1);   // low 32 bits
    EXPECT_TRUE(ok);
    EXPECT_EQ(r.getString("utf", &ok), QString::fromUtf8("été"));
    EXPECT_TRUE(r.getString("null", &ok).isNull());
    EXPECT_TRUE(ok);

    // QVariant itself could turn a string into a one-item list, but the list getter does not allow
    // it.
    EXPECT_TRUE(r.getStringList("word", &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_EQ(r.getStringList("sl", &ok), QStringList{"x"});
    EXPECT_TRUE(ok);

    // Missing members give the sentinels with ok false.
    EXPECT_EQ(r.getInt("none", &ok), -3276890);
    EXPECT_FALSE(ok);
    EXPECT_EQ(r.getLongLong("none", &ok), -3276890);
    EXPECT_FALSE(ok);
    EXPECT_EQ(r.getDouble("none", &ok), -65335.0);
    EXPECT_FALSE(ok);
    // The previous call left the flag false, so it is raised again to show that getBool clears it.
    ok = true;
    EXPECT_FALSE(r.getBool("none", &ok));
    EXPECT_FALSE(ok);

    // Children cannot be read as plain values, nor plain values as children.
    r.setHSharedPtr("child", part("c", 1), false);
    // The number returned is ignored on purpose; for a child only the flag is checked.
    r.getLongLong("child", &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(r.getString("child", &ok).isNull());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(r.getHSharedPtr("n", &ok).isNull());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(r.getIntList("sl", &ok).isEmpty());
    EXPECT_FALSE(ok);
}

// Valid indexes run from 0 to the count minus 1. Reading outside that range yields a sentinel with
// the flag false, and removing outside it returns false.
TEST(RecordModel, ListsItemsAppendAndRemove)
{
    CHIntent r;
    r.setStringList("sl", {"a", "b"});
    r.setIntList("il", {1, 2, 3});
    r.setDoubleList("dl", {0.5});
    r.setBoolList("bl", {true, false});
    r.setHIntentList("hl", {part("a", 1), part("b", 2)}, false);
    r.setString("s", "x");

    EXPECT_EQ(r.listCount("sl"), 2);
    EXPECT_EQ(r.listCount("il"), 3);
    EXPECT_EQ(r.listCount("dl"), 1);
    EXPECT_EQ(r.listCount("bl"), 2);
    EXPECT_EQ(r.listCount("hl"), 2);
    EXPECT_EQ(r.listCount("s"), -1);

    bool ok = false;
    EXPECT_EQ(r.getIntListItem("il", 2, &ok), 3);
    EXPECT_TRUE(ok);
    EXPECT_EQ(r.getStringListItem("sl", 1, &ok), "b");
    EXPECT_FALSE(r.getBoolListItem("bl", 1, &ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(nameOf(r.getHIntentListItem("hl", 1, &ok)), "b");
    // These are the nearest indexes outside a list of three, whose valid range is 0 to 2. The flag
    // is raised on each turn so that a false left by the first cannot hide a missing reset in the
    // second.
    for (qint64 index : {qint64(-1), qint64(3)}) {
        ok = true;
        EXPECT_EQ(r.getIntListItem("il", index, &ok), -32768);
        EXPECT_FALSE(ok);
    }
    EXPECT_EQ(r.getDoubleListItem("dl", 1, &ok), -65335.0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(r.getDoubleListItem("dl", -1, &ok), -65335.0);
    // Index 0 does exist in this list; the read fails because the member holds integers, not
    // strings.
    EXPECT_EQ(r.getStringListItem("il", 0, &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_TRUE(r.getHIntentListItem("hl", 2, &ok).isNull());
    EXPECT_FALSE(ok);

    EXPECT_TRUE(r.appendToStringList("sl", "c"));
    EXPECT_TRUE(r.appendToIntList("il", 4));
    EXPECT_TRUE(r.appendToDoubleList("dl", 1.5));
    EXPECT_TRUE(r.appendToBoolList("bl", true));
    EXPECT_EQ(r.getStringList("sl", &ok), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(r.getIntList("il", &ok), (IntList{1, 2, 3, 4}));
    EXPECT_EQ(r.getDoubleList("dl", &ok), (DoubleList{0.5, 1.5}));
    EXPECT_EQ(r.getBoolList("bl", &ok), (BoolList{true, false, true}));
    // Appending never creates a member, nor changes the type of one.
    EXPECT_FALSE(r.appendToStringList("none", "x"));
    EXPECT_FALSE(r.appendToHIntentList("none", part("x", 1), false));
    EXPECT_FALSE(r.appendToIntList("sl", 1));
    EXPECT_FALSE(r.hasMember("none"));

    // Later items move down by one: {1, 2, 3, 4} becomes {2, 3, 4}, so code that removes while
    // counting upwards would skip items.
    EXPECT_TRUE(r.removeListItem("il", 0));
    EXPECT_EQ(r.getIntList("il", &ok), (IntList{2, 3, 4}));
    EXPECT_TRUE(r.removeListItem("sl", 2));
    EXPECT_EQ(r.getStringList("sl", &ok), (QStringList{"a", "b"}));
    // The earlier append left two items here, so index 2 is one past the end.
    EXPECT_FALSE(r.removeListItem("dl", 2));
    EXPECT_FALSE(r.removeListItem("bl", -1));
    EXPECT_FALSE(r.removeListItem("s", 0));
    EXPECT_FALSE(r.removeListItem("none", 0));

    // A removed child is released, not emptied.
    const HSharedPtr first = r.getHIntentListItem("hl", 0, &ok);
    EXPECT_TRUE(r.removeListItem("hl", 0));
    EXPECT_EQ(r.listCount("hl"), 1);
    EXPECT_EQ(nameOf(first), "a");
    // The local pointer keeps the child alive after the list lets go, and its parent is cleared so
    // that it cannot point to a record that may be destroyed first.
    EXPECT_EQ(first->parent(), nullptr);
}

// Attaching copies the child, so the caller's object and the stored one are independent from then
// on. With resetIds the stored copy goes from h_id 12 to -1, ready to be saved as a new record.
TEST(RecordModel, AttachingStoresAClone)
{
    HSharedPtr child = part("c", 12);
    // This changes the child before it is attached; the stored clone is a copy of its state at
    // that moment.
    child->appendToHIntentList("parts", part("grandchild", 5), false);

    for (bool resetIds : {true, false}) {
        SCOPED_TRACE(resetIds ? "resetIds" : "keep ids");
        CHIntent r("CHolder");
        ASSERT_TRUE(r.setHSharedPtr("child", child, resetIds));
        bool ok = false;
        const HSharedPtr stored = r.getHSharedPtr("child", &ok);
        ASSERT_TRUE(ok);
        EXPECT_NE(stored.data(), child.data());
        EXPECT_NE(dynamic_cast<CModelPart *>(stored.data()), nullptr);   // its own class
        // The parent is a plain address of the holder, so it must be cleared when the holder goes
        // away, which the next test checks.
        EXPECT_EQ(stored->parent(), &r);
        EXPECT_EQ(idOf(stored), resetIds ? -1 : 12);
        EXPECT_EQ(nameOf(stored), "c");
        // Only the clone itself is reset; its own children keep their ids.
        const HSharedPtr grandchild = stored->getHIntentListItem("parts", 0, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(idOf(grandchild), 5);
        EXPECT_EQ(grandchild->parent(), stored.data());
        // The getter hands out the stored child itself.
        EXPECT_EQ(r.getHSharedPtr("child", &ok), stored);
    }
    // Checked after both turns of the loop: neither resetting nor parenting may reach the object
    // that was passed in.
    EXPECT_EQ(idOf(child), 12);
    EXPECT_EQ(child->parent(), nullptr);

    CHIntent r;
    EXPECT_FALSE(r.setHSharedPtr("child", HSharedPtr(), false));
    EXPECT_FALSE(r.setHSharedPtr("", child, false));
    // This record lives on the stack, so a setter that took ownership of the pointer instead of
    // cloning it would end up deleting a local variable.
    CModelPart plain;
    plain.setInt("h_id", 3);
    EXPECT_TRUE(r.setHSharedPtr("child", &plain, true));   // the caller keeps its object
    bool ok = false;
    EXPECT_EQ(plain.getInt("h_id", &ok), 3);

    // A list is built from clones of the non-null children, in order.
    ASSERT_TRUE(r.setHIntentList("list", {part("a", 1), HSharedPtr(), part("b", 2)}, false));
    // Three entries go in and two are stored. The null one leaves no gap, so "b" moves from index
    // 2 to index 1.
    EXPECT_EQ(r.listCount("list"), 2);
    EXPECT_EQ(nameOf(r.getHIntentListItem("list", 0, &ok)), "a");
    EXPECT_EQ(nameOf(r.getHIntentListItem("list", 1, &ok)), "b");
    EXPECT_TRUE(r.appendToHIntentList("list", &plain, false));
    EXPECT_EQ(r.getHIntentListItem("list", 2, &ok)->parent(), &r);
    EXPECT_TRUE(r.setHIntentList("list", HIntentList(), true));   // empty is a value
    EXPECT_EQ(r.listCount("list"), 0);
}

// Children are shared pointers and may outlive the record that holds them. Clearing, deleting or
// assigning over a holder must drop its reference and reset the child's parent, but leave the
// child's own members alone.
TEST(RecordModel, ReleasingARecordLeavesSharedChildrenIntact)
{
    // Declared outside the block, so both pointers are still valid after the holder has been
    // deleted.
    HSharedPtr fromList;
    HSharedPtr single;
    {
        auto holder = new CHIntent("CHolder");
        holder->setHIntentList("parts", {part("a", 1)}, false);
        holder->setHSharedPtr("one", part("b", 2), false);
        bool ok = false;
        fromList = holder->getHIntentListItem("parts", 0, &ok);
        single = holder->getHSharedPtr("one", &ok);
        EXPECT_EQ(fromList->parent(), holder);

        // The class name goes along with the members, yet the object stays usable, as the next
        // list set on it shows.
        holder->clear();
        EXPECT_EQ(holder->className(), "");
        EXPECT_TRUE(holder->memberNames().isEmpty());
        EXPECT_EQ(nameOf(fromList), "a");
        EXPECT_EQ(nameOf(single), "b");
        EXPECT_EQ(fromList->parent(), nullptr);

        holder->setHIntentList("parts", {part("c", 3)}, false);
        fromList = holder->getHIntentListItem("parts", 0, &ok);
        // The local pointer now holds the only reference to "c", so its data must have survived
        // the destructor.
        delete holder;
    }
    // The child outlived its holder whole and does not point at it.
    EXPECT_EQ(nameOf(fromList), "c");
    EXPECT_EQ(idOf(fromList), 3);
    EXPECT_EQ(fromList->parent(), nullptr);

    // Assigning over a record releases its children the same way.
    CHIntent a("A");
    a.setHIntentList("parts", {part("d", 4)}, false);
    bool ok = false;
    const HSharedPtr kept = a.getHIntentListItem("parts", 0, &ok);
    // The old list is discarded here while one of its children is still referenced from outside.
    a = CHIntent("B");
    EXPECT_EQ(nameOf(kept), "d");
    EXPECT_EQ(a.className(), "B");
}

// A copy owns new children with the same ids, and those children have the copy as their parent.
// Its own parent pointer is taken over from the source unchanged.
TEST(RecordModel, CopyIsDeepAndKeepsIds)
{
    // Declared first and so destroyed last, which keeps the address held by the source and its
    // copy valid throughout.
    CHIntent parentRecord("P");
    CModelPart source;
    source.setParent(&parentRecord);
    source.setString("name", "src");
    source.setInt("h_id", 9);
    source.appendToHIntentList("parts", part("kid", 4), false);
    source.setHSharedPtr("single", part("one", 6), false);

    CModelPart copy(source);
    bool ok = false;
    EXPECT_EQ(copy.className(), "CModelPart");
    EXPECT_EQ(copy.parent(), &parentRecord);
    EXPECT_TRUE(copy.isActiveRecord());
    EXPECT_EQ(copy.uniqueKeys(), QStringList{"name"});
    EXPECT_EQ(copy.getInt("h_id", &ok), 9);
    const HSharedPtr kid = copy.getHIntentListItem("parts", 0, &ok);
    const HSharedPtr sourceKid = source.getHIntentListItem("parts", 0, &ok);
    EXPECT_NE(kid.data(), sourceKid.data());
    EXPECT_EQ(idOf(kid), 4);
    // If the copy's children still named the source as parent, they would be left with a stale
    // address once the source was gone.
    EXPECT_EQ(kid->parent(), &copy);
    EXPECT_EQ(copy.getHSharedPtr("single", &ok)->parent(), &copy);

    // clone returns a raw pointer that the caller has to delete.
    std::unique_ptr<CHIntent> cloned(source.clone());
    EXPECT_NE(dynamic_cast<CModelPart *>(cloned.get()), nullptr);
    EXPECT_EQ(cloned->getInt("h_id", &ok), 9);

    // Assignment replaces the whole content, so the old member disappears. The class name becomes
    // CModelPart, although the C++ type of the object remains CHIntent.
    CHIntent assigned;
    assigned.setString("old", "x");
    assigned = source;
    EXPECT_FALSE(assigned.hasMember("old"));
    EXPECT_EQ(assigned.className(), "CModelPart");
    assigned = assigned;   // self-assignment keeps everything
    EXPECT_EQ(assigned.getInt("h_id", &ok), 9);
}

TEST(RecordModel, StandardMembersAndUniqueKeys)
{
    CModelPart p;
    bool ok = false;
    EXPECT_TRUE(p.isActiveRecord());
    EXPECT_EQ(p.getLongLong("h_id", &ok), -1);
    EXPECT_EQ(p.getLongLong("attachable_id", &ok), -1);
    for (const char *name : {"attachable_type", "created_at", "update_at", "skunumber"}) {
        EXPECT_EQ(p.memberType(name), QMetaType::QString) << name;
        EXPECT_EQ(p.getString(name, &ok), "");
    }

    // skunumber stays although enableActiveRecord added it, and the record is still active, so
    // removal is not an exact undo.
    p.removeStandardMembers();
    EXPECT_FALSE(p.hasMember("h_id"));
    EXPECT_FALSE(p.hasMember("update_at"));
    EXPECT_TRUE(p.hasMember("skunumber"));
    EXPECT_TRUE(p.isActiveRecord());

    // A standard name declared earlier with another type keeps it.
    CHIntent odd("COdd");
    // The type rule applies to the standard members as well: the Bool declared first is not turned
    // into a string, and the remaining members are added regardless.
    odd.setBool("created_at", true);
    odd.enableActiveRecord();
    EXPECT_EQ(odd.memberType("created_at"), QMetaType::Bool);
    EXPECT_EQ(odd.memberType("h_id"), QMetaType::LongLong);

    CHIntent k;
    EXPECT_FALSE(k.addUniqueKey("a"));   // before the member exists
    // One member of each kind: plain values such as strings and doubles can be keys, while lists
    // and children are refused.
    k.setString("a", "");
    k.setDouble("d", 0);
    k.setStringList("sl", {});
    k.setIntList("il", {});
    k.setHSharedPtr("c", part("x", 1), false);
    EXPECT_TRUE(k.addUniqueKey("a"));
    EXPECT_FALSE(k.addUniqueKey("a"));   // twice
    EXPECT_TRUE(k.addUniqueKey("d"));
    EXPECT_FALSE(k.addUniqueKey("sl"));
    EXPECT_FALSE(k.addUniqueKey("il"));
    EXPECT_FALSE(k.addUniqueKey("c"));
    // Keys keep the order in which they were added, and refused or repeated ones leave no entry
    // behind.
    EXPECT_EQ(k.uniqueKeys(), (QStringList{"a", "d"}));
}

// The reset walks through child lists and single children at any depth, but only changes records
// that are active.
TEST(RecordModel, ResetIdsRecursiveMarksTheWholeGraphUnstored)
{
    CModelPart root;
    root.setInt("h_id", 1);
    root.setInt("attachable_id", 3);
    root.setString("created_at", "then");
    root.appendToHIntentList("parts", part("a", 2), false);
    bool ok = false;
    // The getter returns the stored child itself, so this extends the tree inside root: root 1,
    // then a 2, then b 5, with s 8 beside them.
    root.getHIntentListItem("parts", 0, &ok)->appendToHIntentList("parts", part("b", 5), false);
    root.setHSharedPtr("single", part("s", 8), false);
    CHIntent plain("CPlain");
    // Has an h_id but never calls enableActiveRecord, so its 4 survives both the reset on
    // attaching and the recursive one.
    plain.setInt("h_id", 4);
    root.setHSharedPtr("plain", &plain, true);   // not active: nothing to reset

    root.resetIdsRecursive();
    EXPECT_EQ(root.getInt("h_id", &ok), -1);
    EXPECT_EQ(root.getInt("attachable_id", &ok), -1);
    EXPECT_EQ(root.getString("created_at", &ok), "");
    const HSharedPtr a = root.getHIntentListItem("parts", 0, &ok);
    EXPECT_EQ(idOf(a), -1);
    EXPECT_EQ(idOf(a->getHIntentListItem("parts", 0, &ok)), -1);
    EXPECT_EQ(idOf(root.getHSharedPtr("single", &ok)), -1);
    EXPECT_EQ(idOf(root.getHSharedPtr("plain", &ok)), 4);
}

// The ids are handed out at run time, so code has to compare against these static members and not
// against fixed numbers.
TEST(RecordModel, MemberTypesAreRegisteredUnderTheirNames)
{
    EXPECT_EQ(QMetaType::type("HSharedPtr"), CHIntent::m_hsharedptr_id);
    EXPECT_EQ(QMetaType::type("HIntentList"), CHIntent::m_hintentlist_id);
    EXPECT_EQ(QMetaType::type("IntList"), CHIntent::m_intlist_id);
    EXPECT_EQ(QMetaType::type("DoubleList"), CHIntent::m_doublelist_id);
    EXPECT_EQ(QMetaType::type("BoolList"), CHIntent::m_boollist_id);
    const QList<int> ids{CHIntent::m_hsharedptr_id, CHIntent::m_hintentlist_id,
                         CHIntent::m_intlist_id, CHIntent::m_doublelist_id,
                         CHIntent::m_boollist_id};
    for (int id : ids) {
        // Qt keeps the values below QMetaType::User for its built-in types. The ids must also
        // differ from one another, or memberType could not tell the list types apart.
        EXPECT_GE(id, QMetaType::User);
        EXPECT_EQ(ids.count(id), 1);
    }
    // A value crosses a queued signal as a plain QVariant of that type.
    const QVariant v = QVariant::fromValue(IntList{1, 2});
    EXPECT_EQ(v.userType(), CHIntent::m_intlist_id);
}
