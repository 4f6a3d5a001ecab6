/*
 * Sets up and tears down the processor and answers small questions about its baseline, using the
 * parameters held by the utility it owns. Construction creates the utility, fixes the log path,
 * registers the record types and ties inventoryfinished to inventoryComplete, so emitting that
 * signal is enough to start the completion step. The questions read the parameters on each call,
 * except the component list, which is copied once into a set.
 */
#include "engine/baseline/baselineobjectprocessor/baselineobjectprocessor.h"

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/capabilities/capability.h"
#include "engine/baseline/componentconfigutility/componentconfigutility.h"
#include "engine/global/global.h"

QMutex g_overridedb_mutex;

namespace {
const char kAblMarker[] = "BP_ABL";
const char kPrereqMarker[] = "BP_PREREQ_";

// The record types that travel through queued connections between the main
// thread, the processor thread and the package workers' threads.
void registerQueuedTypes()
{
    // Qt can queue an argument only if its type is registered, and otherwise drops the call with a
    // warning. The static initialiser runs once per process, even when several processors are
    // built at the same time.
    static const bool registered = [] {
        qRegisterMetaType<SBaseLineParams>("SBaseLineParams");
        qRegisterMetaType<Command>("Command");
        qRegisterMetaType<SCapability>("SCapability");
        qRegisterMetaType<HSharedPtr>("HSharedPtr");
        return true;
    }();
    (void)registered;
}
} // namespace

CBaseLineObjectProcessor::CBaseLineObjectProcessor(SBaseLineParams params)
    : QObject(nullptr),
      m_util(new CBaseLineObjectProcessorUtil(params)),
      m_logFile(CGlobal::g_engineTmpDir.absolutePath()
                + QStringLiteral("/baseline/baseline_app.log"))
{
    registerQueuedTypes();
    // Sender and receiver are the same object, so a signal emitted on its own thread runs the slot
    // directly, while one from another thread is queued to it.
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
    CComponentConfigUtility::autoImportComponentConfig(m_util->params(), m_logFile);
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
    // The marker may stand anywhere in the id and in any case, so "x_bp_abl_7" counts too.
    return m_util->params().baselineId.contains(QLatin1String(kAblMarker), Qt::CaseInsensitive);
}

bool CBaseLineObjectProcessor::inComponentList(const QString &fileName)
{
    // The flag, not an empty set, tells that the copy was made, so an empty list is not copied
    // again. Changes to the list after the first call are not seen here. There is no lock, so
    // calls must not overlap.
    if (!m_componentSetBuilt) {
        const QStringList &list = m_util->params().componentList;
        m_componentSet = QSet<QString>(list.begin(), list.end());
        m_componentSetBuilt = true;
    }
    return m_componentSet.contains(fileName);
}
