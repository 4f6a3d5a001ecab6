// The server mapping of a baseline tailored to server types: the utility
// refers to the process-wide maps and switches the tailoring off when the
// firmware-id map is empty.

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"

#include "engine/baseline/mapping/mapping.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"

void CBaseLineObjectProcessorUtil::loadFirmwareIdSystemMap()
{
    if (checkAbort())
        return;
    // The maps and flags set here are read by the package workers' threads
    // while they save components, so they are settled once, before those
    // threads start, and never written here again.
    if (m_firmwareIdSystemMapLoaded)
        return;
    m_firmwareIdSystemMapLoaded = true;

    const QString key = m_params.locationId + QLatin1Char('/') + m_params.baselineId;
    FWR_LOG8(m_logFile, 0, QStringLiteral("%1 is an additional baseline").arg(key));

    CMapping *mapping = CMapping::getInstance();
    mp_firmwareIdSystemMap = &mapping->firmwareIdSystemMap;
    mp_systemMap = &mapping->systemEffectiveDateMap;
    if (mp_firmwareIdSystemMap->isEmpty()) {
        FWR_LOG8(m_logFile, 1,
                 QStringLiteral("The FirmwareId-System map read from mapping file is empty."));
        FWR_LOG8(m_logFile, 1,
                 QStringLiteral("Custom baseline based on Server type will be disabled for the "
                                "baseline %1.")
                     .arg(key));
        m_disableHardwareFilter = true;
        m_filterInternalError = true;
    }
}
