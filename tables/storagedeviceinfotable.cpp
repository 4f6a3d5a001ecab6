#include "tables/storagedeviceinfotable.h"

CStorageDeviceInfoTable::CStorageDeviceInfoTable() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CStorageDeviceInfoTable"));
    setString(QStringLiteral("device_id"), "");
    setString(QStringLiteral("product_name"), "");
    enableActiveRecord();
    // The manifest's device map asks for each pair before it stores it.
    addLookupIndex(QStringList{QStringLiteral("device_id"), QStringLiteral("product_name")});
}

static CRegisterHelper<CStorageDeviceInfoTable> s_registerCStorageDeviceInfoTable(
    QStringLiteral("CStorageDeviceInfoTable"));
