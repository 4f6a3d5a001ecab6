#ifndef FWR_ENGINE_BASELINE_RUNOUTCOME_RUNEND_H
#define FWR_ENGINE_BASELINE_RUNOUTCOME_RUNEND_H

#include <QString>

// The two rows that tell the engine how a run ended: the run's CStatus row
// ("<location id>/<baseline id>": command_status, status_description) and
// the status of the baseline's CBaseLineData row. They are written together,
// in one transaction, and every statement is checked as well as the commit,
// so that they never say different things: a row the database refuses (a
// trigger or constraint, a full disk, a refused commit) leaves both as they
// were. A row that does not exist is not written.
class CRunEnd
{
public:
    CRunEnd(const QString &locationId, const QString &baselineId, const QString &logFile);

    // Sets both rows inside the calling thread's open transaction
    // (CHIntentTxScope), each statement checked. Empty when both were
    // stored; otherwise which row was refused and SQLite's message, e.g.
    // "the status row of LOC/BL: refused (SQLite result code 19)". The
    // description is localized for the row's session.
    QString writeRows(const QString &commandStatus, const QString &description,
                      const QString &baselineStatus);

    // The end of a failed run: "inventory_Failed" in both rows, with the
    // description (already translated), in a transaction of its own. True
    // when it was committed. Otherwise an ERROR says that the end could not
    // be recorded and why, and both rows stay as they were. A committed end
    // is noted (CRunOutcome::noteEndCommitted).
    bool recordFailed(const QString &description);

    // The INFO entry of a baseline row stored with the status (after the
    // commit).
    void logStored(const QString &baselineStatus) const;

private:
    QString m_locationId;
    QString m_baselineId;
    QString m_logFile;
};

#endif // FWR_ENGINE_BASELINE_RUNOUTCOME_RUNEND_H
