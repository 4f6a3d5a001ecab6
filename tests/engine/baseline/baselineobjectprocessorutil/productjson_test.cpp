/*
 * Saves one firmware component twice, once from component XML and once from product JSON, and
 * requires both stored trees to flatten to the same text lines. The XML pass supplies the
 * expectation; the table is then emptied and the JSON pass runs under the same file name. Other
 * cases feed inline or cut-off JSON to check that a document without a package stores nothing, and
 * how the file name, package name and save status come out. Rows are always read back by component
 * file name, so the comparison covers what was stored, not what was held in memory.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "readers_testenv.h"
#include "support/testutil.h"

// A component saved from its JSON description: the same row and children as
// from the equivalent component XML, and documents that describe no
// component leave no row.

namespace {

QString fixture(const char *name)
{
    return QString::fromUtf8(fwrtest::readFile(
        QStringLiteral(FWR_TEST_DATA_DIR "/baselineobjectprocessorutil/productjson/")
        + QLatin1String(name)));
}

// Every member of a stored tree but the ids and time stamps, one line each,
// children in list order under their member's name.
void describe(const HSharedPtr &record, const QString &prefix, QStringList &lines)
{
    if (!record)
        return;
    QStringList names = record->memberNames();
    // Sorting makes the output independent of the order in which memberNames lists them, so two
    // equal trees give equal line lists.
    std::sort(names.begin(), names.end());
    bool ok = false;
    for (const QString &name : names) {
        if (CHIntent::standardMemberNames().contains(name) || name == QLatin1String("skunumber"))
            continue;
        const QString path = prefix + QLatin1Char('.') + name;
        // The kind of a member is not known here, so both accessors are tried: a non-empty list
        // wins, then a single child, and whatever is left is printed as a value. The ok flag is
        // deliberately not consulted.
        const HIntentList list = record->getHIntentList(name, &ok);
        const HSharedPtr child = record->getHSharedPtr(name, &ok);
        if (!list.isEmpty()) {
            // Stored children come back in no fixed order: compare them as
            // a set, in the order of their descriptions.
            QStringList blocks;
            // Items are described under the placeholder "@", so their text does not depend on
            // their position and can be sorted before an index is given.
            for (const HSharedPtr &item : list) {
                QStringList itemLines;
                describe(item, QStringLiteral("@"), itemLines);
                blocks << itemLines.join(QLatin1Char('\n'));
            }
            std::sort(blocks.begin(), blocks.end());
            // The placeholder becomes the real path after sorting. Nested lists work the same way
            // from the inside out: an inner "@" first turns into "@.device_list[0]", and the outer
            // pass then makes that "CComponent.payload[0].device_list[0]".
            for (int i = 0; i < blocks.size(); ++i)
                lines << QString(blocks.at(i))
                             .replace(QLatin1Char('@'), path + QStringLiteral("[%1]").arg(i))
                             .split(QLatin1Char('\n'));
        } else if (child) {
            describe(child, path, lines);
        } else {
            // Both readings of a value go on one line, the plain text before the bar and the list
            // after it. A list member such as romlist with u46 and a55 therefore shows as
            // "romlist=|u46,a55".
            lines << path + QLatin1Char('=') + record->member(name)->toString()
                         + QLatin1Char('|') + record->getStringList(name, &ok).join(QLatin1Char(','));
        }
    }
}

class ProductJson : public readertest::ReaderTest
{
protected:
    std::unique_ptr<CBaseLineObjectProcessorUtil> makeUtil()
    {
        auto util = runUtil(false, QStringLiteral("BL1"));
        // Server applicability is its own readers' business: both forms
        // leave it alone here.
        util->m_filterInternalError = true;
        return util;
    }
    QStringList storedTree(const QString &fileName)
    {
        // A row that was not found leaves the list empty, because describe returns at once on
        // null.
        QStringList lines;
        describe(stored(fileName), QStringLiteral("CComponent"), lines);
        return lines;
    }
};

TEST_F(ProductJson, GivesTheRowAndChildrenOfTheEquivalentComponentXml)
{
    const QString fileName = QStringLiteral("netfw.fwpkg");
    auto util = makeUtil();
    ASSERT_TRUE(util->saveComponentFromMeta(tree(fixture("netfw.xml")), fileName, false));
    const QStringList fromXml = storedTree(fileName);
    // Without this the JSON save would meet the row of the XML save under the same file name,
    // insert nothing and return false.
    ASSERT_TRUE(CHIntent::deleteAll(QStringLiteral("CComponent")));
    ASSERT_EQ(rowCount(QStringLiteral("CComponent")), 0);

    const HSharedPtr json = CHIntent::fromJson(fixture("netfw.json"));
    ASSERT_TRUE(json);
    EXPECT_TRUE(makeUtil()->saveComponentFromProductJSON(json, fileName, false));
    const QStringList fromJson = storedTree(fileName);

    EXPECT_EQ(fromJson, fromXml);
    // The comparison covers every reader's rows.
    const QString all = fromJson.join(QLatin1Char('\n'));
    // Equality alone would also hold for two empty trees, so known values are looked up as
    // substrings. The indexes count in sorted order of the descriptions, not in the order of the
    // document.
    for (const char *expected :
         {"CComponent.package_name=Net firmware", "CComponent.previous_version=1.0",
          "CComponent.criticality=Recommended", "CComponent.reboot_required=true",
          "CComponent.required_disk_space_kb=2048", "CComponent.md5_cksum=ABC123",
          "revision_description[0].enhancement=Faster JA",
          "reboot_details[1].text_hcode=9004", "oses[0].maximumbuild=18999",
          "supported_devices[0].sub_device=22FD", "component_category[0].value=Firmware - Network",
          "component_division[0].value=Servers", "payload[0].device_list[0].firmware_images[0]"
                                                 ".sys_poweron=true",
          "component_product_info.romlist=|u46,a55", "rom_families=|u46,a55",
          "component_sw_key[0].sw_key_expected_path=firmware:nic"})
        EXPECT_TRUE(all.contains(QLatin1String(expected))) << expected;
}

TEST_F(ProductJson, DocumentsWithoutAPackageLeaveNoRow)
{
    auto util = makeUtil();
    QString truncated = fixture("netfw.json");
    // Half of the document lacks its closing brace, so it stands for JSON that cannot be parsed.
    truncated.truncate(truncated.size() / 2);
    // The three forms are no Package at all, a Package that is a string instead of an object, and
    // broken text. The result of fromJson goes straight into the save, which has to return false
    // for each of them.
    for (const QString &text : {QStringLiteral("{\"Files\": [{\"Name\": \"netfw.fwpkg\"}]}"),
                                QStringLiteral("{\"Package\": \"netfw\"}"), truncated}) {
        SCOPED_TRACE(text.left(40).toStdString());
        EXPECT_FALSE(util->saveComponentFromProductJSON(CHIntent::fromJson(text),
                                                        QStringLiteral("netfw.fwpkg"), false));
        EXPECT_EQ(rowCount(QStringLiteral("CComponent")), 0);
    }
    EXPECT_TRUE(hasEntry(baselineLog(), "ERROR",
                         QStringLiteral("The JSON description of component netfw.fwpkg has no "
                                        "Package object")));
}

TEST_F(ProductJson, PackageNameVmwareNameAndSaveStatus)
{
    auto util = makeUtil();
    // Of the four names the "en-us" one, "C", is expected in the row, although a plain "en" comes
    // before it and an "EN" after it.
    const HSharedPtr json = CHIntent::fromJson(QStringLiteral(
        "{\"Package\": {\"Name\": [{\"Lang\": \"en\", \"Value\": \"A\"}, {\"Lang\": \"ja\", "
        "\"Value\": \"B\"}, {\"Lang\": \"en-us\", \"Value\": \"C\"}, {\"Lang\": \"EN\", "
        "\"Value\": \"D\"}], \"SWKeys\": [{\"Name\": \"drv\", \"SWKeyExpectedPath\": "
        "\"driver:vmware:zip\"}]}}"));
    ASSERT_TRUE(json);
    EXPECT_TRUE(util->saveComponentFromProductJSON(json, QStringLiteral("a-1.2.3.fwpkg"), false));
    // The file was saved as .fwpkg but its row is found as .zip, in line with the key path
    // "driver:vmware:zip". The component_id loses only the last extension, so the dots of the
    // version stay: "a-1.2.3".
    const HSharedPtr row = stored(QStringLiteral("a-1.2.3.zip"));
    ASSERT_TRUE(row);
    EXPECT_EQ(text(row, QStringLiteral("component_id")), QStringLiteral("a-1.2.3"));
    EXPECT_EQ(text(row, QStringLiteral("package_name")), QStringLiteral("C"));
    EXPECT_EQ(text(row, QStringLiteral("component_ftp_path")), QString());
    // A second save of the same file inserts nothing and says so.
    EXPECT_FALSE(util->saveComponentFromProductJSON(json, QStringLiteral("a-1.2.3.fwpkg"), false));
    // The repeated call passes the .fwpkg name while the row carries the .zip one, so a count of 1
    // also shows that the renamed row is recognised.
    EXPECT_EQ(rowCount(QStringLiteral("CComponent")), 1);
}

} // namespace
