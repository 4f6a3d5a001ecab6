// Configuration files, the list of generated files, the file-variable
// content and the environment variables of a loaded parameter model, and
// the owner-only file writer they share with the export.

#include "engine/common/componentconfiginfo/componentconfiginfo.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/global/global.h"
#include "engine/logger/logger.h"

namespace {

// configFileListPath() and writeConfigFileList() both take the name from here, so the path
// reported and the file written cannot differ.
const char kListFileName[] = "zephfwr_cfg_files.out";

// A path made absolute against the working directory and cleaned ("." and
// ".." resolved as text, repeated "/" folded).
QString absoluteClean(const QString &path)
{
    // absoluteFilePath leaves an absolute path as it is, so only a relative one depends on the
    // working directory: from /w, "a//b/../c" becomes "/w/a/c".
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

// Whether path is root or lies below it; both absolute and clean.
bool isWithin(const QString &root, const QString &path)
{
    // The root directory needs its own case: adding a slash to it below would give the prefix
    // "//", which no clean path starts with.
    if (root == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    // The slash is part of the prefix so that a sibling does not match: "/out/base2" starts with
    // "/out/base" but is not inside it.
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

// Whether the folders of dir that exist already stay inside root once links
// are resolved, so that making the missing ones cannot go through a planted
// link. dir lies inside root as text; both absolute and clean.
bool existingPartStaysInside(const QString &root, const QString &dir)
{
    QString existing = dir;
    // exists() follows links, so a link whose target is gone counts as missing and the walk goes
    // on to its parent. It ends at "/" at the latest.
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/"))
        existing = QFileInfo(existing).path();
    if (!isWithin(root, existing))
        return true;   // root itself is still to be made
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QString canonicalExisting = QFileInfo(existing).canonicalFilePath();
    // canonicalFilePath() gives an empty text for a path that cannot be resolved, and that counts
    // as outside.
    return !canonicalRoot.isEmpty() && !canonicalExisting.isEmpty()
           && isWithin(canonicalRoot, canonicalExisting);
}

// write() may take fewer bytes than it was given, so the rest is offered again until nothing is
// left. Empty content needs no call and succeeds.
bool writeAll(int fd, const QByteArray &content)
{
    const char *data = content.constData();
    qint64 left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            // A signal came before anything was written, so the same bytes are tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

} // namespace

QString CComponentConfigInfo::configFileListPath() const
{
    // The result is joined as text: an output directory that ends in "/" gives a double slash,
    // which writeFileInside() folds when it cleans the path.
    return m_outputDir + QLatin1Char('/') + QLatin1String(kListFileName);
}

bool CComponentConfigInfo::createDirectory(const QString &path)
{
    // A folder that exists already is accepted with the mode it has; only folders made below get
    // 0700.
    if (QFileInfo(path).isDir())
        return true;
    const QString target = absoluteClean(path);
    // Each missing folder on the way is made owner-only.
    QString prefix;
    // The path is built up from the top, as mkdir makes one level at a time: for "/a/b" the prefix
    // is "/a", then "/a/b".
    for (const QString &part : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        prefix += QLatin1Char('/') + part;
        if (QFileInfo(prefix).isDir())
            continue;
        // EEXIST is no failure here, since another process may have made the folder after the test
        // above. The next test then decides whether the thing found is a directory.
        if (::mkdir(QFile::encodeName(prefix).constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (!QFileInfo(prefix).isDir())
            return false;
    }
    // For "/" the loop has no rounds, so the answer comes from this test alone.
    return QFileInfo(target).isDir();
}

bool CComponentConfigInfo::restrictFolder(const QString &folder)
{
    const QByteArray native = QFile::encodeName(absoluteClean(folder));
    struct stat status;
    // lstat looks at a link itself and not at its target, so a link fails the directory test.
    if (::lstat(native.constData(), &status) != 0 || !S_ISDIR(status.st_mode)
        || status.st_uid != ::geteuid())
        return false;
    // The mask covers the set-id and sticky bits too: a folder with mode 02700 does not pass as
    // 0700 and is set again.
    if ((status.st_mode & 07777) == 0700)
        return true;
    return ::chmod(native.constData(), 0700) == 0;
}

bool CComponentConfigInfo::writeFileInside(const QString &folder, const QString &path,
                                           const QByteArray &content, QString *reason)
{
    // Stores the text only when the caller asked for one, and returns false so that each failed
    // check can leave in a single statement.
    const auto refuse = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    const QString root = absoluteClean(folder);
    const QString target = absoluteClean(path);
    const QFileInfo targetInfo(target);
    const QString name = targetInfo.fileName();
    // The folder part is what gets compared with root, and a folder equal to root passes, so files
    // directly in it are allowed. For folder "/out" and path "/out/x/../f", dir is "/out".
    const QString dir = targetInfo.path();
    if (name.isEmpty() || target == root || !isWithin(root, dir))
        return refuse(QStringLiteral("%1 does not name a file inside %2").arg(path, folder));

    // Links on the way are resolved before the prefix is compared, so a
    // planted link cannot lead the file out of the folder.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    // No folder is made here: the one that is to hold the file must exist before the call, as
    // generateConfigFile() sees to with createDirectory().
    const QString canonicalDir = QFileInfo(dir).canonicalFilePath();
    if (canonicalRoot.isEmpty() || canonicalDir.isEmpty())
        return refuse(QStringLiteral("the folder of %1 does not exist").arg(path));
    if (!isWithin(canonicalRoot, canonicalDir))
        return refuse(QStringLiteral("the folder of %1 leads out of %2").arg(path, folder));

    // The calls below name files relative to this descriptor, so the temporary file and the target
    // stay in one folder even when its path is changed meanwhile.
    const int dirFd = ::open(QFile::encodeName(canonicalDir).constData(),
                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return refuse(QStringLiteral("the folder of %1 cannot be opened").arg(path));
    const QByteArray nativeName = QFile::encodeName(name);
    // A target that does not exist makes fstatat fail, which is the normal case for a new file. A
    // link to a directory is not a directory here and will be replaced.
    struct stat existing;
    if (::fstatat(dirFd, nativeName.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISDIR(existing.st_mode)) {
        ::close(dirFd);
        return refuse(QStringLiteral("%1 is a folder").arg(path));
    }

    // A fresh temporary file beside the target, renamed over it: the target
    // is never opened, so a link there is replaced and not followed.
    QByteArray tmpName;
    int fd = -1;
    for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
        tmpName = QByteArrayLiteral(".fwrcfg.")
                  + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        // O_EXCL makes the call fail when the name is taken, even by a link, so the file opened is
        // always a new one.
        fd = ::openat(dirFd, tmpName.constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Only a name that is taken is worth another random one; any other error would come back
        // each time.
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        ::close(dirFd);
        return refuse(QStringLiteral("no temporary file can be made beside %1").arg(path));
    }
    // The mode given to openat is reduced by the umask, so it is set again on the descriptor
    // before any content goes in.
    bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, content);
    // close() stands first so that it runs after a failed write too. Its own failure counts, as a
    // write error may only show up there.
    written = (::close(fd) == 0) && written;
    // The rename swaps the whole file at once: a reader sees the old content or the new, and after
    // a failure the old file is still there.
    if (written && ::renameat(dirFd, tmpName.constData(), dirFd, nativeName.constData()) == 0) {
        ::close(dirFd);
        return true;
    }
    ::unlinkat(dirFd, tmpName.constData(), 0);
    ::close(dirFd);
    return refuse(QStringLiteral("%1 could not be written").arg(path));
}

bool CComponentConfigInfo::generateConfigFile(const QString &path, const QStringList &lines)
{
    // Only paths inside the output directory are written; nothing, not even
    // a folder, is made for any other.
    const QString root = absoluteClean(m_outputDir);
    const QString dir = QFileInfo(absoluteClean(path)).path();
    // Both tests come before createDirectory(), which follows links in the folders on its way.
    // writeFileInside() checks again, but by then the folders would have been made.
    if (!isWithin(root, dir) || !existingPartStaysInside(root, dir)) {
        m_lastError = QStringLiteral("Refused to write component configuration file %1 outside "
                                     "%2.")
                          .arg(path, m_outputDir);
        FWR_LOG(m_logFile, 2, m_lastError);
        return false;
    }
    if (!createDirectory(dir)) {
        m_lastError =
            QStringLiteral("Unable to create directory for generating component configuration "
                           "files %1")
                .arg(path);
        FWR_LOG(m_logFile, 2, m_lastError);
        return false;
    }
    // Every line is closed with a newline, the last one too, so "[port]" and "80" give a file of
    // two full lines.
    QString content;
    for (const QString &line : lines)
        content += line + QLatin1Char('\n');
    QString reason;
    if (!writeFileInside(m_outputDir, path, content.toUtf8(), &reason)) {
        m_lastError =
            QStringLiteral("Unable to open component configuration file for edit %1.").arg(path);
        FWR_LOG(m_logFile, 2, m_lastError);
        FWR_LOG(m_logFile, 2, QStringLiteral("Reason: %1.").arg(reason));
        return false;
    }
    FWR_LOG(m_logFile, 0, QStringLiteral("Generated configuration file %1").arg(path));
    return true;
}

bool CComponentConfigInfo::generateConfigFiles()
{
    // The results of an earlier run are dropped even when nothing is filed. m_lastError keeps its
    // text, so failedFileCount() is what tells whether this run had a failure.
    m_generatedFiles.clear();
    m_failedFiles = 0;
    if (m_fileVariables.isEmpty())
        return false;
    // With three filed paths of which one is refused, two end up in m_generatedFiles,
    // m_failedFiles is 1 and the result is still true.
    for (auto it = m_fileVariables.constBegin(); it != m_fileVariables.constEnd(); ++it) {
        if (generateConfigFile(it.key(), it.value()))
            m_generatedFiles.append(it.key());
        else
            ++m_failedFiles;
    }
    return !m_generatedFiles.isEmpty();
}

// Works on what generateConfigFiles() left in m_generatedFiles, so that has to run first.
QString CComponentConfigInfo::writeConfigFileList()
{
    if (m_generatedFiles.isEmpty())
        return QStringLiteral("");
    m_generatedFiles.removeDuplicates();
    if (m_generatedFiles.size() == 1) {
        FWR_LOG(m_logFile, 0,
                QStringLiteral("the configuraiton file generated is [%1]")
                    .arg(m_generatedFiles.first()));
        return m_generatedFiles.first();
    }

    // The list names the files of this generation only.
    const QString listPath = configFileListPath();
    QString content;
    for (const QString &path : m_generatedFiles)
        content += path.trimmed() + QLatin1Char('\n');
    QString reason;
    if (writeFileInside(m_outputDir, listPath, content.toUtf8(), &reason)) {
        for (const QString &path : m_generatedFiles)
            FWR_LOG(m_logFile, 0,
                    QStringLiteral("the configuraiton file generated [%1] is added to [%2]")
                        .arg(path.trimmed(), listPath));
    } else {
        // The list belongs to the generated files: without it the
        // generation is not complete.
        ++m_failedFiles;
        m_lastError =
            QStringLiteral("Unable to open component configuration file for edit %1.").arg(listPath);
        FWR_LOG(m_logFile, 2, m_lastError);
        FWR_LOG(m_logFile, 2, QStringLiteral("Reason: %1.").arg(reason));
    }
    // The empty text is returned whether or not the list was written; failedFileCount() tells the
    // two apart.
    return QStringLiteral("");
}

bool CComponentConfigInfo::getFileVariableContent(QStringList &files, QString &content) const
{
    if (m_fileVariables.isEmpty())
        return false;
    QStringList paths;
    for (auto it = m_fileVariables.constBegin(); it != m_fileVariables.constEnd(); ++it) {
        for (const QString &line : it.value())
            content += line + QLatin1Char('\n');
        paths.append(it.key());
    }
    // files is replaced, while content was added to. The paths are not part of content, so it does
    // not show where one file ends and the next begins.
    files = paths;
    return true;
}

QList<const CComponentConfigParam *> CComponentConfigInfo::environmentParams() const
{
    // The pointers are those held in m_params, not copies, so the list must not outlive the
    // records there.
    QList<const CComponentConfigParam *> kept;
    for (const CComponentConfigParam *param : m_params) {
        if (param->isFileVariable() || param->isEncrypted())
            FWR_LOG(m_logFile, 0,
                    QStringLiteral("Ignoring %1 as it is a file variable").arg(param->getName()));
        else
            kept.append(param);
    }
    return kept;
}

bool CComponentConfigInfo::getEnvironmentList(EnvironmentList &list) const
{
    list.clear();
    for (const CComponentConfigParam *param : environmentParams()) {
        // Names are not made unique: PORT with 80 and then PORT with 81 gives two entries here,
        // but only 81 in getEnvironmentHash().
        list.append(qMakePair(param->getName(), param->getValue()));
        FWR_LOG(m_logFile, 0,
                QStringLiteral("Added  %1 to envirnonment list").arg(param->getName()));
    }
    return !list.isEmpty();
}

void CComponentConfigInfo::getEnvironmentHash(QHash<QString, QString> &hash) const
{
    hash.clear();
    for (const CComponentConfigParam *param : environmentParams()) {
        hash.insert(param->getName(), param->getValue());
        FWR_LOG(m_logFile, 0,
                QStringLiteral("Added  %1 to envirnonment hash").arg(param->getName()));
    }
}
