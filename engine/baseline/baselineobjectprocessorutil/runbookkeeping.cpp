/*
 * Keeps the database rows of one baseline run up to date: status, total size, enclosure flag,
 * abort handling and the lists of components with signature problems. The rows are found by the
 * baseline and location ids in m_params, and the row loaded last is kept in m_baselineData behind
 * its own mutex. Status, size and flag changes load the row inside a transaction, store it and
 * then commit. checkAbort ties the abort steps together: it looks for a requested abort in the
 * database, raises m_abortRequested and writes the acknowledgement back.
 */
#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"

#include <QFileInfo>
#include <QMutexLocker>

#include "common/hintent/conditionparser.h"
#include "common/hintent/hintent_txscope.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"

namespace {

const char kAbortInProgress[] = "abort_in_progress";
const char kAbortCompleted[] = "abort_completed";

bool sameWord(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

} // namespace

HSharedPtr CBaseLineObjectProcessorUtil::findBaselineData() const
{
    bool ok = false;
    // Both ids are needed to pick the row, since the lookup treats the same bundle at another
    // location as a different baseline.
    return CHIntent::findOne(QStringLiteral("CBaseLineData"), &ok,
                             QStringList{QStringLiteral("bundle_id"), QStringLiteral("location_id")},
                             QStringList{m_params.baselineId, m_params.locationId});
}

HSharedPtr CBaseLineObjectProcessorUtil::reloadBaselineData()
{
    // Each caller works on the row it loaded; the member only keeps the
    // latest one for the readers of baselineData().
    HSharedPtr row = findBaselineData();
    // The query has already run when the lock is taken, so readers of baselineData() wait only for
    // the assignment and not for the database.
    QMutexLocker lock(&m_baselineDataMutex);
    m_baselineData = row;
    return row;
}

void CBaseLineObjectProcessorUtil::loadBaselineData()
{
    reloadBaselineData();
}

HSharedPtr CBaseLineObjectProcessorUtil::baselineData() const
{
    QMutexLocker lock(&m_baselineDataMutex);
    // The lock covers the pointer, not the row behind it. The caller shares that row with whoever
    // loaded it, so its fields are not guarded here.
    return m_baselineData;
}

bool CBaseLineObjectProcessorUtil::isComponentInXRef(const QString &componentFileName)
{
    bool ok = false;
    // The cross reference is searched by component id, for which the file name with its extension
    // removed is used.
    return CHIntent::exists(
        QStringLiteral("CBaseLineComponentXRef"), &ok,
        QStringList{QStringLiteral("bundle_id"), QStringLiteral("component_id"),
                    QStringLiteral("location_id")},
        QStringList{m_params.baselineId, CGlobal::removeExtension(componentFileName),
                    m_params.locationId});
}

bool CBaseLineObjectProcessorUtil::updateBaselineDataStatus(const QString &status)
{
    // Read and stored under one write lock: the row is stored whole, and a
    // copy read before would carry back what another worker of the baseline
    // stored meanwhile.
    CHIntentTxScope transaction;
    const HSharedPtr row = reloadBaselineData();
    // A baseline without a row has nothing to update, and this counts as success; false is
    // returned only when storing or committing failed.
    if (!row)
        return true;
    row->setString(QStringLiteral("status"), status);
    // The commit is tried only after a successful update, and a failure of either one ends in the
    // same log entry and result.
    if (!row->update(true) || !transaction.commit()) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("Update to baseline data Table for baseline id = %1 failed for status %2")
                     .arg(m_params.baselineId, status));
        return false;
    }
    FWR_LOG8(m_logFile, 0,
             QStringLiteral("Update to baseline data Table for baseline id = %1 passed for status %2")
                 .arg(m_params.baselineId, status));
    return true;
}

void CBaseLineObjectProcessorUtil::isAbortInProgress()
{
    // Asked once a component: only the status column is read, not the whole
    // row with its component list (that made the check grow with the
    // baseline). Readers of baselineData() load the row themselves.
    QStringList items{QStringLiteral("CBaseLineData.status")};
    // The ids become part of the condition text, so they are quoted to be read as values and not
    // as syntax.
    const QString condition =
        QStringLiteral("CBaseLineData.bundle_id == %1 AND CBaseLineData.location_id == %2")
            .arg(CConditionParser::quoteValue(m_params.baselineId),
                 CConditionParser::quoteValue(m_params.locationId));
    QString groupBy;
    QString orderBy;
    bool ok = false;
    const HIntentList rows = CHIntent::select(items, &ok, condition, groupBy, orderBy, false, 0, 1);
    // The flag is only raised here, not lowered. An empty result, be it a missing row or a failed
    // query, therefore leaves it as it was.
    if (!rows.isEmpty() &&
        sameWord(rows.first()->getString(QStringLiteral("status"), &ok), kAbortInProgress))
        m_abortRequested = true;
}

bool CBaseLineObjectProcessorUtil::isAbortCompleted()
{
    // Unlike isAbortInProgress this loads the whole row, which also renews the one that
    // baselineData() returns. A missing row counts as not completed.
    const HSharedPtr row = reloadBaselineData();
    bool ok = false;
    return row && sameWord(row->getString(QStringLiteral("status"), &ok), kAbortCompleted);
}

bool CBaseLineObjectProcessorUtil::checkAbort()
{
    // A process that is being stopped goes no further either; its rows stay
    // as they are (nothing is written any more), for the next run.
    if (m_abortRequested || CGlobal::stopRequested())
        return true;
    // The processor thread and the main thread (linking slots) may both get
    // here; only one of them looks and acknowledges, the other then sees the
    // raised flag.
    QMutexLocker lock(&m_abortMutex);
    if (m_abortRequested)
        return true;
    isAbortInProgress();
    if (!m_abortRequested)
        return false;
    // From here on the stored status no longer reads abort_in_progress, so a fresh query would not
    // find the abort. It is the raised flag that makes later calls return true, even if one of
    // these two updates fails.
    updateBaselineDataStatus(QLatin1String(kAbortCompleted));
    // False leaves the status description as it is, so the empty text passed here is not stored.
    updateCommandStatus(QLatin1String(kAbortCompleted), false, QString());
    return true;
}

void CBaseLineObjectProcessorUtil::updateBaselineSize()
{
    for (const QString &name : m_params.componentList) {
        // Only a plain name inside the bundle folder counts.
        if (!isPlainFileName(name)) {
            FWR_LOG8(m_logFile, 1,
                     QStringLiteral("Component name [%1] is not a plain file name; its size is not counted")
                         .arg(name));
            continue;
        }
        const QFileInfo info(m_params.bundleLocation + QStringLiteral("//") + name);
        // The size is added to what m_baselineSize already holds, as nothing resets it here. A
        // missing file or a folder adds nothing.
        if (info.isFile())
            m_baselineSize += info.size();
    }
    // The transaction starts after the files have been measured, so the file access does not
    // prolong it.
    CHIntentTxScope transaction;
    const HSharedPtr row = reloadBaselineData();
    if (!row)
        return;
    row->setLongLong(QStringLiteral("baseline_size"), m_baselineSize);
    if (!row->update(true) || !transaction.commit())
        FWR_LOG8(m_logFile, 1, QStringLiteral("Update on  CBaselineData was not successful"));
}

void CBaseLineObjectProcessorUtil::updateEnclosureFlag()
{
    // Without a baseline row there is nothing to flag, and the query over three tables is spared.
    if (!findBaselineData())
        return;
    QStringList items{QStringLiteral("CSWKey.sw_key_expected_path")};
    bool ok = false;
    // The condition leads from the baseline's cross references to its components and on to their
    // software keys. A single key whose expected path contains "firmware:enclosure" is enough.
    const QString condition =
        QStringLiteral("CBaseLineComponentXRef.bundle_id == %1 AND "
                       "CBaseLineComponentXRef.location_id == %2  AND "
                       "CComponent.component_id == CBaseLineComponentXRef.component_id AND "
                       "CComponent.h_id == CSWKey.attachable_id AND  "
                       "CSWKey.sw_key_expected_path like {%firmware:enclosure%}")
            .arg(CConditionParser::quoteValue(m_params.baselineId),
                 CConditionParser::quoteValue(m_params.locationId));
    QString groupBy = QStringLiteral("CSWKey.sw_key_expected_path");
    QString orderBy;
    const HIntentList rows = CHIntent::select(items, &ok, condition, groupBy, orderBy, true, 0, -1);
    // Only whether a row came back matters, not its content. Without a match the flag is left
    // alone, so this method does not set it back to false.
    if (rows.isEmpty())
        return;
    CHIntentTxScope transaction;
    // The row is loaded again because the first look was outside the transaction, and the row is
    // stored whole.
    const HSharedPtr row = reloadBaselineData();
    if (!row)
        return;
    row->setBool(QStringLiteral("includes_corrada_encl"), true);
    if (row->update(true))
        transaction.commit();
}

void CBaseLineObjectProcessorUtil::updateCommandStatus(const QString &status, bool setDescription,
                                                       const QString &description)
{
    bool ok = false;
    CHIntentTxScope transaction;
    // The status row is keyed by location first and baseline second: location "L1" and baseline
    // "b7" give "L1/b7".
    const HSharedPtr row = CHIntent::findOne(QStringLiteral("CStatus"), &ok,
                                             QStringLiteral("object_id"),
                                             m_params.locationId + QLatin1Char('/')
                                                 + m_params.baselineId);
    if (!row)
        return;
    row->setString(QStringLiteral("command_status"), status);
    if (setDescription)
        row->setString(QStringLiteral("status_description"), description);
    // A failed update returns without a commit and without a log entry; the caller is not told.
    if (row->update(true))
        transaction.commit();
}

void CBaseLineObjectProcessorUtil::updateMissingSigfileList(const QString &componentName,
                                                            bool remove)
{
    const HSharedPtr row = findBaselineData();
    if (!row)
        return;
    bool ok = false;
    QStringList list = row->getStringList(QStringLiteral("missing_sigfile_list"), &ok);
    if (!remove)
        list.append(componentName);
    else
        list.removeOne(componentName);
    // Each name is kept once, which is why taking out a single occurrence above is enough to clear
    // a component from the list.
    list.removeDuplicates();
    row->setStringList(QStringLiteral("missing_sigfile_list"), list);
    row->save(-1, QString());
}

// Moves a component between the valid and the invalid list. With comp_list a, b and an empty
// invalid list, reporting b leaves a in comp_list, b in the invalid list and a total of 1.
// Restoring b puts it back at the end of comp_list, with a total of 2.
void CBaseLineObjectProcessorUtil::updateInvalidSignatureList(const QString &componentName,
                                                              bool restore)
{
    const HSharedPtr row = findBaselineData();
    if (!row)
        return;
    bool ok = false;
    QStringList invalid = row->getStringList(QStringLiteral("invalid_signature_list"), &ok);
    QStringList components = row->getStringList(QStringLiteral("comp_list"), &ok);
    if (!restore) {
        invalid.append(componentName);
        components.removeAll(componentName);
    } else if (invalid.contains(componentName)) {
        // Reached only for a name that is in the invalid list, so restoring a component that was
        // not reported does not add it to comp_list a second time.
        invalid.removeAll(componentName);
        components.append(componentName);
    }
    invalid.removeDuplicates();
    row->setStringList(QStringLiteral("invalid_signature_list"), invalid);
    row->setStringList(QStringLiteral("comp_list"), components);
    // The total is taken from the changed list rather than counted up or down, so the two agree in
    // the stored row.
    row->setLongLong(QStringLiteral("total_no_of_component"), components.size());
    row->save(-1, QString());
}
