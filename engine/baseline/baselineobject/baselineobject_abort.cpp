#include "engine/baseline/baselineobject/baselineobject.h"

#include <QDir>
#include <QFileInfo>

#include "engine/global/global.h"
#include "engine/logger/logger.h"

namespace {

// Whether the contents of a working location may be removed: an absolute
// folder that is neither the root nor the engine temp directory or one of
// its parents (the default working location is the engine temp directory,
// which holds the open log files and the settings).
bool isSafeToClean(const QString &location)
{
    if (location.isEmpty() || QDir::isRelativePath(location))
        return false;
    const QString target = QFileInfo(location).canonicalFilePath();
    if (target.isEmpty() || target == QLatin1String("/"))
        return false;
    const QString engineTmp = CGlobal::g_engineTmpDir.canonicalPath();
    if (!engineTmp.isEmpty()
        && (engineTmp == target || engineTmp.startsWith(target + QLatin1Char('/'))))
        return false;
    return true;
}

} // namespace

int CBaseLineObject::completePendingAbort()
{
    if (!m_abortPending)
        return kNoAbortPending;

    FWR_LOG(m_logFile, 1, QStringLiteral("Baseline processing aborted"));
    updateCommandStatus(QStringLiteral("abort_completed"), QString());
    updateBaselineDataStatus(QStringLiteral("abort_completed"));
    deleteBaseline();
    return kAbortCompleted;
}

void CBaseLineObject::deleteBaseline()
{
    if (!m_keepBaselineRows) {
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
        const QStringList entries =
            dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &name : entries) {
            const QString path = dir.filePath(name);
            // A link to a folder is removed as a link, never followed.
            const QFileInfo info(path);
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

void CBaseLineObject::deleteUnreferencedComponents()
{
    while (!m_params.componentList.isEmpty())
        deleteUnreferencedComponent(CGlobal::getFileBaseName(m_params.componentList.takeFirst()));
}
