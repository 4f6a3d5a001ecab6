/*
 * Checks how package rows that were saved on their own get attached to the component of the same
 * file name, for RPM and DEB packages. The fixture fills a database with components and loose
 * rows, runs the linking through CBaseLineObjectProcessorUtil and then reads the raw tables over a
 * separate SQLite connection. Two views carry the checks: attachments() shows which component a
 * package row points to, and linkRows() shows the matching rows of CComponent_polymorphic. The
 * tests cover repeated runs, an abort, a failing statement and a process that ends halfway, the
 * last one by starting this test binary's PackageLinkingChild.Run on the same database.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdlib>
#include <ostream>

#include "support/dbcheck.h"
#include "support/sqlexit.h"
#include "support/testutil.h"
#include "support/utilfixture.h"

// Linking the stand-alone package rows of the workers with their components.

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using fwrtest::UtilTest;

// Starting state shared by the tests: components a.rpm, b.deb and twice c.rpm, loose rows for
// these files, and two ghost rows whose file has no component. The ghost rows must stay unattached
// in each test.
class PackageLinking : public UtilTest
{
protected:
    void SetUp() override
    {
        UtilTest::SetUp();
        // The linking reads and writes the state of this baseline, and the status row is found
        // under location and bundle joined by a slash, here LOC1/BL1.
        addRow("CBaseLineData", {{"bundle_id", "BL1"}, {"location_id", "LOC1"},
                                 {"status", "inventory_in_progress"}});
        addRow("CStatus", {{"object_id", "LOC1/BL1"}, {"object_session", "1"}});

        m_util = std::make_unique<CBaseLineObjectProcessorUtil>(params());
        // Each finish signal adds one word, so m_reports shows both how often and in which order
        // the runs ended.
        QObject::connect(m_util.get(), &CBaseLineObjectProcessorUtil::linkRPMFinished,
                         [this] { m_reports << "rpm"; });
        QObject::connect(m_util.get(), &CBaseLineObjectProcessorUtil::linkDEBFinished,
                         [this] { m_reports << "deb"; });

        // The component save links the devices it holds itself.
        auto a = component("a.rpm");
        // This device is attached before any linking runs. Together with the loose CDevice row for
        // a.rpm added below, it makes two devices on component a, one of which must not be linked
        // a second time.
        addChild(*a, "supported_devices", "CDevice",
                 {{"component_file_name", "a.rpm"}, {"vendor", "own"}});
        ASSERT_GT(m_util->savetodb(a.get()), 0);
        ASSERT_GT(m_util->savetodb(component("b.deb").get()), 0);
        // Two rows of one file name: the rows go to the first.
        ASSERT_GT(m_util->savetodb(component("c.rpm").get()), 0);
        // Saved through the plain record save with its own component id, so that c.rpm matches two
        // components and the id in the results tells which one was taken.
        auto second = component("c.rpm");
        second->setString("component_id", "c-second");
        ASSERT_GT(second->save(-1, QString()), 0);

        // Two equal CRPMPrereq rows for a.rpm check that the linking treats rows one by one and
        // does not merge those with the same file name.
        for (const auto &row : QList<QPair<const char *, const char *>>{
                 {"CDevice", "a.rpm"}, {"CRPMPrereq", "a.rpm"}, {"CRPMPrereq", "a.rpm"},
                 {"CRPMProvides", "a.rpm"}, {"CRPMPrereq", "ghost.rpm"},
                 {"CRPMProvides", "c.rpm"}, {"CDevice", "b.deb"}, {"CDEBPrereq", "b.deb"},
                 {"CDEBProvides", "b.deb"}, {"CDEBPrereq", "ghost.deb"}})
            addRow(row.first, {{"component_file_name", row.second}});
    }
    void TearDown() override
    {
        // The utility goes first, while the environment set up by the base fixture still exists.
        m_util.reset();
        UtilTest::TearDown();
    }

    // Saves one row with no parent. It has to return void because ASSERT_GT leaves the function
    // with a plain return; a failure therefore ends this helper but not the caller.
    static void addRow(const QString &className, const QList<QPair<QString, QString>> &texts)
    {
        std::unique_ptr<CHIntent> row(CHIntent::createObject(className, false));
        for (const auto &t : texts)
            row->setString(t.first, t.second);
        ASSERT_GT(row->save(-1, QString()), 0);
    }

    // The rows of a query on the database file, columns joined by "|".
    QStringList query(const QString &sql) const
    {
        QStringList out;
        sqlite3 *db = nullptr;
        // A connection of its own sees only what has been committed, so the results do not depend
        // on objects cached by the code under test. It is opened and closed in each call and so
        // holds no lock between the steps of a test.
        EXPECT_EQ(sqlite3_open(tmpPath("engine.db").toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        // A statement that failed to prepare leaves st null: the loop is skipped, finalizing null
        // does nothing, and the caller gets an empty list next to the reported failure.
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            QStringList cols;
            // An SQL NULL arrives as a null pointer and becomes an empty text, which is why unset
            // columns show up as nothing between two bars.
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                cols << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)));
            out << cols.join('|');
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }

    // The column of a member in its class's table.
    static QString col(const char *className, const char *member)
    {
        // Column names are taken from the class prototype, so the SQL in these tests follows the
        // mapping and does not repeat it.
        return CHIntent::prototype(QLatin1String(className))->columnName(QLatin1String(member));
    }

    // "table|file|attached component's id" of every package row, sorted.
    QStringList attachments() const
    {
        // The left join keeps rows without a component, and coalesce then shows their raw
        // attachable_id. An attached row reads CRPMProvides|c.rpm|c, a loose one
        // CRPMPrereq|ghost.rpm|-1.
        QStringList out;
        for (const char *table : {"CDevice", "CRPMPrereq", "CRPMProvides", "CDEBPrereq", "CDEBProvides"})
            out << query(QStringLiteral("SELECT '%1', t.%2, coalesce(c.%3, t.%4) FROM %1 t LEFT "
                                        "JOIN CComponent c ON c.%5 = t.%4")
                             .arg(table, col(table, "component_file_name"),
                                  col("CComponent", "component_id"), col(table, "attachable_id"),
                                  col("CComponent", "h_id")));
        out.sort();
        return out;
    }

    QStringList linkRows() const
    {
        // Grouping includes the child id, so two children of one component give two lines with
        // count 1, while one child linked twice gives a single line with count 2. A repeated
        // insert is thus visible in the last column.
        return query("SELECT c." + col("CComponent", "component_id") +
                     ", l.child_type, l.child_name, count(*) FROM "
                     "CComponent_polymorphic l JOIN CComponent c ON c." + col("CComponent", "h_id") +
                     " = l.parent_id WHERE "
                     "l.child_type IN ('CDevice', 'CRPMPrereq', 'CRPMProvides', 'CDEBPrereq', "
                     "'CDEBProvides') GROUP BY l.parent_id, l.child_id, l.child_type, "
                     "l.child_name ORDER BY 1, 2, 3");
    }

    // Held by pointer so that TearDown can destroy it before the base fixture is taken down.
    std::unique_ptr<CBaseLineObjectProcessorUtil> m_util;
    QStringList m_reports;
};

TEST_F(PackageLinking, EachRowIsLinkedOnceToTheComponentOfItsFile)
{
    // Each linking runs twice: the second run meets rows that are already attached and must
    // neither move them nor add link rows, yet it still has to report its end.
    m_util->linkRPMCompWithDeviceTable();
    m_util->linkRPMCompWithDeviceTable();
    m_util->linkDEBCompWithDeviceTable();
    m_util->linkDEBCompWithDeviceTable();
    EXPECT_EQ(m_reports, QStringList({"rpm", "rpm", "deb", "deb"}));

    EXPECT_EQ(attachments(),
              QStringList({"CDEBPrereq|b.deb|b", "CDEBPrereq|ghost.deb|-1", "CDEBProvides|b.deb|b",
                           "CDevice|a.rpm|a", "CDevice|a.rpm|a", "CDevice|b.deb|b",
                           "CRPMPrereq|a.rpm|a", "CRPMPrereq|a.rpm|a", "CRPMPrereq|ghost.rpm|-1",
                           "CRPMProvides|a.rpm|a", "CRPMProvides|c.rpm|c"}));
    // One link row per attached row, whatever number of runs; the device the
    // save linked has none added.
    EXPECT_EQ(linkRows(),
              QStringList({"a|CDevice|supported_devices|1", "a|CDevice|supported_devices|1",
                           "a|CRPMPrereq|rpm_prereq|1", "a|CRPMPrereq|rpm_prereq|1",
                           "a|CRPMProvides|rpm_provides|1", "b|CDEBPrereq|deb_prereq|1",
                           "b|CDEBProvides|deb_provides|1", "b|CDevice|supported_devices|1",
                           "c|CRPMProvides|rpm_provides|1"}));
    // The component row itself names the child class in the column of each member that has
    // children. Component b has a device but no RPM rows, hence b|CDevice||, and c-second stays
    // empty because the rows of c.rpm went to the first component.
    EXPECT_EQ(query(QStringLiteral("SELECT %1, %2, %3, %4 FROM CComponent ORDER BY 1")
                        .arg(col("CComponent", "component_id"),
                             col("CComponent", "supported_devices"),
                             col("CComponent", "rpm_prereq"), col("CComponent", "rpm_provides"))),
              QStringList({"a|CDevice|CRPMPrereq|CRPMProvides", "b|CDevice||", "c|||CRPMProvides",
                           "c-second|||"}));

    // The component loads with its children.
    bool ok = false;
    // Loading through the object layer shows that the rows written by the linking are usable
    // there: two devices, of which one came from the save and one from the linking, two
    // prerequisites and one provides row.
    const HSharedPtr a = CHIntent::findOne("CComponent", &ok, "component_id", "a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->getHIntentList("supported_devices", &ok).size(), 2);
    EXPECT_EQ(a->getHIntentList("rpm_prereq", &ok).size(), 2);
    EXPECT_EQ(a->getHIntentList("rpm_provides", &ok).size(), 1);

    // There is one status row, and its text is replaced by each step; the DEB runs came last, so
    // theirs is the text that remains.
    EXPECT_EQ(query("SELECT " + col("CStatus", "status_description") + " FROM CStatus"),
              QStringList({"Updating all DEB component information."}));
    const QString log = utilLog();
    // One completion line per run, so two for each package kind.
    EXPECT_EQ(log.count("The RPM Linking function is completed. Time taken = ["), 2);
    EXPECT_EQ(log.count("The DEB Linking function of CDevice, debPrereq and debProvides completed."), 2);
    EXPECT_FALSE(log.contains("[ERROR]"));
}

TEST_F(PackageLinking, AnAbortLinksNothingAndStillReportsTheEnd)
{
    // Taken before the abort is set. The device saved with a.rpm is attached already, so the lists
    // are not empty and must be compared as a whole.
    const QStringList before = attachments();
    const QStringList linksBefore = linkRows();
    // RETURNING gives one line per changed row, so the single 1 proves that exactly one baseline
    // row was switched to the abort state.
    ASSERT_EQ(query("UPDATE CBaseLineData SET " + col("CBaseLineData", "status") +
                    " = 'abort_in_progress' RETURNING 1"),
              QStringList({"1"}));

    // The finish signal is checked after each call, since a caller waiting for it has to be
    // released even when the work is skipped.
    m_util->linkRPMCompWithDeviceTable();
    EXPECT_EQ(m_reports, QStringList({"rpm"}));
    m_util->linkDEBCompWithDeviceTable();
    EXPECT_EQ(m_reports, QStringList({"rpm", "deb"}));

    EXPECT_EQ(attachments(), before);
    EXPECT_EQ(linkRows(), linksBefore);
    EXPECT_EQ(query("SELECT " + col("CBaseLineData", "status") + " FROM CBaseLineData"),
              QStringList({"abort_completed"}));
    // The description has still moved on to the DEB step, so the text is written although the
    // baseline is being aborted.
    EXPECT_EQ(query("SELECT " + col("CStatus", "command_status") + ", " +
                    col("CStatus", "status_description") + " FROM CStatus"),
              QStringList({"abort_completed|Updating all DEB component information."}));
    EXPECT_FALSE(utilLog().contains("Linking function"));
}

TEST_F(PackageLinking, AFailingStatementIsLoggedAndTheOthersStillRun)
{
    // Dropping one of the tables makes the statements that use it fail. From here on attachments()
    // cannot be used in this test, because it reads CRPMPrereq too; linkRows() does not.
    ASSERT_TRUE(query("DROP TABLE CRPMPrereq").isEmpty());
    m_util->linkRPMCompWithDeviceTable();
    EXPECT_EQ(m_reports, QStringList({"rpm"}));
    const QString log = utilLog();
    for (const char *error : {"Error in linking CRPMPrereq Table.",
                              "Error in updating CComponent Table with CRPMPrereq.",
                              "Error in updating CComponent_polymorphic Table with CRPMPrereq."})
        EXPECT_TRUE(log.contains(QLatin1String(error))) << error;
    // The provides rows of a.rpm and c.rpm are both linked, although the statements for CRPMPrereq
    // failed in the same run.
    EXPECT_EQ(linkRows().filter("CRPMProvides").size(), 2);
}

// A process that dies in the middle of the linking (here: at the first link
// row of a CRPMProvides row, through an SQL function that ends the process)
// leaves no attached row without its link row: the statements are one
// transaction. The linking runs in a child process, PackageLinkingChild.Run.
const char kLinkChildDb[] = "FWR_LINK_CHILD_DB";

TEST_F(PackageLinking, AProcessKilledMidwayLeavesNoAttachedRowWithoutItsLinkRow)
{
    // The WHEN clause lets link rows of other types through, so the process ends only when the
    // first CRPMProvides link is inserted. The SQL function is called by name and must be known to
    // the connection that does the linking, which the child arranges.
    EXPECT_TRUE(query("CREATE TRIGGER end_midway AFTER INSERT ON CComponent_polymorphic WHEN "
                      "NEW.child_type = 'CRPMProvides' BEGIN SELECT fwr_end_process(); END")
                    .isEmpty());
    const QStringList before = attachments();
    // (The fixture's second c.rpm row has no cross reference of its own.)
    const QString violations = fwrtest::consistencyViolations(tmpPath("engine.db"));
    QString output;
    // The child gets the database path through the environment variable, and its output is kept to
    // explain a failure.
    ASSERT_TRUE(fwrtest::runChildUntilSqlExit("PackageLinkingChild.Run", kLinkChildDb,
                                              tmpPath("engine.db"), &output))
        << output.toStdString();

    EXPECT_EQ(fwrtest::consistencyViolations(tmpPath("engine.db")), violations);
    EXPECT_EQ(attachments(), before);   // nothing of the linking was written
    // Link rows of the prerequisites must be absent too, not just those of the type that set off
    // the trigger.
    EXPECT_TRUE(linkRows().filter("CRPMPrereq").isEmpty());

    // The next run links everything.
    EXPECT_TRUE(query("DROP TRIGGER end_midway").isEmpty());
    m_util->linkRPMCompWithDeviceTable();
    EXPECT_EQ(fwrtest::consistencyViolations(tmpPath("engine.db")), violations);
    EXPECT_EQ(linkRows().filter("CRPMProvides").size(), 2);
}

// Derived from UtilTest and not from PackageLinking, so the child does not run the setup that
// inserts the components and rows. The suite and test name are passed as text to
// runChildUntilSqlExit and must be kept in step with it.
class PackageLinkingChild : public UtilTest
{
};

TEST_F(PackageLinkingChild, Run)
{
    const QByteArray db = qgetenv(kLinkChildDb);
    // In an ordinary run of the whole binary the variable is unset and the test skips itself.
    if (db.isEmpty())
        GTEST_SKIP() << "run by AProcessKilledMidwayLeavesNoAttachedRowWithoutItsLinkRow";
    // Switches to the parent's database before the utility is built and the linking starts.
    fwrtest::useDatabaseWithSqlExit(db);
    CBaseLineObjectProcessorUtil util(params());
    util.linkRPMCompWithDeviceTable();
    // Reached only when the linking returned normally. The process then ends at once with status
    // 3, without destructors or a test report.
    std::_Exit(3);   // the linking did not reach the trigger
}

} // namespace
