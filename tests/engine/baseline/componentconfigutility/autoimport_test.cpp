// The import of component configurations at the end of an inventory run and
// its task row.

#include "engine/baseline/componentconfigutility/componentconfigutility.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "configfixture.h"

namespace {

using fwrtest::ConfigTest;

// Fixture for the import that ends an inventory run. The helpers build its parameters, supply the
// location row it takes the session id from, and read back the task rows it leaves.
class AutoImport : public ConfigTest
{
protected:
    // The log of the caller: the processor utility's log.
    QString callerLogFile() const { return tmpPath("fwr/baseline/baseline_app.log"); }

    // Only the import location varies between tests. The name and bundle location come back in the
    // task row as "Base at /bundles/base", and "LOC1" ties the parameters to the row made by
    // addLocationRow.
    static SBaseLineParams importParams(const QString &importLocation)
    {
        SBaseLineParams p;
        p.baselineId = "BL1";
        p.locationId = "LOC1";
        p.baselineName = "Base";
        p.bundleLocation = "/bundles/base";
        p.importConfigLocation = importLocation;
        return p;
    }

    // The location id must equal the one in importParams, or the import finds no session id. A
    // failing assertion here leaves only this helper, not the test that called it.
    static void addLocationRow(const QString &sessionId)
    {
        std::unique_ptr<CHIntent> row(CHIntent::createObject("CBaseLineLocationTable", false));
        row->setString("locationid", "LOC1");
        row->setString("location", "/remote");
        row->setString("sessionid", sessionId);
        ASSERT_NE(row->save(-1, QString()), 0);
    }

    static HIntentList tasks()
    {
        bool ok = false;
        return CHIntent::findAll("CTasks", &ok);
    }
};

TEST_F(AutoImport, TaskRowOfAnImport)
{
    addLocationRow("S-42");
    const QString doc = document({{"PORT", "80"}});
    addConfigRow("a", "en", doc);
    addConfigRow("b", "en", doc);
    // Both file forms are covered: a keyed file with the value under its "[<NAME>]" header, and a
    // shell script with export lines. Each is imported into the configuration row named by its
    // folder without "_conf".
    putFile("imp/a_conf/a.cfg", "[<PORT>]\n1\n");
    putFile("imp/b_conf/b.sh", "export PORT=2\n");
    putFile("imp/c_conf/c.cfg", "[<PORT>]\n3\n");   // no configuration row
    putFile("none/readme.txt", "");
    const QString imp = tmpPath("imp");
    const QString none = tmpPath("none");

    // Only the folders' own outcomes are listed; an empty location names
    // no folder (not the working directory, which holds one here).
    const QString savedCwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(imp));
    // The status of a real import has fields parted by "|": "a, b" were imported, the second field
    // stays empty, and "c" has no configuration row. The last field is the location, ending in
    // exactly one "/" whether or not the caller gave one. Criticality is 8 when folders were
    // handled and 3 when there was nothing to import.
    const struct {
        QString location;
        QString status;
        int criticality;
    } cases[] = {
        {imp, QString("a, b||c|%1/").arg(imp), 8},
        {imp + "/", QString("a, b||c|%1/").arg(imp), 8},
        {none, QString("Importing configuration was not required as no component configurations "
                       "were available at %1/").arg(none), 3},
        {tmpPath("missing"), QString("Importing configuration was not required as no component "
                                     "configurations were available at %1/").arg(tmpPath("missing")), 3},
        {"", "Importing configuration was not required as no component configurations were "
             "available at /", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location.toStdString());
        // Rows pile up over the cases, so the check is on growth by one and not on a fixed total.
        const int before = tasks().size();
        CComponentConfigUtility::autoImportComponentConfig(importParams(c.location), callerLogFile());
        const HIntentList rows = tasks();
        ASSERT_EQ(rows.size(), before + 1);   // one new row per import
        bool ok = false;
        // The newest row is taken to be the last one that findAll returns.
        const HSharedPtr task = rows.last();
        EXPECT_EQ(task->getString("task_resource", &ok), "Base at /bundles/base");
        EXPECT_EQ(task->getString("task_status", &ok), c.status);
        EXPECT_EQ(task->getString("task_state", &ok), "AutoImport configuration.");
        EXPECT_EQ(task->getLongLong("task_criticality", &ok), c.criticality);
        EXPECT_EQ(task->getString("session_id", &ok), "S-42");
        EXPECT_EQ(task->getLongLong("percentage_complete", &ok), 0);
        // A capitalised three-letter month, day and year, then the time with milliseconds after a
        // third colon.
        EXPECT_TRUE(QRegularExpression("^[A-Z][a-z]{2}-\\d{2}-\\d{4} \\d{2}:\\d{2}:\\d{2}:\\d{3}$")
                        .match(task->getString("task_datetime", &ok))
                        .hasMatch())
            << task->getString("task_datetime", &ok).toStdString();
    }
    // The working directory belongs to the whole process, so tests that run later would otherwise
    // start inside the import folder.
    QDir::setCurrent(savedCwd);
    // Both rows were stored with PORT 80, so 1 and 2 can only have come from the files.
    EXPECT_EQ(storedValues("a", "en").value("PORT"), "1");
    EXPECT_EQ(storedValues("b", "en").value("PORT"), "2");
}

// A missing location row does not stop the import: the task row is still written, with an empty
// session id.
TEST_F(AutoImport, WithoutLocationRowTheSessionIdIsEmpty)
{
    CComponentConfigUtility::autoImportComponentConfig(importParams(tmpPath("nothing")), callerLogFile());
    const HIntentList rows = tasks();
    ASSERT_EQ(rows.size(), 1);
    bool ok = false;
    EXPECT_EQ(rows.first()->getString("session_id", &ok), "");
    EXPECT_EQ(rows.first()->getLongLong("task_criticality", &ok), 3);
}

TEST_F(AutoImport, TaskRowThatCannotBeSavedIsAnError)
{
    // The trigger aborts inserts into CTasks alone, so other tables keep working and the saving of
    // the task row is what fails.
    rawSql("CREATE TRIGGER refuse BEFORE INSERT ON CTasks BEGIN SELECT RAISE(ABORT, 'refused'); END");
    CComponentConfigUtility::autoImportComponentConfig(importParams(tmpPath("nothing")), callerLogFile());
    EXPECT_TRUE(tasks().isEmpty());
    // The failure has to show up in two logs with different wording: the caller's log names the
    // import, the configuration log names the task entry.
    const QString callerLog = utilLog();
    EXPECT_TRUE(callerLog.contains("[ERROR]"));
    EXPECT_TRUE(callerLog.contains(
        "The task row of the component configuration import for Base at /bundles/base could not be saved"));
    EXPECT_TRUE(configLog().contains(
        "[ERROR]"));
    EXPECT_TRUE(configLog().contains(
        "Failed to save the task entry \"AutoImport configuration.\" for Base at /bundles/base in the database."));
}

} // namespace
