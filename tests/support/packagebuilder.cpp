/*
 * Builds small packages without files by writing a spec or control file under workDir, running the
 * packaging tool and reading the result back as bytes. Both RPM builders go through runRpmbuild,
 * which reports a failed run as a non-fatal test failure, and then look in RPMS/noarch below their
 * own top folder. The DEB builder reuses one tree and one output file per workDir, so its calls
 * there must not overlap.
 */
#include "support/packagebuilder.h"

#include <QDir>

#include <gtest/gtest.h>

#include "support/testutil.h"

namespace fwrtest {

namespace {

// Runs rpmbuild -bb on a spec in topDir; the built packages' folder.
bool runRpmbuild(const QString &topDir, const QString &spec)
{
    const ProcessResult r = runProcess(
        QStringLiteral("rpmbuild"), {QStringLiteral("--quiet"), QStringLiteral("--define"),
                                     QStringLiteral("_topdir ") + topDir, QStringLiteral("-bb"), spec});
    if (r.exitCode != 0)
        ADD_FAILURE() << "rpmbuild: " << r.err.toStdString();
    return r.exitCode == 0;
}

// The noarch line decides the RPMS/noarch folder and the file suffix that both RPM builders look
// for. Text placed before this tail must end with a newline.
const char kSpecTail[] = "Summary: test\nLicense: MIT\nBuildArch: noarch\n";

} // namespace

QByteArray buildRpm(const QString &workDir, const QString &name, const QByteArray &specHead)
{
    const QString top = workDir + QStringLiteral("/rpmbuild-") + name;
    const QString spec = top + QStringLiteral("/p.spec");
    // The empty %files section is needed: without it rpmbuild succeeds but writes no package.
    if (!writeFile(spec, specHead + kSpecTail + "%description\ntest\n%files\n") ||
        !runRpmbuild(top, spec))
        return QByteArray();
    const QString out = top + QStringLiteral("/RPMS/noarch");
    const QStringList built = QDir(out).entryList({QStringLiteral("*.rpm")});
    return built.isEmpty() ? QByteArray() : readFile(out + QLatin1Char('/') + built.first());
}

QList<QByteArray> buildRpms(const QString &workDir, const QString &prefix,
                            const QList<QByteArray> &bodies)
{
    const QString top = workDir + QStringLiteral("/rpmbuild-") + prefix;
    const QString spec = top + QStringLiteral("/set.spec");
    QByteArray text = "Name: " + prefix.toUtf8() + "set\nVersion: 1\nRelease: 1\n" + kSpecTail +
                      "%description\ntest\n";
    for (int i = 0; i < bodies.size(); ++i) {
        const QByteArray name = prefix.toUtf8() + QByteArray::number(i);
        // The newline after the body lets a body end without one, and an empty body is fine too.
        text += "%package -n " + name + "\nSummary: test\n" + bodies.at(i) +
                "\n%description -n " + name + "\ntest\n%files -n " + name + "\n";
    }
    QList<QByteArray> packages;
    // rpmbuild runs only once the spec is written; if either step fails, each body still gets an
    // entry, an empty one.
    const bool built = writeFile(spec, text) && runRpmbuild(top, spec);
    for (int i = 0; i < bodies.size(); ++i)
        packages << (built ? readFile(top + QStringLiteral("/RPMS/noarch/%1%2-1-1.noarch.rpm")
                                                .arg(prefix)
                                                .arg(i))
                           : QByteArray());
    return packages;
}

QByteArray buildDeb(const QString &workDir, const QByteArray &control)
{
    QByteArray fields = control;
    // Without this newline the first added field would be glued to the caller's last line.
    if (!fields.endsWith('\n'))
        fields += '\n';
    for (const char *field : {"Architecture: all\n", "Maintainer: Test <test@example.invalid>\n",
                              "Description: test\n"}) {
        // Keeps the colon, as in "Architecture:", and looks for it only at the start of a line, so
        // the same word inside another field's value does not count as the field being present.
        const QByteArray name = QByteArray(field).left(QByteArray(field).indexOf(':') + 1);
        if (!fields.startsWith(name) && !fields.contains("\n" + name))
            fields += field;
    }
    const QString dir = QDir(workDir).filePath(QStringLiteral("debroot"));
    // An earlier call may have left its tree here, and whatever it held would be packed again.
    QDir(dir).removeRecursively();
    if (!writeFile(dir + QStringLiteral("/DEBIAN/control"), fields))
        return QByteArray();
    const QString out = workDir + QStringLiteral("/built.deb");
    const ProcessResult r = runProcess(
        QStringLiteral("dpkg-deb"), {QStringLiteral("--root-owner-group"), QStringLiteral("--build"), dir, out});
    if (r.exitCode != 0) {
        ADD_FAILURE() << "dpkg-deb: " << r.err.toStdString();
        return QByteArray();
    }
    return readFile(out);
}

} // namespace fwrtest
