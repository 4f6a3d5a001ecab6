#ifndef FWR_ENGINE_COMMON_RRLOGGER_RRLOGGER_H
#define FWR_ENGINE_COMMON_RRLOGGER_RRLOGGER_H

#include <QHostAddress>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include "common/hintent/hintent.h"
#include "engine/common/rrlogger/runrecord.h"

class QThread;

// Front end of the run record of an engine run. A program that keeps a run
// record creates one, calls init() and stores it in CGlobal::gp_rrLogger;
// every caller tests that pointer for null first. init() starts the writer
// (CRunRecord) on a thread of its own; every log call queues a signal to it
// and returns at once, and messages of one thread reach the writer in the
// order they were sent. Without a writer every call is a no-op.
//
// The front end owns its writer and the writer's thread: assigning to it
// closes the run record (final execution log), destroying it ends the writer
// without one, and either way the writer's thread is joined before the call
// returns.
class CRRLogger : public QObject
{
    Q_OBJECT
public:
    CRRLogger();
    // Name and flag of the other front end; no writer.
    CRRLogger(const CRRLogger &other);
    // Takes the other's name and flag; a writer of this front end writes its
    // final execution log and ends.
    CRRLogger &operator=(const CRRLogger &other);
    ~CRRLogger() override;

    // Creates the writer (record type 0) and starts its thread. False when a
    // writer exists already.
    bool init();

    void log(CRunRecord::MessageCode code, QString text);
    void log(CRunRecord::MessageCode code, QStringList texts);
    void log(CRunRecord::MessageCode code, QHostAddress host);
    void log(CRunRecord::MessageCode code, QHostAddress host, QString text);
    void log(CRunRecord::MessageCode code, QHostAddress host, QStringList texts);
    void log(CRunRecord::MessageCode code, QString repository, QString text);
    void log(CRunRecord::MessageCode code, QString repository, QStringList texts);
    void log(CRunRecord::executionType type, HSharedPtr record);
    void log(CRunRecord::executionType type, QString name, QString baselineLoc);

    // The writer's text-record level limit.
    void setLogLevel(int level);
    // Writes the final execution log now. The work runs on the writer's
    // thread, after the messages queued before it, and the call waits for it.
    void writeFinalLog();
    // Message codes no longer reach the writer; execution-details entries and
    // the close still do.
    void disconnectMessageSignals();

    bool hasRunRecord();
    QString name() const { return m_name; }
    int flag() const { return m_flag; }

Q_SIGNALS:
    void closeRunRecord();
    void postToRunRecord(CRunRecord::MessageCode code);
    void postToRunRecord(CRunRecord::MessageCode code, QString text);
    void postToRunRecord(CRunRecord::MessageCode code, QStringList texts);
    void postToRunRecord(CRunRecord::MessageCode code, QHostAddress host);
    void postToRunRecord(CRunRecord::MessageCode code, QHostAddress host, QString text);
    void postToRunRecord(CRunRecord::MessageCode code, QHostAddress host, QStringList texts);
    void postToRunRecord(CRunRecord::MessageCode code, QString repository, QString text);
    void postToRunRecord(CRunRecord::MessageCode code, QString repository, QStringList texts);
    void postToRunRecord(CRunRecord::executionType type, HSharedPtr record);
    void postToRunRecord(CRunRecord::executionType type, QString name, QString baselineLoc);

private:
    // Emits the postToRunRecord signal of these arguments under the mutex,
    // when a writer exists.
    template <typename... Args>
    void post(Args... args);
    // With the mutex held: the writer goes (deleted on its own thread after
    // what is queued for it) and its thread is joined and deleted.
    void releaseRunRecord();

    CRunRecord *m_runRecord = nullptr;
    QThread *m_thread = nullptr;
    QString m_name;
    int m_flag = 0;
    QMutex m_mutex;
};

#endif
