#ifndef FWR_BLPROC_RUNLIMITS_H
#define FWR_BLPROC_RUNLIMITS_H

#include <QString>

// The open descriptors and the processes a run needs, set up first in main, before the
// application object and any thread exist.
//
// The soft limit (RLIMIT_NOFILE) is raised as far as the hard limit allows
// (the commands keep the one the worker was started with). A run that still
// cannot have what it needs at once does no work: what it lacks is noted
// (CGlobal::noteStartProblem) and the run ends with an ERROR before its
// first package, its status rows "inventory_Failed", rather than a thread
// of it aborting for want of a descriptor half way (an event loop cannot be
// made without its wake-up descriptor).
class CRunLimits
{
public:
    // Descriptors a run holds open at once at most, beyond those open when
    // it starts (the standard streams and what the caller left open).
    static int descriptorsOfARun();

    // Processes and threads a run has at once at most, beyond those its
    // user runs when it starts (RLIMIT_NPROC counts them all); a limit that
    // cannot take them is a shortfall as a descriptor limit is.
    static int tasksOfARun();

    // Raises the limit and notes a shortfall; false when not even the
    // application's and the logger's event loops could be made (the reason
    // in `problem`): nothing can be recorded then, and main says so on
    // standard error.
    static bool prepare(QString *problem);
};

#endif // FWR_BLPROC_RUNLIMITS_H
