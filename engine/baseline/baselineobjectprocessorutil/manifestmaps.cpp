// The manifest's device and system files: storage devices become
// CStorageDeviceInfoTable rows, server models the product-to-server map.

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"

#include <memory>

#include "engine/global/global.h"
#include "engine/logger/logger.h"

namespace {

// The second field ("_"-separated, empty fields kept) of one piece of a
// device-id string; empty when the piece has none.
QString secondField(const QString &piece)
{
    const QStringList fields = piece.split(QLatin1Char('_'), Qt::KeepEmptyParts);
    return fields.size() > 1 ? fields.at(1) : QString();
}

// The one child record of a member; null when it is missing or a list.
HSharedPtr child(const HSharedPtr &record, const QString &member)
{
    bool found = false;
    return record ? record->getHSharedPtr(member, &found) : HSharedPtr();
}

// The records of a repeated element: one occurrence reads as a list of one.
HIntentList children(const HSharedPtr &record, const QString &member)
{
    bool found = false;
    record->convertToList(member);
    return record->getHIntentList(member, &found);
}

QString text(const HSharedPtr &record, const QString &member)
{
    bool found = false;
    return record->getString(member, &found);
}

} // namespace

QString CBaseLineObjectProcessorUtil::deviceIdFromString(const QString &deviceIdString)
{
    if (!deviceIdString.contains(QLatin1Char('&')))
        return deviceIdString;
    const QStringList pieces = deviceIdString.split(QLatin1Char('&'), Qt::KeepEmptyParts);
    if (pieces.size() == 3)
        return secondField(pieces.at(2));
    return secondField(pieces.first()) + secondField(pieces.last());
}

void CBaseLineObjectProcessorUtil::populateDeviceIdProductNameMap()
{
    const QString &path = m_deviceFilePath;
    if (path.isEmpty()) {
        FWR_LOG8(m_logFile, 0, QStringLiteral("The device xml file does not exists."));
        return;
    }
    FWR_LOG8(m_logFile, 0, QStringLiteral("Reading the device file %1").arg(path));
    const HSharedPtr root = CHIntent::fromXmlFile(path);
    if (!root) {
        FWR_LOG8(m_logFile, 2, QStringLiteral("Error in reading the device file"));
        return;
    }
    FWR_LOG8(m_logFile, 0, QStringLiteral("Completed reading the device file %1").arg(path));

    const HSharedPtr devices = child(root, QStringLiteral("devices"));
    if (!devices) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("%1 file not processed by HIntent for devices tag").arg(path));
        return;
    }
    // A file with a single device holds it as one record, not a list.
    const HIntentList deviceList = children(devices, QStringLiteral("device"));
    if (deviceList.isEmpty()) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("%1 file not processed by HIntent for device tag").arg(path));
        return;
    }

    const QString className = QStringLiteral("CStorageDeviceInfoTable");
    const QStringList keyMembers{QStringLiteral("device_id"), QStringLiteral("product_name")};
    for (const HSharedPtr &device : deviceList) {
        const HSharedPtr nameXlate =
            child(child(device, QStringLiteral("name")), QStringLiteral("name_xlate"));
        if (!nameXlate)
            continue;
        const QString productName = text(nameXlate, QStringLiteral("name_xlate__value"));
        if (productName.isEmpty()) {
            FWR_LOG8(m_logFile, 0, QStringLiteral("%1 file has an empty Product name").arg(path));
            continue;
        }
        const QString idString = text(device, QStringLiteral("deviceidstring"));
        if (idString.isEmpty()) {
            FWR_LOG8(m_logFile, 0,
                     QStringLiteral("%1 product has empty device list").arg(productName));
            continue;
        }
        const QString deviceId = deviceIdFromString(idString);
        // The table has no key: a pair stored by an earlier run (or earlier
        // in this file) is not added again.
        bool ok = false;
        if (CHIntent::exists(className, &ok, keyMembers, QStringList{deviceId, productName}))
            continue;
        std::unique_ptr<CHIntent> row(CHIntent::createObject(className, false));
        if (!row)
            continue;
        row->setString(QStringLiteral("device_id"), deviceId);
        row->setString(QStringLiteral("product_name"), productName);
        if (row->save(-1, QString()) == 0)
            FWR_LOG8(m_logFile, 1, QStringLiteral("save on CStorageDeviceTable was not successful"));
    }
    FWR_LOG8(m_logFile, 0, QStringLiteral("Done populating the DeviceID-ProductName map"));
}

void CBaseLineObjectProcessorUtil::disableServerTypeFilter(const QString &reason)
{
    FWR_LOG8(m_logFile, 1, reason);
    m_filterInternalError = true;
    m_disableHardwareFilter = true;
}

void CBaseLineObjectProcessorUtil::populateProductSystemMap()
{
    const QString baselineKey = m_params.locationId + QLatin1Char('/') + m_params.baselineId;
    const QString &path = m_systemFilePath;
    if (path.isEmpty()) {
        disableServerTypeFilter(
            QStringLiteral("The system xml file does not exist. Custom baseline based on Server "
                           "type will be disabled for the baseline %1.")
                .arg(baselineKey));
        return;
    }
    FWR_LOG8(m_logFile, 0, QStringLiteral("Reading the system file %1").arg(path));
    const HSharedPtr root = CHIntent::fromXmlFile(path);
    if (!root) {
        disableServerTypeFilter(
            QStringLiteral("Error in reading the system.xml file. Custom baseline based on "
                           "Server type will be disabled for the baseline %1.")
                .arg(baselineKey));
        return;
    }
    FWR_LOG8(m_logFile, 0, QStringLiteral("Completed reading the system file %1").arg(path));

    const HSharedPtr systems = child(root, QStringLiteral("systems"));
    if (!systems) {
        disableServerTypeFilter(
            QStringLiteral("system.xml file not processed by HIntent for systems tag. Custom "
                           "baseline based on Server type will be disabled for the baseline %1.")
                .arg(baselineKey));
        return;
    }
    // A file with a single system holds it as one record, not a list.
    const HIntentList systemList = children(systems, QStringLiteral("system"));
    if (systemList.isEmpty()) {
        disableServerTypeFilter(
            QStringLiteral("system.xml file not processed by HIntent for system tag. Custom "
                           "baseline based on Server type will be disabled for the baseline %1.")
                .arg(baselineKey));
        return;
    }

    for (const HSharedPtr &system : systemList) {
        const HSharedPtr nameXlate =
            child(child(system, QStringLiteral("name")), QStringLiteral("name_xlate"));
        if (!nameXlate)
            continue;
        const QString serverName = text(nameXlate, QStringLiteral("name_xlate__value")).trimmed();
        if (serverName.isEmpty()) {
            FWR_LOG8(m_logFile, 0, QStringLiteral("%1 file has an empty server name").arg(path));
            continue;
        }
        const HIntentList products = children(system, QStringLiteral("product_version"));
        if (products.isEmpty()) {
            FWR_LOG8(m_logFile, 0,
                     QStringLiteral("%1 server has empty product list").arg(serverName));
            continue;
        }
        for (const HSharedPtr &productVersion : products) {
            const HSharedPtr id = child(productVersion, QStringLiteral("id"));
            if (!id)
                continue;
            const QString productId = text(id, QStringLiteral("product__attr"));
            if (productId.isEmpty()) {
                FWR_LOG8(m_logFile, 0,
                         QStringLiteral("%1 server has a empty product ID").arg(serverName));
                continue;
            }
            QStringList &servers = m_productSystemHash[productId];
            if (!servers.contains(serverName))
                servers.append(serverName);
        }
    }

    if (m_productSystemHash.isEmpty()) {
        FWR_LOG8(m_logFile, 1,
                 QStringLiteral("Product-System map is empty after reading system xml file."));
        disableServerTypeFilter(QStringLiteral("Custom baseline based on Server type will be "
                                               "disabled for the baseline %1.")
                                    .arg(baselineKey));
        return;
    }
    FWR_LOG8(m_logFile, 0,
             QStringLiteral("Done populating the Product-System map by reading information from "
                            "system and mapping xml files."));
}
