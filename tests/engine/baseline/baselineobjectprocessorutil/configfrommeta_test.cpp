/*
 * Fills the manifest and translation hashes of the utility object by hand and checks the
 * configuration record that buildComponentConfigTable makes from them. A test first calls addEntry
 * and addChineseConfig, then build, which hands back the record and sets two flags through
 * references. The hashes are keyed by bare file name while build passes a full path, so the lookup
 * rests on the name part of that path. One test follows a component with rows from both sources,
 * the other the entries that give no record or Chinese rows only.
 */
#include <gtest/gtest.h>

#include "readers_testenv.h"

// Configuration records of configurable components from the manifest's
// product entries and the Chinese translation map.

namespace {

// The spaces in " ja " must be trimmed for the row to read "ja", and the second "en" configuration
// must give no row. These three configurations therefore make two rows, and the Chinese map adds
// the third.
const char kEntry[] =
    "<product_version><component_config>"
    "<configuration lang=\"en\"><param name=\"speed\" default=\"\"><value></value></param>"
    "</configuration>"
    "<configuration lang=\" ja \"><param name=\"speed\" default=\"1\"><value>1</value></param>"
    "</configuration>"
    "<configuration lang=\"en\"><param name=\"second\"/></configuration>"
    "</component_config></product_version>";

class ConfigFromMeta : public readertest::ReaderTest
{
protected:
    void SetUp() override
    {
        readertest::ReaderTest::SetUp();
        SBaseLineParams p = readerParams();
        // Has to be set before the utility object is built, since the parameters are passed to its
        // constructor. It returns as the first part of each row's baseline_id, "7/BL1".
        p.locationId = QStringLiteral("7");
        m_util.reset(new CBaseLineObjectProcessorUtil(p));
    }
    void addEntry(const QString &fileName, const QString &xml)
    {
        // The XML is stored as unparsed UTF-8 bytes, and the record's second member stays empty.
        m_util->m_componentMetaHash.insert(fileName, SManifestRecord{xml.toUtf8(), {}});
    }
    void addChineseConfig(const QString &fileName, const QString &xml)
    {
        SCompTranslationInfo info;
        bool ok = false;
        // Only the component_config subtree goes into the map, so the XML given needs an outer
        // element such as <p> around it.
        info.componentConfig = tree(xml)->getHSharedPtr(QStringLiteral("component_config"), &ok);
        m_util->m_compTranslationHash.insert(fileName, info);
    }
    HSharedPtr build(const QString &fileName, bool &hasConfigTag, bool &hasEnglish)
    {
        return m_util->buildComponentConfigTable(QStringLiteral("/bundle/") + fileName,
                                                 QStringLiteral("Tool"), QStringLiteral("1.2"),
                                                 hasConfigTag, hasEnglish);
    }
};

TEST_F(ConfigFromMeta, EnglishJapaneseAndChineseGiveThreeRows)
{
    addEntry(QStringLiteral("cp1.exe"), QLatin1String(kEntry));
    addChineseConfig(QStringLiteral("cp1.exe"),
                     QStringLiteral("<p><component_config><configuration lang=\"cn\">"
                                    "<param name=\"speed\"/></configuration></component_config></p>"));
    bool hasConfigTag = false;
    bool hasEnglish = false;
    const HSharedPtr record = build(QStringLiteral("cp1.exe"), hasConfigTag, hasEnglish);
    ASSERT_TRUE(record);
    EXPECT_TRUE(hasConfigTag);
    EXPECT_TRUE(hasEnglish);
    // The id is the file name without its extension: "cp1.exe" gives "cp1".
    EXPECT_EQ(text(record, QStringLiteral("component_id")), QStringLiteral("cp1"));
    EXPECT_EQ(text(record, QStringLiteral("package_name")), QStringLiteral("Tool"));

    const HIntentList rows = children(record, QStringLiteral("config_info_list"));
    ASSERT_EQ(rows.size(), 3);
    // Manifest rows come first, in document order, and the row from the Chinese map follows them.
    const QStringList languages{QStringLiteral("en"), QStringLiteral("ja"), QStringLiteral("cn")};
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(text(rows.at(i), QStringLiteral("config_lang")), languages.at(i));
        EXPECT_EQ(text(rows.at(i), QStringLiteral("node_id")), QStringLiteral("GENERIC"));
        EXPECT_EQ(text(rows.at(i), QStringLiteral("baseline_id")), QStringLiteral("7/BL1"));
        EXPECT_EQ(text(rows.at(i), QStringLiteral("component_file_name")), QStringLiteral("cp1.exe"));
        EXPECT_EQ(text(rows.at(i), QStringLiteral("config_file_name")), QString());
        EXPECT_FALSE(flag(rows.at(i), QStringLiteral("is_configured")));
    }
    // The first "en" configuration wins, with its empty default and value
    // kept as members.
    const HSharedPtr english = CHIntent::fromJson(text(rows.at(0), QStringLiteral("config_file_data")));
    // config_file_data holds the configuration as JSON text, in which an XML attribute becomes a
    // member with the suffix "__attr": name="speed" is read back as name__attr.
    ASSERT_TRUE(english);
    // hasEnglish only serves as the required status argument here; its result from build was
    // checked above.
    const HSharedPtr param = english->getHSharedPtr(QStringLiteral("param"), &hasEnglish);
    ASSERT_TRUE(param);
    EXPECT_EQ(text(param, QStringLiteral("name__attr")), QStringLiteral("speed"));
    EXPECT_TRUE(param->hasMember(QStringLiteral("default__attr")));
    EXPECT_TRUE(param->hasMember(QStringLiteral("value")));
}

TEST_F(ConfigFromMeta, EntriesWithoutConfigurations)
{
    // Starts as true, so that a build which cleared the flag for an unknown file would be noticed.
    bool hasConfigTag = true;
    bool hasEnglish = false;
    // No entry at all: nothing is touched.
    EXPECT_FALSE(build(QStringLiteral("none.exe"), hasConfigTag, hasEnglish));
    EXPECT_TRUE(hasConfigTag);

    addEntry(QStringLiteral("plain.exe"), QStringLiteral("<product_version><name>x</name></product_version>"));
    EXPECT_FALSE(build(QStringLiteral("plain.exe"), hasConfigTag, hasEnglish));
    EXPECT_FALSE(hasConfigTag);

    // component_config without configurations: only the Chinese rows; "EN"
    // is no English configuration.
    addEntry(QStringLiteral("cn.exe"),
             QStringLiteral("<product_version><component_config type=\"x\"/></product_version>"));
    addChineseConfig(QStringLiteral("cn.exe"),
                     QStringLiteral("<p><component_config><configuration lang=\"EN\"><a b=\"1\"/>"
                                    "</configuration></component_config></p>"));
    const HSharedPtr record = build(QStringLiteral("cn.exe"), hasConfigTag, hasEnglish);
    ASSERT_TRUE(record);
    // The flag was false after plain.exe, so a component_config element with nothing but an
    // attribute is enough to set it.
    EXPECT_TRUE(hasConfigTag);
    EXPECT_FALSE(hasEnglish);
    const HIntentList rows = children(record, QStringLiteral("config_info_list"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(text(rows.first(), QStringLiteral("config_lang")), QStringLiteral("EN"));

    // A component_config that is text only: not configurable.
    addEntry(QStringLiteral("text.exe"),
             QStringLiteral("<product_version><component_config>no</component_config><n>1</n>"
                            "</product_version>"));
    EXPECT_FALSE(build(QStringLiteral("text.exe"), hasConfigTag, hasEnglish));
    // The flag is true although no record came back, so a caller has to look at the record and not
    // at the flag alone.
    EXPECT_TRUE(hasConfigTag);
    EXPECT_TRUE(hasEntry(baselineLog(), "INFO", QStringLiteral("This is a non-configurable component.")));
}

} // namespace
