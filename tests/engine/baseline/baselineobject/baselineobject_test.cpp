#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <memory>

#include "blproc/baseline_rows.h"
#include "common/hintent/dbconnectionpool.h"
#include "engine/baseline/baselineobject/baselineobject.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "support/templogger.h"
#include "support/testutil.h"

namespace {

using fwrtest::BaselineRow;
using fwrtest::LocationRow;

// A database, an engine temp directory and an application directory in a
// temporary folder, with the baseline log registered with the test logger.
class BaselineObject : public fwrtest::LoggedTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_log.isValid());
        m_savedTmp = CGlobal::g_engineTmpDir;
        m_savedApp = CGlobal::g_engineAppDir;
        CGlobal::g_engineTmpDir = QDir(tmpPath(QStringLiteral("fwr")));
        CGlobal::g_engineAppDir = QDir(tmpPath(QStringLiteral("app")));
        ASSERT_TRUE(QDir().mkpath(tmpPath(QStringLiteral("fwr/baseline"))));
        ASSERT_TRUE(QDir().mkpath(tmpPath(QStringLiteral("app"))));
        m_baselineLog = tmpPath(QStringLiteral("fwr/baseline/baseline_app.log"));
        ASSERT_TRUE(m_log.logger()->addLogFile(m_baselineLog, QStringLiteral("Baseline Application log")));
        openDatabase(QStringLiteral("engine.db"));
    }
    void TearDown() override
    {
        CDBConnectionPool::getInstance()->reset();
        CGlobal::g_engineTmpDir = m_savedTmp;
        CGlobal::g_engineAppDir = m_savedApp;
    }

    void openDatabase(const QString &name)
    {
        CDBConnectionPool::getInstance()->reset();
        CDBConnectionPool::getInstance()->setDatabase(tmpPath(name));
        ASSERT_TRUE(CHIntent::createTables());
    }

    QString baselineLog() const
    {
        m_log.logger()->sync();
        return QString::fromUtf8(fwrtest::readFile(m_baselineLog));
    }

    static bool saveComponent(const QString &fileName, const QStringList &osNames,
                              const QString &id)
    {
        std::unique_ptr<CHIntent> c(CHIntent::createObject(QStringLiteral("CComponent"), false));
        c->setString(QStringLiteral("component_file_name"), fileName);
        c->setString(QStringLiteral("component_id"), id.isEmpty() ? CGlobal::removeExtension(fileName) : id);
        for (const QString &name : osNames) {
            std::unique_ptr<CHIntent> os(CHIntent::createObject(QStringLiteral("COperatingSystem"), false));
            os->setString(QStringLiteral("operating_system_name"), name);
            c->appendToHIntentList(QStringLiteral("oses"), os.get(), true);
        }
        return c->save(-1, QString()) > 0;
    }

    QDir m_savedTmp;
    QDir m_savedApp;
    QString m_baselineLog;
};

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
    EXPECT_FALSE(baselineLog().contains(QStringLiteral("::")));
}

TEST_F(BaselineObject, MissingRowsGiveTheDefaults)
{
    CBaseLineObject object(QStringLiteral("LOC9"), QStringLiteral("BL9"));
    const SBaseLineParams &p = object.params();
    EXPECT_EQ(p.bundleLocation, QStringLiteral("c:\\Repository"));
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
    EXPECT_TRUE(object.isInventoryRunning());
    EXPECT_FALSE(object.isProcessing());
    EXPECT_TRUE(fwrtest::taskRows().isEmpty());
}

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
    const QStringList mixed{"a.rpm", "b.exe", "c.deb", "d.fpexe", "notes.txt", "e.zip", "f.fwpkg"};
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

    CBaseLineObject object(QStringLiteral("LOC1"), QStringLiteral("BL1"));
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
    row->setString(QStringLiteral("status"), QStringLiteral("marker"));
    ASSERT_TRUE(row->update(true));
    object.startInventory();
    EXPECT_EQ(fwrtest::text(fwrtest::baselineRow(), "status"), "marker");
    const QString log = baselineLog();
    EXPECT_TRUE(log.contains(QStringLiteral("[WARN]")));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "Already an inventory command is running. This command will be ignored for baseline BL1")));
    EXPECT_EQ(log.count(QStringLiteral("passed with status inventory_in_progress")), 1);
}

TEST_F(BaselineObject, FailedRunMarksStatusBaselineAndTask)
{
    ASSERT_TRUE(fwrtest::saveBaselineRow(BaselineRow()));
    ASSERT_TRUE(fwrtest::saveLocationRow(LocationRow()));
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
    EXPECT_TRUE(object.getCommandStatus().isNull());

    // The completed word logs its second line only in its exact spelling.
    object.updateBaselineDataStatus(QStringLiteral("inventory_completed"));
    object.updateBaselineDataStatus(QStringLiteral("Inventory_Completed"));
    const QString log = baselineLog();
    EXPECT_EQ(log.count(QStringLiteral("Baseline inventory completed successfully on location /srv/repo/demo")), 1);
    EXPECT_EQ(log.count(QStringLiteral("[INFO]")), 3);

    // postTask finds its row again by resource; insertTask always adds one.
    object.postTask(QStringLiteral("s1"), QStringLiteral("t1"));
    object.postTask(QStringLiteral("s2"), QStringLiteral("t2"));
    ASSERT_EQ(fwrtest::taskRows().size(), 1);
    EXPECT_EQ(fwrtest::text(fwrtest::taskRows().first(), "task_status"), "s2");
    object.insertTask(QStringLiteral("r"), QStringLiteral("s"), QStringLiteral("t"), QStringLiteral("S"), 0);
    object.insertTask(QStringLiteral("r"), QStringLiteral("s"), QStringLiteral("t"), QStringLiteral("S"), 0);
    EXPECT_EQ(fwrtest::taskRows().size(), 3);

    // Whole, case-sensitive names only.
    QStringList list;
    object.addBaselineComponent(QStringLiteral("b.rpm"), list);
    object.addBaselineComponent(QStringLiteral("a.rpm"), list);
    object.addBaselineComponent(QStringLiteral("a.rpm"), list);
    EXPECT_EQ(list, QStringList{QStringLiteral("a.rpm")});

    QStringList components{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("b")};
    object.saveComponentLists(components, QStringList{QStringLiteral("b")});
    EXPECT_EQ(components, QStringList{QStringLiteral("a")});
    const HSharedPtr row = fwrtest::baselineRow();
    bool ok = false;
    EXPECT_EQ(row->getStringList(QStringLiteral("comp_list"), &ok), QStringList{QStringLiteral("a")});
    EXPECT_EQ(row->getStringList(QStringLiteral("missing_component_list"), &ok), QStringList{QStringLiteral("b")});
    EXPECT_EQ(row->getInt(QStringLiteral("total_no_of_missing_component"), &ok), 1);
}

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

TEST_F(BaselineObject, WorkingDirectoryIsEmptiedButNeverTheEngineTempDirectory)
{
    const QString work = tmpPath(QStringLiteral("work"));
    ASSERT_TRUE(fwrtest::writeFile(work + QStringLiteral("/file.txt"), "x"));
    ASSERT_TRUE(fwrtest::writeFile(work + QStringLiteral("/.hidden"), "x"));
    ASSERT_TRUE(fwrtest::writeFile(work + QStringLiteral("/sub/deeper/file"), "x"));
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
    EXPECT_TRUE(QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(tmpPath(QStringLiteral("app/keep.ini"))));   // link not followed

    // The default working location is the engine temp directory, which holds
    // the logs: it is left alone, and the entry is still written.
    openDatabase(QStringLiteral("default.db"));
    ASSERT_TRUE(fwrtest::saveBaselineRow(BaselineRow()));
    ASSERT_TRUE(fwrtest::saveLocationRow(LocationRow()));
    CBaseLineObject object(QStringLiteral("LOC1"), QStringLiteral("BL1"));
    object.cleanWorkingDirectory();
    EXPECT_TRUE(QFileInfo::exists(m_baselineLog));
    EXPECT_TRUE(QFileInfo::exists(tmpPath(QStringLiteral("fwr/baseline"))));
    EXPECT_TRUE(baselineLog().contains(QStringLiteral("Cleaned up working directory %1 after inventory")
                                           .arg(CGlobal::g_engineTmpDir.absolutePath())));
}

// The thread class owns its baseline object; the settings record is a plain
// record that is never registered.
TEST_F(BaselineObject, ThreadOwnsItsObjectAndSettingsAreUnregistered)
{
    QPointer<CBaseLineObject> object(new CBaseLineObject(QStringLiteral("LOC1"), QStringLiteral("BL1")));
    {
        CBaseLineObjectThread thread(object.data());
        EXPECT_EQ(thread.baselineObject(), object.data());
        thread.execute();
        EXPECT_FALSE(thread.isRunning());
        EXPECT_FALSE(object.isNull());
    }
    EXPECT_TRUE(object.isNull());
    CBaseLineObjectThread empty(nullptr);
    empty.execute();

    const CBaseLineObjectSettings settings;
    EXPECT_TRUE(settings.memberNames().isEmpty());
    EXPECT_FALSE(CHIntent::isRegistered(QStringLiteral("CBaseLineObjectSettings")));
}

} // namespace
