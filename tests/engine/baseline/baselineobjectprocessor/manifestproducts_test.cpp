#include <gtest/gtest.h>

#include "processor_testenv.h"

// The manifest's product description: which product describes each file of
// the baseline, the versions the products give, and the component rows saved
// from those descriptions.

namespace {

// Two products list cp0a.fpexe: the second one's record wins. The first
// version seen for a base name stays. a.fpexe is no component file (a
// .fpexe is one only with a "cp" name).
const char kProducts[] =
    "  <product id=\"P1\">\n"
    "    <product_version>\n"
    "      <name><name_xlate lang=\"en\">First</name_xlate></name>\n"
    "      <files>\n"
    "        <file version=\"1.2\" release=\"3\"><name>cp0a.fpexe</name></file>\n"
    "        <file version=\"2.0\"><name>cp0b.zip</name></file>\n"
    "        <file version=\"1.2\" release=\"3\"><name>tool-1.2-3.x86_64.rpm</name></file>\n"
    "        <file version=\"1.2\" release=\"3\"><name>firmware-nic-1.2-3.x86_64.rpm</name></file>\n"
    "        <file version=\"4.0\" release=\"\"><name>norel-4.0.x86_64.rpm</name></file>\n"
    "        <file version=\"5.0\" release=\"1\">valued.DEB</file>\n"
    "        <file><name>cp0c.fpexe</name></file>\n"
    "        <file version=\"1.0\"><name>a.fpexe</name></file>\n"
    "      </files>\n"
    "    </product_version>\n"
    "  </product>\n"
    "  <product id=\"P2\">\n"
    "    <product_version>\n"
    "      <name><name_xlate lang=\"en\">Second</name_xlate></name>\n"
    "      <files><file version=\"9.9\" release=\"1\"><name>cp0a.fpexe</name></file></files>\n"
    "    </product_version>\n"
    "  </product>\n"
    "  <product id=\"P3\"><name>no version</name></product>\n";

QString productName(const HSharedPtr &productVersion)
{
    bool ok = false;
    if (!productVersion)
        return QString();
    const HSharedPtr name = productVersion->getHSharedPtr(QStringLiteral("name"), &ok);
    const HSharedPtr xlate = name ? name->getHSharedPtr(QStringLiteral("name_xlate"), &ok) : HSharedPtr();
    return xlate ? xlate->getString(QStringLiteral("name_xlate__value"), &ok) : QString();
}

class ManifestProducts : public proctest::ProcessorTest
{
protected:
    void SetUp() override
    {
        proctest::ProcessorTest::SetUp();
        // A "remote_only" location's manifest is its working folder.
        ASSERT_TRUE(QDir().mkpath(m_work));
        CHIntent *created = CHIntent::createObject(QStringLiteral("CStatus"), false);
        ASSERT_TRUE(created);
        const HSharedPtr row(created);
        row->setString(QStringLiteral("object_id"), QStringLiteral("LOC1/BL1"));
        ASSERT_GT(row->update(true), 0);
    }

    void writeMeta(const QByteArray &rootStart)
    {
        ASSERT_TRUE(fwrtest::writeFile(m_work + QStringLiteral("/meta-ja.xml"),
                                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + rootStart
                                           + "\n" + kProducts + "</meta>\n"));
    }

    static QString commandStatus()
    {
        bool ok = false;
        const HSharedPtr row = CHIntent::findOne(QStringLiteral("CStatus"), &ok,
                                                 QStringLiteral("object_id"),
                                                 QStringLiteral("LOC1/BL1"));
        return row ? row->getString(QStringLiteral("command_status"), &ok) : QString();
    }

    const QStringList m_components = {QStringLiteral("cp0a.fpexe"), QStringLiteral("cp0b.zip"),
                                      QStringLiteral("tool-1.2-3.x86_64.rpm"),
                                      QStringLiteral("cp0c.fpexe"), QStringLiteral("a.fpexe"),
                                      QStringLiteral("zeph.deb")};
};

TEST_F(ManifestProducts, MapsFromPlainAndNamespacedRoots)
{
    const QByteArray roots[] = {"<meta version=\"1.0\">",
                                "<meta xmlns=\"http://fleetwright.example/manifest\" version=\"1.0\">"};
    for (const QByteArray &root : roots) {
        SCOPED_TRACE(root.toStdString());
        writeMeta(root);
        auto p = processor(m_components);
        ASSERT_TRUE(p->util()->locateManifestFiles(false));
        p->processComponentsFromManifest();
        const CBaseLineObjectProcessorUtil &util = *p->util();

        QStringList described = util.m_componentMetaHash.keys();
        described.sort();
        EXPECT_EQ(described, QStringList({"cp0a.fpexe", "cp0b.zip", "cp0c.fpexe",
                                          "tool-1.2-3.x86_64.rpm"}));
        EXPECT_EQ(productName(util.getComponentIntent("cp0a.fpexe")), QStringLiteral("Second"));
        EXPECT_EQ(productName(util.getComponentIntent("cp0b.zip")), QStringLiteral("First"));

        const QHash<QString, QString> versions = {
            {"cp0a", "1.2"},                       // not a package: no release; first one stays
            {"cp0b", "2.0"},
            {"tool-1.2-3.x86_64", "1.2-3"},       // driver RPM: release appended
            {"firmware-nic-1.2-3.x86_64", "1.2"}, // firmware: no release
            {"norel-4.0.x86_64", "4.0"},          // empty release
            {"valued", "5.0-1"},                  // name from the element's text, "DEB" in capitals
        };
        EXPECT_EQ(util.m_componentVersionHash, versions);
        EXPECT_EQ(commandStatus(), QStringLiteral("manifest_processing_done"));
        EXPECT_TRUE(logged("INFO", QStringLiteral("processComponentsFromManifest completed")));
    }
}

// What another worker of the baseline stores in the run's status row while
// the manifest is read (here: a trigger stores its count of components with
// the manifest's first status) stays: the manifest's last status is stored
// on the row as it is then, not on the copy read at its start.
TEST_F(ManifestProducts, TheStatusRowKeepsWhatAnotherWorkerStoredMeanwhile)
{
    writeMeta("<meta version=\"1.0\">");
    rawSql(QStringLiteral("CREATE TRIGGER other_worker AFTER UPDATE ON CStatus WHEN "
                          "NEW.command_status_h_STRING = 'reading_manifest_xml' BEGIN UPDATE CStatus "
                          "SET total_no_of_component_h_LONGLONG = 201 WHERE h_id_h_LONGLONG = "
                          "NEW.h_id_h_LONGLONG; END"));
    auto p = processor(m_components);
    ASSERT_TRUE(p->util()->locateManifestFiles(false));
    p->processComponentsFromManifest();
    EXPECT_EQ(commandStatus(), QStringLiteral("manifest_processing_done"));
    bool ok = false;
    const HSharedPtr row = CHIntent::findOne(QStringLiteral("CStatus"), &ok,
                                             QStringLiteral("object_id"), QStringLiteral("LOC1/BL1"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->getInt(QStringLiteral("total_no_of_component"), &ok), 201);
}

// The manifest's records become component rows: every file it describes is
// saved from its record; a DEB of a manifest baseline is left to the
// package workers, and a file without a record gives no row.
TEST_F(ManifestProducts, DescribedFilesAreSaved)
{
    writeMeta("<meta version=\"1.0\">");
    addToBundle(QStringLiteral("zeph.deb"), "not read\n");
    auto p = processor(m_components);
    ASSERT_TRUE(p->util()->locateManifestFiles(false));
    p->m_manifestFound = true;
    p->processComponentsFromManifest();
    int finished = 0;
    QObject::connect(p.get(), &CBaseLineObjectProcessor::inventoryfinished, [&] { ++finished; });
    ASSERT_TRUE(p->ProcessComponents());

    for (const char *file : {"cp0a.fpexe", "cp0b.zip", "cp0c.fpexe"})
        EXPECT_TRUE(storedComponent(QLatin1String(file))) << file;
    // The manifest baseline's RPM is saved from its record too; the DEB and
    // the undescribed file are not.
    EXPECT_TRUE(storedComponent(QStringLiteral("tool-1.2-3.x86_64.rpm")));
    EXPECT_FALSE(storedComponent(QStringLiteral("zeph.deb")));
    EXPECT_FALSE(storedComponent(QStringLiteral("a.fpexe")));
    EXPECT_TRUE(logged("INFO", QStringLiteral("Returning from populateSingleComponent for component zeph.deb.")));
    EXPECT_FALSE(logged("INFO", QStringLiteral("DEB package extraction")));
    // A plain manifest baseline is ended by the package workers, not here.
    EXPECT_EQ(finished, 0);
}

TEST_F(ManifestProducts, MissingProductFile)
{
    writeMeta("<meta version=\"1.0\">");
    auto p = processor(m_components);
    ASSERT_TRUE(p->util()->locateManifestFiles(false));
    QFile::remove(m_work + QStringLiteral("/meta-ja.xml"));
    p->processComponentsFromManifest();
    EXPECT_TRUE(logged("ERROR", QStringLiteral("Could not read the xml [%1/meta-ja.xml]").arg(m_work)));
    EXPECT_TRUE(p->util()->m_componentMetaHash.isEmpty());
    EXPECT_EQ(commandStatus(), QStringLiteral("reading_manifest_xml"));
    EXPECT_FALSE(logged("INFO", QStringLiteral("processComponentsFromManifest completed")));
}

TEST_F(ManifestProducts, ComponentListOfOneRecord)
{
    auto p = processor({QStringLiteral("tool.rpm"), QStringLiteral("cp1.fpexe")});
    EXPECT_EQ(p->getComponentListFromProductXml(HSharedPtr()), QStringList());
    EXPECT_TRUE(logged("ERROR", QStringLiteral("Failed to get component list from product XML.")));
    // A name listed twice is returned twice; a file without a version is
    // returned without one; a file outside the baseline is left out but
    // still gives its version.
    const HSharedPtr record = CHIntent::fromXml(QStringLiteral(
        "<product_version><files><file release=\"1\">tool.rpm</file>"
        "<file version=\"3\"><name>cp1.fpexe</name></file>"
        "<file version=\"7\"><name>cp2.fpexe</name></file>"
        "<file release=\"2\">tool.rpm</file></files></product_version>"));
    EXPECT_EQ(p->getComponentListFromProductXml(record),
              QStringList({"tool.rpm", "cp1.fpexe", "tool.rpm"}));
    EXPECT_EQ(p->util()->m_componentVersionHash,
              (QHash<QString, QString>{{"cp1", "3"}, {"cp2", "7"}}));

    // File elements with nothing but their text, one or several.
    const char *const texts[] = {
        "<product_version><files><file>tool.rpm</file></files></product_version>",
        "<product_version><files><file>tool.rpm</file><file>cp1.fpexe</file></files></product_version>"};
    const QStringList expected[] = {{"tool.rpm"}, {"tool.rpm", "cp1.fpexe"}};
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(p->getComponentListFromProductXml(CHIntent::fromXml(QLatin1String(texts[i]))),
                  expected[i])
            << texts[i];
}

} // namespace
