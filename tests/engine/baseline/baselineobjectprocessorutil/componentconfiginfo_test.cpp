// Configuration info of components: the stored servers and configuration
// info of a component found stored, and the building of configuration
// records, against a temporary database.

#include <gtest/gtest.h>

#include "support/readerfixture.h"

namespace {

using fwrtest::ReaderTest;

const QString kExists = QStringLiteral("comp1 component config info for LOC1, BL1 already exists "
                                       "in database");

class ComponentConfigInfo : public ReaderTest
{
protected:
    static void storeComponent(const QString &file, bool configRequired)
    {
        auto c = component(file);
        c->setStringList("servers", {"Srv A", "Srv B"});
        c->setBool("config_required", configRequired);
        ASSERT_NE(c->save(-1, QString()), 0);
    }
    static void storeInfoRow(const QString &componentId, const QString &lang,
                             const QString &node, const QString &baselineKey)
    {
        std::unique_ptr<CHIntent> row(
            CHIntent::createObject("CComponentConfigInfoTable", false));
        row->setString("component_id", componentId);
        row->setString("config_lang", lang);
        row->setString("node_id", node);
        row->setString("baseline_id", baselineKey);
        ASSERT_NE(row->save(-1, QString()), 0);
    }
};

} // namespace

// Servers come back from the stored row; the configuration info is looked up
// only for a component that requires configuration, and only the row of this
// baseline in "en" for the node "GENERIC" counts.
TEST_F(ComponentConfigInfo, StoredServersAndConfigInfo)
{
    CBaseLineObjectProcessorUtil util(params());

    QStringList servers{"kept"};
    util.populateConfigInfoForComponent("missing.exe", servers);
    EXPECT_EQ(servers, QStringList({"kept"}));

    storeComponent("comp1.exe", false);
    storeInfoRow("comp1", "en", "GENERIC", "LOC1/BL1");
    util.populateConfigInfoForComponent("comp1.exe", servers);
    EXPECT_EQ(servers, QStringList({"Srv A", "Srv B"}));
    EXPECT_FALSE(utilLog().contains("component config info for"));

    CHIntent::deleteAll("CComponent");
    CHIntent::deleteAll("CComponentConfigInfoTable");
    storeComponent("comp1.exe", true);
    struct Case
    {
        const char *lang;
        const char *node;
        const char *key;
    };
    // Rows that do not count: another baseline key, language or node.
    const QList<Case> others = {{"en", "GENERIC", "LOC1/BL2"},
                                {"en", "GENERIC", "LOC2/BL1"},
                                {"ja", "GENERIC", "LOC1/BL1"},
                                {"en", "NODE7", "LOC1/BL1"}};
    for (const Case &c : others)
        storeInfoRow("comp1", c.lang, c.node, c.key);
    auto stored = component("comp1.exe");
    EXPECT_FALSE(util.componentConfigInfoExists(stored.get()));
    util.populateConfigInfoForComponent("comp1.exe", servers);
    EXPECT_FALSE(utilLog().contains("component config info for"));

    storeInfoRow("comp1", "en", "GENERIC", "LOC1/BL1");
    servers.clear();
    util.populateConfigInfoForComponent("comp1.exe", servers);
    EXPECT_EQ(servers, QStringList({"Srv A", "Srv B"}));
    EXPECT_EQ(utilLog().count(kExists), 1);
    EXPECT_TRUE(util.componentConfigInfoExists(stored.get()));
    EXPECT_EQ(utilLog().count(kExists), 2);
}

// One child per language that has its data text, each with the shared
// values and its own language, file name and data; saved as new rows.
TEST_F(ComponentConfigInfo, BuildsConfigRecords)
{
    SComponentConfigFiles files;
    files.baselineId = "LOC1/BL1";
    files.nodeId = "GENERIC";
    files.componentFileName = "comp1.exe";
    files.componentId = "comp1";
    files.languages = QStringList{"en", "ja"};
    files.fileNames = QStringList{"a.cfg"};
    files.fileData = QStringList{"<en/>", "<ja/>", "<surplus/>"};
    files.isConfigured = true;

    const HSharedPtr table =
        CBaseLineObjectProcessorUtil::createComponentConfigRecord("comp1", "pkg", "1.2");
    ASSERT_TRUE(table);
    EXPECT_EQ(text(table, "package_name"), "pkg");
    EXPECT_EQ(text(table, "component_version"), "1.2");
    EXPECT_EQ(CBaseLineObjectProcessorUtil::populateComponentConfigInfo(files, table.data()),
              table.data());

    const HIntentList rows = children(*table, "config_info_list");
    ASSERT_EQ(rows.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(text(rows[i], "baseline_id"), "LOC1/BL1");
        EXPECT_EQ(text(rows[i], "node_id"), "GENERIC");
        EXPECT_EQ(text(rows[i], "component_file_name"), "comp1.exe");
        EXPECT_EQ(text(rows[i], "component_id"), "comp1");
        EXPECT_TRUE(flag(rows[i], "is_configured"));
        EXPECT_EQ(text(rows[i], "config_lang"), files.languages[i]);
        EXPECT_EQ(text(rows[i], "config_file_data"), files.fileData[i]);
    }
    EXPECT_EQ(text(rows[0], "config_file_name"), "a.cfg");
    EXPECT_EQ(text(rows[1], "config_file_name"), "");

    ASSERT_NE(table->save(-1, QString()), 0);
    EXPECT_EQ(rowCount("CComponentConfigInfoTable"), 2);

    files.languages.clear();
    const HSharedPtr empty =
        CBaseLineObjectProcessorUtil::createComponentConfigRecord("comp2", "", "");
    CBaseLineObjectProcessorUtil::populateComponentConfigInfo(files, empty.data());
    EXPECT_TRUE(children(*empty, "config_info_list").isEmpty());
}
