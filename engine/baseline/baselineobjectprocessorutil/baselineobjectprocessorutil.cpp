/*
 * Sets up and tears down the state that one baseline run shares, and judges names from the
 * component list without opening their files. Cached manifest products are held as text, which
 * getComponentIntent() parses into a new tree on each call. The name checks build on each other:
 * isPlainFileName() admits a name, isMissingFromBundle() tells whether nothing lies at its path,
 * and isNoPackageFile() whether what lies there must not be read as a package. The last two answer
 * false for a name that is not plain, so that check has to come first.
 */
#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSet>
#include <QTextCodec>

#include <sys/stat.h>

#include <cerrno>

#include "engine/baseline/baselineobjectprocessorutil/baselinedeploytimeestimate.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"

QMutex linkRPM_mutex;
QMutex linkDEB_mutex;

CBaseLineObjectProcessorUtil::CBaseLineObjectProcessorUtil()
    : CBaseLineObjectProcessorUtil(SBaseLineParams())
{
}

CBaseLineObjectProcessorUtil::CBaseLineObjectProcessorUtil(const SBaseLineParams &params)
    : QObject(nullptr),
      m_params(params),
      m_logFile(CGlobal::g_engineTmpDir.absolutePath()
                + QStringLiteral("/baseline/baseline_app.log"))
{
    mp_deployTimeEstimate = new CBaselineDeployTimeEstimate;
}

CBaseLineObjectProcessorUtil::~CBaseLineObjectProcessorUtil()
{
    clearCachedMaps();
    delete mp_deployTimeEstimate;
    mp_deployTimeEstimate = nullptr;
    QMutexLocker lock(&m_baselineDataMutex);
    m_baselineData.reset();
}

// Empties only these four maps; others, such as m_componentVersionHash and m_productSystemHash,
// keep their entries. Afterwards getComponentIntent() gives null for every name.
void CBaseLineObjectProcessorUtil::clearCachedMaps()
{
    m_revisionHistoryHash.clear();
    m_componentMetaHash.clear();
    m_compTranslationHash.clear();
    m_compRevTranslationHash.clear();
}

HSharedPtr SManifestRecord::tree() const
{
    if (text.isEmpty())
        return HSharedPtr();
    HSharedPtr element = CHIntent::fromXml(QString::fromUtf8(text));
    // With childPath "a", "b" the walk goes from the root to a, then to b. If a is missing,
    // element becomes null and the next round stops before using it.
    for (const QString &tag : childPath) {
        if (!element)
            break;
        bool found = false;
        const HSharedPtr next = element->getHSharedPtr(tag, &found);
        element = found ? next : HSharedPtr();
    }
    return element;
}

HSharedPtr CBaseLineObjectProcessorUtil::getComponentIntent(const QString &componentName) const
{
    // An unknown name gives a default record, whose empty text makes tree() answer null.
    return m_componentMetaHash.value(componentName).tree();
}

bool CBaseLineObjectProcessorUtil::isComponentToBeSkipped(const QString &) const
{
    return false;
}

bool CBaseLineObjectProcessorUtil::isPlainFileName(const QString &name)
{
    // A NUL character would end the path early in the C calls below, which would then test another
    // file.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

bool CBaseLineObjectProcessorUtil::isNoPackageFile(const QString &bundleLocation,
                                                   const QString &name)
{
    if (!isPlainFileName(name) || bundleLocation.isEmpty())
        return false;
    const QString path = QDir(bundleLocation).absoluteFilePath(name);
    struct stat st;
    // lstat() looks at the link itself, so a link is not mistaken here for the regular file it
    // leads to.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    if (S_ISREG(st.st_mode))
        return false;
    if (!S_ISLNK(st.st_mode))
        return true;
    const QString target = QFileInfo(path).canonicalFilePath();
    const QString folder = QFileInfo(bundleLocation).canonicalFilePath();
    // The canonical path is empty for a dangling link. The added "/" keeps a sibling out: for the
    // folder "/b/x", the target "/b/x2/f" starts with "/b/x" but not with "/b/x/".
    if (target.isEmpty() || folder.isEmpty() || !target.startsWith(folder + QLatin1Char('/')))
        return true;
    return ::stat(QFile::encodeName(target).constData(), &st) != 0 || !S_ISREG(st.st_mode);
}

bool CBaseLineObjectProcessorUtil::isMissingFromBundle(const SBaseLineParams &params,
                                                       const QString &logFile,
                                                       const QString &name)
{
    if (!isPlainFileName(name) || params.bundleLocation.isEmpty())
        return false;
    const QString folder = QDir(params.bundleLocation).absolutePath();
    const QString path = folder + QLatin1Char('/') + name;
    struct stat st;
    // A dangling link counts as present here; isNoPackageFile() is what refuses it.
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0)
        return false;
    // Taken at once, since later calls may overwrite errno.
    const QString reason = qt_error_string(errno);
    // A name whose stored text was no UTF-8 (each byte that was not is read
    // as U+FFFD), or one that the locale's encoding has no bytes for, names
    // no file: the package may be there under its own bytes.
    const QTextCodec *codec = QTextCodec::codecForLocale();
    const bool uncarried =
        name.contains(QChar(QChar::ReplacementCharacter)) || (codec && !codec->canEncode(name));
    // A worker process runs one baseline once: the names reported so far in
    // the process are the run's.
    static QMutex reportedMutex;
    static QSet<QString> reported;
    bool first = false;
    {
        // Look-up and insertion share one lock, so of two threads meeting the same path just one
        // logs it. Logging happens after the lock is released.
        QMutexLocker lock(&reportedMutex);
        if (!reported.contains(path)) {
            reported.insert(path);
            first = true;
        }
    }
    if (first && uncarried)
        FWR_LOG8(logFile, 2,
                 QStringLiteral("Component %1 of baseline %2 cannot be named in the bundle folder "
                                "%3: its name cannot be carried in the locale's encoding (%4); it "
                                "is not read.")
                     .arg(name, params.locationId + QLatin1Char('/') + params.baselineId, folder,
                          codec ? QString::fromLatin1(codec->name()) : QStringLiteral("none")));
    else if (first)
        FWR_LOG8(logFile, 2,
                 QStringLiteral("Component %1 of baseline %2 is not in the bundle folder %3 (%4); "
                                "it is not read.")
                     .arg(name, params.locationId + QLatin1Char('/') + params.baselineId, folder,
                          reason));
    return true;
}

// Signature files are not checked by this worker.
void CBaseLineObjectProcessorUtil::verifySignature(const QString &, bool, bool)
{
}
