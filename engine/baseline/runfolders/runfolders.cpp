#include "engine/baseline/runfolders/runfolders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <vector>

namespace {

const char kLockName[] = ".lock";
// The name a lock file is made and locked under before it becomes ".lock".
const char kNewLockName[] = ".lock.new";
const char kRandomPart[] = "XXXXXX";
const int kRandomLength = int(sizeof kRandomPart) - 1;
const char kRunTag[] = "_run.";
const char kRemovalTag[] = "_removing.";
// How often a removal goes over the folder when it finds it not yet empty (a
// thread of the run still wrote into it); between passes it waits kRetryUs.
const int kRemovalTries = 5;
const useconds_t kRetryUs = 20000;
// An id longer than this many bytes (encoded) is cut and given a hash of the
// whole, so that the folder's name stays within a file name's limit.
const int kLongestIdBytes = 100;
// Folders nested deeper than this in a run's folder are left (each level
// keeps a descriptor open while its sub-folders are emptied).
const int kDeepestLevel = 200;

struct SOwnFolder
{
    QByteArray place;   // the folder it lies in
    QByteArray name;    // its name there
    dev_t dev = 0;
    ino_t ino = 0;
    int lockFd = -1;      // -1: file locks do not work in the place
    int lockError = 0;    // then the errno of flock there
};

QMutex s_mutex;
bool s_named = false;
bool s_closed = false;
QByteArray s_prefix;          // "<location>_<baseline>_run."
QByteArray s_removalPrefix;   // "<location>_<baseline>_removing."
// By place, as folderIn was given it (cleaned, absolute).
QHash<QString, SOwnFolder> s_folders;
std::atomic<CRunFolders::StepObserver> s_observer{nullptr};
std::atomic<CRunFolders::UnlockedObserver> s_unlockedObserver{nullptr};

void observe(CRunFolders::Step step, const QByteArray &path)
{
    if (const CRunFolders::StepObserver observer = s_observer.load())
        observer(step, path);
}

// The id as a part of a file name: "/", "_" (the separator of the two ids),
// "%", "~" (the mark of a cut id) and control characters as %XX; a very long
// one cut, with a hash of the whole after "~". An id written out never holds
// "_" or "~", so no id's form is the start of another's followed by "_", and
// a cut id's form is none but a cut one's.
QByteArray encodedId(const QString &id)
{
    const QByteArray bytes = id.toUtf8();
    QByteArray out;
    for (const char c : bytes) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '_' || c == '%' || c == '~' || u < 0x20 || u == 0x7f)
            out += '%' + QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
        else
            out += c;
    }
    if (out.size() > kLongestIdBytes)
        out = out.left(kLongestIdBytes - 17) + '~'
              + QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(16);
    return out;
}

QByteArray idsPart(const QString &locationId, const QString &baselineId)
{
    return encodedId(locationId) + '_' + encodedId(baselineId);
}

// What tells one file from another: its file system, inode, and the mount
// it was reached through (a bind mount of a folder of the same file system
// has the same st_dev; its mount id tells it).
struct SFileId
{
    dev_t dev = 0;
    ino_t ino = 0;
    mode_t mode = 0;
    uid_t uid = 0;
    quint64 mount = 0;
    bool hasMount = false;
};

// The entry `name` of the folder open at dirFd, links not followed (the
// file open at dirFd itself with an empty name). False with errno set when
// it cannot be looked at.
bool fileId(int dirFd, const char *name, SFileId *id)
{
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name ? 0 : AT_EMPTY_PATH);
    struct statx stx;
    if (::statx(dirFd, name, flags, STATX_TYPE | STATX_MODE | STATX_INO | STATX_UID | STATX_MNT_ID,
                &stx)
        == 0) {
        id->dev = makedev(stx.stx_dev_major, stx.stx_dev_minor);
        id->ino = stx.stx_ino;
        id->mode = stx.stx_mode;
        id->uid = stx.stx_uid;
        id->hasMount = (stx.stx_mask & STATX_MNT_ID) != 0;
        id->mount = id->hasMount ? stx.stx_mnt_id : 0;
        return true;
    }
    // Without statx (an old kernel, or a filter that refuses it) the mount
    // is told by the file system alone.
    if (errno != ENOSYS && errno != EPERM)
        return false;
    struct stat st;
    if (::fstatat(dirFd, name, &st, flags) != 0)
        return false;
    id->dev = st.st_dev;
    id->ino = st.st_ino;
    id->mode = st.st_mode;
    id->uid = st.st_uid;
    id->hasMount = false;
    return true;
}

bool sameFile(const SFileId &a, const SFileId &b)
{
    return a.dev == b.dev && a.ino == b.ino;
}

bool sameMount(const SFileId &a, const SFileId &b)
{
    return a.dev == b.dev && (!a.hasMount || !b.hasMount || a.mount == b.mount);
}

void closeFd(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// The names in the folder open at fd, read through a descriptor of its own
// opened now, so that every call lists the folder as it is. False when it
// cannot be read.
bool listFolder(int fd, std::vector<QByteArray> *names)
{
    names->clear();
    const int listFd = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return false;
    DIR *dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return false;
    }
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names->emplace_back(entry->d_name);
    }
    const bool read = errno == 0;
    ::closedir(dir);
    return read;
}

// The sub-folder `name` of the folder open at dirFd, which fileId found as
// `seen`, open for reading: only when the entry is still that folder, on
// the removal's mount (root). A folder without full access for its owner
// (packages carry such) gets it first, on the descriptor held, never by
// name. -1 when it is not to be entered.
int openSubFolder(int dirFd, const char *name, const SFileId &seen, const SFileId &root)
{
    const int pathFd = ::openat(dirFd, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (pathFd < 0)
        return -1;
    SFileId opened;
    if (!fileId(pathFd, "", &opened) || !S_ISDIR(opened.mode) || !sameFile(opened, seen)
        || !sameMount(opened, root)) {
        ::close(pathFd);
        return -1;
    }
    const bool fullAccess = (opened.mode & S_IRWXU) == S_IRWXU;
    int fd = ::openat(pathFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES && !fullAccess) {
        // Not even readable: the mode is changed through the descriptor's
        // own entry in /proc (the inode held, not a name that can be
        // swapped), as a descriptor that can be read is not to be had.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(pathFd);
        if (::chmod(self.constData(), (opened.mode & 07777) | S_IRWXU) == 0)
            fd = ::openat(pathFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } else if (fd >= 0 && !fullAccess) {
        ::fchmod(fd, (opened.mode & 07777) | S_IRWXU);
    }
    ::close(pathFd);
    return fd;
}

bool emptyOnce(int fd, const QByteArray &path, const SFileId &root, const char *keep, int level);

// Removes the entry `name` of the folder open at dirFd (path: its path, for
// the observer), a folder with what it holds. True when it is gone.
bool removeEntry(int dirFd, const QByteArray &path, const QByteArray &name, const SFileId &root,
                 int level)
{
    SFileId seen;
    if (!fileId(dirFd, name.constData(), &seen))
        return errno == ENOENT;
    const QByteArray entryPath = path + '/' + name;
    observe(CRunFolders::Step::EntryFound, entryPath);
    if (!S_ISDIR(seen.mode))
        return ::unlinkat(dirFd, name.constData(), 0) == 0 || errno == ENOENT;
    // A mount point is neither entered nor removed.
    if (!sameMount(seen, root) || level >= kDeepestLevel)
        return false;
    const int sub = openSubFolder(dirFd, name.constData(), seen, root);
    if (sub < 0)
        return false;   // no longer that folder: the next pass sees what is there
    const bool empty = emptyOnce(sub, entryPath, root, nullptr, level + 1);
    ::close(sub);
    return empty && (::unlinkat(dirFd, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT);
}

// One pass over the folder open at fd: every entry but `keep` removed,
// sub-folders with what they hold. True when nothing else was left.
bool emptyOnce(int fd, const QByteArray &path, const SFileId &root, const char *keep, int level)
{
    std::vector<QByteArray> names;
    if (!listFolder(fd, &names))
        return false;
    bool empty = true;
    for (const QByteArray &name : names) {
        if (keep && name == keep)
            continue;
        if (!removeEntry(fd, path, name, root, level))
            empty = false;
    }
    return empty;
}

enum class LockFile {
    Locked,        // ".lock" is in the folder, locked on the descriptor
    NotLockable,   // flock failed: the error is its errno; nothing left
    Failed         // it could not be made or put in place: errno
};

// Puts a locked ".lock" into the folder open at folderFd (path: its path,
// for the observer; empty: not observed). The file is made under a name of
// its own and locked, and only a locked file becomes ".lock": no remover
// ever finds a ".lock" of a live run that is not locked, and where flock
// fails the folder keeps no ".lock" at all.
LockFile putLockFile(int folderFd, const QByteArray &path, int *fd, int *error)
{
    *fd = ::openat(folderFd, kNewLockName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   0600);
    if (*fd < 0) {
        *error = errno;
        return LockFile::Failed;
    }
    if (!path.isEmpty())
        observe(CRunFolders::Step::LockFileMade, path);
    int locked = -1;
    while ((locked = ::flock(*fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    LockFile result = LockFile::NotLockable;
    if (locked == 0) {
        if (::renameat(folderFd, kNewLockName, folderFd, kLockName) == 0)
            return LockFile::Locked;
        result = LockFile::Failed;
    }
    *error = errno;
    ::unlinkat(folderFd, kNewLockName, 0);
    ::close(*fd);
    *fd = -1;
    return result;
}

// Marks the folder open at folderFd as this process's again, after its lock
// file went and something was written into it since: a new ".lock", locked
// on lockFd (the old descriptor closed). A folder that had no lock (file
// locks do not work there) stays without one.
void markAgain(int folderFd, int *lockFd)
{
    if (*lockFd < 0)
        return;
    int fd = -1;
    int error = 0;
    if (putLockFile(folderFd, QByteArray(), &fd, &error) != LockFile::Locked)
        return;
    closeFd(*lockFd);
    *lockFd = fd;
}

// Removes the folder `name` of the place open at placeFd, which must still be
// the folder open at folderFd and whose lock this process holds on lockFd:
// everything in it, then its lock file, then the folder; passes until it is
// gone or kRemovalTries passes found it not empty.
bool removeFolder(int placeFd, const QByteArray &placePath, const QByteArray &name, int folderFd,
                  int *lockFd)
{
    SFileId root;
    if (!fileId(folderFd, "", &root))
        return false;
    const QByteArray path = placePath + '/' + name;
    for (int attempt = 0; attempt < kRemovalTries; ++attempt) {
        if (attempt > 0)
            ::usleep(kRetryUs);
        SFileId atPlace;
        if (!fileId(placeFd, name.constData(), &atPlace))
            return errno == ENOENT;
        if (!sameFile(atPlace, root))
            return false;
        if (!emptyOnce(folderFd, path, root, kLockName, 0))
            continue;
        if (::unlinkat(folderFd, kLockName, 0) != 0 && errno != ENOENT)
            continue;
        if (::unlinkat(placeFd, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT)
            return true;
        markAgain(folderFd, lockFd);
    }
    return false;
}

// The regular file ".lock" of the folder open at folderFd, open for an flock
// (never a link, and nothing that opening could block on); -1 when the
// folder has none.
int openLockFile(int folderFd)
{
    SFileId seen;
    if (!fileId(folderFd, kLockName, &seen) || !S_ISREG(seen.mode) || seen.uid != ::geteuid())
        return -1;
    const int fd =
        ::openat(folderFd, kLockName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    SFileId opened;
    if (fd >= 0 && (!fileId(fd, "", &opened) || !sameFile(opened, seen))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

QByteArray randomPart()
{
    static const char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray out;
    for (int i = 0; i < kRandomLength; ++i)
        out += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
    return out;
}

// Renames the folder `name` of the place open at placeFd (the one open at
// folderFd, id `folder`) to a free name of `removalPrefix`, its random part
// first. The new name; empty when it could not be renamed.
QByteArray claimFolder(int placeFd, const QByteArray &name, const SFileId &folder,
                       const QByteArray &removalPrefix)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QByteArray claimed =
            removalPrefix + (attempt == 0 ? name.right(kRandomLength) : randomPart());
        int renamed = ::renameat2(placeFd, name.constData(), placeFd, claimed.constData(),
                                  RENAME_NOREPLACE);
        if (renamed != 0 && errno == EINVAL) {
            // A file system without RENAME_NOREPLACE: the name is tested first.
            SFileId taken;
            if (fileId(placeFd, claimed.constData(), &taken) || errno != ENOENT)
                continue;
            renamed = ::renameat(placeFd, name.constData(), placeFd, claimed.constData());
        }
        if (renamed != 0) {
            if (errno == EEXIST || errno == ENOTEMPTY)
                continue;
            return QByteArray();
        }
        SFileId moved;
        if (fileId(placeFd, claimed.constData(), &moved) && sameFile(moved, folder))
            return claimed;
        // Another folder took the name's place in between: it goes back.
        ::renameat2(placeFd, claimed.constData(), placeFd, name.constData(), RENAME_NOREPLACE);
        return QByteArray();
    }
    return QByteArray();
}

// Makes the run's folder in the place; an empty name when it cannot be
// made. Where flock fails for any reason but a holder (a file system whose
// locks do not work), the folder is made without a ".lock", the form that
// no removal takes: lockFd -1 and lockError its errno.
SOwnFolder makeFolder(const QString &place)
{
    SOwnFolder folder;
    folder.place = QFile::encodeName(place);
    for (int attempt = 0; attempt < 8; ++attempt) {
        QByteArray path = folder.place + '/' + s_prefix + kRandomPart;
        if (!::mkdtemp(path.data()))
            return SOwnFolder();
        observe(CRunFolders::Step::FolderMade, path);
        const int folderFd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat dir;
        if (folderFd < 0 || ::fstat(folderFd, &dir) != 0) {
            // The folder is no longer the one made.
            closeFd(folderFd);
            continue;
        }
        int fd = -1;
        int error = 0;
        const LockFile lock = putLockFile(folderFd, path, &fd, &error);
        ::close(folderFd);
        // A lock file that could not be made there: the folder is no longer
        // the one made.
        if (lock == LockFile::Failed && (error == EEXIST || error == ENOENT))
            continue;
        if (lock == LockFile::Failed || error == EWOULDBLOCK) {
            ::rmdir(path.constData());
            if (lock == LockFile::Failed)
                return SOwnFolder();
            continue;
        }
        struct stat atPath;
        if (::lstat(path.constData(), &atPath) != 0 || atPath.st_dev != dir.st_dev
            || atPath.st_ino != dir.st_ino) {
            closeFd(fd);
            continue;
        }
        folder.name = path.mid(folder.place.size() + 1);
        folder.dev = dir.st_dev;
        folder.ino = dir.st_ino;
        folder.lockFd = fd;
        folder.lockError = lock == LockFile::Locked ? 0 : error;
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
    return QFile::decodeName(idsPart(locationId, baselineId) + kRunTag);
}

QString CRunFolders::idsName(const QString &locationId, const QString &baselineId)
{
    return QFile::decodeName(idsPart(locationId, baselineId));
}

void CRunFolders::setRun(const QString &locationId, const QString &baselineId)
{
    QMutexLocker lock(&s_mutex);
    s_prefix = idsPart(locationId, baselineId) + kRunTag;
    s_removalPrefix = idsPart(locationId, baselineId) + kRemovalTag;
    s_named = true;
}

bool CRunFolders::isNamed()
{
    QMutexLocker lock(&s_mutex);
    return s_named;
}

void CRunFolders::setStepObserver(StepObserver observer)
{
    s_observer.store(observer);
}

void CRunFolders::setUnlockedObserver(UnlockedObserver observer)
{
    s_unlockedObserver.store(observer);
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
    if (it != s_folders.constEnd())
        return QFile::decodeName(it->place + '/' + it->name);
    const SOwnFolder folder = makeFolder(key);
    if (folder.name.isEmpty())
        return QString();
    s_folders.insert(key, folder);
    const QString path = QFile::decodeName(folder.place + '/' + folder.name);
    lock.unlock();
    const UnlockedObserver observer = s_unlockedObserver.load();
    if (folder.lockFd < 0 && observer)
        observer(key, path, folder.lockError);
    return path;
}

QStringList CRunFolders::removeStale(const QString &place, QStringList *kept,
                                     QVector<SUnlockable> *unlockable)
{
    QByteArray prefix;
    QByteArray removalPrefix;
    QList<QByteArray> own;
    const QString key = placeKey(place);
    {
        QMutexLocker lock(&s_mutex);
        if (!s_named || s_closed)
            return QStringList();
        prefix = s_prefix;
        removalPrefix = s_removalPrefix;
        if (s_folders.contains(key))
            own << s_folders.value(key).name;
    }
    QStringList removed;
    const QByteArray placePath = QFile::encodeName(key);
    const int placeFd = ::open(placePath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    SFileId placeId;
    std::vector<QByteArray> names;
    if (placeFd < 0 || !fileId(placeFd, "", &placeId) || !listFolder(placeFd, &names)) {
        closeFd(placeFd);
        return removed;
    }
    const auto shaped = [](const QByteArray &name, const QByteArray &start) {
        return name.size() == start.size() + kRandomLength && name.startsWith(start);
    };
    for (const QByteArray &name : names) {
        const bool claimedBefore = shaped(name, removalPrefix);
        if ((!claimedBefore && !shaped(name, prefix)) || own.contains(name))
            continue;
        SFileId seen;
        if (!fileId(placeFd, name.constData(), &seen) || !S_ISDIR(seen.mode)
            || seen.uid != ::geteuid() || !sameMount(seen, placeId))
            continue;
        const int folderFd =
            ::openat(placeFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        SFileId folder;
        if (folderFd < 0 || !fileId(folderFd, "", &folder) || !sameFile(folder, seen)
            || !sameMount(folder, placeId)) {
            closeFd(folderFd);
            continue;
        }
        int lockFd = openLockFile(folderFd);
        if (lockFd < 0) {
            // A claimed folder whose remover died after its lock file went
            // was empty then; it goes when it still is.
            if (claimedBefore && ::unlinkat(placeFd, name.constData(), AT_REMOVEDIR) == 0)
                removed << QFile::decodeName(placePath + '/' + name);
            ::close(folderFd);
            continue;
        }
        // The lock, then whether the ".lock" in the folder is still the file
        // locked and the folder still at its name: only then is it a dead
        // run's, and nobody else's from here on. A lock that cannot be taken
        // for any reason but a holder (file locks do not work here) tells
        // nothing of its run: the folder stays.
        int taken = -1;
        while ((taken = ::flock(lockFd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (taken != 0 && errno != EWOULDBLOCK && unlockable)
            *unlockable << SUnlockable{QFile::decodeName(placePath + '/' + name), errno};
        SFileId locked;
        SFileId inFolder;
        SFileId atName;
        QByteArray current;
        if (taken == 0 && fileId(lockFd, "", &locked)
            && fileId(folderFd, kLockName, &inFolder) && sameFile(locked, inFolder)
            && fileId(placeFd, name.constData(), &atName) && sameFile(atName, folder))
            current = claimedBefore ? name : claimFolder(placeFd, name, folder, removalPrefix);
        if (!current.isEmpty()) {
            observe(Step::FolderClaimed, placePath + '/' + current);
            if (removeFolder(placeFd, placePath, current, folderFd, &lockFd))
                removed << QFile::decodeName(placePath + '/' + name);
            else if (kept)
                *kept << QFile::decodeName(placePath + '/' + current);
        }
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
    for (SOwnFolder &folder : folders) {
        const int placeFd = ::open(folder.place.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int folderFd = placeFd < 0 ? -1
                                         : ::openat(placeFd, folder.name.constData(),
                                                    O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        bool gone = false;
        if (folderFd >= 0 && ::fstat(folderFd, &st) == 0 && st.st_dev == folder.dev
            && st.st_ino == folder.ino)
            gone = removeFolder(placeFd, folder.place, folder.name, folderFd, &folder.lockFd);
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
