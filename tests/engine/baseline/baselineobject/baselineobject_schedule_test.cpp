/*
 * Checks when a scheduled inventory starts and how the next time is worked out. The fixture
 * replaces the object's clock with one that returns a member, so a test moves time by assigning to
 * it and then calls runSchedule itself, as a timer waking up would. Intervals are then compared
 * exactly, without waiting for days to pass. One test lets the real timer fire on the event loop.
 * Schedule rows must be saved before the object is constructed or asked to check them.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "engine/baseline/baselineobject/baselineobject_fixture.h"

namespace {

using fwrtest::BaselineRow;
using fwrtest::LocationRow;

// 16 December 2026, 12:12:35 local time.
QDateTime startTime()
{
    // All expected times derive from this moment: ten days later is Sat Dec 26 12:12:35 2026, the
    // limit named in the log lines.
    return QDateTime(QDate(2026, 12, 16), QTime(12, 12, 35));
}

class Schedule : public fwrtest::BaselineObject
{
protected:
    // The base set-up comes first because the rows saved below need an open database. The
    // application object is ensured because a timer needs one to fire.
    void SetUp() override
    {
        fwrtest::BaselineObject::SetUp();
        fwrtest::ensureApp();
        m_now = startTime();
        // The clock reads m_now at each call, so a later assignment changes the time for objects
        // that already exist.
        CBaseLineObject::setClock([this] { return m_now; });
        ASSERT_TRUE(fwrtest::saveBaselineRow(BaselineRow()));
        ASSERT_TRUE(fwrtest::saveLocationRow(LocationRow()));
    }

    static bool saveSchedule(bool scheduled, const QString &next, const QString &type = QStringLiteral("onetime"),
                             int recurrence = 0)
    {
        std::unique_ptr<CHIntent> s(CHIntent::createObject(QStringLiteral("CScheduleInfo"), false));
        // Turns a class that could not be created into a false result, which the callers assert,
        // rather than a crash on the next line.
        if (!s)
            return false;
        s->setString(QStringLiteral("schedule_id"), QStringLiteral("LOC1/BL1"));
        s->setBool(QStringLiteral("is_scheduled"), scheduled);
        s->setString(QStringLiteral("schedule_type"), type);
        // The field name must be spelled as CScheduleInfo declares it, with its single r.
        s->setInt(QStringLiteral("schedule_recurence"), recurrence);
        s->setString(QStringLiteral("next_schedule_date_time"), next);
        return s->save(-1, QString()) > 0;
    }

    // Seconds are included, but no milliseconds and no zone, which is the one form
    // computeNextSchedule accepts.
    static QString iso(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

    QDateTime m_now;
};

// The recurrence multiplies the unit: weekly with 2 adds 14 days. Months keep the day where they
// can and otherwise take the last day, so 31 January gives 28 February, or 29 in 2028, and 31
// March plus three months gives 30 June. The type is matched in any case. Other types, impossible
// dates and times in another form, with milliseconds, a zone or no seconds, give an empty string.
TEST_F(Schedule, NextDateAndTimeOfARepeatingSchedule)
{
    struct Case {
        const char *current, *type;
        int recurrence;
        const char *expected;
    };
    const Case cases[] = {
        {"2026-01-31T10:00:00", "daily", 1, "2026-02-01T10:00:00"},
        {"2026-01-31T10:00:00", "WEEKLY", 2, "2026-02-14T10:00:00"},
        {"2026-01-31T10:00:00", "monthly", 1, "2026-02-28T10:00:00"},
        {"2028-01-31T23:59:59", "Monthly", 1, "2028-02-29T23:59:59"},
        {"2026-03-31T08:30:00", "monthly", 3, "2026-06-30T08:30:00"},
        {"2026-12-31T00:00:00", "daily", 1, "2027-01-01T00:00:00"},
        {"2026-01-31T10:00:00", "onetime", 1, ""},
        {"2026-01-31T10:00:00", "None", 1, ""},
        {"2026-01-31T10:00:00", "yearly", 1, ""},
        {"2026-01-31T10:00:00.000", "daily", 1, ""},
        {"2026-01-31T10:00:00Z", "daily", 1, ""},
        {"2026-01-31T10:00", "daily", 1, ""},
        {"2026-01-31", "daily", 1, ""},
        {"2026-02-30T10:00:00", "daily", 1, ""},
        {"", "daily", 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.current) + " " + c.type);
        EXPECT_EQ(CBaseLineObject::computeNextSchedule(QString::fromLatin1(c.current),
                                                       QString::fromLatin1(c.type), c.recurrence),
                  QString::fromLatin1(c.expected));
    }
}

TEST_F(Schedule, WithoutARowNothingIsScheduledAndEverythingIsDue)
{
    CHIntent::deleteAll(QStringLiteral("CScheduleInfo"));
    CBaseLineObject object(QStringLiteral("LOC1"), QStringLiteral("BL1"));
    EXPECT_FALSE(object.isScheduled());
    EXPECT_TRUE(object.getNextScheduleDateTime().isEmpty());
    // With no stored time there is nothing to wait for, so the schedule counts as due even though
    // the object is not scheduled.
    EXPECT_TRUE(object.isScheduleDue());
    object.checkSchedule();
    EXPECT_EQ(object.scheduleTimer(), nullptr);
    const QString log = baselineLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Could not find the schedule set for  LOC1/BL1")));
    EXPECT_TRUE(log.contains(QStringLiteral("Schedule is not set, so the schedule time check is not going to happen.")));
}

TEST_F(Schedule, TimerWaitsForTheScheduledTimeAndStartsTheRun)
{
    // Five minutes ahead, so the timer interval is 300 seconds in milliseconds.
    ASSERT_TRUE(saveSchedule(true, iso(startTime().addSecs(300))));
    CBaseLineObject object(QStringLiteral("LOC1"), QStringLiteral("BL1"));
    ASSERT_TRUE(object.isScheduled());
    object.checkSchedule();
    ASSERT_NE(object.scheduleTimer(), nullptr);
    EXPECT_TRUE(object.scheduleTimer()->isActive());
    EXPECT_EQ(object.scheduleTimer()->interval(), 300 * 1000);
    EXPECT_TRUE(object.isScheduleTimerActive());
    EXPECT_FALSE(object.isScheduleDue());
    EXPECT_TRUE(baselineLog().contains(QStringLiteral(
        "2026-12-16T12:17:35 schedule Time is less than Sat Dec 26 12:12:35 2026 so timer will wake up at scheduled time")));

    // Woken early (the clock says a minute is left): waits again.
    m_now = startTime().addSecs(240);
    object.runSchedule();
    EXPECT_FALSE(object.isInventoryRunning());
    EXPECT_EQ(object.scheduleTimer()->interval(), 60 * 1000);

    // Nothing is left to wait now, so the same call that waited again before starts the run and
    // leaves the timer stopped.
    m_now = startTime().addSecs(300);
    object.runSchedule();
    EXPECT_TRUE(object.isInventoryRunning());
    EXPECT_FALSE(object.scheduleTimer()->isActive());
    EXPECT_FALSE(object.isScheduleTimerActive());
    EXPECT_EQ(fwrtest::text(fwrtest::baselineRow(), "status"), "inventory_in_progress");
}

// Forty days are 3456000 seconds, logged as a negative wait. The wait is then raised to 0, and the
// timer is set to 1 millisecond so that the start still goes through the event loop.
TEST_F(Schedule, ATimeInThePastStartsAtOnce)
{
    ASSERT_TRUE(saveSchedule(true, iso(startTime().addDays(-40))));
    CBaseLineObject object(QStringLiteral("LOC1"), QStringLiteral("BL1"));
    object.checkSchedule();
    ASSERT_NE(object.scheduleTimer(), nullptr);
    EXPECT_EQ(object.scheduleTimer()->interval(), 1);
    const QString log = baselineLog();
    EXPECT_TRUE(log.contains(QStringLiteral("[WARN]")));
    EXPECT_TRUE(log.contains(QStringLiteral("date & time is -3456000. This would happen")));
    EXPECT_TRUE(log.contains(QStringLiteral("date & time is 0.")));

    // The timer itself fires on the event loop.
    QElapsedTimer waited;
    waited.start();
    // Real time limits the loop to five seconds, because the replaced clock stands still. Without
    // the limit a timer that never fires would hang the test.
    while (!object.isInventoryRunning() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(object.isInventoryRunning());
}

// A wait is capped at 864000 seconds, ten days, and the rest is worked out anew on waking. In
// milliseconds the cap fits a 32-bit int, while 30 days, 2592000000, would not. After 10 days 20
// are left, so the cap applies again; after 25 days the remaining 5 are used as they are.
TEST_F(Schedule, AScheduleBeyondTenDaysWakesAtTheLimit)
{
    ASSERT_TRUE(saveSchedule(true, iso(startTime().addDays(30))));
    CBaseLineObject object(QStringLiteral("LOC1"), QStringLiteral("BL1"));
    object.checkSchedule();
    ASSERT_NE(object.scheduleTimer(), nullptr);
    EXPECT_EQ(object.scheduleTimer()->interval(), 864000 * 1000);
    EXPECT_TRUE(baselineLog().contains(QStringLiteral(
        "2027-01-15T12:12:35 schedule Time is greater than Sat Dec 26 12:12:35 2026 so timer will wake up at "
        "Sat Dec 26 12:12:35 2026 time and will resechedule once again itself")));

    m_now = startTime().addDays(10);
    object.runSchedule();
    EXPECT_FALSE(object.isInventoryRunning());
    EXPECT_TRUE(object.scheduleTimer()->isActive());
    EXPECT_EQ(object.scheduleTimer()->interval(), 864000 * 1000);

    m_now = startTime().addDays(25);
    object.runSchedule();
    EXPECT_EQ(object.scheduleTimer()->interval(), 5 * 86400 * 1000);
}

// The messages 4 and 5 must leave the running flag standing, so that 9 then finds a run in
// progress and is answered in the log only.
TEST_F(Schedule, ReadingTheScheduleAgainDoesNotAllowASecondRun)
{
    ASSERT_TRUE(saveSchedule(false, QString()));
    CBaseLineObject object(QStringLiteral("LOC1"), QStringLiteral("BL1"));
    object.startInventory();
    ASSERT_TRUE(object.isInventoryRunning());
    object.receiveMessage(Command{4, QString()});
    object.receiveMessage(Command{5, QString()});
    EXPECT_FALSE(object.isScheduled());
    EXPECT_TRUE(object.isInventoryRunning());
    object.receiveMessage(Command{9, QString()});
    EXPECT_TRUE(baselineLog().contains(QStringLiteral("Already an inventory command is running")));
    EXPECT_TRUE(baselineLog().contains(QStringLiteral(
        "User did not set the scheduled tag to yes to continue with schedule for the object LOC1/BL1")));
}

// The new time is counted from the stored time and not from the clock, which stands in December:
// 31 January plus one month gives 28 February.
TEST_F(Schedule, AdvanceStoresTheFollowingTime)
{
    ASSERT_TRUE(saveSchedule(true, QStringLiteral("2026-01-31T10:00:00"), QStringLiteral("monthly"), 1));
    CBaseLineObject object(QStringLiteral("LOC1"), QStringLiteral("BL1"));
    object.advanceSchedule();
    EXPECT_EQ(object.getNextScheduleDateTime(), "2026-02-28T10:00:00");
    EXPECT_TRUE(baselineLog().contains(QStringLiteral("Next schedule set to triggered on 2026-02-28T10:00:00")));
}

} // namespace
