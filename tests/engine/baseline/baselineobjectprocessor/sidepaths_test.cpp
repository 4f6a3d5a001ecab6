// The bundle file written back after a run, components saved from metadata
// left in the working folder, and the auxiliary processor operations. The
// process's current folder is the same after every call.
#include <gtest/gtest.h>

#include <QFile>

#include "engine/baseline/baselineobjectprocessor/processor_testenv.h"

namespace {

// Calls processor operations one at a time, outside a full inventory pass, and judges them by
// return code, log lines, database rows and the files left behind. SidePaths adds an existing
// working folder to the inherited fixture; a test puts its input there through work(), and a
// processor from make() then finds it. SideProcessor opens the processed and failed file lists, so
// that a test can fill them as a finished run would. Processors made within one test share the
// folders and the database, so the order of calls inside a test matters.
class SideProcessor : public CBaseLineObjectProcessor
{
public:
    using CBaseLineObjectProcessor::CBaseLineObjectProcessor;
    using CBaseLineObjectProcessor::m_failedFiles;
    using CBaseLineObjectProcessor::m_processedFiles;
};

// Holds one mark for each thing the rewrite test looks at: an XML declaration, two old package
// names, a release date, and install="yes" in lower case.
const char kBundle[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<bundle>
  <name><name_xlate lang="en">B (linux only)</name_xlate></name>
  <release_date>2026-01-01</release_date>
  <contents>
    <package install="yes">old-1.rpm</package>
    <package install="yes">old-2.rpm</package>
  </contents>
</bundle>
)";

class SidePaths : public proctest::ProcessorTest
{
protected:
    void SetUp() override
    {
        // The inherited set-up comes first because it fills m_work. It creates the bundle and
        // application folders but not the working folder, which the tests here write into
        // directly.
        proctest::ProcessorTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(m_work));
    }
    void TearDown() override
    {
        // Compared before the inherited TearDown, which sets the current folder back itself;
        // afterwards a change made by the test could no longer be seen.
        EXPECT_EQ(QDir::currentPath(), m_app) << "the current folder changed";
        proctest::ProcessorTest::TearDown();
    }

    // Builds a processor for baseline BL1. Unlike processor() in the base fixture, it leaves the
    // link from inventoryfinished to inventoryComplete as the constructor set it.
    std::unique_ptr<SideProcessor> make(const QStringList &filterOs = {QStringLiteral("linux")},
                                        const QStringList &components = {})
    {
        SBaseLineParams p = params(QStringLiteral("remote_only"), QStringLiteral("BL1"));
        p.bundleLocation = m_bundle;
        p.workingLocation = m_work;
        p.filterOs = filterOs;
        p.componentList = components;
        return std::make_unique<SideProcessor>(p);
    }
    // Looks the row up by bundle and location together. The ok flag is dropped, so a caller has to
    // test the returned handle before using it.
    static HSharedPtr baselineRow()
    {
        bool ok = false;
        return CHIntent::findOne(QStringLiteral("CBaseLineData"), &ok,
                                 QStringList{QStringLiteral("bundle_id"), QStringLiteral("location_id")},
                                 QStringList{QStringLiteral("BL1"), QStringLiteral("LOC1")});
    }
    // Returns void because ASSERT_GT needs that. A failed save ends this helper, not the test that
    // called it.
    static void addBaselineRow(const QString &bundleId, const QString &status)
    {
        std::unique_ptr<CHIntent> base(CHIntent::createObject(QStringLiteral("CBaseLineData"), false));
        base->setString(QStringLiteral("bundle_id"), bundleId);
        base->setString(QStringLiteral("location_id"), QStringLiteral("LOC1"));
        base->setString(QStringLiteral("status"), status);
        ASSERT_GT(base->save(-1, QString()), 0);
    }
    QString work(const QString &rel) const { return m_work + QLatin1Char('/') + rel; }
};

TEST_F(SidePaths, BundleFileListsTheProcessedFiles)
{
    addBaselineRow(QStringLiteral("BL1"), QStringLiteral("inventory_in_progress"));
    // The file name is the bundle id, an underscore and the filter words run together: BL1 with
    // linux and vmware gives BL1_linuxvmware.xml.
    ASSERT_TRUE(fwrtest::writeFile(work(QStringLiteral("BL1_linuxvmware.xml")), kBundle));
    auto p = make({QStringLiteral("linux"), QStringLiteral("vmware")});
    // The second name holds &, < and >, so it comes back unchanged only if it is escaped when
    // written and decoded when read.
    p->m_processedFiles = QStringList{QStringLiteral("a.rpm"), QStringLiteral("b & <c>.deb")};
    EXPECT_EQ(p->saveBundleFile(), 0);

    // The processed files replace the component list in two places, the processor's own parameters
    // and the stored row, and the row's count follows as 2.
    EXPECT_EQ(p->util()->params().componentList, p->m_processedFiles);
    const HSharedPtr row = baselineRow();
    ASSERT_TRUE(row);
    bool ok = false;
    EXPECT_EQ(row->getStringList(QStringLiteral("comp_list"), &ok), p->m_processedFiles);
    EXPECT_EQ(row->getInt(QStringLiteral("total_no_of_component"), &ok), 2);

    const QString xml = QString::fromUtf8(fwrtest::readFile(work(QStringLiteral("BL1_linuxvmware.xml"))));
    // The rewritten file has no XML declaration though the input had one. The old packages are
    // gone, while the release date shows that content beside the package list is carried over.
    EXPECT_FALSE(xml.contains(QLatin1String("<?xml"))) << xml.toStdString();
    EXPECT_FALSE(xml.contains(QLatin1String("old-1.rpm")));
    EXPECT_TRUE(xml.contains(QLatin1String("2026-01-01")));
    const HSharedPtr back = CHIntent::fromXmlFile(work(QStringLiteral("BL1_linuxvmware.xml")));
    ASSERT_TRUE(back);
    const HSharedPtr contents = back->getHSharedPtr(QStringLiteral("contents"), &ok);
    ASSERT_TRUE(contents);
    contents->convertToList(QStringLiteral("package"));
    const HIntentList packages = contents->getHIntentList(QStringLiteral("package"), &ok);
    ASSERT_EQ(packages.size(), 2);
    EXPECT_EQ(text(packages.at(1), QStringLiteral("package__value")), QStringLiteral("b & <c>.deb"));
    // The input said "yes"; the capital letter shows that the entries are written anew rather than
    // copied from the old ones.
    EXPECT_EQ(text(packages.at(0), QStringLiteral("install__attr")), QStringLiteral("Yes"));
}

TEST_F(SidePaths, BundleFileFailures)
{
    // No row, no filter words: the file BL1_.xml is still rewritten, with an
    // empty package list.
    ASSERT_TRUE(fwrtest::writeFile(work(QStringLiteral("BL1_.xml")), kBundle));
    auto p = make({});
    EXPECT_EQ(p->saveBundleFile(), 0);
    EXPECT_FALSE(fwrtest::readFile(work(QStringLiteral("BL1_.xml"))).contains("<package"));

    // Not XML, missing, not writable.
    auto q = make({QStringLiteral("linux")});
    // Only BL1_.xml exists so far, so this first call meets a missing file. Text that does not
    // parse gives the same code 4 below.
    EXPECT_EQ(q->saveBundleFile(), 4);
    EXPECT_TRUE(logged("ERROR", QStringLiteral("Unable to parse bundle xml %1").arg(work(QStringLiteral("BL1_linux.xml")))));
    ASSERT_TRUE(fwrtest::writeFile(work(QStringLiteral("BL1_linux.xml")), "not <xml"));
    EXPECT_EQ(q->saveBundleFile(), 4);
    ASSERT_TRUE(fwrtest::writeFile(work(QStringLiteral("BL1_linux.xml")), kBundle));
    // With valid XML that may be read but not written, parsing succeeds and the failure moves to
    // opening the file for output, hence 5001 instead of 4.
    QFile::setPermissions(work(QStringLiteral("BL1_linux.xml")), QFileDevice::ReadOwner);
    // Root may write despite the permission bits, so the failure cannot be provoked under that
    // user.
    if (::geteuid() != 0) {
        EXPECT_EQ(q->saveBundleFile(), 5001);
        EXPECT_TRUE(logged("ERROR", QStringLiteral("Failed to open the file:")));
    }
    // Filter words that would name a file elsewhere are refused.
    auto r = make({QStringLiteral("/../../x")});
    // Put into the name pattern, this word gives <working>/BL1_/../../x.xml, which resolves to
    // x.xml one level above the working folder.
    EXPECT_EQ(r->saveBundleFile(), 4);
}

TEST_F(SidePaths, ExtractedMetadataPaths)
{
    auto p = make();
    // Neither JSON nor XML: -3 on both paths.
    EXPECT_EQ(p->populateComponentFromExtractedMetadata(QStringLiteral("nic.fwpkg")), -3);
    // The file ending picks the source: nic.fwpkg is looked up as nic.json, tool.rpm as tool.xml,
    // and neither exists yet.
    EXPECT_EQ(p->populateComponentFromExtractedMetadata(QStringLiteral("tool.rpm")), -3);
    EXPECT_TRUE(logged("ERROR", QStringLiteral("Unable to create HIntent object for tool.xml xml file")));

    // A JSON that does not parse, and one that parses but cannot be saved.
    ASSERT_TRUE(fwrtest::writeFile(work(QStringLiteral("nic.json")), "{ broken"));
    EXPECT_EQ(p->populateComponentFromExtractedMetadata(QStringLiteral("nic.fwpkg")), -3);
    ASSERT_TRUE(fwrtest::writeFile(work(QStringLiteral("nic.json")), "{\"Files\": []}"));
    EXPECT_EQ(p->populateComponentFromExtractedMetadata(QStringLiteral("nic.fwpkg")), -3);
    // A JSON that cannot be opened.
    QFile::setPermissions(work(QStringLiteral("nic.json")), QFileDevice::Permissions());
    if (::geteuid() != 0) {
        EXPECT_EQ(p->populateComponentFromExtractedMetadata(QStringLiteral("nic.fwpkg")), -3);
    }

    // The description XML of a packed file lies in <working>/<base>, of any
    // other in the working folder.
    ASSERT_TRUE(QDir().mkpath(work(QStringLiteral("drv"))));
    ASSERT_TRUE(fwrtest::writeFile(work(QStringLiteral("drv/drv.xml")),
                                   proctest::componentXml(QStringLiteral("Drv"), QStringLiteral("1.0"))));
    EXPECT_EQ(p->populateComponentFromExtractedMetadata(QStringLiteral("drv.fpexe")), 0);
    // The row is found by the full file name with its ending, not by the base name that led to the
    // XML.
    EXPECT_TRUE(storedComponent(QStringLiteral("drv.fpexe")));
    ASSERT_TRUE(fwrtest::writeFile(work(QStringLiteral("lib.xml")),
                                   proctest::componentXml(QStringLiteral("Lib"), QStringLiteral("2.0"))));
    EXPECT_EQ(p->populateComponentFromExtractedMetadata(QStringLiteral("lib.rpm")), 0);
    EXPECT_TRUE(storedComponent(QStringLiteral("lib.rpm")));

    // A failed save of a .zip moves it to the failed files; ".ZIP" does not.
    ASSERT_TRUE(QDir().mkpath(work(QStringLiteral("pk"))));
    ASSERT_TRUE(fwrtest::writeFile(work(QStringLiteral("pk/pk.xml")),
                                   proctest::componentXml(QStringLiteral("Pk"), QStringLiteral("1"))));
    // Both names stored already: the saves fail.
    ASSERT_GT(component(QStringLiteral("pk.zip"))->save(-1, QString()), 0);
    ASSERT_GT(component(QStringLiteral("pk.ZIP"))->save(-1, QString()), 0);
    // Both names start as processed so that a move shows in both lists: pk.zip changes over, while
    // pk.ZIP stays although its call returns -3 as well.
    p->m_processedFiles = QStringList{QStringLiteral("pk.zip"), QStringLiteral("pk.ZIP")};
    EXPECT_EQ(p->populateComponentFromExtractedMetadata(QStringLiteral("pk.zip")), -3);
    EXPECT_EQ(p->populateComponentFromExtractedMetadata(QStringLiteral("pk.ZIP")), -3);
    EXPECT_EQ(p->m_processedFiles, QStringList{QStringLiteral("pk.ZIP")});
    EXPECT_EQ(p->m_failedFiles, QStringList{QStringLiteral("pk.zip")});

    // A base name that is no plain name reads nothing.
    EXPECT_EQ(p->populateComponentFromExtractedMetadata(QStringLiteral("...fwpkg")), -3);
}

TEST_F(SidePaths, MetaProcessingNeededOnALargeBaseline)
{
    QStringList names;
    HIntentList rows;
    for (int i = 0; i < 5000; ++i) {
        // Spaces, braces, quotes and the word OR make each name look like query syntax, for
        // example pkg-7 {x} OR '7'.rpm. The lookup has to treat it as plain text to find its row.
        names << QStringLiteral("pkg-%1 {x} OR '%2'.rpm").arg(i).arg(i);
        // release() hands the object over to the shared pointer, which owns it from here on.
        rows << HSharedPtr(component(names.last()).release());
    }
    // Rows 0 to 4998 are stored and just the last is held back, so a single missing component
    // among 5000 must be noticed.
    ASSERT_TRUE(CHIntent::saveRows(rows.mid(0, 4999)));
    EXPECT_TRUE(make({}, names)->isMetaProcessingNeeded());
    ASSERT_TRUE(CHIntent::saveRows(rows.mid(4999)));
    // Repeats in the list count once.
    EXPECT_FALSE(make({}, names + names.mid(0, 3))->isMetaProcessingNeeded());
    EXPECT_TRUE(logged("INFO", QStringLiteral("All the components in the baseline are already present in the DB.")));
    // An empty component list asks for processing, although no name in it is missing.
    EXPECT_TRUE(make({}, {})->isMetaProcessingNeeded());
}

TEST_F(SidePaths, DefaultLocationInventoryCheckReadsEveryRow)
{
    // Not the default location: true without looking.
    addBaselineRow(QStringLiteral("BL2"), QStringLiteral("inventory_in_progress"));
    EXPECT_TRUE(make()->checkDefaultLocInventoryCompleted());

    // The folder is global to the process, so its value is kept here and put back at the end for
    // the tests that follow.
    const QDir savedApp = CGlobal::g_engineAppDir;
    // Pointing the engine folder at the bundle folder makes the processor's location the default
    // one, so from here on the rows are really looked at.
    CGlobal::g_engineAppDir = QDir(m_bundle);
    auto p = make();
    EXPECT_FALSE(p->checkDefaultLocInventoryCompleted());

    bool ok = false;
    const HSharedPtr other = CHIntent::findOne(QStringLiteral("CBaseLineData"), &ok,
                                               QStringLiteral("bundle_id"), QStringLiteral("BL2"));
    ASSERT_TRUE(other);
    // Differs from the finished status in letter case alone and still counts as unfinished, so the
    // comparison is case-sensitive.
    other->setString(QStringLiteral("status"), QStringLiteral("Inventory_Completed"));
    ASSERT_GT(other->save(-1, QString()), 0);
    EXPECT_FALSE(p->checkDefaultLocInventoryCompleted());
    other->setString(QStringLiteral("status"), QStringLiteral("inventory_completed"));
    ASSERT_GT(other->save(-1, QString()), 0);
    // BL1 is the processor's own baseline. Its unfinished row does not hold the result back; the
    // other baselines decide.
    addBaselineRow(QStringLiteral("BL1"), QStringLiteral("inventory_in_progress"));
    EXPECT_TRUE(p->checkDefaultLocInventoryCompleted());

    // An unfinished baseline far beyond the first page still counts.
    HIntentList rows;
    // Of the 1200 rows just the last, number 1199, is not completed, so a check that stopped after
    // an early part of the rows would answer true.
    for (int i = 0; i < 1200; ++i) {
        HSharedPtr r(CHIntent::createObject(QStringLiteral("CBaseLineData"), false));
        r->setString(QStringLiteral("bundle_id"), QStringLiteral("X%1").arg(i));
        r->setString(QStringLiteral("location_id"), QStringLiteral("LOC1"));
        r->setString(QStringLiteral("status"), i == 1199 ? QStringLiteral("inventory_Failed")
                                                         : QStringLiteral("inventory_completed"));
        rows << r;
    }
    ASSERT_TRUE(CHIntent::saveRows(rows));
    EXPECT_FALSE(p->checkDefaultLocInventoryCompleted());
    CGlobal::g_engineAppDir = savedApp;
}

TEST_F(SidePaths, RemoveComponentFolderStaysInsideItsBase)
{
    auto p = make();
    // A folder that is already gone counts as success and leaves a warning.
    EXPECT_EQ(p->removeComponentFolder(m_work, QStringLiteral("missing")), 0);
    EXPECT_TRUE(logged("WARN", QStringLiteral("does not exist")));

    const QString outside = tmpPath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("/keep")));
    // The target lies beside the working folder, so it can be reached both as "../outside" and
    // through this link.
    ASSERT_TRUE(QFile::link(outside, work(QStringLiteral("link"))));
    // Covers the parent, the base itself (as "." and as an empty name), a path leading out, and a
    // link inside the base that points out. The two checks below show that neither the link's
    // target nor the base was deleted.
    for (const char *name : {"..", ".", "", "../outside", "link"})
        EXPECT_EQ(p->removeComponentFolder(m_work, QString::fromLatin1(name)), 5001) << name;
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/keep")));
    EXPECT_TRUE(QFileInfo::exists(m_work));

    ASSERT_TRUE(QDir().mkpath(work(QStringLiteral("comp/sub"))));
    EXPECT_EQ(p->removeComponentFolder(m_work, QStringLiteral("comp")), 0);
    EXPECT_FALSE(QFileInfo::exists(work(QStringLiteral("comp"))));
    EXPECT_TRUE(logged("INFO", QStringLiteral("removed successfully")));
}

// Builds a minimal description with one element per system name. Names go in unescaped, so they
// must be plain attribute text. Without prerequisites the result is just an empty component
// element.
QByteArray fpexeXml(const QStringList &systems, bool withPrerequisites = true)
{
    QByteArray xml = "<component>";
    if (withPrerequisites) {
        xml += "<prerequisites><supported_operating_systems>";
        for (const QString &s : systems)
            xml += "<supported_operating_system name=\"" + s.toUtf8() + "\" major=\"1\"/>";
        xml += "</supported_operating_systems></prerequisites>";
    }
    return xml + "</component>";
}

TEST_F(SidePaths, FpexeKeptOnlyForAWantedSystem)
{
    // One matching system among several is enough, and "Cross Operating System" fits even a filter
    // word that it does not contain. An empty filter wants no system, so the last case is refused.
    struct Case {
        QStringList systems;
        QStringList filter;
        int result;
    } cases[] = {
        {{QStringLiteral("Red Hat Enterprise Linux")}, {QStringLiteral("Linux")}, 0},
        {{QStringLiteral("Windows"), QStringLiteral("vmware esxi")}, {QStringLiteral("vmware")}, 0},
        {{QStringLiteral("Cross Operating System")}, {QStringLiteral("quenix")}, 0},
        {{QStringLiteral("Windows")}, {QStringLiteral("linux")}, 3025},
        {{QStringLiteral("SUSE Linux")}, {QStringLiteral("vmware")}, 3025},
        {{QStringLiteral("Windows")}, {}, 3025},
    };
    int n = 0;
    for (const Case &c : cases) {
        // A fresh base name per case (cp0, cp1 and so on) keeps one case's files from answering
        // for another.
        const QString base = QStringLiteral("cp%1").arg(n++);
        ASSERT_TRUE(QDir().mkpath(work(base)));
        ASSERT_TRUE(fwrtest::writeFile(work(base + QLatin1Char('/') + base + QStringLiteral(".xml")),
                                       fpexeXml(c.systems)));
        ASSERT_TRUE(fwrtest::writeFile(work(base + QStringLiteral(".fpexe")), "exe"));
        // The base name ends at the first dot of the file name.
        EXPECT_EQ(make(c.filter)->filterFpexeComponentByOs(m_bundle + QLatin1Char('/') + base
                                                           + QStringLiteral(".1.2.fpexe")),
                  c.result)
            << base.toStdString();
        // The path passed in points to the bundle folder, but the copy in the working folder is
        // the one removed on 3025 and kept on 0.
        EXPECT_EQ(QFileInfo::exists(work(base + QStringLiteral(".fpexe"))), c.result == 0);
    }

    auto p = make();
    // A missing description and one without prerequisites both give 7011, which keeps "cannot
    // tell" apart from "not wanted", 3025.
    EXPECT_EQ(p->filterFpexeComponentByOs(QStringLiteral("/x/none.fpexe")), 7011);
    ASSERT_TRUE(QDir().mkpath(work(QStringLiteral("np"))));
    ASSERT_TRUE(fwrtest::writeFile(work(QStringLiteral("np/np.xml")), fpexeXml({}, false)));
    EXPECT_EQ(p->filterFpexeComponentByOs(QStringLiteral("np.fpexe")), 7011);
    EXPECT_TRUE(logged("ERROR", QStringLiteral("Unable to create HSharedPtr for Prerequisites")));
    // Missing package: 3025 with an entry.
    ASSERT_TRUE(QDir().mkpath(work(QStringLiteral("gone"))));
    ASSERT_TRUE(fwrtest::writeFile(work(QStringLiteral("gone/gone.xml")),
                                   fpexeXml({QStringLiteral("Windows")})));
    EXPECT_EQ(p->filterFpexeComponentByOs(QStringLiteral("gone.fpexe")), 3025);
    EXPECT_TRUE(logged("ERROR", QStringLiteral("doesn't exist")));
}

TEST_F(SidePaths, RevalidateEndsWithBothSignals)
{
    auto p = make();
    QStringList seen;
    QObject::connect(p.get(), &CBaseLineObjectProcessor::doneSignatureProcessing,
                     [&] { seen << QStringLiteral("done"); });
    QObject::connect(p.get(), &CBaseLineObjectProcessor::finished, [&] { seen << QStringLiteral("finished"); });
    p->executeReValidate();
    // The connections have no receiver object and so run directly inside the call; no event loop
    // is needed. Comparing the whole list checks the order and that neither signal came twice.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("done"), QStringLiteral("finished")}));
}

} // namespace
