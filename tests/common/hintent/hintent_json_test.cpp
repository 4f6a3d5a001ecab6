// JSON form: records written as JSON text and JSON texts read into records.

#include "common/hintent/hintent.h"

#include <gtest/gtest.h>

#include <json/json.h>

#include "support/testutil.h"

namespace {

// A registered class whose members start with known defaults of different types, so the reading
// tests can tell which values came from the JSON text and which were kept.
class CJsonProbe : public CHIntentInheritor
{
public:
    CJsonProbe()
    {
        setClassName("CJsonProbe");
        setString("name", "probe");
        setLongLong("count", 4);
        setDouble("ratio", 0.5);
        setBool("enabled", false);
        // Adds standard members such as h_id, which starts at -1. They are not written to JSON.
        enableActiveRecord();
    }
    CJsonProbe(const CJsonProbe &other) : CHIntentInheritor(other) {}
    // clone carries the current member values over through the copy constructor, while create
    // starts again from the defaults. Both return a new object that the caller has to take over.
    CHIntent *clone() const override { return new CJsonProbe(*this); }
    CHIntent *create() const override { return new CJsonProbe(); }
};

// Registers the class while static objects are set up, ahead of the tests. Reading a "CJsonProbe"
// key relies on this to build the class itself.
CRegisterHelper<CJsonProbe> s_registerJsonProbe(QStringLiteral("CJsonProbe"));

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

TEST(HIntentJsonWrite, EscapedTextAndNumber)
{
    CHIntent record("CRec");
    record.setString("name", "a\"b");
    record.setLongLong("size", 5);
    const QString json = record.toJson();
    // Member order in the written text is not fixed, so both orders are accepted.
    EXPECT_TRUE(json == "{\"name\":\"a\\\"b\",\"size\":5}" || json == "{\"size\":5,\"name\":\"a\\\"b\"}")
        << json.toStdString();
}

TEST(HIntentJsonWrite, StandardMembersGiveAnEmptyObject)
{
    CHIntent record("CRec");
    record.enableActiveRecord();
    // A changed h_id is left out just like an untouched one, so a record's identity does not
    // travel in its JSON.
    record.setInt("h_id", 3);
    EXPECT_EQ(record.toJson(), "{}");
}

TEST(HIntentJsonWrite, ValueForms)
{
    // Doubles are written with at most six significant digits: 1234567 becomes 1.23457e+06 and
    // loses its last digit. 100.0 is written as 100, which the reader would take for an integer.
    const struct {
        double value;
        const char *text;
    } doubles[] = {{0.1, "0.1"}, {1234567.0, "1.23457e+06"}, {-2.5, "-2.5"}, {100.0, "100"}};
    for (const auto &d : doubles) {
        CHIntent record("CRec");
        record.setDouble("d", d.value);
        EXPECT_EQ(record.toJson(), QString("{\"d\":%1}").arg(d.text));
    }

    const struct {
        QString text;
        const char *json;
    } texts[] = {
        {"a\tb\\c", "{\"s\":\"a\\tb\\\\c\"}"},
        {"l1\nl2\r\b\f/", "{\"s\":\"l1\\nl2\\r\\b\\f/\"}"},
        {QString("x") + QChar(1) + QChar(0x1f), "{\"s\":\"x\\u0001\\u001f\"}"},
        {QString::fromUtf8("é€"), "{\"s\":\"é€\"}"},
    };
    for (const auto &t : texts) {
        CHIntent record("CRec");
        record.setString("s", t.text);
        EXPECT_EQ(record.toJson(), QString::fromUtf8(t.json));
    }

    // Each list type gets a record of its own with one member, so the exact text can be compared
    // without regard to member order.
    CHIntent lists("CRec");
    lists.setStringList("s", QStringList({"a", "\"b\""}));
    EXPECT_EQ(lists.toJson(), "{\"s\":[\"a\",\"\\\"b\\\"\"]}");
    CHIntent numbers("CRec");
    numbers.setIntList("i", IntList({1, -2}));
    EXPECT_EQ(numbers.toJson(), "{\"i\":[1,-2]}");
    CHIntent flags("CRec");
    flags.setBoolList("b", BoolList({true, false}));
    EXPECT_EQ(flags.toJson(), "{\"b\":[true,false]}");
    // An empty list is still written, as [], whereas an empty text is left out by default.
    CHIntent empty("CRec");
    empty.setDoubleList("d", DoubleList());
    EXPECT_EQ(empty.toJson(), "{\"d\":[]}");
}

TEST(HIntentJsonWrite, ChildrenAndNullEntries)
{
    CHIntent a("CKid");
    a.setInt("n", 1);
    CHIntent b("CKid");
    b.setInt("n", 2);
    CHIntent record("CRec");
    // Creates the member first, because the next statement writes through the pointer that
    // member() returns for it.
    record.setHIntentList("kids", HIntentList(), false);
    // A null entry leaves no empty place and no extra comma.
    *record.member("kids") = QVariant::fromValue(
        HIntentList({HSharedPtr(new CHIntent(a)), HSharedPtr(), HSharedPtr(new CHIntent(b))}));
    EXPECT_EQ(record.toJson(), "{\"kids\":[{\"n\":1},{\"n\":2}]}");

    CHIntent single("CRec");
    single.setHSharedPtr("kid", &a, false);
    EXPECT_EQ(single.toJson(), "{\"kid\":{\"n\":1}}");
    *single.member("kid") = QVariant::fromValue(HSharedPtr());
    // For a single child, a null pointer drops the key as well; no "kid":null is written.
    EXPECT_EQ(single.toJson(), "{}");
}

TEST(HIntentJsonWrite, EmptyTextsLeftOutUnlessKept)
{
    // Empty texts at every level: the top, a nested object that holds nothing
    // else, and objects in a list.
    const QString source = QStringLiteral(
        "{\"note\":\"\",\"parameter\":[{\"name__attr\":\"A\",\"output\":{\"value__attr\":\"\"}},"
        "{\"name__attr\":\"\",\"output\":{\"value__attr\":\"x\"}}]}");
    const HSharedPtr doc = CHIntent::fromJson(source);
    ASSERT_TRUE(doc);

    // Both sides are parsed before comparing, so member order does not matter. The first "output"
    // loses its only text but stays as an empty object: leaving out texts does not remove the
    // object around them.
    EXPECT_EQ(fwrtest::parseJson(doc->toJson()),
              fwrtest::parseJson("{\"parameter\":[{\"name__attr\":\"A\",\"output\":{}},"
                     "{\"output\":{\"value__attr\":\"x\"}}]}"));
    // Omit is what toJson does when called without an argument.
    EXPECT_EQ(doc->toJson(CHIntent::JsonEmptyTexts::Omit), doc->toJson());

    const QString kept = doc->toJson(CHIntent::JsonEmptyTexts::Keep);
    // With Keep the empty texts survive at the three levels, so the result equals the source
    // document.
    EXPECT_EQ(fwrtest::parseJson(kept), fwrtest::parseJson(source));
    // A null text is written as an empty one.
    doc->setString("unset", QString());
    EXPECT_EQ(fwrtest::parseJson(doc->toJson(CHIntent::JsonEmptyTexts::Keep))["unset"], Json::Value(""));
}

TEST(HIntentJsonWrite, NamesNeedingEscapesStayValidJson)
{
    CHIntent record("CRec");
    // The member name holds a quote and a backslash. Names go through the same escaping as values,
    // and reading must undo it to find the member again.
    record.setInt("we\"ird\\", 1);
    const QString json = record.toJson();
    EXPECT_EQ(json, "{\"we\\\"ird\\\\\":1}");
    const HSharedPtr back = CHIntent::fromJson(json);
    ASSERT_TRUE(back);
    bool ok = false;
    // Stored as an int but read as a long long, since the reader turns whole numbers into that
    // type.
    EXPECT_EQ(back->getLongLong("we\"ird\\", &ok), 1);
    EXPECT_TRUE(ok);
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

TEST(HIntentJsonRead, RefusedRoots)
{
    // These texts are refused silently: the capture proves that no message is printed, unlike for
    // texts that exceed a limit.
    testing::internal::CaptureStdout();
    // "{}" and the array are valid JSON but no usable root: the root must be an object with at
    // least one member. Inside an array, an empty object does give a record.
    for (const char *text : {"", "{}", "[{\"a\":1}]", "not json", "\"text\"", "7", "{\"a\":",
                             "{\"a\":1,}"})
        EXPECT_FALSE(CHIntent::fromJson(QString::fromUtf8(text))) << text;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(HIntentJsonRead, OnlyOneWholeDocument)
{
    // Text after the document makes the whole text no JSON document.
    const QString trailing[] = {"{\"a\":1}{\"b\":2}", "{\"a\":1} garbage", "{\"a\":1},",
                                QString("{\"a\":1}") + QChar(0), QString("{\"a\":1}") + QChar(0) + "x",
                                QString("{\"a\":") + QChar(0) + "1}"};
    // The fourth and fifth samples would be valid if the text were cut at its first NUL character,
    // so the reader has to look at the full length.
    for (const QString &text : trailing)
        EXPECT_FALSE(CHIntent::fromJson(text)) << text.toStdString();
    // Blanks and line ends around it are no text.
    const HSharedPtr record = CHIntent::fromJson(" \n{\"a\":1}\n\t ");
    ASSERT_TRUE(record);
    bool ok = false;
    EXPECT_EQ(record->getLongLong("a", &ok), 1);
    EXPECT_TRUE(ok);
}

TEST(HIntentJsonRead, NumbersByRange)
{
    // Whole numbers from -2147483648 to 4294967295 become long long members; one step outside, at
    // -2147483649 or 4294967296, they become doubles. A number written with an exponent is a
    // double whatever its size, as 1e2 shows.
    const HSharedPtr record = CHIntent::fromJson(
        "{\"a\":7,\"b\":2147483648,\"c\":7.5,\"d\":-2147483648,\"e\":4294967295,"
        "\"f\":4294967296,\"g\":-2147483649,\"h\":1e2,\"i\":18446744073709551615,"
        "\"j\":-9223372036854775808,\"k\":true,\"l\":null,\"m\":\"t\xc3\xa9\"}");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->className(), "anonymous");
    bool ok = false;
    // "l" is missing from this table because a JSON null creates no member at all.
    const struct {
        const char *name;
        int type;
    } types[] = {{"a", QMetaType::LongLong}, {"b", QMetaType::LongLong}, {"c", QMetaType::Double},
                 {"d", QMetaType::LongLong}, {"e", QMetaType::LongLong}, {"f", QMetaType::Double},
                 {"g", QMetaType::Double},   {"h", QMetaType::Double},   {"i", QMetaType::Double},
                 {"j", QMetaType::Double},   {"k", QMetaType::Bool},     {"m", QMetaType::QString}};
    for (const auto &t : types)
        EXPECT_EQ(record->memberType(t.name), t.type) << t.name;
    EXPECT_EQ(record->getLongLong("a", &ok), 7);
    EXPECT_EQ(record->getLongLong("b", &ok), 2147483648LL);
    EXPECT_DOUBLE_EQ(record->getDouble("c", &ok), 7.5);
    EXPECT_EQ(record->getLongLong("d", &ok), -2147483648LL);
    EXPECT_EQ(record->getLongLong("e", &ok), 4294967295LL);
    EXPECT_DOUBLE_EQ(record->getDouble("f", &ok), 4294967296.0);
    // A double cannot hold these twenty digits exactly; the literal is rounded in the same way, so
    // the two sides agree.
    EXPECT_DOUBLE_EQ(record->getDouble("i", &ok), 18446744073709551615.0);
    EXPECT_TRUE(record->getBool("k", &ok));
    EXPECT_FALSE(record->hasMember("l"));
    EXPECT_EQ(record->getString("m", &ok), QString::fromUtf8("t\xc3\xa9"));
}

TEST(HIntentJsonRead, ArraysPickOneList)
{
    // A member holds one list of one type. In the mixed samples here, the kind of the array's last
    // item is the one that stays, and items of other kinds are dropped: "mixed" ends in a text and
    // keeps only "s", "nums" ends in a number and keeps only 3.
    const HSharedPtr record = CHIntent::fromJson(
        "{\"objs\":[{\"n\":1},\"s\",{\"n\":2}],\"mixed\":[{\"n\":1},\"s\"],"
        "\"texts\":[\"a\",\"b\"],\"nums\":[\"a\",3],\"empty\":[],\"nulls\":[null,{}],"
        // Items out of the 32-bit range, and nested arrays, are left out.
        "\"odd\":[1e20,-1e20,18446744073709551615,4294967295,[1,2],2.9,-2.9,true,false]}");
    ASSERT_TRUE(record);
    bool ok = false;
    const HIntentList objs = record->getHIntentList("objs", &ok);
    ASSERT_EQ(objs.size(), 2);
    // Records made from an array take the member's name as their class name.
    EXPECT_EQ(objs[0]->className(), "objs");
    EXPECT_EQ(objs[1]->getLongLong("n", &ok), 2);
    EXPECT_EQ(objs[0]->parent(), record.data());
    EXPECT_EQ(record->getStringList("mixed", &ok), QStringList{"s"});
    EXPECT_EQ(record->getStringList("texts", &ok), QStringList({"a", "b"}));
    EXPECT_EQ(record->getIntList("nums", &ok), IntList{3});
    EXPECT_TRUE(ok);
    // Without items nothing decides the list type, and an empty string list is stored.
    EXPECT_EQ(record->memberType("empty"), int(QMetaType::QStringList));
    EXPECT_EQ(record->listCount("empty"), 0);
    // null gives no record; an empty object a record without members.
    EXPECT_EQ(record->listCount("nulls"), 1);
    // Fractions are cut towards zero, so 2.9 gives 2 and -2.9 gives -2, and true and false count
    // as 1 and 0. 4294967295 is dropped here, although a single member would accept it.
    EXPECT_EQ(record->getIntList("odd", &ok), IntList({2, -2, 1, 0}));
}

TEST(HIntentJsonRead, RegisteredClassesAndSetterRules)
{
    // Comments in both C++ styles are accepted around the document.
    const HSharedPtr root = CHIntent::fromJson(
        "// settings\n{\"CJsonProbe\":{\"name\":\"n\",\"count\":\"text\",\"ratio\":3,"
        "\"extra\":[1]} /* end */}");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->className(), "anonymous");
    bool ok = false;
    const HSharedPtr probe = root->getHSharedPtr("CJsonProbe", &ok);
    ASSERT_TRUE(probe);
    // The cast succeeds only if the registered class was built for this key; a plain CHIntent
    // would give null.
    EXPECT_NE(dynamic_cast<CJsonProbe *>(probe.data()), nullptr);
    EXPECT_EQ(probe->parent(), root.data());
    EXPECT_EQ(probe->getString("name", &ok), "n");
    EXPECT_EQ(probe->getLongLong("count", &ok), 4);   // a text is refused: default kept
    // The text holds the whole number 3, but the member was declared as a double and keeps that
    // type.
    EXPECT_EQ(probe->memberType("ratio"), int(QMetaType::Double));
    EXPECT_DOUBLE_EQ(probe->getDouble("ratio", &ok), 3.0);
    EXPECT_FALSE(probe->getBool("enabled", &ok));
    // "extra" is not set up by the class, yet it is added: unknown keys become new members.
    EXPECT_EQ(probe->getIntList("extra", &ok), IntList{1});
    EXPECT_EQ(probe->getLongLong("h_id", &ok), -1);

    // The same object read directly.
    Json::Value value(Json::objectValue);
    value["count"] = 11;
    // A bare value has no key to take a class from, so the caller names the class.
    const HSharedPtr direct = CHIntent::fromJsonValue(value, "CJsonProbe");
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->getLongLong("count", &ok), 11);
    EXPECT_FALSE(CHIntent::fromJsonValue(Json::Value(), "CJsonProbe"));
    EXPECT_FALSE(CHIntent::fromJsonValue(Json::Value(5), "CJsonProbe"));
}

TEST(HIntentJsonRead, WrittenTextReadsBack)
{
    CHIntent record("CRec");
    record.setString("s", QString::fromUtf8("q\"\\\t\x01 é"));
    record.setLongLong("n", -42);
    record.setBool("b", true);
    // Needs only two digits and is exact in binary, so it survives the six-digit writing
    // unchanged.
    record.setDouble("d", 0.25);
    record.setStringList("l", QStringList({"x", ""}));
    CHIntent kid("CKid");
    kid.setString("k", "v");
    record.setHSharedPtr("kid", &kid, false);
    record.setHIntentList("kids", HIntentList({HSharedPtr(new CHIntent(kid))}), false);

    const HSharedPtr back = CHIntent::fromJson(record.toJson());
    ASSERT_TRUE(back);
    bool ok = false;
    EXPECT_EQ(back->getString("s", &ok), record.getString("s", &ok));
    EXPECT_EQ(back->getLongLong("n", &ok), -42);
    EXPECT_TRUE(back->getBool("b", &ok));
    EXPECT_DOUBLE_EQ(back->getDouble("d", &ok), 0.25);
    // Empty texts are left out as members but kept as list items; dropping them would shift the
    // items behind.
    EXPECT_EQ(back->getStringList("l", &ok), QStringList({"x", ""}));
    EXPECT_EQ(back->getHSharedPtr("kid", &ok)->getString("k", &ok), "v");
    // The class name CKid is not part of the JSON, so the child comes back named after its key.
    EXPECT_EQ(back->getHSharedPtr("kid", &ok)->className(), "kid");
    EXPECT_EQ(back->getHIntentList("kids", &ok).size(), 1);
}

TEST(HIntentJsonRead, DeepAndHugeTextsFailClearly)
{
    // Builds a chain of single-member objects: nested(2) gives {"a":{"a":1}}.
    auto nested = [](int levels) {
        QString text;
        for (int i = 0; i < levels; ++i)
            text += "{\"a\":";
        text += "1";
        for (int i = 0; i < levels; ++i)
            text += "}";
        return text;
    };
    // Within the limit.
    HSharedPtr record = CHIntent::fromJson(nested(200));
    ASSERT_TRUE(record);

    // The last sample is 100000 opening brackets that are never closed. Such depths must end in a
    // reported error, not in recursion that exhausts the stack.
    for (const QString &text : {nested(300), nested(5000), QString(100000, '[')}) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(CHIntent::fromJson(text));
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find("Error message during json reading is : "), std::string::npos)
            << printed;
    }

    // Arrays of objects count as levels too.
    QString arrays;
    // Each round opens an object and an array, so neither kind of bracket alone accounts for the
    // depth.
    for (int i = 0; i < 300; ++i)
        arrays += "{\"a\":[";
    for (int i = 0; i < 300; ++i)
        arrays += "]}";
    testing::internal::CaptureStdout();
    EXPECT_FALSE(CHIntent::fromJson(arrays));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("nesting exceeds"), std::string::npos);

    testing::internal::CaptureStdout();
    // One character more than 64 MiB, that is 67108865 characters. The opening brace keeps the
    // text from being blank, and the expected message shows that its size is the reason for the
    // refusal.
    QString huge(64 * 1024 * 1024 + 1, QLatin1Char(' '));
    huge[0] = QLatin1Char('{');
    EXPECT_FALSE(CHIntent::fromJson(huge));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Document exceeds"), std::string::npos);
}

} // namespace
