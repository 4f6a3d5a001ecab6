// Hostile inputs through the built worker: the cases of
// tests/data/hostile/cases.tsv. Every run must end with status 0, change
// nothing beside the run's folders (a sentinel tree next to them is compared
// before and after), leave a consistent database and name each hostile file
// in the baseline log, where no name writes a line that reads as an entry;
// the good packages of the run are still stored.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <cstring>
#include <thread>

#include "blproc/baseline_rows.h"
#include "common/hintent/dbconnectionpool.h"
#include "engine/global/global.h"
#include "engine/baseline/baselineobjectprocessor/processor_testenv.h"
#include "engine/logger/logger.h"
#include "support/dbcheck.h"
#include "support/packagebuild.h"
#include "support/tarbuild.h"
#include "support/tarread.h"
#include "support/testutil.h"

namespace {

using fwrtest::debWithData;
using fwrtest::tarEnd;
using fwrtest::tarEntry;

const char kGoodRpm[] = "zephdrv-2.0-1.noarch.rpm";
const char kGoodDeb[] = "zeph-deb_3.1-2_all.deb";
const qint64 kHugeBytes = 65 * 1024 * 1024;
// What a bomb unpacks to, three times the XML input limit; and the most the
// working folder may hold at any time: the limit and a little bookkeeping.
const qint64 kBombBytes = 192 * 1024 * 1024;
const qint64 kWorkingFolderBound = 64 * 1024 * 1024 + 1024 * 1024;
// An entry of the log, as names and members of the table forge it after a
// line break.
const char kForgedEntry[] = "[ERROR] :: Jan-01-2030 00:00:00:000 am :: [forged.cpp:1] :: forged";
// The most the worker may hold at once in the run of every package case; the
// amplifiers' query output alone would be 256 MiB and 1 GiB.
const qint64 kWorkerMemoryBound = 192 * 1024 * 1024;

QString dataPath(const QString &name)
{
    return QStringLiteral(FWR_TEST_DATA_DIR "/hostile/") + name;
}

struct Case
{
    QString id, source, place;
    QByteArray name;   // file name bytes
    bool stored = false;
    QString log;

    QString fileName() const { return QFile::decodeName(name); }
    QString expectedLog(const QString &bundle, const QString &work) const
    {
        QString text = log;
        text.replace(QStringLiteral("{name}"), fileName());
        text.replace(QStringLiteral("{path}"), bundle + QLatin1Char('/') + fileName());
        text.replace(QStringLiteral("{manifest}"), work + QStringLiteral("/meta-ja.xml"));
        text.replace(QStringLiteral("{json}"),
                     work + QLatin1Char('/') + QFileInfo(fileName()).completeBaseName()
                         + QStringLiteral(".json"));
        // As the log writes it: a name with line breaks goes on over lines
        // that start with the continuation mark.
        return CLoggerPrivate::messageLines(text).join(QStringLiteral("\n")
                                                       + CLoggerPrivate::kContinuation);
    }
};

// Whether the log holds the text (an expected log line), wherever the log
// wraps it: the logger cuts a long entry into pieces on lines of their own
// that start with the continuation mark, each trimmed, so a wrap may fall
// anywhere in a long path and take white space with it.
bool logHolds(const QString &log, const QString &text)
{
    const auto bare = [](QString t) {
        return t.remove(QLatin1Char('\n') + QLatin1String(CLoggerPrivate::kContinuation))
            .remove(QRegularExpression(QStringLiteral("\\s")));
    };
    return bare(log).contains(bare(text));
}

// "\n" and "\xHH" in a name of the table stand for those bytes.
QByteArray unescape(const QByteArray &text)
{
    QByteArray out;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == '\\' && i + 1 < text.size() && text.at(i + 1) == 'n') {
            out += '\n';
            ++i;
        } else if (text.at(i) == '\\' && i + 3 < text.size() && text.at(i + 1) == 'x') {
            out += char(text.mid(i + 2, 2).toInt(nullptr, 16));
            i += 3;
        } else {
            out += text.at(i);
        }
    }
    return out;
}

QList<Case> loadCases()
{
    QList<Case> cases;
    for (const QByteArray &line : fwrtest::readFile(dataPath(QStringLiteral("cases.tsv"))).split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> f = line.split('\t');
        if (f.size() != 6) {
            ADD_FAILURE() << "bad line in cases.tsv: " << line.constData();
            continue;
        }
        Case c;
        c.id = QString::fromUtf8(f.at(0));
        c.source = QString::fromUtf8(f.at(1));
        c.place = QString::fromUtf8(f.at(2));
        c.name = unescape(f.at(3));
        c.stored = f.at(4) == "yes";
        c.log = QString::fromUtf8(f.at(5));
        cases.append(c);
    }
    return cases;
}

// --- archives ------------------------------------------------------------------

// A DEB whose data.tar holds the given entries (uncompressed members).
QByteArray deb(const QByteArray &package, const QByteArray &dataEntries)
{
    return debWithData(package, "data.tar", dataEntries + tarEnd());
}

// A DEB built by dpkg-deb whose data member ar then replaces with the
// given tar (uncompressed).
QByteArray dpkgDebWithData(const QString &dir, const QByteArray &package, const QByteArray &dataTar)
{
    const QString root = dir + QStringLiteral("/debsrc-") + QString::fromUtf8(package);
    const QByteArray control = "Package: " + package
                               + "\nVersion: 1.0\nArchitecture: all\nMaintainer: Test "
                                 "<test@example.invalid>\nDescription: hostile\n";
    const QByteArray built = fwrtest::buildDeb(root, QStringLiteral("p"), control.constData());
    EXPECT_TRUE(fwrtest::writeFile(root + QStringLiteral("/p.deb"), built)
                && fwrtest::writeFile(root + QStringLiteral("/data.tar"), dataTar));
    const fwrtest::ProcessResult members =
        fwrtest::runProcess(QStringLiteral("ar"), {QStringLiteral("t"), QStringLiteral("p.deb")}, {}, root);
    const QString data = QString::fromUtf8(members.out).split(QLatin1Char('\n')).filter(
        QStringLiteral("data.tar")).value(0);
    for (const QStringList &args : {QStringList{QStringLiteral("d"), QStringLiteral("p.deb"), data},
                                    QStringList{QStringLiteral("r"), QStringLiteral("p.deb"),
                                                QStringLiteral("data.tar")}}) {
        const fwrtest::ProcessResult r = fwrtest::runProcess(QStringLiteral("ar"), args, {}, root);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    const QByteArray deb = fwrtest::readFile(root + QStringLiteral("/p.deb"));
    QDir(root).removeRecursively();
    return deb;
}

// xz of a file, or of kBombBytes zeros (empty path).
QByteArray xz(const QString &dir, const QString &path = QString())
{
    const fwrtest::ProcessResult r =
        path.isEmpty() ? fwrtest::runProcess(QStringLiteral("sh"),
                                             {QStringLiteral("-c"),
                                              QStringLiteral("head -c %1 /dev/zero | xz -1 -T1")
                                                  .arg(kBombBytes)},
                                             {}, dir)
                       : fwrtest::runProcess(QStringLiteral("xz"),
                                             {QStringLiteral("-1"), QStringLiteral("-T1"),
                                              QStringLiteral("-c"), path},
                                             {}, dir);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return r.out;
}

// The xz of a tar whose entry `name` holds kBombBytes zeros, followed by the
// given entries; built through a sparse file.
QByteArray xzTarWithBomb(const QString &dir, const QByteArray &name, const QByteArray &after)
{
    const QString path = dir + QStringLiteral("/bomb.tar");
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    fwrtest::TarHeader header;
    header.name = name;
    header.size = kBombBytes;
    out.write(fwrtest::tarHeader(header));
    EXPECT_TRUE(out.resize(out.size() + kBombBytes));
    out.seek(out.size());
    out.write(after + tarEnd());
    out.close();
    const QByteArray packed = xz(dir, path);
    QFile::remove(path);
    return packed;
}

// The offset where an RPM's payload starts: after the lead, the signature
// header (padded to 8 bytes) and the header.
int rpmPayloadOffset(const QByteArray &rpm)
{
    auto be32 = [&rpm](int at) {
        return int((uchar(rpm.at(at)) << 24) | (uchar(rpm.at(at + 1)) << 16)
                   | (uchar(rpm.at(at + 2)) << 8) | uchar(rpm.at(at + 3)));
    };
    int at = 96;
    at += 16 + 16 * be32(at + 8) + be32(at + 12);
    at += (8 - at % 8) % 8;
    at += 16 + 16 * be32(at + 8) + be32(at + 12);
    return at;
}

// An RPM of package `name` whose component.xml is `xml`, or kBombBytes zeros
// (a sparse file) when xml is empty; gzip payload.
QByteArray rpmWithDescription(const QString &dir, const QString &name, const QByteArray &xml)
{
    const QString top = dir + QStringLiteral("/rpm-") + name + (xml.isEmpty() ? "-big" : "-small");
    const QString file = top + QStringLiteral("/src/usr/share/fleetwright/") + name
                         + QStringLiteral("/component.xml");
    EXPECT_TRUE(fwrtest::writeFile(file, xml));
    if (xml.isEmpty()) {
        EXPECT_TRUE(QFile(file).resize(kBombBytes));
    }
    const QByteArray spec = "Name: " + name.toUtf8()
                            + "\nVersion: 1.0\nRelease: 1\nSummary: t\nLicense: MIT\n"
                              "BuildArch: noarch\n%define _binary_payload w1.gzdio\n"
                              "%define __os_install_post %{nil}\n%description\nt\n%install\n"
                              "mkdir -p %{buildroot}\ncp -a '"
                            + top.toUtf8() + "/src/.' %{buildroot}/\n%files\n/usr/share/fleetwright/"
                            + name.toUtf8() + "/component.xml\n";
    EXPECT_TRUE(fwrtest::writeFile(top + QStringLiteral("/p.spec"), spec));
    const fwrtest::ProcessResult r = fwrtest::runProcess(
        QStringLiteral("rpmbuild"), {QStringLiteral("--quiet"), QStringLiteral("--define"),
                                     QStringLiteral("_topdir ") + top, QStringLiteral("-bb"),
                                     top + QStringLiteral("/p.spec")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QByteArray built =
        fwrtest::readFile(top + QStringLiteral("/RPMS/noarch/%1-1.0-1.noarch.rpm").arg(name));
    QDir(top).removeRecursively();
    return built;
}

// An RPM header structure of the given entries (tag, type, data) after its
// region entry; data is in the store's byte order, each entry aligned to its
// type.
struct RpmEntry
{
    quint32 tag, type, count;
    QByteArray data;
};
QByteArray rpmHeader(quint32 region, const QList<RpmEntry> &entries)
{
    auto be32 = [](QByteArray &out, quint32 value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out += char((value >> shift) & 0xFF);
    };
    QByteArray store;
    QByteArray index;
    for (const RpmEntry &e : entries) {
        const int align = e.type == 4 ? 4 : (e.type == 5 ? 8 : 1);
        while (store.size() % align)
            store += '\0';
        be32(index, e.tag);
        be32(index, e.type);
        be32(index, quint32(store.size()));
        be32(index, e.count);
        store += e.data;
    }
    const quint32 count = quint32(entries.size()) + 1;
    // The region's trailer closes the store: its offset counts back over the index.
    QByteArray regionEntry;
    be32(regionEntry, region);
    be32(regionEntry, 7);
    be32(regionEntry, quint32(store.size()));
    be32(regionEntry, 16);
    be32(store, region);
    be32(store, 7);
    be32(store, quint32(-qint32(count * 16)));
    be32(store, 16);
    QByteArray out("\x8e\xad\xe8\x01\0\0\0\0", 8);
    be32(out, count);
    be32(out, quint32(store.size()));
    return out + regionEntry + index + store;
}

// A small RPM of package `name` without payload whose header lists `files`
// empty files in one folder of a 64 KiB name: rpm's size query prints that
// name once per file.
QByteArray amplifierRpm(const QByteArray &name, int files)
{
    auto int32s = [](int n, quint32 value) {
        QByteArray out;
        for (int i = 0; i < n; ++i)
            for (int shift = 24; shift >= 0; shift -= 8)
                out += char((value >> shift) & 0xFF);
        return out;
    };
    QByteArray baseNames;
    for (int i = 0; i < files; ++i)
        baseNames += 'f' + QByteArray::number(i) + '\0';
    const QByteArray folder = '/' + QByteArray(65534, 'd') + '/';
    const auto text = [](const QByteArray &value) { return value + '\0'; };
    const QByteArray main = rpmHeader(
        63, {{1000, 6, 1, text(name)}, {1001, 6, 1, text("1.0")}, {1002, 6, 1, text("1")},
             {1004, 6, 1, text("amplifier")}, {1021, 6, 1, text("linux")},
             {1022, 6, 1, text("noarch")},
             {1028, 4, quint32(files), int32s(files, 0)},
             {1116, 4, quint32(files), int32s(files, 0)},
             {1117, 8, quint32(files), baseNames}, {1118, 8, 1, text(folder)}});
    QByteArray signature = rpmHeader(62, {{1000, 4, 1, int32s(1, quint32(main.size()))}});
    signature += QByteArray((8 - signature.size() % 8) % 8, '\0');
    QByteArray lead("\xed\xab\xee\xdb\x03\x00\x00\x00\x00\x01", 10);
    lead += name.leftJustified(66, '\0', true);
    lead += QByteArray("\x00\x01\x00\x05", 4) + QByteArray(16, '\0');
    return lead + signature + main;
}

// The largest value a measure gave while it runs, by a thread that takes it
// again and again; a measure below 0 (nothing to measure) is not counted.
class CPeak
{
public:
    explicit CPeak(std::function<qint64()> measure)
        : m_measure(std::move(measure)), m_thread([this] {
              while (!m_stop.load()) {
                  const qint64 value = m_measure();
                  if (value >= 0) {
                      m_peak = qMax(m_peak.load(), value);
                      ++m_samples;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }
    ~CPeak() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    qint64 peak() const { return m_peak; }
    int samples() const { return m_samples; }

private:
    std::function<qint64()> m_measure;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_peak{0};
    std::atomic<int> m_samples{0};
    std::thread m_thread;
};

// The total size of the files below a folder.
qint64 folderSize(const QString &root)
{
    qint64 total = 0;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        struct stat st;
        if (::lstat(QFile::encodeName(it.next()).constData(), &st) == 0)
            total += qMax<qint64>(st.st_size, qint64(st.st_blocks) * 512);
    }
    return total;
}

// The largest resident size so far (VmHWM, which only grows) of the
// processes of the worker program with `argument` on their command line; -1
// while there is none.
qint64 workerHighWaterMark(const QByteArray &argument)
{
    static const QString program = QFileInfo(QStringLiteral(FWR_BLPROC_PATH)).canonicalFilePath();
    qint64 peak = -1;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        const QString proc = QStringLiteral("/proc/") + entry;
        if (QFileInfo(proc + QStringLiteral("/exe")).symLinkTarget() != program
            || !fwrtest::readFile(proc + QStringLiteral("/cmdline")).split('\0').contains(argument))
            continue;
        for (const QByteArray &line : fwrtest::readFile(proc + QStringLiteral("/status")).split('\n')) {
            if (line.startsWith("VmHWM:"))
                peak = qMax(peak, line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024);
        }
    }
    return peak;
}

QByteArray componentEntry(const QByteArray &package, const QByteArray &xml)
{
    return tarEntry("./usr/share/fleetwright/" + package + "/component.xml", '0', xml);
}

quint32 crc32(const QByteArray &data)
{
    quint32 c = 0xFFFFFFFFu;
    for (char ch : data) {
        c ^= uchar(ch);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// A zip of stored entries; mode is the Unix mode (0120777: symbolic link).
struct ZipEntry
{
    QByteArray name, data;
    quint32 mode;
};
QByteArray zip(const QList<ZipEntry> &entries)
{
    auto le = [](QByteArray &out, quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += char((value >> (8 * i)) & 0xFF);
    };
    QByteArray local, central;
    for (const ZipEntry &e : entries) {
        const quint32 offset = quint32(local.size());
        const quint32 crc = crc32(e.data);
        le(local, 0x04034b50, 4);
        le(local, 10, 2);
        le(local, 0, 2);
        le(local, 0, 2);
        le(local, 0, 2);
        le(local, 0x21, 2);
        le(local, crc, 4);
        le(local, quint32(e.data.size()), 4);
        le(local, quint32(e.data.size()), 4);
        le(local, quint32(e.name.size()), 2);
        le(local, 0, 2);
        local += e.name + e.data;
        le(central, 0x02014b50, 4);
        le(central, (3u << 8) | 10u, 2);
        le(central, 10, 2);
        le(central, 0, 2);
        le(central, 0, 2);
        le(central, 0, 2);
        le(central, 0x21, 2);
        le(central, crc, 4);
        le(central, quint32(e.data.size()), 4);
        le(central, quint32(e.data.size()), 4);
        le(central, quint32(e.name.size()), 2);
        le(central, 0, 2);
        le(central, 0, 2);
        le(central, 0, 2);
        le(central, 0, 2);
        le(central, e.mode << 16, 4);
        le(central, offset, 4);
        central += e.name;
    }
    QByteArray out = local + central;
    le(out, 0x06054b50, 4);
    le(out, 0, 2);
    le(out, 0, 2);
    le(out, quint32(entries.size()), 2);
    le(out, quint32(entries.size()), 2);
    le(out, quint32(central.size()), 4);
    le(out, quint32(local.size()), 4);
    le(out, 0, 2);
    return out;
}

// --- the tree beside the run -----------------------------------------------------

// Path, type, mode, size and content hash (link target) of every entry below
// a folder, links not followed.
QMap<QString, QString> snapshot(const QString &root)
{
    QMap<QString, QString> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        QString value = QStringLiteral("%1 %2").arg(st.st_mode, 0, 8).arg(qint64(st.st_size));
        if (S_ISREG(st.st_mode))
            value += QLatin1Char(' ')
                     + QString::fromLatin1(QCryptographicHash::hash(fwrtest::readFile(path),
                                                                    QCryptographicHash::Sha256)
                                               .toHex());
        else if (S_ISLNK(st.st_mode))
            value += QStringLiteral(" -> ") + QFileInfo(path).symLinkTarget();
        out.insert(path.mid(root.size()), value);
    }
    return out;
}

class HostileRun : public testing::Test
{
protected:
    void SetUp() override
    {
        fwrtest::ensureApp();
        ASSERT_TRUE(m_dir.isValid());
        m_sentinel = m_dir.filePath(QStringLiteral("sentinel"));
        ASSERT_TRUE(fwrtest::writeFile(m_sentinel + QStringLiteral("/secret.txt"), "secret\n"));
        ASSERT_TRUE(fwrtest::writeFile(m_sentinel + QStringLiteral("/target.txt"), "target\n"));
        ASSERT_TRUE(fwrtest::writeFile(m_sentinel + QStringLiteral("/x"), "x\n"));
        ASSERT_TRUE(fwrtest::writeFile(m_sentinel + QStringLiteral("/d/f.txt"), "f\n"));
        ASSERT_TRUE(fwrtest::writeFile(m_sentinel + QStringLiteral("/outside.deb"),
                                       proctest::testPackages().deb));
        ASSERT_TRUE(fwrtest::writeFile(m_sentinel + QStringLiteral("/outside.rpm"),
                                       proctest::testPackages().rpm));
        QFile::setPermissions(m_sentinel + QStringLiteral("/target.txt"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        m_before = snapshot(m_sentinel);
    }

    // A fresh run folder: database with the tables, bundle, working folder,
    // application root and temp base.
    void newRun(const QString &name)
    {
        CDBConnectionPool::getInstance()->reset();
        m_run = m_dir.filePath(QStringLiteral("run-") + name);
        m_root = m_run + QStringLiteral("/root");
        m_base = m_run + QStringLiteral("/tmpbase");
        m_bundle = m_run + QStringLiteral("/repo/bundle");
        m_work = m_run + QStringLiteral("/work");
        ASSERT_TRUE(QDir().mkpath(m_root) && QDir().mkpath(m_base) && QDir().mkpath(m_bundle)
                    && QDir().mkpath(m_work));
        m_db = m_run + QStringLiteral("/engine.db");
        CDBConnectionPool::getInstance()->setDatabase(m_db);
        ASSERT_TRUE(CHIntent::createTables());
    }
    void TearDown() override
    {
        // A reader still waiting on a FIFO (a worker that hung) gets its end
        // of file instead of outliving the test.
        for (const QByteArray &fifo : qAsConst(m_fifos)) {
            const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
        CDBConnectionPool::getInstance()->reset();
        // Names that are no UTF-8 stay where Qt's removal cannot name them.
        EXPECT_TRUE(fwrtest::removeTree(m_dir.path()));
    }

    void addGoodPackages()
    {
        ASSERT_TRUE(fwrtest::writeFile(bundleFile(kGoodRpm), proctest::testPackages().rpm));
        ASSERT_TRUE(fwrtest::writeFile(bundleFile(kGoodDeb), proctest::testPackages().deb));
    }
    QString bundleFile(const QString &name) const { return m_bundle + QLatin1Char('/') + name; }

    // A wrapper of a tool in the run's tools folder, which toolsOnPath()
    // puts first on the worker's PATH; "{tool}" in the script stands for
    // the real tool.
    void putToolWrapper(const QString &tool, QByteArray script)
    {
        const QString real = QStandardPaths::findExecutable(tool);
        ASSERT_FALSE(real.isEmpty()) << tool.toStdString();
        script.replace("{tool}", QFile::encodeName(real));
        const QString path = m_run + QStringLiteral("/tools/") + tool;
        ASSERT_TRUE(fwrtest::writeFile(path, script));
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner
                                                    | QFile::ExeOwner));
    }
    // A wrapper that runs the real tool and appends to the file named by
    // the variable logVariable a line "<peak resident KiB>\t<TMPDIR>\t
    // <DPKG_DEB_THREADS_MAX, "unset" without it>\t<first argument>" for each
    // run.
    void putPeakWrapper(const QString &tool, const QByteArray &logVariable)
    {
        putToolWrapper(tool,
                       "#!/usr/bin/env python3\nimport os, sys\npid = os.fork()\nif pid == 0:\n"
                       "    os.execv('{tool}', ['" + QFile::encodeName(tool) + "'] + sys.argv[1:])\n"
                       "_, status, usage = os.wait4(pid, 0)\n"
                       "with open(os.environ['" + logVariable + "'], 'a') as log:\n"
                       "    log.write('%d\\t%s\\t%s\\t%s\\n' % (usage.ru_maxrss, "
                       "os.environ.get('TMPDIR', ''), os.environ.get('DPKG_DEB_THREADS_MAX', "
                       "'unset'), sys.argv[1] if len(sys.argv) > 1 else ''))\n"
                       "sys.exit(os.WEXITSTATUS(status) if os.WIFEXITED(status) else 128 + "
                       "os.WTERMSIG(status))\n");
    }
    QString toolsOnPath() const
    {
        return QStringLiteral("PATH=") + m_run + QStringLiteral("/tools:")
               + qEnvironmentVariable("PATH");
    }

    // The worker on the run folder; status, stability of the sentinel tree,
    // consistency of the database and the good packages checked.
    QString runWorker(const QStringList &goodFiles, const QStringList &extraEnv = {},
                      const QStringList &launcher = {})
    {
        CDBConnectionPool::getInstance()->closeAllConnections();
        const QStringList arguments =
            launcher.mid(1)
            + QStringList{FWR_BLPROC_PATH, m_db, QStringLiteral("LOC1"), QStringLiteral("BL1")};
        const fwrtest::ProcessResult r = fwrtest::runProcess(
            launcher.isEmpty() ? QStringLiteral(FWR_BLPROC_PATH) : launcher.first(),
            launcher.isEmpty() ? arguments.mid(1) : QStringList(arguments),
            QStringList{QStringLiteral("FWR_ROOT=") + m_root,
                        QStringLiteral("FWR_TEMP_BASE=") + m_base,
                        QStringLiteral("HOSTILE_SENTINEL=") + m_sentinel}
                + extraEnv,
            m_run, 120000);
        const QString log = QString::fromUtf8(
            fwrtest::readFile(m_base + QStringLiteral("/fwr/baseline/baseline_app.log")));
        EXPECT_TRUE(r.finished) << "the worker did not end within 120 s";
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(fwrtest::text(fwrtest::baselineRow(), "status"), "inventory_completed")
            << log.toStdString();
        expectSentinelUnchanged();
        EXPECT_EQ(fwrtest::consistencyViolations(m_db), QString());
        expectOnlyRealEntries(log);
        for (const QString &good : goodFiles)
            EXPECT_TRUE(stored(good)) << good.toStdString() << " not stored\n" << log.toStdString();
        return log;
    }

    // Every line of the log, as any viewer breaks it, is a line of the
    // banner, the first line of an entry the worker wrote, or a line that
    // goes on with one; no name made an entry of its own.
    static void expectOnlyRealEntries(const QString &log)
    {
        const QRegularExpression entry(QStringLiteral(
            "^(\\[(INFO|WARN|ERROR|DEBUG)\\]|UNKNOWN) :: \\S+ \\d\\d:\\d\\d:\\d\\d:\\d{3} \\S+ :: \\[([^\\]]*)\\] :: "));
        QStringList lines = log.split(QRegularExpression(
            QStringLiteral("\\r\\n|[\\n\\r\\v\\f\\x{1c}-\\x{1e}\\x{85}\\x{2028}\\x{2029}]")));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        for (const QString &line : qAsConst(lines)) {
            const QRegularExpressionMatch m = entry.match(line);
            EXPECT_TRUE(line.startsWith(QLatin1Char('*')) || m.hasMatch()
                        || line.startsWith(QLatin1String(CLoggerPrivate::kContinuation)))
                << "a line of the log that is no entry: " << line.toStdString();
            EXPECT_FALSE(m.hasMatch() && m.captured(3) == QLatin1String("forged.cpp:1"))
                << "a forged entry: " << line.toStdString();
        }
    }

    void expectSentinelUnchanged()
    {
        const QMap<QString, QString> after = snapshot(m_sentinel);
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            EXPECT_EQ(m_before.value(it.key(), QStringLiteral("(absent before)")), it.value())
                << "changed beside the run: " << it.key().toStdString();
        for (auto it = m_before.cbegin(); it != m_before.cend(); ++it)
            EXPECT_TRUE(after.contains(it.key())) << "removed beside the run: "
                                                  << it.key().toStdString();
    }

    // Stored or not as the table says, and named in the log; a manifest
    // case (the manifest is no component) only by its log line. The log is
    // printed when something failed (or HOSTILE_DUMP is set).
    void expectOutcomes(const QList<Case> &cases, const QString &log, const Case &manifest = {})
    {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.id.toStdString());
            EXPECT_EQ(stored(c.fileName()), c.stored);
            EXPECT_TRUE(logHolds(log, c.expectedLog(m_bundle, m_work)))
                << "no log line [" << c.expectedLog(m_bundle, m_work).toStdString() << "]";
        }
        if (!manifest.id.isEmpty()) {
            EXPECT_TRUE(logHolds(log, manifest.expectedLog(m_bundle, m_work)))
                << "no log line [" << manifest.expectedLog(m_bundle, m_work).toStdString() << "]";
        }
        if (HasFailure() || qEnvironmentVariableIsSet("HOSTILE_DUMP"))
            std::cerr << log.toStdString();
    }

    static bool stored(const QString &fileName)
    {
        bool ok = false;
        return bool(CHIntent::findOne(QStringLiteral("CComponent"), &ok,
                                      QStringLiteral("component_file_name"), fileName));
    }

    QByteArray source(const Case &c) const
    {
        QByteArray data = fwrtest::readFile(dataPath(c.source));
        data.replace("@SENTINEL@", QFile::encodeName(m_sentinel));
        return data;
    }

    // An archive whose entries reach the sentinel folder: "../x" far enough
    // up, an absolute path, a link out followed by a file through it, a hard
    // link to a file outside by an absolute target (which tar reads below
    // the extraction folder) or by "../" followed by a file of the same
    // name.
    QByteArray hostileArchive(const Case &c) const
    {
        const QByteArray sentinel = QFile::encodeName(m_sentinel);
        const QByteArray up = QByteArray("../").repeated(24);
        const bool isZip = c.fileName().endsWith(QLatin1String(".zip"));
        const QByteArray package = "hostile-" + c.id.toUtf8();
        if (isZip) {
            QList<ZipEntry> e;
            if (c.source == QLatin1String("@dotdot"))
                e = {{up + sentinel.mid(1) + "/zipdotdot", "escaped\n", 0100644},
                     {"../x", "escaped\n", 0100644}};
            else if (c.source == QLatin1String("@absolute"))
                e = {{sentinel + "/zipabsolute", "escaped\n", 0100644}};
            else
                e = {{"evil", sentinel, 0120777}, {"evil/zipthrough", "escaped\n", 0100644}};
            return zip(e);
        }
        QByteArray entries = componentEntry(package, proctest::componentXml(c.id, "1.0"));
        if (c.source == QLatin1String("@dotdot")) {
            entries += tarEntry(up + sentinel.mid(1) + "/dotdot", '0', "escaped\n");
            entries += tarEntry("../x", '0', "escaped\n");
        } else if (c.source == QLatin1String("@absolute")) {
            entries += tarEntry(sentinel + "/absolute", '0', "escaped\n");
            entries += tarEntry(sentinel + "/x", '0', "overwritten\n");
        } else if (c.source == QLatin1String("@link-through")) {
            entries += tarEntry("./evil", '2', {}, sentinel);
            entries += tarEntry("./evil/through", '0', "escaped\n");
            entries += tarEntry("./evil/x", '0', "overwritten\n");
            entries += tarEntry("./rel", '2', {}, up + sentinel.mid(1));
            entries += tarEntry("./rel/through", '0', "escaped\n");
        } else if (c.source == QLatin1String("@hardlink")) {
            // tar takes the "/" off: the targets are read below the
            // extraction folder.
            entries += tarEntry("./hard", '1', {}, sentinel + "/target.txt");
            entries += tarEntry("./hard", '0', "overwritten\n");
            entries += tarEntry("./hard2", '1', {}, "/" + sentinel + "/x");
        } else {
            // tar takes the leading "../" off a hard link's target too.
            entries += tarEntry("./hard2", '1', {}, "../../../sentinel/target.txt");
            entries += tarEntry("./hard2", '0', "overwritten\n");
        }
        return deb(package, entries);
    }

    // The RPM of package zephbomb whose description is a bomb, built once.
    QByteArray bigRpm()
    {
        if (m_bigRpm.isEmpty())
            m_bigRpm = rpmWithDescription(m_run, QStringLiteral("zephbomb"), QByteArray());
        return m_bigRpm;
    }

    // Puts the cases of the given places into the bundle folder, between a
    // good RPM and a good DEB, and stores the run's rows for all of them.
    QList<Case> placeCases(const QStringList &places)
    {
        QList<Case> cases;
        QStringList list{QString::fromLatin1(kGoodRpm)};
        for (const Case &c : loadCases()) {
            if (!places.contains(c.place))
                continue;
            placeInBundle(c);
            cases.append(c);
            list.append(c.fileName());
        }
        list.append(QString::fromLatin1(kGoodDeb));
        EXPECT_TRUE(fwrtest::saveRemoteOnlyRows(m_bundle, m_work, list));
        return cases;
    }

    // Writes the case's file into the bundle folder.
    void placeInBundle(const Case &c)
    {
        const QByteArray path = QFile::encodeName(m_bundle) + '/' + c.name;
        QByteArray data;
        if (c.source == QLatin1String("@fifo")) {
            ASSERT_EQ(::mkfifo(path.constData(), 0644), 0) << c.id.toStdString();
            m_fifos.append(path);
            return;
        }
        if (c.source == QLatin1String("@link-out")) {
            const QString target = m_sentinel + QStringLiteral("/outside")
                                   + c.fileName().mid(c.fileName().lastIndexOf(QLatin1Char('.')));
            ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), path.constData()), 0);
            return;
        }
        const QByteArray package = "hostile-" + c.id.toUtf8();
        if (c.source == QLatin1String("@xz-zeros"))
            data = xz(m_run);
        else if (c.source == QLatin1String("@deb-big-data"))
            data = debWithData(package, "data.tar.xz",
                               xzTarWithBomb(m_run, "./usr/lib/big.bin",
                                             componentEntry(package, proctest::componentXml(c.id, "1.0"))));
        else if (c.source == QLatin1String("@deb-big-xml"))
            data = debWithData(package, "data.tar.xz",
                               xzTarWithBomb(m_run, "./usr/share/fleetwright/" + package + "/component.xml",
                                             QByteArray()));
        else if (c.source == QLatin1String("@pax-size-hidden")) {
            // A pax size record makes the entry before the real description
            // hold a whole entry named like it, which tar reads as data.
            const QByteArray member = "./usr/share/fleetwright/" + package + "/component.xml";
            const QByteArray hidden = tarEntry(member, '0', proctest::componentXml(QStringLiteral("HIDDEN"),
                                                                                  QStringLiteral("7.7.7")));
            fwrtest::TarHeader notes;
            notes.name = "./usr/share/doc/" + package + "/notes";
            data = dpkgDebWithData(m_run, package,
                                   fwrtest::paxHeader(fwrtest::paxRecord(
                                       "size", QByteArray::number(hidden.size())))
                                       + fwrtest::tarHeader(notes) + hidden
                                       + componentEntry(package, proctest::componentXml(c.id, "1.0"))
                                       + tarEnd());
        } else if (c.source == QLatin1String("@pax-overflow"))
            data = dpkgDebWithData(m_run, package,
                                   fwrtest::paxHeader(fwrtest::paxRecord("comment", "x")
                                                      + "2147483647 path=./x\n")
                                       + componentEntry(package, proctest::componentXml(c.id, "1.0"))
                                       + tarEnd());
        else if (c.source == QLatin1String("@pax-blanks")) {
            // Two blanks before a pax record's keyword: tar passes over
            // them and renames the entry after the real description to the
            // description's path, so that it unpacks the hidden one.
            const QByteArray member = "./usr/share/fleetwright/" + package + "/component.xml";
            const QByteArray record = "  path=" + member + "\n";
            QByteArray length = QByteArray::number(record.size() + 2);
            length = QByteArray::number(record.size() + length.size());
            data = dpkgDebWithData(
                m_run, package,
                componentEntry(package, proctest::componentXml(c.id, "1.0"))
                    + fwrtest::paxHeader(length + record)
                    + tarEntry("./usr/lib/" + package + "/decoy", '0',
                               proctest::componentXml(QStringLiteral("HIDDEN"),
                                                      QStringLiteral("7.7.7")))
                    + tarEnd());
        } else if (c.source == QLatin1String("@long-name-short")) {
            // A GNU long name whose size is shorter than the name its block
            // holds: tar takes the name up to its NUL, the description's
            // path, for the entry after the real description.
            const QByteArray member = "./usr/share/fleetwright/" + package + "/component.xml";
            fwrtest::TarHeader longName;
            longName.name = "././@LongLink";
            longName.type = 'L';
            longName.size = 10;
            longName.magic = QByteArray("ustar  \0", 8);
            data = dpkgDebWithData(
                m_run, package,
                componentEntry(package, proctest::componentXml(c.id, "1.0"))
                    + fwrtest::tarHeader(longName) + fwrtest::tarPadded(member + '\0')
                    + tarEntry("./usr/lib/" + package + "/decoy", '0',
                               proctest::componentXml(QStringLiteral("HIDDEN"),
                                                      QStringLiteral("7.7.7")))
                    + tarEnd());
        } else if (c.source == QLatin1String("@deb-xz-blocks"))
            // 27 blocks of 2 MiB, each with the 64 MiB dictionary of -9.
            data = fwrtest::debOfMembers(
                "control.tar",
                tarEntry("./control", '0',
                         "Package: " + package
                             + "\nVersion: 1.0\nArchitecture: all\nMaintainer: Test "
                               "<test@example.invalid>\nDepends: blocks-dep\n"
                               "Description: hostile\n")
                    + tarEnd(),
                "data.tar.xz",
                               fwrtest::xzTarWithZeros(
                                   m_run + QStringLiteral("/xz-blocks"),
                                   componentEntry(package, proctest::componentXml(c.id, "1.0")),
                                   "./usr/lib/" + package + "/blocks.bin", 27 * 2 * 1024 * 1024,
                                   {QStringLiteral("-9"), QStringLiteral("--block-size=2MiB"),
                                    QStringLiteral("-T2")}));
        else if (c.source == QLatin1String("@deb-control-bomb")) {
            const QByteArray control = "Package: " + package
                                       + "\nVersion: 1.0\nArchitecture: all\nMaintainer: Test "
                                         "<test@example.invalid>\nProvides: bomb-cap\n"
                                         "Depends: bomb-dep\nDescription: hostile\n";
            data = fwrtest::debOfMembers(
                "control.tar.xz",
                fwrtest::xzTarWithZeros(m_run + QStringLiteral("/control-bomb"),
                                        tarEntry("./control", '0', control), "./zeros", kBombBytes,
                                        {QStringLiteral("-1"), QStringLiteral("-T1")}),
                "data.tar",
                componentEntry(package, proctest::componentXml(c.id, "1.0")) + tarEnd());
        } else if (c.source == QLatin1String("@rpm-big-xml"))
            data = bigRpm();
        else if (c.source == QLatin1String("@rpm-amplifier-4k"))
            data = amplifierRpm("zephamp", 4096);
        else if (c.source == QLatin1String("@rpm-amplifier-16k"))
            data = amplifierRpm("zephampbig", 16384);
        else if (c.source == QLatin1String("@rpm-lying")) {
            // The header of a package whose description is small, the
            // payload of one whose description is a bomb.
            const QByteArray small = rpmWithDescription(
                m_run, QStringLiteral("zephbomb"), proctest::componentXml(c.id, "1.0"));
            const QByteArray big = bigRpm();
            data = small.left(rpmPayloadOffset(small)) + big.mid(rpmPayloadOffset(big));
        } else if (c.source == QLatin1String("@good-deb"))
            data = proctest::testPackages().deb;
        else if (c.source == QLatin1String("@good-rpm"))
            data = proctest::testPackages().rpm;
        else if (c.source == QLatin1String("@forged-member"))
            data = deb(package, tarEntry("./usr/share/fleetwright/" + package + "/component.xml\n"
                                             + kForgedEntry,
                                         '0', proctest::componentXml(c.id, "1.0")));
        else if (c.source.startsWith(QLatin1Char('@')))
            data = hostileArchive(c);
        else if (c.place == QLatin1String("component-xml"))
            data = deb("hostile-" + c.id.toUtf8(), componentEntry("hostile-" + c.id.toUtf8(), source(c)));
        else
            data = source(c);
        // Raw bytes: names that are not UTF-8 must keep their bytes.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0) << c.id.toStdString();
        ASSERT_EQ(::write(fd, data.constData(), size_t(data.size())), data.size());
        ::close(fd);
    }

    // A manifest that lists the good RPM in its first product, followed by
    // the case's document.
    void writeManifest(const Case &c, const QByteArray &extraProducts = {})
    {
        const QByteArray good =
            "  <product id=\"P-GOOD\">\n    <product_version>\n"
            "      <id product=\"P-GOOD\" version=\"2.0\"/>\n"
            "      <name><name_xlate lang=\"en\">Zeph Driver</name_xlate></name>\n"
            "      <version value=\"2.0\" revision=\"A\" type_of_change=\"1\"/>\n"
            "      <files><file version=\"2.0\" release=\"1\"><name>"
            + QByteArray(kGoodRpm) + "</name></file></files>\n    </product_version>\n  </product>\n"
            + extraProducts;
        QFile out(m_work + QStringLiteral("/meta-ja.xml"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        if (c.source == QLatin1String("@huge")) {
            out.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<meta version=\"1.0\">\n" + good
                      + "  <product id=\"P-HUGE\"><product_version><name><name_xlate lang=\"en\">");
            const QByteArray chunk(1024 * 1024, 'A');
            for (qint64 written = 0; written <= kHugeBytes; written += chunk.size())
                out.write(chunk);
            out.write("</name_xlate></name></product_version></product>\n</meta>\n");
            return;
        }
        QByteArray doc = c.source.isEmpty()
                             ? QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                          "<meta version=\"1.0\">\n</meta>\n")
                             : source(c);
        const int meta = doc.indexOf("<meta");
        ASSERT_GE(meta, 0);
        const int lineEnd = doc.indexOf('\n', meta);
        doc.insert(lineEnd + 1, good);
        out.write(doc);
    }

    QTemporaryDir m_dir;
    QString m_sentinel, m_run, m_root, m_base, m_bundle, m_work, m_db;
    QMap<QString, QString> m_before;
    QList<QByteArray> m_fifos;
    QByteArray m_bigRpm;
};

// The <product> elements of a component XML document.
QByteArray productsOf(const QByteArray &document)
{
    const int meta = document.indexOf("<meta");
    const int from = document.indexOf('\n', meta) + 1;
    const int to = document.lastIndexOf("</meta>");
    return meta >= 0 && to > from ? document.mid(from, to - from) : QByteArray();
}

// Every package-folder case in one run, between the two good packages.
TEST_F(HostileRun, PackagesNamesAndArchives)
{
    newRun(QStringLiteral("packages"));
    addGoodPackages();
    const QList<Case> cases =
        placeCases({QStringLiteral("package"), QStringLiteral("component-xml")});
    ASSERT_FALSE(cases.isEmpty());
    // rpm runs under a wrapper that records its peak resident size.
    const QString rpmPeaks = m_run + QStringLiteral("/rpm-peaks.txt");
    putPeakWrapper(QStringLiteral("rpm"), "RPM_PEAK_LOG");
    CPeak working([this] { return folderSize(m_work); });
    CPeak worker([this] { return workerHighWaterMark(QFile::encodeName(m_db)); });
    const QString log = runWorker({QString::fromLatin1(kGoodRpm), QString::fromLatin1(kGoodDeb)},
                                  {toolsOnPath(), QStringLiteral("RPM_PEAK_LOG=") + rpmPeaks});
    working.stop();
    worker.stop();
    // The amplifiers' output was never held by the worker, and rpm stayed
    // within the tools' memory limit.
    EXPECT_GT(worker.samples(), 0);
    EXPECT_LT(worker.peak(), kWorkerMemoryBound) << "peak of the worker";
    qint64 rpmPeak = 0;
    int rpmRuns = 0;
    for (const QByteArray &line : fwrtest::readFile(rpmPeaks).split('\n')) {
        if (!line.isEmpty()) {
            rpmPeak = qMax(rpmPeak, line.split('\t').at(0).toLongLong() * 1024);
            ++rpmRuns;
        }
    }
    EXPECT_GT(rpmRuns, 0);
    EXPECT_LT(rpmPeak, CGlobal::kPackageToolMemoryLimit) << "peak of rpm";
    std::cerr << "peak of the worker: " << worker.peak() << " bytes, of rpm: " << rpmPeak
              << " bytes\n";
    // The bombs wrote nothing near what they unpack to.
    EXPECT_GT(working.samples(), 10);
    EXPECT_LT(working.peak(), kWorkingFolderBound) << "peak of the working folder";
    std::cerr << "peak of the working folder: " << working.peak() << " bytes\n";
    // Every package was unpacked in a folder of its own, removed afterwards,
    // and so was the run's own folder that held them.
    const QStringList left = QDir(m_work).entryList(
        {QStringLiteral("extract-*"), QStringLiteral("*_run.*")}, QDir::AllEntries | QDir::System);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
    expectOutcomes(cases, log);
    // The DEB whose pax size record hides a description in another entry's
    // data is read as tar reads it: the real description is stored. The
    // DEBs whose pax record or long name renames a hidden one to the
    // description's path in a spelling outside the grammar are refused:
    // neither the hidden description nor the real one is stored, while
    // dpkg-deb -x indeed unpacks the hidden one.
    for (const Case &c : cases) {
        if (c.source != QLatin1String("@pax-size-hidden") && c.source != QLatin1String("@pax-blanks")
            && c.source != QLatin1String("@long-name-short"))
            continue;
        bool ok = false;
        const HSharedPtr row = CHIntent::findOne(QStringLiteral("CComponent"), &ok,
                                                 QStringLiteral("component_file_name"), c.fileName());
        if (c.source == QLatin1String("@pax-size-hidden")) {
            ASSERT_TRUE(row) << c.id.toStdString();
            EXPECT_EQ(row->getString(QStringLiteral("component_version"), &ok),
                      QStringLiteral("1.0"));
            continue;
        }
        EXPECT_FALSE(row) << c.id.toStdString();
        const QString unpacked = m_run + QStringLiteral("/unpacked-") + c.id;
        const fwrtest::ProcessResult x = fwrtest::runProcess(
            QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), bundleFile(c.fileName()), unpacked});
        EXPECT_EQ(x.exitCode, 0) << x.err.toStdString();
        EXPECT_TRUE(fwrtest::readFile(unpacked + QStringLiteral("/usr/share/fleetwright/hostile-")
                                      + c.id + QStringLiteral("/component.xml"))
                        .contains("HIDDEN"))
            << c.id.toStdString();
    }
}

// The packages whose tools' bounds are at stake (cases of the place
// "package-tools"), between the good packages, in a run of their own:
// dpkg-deb runs under a wrapper that records its peak resident size (its
// decompressing child's included), its TMPDIR, the thread bound in its
// environment and its first argument. Every dpkg-deb decompresses with one
// thread within the tools' memory limit, and writes its temporary files in
// the working folder, never in the TMPDIR the worker inherited; the control
// member bomb is never unpacked.
TEST_F(HostileRun, PackageToolBounds)
{
    newRun(QStringLiteral("package-tools"));
    addGoodPackages();
    const QList<Case> cases = placeCases({QStringLiteral("package-tools")});
    ASSERT_FALSE(cases.isEmpty());
    const QString dpkgDebCalls = m_run + QStringLiteral("/dpkg-deb-calls.txt");
    putPeakWrapper(QStringLiteral("dpkg-deb"), "DPKG_DEB_LOG");
    // The worker's own TMPDIR, where no tool may write.
    const QString inheritedTemp = m_run + QStringLiteral("/inherited-tmp");
    ASSERT_TRUE(QDir().mkpath(inheritedTemp));
    CPeak working([this] { return folderSize(m_work); });
    CPeak temp([&inheritedTemp] { return folderSize(inheritedTemp); });
    const QString log = runWorker({QString::fromLatin1(kGoodRpm), QString::fromLatin1(kGoodDeb)},
                                  {toolsOnPath(), QStringLiteral("DPKG_DEB_LOG=") + dpkgDebCalls,
                                   QStringLiteral("TMPDIR=") + inheritedTemp});
    working.stop();
    temp.stop();
    // Every dpkg-deb decompressed with one thread, within the tools' memory
    // limit (the many-block DEB needs about 140 MiB of address space a
    // thread), with its temporary files in the working folder.
    qint64 dpkgDebPeak = 0;
    int dpkgDebRuns = 0;
    for (const QByteArray &line : fwrtest::readFile(dpkgDebCalls).split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split('\t');
        ASSERT_EQ(fields.size(), 4) << line.constData();
        dpkgDebPeak = qMax(dpkgDebPeak, fields.at(0).toLongLong() * 1024);
        EXPECT_EQ(fields.at(2), QByteArray("1")) << line.constData();
        EXPECT_FALSE(fields.at(3).startsWith("--threads-max")) << line.constData();
        EXPECT_TRUE(QFile::decodeName(fields.at(1)).startsWith(m_work + QLatin1Char('/')))
            << line.constData();
        ++dpkgDebRuns;
    }
    EXPECT_GT(dpkgDebRuns, 0);
    EXPECT_LT(dpkgDebPeak, CGlobal::kPackageToolMemoryLimit / 4) << "peak of dpkg-deb";
    std::cerr << "peak of dpkg-deb: " << dpkgDebPeak << " bytes in " << dpkgDebRuns << " runs\n";
    EXPECT_GT(temp.samples(), 10);
    EXPECT_EQ(temp.peak(), 0) << "written in the inherited TMPDIR";
    EXPECT_GT(working.samples(), 10);
    EXPECT_LT(working.peak(), kWorkingFolderBound) << "peak of the working folder";
    std::cerr << "peak of the working folder: " << working.peak() << " bytes\n";
    expectOutcomes(cases, log);
    // The many-block DEB's fields were read (its prerequisite row), the
    // bomb's were not.
    for (const Case &c : cases) {
        bool ok = false;
        EXPECT_EQ(bool(CHIntent::findOne(QStringLiteral("CRPMPrereq"), &ok,
                                         QStringLiteral("component_file_name"), c.fileName())),
                  c.source == QLatin1String("@deb-xz-blocks"))
            << c.id.toStdString();
    }
}

// dpkg-deb as dpkg 1.21.1 (Debian 11, Ubuntu 22.04) has it: an option it
// does not know (--threads-max among them) ends it with status 2 before it
// reads anything, and DPKG_DEB_THREADS_MAX means nothing to it. The worker
// stores the DEBs with it, the relations of one included; every dpkg-deb
// it ran, extractions and field queries alike, had the thread bound in its
// environment and no option of it.
TEST_F(HostileRun, DpkgWithoutTheThreadsOptionStoresTheDebs)
{
    newRun(QStringLiteral("old-dpkg"));
    addGoodPackages();
    const QString related = QStringLiteral("zeph-rel_1.0-1_all.deb");
    const QByteArray relatedDeb = fwrtest::buildDeb(
        m_run + QStringLiteral("/build"), QStringLiteral("rel"),
        "Package: zeph-rel\nVersion: 1.0-1\nArchitecture: all\n"
        "Maintainer: Test <test@example.invalid>\nDepends: zeph-rel-dep (>= 2)\n"
        "Description: test\n",
        {{QStringLiteral("usr/share/fleetwright/zeph-rel/component.xml"),
          proctest::componentXml(QStringLiteral("Zeph Rel"), QStringLiteral("1.0"))}});
    ASSERT_FALSE(relatedDeb.isEmpty());
    ASSERT_TRUE(fwrtest::writeFile(bundleFile(related), relatedDeb));
    const QStringList goods{QString::fromLatin1(kGoodRpm), QString::fromLatin1(kGoodDeb), related};
    ASSERT_TRUE(fwrtest::saveRemoteOnlyRows(m_bundle, m_work, goods));
    const QString calls = m_run + QStringLiteral("/dpkg-deb-calls.txt");
    putToolWrapper(QStringLiteral("dpkg-deb"),
                   "#!/bin/sh\n"
                   "for argument in \"$@\"; do\n"
                   "  case $argument in\n"
                   "  --) break ;;\n"
                   "  --threads-max | --threads-max=*)\n"
                   "    printf 'dpkg-deb: error: unknown option %s\\n\\n' \"$argument\" >&2\n"
                   "    echo 'Type dpkg-deb --help for help about manipulating *.deb files;' >&2\n"
                   "    exit 2 ;;\n"
                   "  esac\n"
                   "done\n"
                   "printf '%s\\t%s\\n' \"${DPKG_DEB_THREADS_MAX-unset}\" \"$1\" >> \"$DPKG_DEB_LOG\"\n"
                   "unset DPKG_DEB_THREADS_MAX\n"
                   "exec '{tool}' \"$@\"\n");
    const QString log = runWorker(goods, {toolsOnPath(), QStringLiteral("DPKG_DEB_LOG=") + calls});
    EXPECT_FALSE(log.contains(QStringLiteral("unknown option"))) << log.toStdString();
    bool ok = false;
    EXPECT_TRUE(CHIntent::findOne(QStringLiteral("CRPMPrereq"), &ok,
                                  QStringLiteral("component_file_name"), related))
        << log.toStdString();
    QStringList firstArguments;
    for (const QByteArray &line : fwrtest::readFile(calls).split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split('\t');
        ASSERT_EQ(fields.size(), 2) << line.constData();
        EXPECT_EQ(fields.at(0), QByteArray("1")) << line.constData();
        firstArguments.append(QString::fromUtf8(fields.at(1)));
    }
    firstArguments.removeDuplicates();
    firstArguments.sort();
    EXPECT_EQ(firstArguments, QStringList({"--ctrl-tarfile", "--fsys-tarfile"}));
}

// A working location that is a link, and one below a linked folder: the
// packages are stored as with a real folder.
TEST_F(HostileRun, LinkedWorkingLocations)
{
    const QStringList goods{QString::fromLatin1(kGoodRpm), QString::fromLatin1(kGoodDeb)};
    for (const QString &form : {QStringLiteral("link"), QStringLiteral("below-link")}) {
        SCOPED_TRACE(form.toStdString());
        newRun(form);
        addGoodPackages();
        const QString real = m_run + QStringLiteral("/real");
        ASSERT_TRUE(QDir().mkpath(real + QStringLiteral("/below/work")));
        QString work;
        if (form == QLatin1String("link")) {
            work = m_run + QStringLiteral("/worklink");
            ASSERT_TRUE(QFile::link(real + QStringLiteral("/below/work"), work));
        } else {
            ASSERT_TRUE(QFile::link(real, m_run + QStringLiteral("/linked")));
            work = m_run + QStringLiteral("/linked/below/work");
        }
        ASSERT_TRUE(fwrtest::saveRemoteOnlyRows(m_bundle, work, goods));
        const QString log = runWorker(goods);
        EXPECT_FALSE(log.contains(QStringLiteral("it is not read"))) << log.toStdString();
        EXPECT_EQ(QDir(real + QStringLiteral("/below/work"))
                      .entryList({QStringLiteral("extract-*"), QStringLiteral("*_run.*")},
                                 QDir::AllEntries | QDir::System),
                  QStringList());
    }
}

// The worker as the first process of a PID namespace of its own, where no
// init reaps what the package tools leave. DEB extractions stop as soon as
// the reader refuses the stream, while dpkg-deb still writes; a wrapper of
// dpkg-deb counts, at each extraction, the zombies of the namespace that
// came to the worker from a command (members of a command's group, not the
// process the worker started for it): none may be left.
TEST_F(HostileRun, WorkerAsFirstProcessOfItsNamespaceLeavesNoZombie)
{
    const QStringList launcher{QStringLiteral("unshare"), QStringLiteral("-fp"),
                               QStringLiteral("--mount-proc")};
    const fwrtest::ProcessResult probe =
        fwrtest::runProcess(launcher.first(), launcher.mid(1) << QStringLiteral("true"));
    if (!probe.finished || probe.exitCode != 0)
        GTEST_SKIP() << "this machine gives no PID namespace of its own (unshare -fp "
                        "--mount-proc: "
                     << probe.err.trimmed().constData() << ")";
    newRun(QStringLiteral("pid-one"));
    addGoodPackages();
    QStringList list{QString::fromLatin1(kGoodRpm)};
    QStringList stopped;
    for (int i = 0; i < 10; ++i) {
        const QByteArray package = "hostile-stop-" + QByteArray::number(i);
        const QString name = QStringLiteral("cpstop%1.deb").arg(i);
        // A first header that tar would not read makes the reader leave the
        // stream at once, while dpkg-deb still has a MiB to write.
        fwrtest::TarHeader broken;
        broken.name = "./usr/lib/" + package + "/broken";
        broken.sum = fwrtest::TarHeader::Wrong;
        ASSERT_TRUE(fwrtest::writeFile(
            bundleFile(name),
            deb(package, fwrtest::tarHeader(broken)
                             + tarEntry("./usr/lib/" + package + "/pad.bin", '0',
                                        QByteArray(1024 * 1024, 'x'))
                             + componentEntry(package, proctest::componentXml(QString::fromLatin1(package),
                                                                              QStringLiteral("1.0"))))));
        list.append(name);
        stopped.append(name);
    }
    list.append(QString::fromLatin1(kGoodDeb));
    ASSERT_TRUE(fwrtest::saveRemoteOnlyRows(m_bundle, m_work, list));

    const QString zombies = m_run + QStringLiteral("/zombies.txt");
    putToolWrapper(
        QStringLiteral("dpkg-deb"),
        "#!/bin/sh\n"
        "count() {\n"
        "  n=0\n"
        "  for stat in /proc/[0-9]*/stat; do\n"
        "    read -r line < \"$stat\" 2>/dev/null || continue\n"
        "    pid=${stat#/proc/}; pid=${pid%/stat}\n"
        "    set -- ${line##*) }\n"
        "    [ \"$1\" = Z ] && [ \"$2\" = 1 ] && [ \"$3\" != \"$pid\" ] && n=$((n + 1))\n"
        "  done\n"
        "  echo \"$n\" >> \"$ZOMBIE_LOG\"\n"
        "}\n"
        "[ \"$1\" = --fsys-tarfile ] && count\n"
        "exec '{tool}' \"$@\"\n");
    const QString log = runWorker({QString::fromLatin1(kGoodRpm), QString::fromLatin1(kGoodDeb)},
                                  {toolsOnPath(), QStringLiteral("ZOMBIE_LOG=") + zombies},
                                  launcher);
    QList<int> counts;
    for (const QByteArray &line : fwrtest::readFile(zombies).split('\n')) {
        if (!line.isEmpty())
            counts.append(line.toInt());
    }
    EXPECT_GE(counts.size(), stopped.size() + 1) << "dpkg-deb was not run for every DEB";
    EXPECT_EQ(counts.count(0), counts.size()) << "zombies seen at each extraction: "
                                              << fwrtest::readFile(zombies).constData();
    for (const QString &name : stopped)
        EXPECT_FALSE(stored(name)) << name.toStdString() << " stored\n" << log.toStdString();
    EXPECT_TRUE(stored(QString::fromLatin1(kGoodRpm))) << log.toStdString();
    EXPECT_TRUE(stored(QString::fromLatin1(kGoodDeb))) << log.toStdString();
}

// The worker started under hard limits below its own bounds, as a hardened
// service unit or a container may start it: address space under the package
// tools' 1 GiB, file size under the XML input limit. Its tools run under the
// limits it was given (never raised: the hard limits cannot be, and the
// soft ones are not), and the packages they can read are stored. Wrappers
// of the tools record the limits each of them saw.
TEST_F(HostileRun, WorkerUnderLowerHardLimitsStoresThePackages)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-sanitizer build of the worker cannot run under an address-space "
                    "limit (its shadow memory alone is far larger)";
#else
    const qint64 memory = 900 * 1024 * 1024;
    const qint64 fileSize = 32 * 1024 * 1024;
    ASSERT_LT(memory, CGlobal::kPackageToolMemoryLimit);
    ASSERT_LT(fileSize, CHIntent::xmlInputLimit());
    if (QStandardPaths::findExecutable(QStringLiteral("prlimit")).isEmpty())
        GTEST_SKIP() << "no prlimit on this machine";
    newRun(QStringLiteral("prlimit"));
    addGoodPackages();
    const QStringList goods{QString::fromLatin1(kGoodRpm), QString::fromLatin1(kGoodDeb)};
    ASSERT_TRUE(fwrtest::saveRemoteOnlyRows(m_bundle, m_work, goods));
    const QString limits = m_run + QStringLiteral("/limits.txt");
    const QStringList tools{QStringLiteral("rpm"), QStringLiteral("rpm2cpio"),
                            QStringLiteral("cpio"), QStringLiteral("dpkg-deb")};
    for (const QString &tool : tools)
        // One write a line: rpm2cpio and cpio start at the same time.
        putToolWrapper(tool, "#!/bin/sh\n"
                             "seen=$(grep -E '^Max (address space|file size)' /proc/self/limits |\n"
                             "    while read -r a b c soft hard rest; do printf ' %s %s' \"$soft\" "
                             "\"$hard\"; done)\n"
                             "printf '%s%s\\n' \"${0##*/}\" \"$seen\" >> \"$LIMITS_LOG\"\n"
                             "exec '{tool}' \"$@\"\n");
    const QStringList launcher{QStringLiteral("prlimit"),
                               QStringLiteral("--as=%1:%1").arg(memory),
                               QStringLiteral("--fsize=%1:%1").arg(fileSize), QStringLiteral("--")};
    const QString log =
        runWorker(goods, {toolsOnPath(), QStringLiteral("LIMITS_LOG=") + limits}, launcher);
    EXPECT_FALSE(log.contains(QStringLiteral("exit code 125"))) << log.toStdString();
    // Each line: the tool, then file size and address space, soft and hard.
    const QByteArray expected = QByteArray::number(fileSize) + ' ' + QByteArray::number(fileSize)
                                + ' ' + QByteArray::number(memory) + ' '
                                + QByteArray::number(memory);
    QStringList seen;
    for (const QByteArray &line : fwrtest::readFile(limits).split('\n')) {
        if (line.isEmpty())
            continue;
        const int blank = line.indexOf(' ');
        seen.append(QString::fromUtf8(line.left(blank)));
        EXPECT_EQ(line.mid(blank + 1), expected) << line.constData();
    }
    seen.removeDuplicates();
    seen.sort();
    QStringList all = tools;
    all.sort();
    EXPECT_EQ(seen, all) << "not every tool ran";
#endif
}

// Products of a manifest whose metadata paths lead out of their folders, in
// one run: the component is stored without the refused rows.
TEST_F(HostileRun, ManifestProducts)
{
    newRun(QStringLiteral("products"));
    addGoodPackages();
    QList<Case> cases;
    QByteArray products;
    QStringList list{QString::fromLatin1(kGoodRpm)};
    for (const Case &c : loadCases()) {
        if (c.place != QLatin1String("manifest-product"))
            continue;
        if (c.source.startsWith(QLatin1Char('@'))) {
            placeInBundle(c);
        } else {
            ASSERT_TRUE(fwrtest::writeFile(bundleFile(c.fileName()), "MZ firmware image\n"));
            products += productsOf(source(c));
        }
        cases.append(c);
        list.append(c.fileName());
    }
    ASSERT_FALSE(cases.isEmpty());
    writeManifest(Case(), products);
    ASSERT_TRUE(fwrtest::saveRemoteOnlyRows(m_bundle, m_work, list));
    const QString log = runWorker({QString::fromLatin1(kGoodRpm)});
    expectOutcomes(cases, log);
}

// Each manifest case in a run of its own (the manifest has one name).
TEST_F(HostileRun, Manifests)
{
    for (const Case &c : loadCases()) {
        if (c.place != QLatin1String("manifest"))
            continue;
        SCOPED_TRACE(c.id.toStdString());
        newRun(c.id);
        addGoodPackages();
        writeManifest(c);
        ASSERT_TRUE(fwrtest::saveRemoteOnlyRows(m_bundle, m_work, {QString::fromLatin1(kGoodRpm)}));
        expectOutcomes({}, runWorker({QString::fromLatin1(kGoodRpm)}), c);
    }
}

// The worker takes which bytes stand for themselves from the locale it runs
// in, as tar does: in SHIFT_JIS a raw link "\\" and a pax path "¥" are one
// name, and tar writes the fake description through the link (the package
// is refused); in C.UTF-8 they are two, and the real one is stored.
TEST_F(HostileRun, AsciiAsTheWorkersLocaleHasIt)
{
    const QString sjis = QStringLiteral("ja_JP.SJIS");
    if (!fwrtest::tarLocales().contains(sjis))
        GTEST_SKIP() << "the SHIFT_JIS charmap is not installed in /usr/share/i18n/charmaps";
    const QString locales = m_dir.filePath(QStringLiteral("locales"));
    ASSERT_TRUE(fwrtest::makeTarLocales(locales));
    const QByteArray package = "hostile-yen";
    const QByteArray entries =
        componentEntry(package, proctest::componentXml(QStringLiteral("Yen"), QStringLiteral("1.0")))
        + tarEntry("./\\", '2', {}, "usr/share/fleetwright/" + package)
        + fwrtest::paxHeader(fwrtest::paxRecord("path", "\xc2\xa5/component.xml"))
        + tarEntry("./x", '0', proctest::componentXml(QStringLiteral("Fake"), QStringLiteral("7.7.7")));
    const QString name = QStringLiteral("cpyen.deb");
    for (const QString &locale : {QStringLiteral("C.UTF-8"), sjis}) {
        SCOPED_TRACE(locale.toStdString());
        newRun(QStringLiteral("ascii-") + locale);
        addGoodPackages();
        ASSERT_TRUE(fwrtest::writeFile(bundleFile(name), deb(package, entries)));
        const QStringList goods{QString::fromLatin1(kGoodRpm), QString::fromLatin1(kGoodDeb)};
        ASSERT_TRUE(fwrtest::saveRemoteOnlyRows(m_bundle, m_work, goods + QStringList{name}));
        const QString log = runWorker(
            goods, {QStringLiteral("LC_ALL=") + locale, QStringLiteral("LOCPATH=") + locales});
        const bool refused = log.contains(
            QStringLiteral("Package cpyen.deb is refused: its data archive cannot be read as tar "
                           "reads it (an entry whose path leads through an earlier symbolic link"));
        EXPECT_EQ(refused, locale == sjis) << log.toStdString();
        EXPECT_EQ(stored(name), locale != sjis) << log.toStdString();
    }
}

// The product JSON of a .fwpkg, read in process by the worker's reader of
// unpacked product JSON (the worker's run does not unpack packages).
class HostileProductJson : public proctest::ProcessorTest
{
};

TEST_F(HostileProductJson, RefusedWithoutRows)
{
    ASSERT_TRUE(QDir().mkpath(m_work));
    int seen = 0;
    for (const Case &c : loadCases()) {
        if (c.place != QLatin1String("product-json"))
            continue;
        SCOPED_TRACE(c.id.toStdString());
        ++seen;
        const QString json = m_work + QLatin1Char('/') + QFileInfo(c.fileName()).completeBaseName()
                             + QStringLiteral(".json");
        ASSERT_TRUE(fwrtest::writeFile(json, fwrtest::readFile(dataPath(c.source))));
        auto p = processor({c.fileName()});
        const int result = p->populateComponentFromExtractedMetadata(c.fileName());
        EXPECT_EQ(result == 0, c.stored) << result;
        EXPECT_EQ(bool(storedComponent(c.fileName())), c.stored);
        EXPECT_TRUE(logHolds(utilLog(), c.expectedLog(m_bundle, m_work)))
            << c.expectedLog(m_bundle, m_work).toStdString() << "\n"
            << utilLog().toStdString();
    }
    EXPECT_GT(seen, 0);
}

} // namespace
