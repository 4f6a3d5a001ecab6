// Supported PCI devices of a component from its component XML: one CDevice
// child in "supported_devices" per device, and the SLES packages noted for
// the later provides pass.

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/baselineobjectprocessorutil/readertree.h"

#include <QMutexLocker>

#include "tables/device.h"

using namespace fwrreaders;

namespace {

// The CDevice member an identifier entry names; null for any other name.
const char *deviceMemberOf(const QString &entryName)
{
    // Lower-casing makes the match ignore case, so "SubVen" and "subven" both name sub_vendor.
    const QString name = entryName.toLower();
    // Both names fill the same member. When a device has both entries, the one that comes later in
    // the XML replaces the earlier value.
    if (name == QLatin1String("ven") || name == QLatin1String("id"))
        return "vendor";
    if (name == QLatin1String("dev"))
        return "device";
    if (name == QLatin1String("subven"))
        return "sub_vendor";
    if (name == QLatin1String("subdev"))
        return "sub_device";
    return nullptr;
}

} // namespace

// Takes the rows from prerequisites/supported_devices. A null tree is treated like a tree without
// that element: no rows, but the file name is still examined for SLES.
void CBaseLineObjectProcessorUtil::populateSupportedDevices(CHIntent *component,
                                                            const HSharedPtr &tree)
{
    if (!component)
        return;
    const HSharedPtr devices = tree ? tree->childByPath({QStringLiteral("prerequisites"),
                                                         QStringLiteral("supported_devices")})
                                    : HSharedPtr();
    // The name is noted once on either branch, because populateSupportedDeviceRows ends with the
    // same noteIfSlesComponent call. Adding another call after this test would list the package
    // twice.
    if (devices)
        populateSupportedDeviceRows(component, devices);
    else
        noteIfSlesComponent(text(component, "component_file_name"));
}

// Flattens the groups: two supported_devices_and groups with two and three devices give five rows,
// and nothing in a row tells which group it came from.
void CBaseLineObjectProcessorUtil::populateSupportedDeviceRows(CHIntent *component,
                                                               const HSharedPtr &devices)
{
    if (!component)
        return;
    const QString fileName = text(component, "component_file_name");
    for (const HSharedPtr &group : recordList(devices, "supported_devices_and")) {
        for (const HSharedPtr &device : recordList(group, "supported_device")) {
            if (!device)
                continue;
            CDevice row;
            row.setString(QStringLiteral("device_type"), text(device, "type__attr"));
            row.setString(QStringLiteral("component_file_name"), fileName);
            for (const HSharedPtr &data : recordList(device, "supported_device_data")) {
                // Entries with an unknown name are skipped, while the device still gets its row. A
                // "dev" entry with value "1234" sets device to "1234"; members with no entry are
                // not set here.
                const char *member = deviceMemberOf(text(data, "name__attr"));
                if (member)
                    row.setString(QLatin1String(member),
                                  text(data, "supported_device_data__value"));
            }
            component->appendToHIntentList(QStringLiteral("supported_devices"), &row, true);
        }
    }
    noteIfSlesComponent(fileName);
}

void CBaseLineObjectProcessorUtil::noteIfSlesComponent(const QString &componentFileName)
{
    // Lower-case "sles" only: a name with "SLES" in capitals is not noted.
    if (componentFileName.contains(QLatin1String("sles")))
        appendSlesComponent(componentFileName);
}

// Appends without a duplicate test, so a file noted twice appears twice in slesComponents.
void CBaseLineObjectProcessorUtil::appendSlesComponent(const QString &componentFileName)
{
    QMutexLocker lock(&m_slesComponentMutex);
    m_slesComponentList.append(componentFileName);
}

// Returns the list by value, made while the lock is held, so the caller can walk it without the
// mutex while other threads go on appending.
QStringList CBaseLineObjectProcessorUtil::slesComponents() const
{
    QMutexLocker lock(&m_slesComponentMutex);
    return m_slesComponentList;
}
