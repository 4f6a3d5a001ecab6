// Typed XML form: records written with their types and read back into the
// same classes, and plain element documents read into registered classes.

#include "common/hintent/hintent.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QSet>

namespace {

// Test class that gives each kind of member it declares a default in its constructor. The defaults
// matter to the tests: a refused value is recognised by the default still being there, and a
// declared type decides how untyped element text is converted.
class CTypedProbe : public CHIntentInheritor
{
public:
    CTypedProbe()
    {
        // The same text is used for the registration below and in createObject, and it is what
        // CType carries in the written form. If the three drift apart, a document no longer leads
        // back to this class.
        setClassName("CTypedProbe");
        setString("name", "probe");
        // The reader tests rely on 4 here and on 0.5 for ratio: texts such as "12a" or "half" must
        // leave these numbers standing.
        setLongLong("count", 4);
        setBool("enabled", false);
        setDouble("ratio", 0.5);
        // An empty list still fixes the member's type. That is how fromRegisteredXml knows that
        // the text 5 in a numbers element belongs in an IntList as the number 5.
        setStringList("tags", QStringList());
        setIntList("numbers", IntList());
        setDoubleList("weights", DoubleList());
        setBoolList("flags", BoolList());
        setHIntentList("children", HIntentList(), false);
        addUniqueKey("name");
        enableActiveRecord();
    }
    // The base has to be named here. A hand-written copy constructor without it would
    // default-construct CHIntentInheritor, and the copy would lose the members of the source.
    CTypedProbe(const CTypedProbe &other) : CHIntentInheritor(other) {}
    // clone copies the present contents, while create below starts again from the constructor's
    // defaults. Both hand a new object to the caller, who has to own it.
    CHIntent *clone() const override { return new CTypedProbe(*this); }
    CHIntent *create() const override { return new CTypedProbe(); }
};

// A namespace-scope object, so its constructor runs during static initialisation and the class is
// known before a test asks for it by name.
CRegisterHelper<CTypedProbe> s_registerTypedProbe(QStringLiteral("CTypedProbe"));

// Compares two records member by member, children included.
void expectSameRecord(const CHIntent &a, const CHIntent &b, const std::string &where)
{
    // The function returns void because the ASSERT macros leave by a plain return. They end just
    // the current call: after a fatal mismatch in a child record, the comparison of its parent
    // goes on with the next member.
    EXPECT_EQ(a.className(), b.className()) << where;
    QStringList an = a.memberNames(), bn = b.memberNames();
    // Both lists are sorted so that a different order of members does not count as a difference.
    an.sort();
    bn.sort();
    ASSERT_EQ(an, bn) << where;
    for (const QString &name : an) {
        // The path grows with the recursion, for example "probe.children[0].single.label", so a
        // failure deep in the tree names its place.
        const std::string at = where + "." + name.toStdString();
        const QVariant *va = a.member(name);
        const QVariant *vb = b.member(name);
        // Types must agree before a value is taken out. The branch below is picked from the type
        // of a alone, and value<T>() on a variant of an unrelated type would yield a default value
        // instead of an error.
        ASSERT_EQ(va->userType(), vb->userType()) << at;
        const int type = va->userType();
        if (type == CHIntent::m_hsharedptr_id) {
            const HSharedPtr ca = va->value<HSharedPtr>(), cb = vb->value<HSharedPtr>();
            // Two null children count as equal; one null and one set do not. After this check,
            // testing ca is enough to dereference both.
            ASSERT_EQ(bool(ca), bool(cb)) << at;
            if (ca)
                expectSameRecord(*ca, *cb, at);
        } else if (type == CHIntent::m_hintentlist_id) {
            const HIntentList la = va->value<HIntentList>(), lb = vb->value<HIntentList>();
            // Sizes are asserted first because the loop indexes both lists by the size of la.
            // Children are then compared by content, as the two trees hold different objects.
            ASSERT_EQ(la.size(), lb.size()) << at;
            for (int i = 0; i < la.size(); ++i)
                expectSameRecord(*la[i], *lb[i], at + "[" + std::to_string(i) + "]");
        } else if (type == CHIntent::m_intlist_id) {
            EXPECT_EQ(va->value<IntList>(), vb->value<IntList>()) << at;
        } else if (type == CHIntent::m_doublelist_id) {
            EXPECT_EQ(va->value<DoubleList>(), vb->value<DoubleList>()) << at;
        } else if (type == CHIntent::m_boollist_id) {
            EXPECT_EQ(va->value<BoolList>(), vb->value<BoolList>()) << at;
        } else {
            EXPECT_EQ(*va, *vb) << at;
        }
    }
}

// Builds the tree for the round trip with values chosen to break a careless writer or reader:
// markup characters, an empty list item, integers too large for a narrower type, and children
// below children.
HSharedPtr filledProbe()
{
    HSharedPtr probe(CHIntent::createObject("CTypedProbe", false));
    // The text holds markup characters as well as the mark that ends a CDATA section, so neither
    // plain output nor one unsplit CDATA section could carry it.
    probe->setString("name", "x <&> ]]> y");
    // This is -(2^53 + 1), which a double cannot hold. If the number went through a double on its
    // way, it would come back as -9007199254740992.
    probe->setLongLong("count", -9007199254740993LL);
    probe->setBool("enabled", true);
    probe->setDouble("ratio", 2.5);
    // The empty item in the middle has to survive, or the list would shrink to two and "b]]>c"
    // would move up.
    probe->setStringList("tags", QStringList({"a", "", "b]]>c"}));
    // 4294967296 is 2^32, so a conversion through 32 bits would turn it into 0.
    probe->setIntList("numbers", IntList({0, -1, 4294967296LL}));
    probe->setDoubleList("weights", DoubleList({1.5, -0.25, 1e-7}));
    probe->setBoolList("flags", BoolList({true, false}));
    probe->setInt("h_id", 12);

    // No class is registered here under this name, so the tree mixes a registered class with a
    // bare CHIntent.
    CHIntent plain("CPlainChild");
    plain.setString("label", "leaf");
    plain.setStringList("empty", QStringList());
    HSharedPtr kid(CHIntent::createObject("CTypedProbe", false));
    kid->setString("name", "kid");
    kid->setHSharedPtr("single", &plain, false);
    probe->setHIntentList("children", HIntentList({kid, HSharedPtr(new CHIntent(plain))}), false);
    probe->setHSharedPtr("one", &plain, false);
    return probe;
}

TEST(HIntentTypedXml, RoundTripOfEveryMemberType)
{
    const HSharedPtr probe = filledProbe();
    const QString xml = probe->toXml(false);
    const HSharedPtr back = CHIntent::fromTypedXml(xml);
    ASSERT_TRUE(back) << xml.toStdString();
    // The class name alone would prove little, since a bare CHIntent can carry any name. The cast
    // shows that the registered class itself was created.
    EXPECT_NE(dynamic_cast<CTypedProbe *>(back.data()), nullptr);
    expectSameRecord(*probe, *back, "probe");
    EXPECT_TRUE(back->isActiveRecord());
    bool ok = false;
    const HIntentList children = back->getHIntentList("children", &ok);
    ASSERT_EQ(children.size(), 2);
    // expectSameRecord does not look at parents, so the link from a child back to the record just
    // read is checked separately.
    EXPECT_EQ(children[0]->parent(), back.data());

    // The same through a device.
    QByteArray bytes = xml.toUtf8();
    // QBuffer works on the array it is given, so bytes has to outlive it. The device overload of
    // fromXml yields the typed form here, unlike the text overload, whose generic results the XML
    // tests describe.
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    const HSharedPtr fromDevice = CHIntent::fromXml(&buffer);
    ASSERT_TRUE(fromDevice);
    expectSameRecord(*probe, *fromDevice, "device");
}

TEST(HIntentTypedXml, WrittenForm)
{
    CHIntent record("CForm");
    record.setDouble("d", 3.14159265);
    const QString xml = record.toXml(false);
    // The whole text is compared, including the leading line break and the indentation. Doubles
    // are written with six significant digits, so 3.14159265 becomes 3.14159, and that shorter
    // number is what reading gives back.
    EXPECT_EQ(xml, "\n<CHIntent CType=\"CForm\">\n  <Member Name=\"d\" Type=\"Double\">3.14159</Member>\n"
                   "</CHIntent>");
    bool ok = false;
    EXPECT_DOUBLE_EQ(CHIntent::fromTypedXml(xml)->getDouble("d", &ok), 3.14159);

    CHIntent flags("CForm");
    flags.setBool("b", false);
    flags.setBoolList("l", BoolList({true}));
    // A single Bool is written with a capital letter and a list item in lower case, so a reader
    // has to accept both spellings.
    EXPECT_EQ(flags.toXml(false).contains("Type=\"Bool\">False</Member>"), true);
    EXPECT_EQ(flags.toXml(false).contains("<bool>true</bool>"), true);
}

TEST(HIntentTypedXml, BoolTexts)
{
    // Besides the two spellings of true, positive numbers count as true: "5" is true, while "-1"
    // and the word "yes" are false. The single member and the list item must follow the same rule.
    const struct {
        const char *text;
        bool value;
    } cases[] = {{"True", true}, {"true", true}, {"1", true},   {"5", true},
                 {"False", false}, {"0", false}, {"-1", false}, {"yes", false}};
    for (const auto &c : cases) {
        // The marker %1 occurs twice, and one arg() call replaces both, so the member and the list
        // item get the same text.
        const QString xml = QString("<CHIntent CType=\"CBool\"><Member Name=\"b\" Type=\"Bool\">%1"
                                    "</Member><Member Name=\"l\" Type=\"BoolList\"><bool>%1</bool>"
                                    "</Member></CHIntent>")
                                .arg(c.text);
        const HSharedPtr record = CHIntent::fromTypedXml(xml);
        ASSERT_TRUE(record) << c.text;
        bool ok = false;
        EXPECT_EQ(record->getBool("b", &ok), c.value) << c.text;
        EXPECT_EQ(record->getBoolList("l", &ok), BoolList({c.value})) << c.text;
    }
}

TEST(HIntentTypedXml, ObjectElementsAndClassNames)
{
    // CType "NULL" stands for a null object even when members follow. An element with no CType at
    // all, as in the next case, still gives an object, whose class name is then "NULL".
    EXPECT_FALSE(CHIntent::fromTypedXml("<CHIntent CType=\"NULL\"><Member Name=\"a\" "
                                        "Type=\"String\">x</Member></CHIntent>"));
    const HSharedPtr untyped = CHIntent::fromTypedXml("<CHIntent/>");
    ASSERT_TRUE(untyped);
    EXPECT_EQ(untyped->className(), "NULL");
    EXPECT_FALSE(CHIntent::fromTypedXml(" \n\t "));
    EXPECT_FALSE(CHIntent::fromTypedXml("<Other CType=\"CX\"/>"));

    // A null object inside a list is passed over whole: its members do not
    // leak into the list or into the holder.
    const HSharedPtr holder = CHIntent::fromTypedXml(
        "<CHIntent CType=\"CHolder\"><Member Name=\"kids\" Type=\"HIntentList\">"
        "<CHIntent CType=\"NULL\"><Member Name=\"leak\" Type=\"String\">x</Member></CHIntent>"
        "<chintent CType=\"CKid\"/><CHIntent CType=\"CKid\"><Member Name=\"n\" Type=\"LongLong\">"
        "3</Member></CHIntent><Other/></Member></CHIntent>");
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->memberNames(), QStringList{"kids"});
    bool ok = false;
    const HIntentList kids = holder->getHIntentList("kids", &ok);
    // Of the four elements in the list one is left: the null object is skipped, "chintent" fails
    // because the name is matched with case, and Other holds no record.
    ASSERT_EQ(kids.size(), 1);
    EXPECT_EQ(kids[0]->className(), "CKid");
    EXPECT_EQ(kids[0]->getLongLong("n", &ok), 3);

    // Other elements in a list are looked through, and the element inside a
    // child member is its object whatever it is called.
    const HSharedPtr wrapped = CHIntent::fromTypedXml(
        "<CHIntent CType=\"CHolder\"><Member Name=\"kids\" Type=\"HIntentList\">"
        "<Group><CHIntent CType=\"CKid\"/></Group><CHIntent CType=\"CKid2\"/></Member>"
        "<Member Name=\"one\" Type=\"CHIntent\"><Obj CType=\"CKid\"><Member Name=\"n\" "
        "Type=\"LongLong\">5</Member></Obj></Member>"
        "<Member Name=\"after\" Type=\"String\">kept</Member></CHIntent>");
    ASSERT_TRUE(wrapped);
    const HIntentList grouped = wrapped->getHIntentList("kids", &ok);
    ASSERT_EQ(grouped.size(), 2);
    EXPECT_EQ(grouped[0]->className(), "CKid");
    EXPECT_EQ(grouped[1]->className(), "CKid2");
    const HSharedPtr one = wrapped->getHSharedPtr("one", &ok);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->className(), "CKid");
    EXPECT_EQ(one->getLongLong("n", &ok), 5);
    // This member follows the child object. It is found only if reading the child stopped exactly
    // at the end of its own member element.
    EXPECT_EQ(wrapped->getString("after", &ok), "kept");
}

TEST(HIntentTypedXml, LenientItemsAndRefusedValues)
{
    const HSharedPtr record = CHIntent::fromTypedXml(
        "<CHIntent CType=\"CTypedProbe\">"
        "<Member Name=\"count\" Type=\"LongLong\">12a</Member>"
        "<Member Name=\"ratio\" Type=\"Double\">half</Member>"
        "<Member Name=\"tags\" Type=\"StringList\"><String>A</String><string>b</string>"
        "<qlonglong>1</qlonglong></Member>"
        "<Member Name=\"numbers\" Type=\"IntList\"><qlonglong>7</qlonglong>"
        "<qlonglong>x</qlonglong></Member>"
        "<Member Type=\"String\">nameless</Member>"
        "<Member Name=\"free\" Type=\"Unknown\">z</Member>"
        "<Wrapper><Member Name=\"wrapped\" Type=\"String\">w</Member></Wrapper>"
        "<Member Name=\"none\" Type=\"CHIntent\"/>"
        "<Member Name=\"after\" Type=\"String\">kept</Member>"
        "</CHIntent>");
    ASSERT_TRUE(record);
    bool ok = false;
    // The text must convert as a whole: "12a" is not cut down to 12.
    EXPECT_EQ(record->getLongLong("count", &ok), 4);   // the class default
    EXPECT_DOUBLE_EQ(record->getDouble("ratio", &ok), 0.5);
    // Item names are matched without regard to case here, so String and string both count, while
    // the qlonglong item does not belong in a text list and is left out.
    EXPECT_EQ(record->getStringList("tags", &ok), QStringList({"A", "b"}));
    // The item "x" is dropped and not stored as 0, so the list is shorter than the number of
    // elements in the document.
    EXPECT_EQ(record->getIntList("numbers", &ok), IntList({7}));
    EXPECT_FALSE(record->hasMember("free"));
    EXPECT_EQ(record->getString("wrapped", &ok), "w");
    // An empty child member stores nothing and does not swallow the next one.
    EXPECT_FALSE(record->hasMember("none"));
    EXPECT_EQ(record->getString("after", &ok), "kept");
}

TEST(HIntentTypedXml, BrokenAndHostileDocuments)
{
    const std::string message = "Error message during xml reading is : ";
    // The search starts again one character after each hit, so it counts the separate messages in
    // the captured output.
    auto countMessages = [&](const std::string &printed) {
        int count = 0;
        for (size_t at = printed.find(message); at != std::string::npos;
             at = printed.find(message, at + 1))
            ++count;
        return count;
    };

    // Two object elements open when the text ends: two messages.
    testing::internal::CaptureStdout();
    // Four elements are open at the end, but only the objects A and B report, not the two Member
    // elements. The outcome is null, so a half-read tree does not reach the caller.
    EXPECT_FALSE(CHIntent::fromTypedXml("<CHIntent CType=\"A\"><Member Name=\"c\" Type=\"CHIntent\">"
                                        "<CHIntent CType=\"B\"><Member Name=\"x\" Type=\"String\">"));
    EXPECT_EQ(countMessages(testing::internal::GetCapturedStdout()), 2);

    // An element inside a plain member is an error.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(CHIntent::fromTypedXml(
        "<CHIntent CType=\"A\"><Member Name=\"s\" Type=\"String\"><b/></Member></CHIntent>"));
    EXPECT_EQ(countMessages(testing::internal::GetCapturedStdout()), 1);

    // Deep nesting through child members.
    QString deep;
    const int levels = 50000;
    for (int i = 0; i < levels; ++i)
        deep += "<CHIntent CType=\"D\"><Member Name=\"c\" Type=\"CHIntent\">";
    // The closing tags make the document well-formed, which leaves the depth as the one reason to
    // refuse it. With two elements a level it is 100000 deep.
    for (int i = 0; i < levels; ++i)
        deep += "</Member></CHIntent>";
    testing::internal::CaptureStdout();
    EXPECT_FALSE(CHIntent::fromTypedXml(deep));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("nesting exceeds"), std::string::npos);

    // Entity declarations are refused.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(CHIntent::fromTypedXml("<!DOCTYPE CHIntent [<!ENTITY a \"b\">]><CHIntent "
                                        "CType=\"A\"><Member Name=\"s\" Type=\"String\">&a;"
                                        "</Member></CHIntent>"));
    EXPECT_EQ(countMessages(testing::internal::GetCapturedStdout()), 1);

    // An empty device.
    QBuffer empty;
    ASSERT_TRUE(empty.open(QIODevice::ReadOnly));
    EXPECT_FALSE(CHIntent::fromXml(&empty));
    // The cast selects the device overload, since fromXml also takes a text.
    EXPECT_FALSE(CHIntent::fromXml(static_cast<QIODevice *>(nullptr)));
}

TEST(HIntentRegisteredXml, DeclaredMembersFromElementText)
{
    const HSharedPtr probe = CHIntent::fromRegisteredXml(
        "<CTypedProbe><count>9</count><enabled>1</enabled><ratio>x</ratio>"
        "<name>first</name><name>second</name><numbers>5</numbers><numbers>q</numbers>"
        "<flags>true</flags><extra>e</extra></CTypedProbe>");
    ASSERT_TRUE(probe);
    EXPECT_NE(dynamic_cast<CTypedProbe *>(probe.data()), nullptr);
    bool ok = false;
    // A declared number is replaced by the text of its element, converted to the declared type: 9
    // takes the place of the default 4.
    EXPECT_EQ(probe->getLongLong("count", &ok), 9);
    EXPECT_TRUE(probe->getBool("enabled", &ok));
    EXPECT_DOUBLE_EQ(probe->getDouble("ratio", &ok), 0.5);
    // Text members behave differently from numbers: the default "probe" stays as the first item,
    // and the two elements are added behind it, which turns the member into a text list.
    EXPECT_EQ(probe->getStringList("name", &ok), QStringList({"probe", "first", "second"}));
    EXPECT_EQ(probe->getIntList("numbers", &ok), IntList({5}));
    EXPECT_EQ(probe->getBoolList("flags", &ok), BoolList({true}));
    // The class does not declare this member, so there is no type to convert to and the text is
    // stored as it is.
    EXPECT_EQ(probe->getString("extra", &ok), "e");

    const HSharedPtr anonymous = CHIntent::fromRegisteredXml("<version>1.2</version>");
    ASSERT_TRUE(anonymous);
    EXPECT_EQ(anonymous->className(), "anonymous");
    EXPECT_EQ(anonymous->getString("version", &ok), "1.2");

    testing::internal::CaptureStdout();
    EXPECT_FALSE(CHIntent::fromRegisteredXml("<CTypedProbe><count>9</CTypedProbe>"));
    EXPECT_FALSE(CHIntent::fromRegisteredXml(QString()));
    QString deep;
    for (int i = 0; i < 50000; ++i)
        deep += "<a>";
    // These elements are not closed either, so the text is broken as well as deep. What counts is
    // that the call returns null without using up the stack.
    EXPECT_FALSE(CHIntent::fromRegisteredXml(deep));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");   // this reader prints nothing
}

} // namespace
