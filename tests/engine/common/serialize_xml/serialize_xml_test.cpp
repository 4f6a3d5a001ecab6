/*
 * Checks the XML helpers from both sides, reading values out of parsed text and building documents
 * whose serialised form is compared character by character. The reading tests get their tree from
 * parse(), so they also depend on the parser accepting their input. Many cases give the output
 * variable a known old value first, because the helpers differ in whether a failed lookup clears
 * it, sets a default or leaves it alone. An ambiguous search reports itself by throwing a QString,
 * which thrownText turns into a comparable value. The writing test ends by parsing its own output,
 * and the last test fixes which documents the parser refuses.
 */
#include <gtest/gtest.h>

#include "engine/common/serialize_xml/serialize_xml.h"

#include <ostream>

// The XML serialisation helpers on small inline documents.

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Uses EXPECT because the ASSERT macros need a function returning void. A refused document is
// still returned, after the failure has been recorded with its source text.
QDomDocument parse(const char *xml)
{
    QDomDocument document;
    EXPECT_TRUE(SerializeXMLParseDocument(QByteArray(xml), document)) << xml;
    return document;
}

// Catches QString only, so an exception of another type passes through to the test framework. The
// marker returned when nothing is thrown cannot equal an expected message.
QString thrownText(const std::function<void()> &run)
{
    try {
        run();
    } catch (const QString &text) {
        return text;
    }
    return QStringLiteral("<nothing thrown>");
}

// The shape matters to the tests: a occurs twice, once inside g, while c sits under b and so is a
// grandchild of g. The mixed and elemfirst elements separate reading the first child from reading
// the whole content.
const char kDoc[] = "<root>"
                    "<a>first</a>"
                    "<g><a>second</a><b><c>deep</c></b></g>"
                    "<one>only</one>"
                    "<cd><![CDATA[x<y]]></cd>"
                    "<mixed>t1<i>t2</i><![CDATA[t3]]></mixed>"
                    "<elemfirst><i/>tail</elemfirst>"
                    "<empty/>"
                    "</root>";

} // namespace

TEST(SerializeXMLFind, OneElementSeveralOrNone)
{
    const QDomDocument doc = parse(kDoc);
    const QDomElement root = doc.documentElement();

    EXPECT_EQ(SerializeXMLFindNode(doc, QStringLiteral("one")).text(), QStringLiteral("only"));
    // The search covers all depths: c lies three levels below the root.
    EXPECT_EQ(SerializeXMLFindNode(root, QStringLiteral("c")).text(), QStringLiteral("deep"));
    EXPECT_TRUE(SerializeXMLFindNode(doc, QStringLiteral("none")).isNull());
    EXPECT_TRUE(SerializeXMLFindNode(root, QStringLiteral("ONE")).isNull());   // case counts
    EXPECT_TRUE(SerializeXMLFindNode(QDomElement(), QStringLiteral("a")).isNull());
    EXPECT_TRUE(SerializeXMLFindNode(QDomDocument(), QStringLiteral("a")).isNull());
    // The two overloads word the error differently: the document one names only its parameter
    // types, while the element one includes the tag searched for.
    EXPECT_EQ(thrownText([&] { SerializeXMLFindNode(doc, QStringLiteral("a")); }),
              QStringLiteral("SerializeXMLFindNode(QDomDocument, QString): Multiple elements\n"));
    EXPECT_EQ(thrownText([&] { SerializeXMLFindNode(root, QStringLiteral("a")); }),
              QStringLiteral("SerializeXMLFindNode(QDomElement, a): Multiple elements\n"));

    // With a parent name: the first match whose parent is so named.
    EXPECT_EQ(SerializeXMLFindNode(root, QStringLiteral("a"), QStringLiteral("g")).text(),
              QStringLiteral("second"));
    // Only the immediate parent counts. The parent of c is b, and g is one level further up.
    EXPECT_TRUE(SerializeXMLFindNode(root, QStringLiteral("c"), QStringLiteral("g")).isNull());

    // FindDomNode gives the first of several, in document order.
    EXPECT_EQ(FindDomNode(root, QStringLiteral("a")).toElement().text(), QStringLiteral("first"));
    EXPECT_TRUE(FindDomNode(QDomElement(), QStringLiteral("a")).isNull());
    EXPECT_EQ(SerializeXMLFindNodeList(root, QStringLiteral("a")).size(), 2);
    EXPECT_TRUE(SerializeXMLFindNodeList(QDomElement(), QStringLiteral("a")).isEmpty());

    // Direct children only.
    EXPECT_TRUE(SerializeXMLHasChild(root, QStringLiteral("g")));
    EXPECT_FALSE(SerializeXMLHasChild(root, QStringLiteral("c")));
    EXPECT_FALSE(SerializeXMLHasChild(root, QString()));
    EXPECT_FALSE(SerializeXMLHasChild(QDomElement(), QStringLiteral("g")));
}

TEST(SerializeXMLRead, TextsByteArraysListsAndChildTags)
{
    const QDomDocument doc = parse(kDoc);
    const QDomElement root = doc.documentElement();
    QString text = QStringLiteral("old");

    // For mixed, the first child is the text t1, while the whole content joins t1, the nested t2
    // and the CDATA t3. In elemfirst the first child is an element, so the first reader yields an
    // empty text although the tag is found.
    struct {
        const char *tag;
        bool found;
        QString firstChild;   // SerializeXMLFindTagData
        QString whole;        // SerializeXMLFindNodeElementTagData
    } cases[] = {
        {"one", true, "only", "only"},
        {"cd", true, "x<y", "x<y"},
        {"mixed", true, "t1", "t1t2t3"},
        {"elemfirst", true, "", "tail"},
        {"empty", true, "", ""},
        {"none", false, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tag);
        // Reset before each call so that an output left untouched would show. For the missing tag
        // both readers must replace it with an empty text.
        text = QStringLiteral("old");
        EXPECT_EQ(SerializeXMLFindTagData(root, QLatin1String(c.tag), text), c.found);
        EXPECT_EQ(text, c.firstChild);
        text = QStringLiteral("old");
        EXPECT_EQ(SerializeXMLFindNodeElementTagData(root, QLatin1String(c.tag), text), c.found);
        EXPECT_EQ(text, c.whole);
    }
    text = QStringLiteral("old");
    // The overload taking a node behaves differently on failure: a null node leaves the caller's
    // text as it was.
    EXPECT_FALSE(SerializeXMLFindTagData(QDomNode(), text));
    EXPECT_EQ(text, QStringLiteral("old"));
    EXPECT_TRUE(SerializeXMLFindTagData(SerializeXMLFindNode(root, QStringLiteral("one")), text));
    EXPECT_EQ(text, QStringLiteral("only"));

    // Byte arrays append; a missing tag leaves them as they are.
    QByteArray bytes("<");
    EXPECT_TRUE(SerializeXMLFindTagData(root, QStringLiteral("one"), bytes));
    EXPECT_TRUE(SerializeXMLFindTagData(root, QStringLiteral("cd"), bytes));
    EXPECT_FALSE(SerializeXMLFindTagData(root, QStringLiteral("none"), bytes));
    // The starting byte, then only, then x<y, joined without a separator.
    EXPECT_EQ(bytes, QByteArray("<onlyx<y"));

    QStringList list{"kept"};
    // Unlike the single search, several matches are welcome here: both are appended in document
    // order behind what the list already held.
    EXPECT_TRUE(SerializeXMLFindTagData(root, QStringLiteral("a"), list));
    EXPECT_EQ(list, (QStringList{"kept", "first", "second"}));
    EXPECT_FALSE(SerializeXMLFindTagData(root, QStringLiteral("none"), list));
    EXPECT_FALSE(SerializeXMLFindTagData(QDomElement(), QStringLiteral("a"), list));

    EXPECT_TRUE(SerializeXMLFindChildTagData(root, QStringLiteral("c"), QStringLiteral("b"), text));
    EXPECT_EQ(text, QStringLiteral("deep"));
    // As g is not the direct parent of c the lookup fails, and it clears the text that still held
    // the previous result.
    EXPECT_FALSE(SerializeXMLFindChildTagData(root, QStringLiteral("c"), QStringLiteral("g"), text));
    EXPECT_TRUE(text.isEmpty());
}

TEST(SerializeXMLRead, TypedValuesWithDefaults)
{
    // The values sit on the edges of their types: 4294967295 is the largest quint32 and 4294967296
    // one more, and -9000000000 needs 64 bits. The tag n occurs twice, directly under r and inside
    // p.
    const QDomDocument doc = parse("<r><n>12</n><bad>12a</bad><neg>-3</neg><big>4294967296</big>"
                                   "<max>4294967295</max><t>TRUE</t><f>false</f><yes>yes</yes>"
                                   "<ll>-9000000000</ll><p><n>5</n></p></r>");
    const QDomElement r = doc.documentElement();
    const QString n = QStringLiteral("n");

    qint32 i = 0;
    // Two elements match, yet this read does not throw as the single search does; it takes the
    // first, 12.
    EXPECT_TRUE(SerializeXMLFindTagData(r, n, i, 7));
    EXPECT_EQ(i, 12);
    // The whole text has to be a number: 12a is not read as 12, and the default 7 overwrites the
    // earlier result.
    EXPECT_FALSE(SerializeXMLFindTagData(r, QStringLiteral("bad"), i, 7));
    EXPECT_EQ(i, 7);
    EXPECT_FALSE(SerializeXMLFindTagData(r, QStringLiteral("none"), i, 8));
    EXPECT_EQ(i, 8);

    quint32 u = 0;
    EXPECT_TRUE(SerializeXMLFindTagData(r, QStringLiteral("max"), u, 1u));
    EXPECT_EQ(u, 4294967295u);
    // Out of range, negative, malformed and missing all end the same way, with false and the
    // default.
    for (const char *tag : {"big", "neg", "bad", "none"}) {
        u = 0;
        EXPECT_FALSE(SerializeXMLFindTagData(r, QLatin1String(tag), u, 9u)) << tag;
        EXPECT_EQ(u, 9u) << tag;
    }

    qint64 l = 0;
    EXPECT_TRUE(SerializeXMLFindTagData(r, QStringLiteral("ll"), l, qint64(1)));
    EXPECT_EQ(l, Q_INT64_C(-9000000000));
    EXPECT_FALSE(SerializeXMLFindTagData(r, QStringLiteral("bad"), l, qint64(2)));
    EXPECT_EQ(l, 2);

    // Booleans: "true"/"false" in any case; anything else is the default and
    // a failure.
    bool b = false;
    // Here and for f the default is the opposite of the expected value, so a correct result cannot
    // have come from the default.
    EXPECT_TRUE(SerializeXMLFindTagData(r, QStringLiteral("t"), b, false));
    EXPECT_TRUE(b);
    EXPECT_TRUE(SerializeXMLFindTagData(r, QStringLiteral("f"), b, true));
    EXPECT_FALSE(b);
    EXPECT_FALSE(SerializeXMLFindTagData(r, QStringLiteral("yes"), b, true));
    EXPECT_TRUE(b);
    EXPECT_FALSE(SerializeXMLFindTagData(r, QStringLiteral("none"), b, true));
    EXPECT_TRUE(b);

    int child = -1;
    // The parent name selects the second n, 5, rather than the first, 12.
    EXPECT_TRUE(SerializeXMLFindChildTagData(r, n, QStringLiteral("p"), child));
    EXPECT_EQ(child, 5);
    // This form takes no default, so a failed lookup sets the number to 0.
    EXPECT_FALSE(SerializeXMLFindChildTagData(r, n, QStringLiteral("q"), child));
    EXPECT_EQ(child, 0);
}

TEST(SerializeXMLRead, Attributes)
{
    const QDomDocument doc = parse("<r s=\"text\" t=\"True\" y=\"yes\" n=\"42\" x=\"4x\"/>");
    const QDomElement r = doc.documentElement();
    QString s = QStringLiteral("old");
    EXPECT_TRUE(SerializeXMLFindAttribute(r, QStringLiteral("s"), s));
    EXPECT_EQ(s, QStringLiteral("text"));
    // A missing attribute clears the text left by the successful read before it.
    EXPECT_FALSE(SerializeXMLFindAttribute(r, QStringLiteral("none"), s));
    EXPECT_TRUE(s.isEmpty());
    EXPECT_FALSE(SerializeXMLFindAttribute(QDomElement(), QStringLiteral("s"), s));

    bool b = false;
    EXPECT_TRUE(SerializeXMLFindAttribute(r, QStringLiteral("t"), b, false));
    EXPECT_TRUE(b);
    // The value was true from the line above, so false here shows that the default was really
    // written.
    EXPECT_FALSE(SerializeXMLFindAttribute(r, QStringLiteral("y"), b, false));
    EXPECT_FALSE(b);
    int i = 0;
    EXPECT_TRUE(SerializeXMLFindAttribute(r, QStringLiteral("n"), i, 1));
    EXPECT_EQ(i, 42);
    // As with tags, trailing characters spoil the number: 4x gives the default 3, not 4.
    EXPECT_FALSE(SerializeXMLFindAttribute(r, QStringLiteral("x"), i, 3));
    EXPECT_EQ(i, 3);
    EXPECT_FALSE(SerializeXMLFindAttribute(r, QStringLiteral("none"), i, 4));
    EXPECT_EQ(i, 4);
}

TEST(SerializeXMLWrite, ElementsTextsCDataAndAttributes)
{
    QDomDocument doc;
    QDomElement root = SerializeXMLAddNode(doc, QStringLiteral("root"));
    SerializeXMLAddData(doc, root, QStringLiteral("s"), QStringLiteral("a<b"));
    // C++ prefers turning a char pointer into a bool over building a QString from it, so this pins
    // that a literal is written as its text and not as true.
    SerializeXMLAddData(doc, root, QStringLiteral("lit"), "literal");
    SerializeXMLAddData(doc, root, QStringLiteral("e"), QString());
    // The returned element is a handle on the node in the tree, so the attribute set through it
    // later appears in the output.
    QDomElement number = SerializeXMLAddData(doc, root, QStringLiteral("i"), qint32(42));
    SerializeXMLAddData(doc, root, QStringLiteral("u"), quint32(4294967295u));
    SerializeXMLAddData(doc, root, QStringLiteral("l"), qint64(-9000000000));
    SerializeXMLAddData(doc, root, QStringLiteral("b"), false);
    SerializeXMLAddCData(doc, root, QStringLiteral("c"), QStringLiteral("x<y"));
    // The explicit length puts the NUL and the cd after it into the array. The expected output
    // ends at the NUL, with ab.
    SerializeXMLAddCData(doc, root, QStringLiteral("z"), QByteArray("ab\0cd", 5));
    // The sequence ]]> would close a CDATA section early, so this text is expected as ordinary
    // escaped text instead.
    SerializeXMLAddCData(doc, root, QStringLiteral("end"), QStringLiteral("a]]>b"));
    SerializeXMLSetAttribute(root, QStringLiteral("relation"), QStringLiteral("OR"));
    SerializeXMLSetAttribute(number, QStringLiteral("n"), 7);
    QDomElement none;
    SerializeXMLSetAttribute(none, QStringLiteral("n"), 7);   // nothing happens
    SerializeXMLAddNode(doc, none, QStringLiteral("orphan"));   // reported, not appended

    // An indent of -1 writes the document without added line breaks or spaces, which makes an
    // exact comparison possible. The null text gives e an opening and a closing tag, not the short
    // form.
    EXPECT_EQ(doc.toString(-1),
              QStringLiteral("<root relation=\"OR\"><s>a&lt;b</s><lit>literal</lit><e></e>"
                             "<i n=\"7\">42</i><u>4294967295</u><l>-9000000000</l><b>false</b>"
                             "<c><![CDATA[x<y]]></c><z><![CDATA[ab]]></z><end>a]]&gt;b</end></root>"));

    // What is written reads back.
    QDomDocument back;
    ASSERT_TRUE(SerializeXMLParseDocument(doc.toByteArray(), back));
    QString text;
    EXPECT_TRUE(SerializeXMLFindTagData(back.documentElement(), QStringLiteral("end"), text));
    EXPECT_EQ(text, QStringLiteral("a]]>b"));
}

TEST(SerializeXMLParse, RefusesEntitiesDepthAndMalformedDocuments)
{
    // Both are well formed and differ only in nesting, so the outcome depends on depth alone: 200
    // levels pass and 300 do not.
    const QByteArray deep = QByteArray("<a>").repeated(300) + QByteArray("</a>").repeated(300);
    const QByteArray shallow = QByteArray("<a>").repeated(200) + QByteArray("</a>").repeated(200);
    // A DOCTYPE alone is accepted, but the ones declaring entities are refused, whether internal,
    // nested, external or made through a parameter entity. The nested one would grow tenfold per
    // step: 10 letters, then 100, then 300 for the three uses. The last three fail for an unclosed
    // tag, no content and a second root.
    const struct {
        QByteArray xml;
        bool accepted;
    } cases[] = {
        {"<?xml version=\"1.0\"?><!-- c --><r>x</r>", true},
        {"<!DOCTYPE r><r>x</r>", true},
        {"<!DOCTYPE r [<!ENTITY e \"boom\">]><r>&e;</r>", false},
        {"<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
         "<r>&b;&b;&b;</r>",
         false},
        {"<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>", false},
        {"<!DOCTYPE r [<!ENTITY % p \"<!ENTITY e 'boom'>\"> %p;]><r>&e;</r>", false},
        {shallow, true},
        {deep, false},
        {"<r><a></r>", false},
        {"", false},
        {"<r/><s/>", false},
    };
    for (const auto &c : cases) {
        QDomDocument document;
        // The excerpt is cut to 120 bytes because the deepest input is 300 x 3 + 300 x 4 = 2100
        // bytes long.
        EXPECT_EQ(SerializeXMLParseDocument(c.xml, document), c.accepted) << c.xml.left(120).constData();
        // A refusal must also leave the document without a root, so a caller that ignores the
        // result finds no partly built tree.
        EXPECT_EQ(document.documentElement().isNull(), !c.accepted) << c.xml.left(120).constData();
    }
}
