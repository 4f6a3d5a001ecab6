/*
 * Declares a device row with its vendor and device identifiers as texts, and registers the class.
 */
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
    addLookupIndex(QStringLiteral("attachable_id"));   // found by its parent
    // A second way in beside the parent: rows can also be looked up by the file name of their
    // component.
    addLookupIndex(QStringLiteral("component_file_name"));
}

static CRegisterHelper<CDevice> s_registerCDevice(QStringLiteral("CDevice"));
