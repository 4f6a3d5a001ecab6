// One component file becomes a CComponent row: the readers fill a new record
// from the element that describes the component, in a fixed order, and
// savetodb stores it with its children.

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/baselineobjectprocessorutil/readertree.h"

#include <memory>

#include "engine/common/device_family_map/devicefamilymap.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "tables/component.h"

using namespace fwrreaders;

namespace {

enum class FileKind { Rpm, Deb, Other };

FileKind kindOf(const QString &fileName)
{
    if (fileName.endsWith(QLatin1String(".rpm"), Qt::CaseInsensitive))
        return FileKind::Rpm;
    if (fileName.endsWith(QLatin1String(".deb"), Qt::CaseInsensitive))
        return FileKind::Deb;
    return FileKind::Other;
}

// The stored file name of a VMware driver or software bundle: the name
// without its folder, up to its last ".", with ".zip". Cutting at the first
// "." would give drv-1.2.3.zip and drv-1.4.0.zip one name, and the second
// would never be stored.
QString vmwareBundleName(const QString &fileName)
{
    return CGlobal::removeExtension(fileName.section(QLatin1Char('/'), -1))
           + QStringLiteral(".zip");
}

} // namespace

bool CBaseLineObjectProcessorUtil::saveComponentFromMeta(const HSharedPtr &meta,
                                                         const QString &fileName,
                                                         bool useWorkingLocation)
{
    std::unique_ptr<CComponent> record = newComponentRecord();
    if (!record)
        return false;
    // The family rows that the readers create are stored by savetodb, in
    // the component's transaction.
    CDeviceFamilyMap::CRowDeferral familyRows;
    CHIntent *component = record.get();
    const QString componentId = CGlobal::removeExtension(fileName);
    component->setString(QStringLiteral("component_file_name"), fileName);
    component->setString(QStringLiteral("component_id"), componentId);

    const HSharedPtr name = childRecord(meta, "name");
    const HIntentList names = recordList(name, "name_xlate");
    if (name)
        component->setString(QStringLiteral("package_name"),
                             getXlateValueForLang(names, QStringLiteral("name_xlate__value"),
                                                  QStringLiteral("en")));

    populateVersionFromMeta(component, meta);
    populateCriticality(component, meta);
    populateOSTable(component, meta);
    populateMinimumActiveVersion(component, meta);
    populateRebootRequiredFromMeta(component, meta);
    populateCompTextInfo(component, meta, names);
    populateRevisionHistory(component, meta);
    populateRomFamilies(component, meta);
    populateSupportedDevices(component, meta);
    componentConfigInfoExists(component);
    populateCategories(component, meta);
    populateProductRomList(component, meta);
    populatePayloadInfo(component, meta);

    const FileKind kind = kindOf(fileName);
    if (kind == FileKind::Other) {
        populateSwKeys(component, meta);
        setEnforceSupportedOs(component);
        if (!useWorkingLocation) {
            populateProductInfo(component);
            if (isManifestBaseline()
                || m_params.baselineId.contains(QLatin1String("BP_PREREQ_"), Qt::CaseInsensitive))
                populateDeviceAndVmwareInfoFromMeta(component, meta);
            populateSwKeyProperties(component);
        } else if (!record->isDeviceFirmware()
                   || record->isStandaloneManagementProcessorFirmware()) {
            populateProductInfo(component);
            populateSwKeyProperties(component);
        }
        populateServersFromMeta(component, meta);
        populateDeploymentTime(component, meta);
        populateRequiredDiskSpace(component, meta);
    } else {
        if (kind == FileKind::Rpm)
            populateRpmKeyInfo(component, fileName, meta);
        else
            populateDebKeyInfo(component, fileName, meta);
        populateDeploymentTime(component, meta);
        // Packages of a manifest baseline get their dependencies from the
        // package workers, unless the baseline is a BP_ABL one.
        const bool fromWorkers =
            locateManifestFiles(false)
            && !m_params.baselineId.contains(QLatin1String("BP_ABL"), Qt::CaseInsensitive);
        if (!fromWorkers) {
            const int unwritten = unwrittenPackageReads();
            if (kind == FileKind::Rpm) {
                parseRpmPrereqProvides(component, fileName, QStringLiteral("provides"));
                parseRpmPrereqProvides(component, fileName, QStringLiteral("prerequisite"));
            } else {
                parseDebPrereqProvides(component, fileName, QStringLiteral("provides"));
                parseDebPrereqProvides(component, fileName, QStringLiteral("prerequisite"));
            }
            // A reading whose own file could not be written lacks rows: the
            // component is left to a later run, which reads it whole.
            if (unwrittenPackageReads() != unwritten) {
                FWR_LOG8(m_logFile, 2,
                         QStringLiteral("Component %1 is not stored: its package could not be read "
                                        "whole")
                             .arg(fileName));
                return false;
            }
        }
        populateServersFromMeta(component, meta);
    }

    populateFileInfo(component, meta);
    populateFtpPathAndShortName(component, fileName, useWorkingLocation);
    populateDivisions(component, meta);

    const bool vmwareBundle =
        record->isVmwareDriverComponent() || record->isVmwareSoftwareComponent();
    component->setString(QStringLiteral("component_file_name"),
                         vmwareBundle ? vmwareBundleName(fileName) : fileName);
    component->setString(QStringLiteral("component_id"), componentId);
    return savetodb(component) > 0;
}

void CBaseLineObjectProcessorUtil::populateFtpPathAndShortName(CHIntent *component,
                                                               const QString &fileName,
                                                               bool useWorkingLocation)
{
    if (useWorkingLocation)
        component->setString(QStringLiteral("component_ftp_path"),
                             m_componentFtpPathHash.value(fileName, QStringLiteral("")));
    bool ok = false;
    if (component->getBool(QStringLiteral("config_required"), &ok)
        && !populateShortPackageName(component))
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("No short name added for configurable component %1").arg(fileName));
}

std::unique_ptr<CComponent> CBaseLineObjectProcessorUtil::newComponentRecord()
{
    std::unique_ptr<CComponent> record(
        dynamic_cast<CComponent *>(CHIntent::createObject(QStringLiteral("CComponent"), false)));
    if (!record)
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("Unable to allocate memory to create CComponent object"));
    return record;
}
