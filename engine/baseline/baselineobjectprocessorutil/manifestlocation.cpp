/*
 * Finds the directory that holds a baseline's manifest and records the paths of the files in it.
 * locateManifestFiles guards the one search with a mutex and keeps its result; searchManifestFiles
 * picks the directory from the working or bundle location, then checks for the meta file and notes
 * its companions. The recorded paths are members shared with later steps, where an empty path
 * means that the file was not found. Callers therefore have to run the search before they read
 * those members.
 */
#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMutexLocker>

#include "engine/global/global.h"
#include "engine/logger/logger.h"

namespace {

const char kPrereqMarker[] = "BP_PREREQ_";
const char kAblMarker[] = "BP_ABL";

// The path must not be empty: the added slash would turn it into the root directory, which exists.
bool dirExists(const QString &path)
{
    return QFileInfo(path + QLatin1Char('/')).isDir();
}

// A directory that happens to have the file's name does not count.
bool fileExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

// The directory one level up, when that parent exists; else the directory.
QString upOneLevel(const QString &dir)
{
    // cdUp leaves the object unchanged when it fails, which is what makes the fallback to the
    // directory itself work.
    QDir d(dir);
    d.cdUp();
    return d.absolutePath();
}

} // namespace

// The argument matters on the first call alone. A failed search is recorded too and is not
// retried. The search runs with the mutex held and the flag still unset, so searchManifestFiles
// must not call back into this method.
bool CBaseLineObjectProcessorUtil::locateManifestFiles(bool fromWorkingLocation)
{
    // The search runs once per run: its members are read by the later steps
    // (and by the package workers' threads), so they never change once set,
    // and every later answer is the recorded one.
    QMutexLocker lock(&m_manifestMutex);
    if (m_manifestSearched)
        return m_manifestFound;
    m_manifestFound = searchManifestFiles(fromWorkingLocation);
    m_manifestSearched = true;
    return m_manifestFound;
}

// Returns true once the meta file exists; the companion files are optional. Nothing is written to
// the path members before that point.
bool CBaseLineObjectProcessorUtil::searchManifestFiles(bool fromWorkingLocation)
{
    const QString &id = m_params.baselineId;
    const bool prerequisite = id.contains(QLatin1String(kPrereqMarker), Qt::CaseInsensitive);
    const QString metaName = prerequisite ? QStringLiteral("prerequisite_meta.xml")
                                          : QStringLiteral("meta-ja.xml");

    QString manifestDir;
    QString secondCandidate;
    if (fromWorkingLocation) {
        const QString base = m_params.workingLocation + QLatin1Char('/');
        if (dirExists(base + QStringLiteral("manifest"))) {
            manifestDir = base + QStringLiteral("manifest");
        } else if (dirExists(base + QStringLiteral("zeph_manifest"))) {
            manifestDir = base + QStringLiteral("zeph_manifest");
        } else {
            FWR_LOG8(m_logFile, 2,
                     QStringLiteral("manifest or zeph_manifest directory does not exist"));
            return false;
        }
    } else if (m_params.locationType.compare(QLatin1String("remote_only"), Qt::CaseInsensitive)
               == 0) {
        // Used as it is, without a check that it exists; a wrong location shows up below when the
        // meta file is not found.
        manifestDir = m_params.workingLocation;
    } else if (!m_params.bundleLocation.isEmpty()) {
        // An empty bundle location would make the search run in the current
        // directory; it is taken as unset.
        const QString &bundle = m_params.bundleLocation;
        // Without a slash lastIndexOf gives -1, so mid(0) takes the whole string. "/repo/packages"
        // gives "packages", while "/repo/packages/" gives an empty piece and falls to the last
        // branch.
        const QString lastPiece = bundle.mid(bundle.lastIndexOf(QLatin1Char('/')) + 1);
        QString searched;
        QStringList tried;
        // Runs parallel to tried: entry i says whether tried.at(i) is a zeph manifest, so both
        // must be filled in the same order.
        bool zephFlag[2] = {false, false};
        if (prerequisite || lastPiece.compare(QLatin1String("packages"), Qt::CaseInsensitive) == 0) {
            searched = upOneLevel(bundle);
            tried << QStringLiteral("manifest");
        } else if (lastPiece.compare(QLatin1String("swpackages"), Qt::CaseInsensitive) == 0) {
            // "/repo/x/swpackages" leads to "/repo", so the candidate is "/repo/zeph_manifest".
            searched = upOneLevel(upOneLevel(bundle));
            tried << QStringLiteral("zeph_manifest");
            zephFlag[0] = true;
        } else {
            // The bundle directory itself is searched here, and zeph_manifest wins when both
            // directories exist.
            searched = QDir(bundle).absolutePath();
            tried << QStringLiteral("zeph_manifest") << QStringLiteral("manifest");
            zephFlag[0] = true;
        }
        for (int i = 0; i < tried.size(); ++i) {
            const QString candidate = QDir::cleanPath(searched + QLatin1Char('/') + tried.at(i));
            if (!dirExists(candidate))
                continue;
            manifestDir = candidate;
            m_isZephManifest = zephFlag[i];
            // The same name below the bundle itself, as a fallback for the meta file: for
            // "/repo/packages" the first choice is "/repo/manifest" and this one is
            // "/repo/packages/manifest".
            secondCandidate = bundle + QLatin1Char('/') + tried.at(i);
            FWR_LOG8(m_logFile, 0, QStringLiteral("manifest dir path: %1").arg(manifestDir));
            break;
        }
    }
    // Without a chosen directory there is nowhere to look.
    if (manifestDir.isEmpty())
        return false;

    QString metaPath = manifestDir + QLatin1Char('/') + metaName;
    if (!fileExists(metaPath)) {
        // Only the bundle branch sets a second candidate, so the other locations fail here at
        // once.
        if (secondCandidate.isEmpty())
            return false;
        metaPath = secondCandidate + QLatin1Char('/') + metaName;
        if (!fileExists(metaPath))
            return false;
    }

    const QFileInfo meta(metaPath);
    // Taken from the meta file that was found, so the companions are looked for beside it even
    // when the second candidate was used.
    const QString dir = meta.absolutePath() + QLatin1Char('/');
    m_metaFilePath = meta.absoluteFilePath();
    if (prerequisite)
        return true;

    // A missing file leaves its member untouched, which the readers of these paths take as "no
    // such file" when it is empty.
    const auto record = [&dir](const QString &name, QString &member) {
        if (fileExists(dir + name))
            member = QFileInfo(dir + name).absoluteFilePath();
    };
    record(QStringLiteral("meta-cn.xml"), m_metaCnFilePath);
    record(QStringLiteral("revision_history-ja.xml"), m_revisionHistoryFilePath);
    record(QStringLiteral("revision_history-cn.xml"), m_revisionHistoryCnFilePath);
    if (fileExists(dir + QStringLiteral("primary.xml"))
        && !m_params.baselineId.contains(QLatin1String(kAblMarker), Qt::CaseInsensitive))
        m_primaryXmlMode = true;
    QString systemName = QStringLiteral("system");
    appendLocalizedSuffix(systemName);
    record(systemName, m_systemFilePath);
    QString deviceName = QStringLiteral("device");
    appendLocalizedSuffix(deviceName);
    record(deviceName, m_deviceFilePath);
    return true;
}

// May itself trigger the search, and then does so for the bundle location. The markers are matched
// anywhere in the id and in either case, so "x_bp_abl_1" is not a manifest baseline.
bool CBaseLineObjectProcessorUtil::isManifestBaseline()
{
    return locateManifestFiles(false)
           && !m_params.baselineId.contains(QLatin1String(kAblMarker), Qt::CaseInsensitive)
           && !m_params.baselineId.contains(QLatin1String(kPrereqMarker), Qt::CaseInsensitive);
}

// Extends the name in place from the system's language: "system" becomes "system-ja.xml",
// "system-cn.xml" or, for other languages, "system.xml".
void CBaseLineObjectProcessorUtil::appendLocalizedSuffix(QString &baseName)
{
    switch (QLocale::system().language()) {
    case QLocale::Japanese:
        baseName += QStringLiteral("-ja.xml");
        break;
    case QLocale::Chinese:
        baseName += QStringLiteral("-cn.xml");
        break;
    default:
        baseName += QStringLiteral(".xml");
        break;
    }
}
