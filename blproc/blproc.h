#ifndef FWR_BLPROC_BLPROC_H
#define FWR_BLPROC_BLPROC_H

#include <QDir>
#include <QObject>
#include <QString>

#include <atomic>

class CBaseLineObject;

// The process controller: sets the process up, opens the baseline log,
// prepares the database and hands the run to a CBaseLineObject.
class CBlProc : public QObject
{
    Q_OBJECT
public:
    // argv holds at least the program and the three arguments
    // <DB_File path> <Location_id> <Baseline_id> (UTF-8).
    explicit CBlProc(char *argv[]);
    ~CBlProc() override;

public Q_SLOTS:
    void slot_start();
    // Deletes the baseline object, removes the run's folders, writes out the
    // logs and ends the process with status 0. Never returns.
    void slot_shutdown();

public:
    // The stop on a signal (CStopSignal), after CGlobal::requestStop: ends
    // the commands the run started, removes the run's folders, logs an ERROR
    // naming the signal and ends the process with 128 + its number. The
    // rows stay as they are, for the next run.
    [[noreturn]] void stopOnSignal(int signal);

private:
    void initializeProcessing();
    // Removes what earlier runs of this location and baseline left.
    void removeStaleFolders();
    void logError(int line, const QString &message);
    void logWarning(int line, const QString &message);
    void logInfo(int line, const QString &message);

    QString m_locationId;
    QString m_baselineId;
    QString m_dbPath;
    QString m_baselineLogPath;
    QDir m_baselineLogDir;
    CBaseLineObject *mp_baselineObject = nullptr;
    // slot_start has registered the baseline log (read by a stop on any thread).
    std::atomic<bool> m_baselineLogAdded{false};
};

#endif
