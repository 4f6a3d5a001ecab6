/*
 * Turns the sw_keys part of a component's XML tree into rows of the component. populateSwKeys
 * finds the element, populateSwKeyGroups and populateSwKeyRows walk its groups and keys, and
 * appendSwKeyRow builds a CSWKey row for each key, plus a CDevice row when the path names
 * firmware. The last step reads the component's file name, ID and product information, so these
 * must be set before the keys are read.
 */
#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/baselineobjectprocessorutil/readertext.h"

#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "tables/device.h"
#include "tables/swkey.h"

namespace {

// Expected paths that a firmware package (".fwpkg") files under "sd".
const char *const kSdFirmwarePaths[] = {"firmware:nvdimm", "firmware:powerpic",
                                        "firmware:nvmebackplane", "firmware:ie",
                                        "firmware:sps"};

// "firmware:nvdimm" -> "firmware:sd:nvdimm"; later parts are dropped.
QString sdPath(const QString &path)
{
    // The case of the parts is kept, so "FIRMWARE:NVDIMM:x" becomes "FIRMWARE:sd:NVDIMM". A
    // missing second part would come out as empty text, but the paths that reach this contain a
    // colon.
    const QStringList parts = path.split(QLatin1Char(':'));
    return parts.value(0) + QStringLiteral(":sd:") + parts.value(1);
}

bool isSdFirmwarePath(const QString &path)
{
    // This is a substring test, so "firmware:ie" also matches longer words that begin with "ie". A
    // path already rewritten to "firmware:sd:nvdimm" no longer matches and would not be changed
    // again.
    for (const char *word : kSdFirmwarePaths) {
        if (path.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

// An absent sw_keys element is normal and passes without a message; only several of them are
// logged.
void CBaseLineObjectProcessorUtil::populateSwKeys(CHIntent *component, const HSharedPtr &tree)
{
    if (!component || !tree)
        return;
    bool ok = false;
    const HSharedPtr swKeys = tree->getHSharedPtr(QStringLiteral("sw_keys"), &ok);
    if (!swKeys) {
        // Two or more sw_keys elements: which one holds is unknown, so none is read.
        if (tree->listCount(QStringLiteral("sw_keys")) > 1)
            FWR_LOG8(m_logFile, 1,
                     QStringLiteral("Component %1 has more than one sw_keys element; no "
                                    "software key is read.")
                         .arg(readertext::of(component, QStringLiteral("component_file_name"))));
        return;
    }
    populateSwKeyGroups(component, childRecords(swKeys, QStringLiteral("sw_keys_and")));
}

void CBaseLineObjectProcessorUtil::populateSwKeyGroups(CHIntent *component,
                                                       const HIntentList &groups)
{
    for (const HSharedPtr &group : groups)
        populateSwKeyRows(component, childRecords(group, QStringLiteral("sw_key")));
}

// Each record gives one row. Equal keys in different groups give separate rows, as nothing here
// compares them.
void CBaseLineObjectProcessorUtil::populateSwKeyRows(CHIntent *component, const HIntentList &keys)
{
    if (!component)
        return;
    for (const HSharedPtr &keyRecord : keys) {
        if (!keyRecord)
            continue;
        QString path = readertext::of(keyRecord, QStringLiteral("sw_key_expectedpath"));
        // The path text can carry its own element tags; they are cut out so that the comparisons
        // in appendSwKeyRow see the bare path.
        path.remove(QStringLiteral("<sw_key_expectedpath>"));
        path.remove(QStringLiteral("</sw_key_expectedpath>"));
        // Kept apart from the GUID text, because an absent attribute and an empty one both read as
        // empty, and only the empty one is logged.
        const bool hasGuid = keyRecord->hasMember(QStringLiteral("guid__attr"));
        appendSwKeyRow(component, readertext::of(keyRecord, QStringLiteral("name__attr")), path,
                       hasGuid, readertext::of(keyRecord, QStringLiteral("guid__attr")));
    }
}

// The path is taken by value because it may be rewritten here; the caller's copy stays as read.
void CBaseLineObjectProcessorUtil::appendSwKeyRow(CHIntent *component, const QString &name,
                                                  QString path, bool hasGuid,
                                                  const QString &guid)
{
    const QString fileName = readertext::of(component, QStringLiteral("component_file_name"));
    const QString componentId = readertext::of(component, QStringLiteral("component_id"));
    CSWKey key;
    key.setString(QStringLiteral("sw_key_name"), name);
    // The rewrite has to come before the path is stored, so that the key row and the device row
    // below both carry the "sd" form. Other file types keep the path as it is.
    if (fileName.endsWith(QLatin1String(".fwpkg"), Qt::CaseInsensitive) && isSdFirmwarePath(path)) {
        path = sdPath(path);
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("Expected path for component [%1] changed to [%2]")
                     .arg(fileName, path));
    }
    const bool stored = key.setString(QStringLiteral("sw_key_expected_path"), path);
    // The key is logged but not rejected: its row is still added, and so is a device row, since
    // the path contains "firmware".
    if (path == QLatin1String("firmware"))
        FWR_LOG8(m_logFile, 1,
                 QStringLiteral("Component expected path <firmware> isn't valid for %1")
                     .arg(fileName));

    if (hasGuid) {
        if (!guid.isEmpty()) {
            // Set when a key has a GUID and at least one ROM of the component is outside the
            // supported families. Nothing here clears it, so one such key marks the component
            // whatever keys follow.
            if (!areRomFamiliesSupported(component))
                component->setBool(QStringLiteral("isMk10"), true);
            key.setString(QStringLiteral("sw_key_guid"), guid);
        } else {
            FWR_LOG8(m_logFile, 0,
                     QStringLiteral("GUID Attribute of %1 is empty.").arg(componentId));
        }
    }

    FWR_LOG8(m_logFile, 3,
             QStringLiteral("SW_key is updated for %1. addModifyMember return status is %2")
                 .arg(componentId, QString::number(stored ? 1 : 0)));
    component->appendToHIntentList(QStringLiteral("component_sw_key"), &key, true);

    // A firmware key doubles as a supported device, with the path as its type and the key name as
    // its vendor.
    if (path.contains(QLatin1String("firmware"), Qt::CaseInsensitive)) {
        CDevice device;
        device.setString(QStringLiteral("device_type"), path);
        device.setString(QStringLiteral("vendor"), name);
        component->appendToHIntentList(QStringLiteral("supported_devices"), &device, true);
    }
}

// True unless a listed ROM is known to be unsupported. A null component, absent product
// information and an empty romlist all give true, so missing data never leads to isMk10 being set.
bool CBaseLineObjectProcessorUtil::areRomFamiliesSupported(CHIntent *component) const
{
    if (!component)
        return true;
    bool ok = false;
    const HSharedPtr product =
        component->getHSharedPtr(QStringLiteral("component_product_info"), &ok);
    const QStringList romList =
        product ? product->getStringList(QStringLiteral("romlist"), &ok) : QStringList();
    if (romList.isEmpty())
        return true;
    const QSet<QString> supported = CGlobal::getSupportedRomFamilies();
    for (const QString &rom : romList) {
        // One unsupported ROM decides: a romlist of A and B with only A supported gives false. The
        // comparison is exact, including case.
        if (!supported.contains(rom))
            return false;
    }
    return true;
}
