/*
 * Keeps the outcome of the run in process-wide variables guarded by one mutex, since several
 * threads note steps and ask for the result.
 */
#include "engine/baseline/runoutcome/runoutcome.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

namespace {

QMutex g_mutex;
int g_count = 0;
QString g_first;
bool g_endCommitting = false;
QString g_committedEnd;
QWaitCondition g_endSettled;

} // namespace

void CRunOutcome::noteUnstored(const QString &what)
{
    QMutexLocker lock(&g_mutex);
    // Noting A and then B gives a count of 2 with A still the first.
    if (g_count++ == 0)
        g_first = what;
}

int CRunOutcome::unstoredCount()
{
    QMutexLocker lock(&g_mutex);
    return g_count;
}

QString CRunOutcome::firstUnstored()
{
    QMutexLocker lock(&g_mutex);
    return g_first;
}

void CRunOutcome::beginEndCommit()
{
    QMutexLocker lock(&g_mutex);
    g_endCommitting = true;
}

void CRunOutcome::endEndCommit(const QString &committedStatus)
{
    QMutexLocker lock(&g_mutex);
    g_endCommitting = false;
    if (!committedStatus.isEmpty())
        g_committedEnd = committedStatus;
    g_endSettled.wakeAll();
}

QString CRunOutcome::committedEnd(int waitMs)
{
    QMutexLocker lock(&g_mutex);
    QDeadlineTimer deadline(waitMs);
    // The wait releases the mutex, so endEndCommit() can get in, and the loop checks the flag
    // again after a spurious wakeup. On a timeout the status returned is the one known so far,
    // which may be empty.
    while (g_endCommitting && !deadline.hasExpired())
        g_endSettled.wait(&g_mutex, deadline);
    return g_committedEnd;
}

void CRunOutcome::reset()
{
    QMutexLocker lock(&g_mutex);
    g_count = 0;
    g_first.clear();
    g_endCommitting = false;
    g_committedEnd.clear();
}
