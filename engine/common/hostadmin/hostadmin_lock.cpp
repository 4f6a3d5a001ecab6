// The offline lock: waits until no other process holds a lock on the offline
// lock file, takes the lock and lets it go again at once.
#include "engine/global/global.h"

#include "engine/logger/logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

QString CGlobal::g_offlineLockDir = QStringLiteral("/var/dlx");

void CGlobal::waitForOfflineLock()
{
    const QString dir = g_offlineLockDir;
    QDir().mkpath(dir);
    if (!QFileInfo(dir).isDir()) {
        std::printf("%s: %s", QObject::tr("ERROR: Unable to create offline lock directory").toLatin1().constData(),
                    dir.toLatin1().constData());
        std::fflush(stdout);
    }
    const QByteArray path = QFile::encodeName(dir + QStringLiteral("/sc-offline.dat"));
    // A link planted at the path is not followed.
    int fd = -1;
    do {
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        FWR_LOG(g_gLogFilepath, 0, QStringLiteral("ERROR: Unable to open/create offline lock file"));
        return;
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    int rc = -1;
    // A signal that interrupts the wait does not end it.
    do {
        rc = ::fcntl(fd, F_SETLKW, &lock);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        FWR_LOG(g_gLogFilepath, 0,
                QStringLiteral("ERROR: Unable to perform fcntl operation on offline lock file"));
    ::close(fd);
}
