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

QString debFieldQuery(const QString &quotedPackage, const QString &fields)
{
    // The control member's tar is counted as it streams, up to one byte past
    // the limit; what it holds (files, sparse or not) can be no larger.
    // dpkg-deb's own errors come from the query that follows.
    const qint64 limit = queryFileLimit();
    return QStringLiteral("size=$(%1 --ctrl-tarfile -- %2 2>/dev/null | head -c %3 | wc -c)\n"
                          "if [ \"${size:-0}\" -gt %4 ]; then\n"
                          "  echo \"the control member holds more than %4 bytes\" >&2\n"
                          "  exit %5\n"
                          "fi\n"
                          "LC_ALL=C %1 -f -- %2 %6")
        .arg(dpkgDeb(), quotedPackage, QString::number(limit + 1), QString::number(limit),
             QString::number(kControlMemberTooLarge), fields);
}

QString controlLimitMessage(const QString &package)
{
    return QStringLiteral("The fields of package %1 are not read: its control member holds more "
                          "than %2 bytes, the limit of a package query.")
        .arg(package, QString::number(queryFileLimit()));
}

bool passedControlLimit(int exitCode, const QByteArray &errorOutput)
{
    return exitCode == kControlMemberTooLarge
           || (exitCode != 0 && errorOutput.contains("Cannot write: File too large"));
}

bool removeToolFolder(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    if (info.isDir() && !info.isSymLink()) {
        QFile::setPermissions(path, QFile::permissions(path) | owner);
        QDirIterator it(path, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString dir = it.next();
            if (!QFileInfo(dir).isSymLink())
                QFile::setPermissions(dir, QFile::permissions(dir) | owner);
        }
    }
    return QDir(path).removeRecursively();
}

} // namespace packagetool
