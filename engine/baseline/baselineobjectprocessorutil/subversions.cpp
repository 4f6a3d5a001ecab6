// Images and sub-versions: the package description of an interconnect
// module's firmware package lists its images; each becomes a CSubVersion row
// and each hardware entry of an image a CDevice row of the component.

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"

#include <QFileInfo>

#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "tables/device.h"
#include "tables/subversion.h"

// Walks Images, then each Image, and adds one CSubVersion row per image that has a Version,
// followed by that image's device rows. A null argument or an absent Images record leaves the
// component unchanged. Nothing here looks for rows already present, so call it once per component.
void CBaseLineObjectProcessorUtil::populateSubVersions(CHIntent *component,
                                                       const HSharedPtr &packageDesc)
{
    if (!component || !packageDesc)
        return;
    bool ok = false;
    const HSharedPtr images = packageDesc->getHSharedPtr(QStringLiteral("Images"), &ok);
    if (!images) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("Could not read Images tag in HIntent for %1")
                     .arg(component->getString(QStringLiteral("component_file_name"), &ok)));
        return;
    }
    // One image is read like several.
    images->convertToList(QStringLiteral("Image"));
    for (const HSharedPtr &image : images->getHIntentList(QStringLiteral("Image"), &ok)) {
        if (!image)
            continue;
        const QString type = image->getString(QStringLiteral("ImageType"), &ok);
        const HSharedPtr version = image->getHSharedPtr(QStringLiteral("Version"), &ok);
        // An image without a Version is dropped whole: its Hardware entries give no device rows
        // either, since those are added further down in the same pass.
        if (!version)
            continue;
        CSubVersion row;
        row.setString(QStringLiteral("type"), type);
        row.setString(QStringLiteral("subversion"),
                      version->getString(QStringLiteral("VersionID"), &ok));
        component->appendToHIntentList(QStringLiteral("component_subversion"), &row, true);
        populateImageHardwareDevices(component, image, type);
    }
}

// Adds one CDevice row per Hardware entry, each carrying the type of the image it came from. An
// image of type T with hardware H1 and H2 gives the rows (H1, T) and (H2, T). The component's file
// name must be set beforehand, because it is copied into each row.
void CBaseLineObjectProcessorUtil::populateImageHardwareDevices(CHIntent *component,
                                                                const HSharedPtr &image,
                                                                const QString &imageType)
{
    if (!component || !image)
        return;
    bool ok = false;
    const QString fileName = component->getString(QStringLiteral("component_file_name"), &ok);
    // A single Hardware entry has to become a list first, as the loop reads a list of strings.
    image->convertToList(QStringLiteral("Hardware"));
    for (const QString &hardware : image->getStringList(QStringLiteral("Hardware"), &ok)) {
        CDevice row;
        row.setString(QStringLiteral("component_file_name"), fileName);
        row.setString(QStringLiteral("device"), hardware);
        row.setString(QStringLiteral("device_type"), imageType);
        component->appendToHIntentList(QStringLiteral("supported_devices"), &row, true);
    }
}

// Reads PackageDesc.xml from the given directory and hands its root to populateSubVersions, which
// expects Images directly below it. Failures are only logged; the caller gets no result and the
// component stays as it was.
void CBaseLineObjectProcessorUtil::populateSubVersionsFromPackageDesc(CHIntent *component,
                                                                      const QString &dir)
{
    if (!component)
        return;
    const QString path = dir + QStringLiteral("/PackageDesc.xml");
    // Tested apart from the parsing so that the log tells an absent file from one that could not
    // be read.
    if (!QFileInfo::exists(path)) {
        FWR_LOG8(m_logFile, 2, QStringLiteral("PackageDesc.xml not found in %1 dir.").arg(dir));
        return;
    }
    const HSharedPtr root = CHIntent::fromXmlFile(QFileInfo(path).absoluteFilePath(), false);
    if (!root) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("Could not read PackageDesc.xml in HIntent for %1").arg(dir));
        return;
    }
    populateSubVersions(component, root);
}
