#include "blproc/runlimits.h"

#include "engine/global/global.h"

#include <QByteArray>
#include <QFile>

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// What a run holds open at once at most. Every thread with an event loop
// holds one wake-up descriptor for as long as it runs; the commands of the
// two package batches and of the component pass may run at the same time,
// each with both ends of its two pipes while it is started and its process
// descriptor, while their threads read or write a file or two of their own.
const int kNeeds[] = {
    5,    // the wake-up descriptors of five event loops: main, logger, pipeline,
          // two package workers
    2,    // the pipe of the stop signals
    6,    // five logs and the instance file
    9,    // the database: a connection and its write-ahead log for each of four
          // threads (main, pipeline, two package workers), the shared index
    3,    // the locks of three run folders
    15,   // three commands at once: both ends of two pipes, a process descriptor
    6,    // two files for each of the three threads that run them
};

// What a run has running at once at most, as the process limit
// (RLIMIT_NPROC) counts it: every thread of the worker, and the processes of
// the commands that may run at the same time.
const int kTaskNeeds[] = {
    8,    // the worker's threads: main, logger, stop signals, pipeline, two
          // package workers, and two that Qt may start for itself
    12,   // three commands at once, each a shell, its tool and up to two
          // helpers the tool starts (a decompressor, tar, cpio)
};

// Processes and threads of the user now (a thread counts as a process for
// the limit); -1 when /proc cannot tell.
qint64 tasksOfUser(uid_t uid)
{
    DIR *dir = ::opendir("/proc");
    if (!dir)
        return -1;
    const QByteArray uidLine = "Uid:\t" + QByteArray::number(uint(uid)) + '\t';
    qint64 count = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        QFile status(QStringLiteral("/proc/%1/status").arg(QLatin1String(entry->d_name)));
        if (!status.open(QIODevice::ReadOnly))
            continue;   // ended meanwhile
        bool ours = false;
        qint64 threads = 1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Uid:"))
                ours = line.startsWith(uidLine);
            else if (line.startsWith("Threads:"))
                threads = qMax<qint64>(1, line.mid(8).trimmed().toLongLong());
        }
        if (ours)
            count += threads;
    }
    ::closedir(dir);
    return count;
}

// Descriptors open now; 3 (the standard streams) when /proc cannot tell.
int openDescriptors()
{
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        return 3;
    int count = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    ::closedir(dir);
    return count - 1;   // the folder's own descriptor
}

} // namespace

int CRunLimits::tasksOfARun()
{
    int total = 0;
    for (const int need : kTaskNeeds)
        total += need;
    return total;
}

int CRunLimits::descriptorsOfARun()
{
    int total = 0;
    for (const int need : kNeeds)
        total += need;
    return total;
}

bool CRunLimits::prepare(QString *problem)
{
    // The process limit binds no process of root. What the user runs
    // besides counts against it too, so that a run started beside many of
    // them may still find it reached later; a run that cannot start what it
    // needs then fails as any tool or thread that cannot be made fails it.
    struct rlimit processes {};
    if (::getuid() != 0 && ::getrlimit(RLIMIT_NPROC, &processes) == 0
        && processes.rlim_cur != RLIM_INFINITY) {
        const qint64 running = tasksOfUser(::getuid());
        const qint64 needed = qMax<qint64>(running, 1) + tasksOfARun();
        if (needed > qint64(processes.rlim_cur)) {
            CGlobal::noteStartProblem(
                QStringLiteral("it cannot have the processes it needs: %1 processes and threads "
                               "of its user at once (%2 running at its start, %3 for its work), "
                               "and the limit of processes (RLIMIT_NPROC) allows %4; raise it "
                               "(ulimit -u, LimitNPROC=) to at least %1")
                    .arg(QString::number(needed), QString::number(qMax<qint64>(running, 1)),
                         QString::number(tasksOfARun()),
                         QString::number(qulonglong(processes.rlim_cur))));
        }
    }
    const qint64 limit = CGlobal::raiseOpenFileLimit();
    if (limit < 0)
        return true;   // the system tells no limit
    const qint64 open = openDescriptors();
    const qint64 needed = open + descriptorsOfARun();
    if (needed <= limit)
        return true;
    const QString text =
        QStringLiteral("it cannot have the open files it needs: %1 descriptors at once (%2 open at "
                       "its start, %3 for its work), and the limit of open files (RLIMIT_NOFILE) "
                       "allows %4, its hard limit included; raise it (ulimit -n, LimitNOFILE=) to "
                       "at least %1")
            .arg(QString::number(needed), QString::number(open),
                 QString::number(descriptorsOfARun()), QString::number(limit));
    CGlobal::noteStartProblem(text);
    // The application's event loop and the logger's need one each before
    // anything can be logged or recorded.
    if (limit - open < 2) {
        if (problem)
            *problem = text;
        return false;
    }
    return true;
}
