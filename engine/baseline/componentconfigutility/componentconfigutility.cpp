/*
 * Sets up the utility with its baseline key and log path.
 */
#include "engine/baseline/componentconfigutility/componentconfigutility.h"

#include "engine/global/global.h"

// The log path is fixed here, so CGlobal::g_engineTmpDir must be set before an object is created.
CComponentConfigUtility::CComponentConfigUtility(const QString &baselineKey)
    : QObject(nullptr),
      m_logFile(CGlobal::g_engineTmpDir.absolutePath() + QStringLiteral("/baseline/")
                + QStringLiteral("baseline.log")),
      m_baselineKey(baselineKey)
{
}

CComponentConfigUtility::CComponentConfigUtility() : CComponentConfigUtility(QStringLiteral("")) {}

CComponentConfigUtility::~CComponentConfigUtility() = default;
