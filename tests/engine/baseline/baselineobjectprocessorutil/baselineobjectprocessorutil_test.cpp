/*
 * Checks the state a new CBaseLineObjectProcessorUtil starts with, and how it turns kept manifest
 * records into intent trees. Records go straight into its public hashes, getComponentIntent parses
 * them on demand, and clearCachedMaps empties the hashes at the end.
 */
#include <gtest/gtest.h>

#include "support/utilfixture.h"

namespace {

using fwrtest::UtilTest;

class ProcessorUtil : public UtilTest
{
};

TEST_F(ProcessorUtil, StartsEmptyWithItsLogInTheEngineTempDirectory)
{
    SBaseLineParams p = params();
    // The working location is moved away from the temp folder's fwr/baseline, so a log path
    // derived from it would fail the check below.
    p.workingLocation = tmpPath("elsewhere");
    CBaseLineObjectProcessorUtil util(p);
    EXPECT_EQ(util.parent(), nullptr);
    EXPECT_EQ(util.m_logFile, tmpPath("fwr/baseline/baseline_app.log"));
    EXPECT_EQ(util.m_params.baselineId, "BL1");
    EXPECT_EQ(util.mp_firmwareIdSystemMap, nullptr);
    EXPECT_EQ(util.mp_systemMap, nullptr);
    EXPECT_FALSE(util.m_abortRequested);
    EXPECT_EQ(util.m_baselineSize, 0);
    EXPECT_FALSE(util.baselineData());

    CBaseLineObjectProcessorUtil empty;
    EXPECT_TRUE(empty.m_params.baselineId.isEmpty());
    EXPECT_TRUE(empty.m_logFile.endsWith("/baseline/baseline_app.log"));
}

TEST_F(ProcessorUtil, ComponentIntentsAndSkippedComponents)
{
    CBaseLineObjectProcessorUtil util(params());
    EXPECT_FALSE(util.getComponentIntent("cp1.exe"));
    EXPECT_TRUE(util.m_componentMetaHash.isEmpty());

    // Records are kept as text; each use parses a tree of its own.
    const QByteArray product = "<product><product_version><id product=\"P1\"/></product_version></product>";
    // The second member is the path of elements below the root: {"product_version"} starts under
    // <product>, so the returned tree has "id" as a direct child.
    util.m_componentMetaHash.insert("cp1.exe", SManifestRecord{product, {"product_version"}});
    const HSharedPtr meta = util.getComponentIntent("cp1.exe");
    ASSERT_TRUE(meta);
    bool ok = false;
    const HSharedPtr id = meta->getHSharedPtr("id", &ok);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->getString("product__attr", &ok), "P1");
    // Handles are compared here, not contents: a second call for the same key hands out another
    // tree, so changing one leaves the other as it was.
    EXPECT_NE(util.getComponentIntent("cp1.exe"), meta);
    EXPECT_FALSE(util.getComponentIntent("CP1.EXE"));   // exact key
    EXPECT_EQ(util.m_componentMetaHash.size(), 1);
    // A missing element on the path, or no text at all, gives no tree.
    util.m_componentMetaHash.insert("cp2.exe", SManifestRecord{product, {"product_version", "files"}});
    util.m_componentMetaHash.insert("cp3.exe", SManifestRecord{});
    EXPECT_FALSE(util.getComponentIntent("cp2.exe"));
    EXPECT_FALSE(util.getComponentIntent("cp3.exe"));

    EXPECT_FALSE(util.isComponentToBeSkipped(""));
    EXPECT_FALSE(util.isComponentToBeSkipped("zeph-qlgc-utils.deb"));

    // Each hash holds at least one entry before the call, since an empty one would pass the checks
    // without being cleared.
    util.m_compTranslationHash.insert("cp1.exe", SCompTranslationInfo{});
    util.m_compRevTranslationHash.insert("p:1", {SCompRevTranslationInfo{}});
    util.m_revisionHistoryHash.insert("p:1", meta);
    util.clearCachedMaps();
    EXPECT_TRUE(util.m_componentMetaHash.isEmpty());
    EXPECT_TRUE(util.m_compTranslationHash.isEmpty());
    EXPECT_TRUE(util.m_compRevTranslationHash.isEmpty());
    EXPECT_TRUE(util.m_revisionHistoryHash.isEmpty());
}

} // namespace
