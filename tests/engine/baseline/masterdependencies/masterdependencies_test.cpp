/*
 * Checks how CMasterDependencies fills its store from masterdependency.xml and the further files
 * beside it, which components it leaves out, and how it treats missing, empty, truncated and
 * malformed input. Tests place files in the work folder of mdtest::Env, run initMasterDependencies
 * or populateMasterDependencies, then query the process-wide instance and the two logs. Malformed
 * components end the process, so those cases start this test program again as a child, hand it its
 * folders through environment variables, and judge it by exit status, error output and the log it
 * leaves.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include <cstdlib>

#include "engine/baseline/masterdependencies/masterdependencies.h"
#include "engine/global/global.h"
#include "md_testenv.h"

namespace {

// A fresh store per test; the process-wide instance is dropped afterwards.
class MasterDependencies : public ::testing::Test
{
protected:
    // Runs before env is destroyed, so the instance goes away while its folders still exist. The
    // next getInstance then starts with an empty store.
    void TearDown() override { delete CMasterDependencies::getInstance(); }

    mdtest::Env env;
};

// Environment variables that carry the folders from the parent test to the child. Both halves use
// these constants, so the names cannot drift apart.
const char *const kChildWorkDir = "FWR_MD_CHILD_WORKDIR";
const char *const kChildTmpDir = "FWR_MD_CHILD_TMPDIR";

} // namespace

TEST_F(MasterDependencies, NoFileAtAll)
{
    CGlobal::initMasterDependencies();
    CMasterDependencies *store = CMasterDependencies::getInstance();
    EXPECT_EQ(store->getLogFilePath(), env.tmpDir() + "/dependency.log");

    EXPECT_TRUE(env.log("dependency.log").contains("Master Dependency and Platform Dependency parsing Log"));
    // The whole list is compared, so an extra or reordered message fails too. A missing file is
    // reported as not valid, yet processing still reaches its finishing line and the start-up step
    // returns.
    EXPECT_EQ(env.messages("dependency.log"),
              QStringList({"Populating master dependency structure for the ./masterdependency.xml",
                           "Not a valid master dependency file ./masterdependency.xml",
                           "Finished processing file ./masterdependency.xml"}));
    EXPECT_TRUE(env.log("MasterDependency.log").contains("MDFile"));
    EXPECT_EQ(env.messages("MasterDependency.log"),
              QStringList({"Could not open the xml file : [./masterdependency.xml]",
                           "isValid for parsexml object is set."}));
    // A key that is not stored gives a null pointer, which callers have to check before using the
    // result.
    EXPECT_EQ(store->getDependencyInfo("*:firmware:system"), nullptr);
}

TEST_F(MasterDependencies, FurtherFilesInCaseInsensitiveOrderLaterEntriesWin)
{
    ASSERT_TRUE(env.place("store_main.xml", "masterdependency.xml"));
    ASSERT_TRUE(env.place("store_extra_a.xml", "masterdependency_a.xml"));
    // The upper-case name tests both the file pattern and the sort order. In a case-sensitive
    // order "M" comes before "m", so this file would be read ahead of masterdependency_a.xml and
    // its cp003 entry would be the one replaced.
    ASSERT_TRUE(env.place("store_extra_b.xml", "MASTERDEPENDENCY_B.XML"));
    // Names that fit the pattern without being rule files.
    QDir(env.workDir()).mkdir("masterdependency_dir.xml");
    // The link's name fits the pattern, but the lookup of linked:x further down expects that
    // nothing was read through it.
    ASSERT_TRUE(QFile::link(mdtest::fixture("store_linked.xml"),
                            env.workDir() + "/masterdependency_link.xml"));
    // The pattern must match up to the end of the name, so a trailing .bak keeps this file out.
    ASSERT_TRUE(env.write("masterdependency.xml.bak", "<r/>"));

    CGlobal::initMasterDependencies();
    CMasterDependencies *store = CMasterDependencies::getInstance();

    // The further files are all found before the first one is read, and the main file goes first
    // whatever the sort order. "Done with the component" is also logged for components that are
    // not stored: both NicTool lines appear although that component is skipped outside offline
    // mode.
    EXPECT_EQ(env.messages("dependency.log"),
              QStringList({"Found additional master_dependencies file masterdependency_a.xml",
                           "Found additional master_dependencies file MASTERDEPENDENCY_B.XML",
                           "Populating master dependency structure for the ./masterdependency.xml",
                           "Done with the component CP001.rpm:firmware:system",
                           "Done with the component NicTool:software:linux:nic",
                           "Done with the component nictool:Firmware:NIC",
                           "Done with the component webagent:software:windows",
                           "Done with the component *:driver:storage",
                           "Finished processing file ./masterdependency.xml",
                           "Populating master dependency structure for the masterdependency_a.xml",
                           "Done with the component cp001.RPM:Firmware:System",
                           "Done with the component cp003.exe:firmware:nic",
                           "Finished processing file masterdependency_a.xml",
                           "Populating master dependency structure for the MASTERDEPENDENCY_B.XML",
                           "Done with the component CP003.EXE:FIRMWARE:NIC",
                           "Finished processing file MASTERDEPENDENCY_B.XML"}));

    // The same key in another letter case: one entry, the later file's.
    const DependencyInfo *cp001 = store->getDependencyInfo("cp001.rpm:firmware:system");
    ASSERT_NE(cp001, nullptr);
    // Equal pointers show that both spellings reach the same entry, not two entries with equal
    // content.
    EXPECT_EQ(cp001, store->getDependencyInfo("CP001.RPM:FIRMWARE:SYSTEM"));
    EXPECT_EQ(cp001->bladeClass, eBladeRTier);
    EXPECT_EQ(cp001->prerequisiteTree.allowDowngrade, "no");
    const DependencyInfo *cp003 = store->getDependencyInfo("Cp003.Exe:Firmware:Nic");
    ASSERT_NE(cp003, nullptr);
    // Both further files define this key, in different letter case; MASTERDEPENDENCY_B.XML is read
    // last, so its value stays.
    EXPECT_EQ(cp003->prerequisiteTree.allowRewrite, "from-b");

    // Any mode but OFFLINE (outside offline mode) is stored.
    ASSERT_NE(store->getDependencyInfo("webagent:software:windows"), nullptr);
    EXPECT_EQ(store->getDependencyInfo("webagent:software:windows")->bladeClass, eBladeAny);
    EXPECT_NE(store->getDependencyInfo("*:DRIVER:STORAGE"), nullptr);

    EXPECT_EQ(store->getDependencyInfo("linked:x"), nullptr);
    EXPECT_EQ(store->getDependencyInfo("missing:x"), nullptr);
}

TEST_F(MasterDependencies, ComponentsLeftOutForTheirInstallationMode)
{
    ASSERT_TRUE(env.place("store_main.xml", "masterdependency.xml"));
    for (bool offline : {false, true}) {
        SCOPED_TRACE(offline ? "offline" : "online");
        // Stored entries and skip records would otherwise carry over from the online pass into the
        // offline one.
        delete CMasterDependencies::getInstance();
        // Set before the store is filled, because the mode decides during reading whether a
        // component is stored or recorded as skipped.
        CGlobal::boffline_mode = offline;
        CMasterDependencies *store = CMasterDependencies::getInstance();
        store->populateMasterDependencies();

        // The two nictool components are stored in offline mode only and webagent only outside it,
        // while cp001.rpm is stored in both.
        const bool nicStored = offline;
        EXPECT_EQ(store->getDependencyInfo("nictool:software:linux:nic") != nullptr, nicStored);
        EXPECT_EQ(store->getDependencyInfo("NICTOOL:FIRMWARE:NIC") != nullptr, nicStored);
        EXPECT_EQ(store->getDependencyInfo("webagent:software:windows") != nullptr, !offline);
        EXPECT_NE(store->getDependencyInfo("cp001.rpm:firmware:system"), nullptr);

        if (!offline) {
            // Skip records are looked up by component name alone, in any letter case, whereas
            // getDependencyInfo takes the full name and type key.
            EXPECT_TRUE(store->isSkippedComponent("NICTOOL"));
            EXPECT_TRUE(store->isSkippedComponent("nicTool"));
            EXPECT_FALSE(store->isSkippedComponent("webagent"));
            // The type keeps its own colons; the latest record comes first.
            EXPECT_EQ(store->skippedComponentTypes("NicTool"),
                      QStringList({"firmware:nic", "software:linux:nic"}));
        } else {
            EXPECT_FALSE(store->isSkippedComponent("nictool"));
            EXPECT_TRUE(store->isSkippedComponent("WebAgent"));
            EXPECT_EQ(store->skippedComponentTypes("webagent"), QStringList{"software:windows"});
        }
        // A component that was stored has no skip record, so its list of types is empty.
        EXPECT_TRUE(store->skippedComponentTypes("cp001.rpm").isEmpty());
    }
}

TEST_F(MasterDependencies, EmptyAndTruncatedFilesDoNotStopTheOthers)
{
    ASSERT_TRUE(env.place("empty.xml", "masterdependency.xml"));
    ASSERT_TRUE(env.place("truncated.xml", "masterdependency_1.xml"));
    ASSERT_TRUE(env.place("store_extra_b.xml", "masterdependency_2.xml"));

    CGlobal::initMasterDependencies();
    CMasterDependencies *store = CMasterDependencies::getInstance();

    const QStringList log = env.messages("dependency.log");
    // The two kinds of bad input are reported differently: the empty file is called not valid in
    // dependency.log, while the truncated one only leaves a reader error in MasterDependency.log.
    EXPECT_TRUE(log.contains("Not a valid master dependency file ./masterdependency.xml"));
    EXPECT_FALSE(log.contains("Not a valid master dependency file masterdependency_1.xml"));
    EXPECT_TRUE(env.messages("MasterDependency.log")
                    .contains("Not a valid xml format as specified by [Premature end of document.] [1], [0]."));
    // Entries read before a reader error between components stay.
    ASSERT_NE(store->getDependencyInfo("kept:firmware:system"), nullptr);
    EXPECT_EQ(store->getDependencyInfo("kept:firmware:system")->bladeClass, eBladeRTier);
    EXPECT_EQ(store->getDependencyInfo("lost:x"), nullptr);
    // This entry comes from the third file, which shows that reading went on after both bad ones.
    EXPECT_NE(store->getDependencyInfo("cp003.exe:firmware:nic"), nullptr);
}

TEST_F(MasterDependencies, PrettyPrintedAndMinifiedRulesGiveTheSameStore)
{
    ASSERT_TRUE(env.place("rules_minified.xml", "masterdependency.xml"));
    CMasterDependencies *store = CMasterDependencies::getInstance();
    store->populateMasterDependencies();
    // An element written right after the wrapping version mark is read.
    const DependencyInfo *first = store->getDependencyInfo("cp045123.scexe:firmware:system");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->installationMode, "BOTH");
    EXPECT_EQ(first->bladeClass, eBladeMTier);
    EXPECT_EQ(first->prerequisiteTree.minimumTime, 30);
    // The OFFLINE component is left out outside offline mode.
    EXPECT_EQ(store->getDependencyInfo("cp004:driver:storage:array"), nullptr);
    // The key is split at its first colon: cp004:driver:storage:array gives the name cp004 and the
    // type driver:storage:array.
    EXPECT_EQ(store->skippedComponentTypes("CP004"), QStringList{"driver:storage:array"});
    EXPECT_NE(store->getDependencyInfo("cp002.rpm:software:linux"), nullptr);
    EXPECT_EQ(store->getDependencyInfo("after.end:x"), nullptr);
}

// The child half of the test below: runs the start-up step in the folders
// it is given. A malformed file must end the process before it returns.
TEST(MasterDependenciesExit, Child)
{
    // In an ordinary run the variable is not set and the test skips itself; only the parent test
    // sets it.
    const QByteArray workDir = qgetenv(kChildWorkDir);
    if (workDir.isEmpty())
        GTEST_SKIP() << "only run as a child process";
    // The child has no Env, so it prepares the logger, the temporary folder and the current folder
    // itself. All three must be in place before the start-up step, which opens
    // ./masterdependency.xml relative to the current folder and writes its log to the temporary
    // one.
    mdtest::ensureLogger();
    CGlobal::g_engineTmpDir = QDir(QString::fromLocal8Bit(qgetenv(kChildTmpDir)));
    QDir::setCurrent(QString::fromLocal8Bit(workDir));
    CGlobal::initMasterDependencies();
    // Reached only if the start-up step came back; the parent searches the output for this word.
    std::printf("returned\n");
}

namespace {

// A component whose list element nests `depth` times: far past what the
// stack would take if each level cost a reader call.
QByteArray deeplyNested(const QByteArray &list, int depth)
{
    const QByteArray open = "<" + list + " relation=\"AND\">";
    const QByteArray close = "</" + list + ">";
    QByteArray body = "<?xml version=\"1.0\"?><zephfwr_prerequisites version=\"2\"><master_dependencies>"
                      "<component name=\"deep\" type=\"firmware:system\">";
    // A prerequisite_list is placed inside an architecture element, while the device list stands
    // directly in the component.
    if (list == "prerequisite_list")
        body += "<architecture>";
    // All opening tags come first and then all closing tags, so a depth of 2 gives one list inside
    // another, not two side by side.
    body += open.repeated(depth) + close.repeated(depth);
    if (list == "prerequisite_list")
        body += "</architecture>";
    return body + "</component></master_dependencies></zephfwr_prerequisites>";
}

} // namespace

TEST(MasterDependenciesExit, MalformedComponentEndsTheProcessWithItsEntriesOnDisk)
{
    // The limit is 256 levels, so the case with 257 is the first depth that must be refused. The
    // cases with 200000 show that the refusal comes before the stack runs out.
    const QString tooDeep = "The xml file [ ./masterdependency.xml] has error. The error message is = "
                            "prerequisite lists nested deeper than 256 levels.";
    const struct {
        const char *fixture;
        QByteArray content; // written instead of the fixture when set
        QString thrown;
    } cases[] = {
        {"malformed_component.xml", {}, "The xml file [ ./masterdependency.xml] has error. The error message is = "
                                        "Opening and ending tag mismatch."},
        {"second_architecture.xml", {},
         "ERROR in reading prerequisite_list xml tag(proc_type) from MasterDepedency File\n"},
        {"deep prerequisite_list", deeplyNested("prerequisite_list", 200000), tooDeep},
        {"deep device_prerequisite_list", deeplyNested("device_prerequisite_list", 200000), tooDeep},
        {"257 levels", deeplyNested("prerequisite_list", 257), tooDeep},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fixture);
        // Each case gets its own folders, so a log from an earlier child cannot satisfy the
        // checks; they are removed when the pass ends.
        QTemporaryDir tmp;
        const QString workDir = tmp.path() + "/work";
        const QString tmpDir = tmp.path() + "/fwr";
        ASSERT_TRUE(QDir().mkpath(workDir));
        ASSERT_TRUE(QDir().mkpath(tmpDir));
        // For generated content the fixture field names no file and serves only as the label in
        // the trace.
        if (c.content.isEmpty())
            ASSERT_TRUE(QFile::copy(mdtest::fixture(c.fixture), workDir + "/masterdependency.xml"));
        else
            ASSERT_TRUE(fwrtest::writeFile(workDir + "/masterdependency.xml", c.content));
        // A well-formed second file, so that its absence from the log proves that the process
        // stopped at the first one.
        ASSERT_TRUE(QFile::copy(mdtest::fixture("store_extra_b.xml"), workDir + "/masterdependency_z.xml"));

        // applicationFilePath needs an application object, and the path it gives is this test
        // program, started again with a filter that selects only the child test.
        fwrtest::ensureApp();
        const auto r = fwrtest::runProcess(
            QCoreApplication::applicationFilePath(),
            {"--gtest_filter=MasterDependenciesExit.Child"},
            {QString(kChildWorkDir) + "=" + workDir, QString(kChildTmpDir) + "=" + tmpDir});
        ASSERT_TRUE(r.finished);
        // The exact status tells the intended exit from a crash, such as one caused by stack
        // overflow.
        EXPECT_EQ(r.exitCode, CMasterDependencies::kParseFailureExitStatus) << r.out.constData();
        EXPECT_FALSE(r.out.contains("returned"));
        EXPECT_TRUE(QString::fromLocal8Bit(r.err).contains(c.thrown)) << r.err.constData();

        // Read after the child has ended, so the entries count only if they reached the disk
        // before the exit.
        const QString log = QString::fromUtf8(fwrtest::readFile(tmpDir + "/dependency.log"));
        EXPECT_TRUE(log.contains("Not a valid master dependency file ./masterdependency.xml")) << log.toStdString();
        // One of the expected messages ends in a line break; it is matched in full in the error
        // output but without the break in the log.
        EXPECT_TRUE(log.contains("The error message thrown is " + c.thrown.trimmed())) << log.toStdString();
        // No later file is read.
        EXPECT_FALSE(log.contains("Populating master dependency structure for the masterdependency_z.xml"));
        // Unlike a missing file, a malformed component gets no finishing line, because the process
        // ends before it would be written.
        EXPECT_FALSE(log.contains("Finished processing file ./masterdependency.xml"));
    }
}
