// The engine's schedule table, which the worker does not register: known
// here only to the schedule tests, through its registration object.

#include "common/hintent/hintent.h"

namespace {

class CScheduleInfo : public CHIntentInheritor
{
public:
    CScheduleInfo()
    {
        setClassName(QStringLiteral("CScheduleInfo"));
        setString(QStringLiteral("schedule_id"), "");
        setBool(QStringLiteral("is_scheduled"), false);
        setString(QStringLiteral("schedule_type"), "");
        setInt(QStringLiteral("schedule_recurence"), 0);
        setString(QStringLiteral("next_schedule_date_time"), "");
        addUniqueKey(QStringLiteral("schedule_id"));
        enableActiveRecord();
    }
    CScheduleInfo(const CScheduleInfo &other) : CHIntentInheritor(other) {}
    CHIntent *clone() const override { return new CScheduleInfo(*this); }
    CHIntent *create() const override { return new CScheduleInfo(); }
};

CRegisterHelper<CScheduleInfo> s_registerScheduleInfo(QStringLiteral("CScheduleInfo"));

} // namespace
