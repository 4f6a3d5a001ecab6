// The server models one component applies to, for a baseline tailored to
// server types, recorded for the baseline's server table.

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/baselineobjectprocessorutil/readertree.h"

#include "engine/global/global.h"
#include "engine/logger/logger.h"

using namespace fwrreaders;

namespace {

const char kProductsMissing[] = "<products> element is missing for this component";

} // namespace

void CBaseLineObjectProcessorUtil::populateServersFromMeta(CHIntent *component,
                                                           const HSharedPtr &meta)
{
    // The flags and maps read here are settled before the component pass
    // starts (loadFirmwareIdSystemMap, the system map of the manifest); the
    // pass only reads them, apart from switching the hardware filter off.
    if (m_filterInternalError || !component)
        return;
    const QString fileName = text(component, "component_file_name");
    const HIntentList keys = childList(component, "component_sw_key");
    const QString keyPath = keys.isEmpty() ? QString() : text(keys.first(), "sw_key_expected_path");
    bool ok = false;
    const QStringList romFamilies = component->getStringList(QStringLiteral("rom_families"), &ok);

    const bool sasOrSata =
        containsNoCase(keyPath, "firmware:SAS") || containsNoCase(keyPath, "firmware:SATA");
    if (sasOrSata || (romFamilies.isEmpty() && !containsNoCase(keyPath, "firmware:"))) {
        component->setStringList(QStringLiteral("servers"), QStringList());
        addServerTypeApplicability(fileName, QStringList());
        if (sasOrSata)
            FWR_LOG8(m_logFile, 0,
                     QStringLiteral("%1 is of %2 type component. This component will be marked "
                                    "as applicable to all server models.")
                         .arg(fileName, keyPath));
        else
            FWR_LOG8(m_logFile, 0,
                     QStringLiteral("%1 is a software/driver component. This component will be "
                                    "marked as applicable to all server models.")
                         .arg(fileName));
        return;
    }

    if (isManifestBaseline()) {
        const QString productId = text(childRecord(meta, "id"), "product__attr");
        if (productId.isEmpty()) {
            m_disableHardwareFilter = true;
            FWR_LOG8(m_logFile, 2,
                     QStringLiteral("Cannot obtain server information for the component %1. "
                                    "Custom baseline based on Server type will be disabled.")
                         .arg(fileName));
            return;
        }
        const QStringList servers = m_productSystemHash.value(productId);
        component->setStringList(QStringLiteral("servers"), servers);
        if (servers.isEmpty())
            FWR_LOG8(m_logFile, 0,
                     QStringLiteral("%1 has no supported servers specified in <products> "
                                    "section. This component will be marked as applicable to "
                                    "all servers.")
                         .arg(fileName));
        addServerTypeApplicability(fileName, servers);
        return;
    }

    const HSharedPtr products = childRecord(meta, "products");
    if (!products) {
        component->setStringList(QStringLiteral("servers"),
                                 QStringList{QLatin1String(kProductsMissing)});
        FWR_LOG8(m_logFile, 1,
                 QStringLiteral("<products> element is missing for the component %1 from "
                                "baseline %2/%3. This component will be marked as applicable "
                                "to all server models.")
                     .arg(fileName, m_params.locationId, m_params.baselineId));
        addServerTypeApplicability(fileName, QStringList());
        return;
    }

    QStringList collected;
    for (const HSharedPtr &product : recordList(products, "product")) {
        const QString rom = text(product, "rom__attr");
        // An empty entry under the lower-case id gives way to the id as written.
        QStringList found = serversOfRomId(rom);
        if (found.isEmpty() && mp_firmwareIdSystemMap)
            found = mp_firmwareIdSystemMap->value(rom);
        if (found.isEmpty()) {
            FWR_LOG8(m_logFile, 1,
                     QStringLiteral("%1 is firmware component. No server is found matching for "
                                    "the rom ID %2.")
                         .arg(fileName, rom));
            continue;
        }
        addServerTypeApplicability(fileName, found);
        for (const QString &server : found) {
            if (!collected.contains(server))
                collected.append(server);
        }
    }
    component->setStringList(QStringLiteral("servers"), collected);
    if (collected.isEmpty()) {
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("None of the rom IDs of %1 matched to a server model. This "
                                "component will be marked as applicable to all server models.")
                     .arg(fileName));
        addServerTypeApplicability(fileName, QStringList());
    }
}
