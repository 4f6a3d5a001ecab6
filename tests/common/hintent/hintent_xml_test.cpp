// Generic XML form: documents read into record trees and records written back.

#include "common/hintent/hintent.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include "support/testutil.h"

namespace {

// The EXPECT reports a missing member or one of another type with its name, and the test then goes
// on with whatever value came back.
QString str(const HSharedPtr &record, const QString &name)
{
    bool ok = false;
    const QString value = record->getString(name, &ok);
    EXPECT_TRUE(ok) << "no text member " << name.toStdString();
    return value;
}

// A failure here does not stop the caller, which is why the tests assert the size of the list
// before they index it.
HIntentList list(const HSharedPtr &record, const QString &name)
{
    bool ok = false;
    const HIntentList value = record->getHIntentList(name, &ok);
    EXPECT_TRUE(ok) << "no record list " << name.toStdString();
    return value;
}

HSharedPtr child(const HSharedPtr &record, const QString &name)
{
    bool ok = false;
    const HSharedPtr value = record->getHSharedPtr(name, &ok);
    EXPECT_TRUE(ok) << "no child " << name.toStdString();
    return value;
}

// The list is taken by value, so sorting leaves the caller's list alone. Tests use this where the
// order of member names does not matter.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// Reads a text and returns the result together with what was printed.
HSharedPtr readCapturing(const QString &xml, std::string *printed)
{
    // Google Test allows one capture of stdout at a time, so a caller must not have a capture of
    // its own running around this call.
    testing::internal::CaptureStdout();
    const HSharedPtr record = CHIntent::fromXml(xml);
    *printed = testing::internal::GetCapturedStdout();
    return record;
}

// Shared by the file and the text variant, so both ways in must give the same tree.
void expectWorkedExample(const HSharedPtr &package)
{
    ASSERT_TRUE(package);
    EXPECT_EQ(package->className(), "package");
    // Attributes become members ending in "__attr", and an element's own text becomes its name
    // with "__value". The text of package is kept because package has an attribute; without one it
    // would be dropped.
    EXPECT_EQ(sorted(package->memberNames()),
              QStringList({"file", "name", "package__value", "version__attr"}));
    EXPECT_EQ(str(package, "name"), "abc");
    EXPECT_EQ(str(package, "version__attr"), "2");
    // The white space between the child elements, all of it.
    EXPECT_EQ(str(package, "package__value"), "\n  \n  \n  \n");

    const HIntentList files = list(package, "file");
    ASSERT_EQ(files.size(), 2);
    const char *sizes[] = {"10", "20"};
    const char *names[] = {"a.rpm", "b.rpm"};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(files[i]->className(), "file");
        // A file element has both an attribute and text, so it becomes a record with two members
        // and not a plain text member.
        EXPECT_EQ(sorted(files[i]->memberNames()), QStringList({"file__value", "size__attr"}));
        EXPECT_EQ(str(files[i], "size__attr"), sizes[i]);
        EXPECT_EQ(str(files[i], "file__value"), names[i]);
        EXPECT_EQ(files[i]->parent(), package.data());
        // Records from the generic reader are plain data holders, with active record off.
        EXPECT_FALSE(files[i]->isActiveRecord());
    }
}

TEST(HIntentXmlRead, WorkedExampleFromFile)
{
    // The macro has to expand to a string literal, because it is joined to the path at compile
    // time.
    expectWorkedExample(CHIntent::fromXmlFile(QStringLiteral(FWR_TEST_DATA_DIR "/hintent/package.xml")));
}

TEST(HIntentXmlRead, WorkedExampleFromText)
{
    QFile file(QStringLiteral(FWR_TEST_DATA_DIR "/hintent/package.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    expectWorkedExample(CHIntent::fromXml(QString::fromUtf8(file.readAll())));
}

TEST(HIntentXmlRead, RootHoldingOnlyTextIsAnonymous)
{
    const HSharedPtr record = CHIntent::fromXml("<version>1.2</version>");
    ASSERT_TRUE(record);
    // An element with only text gives no record of its own. At the root there is no parent to hold
    // that text, so a record named "anonymous" takes it under the element's name.
    EXPECT_EQ(record->className(), "anonymous");
    EXPECT_EQ(record->memberNames(), QStringList{"version"});
    EXPECT_EQ(str(record, "version"), "1.2");
}

TEST(HIntentXmlRead, RepeatsBecomeListsInDocumentOrder)
{
    const HSharedPtr r = CHIntent::fromXml(
        "<r><t>1</t><t>2</t><t>3</t>"
        "<once>x</once><rec k=\"a\"/><recs k=\"1\"/><recs k=\"2\"/><recs k=\"3\"/></r>");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->className(), "r");
    bool ok = false;
    // The kind of member depends on how often the element occurs: three t elements give a text
    // list, whereas once stays a single text. Code that reads such trees must expect either form.
    EXPECT_EQ(r->getStringList("t", &ok), QStringList({"1", "2", "3"}));
    EXPECT_TRUE(ok);
    EXPECT_EQ(r->memberType("once"), int(QMetaType::QString));
    EXPECT_EQ(r->memberType("rec"), CHIntent::m_hsharedptr_id);
    EXPECT_EQ(str(child(r, "rec"), "k__attr"), "a");
    const HIntentList recs = list(r, "recs");
    ASSERT_EQ(recs.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(str(recs[i], "k__attr"), QString::number(i + 1));
        EXPECT_EQ(recs[i]->parent(), r.data());
    }
}

TEST(HIntentXmlRead, AttributesTextAndEmptyElements)
{
    const HSharedPtr r = CHIntent::fromXml(
        "<r>ignored<onlyattr a=\"1\" b=\"2\"/><empty/><withkids>dropped<k>v</k></withkids></r>");
    ASSERT_TRUE(r);
    // No attributes on r: its own text is not kept.
    EXPECT_FALSE(r->hasMember("r__value"));

    const HSharedPtr onlyAttr = child(r, "onlyattr");
    EXPECT_EQ(onlyAttr->className(), "onlyattr");
    // There is no "onlyattr__value" member, as the element has no text. The attributes alone are
    // enough to make it a record.
    EXPECT_EQ(sorted(onlyAttr->memberNames()), QStringList({"a__attr", "b__attr"}));

    // An element with neither attributes nor content still leaves a trace: a text member that is
    // present and empty.
    EXPECT_EQ(r->memberType("empty"), int(QMetaType::QString));
    EXPECT_TRUE(str(r, "empty").isEmpty());

    const HSharedPtr withKids = child(r, "withkids");
    // The text "dropped" is gone because withkids has children but no attributes, the same rule as
    // for r above.
    EXPECT_EQ(withKids->memberNames(), QStringList{"k"});
    EXPECT_EQ(str(withKids, "k"), "v");
}

TEST(HIntentXmlRead, MixedRepeatsKeepTheFirstKind)
{
    // Text first: the list stays a list of texts, the attributes are lost.
    HSharedPtr r = CHIntent::fromXml("<r><x>t</x><x k=\"1\">u</x></r>");
    ASSERT_TRUE(r);
    bool ok = false;
    EXPECT_EQ(r->getStringList("x", &ok), QStringList({"t", "u"}));

    // Record first: the text-only element has no record and is left out.
    r = CHIntent::fromXml("<r><x k=\"1\">u</x><x>t</x><x k=\"2\"/></r>");
    ASSERT_TRUE(r);
    const HIntentList xs = list(r, "x");
    // Three x elements lead to two records. Positions in the list therefore do not match positions
    // in the document once the kinds are mixed.
    ASSERT_EQ(xs.size(), 2);
    EXPECT_EQ(str(xs[0], "k__attr"), "1");
    EXPECT_EQ(str(xs[1], "k__attr"), "2");
}

TEST(HIntentXmlRead, NestedElementsOfTheSameName)
{
    // The three layouts must give the same tree. The first closing tag belongs to the inner a, so
    // a reader that compared names alone would end the outer one too early, and the line breaks
    // must not turn into members.
    for (const char *xml : {"<a><a><b>1</b></a></a>", "<a><a><b>1</b></a>\n  </a>",
                            "<a>\n<a>\n<b>1</b>\n</a>\n</a>"}) {
        const HSharedPtr outer = CHIntent::fromXml(xml);
        ASSERT_TRUE(outer) << xml;
        EXPECT_EQ(outer->className(), "a");
        EXPECT_EQ(outer->memberNames(), QStringList{"a"}) << xml;
        const HSharedPtr inner = child(outer, "a");
        EXPECT_EQ(inner->className(), "a");
        EXPECT_EQ(inner->memberNames(), QStringList{"b"});
        EXPECT_EQ(str(inner, "b"), "1");
    }
}

TEST(HIntentXmlRead, CdataReferencesCommentsAndInstructions)
{
    const HSharedPtr r = CHIntent::fromXml(
        "<r><a><![CDATA[x<y & ]]]]><![CDATA[>z]]></a><b>&lt;&#65;&amp;&quot;&#x42;</b>"
        "<c>1<!-- note -->2<?pi data?>3</c></r>");
    ASSERT_TRUE(r);
    // A CDATA section cannot contain its own end mark, so the text is split: the first section
    // ends in "]]" and the second starts with ">". The pieces must be joined without a gap.
    EXPECT_EQ(str(r, "a"), "x<y & ]]>z");
    // Named and numeric references are resolved alike: &#65; is A in decimal and &#x42; is B in
    // hexadecimal.
    EXPECT_EQ(str(r, "b"), "<A&\"B");
    // The comment and the instruction interrupt the text without splitting it, so c stays one text
    // member.
    EXPECT_EQ(str(r, "c"), "123");
}

TEST(HIntentXmlRead, NamespacePrefixes)
{
    const QString xml =
        "<r:root xmlns:r=\"urn:r\" xmlns:p=\"urn:p\" r:id=\"9\">"
        "<p:item p:id=\"5\">t</p:item><p:only p:k=\"1\"/><p:box><x>1</x></p:box>"
        "<plain>x</plain></r:root>";

    QXmlStreamReader plainReader(xml);
    // The last argument decides about prefixes: with false p:item is stored as "item", with true
    // as "p:item". Attributes lose their prefix in both modes.
    const HSharedPtr plain = CHIntent::fromXmlReader(plainReader, true, false);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->className(), "root");
    EXPECT_EQ(str(plain, "id__attr"), "9");
    EXPECT_EQ(str(child(plain, "item"), "id__attr"), "5");
    EXPECT_EQ(str(child(plain, "item"), "item__value"), "t");
    EXPECT_EQ(child(plain, "only")->className(), "only");
    EXPECT_EQ(str(plain, "plain"), "x");

    // A stream reader only moves forward and the first one has been used up, so the second reading
    // needs its own.
    QXmlStreamReader prefixReader(xml);
    const HSharedPtr prefixed = CHIntent::fromXmlReader(prefixReader, true, true);
    ASSERT_TRUE(prefixed);
    EXPECT_EQ(prefixed->className(), "root");   // the root keeps its local name
    EXPECT_EQ(sorted(prefixed->memberNames()),
              QStringList({"id__attr", "p:box", "p:item", "p:only", "plain"}));
    const HSharedPtr item = child(prefixed, "p:item");
    EXPECT_EQ(item->className(), "p:item");
    EXPECT_EQ(sorted(item->memberNames()), QStringList({"id__attr", "p:item__value"}));
    EXPECT_EQ(child(prefixed, "p:only")->className(), "p:only");
    // Made when its first child started: named before the prefix is known.
    EXPECT_EQ(child(prefixed, "p:box")->className(), "box");
}

TEST(HIntentXmlRead, PrologueBeforeTheRoot)
{
    const HSharedPtr r = CHIntent::fromXml(
        "<?xml version=\"1.0\"?>\n<!-- licence -->\n<?style x?>\n<!DOCTYPE pkg SYSTEM \"pkg.dtd\">\n"
        "<pkg v=\"1\"><n>a</n></pkg>");
    ASSERT_TRUE(r);
    // The declaration, comment, instruction and DOCTYPE before the root are passed over. A DOCTYPE
    // is accepted as long as it does no harm: the DTD it names does not have to exist.
    EXPECT_EQ(r->className(), "pkg");
    EXPECT_EQ(str(r, "v__attr"), "1");
    EXPECT_EQ(str(r, "n"), "a");
}

TEST(HIntentXmlRead, MissingInputsGiveNullSilently)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(CHIntent::fromXml(QString()));
    EXPECT_FALSE(CHIntent::fromXmlFile(QString()));
    EXPECT_FALSE(CHIntent::fromXmlFile(dir.filePath("missing.xml")));
    EXPECT_FALSE(CHIntent::fromXmlFile(dir.path()));   // a folder is no document
    // Filled beforehand, so the check below shows that the call clears an old reason and does not
    // merely leave the text alone.
    QString reason = QStringLiteral("left over");
    EXPECT_FALSE(CHIntent::fromXmlFile(dir.filePath("missing.xml"), false, &reason));
    EXPECT_EQ(reason, QString());   // no file, no reason
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A file that is there but gives no tree comes with the reason: the
// reader's message with the line where it stopped, or the size limit.
TEST(HIntentXmlRead, FileThatGivesNoTreeTellsWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char *xml;
        const char *reason;
    } cases[] = {
        {"<a>\n  <b>x</c>\n</a>\n", "Opening and ending tag mismatch. (line 2)"},
        {"<a>", "Premature end of document. (line 1)"},
        {"", "Premature end of document. (line 1)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.xml);
        const QString path = dir.filePath("doc.xml");
        // The same path is written again for each case, so a case sees just its own text.
        ASSERT_TRUE(fwrtest::writeFile(path, c.xml));
        QString reason;
        EXPECT_FALSE(CHIntent::fromXmlFile(path, false, &reason));
        EXPECT_EQ(reason.toStdString(), c.reason);
    }
    QFile huge(dir.filePath("huge.xml"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // One byte more than the limit: 64 * 1024 * 1024 is 67108864, the number quoted in the
    // message. Resizing gives the file that length without writing the data.
    ASSERT_TRUE(huge.resize(64LL * 1024 * 1024 + 1));
    huge.close();
    QString reason;
    EXPECT_FALSE(CHIntent::fromXmlFile(huge.fileName(), false, &reason));
    EXPECT_EQ(reason, QStringLiteral("Document exceeds the size limit of 67108864"));
}

TEST(HIntentXmlRead, BrokenDocumentsGiveNullWithAMessage)
{
    const QString message = "Error message during xml reading is : ";
    struct Case {
        const char *xml;
        int messages;   // one per element open when the reader failed
    } cases[] = {
        {"<a><b></a>", 2},
        {"<a><b>text", 2},
        {"<a><b x=\"1>t</b></a>", 1},   // fails inside the start tag of b
        {"<a>&undeclared;</a>", 1},
        {"<a>\x01</a>", 1},
        {"not xml at all", 1},
        {"<?xml version=\"1.0\"?>", 1},
        {"<a></a><b>", 0},   // the root is complete: what follows is not read
        {"<u:a/>", 1},       // undeclared prefix
    };
    // With no element open at all, as for plain text or a lone declaration, there is still one
    // message. In "<a><b></a>" both a and b are open, hence two.
    for (const Case &c : cases) {
        std::string printed;
        const HSharedPtr record = readCapturing(QString::fromUtf8(c.xml), &printed);
        int count = 0;
        for (size_t at = printed.find(message.toStdString()); at != std::string::npos;
             at = printed.find(message.toStdString(), at + 1))
            ++count;
        EXPECT_EQ(count, c.messages) << c.xml << "\n" << printed;
        // Message and result go together: a printed error means a null record, and silence means a
        // usable one.
        if (c.messages > 0)
            EXPECT_FALSE(record) << c.xml;
        else
            EXPECT_TRUE(record) << c.xml;
    }
}

TEST(HIntentXmlRead, DeepNestingIsRefusedNotRecursedInto)
{
    // Within the limit: read normally.
    QString ok;
    for (int i = 0; i < 200; ++i)
        ok += "<e>";
    ok += "x";
    for (int i = 0; i < 200; ++i)
        ok += "</e>";
    HSharedPtr record = CHIntent::fromXml(ok);
    ASSERT_TRUE(record);
    int depth = 1;
    // Walks down as long as e is a child record. At the bottom e is a text member, its type
    // differs, and the loop ends.
    for (HSharedPtr at = record; at->memberType("e") == CHIntent::m_hsharedptr_id;
         at = child(at, "e"))
        ++depth;
    // The count starts at 1 for the root and grows by one for each of 198 steps down, so 200
    // elements give 199 records.
    EXPECT_EQ(depth, 199);   // the innermost e is a text member of its parent

    // Far beyond it: a clear failure, no stack exhaustion.
    const int levels = 200000;
    QString deep;
    // A level takes seven characters, three to open and four to close, so eight a level is enough
    // to build the text without growing it again.
    deep.reserve(levels * 8);
    for (int i = 0; i < levels; ++i)
        deep += "<e>";
    for (int i = 0; i < levels; ++i)
        deep += "</e>";
    std::string printed;
    record = readCapturing(deep, &printed);
    EXPECT_FALSE(record);
    EXPECT_NE(printed.find("nesting exceeds"), std::string::npos);
}

TEST(HIntentXmlRead, EntityExpansionCannotBlowUp)
{
    // Exponential expansion (billion laughs).
    QString laughs = "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">";
    // Nine entities follow, and each one repeats the one before it ten times. From the 10
    // characters of a, b makes 100 and j would make 10^10, out of a document of well under a
    // thousand characters.
    for (char name = 'b'; name <= 'j'; ++name) {
        laughs += QString("<!ENTITY %1 \"").arg(name);
        for (int i = 0; i < 10; ++i)
            laughs += QString("&%1;").arg(QChar(name - 1));
        laughs += "\">";
    }
    laughs += "]><r>&j;</r>";

    // Quadratic expansion: one large entity referenced many times.
    QString quadratic = "<!DOCTYPE r [<!ENTITY a \"" + QString(4000, 'x') + "\">]><r>";
    // No entity is nested here, so a limit on nesting would not help: 20000 references to 4000
    // characters would give 80 million characters from about 64 thousand.
    for (int i = 0; i < 20000; ++i)
        quadratic += "&a;";
    quadratic += "</r>";

    // External entity: never fetched.
    const QString external =
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>";

    for (const QString &xml : {laughs, quadratic, external}) {
        std::string printed;
        EXPECT_FALSE(readCapturing(xml, &printed));
        EXPECT_NE(printed.find("Error message during xml reading is : "), std::string::npos);
        // A line of the password file typically starts with this text. Its absence shows that no
        // content of the external file found its way into the output.
        EXPECT_EQ(printed.find("root:"), std::string::npos);
    }
}

TEST(HIntentXmlRead, OversizedFileIsRefusedBeforeReading)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("huge.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file starts like a document and continues with zero bytes. The message must name the
    // size and not a syntax error, which shows that the limit is checked before the parser sees
    // the content.
    file.write("<a>");
    ASSERT_TRUE(file.resize(64LL * 1024 * 1024 + 1));   // sparse, nothing to read
    file.close();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(CHIntent::fromXmlFile(file.fileName()));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Document exceeds"), std::string::npos) << printed;
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

TEST(HIntentXmlWrite, AttributesAndValueText)
{
    // The endings used by the reader work in reverse here: "__attr" becomes an attribute and
    // "__value" the text of the element. The part before "__value" does not have to match the
    // record's name.
    CHIntent record("rec");
    record.setString("id__attr", "7");
    record.setString("x__value", "a<b");
    EXPECT_EQ(record.toXml(), "\n<rec id=\"7\">a&lt;b</rec>");
}

TEST(HIntentXmlWrite, ChildListsUseTheMemberName)
{
    CHIntent package("pkg");
    CHIntent a("CFile");
    // The class name CFile does not appear in the output. The elements are named after the member,
    // so two records in one list become two file elements side by side.
    a.setInt("size", 10);
    CHIntent b("CFile");
    b.setInt("size", 20);
    package.setHIntentList("file", HIntentList{HSharedPtr(new CHIntent(a)),
                                               HSharedPtr(new CHIntent(b))},
                           false);
    EXPECT_EQ(package.toXml(), "\n<pkg>\n  <file>\n    <size>10</size>\n  </file>\n"
                               "  <file>\n    <size>20</size>\n  </file>\n</pkg>");
}

TEST(HIntentXmlWrite, StandardMembersAreLeftOut)
{
    CHIntent record("CEmpty");
    // With h_id set and active record on, the record has members that are bookkeeping and not
    // content. Nothing else remains, so the element is written in its closed short form.
    record.enableActiveRecord();
    record.setInt("h_id", 12);
    EXPECT_EQ(record.toXml(), "\n<CEmpty/>");
}

TEST(HIntentXmlWrite, EmptyTextsAreLeftOutUnlessKeptAtEveryLevel)
{
    CHIntent record("doc");
    record.setString("blank", "");
    // A null text next to an empty one: Omit drops both, and Keep writes both, after which they
    // read back alike as empty.
    record.setString("none", QString());
    record.setString("v__attr", "1");
    CHIntent inner("CInner");
    inner.setString("code", "");
    record.setHSharedPtr("inner", &inner, false);
    record.setHIntentList("item", HIntentList{HSharedPtr(new CHIntent(inner))}, false);

    // Pins the default: a call without arguments means Omit.
    EXPECT_EQ(record.toXml(), record.toXml(true, CHIntent::XmlEmptyTexts::Omit));
    EXPECT_FALSE(record.toXml().contains("blank"));
    EXPECT_FALSE(record.toXml().contains("code"));

    const QString kept = record.toXml(true, CHIntent::XmlEmptyTexts::Keep);
    const HSharedPtr back = CHIntent::fromXml(kept);
    ASSERT_TRUE(back) << kept.toStdString();
    EXPECT_EQ(str(back, "v__attr"), "1");
    EXPECT_EQ(str(back, "blank"), "");
    EXPECT_EQ(str(back, "none"), "");
    EXPECT_EQ(str(child(back, "inner"), "code"), "");
    // The item member was written from a list, but a single element reads back as one child
    // record, so child() is used here and not list().
    EXPECT_EQ(str(child(back, "item"), "code"), "");
}

TEST(HIntentXmlWrite, ValueFormsAndReadBack)
{
    CHIntent record("doc");
    // This is 2^53 + 1, the first whole number a double cannot hold, so the digits checked below
    // show that the value did not pass through one.
    record.setLongLong("big", 9007199254740993LL);
    record.setBool("flag", true);
    record.setDouble("ratio", 1234567.0);
    record.setStringList("line", QStringList({"a]]>b", "<c>"}));
    record.setIntList("n", IntList({1, -2}));
    record.setBoolList("b", BoolList({false}));
    CHIntent inner("CInner");
    inner.setString("name", "n");
    record.setHSharedPtr("inner", &inner, false);

    const QString xml = record.toXml();
    // Six significant digits again: 1234567 is written as 1.23457e+06, which reads as 1234570.
    // Doubles do not survive this form exactly.
    EXPECT_TRUE(xml.contains("<ratio>1.23457e+06</ratio>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<flag>true</flag>"));
    EXPECT_TRUE(xml.contains("<b>false</b>"));
    EXPECT_TRUE(xml.contains("<big>9007199254740993</big>"));
    // The end mark inside the text is divided between two CDATA sections, "]]" in the first and
    // ">" in the second, and the reader joins them again.
    EXPECT_TRUE(xml.contains("<line><![CDATA[a]]]]><![CDATA[>b]]></line>"));

    const HSharedPtr back = CHIntent::fromXml(xml);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->className(), "doc");
    bool ok = false;
    EXPECT_EQ(back->getStringList("line", &ok), QStringList({"a]]>b", "<c>"}));
    // The generic form carries no types, so the integers return as texts.
    EXPECT_EQ(back->getStringList("n", &ok), QStringList({"1", "-2"}));
    EXPECT_EQ(str(back, "big"), "9007199254740993");
    // A list with one item cannot be told from a single value once written, so the BoolList comes
    // back as the plain text "false".
    EXPECT_EQ(str(back, "b"), "false");
    EXPECT_EQ(str(child(back, "inner"), "name"), "n");
}

} // namespace
