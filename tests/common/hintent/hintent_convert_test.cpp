/*
 * Exercises how a record's members change type, turn into lists, get copied into another record
 * and are found by a path of names. Each test builds its records in memory, calls one of these
 * operations, then reads the outcome back through member() or the typed getters. Refusals are
 * tested beside successes, with checks that a refused or excluded member keeps its old value or
 * stays absent. Nothing is saved here: ids are set by hand, so that a kept id can be told from a
 * reset one.
 */
#include <gtest/gtest.h>

#include "common/hintent/hintent.h"

namespace {

// Lets a test store a variant of any type directly.
class CRawRecord : public CHIntent
{
public:
    explicit CRawRecord(const QString &cls = QStringLiteral("CHIntent")) : CHIntent(cls) {}
    // Goes round the typed setters, so a member can start out as a value such as a null child
    // pointer. Each call allocates a fresh variant and hands the pointer to putMember.
    void putRaw(const QString &name, const QVariant &value) { putMember(name, new QVariant(value)); }
};

// Imitates a record that already has a row: the standard members are enabled and h_id gets a
// chosen positive value. Tests then look for that value (a plain clone keeps 7) or for -1 (a copy
// was reset).
HSharedPtr stored(const QString &cls, int id)
{
    HSharedPtr r(new CHIntent(cls));
    r->setString("label", cls);
    r->enableActiveRecord();
    r->setInt("h_id", id);
    return r;
}

} // namespace

TEST(RecordConversions, ConvertMember)
{
    struct Case
    {
        const char *what;
        QVariant initial;
        int target;
        // The expected return value. For a refused conversion, after repeats initial, since the
        // member must stay as it was.
        bool accepted;
        QVariant after;
    };
    // Acceptance depends on the pair of types, not on whether the text parses: "abc" to LongLong
    // returns true and leaves 0.
    const Case cases[] = {
        {"digits to longlong", QVariant(QString("12")), QVariant::LongLong, true,
         QVariant(qlonglong(12))},
        {"word to longlong", QVariant(QString("abc")), QVariant::LongLong, true,
         QVariant(qlonglong(0))},
        {"text to double", QVariant(QString("2.5")), QVariant::Double, true, QVariant(2.5)},
        {"text to bool", QVariant(QString("true")), QVariant::Bool, true, QVariant(true)},
        {"double to text", QVariant(2.5), QVariant::String, true, QVariant(QString("2.5"))},
        // The variant's own conversion rounds (unlike setDouble on a LongLong member).
        {"double to longlong", QVariant(2.9), QVariant::LongLong, true, QVariant(qlonglong(3))},
        {"longlong to bool", QVariant(qlonglong(5)), QVariant::Bool, true, QVariant(true)},
        {"bool to longlong", QVariant(true), QVariant::LongLong, true, QVariant(qlonglong(1))},
        {"longlong to text", QVariant(qlonglong(-4)), QVariant::String, true,
         QVariant(QString("-4"))},
        {"own type", QVariant(qlonglong(3)), QVariant::LongLong, true, QVariant(qlonglong(3))},
        {"to a string list", QVariant(QString("x")), QVariant::StringList, false,
         QVariant(QString("x"))},
        {"to int", QVariant(qlonglong(3)), QVariant::Int, false, QVariant(qlonglong(3))},
        {"from a string list", QVariant(QStringList{"1"}), QVariant::LongLong, false,
         QVariant(QStringList{"1"})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CRawRecord r;
        r.putRaw("m", c.initial);
        EXPECT_EQ(r.convertMember("m", c.target), c.accepted);
        // Must be an ASSERT, as the lines below dereference the pointer.
        ASSERT_NE(r.member("m"), nullptr);
        // The type needs its own check because QVariant's == can call different numeric types
        // equal. In the "to int" row, a member wrongly turned into int 3 would still equal the
        // expected long long 3.
        EXPECT_EQ(r.member("m")->userType(), c.after.userType());
        EXPECT_EQ(*r.member("m"), c.after);
    }
    CHIntent r;
    EXPECT_FALSE(r.convertMember("none", QVariant::String));
    // Children and typed lists are no plain members.
    r.setHSharedPtr("c", stored("CX", 1), false);
    EXPECT_FALSE(r.convertMember("c", QVariant::String));
    r.setIntList("il", {1});
    EXPECT_FALSE(r.convertMember("il", QVariant::String));
}

TEST(RecordConversions, ConvertToList)
{
    CRawRecord r("CHolder");
    r.setLongLong("n", 5);
    r.setString("s", "x");
    r.setDouble("d", 1.5);
    r.setBool("b", true);
    r.setStringList("sl", {"a"});
    r.setIntList("il", {1});
    r.setHIntentList("hl", {}, false);
    r.setHSharedPtr("child", stored("CKid", 7), false);

    bool ok = false;
    // Holding this pointer keeps the original child alive after the conversion, so the address
    // comparison and the label check below remain valid.
    const HSharedPtr before = r.getHSharedPtr("child", &ok);

    EXPECT_TRUE(r.convertToList("n"));
    // The long long member becomes an IntList, so its one element is read as an int.
    EXPECT_EQ(r.getIntList("n", &ok), IntList{5});
    EXPECT_TRUE(r.convertToList("s"));
    EXPECT_EQ(r.getStringList("s", &ok), QStringList{"x"});
    EXPECT_TRUE(r.convertToList("d"));
    EXPECT_EQ(r.getDoubleList("d", &ok), DoubleList{1.5});
    EXPECT_TRUE(r.convertToList("b"));
    EXPECT_EQ(r.getBoolList("b", &ok), BoolList{true});
    // Members that are already lists, even an empty one, and unknown names are refused.
    for (const char *name : {"sl", "il", "hl", "none"})
        EXPECT_FALSE(r.convertToList(name)) << name;
    EXPECT_EQ(r.getStringList("sl", &ok), QStringList{"a"});

    ASSERT_TRUE(r.convertToList("child"));
    const HIntentList list = r.getHIntentList("child", &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(list.size(), 1);
    EXPECT_NE(list[0].data(), before.data());   // a clone ...
    EXPECT_EQ(list[0]->parent(), &r);           // ... held by this record
    EXPECT_EQ(list[0]->getInt("h_id", &ok), 7);
    EXPECT_EQ(list[0]->className(), "CKid");
    EXPECT_EQ(before->getString("label", &ok), "CKid");   // released, not emptied

    // A null child gives an empty list.
    r.putRaw("nullchild", QVariant::fromValue(HSharedPtr()));
    EXPECT_TRUE(r.convertToList("nullchild"));
    EXPECT_EQ(r.listCount("nullchild"), 0);
}

TEST(RecordConversions, CopyMembers)
{
    HSharedPtr from = stored("CFrom", 3);
    from->setString("skunumber", "SKU-1");
    // 2 to the power 40 does not fit in 32 bits, so passing through an int on the way would show.
    from->setLongLong("big", 1LL << 40);
    from->setString("created_at", "then");
    from->setString("version__attr", "1.0");
    from->setString("skip", "x");
    from->setBool("flag", true);
    from->setDoubleList("dl", {0.25});
    from->setHSharedPtr("child", stored("CKid", 11), false);
    from->setHIntentList("kids", {stored("CKid", 12)}, false);
    from->setString("clash", "text");

    HSharedPtr to(new CHIntent("CTo"));
    to->setLongLong("clash", 1);
    // The result is true although "clash", "skip" and the standard members are left out: success
    // does not mean that every member was taken over.
    EXPECT_TRUE(CHIntent::copyMembersFrom(from, to, {"skip"}));

    bool ok = false;
    EXPECT_EQ(to->getString("skunumber", &ok), "SKU-1");
    EXPECT_EQ(to->getLongLong("big", &ok), 1LL << 40);
    EXPECT_TRUE(to->getBool("flag", &ok));
    EXPECT_EQ(to->getDoubleList("dl", &ok), DoubleList{0.25});
    // The destination never had its standard members enabled, so finding any of these names would
    // mean that the copy brought them in.
    for (const char *name : {"h_id", "attachable_id", "attachable_type", "created_at",
                             "update_at", "version__attr", "skip"})
        EXPECT_FALSE(to->hasMember(name)) << name;
    EXPECT_EQ(to->getLongLong("clash", &ok), 1);   // the destination keeps its type

    // Children arrive as clones whose standard members are reset.
    const HSharedPtr child = to->getHSharedPtr("child", &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(child->getInt("h_id", &ok), -1);
    EXPECT_EQ(child->parent(), to.data());
    // The reset touches the clone only; the source's child keeps its id 11.
    EXPECT_EQ(from->getHSharedPtr("child", &ok)->getInt("h_id", &ok), 11);
    EXPECT_EQ(to->getHIntentListItem("kids", 0, &ok)->getInt("h_id", &ok), -1);

    // The same through the source record.
    HSharedPtr other(new CHIntent("CTo"));
    // With an empty exclusion list, "skip" is copied this time.
    EXPECT_TRUE(from->copyMembersTo(other, {}));
    EXPECT_EQ(other->getString("skip", &ok), "x");

    HSharedPtr onlyStandard(new CHIntent("CEmpty"));
    onlyStandard->enableActiveRecord();
    // skunumber is copied like an ordinary member, as shown above, so it has to go before nothing
    // is left to copy and the call returns false.
    onlyStandard->removeMember("skunumber");
    EXPECT_FALSE(CHIntent::copyMembersFrom(onlyStandard, to, {}));
    EXPECT_FALSE(CHIntent::copyMembersFrom(from, HSharedPtr(), {}));
    EXPECT_FALSE(CHIntent::copyMembersFrom(HSharedPtr(), to, {}));
}

TEST(RecordConversions, ChildByPath)
{
    HSharedPtr c = stored("C", 3);
    HSharedPtr b = stored("B", 2);
    b->setHSharedPtr("c", c, false);
    CHIntent a("A");
    a.setHSharedPtr("b", b, false);
    a.setHIntentList("list", {b}, false);

    bool ok = false;
    const HSharedPtr found = a.childByPath({"b", "c"});
    ASSERT_FALSE(found.isNull());
    EXPECT_EQ(found->className(), "C");
    EXPECT_EQ(found, a.getHSharedPtr("b", &ok)->getHSharedPtr("c", &ok));   // the stored child
    EXPECT_EQ(a.childByPath({"b"})->className(), "B");
    // An empty path gives null, not the starting record.
    EXPECT_TRUE(a.childByPath({}).isNull());
    // The record put in the list does have a child "c", so null here shows that a path does not
    // step through a list.
    EXPECT_TRUE(a.childByPath({"list", "c"}).isNull());
    EXPECT_TRUE(a.childByPath({"b", "none"}).isNull());
    EXPECT_TRUE(a.childByPath({"b", "c", "deeper"}).isNull());
}
