/*
 * Lets component rules be copied like plain values although the two device lists hold raw
 * pointers. Each object deletes its own records, so copying and assigning clone them, while the
 * constructor with lists takes over the caller's.
 */
#include "engine/baseline/xmlparse/dependencyinfo.h"

namespace {
// The caller owns the clones. Every entry is dereferenced, so the list must not hold null.
QList<SSupportedDevice *> copyDevices(const QList<SSupportedDevice *> &source)
{
    QList<SSupportedDevice *> copy;
    for (const SSupportedDevice *device : source)
        copy.append(new SSupportedDevice(*device));
    return copy;
}
} // namespace

DependencyInfo::DependencyInfo() = default;

DependencyInfo::DependencyInfo(const QString &mode, const CPrerequisiteTree &tree,
                               const QString &reboot, qint32 blade, const QString &enforce,
                               const CDevicePrerequisiteTree &deviceTree,
                               QList<SSupportedDevice *> &addList,
                               QList<SSupportedDevice *> &removeList)
    : installationMode(mode),
      prerequisiteTree(tree),
      rebootRequired(reboot),
      bladeClass(blade),
      enforceSupportedOperatingSystems(enforce),
      devicePrerequisiteTree(deviceTree),
      supportedDevicesAdd(addList),
      supportedDevicesRemove(removeList)
{
    // The members now hold the same pointers. Clearing the caller's lists deletes no record but
    // leaves one owner; otherwise a caller that frees its lists would free these records as well.
    addList.clear();
    removeList.clear();
}

DependencyInfo::DependencyInfo(const DependencyInfo &other)
    : installationMode(other.installationMode),
      prerequisiteTree(other.prerequisiteTree),
      rebootRequired(other.rebootRequired),
      bladeClass(other.bladeClass),
      enforceSupportedOperatingSystems(other.enforceSupportedOperatingSystems),
      devicePrerequisiteTree(other.devicePrerequisiteTree),
      supportedDevicesAdd(copyDevices(other.supportedDevicesAdd)),
      supportedDevicesRemove(copyDevices(other.supportedDevicesRemove))
{
}

DependencyInfo &DependencyInfo::operator=(const DependencyInfo &other)
{
    // Without this check, self-assignment would delete the records and then clone them from freed
    // memory.
    if (this == &other)
        return *this;
    installationMode = other.installationMode;
    prerequisiteTree = other.prerequisiteTree;
    rebootRequired = other.rebootRequired;
    bladeClass = other.bladeClass;
    enforceSupportedOperatingSystems = other.enforceSupportedOperatingSystems;
    devicePrerequisiteTree = other.devicePrerequisiteTree;
    // The old records must go before their pointers are overwritten. With two here and three in
    // the other object, two are freed and three new ones made.
    qDeleteAll(supportedDevicesAdd);
    qDeleteAll(supportedDevicesRemove);
    supportedDevicesAdd = copyDevices(other.supportedDevicesAdd);
    supportedDevicesRemove = copyDevices(other.supportedDevicesRemove);
    return *this;
}

DependencyInfo::~DependencyInfo()
{
    qDeleteAll(supportedDevicesAdd);
    qDeleteAll(supportedDevicesRemove);
}
