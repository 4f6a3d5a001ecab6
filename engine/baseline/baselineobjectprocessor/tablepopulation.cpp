// The component loop's calls into the utility's table population.
#include "engine/baseline/baselineobjectprocessor/baselineobjectprocessor.h"

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"

bool CBaseLineObjectProcessor::saveComponentFromMeta(const HSharedPtr &description,
                                                     const QString &fileName)
{
    Q_UNUSED(description);
    FWR_LOG8(m_logFile, 1, QStringLiteral("Component %1 is not saved: no table population").arg(fileName));
    return false;
}

void CBaseLineObjectProcessor::populateConfigInfoForComponent(const QString &fileName,
                                                              QStringList &servers)
{
    Q_UNUSED(fileName);
    Q_UNUSED(servers);
}

void CBaseLineObjectProcessor::addServerTypeApplicability(const QString &fileName,
                                                          const QStringList &servers)
{
    Q_UNUSED(fileName);
    Q_UNUSED(servers);
}
