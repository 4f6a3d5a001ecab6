#include "engine/common/rrlogger/rrlogger.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>

namespace {

// Calls fn(signal, slot) for each message-code signal and the writer's slot of
// the same parameter list.
template <typename Fn>
void forEachMessageSignal(Fn fn)
{
    using Code = CRunRecord::MessageCode;
    fn(qOverload<Code>(&CRRLogger::postToRunRecord), qOverload<Code>(&CRunRecord::slot_log));
    fn(qOverload<Code, QString>(&CRRLogger::postToRunRecord), qOverload<Code, QString>(&CRunRecord::slot_log));
    fn(qOverload<Code, QStringList>(&CRRLogger::postToRunRecord),
       qOverload<Code, QStringList>(&CRunRecord::slot_log));
    fn(qOverload<Code, QHostAddress>(&CRRLogger::postToRunRecord),
       qOverload<Code, QHostAddress>(&CRunRecord::slot_log));
    fn(qOverload<Code, QHostAddress, QString>(&CRRLogger::postToRunRecord),
       qOverload<Code, QHostAddress, QString>(&CRunRecord::slot_log));
    fn(qOverload<Code, QHostAddress, QStringList>(&CRRLogger::postToRunRecord),
       qOverload<Code, QHostAddress, QStringList>(&CRunRecord::slot_log));
    fn(qOverload<Code, QString, QString>(&CRRLogger::postToRunRecord),
       qOverload<Code, QString, QString>(&CRunRecord::slot_log));
    fn(qOverload<Code, QString, QStringList>(&CRRLogger::postToRunRecord),
       qOverload<Code, QString, QStringList>(&CRunRecord::slot_log));
}

} // namespace

CRRLogger::CRRLogger() : QObject(nullptr), m_name(QStringLiteral("General")) {}

CRRLogger::CRRLogger(const CRRLogger &other) : QObject(nullptr), m_name(other.m_name), m_flag(other.m_flag) {}

CRRLogger &CRRLogger::operator=(const CRRLogger &other)
{
    if (&other == this)
        return *this;
    m_name = other.m_name;
    m_flag = other.m_flag;
    QMutexLocker lock(&m_mutex);
    if (m_runRecord) {
        Q_EMIT closeRunRecord();
        releaseRunRecord();
    }
    return *this;
}

CRRLogger::~CRRLogger()
{
    QMutexLocker lock(&m_mutex);
    releaseRunRecord();
}

void CRRLogger::releaseRunRecord()
{
    if (!m_runRecord)
        return;
    // Queued behind every message sent so far; the writer's destruction quits
    // its thread.
    m_runRecord->deleteLater();
    m_runRecord = nullptr;
    if (m_thread) {
        if (QThread::currentThread() == m_thread) {
            // Released from the writer's own thread, which cannot wait for
            // itself: the thread deletes itself once it has finished.
            connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
        } else {
            m_thread->wait();
            delete m_thread;
        }
        m_thread = nullptr;
    }
}

bool CRRLogger::init()
{
    QMutexLocker lock(&m_mutex);
    if (m_runRecord)
        return false;

    // The writer prepares its files in this thread, then lives on its own.
    m_runRecord = new CRunRecord(0);
    m_thread = new QThread();
    m_runRecord->moveToThread(m_thread);

    CRunRecord *rr = m_runRecord;
    forEachMessageSignal([this, rr](auto signal, auto slot) { connect(this, signal, rr, slot); });
    using Type = CRunRecord::executionType;
    connect(this, qOverload<Type, HSharedPtr>(&CRRLogger::postToRunRecord), rr,
            qOverload<Type, HSharedPtr>(&CRunRecord::slot_log));
    connect(this, qOverload<Type, QString, QString>(&CRRLogger::postToRunRecord), rr,
            qOverload<Type, QString, QString>(&CRunRecord::slot_log));
    connect(this, &CRRLogger::closeRunRecord, rr, &CRunRecord::slot_close);
    // Direct: the thread that joins the writer's thread waits in wait() and
    // would never handle a queued quit.
    connect(rr, &QObject::destroyed, m_thread, &QThread::quit, Qt::DirectConnection);

    m_thread->start(QThread::InheritPriority);
    return true;
}

// ---- posting ---------------------------------------------------------------------

template <typename... Args>
void CRRLogger::post(Args... args)
{
    QMutexLocker lock(&m_mutex);
    if (m_runRecord)
        Q_EMIT postToRunRecord(args...);
}

void CRRLogger::log(CRunRecord::MessageCode code, QString text)
{
    post(code, text);
}

void CRRLogger::log(CRunRecord::MessageCode code, QStringList texts)
{
    post(code, texts);
}

void CRRLogger::log(CRunRecord::MessageCode code, QHostAddress host)
{
    post(code, host);
}

void CRRLogger::log(CRunRecord::MessageCode code, QHostAddress host, QString text)
{
    post(code, host, text);
}

void CRRLogger::log(CRunRecord::MessageCode code, QHostAddress host, QStringList texts)
{
    post(code, host, texts);
}

void CRRLogger::log(CRunRecord::MessageCode code, QString repository, QString text)
{
    post(code, repository, text);
}

void CRRLogger::log(CRunRecord::MessageCode code, QString repository, QStringList texts)
{
    post(code, repository, texts);
}

void CRRLogger::log(CRunRecord::executionType type, HSharedPtr record)
{
    post(type, record);
}

void CRRLogger::log(CRunRecord::executionType type, QString name, QString baselineLoc)
{
    post(type, name, baselineLoc);
}

// ---- control ---------------------------------------------------------------------

void CRRLogger::setLogLevel(int level)
{
    QMutexLocker lock(&m_mutex);
    if (m_runRecord)
        m_runRecord->setLogLevel(level);   // an atomic value the writer reads on its thread
}

void CRRLogger::writeFinalLog()
{
    QMutexLocker lock(&m_mutex);
    if (!m_runRecord)
        return;
    // The writer's files belong to its thread: the work runs there, behind
    // what is queued, and this call waits for it.
    CRunRecord *rr = m_runRecord;
    if (QThread::currentThread() == rr->thread() || !m_thread || !m_thread->isRunning())
        rr->createFinallog();
    else
        QMetaObject::invokeMethod(rr, [rr] { rr->createFinallog(); }, Qt::BlockingQueuedConnection);
}

void CRRLogger::disconnectMessageSignals()
{
    QMutexLocker lock(&m_mutex);
    if (!m_runRecord)
        return;
    CRunRecord *rr = m_runRecord;
    forEachMessageSignal([this, rr](auto signal, auto slot) { disconnect(this, signal, rr, slot); });
}

bool CRRLogger::hasRunRecord()
{
    QMutexLocker lock(&m_mutex);
    return m_runRecord != nullptr;
}
