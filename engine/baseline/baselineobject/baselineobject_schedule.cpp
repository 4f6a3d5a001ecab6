/*
 * Starts inventories at the times stored in the CScheduleInfo row of the object. loadSchedule
 * decides whether there is a schedule, checkSchedule arms a single-shot timer for it, and
 * runSchedule either starts the inventory or arms the timer again when the time has not come. The
 * stored time is read afresh at each of these steps, so the row and not the timer decides.
 * advanceSchedule moves that time on by one recurrence but arms nothing; loadSchedule and
 * checkSchedule must follow for the new time to take effect.
 */
#include "engine/baseline/baselineobject/baselineobject.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimer>

#include <limits>

#include "engine/global/global.h"
#include "engine/logger/logger.h"

namespace {

// The timer never waits longer than this; a schedule further away wakes the
// object again at the limit.
const int kLookAheadDays = 10;

// One clock shared by all baseline objects, built at first use and empty until setClock fills it.
CBaseLineObject::Clock &clockFunction()
{
    static CBaseLineObject::Clock clock;
    return clock;
}

HSharedPtr findSchedule(const QString &scheduleId)
{
    bool ok = false;
    return CHIntent::findOne(QStringLiteral("CScheduleInfo"), &ok, QStringLiteral("schedule_id"),
                             scheduleId);
}

// The limit as the log lines show it: "Wed Dec 16 12:12:35 2026".
QString limitText(const QDateTime &limit)
{
    return QLocale::c().toString(limit, QStringLiteral("ddd MMM d hh:mm:ss yyyy"));
}

} // namespace

// An empty clock brings back the system time, because now() falls back to it.
void CBaseLineObject::setClock(const Clock &clock)
{
    clockFunction() = clock;
}

QDateTime CBaseLineObject::now()
{
    const Clock &clock = clockFunction();
    return clock ? clock() : QDateTime::currentDateTime();
}

// Sets m_isScheduled from the row and leaves the timer alone. A missing row, a cleared
// is_scheduled or an empty next time each mean no schedule; whether the time can be parsed is not
// tested here.
void CBaseLineObject::loadSchedule()
{
    // The running flag is left alone: re-reading the schedule while a run is
    // under way must not let a second run start beside it.
    const QString scheduleId = objectId();
    bool ok = false;
    const HSharedPtr schedule = findSchedule(scheduleId);
    if (!schedule) {
        m_isScheduled = false;
        return;
    }
    if (!schedule->getBool(QStringLiteral("is_scheduled"), &ok)) {
        m_isScheduled = false;
        FWR_LOG(m_logFile, 0,
                QStringLiteral("User did not set the scheduled tag to yes to continue with schedule "
                               "for the object %1")
                    .arg(scheduleId));
        return;
    }
    m_isScheduled = !schedule->getString(QStringLiteral("next_schedule_date_time"), &ok).isEmpty();
}

void CBaseLineObject::checkSchedule()
{
    if (m_isScheduled)
        armScheduleTimer();
    else
        FWR_LOG(m_logFile, 2,
                QStringLiteral("Schedule is not set, so the schedule time check is not going to "
                               "happen."));
}

void CBaseLineObject::armScheduleTimer()
{
    if (!m_scheduleTimer) {
        // Owned by this object through the parent and reused for later waits.
        m_scheduleTimer = new QTimer(this);
        m_scheduleTimer->setSingleShot(true);
    }
    // Unique: arming twice (command 4 twice) must not run the slot twice.
    connect(m_scheduleTimer, &QTimer::timeout, this, &CBaseLineObject::runSchedule,
            Qt::UniqueConnection);

    int seconds = secondsToNextSchedule();
    // An elapsed time still goes through the timer, with 1 ms, so the run starts from the event
    // loop and not inside the caller.
    int waitMs = 1;
    if (seconds < 0) {
        FWR_LOG(m_logFile, 1,
                QStringLiteral("Total no of secs calculated between current date to scheduled date "
                               "& time is %1. This would happen if the user has selected now "
                               "and/or the schedule time has elasped. Schedule is going to start now")
                    .arg(seconds));
        seconds = 0;
    } else {
        // Fits an int because secondsToNextSchedule looks at most ten days ahead: about 864,000 s,
        // or 864,000,000 ms, against a limit of 2,147,483,647.
        waitMs = seconds * 1000;
    }
    FWR_LOG(m_logFile, 0,
            QStringLiteral("Total no of secs calculated between current date to scheduled date & "
                           "time is %1.")
                .arg(seconds));
    m_scheduleTimer->start(waitMs);
    m_scheduleTimerActive = true;
}

// Returns the wait in seconds, negative for a time gone by and 0 for one that is empty or
// unreadable. For a schedule 20 days away it gives ten days; on waking, runSchedule finds it not
// due and arms again for the ten that remain.
int CBaseLineObject::secondsToNextSchedule()
{
    const QDateTime current = now();
    const QDateTime limit = current.addDays(kLookAheadDays);
    const QString stored = getNextScheduleDateTime();
    const QDateTime next = QDateTime::fromString(stored, Qt::ISODate);

    if (next.isValid() && limit < next) {
        FWR_LOG(m_logFile, 0,
                QStringLiteral("%1 schedule Time is greater than %2 so timer will wake up at %3 "
                               "time and will resechedule once again itself")
                    .arg(stored, limitText(limit), limitText(limit)));
        return static_cast<int>(current.secsTo(limit));
    }
    FWR_LOG(m_logFile, 0,
            QStringLiteral("%1 schedule Time is less than %2 so timer will wake up at scheduled time")
                .arg(stored, limitText(limit)));
    if (!next.isValid())
        return 0;
    // A time long past must not wrap round into a long wait.
    const qint64 seconds = current.secsTo(next);
    // Only the lower end needs a bound, as later times were cut to the limit above. Unbounded,
    // -3,000,000,000 would typically become 1,294,967,296.
    return static_cast<int>(qMax<qint64>(seconds, std::numeric_limits<int>::min()));
}

void CBaseLineObject::stopScheduleTimer()
{
    if (!m_scheduleTimer)
        return;
    m_scheduleTimer->stop();
    // armScheduleTimer connects again on its next call. m_scheduleTimerActive is not touched here;
    // runSchedule clears it when the time has come.
    disconnect(m_scheduleTimer, &QTimer::timeout, this, &CBaseLineObject::runSchedule);
}

// Checks the time again on waking, since the timer may have stopped at the look-ahead limit, the
// row may have changed, or a coarse Qt timer may have fired early.
void CBaseLineObject::runSchedule()
{
    if (isScheduleDue()) {
        stopScheduleTimer();
        m_scheduleTimerActive = false;
        startInventory();
        return;
    }
    stopScheduleTimer();
    armScheduleTimer();
}

void CBaseLineObject::resetSchedule()
{
    if (!m_scheduleTimerActive)
        FWR_LOG(m_logFile, 0,
                QStringLiteral("Schedule Timer is not running. Once the inventory finishes then next "
                               "schedule will be picked up"));
    // Reached whether or not the timer was active: the old wait is dropped before the row is read
    // and armed anew.
    stopScheduleTimer();
    loadSchedule();
    checkSchedule();
}

// Adds one recurrence to a stored time: "2024-01-31T08:30:00", monthly, 1 gives
// "2024-02-29T08:30:00". An empty result means no further run; it comes from onetime, none, an
// unknown type or a time that does not parse. A zone or fraction after the seconds fails the
// strict form and gives empty too.
QString CBaseLineObject::computeNextSchedule(const QString &current, const QString &scheduleType,
                                             int recurrence)
{
    const auto is = [&scheduleType](const char *word) {
        return scheduleType.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    };
    if (is("onetime") || is("none"))
        return QString();

    // The time of day: exactly two digits each of hours, minutes and seconds.
    static const QRegularExpression timeForm(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    const int t = current.lastIndexOf(QLatin1Char('T'));
    const QString timeText = t < 0 ? QString() : current.mid(t + 1);
    const QTime time = timeForm.match(timeText).hasMatch()
                           ? QTime::fromString(timeText, QStringLiteral("hh:mm:ss"))
                           : QTime();
    const QDateTime parsed = QDateTime::fromString(current, Qt::ISODate);
    if (!time.isValid() || !parsed.isValid())
        return QString();

    // Worked on the date alone, so that a change of summer time cannot move
    // the time of day.
    QDate date = parsed.date();
    if (is("daily"))
        date = date.addDays(recurrence);
    else if (is("weekly"))
        date = date.addDays(7LL * recurrence);
    else if (is("monthly"))
        date = date.addMonths(recurrence);   // the 31st becomes the month's last day
    else
        return QString();
    if (!date.isValid())
        return QString();
    return QLocale::c().toString(date, QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T')
           + QLocale::c().toString(time, QStringLiteral("hh:mm:ss"));
}

// Counts from the stored time, not from now, so a run that started late does not shift the time of
// day of later ones.
void CBaseLineObject::advanceSchedule()
{
    const QString scheduleId = objectId();
    const HSharedPtr schedule = findSchedule(scheduleId);
    if (!schedule) {
        FWR_LOG(m_logFile, 0,
                QStringLiteral("Stopping the timer for %1. There will be no more schedule running.")
                    .arg(scheduleId));
        stopScheduleTimer();
        return;
    }
    bool ok = false;
    const QString next = schedule->getString(QStringLiteral("next_schedule_date_time"), &ok);
    if (next.isEmpty()) {
        FWR_LOG(m_logFile, 0,
                QStringLiteral("Stopping the timer for %1, because next schedule is empty")
                    .arg(scheduleId));
        stopScheduleTimer();
    }
    const QString type = schedule->getString(QStringLiteral("schedule_type"), &ok);
    const int recurrence = schedule->getInt(QStringLiteral("schedule_recurence"), &ok);
    // An empty next time gives an empty result here, and so does a one-time schedule. Storing it
    // makes loadSchedule see no schedule from then on.
    const QString following = computeNextSchedule(next, type, recurrence);
    schedule->setString(QStringLiteral("next_schedule_date_time"), following);
    FWR_LOG(m_logFile, 0, QStringLiteral("Next schedule set to triggered on %1").arg(following));
    if (!schedule->update(true))
        FWR_LOG(m_logFile, 0, QStringLiteral("Failed to update the schedule for %1").arg(scheduleId));
}

// Returns an empty string both for a missing row and for an empty field; callers cannot tell them
// apart.
QString CBaseLineObject::getNextScheduleDateTime()
{
    const QString scheduleId = objectId();
    const HSharedPtr schedule = findSchedule(scheduleId);
    if (!schedule) {
        FWR_LOG(m_logFile, 0,
                QStringLiteral("Could not find the schedule set for  %1").arg(scheduleId));
        return QString();
    }
    bool ok = false;
    return schedule->getString(QStringLiteral("next_schedule_date_time"), &ok);
}

bool CBaseLineObject::isScheduleDue()
{
    const QDateTime next = QDateTime::fromString(getNextScheduleDateTime(), Qt::ISODate);
    // An unreadable time counts as due, in step with the 0 seconds from secondsToNextSchedule. If
    // it counted as not due, runSchedule would arm the timer with no wait over and over.
    return !next.isValid() || !(now() < next);
}
