#ifndef FWR_ENGINE_COMMON_RRLOGGER_RRLOGGER_H
#define FWR_ENGINE_COMMON_RRLOGGER_RRLOGGER_H

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

class CRunRecord;

// Front end of the run record of an engine run. Programs that keep a run
// record create one and store it in CGlobal::gp_rrLogger; every caller tests
// that pointer for null first. Without a writer every call is a no-op.
class CRRLogger : public QObject
{
    Q_OBJECT
public:
    CRRLogger();
    ~CRRLogger() override;

    // Hands a run-record message code and its arguments to the writer's
    // thread, when a writer exists.
    void log(int messageCode, const QStringList &args);
    void log(int messageCode, const QString &arg1, const QString &arg2);

Q_SIGNALS:
    void postToRunRecord(int messageCode, const QStringList &args);

private:
    CRunRecord *m_runRecord = nullptr;
    QString m_name;
    int m_flag = 0;
    QMutex m_mutex;
};

#endif
