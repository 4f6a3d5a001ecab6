/*
 * Runs the readers that fill a component's ROM families, product record, minimum active version
 * and options, and mostly saves and reloads the row so that the checks see what was stored. The
 * record under component_product_info is shared between readers: populateProductRomList sets its
 * romlist, and populateProductInfo adds the classification without touching that list. Expected
 * classifications come from calling CProduct::buildFromComponent on the same keys and categories,
 * so its rules are not repeated here. The last case chains the readers, with keys and categories
 * read before the product info that depends on them.
 */
#include <gtest/gtest.h>

#include "engine/common/product/product.h"
#include "savedreaderfixture.h"
#include "tables/componentcategory.h"
#include "tables/producttable.h"

namespace {

class RomFamiliesTest : public fwrtest::SavedReaderTest
{
protected:
    static QStringList texts(const CHIntent &record, const char *member)
    {
        bool ok = false;
        return record.getStringList(QLatin1String(member), &ok);
    }
    // Several callers dereference the result unchecked, which relies on component() having given
    // the component a product record.
    static HSharedPtr productOf(const CHIntent &component)
    {
        bool ok = false;
        return component.getHSharedPtr(QStringLiteral("component_product_info"), &ok);
    }
};

TEST_F(RomFamiliesTest, RomFamiliesAreAppendedAndTheProductRomListReplaced)
{
    // The platform without a rom attribute still counts, as an empty string, and u30 is listed
    // twice. One reading thus yields four entries: u30, a55, "" and u30.
    const HSharedPtr meta = tree(R"(<cp>
        <prerequisites><supported_platforms>
          <supported_platform rom="u30"/><supported_platform rom="a55"/>
          <supported_platform other="x"/><supported_platform rom="u30"/>
        </supported_platforms></prerequisites>
        <products><product rom="p1"/><product rom="p2"/></products></cp>)");
    auto c = component(QStringLiteral("cp300.exe"));
    c->setStringList(QStringLiteral("rom_families"), {QStringLiteral("old")});
    m_util->populateRomFamilies(c.get(), meta);
    m_util->populateRomFamilies(c.get(), meta);   // a second run appends again
    // One seeded entry plus two readings of four makes nine: nothing is replaced and duplicates
    // stay.
    EXPECT_EQ(texts(*c, "rom_families"),
              QStringList({"old", "u30", "a55", "", "u30", "u30", "a55", "", "u30"}));

    // The opposite rule holds for the product's list: the seeded "stale" must be gone after one
    // reading, leaving only p1 and p2.
    productOf(*c)->setStringList(QStringLiteral("romlist"), {QStringLiteral("stale")});
    m_util->populateProductRomList(c.get(), meta);
    const HSharedPtr stored = saveAndReload(*c);
    bool ok = false;
    EXPECT_EQ(productOf(*stored)->getStringList(QStringLiteral("romlist"), &ok),
              QStringList({"p1", "p2"}));
    // All nine entries survive the save, including the empty strings and the duplicates.
    EXPECT_EQ(stored->getStringList(QStringLiteral("rom_families"), &ok).size(), 9);
    // The line break in the expected text pins the end of the entry, so nothing may follow the
    // component's name.
    EXPECT_TRUE(utilLog().contains(
        QStringLiteral("populateProductRomList for component cp300.exe\n")));
}

TEST_F(RomFamiliesTest, RomListEdgeForms)
{
    // A list with one empty string and an empty list are different results here: the first means a
    // product was found without a rom, the second that there was no product.
    struct { const char *xml; QStringList romlist; } cases[] = {
        // A product without rom reads as "", with or without other attributes.
        {R"(<cp><products><product id="1"/></products></cp>)", {""}},
        {R"(<cp><products><product/></products></cp>)", {""}},
        // No products: the list is cleared.
        {R"(<cp><other a="1"/></cp>)", {}},
    };
    for (const auto &cs : cases) {
        auto c = component(QStringLiteral("cp301.exe"));
        // The seeded value makes clearing visible; without it an untouched list would pass as a
        // cleared one.
        productOf(*c)->setStringList(QStringLiteral("romlist"), {QStringLiteral("stale")});
        m_util->populateProductRomList(c.get(), tree(cs.xml));
        bool ok = false;
        EXPECT_EQ(productOf(*c)->getStringList(QStringLiteral("romlist"), &ok), cs.romlist)
            << cs.xml;
    }
    // A component without a product record gets a new one.
    auto bare = component(QStringLiteral("cp302.exe"));
    // The record is removed first, so the one found afterwards can only have been created by the
    // reader. It is created even though the tree has no products.
    bare->removeMember(QStringLiteral("component_product_info"));
    m_util->populateProductRomList(bare.get(), tree(R"(<cp><other a="1"/></cp>)"));
    ASSERT_TRUE(productOf(*bare));
    EXPECT_EQ(productOf(*bare)->className(), QStringLiteral("CProductTable"));

    // supported_platforms outside prerequisites is not read.
    auto outside = component(QStringLiteral("cp303.exe"));
    // The right elements in the wrong place: only those below prerequisites count, so the list
    // stays empty.
    m_util->populateRomFamilies(
        outside.get(),
        tree(R"(<cp><supported_platforms><supported_platform rom="x"/></supported_platforms></cp>)"));
    EXPECT_TRUE(texts(*outside, "rom_families").isEmpty());
}

TEST_F(RomFamiliesTest, MinimumActiveVersionAndOptions)
{
    // The two members follow different rules. An empty value attribute overwrites the version with
    // "", whereas a missing attribute leaves "kept" in place. The options are replaced in each
    // case, so the seeded "earlier" disappears even when the tree has none.
    struct {
        const char *xml;
        const char *version;
        QStringList options;
    } cases[] = {
        {R"(<cp><prerequisites><minimum_active_version value="2.10"/>
              <fleetwright_options><fleetwright_option>a</fleetwright_option><fleetwright_option>b</fleetwright_option></fleetwright_options>
            </prerequisites></cp>)", "2.10", {"a", "b"}},
        {R"(<cp><prerequisites><minimum_active_version value=""/>
              <fleetwright_options><fleetwright_option>only</fleetwright_option></fleetwright_options>
            </prerequisites></cp>)", "", {"only"}},
        // Without a value attribute the version stays; no options clears them.
        {R"(<cp><prerequisites><minimum_active_version other="1"/></prerequisites></cp>)",
         "kept", {}},
        {R"(<cp><other a="1"/></cp>)", "kept", {}},
    };
    for (const auto &cs : cases) {
        auto c = component(QStringLiteral("cp310.exe"));
        c->setString(QStringLiteral("MinimumActiveVersion"), QStringLiteral("kept"));
        c->setStringList(QStringLiteral("fleetwright_options"), {QStringLiteral("earlier")});
        m_util->populateMinimumActiveVersion(c.get(), tree(cs.xml));
        const HSharedPtr stored = saveAndReload(*c);
        EXPECT_EQ(text(stored, "MinimumActiveVersion"), QLatin1String(cs.version)) << cs.xml;
        bool ok = false;
        EXPECT_EQ(stored->getStringList(QStringLiteral("fleetwright_options"), &ok), cs.options)
            << cs.xml;
        // Each pass saves the same file name, so the row has to go before the next one; otherwise
        // the reload could return the row of an earlier case.
        CHIntent::deleteAll(QStringLiteral("CComponent"));
    }
}

TEST_F(RomFamiliesTest, ProductInfoClassifiesFromKeysAndKeepsTheRomList)
{
    auto c = component(QStringLiteral("cp320.exe"));
    // The rom list is set before the classification runs, so that the check on romlist below shows
    // populateProductInfo leaves it alone.
    m_util->populateProductRomList(
        c.get(), tree(R"(<cp><products><product rom="u46"/></products></cp>)"));
    CComponentCategory category;
    category.setString(QStringLiteral("key"), QStringLiteral("12"));
    category.setString(QStringLiteral("language"), QStringLiteral("en"));
    category.setString(QStringLiteral("value"), QStringLiteral("Firmware - Network"));
    // One category record held as a single child, not a list.
    c->removeMember(QStringLiteral("component_category"));
    ASSERT_TRUE(c->setHSharedPtr(QStringLiteral("component_category"), &category, true));
    addSwKey(*c, QStringLiteral("zeph-agent"), QStringLiteral("software:vmware:zip"));

    // The expectation wraps the category in a list of one, while the component holds it as a
    // single child. Equal results show that the reader treats both forms alike.
    const CProduct expected = CProduct::buildFromComponent(
        children(*c, "component_sw_key"), HIntentList(), HIntentList{HSharedPtr(category.clone())},
        QStringLiteral("cp320.exe"));
    m_util->populateProductInfo(c.get());
    m_util->populateProductInfo(c.get());   // path lists accumulate

    const HSharedPtr product = productOf(*saveAndReload(*c));
    ASSERT_TRUE(product);
    EXPECT_EQ(number(product, "type"), expected.type);
    EXPECT_EQ(number(product, "subtype"), expected.subtype);
    // Guards the two comparisons above: if the keys were not classified at all, both sides could
    // agree on the default of 0.
    EXPECT_NE(number(product, "type"), 0);
    EXPECT_EQ(text(product, "product_typeInString"), expected.getTypeString());
    EXPECT_EQ(text(product, "product_subtypeInString"), expected.getSubtypeString(0));
    EXPECT_EQ(text(product, "category"), expected.category);
    EXPECT_EQ(text(product, "category"), QStringLiteral("Firmware - Network"));
    EXPECT_EQ(text(product, "device_guid"), expected.device_guid);
    // Only the part of the family before the first colon is stored, so the expectation is cut in
    // the same way.
    EXPECT_EQ(text(product, "family"), expected.family.section(QLatin1Char(':'), 0, 0));
    bool ok = false;
    EXPECT_EQ(product->getStringList(QStringLiteral("romlist"), &ok), QStringList{"u46"});
    // Two runs store the path list twice over, unlike romlist, which still has its single entry.
    // The check that the expected list is not empty matters because two empty lists would match as
    // well.
    EXPECT_EQ(product->getStringList(QStringLiteral("pathlist"), &ok),
              expected.pathlist + expected.pathlist);
    EXPECT_FALSE(expected.pathlist.isEmpty());
}

TEST_F(RomFamiliesTest, ProductFamilyIsCutAtItsFirstColon)
{
    auto c = component(QStringLiteral("cp322.exe"));
    addSwKey(*c, QStringLiteral("qlx:fc:8"), QStringLiteral("driver:qlx"));
    const CProduct expected = CProduct::buildFromComponent(
        children(*c, "component_sw_key"), HIntentList(), HIntentList(), QStringLiteral("cp322.exe"));
    // Makes sure that the classification really delivers a family with colons, "qlx:fc:8";
    // otherwise the cut to "qlx" would prove nothing.
    ASSERT_EQ(expected.family, QStringLiteral("qlx:fc:8"));
    m_util->populateProductInfo(c.get());
    EXPECT_EQ(text(productOf(*c), "family"), QStringLiteral("qlx"));
}

TEST_F(RomFamiliesTest, ProductInfoWithoutKeysKeepsTheDefaultRecord)
{
    auto c = component(QStringLiteral("cp321.exe"));
    m_util->populateProductRomList(
        c.get(), tree(R"(<cp><products><product rom="u46"/></products></cp>)"));
    // Without software keys there is nothing to classify: type and subtype stay 0 and the type
    // text stays empty, but the rom list set before must still be there after the save.
    m_util->populateProductInfo(c.get());
    const HSharedPtr product = productOf(*saveAndReload(*c));
    EXPECT_EQ(number(product, "type"), 0);
    EXPECT_EQ(number(product, "subtype"), 0);
    EXPECT_EQ(text(product, "product_typeInString"), QString());
    bool ok = false;
    EXPECT_EQ(product->getStringList(QStringLiteral("romlist"), &ok), QStringList{"u46"});
}

} // namespace

namespace {

// The readers in the saving routine's order over one component XML, the
// software keys read from it, and the stored row.
TEST_F(RomFamiliesTest, ReadersInTheSavingOrderFillOneStoredComponent)
{
    // One tree feeds the whole chain. It has no divisions and no supported devices, so those
    // readers also run on absent input.
    const HSharedPtr meta = tree(R"(<cp>
        <sw_keys><sw_keys_and>
          <sw_key name="tape"><sw_key_expectedpath>firmware:tape</sw_key_expectedpath></sw_key>
        </sw_keys_and></sw_keys>
        <category key="5"><category_xlate lang="en">Firmware - Storage Tape</category_xlate></category>
        <products><product rom="u46"/><product rom="a55"/></products>
        <prerequisites>
          <supported_operating_systems><supported_operating_system name="Microsoft Windows Server 2022" major="10" minor="0"/></supported_operating_systems>
          <minimum_active_version value="1.0"/>
          <supported_platforms><supported_platform rom="u46"/></supported_platforms>
          <required_diskspace size_kb="512"/>
        </prerequisites></cp>)");
    auto c = component(QStringLiteral("cp330.exe"));
    m_util->populateOSTable(c.get(), meta);
    m_util->populateMinimumActiveVersion(c.get(), meta);
    m_util->populateRomFamilies(c.get(), meta);
    m_util->populateSupportedDevices(c.get(), meta);
    m_util->populateCategories(c.get(), meta);
    m_util->populateProductRomList(c.get(), meta);
    m_util->populateSwKeys(c.get(), meta);
    // This reader and populateProductInfo get no tree, so the keys and categories have to be on
    // the component before they run.
    m_util->populateEstimatedDeployTime(c.get());
    m_util->populateRequiredDiskSpace(c.get(), meta);
    m_util->populateProductInfo(c.get());
    m_util->populateDivisions(c.get(), meta);

    const HSharedPtr stored = saveAndReload(*c);
    EXPECT_EQ(number(stored, "estimated_deploy_time"), 240);
    EXPECT_EQ(text(stored, "required_disk_space_kb"), QStringLiteral("512"));
    EXPECT_EQ(text(stored, "MinimumActiveVersion"), QStringLiteral("1.0"));
    EXPECT_EQ(children(stored, "oses").size(), 1);
    EXPECT_EQ(children(stored, "component_division").size(), 1);   // the default row
    const HSharedPtr product = productOf(*stored);
    // The type comes from the key read out of the XML, with its path "firmware:tape", and the
    // category text from the category element, so both readers must have run before
    // populateProductInfo.
    EXPECT_EQ(number(product, "type"), CProduct::TypeFirmware);
    EXPECT_EQ(text(product, "category"), QStringLiteral("Firmware - Storage Tape"));
    bool ok = false;
    // The two lists have separate sources although both contain u46: romlist comes from the
    // products, rom_families from the supported platforms, so a55 appears only in the first.
    EXPECT_EQ(product->getStringList(QStringLiteral("romlist"), &ok), QStringList({"u46", "a55"}));
    EXPECT_EQ(stored->getStringList(QStringLiteral("rom_families"), &ok), QStringList{"u46"});
}

} // namespace
