// Which servers a component applies to: the run's record of components per
// server and of components for every server, and the server assignment of a
// component saved from its JSON form.

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"

#include <QMutexLocker>

#include "engine/baseline/baselineobjectprocessorutil/readertree.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"

namespace {

// The servers entry of a component whose description names no products; the
// pipeline looks for it when it finds the component stored already.
const char kProductsMissingMarker[] = "<products> element is missing for this component";

} // namespace

// Records one component under each given server, or under the platform-independent collection when
// the list is empty. An empty list therefore means "every server", and callers must not pass one
// to mean "no match". Each collection is a set paired with a list: the set makes the duplicate
// test cheap, the list keeps the order in which components were first recorded.
void CBaseLineObjectProcessorUtil::addServerTypeApplicability(const QString &componentFileName,
                                                              const QStringList &servers)
{
    {
        // Set and list must change under the same lock, or another thread could see a component in
        // one and not in the other. The inner block ends before the log call, so the message is
        // written with the mutex released.
        QMutexLocker lock(&m_serverTypeMutex);
        if (!servers.isEmpty()) {
            for (const QString &server : servers) {
                // The index operator creates an empty set the first time a server is seen.
                QSet<QString> &recorded = m_serverTypeComponentSets[server];
                if (recorded.contains(componentFileName))
                    continue;
                recorded.insert(componentFileName);
                m_serverTypeComponentHash[server].append(componentFileName);
            }
            // The per-server case leaves here, so the message below is written only for the case
            // of all servers, and also when the component was recorded before.
            return;
        }
        if (!m_platformIndependentCompSet.contains(componentFileName)) {
            m_platformIndependentCompSet.insert(componentFileName);
            m_platformIndependentCompList.append(componentFileName);
        }
    }
    FWR_LOG8(m_logFile, 0,
             QStringLiteral("component %1 is applicable for all server types")
                 .arg(componentFileName));
}

// Looks the ROM ID up in lower case first and then as written, so a map key in either form is
// found: "AB1" tries "ab1", then "AB1". An empty result means no map, no such key, or a key
// without servers; the caller can't tell these apart.
QStringList CBaseLineObjectProcessorUtil::serversOfRomId(const QString &romId) const
{
    if (!mp_firmwareIdSystemMap)
        return QStringList();
    const QStringList servers = mp_firmwareIdSystemMap->value(romId.toLower());
    return servers.isEmpty() ? mp_firmwareIdSystemMap->value(romId) : servers;
}

// Decides from the first software key and the ROM families alone whether the component fits every
// server, and if so records that itself. The component must not be null. True tells the caller
// that the servers are settled and no product lookup may follow.
bool CBaseLineObjectProcessorUtil::appliesToAllServerModels(CHIntent *component)
{
    const QString fileName = fwrreaders::text(component, "component_file_name");
    const HIntentList keys = fwrreaders::childList(component, "component_sw_key");
    const QString keyPath =
        keys.isEmpty() ? QString() : fwrreaders::text(keys.first(), "sw_key_expected_path");
    bool ok = false;
    const bool hasRomFamilies =
        !component->getStringList(QStringLiteral("rom_families"), &ok).isEmpty();

    const bool sasOrSata = fwrreaders::containsNoCase(keyPath, "firmware:SAS")
                           || fwrreaders::containsNoCase(keyPath, "firmware:SATA");
    // A component with no key has an empty path, so without ROM families it counts as software.
    // ROM families turn that off: a driver path plus one family gives false and goes on to the
    // product lookup.
    const bool softwareOrDriver =
        !sasOrSata && !hasRomFamilies && !fwrreaders::containsNoCase(keyPath, "firmware:");
    if (!sasOrSata && !softwareOrDriver)
        return false;
    component->setStringList(QStringLiteral("servers"), QStringList());
    addServerTypeApplicability(fileName, QStringList());
    if (sasOrSata)
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("%1 is of %2 type component. This component will be marked as "
                                "applicable to all server models.")
                     .arg(fileName, keyPath));
    else
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("%1 is a software/driver component. This component will be "
                                "marked as applicable to all server models.")
                     .arg(fileName));
    return true;
}

// Leaves the marker text in the servers member, where the other all-server cases leave an empty
// list, yet records the component for every server just as they do.
void CBaseLineObjectProcessorUtil::markProductsMissing(CHIntent *component)
{
    const QString fileName = fwrreaders::text(component, "component_file_name");
    component->setStringList(QStringLiteral("servers"),
                             QStringList{QString::fromLatin1(kProductsMissingMarker)});
    FWR_LOG8(m_logFile, 1,
             QStringLiteral("<products> element is missing for the component %1 from "
                            "baseline %2/%3. This component will be marked as applicable to "
                            "all server models.")
                 .arg(fileName, m_params.locationId, m_params.baselineId));
    addServerTypeApplicability(fileName, QStringList());
}

void CBaseLineObjectProcessorUtil::assignServersOfRomIds(CHIntent *component,
                                                         const QStringList &romIds)
{
    const QString fileName = fwrreaders::text(component, "component_file_name");
    QStringList result;
    for (const QString &romId : romIds) {
        const QStringList matching = serversOfRomId(romId);
        // This must be caught before the call below: an empty list handed to
        // addServerTypeApplicability would record the component for every server because of one
        // unknown ROM ID.
        if (matching.isEmpty()) {
            FWR_LOG8(m_logFile, 1,
                     QStringLiteral("%1 is firmware component. No server is found matching for "
                                    "the rom ID %2.")
                         .arg(fileName, romId));
            continue;
        }
        addServerTypeApplicability(fileName, matching);
        // Two ROM IDs can share servers: matches (A, B) and (B, C) give A, B, C, in the order
        // first met.
        for (const QString &server : matching)
            if (!result.contains(server))
                result.append(server);
    }
    component->setStringList(QStringLiteral("servers"), result);
    // Reached with an empty result when no ROM ID matched or when none was given.
    if (result.isEmpty()) {
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("None of the rom IDs of %1 matched to a server model. This "
                                "component will be marked as applicable to all server models.")
                     .arg(fileName));
        addServerTypeApplicability(fileName, QStringList());
    }
}

void CBaseLineObjectProcessorUtil::populateServerInfoJson(CHIntent *component,
                                                          const HSharedPtr &json)
{
    // The order matters: appliesToAllServerModels dereferences the component, so the null test
    // comes first, and it writes to the component, so the filter flag has to stop the work before
    // it.
    if (m_filterInternalError || !component || appliesToAllServerModels(component))
        return;
    const HIntentList products = childRecords(json, QStringLiteral("SupportedProducts"));
    if (products.isEmpty()) {
        markProductsMissing(component);
        return;
    }
    QStringList families;
    for (const HSharedPtr &product : products)
        families.append(fwrreaders::text(product, "Family"));
    // The Family text of each supported product serves as the ROM ID to look up.
    assignServersOfRomIds(component, families);
}
