/*
 * Declares three record classes for baselines: the baseline itself, its revisions and their
 * language-specific texts. Each constructor sets the class name, gives every member its type and
 * default value, and then turns on the active record. The static helpers at the end register each
 * class under that same name before main() starts.
 */
#include "tables/baselinedata.h"

// A new record is an empty baseline: no text, counts of zero, flags off and empty lists.
CBaseLineData::CBaseLineData() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CBaseLineData"));
    setString(QStringLiteral("bundle_id"), "");
    setString(QStringLiteral("name"), "");
    setString(QStringLiteral("description"), "");
    setBool(QStringLiteral("allow_vib_sig_bypass"), false);
    setString(QStringLiteral("version"), "");
    setString(QStringLiteral("bundle_location"), "");
    setString(QStringLiteral("bundle_ftp_location"), "");
    setString(QStringLiteral("location_id"), "");
    setString(QStringLiteral("prev_bundle_id"), "");
    // Starts without children; the entries are CBaseLineOS records.
    setHIntentList(QStringLiteral("operating_system"), HIntentList(), true);
    setHIntentList(QStringLiteral("platform_os"), HIntentList(), true);
    setInt(QStringLiteral("total_no_of_component"), 0);
    setInt(QStringLiteral("total_no_of_missing_component"), 0);
    // The only text member here that does not start empty, so a record nobody has touched already
    // reads as waiting for inventory.
    setString(QStringLiteral("status"), "inventory_needed");
    setStringList(QStringLiteral("missing_component_list"), QStringList());
    setStringList(QStringLiteral("comp_list"), QStringList());
    setString(QStringLiteral("release_date"), "");
    setBool(QStringLiteral("is_bootable"), false);
    setBool(QStringLiteral("default_bootable_image"), false);
    setStringList(QStringLiteral("baseline_associated_files"), QStringList());
    setString(QStringLiteral("languages"), "");
    setHIntentList(QStringLiteral("enhancement"), HIntentList(), true);
    setInt(QStringLiteral("baseline_size"), 0);
    setBool(QStringLiteral("includes_corrada_encl"), false);
    setStringList(QStringLiteral("missing_sigfile_list"), QStringList());
    setStringList(QStringLiteral("invalid_signature_list"), QStringList());
    setStringList(QStringLiteral("products"), QStringList());
    // The two keys work together: the same bundle at two locations makes two records, while a
    // second record with both values equal is a duplicate.
    addUniqueKey(QStringLiteral("bundle_id"));
    addUniqueKey(QStringLiteral("location_id"));
    enableActiveRecord();
}

// Declares no unique key, so equal revisions can exist side by side under different parents.
CBaseLineRevision::CBaseLineRevision() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CBaseLineRevision"));
    setString(QStringLiteral("revision_version"), "");
    setHIntentList(QStringLiteral("revision_enhancement"), HIntentList(), true);
    enableActiveRecord();
    // The indexed column is not among the members declared above.
    addLookupIndex(QStringLiteral("attachable_id"));   // found by its parent
}

// Holds one text for one language; several languages take several records with the same parent.
CBaseLineEnhancement::CBaseLineEnhancement() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CBaseLineEnhancement"));
    setString(QStringLiteral("lang"), "");
    setString(QStringLiteral("language_enhancement"), "");
    enableActiveRecord();
    addLookupIndex(QStringLiteral("attachable_id"));   // found by its parent
}

// The registered names have to stay equal to those set in the constructors.
static CRegisterHelper<CBaseLineData> s_registerCBaseLineData(QStringLiteral("CBaseLineData"));
static CRegisterHelper<CBaseLineRevision> s_registerCBaseLineRevision(
    QStringLiteral("CBaseLineRevision"));
static CRegisterHelper<CBaseLineEnhancement> s_registerCBaseLineEnhancement(
    QStringLiteral("CBaseLineEnhancement"));
