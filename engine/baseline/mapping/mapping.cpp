#include "engine/baseline/mapping/mapping.h"

#include "engine/global/global.h"
#include "engine/logger/logger.h"

CMapping *CMapping::mpProcessor = nullptr;
const char *const CMapping::kFileName = "mapping.xml";

CMapping *CMapping::getInstance()
{
    if (!mpProcessor)
        mpProcessor = new CMapping();
    return mpProcessor;
}

CMapping::~CMapping()
{
    firmwareIdSystemMap.clear();
    systemEffectiveDateMap.clear();
    if (mpProcessor == this)
        mpProcessor = nullptr;
}

void CMapping::addSystem(const QString &rawName, const QString &firmwareId,
                         const QString &effectiveDate)
{
    const QString name = rawName.trimmed();
    if (name.isEmpty()) {
        FWR_LOG(CGlobal::g_gLogFilepath, 1,
                QString("%1 file has an empty server name").arg(QLatin1String(kFileName)));
        return;
    }
    if (firmwareId.isEmpty()) {
        FWR_LOG(CGlobal::g_gLogFilepath, 0, QString("%1 server has empty firmware ID").arg(name));
        return;
    }
    firmwareIdSystemMap[firmwareId].append(name);
    if (!effectiveDate.isEmpty()) {
        systemEffectiveDateMap.insert(name, effectiveDate);
        FWR_LOG(CGlobal::g_gLogFilepath, 0,
                QString("%1 server has effective date %2").arg(name, effectiveDate));
    } else {
        FWR_LOG(CGlobal::g_gLogFilepath, 3, QString("%1 server has empty effective date").arg(name));
    }
}
