/*
 * Checks a baseline object against the database rows around it: which parameters it takes from
 * them, and what it writes back when a run starts, fails or is aborted. Tests save rows first and
 * construct the object afterwards, because parameters and the component filter are worked out at
 * construction. An abort takes two steps, a request that marks the rows and a following start that
 * deletes them, and several tests rely on that order. Other tests cover clean-up of the working
 * directory and ownership by the thread class.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <memory>

#include <sqlite3.h>

#include "engine/baseline/baselineobject/baselineobject_fixture.h"
#include "support/refusedcommit.h"

namespace {

// The baseline object without its inventory processor: the run stays with
// the object, no processor thread writes the rows meanwhile.
class ObjectWithoutProcessor : public CBaseLineObject
{
public:
    using CBaseLineObject::CBaseLineObject;

protected:
    // True reports a started processor while none exists, so rows change only through calls the
    // test makes.
    bool startProcessor() override { return true; }
};


using fwrtest::BaselineObject;
using fwrtest::BaselineRow;
using fwrtest::LocationRow;

// The word default, in any case, stands for a directory of the engine: the temp directory for the
// working location and the application directory for the import configuration. An empty working
// location also becomes the temp directory, but an empty import configuration stays empty. Other
// paths are taken as they are.
TEST_F(BaselineObject, ParametersComeFromTheRows)
{
    struct Case {
        QString working, importConfig, expectedWorking, expectedImport;
    };
    const QString tmp = CGlobal::g_engineTmpDir.absolutePath();
    const QString app = CGlobal::g_engineAppDir.absolutePath();
    const Case cases[] = {
        {"Default", "DEFAULT", tmp, app},
        {"", "", tmp, ""},
        {"/data/work", "/data/conf", "/data/work", "/data/conf"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.working.toStdString());
        openDatabase(QStringLiteral("params%1.db").arg(n++));
        BaselineRow b;
        b.compList = QStringList{QStringLiteral("a.rpm"), QStringLiteral("readme.txt")};
        b.associated = QStringList{QStringLiteral("bundle.xml")};
        ASSERT_TRUE(fwrtest::saveBaselineRow(b));
        LocationRow l;
        l.type = QStringLiteral("Remote_Only");
        l.working = c.working;
        l.importConfig = c.importConfig;
        ASSERT_TRUE(fwrtest::saveLocationRow(l));

        CBaseLineObject object(QStringLiteral("LOC1"), QStringLiteral("BL1"));
        const SBaseLineParams &p = object.params();
        EXPECT_EQ(p.baselineId, "BL1");
        EXPECT_EQ(p.locationId, "LOC1");
        EXPECT_EQ(p.bundleLocation, b.bundleLocation);
        EXPECT_EQ(p.baselineName, b.name);
        EXPECT_EQ(p.locationType, "Remote_Only");
        EXPECT_EQ(p.componentList, b.compList);   // no filter: as stored
        EXPECT_EQ(p.associatedFiles, b.associated);
        EXPECT_EQ(p.workingLocation, c.expectedWorking);
        EXPECT_EQ(p.importConfigLocation, c.expectedImport);
        EXPECT_TRUE(p.filterOs.isEmpty());
        EXPECT_FALSE(p.updateBundleFile);
        EXPECT_FALSE(p.signatureCheckFlag);
        EXPECT_EQ(object.logFile(), tmp + QStringLiteral("/baseline/baseline_app.log"));
        // No schedule table in this worker: unscheduled, and nothing logged.
        EXPECT_FALSE(object.isScheduled());
        EXPECT_FALSE(object.isInventoryRunning());
    }
    // The log file stays the same while the databases change, so this one check covers the objects
    // of all three cases.
    EXPECT_FALSE(baselineLog().contains(QStringLiteral("::")));
}

// No rows are saved at all, so each value here is the object's own default.
TEST_F(BaselineObject, MissingRowsGiveTheDefaults)
{
    CBaseLineObject object(QStringLiteral("LOC9"), QStringLiteral("BL9"));
    const SBaseLineParams &p = object.params();
    EXPECT_EQ(p.bundleLocation, QStringLiteral("c:\\Repository"));
    // Thirteen characters mean a single backslash in the path; a doubled one would make fourteen.
    EXPECT_EQ(p.bundleLocation.size(), 13);
    EXPECT_TRUE(p.baselineName.isEmpty());
    EXPECT_TRUE(p.componentList.isEmpty());
    EXPECT_TRUE(p.associatedFiles.isEmpty());
    EXPECT_TRUE(p.locationType.isEmpty());
    EXPECT_TRUE(p.filterOs.isEmpty());
    EXPECT_EQ(p.workingLocation, CGlobal::g_engineTmpDir.absolutePath());
    EXPECT_TRUE(p.importConfigLocation.isEmpty());

    // Without rows the start writes nothing, and no processor is started.
    object.startInventory();
    // The run is marked as running even though nothing is being processed, so the two questions
    // have different answers here.
    EXPECT_TRUE(object.isInventoryRunning());
    EXPECT_FALSE(object.isProcessing());
    EXPECT_TRUE(fwrtest::taskRows().isEmpty());
}

// Each filter word selects by file extension: linux takes rpm and deb, windows takes exe, vmware
// takes zip and fwpkg. Files ending in fpexe are dealt with separately, and after the others. If
// component rows know such a file, one of its system names must contain the filter word, in any
// case; if no row knows it, it is kept for linux, vmware and quenix. That is why d.fpexe comes
// last for VMware although it stands before e.zip in the input.
TEST_F(BaselineObject, OperatingSystemFilter)
{
    struct Component {
        QString file;
        QStringList oses;
        QString id;   // empty: the file name without its extension
    };
    struct Case {
        const char *name;
        QStringList filter;
        QStringList files;
        QList<Component> known;
        QStringList expected;
    };
    // One file for each extension the filter knows, and notes.txt, which no word selects and which
    // survives only when nothing is filtered.
    const QStringList mixed{"a.rpm", "b.exe", "c.deb", "d.fpexe", "notes.txt", "e.zip", "f.fwpkg"};
    // For the order case the input is u, k, a and the result a, k, u: a.rpm by its extension, then
    // k.fpexe, whose row names Linux, then u.fpexe, which has no row. Duplicates are kept: two
    // matching rows list a file twice, and pkg.rpm.zip is taken once for linux and once for
    // VMware. All four words together act like an empty filter, whatever their case or order.
    const Case cases[] = {
        {"linux", {"linux"}, mixed, {}, {"a.rpm", "c.deb", "d.fpexe"}},
        {"Windows in capitals", {"Windows"}, mixed, {}, {"b.exe"}},
        {"VMware", {"vmware"}, mixed, {}, {"e.zip", "f.fwpkg", "d.fpexe"}},
        {"quenix", {"quenix"}, mixed, {}, {"d.fpexe"}},
        {"four words: no filtering", {"windows", "quenix", "linux", "VMware"}, mixed, {}, mixed},
        {"no words: no filtering", {}, mixed, {}, mixed},
        {"unknown word selects nothing", {"solaris"}, mixed, {}, {}},
        {"known fpexe on VMware stays", {"VMware"}, {"x.fpexe"},
         {{"x.fpexe", {"Quenix 9", "vmware ESXi 8.0"}, ""}}, {"x.fpexe"}},
        {"known fpexe on Windows only is dropped", {"VMware"}, {"x.fpexe"},
         {{"x.fpexe", {"Windows Server 2022"}, ""}}, {}},
        {"selected, then matched, then unknown", {"linux"}, {"u.fpexe", "k.fpexe", "a.rpm"},
         {{"k.fpexe", {"Linux (64-bit)"}, ""}}, {"a.rpm", "k.fpexe", "u.fpexe"}},
        {"two known rows of one file match twice", {"linux"}, {"k.fpexe"},
         {{"k.fpexe", {"linux"}, "k1"}, {"k.fpexe", {"SUSE Linux"}, "k2"}}, {"k.fpexe", "k.fpexe"}},
        {"a name with two extensions is selected twice", {"linux", "VMware"}, {"pkg.rpm.zip"}, {},
         {"pkg.rpm.zip", "pkg.rpm.zip"}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openDatabase(QStringLiteral("filter%1.db").arg(n++));
        // Component rows go in before the object is built, since the filter looks them up during
        // construction.
        for (const Component &k : c.known)
            ASSERT_TRUE(saveComponent(k.file, k.oses, k.id));
        BaselineRow b;
        b.compList = c.files;
        ASSERT_TRUE(fwrtest::saveBaselineRow(b));
        LocationRow l;
        l.filterOs = c.filter;
        ASSERT_TRUE(fwrtest::saveLocationRow(l));

        CBaseLineObject object(QStringLiteral("LOC1"), QStringLiteral("BL1"));
        EXPECT_EQ(object.params().componentList, c.expected);
    }
}

TEST_F(BaselineObject, StartRecordsStatusAndTaskOnceAndRefusesASecondStart)
{
    BaselineRow b;
    b.missing = QStringList{QStringLiteral("gone.exe")};
    ASSERT_TRUE(fwrtest::saveBaselineRow(b));
    LocationRow l;
    l.type = QStringLiteral("REMOTE_ONLY");
    ASSERT_TRUE(fwrtest::saveLocationRow(l));

    ObjectWithoutProcessor object(QStringLiteral("LOC1"), QStringLiteral("BL1"));
    // No abort has been requested yet, and 3015 is the answer in that case; the start that follows
    // therefore runs normally.
    EXPECT_EQ(object.completePendingAbort(), 3015);
    object.startInventory();
    EXPECT_TRUE(object.isInventoryRunning());
    EXPECT_EQ(fwrtest::text(fwrtest::baselineRow(), "status"), "inventory_in_progress");
    HIntentList tasks = fwrtest::taskRows();
    ASSERT_EQ(tasks.size(), 1);
    bool ok = false;
    EXPECT_EQ(tasks.first()->getLongLong(QStringLiteral("task_criticality"), &ok), 2);

    // A second start changes no row and says why.
    std::unique_ptr<CHIntent> row(fwrtest::baselineRow()->clone());
    // The word marker is no status the object writes, so any write by the second start would
    // replace it and show.
    row->setString(QStringLiteral("status"), QStringLiteral("marker"));
    ASSERT_TRUE(row->update(true));
    object.startInventory();
    EXPECT_EQ(fwrtest::text(fwrtest::baselineRow(), "status"), "marker");
    const QString log = baselineLog();
    EXPECT_TRUE(log.contains(QStringLiteral("[WARN]")));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "Already an inventory command is running. This command will be ignored for baseline BL1")));
    // Both starts log to the same file, so a count of one shows that the second never reached the
    // status update.
    EXPECT_EQ(log.count(QStringLiteral("passed with status inventory_in_progress")), 1);
}

// A task row whose commit the database refuses at the start (here: a
// trigger asks for the commit to be refused) fails the run there: both the
// status row and the baseline row read "inventory_Failed", written in one
// transaction, and no processor is started.
TEST_F(BaselineObject, ARefusedStartTaskRowFailsTheRun)
{
    // Refusal is installed before the database is opened, and so before there is a connection to
    // this file that could insert a task.
    fwrtest::installCommitRefusal();
    openDatabase(QStringLiteral("refused-start.db"));
    ASSERT_TRUE(fwrtest::saveBaselineRow(BaselineRow()));
    LocationRow l;
    l.type = QStringLiteral("remote_only");
    ASSERT_TRUE(fwrtest::saveLocationRow(l));
    // The status row has to exist already, because a status update without a row writes nothing
    // and the failure word could not be read back.
    ASSERT_TRUE(fwrtest::saveStatusRow(QStringLiteral("LOC1/BL1"), QStringLiteral("queued")));
    sqlite3 *db = nullptr;
    // A trigger is stored in the database file, so one created over this separate connection also
    // acts on inserts made through the pool. It watches CTasks alone, which leaves the status and
    // baseline rows writable for the failure words. The connection is closed before the run
    // starts.
    ASSERT_EQ(sqlite3_open(tmpPath(QStringLiteral("refused-start.db")).toUtf8().constData(), &db),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse_task AFTER INSERT ON CTasks BEGIN SELECT "
                           "fwr_refuse_commit(); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    ObjectWithoutProcessor object(QStringLiteral("LOC1"), QStringLiteral("BL1"));
    object.startInventory();
    EXPECT_FALSE(object.isProcessing());
    EXPECT_EQ(object.getCommandStatus(), "inventory_Failed");
    EXPECT_EQ(fwrtest::text(fwrtest::baselineRow(), "status"), "inventory_Failed");
    // The refused transaction must leave no task behind, not even a partly written one.
    EXPECT_TRUE(fwrtest::taskRows().isEmpty());
    const QString log = baselineLog();
    EXPECT_TRUE(log.contains(QStringLiteral("The task row of Demo baseline at ")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("could not be committed (")));
    EXPECT_TRUE(log.contains(QStringLiteral("The inventory of baseline BL1 at location LOC1 is not "
                                            "started: the database refused its task row")));
}

TEST_F(BaselineObject, FailedRunMarksStatusBaselineAndTask)
{
    ASSERT_TRUE(fwrtest::saveBaselineRow(BaselineRow()));
    ASSERT_TRUE(fwrtest::saveLocationRow(LocationRow()));
    // Without this row the failure could not be recorded, since the object updates a status row
    // but does not create one.
    ASSERT_TRUE(fwrtest::saveStatusRow(QStringLiteral("LOC1/BL1"), QStringLiteral("inventory_in_progress")));

    CBaseLineObject object(QStringLiteral("LOC1"), QStringLiteral("BL1"));
    int emitted = 0;
    QObject::connect(&object, &CBaseLineObject::finishedWebProcessing, [&emitted] { ++emitted; });
    object.startInventory();
    object.ProcessingFailed();

    EXPECT_EQ(emitted, 1);
    EXPECT_EQ(object.getCommandStatus(), "inventory_Failed");
    EXPECT_EQ(fwrtest::text(fwrtest::baselineRow(), "status"), "inventory_Failed");
    const HIntentList tasks = fwrtest::taskRows();
    // The start and the failure share one task row: the second call finds it by its resource and
    // rewrites it.
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(fwrtest::text(tasks.first(), "task_status"), "Inventory completed.");
    EXPECT_EQ(fwrtest::text(tasks.first(), "task_state"), "Inventory failed.");
}

TEST_F(BaselineObject, StatusAndTaskRowOperations)
{
    BaselineRow b;
    b.compList = QStringList{QStringLiteral("a.rpm"), QStringLiteral("B.rpm")};
    ASSERT_TRUE(fwrtest::saveBaselineRow(b));
    ASSERT_TRUE(fwrtest::saveLocationRow(LocationRow()));
    CBaseLineObject object(QStringLiteral("LOC1"), QStringLiteral("BL1"));

    // No status row: nothing written, nothing logged.
    object.updateCommandStatus(QStringLiteral("inventory_Failed"), QString());
    // A null string, and not merely an empty one, is the answer when there is no status row.
    EXPECT_TRUE(object.getCommandStatus().isNull());

    // The completed word logs its second line only in its exact spelling.
    object.updateBaselineDataStatus(QStringLiteral("inventory_completed"));
    object.updateBaselineDataStatus(QStringLiteral("Inventory_Completed"));
    const QString log = baselineLog();
    EXPECT_EQ(log.count(QStringLiteral("Baseline inventory completed successfully on location /srv/repo/demo")), 1);
    // The exact spelling logs two lines and the other spelling one, which makes three. The count
    // also proves that the status update without a row logged nothing.
    EXPECT_EQ(log.count(QStringLiteral("[INFO]")), 3);

    // postTask finds its row again by resource; insertTask always adds one.
    object.postTask(QStringLiteral("s1"), QStringLiteral("t1"));
    object.postTask(QStringLiteral("s2"), QStringLiteral("t2"));
    // The second post replaces the texts of the first, and the two identical inserts that follow
    // add a row each, which gives three in total.
    ASSERT_EQ(fwrtest::taskRows().size(), 1);
    EXPECT_EQ(fwrtest::text(fwrtest::taskRows().first(), "task_status"), "s2");
    object.insertTask(QStringLiteral("r"), QStringLiteral("s"), QStringLiteral("t"), QStringLiteral("S"), 0);
    object.insertTask(QStringLiteral("r"), QStringLiteral("s"), QStringLiteral("t"), QStringLiteral("S"), 0);
    EXPECT_EQ(fwrtest::taskRows().size(), 3);

    // Whole, case-sensitive names only.
    QStringList list;
    // The baseline lists B.rpm, so b.rpm is not accepted. The repeated a.rpm is accepted but added
    // only once.
    object.addBaselineComponent(QStringLiteral("b.rpm"), list);
    object.addBaselineComponent(QStringLiteral("a.rpm"), list);
    object.addBaselineComponent(QStringLiteral("a.rpm"), list);
    EXPECT_EQ(list, QStringList{QStringLiteral("a.rpm")});

    QStringList components{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("b")};
    // The caller's list is changed in place, and every copy of a missing name goes: a, b, b
    // becomes a. The stored number of missing components is the length of the missing list, 1, and
    // not the two entries removed.
    object.saveComponentLists(components, QStringList{QStringLiteral("b")});
    EXPECT_EQ(components, QStringList{QStringLiteral("a")});
    const HSharedPtr row = fwrtest::baselineRow();
    bool ok = false;
    EXPECT_EQ(row->getStringList(QStringLiteral("comp_list"), &ok), QStringList{QStringLiteral("a")});
    EXPECT_EQ(row->getStringList(QStringLiteral("missing_component_list"), &ok), QStringList{QStringLiteral("b")});
    EXPECT_EQ(row->getInt(QStringLiteral("total_no_of_missing_component"), &ok), 1);
}

// Only the last extension is cut off, so a.b.rpm means the id a.b. Cutting at the first dot would
// delete the row with id a instead, which is why both rows are present.
TEST_F(BaselineObject, ComponentXRefIsDeletedByComponentId)
{
    ASSERT_TRUE(fwrtest::saveBaselineRow(BaselineRow()));
    for (const char *id : {"a.b", "a"}) {
        std::unique_ptr<CHIntent> x(CHIntent::createObject(QStringLiteral("CBaseLineComponentXRef"), false));
        x->setString(QStringLiteral("bundle_id"), QStringLiteral("BL1"));
        x->setString(QStringLiteral("location_id"), QStringLiteral("LOC1"));
        x->setString(QStringLiteral("component_id"), QString::fromLatin1(id));
        ASSERT_GT(x->save(-1, QString()), 0);
    }
    CBaseLineObject object(QStringLiteral("LOC1"), QStringLiteral("BL1"));
    object.deleteComponentXRef(QStringLiteral("a.b.rpm"));
    bool ok = false;
    const HIntentList left = CHIntent::findAll(QStringLiteral("CBaseLineComponentXRef"), &ok);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(fwrtest::text(left.first(), "component_id"), "a");
}

// Emptying removes the contents but keeps the directory itself. A plain file, a hidden one, a
// nested folder and a link are planted, because each needs its own handling when a tree is
// removed.
TEST_F(BaselineObject, WorkingDirectoryIsEmptiedButNeverTheEngineTempDirectory)
{
    const QString work = tmpPath(QStringLiteral("work"));
    ASSERT_TRUE(fwrtest::writeFile(work + QStringLiteral("/file.txt"), "x"));
    ASSERT_TRUE(fwrtest::writeFile(work + QStringLiteral("/.hidden"), "x"));
    ASSERT_TRUE(fwrtest::writeFile(work + QStringLiteral("/sub/deeper/file"), "x"));
    // The link leads to the application directory. Clean-up has to remove the link and not enter
    // it, or keep.ini would be lost.
    ASSERT_TRUE(QFile::link(tmpPath(QStringLiteral("app")), work + QStringLiteral("/applink")));
    ASSERT_TRUE(fwrtest::writeFile(tmpPath(QStringLiteral("app/keep.ini")), "x"));
    ASSERT_TRUE(fwrtest::saveBaselineRow(BaselineRow()));
    LocationRow l;
    l.working = work;
    ASSERT_TRUE(fwrtest::saveLocationRow(l));
    {
        CBaseLineObject object(QStringLiteral("LOC1"), QStringLiteral("BL1"));
        object.cleanWorkingDirectory();
    }
    EXPECT_TRUE(QFileInfo(work).isDir());
    // Hidden and System are needed in the listing; without them a leftover dot file or broken link
    // would go unnoticed.
    EXPECT_TRUE(QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(tmpPath(QStringLiteral("app/keep.ini"))));   // link not followed

    // The default working location is the engine temp directory, which holds
    // the logs: it is left alone, and the entry is still written.
    openDatabase(QStringLiteral("default.db"));
    ASSERT_TRUE(fwrtest::saveBaselineRow(BaselineRow()));
    ASSERT_TRUE(fwrtest::saveLocationRow(LocationRow()));
    CBaseLineObject object(QStringLiteral("LOC1"), QStringLiteral("BL1"));
    // The log line is written although nothing was removed, so its presence does not prove that
    // the directory was emptied.
    object.cleanWorkingDirectory();
    EXPECT_TRUE(QFileInfo::exists(m_baselineLog));
    EXPECT_TRUE(QFileInfo::exists(tmpPath(QStringLiteral("fwr/baseline"))));
    EXPECT_TRUE(baselineLog().contains(QStringLiteral("Cleaned up working directory %1 after inventory")
                                           .arg(CGlobal::g_engineTmpDir.absolutePath())));
}

// The status is compared in any case. Six states of work in progress accept an abort, and of these
// only the component download also emits the abort signal. An empty status, a finished or failed
// run, one not yet begun and an abort already under way are refused without touching a row.
TEST_F(BaselineObject, AbortIsAcceptedOnlyInAWorkingState)
{
    struct Case {
        const char *status;
        bool accepted;
        bool emitsAbort;
    };
    const Case cases[] = {
        {"reading_web_catalog", true, false},
        {"READING_MANIFEST_XML", true, false},
        {"Manifest_Component_Processing", true, false},
        {"manifest_processing_done", true, false},
        {"Comp_Download_In_Progress", true, true},
        {"iNVENTORY_in_PROGRESS", true, false},
        {"", false, false},
        {"abort_in_progress", false, false},
        {"abort_completed", false, false},
        {"inventory_completed", false, false},
        {"inventory_Failed", false, false},
        {"inventory_needed", false, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        openDatabase(QStringLiteral("abort%1.db").arg(n++));
        ASSERT_TRUE(fwrtest::saveBaselineRow(BaselineRow()));
        ASSERT_TRUE(fwrtest::saveLocationRow(LocationRow()));
        ASSERT_TRUE(fwrtest::saveStatusRow(QStringLiteral("LOC1/BL1"), QString::fromLatin1(c.status)));
        // All cases write to one log, so the lines already present are counted first and
        // subtracted later.
        const int infoBefore = baselineLog().count(QStringLiteral("Abort in progress."));

        CBaseLineObject object(QStringLiteral("LOC1"), QStringLiteral("BL1"));
        int abortSignals = 0;
        int completed = 0;
        QObject::connect(&object, &CBaseLineObject::abortBaselineObject, [&] { ++abortSignals; });
        QObject::connect(&object, &CBaseLineObject::abortCompleted,
                         [&](const QString &loc, const QString &bl) {
                             EXPECT_EQ(loc, "LOC1");
                             EXPECT_EQ(bl, "BL1");
                             ++completed;
                         });
        object.abortInventory();
        EXPECT_EQ(object.isAbortPending(), c.accepted);
        EXPECT_EQ(abortSignals, c.emitsAbort ? 1 : 0);
        // A refused request leaves the status exactly as saved, including its spelling; an
        // accepted one replaces it with the lower-case word.
        const QString expected = c.accepted ? QStringLiteral("abort_in_progress") : QString::fromLatin1(c.status);
        EXPECT_EQ(object.getCommandStatus(), expected);
        EXPECT_EQ(fwrtest::text(fwrtest::baselineRow(), "status"),
                  c.accepted ? "abort_in_progress" : "inventory_needed");
        EXPECT_EQ(fwrtest::taskRows().size(), c.accepted ? 1 : 0);
        EXPECT_EQ(baselineLog().count(QStringLiteral("Abort in progress.")) - infoBefore, c.accepted ? 1 : 0);
        if (!c.accepted) {
            // A refused request leaves no abort pending, so the answer is the same as if none had
            // been made.
            EXPECT_EQ(object.completePendingAbort(), 3015);
            continue;
        }
        EXPECT_EQ(fwrtest::text(fwrtest::taskRows().first(), "task_status"), "Abort in progress.");

        // The next start completes the abort instead of running.
        object.startInventory();
        EXPECT_FALSE(object.isInventoryRunning());
        EXPECT_EQ(completed, 1);
        EXPECT_EQ(object.getCommandStatus(), "abort_completed");
        EXPECT_TRUE(fwrtest::baselineRow().isNull());
        EXPECT_EQ(object.completePendingAbort(), 3027);
    }
}

TEST_F(BaselineObject, DeletionKeepsWhatAnotherBaselineUses)
{
    // BL1 and BL2 share LOC1 and the component shared; own belongs to BL1 alone.
    BaselineRow b1;
    // The folder and the last extension are dropped to get the component id: dir/shared.rpm gives
    // shared and own.x.rpm gives own.x. BL2 lists the same file without a folder, so the
    // comparison has to ignore the folder.
    b1.compList = QStringList{QStringLiteral("dir/shared.rpm"), QStringLiteral("own.x.rpm")};
    ASSERT_TRUE(fwrtest::saveBaselineRow(b1));
    BaselineRow b2;
    b2.bundleId = QStringLiteral("BL2");
    b2.compList = QStringList{QStringLiteral("shared.rpm")};
    ASSERT_TRUE(fwrtest::saveBaselineRow(b2));
    ASSERT_TRUE(fwrtest::saveLocationRow(LocationRow()));
    ASSERT_TRUE(saveComponent(QStringLiteral("shared.rpm"), {}, QString()));
    ASSERT_TRUE(saveComponent(QStringLiteral("own.x.rpm"), {}, QString()));
    ASSERT_TRUE(saveXRef(QStringLiteral("BL1"), QStringLiteral("shared")));
    ASSERT_TRUE(saveXRef(QStringLiteral("BL1"), QStringLiteral("own.x")));
    ASSERT_TRUE(saveXRef(QStringLiteral("BL2"), QStringLiteral("shared")));
    ASSERT_TRUE(fwrtest::saveStatusRow(QStringLiteral("LOC1/BL1"), QStringLiteral("inventory_in_progress")));
    // A status row for the location as a whole, beside the one for the baseline, to show that
    // deletion treats the two differently.
    ASSERT_TRUE(fwrtest::saveStatusRow(QStringLiteral("LOC1"), QStringLiteral("inventory_in_progress")));

    CBaseLineObject first(QStringLiteral("LOC1"), QStringLiteral("BL1"));
    // The request only marks the abort; the start on the next line carries out the deletion.
    first.abortInventory();
    first.startInventory();

    bool ok = false;
    const HIntentList components = CHIntent::findAll(QStringLiteral("CComponent"), &ok);
    ASSERT_EQ(components.size(), 1);
    EXPECT_EQ(fwrtest::text(components.first(), "component_id"), "shared");
    // Of the three cross-references both belonging to BL1 are gone, also the one to the shared
    // component, because a reference belongs to its baseline.
    EXPECT_EQ(rowCount("CBaseLineComponentXRef"), 1);
    EXPECT_TRUE(fwrtest::baselineRow().isNull());
    EXPECT_FALSE(fwrtest::baselineRow(QStringLiteral("BL2")).isNull());
    EXPECT_EQ(rowCount("CBaseLineLocationTable"), 1);   // BL2 still uses it
    EXPECT_TRUE(statusRow(QStringLiteral("LOC1")).isNull());
    // The baseline's own status row outlives the baseline, so the outcome of the abort can still
    // be read afterwards.
    EXPECT_EQ(fwrtest::text(statusRow(), "command_status"), "abort_completed");
    EXPECT_TRUE(first.params().componentList.isEmpty());

    // The last baseline of the location takes the location row with it.
    ASSERT_TRUE(fwrtest::saveStatusRow(QStringLiteral("LOC1/BL2"), QStringLiteral("reading_manifest_xml")));
    CBaseLineObject second(QStringLiteral("LOC1"), QStringLiteral("BL2"));
    second.abortInventory();
    second.startInventory();
    // No baseline refers to the location or to the shared component any longer, so what survived
    // the first deletion goes now.
    EXPECT_EQ(rowCount("CBaseLineLocationTable"), 0);
    EXPECT_EQ(rowCount("CComponent"), 0);
    EXPECT_EQ(rowCount("CBaseLineData"), 0);
}

// Each of these working locations must be left untouched by the clean-up. The files named keep act
// as markers and are all checked in every case, so harm done outside the configured directory
// shows as well.
TEST_F(BaselineObject, WorkingDirectoryCleanUpRefusesHomeApplicationFolderAndLinks)
{
    const QString home = tmpPath(QStringLiteral("home"));
    const QString target = tmpPath(QStringLiteral("target"));
    const QString link = tmpPath(QStringLiteral("worklink"));
    ASSERT_TRUE(fwrtest::writeFile(home + QStringLiteral("/keep"), "x"));
    ASSERT_TRUE(fwrtest::writeFile(target + QStringLiteral("/keep"), "x"));
    ASSERT_TRUE(fwrtest::writeFile(tmpPath(QStringLiteral("app/keep")), "x"));
    ASSERT_TRUE(QFile::link(target, link));
    const QByteArray savedHome = qgetenv("HOME");
    // On Unix, Qt takes the home directory from HOME, so a folder inside the temporary one can
    // play that part. The variable belongs to the whole process and is put back at the end for
    // later tests.
    qputenv("HOME", home.toUtf8());

    // The third entry is the temporary folder itself. It contains the home, target and application
    // folders, so emptying it would remove all the markers at once.
    const QString cases[] = {home, CGlobal::g_engineAppDir.absolutePath(), tmpPath(QString()), link};
    int n = 0;
    for (const QString &working : cases) {
        SCOPED_TRACE(working.toStdString());
        openDatabase(QStringLiteral("clean%1.db").arg(n++));
        ASSERT_TRUE(fwrtest::saveBaselineRow(BaselineRow()));
        LocationRow l;
        l.working = working;
        ASSERT_TRUE(fwrtest::saveLocationRow(l));
        CBaseLineObject object(QStringLiteral("LOC1"), QStringLiteral("BL1"));
        object.cleanWorkingDirectory();
        EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/keep")));
        EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/keep")));
        EXPECT_TRUE(QFileInfo::exists(tmpPath(QStringLiteral("app/keep"))));
        // The link has to survive as a link: neither its target may be emptied through it nor the
        // link itself deleted.
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
    qputenv("HOME", savedHome);
}

// The thread class owns its baseline object; the settings record is a plain
// record that is never registered.
TEST_F(BaselineObject, ThreadOwnsItsObjectAndSettingsAreUnregistered)
{
    // The pointer turns null when the object is destroyed, which makes the deletion observable.
    // The object is allocated with new because the thread deletes it.
    QPointer<CBaseLineObject> object(new CBaseLineObject(QStringLiteral("LOC1"), QStringLiteral("BL1")));
    {
        CBaseLineObjectThread thread(object.data());
        EXPECT_EQ(thread.baselineObject(), object.data());
        thread.execute();
        EXPECT_FALSE(thread.isRunning());
        // Execution leaves the object alive; it is deleted when the thread object goes out of
        // scope at the end of this block.
        EXPECT_FALSE(object.isNull());
    }
    EXPECT_TRUE(object.isNull());
    CBaseLineObjectThread empty(nullptr);
    // A thread without an object must get through execute and its destructor without failing.
    empty.execute();

    const CBaseLineObjectSettings settings;
    EXPECT_TRUE(settings.memberNames().isEmpty());
    EXPECT_FALSE(CHIntent::isRegistered(QStringLiteral("CBaseLineObjectSettings")));
}

} // namespace
