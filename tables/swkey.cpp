/*
 * Declares the three text members of a software key row, makes it an active record and registers
 * the class.
 */
#include "tables/swkey.h"

CSWKey::CSWKey() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CSWKey"));
    setString(QStringLiteral("sw_key_name"), "");
    setString(QStringLiteral("sw_key_expected_path"), "");
    setString(QStringLiteral("sw_key_guid"), "");
    enableActiveRecord();
    addLookupIndex(QStringLiteral("attachable_id"));   // found by its parent
}

static CRegisterHelper<CSWKey> s_registerCSWKey(QStringLiteral("CSWKey"));
