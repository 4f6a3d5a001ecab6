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

void startWith(QObject *worker, QThread *thread)
{
    worker->moveToThread(thread);
    thread->start(QThread::InheritPriority);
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
    expectReport(Side::Rpm);
    startWith(worker, thread);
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
    expectReport(Side::Deb);
    startWith(worker, thread);
}

namespace {
QString primaryXmlPath(const CBaseLineObjectProcessorUtil *util)
{
    return QFileInfo(util->m_metaFilePath).absolutePath() + QStringLiteral("/primary.xml");
}
} // namespace

void CBaseLineObjectProcessor::processRPMFromPrimaryXML()
{
    FWR_LOG8(m_logFile, 0, QStringLiteral("processRPMFromPrimaryXML started"));
    auto *worker = new CRpmMetaProcessing(m_util->params(), primaryXmlPath(m_util), m_logFile, m_util);
    worker->setProcessRPMComponents();
    QThread *thread = new QThread;
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, &CRpmMetaProcessing::populateRpmInformation);
    connect(worker, &CRpmMetaProcessing::RPM_Processing_done, this,
            &CBaseLineObjectProcessor::rpmRowsReady);
    connect(m_util, &CBaseLineObjectProcessorUtil::linkRPMFinished, this,
            &CBaseLineObjectProcessor::rpmMetaDone, Qt::UniqueConnection);
    connect(worker, &CRpmMetaProcessing::skipRPMLinking, this,
            &CBaseLineObjectProcessor::rpmMetaDone);
    connect(worker, &CRpmMetaProcessing::RPM_Processing_failed, this,
            &CBaseLineObjectProcessor::setRPM_Proc_failed);
    connect(this, &CBaseLineObjectProcessor::cleanupMetaObject, worker,
            &CRpmMetaProcessing::slot_cleanupMetaObject);
    connect(worker, &CRpmMetaProcessing::finished, thread, &QThread::quit);
    connect(worker, &CRpmMetaProcessing::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    expectReport(Side::Rpm);
    thread->start(QThread::InheritPriority);
}

void CBaseLineObjectProcessor::processDEBFromPrimaryXML()
{
    FWR_LOG8(m_logFile, 0, QStringLiteral("processDEBFromPrimaryXML started"));
    auto *worker = new CDebMetaProcessing(m_util->params(), primaryXmlPath(m_util), m_logFile, m_util);
    worker->setProcessDebComponents();
    QThread *thread = new QThread;
    worker->moveToThread(thread);
    connect(thread, &QThread::started, worker, &CDebMetaProcessing::populateDebInformation);
    connect(worker, &CDebMetaProcessing::DEB_Processing_done, this,
            &CBaseLineObjectProcessor::debRowsReady);
    connect(m_util, &CBaseLineObjectProcessorUtil::linkDEBFinished, this,
            &CBaseLineObjectProcessor::debMetaDone, Qt::UniqueConnection);
    connect(worker, &CDebMetaProcessing::skipDEBLinking, this,
            &CBaseLineObjectProcessor::debMetaDone);
    connect(worker, &CDebMetaProcessing::DEB_Processing_failed, this,
            &CBaseLineObjectProcessor::setDEB_Proc_failed);
    connect(this, &CBaseLineObjectProcessor::cleanupMetaObject, worker,
            &CDebMetaProcessing::slot_cleanupMetaObject);
    connect(worker, &CDebMetaProcessing::finished, thread, &QThread::quit);
    connect(worker, &CDebMetaProcessing::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    expectReport(Side::Deb);
    thread->start(QThread::InheritPriority);
}
