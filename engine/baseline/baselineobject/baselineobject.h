#ifndef FWR_ENGINE_BASELINE_BASELINEOBJECT_BASELINEOBJECT_H
#define FWR_ENGINE_BASELINE_BASELINEOBJECT_BASELINEOBJECT_H

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>

#include "common/hintent/hintent.h"
#include "engine/baseline/baselineobject/baselineparams.h"

class QTimer;

// Owns the inventory run of one baseline at one location. Built on the main
// thread by the process controller, it reads its parameters from the
// baseline's and the location's rows, records the start of the run in the
// status and task rows and hands a "remote_only" location to the inventory
// processor.
class CBaseLineObject : public QObject
{
    Q_OBJECT
public:
    // Result codes of completePendingAbort.
    enum { kNoAbortPending = 3015, kAbortCompleted = 3027 };
    // Result codes of the operating-system-filtered bundle file.
    enum {
        kDone = 0,
        kGeneralFailure = 4,
        kFileNotOpened = 5001,
        kSaveFailed = 3023,
        kDeleteOsFailed = 3024,
        kNoBaselineRow = 3026
    };
    // Command codes acted on by the command queue.
    enum {
        kCmdLoadSchedule = 4,
        kCmdResetSchedule = 5,
        kCmdFinish = 7,
        kCmdStartInventory = 9,
        kCmdAbort = 56
    };

    CBaseLineObject(const QString &locationId, const QString &baselineId);
    ~CBaseLineObject() override;

    // ---- construction, start and end (baselineobject.cpp) -----------------
    void loadBaselineData();
    void startInventory();
    void emitFinished();
    bool isInventoryRunning() const;
    void execute();
    // Whether startInventory handed the run to a processor thread; when it did
    // not, nothing will end the run, and the controller ends the process.
    bool isProcessing() const { return m_processorStarted; }
    // A run that cannot do its work (a thread it cannot make, descriptors it
    // cannot have): an ERROR saying why, and recordFailedStart. No work is
    // done.
    void refuseStart(const QString &why);
    // The status row and the baseline's row "inventory_Failed", written
    // together in one transaction; an ERROR when even that is refused.
    void recordFailedStart();

    const SBaseLineParams &params() const { return m_params; }
    QString logFile() const { return m_logFile; }

    // ---- status and task rows (baselineobject_status.cpp) -----------------
    void updateCommandStatus(const QString &commandStatus, const QString &description);
    QString getCommandStatus();
    // False when the baseline's row was there and could not be stored.
    bool updateBaselineDataStatus(const QString &status);
    // False when the task row was refused (a statement or the commit), with
    // an ERROR naming the row and SQLite's message; true also when there is
    // no location or baseline row to write it for.
    bool postTask(const QString &taskStatus, const QString &taskState);
    bool writeTask(const QString &resource, const QString &taskStatus, const QString &taskState,
                   const QString &sessionId, int criticality);
    // False when the row could not be saved.
    bool insertTask(const QString &resource, const QString &taskStatus, const QString &taskState,
                    const QString &sessionId, int criticality);
    void addBaselineComponent(const QString &fileName, QStringList &list);
    void saveComponentLists(QStringList &components, const QStringList &missing);
    void deleteComponentXRef(const QString &fileName);
    // The task time: local time as "MMM-dd-yyyy hh:mm:ss:zzz" (24-hour clock).
    static QString taskTime();

    // ---- component list and operating-system filter (baselineobject_filter.cpp)
    QStringList getComponentList();
    QStringList filterComponentsByOs(const QStringList &fileNames);

    // ---- abort and deletion (baselineobject_abort.cpp) --------------------
    void abortInventory();
    bool isAbortPending() const { return m_abortPending; }
    int completePendingAbort();
    void deleteBaseline();
    void deleteComponentXRefRows();
    void deleteBaselineDataRow();
    void deleteLocationRow();
    void cleanWorkingDirectory();
    void deleteUnreferencedComponent(const QString &componentId);
    void deleteUnreferencedComponents();

    // ---- schedules (baselineobject_schedule.cpp) --------------------------
    void loadSchedule();
    bool isScheduled() const { return m_isScheduled; }
    void armScheduleTimer();
    int secondsToNextSchedule();
    void resetSchedule();
    static QString computeNextSchedule(const QString &current, const QString &scheduleType,
                                       int recurrence);
    void advanceSchedule();
    QString getNextScheduleDateTime();
    bool isScheduleDue();
    bool isScheduleTimerActive() const { return m_scheduleTimerActive; }
    const QTimer *scheduleTimer() const { return m_scheduleTimer; }
    // The clock of the schedule and of the task time; an empty function
    // restores the system clock (local time).
    using Clock = std::function<QDateTime()>;
    static void setClock(const Clock &clock);
    static QDateTime now();

    // ---- command queue (baselineobject_commands.cpp) ----------------------
    void processCommandQueue();
    void dispatchCommand(const Command &command);

    // ---- operating-system-filtered bundle file (baselineobject_bundlexml.cpp)
    int createOsFilteredBaseline();
    int saveFilteredBaselineData(const HSharedPtr &row, const QString &newName);
    int writeFilteredBundleXml(const HSharedPtr &row, const QString &newName);

    // ---- completion report (baselineobject_report.cpp) --------------------
    void reportDownloadErrors();
    QString reportText() const { return m_reportText; }

Q_SIGNALS:
    void finished();
    void finishedWebProcessing();
    void abortBaselineObject();
    void finishedHTTPComponentDownload();
    void abortCompleted(QString locationId, QString baselineId);
    void removeFromBaselineMap(QString locationId, QString baselineId);
    void startReValidate();

public Q_SLOTS:
    void receiveMessage(Command command);
    void localProcessingDone();
    void SignatureProcessingDone();
    void checkSchedule();
    void runSchedule();
    void slotInternalError();
    void revalidate();
    void ProcessingFailed();
    void slot_close_BL_process();

protected:
    // Hands the run of a "remote_only" location to the inventory processor on
    // a thread of its own; false when no processor was started. Tests of the
    // object alone replace it.
    virtual bool startProcessor();

private:
    // The object id of the run's status row: location id, "/", baseline id.
    QString objectId() const;
    void markRunFailed();
    // Stops the schedule timer and cuts it from runSchedule, when there is one.
    void stopScheduleTimer();
    // Every CBaseLineOS row of the baseline row with id rowId, in ascending
    // id order, read page by page; false when a page could not be read.
    static bool baselineOsRows(int rowId, HIntentList *rows);

    SBaseLineParams m_params;
    QString m_logFile;
    QString m_locationType;
    HSharedPtr m_baselineData;
    bool m_inventoryRunning = false;
    bool m_keepBaselineRows = false;
    QList<Command> m_commandQueue;
    bool m_isScheduled = false;
    bool m_scheduleTimerActive = false;
    QTimer *m_scheduleTimer = nullptr;
    QString m_remoteLocation;
    bool m_abortPending = false;
    QString m_reportText;
    QStringList m_filteredComponentList;
    bool m_processorStarted = false;
};

// A record without members of its own, kept beside the baseline object for
// the engine's settings of a baseline. Not registered under its name.
class CBaseLineObjectSettings : public CHIntent
{
public:
    CBaseLineObjectSettings();
    ~CBaseLineObjectSettings() override;
};

// A thread that owns one baseline object and deletes it with itself. It does
// not run the object: execute() only hands on to CBaseLineObject::execute.
class CBaseLineObjectThread : public QThread
{
    Q_OBJECT
public:
    // Takes ownership of object (which may be null).
    explicit CBaseLineObjectThread(CBaseLineObject *object, QObject *parent = nullptr);
    ~CBaseLineObjectThread() override;

    CBaseLineObject *baselineObject() const { return mp_baselineObject; }

public Q_SLOTS:
    void execute();

private:
    CBaseLineObject *mp_baselineObject = nullptr;
};

#endif
