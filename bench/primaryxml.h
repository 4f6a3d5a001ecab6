#ifndef FWR_BENCH_PRIMARYXML_H
#define FWR_BENCH_PRIMARYXML_H

// A generated repository "primary.xml" of 100,000 packages in the layout of
// createrepo's files (namespaced root, one record per package with provides,
// requires and supplements), shared by the benchmarks that stream it.
//
// The file (about 200 MB) is generated once per process in a temporary folder
// under QDir::tempPath() (TMPDIR), written package by package.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace benchprimary {

// The process's peak resident size so far.
inline double peakRssMiB()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;   // ru_maxrss is in KiB on Linux
}

constexpr int kPackages = 100000;

// The file name that the record of package i names in its href.
inline QByteArray packageFileName(int i)
{
    const QByteArray n = QByteArray::number(i);
    return "pkg" + n + "-1." + n + "-1.el8.x86_64.rpm";
}

// One package record in the layout of createrepo's primary.xml.
inline QByteArray packageRecord(int i)
{
    const QByteArray n = QByteArray::number(i);
    QByteArray r;
    r += "<package type=\"rpm\">\n";
    r += "  <name>pkg" + n + "</name>\n";
    r += "  <arch>x86_64</arch>\n";
    r += "  <version epoch=\"0\" ver=\"1." + n + "\" rel=\"1.el8\"/>\n";
    r += "  <checksum type=\"sha256\" pkgid=\"YES\">"
         "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef</checksum>\n";
    r += "  <summary>Package number " + n + "</summary>\n";
    r += "  <description>A generated package for the record reader benchmark.\n"
         "It spreads its description over two lines.</description>\n";
    r += "  <packager>Fleetwright Build</packager>\n";
    r += "  <url>https://fleetwright.example/pkg" + n + "</url>\n";
    r += "  <time file=\"1700000000\" build=\"1690000000\"/>\n";
    r += "  <size package=\"123456\" installed=\"456789\" archive=\"460000\"/>\n";
    r += "  <location href=\"Packages/" + packageFileName(i) + "\"/>\n";
    r += "  <format>\n";
    r += "    <rpm:license>GPLv2</rpm:license>\n";
    r += "    <rpm:vendor>Fleetwright</rpm:vendor>\n";
    r += "    <rpm:group>System Environment/Kernel</rpm:group>\n";
    r += "    <rpm:buildhost>build.fleetwright.example</rpm:buildhost>\n";
    r += "    <rpm:sourcerpm>pkg" + n + "-1." + n + "-1.el8.src.rpm</rpm:sourcerpm>\n";
    r += "    <rpm:header-range start=\"4504\" end=\"22345\"/>\n";
    r += "    <rpm:provides>\n";
    for (int k = 0; k < 4; ++k)
        r += "      <rpm:entry name=\"pkg" + n + "-cap" + QByteArray::number(k)
             + "\" flags=\"EQ\" epoch=\"0\" ver=\"1." + n + "\" rel=\"1.el8\"/>\n";
    r += "      <rpm:entry name=\"kmod(pkg" + n + ".ko)\"/>\n";
    r += "    </rpm:provides>\n";
    r += "    <rpm:requires>\n";
    for (int k = 0; k < 6; ++k)
        r += "      <rpm:entry name=\"lib" + QByteArray::number(k)
             + ".so.1()(64bit)\" pre=\"1\"/>\n";
    r += "      <rpm:entry name=\"/bin/sh\"/>\n";
    r += "    </rpm:requires>\n";
    r += "    <rpm:supplements>\n";
    r += "      <rpm:entry name=\"modalias(pci:v00001077d00002031sv*sd*bc*sc*i*)\"/>\n";
    r += "    </rpm:supplements>\n";
    r += "    <file>/lib/modules/pkg" + n + ".ko</file>\n";
    r += "    <file>/usr/share/doc/pkg" + n + "/README</file>\n";
    r += "  </format>\n";
    r += "</package>\n";
    return r;
}

// The generated file, built on first use and removed at process exit.
inline const QString &primaryXml()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.path() + QStringLiteral("/primary.xml");
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<metadata xmlns=\"http://linux.duke.edu/metadata/common\" "
                "xmlns:rpm=\"http://linux.duke.edu/metadata/rpm\" packages=\"100000\">\n");
        for (int i = 0; i < kPackages; ++i)
            f.write(packageRecord(i));
        f.write("</metadata>\n");
        return p;
    }();
    return path;
}

} // namespace benchprimary

#endif
