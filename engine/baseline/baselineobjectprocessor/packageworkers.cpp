// Starting the package workers. Each worker and its thread are created
// without a parent on the processor thread and delete themselves once the
// worker has finished; the processor keeps no pointer to them. Rows a worker
// has written reach the linking through the processor (rpmRowsReady /
// debRowsReady), so that they are linked only after the component pass.
#include "engine/baseline/baselineobjectprocessor/baselineobjectprocessor.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/debmetaprocessing/debmetaprocessing.h"
#include "engine/baseline/debprocessing/debprocessing.h"
#include "engine/baseline/rpmmetaprocessing/rpmmetaprocessing.h"
#include "engine/baseline/rpmprocessing/rpmprocessing.h"
#include "engine/baseline/runoutcome/runoutcome.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"

namespace {

// Thread and worker release themselves once the worker has finished.
template <typename Worker>
QThread *threadFor(Worker *worker)
{
    QThread *thread = new QThread;
    QObject::connect(worker, &Worker::finished, thread, &QThread::quit);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QObject::connect(worker, &Worker::finished, worker, &QObject::deleteLater);
    return thread;
}

// Moves the worker to its thread and starts it. A thread that cannot be made
// (a limit of processes, no memory for its stack) fails the run, as a step
// that could not be stored does: the worker and the thread are deleted
// unstarted, nothing waits for them, and the run goes on with its other
// steps and ends "inventory_Failed".
bool startWith(QObject *worker, QThread *thread, const QString &what, const QString &logFile)
{
    worker->moveToThread(thread);
    QString problem;
    if (CGlobal::startThread(thread, &problem))
        return true;
    delete worker;
    delete thread;
    FWR_LOG8(logFile, 2,
             QStringLiteral("The thread of the %1 could not be made: %2; its rows are not stored, "
                            "and the inventory fails.")
                 .arg(what, problem));
    CRunOutcome::noteUnstored(what);
    return false;
}

} // namespace

void CBaseLineObjectProcessor::startRpmProcessing()
{
    if (m_util->checkAbort())
        return;
    auto *worker = new CRpmProcessing(m_util->params(), m_logFile);
    QThread *thread = threadFor(worker);
    connect(thread, &QThread::started, worker, &CRpmProcessing::processRpms);
    connect(worker, &CRpmProcessing::RPM_Processing_done, this,
            &CBaseLineObjectProcessor::rpmRowsReady);
    connect(m_util, &CBaseLineObjectProcessorUtil::linkRPMFinished, this,
            &CBaseLineObjectProcessor::processLinkRPMFinish, Qt::UniqueConnection);
    connect(worker, &CRpmProcessing::RPM_Processing_failed, this,
            &CBaseLineObjectProcessor::setRPM_Proc_failed);
    connect(worker, &CRpmProcessing::finished, this, &CBaseLineObjectProcessor::rpmWorkerEnded);
    // Its reports come queued to this thread, after these are set.
    if (!startWith(worker, thread, QStringLiteral("RPM package worker"), m_logFile))
        return;
    expectReport(Side::Rpm);
    m_rpmWorkerRunning = true;
}

void CBaseLineObjectProcessor::startDebProcessing()
{
    if (m_util->checkAbort())
        return;
    auto *worker = new CDebProcessing(m_util->params(), m_logFile);
    QThread *thread = threadFor(worker);
    connect(thread, &QThread::started, worker, &CDebProcessing::processDebs);
    connect(worker, &CDebProcessing::DEB_Processing_done, this,
            &CBaseLineObjectProcessor::debRowsReady);
    connect(m_util, &CBaseLineObjectProcessorUtil::linkDEBFinished, this,
            &CBaseLineObjectProcessor::processLinkDEBFinish, Qt::UniqueConnection);
    connect(worker, &CDebProcessing::DEB_Processing_failed, this,
            &CBaseLineObjectProcessor::setDEB_Proc_failed);
    connect(worker, &CDebProcessing::finished, this, &CBaseLineObjectProcessor::debWorkerEnded);
    if (!startWith(worker, thread, QStringLiteral("DEB package worker"), m_logFile))
        return;
    expectReport(Side::Deb);
    m_debWorkerRunning = true;
}

namespace {
QString primaryXmlPath(const CBaseLineObjectProcessorUtil *util)
{
    return QFileInfo(util->m_metaFilePath).absolutePath() + QStringLiteral("/primary.xml");
}
} // namespace

namespace {

// The signals and slots of one side's repository-metadata worker.
template <typename Worker>
struct SMetaWiring
{
    void (Worker::*populate)();
    void (Worker::*rowsDone)();
    void (Worker::*skipped)();
    void (Worker::*failed)();
    void (Worker::*cleanup)();
    void (CBaseLineObjectProcessor::*rowsReady)();
    void (CBaseLineObjectProcessorUtil::*linked)();
    void (CBaseLineObjectProcessor::*metaDone)();
    void (CBaseLineObjectProcessor::*failedSlot)();
};

template <typename Worker>
bool startMetaWorker(CBaseLineObjectProcessor *processor, CBaseLineObjectProcessorUtil *util,
                     Worker *worker, const SMetaWiring<Worker> &w, const QString &what,
                     const QString &logFile)
{
    QThread *thread = new QThread;
    QObject::connect(thread, &QThread::started, worker, w.populate);
    QObject::connect(worker, w.rowsDone, processor, w.rowsReady);
    QObject::connect(util, w.linked, processor, w.metaDone, Qt::UniqueConnection);
    QObject::connect(worker, w.skipped, processor, w.metaDone);
    QObject::connect(worker, w.failed, processor, w.failedSlot);
    QObject::connect(processor, &CBaseLineObjectProcessor::cleanupMetaObject, worker, w.cleanup);
    QObject::connect(worker, &Worker::finished, thread, &QThread::quit);
    QObject::connect(worker, &Worker::finished, worker, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    return startWith(worker, thread, what, logFile);
}

} // namespace

void CBaseLineObjectProcessor::processRPMFromPrimaryXML()
{
    FWR_LOG8(m_logFile, 0, QStringLiteral("processRPMFromPrimaryXML started"));
    auto *worker = new CRpmMetaProcessing(m_util->params(), primaryXmlPath(m_util), m_logFile, m_util);
    worker->setProcessRPMComponents();
    if (startMetaWorker(this, m_util, worker,
                    SMetaWiring<CRpmMetaProcessing>{
                        &CRpmMetaProcessing::populateRpmInformation,
                        &CRpmMetaProcessing::RPM_Processing_done, &CRpmMetaProcessing::skipRPMLinking,
                        &CRpmMetaProcessing::RPM_Processing_failed,
                        &CRpmMetaProcessing::slot_cleanupMetaObject,
                        &CBaseLineObjectProcessor::rpmRowsReady,
                        &CBaseLineObjectProcessorUtil::linkRPMFinished,
                        &CBaseLineObjectProcessor::rpmMetaDone,
                        &CBaseLineObjectProcessor::setRPM_Proc_failed},
                        QStringLiteral("RPM repository-metadata worker"), m_logFile))
        expectReport(Side::Rpm);
}

void CBaseLineObjectProcessor::processDEBFromPrimaryXML()
{
    FWR_LOG8(m_logFile, 0, QStringLiteral("processDEBFromPrimaryXML started"));
    auto *worker = new CDebMetaProcessing(m_util->params(), primaryXmlPath(m_util), m_logFile, m_util);
    worker->setProcessDebComponents();
    if (startMetaWorker(this, m_util, worker,
                    SMetaWiring<CDebMetaProcessing>{
                        &CDebMetaProcessing::populateDebInformation,
                        &CDebMetaProcessing::DEB_Processing_done, &CDebMetaProcessing::skipDEBLinking,
                        &CDebMetaProcessing::DEB_Processing_failed,
                        &CDebMetaProcessing::slot_cleanupMetaObject,
                        &CBaseLineObjectProcessor::debRowsReady,
                        &CBaseLineObjectProcessorUtil::linkDEBFinished,
                        &CBaseLineObjectProcessor::debMetaDone,
                        &CBaseLineObjectProcessor::setDEB_Proc_failed},
                        QStringLiteral("DEB repository-metadata worker"), m_logFile))
        expectReport(Side::Deb);
}
