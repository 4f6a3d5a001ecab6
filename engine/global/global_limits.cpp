// Resource limits of the process and the threads it makes.
#include "engine/global/global.h"

#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <cerrno>
#include <limits>
#include <pthread.h>
#include <sys/resource.h>

namespace {

QMutex g_startProblemMutex;
QString g_startProblem;
// Soft limit in force before the raise; stays -1 while no raise has succeeded.
qint64 g_commandsOpenFileLimit = -1;

void *doNothing(void *)
{
    return nullptr;
}

} // namespace

// Lifts the soft limit to the hard one and returns the limit then in force, or -1 when it cannot
// be read. With soft 1024 and hard 4096 it returns 4096 and keeps 1024 for
// openFileLimitOfCommands(). A second call finds both equal, so the kept value survives.
qint64 CGlobal::raiseOpenFileLimit()
{
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    if (limit.rlim_cur != limit.rlim_max) {
        const rlim_t started = limit.rlim_cur;
        limit.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &limit) == 0) {
            g_commandsOpenFileLimit = qint64(started);
            return limit.rlim_cur == RLIM_INFINITY ? std::numeric_limits<qint64>::max()
                                                   : qint64(limit.rlim_cur);
        }
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur == RLIM_INFINITY ? std::numeric_limits<qint64>::max()
                                           : qint64(limit.rlim_cur);
}

qint64 CGlobal::openFileLimitOfCommands()
{
    return g_commandsOpenFileLimit;
}

bool CGlobal::startThread(QThread *thread, QString *problem)
{
    thread->start(QThread::InheritPriority);
    // A thread that could not be made is neither running nor finished (one
    // that ran and ended already is finished).
    if (thread->isRunning() || thread->isFinished())
        return true;
    if (problem) {
        // Qt keeps no error number: a thread made the same way tells it.
        pthread_t probe;
        // pthread_create returns its error number instead of setting errno, so code can go
        // straight to qt_error_string.
        const int code = ::pthread_create(&probe, nullptr, doNothing, nullptr);
        if (code == 0) {
            ::pthread_join(probe, nullptr);
            *problem = QStringLiteral("the system refused the thread");
        } else {
            *problem = qt_error_string(code);
        }
    }
    return false;
}

void CGlobal::noteStartProblem(const QString &problem)
{
    QMutexLocker lock(&g_startProblemMutex);
    // The first non-empty text wins: later problems are dropped, while an empty one leaves the
    // place free.
    if (g_startProblem.isEmpty())
        g_startProblem = problem;
}

QString CGlobal::startProblem()
{
    QMutexLocker lock(&g_startProblemMutex);
    return g_startProblem;
}

QString CGlobal::writeErrorText(int error)
{
    const QString text = qt_error_string(error);
    // EFBIG can also come from the file system's own maximum, so the limit is named only when a
    // finite one can be read.
    if (error != EFBIG)
        return text;
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return text;
    return QStringLiteral("%1: the file-size limit of the worker (RLIMIT_FSIZE, %2 bytes) "
                          "stopped the write")
        .arg(text, QString::number(qulonglong(limit.rlim_cur)));
}
