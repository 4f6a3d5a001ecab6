// Server applicability of components and the baseline server table, against
// a temporary database, a bundle folder with a manifest and the server
// mapping filled through CMapping::addSystem.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/baseline/mapping/mapping.h"
#include "support/readerfixture.h"
#include "support/testutil.h"

namespace {

using fwrtest::ReaderTest;

const QString kMarker = QStringLiteral("<products> element is missing for this component");

int occurrences(const QString &text, const QString &part)
{
    return text.count(part);
}

class ServerApplicability : public ReaderTest
{
protected:
    void SetUp() override
    {
        ReaderTest::SetUp();
        clearMapping();
    }
    void TearDown() override
    {
        clearMapping();
        ReaderTest::TearDown();
    }
    static void clearMapping()
    {
        CMapping::getInstance()->firmwareIdSystemMap.clear();
        CMapping::getInstance()->systemEffectiveDateMap.clear();
    }

    // A utility whose server maps are the process's mapping.
    std::unique_ptr<CBaseLineObjectProcessorUtil> makeUtil(const SBaseLineParams &p)
    {
        auto util = std::make_unique<CBaseLineObjectProcessorUtil>(p);
        util->mp_firmwareIdSystemMap = &CMapping::getInstance()->firmwareIdSystemMap;
        util->mp_systemMap = &CMapping::getInstance()->systemEffectiveDateMap;
        return util;
    }

    // A manifest baseline on a local location: the bundle folder holds the
    // manifest (or zeph_manifest) folder with its meta file.
    SBaseLineParams manifestParams(const QString &baselineId = QStringLiteral("BL1"),
                                   const QString &manifestDir = QStringLiteral("manifest"))
    {
        SBaseLineParams p = readerParams();
        p.locationType = QStringLiteral("local");
        p.baselineId = baselineId;
        EXPECT_TRUE(fwrtest::writeFile(
            tmpPath(QStringLiteral("bundle/%1/meta-ja.xml").arg(manifestDir)),
            "<meta><products/></meta>"));
        return p;
    }

    void writeBundleFile(const QString &name, const QByteArray &xml)
    {
        ASSERT_TRUE(fwrtest::writeFile(tmpPath(QStringLiteral("bundle/") + name), xml));
    }

    static HSharedPtr storedRow(const QString &baselineId = QStringLiteral("BL1"))
    {
        bool ok = false;
        return CHIntent::findOne(QStringLiteral("CBaselineServerTable"), &ok,
                                 QStringList{QStringLiteral("bundle_id"),
                                             QStringLiteral("location_id")},
                                 QStringList{baselineId, QStringLiteral("LOC1")});
    }
    static QStringList list(const HSharedPtr &record, const QString &member)
    {
        bool ok = false;
        return record ? record->getStringList(member, &ok) : QStringList();
    }
    // (system_name, effectivedate, comp_list joined by ",") of each child, in
    // the order the rows were inserted (a loaded record holds its children in
    // no particular order).
    static QStringList hardwareRows(const HSharedPtr &row)
    {
        bool ok = false;
        HIntentList infos = row->getHIntentList(QStringLiteral("servers_component_info"), &ok);
        std::sort(infos.begin(), infos.end(), [](const HSharedPtr &a, const HSharedPtr &b) {
            bool found = false;
            return a->getLongLong("h_id", &found) < b->getLongLong("h_id", &found);
        });
        QStringList rows;
        for (const HSharedPtr &info : infos)
            rows << text(info, "system_name") + "|" + text(info, "effectivedate") + "|"
                        + list(info, "comp_list").join(',');
        return rows;
    }

    // A component with one software key path and ROM families.
    static std::unique_ptr<CHIntent> keyedComponent(const QString &file, const QString &keyPath,
                                                    const QStringList &romFamilies)
    {
        auto c = component(file);
        if (!keyPath.isNull())
            addChild(*c, "component_sw_key", "CSWKey", {{"sw_key_expected_path", keyPath}});
        c->setStringList("rom_families", romFamilies);
        return c;
    }
    static HSharedPtr productsJson(const QStringList &families)
    {
        QStringList items;
        for (const QString &f : families)
            items << QStringLiteral("{\"Family\":\"%1\"}").arg(f);
        return CHIntent::fromJson(
            QStringLiteral("{\"SupportedProducts\":[%1]}").arg(items.join(',')));
    }
};

} // namespace

// A component is recorded once per server and once among the components for
// every server, in the order first seen; the note for every server is logged
// on each call.
TEST_F(ServerApplicability, RecordsEachComponentOncePerEntry)
{
    auto util = makeUtil(params());
    util->addServerTypeApplicability("b.rpm", {"S1", "S2"});
    util->addServerTypeApplicability("a.rpm", {"S2"});
    util->addServerTypeApplicability("b.rpm", {"S2", "S1"});
    util->addServerTypeApplicability("B.rpm", {"S1"});
    util->addServerTypeApplicability("c.rpm", {});
    util->addServerTypeApplicability("c.rpm", {});

    EXPECT_EQ(util->m_serverTypeComponentHash.value("S1"), QStringList({"b.rpm", "B.rpm"}));
    EXPECT_EQ(util->m_serverTypeComponentHash.value("S2"), QStringList({"b.rpm", "a.rpm"}));
    EXPECT_EQ(util->m_serverTypeComponentHash.size(), 2);
    EXPECT_EQ(util->m_platformIndependentCompList, QStringList({"c.rpm"}));
    EXPECT_EQ(occurrences(utilLog(), "component c.rpm is applicable for all server types"), 2);
}

// The server decision of a component saved from its JSON form, case by case.
TEST_F(ServerApplicability, ServerInfoFromJson)
{
    CMapping *mapping = CMapping::getInstance();
    mapping->addSystem("Srv A", "x1", "2020-01-01");
    mapping->addSystem("Srv B", "x1", "");
    mapping->addSystem("Srv B", "X2", "");
    mapping->addSystem("Srv C", "X2", "");
    mapping->addSystem("Srv M", "MiXed", "");

    struct Case
    {
        const char *name;
        QString keyPath;   // null: no software key
        QStringList roms;
        QStringList families;   // empty: no SupportedProducts entries
        QStringList servers;    // the servers column afterwards
        bool forAll;            // recorded among the components for every server
        const char *logged;
    };
    const QList<Case> cases = {
        {"sas.exe", "firmware:SAS-disk", {"X1"}, {"x1"}, {}, true,
         "sas.exe is of firmware:SAS-disk type component"},
        {"sata.exe", "FIRMWARE:sata", {}, {}, {}, true, "sata.exe is of FIRMWARE:sata type"},
        {"nokey.rpm", QString(), {}, {"x1"}, {}, true, "nokey.rpm is a software/driver component"},
        {"drv.rpm", "driver:linux", {}, {"x1"}, {}, true, "drv.rpm is a software/driver component"},
        {"noprod.exe", "Firmware:system", {}, {}, {kMarker}, true,
         "<products> element is missing for the component noprod.exe from baseline LOC1/BL1."},
        // Upper case finds the lower-case key, an upper-case-only key is
        // found as written, overlapping lists give no repeats.
        {"two.exe", "firmware:system", {"X1"}, {"X1", "X2"}, {"Srv A", "Srv B", "Srv C"}, false,
         ""},
        {"mixed.exe", "firmware:system", {"U1"}, {"mixed", "MiXed"}, {"Srv M"}, false,
         "mixed.exe is firmware component. No server is found matching for the rom ID mixed."},
        {"none.exe", "firmware:system", {"U1"}, {"Q9"}, {}, true,
         "None of the rom IDs of none.exe matched to a server model."},
    };

    auto util = makeUtil(params());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto comp = keyedComponent(c.name, c.keyPath, c.roms);
        util->populateServerInfoJson(comp.get(), productsJson(c.families));
        bool ok = false;
        EXPECT_EQ(comp->getStringList("servers", &ok), c.servers);
        EXPECT_EQ(util->m_platformIndependentCompList.contains(c.name), c.forAll);
        if (*c.logged) {
            EXPECT_TRUE(utilLog().contains(c.logged)) << utilLog().toStdString();
        }
    }
    // Each family's whole list is recorded.
    EXPECT_EQ(util->m_serverTypeComponentHash.value("Srv B"), QStringList({"two.exe"}));
    EXPECT_EQ(util->m_serverTypeComponentHash.value("Srv C"), QStringList({"two.exe"}));
    EXPECT_EQ(util->m_serverTypeComponentHash.value("Srv M"), QStringList({"mixed.exe"}));

    // Once the filter is off for an internal error nothing is decided.
    util->m_filterInternalError = true;
    auto kept = keyedComponent("kept.exe", "firmware:system", {"X1"});
    kept->setStringList("servers", {"old"});
    util->populateServerInfoJson(kept.get(), productsJson({"x1"}));
    bool ok = false;
    EXPECT_EQ(kept->getStringList("servers", &ok), QStringList({"old"}));
    EXPECT_FALSE(util->m_platformIndependentCompList.contains("kept.exe"));
}

// With both filter flags set (the mapping was empty): one recorded server
// gives the short form; only components for every server give the full form
// without children; nothing recorded gives no row.
TEST_F(ServerApplicability, ServerTableFormsWithFilterOff)
{
    auto util = makeUtil(params());
    util->m_disableHardwareFilter = util->m_filterInternalError = true;
    util->populateBaselineServerTable();
    EXPECT_EQ(rowCount("CBaselineServerTable"), 0);

    util->addServerTypeApplicability("a.rpm", {});
    util->addServerTypeApplicability("b.rpm", {});
    util->populateBaselineServerTable();
    HSharedPtr row = storedRow();
    ASSERT_TRUE(row);
    EXPECT_TRUE(flag(row, "disable_hardware_filter"));
    EXPECT_TRUE(flag(row, "filter_internal_error"));
    EXPECT_EQ(text(row, "logfile_name"), "");
    EXPECT_TRUE(list(row, "servers_name").isEmpty());
    EXPECT_EQ(list(row, "platform_independent_comp_list"), QStringList({"a.rpm", "b.rpm"}));
    EXPECT_TRUE(hardwareRows(row).isEmpty());

    CHIntent::deleteAll(QStringLiteral("CBaselineServerTable"));
    util->addServerTypeApplicability("c.exe", {"Srv A"});
    util->populateBaselineServerTable();
    row = storedRow();
    ASSERT_TRUE(row);
    EXPECT_EQ(text(row, "bundle_id"), "BL1");
    EXPECT_EQ(text(row, "location_id"), "LOC1");
    EXPECT_EQ(text(row, "logfile_name"), util->m_logFile);
    EXPECT_TRUE(list(row, "servers_name").isEmpty());
    EXPECT_TRUE(list(row, "platform_independent_comp_list").isEmpty());
    EXPECT_TRUE(hardwareRows(row).isEmpty());
    EXPECT_EQ(rowCount("CHardwareInfo"), 0);
    EXPECT_FALSE(utilLog().contains("save on CBaselineServerTable was not successful"));
}

// The full form of a manifest baseline: children by server name with their
// dates, servers_name from the ROM ids of "<baseline>.xml" through the
// firmware-id map (X1 and x1 both give x1's servers), and the same without a
// usable bundle file (zeph manifest, an id that is not a plain file name).
TEST_F(ServerApplicability, FullFormWithRomFamilies)
{
    CMapping *mapping = CMapping::getInstance();
    mapping->addSystem("Srv B", "x1", "2021-02-03");
    mapping->addSystem("Srv A", "x1", "");
    mapping->addSystem("Srv C", "X2", "2019-12-31");
    const QByteArray bundleXml = "<bp><products>"
                                 "<product rom=\"X1\"/><product rom=\"x1\"/>"
                                 "<product rom=\"X2\"/><product rom=\"X2\"/>"
                                 "</products></bp>";
    const auto record = [](CBaseLineObjectProcessorUtil &util) {
        util.addServerTypeApplicability("c2.exe", {"Srv C", "Srv B"});
        util.addServerTypeApplicability("c1.exe", {"Srv B", "Srv A"});
        util.addServerTypeApplicability("all.rpm", {});
    };
    const QStringList children = {"Srv A||c1.exe", "Srv B|2021-02-03|c2.exe,c1.exe",
                                  "Srv C|2019-12-31|c2.exe"};

    {
        writeBundleFile("BL1.xml", bundleXml);
        auto util = makeUtil(manifestParams());
        record(*util);
        util->populateBaselineServerTable();
        const HSharedPtr row = storedRow();
        ASSERT_TRUE(row);
        EXPECT_FALSE(flag(row, "disable_hardware_filter"));
        EXPECT_EQ(hardwareRows(row), children);
        EXPECT_EQ(list(row, "servers_name"),
                  QStringList({"Srv B", "Srv A", "Srv B", "Srv A", "Srv C"}));
        EXPECT_EQ(list(row, "platform_independent_comp_list"), QStringList({"all.rpm"}));
        EXPECT_EQ(text(row, "logfile_name"), "");
    }

    struct Case
    {
        const char *name;
        QString baselineId;
        QString manifestDir;
        QString bundleFile;
    };
    const QList<Case> cases = {
        {"zeph manifest", "BL2", "zeph_manifest", "BL2.xml"},
        {"id with a folder", "sub/BL3", "manifest", "sub/BL3.xml"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CHIntent::deleteAll(QStringLiteral("CBaselineServerTable"));
        QDir(tmpPath("bundle")).removeRecursively();
        writeBundleFile(c.bundleFile, bundleXml);
        auto util = makeUtil(manifestParams(c.baselineId, c.manifestDir));
        record(*util);
        util->populateBaselineServerTable();
        const HSharedPtr row = storedRow(c.baselineId);
        ASSERT_TRUE(row);
        EXPECT_EQ(hardwareRows(row), children);
        EXPECT_EQ(list(row, "servers_name"), QStringList({"Srv A", "Srv B", "Srv C"}));
    }
}

// A bundle file that does not read, or has no products element, is logged
// and the supported servers are used.
TEST_F(ServerApplicability, UnusableBundleFile)
{
    CMapping::getInstance()->addSystem("Srv A", "x1", "");
    const QList<QByteArray> bundleFiles = {"<bp><products>", "<bp><other a=\"1\"/></bp>"};
    for (const QByteArray &xml : bundleFiles) {
        CHIntent::deleteAll(QStringLiteral("CBaselineServerTable"));
        writeBundleFile("BL1.xml", xml);
        auto util = makeUtil(manifestParams());
        util->addServerTypeApplicability("c.exe", {"Srv Z"});
        util->populateBaselineServerTable();
        EXPECT_EQ(list(storedRow(), "servers_name"), QStringList({"Srv Z"}));
    }
    const QString logText = utilLog();
    EXPECT_TRUE(logText.contains("Unable to get bp xml BL1.xml")) << logText.toStdString();
    EXPECT_TRUE(logText.contains("Unable to get product tag information from BL1.xml"));
}

// Later runs of the same baseline at the same location rewrite its row and
// replace its children, whichever form each run takes: full, short, full.
TEST_F(ServerApplicability, SecondRunRewritesRowAndChildren)
{
    {
        auto util = makeUtil(params());
        util->addServerTypeApplicability("old.exe", {"Srv Old", "Srv A"});
        util->addServerTypeApplicability("old.rpm", {});
        util->populateBaselineServerTable();
    }
    const HSharedPtr first = storedRow();
    ASSERT_TRUE(first);
    ASSERT_EQ(hardwareRows(first).size(), 2);

    {
        auto util = makeUtil(params());
        util->m_disableHardwareFilter = true;
        util->addServerTypeApplicability("new.exe", {"Srv A"});
        util->populateBaselineServerTable();
    }
    HSharedPtr row = storedRow();
    ASSERT_TRUE(row);
    EXPECT_EQ(text(row, "h_id"), text(first, "h_id"));
    EXPECT_EQ(text(row, "created_at"), text(first, "created_at"));
    EXPECT_TRUE(flag(row, "disable_hardware_filter"));
    EXPECT_FALSE(text(row, "logfile_name").isEmpty());
    EXPECT_TRUE(list(row, "servers_name").isEmpty());
    EXPECT_TRUE(list(row, "platform_independent_comp_list").isEmpty());
    EXPECT_EQ(rowCount("CHardwareInfo"), 0);

    {
        auto util = makeUtil(params());
        util->addServerTypeApplicability("new.exe", {"Srv A"});
        util->populateBaselineServerTable();
    }
    row = storedRow();
    ASSERT_TRUE(row);
    EXPECT_FALSE(flag(row, "disable_hardware_filter"));
    EXPECT_EQ(text(row, "logfile_name"), "");
    EXPECT_EQ(hardwareRows(row), QStringList({"Srv A||new.exe"}));
    EXPECT_EQ(list(row, "servers_name"), QStringList({"Srv A"}));
    EXPECT_EQ(rowCount("CBaselineServerTable"), 1);
    EXPECT_EQ(rowCount("CHardwareInfo"), 1);
    EXPECT_FALSE(utilLog().contains("save on CBaselineServerTable was not successful"));
}

// An abort seen while the children are built leaves no row.
TEST_F(ServerApplicability, AbortLeavesNoRow)
{
    std::unique_ptr<CHIntent> data(CHIntent::createObject("CBaseLineData", false));
    data->setString("bundle_id", "BL1");
    data->setString("location_id", "LOC1");
    data->setString("status", "Abort_In_Progress");
    ASSERT_NE(data->save(-1, QString()), 0);

    auto util = makeUtil(params());
    util->addServerTypeApplicability("c.exe", {"Srv A"});
    util->addServerTypeApplicability("all.rpm", {});
    util->populateBaselineServerTable();
    EXPECT_EQ(rowCount("CBaselineServerTable"), 0);
    EXPECT_EQ(rowCount("CHardwareInfo"), 0);
}
