#include "engine/baseline/runoutcome/runoutcome.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex g_mutex;
int g_count = 0;
QString g_first;

} // namespace

void CRunOutcome::noteUnstored(const QString &what)
{
    QMutexLocker lock(&g_mutex);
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

void CRunOutcome::reset()
{
    QMutexLocker lock(&g_mutex);
    g_count = 0;
    g_first.clear();
}
