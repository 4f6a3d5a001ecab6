// The end of a run's local processing: final rows, the download report and
// the clean-up of a failed or aborted baseline.

#include "engine/baseline/baselineobject/baselineobject.h"

#include "engine/common/rrlogger/rrlogger.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"

namespace {

// The groups of the download report, in report order, by error code.
struct SErrorGroup
{
    int code;             // -1: every code not listed
    const char *firstLine;  // fixed first line; null: the opening entry's message
    const char *separator;
};

// Entries stand in the order in which the report prints them. The -1 entry must stay last, because
// groupOf falls back to the last index: code 18 gives index 10, an unlisted code such as 99 gives
// 15.
const SErrorGroup kGroups[] = {
    {22, nullptr, ", "}, {6, nullptr, ", "},  {7, nullptr, ","},   {19, nullptr, ", "},
    {9, nullptr, ", "},  {11, nullptr, ", "}, {13, nullptr, ", "}, {14, nullptr, ", "},
    {15, nullptr, ", "}, {17, nullptr, ", "}, {18, " ====> PartialFileReceived Error", ", "},
    {8, nullptr, ", "},  {21, nullptr, ", "}, {5, nullptr, ", "},  {56, nullptr, ", "},
    {-1, " ====> Unknown Error", ", "},
};
// Also sizes the array of group texts in reportDownloadErrors, so the indexes from groupOf fit it
// when an entry is added.
const int kGroupCount = int(sizeof(kGroups) / sizeof(kGroups[0]));

int groupOf(int code)
{
    for (int i = 0; i < kGroupCount - 1; ++i)
        if (kGroups[i].code == code)
            return i;
    return kGroupCount - 1;
}

} // namespace

// Ends a run by the command status stored in the CStatus row: inventory_completed reports,
// abort_completed deletes the baseline, and everything else counts as a failure. That includes the
// empty string getCommandStatus returns when there is no row. All three ways meet at the signals
// at the end, which go out whatever the outcome.
void CBaseLineObject::localProcessingDone()
{
    if (m_locationType.compare(QLatin1String("remote_only"), Qt::CaseInsensitive) == 0)
        cleanWorkingDirectory();

    const QString status = getCommandStatus();
    if (status.compare(QLatin1String("inventory_completed"), Qt::CaseInsensitive) == 0) {
        loadBaselineData();
        bool ok = false;
        const QStringList missing =
            m_baselineData
                ? m_baselineData->getStringList(QStringLiteral("missing_component_list"), &ok)
                : QStringList();
        if (missing.isEmpty()) {
            // The status keeps its value; this write empties the description beside it.
            updateCommandStatus(QStringLiteral("inventory_completed"), QString());
            reportDownloadErrors();
            postTask(QObject::tr("Inventory completed."), QObject::tr("Inventory completed."));
            if (CGlobal::gp_rrLogger)
                CGlobal::gp_rrLogger->log(CRunRecord::RR_REPOSITORY_INVENTORY_FINISHED,
                                          m_params.locationId, m_params.bundleLocation);
            updateBaselineDataStatus(QStringLiteral("inventory_completed"));
            FWR_LOG8(m_logFile, 0, QStringLiteral("Baseline inventory completed"));
        } else {
            reportDownloadErrors();
            postTask(QObject::tr("Inventory completed with Warnings."),
                     QObject::tr("Inventory completed with Warnings."));
            if (CGlobal::gp_rrLogger)
                CGlobal::gp_rrLogger->log(CRunRecord::RR_REPOSITORY_INVENTORY_FINISHED,
                                          m_params.locationId, m_params.bundleLocation);
            FWR_LOG8(m_logFile, 0, QStringLiteral("Baseline inventory completed with warnings"));
        }
        // Matches the text anywhere in the id and in upper or lower case, so "x_bp_prereq_1" is
        // left out of the report as well.
        if (!m_params.baselineId.contains(QLatin1String("BP_PREREQ_"), Qt::CaseInsensitive))
            CGlobal::reportBaselineStatus(m_params.locationId, m_params.baselineId);
    } else if (status.compare(QLatin1String("abort_completed"), Qt::CaseInsensitive) == 0) {
        // Posted before deleteBaseline, because postTask builds the task's resource from the
        // baseline's own data and writes nothing when that data cannot be loaded.
        postTask(QObject::tr("Abort completed."), QObject::tr("Inventory aborted."));
        if (CGlobal::gp_rrLogger)
            CGlobal::gp_rrLogger->log(CRunRecord::RR_REPOSITORY_INVENTORY_FAILED,
                                      m_params.locationId, m_params.bundleLocation);
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("Baseline aborted, clean the database and delete baseline object"));
        deleteBaseline();
    } else {
        updateCommandStatus(QStringLiteral("inventory_Failed"), QString());
        postTask(QObject::tr("Inventory failed."),
                 QObject::tr("Inventory failed. Cleaning Entries from database. Retry again"));
        // Task and data status both need the baseline's data, so they are written before it is
        // deleted.
        updateBaselineDataStatus(QStringLiteral("inventory_Failed"));
        deleteBaseline();
        if (CGlobal::gp_rrLogger)
            CGlobal::gp_rrLogger->log(CRunRecord::RR_REPOSITORY_INVENTORY_FAILED,
                                      m_params.locationId, m_params.bundleLocation);
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("Baseline inventory failed. Database cleaned. Start Fresh"));
    }

    m_keepBaselineRows = false;
    // Directly connected slots run inside these emits, before the running flag is cleared. The
    // object must outlive both signals, since a member is written after them: a receiver has to
    // delete it later, not at once.
    Q_EMIT removeFromBaselineMap(m_params.locationId, m_params.baselineId);
    Q_EMIT finished();
    m_inventoryRunning = false;
}

// Turns the download errors in the CStatus row into one text grouped by error code, and moves the
// failed files from the component list to the missing list. With no status row or no entries it
// returns before touching the lists, and no task is added.
void CBaseLineObject::reportDownloadErrors()
{
    bool ok = false;
    const HSharedPtr status = CHIntent::findOne(QStringLiteral("CStatus"), &ok,
                                                QStringLiteral("object_id"), objectId());
    if (!status)
        return;
    const HIntentList entries =
        status->getHIntentList(QStringLiteral("missing_components_list"), &ok);
    if (entries.isEmpty())
        return;

    QString groups[kGroupCount];
    m_reportText = QStringLiteral("Following components cannot be downloaded due to errors:");

    loadBaselineData();
    if (!m_baselineData) {
        FWR_LOG(m_logFile, 2,
                QStringLiteral("Failed to validate the bundle because didn't get any inventory for "
                               "the given bundle."));
        return;
    }
    // Working copies: the loop adds to missing, and saveComponentLists takes those names out of
    // components and stores both.
    QStringList components = m_baselineData->getStringList(QStringLiteral("comp_list"), &ok);
    QStringList missing =
        m_baselineData->getStringList(QStringLiteral("missing_component_list"), &ok);

    for (const HSharedPtr &entry : qAsConst(entries)) {
        if (!entry)
            continue;
        const QString name = entry->getString(QStringLiteral("missing_component_name"), &ok);
        QString message = entry->getString(QStringLiteral("error_message"), &ok);
        const int code = entry->getInt(QStringLiteral("errorcode"), &ok);

        // A name without a folder is the file name itself.
        const QString file = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
        const SErrorGroup &group = kGroups[groupOf(code)];
        QString &groupText = groups[groupOf(code)];
        if (group.firstLine)
            message = QString::fromLatin1(group.firstLine);
        // Only a group's opening text gets the message line. Two entries of code 22 with the
        // message "Not found" and the names "d/a.rpm" and "b.rpm" give "Not found", a line break,
        // then "a.rpm, b.rpm, " with the separator after the last name too.
        if (groupText.isEmpty() && !message.isEmpty())
            groupText = message + QStringLiteral("\r\n");
        groupText += file + QString::fromLatin1(group.separator);

        deleteComponentXRef(file);
        // Checks the stored component list, so it has to run before saveComponentLists removes the
        // failed names from that list.
        addBaselineComponent(file, missing);
    }

    saveComponentLists(components, missing);

    for (const QString &groupText : groups)
        if (!groupText.isEmpty())
            m_reportText += QStringLiteral("\r\n") + groupText;

    const HSharedPtr location = CHIntent::findOne(QStringLiteral("CBaseLineLocationTable"), &ok,
                                                  QStringLiteral("locationid"), m_params.locationId);
    // Tested again because saveComponentLists has loaded the baseline data anew since the check
    // above.
    if (location && m_baselineData) {
        const QString resource =
            m_baselineData->getString(QStringLiteral("name"), &ok) + QStringLiteral(" at ")
            + m_baselineData->getString(QStringLiteral("bundle_location"), &ok);
        // Adds a row of its own without looking for one of the same resource, unlike postTask.
        // Criticality 1 lies between the 0 and 2 that postTask uses.
        insertTask(resource, m_reportText, QObject::tr("Components download finished."),
                   location->getString(QStringLiteral("sessionid"), &ok), 1);
    }
}
