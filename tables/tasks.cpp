/*
 * Declares the task row and makes its criticality enum known to Qt's meta types.
 */
#include "tables/tasks.h"

static_assert(sizeof(eTaskCriticality) == 4, "eTaskCriticality travels as a 32-bit value");

CTasks::CTasks() : CHIntentInheritor()
{
    // Repeated registrations return the first id and change nothing.
    qRegisterMetaType<eTaskCriticality>("eTaskCriticality");
    setClassName(QStringLiteral("CTasks"));
    setString(QStringLiteral("task_resource"), "");
    setString(QStringLiteral("task_status"), "");
    setString(QStringLiteral("task_state"), "");
    setString(QStringLiteral("task_datetime"), "");
    // 0 is eTaskNormal, so a new row starts without remarks.
    setInt(QStringLiteral("task_criticality"), 0);
    setString(QStringLiteral("session_id"), "");
    setInt(QStringLiteral("percentage_complete"), 0);
    // No unique key is declared, so keeping one row per task_resource is up to the saving code.
    enableActiveRecord();
}

static CRegisterHelper<CTasks> s_registerCTasks(QStringLiteral("CTasks"));
