/*
 * Declares the component record: the constructor gives each column its name, type and starting
 * value, so a fresh record already holds them all. Texts start empty, with two exceptions, numbers
 * at zero, flags at false and lists without entries, while the product classification starts as a
 * default child record. Unique keys are declared before enableActiveRecord() and the lookup index
 * after it. The classification tests of CComponent read these columns back by the same literal
 * names.
 */
#include "tables/component.h"

#include "tables/producttable.h"

CComponent::CComponent() : CHIntentInheritor()
{
    // Must stay the same text as the name given to CRegisterHelper at the end of the file.
    setClassName(QStringLiteral("CComponent"));
    setString(QStringLiteral("component_id"), "");
    setString(QStringLiteral("component_file_name"), "");
    setString(QStringLiteral("session_id"), "");
    setString(QStringLiteral("time_stamp"), "");
    setString(QStringLiteral("package_name"), "");
    setString(QStringLiteral("component_version"), "");
    setHIntentList(QStringLiteral("component_subversion"), HIntentList(), true);
    setString(QStringLiteral("enforce_supported_os"), "");
    setString(QStringLiteral("package_location"), "");
    setString(QStringLiteral("previous_version"), "");
    setString(QStringLiteral("revision"), "");
    setString(QStringLiteral("zeph_remote_ftp_location"), "");
    setString(QStringLiteral("required_blade_class"), "");
    setString(QStringLiteral("required_disk_space_kb"), "");
    // A false here may mean "no" or just "not stated"; the text columns around it can tell the two
    // apart by being empty.
    setBool(QStringLiteral("reboot_required"), false);
    setString(QStringLiteral("is_stated_update"), "");
    // This column and allow_rewrite start as "yes", so a record that is not filled in further
    // permits both.
    setString(QStringLiteral("allow_downgrade"), "yes");
    setString(QStringLiteral("allow_rewrite"), "yes");
    setString(QStringLiteral("allow_override_of_bad_health"), "");
    setString(QStringLiteral("power_cycle_required"), "");
    setString(QStringLiteral("minimum_time"), "");
    setString(QStringLiteral("MinimumActiveVersion"), "");
    setString(QStringLiteral("architecture"), "");
    setString(QStringLiteral("mode"), "");
    setHIntentList(QStringLiteral("oses"), HIntentList(), true);
    setStringList(QStringLiteral("servers"), QStringList());
    setHIntentList(QStringLiteral("compTexts"), HIntentList(), true);
    setHIntentList(QStringLiteral("compInfo"), HIntentList(), true);
    setStringList(QStringLiteral("rom_families"), QStringList());
    setHIntentList(QStringLiteral("supported_devices"), HIntentList(), true);
    setString(QStringLiteral("productType"), "");
    setBool(QStringLiteral("config_required"), false);
    // The key-based classification tests read sw_key_expected_path and sw_key_name from these
    // children.
    setHIntentList(QStringLiteral("component_sw_key"), HIntentList(), true);
    {
        // The braces end the local's life right after the call, so the address passed is valid
        // only while setHSharedPtr() runs.
        CProductTable defaultProduct;
        setHSharedPtr(QStringLiteral("component_product_info"), &defaultProduct, true);
    }
    setString(QStringLiteral("criticality"), "");
    setHIntentList(QStringLiteral("rpm_provides"), HIntentList(), true);
    setHIntentList(QStringLiteral("rpm_prereq"), HIntentList(), true);
    setString(QStringLiteral("short_package_name"), "");
    setHIntentList(QStringLiteral("component_division"), HIntentList(), true);
    setHIntentList(QStringLiteral("component_category"), HIntentList(), true);
    setBool(QStringLiteral("is_firmware_image_signed"), false);
    setString(QStringLiteral("component_ftp_path"), "");
    setInt(QStringLiteral("deployment_time"), 0);
    setInt(QStringLiteral("estimated_deploy_time"), 0);
    setHIntentList(QStringLiteral("reboot_details"), HIntentList(), true);
    setString(QStringLiteral("package_schema_version"), "");
    setString(QStringLiteral("product_id"), "");
    setString(QStringLiteral("product_version"), "");
    setHIntentList(QStringLiteral("comp_fileInfo"), HIntentList(), true);
    // Order matters: isDirectFlashCapable() looks at the first entry only.
    setHIntentList(QStringLiteral("payload"), HIntentList(), true);
    setBool(QStringLiteral("isMk10"), false);
    setStringList(QStringLiteral("fleetwright_options"), QStringList());
    // CComponent::isTypeC() finds this column by its text, so a rename must be made in both
    // places.
    setBool(QStringLiteral("isTypeC"), false);
    setBool(QStringLiteral("isFirmware_VIB"), false);
    setString(QStringLiteral("md5_cksum"), "");
    // Two records that both keep the empty defaults would carry equal values in both key columns.
    addUniqueKey(QStringLiteral("component_id"));
    addUniqueKey(QStringLiteral("component_file_name"));
    enableActiveRecord();
    addLookupIndex(QStringLiteral("component_file_name"));
}

// Constructed during static initialisation, so the class is registered without an explicit call.
static CRegisterHelper<CComponent> s_registerCComponent(QStringLiteral("CComponent"));
