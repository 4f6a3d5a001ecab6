// Real RPM and DEB packages for tests, built with rpmbuild and dpkg-deb.

#ifndef FWR_TESTS_SUPPORT_PACKAGEBUILD_H
#define FWR_TESTS_SUPPORT_PACKAGEBUILD_H

#include <QByteArray>
#include <QString>

namespace fwrtest {

// An RPM without files from the head of a spec file (Name, Version, Release
// and any dependency lines), built under root; empty (and a test failure) when
// rpmbuild fails.
QByteArray buildRpm(const QString &root, const QString &name, const char *specHead);

// A DEB without files from the text of its control file, built under root;
// empty (and a test failure) when dpkg-deb fails.
QByteArray buildDeb(const QString &root, const QString &name, const char *control);

} // namespace fwrtest

#endif
