#include "tables/devicefamilyrecord.h"

CDeviceFamilyRecord::CDeviceFamilyRecord() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CDeviceFamilyRecord"));
    setString(QStringLiteral("device_id"), "");
    setString(QStringLiteral("family_id"), "");
    enableActiveRecord();
    // The map looks a key's row up before it stores one.
    addLookupIndex(QStringLiteral("device_id"));
}

static CRegisterHelper<CDeviceFamilyRecord> s_registerCDeviceFamilyRecord(
    QStringLiteral("CDeviceFamilyRecord"));
