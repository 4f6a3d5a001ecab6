#include "support/packagebuild.h"

#include <QDir>
#include <QStringList>

#include <gtest/gtest.h>

#include "support/testutil.h"

namespace fwrtest {

QByteArray buildRpm(const QString &root, const QString &name, const char *specHead)
{
    const QString top = root + QStringLiteral("/rpmbuild-") + name;
    const QString spec = top + QStringLiteral("/p.spec");
    QByteArray text(specHead);
    text += "Summary: test\nLicense: MIT\nBuildArch: noarch\n%description\ntest\n%files\n";
    if (!writeFile(spec, text))
        return QByteArray();
    const ProcessResult r = runProcess(
        QStringLiteral("rpmbuild"),
        {QStringLiteral("--quiet"), QStringLiteral("--define"), QStringLiteral("_topdir ") + top,
         QStringLiteral("-bb"), spec});
    if (r.exitCode != 0) {
        ADD_FAILURE() << "rpmbuild: " << r.err.toStdString();
        return QByteArray();
    }
    const QStringList built =
        QDir(top + QStringLiteral("/RPMS/noarch")).entryList({QStringLiteral("*.rpm")});
    return built.isEmpty() ? QByteArray()
                           : readFile(top + QStringLiteral("/RPMS/noarch/") + built.first());
}

QByteArray buildDeb(const QString &root, const QString &name, const char *control)
{
    const QString dir = root + QStringLiteral("/debroot-") + name;
    if (!writeFile(dir + QStringLiteral("/DEBIAN/control"), control))
        return QByteArray();
    const QString out = root + QStringLiteral("/") + name + QStringLiteral("-built.deb");
    const ProcessResult r =
        runProcess(QStringLiteral("dpkg-deb"),
                   {QStringLiteral("--root-owner-group"), QStringLiteral("--build"), dir, out});
    if (r.exitCode != 0) {
        ADD_FAILURE() << "dpkg-deb: " << r.err.toStdString();
        return QByteArray();
    }
    return readFile(out);
}

} // namespace fwrtest
