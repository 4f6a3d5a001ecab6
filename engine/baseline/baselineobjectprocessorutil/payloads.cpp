// Payload descriptions: which agents may apply a firmware component, the
// class of device it updates and, per target device, the images to flash,
// become a CComponentPayload row with CPayloadDevice and CFirmwareImages
// children.

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"

#include <QFileInfo>

#include "engine/common/product/product.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "tables/componentpayload.h"

namespace {

// A whole number of an element; a missing or unreadable one is 0.
qlonglong numberOrZero(const HSharedPtr &record, const QString &name)
{
    bool ok = false;
    const qlonglong value = record->getLongLong(name, &ok);
    return ok ? value : 0;
}

bool flag(const HSharedPtr &record, const QString &name)
{
    bool ok = false;
    return record->getBool(name, &ok);
}

QString text(const HSharedPtr &record, const QString &name)
{
    bool ok = false;
    return record->getString(name, &ok);
}

} // namespace

void CBaseLineObjectProcessorUtil::populatePayloadInfo(CHIntent *component,
                                                       const HSharedPtr &xmlRoot)
{
    if (!component || !xmlRoot)
        return;
    bool ok = false;
    const QString fileName = component->getString(QStringLiteral("component_file_name"), &ok);
    const HSharedPtr payload = xmlRoot->getHSharedPtr(QStringLiteral("payload"), &ok);
    if (!payload) {
        FWR_LOG8(m_logFile, 0, QStringLiteral("Payload not found for component %1.").arg(fileName));
        return;
    }
    component->setBool(QStringLiteral("isMk10"), true);
    bool hasZipImage = false;
    HSharedPtr row(new CComponentPayload());

    payload->convertToList(QStringLiteral("UpdatableBy"));
    QStringList agents = payload->getStringList(QStringLiteral("UpdatableBy"), &ok);
    // An RPM package is not applied by the UEFI agent when the runtime agent
    // can take it.
    if (fileName.endsWith(QLatin1String(".rpm"), Qt::CaseInsensitive)
        && agents.contains(QStringLiteral("Uefi"), Qt::CaseInsensitive)
        && agents.contains(QStringLiteral("RuntimeAgent"), Qt::CaseInsensitive))
        agents.removeAll(QStringLiteral("Uefi"));
    row->setStringList(QStringLiteral("updatable_by"), agents);

    const QString deviceClass = text(payload, QStringLiteral("DeviceClass"));
    bool managementProcessor = false;
    if (!deviceClass.isEmpty()) {
        const CProduct product;
        int type = product.type;
        int subtype = product.subtype;
        CProduct::getTypeSubtypeFromDeviceGuid(deviceClass.toUpper(), type, subtype);
        managementProcessor = type == CProduct::TypeFirmware && subtype == 4;
    }
    row->setString(QStringLiteral("deviceclass"), deviceClass);
    row->setString(QStringLiteral("payload_type"), text(payload, QStringLiteral("Type")));
    row->setString(QStringLiteral("package_format"),
                   text(payload, QStringLiteral("PackageFormat")));
    row->setString(QStringLiteral("minimum_active_version"),
                   text(payload, QStringLiteral("MinimumActiveVersion")));

    const HSharedPtr devices = payload->getHSharedPtr(QStringLiteral("Devices"), &ok);
    if (devices)
        populatePayloadDevices(row.data(), devices, hasZipImage, managementProcessor);
    if (hasZipImage)
        component->setBool(QStringLiteral("isTypeC"), true);
    component->appendToHIntentList(QStringLiteral("payload"), row, true);
}

void CBaseLineObjectProcessorUtil::populatePayloadDevices(CHIntent *payloadRow,
                                                          const HSharedPtr &devices,
                                                          bool &hasZipImage,
                                                          bool managementProcessor)
{
    if (!payloadRow || !devices)
        return;
    bool ok = false;
    devices->convertToList(QStringLiteral("Device"));
    const HIntentList deviceRecords = devices->getHIntentList(QStringLiteral("Device"), &ok);
    bool first = true;
    for (const HSharedPtr &device : deviceRecords) {
        if (!device)
            continue;
        HSharedPtr row(new CPayloadDevice());
        const QString target = text(device, QStringLiteral("Target"));
        row->setString(QStringLiteral("device_name"), text(device, QStringLiteral("DeviceName")));
        row->setString(QStringLiteral("target"), target);
        row->setString(QStringLiteral("version"), text(device, QStringLiteral("Version")));
        device->convertToList(QStringLiteral("FirmwareImages"));
        const HIntentList images = device->getHIntentList(QStringLiteral("FirmwareImages"), &ok);
        if (!images.isEmpty())
            populateFirmwareImages(row.data(), images, hasZipImage);
        payloadRow->appendToHIntentList(QStringLiteral("device_list"), row, true);

        // The first device of a management-processor payload also stands for
        // the processor's other target.
        if (first && managementProcessor) {
            const QString firstGuid = CProduct::managementProcessorTargetGuid(0);
            if (text(device, QStringLiteral("DeviceName"))
                    .compare(QLatin1String("Vexa 5"), Qt::CaseInsensitive)
                == 0) {
                row->setString(QStringLiteral("target"),
                               target.compare(firstGuid, Qt::CaseInsensitive) != 0
                                   ? firstGuid
                                   : CProduct::managementProcessorTargetGuid(1));
            }
            row->setBool(QStringLiteral("is_added_guid"), true);
            payloadRow->appendToHIntentList(QStringLiteral("device_list"), row, true);
        }
        first = false;
    }
}

void CBaseLineObjectProcessorUtil::populateFirmwareImages(CHIntent *deviceRow,
                                                          const HIntentList &images,
                                                          bool &hasZipImage)
{
    if (!deviceRow)
        return;
    for (const HSharedPtr &image : images) {
        if (!image)
            continue;
        HSharedPtr row(new CFirmwareImages());
        const QString fileName = text(image, QStringLiteral("FileName"));
        row->setString(QStringLiteral("file_name"), fileName);
        row->setLongLong(QStringLiteral("order"), numberOrZero(image, QStringLiteral("Order")));
        row->setBool(QStringLiteral("uefi_flashable"),
                     flag(image, QStringLiteral("UefiFlashable")));
        row->setBool(QStringLiteral("directflash_ok"),
                     flag(image, QStringLiteral("DirectFlashOk")));
        row->setString(QStringLiteral("type"), text(image, QStringLiteral("Type")));
        row->setBool(QStringLiteral("reset_required"),
                     flag(image, QStringLiteral("ResetRequired")));
        row->setLongLong(QStringLiteral("delay_after_installsec"),
                         numberOrZero(image, QStringLiteral("DelayAfterInstallSec")));
        row->setString(QStringLiteral("current_version_restriction"),
                       text(image, QStringLiteral("CurrentVersionRestriction")));
        row->setLongLong(QStringLiteral("install_duration_sec"),
                         numberOrZero(image, QStringLiteral("InstallDurationSec")));
        row->setBool(QStringLiteral("pldm_image"), flag(image, QStringLiteral("PLDMImage")));
        row->setBool(QStringLiteral("sys_poweron"), flag(image, QStringLiteral("SysPowerON")));
        row->setBool(QStringLiteral("sys_poweroff"), flag(image, QStringLiteral("ServerPowerOff")));
        row->setBool(QStringLiteral("aux_powercycle_required"),
                     flag(image, QStringLiteral("AuxPowerCycleRequired")));
        deviceRow->appendToHIntentList(QStringLiteral("firmware_images"), row, true);
        if (fileName.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
            hasZipImage = true;
    }
}

QFileInfo CBaseLineObjectProcessorUtil::findMetadataFileInfo(const QList<QFileInfo> &entries,
                                                             bool &found)
{
    for (const QFileInfo &entry : entries) {
        if (entry.fileName().section(QLatin1Char('.'), 0, 0).contains(QLatin1String("metadata"))) {
            found = true;
            return entry;
        }
    }
    found = false;
    return QFileInfo();
}
