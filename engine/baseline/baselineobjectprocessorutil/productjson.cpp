// One component file becomes a CComponent row from the component's JSON
// description: the JSON readers fill a new record in a fixed order and
// savetodb stores it with its children.

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/baselineobjectprocessorutil/readertree.h"

#include <memory>

#include "engine/common/device_family_map/devicefamilymap.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "tables/component.h"

using namespace fwrreaders;

bool CBaseLineObjectProcessorUtil::saveComponentFromProductJSON(const HSharedPtr &json,
                                                                const QString &fileName,
                                                                bool useWorkingLocation)
{
    std::unique_ptr<CComponent> record = newComponentRecord();
    if (!record)
        return false;
    FWR_LOG8(m_logFile, 0, QStringLiteral("Entering saveComponentFromProductJSON."));
    // Every reader works on the package object: a document without one
    // describes no component.
    const HSharedPtr package = childRecord(json, "Package");
    if (!package) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("The JSON description of component %1 has no Package object; "
                                "the component is not saved.")
                     .arg(fileName));
        return false;
    }
    // The family rows that the readers create are stored by savetodb, in
    // the component's transaction.
    CDeviceFamilyMap::CRowDeferral familyRows;
    CHIntent *component = record.get();
    const QString componentId = CGlobal::removeExtension(fileName);
    component->setString(QStringLiteral("component_file_name"), fileName);
    component->setString(QStringLiteral("component_id"), componentId);

    // The last name whose language contains "en" (letter case counts).
    const HIntentList names = childList(package.data(), "Name");
    for (const HSharedPtr &name : names) {
        if (text(name, "Lang").contains(QLatin1String("en")))
            component->setString(QStringLiteral("package_name"), text(name, "Value"));
    }

    populateVersionInfoJson(component, package);
    populateCriticalityInfoJson(component, package);
    populateOSInfoJson(component, package);
    populateRebootRequiredJson(component, package);
    populateCompTextInfoJson(component, package, names);
    populateRevisionHistoryInfoJson(component, package);
    populateSupportedRomFamiliesJson(component, package);
    populateSupportedDevicesInfoJson(component, package);
    componentConfigInfoExists(component);
    populateCategoryInfoJson(component, package);
    populateProductRomListJson(component, package);
    populatePayloadInfoJson(component, json);
    populateSwKeyInfoJson(component, package);
    setEnforceSupportedOs(component);
    if (!useWorkingLocation || !record->isDeviceFirmware()
        || record->isStandaloneManagementProcessorFirmware()) {
        populateProductInfo(component);
        populateSwKeyProperties(component);
    }
    populateServerInfoJson(component, package);
    populateDeployTime(component, package);
    populateRequiredDiskSpaceJson(component, package);
    populateFilesInfoJson(component, package);
    populateFtpPathAndShortName(component, fileName, useWorkingLocation);
    populateDivisionInfoJson(component, package);

    // A VMware bundle is stored under its name up to the last "." with
    // ".zip" (cut at the first "." two versions would share one name); the
    // id stays the one of the file name.
    if (record->isVmwareDriverComponent() || record->isVmwareSoftwareComponent())
        component->setString(QStringLiteral("component_file_name"),
                             CGlobal::removeExtension(fileName.section(QLatin1Char('/'), -1))
                                 + QStringLiteral(".zip"));
    else
        component->setString(QStringLiteral("component_file_name"), fileName);
    component->setString(QStringLiteral("component_id"), componentId);
    return savetodb(component) > 0;
}
