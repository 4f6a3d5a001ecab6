// Real RPM and DEB packages for tests, built with rpmbuild and dpkg-deb.

#ifndef FWR_TESTS_SUPPORT_PACKAGEBUILD_H
#define FWR_TESTS_SUPPORT_PACKAGEBUILD_H

#include <QByteArray>
#include <QList>
#include <QString>

namespace fwrtest {

// An RPM without files from the head of a spec file (Name, Version, Release
// and any dependency lines), built under root; empty (and a test failure) when
// rpmbuild fails.
QByteArray buildRpm(const QString &root, const QString &name, const char *specHead);

// Many noarch RPMs without files from one rpmbuild run, as subpackages of
// one spec: body i holds the dependency lines of the package named
// <prefix><i> (file <prefix><i>-1-1.noarch.rpm), whose bytes are entry i of
// the result; every entry is empty (and a test failure) when rpmbuild fails.
QList<QByteArray> buildRpms(const QString &root, const QString &prefix,
                            const QList<QByteArray> &bodies);

// A DEB without files from the text of its control file, built under root;
// empty (and a test failure) when dpkg-deb fails.
QByteArray buildDeb(const QString &root, const QString &name, const char *control);

} // namespace fwrtest

#endif
