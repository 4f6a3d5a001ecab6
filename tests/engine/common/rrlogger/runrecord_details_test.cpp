// The execution-details document: its creation, the entries that change it
// and the file written after each of them.

#include <gtest/gtest.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

#include "common/hintent/hintent.h"
#include "engine/common/rrlogger/runrecord.h"
#include "engine/global/global.h"
#include "support/runrecordfixture.h"
#include "support/testutil.h"

using fwrtest::readFile;
using fwrtest::writeFile;

namespace {

// Evaluated before main for the side effect of the call, so the guard is in place before the
// fixture constructs its first writer.
const bool kGuarded = (fwrtest::guardMachineRunRecordFolders(), true);

const QString kDocName = QStringLiteral("FWR_Execution_Details_03-09-2021_14-05-07.xml");
// Log lines lose trailing blanks.
const QString kNullWarning =
    QStringLiteral("Unable to write the data into FWR_Execution_Details.xml as execution details pointer is NULL");

// Builds a fresh record on each call from key and text pairs, so two entries sent by a test never
// share an object.
HSharedPtr entry(const QList<QPair<QString, QString>> &texts)
{
    HSharedPtr record(new CHIntent());
    for (const auto &t : texts)
        record->setString(t.first, t.second);
    return record;
}

// A missing child comes back as a null element whose text is empty, and looking up children of a
// null element is allowed too. A text comparison alone therefore cannot tell a missing element
// from an empty one; tests that care check isNull as well.
QDomElement childNamed(const QDomElement &parent, const QString &name)
{
    return parent.firstChildElement(name);
}

// These tests call the slots directly on a writer of type 0 in the test's own thread. The document
// file is thus already written when a call returns, and no waiting is needed.
class Details : public fwrtest::RunRecordTest
{
protected:
    void SetUp() override
    {
        RunRecordTest::SetUp();
        // The writer settles its file paths while it is constructed, so the base set-up has to
        // come first. Tests that need other folders destroy this writer, change the globals and
        // build a new one.
        m_writer.reset(new CRunRecord(0));
        ASSERT_EQ(m_writer->executionDetailsFilePath(), logFile(kDocName));
    }
    void TearDown() override
    {
        m_writer.reset();
        // Two tests switch this flag on and leave it on. Resetting it here also covers a test that
        // ends early at a failed ASSERT.
        CGlobal::g_remoteNode = false;
        RunRecordTest::TearDown();
    }

    // The document file parsed; its root element.
    QDomElement root()
    {
        // The file is read and parsed again on each call, so a test sees what is on disk and not
        // the document the writer holds in memory.
        const QByteArray bytes = logBytes(kDocName);
        EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")) << bytes.constData();
        QString error;
        EXPECT_TRUE(m_doc.setContent(bytes, &error)) << error.toStdString();
        return m_doc.documentElement();
    }

    // "name@location#seq" (reports: "report_id#seq") of each entry of a
    // section, in document order.
    QStringList entries(const QString &section, const QString &list)
    {
        // Reading through root() makes each use of this helper a check of the saved file. A
        // missing section is reported as a failure and then yields an empty list.
        const QDomElement sectionElement = childNamed(root(), section);
        EXPECT_FALSE(sectionElement.isNull()) << section.toStdString();
        QStringList result;
        for (QDomElement e = sectionElement.firstChildElement(list); !e.isNull(); e = e.nextSiblingElement(list)) {
            QString key = list == QLatin1String("report") ? childNamed(e, QStringLiteral("report_id")).text()
                                                          : childNamed(e, QStringLiteral("name")).text();
            // Baselines are told apart by name and location together, so both go into the text. An
            // entry without a location gives an empty part: name BL with seq 5 becomes "BL@#5".
            if (list == QLatin1String("baseline"))
                key += QLatin1Char('@') + childNamed(e, QStringLiteral("location")).text();
            result << key + QLatin1Char('#') + childNamed(e, QStringLiteral("seq")).text();
        }
        return result;
    }

    void add(CRunRecord::executionType type, const QList<QPair<QString, QString>> &texts)
    {
        m_writer->slot_log(type, entry(texts));
    }

    std::unique_ptr<CRunRecord> m_writer;
    // Holds the tree from the latest root() call; the next call replaces it.
    QDomDocument m_doc;
};

TEST_F(Details, RightAfterCreationEveryElementButReportResultsIsThere)
{
    const QDomElement r = root();
    EXPECT_EQ(r.tagName(), QStringLiteral("FWR_Execution_Details"));
    EXPECT_EQ(r.attribute(QStringLiteral("version")), QStringLiteral("1.0"));
    // These five must exist but hold nothing, not even an empty text node. Together with
    // startuperror, which starts as "false", they make up the six children counted below;
    // reportresults only appears with the first report.
    for (const char *name : {"exitcode", "exitmessage", "baselineresults", "noderesults", "errorreport"}) {
        const QDomElement e = childNamed(r, QString::fromLatin1(name));
        ASSERT_FALSE(e.isNull()) << name;
        EXPECT_TRUE(e.text().isEmpty()) << name;
        EXPECT_FALSE(e.hasChildNodes()) << name;
    }
    EXPECT_EQ(childNamed(r, QStringLiteral("startuperror")).text(), QStringLiteral("false"));
    EXPECT_TRUE(childNamed(r, QStringLiteral("reportresults")).isNull());
    EXPECT_EQ(r.childNodes().size(), 6);
    EXPECT_TRUE(log().contains(QStringLiteral("EXECUTION XML PATH  %1").arg(logFile(kDocName))));
    EXPECT_EQ(log().count(QStringLiteral("[ERROR]")), 0) << log().toStdString();
}

TEST_F(Details, EntriesAreAddedReplacedAndRemovedByTheirKeys)
{
    using T = CRunRecord::executionType;
    // One step sends or removes something and states the complete list expected afterwards, so an
    // entry that vanished, moved or was doubled by mistake is noticed as well.
    struct Step {
        const char *what;
        std::function<void()> run;
        const char *section;
        const char *list;
        QStringList expected;
    };
    const auto n = [this](const char *name, const char *seq) {
        add(CRunRecord::NODE_RESULT, {{"name", name}, {"seq", seq}});
    };
    // A null location leaves the member out of the entry altogether, which is different from
    // sending an empty text.
    const auto b = [this](const char *name, const char *location, const char *seq) {
        if (location)
            add(CRunRecord::BASELINE_RESULT, {{"name", name}, {"location", location}, {"seq", seq}});
        else
            add(CRunRecord::BASELINE_RESULT, {{"name", name}, {"seq", seq}});
    };
    // A null location picks the slot overload with one text argument, so both forms of removal are
    // covered.
    const auto rm = [this](T type, const char *name, const char *location) {
        if (location)
            m_writer->slot_log(type, QString::fromUtf8(name), QString::fromUtf8(location));
        else
            m_writer->slot_log(type, QString::fromUtf8(name));
    };
    // The steps build on one another and must keep their order. For example, BL at /a is sent with
    // seq 1, then BL at /b with seq 2; sending /a again with seq 3 gives "BL@/a#3", "BL@/b#2", so
    // a replacement keeps the position of the entry it replaces. Node names and report ids match
    // without regard to case, while baseline names match exactly, which is why "bl" becomes an
    // entry of its own.
    const Step steps[] = {
        {"node", [&] { n("Node1", "1"); }, "noderesults", "node", {"Node1#1"}},
        {"node differing in case replaces in place", [&] { n("NODE1", "2"); }, "noderesults", "node", {"NODE1#2"}},
        {"another node", [&] { n("Other", "3"); }, "noderesults", "node", {"NODE1#2", "Other#3"}},
        {"first node again", [&] { n("node1", "4"); }, "noderesults", "node", {"node1#4", "Other#3"}},
        {"node removed under the same case rule", [&] { rm(CRunRecord::NODE_RESULT, "NODE1", nullptr); },
         "noderesults", "node", {"Other#3"}},
        {"unknown node removes nothing", [&] { rm(CRunRecord::NODE_RESULT, "nobody", nullptr); }, "noderesults",
         "node", {"Other#3"}},
        {"baseline", [&] { b("BL", "/a", "1"); }, "baselineresults", "baseline", {"BL@/a#1"}},
        {"same name, another location", [&] { b("BL", "/b", "2"); }, "baselineresults", "baseline",
         {"BL@/a#1", "BL@/b#2"}},
        {"same name and location replaces", [&] { b("BL", "/a", "3"); }, "baselineresults", "baseline",
         {"BL@/a#3", "BL@/b#2"}},
        {"baseline keys are exact", [&] { b("bl", "/a", "4"); }, "baselineresults", "baseline",
         {"BL@/a#3", "BL@/b#2", "bl@/a#4"}},
        {"baseline without location", [&] { b("BL", nullptr, "5"); }, "baselineresults", "baseline",
         {"BL@/a#3", "BL@/b#2", "bl@/a#4", "BL@#5"}},
        {"two-argument removal matches the empty location",
         [&] { rm(CRunRecord::BASELINE_RESULT, "BL", nullptr); }, "baselineresults", "baseline",
         {"BL@/a#3", "BL@/b#2", "bl@/a#4"}},
        {"baseline removal is exact", [&] { rm(CRunRecord::BASELINE_RESULT, "bl", "/a"); }, "baselineresults",
         "baseline", {"BL@/a#3", "BL@/b#2"}},
        {"removal by location", [&] { rm(CRunRecord::BASELINE_RESULT, "BL", "/b"); }, "baselineresults", "baseline",
         {"BL@/a#3"}},
        {"report", [&] { add(CRunRecord::REPORT_RESULT, {{"report_id", "r1"}, {"seq", "1"}}); }, "reportresults",
         "report", {"r1#1"}},
        {"report id differing in case replaces", [&] { add(CRunRecord::REPORT_RESULT, {{"report_id", "R1"}, {"seq", "2"}}); },
         "reportresults", "report", {"R1#2"}},
        {"reports are never removed", [&] { rm(CRunRecord::REPORT_RESULT, "R1", nullptr); }, "reportresults",
         "report", {"R1#2"}},
        {"a null entry changes nothing", [&] { m_writer->slot_log(CRunRecord::NODE_RESULT, HSharedPtr()); },
         "noderesults", "node", {"Other#3"}},
    };
    // A mismatch is recorded with the step's description and the loop goes on. Since later steps
    // start from the result of earlier ones, the first failure listed is the one to look at.
    for (const Step &step : steps) {
        step.run();
        EXPECT_EQ(entries(QString::fromLatin1(step.section), QString::fromLatin1(step.list)), step.expected)
            << step.what;
    }
    // Each entry keeps the members its sender gave it.
    const QDomElement node = childNamed(childNamed(root(), QStringLiteral("noderesults")), QStringLiteral("node"));
    // The node left over is "Other", with just its name and seq: the writer adds no members of its
    // own.
    EXPECT_EQ(node.childNodes().size(), 2);
    // Shows that the null node entry and the removal of an unknown node are ignored silently,
    // unlike null start-up and shutdown records, which do warn.
    EXPECT_EQ(log().count(QStringLiteral("[WARN]")), 0) << log().toStdString();
}

TEST_F(Details, StartupAndShutdownDataSetTheirElements)
{
    // The first record carries no errorreport, so only startuperror may change and the empty
    // element from creation has to remain.
    HSharedPtr startup = entry({{"startuperror", "true"}});
    m_writer->slot_log(CRunRecord::STARTUP_DATA, startup);
    EXPECT_EQ(childNamed(root(), QStringLiteral("startuperror")).text(), QStringLiteral("true"));
    EXPECT_FALSE(childNamed(root(), QStringLiteral("errorreport")).hasChildNodes()) << "no report: kept as it was";

    CHIntent report;
    report.setString(QStringLiteral("errorcode"), QStringLiteral("FWR.12.4.0.Oops"));
    // The angle brackets and the ampersand have a meaning in XML, so this text only comes back
    // unchanged if it was escaped on writing.
    report.setString(QStringLiteral("errormessage"), QStringLiteral("it <broke> & stopped"));
    startup->setHSharedPtr(QStringLiteral("errorreport"), &report, false);
    m_writer->slot_log(CRunRecord::STARTUP_DATA, startup);
    // A later change to the record that was passed does not reach the document.
    startup->setString(QStringLiteral("startuperror"), QStringLiteral("changed"));
    const QDomElement errorReport = childNamed(root(), QStringLiteral("errorreport"));
    EXPECT_EQ(childNamed(errorReport, QStringLiteral("errorcode")).text(), QStringLiteral("FWR.12.4.0.Oops"));
    EXPECT_EQ(childNamed(errorReport, QStringLiteral("errormessage")).text(), QStringLiteral("it <broke> & stopped"));
    EXPECT_EQ(childNamed(root(), QStringLiteral("startuperror")).text(), QStringLiteral("true"));

    HSharedPtr shutdown(new CHIntent(QStringLiteral("shutdowndata")));
    // Stored as an integer and read back as text. Zero is a useful value here because "0" differs
    // from the empty element the document starts with, so a successful exit is not mistaken for no
    // exit.
    shutdown->setInt(QStringLiteral("exitcode"), 0);
    shutdown->setString(QStringLiteral("exitmessage"), QStringLiteral("Success"));
    m_writer->slot_log(CRunRecord::SHUTDOWN_DATA, shutdown);
    EXPECT_EQ(childNamed(root(), QStringLiteral("exitcode")).text(), QStringLiteral("0"));
    EXPECT_EQ(childNamed(root(), QStringLiteral("exitmessage")).text(), QStringLiteral("Success"));

    // Null start-up and shutdown records are refused with a warning.
    m_writer->slot_log(CRunRecord::STARTUP_DATA, HSharedPtr());
    m_writer->slot_log(CRunRecord::SHUTDOWN_DATA, HSharedPtr());
    // One warning for each of the two calls. The exit code checked next shows that the refused
    // shutdown record did not clear the earlier values.
    EXPECT_EQ(log().count(QStringLiteral("Unable to write the data into FWR_Execution_Details.xml as Execution "
                                         "details pointer is NULL")),
              2);
    EXPECT_EQ(childNamed(root(), QStringLiteral("exitcode")).text(), QStringLiteral("0"));
}

TEST_F(Details, UnknownTypeChangesNothingYetTheFileIsWrittenAgain)
{
    add(CRunRecord::NODE_RESULT, {{"name", "n"}, {"seq", "1"}});
    const QByteArray before = logBytes(kDocName);
    // Damaging the file makes the rewrite visible. Had the writer skipped saving for a type it
    // does not know, the garbage would still be there; equal bytes afterwards show both that the
    // file was saved and that the document in memory did not change.
    ASSERT_TRUE(writeFile(logFile(kDocName), "garbage"));
    m_writer->slot_log(static_cast<CRunRecord::executionType>(7), entry({{"name", "x"}}));
    EXPECT_EQ(logBytes(kDocName), before);
}

TEST_F(Details, NonAsciiTextIsWrittenAsUtf8)
{
    add(CRunRecord::BASELINE_RESULT, {{"name", "Bäseline"}, {"location", "/a"}, {"seq", "1"}});
    // In UTF-8 the letter ä is the two bytes C3 A4. The raw bytes are checked first, because
    // parsing alone would also accept the letter written as a character reference.
    EXPECT_TRUE(logBytes(kDocName).contains("B\xC3\xA4seline"));
    EXPECT_EQ(entries(QStringLiteral("baselineresults"), QStringLiteral("baseline")),
              QStringList{QStringLiteral("Bäseline@/a#1")});
}

TEST_F(Details, AFileRemovedFromDiskIsNotMadeAgain)
{
    // The writer still holds its document in memory, yet an entry sent now must not bring the file
    // back; it is only reported in the log.
    ASSERT_TRUE(QFile::remove(logFile(kDocName)));
    add(CRunRecord::NODE_RESULT, {{"name", "n"}});
    EXPECT_FALSE(QFileInfo::exists(logFile(kDocName)));
    EXPECT_TRUE(log().contains(QStringLiteral(
        "Unable to write the data into FWR_Execution_Details.xml as Execution details file not exists")));
}

TEST_F(Details, WithoutADocumentFileEveryEntryWarns)
{
    // A user log folder that does not exist: no raw record, no document.
    m_writer.reset();
    // The old writer is gone before the path changes, and the new one finds no folder there. It
    // then has neither a path nor a document.
    CGlobal::g_userLogDirPath = tmpPath(QStringLiteral("missing"));
    m_writer.reset(new CRunRecord(0));
    EXPECT_TRUE(m_writer->executionDetailsFilePath().isEmpty());
    EXPECT_EQ(log().count(QStringLiteral("EXECUTION XML PATH")), 1) << "only the first writer's";
    add(CRunRecord::NODE_RESULT, {{"name", "n"}});
    // Counts here are running totals over the whole log of the test: one warning for the entry
    // sent to this writer, and two at the end, after the entry sent to the remote one.
    EXPECT_EQ(log().count(kNullWarning), 1);

    // A remote node whose temp folder is missing cannot open its document.
    m_writer.reset();
    CGlobal::g_userLogDirPath.clear();
    CGlobal::g_remoteNode = true;
    // Only the constructor should see the missing temp folder, so the global is put back directly
    // after it. The writer keeps the state it reached during construction.
    const QDir savedTmp = CGlobal::g_engineTmpDir;
    CGlobal::g_engineTmpDir = QDir(tmpPath(QStringLiteral("no-tmp")));
    m_writer.reset(new CRunRecord(0));
    CGlobal::g_engineTmpDir = savedTmp;
    EXPECT_TRUE(log().contains(QStringLiteral("EXECUTION XML PATH  %1/remote_execution_details.xml")
                                   .arg(tmpPath(QStringLiteral("no-tmp")))));
    EXPECT_TRUE(log().contains(QStringLiteral("Unable to create FWR_Execution_Details.xml file")));
    add(CRunRecord::NODE_RESULT, {{"name", "n"}});
    EXPECT_EQ(log().count(kNullWarning), 2);
}

TEST_F(Details, RemoteNodeWritesItsDocumentInTheTempFolder)
{
    m_writer.reset();
    CGlobal::g_remoteNode = true;
    const QDir savedTmp = CGlobal::g_engineTmpDir;
    ASSERT_TRUE(QDir().mkpath(tmpPath(QStringLiteral("tmp"))));
    // The old file is much longer than a new, empty document. If it were overwritten without being
    // cut first, a run of x would remain behind the new text, which the last check looks for.
    ASSERT_TRUE(writeFile(tmpPath(QStringLiteral("tmp/remote_execution_details.xml")), QByteArray(9000, 'x')));
    // The folder is given with a trailing slash, while the path expected below has a single slash
    // before the file name.
    CGlobal::g_engineTmpDir = QDir(tmpPath(QStringLiteral("tmp")) + QLatin1Char('/'));
    m_writer.reset(new CRunRecord(0));
    CGlobal::g_engineTmpDir = savedTmp;
    EXPECT_EQ(m_writer->executionDetailsFilePath(), tmpPath(QStringLiteral("tmp/remote_execution_details.xml")));
    // Read by its full path, as this document lies in the temp folder and not in the log folder.
    const QByteArray bytes = readFile(m_writer->executionDetailsFilePath());
    EXPECT_TRUE(bytes.startsWith("<?xml")) << "an earlier document is overwritten";
    EXPECT_FALSE(bytes.contains("xxxx"));
}

} // namespace
