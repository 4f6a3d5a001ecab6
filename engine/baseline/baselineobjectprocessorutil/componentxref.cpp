// Cross-reference rows of components that left the baseline.
#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"

#include <QSet>

#include "engine/global/global.h"
#include "engine/logger/logger.h"

namespace {
// The finders answer at most this many rows per call.
const int kPageSize = 9999;
} // namespace

// Collects the component ids of all rows for this baseline and location, then deletes those that
// comp_list no longer names. If the baseline or its list cannot be found, it returns before
// deleting anything, because against an empty list every row would look outdated.
void CBaseLineObjectProcessorUtil::updateComponentXRefTable()
{
    const QStringList keyMembers{QStringLiteral("bundle_id"), QStringLiteral("location_id")};
    const QStringList keyValues{m_params.baselineId, m_params.locationId};

    // Every row first: deleting while paging would shift the later pages.
    QStringList rowIds;
    // Offsets run 0, 9999, 19998 and so on until a page comes back short. Exactly 9999 rows
    // therefore cost a second, empty fetch.
    for (int offset = 0;; offset += kPageSize) {
        bool ok = false;
        const HIntentList page = CHIntent::findBy(QStringLiteral("CBaseLineComponentXRef"), &ok,
                                                  keyMembers, keyValues, offset, kPageSize,
                                                  QStringLiteral("h_id"), true);
        for (const HSharedPtr &row : page) {
            bool got = false;
            rowIds.append(row->getString(QStringLiteral("component_id"), &got));
        }
        // A failed fetch also ends the loop. The ids read so far are still processed, and rows
        // that were not read simply stay.
        if (!ok || page.size() < kPageSize)
            break;
    }
    if (rowIds.isEmpty()) {
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("The xref table is not populated for %1 location and %2 bundle")
                     .arg(m_params.locationId, m_params.baselineId));
        return;
    }

    // Must come before baselineData(), whose result is read next.
    loadBaselineData();
    const HSharedPtr baseline = baselineData();
    if (!baseline) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("Didn't find %1 location and %2 bundle in CBaselineData. So the "
                                "components in xref table will not be updated")
                     .arg(m_params.locationId, m_params.baselineId));
        return;
    }
    bool ok = false;
    const QStringList compList = baseline->getStringList(QStringLiteral("comp_list"), &ok);
    if (compList.isEmpty()) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("Didn't find any components  %1 location and %2 bundle in "
                                "CBaselineData. So the components in xref table will not be "
                                "updated")
                     .arg(m_params.locationId, m_params.baselineId));
        return;
    }

    QSet<QString> current;
    // The list holds file names while the rows hold ids, so "cp01.exe" has to become "cp01".
    // saveComponentFromMeta forms component_id with the same call.
    for (const QString &entry : compList)
        current.insert(CGlobal::removeExtension(entry));

    QSet<QString> handled;
    for (const QString &id : rowIds) {
        // Rows without an id are left alone. An id found in several rows is tried once, since the
        // delete is keyed by baseline, location and component and not by row.
        if (id.isEmpty() || current.contains(id) || handled.contains(id))
            continue;
        handled.insert(id);
        // A failed delete is only logged, and the remaining ids are still processed.
        if (CHIntent::deleteBy(QStringLiteral("CBaseLineComponentXRef"),
                               QStringList{QStringLiteral("bundle_id"), QStringLiteral("location_id"),
                                           QStringLiteral("component_id")},
                               QStringList{m_params.baselineId, m_params.locationId, id}))
            FWR_LOG8(m_logFile, 0,
                     QStringLiteral("Deleted the component %1 from the xref table because it is no "
                                    "longer part of bundle.")
                         .arg(id));
        else
            FWR_LOG8(m_logFile, 2,
                     QStringLiteral("Could not delete the component %1 from the xref table. This "
                                    "component is not part of bundle.")
                         .arg(id));
    }
}
