/*
 * Compares the record classes held in CHIntent's registry with a hand-written schema table, so
 * that a renamed member, a changed default or a reordered unique key makes a test fail.
 * schemaCases() is the one source of expectations: expectSchema walks a record against one entry
 * of it and calls itself for a child record, whose entry it finds through caseOf. The first two
 * tests go over the whole table, one for the records themselves and one for the set of registered
 * names. The others cover what a table cannot express: repeated registration, separate child
 * objects, deep copies and an enum's meta type. The registry must be filled before the tests run,
 * since none of them fills it.
 */
#include <gtest/gtest.h>

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "common/hintent/hintent.h"
#include "tables/component.h"
#include "tables/componenttext.h"
#include "tables/revision.h"
#include "tables/tasks.h"

// The schema of every table class of the engine database: class names,
// members with their kinds and defaults, and unique keys. The tables are
// shared with the rest of the engine, so every name here is fixed.

namespace {

// The kind decides two things in expectSchema: the meta type a member must report, through
// expectedType, and the getter that reads its default. kStrList and kList share the same value
// check and differ just in the expected type.
enum Kind { kStr, kLong, kBool, kStrList, kList, kChild };

// The default is kept as text and read according to the kind. kStr compares it as it stands, kLong
// parses it as a number, and kChild uses it as a class name for caseOf. For kBool and the two list
// kinds the text is not read: the check expects false or an empty list.
struct MemberCase
{
    const char *name;
    Kind kind;
    const char *defaultValue;   // kChild: class name of the default child
};

// Member order does not affect the result, because names are sorted before they are compared. The
// order of uniqueKeys does count, as those are compared unsorted.
struct ClassCase
{
    const char *className;
    std::vector<MemberCase> members;   // in declaration order
    std::vector<const char *> uniqueKeys;
};

// The vector is a function-local static, built on the first call and kept until the program ends.
// References to its entries, and the pointers that caseOf returns, therefore stay valid for the
// whole run.
const std::vector<ClassCase> &schemaCases()
{
    // An entry of COperatingSystem such as {"maximumbuild", kLong, "-1"} demands a long long
    // member that starts at -1. An empty last pair of braces demands that the class report no
    // unique keys. The standard members are left out here because expectSchema adds them to every
    // case; listing one would make the expected names contain it twice and the comparison fail.
    static const std::vector<ClassCase> cases = {
    {"CTasks",
     {
      {"task_resource", kStr, ""}, {"task_status", kStr, ""}, {"task_state", kStr, ""},
      {"task_datetime", kStr, ""}, {"task_criticality", kLong, "0"}, {"session_id", kStr, ""},
      {"percentage_complete", kLong, "0"}
     },
     {}},
    {"CDeviceFamilyRecord",
     {
      {"device_id", kStr, ""}, {"family_id", kStr, ""}
     },
     {}},
    {"CSWKey",
     {
      {"sw_key_name", kStr, ""}, {"sw_key_expected_path", kStr, ""}, {"sw_key_guid", kStr, ""}
     },
     {}},
    {"CBaseLineLocationTable",
     {
      {"location_http_port", kStr, ""}, {"location_ssl_port", kStr, ""},
      {"locationid", kStr, ""}, {"location", kStr, ""}, {"sessionid", kStr, ""},
      {"location_type", kStr, ""}, {"location_protocol", kStr, ""},
      {"working_location", kStr, ""}, {"importconfig_location", kStr, ""},
      {"baselinetype", kStr, ""}, {"filter_os", kStrList, ""},
      {"remote_only_credential", kStr, ""}, {"pseudo_location", kStr, ""},
      {"prereq_location", kStr, ""}
     },
     {"location", "sessionid", "location_type", "working_location"}},
    {"CBaseLineData",
     {
      {"bundle_id", kStr, ""}, {"name", kStr, ""}, {"description", kStr, ""},
      {"allow_vib_sig_bypass", kBool, "false"}, {"version", kStr, ""},
      {"bundle_location", kStr, ""}, {"bundle_ftp_location", kStr, ""},
      {"location_id", kStr, ""}, {"prev_bundle_id", kStr, ""}, {"operating_system", kList, ""},
      {"platform_os", kList, ""}, {"total_no_of_component", kLong, "0"},
      {"total_no_of_missing_component", kLong, "0"}, {"status", kStr, "inventory_needed"},
      {"missing_component_list", kStrList, ""}, {"comp_list", kStrList, ""},
      {"release_date", kStr, ""}, {"is_bootable", kBool, "false"},
      {"default_bootable_image", kBool, "false"}, {"baseline_associated_files", kStrList, ""},
      {"languages", kStr, ""}, {"enhancement", kList, ""}, {"baseline_size", kLong, "0"},
      {"includes_corrada_encl", kBool, "false"}, {"missing_sigfile_list", kStrList, ""},
      {"invalid_signature_list", kStrList, ""}, {"products", kStrList, ""}
     },
     {"bundle_id", "location_id"}},
    {"CBaseLineRevision",
     {
      {"revision_version", kStr, ""}, {"revision_enhancement", kList, ""}
     },
     {}},
    {"CBaseLineEnhancement",
     {
      {"lang", kStr, ""}, {"language_enhancement", kStr, ""}
     },
     {}},
    {"CBaseLineComponentXRef",
     {
      {"bundle_id", kStr, ""}, {"component_id", kStr, ""}, {"location_id", kStr, ""},
      {"sigfile_location", kStr, ""}
     },
     {"location_id", "bundle_id", "component_id"}},
    {"CComponentTable",
     {
      {"component_id", kStr, "cpxxxx"}, {"session_id", kStr, "1234"}
     },
     {}},
    {"CComponent",
     {
      {"component_id", kStr, ""}, {"component_file_name", kStr, ""}, {"session_id", kStr, ""},
      {"time_stamp", kStr, ""}, {"package_name", kStr, ""}, {"component_version", kStr, ""},
      {"component_subversion", kList, ""}, {"enforce_supported_os", kStr, ""},
      {"package_location", kStr, ""}, {"previous_version", kStr, ""}, {"revision", kStr, ""},
      {"zeph_remote_ftp_location", kStr, ""}, {"required_blade_class", kStr, ""},
      {"required_disk_space_kb", kStr, ""}, {"reboot_required", kBool, "false"},
      {"is_stated_update", kStr, ""}, {"allow_downgrade", kStr, "yes"},
      {"allow_rewrite", kStr, "yes"}, {"allow_override_of_bad_health", kStr, ""},
      {"power_cycle_required", kStr, ""}, {"minimum_time", kStr, ""},
      {"MinimumActiveVersion", kStr, ""}, {"architecture", kStr, ""}, {"mode", kStr, ""},
      {"oses", kList, ""}, {"servers", kStrList, ""}, {"compTexts", kList, ""},
      {"compInfo", kList, ""}, {"rom_families", kStrList, ""}, {"supported_devices", kList, ""},
      {"productType", kStr, ""}, {"config_required", kBool, "false"},
      {"component_sw_key", kList, ""}, {"component_product_info", kChild, "CProductTable"},
      {"criticality", kStr, ""}, {"rpm_provides", kList, ""}, {"rpm_prereq", kList, ""},
      {"short_package_name", kStr, ""}, {"component_division", kList, ""},
      {"component_category", kList, ""}, {"is_firmware_image_signed", kBool, "false"},
      {"component_ftp_path", kStr, ""}, {"deployment_time", kLong, "0"},
      {"estimated_deploy_time", kLong, "0"}, {"reboot_details", kList, ""},
      {"package_schema_version", kStr, ""}, {"product_id", kStr, ""},
      {"product_version", kStr, ""}, {"comp_fileInfo", kList, ""}, {"payload", kList, ""},
      {"isMk10", kBool, "false"}, {"fleetwright_options", kStrList, ""},
      {"isTypeC", kBool, "false"}, {"isFirmware_VIB", kBool, "false"}, {"md5_cksum", kStr, ""}
     },
     {"component_id", "component_file_name"}},
    {"CComponentPayload",
     {
      {"deviceclass", kStr, ""}, {"updatable_by", kStrList, ""}, {"payload_type", kStr, ""},
      {"device_list", kList, ""}, {"package_format", kStr, ""},
      {"minimum_active_version", kStr, ""}
     },
     {}},
    {"CPayloadDevice",
     {
      {"device_name", kStr, ""}, {"version", kStr, ""}, {"target", kStr, ""},
      {"firmware_images", kList, ""}, {"is_added_guid", kBool, "false"}
     },
     {}},
    {"CFirmwareImages",
     {
      {"file_name", kStr, ""}, {"order", kLong, "0"}, {"uefi_flashable", kBool, "false"},
      {"directflash_ok", kBool, "false"}, {"type", kStr, ""}, {"reset_required", kBool, "false"},
      {"delay_after_installsec", kLong, "0"}, {"install_duration_sec", kLong, "0"},
      {"current_version_restriction", kStr, ""}, {"pldm_image", kBool, "false"},
      {"sys_poweron", kBool, "false"}, {"sys_poweroff", kBool, "false"},
      {"aux_powercycle_required", kBool, "false"}
     },
     {}},
    {"CComponentText",
     {
      {"component_text_id", kStr, ""}, {"component_id", kStr, ""}, {"lang", kStr, ""},
      {"name", kStr, ""}, {"alt_name", kStr, ""}, {"description", kStr, ""},
      {"installation_notes", kStr, ""}, {"name_ja", kStr, ""}, {"alt_name_ja", kStr, ""},
      {"description_ja", kStr, ""}, {"installation_notes_ja", kStr, ""}, {"name_cn", kStr, ""},
      {"alt_name_cn", kStr, ""}, {"description_cn", kStr, ""},
      {"installation_notes_cn", kStr, ""}, {"revision_history", kList, ""},
      {"category_key", kStr, ""}
     },
     {"component_id"}},
    {"CComponentFile",
     {
      {"component_id", kStr, ""}, {"file_name", kStr, ""}, {"file_size", kLong, "0"},
      {"file_id", kStr, ""}, {"location", kStr, ""}, {"virtualpath", kStr, ""},
      {"installer_os", kStr, ""}, {"associated_id", kStr, ""}, {"configrequired", kStr, ""},
      {"configdataexist", kStr, ""}, {"config_filename_encrypt", kStr, ""},
      {"filepath", kStr, ""}, {"vib_version", kStr, ""}, {"vib_name", kStr, ""},
      {"provides_list", kStrList, ""}, {"depends_list", kStrList, ""},
      {"relative_path", kStr, ""}, {"packed_size", kStr, ""}, {"checksum_type", kStr, ""},
      {"checksum", kStr, ""}
     },
     {}},
    {"CComponentFileInfo",
     {
      {"file_name", kStr, ""}, {"file_size", kLong, "0"}, {"file_size_in_mb", kStr, ""},
      {"md5sum", kStr, ""}, {"sha1sum", kStr, ""}, {"file_version", kStr, ""},
      {"file_release", kStr, ""}, {"id_list", kStrList, ""}, {"url_list", kStrList, ""}
     },
     {}},
    {"CComponentConfigInfoTable",
     {
      {"node_id", kStr, ""}, {"baseline_id", kStr, ""}, {"component_id", kStr, ""},
      {"component_file_name", kStr, ""}, {"config_lang", kStr, ""},
      {"config_file_name", kStr, ""}, {"config_file_data", kStr, ""},
      {"is_configured", kBool, "false"}
     },
     {}},
    {"CComponentConfigTable",
     {
      {"component_id", kStr, ""}, {"package_name", kStr, ""}, {"component_version", kStr, ""},
      {"config_info_list", kList, ""}
     },
     {}},
    {"CComponentDivision",
     {
      {"key", kStr, ""}, {"language", kStr, ""}, {"value", kStr, ""}
     },
     {}},
    {"CComponentCategory",
     {
      {"key", kStr, ""}, {"language", kStr, ""}, {"value", kStr, ""}
     },
     {}},
    {"COperatingSystem",
     {
      {"operating_system_id", kStr, ""}, {"operating_system_name", kStr, ""},
      {"operating_system_key", kStr, ""}, {"platform", kStr, ""}, {"major", kLong, "0"},
      {"minor", kLong, "0"}, {"service_release", kStr, ""}, {"edition", kStr, ""},
      {"product_type", kLong, "3"}, {"minimumbuild", kLong, "0"}, {"maximumbuild", kLong, "-1"}
     },
     {}},
    {"CHardwareInfo",
     {
      {"system_name", kStr, ""}, {"effectivedate", kStr, ""}, {"comp_list", kStrList, ""}
     },
     {}},
    {"CBaselineServerTable",
     {
      {"bundle_id", kStr, ""}, {"location_id", kStr, ""},
      {"disable_hardware_filter", kBool, "false"}, {"filter_internal_error", kBool, "false"},
      {"logfile_name", kStr, ""}, {"servers_name", kStrList, ""},
      {"platform_independent_comp_list", kStrList, ""}, {"servers_component_info", kList, ""}
     },
     {"bundle_id", "location_id"}},
    {"CStorageDeviceInfoTable",
     {
      {"device_id", kStr, ""}, {"product_name", kStr, ""}
     },
     {}},
    {"CBaseLineOS",
     {
      {"operating_system_name", kStr, ""}, {"operating_system_key", kStr, ""},
      {"platform", kStr, ""}, {"major", kStr, ""}, {"minor", kStr, ""},
      {"service_release", kStr, ""}, {"minimumbuild", kStr, ""}, {"maximumbuild", kStr, ""},
      {"id", kStr, ""}
     },
     {}},
    {"CProductTable",
     {
      {"type", kLong, "0"}, {"subtype", kLong, "0"}, {"product_typeInString", kStr, ""},
      {"product_subtypeInString", kStr, ""}, {"family", kStr, ""}, {"platform", kStr, ""},
      {"pathlist", kStrList, ""}, {"romlist", kStrList, ""}, {"alternatefamilies", kStrList, ""},
      {"self_inventory", kBool, "false"}, {"category", kStr, ""}, {"device_guid", kStr, ""}
     },
     {}},
    {"CSubVersion",
     {
      {"type", kStr, ""}, {"subversion", kStr, ""}
     },
     {}},
    {"CRevision",
     {
      {"revision", kStr, ""}, {"version", kStr, ""}, {"type_of_change", kLong, "0"},
      {"revision_description", kList, ""}
     },
     {}},
    {"CRevisionLangText",
     {
      {"language", kStr, ""}, {"enhancement", kStr, ""}, {"fixes", kStr, ""}
     },
     {}},
    {"CStatus",
     {
      {"object_id", kStr, ""}, {"object_session", kStr, ""}, {"command_name", kStr, ""},
      {"command_status", kStr, ""}, {"status_description", kStr, ""},
      {"total_no_of_component", kLong, "0"}, {"no_of_processed_component", kLong, "0"},
      {"total_no_of_bundle", kLong, "0"}, {"no_of_processed_bundle", kLong, "0"},
      {"percentage_update", kLong, "0"}, {"missing_components_list", kList, ""}
     },
     {"object_id", "object_session", "command_name"}},
    {"CMissingComponentsInfo",
     {
      {"missing_component_name", kStr, ""}, {"error_message", kStr, ""},
      {"errorcode", kLong, "0"}, {"component_id", kStr, ""}
     },
     {}},
    {"CDevice",
     {
      {"component_file_name", kStr, ""}, {"vendor", kStr, ""}, {"device", kStr, ""},
      {"sub_vendor", kStr, ""}, {"sub_device", kStr, ""}, {"device_type", kStr, ""}
     },
     {}},
    {"CRPMProvides",
     {
      {"component_file_name", kStr, ""}, {"szDepName", kStr, ""}, {"szType", kStr, ""},
      {"szVersion", kStr, ""}, {"szCompareType", kStr, ""}, {"isSupplement", kBool, "false"}
     },
     {}},
    {"CRPMPrereq",
     {
      {"component_file_name", kStr, ""}, {"szDepName", kStr, ""}, {"szType", kStr, ""},
      {"szVersion", kStr, ""}, {"szCompareType", kStr, ""}
     },
     {}},
    {"CDEBProvides",
     {
      {"component_file_name", kStr, ""}, {"szDepName", kStr, ""}, {"szType", kStr, ""},
      {"szVersion", kStr, ""}, {"szCompareType", kStr, ""}, {"isSupplement", kBool, "false"}
     },
     {}},
    {"CDEBPrereq",
     {
      {"component_file_name", kStr, ""}, {"szDepName", kStr, ""}, {"szType", kStr, ""},
      {"szVersion", kStr, ""}, {"szCompareType", kStr, ""}
     },
     {}},
    {"CRebootDetails",
     {
      {"value", kStr, ""}, {"language", kStr, ""}, {"text_hcode", kLong, "0"}
     },
     {}},
    {"CComponentVersion",
     {
      {"component_name", kStr, ""}, {"version", kStr, ""}, {"bundle_id", kStr, ""},
      {"venid", kStr, ""}, {"devid", kStr, ""}, {"subdevid", kStr, ""}, {"subvenid", kStr, ""}
     },
     {}},
    };
    // Handed out by const reference, so callers share the one table and cannot alter it for a
    // later test.
    return cases;
}

// The order matters: expectSchema reads the first two by name as numbers that start at -1 and
// treats everything from index 2 on as an empty string. A further string member belongs at the
// end, while a numeric one would also need a change to that loop.
const QStringList kStandardMembers = {QStringLiteral("h_id"), QStringLiteral("attachable_id"),
                                      QStringLiteral("attachable_type"),
                                      QStringLiteral("created_at"), QStringLiteral("update_at"),
                                      QStringLiteral("skunumber")};

// Lists and texts compared as std::string, so that a failure prints names.
std::string joined(QStringList list, bool sorted = false)
{
    // The list is taken by value, so sorting it leaves the caller's order alone. Sorted, two lists
    // match when they hold the same names in whatever order; a duplicate stays in and still makes
    // the texts differ.
    if (sorted)
        list.sort();
    return list.join(QLatin1Char(',')).toStdString();
}

// With a std::string on one side, EXPECT_EQ against a const char pointer compares the characters
// and not the addresses.
std::string str(const QString &text) { return text.toStdString(); }

// The first four kinds map to Qt's built-in type ids. The ids for record lists and child pointers
// come from CHIntent's static members, as these are types of the engine and have no constant in
// QVariant.
int expectedType(Kind kind)
{
    switch (kind) {
    case kStr: return QVariant::String;
    case kLong: return QVariant::LongLong;
    case kBool: return QVariant::Bool;
    case kStrList: return QVariant::StringList;
    case kList: return CHIntent::m_hintentlist_id;
    case kChild: return CHIntent::m_hsharedptr_id;
    }
    // Reached just for a value outside the enum. 0 is QVariant::Invalid, the id of no type.
    return 0;
}

// Finds the case for a default child's class by exact, case-sensitive name. The result points into
// the static table, so the caller must not delete it.
const ClassCase *caseOf(const char *className)
{
    for (const ClassCase &c : schemaCases())
        if (std::string(c.className) == className)
            return &c;
    // A child class without an entry ends here, and expectSchema reports it as a failure along
    // with the name it looked for.
    return nullptr;
}

// Checks one record against its case: class name, exactly the declared and
// standard members, each of its kind and at its default, unique keys in
// order, the active-record flag and unset standard members. A default child
// is checked against its own class's case in turn.
void expectSchema(const ClassCase &c, const CHIntent *record, const char *what)
{
    // Traces nest. A mismatch in the product record of a component prints both "CProductTable
    // (default child)" and "CComponent (prototype)", which tells through which record the child
    // was reached.
    SCOPED_TRACE(QStringLiteral("%1 (%2)").arg(QLatin1String(c.className), QLatin1String(what))
                     .toStdString());
    // A failed ASSERT leaves just this function, not the test that called it, so the caller goes
    // on with its next statement.
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(str(record->className()), c.className);
    EXPECT_TRUE(record->isActiveRecord());

    // Starts from a copy of the standard names and appends those of the case. CTasks, with 7
    // members of its own, must thus report 13 names.
    QStringList expectedNames = kStandardMembers;
    for (const MemberCase &m : c.members)
        expectedNames << QLatin1String(m.name);
    // Comparing the full sorted lists catches both directions: a member the class lacks and a
    // member it has beyond the schema.
    EXPECT_EQ(joined(record->memberNames(), true), joined(expectedNames, true));

    for (const MemberCase &m : c.members) {
        const QString name = QLatin1String(m.name);
        // Lives for one pass of the loop, so each failure inside names the member it belongs to.
        SCOPED_TRACE(m.name);
        // Stops the check of this record when the member is missing, so that the typed getters
        // below are not called for a name the record does not have.
        ASSERT_TRUE(record->hasMember(name));
        EXPECT_EQ(record->memberType(name), expectedType(m.kind));
        // Each getter reports success through this flag. It is checked beside the value because an
        // empty string or a 0 alone would not tell a real default from a failed read.
        bool ok = false;
        switch (m.kind) {
        case kStr: {
            const QString value = record->getString(name, &ok);
            EXPECT_TRUE(ok);
            EXPECT_EQ(str(value), m.defaultValue);
            break;
        }
        case kLong:
            // The default text becomes a number here: "3" for product_type gives 3 and "-1" for
            // maximumbuild gives -1. QString::toLongLong yields 0 for text that is no number.
            EXPECT_EQ(record->getLongLong(name, &ok),
                      QString::fromUtf8(m.defaultValue).toLongLong());
            // Must follow the comparison, since it is the getter call inside it that sets the
            // flag.
            EXPECT_TRUE(ok);
            break;
        case kBool:
            // The expected value is fixed to false, in line with the "false" that the boolean
            // entries of the table carry.
            EXPECT_FALSE(record->getBool(name, &ok));
            EXPECT_TRUE(ok);
            break;
        // Neither list kind has a default content to compare, so an element count of 0 is the
        // whole value check. The difference between the two was already settled by memberType
        // above.
        case kStrList:
        case kList:
            EXPECT_EQ(record->listCount(name), 0);
            break;
        case kChild: {
            // A child member must start with a real record and not with a null pointer, which the
            // ASSERT below enforces before the child is used.
            const HSharedPtr child = record->getHSharedPtr(name, &ok);
            EXPECT_TRUE(ok);
            ASSERT_FALSE(child.isNull());
            // For this kind the default text names a class: "CProductTable" for
            // component_product_info leads to that class's own entry in the table.
            const ClassCase *childCase = caseOf(m.defaultValue);
            ASSERT_NE(childCase, nullptr) << m.defaultValue;
            // The recursion ends after one level, because CProductTable has no kChild member. A
            // class that named itself as its default child, directly or through others, would make
            // this call endless.
            expectSchema(*childCase, child.data(), "default child");
            break;
        }
        }
    }

    // Keys are joined in the order of the case and compared unsorted. CBaseLineComponentXRef must
    // give "location_id,bundle_id,component_id", and the same three names in another order fail. A
    // case without keys gives an empty text.
    QStringList keys;
    for (const char *key : c.uniqueKeys)
        keys << QLatin1String(key);
    EXPECT_EQ(joined(record->uniqueKeys()), joined(keys));

    bool ok = false;
    // A record not yet stored or attached has -1 in both id members, so 0 does not count as unset.
    EXPECT_EQ(record->getLongLong(QStringLiteral("h_id"), &ok), -1);
    EXPECT_EQ(record->getLongLong(QStringLiteral("attachable_id"), &ok), -1);
    // Begins at 2 to skip h_id and attachable_id, the two numeric members checked just above.
    for (int i = 2; i < kStandardMembers.size(); ++i) {
        EXPECT_EQ(record->memberType(kStandardMembers.at(i)), int(QVariant::String));
        EXPECT_TRUE(record->getString(kStandardMembers.at(i), &ok).isEmpty());
    }
}

// Takes each class through four ways of getting a record: the registered prototype, createObject
// by name, clone and create. All four must satisfy the same case, so a default that is set on just
// one of these paths shows up under its own trace label.
TEST(TableClassesTest, EveryClassIsRegisteredWithItsSchema)
{
    for (const ClassCase &c : schemaCases()) {
        const QString name = QLatin1String(c.className);
        // Ends the whole test at the first class that is not registered, because the lines below
        // use its prototype without a further check.
        ASSERT_TRUE(CHIntent::isRegistered(name)) << c.className;

        const HSharedPtr prototype = CHIntent::prototype(name);
        expectSchema(c, prototype.data(), "prototype");

        // createObject returns a raw pointer that the caller owns. The scoped pointer deletes it
        // at the end of each pass, as it does for the two records below.
        QScopedPointer<CHIntent> created(CHIntent::createObject(name, false));
        expectSchema(c, created.data(), "createObject");
        // Handing out the prototype itself would let one caller's changes show up as defaults for
        // the next, and here the scoped pointer would delete an object that belongs to the
        // registry.
        EXPECT_NE(created.data(), prototype.data());

        // The prototype still has its defaults at this point, so a faithful copy must pass the
        // same check as a new record.
        QScopedPointer<CHIntent> cloned(prototype->clone());
        expectSchema(c, cloned.data(), "clone");
        QScopedPointer<CHIntent> fresh(prototype->create());
        expectSchema(c, fresh.data(), "create");
    }
}

// Compares the registry with the table in both directions. The test above finds classes that are
// missing from the registry; this one also fails for a registered class that has no entry in the
// table.
TEST(TableClassesTest, RegistryHoldsExactlyTheTableClasses)
{
    QStringList expected;
    for (const ClassCase &c : schemaCases())
        expected << QLatin1String(c.className);
    // Pins the size of the table itself. Without it, a class removed from both the registry and
    // the table would go unnoticed, as the two lists would still agree.
    EXPECT_EQ(expected.size(), 38);
    // removeDuplicates returns how many entries it dropped, so 0 means that no class is listed
    // twice. It changes the list, which is why the size is checked first.
    EXPECT_EQ(expected.removeDuplicates(), 0);
    // The registry is held by pointer, so this must hold before keys() is called on it.
    ASSERT_NE(CHIntent::mp_registeredClasses, nullptr);
    EXPECT_EQ(joined(CHIntent::mp_registeredClasses->keys(), true), joined(expected, true));

    // Tables of the engine's other programs have no class in this worker.
    for (const char *name : {"CScheduleInfo", "CSelfUpdate", "CSessionData", "CNodeData"}) {
        // An unknown name must be reported by isRegistered and also give a null pointer from
        // createObject, so callers can tell it from a real record.
        EXPECT_FALSE(CHIntent::isRegistered(QLatin1String(name))) << name;
        EXPECT_EQ(CHIntent::createObject(QLatin1String(name), false), nullptr) << name;
    }
    // Names are case-sensitive.
    EXPECT_FALSE(CHIntent::isRegistered(QStringLiteral("ccomponent")));
}

// A class may be registered more than once in a process. The address of the prototype is compared
// before, during and after a second helper's life, because a replacement with equal content would
// look the same by value.
TEST(TableClassesTest, SecondRegistrationKeepsTheFirstPrototype)
{
    const HSharedPtr first = CHIntent::prototype(QStringLiteral("CTasks"));
    ASSERT_TRUE(first);
    {
        // The inner block ends the helper's life before the last two checks, so its destructor has
        // run by then.
        CRegisterHelper<CTasks> again(QStringLiteral("CTasks"));
        EXPECT_EQ(CHIntent::prototype(QStringLiteral("CTasks")).data(), first.data());
    }
    // The helper going away leaves the registry's prototype alive.
    EXPECT_EQ(CHIntent::prototype(QStringLiteral("CTasks")).data(), first.data());
    EXPECT_EQ(CHIntent::prototype(QStringLiteral("CTasks"))->className(), QStringLiteral("CTasks"));
}

// The child record is held through a pointer, so a constructor or a copy that took over the
// pointer would make several components share one product. Different addresses and a write to one
// of them show that this does not happen.
TEST(TableClassesTest, EveryComponentCarriesItsOwnProductChild)
{
    const HSharedPtr prototype = CHIntent::prototype(QStringLiteral("CComponent"));
    ASSERT_FALSE(prototype.isNull());
    bool ok = false;
    const HSharedPtr prototypeProduct =
        prototype->getHSharedPtr(QStringLiteral("component_product_info"), &ok);
    ASSERT_TRUE(ok);

    // Two components come from the constructor and a third from the registry, so both ways of
    // making one are compared with the prototype.
    CComponent a;
    CComponent b;
    QScopedPointer<CHIntent> created(CHIntent::createObject(QStringLiteral("CComponent"), false));
    const HSharedPtr productA = a.getHSharedPtr(QStringLiteral("component_product_info"), &ok);
    const HSharedPtr productB = b.getHSharedPtr(QStringLiteral("component_product_info"), &ok);
    const HSharedPtr productC =
        created->getHSharedPtr(QStringLiteral("component_product_info"), &ok);
    // The three pointers must be set before their addresses are compared, as the lines below use
    // the records behind them.
    ASSERT_TRUE(productA && productB && productC);
    EXPECT_NE(productA.data(), productB.data());
    EXPECT_NE(productA.data(), prototypeProduct.data());
    EXPECT_NE(productC.data(), prototypeProduct.data());
    // The child knows the record that holds it: its parent is the component it was read from.
    EXPECT_EQ(productA->parent(), &a);

    // Filling one component's product leaves every other one at its default.
    EXPECT_TRUE(productA->setString(QStringLiteral("product_typeInString"), "software"));
    // QString() is a null string, which Qt treats as equal to an empty one, so either form of the
    // default passes.
    EXPECT_EQ(productB->getString(QStringLiteral("product_typeInString"), &ok), QString());
    EXPECT_EQ(prototypeProduct->getString(QStringLiteral("product_typeInString"), &ok),
              QString());
}

// Builds four levels, component, text, revision and language text, and then checks at each level
// that the clone has its own object with the same class or content.
TEST(TableClassesTest, CloneCopiesChildrenDeeply)
{
    // Filled from the innermost record outwards, so that each one is complete before it is
    // appended to the list of the next.
    CRevisionLangText lang;
    lang.setString(QStringLiteral("language"), "en");
    lang.setString(QStringLiteral("fixes"), "fixed a hang");
    CRevision revision;
    revision.setString(QStringLiteral("version"), "1.2.3");
    revision.appendToHIntentList(QStringLiteral("revision_description"), &lang, true);
    CComponentText text;
    text.setString(QStringLiteral("component_id"), "cp000123");
    text.appendToHIntentList(QStringLiteral("revision_history"), &revision, true);
    CComponent component;
    component.setString(QStringLiteral("component_id"), "cp000123");
    component.appendToHIntentList(QStringLiteral("compTexts"), &text, true);

    QScopedPointer<CHIntent> copy(component.clone());
    ASSERT_TRUE(copy);
    // clone() returns the base type. The cast shows that the copy is a real CComponent and not a
    // plain CHIntent with the same members.
    EXPECT_NE(dynamic_cast<CComponent *>(copy.data()), nullptr);

    bool ok = false;
    const HSharedPtr origText = component.getHIntentListItem(QStringLiteral("compTexts"), 0, &ok);
    const HSharedPtr copyText = copy->getHIntentListItem(QStringLiteral("compTexts"), 0, &ok);
    ASSERT_TRUE(origText && copyText);
    // A different address at this level rules out a clone that copies the list but shares its
    // items.
    EXPECT_NE(origText.data(), copyText.data());
    EXPECT_NE(dynamic_cast<CComponentText *>(copyText.data()), nullptr);
    // Repeats the comparison one level further down, since a clone could copy direct children and
    // still share theirs.
    const HSharedPtr origRev =
        origText->getHIntentListItem(QStringLiteral("revision_history"), 0, &ok);
    const HSharedPtr copyRev =
        copyText->getHIntentListItem(QStringLiteral("revision_history"), 0, &ok);
    ASSERT_TRUE(origRev && copyRev);
    EXPECT_NE(origRev.data(), copyRev.data());
    const HSharedPtr copyLang =
        copyRev->getHIntentListItem(QStringLiteral("revision_description"), 0, &ok);
    ASSERT_TRUE(copyLang);
    // Content set before the cloning must arrive at the deepest level, which shows that the lists
    // were filled and not just created.
    EXPECT_EQ(copyLang->getString(QStringLiteral("fixes"), &ok), QStringLiteral("fixed a hang"));

    // Changing the copy's grandchild leaves the source untouched.
    copyLang->setString(QStringLiteral("fixes"), "changed");
    const HSharedPtr origLang =
        origRev->getHIntentListItem(QStringLiteral("revision_description"), 0, &ok);
    // Had the two sides shared this record, the source would now read "changed" as well.
    EXPECT_EQ(origLang->getString(QStringLiteral("fixes"), &ok), QStringLiteral("fixed a hang"));
}

// Checks that the enum can be looked up by name in Qt's type system and that its size and one of
// its values stay fixed.
TEST(TableClassesTest, TaskCriticalityIsAMetaType)
{
    // Made before the look-up, because QMetaType::type finds a type by name only once it has been
    // registered.
    CTasks task;
    const int id = QMetaType::type("eTaskCriticality");
    // 0 is QMetaType::UnknownType, the answer for a name that is not registered.
    EXPECT_NE(id, 0);
    // Comes after the look-up by name on purpose: qMetaTypeId registers the type itself when
    // needed, so calling it first would hide a missing registration.
    EXPECT_EQ(id, qMetaTypeId<eTaskCriticality>());
    CTasks second;   // a repeated registration keeps the id
    EXPECT_EQ(QMetaType::type("eTaskCriticality"), id);
    EXPECT_EQ(sizeof(eTaskCriticality), 4u);
    // Pins the number behind the name, so inserting an enumerator ahead of it without explicit
    // values fails here.
    EXPECT_EQ(int(eTaskImportDone), 8);
}

} // namespace
