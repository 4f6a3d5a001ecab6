// The DEB extraction's tar reader over a data member as dpkg-deb streams it,
// in pieces of 64 KiB: a package of many small files in nested folders with
// symbolic links among them (the cost of an entry: its header, its name's
// checks and the paths kept in view), one of a single large file (the cost
// of passing data over), and one of a symbolic link followed by 5,000 files
// of 4,092-byte names of 2,045 parts (the cost of checking a long path
// against the links, which grows with the path's length only), beside GNU
// tar extracting that stream from a pipe as dpkg-deb -x runs it. The
// description comes last in each, so the whole stream is read.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <cstring>

#include "engine/baseline/baselineobjectprocessor/tarmemberwriter.h"

namespace {

QByteArray octal(qint64 value, int width)
{
    return QByteArray::number(value, 8).rightJustified(width - 1, '0') + '\0';
}

// A ustar header as GNU tar writes it.
QByteArray header(const QByteArray &name, char type, qint64 size, const QByteArray &link = {})
{
    QByteArray h(512, '\0');
    const auto put = [&h](int at, const QByteArray &value) {
        std::memcpy(h.data() + at, value.constData(), size_t(value.size()));
    };
    put(0, name);
    put(100, octal(type == '5' ? 0755 : 0644, 8));
    put(108, octal(0, 8));
    put(116, octal(0, 8));
    put(124, octal(size, 12));
    put(136, octal(1700000000, 12));
    put(148, QByteArray(8, ' '));
    h[156] = type;
    put(157, link);
    put(257, QByteArray("ustar\0" "00", 8));
    put(265, "root");
    put(297, "root");
    qint64 sum = 0;
    for (char c : h)
        sum += uchar(c);
    put(148, octal(sum, 7) + ' ');
    return h;
}

QByteArray padded(const QByteArray &data)
{
    return data + QByteArray((512 - data.size() % 512) % 512, '\0');
}

const QByteArray kDescription = "<meta><product id=\"P\" version=\"1.0\"/></meta>\n";

QByteArray withDescription(QByteArray stream)
{
    stream += header("./usr/share/fleetwright/p/", '5', 0);
    stream += header("./usr/share/fleetwright/p/component.xml", '0', kDescription.size());
    stream += padded(kDescription);
    return stream + QByteArray(1024, '\0');
}

// 200 folders of 100 files of 1 KiB, and a symbolic link in each folder.
QByteArray manySmallFiles()
{
    QByteArray stream;
    const QByteArray data(1024, 'd');
    for (int f = 0; f < 200; ++f) {
        const QByteArray folder = "./usr/lib/pkg/module" + QByteArray::number(f) + "/";
        stream += header(folder, '5', 0);
        for (int i = 0; i < 100; ++i) {
            stream += header(folder + "file" + QByteArray::number(i) + ".so", '0', data.size());
            stream += data;
        }
        stream += header(folder + "current", '2', 0, "file0.so");
    }
    return withDescription(stream);
}

// One file of 256 MiB.
QByteArray oneLargeFile()
{
    const qint64 size = qint64(256) << 20;
    QByteArray stream = header("./usr/lib/pkg/large.bin", '0', size);
    stream += QByteArray(int(size), 'x');
    return withDescription(stream);
}

// A GNU long name ('L') for the next entry.
QByteArray longName(const QByteArray &name)
{
    QByteArray h = header("././@LongLink", 'L', name.size() + 1);
    std::memcpy(h.data() + 257, "ustar  \0", 8);
    qint64 sum = 0;
    std::memset(h.data() + 148, ' ', 8);
    for (char c : h)
        sum += uchar(c);
    std::memcpy(h.data() + 148, octal(sum, 7).constData(), 7);
    return h + padded(name + '\0');
}

// A symbolic link, then 5,000 empty files in one folder 2,044 levels deep:
// names of 4,092 bytes ("d/" 2,044 times and four digits) in GNU long names.
QByteArray deepNamesAfterALink()
{
    QByteArray stream = header("./l", '2', 0, "d");
    const QByteArray folder = QByteArray("d/").repeated(2044);
    for (int i = 0; i < 5000; ++i) {
        const QByteArray name = folder + QByteArray::number(i).rightJustified(4, '0');
        stream += longName(name);
        stream += header(name.left(100), '0', 0);
    }
    return withDescription(stream);
}

void read(benchmark::State &state, const QByteArray &stream, qint64 entries)
{
    QTemporaryDir dir;
    int run = 0;
    for (auto _ : state) {
        CTarMemberWriter writer(
            [](const QString &base) { return base.startsWith(QLatin1String("component.xml")); },
            dir.filePath(QStringLiteral("d%1.xml").arg(++run)), 64 * 1024);
        const int piece = 64 * 1024;
        bool wanted = true;
        for (int at = 0; at < stream.size() && wanted; at += piece)
            wanted = writer.feed(stream.constData() + at, qMin(piece, stream.size() - at));
        if (wanted)
            writer.finish();
        if (writer.outcome() != CTarMemberWriter::Written) {
            state.SkipWithError("the description was not written");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * stream.size());
    state.counters["entries/s"] =
        benchmark::Counter(double(entries), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ManySmallFiles(benchmark::State &state)
{
    static const QByteArray stream = manySmallFiles();
    read(state, stream, 200 * 102 + 2);
}
BENCHMARK(BM_ManySmallFiles)->Unit(benchmark::kMillisecond);

void BM_OneLargeFile(benchmark::State &state)
{
    static const QByteArray stream = oneLargeFile();
    read(state, stream, 3);
}
BENCHMARK(BM_OneLargeFile)->Unit(benchmark::kMillisecond);

void BM_DeepNamesAfterALink(benchmark::State &state)
{
    static const QByteArray stream = deepNamesAfterALink();
    read(state, stream, 5003);
}
BENCHMARK(BM_DeepNamesAfterALink)->Unit(benchmark::kMillisecond);

// GNU tar on the same stream, fed through a pipe into a fresh folder; the
// folder's removal is not timed.
void BM_DeepNamesAfterALinkTarX(benchmark::State &state)
{
    static const QByteArray stream = deepNamesAfterALink();
    QTemporaryDir dir;
    int run = 0;
    for (auto _ : state) {
        const QString root = dir.filePath(QString::number(++run));
        state.PauseTiming();
        QDir().mkpath(root);
        state.ResumeTiming();
        QProcess tar;
        tar.start(QStringLiteral("tar"), {QStringLiteral("-x"), QStringLiteral("-p"),
                                          QStringLiteral("--no-same-owner"), QStringLiteral("-f"),
                                          QStringLiteral("-"), QStringLiteral("--warning=no-timestamp"),
                                          QStringLiteral("-C"), root});
        tar.write(stream);
        tar.closeWriteChannel();
        if (!tar.waitForFinished(-1) || tar.exitCode() != 0) {
            state.SkipWithError("tar -x failed");
            return;
        }
        state.PauseTiming();
        // Paths past PATH_MAX: rm walks the tree by folder.
        QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), QStringLiteral("--"), root});
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * stream.size());
}
BENCHMARK(BM_DeepNamesAfterALinkTarX)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
