#ifndef FWR_ENGINE_BASELINE_RUNOUTCOME_DATABASEFAILURE_H
#define FWR_ENGINE_BASELINE_RUNOUTCOME_DATABASEFAILURE_H

#include <QString>

#include "common/hintent/dbstatement.h"

// Whether the database failed during one step of the run on this thread (a
// component, a batch, the linking): a statement that could not be prepared
// or stepped, a commit that was refused (CDBStatement::firstFailure, the
// first of them is the reason given). Such a
// step's rows are not (all) stored, which fails the run; a step that fails
// for a reason of its own (a package without a usable description) does not.
//
//   CDatabaseFailureWatch database;
//   ... the step's reads and writes ...
//   const QString why = database.refusal(what);
//   if (!why.isEmpty())
//       ... an ERROR naming the step and why ...
//
// Watches nest: a failure seen by an inner one is seen by the outer ones
// too, and tell() marks them all, so that one step is reported once. A stop
// (CDBStatement::refuseWrites) is no failure of the database.
class CDatabaseFailureWatch
{
public:
    CDatabaseFailureWatch();
    ~CDatabaseFailureWatch();

    bool failed() const;
    // SQLite's message with its result code, e.g. "database disk image is
    // malformed (SQLite result code 11)"; empty without a failure.
    QString reason() const;
    // Whether the failure was noted already (tell() inside this watch).
    bool told() const { return m_told; }

    // Notes the step as not stored (CRunOutcome::noteUnstored) and marks
    // every watch open on this thread as told.
    static void tell(const QString &what);

    // When the database failed within this watch, no watch told it yet and
    // the process is not stopping (what fails then is the stop's doing):
    // tells `what` (above) and gives the reason. Empty otherwise.
    QString refusal(const QString &what);

    // The reason of the thread's last failure, without a watch.
    static QString reasonOf(const CDBStatement::SFailure &failure);

private:
    CDatabaseFailureWatch(const CDatabaseFailureWatch &) = delete;
    CDatabaseFailureWatch &operator=(const CDatabaseFailureWatch &) = delete;

    CDBStatement::SFailure m_before;   // the thread's failure before the watch
    CDatabaseFailureWatch *m_outer;
    bool m_told = false;
};

#endif // FWR_ENGINE_BASELINE_RUNOUTCOME_DATABASEFAILURE_H
