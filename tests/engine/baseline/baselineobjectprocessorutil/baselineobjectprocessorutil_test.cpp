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

    HSharedPtr meta(CHIntent::createObject("product", true));
    util.m_componentMetaHash.insert("cp1.exe", meta);
    EXPECT_EQ(util.getComponentIntent("cp1.exe"), meta);
    EXPECT_FALSE(util.getComponentIntent("CP1.EXE"));   // exact key
    EXPECT_EQ(util.m_componentMetaHash.size(), 1);

    EXPECT_FALSE(util.isComponentToBeSkipped(""));
    EXPECT_FALSE(util.isComponentToBeSkipped("zeph-qlgc-utils.deb"));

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
