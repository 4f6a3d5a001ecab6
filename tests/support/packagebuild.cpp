/*
 * Builds real packages by writing a source tree under the caller's folder and running rpmbuild or
 * dpkg-deb on it, and makes archive pieces with xz or by joining bytes. The package builders name
 * their tree after the package or prefix, so builds under one root stay apart only while those
 * names differ. A tool that exits with an error adds a non-fatal test failure and gives an empty
 * or false result, so the test runs on and has to check what it got.
 */
#include "support/packagebuild.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>

#include <gtest/gtest.h>

#include "support/tarbuild.h"
#include "support/testutil.h"

namespace fwrtest {

// specHead must end with a newline, because the Summary line is appended straight to it.
QByteArray buildRpm(const QString &root, const QString &name, const char *specHead,
                    const PackageFiles &files)
{
    const QString top = root + QStringLiteral("/rpmbuild-") + name;
    const QString spec = top + QStringLiteral("/p.spec");
    const QString source = top + QStringLiteral("/src");
    QByteArray text(specHead);
    text += "Summary: test\nLicense: MIT\nBuildArch: noarch\n%description\ntest\n";
    // Without files the source folder is never written and the copy would fail, so the install
    // section is left out.
    if (!files.isEmpty()) {
        text += "%install\nmkdir -p %{buildroot}\ncp -a '" + source.toUtf8() + "/.' %{buildroot}/\n";
    }
    text += "%files\n";
    for (const auto &file : files) {
        if (!writeFile(source + QLatin1Char('/') + file.first, file.second))
            return QByteArray();
        // The caller's path is relative and the spec needs it absolute; the quotes hold a path
        // with spaces together.
        text += "\"/" + file.first.toUtf8() + "\"\n";
    }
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

QList<QByteArray> buildRpms(const QString &root, const QString &prefix,
                            const QList<QByteArray> &bodies)
{
    const QString top = root + QStringLiteral("/rpmbuild-") + prefix;
    const QString spec = top + QStringLiteral("/set.spec");
    QByteArray text = "Name: " + prefix.toUtf8() + "set\nVersion: 1\nRelease: 1\n"
                      "Summary: test\nLicense: MIT\nBuildArch: noarch\n%description\ntest\n";
    // With prefix "p" and two bodies the main package is pset and the subpackages are p0 and p1;
    // without -n their names would start with "pset-". The main package has no %files section, so
    // rpmbuild writes no package for it.
    for (int i = 0; i < bodies.size(); ++i) {
        const QByteArray name = prefix.toUtf8() + QByteArray::number(i);
        text += "%package -n " + name + "\nSummary: test\n" + bodies.at(i) +
                "\n%description -n " + name + "\ntest\n%files -n " + name + "\n";
    }
    bool built = writeFile(spec, text);
    if (built) {
        const ProcessResult r = runProcess(
            QStringLiteral("rpmbuild"),
            {QStringLiteral("--quiet"), QStringLiteral("--define"), QStringLiteral("_topdir ") + top,
             QStringLiteral("-bb"), spec});
        built = r.exitCode == 0;
        if (!built)
            ADD_FAILURE() << "rpmbuild: " << r.err.toStdString();
    }
    QList<QByteArray> packages;
    // Adds one entry per body even after a failure, so the result can be indexed like bodies.
    // Version and release come from the main package, hence 1-1 in each file name.
    for (int i = 0; i < bodies.size(); ++i)
        packages << (built ? readFile(top + QStringLiteral("/RPMS/noarch/%1%2-1-1.noarch.rpm")
                                                .arg(prefix)
                                                .arg(i))
                           : QByteArray());
    return packages;
}

QByteArray buildDeb(const QString &root, const QString &name, const char *control,
                    const PackageFiles &files)
{
    const QString dir = root + QStringLiteral("/debroot-") + name;
    if (!writeFile(dir + QStringLiteral("/DEBIAN/control"), control))
        return QByteArray();
    for (const auto &file : files) {
        if (!writeFile(dir + QLatin1Char('/') + file.first, file.second))
            return QByteArray();
    }
    // The output lies beside the tree, not inside it, so it cannot become part of the package.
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

bool buildModaliasDeb(const QString &root, const QString &name, const char *control,
                      qint64 bytes, const QString &out, const PackageFiles &files)
{
    const QString dir = root + QStringLiteral("/debroot-") + name;
    const QString data = dir + QStringLiteral("/usr/share/") + name;
    bool written = writeFile(dir + QStringLiteral("/DEBIAN/control"), control) && QDir().mkpath(data);
    for (const auto &file : files)
        written = written && writeFile(dir + QLatin1Char('/') + file.first, file.second);
    if (!written) {
        ADD_FAILURE() << "cannot write the tree of " << name.toStdString();
        return false;
    }
    QFile aliases(data + QStringLiteral("/modalias.txt"));
    if (!aliases.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        ADD_FAILURE() << aliases.errorString().toStdString();
        return false;
    }
    QByteArray chunk;
    // Counts the bytes in the file plus those still in chunk, and stops after the first whole line
    // that reaches the target. A line has 47 bytes, so a target of 100 gives three lines, 141
    // bytes.
    for (quint32 device = 0; aliases.size() + chunk.size() < bytes; ++device) {
        chunk += QStringLiteral("modalias(pci:v00008086d%1sv*sd*bc*sc*i*)\n")
                     .arg(device, 8, 16, QLatin1Char('0'))
                     .toLatin1();
        // Writing out at 1 MiB bounds the memory used, however large the file gets.
        if (chunk.size() >= (1 << 20)) {
            aliases.write(chunk);
            chunk.clear();
        }
    }
    aliases.write(chunk);
    aliases.close();
    const ProcessResult r = runProcess(QStringLiteral("dpkg-deb"),
                                       {QStringLiteral("--root-owner-group"), QStringLiteral("-Znone"),
                                        QStringLiteral("--build"), dir, out});
    // The tree can be huge, so it is removed whether or not dpkg-deb succeeded.
    QDir(dir).removeRecursively();
    if (r.exitCode != 0) {
        ADD_FAILURE() << "dpkg-deb: " << r.err.toStdString();
        return false;
    }
    return true;
}

QByteArray xzTarWithZeros(const QString &dir, const QByteArray &entries, const QByteArray &name,
                          qint64 size, const QStringList &xzOptions)
{
    EXPECT_TRUE(QDir().mkpath(dir));
    const QString path = dir + QStringLiteral("/zeros.tar");
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    TarHeader header;
    header.name = name;
    header.size = size;
    out.write(entries + tarHeader(header));
    // Grows the file by the entry's size rounded up to whole 512-byte tar blocks without writing
    // the zeros: a size of 1000 adds 1024 bytes, a size of 0 adds none.
    EXPECT_TRUE(out.resize(out.size() + (size + 511) / 512 * 512));
    // resize leaves the position right after the header; without this seek the end marker would
    // land at the start of the zeros.
    out.seek(out.size());
    out.write(tarEnd());
    out.close();
    const ProcessResult r = runProcess(QStringLiteral("xz"),
                                       xzOptions + QStringList{QStringLiteral("-c"), path}, {}, dir);
    QFile::remove(path);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return r.exitCode == 0 ? r.out : QByteArray();
}

// The order is fixed by the DEB format: version member, control, data. Nothing here checks that a
// member's name suits its content, so that is up to the caller.
QByteArray debOfMembers(const QByteArray &controlName, const QByteArray &control,
                        const QByteArray &dataName, const QByteArray &data)
{
    return "!<arch>\n" + arMember("debian-binary", "2.0\n") + arMember(controlName, control)
           + arMember(dataName, data);
}

} // namespace fwrtest
