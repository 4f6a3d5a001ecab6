#ifndef FWR_ENGINE_BASELINE_RUNOUTCOME_RUNOUTCOME_H
#define FWR_ENGINE_BASELINE_RUNOUTCOME_RUNOUTCOME_H

#include <QString>

// What a run could not store. A step whose rows the database refused (an
// SQLite error on a statement or a refused commit) or whose own files could
// not be written (a full file system, an I/O error) leaves the run
// incomplete: the run goes on with its other components and batches, and
// ends "inventory_Failed" instead of "inventory_completed", so that the
// engine does not take a baseline with rows missing for a complete one.
// A package that fails for a reason of its own is no such step.
//
// Every thread of the run may note a step; the pipeline reads the outcome
// when it records the end of the run.
class CRunOutcome
{
public:
    // Notes a step whose rows are not (all) stored: `what` names it (the
    // component, the batch, the file) for the run's end.
    static void noteUnstored(const QString &what);

    // How many steps were noted, and the first of them.
    static int unstoredCount();
    static QString firstUnstored();

    // The commit of the run's end (CRunEnd): begun, then ended with the
    // status word it committed ("inventory_completed", "inventory_Failed"),
    // or an empty word when it was not committed. A stop that comes while the
    // commit is under way waits for it (committedEnd).
    static void beginEndCommit();
    static void endEndCommit(const QString &committedStatus);
    // The status word of the run's committed end; empty while none was
    // committed. Waits up to waitMs for a commit under way.
    static QString committedEnd(int waitMs);

    // Forgets every noted step and the committed end (a new run in the same
    // process: tests).
    static void reset();
};

#endif // FWR_ENGINE_BASELINE_RUNOUTCOME_RUNOUTCOME_H
