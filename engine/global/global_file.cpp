// Files, directories and path names.
#include "engine/global/global.h"

#include "engine/logger/logger.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QTextStream>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

// True when path lies strictly below root (both absolute and clean).
bool isBelow(const QString &path, const QString &root)
{
    // The root "/" already ends in a slash, so adding one would look for "//". For other roots the
    // added slash keeps "/tmp/ab" from counting as below "/tmp/a". A path equal to the root is not
    // below it.
    if (root == QLatin1String("/"))
        return path.length() > 1 && path.startsWith(root);
    return path.startsWith(root + QLatin1Char('/'));
}

// Depth-first walk below dir; the first file whose trimmed name starts with
// prefix and ends with suffix (any case) gives its path.
QString findFile(const QString &dirPath, const QString &prefix, const QString &suffix)
{
    QString dir = dirPath;
    // One trailing slash is dropped, so "/a/b/" and "/a/b" start the same walk.
    if (dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    const QFileInfo rootInfo(dir);
    const QString root = rootInfo.absoluteFilePath();
    // Links are followed only when their target stays inside the searched
    // tree, so that a package cannot point the reader at the host's files.
    const QString canonicalRoot = rootInfo.canonicalFilePath();

    // Each directory is listed on its own and a sub-directory is walked as
    // soon as it is met, so the order is depth-first.
    struct Walker {
        // The members are references to findFile's arguments and local variable, so a Walker must
        // not outlive that call. The struct lets walk call itself without passing the search terms
        // along.
        const QString &prefix;
        const QString &suffix;
        const QString &canonicalRoot;
        QString walk(const QString &path)
        {
            // Leaving out "." and ".." is essential here, since walking into either would never
            // end.
            QDirIterator entries(path, QDir::Files | QDir::Hidden | QDir::AllDirs
                                           | QDir::NoDotAndDotDot);
            while (entries.hasNext()) {
                entries.next();
                const QFileInfo info = entries.fileInfo();
                if (info.isSymLink()) {
                    if (info.isDir())
                        continue;            // never descend through a link
                    // The canonical path has every link resolved and is empty for a dangling link,
                    // which is therefore skipped. A link to a file inside the tree goes on to the
                    // name test like an ordinary file.
                    const QString target = info.canonicalFilePath();
                    if (target.isEmpty() || canonicalRoot.isEmpty()
                        || !isBelow(target, canonicalRoot))
                        continue;            // a link out of the tree is no match
                }
                if (info.isDir()) {
                    // The first match in a sub-directory ends the whole search. An empty result
                    // only means that this branch had none, so the next entry is tried.
                    const QString found = walk(info.absoluteFilePath());
                    if (!found.isEmpty())
                        return found;
                    continue;
                }
                // Pipes, sockets and devices are passed over, so a caller never gets one to read.
                if (!info.isFile())
                    continue;
                // Names compare without their surrounding blanks, but the
                // path returned is the entry's own: the trimmed name may be
                // another entry (a link out of the tree) that was never
                // checked.
                const QString name = info.fileName().trimmed();
                // An empty prefix or suffix matches any name. The two tests are independent and
                // may overlap: "a.b" matches prefix "a.b" with suffix ".b".
                if (name.startsWith(prefix, Qt::CaseInsensitive)
                    && name.endsWith(suffix, Qt::CaseInsensitive))
                    return info.absoluteFilePath();
            }
            return QString();
        }
    };
    // The values bind to the members in the order of their declaration, so both orders must change
    // together.
    Walker walker{prefix, suffix, canonicalRoot};
    return walker.walk(root);
}

} // namespace

// Returns an absolute path, or an empty string when nothing matches. With several matches the
// directory listing order decides, as the walk does not sort.
QString CGlobal::findFileByPrefixAndSuffix(const QString &dir, const QString &prefix,
                                           const QString &suffix)
{
    return findFile(dir, prefix, suffix);
}

QString CGlobal::findFileByPrefix(const QString &dir, const QString &prefix)
{
    // The empty suffix matches every name, which leaves the prefix as the only condition.
    return findFile(dir, prefix, QString());
}

void CGlobal::removeComponentExtractDir(const QString &fileName, const QString &name,
                                        const QString &baseDir)
{
    static const char *const kExtensions[] = {".fpexe", ".zip", ".exe",
                                              ".rpm",   ".fwpkg", ".deb"};
    // Only a file name with one of these extensions leads to a removal; for any other name the
    // method returns without a log entry.
    bool known = false;
    for (const char *ext : kExtensions)
        known = known || fileName.endsWith(QLatin1String(ext), Qt::CaseInsensitive);
    if (!known)
        return;

    // cleanPath resolves ".." in the text without looking at the disk. With base "/w" and name
    // "../x" the target becomes "/x", which the next test refuses.
    const QString base = QDir::cleanPath(QDir(baseDir).absolutePath());
    const QString target = QDir::cleanPath(base + QLatin1Char('/') + name);
    // An empty name, or ".", would make the target the base itself, and the whole base would be
    // deleted.
    if (name.isEmpty() || !isBelow(target, base)) {
        FWR_LOG(CGlobal::g_gLogFilepath, 2,
                QStringLiteral("Refused to remove %1: it is not below %2").arg(target, base));
        return;
    }
    // Every folder from the base down to the target must be a real folder:
    // a link on the way ("viaLink/dir") would lead the removal out of the
    // base.
    const QStringList steps = target.mid(base.length() + 1).split(QLatin1Char('/'));
    // For base "/w" and target "/w/a/b" the steps are "a" and "b", and path becomes "/w/a" and
    // then "/w/a/b".
    QString path = base;
    for (const QString &step : steps) {
        path += QLatin1Char('/') + step;
        struct stat st;
        // lstat describes the link itself; stat would follow it and report the folder behind it.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return; // nothing to remove
        if (S_ISLNK(st.st_mode)) {
            FWR_LOG(CGlobal::g_gLogFilepath, 2,
                    QStringLiteral("Refused to remove %1: %2 is a symbolic link").arg(target, path));
            return;
        }
        // A step that is not a folder ends the call quietly, so a plain file at the target is not
        // deleted here.
        if (!S_ISDIR(st.st_mode))
            return;
    }
    removeDirRecursively(QDir(target));
}

// Returns false at the first failure; what was removed before that stays removed. A directory that
// does not exist also gives false, because the final rmdir fails.
bool CGlobal::removeDirRecursively(const QDir &dir)
{
    const QString path = dir.absolutePath();
    // A fresh listing: name filters the caller set on dir must not hide entries.
    const QDir listing(path);
    // A link to a directory is removed as a link; its target stays.
    if (QFileInfo(path).isSymLink())
        return QFile::remove(path);

    // Hidden and System bring in dot files, dangling links and special files. Any of them left
    // behind would make the rmdir at the end fail.
    const QFileInfoList files = listing.entryInfoList(QDir::Files | QDir::Hidden | QDir::System
                                                  | QDir::NoDotAndDotDot);
    for (const QFileInfo &info : files) {
        if (!QFile::remove(info.absoluteFilePath()))
            return false;
    }
    const QFileInfoList dirs =
        listing.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &info : dirs) {
        // A link to a folder is listed among the directories. It must be unlinked here, since
        // rmdir does not work on a link.
        if (info.isSymLink()) {
            if (!QFile::remove(info.absoluteFilePath()))
                return false;
            continue;
        }
        if (!removeDirRecursively(QDir(info.absoluteFilePath())))
            return false;
    }
    // rmdir accepts only an empty directory, so it has to come after the files and the
    // sub-directories.
    return QDir().rmdir(path);
}

namespace {
// A name that cannot be examined, such as a missing one, counts as no link. That lets
// copyDirectory go on and create a target that is not there yet.
bool isLink(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}
// True when anything, a dangling link included, has this name.
bool entryExists(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}
} // namespace

// Merges source into target: files already in the target are kept and missing ones are added.
// There is no result; failures show only in the log, and the rest of the copy goes on.
void CGlobal::copyDirectory(const QString &source, const QString &target)
{
    // Links are never followed on either side: a linked target folder would
    // take the copy out of the target tree, a linked source file would copy
    // what it points at (outside the tree, perhaps), and a linked source
    // folder could lead back up the tree without end. Each is skipped with
    // a log entry.
    if (isLink(target)) {
        FWR_LOG(CGlobal::g_gLogFilepath, 1,
                QStringLiteral("Not copying into %1: it is a symbolic link").arg(target));
        return;
    }
    QDir targetDir(target);
    // mkpath also creates missing parent folders. A failure gives up this folder and all below it,
    // but the caller's loop continues with its siblings.
    if (!targetDir.exists() && !QDir().mkpath(target)) {
        FWR_LOG(CGlobal::g_gLogFilepath, 2, QStringLiteral("Failed to create folder %1").arg(target));
        return;
    }
    const QDir sourceDir(source);
    // Without QDir::Hidden dot files are not listed and so not copied; the same holds for the
    // folders further down.
    const QFileInfoList files = sourceDir.entryInfoList(QDir::Files);
    for (const QFileInfo &info : files) {
        const QString from = source + QLatin1Char('/') + info.fileName();
        const QString to = target + QLatin1Char('/') + info.fileName();
        if (info.isSymLink()) {
            FWR_LOG(CGlobal::g_gLogFilepath, 1,
                    QStringLiteral("Not copying %1: it is a symbolic link").arg(from));
            continue;
        }
        // An existing entry wins over the source file. entryExists uses lstat, so a dangling link
        // in the target also blocks the copy, where a test that follows links would miss it.
        if (!info.isFile() || entryExists(to))
            continue;
        if (!QFile::copy(from, to))
            FWR_LOG(CGlobal::g_gLogFilepath, 2,
                    QStringLiteral("Failed to copy from %1 to %2").arg(from, to));
    }
    const QFileInfoList dirs = sourceDir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo &info : dirs) {
        const QString from = source + QLatin1Char('/') + info.fileName();
        if (info.isSymLink()) {
            FWR_LOG(CGlobal::g_gLogFilepath, 1,
                    QStringLiteral("Not copying %1: it is a symbolic link").arg(from));
            continue;
        }
        // The recursive call creates the target folder before it looks for files, so empty folders
        // are copied too.
        copyDirectory(from, target + QLatin1Char('/') + info.fileName());
    }
}

// Only files directly in dir are removed; sub-directories are not entered. An empty filter list
// matches every file.
void CGlobal::removeFilesInDirectory(const QString &dir, const QStringList &nameFilters)
{
    QDir directory(dir);
    if (!directory.exists()) {
        FWR_LOG(CGlobal::g_gLogFilepath, 2, QStringLiteral("Directory %1 does not exists").arg(dir));
        return;
    }
    const QStringList files = directory.entryList(nameFilters, QDir::Files);
    for (const QString &name : files) {
        const QString path = dir + QLatin1Char('/') + name;
        // A file that vanished after the listing is skipped without an error. exists follows links
        // and is false for a dangling one, so the second test is needed to get such links removed.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            continue;
        if (QFile::remove(path))
            FWR_LOG(CGlobal::g_gLogFilepath, 0, QStringLiteral("File %1 removed successfully").arg(path));
        else
            FWR_LOG(CGlobal::g_gLogFilepath, 2, QStringLiteral("Failed to remove file %1").arg(path));
    }
}

// The result depends on the mode: with emptinessTest it is true when nothing is found, otherwise
// it is true when at least one file matches nameFilters.
bool CGlobal::checkDirectoryContents(QDir &dir, const QStringList &nameFilters,
                                     bool emptinessTest)
{
    if (emptinessTest)
        return dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                             | QDir::NoDotAndDotDot)
            .isEmpty();
    // dir is the caller's object, so this filter and the name filters stay set on it after the
    // call.
    dir.setFilter(QDir::Files);
    dir.setNameFilters(nameFilters);
    return !dir.entryList().isEmpty();
}

// Adds to total without resetting it, which lets the recursive calls share one sum. The caller
// must give it a starting value.
void CGlobal::getDirectorySize(const QString &dir, QStringList nameFilters, qint64 &total)
{
    QDir directory(dir);
    if (!directory.exists()) {
        FWR_LOG(CGlobal::g_gLogFilepath, 3,
                QStringLiteral("The directory ") + dir + QStringLiteral(" doesn't exists."));
        return;
    }
    // The name filters apply to folders as well as files, but only at this level.
    const QFileInfoList entries =
        directory.entryInfoList(nameFilters, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    // Cleared so that everything inside a matching folder counts. With the filter "cp*", all of
    // folder "cp1" is added, while folder "other" is not entered. The list is a copy, so the
    // caller's filters stay as they were.
    nameFilters.clear();
    for (const QFileInfo &info : entries) {
        // A folder adds the size of its own entry here, before its contents are added by the
        // recursive call.
        total += info.size();
        // A linked directory counts by its own size; following it could loop.
        if (info.isDir() && !info.isSymLink())
            getDirectorySize(dir + QLatin1Char('/') + info.fileName(), nameFilters, total);
    }
}

// Stops at the first path that cannot be created and leaves the earlier ones in place. An empty
// list counts as success.
bool CGlobal::createPaths(const QStringList &dirs, const QString &logFile)
{
    for (const QString &path : dirs) {
        if (QDir(path).exists())
            continue;
        if (!QDir().mkpath(path)) {
            FWR_LOG(logFile, 2, QStringLiteral("Failed to create the %1 path").arg(path));
            return false;
        }
    }
    return true;
}

// Creating a real folder tests permissions and a read-only mount in one go. dir must already
// exist, since mkdir makes no parents.
bool CGlobal::isDirectoryWritable(const QString &dir)
{
    const QString probe = QDir(dir + QStringLiteral("/_temp")).absolutePath();
    if (!QDir().mkdir(probe))
        return false;
    QDir().rmdir(probe);
    return true;
}

// Returns an empty string when a file could be created, written, flushed, closed and removed in
// dir; otherwise the text of the first failure.
QString CGlobal::directoryWriteProblem(const QString &dir)
{
    QByteArray probe =
        QFile::encodeName(QDir(dir).absoluteFilePath(QStringLiteral(".write-probe-XXXXXX")));
    // mkostemp replaces the six X characters inside the buffer, so probe then holds the real file
    // name, which unlink needs below. O_CLOEXEC keeps the descriptor out of programs started
    // meanwhile.
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0)
        return qt_error_string(errno);
    // Creating an empty file can succeed on a full disk, so real bytes are written. fsync then
    // brings out errors that the system would otherwise report later or not at all.
    const QByteArray block(kWriteProbeBytes, '\0');
    QString problem = writeWhole(fd, block.constData(), block.size());
    if (problem.isEmpty() && ::fsync(fd) != 0)
        problem = writeErrorText(errno);
    // The call stands first in the condition so that it runs even after an earlier problem; unlink
    // below is arranged the same way. Otherwise the descriptor or the probe file would be left
    // behind.
    if (::close(fd) != 0 && problem.isEmpty())
        problem = writeErrorText(errno);
    if (::unlink(probe.constData()) != 0 && problem.isEmpty())
        problem = qt_error_string(errno);
    return problem;
}

bool CGlobal::getFreeDiskSpace(const QString &path, qint64 &freeBytes)
{
    // sed takes the second line, just after the header, and awk its fourth column, the available
    // blocks. The "--" keeps a path that starts with a dash from being read as an option.
    const QString command = QStringLiteral("df -P -- ") + shellQuote(path)
                            + QStringLiteral(" | sed -n 2p | awk '{print $4}'");
    QByteArray output;
    if (!execCommandWithTimeout(command, output, QString(), 100000, QString()))
        return false;
    bool ok = false;
    const qint64 blocks = output.toLongLong(&ok, 10);
    if (!ok) {
        // A result that is not a number sets freeBytes to 0, whereas a failed command above leaves
        // it untouched. Callers should use the value only when the method returns true.
        freeBytes = 0;
        FWR_LOG(CGlobal::g_gLogFilepath, 2,
                QStringLiteral("Error: %1.")
                    .arg(QStringLiteral("Unable to convert Free Disk space: %1")
                             .arg(QString::fromUtf8(output))));
        return false;
    }
    // The count is in blocks of 1024 bytes: 2048 blocks give 2097152 bytes.
    freeBytes = blocks * 1024;
    return true;
}

// For "/a/b" the result is "/a/b/prerequisite" if that folder exists, otherwise "/a/prerequisite".
// The second path is not checked, so the caller must be ready for it to be missing.
QString CGlobal::getPrerequisiteLocation(const QString &bundleLocation)
{
    const QDir location(bundleLocation);
    const QString candidate = location.absolutePath() + QStringLiteral("/prerequisite");
    if (QDir(candidate).exists()) {
        FWR_LOG(CGlobal::g_gLogFilepath, 0,
                QStringLiteral("Prerequisite location exists for the additional bundle location %1")
                    .arg(bundleLocation));
        return candidate;
    }
    QDir parent(location.absolutePath());
    // If there is no parent to move to, the path inside the bundle location is returned although
    // it does not exist.
    if (parent.cdUp())
        return parent.absolutePath() + QStringLiteral("/prerequisite");
    return candidate;
}

bool CGlobal::hasPackagesDirEntry(const QString &location)
{
    // A missing "system" folder gives an empty listing and so the answer false.
    const QString systemDir = location + QStringLiteral("/system");
    const QFileInfoList files = QDir(systemDir).entryInfoList(
        QStringList() << QStringLiteral("VFP*") << QStringLiteral("HTC*")
                      << QStringLiteral("*.info"),
        QDir::Files);
    for (const QFileInfo &info : files) {
        QFile file(info.absoluteFilePath());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            FWR_LOG(CGlobal::g_gLogFilepath, 2, QStringLiteral("Error in opening system file."));
            // An unreadable file does not settle the answer, because another one may still hold
            // the entry.
            continue;
        }
        QTextStream in(&file);
        while (!in.atEnd()) {
            // The text may stand anywhere in a line but must be in capitals. The first hit ends
            // the search over all files.
            if (in.readLine().contains(QLatin1String("PACKAGESDIR")))
                return true;
        }
    }
    return false;
}

// Returns the raw digest bytes, not hex text. An empty array means the file could not be opened or
// read; an empty file still has a digest, so the two cases differ.
QByteArray CGlobal::getFileChecksum(const QString &filePath,
                                    QCryptographicHash::Algorithm algorithm)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(algorithm);
    if (!hash.addData(&file))
        return QByteArray();
    return hash.result();
}

QString CGlobal::writeWhole(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        // write may take fewer bytes than asked. With 10 bytes to go and a result of 4, the next
        // round starts 4 bytes further on with 6 left.
        const ssize_t n = ::write(fd, data, size_t(size));
        // A signal that arrives before anything is written is no failure, so the same bytes are
        // tried again.
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 counts as an I/O error, since trying again without progress could loop for
        // ever. errno is not set in that case, hence EIO.
        if (n <= 0)
            return writeErrorText(n < 0 ? errno : EIO);
        data += n;
        size -= n;
    }
    return QString();
}

bool CGlobal::appendTextToFile(const QString &text, const QString &filePath)
{
    QByteArray bytes = text.toUtf8();
    // The text ends at its first NUL character: "ab", NUL, "cd" appends just "ab".
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return appendToOwnFile(filePath, bytes).isEmpty();
}

QString CGlobal::appendToOwnFile(const QString &filePath, const QByteArray &bytes)
{
    // O_APPEND places each write at the current end of the file, even if another process has added
    // to it. O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link. A
    // new file gets mode 0666 less the umask.
    const int fd = ::open(QFile::encodeName(filePath).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return qt_error_string(errno);
    QString problem = writeWhole(fd, bytes.constData(), bytes.size());
    if (::close(fd) != 0 && problem.isEmpty())
        problem = writeErrorText(errno);
    return problem;
}

// The file is good for one read: it is deleted afterwards, whether or not the key was found or the
// file could be opened. A caller that needs several values cannot get them by repeated calls.
QString CGlobal::readValueFromKeyFile(const QString &filePath, const QString &key)
{
    QString result;
    QFile file(filePath);
    if (!file.exists())
        return result;
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&file);
        while (!in.atEnd()) {
            const QStringList pieces =
                in.readLine().split(QLatin1Char('='), Qt::SkipEmptyParts);
            // Empty pieces are dropped, so "KEY==v" gives "v", and only the piece after the key is
            // returned. Blanks are kept: "KEY =v" does not match "KEY".
            if (pieces.size() >= 2 && pieces.at(0).compare(key, Qt::CaseInsensitive) == 0) {
                result = pieces.at(1);
                break;
            }
        }
        file.close();
    }
    file.remove();
    return result;
}

QString CGlobal::findFirstWordOfLine(const QString &filePath, const QString &key,
                                     const QString &logFile)
{
    QString result;
    // An empty key would match the first line of any file, so it is turned away here.
    if (filePath.isEmpty() || key.isEmpty())
        return result;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        FWR_LOG(logFile, 2, QStringLiteral("Failed to open the %1 file.").arg(filePath));
        return result;
    }
    QTextStream in(&file);
    while (!in.atEnd()) {
        // simplified trims the line and turns each run of blanks into one space, so the first
        // section is a real word. With key "1.2" the line "  abc   1.2" gives "abc".
        const QString line = in.readLine().simplified();
        if (line.contains(key, Qt::CaseInsensitive)) {
            result = line.section(QLatin1Char(' '), 0, 0);
            break;
        }
    }
    return result;
}

// Decodes the whole file as UTF-8 first and falls back to Shift-JIS. An empty string can mean an
// empty file, one that did not open or a missing UTF-8 codec.
QString CGlobal::readLogFileText(const QString &filePath)
{
    QString result;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return result;
    const QByteArray bytes = file.readAll();
    FWR_LOG(CGlobal::g_gLogFilepath, 3, QStringLiteral("Reading %1 as a QByteArray...").arg(filePath));
    FWR_LOG(CGlobal::g_gLogFilepath, 3, QStringLiteral("Creating state to track conversion to unicode..."));
    // The state counts the bytes that did not decode; that count is what triggers the second
    // attempt.
    QTextCodec::ConverterState state;
    QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    if (!utf8) {
        FWR_LOG(CGlobal::g_gLogFilepath, 2,
                QStringLiteral("Error: No valid UTF-8 character encoding is available."));
        return result;
    }
    FWR_LOG(CGlobal::g_gLogFilepath, 3, QStringLiteral("Setting QTextCodec to UTF-8..."));
    result = utf8->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars > 0) {
        FWR_LOG(CGlobal::g_gLogFilepath, 3,
                QStringLiteral("Error: %1 Invalid characters in component logs, testing for Shift-JIS.")
                    .arg(state.invalidChars));
        FWR_LOG(CGlobal::g_gLogFilepath, 3, QStringLiteral("Setting QTextCodec to SHIFT-JIS..."));
        QTextCodec *sjis = QTextCodec::codecForName("Shift-JIS");
        FWR_LOG(CGlobal::g_gLogFilepath, 3, QStringLiteral("Attempting to convert to unicode..."));
        // The second pass decodes all bytes again and replaces the first result. Without that
        // codec the UTF-8 text stays, with replacement characters where decoding failed.
        if (sjis)
            result = sjis->toUnicode(bytes);
    }
    return result;
}

// True means that no such file is left, so a file that never existed counts as success. An empty
// path gives false.
bool CGlobal::removeFileIfExists(QString &filePath)
{
    if (filePath.isEmpty())
        return false;
    // This strips the quotes from the caller's own string, which stays unquoted after the call.
    unquoteIfContainsSpace(filePath);
    if (QFile::exists(filePath))
        return QFile::remove(filePath);
    return true;
}

// Names ending in .exe, .fpexe or .zip must also start with "cp"; the three package extensions are
// enough by themselves. "cp01.exe" and "tool.rpm" match, "setup.exe" does not.
bool CGlobal::isComponentFileName(const QString &fileName)
{
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
    if (fileName.startsWith(QLatin1String("cp"), cs)
        && (fileName.endsWith(QLatin1String(".exe"), cs)
            || fileName.endsWith(QLatin1String(".fpexe"), cs)
            || fileName.endsWith(QLatin1String(".zip"), cs)))
        return true;
    return fileName.endsWith(QLatin1String(".rpm"), cs)
           || fileName.endsWith(QLatin1String(".fwpkg"), cs)
           || fileName.endsWith(QLatin1String(".deb"), cs);
}

// Compares the text alone, without case and without either kind of slash, so "C:\a\b" equals
// "c:/a/b/". The disk is not consulted and links are not resolved.
bool CGlobal::isSamePath(const QString &a, const QString &b)
{
    QString left = a;
    QString right = b;
    left.remove(QLatin1Char('\\')).remove(QLatin1Char('/'));
    right.remove(QLatin1Char('\\')).remove(QLatin1Char('/'));
    return left.compare(right, Qt::CaseInsensitive) == 0;
}

// A path without a slash comes back whole, and one that ends in a slash gives an empty name.
QString CGlobal::getFileName(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

// Only the last extension goes: "a.tar.gz" becomes "a.tar". A name without a dot is returned
// unchanged.
QString CGlobal::removeExtension(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

// "/x/cp1.2.exe" first becomes "/x/cp1.2" and then "cp1.2".
QString CGlobal::getFileBaseName(const QString &path)
{
    return getFileName(removeExtension(path));
}

// Changes the caller's string and also returns it. Quotes already there are not noticed, so a
// second call on the same text adds another pair.
QString CGlobal::quoteIfContainsSpace(QString &text)
{
    if (text.contains(QLatin1Char(' ')))
        text = QLatin1Char('"') + text + QLatin1Char('"');
    return text;
}

// The reverse of quoteIfContainsSpace, again changing the caller's string. Quotes around text
// without a space are left alone, as that method would not have added them.
QString CGlobal::unquoteIfContainsSpace(QString &text)
{
    if (text.contains(QLatin1Char(' ')) && text.length() >= 2
        && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        text = text.mid(1, text.length() - 2);
    return text;
}
