#include "blproc/blproc.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "common/hintent/dbconnectionpool.h"
#include "common/hintent/dbstatement.h"
#include "common/hintent/hintent.h"
#include "blproc/stopsignal.h"
#include "engine/baseline/baselineobject/baselineobject.h"
#include "engine/baseline/runfolders/runfolders.h"
#include "engine/baseline/runoutcome/runoutcome.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"

namespace {

const char kBaselineFolder[] = "baseline";
const char kBaselineLogName[] = "baseline_app.log";
// How long a statement waits for a database that another process holds
// locked, in milliseconds (negative: without end); unset, the persistence
// layer's own limit holds.
const char kBusyWaitVariable[] = "FWR_DB_BUSY_WAIT_MS";
// How long the commands of a stopped run get to end on SIGTERM before they
// are killed.
const int kCommandGraceMs = 2000;
// How long a stop waits for the commit of the run's end under way.
const int kEndCommitWaitMs = 2000;

// The baseline log and the run's ids, for what the run's folders report on
// any thread; set before the run makes folders.
QString s_folderLogPath;
QString s_folderLocationId;
QString s_folderBaselineId;

// A folder of the run made without a lock: flock failed in its place.
void logUnlockedFolder(const QString &place, const QString &folder, int error)
{
    if (!CGlobal::gp_logger || CGlobal::logQuietenedByStop())
        return;
    CGlobal::gp_logger->log(
        s_folderLogPath, 1, QByteArray("blproc"), __LINE__,
        QStringLiteral("File locks do not work in %1 (flock: %2): the folder %3 of baseline %4 at "
                       "location %5 there has no lock, so that no other run takes it for a dead "
                       "run's; folders that dead runs leave there are not removed.")
            .arg(place, qt_error_string(error), folder, s_folderBaselineId, s_folderLocationId));
}

// The database path as the caller meant it: a relative path is taken from
// the caller's current folder, which the setup changes. SQLite's own names
// (empty, ":memory:") stay.
QString callersDatabasePath(const QString &path)
{
    if (path.isEmpty() || path == QLatin1String(":memory:") || QDir::isAbsolutePath(path))
        return path;
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

} // namespace

CBlProc::CBlProc(char *argv[]) : QObject(nullptr), m_baselineLogDir(QString())
{
    m_dbPath = callersDatabasePath(QString::fromUtf8(argv[1]));

    CGlobal::setAppSettings();

    m_locationId = QString::fromUtf8(argv[2]);
    m_baselineId = QString::fromUtf8(argv[3]);

    m_baselineLogDir = QDir(CGlobal::g_engineTmpDir.absoluteFilePath(QLatin1String(kBaselineFolder)));
    m_baselineLogPath = CGlobal::g_engineTmpDir.absolutePath() + QStringLiteral("/baseline/baseline_app.log");
}

CBlProc::~CBlProc()
{
    delete mp_baselineObject;
    mp_baselineObject = nullptr;
}

// Once a stop has begun on another thread, what this thread would log is
// the stop's doing (CGlobal::logQuietenedByStop).
void CBlProc::logError(int line, const QString &message)
{
    if (CGlobal::gp_logger && !CGlobal::logQuietenedByStop())
        CGlobal::gp_logger->log(m_baselineLogPath, 2, QByteArray("blproc"), line, message);
}

void CBlProc::logWarning(int line, const QString &message)
{
    if (CGlobal::gp_logger && !CGlobal::logQuietenedByStop())
        CGlobal::gp_logger->log(m_baselineLogPath, 1, QByteArray("blproc"), line, message);
}

void CBlProc::logInfo(int line, const QString &message)
{
    if (CGlobal::gp_logger && !CGlobal::logQuietenedByStop())
        CGlobal::gp_logger->log(m_baselineLogPath, 0, QByteArray("blproc"), line, message);
}

void CBlProc::removeStaleFolders()
{
    // The places where a run makes its folders: the working location (the
    // engine temp directory when the location names none) and the
    // "baseline" folder of the engine temp directory.
    QStringList places{mp_baselineObject->params().workingLocation,
                       m_baselineLogDir.absolutePath(), CGlobal::g_engineTmpDir.absolutePath()};
    places.removeDuplicates();
    for (const QString &place : qAsConst(places)) {
        if (place.isEmpty())
            continue;
        QStringList kept;
        QVector<CRunFolders::SUnlockable> unlockable;
        for (const QString &folder : CRunFolders::removeStale(place, &kept, &unlockable))
            logInfo(__LINE__, QStringLiteral("Removed %1, a folder that an earlier run of baseline "
                                             "%2 at location %3 left behind.")
                                  .arg(folder, m_baselineId, m_locationId));
        for (const QString &folder : qAsConst(kept))
            logInfo(__LINE__, QStringLiteral("Kept %1, a folder that an earlier run of baseline %2 "
                                             "at location %3 left behind: it holds a mount point "
                                             "or an entry that could not be removed; the next run "
                                             "tries again.")
                                  .arg(folder, m_baselineId, m_locationId));
        for (const CRunFolders::SUnlockable &folder : qAsConst(unlockable))
            logWarning(__LINE__,
                       QStringLiteral("Kept %1, a folder that an earlier run of baseline %2 at "
                                      "location %3 may have left behind: its lock cannot be taken "
                                      "(flock: %4), as file locks do not work in %5; folders that "
                                      "dead runs leave there are not removed.")
                           .arg(folder.folder, m_baselineId, m_locationId,
                                qt_error_string(folder.error), place));
    }
}

void CBlProc::stopOnSignal(int signal)
{
    // Said first: what the run's threads log from here on are the
    // consequences of the stop (commands that end, steps refused). Logging
    // does not wait for the log's thread; registering the log, which only a
    // stop before the start's registration does, waits for it.
    if (!m_baselineLogAdded && CGlobal::gp_logger && m_baselineLogDir.exists())
        CGlobal::gp_logger->addLogFile(m_baselineLogDir.filePath(QLatin1String(kBaselineLogName)),
                                       QStringLiteral("Baseline Application log"));
    // A stop after the run's end was committed (or while it is committed)
    // ends a run whose rows are whole already.
    const QString ended = CRunOutcome::committedEnd(kEndCommitWaitMs);
    if (ended.isEmpty())
        logError(__LINE__,
                 QStringLiteral("Stopped by %1 (signal %2): the inventory of baseline %3 at "
                                "location %4 is not complete; the run's commands are ended, its "
                                "folders removed, and its rows stay as they are, for the next "
                                "run.")
                     .arg(CStopSignal::signalName(signal), QString::number(signal), m_baselineId,
                          m_locationId));
    else
        logInfo(__LINE__,
                QStringLiteral("Stopped by %1 (signal %2) after the inventory of baseline %3 at "
                               "location %4 had ended: its end, %5, was recorded before the stop; "
                               "the run's folders are removed.")
                    .arg(CStopSignal::signalName(signal), QString::number(signal), m_baselineId,
                         m_locationId, ended));
    // From here on the run's other threads log nothing (CGlobal::
    // logQuietenedByStop): what they would say (a command ended, a write
    // refused) is this stop, said once here.
    const int commands = CGlobal::commandGroupCount();
    CGlobal::endCommandGroups(kCommandGraceMs);
    logInfo(__LINE__, QStringLiteral("The stop ended the run's work under way (running commands: "
                                     "%1); nothing more is written to the database.")
                          .arg(commands));
    if (!CRunFolders::removeAll())
        logError(__LINE__, QStringLiteral("Not every folder of the stopped run could be removed; "
                                          "the next run of baseline %1 at location %2 removes "
                                          "them.")
                               .arg(m_baselineId, m_locationId));
    CGlobal::endProcess(128 + signal);
}

void CBlProc::slot_start()
{
    // Without a temp folder of its own the run has nowhere to keep its logs
    // and working files; the folder it would fall back on is shared with
    // other users, so nothing is written there.
    if (!CGlobal::hasEngineTmpDir()) {
        CGlobal::printToStdout(
            QStringLiteral("ERROR :: No engine temp directory; baseline %1 at location %2 is not processed.")
                .arg(m_baselineId, m_locationId));
        slot_shutdown();
    }

    const QString folder = CGlobal::g_engineTmpDir.absoluteFilePath(QLatin1String(kBaselineFolder));
    if (!QDir().mkpath(folder)) {
        // The baseline log cannot exist without its folder: the entry goes to
        // the main log instead.
        if (CGlobal::gp_logger)
            CGlobal::gp_logger->log(CGlobal::g_gLogFilepath, 2, QByteArray("blproc"), __LINE__,
                                    QStringLiteral("Failed to the create the baseline log folder for %1")
                                        .arg(folder));
        slot_shutdown();
    }

    m_baselineLogDir = QDir(folder);
    const bool logOpen =
        CGlobal::gp_logger
        && CGlobal::gp_logger->addLogFile(m_baselineLogDir.filePath(QLatin1String(kBaselineLogName)),
                                          QStringLiteral("Baseline Application log"));
    m_baselineLogAdded = true;

    // A run that cannot have what it needs (a thread of its own, the
    // descriptors of its work) does none of it; it says so first, so that
    // the reason is there even when the database cannot be opened either,
    // and its rows say that it failed.
    const QString cannotRun = CGlobal::startProblem();
    if (!cannotRun.isEmpty()) {
        const QString text = QStringLiteral("The inventory of baseline %1 at location %2 is not "
                                            "started: %3; no work is done.")
                                 .arg(m_baselineId, m_locationId, cannotRun);
        if (logOpen) {
            logError(__LINE__, text);
        } else {
            std::fprintf(stderr, "[ERROR] %s\n", text.toLocal8Bit().constData());
            std::fflush(stderr);
        }
    }

    initializeProcessing();

    if (!cannotRun.isEmpty()) {
        mp_baselineObject->recordFailedStart();
        slot_shutdown();
    }

    // The run's folders carry its location and baseline; what an earlier
    // run of them left goes before this run makes any.
    s_folderLogPath = m_baselineLogPath;
    s_folderLocationId = m_locationId;
    s_folderBaselineId = m_baselineId;
    CRunFolders::setUnlockedObserver(&logUnlockedFolder);
    CRunFolders::setRun(m_locationId, m_baselineId);
    removeStaleFolders();

    mp_baselineObject->startInventory();

    // Only a run handed to the inventory processor ends the process itself;
    // any other run is complete once it has been recorded as started.
    if (!mp_baselineObject->isProcessing())
        slot_shutdown();
}

void CBlProc::initializeProcessing()
{
    const QByteArray busyWait = qgetenv(kBusyWaitVariable).trimmed();
    if (!busyWait.isEmpty()) {
        bool ok = false;
        const int limit = busyWait.toInt(&ok);
        if (ok)
            CDBStatement::setBusyWaitLimit(limit);
        else
            logError(__LINE__, QStringLiteral("%1 is not a number of milliseconds: %2; the limit "
                                              "stays at %3 ms")
                                   .arg(QLatin1String(kBusyWaitVariable),
                                        QString::fromLocal8Bit(busyWait),
                                        QString::number(CDBStatement::busyWaitLimit())));
    }
    CDBConnectionPool::getInstance()->setDatabase(m_dbPath);

    if (!CHIntent::createTables()) {
        logError(__LINE__, QStringLiteral("Database Initialization failed."));
        // Which file, and why: SQLite's first refusal on this thread.
        const CDBStatement::SFailure failure = CDBStatement::firstFailure();
        const QString reason = failure.code == 0
                                   ? QStringLiteral("SQLite gave no reason")
                                   : QStringLiteral("%1 (SQLite result code %2)")
                                         .arg(failure.message, QString::number(failure.code));
        logError(__LINE__, QStringLiteral("The tables of the database %1 could not be made: %2")
                               .arg(m_dbPath, reason));
        slot_shutdown();
    }

    CGlobal::initMasterDependencies();

    mp_baselineObject = new (std::nothrow) CBaseLineObject(m_locationId, m_baselineId);
    if (!mp_baselineObject) {
        logError(__LINE__, QStringLiteral("new baseline object creation failed"));
        slot_shutdown();
    }

    connect(mp_baselineObject, SIGNAL(finished()), this, SLOT(slot_shutdown()));
}

void CBlProc::slot_shutdown()
{
    delete mp_baselineObject;
    mp_baselineObject = nullptr;

    CRunFolders::removeAll();
    if (CGlobal::gp_logger)
        CGlobal::gp_logger->removeLogFile(m_baselineLogDir.filePath(QLatin1String(kBaselineLogName)));
    // Every entry handed to the logger so far reaches the disk first.
    CGlobal::endProcess(0);
}
