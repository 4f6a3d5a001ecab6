/*
 * Declares the product classification row with its defaults, makes it an active record and
 * registers the class by name.
 */
#include "tables/producttable.h"

CProductTable::CProductTable() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CProductTable"));
    // Numbers and their texts are separate members; setting one here does not touch the other.
    setInt(QStringLiteral("type"), 0);
    setInt(QStringLiteral("subtype"), 0);
    setString(QStringLiteral("product_typeInString"), "");
    setString(QStringLiteral("product_subtypeInString"), "");
    setString(QStringLiteral("family"), "");
    setString(QStringLiteral("platform"), "");
    setStringList(QStringLiteral("pathlist"), QStringList());
    setStringList(QStringLiteral("romlist"), QStringList());
    setStringList(QStringLiteral("alternatefamilies"), QStringList());
    setBool(QStringLiteral("self_inventory"), false);
    setString(QStringLiteral("category"), "");
    setString(QStringLiteral("device_guid"), "");
    enableActiveRecord();
    addLookupIndex(QStringLiteral("attachable_id"));   // found by its parent
}

// A static object, so the class is registered before main runs and no other code has to mention
// it.
static CRegisterHelper<CProductTable> s_registerCProductTable(QStringLiteral("CProductTable"));
