/*
 * These tests check how savetodb() stores a component with its child rows and, for remote_only
 * runs, the cross reference that ties it to a baseline. Component rows are found by full file name
 * and shared between baselines, while cross references belong to one baseline and location and use
 * the name without its last extension. The call returns the new row's h_id, or 0 both when the
 * file already has a row and when the save fails, so the tests also read the tables and the log to
 * tell these apart. SQL triggers force the failures, and two threads saving one file test the
 * locking.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/utilfixture.h"

namespace {

using fwrtest::UtilTest;

class SaveToDb : public UtilTest
{
protected:
    // Finds the cross reference by all three keys and gives null when there is none, so tests use
    // it directly as a yes or no. The component id is the file name without its last extension.
    static HSharedPtr xref(const QString &componentId, const QString &baselineId = "BL1",
                           const QString &locationId = "LOC1")
    {
        bool ok = false;
        return CHIntent::findOne("CBaseLineComponentXRef", &ok,
                                 QStringList{"bundle_id", "location_id", "component_id"},
                                 QStringList{baselineId, locationId, componentId});
    }
    static HSharedPtr storedComponent(const QString &fileName)
    {
        bool ok = false;
        return CHIntent::findOne("CComponent", &ok, "component_file_name", fileName);
    }
    // A null row gives an empty string, so a missing row shows up as a failed comparison and not
    // as a crash.
    static QString text(const HSharedPtr &row, const char *member)
    {
        bool ok = false;
        return row ? row->getString(member, &ok) : QString();
    }
};

TEST_F(SaveToDb, RemoteOnlyStoresTheRowItsChildrenAndTheCrossReference)
{
    // The mixed-case location type must still count as remote_only, or no cross reference would be
    // written.
    CBaseLineObjectProcessorUtil util(params("Remote_Only"));
    // Several dots: the cross reference takes everything before the last one.
    auto c = component("zeph-snmp-agents-10.0-1.rhel7.x86_64.rpm");
    c->setString("package_name", "SNMP agents");
    addChild(*c, "component_sw_key", "CSWKey", {{"sw_key_expected_path", "software:rpm"}});
    addChild(*c, "oses", "COperatingSystem", {{"operating_system_name", "linux"}});

    const int status = util.savetodb(c.get());
    ASSERT_GT(status, 0);

    const HSharedPtr row = storedComponent("zeph-snmp-agents-10.0-1.rhel7.x86_64.rpm");
    ASSERT_TRUE(row);
    bool ok = false;
    // The value returned for a new component is the h_id of its stored row, which is why callers
    // can test it with "> 0".
    EXPECT_EQ(row->getInt("h_id", &ok), status);
    EXPECT_EQ(row->getHIntentList("component_sw_key", &ok).size(), 1);
    EXPECT_EQ(row->getHIntentList("oses", &ok).size(), 1);
    EXPECT_EQ(text(xref("zeph-snmp-agents-10.0-1.rhel7.x86_64"), "sigfile_location"), "SIGFILE_NOTNEEDED");
    EXPECT_EQ(rowCount("CBaseLineComponentXRef"), 1);

    const QString log = utilLog();
    // The log names the component by its base name, without ".rpm", and repeats the returned
    // status, so a log line can be matched to a stored row.
    EXPECT_TRUE(log.contains("Before the Lock component name=zeph-snmp-agents-10.0-1.rhel7.x86_64"));
    EXPECT_TRUE(log.contains(QString("Component table update for component "
                                     "zeph-snmp-agents-10.0-1.rhel7.x86_64 success status = %1")
                                 .arg(status)));
    EXPECT_TRUE(log.contains("After the Lock component name="));
    EXPECT_TRUE(log.contains("Time taken savetodb()= ["));
}

TEST_F(SaveToDb, SecondSaveKeepsTheRowAndStillWritesTheCrossReference)
{
    {
        // The inner scope ends the first utility before the next one is built, so the second save
        // can know of the row only through the database.
        CBaseLineObjectProcessorUtil first(params());
        auto c = component("cp001.exe");
        c->setString("package_name", "first");
        ASSERT_GT(first.savetodb(c.get()), 0);
    }
    // An older cross reference of this baseline is updated in place ...
    HSharedPtr old = xref("cp001");
    ASSERT_TRUE(old);
    // A value that savetodb() would not write itself makes the later refresh of the cross
    // reference visible.
    old->setString("sigfile_location", "/old/place.sig");
    ASSERT_TRUE(old->update(true));

    CBaseLineObjectProcessorUtil again(params());
    auto same = component("cp001.exe");
    same->setString("package_name", "second");
    // Zero here means that the file already had a row. The cross reference must be written all the
    // same, since it belongs to the baseline and not to the component.
    EXPECT_EQ(again.savetodb(same.get()), 0);
    EXPECT_EQ(text(xref("cp001"), "sigfile_location"), "SIGFILE_NOTNEEDED");

    // ... and another baseline gets a row of its own; the component row is
    // shared and keeps its first content.
    CBaseLineObjectProcessorUtil other(params("remote_only", "BL2", "LOC2"));
    auto third = component("cp001.exe");
    EXPECT_EQ(other.savetodb(third.get()), 0);
    EXPECT_EQ(text(xref("cp001", "BL2", "LOC2"), "sigfile_location"), "SIGFILE_NOTNEEDED");

    // Three saves leave one component row and two cross references, one for BL1 and one for BL2.
    // The package name is still "first", so later saves do not overwrite the shared row.
    EXPECT_EQ(rowCount("CComponent"), 1);
    EXPECT_EQ(rowCount("CBaseLineComponentXRef"), 2);
    EXPECT_EQ(text(storedComponent("cp001.exe"), "package_name"), "first");
    EXPECT_TRUE(utilLog().contains("Component table update for component cp001 success status = 0"));
    // Finding an existing row is a normal outcome; only a refused insert may be logged as an
    // error.
    EXPECT_FALSE(utilLog().contains("[ERROR]"));
}

TEST_F(SaveToDb, OtherLocationTypesWriteNoCrossReference)
{
    CBaseLineObjectProcessorUtil util(params("HTTP"));
    auto c = component("driver.deb");
    // The component itself is stored as usual; only the cross reference depends on the location
    // type.
    EXPECT_GT(util.savetodb(c.get()), 0);
    EXPECT_TRUE(util.isComponentInDb("driver.deb"));
    EXPECT_EQ(rowCount("CBaseLineComponentXRef"), 0);
}

// The text rows are unique over component_id alone: a second file with the
// same base name cannot be stored, and the first keeps its rows.
TEST_F(SaveToDb, SecondFileWithTheSameBaseNameFailsWhole)
{
    CBaseLineObjectProcessorUtil util(params());
    auto zip = component("cp1.zip");
    addChild(*zip, "compTexts", "CComponentText", {{"component_id", "cp1"}, {"name", "zip"}});
    ASSERT_GT(util.savetodb(zip.get()), 0);

    // The two file names differ, so the check for an existing component lets cp1.exe through. The
    // clash comes later, when its text row repeats component_id "cp1".
    auto exe = component("cp1.exe");
    addChild(*exe, "compTexts", "CComponentText", {{"component_id", "cp1"}, {"name", "exe"}});
    addChild(*exe, "oses", "COperatingSystem", {{"operating_system_name", "windows"}});
    EXPECT_EQ(util.savetodb(exe.get()), 0);

    // The lookup uses the full file name, so the stored cp1.zip does not make cp1.exe look
    // present.
    EXPECT_FALSE(util.isComponentInDb("cp1.exe"));
    EXPECT_EQ(rowCount("CComponent"), 1);
    EXPECT_EQ(rowCount("CComponentText"), 1);
    EXPECT_EQ(rowCount("COperatingSystem"), 0);   // nothing of the failed tree stays
    bool ok = false;
    const HSharedPtr kept = storedComponent("cp1.zip");
    ASSERT_TRUE(kept);
    // The surviving text row must still belong to cp1.zip and hold its own content, which shows
    // that the failed save neither replaced nor removed it.
    const HIntentList texts = kept->getHIntentList("compTexts", &ok);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts.first()->getString("name", &ok), "zip");
    EXPECT_TRUE(utilLog().contains("Insert into the component table failed for component cp1 (file cp1.exe)"));
}

TEST_F(SaveToDb, FailedInsertIsAnErrorAndLeavesNoCrossReference)
{
    // The trigger refuses only bad.rpm, so the insert fails inside the database although the
    // component itself is well formed.
    rawSql("CREATE TRIGGER refuse BEFORE INSERT ON CComponent "
           "WHEN NEW.component_file_name = 'bad.rpm' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    CBaseLineObjectProcessorUtil util(params());
    auto c = component("bad.rpm");
    EXPECT_EQ(util.savetodb(c.get()), 0);

    EXPECT_FALSE(util.isComponentInDb("bad.rpm"));
    // A cross reference without a component row would make isComponentInXRef() report the file as
    // handled, and a later run could skip it.
    EXPECT_FALSE(xref("bad"));
    EXPECT_FALSE(util.isComponentInXRef("bad.rpm"));   // a later run tries the file again
    const QString log = utilLog();
    EXPECT_TRUE(log.contains("[ERROR]"));
    EXPECT_TRUE(log.contains("Insert into the component table failed for component bad (file bad.rpm)"));
    EXPECT_TRUE(log.contains("Component table update for component bad success status = 0"));
    // A failed insert and an existing row both return 0, so the log must not describe this failure
    // as a file that is already stored.
    EXPECT_FALSE(log.contains("already has a row"));
}

// The tree and its cross reference are one transaction: when the cross
// reference cannot be written, no component row is left that a later run
// would take for a finished one.
TEST_F(SaveToDb, FailedCrossReferenceLeavesNoComponent)
{
    // Here the component insert is left alone and only the cross reference is refused. Empty
    // component and operating-system tables then show that the whole tree goes with it.
    rawSql("CREATE TRIGGER refuse BEFORE INSERT ON CBaseLineComponentXRef "
           "WHEN NEW.component_id_h_STRING = 'bad' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    CBaseLineObjectProcessorUtil util(params("remote_only"));
    auto c = component("bad.rpm");
    addChild(*c, "oses", "COperatingSystem", {{"operating_system_name", "linux"}});
    EXPECT_EQ(util.savetodb(c.get()), 0);

    EXPECT_FALSE(util.isComponentInDb("bad.rpm"));
    EXPECT_FALSE(xref("bad"));
    EXPECT_EQ(rowCount("CComponent"), 0);
    EXPECT_EQ(rowCount("COperatingSystem"), 0);
    EXPECT_TRUE(utilLog().contains("The cross reference of component bad (file bad.rpm) could not "
                                   "be written; the component is not saved"));

    // The next file is saved as usual.
    auto good = component("good.rpm");
    // The failed save must have closed its transaction and released its lock, or this save on the
    // same utility could not succeed.
    EXPECT_GT(util.savetodb(good.get()), 0);
    EXPECT_TRUE(xref("good"));
}

// Two savers of one package file (the processor and a repository worker, or
// two baselines): one inserts, the other finds the row; both cross-reference it.
TEST_F(SaveToDb, ConcurrentSavesOfOneFileInsertOnce)
{
    for (int round = 0; round < 5; ++round) {
        const QString file = QString("cp%1.exe").arg(round);
        // Two utilities with different baselines share one file name, so each round expects one
        // component row but two cross references.
        CBaseLineObjectProcessorUtil a(params("remote_only", "BLA"));
        CBaseLineObjectProcessorUtil b(params("remote_only", "BLB"));
        std::atomic<int> ready{0};
        std::atomic<int> inserted{0};
        auto save = [&](CBaseLineObjectProcessorUtil *util) {
            // Each thread builds its own component tree, so the two savers share only the database
            // and whatever lock savetodb() takes.
            auto c = component(file);
            addChild(*c, "oses", "COperatingSystem", {{"operating_system_name", "windows"}});
            ++ready;
            // Both threads wait here until the other is ready, which makes the two saves overlap
            // as far as possible.
            while (ready.load() < 2) {
            }
            if (util->savetodb(c.get()) > 0)
                ++inserted;
        };
        std::thread ta(save, &a);
        std::thread tb(save, &b);
        ta.join();
        tb.join();
        // Exactly one saver gets a positive status. The other must get 0 for an existing row and
        // still write its own cross reference.
        EXPECT_EQ(inserted.load(), 1) << round;
        EXPECT_TRUE(xref(CGlobal::removeExtension(file), "BLA")) << round;
        EXPECT_TRUE(xref(CGlobal::removeExtension(file), "BLB")) << round;
    }
    // Five rounds with a new file each give five rows; a double insert would raise the count. The
    // log check adds that the slower saver found the row and did not run into a failed insert.
    EXPECT_EQ(rowCount("CComponent"), 5);
    EXPECT_FALSE(utilLog().contains("[ERROR]"));
}

TEST_F(SaveToDb, OverrideDefaultLocationNeedsTheExactApplicationDirectory)
{
    // Both settings are process-wide, so they are kept here and put back at the end for the tests
    // that follow. The loop uses EXPECT, which does not leave the test on failure, so the restore
    // is still reached.
    const QDir savedApp = CGlobal::g_engineAppDir;
    const bool savedOverride = CGlobal::g_overridedb;
    // The capital letter in "App" guarantees that the toLower() case below really is a different
    // path.
    CGlobal::g_engineAppDir = QDir(tmpPath("App"));
    const QString app = CGlobal::g_engineAppDir.absolutePath();
    struct Case { QString location; bool overridedb; bool expected; };
    // The answer is true only when the override flag is set and the location equals the
    // application directory character for character. A change of case or a trailing slash is
    // enough to make it false.
    const Case cases[] = {
        {app, false, false},
        {app, true, true},
        {app.toLower(), true, false},
        {app + "/", true, false},
    };
    for (const Case &c : cases) {
        SBaseLineParams p = params();
        p.bundleLocation = c.location;
        CGlobal::g_overridedb = c.overridedb;
        EXPECT_EQ(CBaseLineObjectProcessorUtil(p).isOverrideDbDefaultLocation(), c.expected)
            << c.location.toStdString() << " " << c.overridedb;
    }
    CGlobal::g_overridedb = savedOverride;
    CGlobal::g_engineAppDir = savedApp;
}

} // namespace
