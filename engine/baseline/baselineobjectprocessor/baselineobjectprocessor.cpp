#include "engine/baseline/baselineobjectprocessor/baselineobjectprocessor.h"

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/global/global.h"

QMutex g_overridedb_mutex;

namespace {
const char kAblMarker[] = "BP_ABL";
const char kPrereqMarker[] = "BP_PREREQ_";
} // namespace

CBaseLineObjectProcessor::CBaseLineObjectProcessor(SBaseLineParams params)
    : QObject(nullptr),
      m_util(new CBaseLineObjectProcessorUtil(params)),
      m_logFile(CGlobal::g_engineTmpDir.absolutePath()
                + QStringLiteral("/baseline/baseline_app.log"))
{
    connect(this, &CBaseLineObjectProcessor::inventoryfinished, this,
            &CBaseLineObjectProcessor::inventoryComplete);
}

CBaseLineObjectProcessor::~CBaseLineObjectProcessor()
{
    if (m_util) {
        delete m_util;
        m_util = nullptr;
    }
}

void CBaseLineObjectProcessor::onManifestComponentFile(QString, HSharedPtr)
{
}

void CBaseLineObjectProcessor::autoImportComponentConfig()
{
}

QString CBaseLineObjectProcessor::objectId() const
{
    return m_util->params().locationId + QLatin1Char('/') + m_util->params().baselineId;
}

bool CBaseLineObjectProcessor::isPrerequisiteBaseline() const
{
    return m_util->params().baselineId.contains(QLatin1String(kPrereqMarker), Qt::CaseInsensitive);
}

bool CBaseLineObjectProcessor::isAblBaseline() const
{
    return m_util->params().baselineId.contains(QLatin1String(kAblMarker), Qt::CaseInsensitive);
}

bool CBaseLineObjectProcessor::inComponentList(const QString &fileName)
{
    if (!m_componentSetBuilt) {
        const QStringList &list = m_util->params().componentList;
        m_componentSet = QSet<QString>(list.begin(), list.end());
        m_componentSetBuilt = true;
    }
    return m_componentSet.contains(fileName);
}

// --- flag slots -------------------------------------------------------------

void CBaseLineObjectProcessor::setRPMDone()
{
    m_rpmDone = true;
}

void CBaseLineObjectProcessor::setDEBDone()
{
    m_debDone = true;
}

void CBaseLineObjectProcessor::setRPM_Proc_failed()
{
    m_rpmDone = false;
    emit inventoryfinished();
}

void CBaseLineObjectProcessor::setDEB_Proc_failed()
{
    m_debDone = false;
    emit inventoryfinished();
}

void CBaseLineObjectProcessor::processLinkRPMFinish()
{
    setRPMDone();
    emit inventoryfinished();
}

void CBaseLineObjectProcessor::processLinkDEBFinish()
{
    setDEBDone();
    emit inventoryfinished();
}

void CBaseLineObjectProcessor::primaryXMLProcessingDone()
{
    m_rpmDone = true;
    m_debDone = true;
    if (m_componentsProcessed)
        emit inventoryfinished();
    emit cleanupMetaObject();
}

// --- the pipeline driver and the end of a run ---------------------------------
// The driver, the completion and the worker start are not part of this
// stage of the processor: these slots do nothing yet.

void CBaseLineObjectProcessor::execute()
{
}

void CBaseLineObjectProcessor::inventoryComplete()
{
}

void CBaseLineObjectProcessor::bl_process_execute()
{
}

bool CBaseLineObjectProcessor::checkDefaultLocInventoryCompleted()
{
    return false;
}

void CBaseLineObjectProcessor::executeReValidate()
{
}
