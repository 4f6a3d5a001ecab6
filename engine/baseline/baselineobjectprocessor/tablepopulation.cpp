// The component loop's calls into the utility's table population.
#include "engine/baseline/baselineobjectprocessor/baselineobjectprocessor.h"

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"

// Adds the processor's own m_downloadMode to the call and hands back the utility's verdict, which
// populateComponentFromExtractedMetadata turns into its return code.
bool CBaseLineObjectProcessor::saveComponentFromMeta(const HSharedPtr &description,
                                                     const QString &fileName)
{
    return m_util->saveComponentFromMeta(description, fileName, m_downloadMode);
}

// The list goes on by non-const reference, so the utility can change the caller's copy.
void CBaseLineObjectProcessor::populateConfigInfoForComponent(const QString &fileName,
                                                              QStringList &servers)
{
    m_util->populateConfigInfoForComponent(fileName, servers);
}

// Takes the list as const, unlike populateConfigInfoForComponent.
void CBaseLineObjectProcessor::addServerTypeApplicability(const QString &fileName,
                                                          const QStringList &servers)
{
    m_util->addServerTypeApplicability(fileName, servers);
}
