/*
 * Supplies the shared limits, command prefix and error texts for package tool runs, and clears
 * away the folders those tools leave. Both messages quote the same limit that queryFileLimit
 * gives, so text and limit cannot drift apart.
 */
#include "engine/baseline/rpmTool/packagetoolcommand.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "common/hintent/hintent.h"

namespace packagetool {

qint64 queryFileLimit()
{
    return CHIntent::xmlInputLimit();
}

QString dpkgDebThreadsVariable()
{
    return QStringLiteral("DPKG_DEB_THREADS_MAX=%1").arg(kDecompressionThreads);
}

QString dpkgDeb()
{
    return dpkgDebThreadsVariable() + QStringLiteral(" dpkg-deb");
}

QString controlLimitMessage(const QString &package)
{
    return QStringLiteral("The fields of package %1 are not read: its control member holds more "
                          "than %2 bytes, the limit of a package query.")
        .arg(package, QString::number(queryFileLimit()));
}

QString outputLimitMessage(const QString &package)
{
    return QStringLiteral("The capabilities of package %1 are not read: its package tools print "
                          "more than %2 bytes, the limit of a package query.")
        .arg(package, QString::number(queryFileLimit()));
}

bool removeToolFolder(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    if (info.isDir() && !info.isSymLink()) {
        // Deleting an entry needs write and search permission on the folder holding it, not on the
        // entry, so only folders are changed. The top one comes first because it must be readable
        // to be listed.
        QFile::setPermissions(path, QFile::permissions(path) | owner);
        QDirIterator it(path, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString dir = it.next();
            // Setting permissions through a link would change its target, which may lie outside
            // this folder.
            if (!QFileInfo(dir).isSymLink())
                QFile::setPermissions(dir, QFile::permissions(dir) | owner);
        }
    }
    return QDir(path).removeRecursively();
}

} // namespace packagetool
