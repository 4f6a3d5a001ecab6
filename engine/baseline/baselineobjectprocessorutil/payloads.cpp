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

// Unlike numberOrZero, this drops the read status, so a failed read yields whatever getBool
// returned.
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

// In the XML form the payload is a child of the root, so it is looked up here before the shared
// code runs. Null arguments are ignored silently.
void CBaseLineObjectProcessorUtil::populatePayloadInfo(CHIntent *component,
                                                       const HSharedPtr &xmlRoot)
{
    if (!component || !xmlRoot)
        return;
    bool ok = false;
    const HSharedPtr payload = xmlRoot->getHSharedPtr(QStringLiteral("payload"), &ok);
    if (!payload) {
        // A component without a payload is a normal case, logged at level 0. It gets no payload
        // row, and isMk10 is not touched.
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("Payload not found for component %1.")
                     .arg(component->getString(QStringLiteral("component_file_name"), &ok)));
        return;
    }
    appendPayloadRow(component, payload, PayloadForm::Xml);
}

// The payload members are read directly from the record passed in, without a lookup of a "payload"
// child. saveComponentFromProductJSON therefore passes the whole document here and not its Package
// object.
void CBaseLineObjectProcessorUtil::populatePayloadInfoJson(CHIntent *component,
                                                           const HSharedPtr &json)
{
    if (component && json)
        appendPayloadRow(component, json, PayloadForm::Json);
}

// Builds the one payload row for both forms; form only decides on list conversion and on which
// device method is called. Both pointers are used unchecked, so callers must test them first, as
// the two methods above do.
void CBaseLineObjectProcessorUtil::appendPayloadRow(CHIntent *component,
                                                    const HSharedPtr &payload, PayloadForm form)
{
    bool ok = false;
    const QString fileName = component->getString(QStringLiteral("component_file_name"), &ok);
    component->setBool(QStringLiteral("isMk10"), true);
    // Passed by reference through the device and image methods, which only ever set it to true.
    // One zip image in any device is therefore enough to mark the component.
    bool hasZipImage = false;
    HSharedPtr row(new CComponentPayload());

    // The XML form holds one agent as a text; a JSON array is a list already.
    if (form == PayloadForm::Xml)
        payload->convertToList(QStringLiteral("UpdatableBy"));
    QStringList agents = payload->getStringList(QStringLiteral("UpdatableBy"), &ok);
    // An RPM package is not applied by the UEFI agent when the runtime agent
    // can take it.
    if (fileName.endsWith(QLatin1String(".rpm"), Qt::CaseInsensitive)
        && agents.contains(QStringLiteral("Uefi"), Qt::CaseInsensitive)
        && agents.contains(QStringLiteral("RuntimeAgent"), Qt::CaseInsensitive))
        agents.removeAll(QStringLiteral("Uefi"));
    // For an .rpm file the agents "Uefi" and "RuntimeAgent" are stored as "RuntimeAgent" alone.
    // With "Uefi" as the only agent the list stays as it is, so the package keeps an agent that
    // can apply it.
    row->setStringList(QStringLiteral("updatable_by"), agents);

    const QString deviceClass = text(payload, QStringLiteral("DeviceClass"));
    // Stays false when the payload names no device class; the first device is then not repeated
    // for a second target.
    bool managementProcessor = false;
    if (!deviceClass.isEmpty()) {
        const CProduct product;
        int type = product.type;
        int subtype = product.subtype;
        // The lookup gets the GUID in upper case, while the row below stores the device class in
        // the spelling of the description. Type and subtype start from the values of a default
        // CProduct.
        CProduct::getTypeSubtypeFromDeviceGuid(deviceClass.toUpper(), type, subtype);
        managementProcessor = type == CProduct::TypeFirmware && subtype == 4;
    }
    row->setString(QStringLiteral("deviceclass"), deviceClass);
    row->setString(QStringLiteral("payload_type"), text(payload, QStringLiteral("Type")));
    row->setString(QStringLiteral("package_format"),
                   text(payload, QStringLiteral("PackageFormat")));
    row->setString(QStringLiteral("minimum_active_version"),
                   text(payload, QStringLiteral("MinimumActiveVersion")));

    // A payload without devices is still stored: the row is appended below with its texts and
    // agents but without a device list.
    const HSharedPtr devices = payload->getHSharedPtr(QStringLiteral("Devices"), &ok);
    if (devices) {
        if (form == PayloadForm::Xml)
            populatePayloadDevices(row.data(), devices, hasZipImage, managementProcessor);
        else
            populatePayloadDevicesJson(row.data(), devices, hasZipImage, managementProcessor);
    }
    // Set only when a zip image was found; otherwise the member is left as it was, not set to
    // false. The test has to follow the device calls, which fill hasZipImage.
    if (hasZipImage)
        component->setBool(QStringLiteral("isTypeC"), true);
    // The row is appended last, when its texts and devices are complete, so nothing here depends
    // on changes to a row already in the list.
    component->appendToHIntentList(QStringLiteral("payload"), row, true);
}

void CBaseLineObjectProcessorUtil::populatePayloadDevices(CHIntent *payloadRow,
                                                          const HSharedPtr &devices,
                                                          bool &hasZipImage,
                                                          bool managementProcessor)
{
    // Only the XML form needs this conversion, since a JSON array is a list already. The null test
    // protects this call; appendPayloadDevices makes its own.
    if (devices)
        devices->convertToList(QStringLiteral("Device"));
    appendPayloadDevices(payloadRow, devices, hasZipImage, managementProcessor, PayloadForm::Xml);
}

void CBaseLineObjectProcessorUtil::populatePayloadDevicesJson(CHIntent *payloadRow,
                                                              const HSharedPtr &devices,
                                                              bool &hasZipImage,
                                                              bool managementProcessor)
{
    appendPayloadDevices(payloadRow, devices, hasZipImage, managementProcessor,
                         PayloadForm::Json);
}

// Adds one device row, with its images below it, for each usable record of "Device". It expects
// that member to be a list, which is why the XML wrapper converts it beforehand.
void CBaseLineObjectProcessorUtil::appendPayloadDevices(CHIntent *payloadRow,
                                                        const HSharedPtr &devices,
                                                        bool &hasZipImage,
                                                        bool managementProcessor,
                                                        PayloadForm form)
{
    if (!payloadRow || !devices)
        return;
    bool ok = false;
    const HIntentList deviceRecords = devices->getHIntentList(QStringLiteral("Device"), &ok);
    // Marks the first record that is not null: a null entry is skipped before the flag is cleared,
    // so it doesn't use up the first place.
    bool first = true;
    for (const HSharedPtr &device : deviceRecords) {
        if (!device)
            continue;
        HSharedPtr row(new CPayloadDevice());
        const QString target = text(device, QStringLiteral("Target"));
        row->setString(QStringLiteral("device_name"), text(device, QStringLiteral("DeviceName")));
        row->setString(QStringLiteral("target"), target);
        row->setString(QStringLiteral("version"), text(device, QStringLiteral("Version")));
        // Converted in both forms, unlike "Device", so a single image object in a JSON description
        // is read as a list of one.
        device->convertToList(QStringLiteral("FirmwareImages"));
        const HIntentList images = device->getHIntentList(QStringLiteral("FirmwareImages"), &ok);
        // A device without images still gets its row, only without firmware_images.
        if (!images.isEmpty()) {
            if (form == PayloadForm::Xml)
                populateFirmwareImages(row.data(), images, hasZipImage);
            else
                populateFirmwareImagesJson(row.data(), images, hasZipImage);
        }
        payloadRow->appendToHIntentList(QStringLiteral("device_list"), row, true);

        // The first device of a management-processor payload also stands for
        // the processor's other target.
        if (first && managementProcessor) {
            // The other target depends on the one just read: a first device with target GUID 0
            // gets GUID 1, and one with any other target gets GUID 0. This applies only to the
            // device name tested below; for other names the target stays as read.
            const QString firstGuid = CProduct::managementProcessorTargetGuid(0);
            if (text(device, QStringLiteral("DeviceName"))
                    .compare(QLatin1String("Vexa 5"), Qt::CaseInsensitive)
                == 0) {
                row->setString(QStringLiteral("target"),
                               target.compare(firstGuid, Qt::CaseInsensitive) != 0
                                   ? firstGuid
                                   : CProduct::managementProcessorTargetGuid(1));
            }
            // Set for the repeated row whether or not its target was changed, and before that row
            // is appended.
            row->setBool(QStringLiteral("is_added_guid"), true);
            payloadRow->appendToHIntentList(QStringLiteral("device_list"), row, true);
        }
        first = false;
    }
}

// The two image wrappers differ only in the form they pass on, which selects the key spellings;
// the list has already been converted by the device loop.
void CBaseLineObjectProcessorUtil::populateFirmwareImages(CHIntent *deviceRow,
                                                          const HIntentList &images,
                                                          bool &hasZipImage)
{
    appendFirmwareImages(deviceRow, images, hasZipImage, PayloadForm::Xml);
}

void CBaseLineObjectProcessorUtil::populateFirmwareImagesJson(CHIntent *deviceRow,
                                                              const HIntentList &images,
                                                              bool &hasZipImage)
{
    appendFirmwareImages(deviceRow, images, hasZipImage, PayloadForm::Json);
}

// Turns each image record into a firmware_images row of the device and reports zip images through
// hasZipImage. Null records are skipped, and a null device row ends the call without touching the
// flag.
void CBaseLineObjectProcessorUtil::appendFirmwareImages(CHIntent *deviceRow,
                                                        const HIntentList &images,
                                                        bool &hasZipImage, PayloadForm form)
{
    if (!deviceRow)
        return;
    // Three keys of an image are spelled differently in the two forms.
    const bool xml = form == PayloadForm::Xml;
    // These three names must be used for reading in place of literals; the other keys below are
    // common to both forms.
    const QString uefiFlashable = xml ? QStringLiteral("UefiFlashable")
                                      : QStringLiteral("UEFIFlashable");
    const QString directFlash = xml ? QStringLiteral("DirectFlashOk")
                                    : QStringLiteral("DirectFlashOK");
    const QString powerOn = xml ? QStringLiteral("SysPowerON") : QStringLiteral("SysPowerOn");
    for (const HSharedPtr &image : images) {
        if (!image)
            continue;
        HSharedPtr row(new CFirmwareImages());
        const QString fileName = text(image, QStringLiteral("FileName"));
        row->setString(QStringLiteral("file_name"), fileName);
        // The number is only stored: rows are appended in the sequence of the description and are
        // not sorted by it. An image without a readable number gets 0.
        row->setLongLong(QStringLiteral("order"), numberOrZero(image, QStringLiteral("Order")));
        row->setBool(QStringLiteral("uefi_flashable"), flag(image, uefiFlashable));
        row->setBool(QStringLiteral("directflash_ok"), flag(image, directFlash));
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
        row->setBool(QStringLiteral("sys_poweron"), flag(image, powerOn));
        // The key is named after the server here, not after the system as the power-on key is, and
        // it is the same in both forms.
        row->setBool(QStringLiteral("sys_poweroff"), flag(image, QStringLiteral("ServerPowerOff")));
        row->setBool(QStringLiteral("aux_powercycle_required"),
                     flag(image, QStringLiteral("AuxPowerCycleRequired")));
        deviceRow->appendToHIntentList(QStringLiteral("firmware_images"), row, true);
        // Letter case is ignored, so "image.ZIP" counts too. The flag is never cleared here, since
        // an earlier image or device may have set it.
        if (fileName.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
            hasZipImage = true;
    }
}

// Returns the first entry, in list order, whose name contains "metadata" before its first dot. So
// "fw_metadata.v2.json" matches, while "fw.metadata.json" does not, because only "fw" is tested.
// The case must match.
QFileInfo CBaseLineObjectProcessorUtil::findMetadataFileInfo(const QList<QFileInfo> &entries,
                                                             bool &found)
{
    for (const QFileInfo &entry : entries) {
        if (entry.fileName().section(QLatin1Char('.'), 0, 0).contains(QLatin1String("metadata"))) {
            found = true;
            return entry;
        }
    }
    // found is written on both paths, so callers need not initialise it. They should test it
    // before using the result, which is an empty QFileInfo here.
    found = false;
    return QFileInfo();
}
