/*
 * Writes how a run ended into its status row and its baseline row so that both change or neither
 * does. An empty string from writeRows() means nothing was refused, and recordFailed() commits
 * only then; other text is the reason, which leads to a rollback and a log entry. A caller of
 * writeRows() with its own transaction has to commit or roll back itself.
 */
#include "engine/baseline/runoutcome/runend.h"

#include "common/hintent/hintent.h"
#include "common/hintent/hintent_txscope.h"
#include "engine/baseline/runoutcome/databasefailure.h"
#include "engine/baseline/runoutcome/runoutcome.h"
#include "engine/global/global.h"
#include "engine/localizer/localizer.h"
#include "engine/logger/logger.h"

namespace {

// Also the word handed to endEndCommit(), so committedEnd() gives the same status as the rows.
const char kFailed[] = "inventory_Failed";

// Why a store was refused: SQLite's message, or that the row was not
// written (a store that met no row).
QString why(const CDatabaseFailureWatch &watch)
{
    return watch.failed() ? watch.reason() : QStringLiteral("the row was not stored");
}

} // namespace

CRunEnd::CRunEnd(const QString &locationId, const QString &baselineId, const QString &logFile)
    : m_locationId(locationId), m_baselineId(baselineId), m_logFile(logFile)
{
}

QString CRunEnd::writeRows(const QString &commandStatus, const QString &description,
                           const QString &baselineStatus)
{
    const QString objectId = m_locationId + QLatin1Char('/') + m_baselineId;
    {
        // The inner block closes this watch before the one for the baseline row opens, so each
        // refusal text speaks of its own row.
        CDatabaseFailureWatch watch;
        bool ok = false;
        const HSharedPtr row = CHIntent::findOne(QStringLiteral("CStatus"), &ok,
                                                 QStringLiteral("object_id"), objectId);
        // Checked before the row itself, so that a failed lookup is not taken for a missing row,
        // which is passed over without an error.
        if (watch.failed())
            return QStringLiteral("the status row of %1: %2").arg(objectId, watch.reason());
        if (row) {
            const QString session = row->getString(QStringLiteral("object_session"), &ok);
            row->setString(QStringLiteral("status_description"),
                           CLocalizer::getInstance().localize(session, description));
            row->setString(QStringLiteral("command_status"), commandStatus);
            // An update that returns 0 counts as a refusal even when no SQLite failure is on
            // record; why() then supplies the fallback text.
            if (row->update(true) == 0 || watch.failed())
                return QStringLiteral("the status row of %1: %2").arg(objectId, why(watch));
        }
    }
    CDatabaseFailureWatch watch;
    bool ok = false;
    const HSharedPtr baseline = CHIntent::findOne(
        QStringLiteral("CBaseLineData"), &ok,
        QStringList{QStringLiteral("bundle_id"), QStringLiteral("location_id")},
        QStringList{m_baselineId, m_locationId});
    if (watch.failed())
        return QStringLiteral("the baseline row of %1: %2").arg(objectId, watch.reason());
    // A missing row counts as success, so an empty result does not prove that a row was written.
    if (baseline) {
        baseline->setString(QStringLiteral("status"), baselineStatus);
        if (baseline->update(true) == 0 || watch.failed())
            return QStringLiteral("the baseline row of %1: %2").arg(objectId, why(watch));
    }
    return QString();
}

bool CRunEnd::recordFailed(const QString &description)
{
    const QString objectId = m_locationId + QLatin1Char('/') + m_baselineId;
    QString refused;
    {
        // Opened before the transaction, so that a failure to begin it is seen here. The watches
        // inside writeRows() leave their failures on record for this one.
        CDatabaseFailureWatch watch;
        CHIntentTxScope transaction;
        if (!transaction.isOpen()) {
            refused = QStringLiteral("no transaction could be begun: %1").arg(why(watch));
        } else {
            refused = writeRows(QLatin1String(kFailed), description, QLatin1String(kFailed));
            if (refused.isEmpty()) {
                // Noted before the commit returns: a stop that comes
                // meanwhile waits for it (CRunOutcome::committedEnd).
                CRunOutcome::beginEndCommit();
                const bool committed = transaction.commit();
                // Needed after a refused commit too: it clears the flag that committedEnd() waits
                // on, and the empty word leaves the committed status alone. Without it a stop
                // would wait out its whole time limit.
                CRunOutcome::endEndCommit(committed ? QLatin1String(kFailed) : QString());
                if (!committed)
                    refused = QStringLiteral("the commit: %1")
                                  .arg(watch.failed() ? watch.reason()
                                                      : QStringLiteral("no reason given"));
            } else {
                // Undoes the status row when that was already updated and the baseline row was
                // then refused.
                transaction.rollback();
            }
        }
    }
    // The refusal is logged but not passed to tell(), so a watch around this call can still report
    // the failure itself.
    if (!refused.isEmpty()) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("The failed end of the inventory of baseline %1 could not be "
                                "recorded (%2); its status and baseline rows are left as they "
                                "were.")
                     .arg(objectId, refused));
        return false;
    }
    logStored(QLatin1String(kFailed));
    return true;
}

void CRunEnd::logStored(const QString &baselineStatus) const
{
    FWR_LOG8(m_logFile, 0,
             QStringLiteral("Update to baseline data Table for baseline id = %1 passed for status %2")
                 .arg(m_baselineId, baselineStatus));
}
