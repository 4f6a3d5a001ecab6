#include "engine/baseline/runfolders/runfolders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

const char kLockName[] = ".lock";
const char kRandomPart[] = "XXXXXX";
// How often a removal is tried when it finds the folder not yet empty (a
// thread of the run still wrote into it); between tries it waits kRetryUs.
const int kRemovalTries = 5;
const useconds_t kRetryUs = 20000;
// An id longer than this many bytes (encoded) is cut and given a hash of the
// whole, so that the folder's name stays within a file name's limit.
const int kLongestIdBytes = 100;

struct SOwnFolder
{
    QByteArray place;   // the folder it lies in
    QByteArray name;    // its name there
    dev_t dev = 0;
    ino_t ino = 0;
    int lockFd = -1;
};

QMutex s_mutex;
bool s_named = false;
bool s_closed = false;
QByteArray s_prefix;
// By place, as folderIn was given it (cleaned, absolute).
QHash<QString, SOwnFolder> s_folders;

// The id as a part of a file name: "/", "%" and control characters as
// %XX; a very long one cut, with a hash of the whole after "~".
QByteArray encodedId(const QString &id)
{
    const QByteArray bytes = id.toUtf8();
    QByteArray out;
    for (const char c : bytes) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '%' || u < 0x20 || u == 0x7f)
            out += '%' + QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
        else
            out += c;
    }
    if (out.size() > kLongestIdBytes)
        out = out.left(kLongestIdBytes - 17) + '~'
              + QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(16);
    return out;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void closeFd(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// Empties the folder open at fd: every entry removed, sub-folders with
// what they hold (the owner gets full access to each first, as packages may
// carry folders without it); links are removed, never followed. True when
// nothing is left.
bool emptyFolderAt(int fd)
{
    const int listFd = ::dup(fd);
    if (listFd < 0)
        return false;
    DIR *dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return false;
    }
    std::vector<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);

    bool empty = true;
    for (const QByteArray &name : names) {
        struct stat st;
        if (::fstatat(fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            empty = empty && errno == ENOENT;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            if ((st.st_mode & S_IRWXU) != S_IRWXU)
                ::fchmodat(fd, name.constData(), (st.st_mode & 07777) | S_IRWXU, 0);
            const int sub =
                ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            struct stat opened;
            const bool same = sub >= 0 && ::fstat(sub, &opened) == 0 && sameFile(st, opened);
            if (same)
                emptyFolderAt(sub);
            closeFd(sub);
            if (!same || ::unlinkat(fd, name.constData(), AT_REMOVEDIR) != 0)
                empty = false;
        } else if (::unlinkat(fd, name.constData(), 0) != 0 && errno != ENOENT) {
            empty = false;
        }
    }
    return empty;
}

// Removes the folder `name` of the place open at placeFd, which must still be
// the folder open at folderFd; a few tries when the run still wrote into it.
bool removeFolder(int placeFd, const QByteArray &name, int folderFd)
{
    for (int attempt = 0; attempt < kRemovalTries; ++attempt) {
        if (attempt > 0)
            ::usleep(kRetryUs);
        struct stat atPlace;
        struct stat opened;
        if (::fstatat(placeFd, name.constData(), &atPlace, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT;
        if (::fstat(folderFd, &opened) != 0 || !sameFile(atPlace, opened))
            return false;
        emptyFolderAt(folderFd);
        if (::unlinkat(placeFd, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT)
            return true;
    }
    return false;
}

// Makes the run's folder in the place; lockFd -1 and an empty name when it
// cannot be made.
SOwnFolder makeFolder(const QString &place)
{
    SOwnFolder folder;
    folder.place = QFile::encodeName(place);
    for (int attempt = 0; attempt < 8; ++attempt) {
        QByteArray path = folder.place + '/' + s_prefix + kRandomPart;
        if (!::mkdtemp(path.data()))
            return SOwnFolder();
        const QByteArray lockPath = path + '/' + kLockName;
        const int fd =
            ::open(lockPath.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            // A removal by another run got to the new folder first (it
            // removes it); anything else leaves no use for it.
            if (errno == EEXIST || errno == ENOENT)
                continue;
            ::rmdir(path.constData());
            return SOwnFolder();
        }
        int locked = -1;
        while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        // Without locks on this file system the folder serves unlocked; no
        // other run can then take its lock, so none removes it either.
        struct stat lockFile;
        struct stat atPath;
        struct stat dir;
        if (locked == 0
            && (::fstat(fd, &lockFile) != 0 || ::lstat(lockPath.constData(), &atPath) != 0
                || !sameFile(lockFile, atPath))) {
            // Removed by another run while its lock was theirs.
            ::close(fd);
            continue;
        }
        if (::lstat(path.constData(), &dir) != 0 || !S_ISDIR(dir.st_mode)) {
            ::close(fd);
            continue;
        }
        folder.name = path.mid(folder.place.size() + 1);
        folder.dev = dir.st_dev;
        folder.ino = dir.st_ino;
        folder.lockFd = fd;
        return folder;
    }
    return SOwnFolder();
}

QString placeKey(const QString &place)
{
    return QDir::cleanPath(QDir(place).absolutePath());
}

} // namespace

QString CRunFolders::namePrefix(const QString &locationId, const QString &baselineId)
{
    return QFile::decodeName(encodedId(locationId) + '_' + encodedId(baselineId) + "_run.");
}

void CRunFolders::setRun(const QString &locationId, const QString &baselineId)
{
    QMutexLocker lock(&s_mutex);
    s_prefix = QFile::encodeName(namePrefix(locationId, baselineId));
    s_named = true;
}

bool CRunFolders::isNamed()
{
    QMutexLocker lock(&s_mutex);
    return s_named;
}

QString CRunFolders::folderIn(const QString &place)
{
    QMutexLocker lock(&s_mutex);
    if (s_closed || place.isEmpty())
        return QString();
    if (!s_named)
        return place;
    const QString key = placeKey(place);
    auto it = s_folders.constFind(key);
    if (it == s_folders.constEnd()) {
        const SOwnFolder folder = makeFolder(key);
        if (folder.name.isEmpty())
            return QString();
        it = s_folders.insert(key, folder);
    }
    return QFile::decodeName(it->place + '/' + it->name);
}

QStringList CRunFolders::removeStale(const QString &place)
{
    QByteArray prefix;
    QList<QByteArray> own;
    const QString key = placeKey(place);
    {
        QMutexLocker lock(&s_mutex);
        if (!s_named || s_closed)
            return QStringList();
        prefix = s_prefix;
        if (s_folders.contains(key))
            own << s_folders.value(key).name;
    }
    QStringList removed;
    const QByteArray placePath = QFile::encodeName(key);
    const int placeFd = ::open(placePath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (placeFd < 0)
        return removed;
    std::vector<QByteArray> candidates;
    const int listFd = ::dup(placeFd);
    DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir)
        closeFd(listFd);
    while (dir) {
        const dirent *entry = ::readdir(dir);
        if (!entry)
            break;
        const QByteArray name(entry->d_name);
        if (name.size() == prefix.size() + int(sizeof kRandomPart) - 1 && name.startsWith(prefix)
            && !own.contains(name))
            candidates.push_back(name);
    }
    if (dir)
        ::closedir(dir);

    for (const QByteArray &name : candidates) {
        const int folderFd =
            ::openat(placeFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        if (folderFd < 0 || ::fstat(folderFd, &st) != 0 || st.st_uid != ::geteuid()) {
            closeFd(folderFd);
            continue;
        }
        // A folder without its lock file is one whose run died before it
        // made it, or one being made right now, whose maker then gives it
        // up: the file made here stands for the lock either way.
        const int lockFd =
            ::openat(folderFd, kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (lockFd >= 0 && ::flock(lockFd, LOCK_EX | LOCK_NB) == 0
            && removeFolder(placeFd, name, folderFd))
            removed << QFile::decodeName(placePath + '/' + name);
        closeFd(lockFd);
        ::close(folderFd);
    }
    ::close(placeFd);
    return removed;
}

bool CRunFolders::removeAll()
{
    QHash<QString, SOwnFolder> folders;
    {
        QMutexLocker lock(&s_mutex);
        s_closed = true;
        folders.swap(s_folders);
    }
    bool all = true;
    for (const SOwnFolder &folder : qAsConst(folders)) {
        const int placeFd = ::open(folder.place.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int folderFd = placeFd < 0 ? -1
                                         : ::openat(placeFd, folder.name.constData(),
                                                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        bool gone = false;
        if (folderFd >= 0 && ::fstat(folderFd, &st) == 0 && st.st_dev == folder.dev
            && st.st_ino == folder.ino)
            gone = removeFolder(placeFd, folder.name, folderFd);
        else
            gone = folderFd < 0 && errno == ENOENT;
        all = all && gone;
        closeFd(folderFd);
        closeFd(placeFd);
        // The lock goes last: until the folder is gone, it is this run's.
        closeFd(folder.lockFd);
    }
    return all;
}
