/*
 * Writes what a run leaves in the database: its command status, the status of the baseline data,
 * the task rows and the lists of present and missing components. Methods that change an existing
 * row read it inside the transaction that stores it, and they load the baseline data anew before
 * using it. postTask gathers the values for a task and writeTask finds or adds the row, with
 * insertTask for a new one. Absent rows are mostly passed over quietly, while failed writes are
 * logged.
 */
#include "engine/baseline/baselineobject/baselineobject.h"

#include <QDateTime>
#include <QLocale>

#include <memory>

#include "common/hintent/hintent_txscope.h"
#include "engine/baseline/runoutcome/databasefailure.h"
#include "engine/global/global.h"
#include "engine/localizer/localizer.h"
#include "engine/logger/logger.h"

// Uses now(), so a clock given to setClock shows here too. The last field is milliseconds, as in
// "Jan-05-2026 09:07:03:045".
QString CBaseLineObject::taskTime()
{
    // Month names in English whatever the machine's locale is.
    return QLocale::c().toString(now(),
                                 QStringLiteral("MMM-dd-yyyy hh:mm:ss:zzz"));
}

// Replaces both fields, so an empty description wipes the former one. An object without a status
// row is left without one: nothing is created or logged.
void CBaseLineObject::updateCommandStatus(const QString &commandStatus, const QString &description)
{
    const QString id = objectId();
    bool ok = false;
    // Read and stored under one write lock: the row is stored whole, and a
    // copy read before would carry back what another worker stored meanwhile.
    CHIntentTxScope transaction;
    const HSharedPtr status =
        CHIntent::findOne(QStringLiteral("CStatus"), &ok, QStringLiteral("object_id"), id);
    if (!status)
        return;
    status->setString(QStringLiteral("command_status"), commandStatus);
    status->setString(QStringLiteral("status_description"), description);
    // The commit is tried only when the update succeeded.
    if (!status->update(true) || !transaction.commit())
        FWR_LOG(m_logFile, 0,
                QStringLiteral("The database update for status table failed for the object %1")
                    .arg(id));
}

// Empty when there is no row, which localProcessingDone treats as a failed inventory.
QString CBaseLineObject::getCommandStatus()
{
    bool ok = false;
    const HSharedPtr status =
        CHIntent::findOne(QStringLiteral("CStatus"), &ok, QStringLiteral("object_id"), objectId());
    if (!status)
        return QString();
    return status->getString(QStringLiteral("command_status"), &ok);
}

// Returns false only when the update or the commit failed. Having no baseline data gives true, as
// there is nothing to write.
bool CBaseLineObject::updateBaselineDataStatus(const QString &status)
{
    CHIntentTxScope transaction;
    loadBaselineData();
    if (!m_baselineData)
        return true;
    m_baselineData->setString(QStringLiteral("status"), status);
    // Chooses the extra log lines only; the status is stored as given. The comparison is exact,
    // unlike the ones in localProcessingDone.
    const bool completed = status == QLatin1String("inventory_completed");
    if (m_baselineData->update(true) && transaction.commit()) {
        FWR_LOG(m_logFile, 0,
                QStringLiteral("Update to baseline data Table for baseline id = %1 passed with status %2")
                    .arg(m_params.baselineId, status));
        if (completed)
            FWR_LOG(m_logFile, 0,
                    QStringLiteral("Baseline inventory completed successfully on location %1")
                        .arg(m_params.bundleLocation));
    } else {
        FWR_LOG(m_logFile, 2,
                QStringLiteral("Update to baseline data Table for baseline id = %1 failed with status %2")
                    .arg(m_params.baselineId, status));
        if (completed)
            FWR_LOG(m_logFile, 2,
                    QStringLiteral("Baseline inventory failed on location %1")
                        .arg(m_params.bundleLocation));
        return false;
    }
    return true;
}

// Posts the state of the baseline as a task. With no location row or no baseline data it writes
// nothing and still returns true, so false means that a write failed.
bool CBaseLineObject::postTask(const QString &taskStatus, const QString &taskState)
{
    bool ok = false;
    const HSharedPtr location = CHIntent::findOne(QStringLiteral("CBaseLineLocationTable"), &ok,
                                                  QStringLiteral("locationid"), m_params.locationId);
    if (!location)
        return true;
    const QString sessionId = location->getString(QStringLiteral("sessionid"), &ok);

    loadBaselineData();
    if (!m_baselineData)
        return true;
    // This text is the key by which writeTask finds the row: a baseline "Base1" in "/repo" gives
    // "Base1 at /repo". Later calls with the same name and folder overwrite that row, and changing
    // the format would start new rows.
    const QString resource = m_baselineData->getString(QStringLiteral("name"), &ok)
                             + QStringLiteral(" at ")
                             + m_baselineData->getString(QStringLiteral("bundle_location"), &ok);
    // 0 when no component is missing, 2 when at least one is.
    const int criticality =
        m_baselineData->getStringList(QStringLiteral("missing_component_list"), &ok).isEmpty() ? 0 : 2;
    return writeTask(resource, taskStatus, taskState, sessionId, criticality);
}

namespace {

// Sets the same fields for a found row and a new one, so an overwritten row keeps nothing of the
// former status or time. The session id is passed to the localizer with both texts and is stored
// as well.
void fillTask(CHIntent &task, const QString &resource, const QString &taskStatus,
              const QString &taskState, const QString &sessionId, int criticality)
{
    const CLocalizer &localizer = CLocalizer::getInstance();
    task.setString(QStringLiteral("task_resource"), resource);
    task.setString(QStringLiteral("task_status"), localizer.localize(sessionId, taskStatus));
    task.setString(QStringLiteral("task_state"), localizer.localize(sessionId, taskState));
    task.setString(QStringLiteral("task_datetime"), CBaseLineObject::taskTime());
    task.setLongLong(QStringLiteral("task_criticality"), criticality);
    task.setString(QStringLiteral("session_id"), sessionId);
}

} // namespace

bool CBaseLineObject::writeTask(const QString &resource, const QString &taskStatus,
                                const QString &taskState, const QString &sessionId,
                                int criticality)
{
    // Found or added in one write transaction: two workers of the baseline
    // (or of two baselines of one name and bundle) would both add a row.
    // Each statement is checked as well as the commit.
    CDatabaseFailureWatch database;
    CHIntentTxScope transaction;
    if (!transaction.isOpen()) {
        FWR_LOG(m_logFile, 2,
                QStringLiteral("The task row of %1 could not be written: no transaction could be "
                               "begun (%2)")
                    .arg(resource, database.failed() ? database.reason()
                                                     : QStringLiteral("no reason given")));
        return false;
    }
    bool ok = false;
    const HSharedPtr task =
        CHIntent::findOne(QStringLiteral("CTasks"), &ok, QStringLiteral("task_resource"), resource);
    // A failed lookup returns no task either. Without this test it would pass for "no such row",
    // and a second row could be added for the same resource.
    bool stored = !database.failed();
    if (stored && task) {
        fillTask(*task, resource, taskStatus, taskState, sessionId, criticality);
        stored = task->update(true) != 0;
    } else if (stored) {
        // insertTask opens no transaction of its own, so the new row is committed or rolled back
        // here.
        stored = insertTask(resource, taskStatus, taskState, sessionId, criticality);
    }
    // Asks the watch again because a statement may have failed although the call reported success.
    if (!stored || database.failed()) {
        transaction.rollback();
        FWR_LOG(m_logFile, 2,
                QStringLiteral("The task row of %1 could not be written: %2")
                    .arg(resource, database.failed() ? database.reason()
                                                     : QStringLiteral("the row was not stored")));
        return false;
    }
    if (!transaction.commit()) {
        FWR_LOG(m_logFile, 2,
                QStringLiteral("The task row of %1 could not be committed (%2)")
                    .arg(resource, database.failed() ? database.reason()
                                                     : QStringLiteral("no reason given")));
        return false;
    }
    return true;
}

// Adds a task row without checking for one of the same resource. Called from writeTask it runs
// after that check and inside its transaction; reportDownloadErrors calls it directly to get a
// separate row.
bool CBaseLineObject::insertTask(const QString &resource, const QString &taskStatus,
                                 const QString &taskState, const QString &sessionId,
                                 int criticality)
{
    const std::unique_ptr<CHIntent> task(CHIntent::createObject(QStringLiteral("CTasks"), false));
    if (!task)
        return false;
    fillTask(*task, resource, taskStatus, taskState, sessionId, criticality);
    return task->save(-1, QString()) != 0;
}

// Adds the name to the caller's list and stores nothing. It must be in the stored comp_list,
// spelled exactly alike, and not yet in the list: a.rpm failing twice is added once, and a file
// unknown to the baseline not at all.
void CBaseLineObject::addBaselineComponent(const QString &fileName, QStringList &list)
{
    loadBaselineData();
    if (!m_baselineData)
        return;
    bool ok = false;
    const QStringList stored = m_baselineData->getStringList(QStringLiteral("comp_list"), &ok);
    if (stored.contains(fileName) && !list.contains(fileName))
        list.append(fileName);
}

// Keeps the two lists apart: components a, b, c with b missing are stored as a, c and b, with a
// count of 1. The caller's components list is changed as well, even when there is no baseline data
// to store it in.
void CBaseLineObject::saveComponentLists(QStringList &components, const QStringList &missing)
{
    for (const QString &name : missing)
        components.removeAll(name);

    CHIntentTxScope transaction;
    loadBaselineData();
    if (!m_baselineData)
        return;
    m_baselineData->setStringList(QStringLiteral("comp_list"), components);
    m_baselineData->setStringList(QStringLiteral("missing_component_list"), missing);
    // Taken from the list stored beside it, so count and list agree in the row.
    m_baselineData->setInt(QStringLiteral("total_no_of_missing_component"), missing.size());
    if (!m_baselineData->update(true) || !transaction.commit())
        FWR_LOG(m_logFile, 0, QStringLiteral("The database update failed for CBaseLineData table."));
}

// Unlinks a component from this baseline at this location. All three ids go into the match, so
// links of the same component to other baselines or locations are not selected.
void CBaseLineObject::deleteComponentXRef(const QString &fileName)
{
    const QString componentId = CGlobal::removeExtension(fileName);
    const QStringList members{QStringLiteral("bundle_id"), QStringLiteral("location_id"),
                              QStringLiteral("component_id")};
    const QStringList values{m_params.baselineId, m_params.locationId, componentId};
    bool ok = false;
    // A file that was never linked ends here, so the error below is logged for a failed deletion
    // and not for a missing row.
    if (!CHIntent::exists(QStringLiteral("CBaseLineComponentXRef"), &ok, members, values))
        return;
    if (!CHIntent::deleteBy(QStringLiteral("CBaseLineComponentXRef"), members, values))
        FWR_LOG(m_logFile, 2,
                QStringLiteral("Failed to delete %1 for component %2 from CBaseLineComponentXRef table")
                    .arg(m_params.baselineId, fileName));
}
