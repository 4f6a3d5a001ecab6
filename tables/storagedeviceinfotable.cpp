#include "tables/storagedeviceinfotable.h"

CStorageDeviceInfoTable::CStorageDeviceInfoTable() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CStorageDeviceInfoTable"));
    setString(QStringLiteral("device_id"), "");
    setString(QStringLiteral("product_name"), "");
    enableActiveRecord();
}

static CRegisterHelper<CStorageDeviceInfoTable> s_registerCStorageDeviceInfoTable(
    QStringLiteral("CStorageDeviceInfoTable"));
