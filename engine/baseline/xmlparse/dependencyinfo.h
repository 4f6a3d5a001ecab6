#ifndef FWR_ENGINE_BASELINE_XMLPARSE_DEPENDENCYINFO_H
#define FWR_ENGINE_BASELINE_XMLPARSE_DEPENDENCYINFO_H

#include <QList>
#include <QString>
#include <QStringList>

#include "engine/common/prerequisite_tree/prerequisite_tree.h"

// Blade class a component needs.
enum eBladeClass : qint32 {
    eBladeNotApplicable = 0,
    eBladeMTier = 1,
    eBladeRTier = 2,
    eBladeAny = 3
};

// One supported device of a component: "pci" and the four sections of its id.
struct SSupportedDevice {
    QString type;
    QStringList idParts;
};

// One product of a platform's override_supported_products.
struct SOverrideProduct {
    QString type;
    QString id;
};

// The rules of one component as read from a master dependency file. The
// record owns its supported-device records; its trees share their nodes
// (and the pool that frees them) with the trees they were copied from.
class DependencyInfo
{
public:
    DependencyInfo();
    // Copies the trees; takes over the records of the two device lists,
    // which are emptied.
    DependencyInfo(const QString &installationMode, const CPrerequisiteTree &prerequisiteTree,
                   const QString &rebootRequired, qint32 bladeClass,
                   const QString &enforceSupportedOperatingSystems,
                   const CDevicePrerequisiteTree &devicePrerequisiteTree,
                   QList<SSupportedDevice *> &supportedDevicesAdd,
                   QList<SSupportedDevice *> &supportedDevicesRemove);
    // Copies own fresh supported-device records.
    DependencyInfo(const DependencyInfo &other);
    DependencyInfo &operator=(const DependencyInfo &other);
    ~DependencyInfo();

    QString installationMode;
    CPrerequisiteTree prerequisiteTree;
    QString rebootRequired;
    qint32 bladeClass = eBladeNotApplicable;
    QString enforceSupportedOperatingSystems;
    CDevicePrerequisiteTree devicePrerequisiteTree;
    QList<SSupportedDevice *> supportedDevicesAdd;
    QList<SSupportedDevice *> supportedDevicesRemove;
};

#endif
