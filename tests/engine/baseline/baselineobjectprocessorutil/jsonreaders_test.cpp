/*
 * Runs the JSON readers of the utility object, which copy parts of a package document into a
 * component record, and checks the rows, flags and log entries they leave. The documents are short
 * literals parsed by the json helper, and the readers are called directly on components made for
 * the test. Several readers share one record in the later tests, where order matters: text rows
 * come before the revision history found inside them, and software keys before the deploy time
 * estimated from them. Null or incomplete documents are passed as well, to fix which reader adds a
 * default row, which stops early and which changes nothing.
 */
#include <gtest/gtest.h>

#include "readers_testenv.h"

// The JSON readers where they differ from their XML twins: reboot words,
// build ranges, default rows, key fallbacks, image key names and revisions.

namespace {

class JsonReaders : public readertest::ReaderTest
{
protected:
    static HSharedPtr json(const QString &text)
    {
        const HSharedPtr root = CHIntent::fromJson(text);
        // EXPECT and not ASSERT, because a gtest ASSERT cannot be used in a function that returns
        // a value. A text that does not parse fails the test, but the null root still goes to the
        // caller.
        EXPECT_TRUE(root) << text.toStdString();
        return root;
    }
};

TEST_F(JsonReaders, RebootWordsAndCodes)
{
    // The flag and the words come from different keys. RebootRequired alone sets the flag, while
    // RebootRequirement, when present, decides value and code: "Yes" beside a RebootRequired of
    // "No" gives false with "Required" and 9003. Only yes and no are reworded; other words are
    // stored as written, and an unknown one such as "Maybe" gets 9000, the code of "No". Without
    // RebootRequirement the words follow the flag.
    const struct {
        const char *installation;
        bool required;
        const char *value;
        int code;
    } cases[] = {
        {R"("RebootRequirement": "Yes", "RebootRequired": "No")", false, "Required", 9003},
        {R"("RebootRequirement": "required")", false, "required", 9003},
        {R"("RebootRequirement": "no", "RebootRequired": "yes")", true, "No", 9000},
        {R"("RebootRequirement": "Optional")", false, "Optional", 9004},
        {R"("RebootRequirement": "Environment Dependent")", false, "Environment Dependent", 9002},
        {R"("RebootRequirement": "Maybe")", false, "Maybe", 9000},
        {R"("RebootRequired": "true")", true, "Required", 9003},
        {R"("RebootRequired": "False")", false, "No", 9000},
        {R"("RebootRequired": "FALSE")", false, "No", 9000},
        {R"("RebootRequired": "0")", false, "No", 9000},
        {R"("RebootRequired": "1")", true, "Required", 9003},
        {R"("RebootRequired": "")", false, "No", 9000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.installation);
        auto record = component(QStringLiteral("c.fwpkg"));
        // The case's members replace %1. Two languages are listed to show that the same value and
        // code go into the row of each.
        m_util->populateRebootRequiredJson(
            record.get(),
            json(QStringLiteral(R"({"Installation": {%1, "RebootDetails": [{"Lang": "en"}, {"Lang": "ja"}]}})")
                     .arg(QLatin1String(c.installation))));
        EXPECT_EQ(flag(*record, QStringLiteral("reboot_required")), c.required);
        const HIntentList rows = children(*record, QStringLiteral("reboot_details"));
        ASSERT_EQ(rows.size(), 2);
        for (const HSharedPtr &row : rows) {
            EXPECT_EQ(text(row, QStringLiteral("value")), QLatin1String(c.value));
            EXPECT_EQ(number(row, QStringLiteral("text_hcode")), c.code);
        }
    }

    // A detail without "Lang" ends the rows; no "Installation" changes nothing.
    auto record = component(QStringLiteral("c.fwpkg"));
    m_util->populateRebootRequiredJson(
        record.get(), json(R"({"Installation": {"RebootRequired": "Yes", "RebootDetails":
                              [{"Lang": "en"}, {"Text": "x"}, {"Lang": "ja"}]}})"));
    EXPECT_EQ(children(*record, QStringLiteral("reboot_details")).size(), 1);
    // The record still holds true from the "Yes" of the call before, so a reader that reset the
    // flag without an "Installation" would fail the next check.
    m_util->populateRebootRequiredJson(record.get(), json(R"({"Other": 1})"));
    EXPECT_TRUE(flag(*record, QStringLiteral("reboot_required")));
    const QString log = baselineLog();
    EXPECT_TRUE(hasEntry(log, "WARN", QStringLiteral("RebootDetails Language tag not found for component c.fwpkg.")));
    EXPECT_TRUE(hasEntry(log, "WARN", QStringLiteral("Installation tag not found for component c.fwpkg.")));
    m_util->populateRebootDetailsJson(record.get(), HSharedPtr());
    // The log is read again, because the copy above was taken before this call.
    EXPECT_TRUE(hasEntry(baselineLog(), "ERROR", QStringLiteral("comp json is not found")));
}

TEST_F(JsonReaders, OperatingSystemsHaveBuildRangesForWindowsOnly)
{
    // All four systems state version 10.0, so only the name can tell them apart. Numbers are given
    // both as JSON numbers and as text, and both forms must be accepted.
    auto record = component(QStringLiteral("c.fwpkg"));
    m_util->populateOSInfoJson(record.get(), json(R"({"Prerequisites": {"SupportedOperatingSystems": [
        {"Name": "Microsoft Windows Server 2025", "Major": 10, "Minor": 0, "Edition": "DC"},
        {"Name": "Microsoft Windows Server 2019", "Major": "10", "Minor": "0", "Minimumbuild": 17700},
        {"Name": "Azure Stack HCI", "Major": 10, "Minor": 0, "Minimumbuild": 20349},
        {"Name": "Microsoft Windows 11", "Major": 10, "Minor": 0, "Maximumbuild": 0}]}})"));
    const HIntentList rows = children(*record, QStringLiteral("oses"));
    ASSERT_EQ(rows.size(), 4);
    // Each row is minimum build, maximum build and product type. Server 2025 states no build and
    // gets 25399 from the reader; Server 2019 gets the upper end 18999 the same way. Azure Stack
    // HCI states 20349 but ends with 0 and -1, since its name is not a Windows one. The stated
    // maximum of 0 for Windows 11 becomes -1, and its product type is 1 where the others have 3.
    const qlonglong expected[][3] = {{25399, -1, 3}, {17700, 18999, 3}, {0, -1, 3}, {0, -1, 1}};
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(number(rows.at(i), QStringLiteral("minimumbuild")), expected[i][0]);
        EXPECT_EQ(number(rows.at(i), QStringLiteral("maximumbuild")), expected[i][1]);
        EXPECT_EQ(number(rows.at(i), QStringLiteral("product_type")), expected[i][2]);
    }
    EXPECT_EQ(text(rows.at(0), QStringLiteral("edition")), QStringLiteral("DC"));
    // One log entry for each system in the list, not one for each call.
    EXPECT_EQ(baselineLog().count(QStringLiteral("populateOSTableJson for component c.fwpkg.")), 4);
}

TEST_F(JsonReaders, DefaultRowsKeysAndRomLists)
{
    // A package without "Category" gets no category row, yet one without "Divisions" gets a
    // default division. "Divisions" has to be an array: the object form in the second case gives
    // no row, not even the default. "SWkeys" is read only when "SWKeys" is missing, so the fourth
    // case has one key and not two or three. The families reach rom_families only when
    // SupportedPlatforms is true, which separates the last two cases.
    const struct {
        const char *package;
        int categories;
        int divisions;
        int keys;
        int romFamilies;
    } cases[] = {
        {R"({"Other": 1})", 0, 1, 0, 0},
        {R"({"Category": [], "Divisions": {"Division": [{"Lang": "en"}]}})", 0, 0, 0, 0},
        {R"({"Divisions": [{"Lang": "en"}], "SWkeys": [{"Name": "a", "SWKeyExpectedPath": "software:x"}]})",
         0, 1, 1, 0},
        {R"({"SWKeys": [{"Name": "a"}], "SWkeys": [{"Name": "b"}, {"Name": "c"}],
             "SupportedProducts": [{"Family": "u46"}], "Prerequisites": {"SupportedPlatforms": false}})",
         0, 1, 1, 0},
        {R"({"Category": [{"Lang": "en", "Value": "V"}, {"Lang": "ja", "Value": "W"}],
             "SupportedProducts": [{"Family": "u46"}, {"Family": "a55"}],
             "Prerequisites": {"SupportedPlatforms": true}})",
         2, 1, 0, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.package);
        auto record = component(QStringLiteral("c.fwpkg"));
        const HSharedPtr package = json(QLatin1String(c.package));
        // All five readers write to the same record, each to members of its own, so one record can
        // be checked for all of them.
        m_util->populateCategoryInfoJson(record.get(), package);
        m_util->populateDivisionInfoJson(record.get(), package);
        m_util->populateSwKeyInfoJson(record.get(), package);
        m_util->populateSupportedRomFamiliesJson(record.get(), package);
        m_util->populateProductRomListJson(record.get(), package);
        EXPECT_EQ(children(*record, QStringLiteral("component_category")).size(), c.categories);
        EXPECT_EQ(children(*record, QStringLiteral("component_division")).size(), c.divisions);
        EXPECT_EQ(children(*record, QStringLiteral("component_sw_key")).size(), c.keys);
        bool ok = false;
        EXPECT_EQ(record->getStringList(QStringLiteral("rom_families"), &ok).size(), c.romFamilies);
        // The product ROM list is filled whatever SupportedPlatforms says.
        const HSharedPtr product =
            record->getHSharedPtr(QStringLiteral("component_product_info"), &ok);
        ASSERT_TRUE(product);
        // The list must be empty exactly when the case's text has no "Family" in it, which saves a
        // further column in the table.
        EXPECT_EQ(product->getStringList(QStringLiteral("romlist"), &ok).isEmpty(),
                  QLatin1String(c.package).indexOf(QLatin1String("Family")) < 0);
    }
    // The category reader without a package gives the default row.
    auto record = component(QStringLiteral("c.fwpkg"));
    // The default row depends on the package being null: the first case above passes a package
    // without "Category" and gets no row.
    m_util->populateCategoryInfoJson(record.get(), HSharedPtr());
    const HIntentList rows = children(*record, QStringLiteral("component_category"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(text(rows.first(), QStringLiteral("key")), QStringLiteral("7800032"));
}

TEST_F(JsonReaders, PayloadImagesUseTheJsonKeyNames)
{
    // The extension is in upper case here, unlike the other component names.
    auto record = component(QStringLiteral("Tool.RPM"));
    m_util->populatePayloadInfoJson(record.get(), json(R"({
        "UpdatableBy": ["Uefi", "RuntimeAgent", "Uefi"],
        "Devices": {"Device": [{"DeviceName": "d", "FirmwareImages": [
            {"FileName": "a.zip", "UEFIFlashable": true, "DirectFlashOK": true, "SysPowerOn": true,
             "Order": 3},
            {"FileName": "b.bin", "UefiFlashable": true, "DirectFlashOk": true, "SysPowerON": true}]}]}})"));
    // Both flags sit on the component itself, while the agents and devices go into its payload
    // row.
    EXPECT_TRUE(flag(*record, QStringLiteral("isMk10")));
    EXPECT_TRUE(flag(*record, QStringLiteral("isTypeC")));
    const HIntentList payload = children(*record, QStringLiteral("payload"));
    ASSERT_EQ(payload.size(), 1);
    bool ok = false;
    // Both "Uefi" entries are missing from the stored list, the one before RuntimeAgent and the
    // one after it.
    EXPECT_EQ(payload.first()->getStringList(QStringLiteral("updatable_by"), &ok),
              QStringList{QStringLiteral("RuntimeAgent")});
    const HIntentList devices = children(payload.first(), QStringLiteral("device_list"));
    ASSERT_EQ(devices.size(), 1);
    const HIntentList images = children(devices.first(), QStringLiteral("firmware_images"));
    ASSERT_EQ(images.size(), 2);
    // Key names are matched with their exact case. The second image sets all three keys to true
    // but spells them UefiFlashable, DirectFlashOk and SysPowerON, so its flags stay false.
    for (const char *member : {"uefi_flashable", "directflash_ok", "sys_poweron"}) {
        EXPECT_TRUE(flag(images.at(0), QLatin1String(member))) << member;
        EXPECT_FALSE(flag(images.at(1), QLatin1String(member))) << member;
    }
    EXPECT_EQ(number(images.at(0), QStringLiteral("order")), 3);

    // A text in place of the agent array gives no agents.
    auto other = component(QStringLiteral("x.fwpkg"));
    m_util->populatePayloadInfoJson(other.get(), json(R"({"UpdatableBy": "Uefi"})"));
    // The payload row is still made, only with an empty agent list; first() relies on that row
    // being there.
    EXPECT_TRUE(children(*other, QStringLiteral("payload"))
                    .first()
                    ->getStringList(QStringLiteral("updatable_by"), &ok)
                    .isEmpty());
}

TEST_F(JsonReaders, VersionsRevisionsAndDeployTime)
{
    auto record = component(QStringLiteral("c.fwpkg"));
    // The version appears as "3" under "Id" and as "3.0" under "Files", so that the checks can
    // tell which one a reader used.
    const HSharedPtr package = json(R"({
        "Id": {"Product": "P1", "Version": "3"},
        "Name": [{"Lang": "en", "Value": "N"}, {"Lang": "cn", "Value": "CN"}],
        "Files": [{"Version": "3.0", "Revision": "C", "TypeOfChange": 2}],
        "RevisionHistory": [{"Version": "2.0"}, {"Version": "1.0", "ReleaseNotes": [
            {"Lang": "CN", "Fixes": "f"}, {"Lang": "cn", "Enhancements": "e"}]}],
        "Installation": {"PerDeviceInstallTimeSeconds": "0"},
        "SWKeys": [{"Name": "tape", "SWKeyExpectedPath": "firmware:tape"}]})");
    bool ok = false;
    const HIntentList names = package->getHIntentList(QStringLiteral("Name"), &ok);
    m_util->populateVersionInfoJson(record.get(), package);
    m_util->populateCriticalityInfoJson(record.get(), package);
    // The name list is passed beside the package, so it has to be read from "Name" first. Only the
    // "cn" name makes a compTexts row; the English one adds none.
    m_util->populateCompTextInfoJson(record.get(), package, names);
    m_util->populateRevisionHistoryInfoJson(record.get(), package);
    m_util->populateSwKeyInfoJson(record.get(), package);
    // Called after the software key reader, because the estimate is looked up by the keys already
    // in the record.
    m_util->populateDeployTime(record.get(), package);

    // Taken from the "Files" entry; "Id" would have given "3".
    EXPECT_EQ(text(*record, QStringLiteral("component_version")), QStringLiteral("3.0"));
    EXPECT_EQ(text(*record, QStringLiteral("revision")), QStringLiteral("C"));
    // The first entry of the history counts as the previous version, so "2.0" is taken and not
    // "1.0".
    EXPECT_EQ(text(*record, QStringLiteral("previous_version")), QStringLiteral("2.0"));
    // Worked out from the TypeOfChange of 2 in the "Files" entry.
    EXPECT_EQ(text(*record, QStringLiteral("criticality")), QStringLiteral("Critical"));
    EXPECT_EQ(text(*record, QStringLiteral("product_id")), QStringLiteral("P1"));
    // No positive time of its own: the table's estimate for a tape key.
    EXPECT_EQ(record->getLongLong(QStringLiteral("deployment_time"), &ok), 0);
    // The two times are separate columns: deployment_time keeps what the document states, here 0,
    // and only the estimate takes the 240.
    EXPECT_EQ(record->getLongLong(QStringLiteral("estimated_deploy_time"), &ok), 240);

    const HIntentList texts = children(*record, QStringLiteral("compTexts"));
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(text(texts.first(), QStringLiteral("lang")), QStringLiteral("cn"));
    EXPECT_EQ(text(texts.first(), QStringLiteral("name_cn")), QStringLiteral("CN"));
    const HIntentList revisions = children(texts.first(), QStringLiteral("revision_history"));
    // The current version from "Files" comes first, followed by the two history entries in
    // document order. That is why index 0 has revision "C" and index 1 has version "2.0".
    ASSERT_EQ(revisions.size(), 3);
    EXPECT_EQ(text(revisions.at(0), QStringLiteral("revision")), QStringLiteral("C"));
    EXPECT_EQ(number(revisions.at(0), QStringLiteral("type_of_change")), 2);
    EXPECT_EQ(text(revisions.at(1), QStringLiteral("version")), QStringLiteral("2.0"));
    // "CN" fixes get no Chinese row from the map, and the "cn" enhancement
    // is a row of its own.
    const HIntentList rows = children(revisions.at(2), QStringLiteral("revision_description"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(text(rows.at(0), QStringLiteral("language")), QStringLiteral("CN"));
    EXPECT_EQ(text(rows.at(1), QStringLiteral("enhancement")), QStringLiteral("e"));

    // The manifest's history knows the product version: no rows from the document.
    auto known = component(QStringLiteral("k.fwpkg"));
    // The key is product and version from "Id" joined by a colon. It uses "3", not the "3.0" of
    // the file entry, so a key of "P1:3.0" would not match here.
    m_util->m_revisionHistoryHash.insert(QStringLiteral("P1:3"), tree(QStringLiteral("<r a=\"1\"/>")));
    m_util->populateCompTextInfoJson(known.get(), package, names);
    m_util->populateRevisionHistoryInfoJson(known.get(), package);
    // The text row for the Chinese name is still made and only its history stays empty, so first()
    // has a row to return.
    EXPECT_TRUE(children(children(*known, QStringLiteral("compTexts")).first(),
                         QStringLiteral("revision_history"))
                    .isEmpty());
}

} // namespace
