// Streaming a repository "primary.xml" of 100,000 packages through the record
// reader: the records alone, and the records parsed into record trees as the
// repository-metadata workers do. Memory must stay bounded by one record, so
// the peak resident size is reported before and after the reading.
//
// The file (about 200 MB) is generated once per process in a temporary folder
// under QDir::tempPath() (TMPDIR), written package by package.

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include "common/hintent/hintent.h"
#include "engine/baseline/xmlrecordreader/xmlrecordreader.h"

namespace {

constexpr int kPackages = 100000;

double peakRssMiB()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;   // ru_maxrss is in KiB on Linux
}

// One package record in the layout of createrepo's primary.xml.
QByteArray packageRecord(int i)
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
    r += "  <location href=\"Packages/pkg" + n + "-1." + n + "-1.el8.x86_64.rpm\"/>\n";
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
const QString &primaryXml()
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

void run(benchmark::State &state, bool parse)
{
    const QString path = primaryXml();
    if (path.isEmpty()) {
        state.SkipWithError("cannot write the generated primary.xml");
        return;
    }
    const double rssBefore = peakRssMiB();
    qint64 records = 0;
    qint64 parsed = 0;
    qint64 longest = 0;
    for (auto _ : state) {
        CXmlRecordReader reader(path);
        reader.m_recordTag = QStringLiteral("package");
        reader.m_rootTag = QStringLiteral("metadata");
        records = parsed = 0;
        while (!reader.isAtEnd()) {
            const QString record = reader.readNextRecord();
            if (record.isEmpty())
                continue;
            ++records;
            longest = std::max<qint64>(longest, record.size());
            if (parse && reader.parseRecord(record))
                ++parsed;
        }
    }
    state.counters["records"] = double(records);
    state.counters["parsed"] = double(parsed);
    state.counters["longest_record_chars"] = double(longest);
    state.counters["file_MiB"] = double(QFile(path).size()) / (1024.0 * 1024.0);
    state.counters["peak_rss_before_MiB"] = rssBefore;
    state.counters["peak_rss_after_MiB"] = peakRssMiB();
}

void BM_ReadRecords(benchmark::State &state) { run(state, false); }
void BM_ReadAndParseRecords(benchmark::State &state) { run(state, true); }

} // namespace

BENCHMARK(BM_ReadRecords)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadAndParseRecords)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
