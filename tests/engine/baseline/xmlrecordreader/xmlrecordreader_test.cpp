/*
 * Drives CXmlRecordReader over small XML files in a temporary directory and checks the record
 * texts, the end state and the log. A test writes a file, constructs the reader on its path and
 * then sets m_recordTag and m_rootTag, which the reader needs before its first readNextRecord().
 * From there readAll() runs the read loop, and parseRecord() turns one record's text into an
 * object tree. Expected texts show the joining rule: line ends are dropped, and a root with a
 * namespace is put around each record again.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include <sys/stat.h>
#include <sys/types.h>

#include "common/hintent/hintent.h"
#include "engine/baseline/xmlrecordreader/xmlrecordreader.h"
#include "support/templogger.h"
#include "support/testutil.h"

namespace {

class XmlRecordReaderTest : public fwrtest::LoggedTest
{
protected:
    // Calls that leave out the name share in.xml, so a loop writes its next case to the same path;
    // the reader of the turn before is local to the loop body and gone by then. The check is an
    // EXPECT because the ASSERT macros return without a value, which a function returning a
    // QString can't do.
    QString write(const QByteArray &content, const QString &name = QStringLiteral("in.xml"))
    {
        const QString path = tmpPath(name);
        EXPECT_TRUE(fwrtest::writeFile(path, content));
        return path;
    }
};

// Reads records until the reader reports its end, as every user does; fails
// the test instead of spinning when the end never comes.
QStringList readAll(CXmlRecordReader &reader)
{
    QStringList records;
    for (int turn = 0; !reader.isAtEnd(); ++turn) {
        // The turn counter also counts reads that gave no text, so a reader stuck on empty results
        // is caught too. Reads 0 to 10000 are allowed and the guard trips before the next one.
        if (turn > 10000) {
            ADD_FAILURE() << "reader never reached its end";
            break;
        }
        const QString record = reader.readNextRecord();
        // An empty text is not taken as the end; only isAtEnd() decides that. Dropping it here
        // keeps the expected lists down to real records.
        if (!record.isEmpty())
            records << record;
    }
    return records;
}

// One layout with the tags to set on the reader and the whole list of record texts, compared in
// order.
struct SCase
{
    const char *name;
    const char *recordTag;
    const char *rootTag;
    QByteArray content;
    QStringList expected;
    bool closed;   // the root's end tag was met
};

// Holds no line end, so the same bytes serve as the input line, to which the cases add "\n", and
// as the prefix of an expected record.
const QByteArray kNamespacedRoot =
    "<metadata xmlns=\"http://linux.duke.edu/metadata/common\" "
    "xmlns:rpm=\"http://linux.duke.edu/metadata/rpm\" packages=\"2\">";

} // namespace

// The layouts the users meet, each read to its end.
TEST_F(XmlRecordReaderTest, RecordsOfEachLayout)
{
    // Leading spaces survive while line ends go: "  <name>a</name>\n  <rpm:provides>\n" becomes "
    // <name>a</name>  <rpm:provides>". The closing tag of a wrapped record is built from the root
    // tag as set, so "meta " gives "</meta >". The same trailing space keeps the input line
    // "</meta>" from counting as the root's end, which is why closed is false in that case.
    const QList<SCase> cases = {
        {"namespaced root wraps each record, lines between records dropped", "package",
         "metadata",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + kNamespacedRoot + "\n"
         "<package type=\"rpm\">\n"
         "  <name>a</name>\n"
         "  <rpm:provides>\n"
         "    <rpm:entry name=\"a\"/>\n"
         "</package>\n"
         "\n<!-- between -->\n"
         "<package type=\"rpm\">\n  <name>b</name>\n</package>\n"
         "</metadata>\n",
         {QString::fromUtf8(kNamespacedRoot)
              + "<package type=\"rpm\">  <name>a</name>  <rpm:provides>    "
                "<rpm:entry name=\"a\"/></package></metadata>",
          QString::fromUtf8(kNamespacedRoot)
              + "<package type=\"rpm\">  <name>b</name></package></metadata>"},
         true},
        {"plain root gives bare records", "package", "metadata",
         "<metadata>\n<package>\n <name>a</name>\n</package>\n</metadata>\n",
         {"<package> <name>a</name></package>"}, true},
        {"<packager> inside a package is a line of it, wrapped once", "package", "metadata",
         kNamespacedRoot + "\n<package type=\"rpm\">\n  <packager>me</packager>\n"
         "  <packager>\n  you</packager>\n</package>\n</metadata>\n",
         {QString::fromUtf8(kNamespacedRoot)
          + "<package type=\"rpm\">  <packager>me</packager>  <packager>  you</packager>"
            "</package></metadata>"},
         true},
        {"a record on one line ends there", "package", "metadata",
         "<metadata>\n<package><name>a</name></package>\n"
         "<package>\n<name>b</name>\n</package>\n</metadata>\n",
         {"<package><name>a</name></package>", "<package><name>b</name></package>"}, true},
        {"root tag \"meta \" does not take a metadata root", "package", "meta ",
         kNamespacedRoot + "\n<package>\n<name>a</name>\n</package>\n</metadata>\n",
         {"<package><name>a</name></package>"}, false},
        {"root tag \"meta \" wraps under a namespaced meta root", "product", "meta ",
         "<meta xmlns=\"urn:m\" version=\"1\">\n<product id=\"p\">\n<product_version>\n"
         "<files><file name=\"x.rpm\"/></files>\n</product_version>\n</product>\n</meta>\n",
         {"<meta xmlns=\"urn:m\" version=\"1\"><product id=\"p\"><product_version>"
          "<files><file name=\"x.rpm\"/></files></product_version></product></meta >"},
         false},
        {"lines after the root end are not read", "package", "metadata",
         "<metadata>\n<package>\n</package>\n</metadata>\n<package>\n</package>\n",
         {"<package></package>"}, true},
        {"byte-order mark before a namespaced root", "package", "metadata",
         "\xEF\xBB\xBF<metadata xmlns=\"urn:x\">\n<package>\n</package>\n</metadata>\n",
         {"<metadata xmlns=\"urn:x\"><package></package></metadata>"}, true},
        {"last line without a line end", "package", "metadata",
         "<metadata>\r\n<package>\r\n<name>a</name>\r\n</package>",
         {"<package><name>a</name></package>"}, false},
        {"file ends inside a record: the part gathered", "package", "metadata",
         "<metadata>\n<package>\n<name>a</name>\n", {"<package><name>a</name>"}, false},
    };
    for (const SCase &c : cases) {
        SCOPED_TRACE(c.name);
        CXmlRecordReader reader(write(c.content));
        ASSERT_TRUE(reader.isOpened());
        reader.m_recordTag = QString::fromUtf8(c.recordTag);
        reader.m_rootTag = QString::fromUtf8(c.rootTag);
        EXPECT_EQ(readAll(reader), c.expected);
        EXPECT_EQ(reader.isClosed(), c.closed);
        // Reading past the end must stay harmless and empty. In the case with lines after the root
        // end, this also shows that the second package is not picked up later.
        EXPECT_TRUE(reader.readNextRecord().isEmpty());
    }
}

// The one unwrapping helper: a wrapped and a bare record give the record's
// own element; wrapped records parse even under the root tag "meta ".
TEST_F(XmlRecordReaderTest, ParseRecordUnwrapsTheRecordElement)
{
    // The root's own line decides whether the record text carries a root around it. Either way the
    // element handed back has to be the product, not the meta around it.
    for (const QByteArray &root : {QByteArray("<meta xmlns=\"urn:m\">"), QByteArray("<meta >")}) {
        SCOPED_TRACE(root.constData());
        CXmlRecordReader reader(write(root + "\n<product id=\"p1\">\n<product_version>\n"
                                             "<files><file name=\"a.rpm\"/></files>\n"
                                             "</product_version>\n</product>\n</meta>\n"));
        reader.m_recordTag = QStringLiteral("product");
        reader.m_rootTag = QStringLiteral("meta ");
        const QString text = reader.readNextRecord();
        const HSharedPtr product = reader.parseRecord(text);
        // An ASSERT, since the lines below dereference the pointer.
        ASSERT_TRUE(product);
        EXPECT_EQ(product->className(), QStringLiteral("product"));
        bool ok = false;
        // An attribute is stored under its name plus "__attr", so id="p1" is read as id__attr; a
        // child element is stored under its plain tag name.
        EXPECT_EQ(product->getString(QStringLiteral("id__attr"), &ok), QStringLiteral("p1"));
        EXPECT_TRUE(product->getHSharedPtr(QStringLiteral("product_version"), &ok));
    }

    // The file stops before </package>, so the reader hands out "<package><name>a</name>". That
    // text is not well-formed and gives a null pointer, as a null string does.
    CXmlRecordReader reader(write("<metadata>\n<package>\n<name>a</name>\n"));
    reader.m_recordTag = QStringLiteral("package");
    reader.m_rootTag = QStringLiteral("metadata");
    EXPECT_FALSE(reader.parseRecord(reader.readNextRecord()));   // partial record
    EXPECT_FALSE(reader.parseRecord(QString()));
}

// A record that is not UTF-8 or not XML is skipped with an ERROR entry that
// names the file; the records around it are still read.
TEST_F(XmlRecordReaderTest, UnreadableRecordsAreSkippedAndNamed)
{
    // Four records, each on a line of its own, so damage in one can't spill into the next. The
    // second holds the byte E9 followed by a quote, which is no valid UTF-8 sequence; the third
    // opens <x> and never closes it.
    const QString path = write("<meta >\n<product id=\"a\"></product>\n"
                               "<product id=\"caf\xe9\"></product>\n<product id=\"b\"><x></product>\n"
                               "<product id=\"c\"></product>\n</meta>\n");
    CXmlRecordReader reader(path);
    reader.m_recordTag = QStringLiteral("product");
    reader.m_rootTag = QStringLiteral("meta ");
    QStringList ids;
    for (const QString &text : readAll(reader)) {
        const HSharedPtr product = reader.parseRecord(text);
        bool ok = false;
        // A record that can't be parsed comes back as null and adds no id, which leaves a and c
        // out of the four.
        if (product)
            ids << product->getString(QStringLiteral("id__attr"), &ok);
    }
    EXPECT_EQ(ids, QStringList({QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_TRUE(log().contains(
        QStringLiteral("A product record of the xml [%1] is not valid UTF-8; it is skipped").arg(path)));
    EXPECT_TRUE(log().contains(
        QStringLiteral("A product record of the xml [%1] could not be read as XML; it is skipped")
            .arg(path)));
}

TEST_F(XmlRecordReaderTest, UnopenableFilesAreAtTheirEnd)
{
    const QString fifo = tmpPath("fifo.xml");
    // An ASSERT, because without the FIFO this path would only repeat the missing-file case.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(tmpPath("dir.xml")));
    // A directory is a case of its own: unlike a missing file, it can be opened for reading at
    // system level on Linux, so a failed open alone would not sort it out.
    for (const QString &path : {tmpPath("missing.xml"), tmpPath("dir.xml"), fifo, QString()}) {
        SCOPED_TRACE(path.toStdString());
        CXmlRecordReader reader(path);   // a FIFO without writer must not block
        // The tag is set so that the end seen below comes from the file; an empty record tag ends
        // the reader as well.
        reader.m_recordTag = QStringLiteral("package");
        EXPECT_FALSE(reader.isOpened());
        EXPECT_TRUE(reader.isAtEnd());
        EXPECT_TRUE(reader.readNextRecord().isEmpty());
    }
}

// Without a record tag the reader ends at once instead of handing empty texts
// to a loop that waits for the end of the file.
TEST_F(XmlRecordReaderTest, EmptyRecordTagIsRefused)
{
    CXmlRecordReader reader(write("<metadata>\n<package>\n</package>\n</metadata>\n"));
    // The file is well-formed and the root tag is set, which leaves the missing record tag as the
    // one reason for the reader to stop.
    reader.m_rootTag = QStringLiteral("metadata");
    EXPECT_TRUE(readAll(reader).isEmpty());
    EXPECT_TRUE(reader.isAtEnd());
    EXPECT_TRUE(log().contains(QStringLiteral("[ERROR]")));
    EXPECT_TRUE(log().contains(QStringLiteral("No record tag is set")));
}

// A record that never ends is not gathered past the XML input limit, whether
// its text comes in many lines or in one line without a line end; records
// before it are still handed out.
TEST_F(XmlRecordReaderTest, RecordWithoutEndStopsAtTheInputLimit)
{
    // Taken from CHIntent rather than written as a number, so the bodies below grow with the
    // limit.
    const qint64 limit = CHIntent::xmlInputLimit();
    const QByteArray head = "<metadata>\n<package>\n<name>ok</name>\n</package>\n<package>\n";
    QByteArray lines;
    const QByteArray line = "<file>" + QByteArray(1000, 'x') + "</file>\n";
    lines.reserve(int(limit + limit / 100 + line.size()));
    // Line ends don't count once lines are joined. Each line is 1014 bytes with one line end, a
    // loss of about 0.1 percent, so a margin of 1 percent keeps the joined text over the limit.
    while (lines.size() <= limit + limit / 100)   // past the limit without line ends too
        lines += line;
    // With no line end in it, this body passes the limit inside a single line, so a check made
    // only between lines would come too late.
    const QByteArray oneLine = QByteArray(int(limit) + 10, 'y');

    // The cast gives both list entries the type const QByteArray *, without which the type of the
    // braced list could not be deduced.
    for (const QByteArray *body : {static_cast<const QByteArray *>(&lines), &oneLine}) {
        SCOPED_TRACE(body == &lines ? "many lines" : "one line");
        CXmlRecordReader reader(write(head + *body));
        reader.m_recordTag = QStringLiteral("package");
        reader.m_rootTag = QStringLiteral("metadata");
        EXPECT_EQ(reader.readNextRecord(), QStringLiteral("<package><name>ok</name></package>"));
        // The overlong record gives an empty text, not a cut one, and moves the reader to its end.
        EXPECT_TRUE(reader.readNextRecord().isEmpty());
        EXPECT_TRUE(reader.isAtEnd());
        EXPECT_TRUE(reader.readNextRecord().isEmpty());
    }
    // One entry for each of the two bodies; the extra read after the end must not log again.
    EXPECT_EQ(log().count(QStringLiteral("is longer than the XML input limit")), 2);
}
