// Real RPM and DEB packages for tests, built with rpmbuild and dpkg-deb.

#ifndef FWR_TESTS_SUPPORT_PACKAGEBUILD_H
#define FWR_TESTS_SUPPORT_PACKAGEBUILD_H

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace fwrtest {

// Files a package carries: path inside the package (no leading "/") and content.
using PackageFiles = QList<QPair<QString, QByteArray>>;

// Many noarch RPMs without files from one rpmbuild run, as subpackages of
// one spec: body i holds the dependency lines of the package named
// <prefix><i> (file <prefix><i>-1-1.noarch.rpm), whose bytes are entry i of
// the result; every entry is empty (and a test failure) when rpmbuild fails.
QList<QByteArray> buildRpms(const QString &root, const QString &prefix,
                            const QList<QByteArray> &bodies);

// An RPM from the head of a spec file (Name, Version, Release and any
// dependency lines) with the given files, built under root; empty (and a test
// failure) when rpmbuild fails.
QByteArray buildRpm(const QString &root, const QString &name, const char *specHead,
                    const PackageFiles &files = {});

// A DEB from the text of its control file with the given files, built under
// root with dpkg-deb's default compression; empty (and a test failure) when
// dpkg-deb fails.
QByteArray buildDeb(const QString &root, const QString &name, const char *control,
                    const PackageFiles &files = {});

// A DEB built with dpkg-deb -Znone (its members stored as they are, so
// that strings reads its files' text) from the text of its control file,
// whose file usr/share/<name>/modalias.txt holds at least `bytes` of
// "modalias(pci:...)" lines, beside the given files, written to `out`;
// false (and a test failure) when dpkg-deb fails.
bool buildModaliasDeb(const QString &root, const QString &name, const char *control,
                      qint64 bytes, const QString &out, const PackageFiles &files = {});

// The xz (with xzOptions, e.g. "-9", "--block-size=8MiB") of a tar that
// holds `entries` (whole tar entries) and then the entry `name` of `size`
// zero bytes, made under dir through a sparse file: cheap whatever the size.
// Empty (and a test failure) when xz fails.
QByteArray xzTarWithZeros(const QString &dir, const QByteArray &entries, const QByteArray &name,
                          qint64 size, const QStringList &xzOptions);

// A DEB of the three members as given: "debian-binary", then the control
// member and the data member under their names (e.g. "control.tar.xz").
QByteArray debOfMembers(const QByteArray &controlName, const QByteArray &control,
                        const QByteArray &dataName, const QByteArray &data);

} // namespace fwrtest

#endif
