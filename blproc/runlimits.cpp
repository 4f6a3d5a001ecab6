#include "blproc/runlimits.h"

#include "engine/global/global.h"

#include <dirent.h>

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

int CRunLimits::descriptorsOfARun()
{
    int total = 0;
    for (const int need : kNeeds)
        total += need;
    return total;
}

bool CRunLimits::prepare(QString *problem)
{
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
