#include "engine/baseline/baselineobject/baselineobject.h"

#include "engine/global/global.h"
#include "engine/logger/logger.h"

void CBaseLineObject::loadSchedule()
{
    const QString scheduleId = objectId();
    bool ok = false;
    const HSharedPtr schedule = CHIntent::findOne(QStringLiteral("CScheduleInfo"), &ok,
                                                  QStringLiteral("schedule_id"), scheduleId);
    if (!schedule) {
        m_isScheduled = false;
        m_inventoryRunning = false;
        return;
    }
    if (!schedule->getBool(QStringLiteral("is_scheduled"), &ok)) {
        m_isScheduled = false;
        m_inventoryRunning = false;
        FWR_LOG(m_logFile, 0,
                QStringLiteral("User did not set the scheduled tag to yes to continue with schedule "
                               "for the object %1")
                    .arg(scheduleId));
        return;
    }
    m_isScheduled = !schedule->getString(QStringLiteral("next_schedule_date_time"), &ok).isEmpty();
}
