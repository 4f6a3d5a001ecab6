// Look-ups on the baseline database: locations and baselines, component
// servers, ROM families and payloads, and the record-list helpers.

#include <gtest/gtest.h>

#include <memory>

#include "common/hintent/dbconnectionpool.h"
#include "common/hintent/hintent.h"
#include "engine/global/global.h"
#include "support/recordbuild.h"
#include "support/templogger.h"

namespace {

using fwrtest::makeRecord;
using fwrtest::recordText;
using fwrtest::saveRecord;

class DbLookups : public fwrtest::LoggedTest
{
protected:
    void SetUp() override
    {
        CDBConnectionPool::getInstance()->reset();
        CDBConnectionPool::getInstance()->setDatabase(tmpPath(QStringLiteral("engine.db")));
        ASSERT_TRUE(CHIntent::createTables());
        CGlobal::g_baselinePseudopathMap.clear();

        saveRecord(makeRecord("CBaseLineLocationTable",
                    {{"locationid", "7"}, {"location_type", "remote_only"},
                     {"location", "D:\\Repo\\base"}, {"prereq_location", "/repo/prereq"},
                     {"working_location", "/repo/work"}, {"baselinetype", "custom"},
                     {"sessionid", "S1"}, {"pseudo_location", "P1"}}));
        saveRecord(makeRecord("CBaseLineLocationTable",
                    {{"locationid", "8"}, {"location_type", "Http"}, {"location", "/repo/http"},
                     {"prereq_location", "/repo/http-prereq"},
                     {"working_location", "http://host/work"}, {"sessionid", "S1"},
                     {"pseudo_location", "P1"}}));
        saveRecord(makeRecord("CBaseLineLocationTable",
                    {{"locationid", "9 OR 1=1"}, {"location_type", "remote_only"},
                     {"location", ""}}));
        for (const char *id : {"BL1", "BL10", "BP_PREREQ_1"})
            saveRecord(makeRecord("CBaseLineData", {{"bundle_id", id}, {"location_id", "7"}}));
        saveRecord(makeRecord("CComponent", {{"component_id", "cp001"}, {"component_file_name", "cp001.rpm"}}));
        saveRecord(makeRecord("CComponent",
                    {{"component_id", "evil"}, {"component_file_name", "../../etc/passwd"}}));
    }
    void TearDown() override { CDBConnectionPool::getInstance()->reset(); }
};

TEST_F(DbLookups, BasePathsFollowTheLocationTypeAndPrerequisiteBaselines)
{
    struct Case { const char *location, *baseline, *expected; } cases[] = {
        {"7", "BL1", "D:/Repo/base"},
        {"7", "BP_PREREQ_X", "/repo/prereq"},
        {"7", "bp_prereq_x", "/repo/prereq"},
        {"8", "BL1", "http://host/work"},
        {"8", "BP_PREREQ_X", "http://host/work"},
        {"7", "", ""},
        {"", "BL1", ""},
        {"6", "BL1", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CGlobal::getBaselineWorkingPath(c.location, c.baseline), c.expected)
            << c.location << " " << c.baseline;
    EXPECT_EQ(CGlobal::getLocationPath("7", "BL1"), "D:\\Repo\\base");
    EXPECT_EQ(CGlobal::getLocationPath("7", ""), "");
}

TEST_F(DbLookups, ComponentPathJoinsTheBasePathWithAPlainFileName)
{
    EXPECT_EQ(CGlobal::getComponentPath("7/BL1", "cp001"), "D:/Repo/base/cp001.rpm");
    EXPECT_EQ(CGlobal::getComponentPath("7/BP_PREREQ_1", "cp001"), "/repo/prereq/cp001.rpm");
    // "7/" is an empty baseline id: not a prerequisite baseline.
    EXPECT_EQ(CGlobal::getComponentPath("7/", "cp001"), "D:/Repo/base/cp001.rpm");
    EXPECT_EQ(CGlobal::getComponentPath("9 OR 1=1/BL1", "cp001"), "/cp001.rpm");
    EXPECT_EQ(CGlobal::getComponentPath("7", "cp001"), "");
    EXPECT_EQ(CGlobal::getComponentPath("6/BL1", "cp001"), "");
    EXPECT_EQ(CGlobal::getComponentPath("7/BL1", "cp00"), "");
    // A stored name that leads out of the folder is refused.
    EXPECT_EQ(CGlobal::getComponentPath("7/BL1", "evil"), "");
}

TEST_F(DbLookups, BaselinesAreMatchedExactly)
{
    EXPECT_TRUE(CGlobal::baselineExists("BL1", "7"));
    EXPECT_FALSE(CGlobal::baselineExists("BL", "7"));
    EXPECT_FALSE(CGlobal::baselineExists("BL1", "8"));
    EXPECT_FALSE(CGlobal::baselineExists("BL%", "7"));

    EXPECT_EQ(recordText(CGlobal::getBaselineByObjectId("7//BL10"), "bundle_id"), "BL10");
    EXPECT_FALSE(CGlobal::getBaselineByObjectId("7"));
    EXPECT_FALSE(CGlobal::getBaselineByObjectId("7/BL1/x"));
    EXPECT_FALSE(CGlobal::getBaselineByObjectId("7/BL_"));

    QStringList ids{"stale"};
    CGlobal::getBaselineIdsForLocation("7", ids);
    EXPECT_EQ(ids, (QStringList{"BL1", "BL10", "BP_PREREQ_1"}));
    CGlobal::getBaselineIdsForLocation("%", ids);
    EXPECT_TRUE(ids.isEmpty());
}

TEST_F(DbLookups, BaselineTypeOfAnObjectIdOrALocationId)
{
    EXPECT_EQ(CGlobal::getBaselineType("7/BL1"), "custom");
    EXPECT_EQ(CGlobal::getBaselineType("7"), "custom");
    EXPECT_EQ(CGlobal::getBaselineType("5/BL1"), "");
    EXPECT_TRUE(log().contains("[ERROR]") && log().contains("Could not find baseline with location id 5"))
        << log().toStdString();
}

TEST_F(DbLookups, PseudoPathMapSelfUpdateAndThirdPartyServers)
{
    CGlobal::g_baselinePseudopathMap.insert("other", "kept");
    CGlobal::loadBaselinePseudopathMap("S1");
    EXPECT_EQ(CGlobal::g_baselinePseudopathMap.value("P1"), "/repo/http");   // later row wins
    EXPECT_EQ(CGlobal::g_baselinePseudopathMap.value("other"), "kept");

    saveRecord(makeRecord("CSelfUpdate", {{"current_version", "12.4.0.0"}, {"new_version", "12.5"}}));
    EXPECT_EQ(recordText(CGlobal::getSelfUpdateByVersion("12.4.0.0"), "new_version"), "12.5");
    EXPECT_FALSE(CGlobal::getSelfUpdateByVersion("12.4.0.%"));
    EXPECT_FALSE(CGlobal::getSelfUpdateByVersion("12.4.0.0} OR current_version = {x"));

    struct Case { const char *manufacturer; bool thirdParty; } cases[] = {
        {"krv", false}, {"Zeph", false}, {"Acme", true}, {"", true}};
    int n = 0;
    for (const Case &c : cases) {
        const QString session = QStringLiteral("s%1").arg(++n);
        saveRecord(makeRecord("CSessionData", {{"sessionId", session}, {"manufacturer", c.manufacturer}}));
        EXPECT_EQ(CGlobal::isThirdPartyServer(session), c.thirdParty) << c.manufacturer;
    }
    EXPECT_FALSE(CGlobal::isThirdPartyServer("none"));
}

// ---- components -----------------------------------------------------------

HSharedPtr component(const QString &id, const QString &fileName, const QStringList &servers,
                     const QStringList &roms)
{
    HSharedPtr c = makeRecord("CComponent", {{"component_id", id}, {"component_file_name", fileName}});
    c->setStringList(QStringLiteral("servers"), servers);
    HSharedPtr product = makeRecord("CProductTable");
    product->setStringList(QStringLiteral("romlist"), roms);
    c->setHSharedPtr(QStringLiteral("component_product_info"), product, true);
    return c;
}

TEST_F(DbLookups, ServersAndRomsOfManyFilesComeInBatchesWithoutDuplicates)
{
    saveRecord(component("n0", "n0.rpm", {"S1", "S2"}, {"u30"}));
    saveRecord(component("n250", "n250.rpm", {"S1", "S3"}, {}));
    saveRecord(component("n449", "n449.rpm", {"S4"}, {"u31", "u30"}));
    saveRecord(component("odd", "a} OR CComponent.component_file_name = {n0.rpm", {"S9"}, {}));

    QStringList names;
    for (int i = 0; i < 450; ++i)
        names << QStringLiteral("n%1.rpm").arg(i);
    names << "n0.rpm";   // a duplicate in the last batch
    names.insert(210, "");   // an empty name does not cost its batch (n250)

    QStringList servers = CGlobal::collectServersOrRoms(names, "servers");
    servers.sort();
    EXPECT_EQ(servers, (QStringList{"S1", "S2", "S3", "S4"}));
    QStringList roms = CGlobal::collectServersOrRoms(names, "component_product_info");
    roms.sort();
    EXPECT_EQ(roms, (QStringList{"u30", "u31"}));   // an empty romlist adds nothing
    EXPECT_TRUE(CGlobal::collectServersOrRoms(names, "oses").isEmpty());
    EXPECT_TRUE(CGlobal::collectServersOrRoms({}, "servers").isEmpty());

    // A file name is one exact value, whatever it holds.
    EXPECT_EQ(CGlobal::collectServersOrRoms({"a} OR CComponent.component_file_name = {n0.rpm"},
                                            "servers"),
              QStringList{"S9"});
    EXPECT_TRUE(CGlobal::collectServersOrRoms({"n%.rpm"}, "servers").isEmpty());
}

TEST_F(DbLookups, PayloadDevicesAreFoundByGuidAndVersion)
{
    HSharedPtr c = component("fw1", "fw1.fwpkg", {}, {});
    HSharedPtr payload = makeRecord("CComponentPayload", {{"payload_type", "firmware"}});
    payload->setStringList(QStringLiteral("updatable_by"), {"uefi"});
    HSharedPtr device = makeRecord("CPayloadDevice",
                               {{"target", "00112233-4455-6677-8899-AABBCCDDEEFF"},
                                {"version", "1.2"}});
    payload->setHIntentList(QStringLiteral("device_list"), HIntentList{device}, true);
    c->setHIntentList(QStringLiteral("payload"), HIntentList{payload}, true);
    saveRecord(c);

    const HSharedPtr found = CGlobal::getComponentPayload("fw1.fwpkg");
    ASSERT_TRUE(found);
    EXPECT_EQ(recordText(found, "payload_type"), "firmware");
    EXPECT_FALSE(CGlobal::getComponentPayload("cp001.rpm"));    // no payload
    EXPECT_FALSE(CGlobal::getComponentPayload("none.rpm"));
    EXPECT_FALSE(CGlobal::getComponentPayload("fw1.fwpk_"));

    QString guid = "00112233-4455-6677-8899-aabbccddeeff";
    EXPECT_EQ(recordText(CGlobal::findPayloadDeviceByGuid(guid, found), "version"), "1.2");
    EXPECT_EQ(guid, "00112233-4455-6677-8899-AABBCCDDEEFF");
    // Without dashes: the dashed, byte-swapped form.
    guid = "33221100554477668899aabbccddeeff";
    EXPECT_TRUE(CGlobal::findPayloadDeviceByGuid(guid, found));
    EXPECT_EQ(guid, "00112233-4455-6677-8899-AABBCCDDEEFF");

    QString plain = "33221100554477668899aabbccddeeff";
    EXPECT_EQ(CGlobal::getPayloadDeviceVersion(plain, found), "1.2");
    EXPECT_EQ(plain, "33221100554477668899aabbccddeeff");
    EXPECT_EQ(CGlobal::getPayloadDeviceVersion(plain, HSharedPtr()), "");

    HSharedPtr empty = makeRecord("CComponentPayload");
    guid = "abcd";
    EXPECT_FALSE(CGlobal::findPayloadDeviceByGuid(guid, empty));
    EXPECT_EQ(guid, "ABCD");
}

TEST_F(DbLookups, PowerSupplyComponentsByTheirKeys)
{
    HSharedPtr c = component("ps1", "ps1.rpm", {}, {});
    c->setHIntentList(QStringLiteral("component_sw_key"),
                      HIntentList{makeRecord("CSWKey", {{"sw_key_expected_path", "/fw/disk"}}),
                                  makeRecord("CSWKey", {{"sw_key_expected_path", "/fw/PowerSupply/1"}})},
                      true);
    saveRecord(c);
    EXPECT_TRUE(CGlobal::isPowerSupplyComponent("ps1"));
    EXPECT_FALSE(CGlobal::isPowerSupplyComponent("cp001"));
    EXPECT_FALSE(CGlobal::isPowerSupplyComponent("none"));
}

// ---- record lists ----------------------------------------------------------

HIntentList bays(const QStringList &numbers)
{
    HIntentList list;
    for (const QString &n : numbers)
        list << (n == "null" ? HSharedPtr() : makeRecord("CHIntent", {{"baynumber", n}}));
    return list;
}

TEST(RecordLists, SortByBayNumber)
{
    struct Case { QStringList in, out; } cases[] = {
        {{"3", "1", "2"}, {"1", "2", "3"}},
        {{"3", "x", "1"}, {"1", "x", "3"}},
        {{"10", "9"}, {"9", "10"}},
        {{"3", "null", "2", "2"}, {"2", "null", "2", "3"}},
        {{"5"}, {"5"}},
        {{"99999999999", "1"}, {"99999999999", "1"}},   // outside 32 bits: not a number
    };
    for (const Case &c : cases) {
        HIntentList list = bays(c.in);
        CGlobal::sortByBayNumber(list);
        QStringList got;
        for (const HSharedPtr &r : list)
            got << (r ? recordText(r, "baynumber") : QStringLiteral("null"));
        EXPECT_EQ(got, c.out) << c.in.join(',').toStdString();
    }
}

TEST(RecordLists, UniqueByMemberKeepsTheLastRecordOfEachValueAndSkipsNulls)
{
    HIntentList in{makeRecord("CHIntent", {{"m", "A"}, {"n", "1"}}), makeRecord("CHIntent", {{"m", "B"}}),
                   HSharedPtr(), makeRecord("CHIntent", {{"m", "A"}, {"n", "2"}}),
                   makeRecord("CHIntent")};
    HIntentList out{makeRecord("CHIntent")};
    CGlobal::uniqueByMember(in, out, "m");
    ASSERT_EQ(out.size(), 3);
    QStringList got;
    for (const HSharedPtr &r : out)
        got << recordText(r, "m") + "/" + recordText(r, "n");
    got.sort();
    EXPECT_EQ(got, (QStringList{"/", "A/2", "B/"}));
    CGlobal::uniqueByMember({}, out, "m");
    EXPECT_TRUE(out.isEmpty());
}

} // namespace
