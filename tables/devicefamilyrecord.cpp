#include "tables/devicefamilyrecord.h"

CDeviceFamilyRecord::CDeviceFamilyRecord() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CDeviceFamilyRecord"));
    setString(QStringLiteral("device_id"), "");
    setString(QStringLiteral("family_id"), "");
    enableActiveRecord();
}

static CRegisterHelper<CDeviceFamilyRecord> s_registerCDeviceFamilyRecord(
    QStringLiteral("CDeviceFamilyRecord"));
