/*
 * Declares the row for one file of a component, with its place, checksum and package relations,
 * and registers the class. Everything starts empty or at zero, and the row is indexed by
 * attachable_id.
 */
#include "tables/componentfile.h"

CComponentFile::CComponentFile() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CComponentFile"));
    setString(QStringLiteral("component_id"), "");
    setString(QStringLiteral("file_name"), "");
    // A number, while packed_size below is a text, so comparing the two needs a conversion.
    setInt(QStringLiteral("file_size"), 0);
    setString(QStringLiteral("file_id"), "");
    setString(QStringLiteral("location"), "");
    setString(QStringLiteral("virtualpath"), "");
    setString(QStringLiteral("installer_os"), "");
    setString(QStringLiteral("associated_id"), "");
    // This column and configdataexist are texts, not bools, so they can also be empty.
    setString(QStringLiteral("configrequired"), "");
    setString(QStringLiteral("configdataexist"), "");
    setString(QStringLiteral("config_filename_encrypt"), "");
    setString(QStringLiteral("filepath"), "");
    setString(QStringLiteral("vib_version"), "");
    setString(QStringLiteral("vib_name"), "");
    setStringList(QStringLiteral("provides_list"), QStringList());
    setStringList(QStringLiteral("depends_list"), QStringList());
    setString(QStringLiteral("relative_path"), "");
    setString(QStringLiteral("packed_size"), "");
    setString(QStringLiteral("checksum_type"), "");
    setString(QStringLiteral("checksum"), "");
    enableActiveRecord();
    addLookupIndex(QStringLiteral("attachable_id"));   // found by its parent
}

static CRegisterHelper<CComponentFile> s_registerCComponentFile(QStringLiteral("CComponentFile"));
