// The server models one component applies to, for a baseline tailored to
// server types, recorded for the baseline's server table.

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/baselineobjectprocessorutil/readertree.h"

#include "engine/global/global.h"
#include "engine/logger/logger.h"

using namespace fwrreaders;

void CBaseLineObjectProcessorUtil::populateServersFromMeta(CHIntent *component,
                                                           const HSharedPtr &meta)
{
    // The flags and maps read here are settled before the component pass
    // starts (loadFirmwareIdSystemMap, the system map of the manifest); the
    // pass only reads them, apart from switching the hardware filter off.
    if (m_filterInternalError || !component || appliesToAllServerModels(component))
        return;
    const QString fileName = text(component, "component_file_name");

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
        markProductsMissing(component);
        return;
    }
    assignServersOfRomIds(component, attributeOfEach(products, "product", "rom__attr"));
}
