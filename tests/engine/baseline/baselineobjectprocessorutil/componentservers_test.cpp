/*
 * Checks how a component record gets its list of server models and when the server-type filter is
 * switched off. A test fills the CMapping singleton or the utility's own product map, builds a
 * record with keyed, and passes it with an XML tree to populateServersFromMeta. Without a manifest
 * the ROM ids in the metadata are looked up in the firmware-id map; with one, the product id is
 * looked up in m_productSystemHash. Results are read back from the record, from the utility's
 * lists and flags, and from the log. The mapping outlives a single test, so the fixture empties it
 * on both sides.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "engine/baseline/mapping/mapping.h"
#include "readers_testenv.h"
#include "support/testutil.h"

// The server models of a component and the server mapping the utility reads
// them from.

namespace {

class ComponentServers : public readertest::ReaderTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first and the base tear-down last, so the mapping is emptied while
        // the base environment is in place.
        readertest::ReaderTest::SetUp();
        clearMapping();
    }
    void TearDown() override
    {
        clearMapping();
        readertest::ReaderTest::TearDown();
    }
    // A utility that has loaded the mapping holds pointers to these two maps, not copies, so
    // clearing them also changes what such a utility sees.
    static void clearMapping()
    {
        CMapping::getInstance()->firmwareIdSystemMap.clear();
        CMapping::getInstance()->systemEffectiveDateMap.clear();
    }

    // The baseline id shows up in the expected log texts, where BL1 is written as 7/BL1. The
    // caller owns the utility, and a test may hold several at once.
    std::unique_ptr<CBaseLineObjectProcessorUtil> makeUtil(bool withManifest,
                                                           const QString &baselineId = "BL1")
    {
        return runUtil(withManifest, baselineId);
    }

    // A component with a first key of the path and the ROM families.
    std::unique_ptr<CHIntent> keyed(const QString &fileName, const QString &keyPath,
                                    const QStringList &romFamilies = {})
    {
        // A null keyPath leaves the key record out altogether, while an empty but non-null one
        // would still add a key. The ROM families are written in both cases, as an empty list if
        // none are given.
        auto c = component(fileName);
        if (!keyPath.isNull())
            addChild(*c, QStringLiteral("component_sw_key"), QStringLiteral("CSWKey"),
                     {{QStringLiteral("sw_key_expected_path"), keyPath}});
        c->setStringList(QStringLiteral("rom_families"), romFamilies);
        return c;
    }

    static QStringList servers(const CHIntent &c)
    {
        bool ok = false;
        return c.getStringList(QStringLiteral("servers"), &ok);
    }

};

TEST_F(ComponentServers, EmptyMappingSwitchesTheFilterOffAndEveryComponentIsSkipped)
{
    auto util = makeUtil(false);
    // An empty map raises both flags, yet both pointers are still set to the singleton's maps.
    util->loadFirmwareIdSystemMap();
    EXPECT_TRUE(util->m_disableHardwareFilter);
    EXPECT_TRUE(util->m_filterInternalError);
    EXPECT_EQ(util->mp_firmwareIdSystemMap, &CMapping::getInstance()->firmwareIdSystemMap);
    EXPECT_EQ(util->mp_systemMap, &CMapping::getInstance()->systemEffectiveDateMap);
    const QString log = baselineLog();
    EXPECT_TRUE(hasEntry(log, "INFO", QStringLiteral("7/BL1 is an additional baseline")));
    EXPECT_TRUE(hasEntry(log, "WARN",
                         QStringLiteral("The FirmwareId-System map read from mapping file is empty.")));
    EXPECT_TRUE(hasEntry(log, "WARN",
                         QStringLiteral("Custom baseline based on Server type will be disabled "
                                        "for the baseline 7/BL1.")));

    // The list is filled beforehand so that a skipped step can be told from one that found
    // nothing: "kept" must survive, and the file must not be marked as platform independent.
    auto c = keyed(QStringLiteral("a.exe"), QStringLiteral("software:x"));
    c->setStringList(QStringLiteral("servers"), {QStringLiteral("kept")});
    util->populateServersFromMeta(c.get(), tree(QStringLiteral("<d/>")));
    EXPECT_EQ(servers(*c), QStringList{"kept"});
    EXPECT_TRUE(util->m_platformIndependentCompList.isEmpty());
}

TEST_F(ComponentServers, MappingWithEntriesKeepsTheFlagsAndAnAbortSkipsTheStep)
{
    // One system is enough for the map to count as filled, so both flags stay false.
    CMapping::getInstance()->addSystem(QStringLiteral("S1"), QStringLiteral("p01"),
                                       QStringLiteral("2020-01-01"));
    auto util = makeUtil(false);
    util->loadFirmwareIdSystemMap();
    EXPECT_FALSE(util->m_disableHardwareFilter);
    EXPECT_FALSE(util->m_filterInternalError);
    // Settled once: a second call does not change what the workers read.
    clearMapping();
    // The map behind the utility's pointer is empty by now, so checking it again would raise
    // m_filterInternalError as in the test above.
    util->loadFirmwareIdSystemMap();
    EXPECT_FALSE(util->m_filterInternalError);

    auto aborted = makeUtil(false);
    // The mapping is still empty here, so a load that went on would raise both flags. False flags
    // and a null map pointer together show that the abort request is honoured before anything is
    // set.
    aborted->m_abortRequested = true;
    aborted->loadFirmwareIdSystemMap();
    EXPECT_FALSE(aborted->m_disableHardwareFilter);
    EXPECT_FALSE(aborted->m_filterInternalError);
    EXPECT_EQ(aborted->mp_firmwareIdSystemMap, nullptr);
}

// One row holds the input for a component and its expected outcome. A null logText means that no
// log entry is checked for the row.
struct SRomCase
{
    const char *name;
    const char *keyPath;   // nullptr: no key
    QStringList romFamilies;
    // Pasted as it is into the root element, so a row can have no products element, one or two.
    const char *products;  // metadata children
    // Not necessarily server models: when the products element is missing, the list is expected to
    // hold a message text instead.
    QStringList servers;
    bool platformIndependent;
    const char *logLevel;
    const char *logText;
};

TEST_F(ComponentServers, WithoutManifestTheRomIdsDecide)
{
    CMapping &mapping = *CMapping::getInstance();
    // S2 belongs to both p01 and p02, so a component with both ROM ids reaches it twice but must
    // list it once.
    mapping.addSystem(QStringLiteral("S1"), QStringLiteral("p01"), QString());
    mapping.addSystem(QStringLiteral("S2"), QStringLiteral("p01"), QString());
    mapping.addSystem(QStringLiteral("S2"), QStringLiteral("p02"), QString());
    mapping.addSystem(QStringLiteral("S3"), QStringLiteral("p02"), QString());
    mapping.addSystem(QStringLiteral("Upper"), QStringLiteral("U07"), QString());
    // This entry exists but names no server. For the ROM id M09 the look-up must not stop here but
    // go on to the capital spelling, which gives Capital.
    mapping.firmwareIdSystemMap.insert(QStringLiteral("m09"), QStringList());
    mapping.addSystem(QStringLiteral("Capital"), QStringLiteral("M09"), QString());
    const QStringList none;
    // The first two rows are settled before the ROM ids count: the second names p01, which is
    // mapped, and still gets no server. In the third row P01 matches p01 despite its case and
    // gives S1 and S2, p02 gives S2 and S3, and the result is S1, S2, S3. Two products elements
    // are treated like a missing one. In the last row the product without a rom attribute adds
    // nothing to the logged ids, which are just zz.
    const SRomCase cases[] = {
        {"no key, no ROM families", nullptr, none, "", none, true, "INFO",
         "a.bin is a software/driver component. This component will be marked as applicable to "
         "all server models."},
        {"SATA in lower case, ROM families ignored", "firmware:sata:x", {"p01"},
         "<products><product rom=\"p01\"/></products>", none, true, "INFO",
         "a.bin is of firmware:sata:x type component. This component will be marked as "
         "applicable to all server models."},
        {"non-firmware key with ROM families goes to the look-up", "software:x", {"p01"},
         "<products><product rom=\"P01\"/><product rom=\"p02\"/></products>",
         {"S1", "S2", "S3"}, false, nullptr, nullptr},
        {"sd:sas is no SAS key and goes to the look-up", "firmware:sd:sas", none,
         "<products><product rom=\"U07\"/></products>", {"Upper"}, false, nullptr, nullptr},
        {"empty lower-case entry falls back to the capital one", "firmware:x", none,
         "<products><product rom=\"M09\"/></products>", {"Capital"}, false, nullptr, nullptr},
        {"no products element", "firmware:x", none, "",
         {"<products> element is missing for this component"}, true, "WARN",
         "<products> element is missing for the component a.bin from baseline 7/BL1. This "
         "component will be marked as applicable to all server models."},
        {"two products elements", "firmware:x", none,
         "<products><product rom=\"p01\"/></products><products/>",
         {"<products> element is missing for this component"}, true, nullptr, nullptr},
        {"no ROM id known", "firmware:x", none,
         "<products><product rom=\"zz\"/><product/></products>", none, true, "WARN",
         "a.bin is firmware component. No server is found matching for the rom ID zz."},
    };
    for (const SRomCase &c : cases) {
        // All rows use the file name a.bin, so a shared utility would carry list and hash entries
        // from one row into the next.
        auto util = makeUtil(false);
        // The look-up reads through this pointer, which loadFirmwareIdSystemMap would otherwise
        // set.
        util->mp_firmwareIdSystemMap = &mapping.firmwareIdSystemMap;
        auto record = keyed(QStringLiteral("a.bin"),
                            c.keyPath ? QString::fromLatin1(c.keyPath) : QString(), c.romFamilies);
        util->populateServersFromMeta(
            record.get(), tree(QStringLiteral("<d>%1</d>").arg(QLatin1String(c.products))));
        EXPECT_EQ(servers(*record), c.servers) << c.name;
        EXPECT_EQ(util->m_platformIndependentCompList.contains(QStringLiteral("a.bin")),
                  c.platformIndependent)
            << c.name;
        for (const QString &server : c.servers) {
            // A platform-independent row may hold the message text in its list, which is no server
            // model and has no entry to check in the hash.
            if (!c.platformIndependent) {
                EXPECT_EQ(util->m_serverTypeComponentHash.value(server), QStringList{"a.bin"})
                    << c.name;
            }
        }
        if (c.logText) {
            EXPECT_TRUE(hasEntry(baselineLog(), c.logLevel, QLatin1String(c.logText))) << c.name;
        }
    }
    EXPECT_TRUE(hasEntry(baselineLog(), "INFO",
                         QStringLiteral("None of the rom IDs of a.bin matched to a server model.")));
}

TEST_F(ComponentServers, ManifestBaselineTakesTheProductSystemMap)
{
    auto util = makeUtil(true);
    // The product map is filled by hand and the firmware-id map stays empty, so Alpha and Beta can
    // come from nowhere but the product id.
    util->m_productSystemHash.insert(QStringLiteral("P1"), {QStringLiteral("Alpha"), QStringLiteral("Beta")});

    auto known = keyed(QStringLiteral("k.exe"), QStringLiteral("firmware:x"));
    const HSharedPtr knownMeta = tree(QStringLiteral("<d><id product=\"P1\"/></d>"));
    util->populateServersFromMeta(known.get(), knownMeta);
    util->populateServersFromMeta(known.get(), knownMeta);   // a second call records nothing twice
    EXPECT_EQ(servers(*known), (QStringList{"Alpha", "Beta"}));
    EXPECT_EQ(util->m_serverTypeComponentHash.value(QStringLiteral("Beta")), QStringList{"k.exe"});

    // A product id that is present but not in the map is an ordinary outcome: the component counts
    // as platform independent and the filter stays on.
    auto unknown = keyed(QStringLiteral("u.exe"), QString(), {QStringLiteral("r1")});
    util->populateServersFromMeta(unknown.get(), tree(QStringLiteral("<d><id product=\"P9\"/></d>")));
    EXPECT_TRUE(servers(*unknown).isEmpty());
    EXPECT_EQ(util->m_platformIndependentCompList, QStringList{"u.exe"});
    EXPECT_TRUE(hasEntry(baselineLog(), "INFO",
                         QStringLiteral("u.exe has no supported servers specified in <products> "
                                        "section.")));
    EXPECT_FALSE(util->m_disableHardwareFilter);

    // No id element, an id without a product, and two id elements all leave the product
    // undetermined. Unlike an unknown product, this switches the filter off and does not mark the
    // component as platform independent.
    for (const char *meta : {"<d/>", "<d><id/></d>", "<d><id product=\"P1\"/><id product=\"P1\"/></d>"}) {
        auto missing = keyed(QStringLiteral("m.exe"), QStringLiteral("firmware:x"));
        util->populateServersFromMeta(missing.get(), tree(QLatin1String(meta)));
        EXPECT_TRUE(servers(*missing).isEmpty()) << meta;
    }
    EXPECT_TRUE(util->m_disableHardwareFilter);
    EXPECT_FALSE(util->m_platformIndependentCompList.contains(QStringLiteral("m.exe")));
    EXPECT_TRUE(hasEntry(baselineLog(), "ERROR",
                         QStringLiteral("Cannot obtain server information for the component "
                                        "m.exe. Custom baseline based on Server type will be "
                                        "disabled.")));

    // A BP_ABL baseline with the same manifest is no manifest baseline.
    auto abl = makeUtil(true, QStringLiteral("x_bp_abl_1"));
    auto viaRom = keyed(QStringLiteral("r.exe"), QStringLiteral("firmware:x"));
    // The metadata has a product id but no products element. Getting the message about the missing
    // element shows that the ROM look-up ran and the product id was not used.
    abl->populateServersFromMeta(viaRom.get(), tree(QStringLiteral("<d><id product=\"P1\"/></d>")));
    EXPECT_EQ(servers(*viaRom), QStringList{"<products> element is missing for this component"});
}

} // namespace
