/*
 * Carries out an abort in two stages and removes what an aborted baseline leaves behind.
 * abortInventory only marks a working run: it sets m_abortPending and writes "abort_in_progress"
 * to the rows. completePendingAbort later acts on that flag, records the end and calls
 * deleteBaseline, which runs the single delete steps in a fixed order and announces
 * abortCompleted. A delete step that fails is logged and the next one still runs. Doubtful cases,
 * such as a lookup that fails or a folder that cannot be resolved, leave the data in place.
 */
#include "engine/baseline/baselineobject/baselineobject.h"

#include <QDir>
#include <QFileInfo>

#include "engine/global/global.h"
#include "engine/logger/logger.h"

namespace {

// Whether location is folder or a folder above it (both canonical).
bool isAtOrAbove(const QString &location, const QString &folder)
{
    // The added slash makes the prefix end at a folder boundary: for location /data/w, the folder
    // /data/w/x matches but /data/work does not. An empty folder is what Qt gives for a path that
    // does not exist, and it matches nothing.
    return !folder.isEmpty()
           && (folder == location || folder.startsWith(location + QLatin1Char('/')));
}

// Whether the contents of a working location may be removed: an absolute
// folder that is not a link itself, not the root, and neither the engine
// temp directory (the default working location, with the open log files),
// the engine application directory nor the home folder, nor a folder above
// any of them.
bool isSafeToClean(const QString &location)
{
    // A relative path would depend on the current directory of the process.
    if (location.isEmpty() || QDir::isRelativePath(location))
        return false;
    // Tested on the path as given, because canonicalFilePath below resolves links and would hide
    // that the location is one.
    if (QFileInfo(location).isSymLink())
        return false;
    // The canonical path is empty for a location that does not exist, so a missing folder is
    // refused here as well.
    const QString target = QFileInfo(location).canonicalFilePath();
    if (target.isEmpty() || target == QLatin1String("/"))
        return false;
    const QString kept[] = {CGlobal::g_engineTmpDir.canonicalPath(),
                            CGlobal::g_engineAppDir.canonicalPath(),
                            QDir(QDir::homePath()).canonicalPath()};
    // Only the kept folders and those above them are refused. With a temp directory /opt/e/tmp,
    // the locations /opt/e/tmp and /opt/e fail, while /opt/e/tmp/loc1 passes.
    for (const QString &folder : kept)
        if (isAtOrAbove(target, folder))
            return false;
    return true;
}

// The command words of a run that is under way, in the order they are tested.
const char *const kWorkingStates[] = {"reading_web_catalog",           "reading_manifest_xml",
                                      "manifest_component_processing", "manifest_processing_done",
                                      "comp_download_in_progress",     "inventory_in_progress"};

// The whole word must match, in either case. A status outside the list, an empty one included,
// makes abortInventory do nothing.
bool isWorkingState(const QString &status)
{
    for (const char *state : kWorkingStates)
        if (status.compare(QLatin1String(state), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

void CBaseLineObject::abortInventory()
{
    // Read once, before "abort_in_progress" is written, so that the download test at the end still
    // sees the state the run was in.
    const QString status = getCommandStatus();
    if (isWorkingState(status)) {
        m_abortPending = true;
        updateCommandStatus(QStringLiteral("abort_in_progress"), QString());
        updateBaselineDataStatus(QStringLiteral("abort_in_progress"));
        postTask(QObject::tr("Abort in progress."), QObject::tr("Abort in progress."));
        FWR_LOG(m_logFile, 0, QStringLiteral("Abort in progress."));
    }
    // This word is also one of the working states, so the flag and the rows are already set when
    // the signal goes out. In the other working states no signal is sent and the abort waits for
    // completePendingAbort.
    if (status.compare(QLatin1String("comp_download_in_progress"), Qt::CaseInsensitive) == 0)
        Q_EMIT abortBaselineObject();
}

int CBaseLineObject::completePendingAbort()
{
    if (!m_abortPending)
        return kNoAbortPending;

    FWR_LOG(m_logFile, 1, QStringLiteral("Baseline processing aborted"));
    // Written before the deletion, because deleteBaseline removes nothing when m_keepBaselineRows
    // is set, and the rows then keep these words.
    updateCommandStatus(QStringLiteral("abort_completed"), QString());
    updateBaselineDataStatus(QStringLiteral("abort_completed"));
    deleteBaseline();
    return kAbortCompleted;
}

void CBaseLineObject::deleteBaseline()
{
    // Keeping the rows also keeps the components and the working directory; only the signal below
    // is sent in both cases.
    if (!m_keepBaselineRows) {
        // Has to come before the components: deleteUnreferencedComponent spares a component that a
        // cross-reference row still names, and this baseline's own rows would count.
        deleteComponentXRefRows();
        deleteUnreferencedComponents();
        deleteBaselineDataRow();
        deleteLocationRow();
        cleanWorkingDirectory();
        if (!CHIntent::deleteBy(QStringLiteral("CStatus"), QStringLiteral("object_id"),
                                m_params.locationId))
            FWR_LOG(m_logFile, 2,
                    QStringLiteral("Failed to delete %1 from CStatus table").arg(m_params.locationId));
    }
    Q_EMIT abortCompleted(m_params.locationId, m_params.baselineId);
}

// Both ids go into the condition, so the same baseline at another location keeps its rows.
void CBaseLineObject::deleteComponentXRefRows()
{
    if (!CHIntent::deleteBy(QStringLiteral("CBaseLineComponentXRef"),
                            QStringList{QStringLiteral("bundle_id"), QStringLiteral("location_id")},
                            QStringList{m_params.baselineId, m_params.locationId}))
        FWR_LOG(m_logFile, 2,
                QStringLiteral("Failed to delete %1 from CBaseLineComponentXRef table")
                    .arg(m_params.baselineId));
}

void CBaseLineObject::deleteBaselineDataRow()
{
    if (!CHIntent::deleteBy(QStringLiteral("CBaseLineData"),
                            QStringList{QStringLiteral("bundle_id"), QStringLiteral("location_id")},
                            QStringList{m_params.baselineId, m_params.locationId}))
        FWR_LOG(m_logFile, 2,
                QStringLiteral("Failed to delete %1 from CBaseLineData table").arg(m_params.baselineId));
}

void CBaseLineObject::deleteLocationRow()
{
    // The location row is shared by every baseline of the location: it goes
    // only with the last of them.
    bool ok = false;
    // Two rows are enough to decide: should this baseline's own row still be there because its
    // deletion failed, the second one belongs to another baseline, as long as a baseline has one
    // row per location.
    const HIntentList users = CHIntent::findBy(QStringLiteral("CBaseLineData"), &ok,
                                               QStringLiteral("location_id"), m_params.locationId,
                                               0, 2);
    // Without an answer the location may still be in use, so its row stays.
    if (!ok) {
        FWR_LOG(m_logFile, 2,
                QStringLiteral("Failed to delete %1 from CBaseLineLocationTable table")
                    .arg(m_params.locationId));
        return;
    }
    bool shared = false;
    for (const HSharedPtr &row : users) {
        bool read = false;
        if (row && row->getString(QStringLiteral("bundle_id"), &read) != m_params.baselineId)
            shared = true;
    }
    if (shared) {
        FWR_LOG(m_logFile, 0,
                QStringLiteral("Location %1 is still used by another baseline; its row is kept")
                    .arg(m_params.locationId));
        return;
    }
    if (!CHIntent::deleteBy(QStringLiteral("CBaseLineLocationTable"), QStringLiteral("locationid"),
                            m_params.locationId))
        FWR_LOG(m_logFile, 2,
                QStringLiteral("Failed to delete %1 from CBaseLineLocationTable table")
                    .arg(m_params.locationId));
}

void CBaseLineObject::cleanWorkingDirectory()
{
    const QDir dir(m_params.workingLocation);
    if (isSafeToClean(m_params.workingLocation) && dir.exists()) {
        // Hidden and System bring in dot files and, on Unix, broken links, which a plain listing
        // leaves out. NoDotAndDotDot is essential: with ".." in the list the loop would remove the
        // parent folder.
        const QStringList entries =
            dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &name : entries) {
            const QString path = dir.filePath(name);
            // A link to a folder is removed as a link, never followed.
            const QFileInfo info(path);
            // isDir follows links and is true for a link to a folder, hence the second test.
            if (info.isDir() && !info.isSymLink())
                CGlobal::removeDirRecursively(QDir(path));
            else
                QFile::remove(path);
        }
    }
    FWR_LOG(m_logFile, 0,
            QStringLiteral("Cleaned up working directory %1 after inventory").arg(m_params.workingLocation));
}

void CBaseLineObject::deleteUnreferencedComponent(const QString &componentId)
{
    // Looked up by member and value (bound), not through a condition text.
    bool ok = false;
    const HIntentList refs = CHIntent::findBy(QStringLiteral("CBaseLineComponentXRef"), &ok,
                                              QStringLiteral("component_id"), componentId);
    // A failed lookup is treated like a component in use.
    if (!ok || !refs.isEmpty())
        return;
    bool found = false;
    const HSharedPtr component = CHIntent::findOne(QStringLiteral("CComponent"), &found,
                                                   QStringLiteral("component_id"), componentId);
    if (!component)
        return;
    if (CHIntent::deleteBy(QStringLiteral("CComponent"), QStringLiteral("component_id"), componentId))
        FWR_LOG(m_logFile, 0, QStringLiteral("Delete %1 from CComponent table").arg(componentId));
    else
        FWR_LOG(m_logFile, 2, QStringLiteral("Failed to delete %1 from CComponent table").arg(componentId));
}

// Empties m_params.componentList as it goes, so code that needs the list has to run earlier. Each
// pass takes one entry off whether or not its component could be deleted, which ends the loop.
void CBaseLineObject::deleteUnreferencedComponents()
{
    while (!m_params.componentList.isEmpty())
        deleteUnreferencedComponent(CGlobal::getFileBaseName(m_params.componentList.takeFirst()));
}
