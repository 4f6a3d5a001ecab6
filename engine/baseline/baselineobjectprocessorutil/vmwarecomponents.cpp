// Component files of device, VMware and Linkvane firmware and of VMware
// drivers and software, read from the component XML by the kind that the
// record's software keys give.

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/baselineobjectprocessorutil/readertree.h"

#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "tables/component.h"

using namespace fwrreaders;

// Picks the reader by the kind of component and returns that reader's result. False can mean a
// failed read, but also a component that belongs to neither group, for which nothing is written.
bool CBaseLineObjectProcessorUtil::populateDeviceAndVmwareInfoFromMeta(CHIntent *component,
                                                                       HSharedPtr meta)
{
    // The cast also yields null for a null component, so this one test covers both cases. The kind
    // is asked through record, while changes go through component; both point to the same object.
    const CComponent *record = dynamic_cast<const CComponent *>(component);
    if (!record)
        return false;
    const HIntentList keys = childList(component, "component_sw_key");
    const QString componentId = text(component, "component_id");

    // The firmware group is tested first, so a component that also counts as a VMware driver or
    // software is handled as firmware.
    if (record->isDirectFlashCapable() || record->isDeviceFirmware()
        || record->isVmwareFirmwareComponent() || CComponent::isPowerPicFirmware(keys)
        || record->isTypeC()) {
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("Device/VMWare Firmware component %1 is being processed from meta.")
                     .arg(componentId));
        bool result = populateComponentFiles(component, meta);
        // The files are read for Linkvane firmware too, but what is returned is then the outcome
        // of the package step. The test sits inside this branch, so it applies only to components
        // that passed the condition above.
        if (record->isLinkvaneFirmware())
            result = populateLKVPkgInfoFromMeta(component, meta);
        return result;
    }
    if (record->isVmwareDriverComponent() || record->isVmwareSoftwareComponent()) {
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("VMWare driver component %1 is being processed from meta.")
                     .arg(componentId));
        return populateVibMetaData(component, meta);
    }
    return false;
}

// Goes down from file_details to PackageDesc and stops with a log line and false at the first
// thing missing, before the component is changed.
bool CBaseLineObjectProcessorUtil::populateLKVPkgInfoFromMeta(CHIntent *component,
                                                              HSharedPtr meta)
{
    const QString fileName = text(component, "component_file_name");
    FWR_LOG8(m_logFile, 0,
             QStringLiteral("populateLKVPkgInfoFromMeta invoked for component %1.").arg(fileName));
    const HSharedPtr details = childRecord(meta, "file_details");
    if (!details) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("file_details tag not found for component %1.").arg(fileName));
        return false;
    }
    // The type attribute tells which layout file_details has, so it is checked before PackageDesc
    // is looked for. Case does not matter.
    if (text(details, "type__attr").compare(QLatin1String("LinkvaneMetaData"), Qt::CaseInsensitive)
        != 0) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("Type attribute not LinkvaneMetaData for %1.").arg(fileName));
        return false;
    }
    const HSharedPtr packageDesc = childRecord(details, "PackageDesc");
    if (!packageDesc) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("PackageDesc tag not found for component %1.").arg(fileName));
        return false;
    }
    populateSubVersions(component, packageDesc);
    // True means that the PackageDesc element was found and handed on; it says nothing about how
    // many sub versions it held.
    return true;
}
