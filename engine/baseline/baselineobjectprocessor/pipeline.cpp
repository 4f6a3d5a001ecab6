// The pipeline driver, the worker reports and the end of a run.
//
// A run ends exactly once: every started package worker has reported (in
// whatever order, a repeated report counts once) and the driver has taken
// its last step (the component pass, the bundle file, the abort check); or a
// step that cannot go on ends it at once. Worker reports are
// queued to this thread, so they are handled only after execute() returns.
#include "engine/baseline/baselineobjectprocessor/baselineobjectprocessor.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutexLocker>
#include <QProcess>

#include "common/hintent/dbconnectionpool.h"
#include "common/hintent/hintent_txscope.h"
#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/runoutcome/databasefailure.h"
#include "engine/baseline/runoutcome/runend.h"
#include "engine/baseline/runoutcome/runoutcome.h"
#include "engine/common/device_family_map/devicefamilymap.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"

namespace {

const char kCompleted[] = "inventory_completed";
const char kFailed[] = "inventory_Failed";

QString translated(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

HSharedPtr findStatusRow(const QString &objectId)
{
    bool ok = false;
    return CHIntent::findOne(QStringLiteral("CStatus"), &ok, QStringLiteral("object_id"), objectId);
}

QString componentsStopped(const QString &objectId)
{
    return QStringLiteral("Inventory of baseline %1 stopped: its components cannot be processed.")
        .arg(objectId);
}

} // namespace

// --- worker reports -----------------------------------------------------------

void CBaseLineObjectProcessor::expectReport(Side side)
{
    if (side == Side::Rpm)
        m_rpmExpected = true;
    else
        m_debExpected = true;
}

bool CBaseLineObjectProcessor::acceptReport(Side side, bool ok)
{
    if (m_runEnded)
        return false;
    bool &reported = side == Side::Rpm ? m_rpmReported : m_debReported;
    if (reported) {
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("Repeated %1 report ignored.")
                     .arg(side == Side::Rpm ? QStringLiteral("RPM") : QStringLiteral("DEB")));
        return false;
    }
    reported = true;
    if (side == Side::Rpm)
        m_rpmDone = ok;
    else
        m_debDone = ok;
    return true;
}

bool CBaseLineObjectProcessor::allReportsIn() const
{
    if (m_rpmWorkerRunning || m_debWorkerRunning)
        return false;
    if (!m_rpmExpected && !m_debExpected)
        return true;
    return m_componentsProcessed && (!m_rpmExpected || m_rpmReported)
           && (!m_debExpected || m_debReported);
}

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
    if (acceptReport(Side::Rpm, false))
        emit inventoryfinished();
}

void CBaseLineObjectProcessor::setDEB_Proc_failed()
{
    if (!acceptReport(Side::Deb, false))
        return;
    FWR_LOG8(m_logFile, 2,
             QStringLiteral("DEB package processing failed for baseline %1.").arg(objectId()));
    emit inventoryfinished();
}

void CBaseLineObjectProcessor::processLinkRPMFinish()
{
    if (acceptReport(Side::Rpm, true))
        emit inventoryfinished();
}

void CBaseLineObjectProcessor::processLinkDEBFinish()
{
    if (acceptReport(Side::Deb, true))
        emit inventoryfinished();
}

void CBaseLineObjectProcessor::primaryXMLProcessingDone()
{
    acceptReport(Side::Rpm, true);
    acceptReport(Side::Deb, true);
    if (m_componentsProcessed)
        emit inventoryfinished();
    emit cleanupMetaObject();
}

void CBaseLineObjectProcessor::rpmMetaDone()
{
    const bool accepted = acceptReport(Side::Rpm, true);
    emit cleanupMetaObject();
    if (accepted && m_componentsProcessed)
        emit inventoryfinished();
}

void CBaseLineObjectProcessor::debMetaDone()
{
    const bool accepted = acceptReport(Side::Deb, true);
    emit cleanupMetaObject();
    if (accepted && m_componentsProcessed)
        emit inventoryfinished();
}

void CBaseLineObjectProcessor::rpmWorkerEnded()
{
    workerEnded(m_rpmWorkerRunning);
}

void CBaseLineObjectProcessor::debWorkerEnded()
{
    workerEnded(m_debWorkerRunning);
}

void CBaseLineObjectProcessor::workerEnded(bool &running)
{
    running = false;
    if (!m_runEnded && !m_driving && allReportsIn())
        emit inventoryfinished();
}

void CBaseLineObjectProcessor::rpmRowsReady()
{
    if (m_runEnded)
        return;
    if (!m_componentsProcessed)
        m_rpmLinkPending = true;
    else
        requestLinking(Side::Rpm);
}

void CBaseLineObjectProcessor::debRowsReady()
{
    if (m_runEnded)
        return;
    if (!m_componentsProcessed)
        m_debLinkPending = true;
    else
        requestLinking(Side::Deb);
}

void CBaseLineObjectProcessor::requestLinking(Side side)
{
    // The utility lives on the main thread: the linking runs there.
    if (side == Side::Rpm) {
        m_rpmLinkPending = false;
        QMetaObject::invokeMethod(m_util, "linkRPMCompWithDeviceTable", Qt::QueuedConnection);
    } else {
        m_debLinkPending = false;
        QMetaObject::invokeMethod(m_util, "linkDEBCompWithDeviceTable", Qt::QueuedConnection);
    }
}

// --- the driver -----------------------------------------------------------------

void CBaseLineObjectProcessor::execute()
{
    if (!m_util) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("Baseline Processor Utility object is NULL. Cannot proceed with "
                                "inventory"));
        endRun();
        return;
    }
    // The run ends after the driver's own steps: a completion asked for by
    // the component pass waits for them (see inventoryComplete()).
    m_driving = true;
    m_util->updateComponentXRefTable();

    // In service-only mode the manifest is left alone when every component
    // of the baseline is stored already.
    const bool metaNeeded = !CGlobal::g_isServiceOnlyMode || isMetaProcessingNeeded();
    if (metaNeeded)
        m_manifestFound = m_util->locateManifestFiles(m_downloadMode);
    // The workers' threads only read the server maps and flags settled here.
    m_util->loadFirmwareIdSystemMap();

    // Folders the run cannot use end it before any worker starts on them
    // (an abort is left to the component pass).
    if (!m_util->checkAbort() && !canProcessComponents()) {
        m_driving = false;
        failRun(componentsStopped(objectId()));
        return;
    }

    if (m_manifestFound) {
        if (!isAblBaseline() && !isPrerequisiteBaseline() && !m_util->isOverrideDbDefaultLocation()) {
            if (m_util->m_primaryXmlMode) {
                processComponentsFromManifest();
                processRPMFromPrimaryXML();
                processDEBFromPrimaryXML();
            } else {
                startRpmProcessing();
                startDebProcessing();
                processComponentsFromManifest();
            }
        } else if (isPrerequisiteBaseline()) {
            processComponentsFromManifest();
        }
    }

    const bool passed = ProcessComponents();
    m_componentsProcessed = true;
    if (!passed) {
        m_driving = false;
        failRun(componentsStopped(objectId()));
        return;
    }

    // The completion reports the baseline's list as the run found it: the
    // bundle step below replaces it with the files of the pass.
    m_listedCount = m_util->params().componentList.size();
    if (m_util->params().updateBundleFile && !m_runEnded) {
        // An aborted pass saw only part of the baseline: its list would
        // replace the baseline's own.
        if (m_util->isAbortCompleted()) {
            FWR_LOG8(m_logFile, 0,
                     QStringLiteral("Inventory of baseline %1 was aborted; its bundle file is left "
                                    "as it is.")
                         .arg(objectId()));
        } else if (saveBundleFile() != 0) {
            FWR_LOG8(m_logFile, 2,
                     QStringLiteral("Failed to update bundle file and BaselinData table"));
        }
    }

    m_driving = false;
    if (!m_runEnded && m_util->isAbortCompleted()) {
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("Inventory of baseline %1 was aborted.").arg(objectId()));
        endRun(EndOrder::FinishedFirst);
    }

    // Rows that became ready during the component pass are linked now.
    if (m_rpmLinkPending && !m_runEnded)
        requestLinking(Side::Rpm);
    if (m_debLinkPending && !m_runEnded)
        requestLinking(Side::Deb);

    if (!m_runEnded && allReportsIn()) {
        FWR_LOG8(m_logFile, 0, QStringLiteral("Emitting inventoryfinished() signal."));
        emit inventoryfinished();
    }
    FWR_LOG8(m_logFile, 0, QStringLiteral("Baseline Processor execute() completed."));
}

// --- the end of a run ---------------------------------------------------------

void CBaseLineObjectProcessor::endRun(EndOrder order)
{
    if (m_runEnded)
        return;
    m_runEnded = true;
    FWR_LOG8(m_logFile, 0,
             QStringLiteral("PERF :: Database commits of the process = [%1].")
                 .arg(CDBConnection::commitCount()));
    if (CGlobal::gp_logger)
        CGlobal::gp_logger->sync();
    if (order == EndOrder::FinishedFirst) {
        emit finished();
        emit doneProcessing();
    } else {
        emit doneProcessing();
        emit finished();
    }
}

void CBaseLineObjectProcessor::failRun(const QString &reason)
{
    if (m_runEnded)
        return;
    FWR_LOG8(m_logFile, 2, reason);
    if (m_util && !m_util->isAbortCompleted())
        recordFailedEnd();
    endRun();
}

bool CBaseLineObjectProcessor::recordFailedEnd(const char *description)
{
    return runEnd().recordFailed(translated(description));
}

CRunEnd CBaseLineObjectProcessor::runEnd() const
{
    return CRunEnd(m_util->params().locationId, m_util->params().baselineId, m_logFile);
}

void CBaseLineObjectProcessor::recordEndAgain(const QString &reason, bool commit)
{
    // The import's rows and its task row went with the refused end: what
    // the run stored is not the whole inventory, so its end is written again
    // on its own as a failed one, which a later run completes. The baseline
    // must not stay "inventory_in_progress" (which the engine reads as a run
    // still going), nor read as complete with rows missing.
    const QString why = reason.isEmpty() ? QStringLiteral("no reason given") : reason;
    if (commit)
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("The end of the inventory of baseline %1 could not be committed "
                                "(%2); it is recorded as failed, without the configuration "
                                "import and its task row.")
                     .arg(objectId(), why));
    else
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("The end of the inventory of baseline %1 was refused (%2); it is "
                                "recorded as failed, without the configuration import and its "
                                "task row.")
                     .arg(objectId(), why));
    CDatabaseFailureWatch::tell(
        QStringLiteral("the end of the inventory of baseline %1").arg(objectId()));
    recordFailedEnd();
}

void CBaseLineObjectProcessor::inventoryComplete()
{
    if (m_runEnded)
        return;
    if (!m_util) {
        endRun();
        return;
    }
    // Asked for by the component pass while the driver still has steps to
    // take: the driver completes the run itself once they are done.
    if (m_driving)
        return;
    if (!allReportsIn()) {
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("Inventory of baseline %1 waits for the package workers.")
                     .arg(objectId()));
        return;
    }
    // An aborted run keeps its "abort_completed".
    if (m_util->checkAbort() || m_util->isAbortCompleted()) {
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("Inventory of baseline %1 was aborted.").arg(objectId()));
        endRun(EndOrder::FinishedFirst);
        return;
    }

    const int count =
        m_listedCount >= 0 ? m_listedCount : m_util->params().componentList.size();
    if (!findStatusRow(objectId())) {
        failRun(QStringLiteral("No status record for %1; the inventory cannot be completed.")
                    .arg(objectId()));
        return;
    }

    const bool override = m_util->isOverrideDbDefaultLocation();
    if (!override) {
        const bool plainManifest = m_manifestFound && !isAblBaseline() && !isPrerequisiteBaseline();
        if (plainManifest) {
            if (m_debExpected && m_debReported && !m_debDone)
                FWR_LOG8(m_logFile, 1,
                         QStringLiteral("The DEB Linking is Not performed for baseline %1.")
                             .arg(objectId()));
            if (!m_rpmDone) {
                FWR_LOG8(m_logFile, 1, QStringLiteral("The RPM Linking is Not performed"));
                recordFailedEnd("Inventory failed due to error in RPM processing.");
                endRun();
                return;
            }
            if (CRunOutcome::unstoredCount() == 0)
                FWR_LOG8(m_logFile, 0, QStringLiteral("Inventory completed"));
        }
    }
    // Steps whose rows the database refused (or whose files could not be
    // written) leave the baseline incomplete: it must not read as complete,
    // so that it is run again.
    if (CRunOutcome::unstoredCount() > 0) {
        failRun(QStringLiteral("Inventory of baseline %1 failed: not every step of the run could "
                               "be stored (%2 noted, the first of them %3); what was stored stays, "
                               "and a later run stores the rest.")
                    .arg(objectId(), QString::number(CRunOutcome::unstoredCount()),
                         CRunOutcome::firstUnstored()));
        return;
    }
    if (!override) {
        FWR_LOG8(m_logFile, 0, QStringLiteral("Populating hardware info started"));
        m_util->populateBaselineServerTable();
        FWR_LOG8(m_logFile, 0, QStringLiteral("Populating hardware info finished"));
        CGlobal::g_supportedProductIDList.clear();
        CGlobal::g_supportedServerList.clear();
    }

    // The import (its rows and its task row) and the end of the run are
    // committed together: a run that ended in between would import again
    // when it is run again and leave a second task row. Every statement of
    // the end is checked, not only its commit: a row refused on its own
    // (a trigger, a constraint) must not leave the other one saying that
    // the run completed.
    CDatabaseFailureWatch database;
    CHIntentTxScope completion;
    autoImportComponentConfig();

    if (m_util->checkAbort() || m_util->isAbortCompleted()) {
        completion.commit();
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("Inventory of baseline %1 was aborted.").arg(objectId()));
        endRun(EndOrder::FinishedFirst);
        return;
    }
    QString refused;
    if (!completion.isOpen())
        refused = QStringLiteral("no transaction could be begun: %1")
                      .arg(database.failed() ? database.reason()
                                             : QStringLiteral("no reason given"));
    else if (database.failed())
        refused = QStringLiteral("the configuration import: %1").arg(database.reason());
    if (refused.isEmpty())
        refused = runEnd().writeRows(QLatin1String(kCompleted),
                                     translated("%1 components processed.").arg(count),
                                     QLatin1String(kCompleted));
    if (!refused.isEmpty()) {
        completion.rollback();
        recordEndAgain(refused, false);
    } else {
        CRunOutcome::beginEndCommit();
        const bool committed = completion.commit();
        CRunOutcome::endEndCommit(committed ? QLatin1String(kCompleted) : QString());
        if (committed) {
            runEnd().logStored(QLatin1String(kCompleted));
        } else {
            recordEndAgain(database.failed() ? database.reason() : QString(), true);
        }
    }

    m_rpmDone = false;
    m_componentsProcessed = false;

    if (override) {
        QMutexLocker lock(&g_overridedb_mutex);
        if (checkDefaultLocInventoryCompleted())
            CGlobal::resetOverrideDb();
    }
    endRun();
}

// --- running the worker program for the same baseline ---------------------------

void CBaseLineObjectProcessor::bl_process_execute()
{
    const QString program =
        QCoreApplication::applicationDirPath() + QStringLiteral("/fwr_bl_proc_x64");
    if (!QFileInfo::exists(program)) {
        FWR_LOG8(m_logFile, 2, QStringLiteral("File does not exists - %1.").arg(program));
        return;
    }
    // The database of this process, not a file in an unset folder.
    const QString database = CDBConnectionPool::getInstance()->databasePath();
    QProcess *process = new QProcess;
    process->start(program,
                   QStringList{database, m_util->params().locationId, m_util->params().baselineId},
                   QIODevice::ReadWrite);
    if (!process->waitForStarted(30000)) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("Failed to start new process execution with process exit code %1.")
                     .arg(process->exitCode()));
        delete process;
        return;
    }
    if (!process->waitForFinished(-1))
        FWR_LOG8(m_logFile, 2, QStringLiteral("Process execution completed with failure"));
    const QString out = QString::fromLocal8Bit(process->readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(process->readAllStandardError());
    FWR_LOG8(m_logFile, 0,
             QStringLiteral("fwr_bl_proc Response = [%1] StdError = [%2] exitStatus = [%3] "
                            "exitCode = [%4] ")
                 .arg(out, err, QString::number(static_cast<int>(process->exitStatus())),
                      QString::number(process->exitCode())));
    delete process;
    CDeviceFamilyMap *map = CDeviceFamilyMap::getInstance();
    if (map)
        map->loadFamilyRecords();
    emit doneProcessing();
}
