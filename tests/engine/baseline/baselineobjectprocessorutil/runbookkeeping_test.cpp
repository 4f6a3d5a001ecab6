/*
 * These tests check the per-run bookkeeping of CBaseLineObjectProcessorUtil: abort
 * acknowledgement, status, size and enclosure updates, cross-reference lookup and the signature
 * lists. Most tests store a baseline row first, build a utility whose params() name the same
 * bundle and location, call it, and then read the rows back from the database. The bundle and
 * location ids are thus the link between the fixture's rows and the utility under test. The run's
 * log serves as second evidence where a row alone cannot show how often, or whether, something was
 * written.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "blproc/baseline_rows.h"
#include "support/testutil.h"
#include "support/utilfixture.h"

namespace {

using fwrtest::UtilTest;

// The helpers default to bundle BL1 at LOC1, the pair that params() gives when called without
// arguments. Those holding ASSERT macros must return void, and a failed ASSERT there leaves only
// the helper, not the test that called it.
class RunBookkeeping : public UtilTest
{
protected:
    // A baseline row with a status and the run's CStatus row.
    static void saveRun(const QString &status, const QString &bundleId = "BL1",
                        const QString &locationId = "LOC1")
    {
        fwrtest::BaselineRow row;
        row.bundleId = bundleId;
        row.locationId = locationId;
        ASSERT_TRUE(fwrtest::saveBaselineRow(row));
        setBaselineStatus(status, bundleId, locationId);
        // The CStatus row is keyed by location first and bundle second, such as "LOC1/BL1", the
        // reverse of the helper's argument order.
        ASSERT_TRUE(fwrtest::saveStatusRow(locationId + "/" + bundleId, "running"));
        HSharedPtr st = statusRow(locationId + "/" + bundleId);
        // The description gets a known text so that a test can show that acknowledging an abort
        // changes command_status and leaves this member as it was.
        st->setString("status_description", "described");
        ASSERT_TRUE(st->update(true));
    }
    static void setBaselineStatus(const QString &status, const QString &bundleId = "BL1",
                                  const QString &locationId = "LOC1")
    {
        HSharedPtr row = fwrtest::baselineRow(bundleId, locationId);
        ASSERT_TRUE(row);
        row->setString("status", status);
        ASSERT_TRUE(row->update(true));
    }
    static HSharedPtr statusRow(const QString &objectId = "LOC1/BL1")
    {
        bool ok = false;
        return CHIntent::findOne("CStatus", &ok, "object_id", objectId);
    }
    static QString baselineText(const char *member, const QString &bundleId = "BL1",
                                const QString &locationId = "LOC1")
    {
        return fwrtest::text(fwrtest::baselineRow(bundleId, locationId), member);
    }
    static QString statusText(const char *member, const QString &objectId = "LOC1/BL1")
    {
        return fwrtest::text(statusRow(objectId), member);
    }
    static QStringList baselineList(const char *member)
    {
        bool ok = false;
        return fwrtest::baselineRow()->getStringList(member, &ok);
    }
    // Counts the exact log message written when an abort is acknowledged. Because the bundle id is
    // part of the pattern, tests with several baselines can count each one separately.
    int acknowledgements(const QString &bundleId = "BL1") const
    {
        return utilLog().count(
            QString("Update to baseline data Table for baseline id = %1 passed for status abort_completed\n")
                .arg(bundleId));
    }
};

TEST_F(RunBookkeeping, AbortInAnyCaseIsAcknowledgedOnce)
{
    // The odd case is deliberate: the stored status has to be recognised as an abort whatever its
    // case, while the value written back is the plain lower-case "abort_completed".
    saveRun("Abort_In_PROGRESS");
    CBaseLineObjectProcessorUtil util(params());
    EXPECT_TRUE(util.checkAbort());
    EXPECT_EQ(baselineText("status"), "abort_completed");
    EXPECT_EQ(statusText("command_status"), "abort_completed");
    EXPECT_EQ(statusText("status_description"), "described");

    // The second call answers from the flag and writes nothing.
    setBaselineStatus("abort_in_progress");
    // Both rows are set to values that a second acknowledgement would overwrite, so a repeated
    // write shows up in the rows as well as in the log count.
    HSharedPtr st = statusRow();
    st->setString("command_status", "changed by the engine");
    ASSERT_TRUE(st->update(true));
    EXPECT_TRUE(util.checkAbort());
    EXPECT_EQ(baselineText("status"), "abort_in_progress");
    EXPECT_EQ(statusText("command_status"), "changed by the engine");
    EXPECT_EQ(acknowledgements(), 1);
}

TEST_F(RunBookkeeping, TwoThreadsSeeingTheAbortTogetherAcknowledgeItOnce)
{
    for (int round = 0; round < 10; ++round) {
        // A new id and a new utility in each round give a flag that is not yet set and a log count
        // that starts at zero.
        const QString id = QString("BL_T%1").arg(round);
        saveRun("abort_in_progress", id);
        CBaseLineObjectProcessorUtil util(params("remote_only", id));
        std::atomic<int> ready{0};
        std::atomic<int> answeredTrue{0};
        auto run = [&] {
            ++ready;
            // Each thread reports itself and spins until both have arrived, so the two
            // checkAbort() calls start as close together as possible. Without this the first
            // thread could finish before the second begins, and the race would go untested.
            while (ready.load() < 2) {
            }
            if (util.checkAbort())
                ++answeredTrue;
        };
        std::thread a(run);
        std::thread b(run);
        a.join();
        b.join();
        // Both callers must be told of the abort, including the one that did not write the
        // acknowledgement; otherwise one thread would carry on with an aborted run.
        EXPECT_EQ(answeredTrue.load(), 2) << round;
        EXPECT_EQ(acknowledgements(id), 1) << round;
        EXPECT_EQ(baselineText("status", id), "abort_completed");
        EXPECT_EQ(statusText("command_status", "LOC1/" + id), "abort_completed");
    }
}

TEST_F(RunBookkeeping, OtherStatusesAndMissingRows)
{
    saveRun("inventory_in_progress");
    CBaseLineObjectProcessorUtil util(params());
    // A status other than an abort must leave both rows alone: the baseline keeps its status and
    // command_status stays "running".
    EXPECT_FALSE(util.checkAbort());
    EXPECT_FALSE(util.isAbortCompleted());
    EXPECT_EQ(baselineText("status"), "inventory_in_progress");
    EXPECT_EQ(statusText("command_status"), "running");
    EXPECT_TRUE(util.baselineData());

    setBaselineStatus("ABORT_Completed");
    // The same utility answered false a few lines earlier, so the answer follows the stored status
    // and an earlier "no" is not kept. Case is ignored here too.
    EXPECT_TRUE(util.isAbortCompleted());

    // No baseline row for this location.
    CBaseLineObjectProcessorUtil none(params("remote_only", "BL1", "LOC9"));
    EXPECT_FALSE(none.checkAbort());
    EXPECT_FALSE(none.isAbortCompleted());
    EXPECT_FALSE(none.baselineData());
    // The three updates return nothing, so the checks below look at their effects: no update
    // message in the log, and the BL1 row at LOC1 unchanged. A lookup by bundle id alone would
    // have hit that row.
    none.updateBaselineDataStatus("inventory_completed");
    none.updateEnclosureFlag();
    none.updateInvalidSignatureList("x", false);
    EXPECT_FALSE(utilLog().contains("Update to baseline data Table"));
    EXPECT_EQ(baselineText("status"), "ABORT_Completed");
}

TEST_F(RunBookkeeping, StatusUpdatesAreLogged)
{
    saveRun("inventory_in_progress");
    CBaseLineObjectProcessorUtil util(params());
    util.updateBaselineDataStatus("inventory_completed");
    EXPECT_EQ(baselineText("status"), "inventory_completed");
    // This is the same message form that acknowledgements() counts, here with the status passed by
    // the caller.
    EXPECT_TRUE(utilLog().contains(
        "Update to baseline data Table for baseline id = BL1 passed for status inventory_completed"));
}

TEST_F(RunBookkeeping, BaselineSizeCountsPlainNamesOfExistingFiles)
{
    saveRun("inventory_in_progress");
    const QString bundle = tmpPath("bundle");
    ASSERT_TRUE(fwrtest::writeFile(bundle + "/a.rpm", QByteArray(10, 'a')));
    ASSERT_TRUE(fwrtest::writeFile(bundle + "/cp1.exe", QByteArray(5, 'b')));
    // A file outside the bundle folder, reachable through "..".
    ASSERT_TRUE(fwrtest::writeFile(tmpPath("outside.rpm"), QByteArray(1000, 'c')));
    // A folder with a package-like name exists on disk but is not a file, so it must add nothing
    // to the size.
    ASSERT_TRUE(QDir().mkpath(bundle + "/folder.rpm"));

    SBaseLineParams p = params();
    p.bundleLocation = bundle;
    // Only a.rpm (10 bytes) and cp1.exe (5 bytes) count, which gives 15. The missing file, the
    // empty name and the folder add nothing, and following "../outside.rpm" would have made it
    // 1015.
    p.componentList = QStringList{"a.rpm", "missing.deb", "../outside.rpm", "", "folder.rpm", "cp1.exe"};
    CBaseLineObjectProcessorUtil util(p);
    util.updateBaselineSize();
    bool ok = false;
    EXPECT_EQ(fwrtest::baselineRow()->getInt("baseline_size", &ok), 15);
    // The total is kept in the utility as well as in the row, and the two must agree.
    EXPECT_EQ(util.m_baselineSize, 15);
    EXPECT_TRUE(utilLog().contains("Component name [../outside.rpm] is not a plain file name"));
}

TEST_F(RunBookkeeping, PlainFileNames)
{
    // Two dots inside a name are allowed, as in "a..b.rpm". Refused are the empty name, names that
    // are just "." or "..", and names with a slash, whether relative or absolute.
    const struct { const char *name; bool plain; } cases[] = {
        {"cp1.exe", true}, {"a..b.rpm", true}, {"..", false}, {".", false},
        {"", false},       {"../x.rpm", false}, {"sub/x.rpm", false}, {"/etc/passwd", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CBaseLineObjectProcessorUtil::isPlainFileName(c.name), c.plain) << c.name;
}

TEST_F(RunBookkeeping, EnclosureFlagComesFromThisRunsEnclosureKeys)
{
    // Ids holding braces, quotes and a percent sign reach the condition only
    // as quoted values.
    const QString bundleId = "B{1}'\"x AND", locationId = "L}\"2%";
    saveRun("inventory_in_progress", bundleId, locationId);
    // A second baseline at the same location makes sure that the location id alone does not decide
    // which components or which row are used.
    saveRun("inventory_in_progress", "OTHER", locationId);
    CBaseLineObjectProcessorUtil util(params("remote_only", bundleId, locationId));
    CBaseLineObjectProcessorUtil other(params("remote_only", "OTHER", locationId));

    // Stores the component directly instead of through savetodb(), so no cross reference comes
    // with it. Each case below then adds the one it needs, or one that deliberately does not
    // match.
    auto saveWithKey = [](const QString &fileName, const QString &componentId, const QString &path) {
        auto c = component(fileName);
        c->setString("component_id", componentId);
        addChild(*c, "component_sw_key", "CSWKey",
                 {{"sw_key_name", "k"}, {"sw_key_expected_path", path}});
        ASSERT_GT(c->save(-1, QString()), 0);
    };
    // Cross-referenced under another component_id: does not count.
    saveWithKey("enc1.rpm", "enc1-renamed", "firmware:enclosure:x");
    util.updateXRefSigFileLocation("enc1", "SIGFILE_NOTNEEDED");
    // Of another baseline: does not count here.
    saveWithKey("enc2.rpm", "enc2", "Firmware:Enclosure");
    other.updateXRefSigFileLocation("enc2", "SIGFILE_NOTNEEDED");
    // Of this baseline, but no enclosure key.
    saveWithKey("nic.rpm", "nic", "firmware:nic");
    util.updateXRefSigFileLocation("nic", "SIGFILE_NOTNEEDED");

    // Each of the three components stored so far fails exactly one condition: matching
    // component_id, same baseline, enclosure key. The flag must therefore stay "false".
    util.updateEnclosureFlag();
    EXPECT_EQ(baselineText("includes_corrada_encl", bundleId, locationId), "false");

    // This one meets all conditions. Its key is in upper case and has a further part after
    // "ENCLOSURE", so the match ignores case and accepts a longer path.
    saveWithKey("enc3.rpm", "enc3", "FIRMWARE:ENCLOSURE:oa");
    util.updateXRefSigFileLocation("enc3", "SIGFILE_NOTNEEDED");
    util.updateEnclosureFlag();
    EXPECT_EQ(baselineText("includes_corrada_encl", bundleId, locationId), "true");
    // OTHER does have an enclosure component, enc2, but updateEnclosureFlag() was never called for
    // it. Its "false" shows that the call above wrote only its own baseline's row.
    EXPECT_EQ(baselineText("includes_corrada_encl", "OTHER", locationId), "false");
}

TEST_F(RunBookkeeping, ComponentInCrossReferenceByNameWithoutExtension)
{
    CBaseLineObjectProcessorUtil util(params());
    util.updateXRefSigFileLocation("cp0001", "SIGFILE_NOTNEEDED");
    // The reference is stored under "cp0001", so the file name loses its extension before the
    // lookup and a name without one is taken as it is. BL2 has no such reference and gets false.
    EXPECT_TRUE(util.isComponentInXRef("cp0001.exe"));
    EXPECT_TRUE(util.isComponentInXRef("cp0001"));
    EXPECT_FALSE(util.isComponentInXRef("cp0002.exe"));
    EXPECT_FALSE(CBaseLineObjectProcessorUtil(params("remote_only", "BL2")).isComponentInXRef("cp0001.exe"));
}

TEST_F(RunBookkeeping, SignatureLists)
{
    fwrtest::BaselineRow row;
    row.compList = QStringList{"a.rpm", "b.rpm", "a.rpm"};
    ASSERT_TRUE(fwrtest::saveBaselineRow(row));
    CBaseLineObjectProcessorUtil util(params());
    bool ok = false;

    // With false the file goes on the invalid list once, however often it is reported, and every
    // copy leaves comp_list: {a, b, a} becomes {b}, and the component total follows to 1.
    util.updateInvalidSignatureList("a.rpm", false);
    util.updateInvalidSignatureList("a.rpm", false);
    EXPECT_EQ(baselineList("invalid_signature_list"), QStringList{"a.rpm"});
    EXPECT_EQ(baselineList("comp_list"), QStringList{"b.rpm"});
    EXPECT_EQ(fwrtest::baselineRow()->getInt("total_no_of_component", &ok), 1);

    // With true the file moves back. It is appended at the end and only once, so comp_list becomes
    // {b, a} with a total of 2, not the original three entries.
    util.updateInvalidSignatureList("a.rpm", true);
    EXPECT_EQ(baselineList("invalid_signature_list"), QStringList());
    EXPECT_EQ(baselineList("comp_list"), (QStringList{"b.rpm", "a.rpm"}));
    EXPECT_EQ(fwrtest::baselineRow()->getInt("total_no_of_component", &ok), 2);
    util.updateInvalidSignatureList("b.rpm", true);   // not listed as invalid: nothing moves
    EXPECT_EQ(baselineList("comp_list"), (QStringList{"b.rpm", "a.rpm"}));

    // The missing-signature list works the same way, without repeats and in the order first
    // reported, but here comp_list is not checked.
    util.updateMissingSigfileList("x.rpm", false);
    util.updateMissingSigfileList("y.rpm", false);
    util.updateMissingSigfileList("x.rpm", false);
    EXPECT_EQ(baselineList("missing_sigfile_list"), (QStringList{"x.rpm", "y.rpm"}));
    util.updateMissingSigfileList("X.rpm", true);   // case counts
    util.updateMissingSigfileList("x.rpm", true);
    EXPECT_EQ(baselineList("missing_sigfile_list"), QStringList{"y.rpm"});
    // All the updates above must have rewritten the one baseline row and not added others.
    EXPECT_EQ(rowCount("CBaseLineData"), 1);
}

} // namespace
