#include "tables/device.h"

CDevice::CDevice() : CHIntentInheritor()
{
    setClassName(QStringLiteral("CDevice"));
    setString(QStringLiteral("component_file_name"), "");
    setString(QStringLiteral("vendor"), "");
    setString(QStringLiteral("device"), "");
    setString(QStringLiteral("sub_vendor"), "");
    setString(QStringLiteral("sub_device"), "");
    setString(QStringLiteral("device_type"), "");
    enableActiveRecord();
}

static CRegisterHelper<CDevice> s_registerCDevice(QStringLiteral("CDevice"));
