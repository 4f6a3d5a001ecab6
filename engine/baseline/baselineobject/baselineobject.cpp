/*
 * Starts the inventory of one baseline at one location and records how it ends. The constructor
 * gathers the run's parameters from the baseline's row and the location's row, with defaults where
 * a row is absent. startInventory writes the status and task rows before any work begins, and for
 * a remote_only location it then hands the parameters to a processor on a thread of its own. The
 * processor reports back by signals: a failure marks the rows as failed, and the end of processing
 * removes the run's folders and ends the process.
 */
#include "engine/baseline/baselineobject/baselineobject.h"

#include <QDir>
#include <QThread>
#include <QTimer>

#include <cstdlib>

#include "common/hintent/hintent_txscope.h"
#include "engine/baseline/baselineobjectroprocessor/baselineobjectroprocessor.h"
#include "engine/baseline/runfolders/runfolders.h"
#include "engine/baseline/runoutcome/databasefailure.h"
#include "engine/baseline/runoutcome/runend.h"
#include "engine/common/rrlogger/rrlogger.h"
#include "engine/global/global.h"
#include "engine/localizer/localizer.h"
#include "engine/logger/logger.h"

namespace {

// Where a baseline without a row keeps its files.
const char kDefaultBundleLocation[] = "c:\\Repository";

bool isDefaultLocation(const QString &location)
{
    return location.compare(QLatin1String("default"), Qt::CaseInsensitive) == 0;
}

} // namespace

CBaseLineObject::CBaseLineObject(const QString &locationId, const QString &baselineId)
    : QObject(nullptr)
{
    // Commands may arrive over queued connections.
    qRegisterMetaType<Command>("Command");
    // Both ids must be set before loadBaselineData, which looks the row up by them.
    m_params.baselineId = baselineId;
    m_params.locationId = locationId;

    loadBaselineData();
    m_params.bundleLocation = QString::fromLatin1(kDefaultBundleLocation);
    if (m_baselineData) {
        bool ok = false;
        // When the row exists its value replaces the default, even if that value is empty.
        m_params.bundleLocation = m_baselineData->getString(QStringLiteral("bundle_location"), &ok);
    }

    const QString engineTmp = CGlobal::g_engineTmpDir.absolutePath();
    bool found = false;
    const HSharedPtr location = CHIntent::findOne(QStringLiteral("CBaseLineLocationTable"), &found,
                                                  QStringLiteral("locationid"), locationId);
    if (location) {
        bool ok = false;
        m_params.workingLocation = location->getString(QStringLiteral("working_location"), &ok);
        m_locationType = location->getString(QStringLiteral("location_type"), &ok);
        m_params.locationType = m_locationType;
        m_params.filterOs = location->getStringList(QStringLiteral("filter_os"), &ok);
        m_params.signatureCheckFlag = false;
        // Both an empty value and the word "default", in any case, select the engine's temporary
        // folder, the same one used without a location row.
        if (isDefaultLocation(m_params.workingLocation) || m_params.workingLocation.isEmpty())
            m_params.workingLocation = engineTmp;
    } else {
        m_params.workingLocation = engineTmp;
    }

    m_params.componentList = getComponentList();

    if (location && m_locationType.compare(QLatin1String("remote_only"), Qt::CaseInsensitive) == 0) {
        bool ok = false;
        // Filled for remote_only locations alone, the one type for which startInventory starts a
        // processor that needs it.
        m_remoteLocation = location->getString(QStringLiteral("location"), &ok);
    }

    // getComponentList reloaded the baseline's row.
    if (m_baselineData) {
        bool ok = false;
        m_params.associatedFiles =
            m_baselineData->getStringList(QStringLiteral("baseline_associated_files"), &ok);
        m_params.baselineName = m_baselineData->getString(QStringLiteral("name"), &ok);
    }

    // Without a location row there is nothing to import from.
    if (location) {
        bool ok = false;
        m_params.importConfigLocation =
            location->getString(QStringLiteral("importconfig_location"), &ok);
        // Unlike the working location, an empty import location is left empty; only "default" is
        // replaced, here by the engine's application folder.
        if (isDefaultLocation(m_params.importConfigLocation))
            m_params.importConfigLocation = CGlobal::g_engineAppDir.absolutePath();
    }

    m_logFile = engineTmp + QStringLiteral("/baseline/baseline_app.log");

    m_inventoryRunning = false;
    m_isScheduled = false;
    m_scheduleTimerActive = false;
    loadSchedule();
    m_abortPending = false;
    m_keepBaselineRows = false;
}

CBaseLineObject::~CBaseLineObject()
{
    delete m_scheduleTimer;
    m_scheduleTimer = nullptr;
}

// The row is found by baseline id and location id together, as the same baseline can exist at
// several locations. The result may be null, so users of m_baselineData test it first.
void CBaseLineObject::loadBaselineData()
{
    bool ok = false;
    m_baselineData = CHIntent::findOne(
        QStringLiteral("CBaseLineData"), &ok,
        QStringList{QStringLiteral("bundle_id"), QStringLiteral("location_id")},
        QStringList{m_params.baselineId, m_params.locationId});
}

// The key under which the status row of this pair is looked up: location "L1" and baseline "B7"
// give "L1/B7".
QString CBaseLineObject::objectId() const
{
    return m_params.locationId + QLatin1Char('/') + m_params.baselineId;
}

// The order matters: a pending abort is settled first, then the database must take the status and
// the task row, and only then is the run marked as running and the processor started.
void CBaseLineObject::startInventory()
{
    if (m_inventoryRunning) {
        FWR_LOG(m_logFile, 1,
                QStringLiteral("Already an inventory command is running. This command will be "
                               "ignored for baseline %1")
                    .arg(m_params.baselineId));
        return;
    }

    // A start command that completes a pending abort is used up by it; no inventory follows from
    // the same command.
    if (completePendingAbort() == kAbortCompleted)
        return;

    if (CGlobal::gp_rrLogger)
        CGlobal::gp_rrLogger->log(CRunRecord::RR_REPOSITORY_INVENTORY_STARTED, m_params.locationId,
                                  m_params.bundleLocation);

    // A database that does not take the run's first write would refuse
    // every row of the run: no inventory is run against it.
    CDatabaseFailureWatch database;
    // The watch is created before this write so that it can supply the reason. On refusal
    // m_inventoryRunning stays false, and a later command may try again.
    if (!updateBaselineDataStatus(QStringLiteral("inventory_in_progress"))) {
        FWR_LOG(m_logFile, 2,
                QStringLiteral("The inventory of baseline %1 at location %2 is not started: the "
                               "database does not take its status (%3).")
                    .arg(m_params.baselineId, m_params.locationId,
                         database.failed() ? database.reason() : QStringLiteral("no reason given")));
        return;
    }
    // A task row the database refuses fails the run at its start: the run
    // would otherwise complete without it. Both status rows then say so.
    if (!postTask(QObject::tr("Inventory in progress."), QObject::tr("Inventory started."))) {
        FWR_LOG(m_logFile, 2,
                QStringLiteral("The inventory of baseline %1 at location %2 is not started: the "
                               "database refused its task row; the run is recorded as failed.")
                    .arg(m_params.baselineId, m_params.locationId));
        CRunEnd(m_params.locationId, m_params.baselineId, m_logFile)
            .recordFailed(QObject::tr("Inventory failed."));
        // Set although no work runs: the run is already recorded as failed, and further start
        // commands to this object are ignored by the test at the top.
        m_inventoryRunning = true;
        return;
    }
    m_inventoryRunning = true;

    if (m_locationType.compare(QLatin1String("HTTP"), Qt::CaseInsensitive) == 0)
        return;
    // For every type but remote_only the method ends here, with the rows written and the running
    // flag set but no processor started.
    if (m_locationType.compare(QLatin1String("remote_only"), Qt::CaseInsensitive) != 0)
        return;

    m_processorStarted = startProcessor();
}

bool CBaseLineObject::startProcessor()
{
    // The processor and its utility are built here on the main thread; the
    // processor alone moves to a thread of its own.
    auto *processor = new CBaseLineObjectROprocessor(m_params, m_remoteLocation);
    auto *thread = new QThread;
    // An object with a parent cannot be moved to another thread, so the processor is made without
    // one. Once moved, its execute slot runs there when the thread starts.
    processor->moveToThread(thread);
    connect(thread, &QThread::started, processor, &CBaseLineObjectProcessor::execute);
    // This object stays in its own thread, so the processor's signals reach it as queued calls and
    // need that thread's event loop to run.
    connect(processor, &CBaseLineObjectROprocessor::ProcessingManifestFailed, this,
            &CBaseLineObject::ProcessingFailed);
    // finished drives the clean-up: the processor is deleted in its own thread, the thread's event
    // loop is told to quit, and the thread's own finished signal then deletes the thread object.
    connect(processor, &CBaseLineObjectProcessor::finished, processor, &QObject::deleteLater);
    connect(processor, &CBaseLineObjectProcessor::doneProcessing, this,
            &CBaseLineObject::slot_close_BL_process);
    connect(processor, &CBaseLineObjectProcessor::finished, thread, &QThread::quit);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QString problem;
    if (!CGlobal::startThread(thread, &problem)) {
        // A thread that never started emits no signals, so the clean-up chain above cannot run and
        // both objects are deleted by hand.
        delete processor;
        delete thread;
        refuseStart(QStringLiteral("the thread of its inventory processor could not be made: %1")
                        .arg(problem));
        return false;
    }
    return true;
}

void CBaseLineObject::refuseStart(const QString &why)
{
    FWR_LOG(m_logFile, 2,
            QStringLiteral("The inventory of baseline %1 at location %2 is not started: %3; no "
                           "work is done.")
                .arg(m_params.baselineId, m_params.locationId, why));
    recordFailedStart();
}

// Moves the rows that startInventory had set to in progress over to failed. Both changes share one
// transaction, so that the status row and the baseline's row do not contradict each other.
void CBaseLineObject::recordFailedStart()
{
    CDatabaseFailureWatch database;
    CHIntentTxScope transaction;
    bool ok = false;
    // Without a status row for this key only the baseline's own status is changed.
    if (const HSharedPtr status = CHIntent::findOne(QStringLiteral("CStatus"), &ok,
                                                    QStringLiteral("object_id"), objectId())) {
        status->setString(QStringLiteral("command_status"), QStringLiteral("inventory_Failed"));
        // The text is localized with the session stored in the row, not with one from the caller.
        status->setString(
            QStringLiteral("status_description"),
            CLocalizer::getInstance().localize(status->getString(QStringLiteral("object_session"), &ok),
                                               QObject::tr("Inventory failed.")));
        status->update(true);
    }
    updateBaselineDataStatus(QStringLiteral("inventory_Failed"));
    const bool committed = transaction.isOpen() && transaction.commit();
    // The watch is asked as well as the commit, because a single write can be refused even when
    // the commit itself reports success.
    if (!committed || database.failed())
        FWR_LOG(m_logFile, 2,
                QStringLiteral("The failed start of the inventory of baseline %1 at location %2 "
                               "could not be recorded (%3); its rows stay as they were.")
                    .arg(m_params.baselineId, m_params.locationId,
                         database.failed() ? database.reason() : QStringLiteral("no reason given")));
}

void CBaseLineObject::emitFinished()
{
    Q_EMIT finished();
}

bool CBaseLineObject::isInventoryRunning() const
{
    return m_inventoryRunning;
}

void CBaseLineObject::execute()
{
}

void CBaseLineObject::revalidate()
{
}

void CBaseLineObject::slot_close_BL_process()
{
    // No folder of the run outlives it; everything logged so far reaches
    // the disk before the process ends.
    if (!CRunFolders::removeAll())
        FWR_LOG(m_logFile, 1,
                QStringLiteral("Not every folder of the run could be removed; the next run of "
                               "baseline %1 at location %2 removes them.")
                    .arg(m_params.baselineId, m_params.locationId));
    // The exit code is 0 even when folders were left behind; that case shows only in the log.
    CGlobal::endProcess(0);
}

// Common ending for a manifest that could not be processed and for an internal error. It records
// the failure but does not end the process; slot_close_BL_process does that when the processor
// reports doneProcessing.
void CBaseLineObject::markRunFailed()
{
    // Emitted before the rows change, so a directly connected receiver runs outside the
    // transaction and still finds the old status.
    Q_EMIT finishedWebProcessing();
    // The status row and the baseline's status are committed together.
    CHIntentTxScope transaction;
    updateCommandStatus(QStringLiteral("inventory_Failed"), QString());
    postTask(QObject::tr("Inventory completed."), QObject::tr("Inventory failed."));
    updateBaselineDataStatus(QStringLiteral("inventory_Failed"));
    if (!transaction.commit())
        FWR_LOG(m_logFile, 2,
                QStringLiteral("The failed end of the inventory of baseline %1 at location %2 "
                               "could not be committed.")
                    .arg(m_params.baselineId, m_params.locationId));
}

void CBaseLineObject::ProcessingFailed()
{
    markRunFailed();
}

void CBaseLineObject::slotInternalError()
{
    markRunFailed();
}

CBaseLineObjectSettings::CBaseLineObjectSettings() : CHIntent()
{
}

CBaseLineObjectSettings::~CBaseLineObjectSettings() = default;

CBaseLineObjectThread::CBaseLineObjectThread(CBaseLineObject *object, QObject *parent)
    : QThread(parent), mp_baselineObject(object)
{
}

// The thread object owns the baseline object it was given, so nobody else may delete that object,
// and it must have been created with new.
CBaseLineObjectThread::~CBaseLineObjectThread()
{
    delete mp_baselineObject;
    mp_baselineObject = nullptr;
}

// A plain call that runs in the caller's thread; it does not start the thread.
void CBaseLineObjectThread::execute()
{
    if (mp_baselineObject)
        mp_baselineObject->execute();
}
