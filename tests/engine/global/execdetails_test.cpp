// The engine's execution-details entries: the gate, the builders, the
// baseline status read from the database and the install-details host.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>

#include <memory>

#include "common/hintent/dbconnectionpool.h"
#include "common/hintent/hintent.h"
#include "engine/common/rrlogger/rrlogger.h"
#include "engine/global/global.h"
#include "support/runrecordfixture.h"
#include "support/testutil.h"

using fwrtest::readFile;
using fwrtest::writeFile;

namespace {

// The comma expression runs the guard for its side effect while this file's globals are
// initialised, before main starts a test; the constant exists only so that a call can stand at
// namespace scope.
const bool kGuarded = (fwrtest::guardMachineRunRecordFolders(), true);

// closeRunRecord looks the document up under this exact name, so the run record has to be created
// with the date and time spelled here.
const QString kDocName = QStringLiteral("FWR_Execution_Details_03-09-2021_14-05-07.xml");

// One baseline row for saveBaseline. The text pointers are not owned and are given string
// literals; the id also forms the name and the bundle location, so id 44 yields "Name of 44" and
// "/bundles/44".
struct Baseline {
    const char *id;
    const char *locationId;
    const char *status;
    QStringList components;
    QStringList missing;
};

void saveBaseline(const Baseline &b)
{
    std::unique_ptr<CHIntent> r(CHIntent::createObject(QStringLiteral("CBaseLineData"), false));
    r->setString(QStringLiteral("bundle_id"), QString::fromUtf8(b.id));
    r->setString(QStringLiteral("location_id"), QString::fromUtf8(b.locationId));
    r->setString(QStringLiteral("name"), QStringLiteral("Name of ") + QString::fromUtf8(b.id));
    r->setString(QStringLiteral("version"), QStringLiteral("2021.03"));
    r->setString(QStringLiteral("status"), QString::fromUtf8(b.status));
    r->setString(QStringLiteral("bundle_location"), QStringLiteral("/bundles/") + QString::fromUtf8(b.id));
    r->setStringList(QStringLiteral("comp_list"), b.components);
    r->setStringList(QStringLiteral("missing_component_list"), b.missing);
    // Every row gets the same single signature file entry, so a test can tell this list from the
    // missing components.
    r->setStringList(QStringLiteral("missing_sigfile_list"), QStringList{QStringLiteral("sig.rpm")});
    // A fatal assertion leaves only this helper, so SetUp goes on with the next row, but
    // GoogleTest then skips the test body because a fatal failure was recorded.
    ASSERT_GT(r->save(-1, QString()), 0);
}

// Stores the row that a baseline's location_id refers to. The type decides later where the
// reported location comes from.
void saveLocation(const char *id, const char *type, const char *location)
{
    std::unique_ptr<CHIntent> r(CHIntent::createObject(QStringLiteral("CBaseLineLocationTable"), false));
    r->setString(QStringLiteral("locationid"), QString::fromUtf8(id));
    r->setString(QStringLiteral("location_type"), QString::fromUtf8(type));
    r->setString(QStringLiteral("location"), QString::fromUtf8(location));
    ASSERT_GT(r->save(-1, QString()), 0);
}

// Returns a marker for an absent member, so that it can't be confused with a member that is
// present but empty.
QString text(const HSharedPtr &record, const char *name)
{
    bool ok = false;
    const QString value = record->getString(QString::fromLatin1(name), &ok);
    return ok ? value : QStringLiteral("<absent>");
}

// Flattens a nested component list into its names, in stored order. Expecting an empty result
// still requires the list record itself to exist, because a null one is recorded as a failure.
QStringList components(const HSharedPtr &record, const char *name)
{
    bool ok = false;
    const HSharedPtr list = record->getHSharedPtr(QString::fromLatin1(name), &ok);
    // A fatal assertion can't be used in a function that returns a value, hence the non-fatal
    // check followed by the explicit return.
    EXPECT_TRUE(list) << name;
    QStringList result;
    if (!list)
        return result;
    for (const HSharedPtr &entry : list->getHIntentList(QStringLiteral("component"), &ok))
        result << text(entry, "component__value");
    return result;
}

// Gives each test a fresh database with two locations and four baselines, and no run record until
// startRunRecord is called. Tests that read the document call closeRunRecord first.
class ExecutionDetails : public fwrtest::RunRecordTest
{
protected:
    void SetUp() override
    {
        RunRecordTest::SetUp();
        // The pool is a singleton that outlives each test, so it is reset and pointed at this
        // test's own file before the tables are created there.
        CDBConnectionPool::getInstance()->reset();
        CDBConnectionPool::getInstance()->setDatabase(tmpPath(QStringLiteral("engine.db")));
        ASSERT_TRUE(CHIntent::createTables());
        saveLocation("RO", "Remote_Only", "/data/bl");
        saveLocation("HTTP", "http", "http://repo/base");
        // The statuses differ in letter case on purpose, and baseline 45 has an empty one;
        // StatusCodeOfEachBaselineStatus depends on these spellings.
        saveBaseline({"42", "RO", "inventory_completed", {"a.rpm", "b.rpm", "c.rpm"}, {"b.rpm", "c.rpm"}});
        saveBaseline({"43", "RO", "inventory_Failed", {"a.rpm"}, {}});
        saveBaseline({"44", "HTTP", "INVENTORY_IN_PROGRESS", {}, {}});
        saveBaseline({"45", "HTTP", "", {}, {}});
    }
    void TearDown() override
    {
        // The pointer is global: clearing it after the delete lets the next test begin without a
        // run record, which the gate test relies on.
        if (CGlobal::gp_rrLogger) {
            delete CGlobal::gp_rrLogger;
            CGlobal::gp_rrLogger = nullptr;
        }
        // Tests that expect numeric codes or an absent status_code need the map empty, whichever
        // test ran before them.
        CGlobal::g_hCodeMessageMap.clear();
        CDBConnectionPool::getInstance()->reset();
        RunRecordTest::TearDown();
    }
    // Starts a run record as an engine program does.
    void startRunRecord()
    {
        // TearDown deletes this object, so call this at most once per test; a second call would
        // lose the first logger.
        CGlobal::gp_rrLogger = new CRRLogger();
        ASSERT_TRUE(CGlobal::gp_rrLogger->init());
    }
    // Closes the run record (its thread is joined) and returns the document.
    QDomElement closeRunRecord()
    {
        *CGlobal::gp_rrLogger = CRRLogger();
        // The logger was replaced by value, so the global pointer stays set until TearDown. The
        // document is parsed only after that step, when its writing has ended.
        QString error;
        EXPECT_TRUE(m_doc.setContent(logBytes(kDocName), &error)) << error.toStdString();
        return m_doc.documentElement();
    }
    // Kept as a member so that the tree behind the element returned by closeRunRecord lives as
    // long as the test.
    QDomDocument m_doc;
};

TEST_F(ExecutionDetails, BaselineStatusFromTheRowsOfARemoteAndAnotherLocation)
{
    const HSharedPtr remote = CGlobal::reportBaselineStatus(QStringLiteral("RO"), QStringLiteral("42"));
    EXPECT_EQ(text(remote, "name"), QStringLiteral("Name of 42"));
    EXPECT_EQ(text(remote, "version"), QStringLiteral("2021.03"));
    EXPECT_EQ(text(remote, "type"), QStringLiteral("Remote_Only"));
    EXPECT_EQ(text(remote, "status"), QStringLiteral("inventory_completed"));
    // For the remote type the path is built from the location row and the baseline id: "/data/bl"
    // and "42" give "/data/bl/42.xml". Baseline 44 below, of another type, reports its own
    // bundle_location instead.
    EXPECT_EQ(text(remote, "location"), QStringLiteral("/data/bl/42.xml"));
    EXPECT_EQ(text(remote, "total_components_count"), QStringLiteral("3"));
    EXPECT_EQ(text(remote, "status_code"), QStringLiteral("<absent>")) << "the map is empty";
    EXPECT_EQ(components(remote, "missing_components"), QStringList({"b.rpm", "c.rpm"}));
    EXPECT_EQ(components(remote, "missing_sigfile_components"), QStringList{"sig.rpm"});
    // saveBaseline never sets this list, yet the member must be there and be empty.
    EXPECT_EQ(components(remote, "invalid_signature_components"), QStringList());

    const HSharedPtr other = CGlobal::reportBaselineStatus(QStringLiteral("HTTP"), QStringLiteral("44"));
    EXPECT_EQ(text(other, "location"), QStringLiteral("/bundles/44"));
    EXPECT_EQ(text(other, "total_components_count"), QStringLiteral("0"));
    EXPECT_EQ(components(other, "missing_components"), QStringList());

    // A missing row gives a record without members; ids are values, never
    // condition text.
    for (const auto &ids : {qMakePair(QStringLiteral("NOPE"), QStringLiteral("42")),
                            qMakePair(QStringLiteral("RO"), QStringLiteral("99")),
                            qMakePair(QStringLiteral("RO} OR {1"), QStringLiteral("42"))}) {
        // The pairs are an unknown location, an unknown baseline, and a location id holding
        // condition syntax that must match no row. Callers get a non-null record in each case, so
        // a miss shows in its members, not in the pointer.
        const HSharedPtr none = CGlobal::reportBaselineStatus(ids.first, ids.second);
        ASSERT_TRUE(none);
        EXPECT_TRUE(none->memberNames().isEmpty()) << ids.first.toStdString();
    }
    // Neither a missing row nor the lack of a run record may cause a warning.
    EXPECT_EQ(log().count(QStringLiteral("[WARN]")), 0) << log().toStdString();
}

TEST_F(ExecutionDetails, StatusCodeOfEachBaselineStatus)
{
    // Without this call the map is empty and no status_code would be set, as the previous test
    // shows.
    CGlobal::initHCodeMessageMap();
    const struct {
        const char *location;
        const char *baseline;
        const char *statusCode;
    } cases[] = {
        {"RO", "42", "FWR.12.4.0.BaselineInventoryCompleted"},
        {"RO", "43", "<absent>"},   // a failed inventory is not reported as completed
        {"HTTP", "44", "FWR.12.4.0.BaselineInventoryInProgress"},
        {"HTTP", "45", "FWR.12.4.0.BaselineInventoryCompleted"},
    };
    for (const auto &c : cases) {
        const HSharedPtr status =
            CGlobal::reportBaselineStatus(QString::fromLatin1(c.location), QString::fromLatin1(c.baseline));
        EXPECT_EQ(text(status, "status_code"), QString::fromLatin1(c.statusCode)) << c.baseline;
    }
}

TEST_F(ExecutionDetails, EntriesReachTheDocumentThroughTheRunRecord)
{
    startRunRecord();
    // The returned record is ignored here; what matters is that the same call also adds an entry
    // to the open run record.
    CGlobal::reportBaselineStatus(QStringLiteral("RO"), QStringLiteral("42"));
    CGlobal::reportBaselineStatus(QStringLiteral("RO"), QStringLiteral("43"));
    CGlobal::reportStartupData(CHCode(CHCode::HC_BASELINE_INVENTORY_COMPLETED, QStringList()));
    HSharedPtr report(new CHIntent());
    report->setString(QStringLiteral("report_id"), QStringLiteral("R-7"));
    report->setString(QStringLiteral("status"), QStringLiteral("done"));
    CGlobal::reportReportStatus(report, CHCode(CHCode::HC_BASELINE_INVENTORY_COMPLETED, QStringList()));
    // A null report must be accepted without a crash.
    CGlobal::reportReportStatus(HSharedPtr(), CHCode());
    CGlobal::reportShutdownData(CHCode(CHCode::HC_SUCCESS, QStringList()));
    const QDomElement root = closeRunRecord();

    const QDomNodeList baselines = root.firstChildElement(QStringLiteral("baselineresults"))
                                       .elementsByTagName(QStringLiteral("baseline"));
    // Entries keep the order of the calls, so index 0 is baseline 42 and index 1 is baseline 43.
    // The fatal check protects the indexing below.
    ASSERT_EQ(baselines.size(), 2);
    const QDomElement first = baselines.at(0).toElement();
    EXPECT_EQ(first.firstChildElement(QStringLiteral("location")).text(), QStringLiteral("/data/bl/42.xml"));
    // The search starts at missing_components because elementsByTagName takes in all descendants;
    // from the baseline element it could also count names from the other lists, such as sig.rpm.
    const QDomNodeList missing =
        first.firstChildElement(QStringLiteral("missing_components")).elementsByTagName(QStringLiteral("component"));
    ASSERT_EQ(missing.size(), 2);
    EXPECT_EQ(missing.at(1).toElement().text(), QStringLiteral("c.rpm"));
    EXPECT_EQ(baselines.at(1).firstChildElement(QStringLiteral("status")).text(), QStringLiteral("inventory_Failed"));

    // Start-up with the empty map: the numeric code and its formatted message.
    EXPECT_EQ(root.firstChildElement(QStringLiteral("startuperror")).text(), QStringLiteral("true"));
    const QDomElement errorReport = root.firstChildElement(QStringLiteral("errorreport"));
    EXPECT_EQ(errorReport.firstChildElement(QStringLiteral("errorcode")).text(), QStringLiteral("4005"));
    EXPECT_EQ(errorReport.firstChildElement(QStringLiteral("errormessage")).text(),
              CHCode(CHCode::HC_BASELINE_INVENTORY_COMPLETED, QStringList()).getErrorMessage());

    const QDomElement reportElement =
        root.firstChildElement(QStringLiteral("reportresults")).firstChildElement(QStringLiteral("report"));
    EXPECT_EQ(reportElement.firstChildElement(QStringLiteral("report_id")).text(), QStringLiteral("R-7"));
    EXPECT_EQ(reportElement.firstChildElement(QStringLiteral("status")).text(), QStringLiteral("done"));
    // With the empty map there is no text code to add, so the element is left out rather than
    // written empty.
    EXPECT_TRUE(reportElement.firstChildElement(QStringLiteral("status_code")).isNull());

    EXPECT_EQ(root.firstChildElement(QStringLiteral("exitcode")).text(), QStringLiteral("0"));
    EXPECT_EQ(root.firstChildElement(QStringLiteral("exitmessage")).text(), QStringLiteral("Success"));
}

// With the map filled, the start-up error carries the mapped code and message, while the shutdown
// entry still carries the numeric code and the code's own message.
TEST_F(ExecutionDetails, MappedCodesAndShutdownMessages)
{
    CGlobal::initHCodeMessageMap();
    startRunRecord();
    CGlobal::reportStartupData(CHCode(CHCode::HC_BASELINE_INVENTORY_IN_PROGRESS, QStringList()));
    const CHCode failure(CHCode::HC_FILE_UPLOAD_FAILED, QStringList());
    CGlobal::reportShutdownData(failure);
    const QDomElement root = closeRunRecord();

    const QDomElement errorReport = root.firstChildElement(QStringLiteral("errorreport"));
    EXPECT_EQ(errorReport.firstChildElement(QStringLiteral("errorcode")).text(),
              QStringLiteral("FWR.12.4.0.BaselineInventoryInProgress"));
    EXPECT_EQ(errorReport.firstChildElement(QStringLiteral("errormessage")).text(),
              QStringLiteral("Baseline inventory in progress"));
    EXPECT_EQ(root.firstChildElement(QStringLiteral("exitcode")).text(), QString::number(failure.getErrorCode()));
    EXPECT_EQ(root.firstChildElement(QStringLiteral("exitmessage")).text(), failure.getErrorMessage());
}

TEST_F(ExecutionDetails, GateRefusesUnknownTypesAndDropsEntriesWithoutARunRecord)
{
    CGlobal::updateExecutionDetails(5, HSharedPtr(new CHIntent()));
    CGlobal::updateExecutionDetails(-1, HSharedPtr(new CHIntent()));
    // Types 0 to 4 are the accepted range. Without a run record their entries are dropped
    // silently, so the count below stays at the two warnings for 5 and -1.
    for (int type = 0; type <= 4; ++type)
        CGlobal::updateExecutionDetails(type, HSharedPtr(new CHIntent()));
    // This local hides the text() helper for the rest of the test.
    const QString text = log();
    EXPECT_TRUE(text.contains(
        QStringLiteral("Unable to update FWR_Execution_Details.xml as the execution type 5 enum passed is not proper")));
    EXPECT_TRUE(text.contains(QStringLiteral("execution type -1 enum")));
    EXPECT_EQ(text.count(QStringLiteral("[WARN]")), 2);
    // A dropped entry must not create the run record folder either.
    EXPECT_FALSE(QFileInfo::exists(logDir()));

    startRunRecord();
    CGlobal::updateExecutionDetails(7, HSharedPtr(new CHIntent()));
    const QDomElement root = closeRunRecord();
    // The log still holds the two earlier warnings, so type 7 brings the count to three even with
    // a run record open.
    EXPECT_EQ(log().count(QStringLiteral("[WARN]")), 3);
    EXPECT_TRUE(root.firstChildElement(QStringLiteral("noderesults")).firstChildElement().isNull());
}

// These tests only rewrite files in the temporary folder, so they need neither the database nor a
// run record.
class InstallDetailsHost : public fwrtest::LoggedTest
{
};

TEST_F(InstallDetailsHost, EveryLocalhostBecomesTheEscapedHostName)
{
    const QString path = tmpPath(QStringLiteral("FWR_InstallDetails.xml"));
    // The rows cover any letter case, text and attribute values, a port that must survive, all
    // five characters XML escapes, a UTF-8 name, and a file without a match that must stay
    // unchanged.
    const struct {
        const char *host;
        const char *before;
        const char *after;
    } cases[] = {
        {"srv", "<d><h>LocalHost</h><u>http://localhost:63001</u></d>", "<d><h>srv</h><u>http://srv:63001</u></d>"},
        {"a&b<c>\"'", "<h a='localhost'>LOCALHOST</h>",
         "<h a='a&amp;b&lt;c&gt;&quot;&apos;'>a&amp;b&lt;c&gt;&quot;&apos;</h>"},
        {"b\xC3\xA4r", "<h>localhost</h>", "<h>b\xC3\xA4r</h>"},
        {"x", "nothing to replace", "nothing to replace"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(writeFile(path, c.before));
        CGlobal::replaceInstallDetailsHost(path, QString::fromUtf8(c.host));
        EXPECT_EQ(readFile(path), QByteArray(c.after)) << c.host;
        QDomDocument doc;
        // The last row is plain text, not XML, so only results that start with a tag are parsed.
        if (QByteArray(c.after).startsWith('<')) {
            EXPECT_TRUE(doc.setContent(readFile(path))) << c.host;
        }
    }
    EXPECT_EQ(log().count(QStringLiteral("[ERROR]")), 0);
}

TEST_F(InstallDetailsHost, MissingOrUnreadableFileIsLogged)
{
    const QString missing = tmpPath(QStringLiteral("missing.xml"));
    CGlobal::replaceInstallDetailsHost(missing, QStringLiteral("srv"));
    EXPECT_TRUE(log().contains(QStringLiteral("%1 doesn't exist.").arg(missing)));
    EXPECT_FALSE(QFileInfo::exists(missing));

    // A folder passes the existence check but can't be opened as a file, which reaches the second
    // error. Each call logs one, hence two in total.
    CGlobal::replaceInstallDetailsHost(m_log.dir(), QStringLiteral("srv"));
    EXPECT_TRUE(log().contains(QStringLiteral("Cannot open FWR_InstallDetails.xml file for reading and writing: ")));
    EXPECT_EQ(log().count(QStringLiteral("[ERROR]")), 2);
}

} // namespace

int main(int argc, char **argv)
{
    // The application object is created first and stays alive until all tests have run.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
