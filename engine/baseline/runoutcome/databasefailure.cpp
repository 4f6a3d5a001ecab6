/*
 * Finds out whether one step failed in the database by clearing the thread's first-failure record
 * when a watch opens and reading that record afterwards. Open watches form a chain per thread,
 * innermost first, so they must close in the reverse order of opening, as stack objects do.
 */
#include "engine/baseline/runoutcome/databasefailure.h"

#include "engine/baseline/runoutcome/runoutcome.h"
#include "engine/global/global.h"

namespace {

thread_local CDatabaseFailureWatch *tl_innermost = nullptr;

} // namespace

// The earlier failure is copied in the initializer list, before the body clears the record; the
// other way round it would be lost.
CDatabaseFailureWatch::CDatabaseFailureWatch()
    : m_before(CDBStatement::firstFailure()), m_outer(tl_innermost)
{
    CDBStatement::clearFailure();
    tl_innermost = this;
}

CDatabaseFailureWatch::~CDatabaseFailureWatch()
{
    tl_innermost = m_outer;
    // A failure before the step is still the first one for the watches
    // around; without one, the step's own first failure is.
    if (m_before.code != 0)
        CDBStatement::restoreFailure(m_before);
}

bool CDatabaseFailureWatch::failed() const
{
    return CDBStatement::firstFailure().code != 0;
}

QString CDatabaseFailureWatch::reason() const
{
    return reasonOf(CDBStatement::firstFailure());
}

QString CDatabaseFailureWatch::reasonOf(const CDBStatement::SFailure &failure)
{
    if (failure.code == 0)
        return QString();
    return QStringLiteral("%1 (SQLite result code %2)")
        .arg(failure.message, QString::number(failure.code));
}

void CDatabaseFailureWatch::tell(const QString &what)
{
    CRunOutcome::noteUnstored(what);
    for (CDatabaseFailureWatch *watch = tl_innermost; watch; watch = watch->m_outer)
        watch->m_told = true;
}

QString CDatabaseFailureWatch::refusal(const QString &what)
{
    if (!failed() || m_told || CGlobal::stopRequested())
        return QString();
    // Marks this watch too, so a second call returns empty.
    tell(what);
    return reason();
}
