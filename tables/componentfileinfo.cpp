/*
 * Declares the row with the size, digests, version and url list of one component file, and
 * registers the class.
 */
#include "tables/componentfileinfo.h"

CComponentFileInfo::CComponentFileInfo() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CComponentFileInfo"));
    setString(QStringLiteral("file_name"), "");
    setInt(QStringLiteral("file_size"), 0);
    // The size is held twice, as a number and as this text; nothing here derives one from the
    // other, so set both.
    setString(QStringLiteral("file_size_in_mb"), "");
    setString(QStringLiteral("md5sum"), "");
    setString(QStringLiteral("sha1sum"), "");
    setString(QStringLiteral("file_version"), "");
    setString(QStringLiteral("file_release"), "");
    setStringList(QStringLiteral("id_list"), QStringList());
    setStringList(QStringLiteral("url_list"), QStringList());
    enableActiveRecord();
    addLookupIndex(QStringLiteral("attachable_id"));   // found by its parent
}

static CRegisterHelper<CComponentFileInfo> s_registerCComponentFileInfo(
    QStringLiteral("CComponentFileInfo"));
