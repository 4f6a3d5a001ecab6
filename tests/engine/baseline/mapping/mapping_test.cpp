#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "engine/baseline/mapping/mapping.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "support/templogger.h"
#include "support/testutil.h"

namespace {

// A synchronous logger on a temporary main log, with debug entries on.
class MappingTest : public fwrtest::LoggedTest
{
protected:
    void SetUp() override { delete CMapping::mpProcessor; }
    void TearDown() override { delete CMapping::mpProcessor; }
};

} // namespace

TEST_F(MappingTest, OneInstance)
{
    CMapping *first = CMapping::getInstance();
    EXPECT_EQ(CMapping::getInstance(), first);
    EXPECT_TRUE(first->firmwareIdSystemMap.isEmpty());
    EXPECT_TRUE(first->systemEffectiveDateMap.isEmpty());
    delete first;
    EXPECT_EQ(CMapping::mpProcessor, nullptr);
}

TEST_F(MappingTest, SystemsFillBothMaps)
{
    CMapping *m = CMapping::getInstance();
    m->addSystem("  Alpha  ", "P70", "2020-01-01");
    m->addSystem("Beta", "P70", "");
    m->addSystem("Alpha", "P71", "2021-06-30");
    m->addSystem("Gamma", "", "2022-01-01");
    m->addSystem("   ", "P72", "2022-01-01");

    EXPECT_EQ(m->firmwareIdSystemMap.value("P70"), QStringList({"Alpha", "Beta"}));
    EXPECT_EQ(m->firmwareIdSystemMap.value("P71"), QStringList({"Alpha"}));
    EXPECT_EQ(m->firmwareIdSystemMap.size(), 2);
    EXPECT_EQ(m->systemEffectiveDateMap.value("Alpha"), "2021-06-30");
    EXPECT_EQ(m->systemEffectiveDateMap.size(), 1);

    const QString text = log();
    EXPECT_TRUE(text.contains("Alpha server has effective date 2020-01-01"));
    EXPECT_TRUE(text.contains("Beta server has empty effective date"));
    EXPECT_TRUE(text.contains("Gamma server has empty firmware ID"));
    EXPECT_FALSE(text.contains("Gamma server has effective date"));
    EXPECT_TRUE(text.contains("mapping.xml file has an empty server name"));
}
