#ifndef FWR_TESTS_SUPPORT_PACKAGEBUILDER_H
#define FWR_TESTS_SUPPORT_PACKAGEBUILDER_H

#include <QByteArray>
#include <QList>
#include <QString>

namespace fwrtest {

// Builds a noarch RPM without files with rpmbuild in workDir from a spec
// head (Name, Version, Release and any Requires/Provides lines); the
// package's bytes, or empty (with a test failure) when it cannot be built.
QByteArray buildRpm(const QString &workDir, const QString &name, const QByteArray &specHead);

// Builds many noarch RPMs without files in one rpmbuild run, as subpackages
// of one spec: each body holds a subpackage's Requires/Provides lines. The
// package of body i is named <prefix><i>-1-1.noarch.rpm; its bytes are
// entry i of the result, empty when the build failed.
QList<QByteArray> buildRpms(const QString &workDir, const QString &prefix,
                            const QList<QByteArray> &bodies);

// Builds a DEB with dpkg-deb from the fields of its control file (Package,
// Version, Depends, Provides ...; Architecture, Maintainer and Description
// are added when missing); empty (with a test failure) on failure.
QByteArray buildDeb(const QString &workDir, const QByteArray &control);

} // namespace fwrtest

#endif
