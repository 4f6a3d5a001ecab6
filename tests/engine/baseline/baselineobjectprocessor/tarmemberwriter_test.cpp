// The tar reader of the DEB extraction on streams made by GNU tar and
// dpkg-deb, and on hand-made headers: what it writes is what `dpkg-deb -x`
// unpacks at that path, or the stream is refused. Every stream is read in
// one piece and in small pieces, with the same result.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/baseline/baselineobjectprocessor/baselineobjectprocessor.h"
#include "engine/baseline/baselineobjectprocessor/tarmemberwriter.h"
#include "support/packagebuild.h"
#include "support/tarbuild.h"
#include "support/testutil.h"

namespace {

using fwrtest::gnuLongName;
using fwrtest::paxHeader;
using fwrtest::paxRecord;
using fwrtest::TarHeader;
using fwrtest::tarEnd;
using fwrtest::tarEntry;
using fwrtest::tarHeader;
using fwrtest::tarPadded;
using Outcome = CTarMemberWriter::EOutcome;

const QByteArray kDesc = "./usr/share/fleetwright/p/component.xml";
const QByteArray kReal = "<meta><product id=\"P-REAL\"/></meta>\n";
const QByteArray kHidden = "<meta><product id=\"P-HIDDEN\"/></meta>\n";
const qint64 kLimit = 64 * 1024;

bool isDescription(const QString &base)
{
    return CBaseLineObjectProcessor::isDebDescriptionName(base, false);
}

struct Read
{
    Outcome outcome = CTarMemberWriter::Reading;
    QString reason, name;
    QByteArray content;

    bool operator==(const Read &o) const
    {
        return outcome == o.outcome && reason == o.reason && name == o.name
               && content == o.content;
    }
};

std::ostream &operator<<(std::ostream &out, const Read &r)
{
    return out << "outcome " << int(r.outcome) << " [" << r.reason.toStdString() << "] "
               << r.name.toStdString() << " " << r.content.left(60).toStdString();
}

// Path parts as they are created: no empty or "." parts.
QString createdPath(const QString &name)
{
    QStringList parts;
    for (const QString &part : name.split(QLatin1Char('/')))
        if (!part.isEmpty() && part != QLatin1String("."))
            parts << part;
    return parts.join(QLatin1Char('/'));
}

class TarMemberWriter : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // The stream through the reader in pieces of `piece` bytes (0: one).
    Read read(const QByteArray &stream, int piece = 0, qint64 limit = kLimit)
    {
        const QString target = m_dir.filePath(QStringLiteral("out%1.xml").arg(++m_reads));
        CTarMemberWriter writer(isDescription, target, limit);
        const int step = piece > 0 ? piece : qMax(1, stream.size());
        bool wanted = true;
        for (int at = 0; at < stream.size() && wanted; at += step)
            wanted = writer.feed(stream.constData() + at, qMin(step, stream.size() - at));
        if (wanted)
            writer.finish();
        EXPECT_NE(writer.outcome(), CTarMemberWriter::Reading);
        Read r;
        r.outcome = writer.outcome();
        r.reason = writer.reason();
        r.name = writer.memberName();
        if (r.outcome == CTarMemberWriter::Written) {
            r.content = fwrtest::readFile(target);
            EXPECT_EQ(r.content.size(), writer.memberSize());
        }
        return r;
    }

    // Read in one piece; the same in pieces of 1, 7, 512 and 513 bytes.
    Read readAllWays(const QByteArray &stream)
    {
        const Read whole = read(stream);
        for (int piece : {1, 7, 512, 513})
            EXPECT_EQ(read(stream, piece), whole) << "in pieces of " << piece;
        return whole;
    }

    // The description-named regular files `dpkg-deb -x` unpacks from a DEB
    // whose data member is the stream, by path.
    QMap<QString, QByteArray> unpackedByDpkgDeb(const QByteArray &stream)
    {
        const QString dir = m_dir.filePath(QStringLiteral("deb%1").arg(++m_unpacks));
        EXPECT_TRUE(fwrtest::writeFile(dir + QStringLiteral("/p.deb"),
                                       fwrtest::debWithData("p", "data.tar", stream)));
        fwrtest::runProcess(QStringLiteral("dpkg-deb"),
                            {QStringLiteral("-x"), dir + QStringLiteral("/p.deb"),
                             dir + QStringLiteral("/root")});
        QMap<QString, QByteArray> found;
        const QString root = dir + QStringLiteral("/root");
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            struct stat st;
            if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode)
                && isDescription(it.fileName()))
                found.insert(path.mid(root.size() + 1), fwrtest::readFile(path));
        }
        return found;
    }

    // What was read agrees with `dpkg-deb -x`: a description written is the
    // file it unpacks at that path, and none found means it unpacks none.
    void expectAgreesWithDpkgDeb(const QByteArray &stream, const Read &r)
    {
        if (r.outcome != CTarMemberWriter::Written && r.outcome != CTarMemberWriter::NotFound)
            return;
        const QMap<QString, QByteArray> unpacked = unpackedByDpkgDeb(stream);
        if (r.outcome == CTarMemberWriter::NotFound) {
            EXPECT_EQ(unpacked.keys(), QStringList()) << "dpkg-deb -x unpacks a description";
            return;
        }
        const QString path = createdPath(r.name);
        ASSERT_TRUE(unpacked.contains(path)) << "dpkg-deb -x unpacks no " << path.toStdString();
        EXPECT_EQ(unpacked.value(path), r.content);
    }

    // A writer's stream of the trees of makeWriterTrees(): the real
    // description is written, as dpkg-deb -x unpacks it.
    void expectWriterStreamRead(const QByteArray &stream)
    {
        const Read r = readAllWays(stream);
        EXPECT_EQ(r.outcome, CTarMemberWriter::Written) << r;
        EXPECT_EQ(r.content, kReal);
        expectAgreesWithDpkgDeb(stream, r);
    }

    QTemporaryDir m_dir;
    int m_reads = 0;
    int m_unpacks = 0;
};

QByteArray file(const QByteArray &name, const QByteArray &data)
{
    return tarEntry(name, '0', data);
}

QByteArray header(const QByteArray &name, char type, qint64 size,
                  const QByteArray &sizeField = QByteArray(),
                  TarHeader::ESum sum = TarHeader::Unsigned)
{
    TarHeader h;
    h.name = name;
    h.type = type;
    h.size = size;
    h.sizeField = sizeField;
    h.sum = sum;
    return tarHeader(h);
}

// A symbolic link header with a size of one block.
QByteArray linkWithSize(const QByteArray &name)
{
    TarHeader h;
    h.name = name;
    h.type = '2';
    h.size = 512;
    h.link = "x";
    return tarHeader(h);
}

// A size field in base-256 (first byte 0x80).
QByteArray base256(qint64 value)
{
    QByteArray field(12, '\0');
    field[0] = char(0x80);
    for (int i = 11; i > 0 && value > 0; --i, value >>= 8)
        field[i] = char(value & 0xff);
    return field;
}

// An entry of `name` whose data is a whole entry for the description, with
// the size given in `sizeField` (empty: in a pax record), and the real
// description after it: tar reads the inner entry as data, so the real one
// is the description.
QByteArray hiddenInside(const QByteArray &name, const QByteArray &sizeField)
{
    const QByteArray inner = file(kDesc, kHidden);
    const QByteArray outer =
        sizeField.isEmpty()
            ? paxHeader(paxRecord("size", QByteArray::number(inner.size()))) + header(name, '0', 0)
            : header(name, '0', 0, sizeField);
    return outer + inner + file(kDesc, kReal) + tarEnd();
}

// The trees the writers archive: "short" with names that fit every form
// (a symbolic link named like the description, a hard link, a big file),
// "long" with names and a link target past 100 bytes.
QString makeWriterTrees(const QString &tree)
{
    const QString deep = QStringLiteral("usr/share/") + QString(90, QLatin1Char('d'))
                         + QLatin1Char('/') + QString(90, QLatin1Char('e'))
                         + QLatin1Char('/') + QString(90, QLatin1Char('f'));
    EXPECT_TRUE(fwrtest::writeFile(tree + QStringLiteral("/short/a/big.bin"), QByteArray(100000, 'b')));
    EXPECT_TRUE(QFile::link(QStringLiteral("/etc/hostname"),
                            tree + QStringLiteral("/short/a/component.xml")));
    EXPECT_TRUE(fwrtest::writeFile(tree + QStringLiteral("/short/b/component.xml"), kReal));
    EXPECT_EQ(::link(QFile::encodeName(tree + QStringLiteral("/short/a/big.bin")).constData(),
                     QFile::encodeName(tree + QStringLiteral("/short/a/hard")).constData()),
              0);
    EXPECT_TRUE(fwrtest::writeFile(tree + QStringLiteral("/long/a/big.bin"), QByteArray(100000, 'b')));
    EXPECT_TRUE(QFile::link(QStringLiteral("component.xml"),
                            tree + QStringLiteral("/long/a/") + QString(120, QLatin1Char('l'))));
    EXPECT_TRUE(QFile::link(QString(120, QLatin1Char('t')), tree + QStringLiteral("/long/a/t")));
    EXPECT_TRUE(fwrtest::writeFile(tree + QStringLiteral("/long/") + deep
                                       + QStringLiteral("/Component.XML"),
                                   kReal));
    return tree;
}

TEST_F(TarMemberWriter, StreamsOfGnuTarInEveryFormat)
{
    const QString tree = makeWriterTrees(m_dir.filePath(QStringLiteral("tree")));
    const struct {
        const char *format;
        const char *tree;
    } cases[] = {{"gnu", "long"},   {"oldgnu", "long"}, {"pax", "long"}, {"posix", "long"},
                 {"ustar", "short"}, {"v7", "short"},   {"gnu", "short"}, {"pax", "short"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.tree);
        const fwrtest::ProcessResult made = fwrtest::runProcess(
            QStringLiteral("tar"),
            {QStringLiteral("--format=") + QLatin1String(c.format), QStringLiteral("-cf"),
             QStringLiteral("-"), QStringLiteral("-C"), tree + QLatin1Char('/') + QLatin1String(c.tree),
             QStringLiteral(".")});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        expectWriterStreamRead(made.out);
    }
}

// libarchive's bsdtar (libarchive-tools) in each format it writes.
TEST_F(TarMemberWriter, StreamsOfBsdtarInEveryFormat)
{
    const QString tree = makeWriterTrees(m_dir.filePath(QStringLiteral("tree")));
    const struct {
        const char *format;
        const char *tree;
    } cases[] = {{"gnutar", "long"}, {"pax", "long"},   {"paxr", "long"}, {"ustar", "short"},
                 {"v7", "short"},    {"gnutar", "short"}, {"pax", "short"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.tree);
        const fwrtest::ProcessResult made = fwrtest::runProcess(
            QStringLiteral("bsdtar"),
            {QStringLiteral("--format"), QLatin1String(c.format), QStringLiteral("-cf"),
             QStringLiteral("-"), QStringLiteral("-C"), tree + QLatin1Char('/') + QLatin1String(c.tree),
             QStringLiteral(".")});
        ASSERT_EQ(made.exitCode, 0) << "bsdtar (libarchive-tools) is needed: "
                                    << made.err.toStdString();
        expectWriterStreamRead(made.out);
    }
}

// Python's tarfile in each of its formats, with a global pax header too.
TEST_F(TarMemberWriter, StreamsOfPythonTarfileInEveryFormat)
{
    const QString tree = makeWriterTrees(m_dir.filePath(QStringLiteral("tree")));
    const QString script = QStringLiteral(
        "import sys, tarfile\n"
        "fmt = getattr(tarfile, sys.argv[1])\n"
        "extra = {'pax_headers': {'comment': 'fleetwright'}} if sys.argv[3] == 'g' else {}\n"
        "with tarfile.open(fileobj=sys.stdout.buffer, mode='w|', format=fmt, **extra) as t:\n"
        "    t.add(sys.argv[2], arcname='.')\n");
    const struct {
        const char *format;
        const char *tree;
        const char *global;
    } cases[] = {{"GNU_FORMAT", "long", "-"}, {"PAX_FORMAT", "long", "-"},
                 {"PAX_FORMAT", "long", "g"}, {"USTAR_FORMAT", "short", "-"},
                 {"GNU_FORMAT", "short", "-"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.tree + " " + c.global);
        const fwrtest::ProcessResult made = fwrtest::runProcess(
            QStringLiteral("python3"),
            {QStringLiteral("-c"), script, QLatin1String(c.format),
             tree + QLatin1Char('/') + QLatin1String(c.tree), QLatin1String(c.global)});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        expectWriterStreamRead(made.out);
    }
}

// dpkg-deb's own output for a package of each compression.
TEST_F(TarMemberWriter, StreamsOfDpkgDebInEveryCompression)
{
    for (const char *compression : {"gzip", "xz", "zstd", "none"}) {
        SCOPED_TRACE(compression);
        const QString root = m_dir.filePath(QLatin1String(compression));
        ASSERT_TRUE(fwrtest::writeFile(
            root + QStringLiteral("/DEBIAN/control"),
            "Package: p\nVersion: 1.0\nArchitecture: all\nMaintainer: T <t@example.invalid>\n"
            "Description: t\n"));
        ASSERT_TRUE(fwrtest::writeFile(root + QLatin1Char('/') + QString::fromLatin1(kDesc), kReal));
        const QString deb = root + QStringLiteral(".deb");
        const fwrtest::ProcessResult built = fwrtest::runProcess(
            QStringLiteral("dpkg-deb"), {QStringLiteral("-Z") + QLatin1String(compression),
                                         QStringLiteral("--root-owner-group"),
                                         QStringLiteral("--build"), root, deb});
        ASSERT_EQ(built.exitCode, 0) << built.err.toStdString();
        const fwrtest::ProcessResult stream = fwrtest::runProcess(
            QStringLiteral("dpkg-deb"), {QStringLiteral("--fsys-tarfile"), deb});
        ASSERT_EQ(stream.exitCode, 0) << stream.err.toStdString();
        const Read r = readAllWays(stream.out);
        EXPECT_EQ(r.outcome, CTarMemberWriter::Written) << r;
        EXPECT_EQ(r.name, QString::fromLatin1(kDesc));
        EXPECT_EQ(r.content, kReal);
    }
}

// Hand-made streams: read as tar reads them, or refused.
TEST_F(TarMemberWriter, CraftedStreams)
{
    const Outcome written = CTarMemberWriter::Written, refused = CTarMemberWriter::Refused,
                  notFound = CTarMemberWriter::NotFound;
    const QByteArray real = file(kDesc, kReal);
    const QByteArray longName = "./usr/share/" + QByteArray(150, 'n') + "/component.xml";
    const QByteArray note = file("./usr/share/doc/p/notes", "notes\n");
    const auto pax = [](const QByteArray &records) { return paxHeader(records); };
    const auto global = [](const QByteArray &records) { return paxHeader(records, 'g'); };
    const struct {
        const char *what;
        QByteArray stream;
        Outcome outcome;
        QByteArray reason;   // the start of the reason of a refusal
    } cases[] = {
        // Sizes: a size no writer spells so (GNU tar reads them all, a
        // header hidden in the entry's data being data) is refused.
        {"pax size that fits the header's field", hiddenInside("./notes", {}), refused,
         "a pax header"},
        {"base-256 size of a small value", hiddenInside("./notes", base256(1024)), refused,
         "a header of no writer's form: a size"},
        {"size after a leading NUL", hiddenInside("./notes", QByteArray(1, '\0') + "00000002000"),
         refused, "a header of no writer's form: a size"},
        {"size after leading blanks", hiddenInside("./notes", QByteArray("     2000  ", 12)), refused,
         "a header of no writer's form: a size"},
        {"size without its leading zeros", hiddenInside("./notes", QByteArray("2000\0\0\0\0\0\0\0\0", 12)),
         refused, "a header of no writer's form: a size"},
        {"size as libarchive writes it", header(kDesc, '0', 0, QByteArray("00000000") + QByteArray::number(kReal.size(), 8).rightJustified(3, '0') + " ")
                                             + tarPadded(kReal) + tarEnd(), written, {}},
        {"base-256 size of the description", header(kDesc, '0', 0, base256(kReal.size()))
                                                 + tarPadded(kReal) + tarEnd(), refused,
         "a header of no writer's form: a size"},
        {"global size", global(paxRecord("size", QByteArray::number(kReal.size())))
                            + header(kDesc, '0', 0) + tarPadded(kReal) + tarEnd(), refused,
         "a pax header of the type 'g'"},
        {"entry's pax size over the global one",
         global(paxRecord("size", "1")) + pax(paxRecord("size", QByteArray::number(kReal.size())))
             + header(kDesc, '0', 0) + tarPadded(kReal) + tarEnd(), refused, "a pax header"},
        // Links, devices and folders carry no data; the writers give them
        // no size (GNU tar reads the next block as a header).
        {"link with a size", linkWithSize("./usr/link") + real + tarEnd(), refused,
         "a link, folder or special file with a size"},
        {"folder with a size", header("./usr/share/", '5', 512) + real + tarEnd(), refused,
         "a link, folder or special file with a size"},
        {"link with a size and a '..' in its name", linkWithSize("./x/../link") + real + tarEnd(),
         refused, "a link, folder or special file with a size"},
        // Names.
        {"pax path names the description", pax(paxRecord("path", kDesc)) + file("./notes", kReal)
                                                + tarEnd(), written, {}},
        {"pax path renames a description-named entry",
         pax(paxRecord("path", "./notes")) + file(kDesc, kHidden) + real + tarEnd(), written, {}},
        // tar makes a link that leads out of the folder last, in place of
        // the file of its path.
        {"pax linkpath out of the folder for a link of the description's path",
         pax(paxRecord("linkpath", "/etc/hostname")) + tarEntry(kDesc, '2', {}, "x") + real + tarEnd(),
         refused, "a description whose path an earlier entry blocks"},
        {"global path renames every later entry", global(paxRecord("path", kDesc))
                                                      + file("./a", kReal) + tarEnd(), refused,
         "a pax header of the type 'g'"},
        {"global path gives two entries one path",
         global(paxRecord("path", kDesc)) + file("./a", kReal) + note + tarEnd(), refused,
         "a pax header of the type 'g'"},
        {"a global header of other records", global(paxRecord("comment", "x")) + real + tarEnd(),
         written, {}},
        {"GNU long name", gnuLongName(longName) + file("./short", kReal) + tarEnd(), written, {}},
        {"GNU long link name",
         gnuLongName("./" + QByteArray(200, 'k'), 'K') + tarEntry("./usr/link", '2', {}, "x") + real
             + tarEnd(), written, {}},
        // A prefix without the ustar magic: GNU tar passes over it, no
        // writer writes it.
        {"v7 header with a prefix", [] {
             TarHeader h;
             h.name = "component.xml";
             h.prefix = "./usr/share/fleetwright/p";
             h.magic.clear();
             h.size = kReal.size();
             return tarHeader(h) + tarPadded(kReal) + tarEnd();
         }(), refused, "a header of no writer's form: bytes after the fields"},
        {"GNU header with a prefix", [] {
             TarHeader h;
             h.name = "component.xml";
             h.prefix = "./usr/share/fleetwright/p";
             h.magic = QByteArray("ustar  \0", 8);
             h.size = kReal.size();
             return tarHeader(h) + tarPadded(kReal) + tarEnd();
         }(), refused, "a header of no writer's form: bytes after the fields"},
        {"ustar header with a prefix", [] {
             TarHeader h;
             h.name = "component.xml";
             h.prefix = "./usr/share/fleetwright/p";
             h.size = kReal.size();
             return tarHeader(h) + tarPadded(kReal) + tarEnd();
         }(), written, {}},
        {"v7 header", [] {
             TarHeader h;
             h.name = kDesc;
             h.type = '\0';
             h.magic.clear();
             h.size = kReal.size();
             return tarHeader(h) + tarPadded(kReal) + tarEnd();
         }(), written, {}},
        {"type NUL in a ustar header", [] {
             TarHeader h;
             h.name = kDesc;
             h.type = '\0';
             h.size = kReal.size();
             return tarHeader(h) + tarPadded(kReal) + tarEnd();
         }(), refused, "an entry of the type 0x00"},
        {"magic of no form", [] {
             TarHeader h;
             h.name = kDesc;
             h.magic = QByteArray("ustar\0  ", 8);
             h.size = kReal.size();
             return tarHeader(h) + tarPadded(kReal) + tarEnd();
         }(), refused, "a header of no writer's form: a magic"},
        {"an absolute name", file("/usr/share/fleetwright/p/component.xml", kReal) + tarEnd(),
         refused, "a name of no writer's form"},
        {"a name with '..'",
         file("./x/../usr/share/fleetwright/p/component.xml", kHidden) + real + tarEnd(), refused,
         "a name of no writer's form"},
        {"a name with '//'", file("./usr//share/fleetwright/p/component.xml", kReal) + tarEnd(),
         refused, "a name of no writer's form"},
        {"a name with an inner '.'", file("./usr/./share/fleetwright/p/component.xml", kReal)
                                         + tarEnd(), refused, "a name of no writer's form"},
        {"a name without './'", file("usr/share/fleetwright/p/component.xml", kReal) + tarEnd(),
         written, {}},
        {"contiguous file", header(kDesc, '7', kReal.size()) + tarPadded(kReal) + tarEnd(), refused,
         "an entry of the type '7'"},
        {"check sum of signed bytes", [&] {
             TarHeader h;
             h.name = "./usr/\xff\xfe";
             h.sum = TarHeader::Signed;
             return tarHeader(h) + real + tarEnd();
         }(), refused, "a header of no writer's form: a wrong check sum"},
        // Headers tar skips or stops at.
        {"wrong check sum", header(kDesc, '0', kReal.size(), {}, TarHeader::Wrong) + tarPadded(kReal)
                                + tarEnd(), refused, "a header of no writer's form: a wrong check sum"},
        {"size that is no number", header("./notes", '0', 0, QByteArray("0000001000X\0", 12)) + real
                                       + tarEnd(), refused, "a header of no writer's form: a size"},
        {"negative base-256 size", header("./notes", '0', 0, QByteArray(12, '\xff')) + real + tarEnd(),
         refused, "a header of no writer's form: a size"},
        {"base-64 size", header("./notes", '0', 0, QByteArray("+0000000000\0", 12)) + real + tarEnd(),
         refused, "a header of no writer's form: a size"},
        {"sparse entry", header(kDesc, 'S', kReal.size()) + tarPadded(kReal) + tarEnd(), refused,
         "an entry of the type 'S'"},
        {"vendor entry type", header(kDesc, 'N', kReal.size()) + tarPadded(kReal) + tarEnd(), refused,
         "an entry of the type 'N'"},
        {"two pax headers for one entry", pax(paxRecord("comment", "a")) + pax(paxRecord("comment", "b"))
                                              + real + tarEnd(), refused, "a second header"},
        {"two long names for one entry", gnuLongName("./a") + gnuLongName("./b") + real + tarEnd(),
         refused, "a second header"},
        {"long name that is empty", gnuLongName("") + real + tarEnd(), refused,
         "a header of the type 'L' whose size"},
        // The two forms GNU tar reads otherwise than the reader did.
        {"long name whose size is shorter than the name", [] {
             TarHeader h;
             h.name = "././@LongLink";
             h.type = 'L';
             h.size = 5;
             h.magic = QByteArray("ustar  \0", 8);
             return tarHeader(h) + tarPadded(kDesc + '\0') + file("./notes", kHidden) + file(kDesc, kReal)
                    + tarEnd();
         }(), refused, "a header of the type 'L' whose size"},
        {"long name with NULs after it", [] {
             TarHeader h;
             h.name = "././@LongLink";
             h.type = 'L';
             h.size = kDesc.size() + 3;
             h.magic = QByteArray("ustar  \0", 8);
             return tarHeader(h) + tarPadded(kDesc + QByteArray(3, '\0')) + file("./notes", kReal)
                    + tarEnd();
         }(), refused, "a header of the type 'L' whose size"},
        {"pax record with two blanks", pax(QByteArray::number(kDesc.size() + 8) + "  path=" + kDesc + "\n")
                                           + file("./notes", kHidden) + real + tarEnd(), refused,
         "a pax header"},
        {"pax record with a tab", pax(QByteArray::number(kDesc.size() + 8) + " \tpath=" + kDesc + "\n")
                                      + file("./notes", kHidden) + real + tarEnd(), refused,
         "a pax header"},
        {"global pax record with two blanks",
         global(QByteArray::number(kDesc.size() + 8) + "  path=" + kDesc + "\n")
             + file("./notes", kHidden) + tarEnd(), refused, "a pax header of the type 'g'"},
        {"pax record length with a leading zero",
         pax("0" + paxRecord("path", kDesc)) + file("./notes", kReal) + tarEnd(), refused,
         "a pax header"},
        {"long name and pax header for one entry",
         gnuLongName("./notes") + pax(paxRecord("path", kDesc)) + file("./x", kReal) + tarEnd(),
         refused, "a header of the type 'x' mixed"},
        {"name of more than 4095 bytes", pax(paxRecord("path", "./" + QByteArray(4100, 'a'))) + real
                                             + tarEnd(), refused, "a name of more than"},
        {"regular file named like a folder", header(kDesc + "/", '0', kReal.size()) + tarPadded(kReal)
                                                 + real + tarEnd(), refused,
         "a regular file named like a folder"},
        // pax records.
        {"record length 2147483647 after a record",
         pax(paxRecord("comment", "x") + "2147483647 path=./x\n") + real + tarEnd(), refused,
         "a pax header"},
        {"record length past 64 bits", pax("99999999999999999999 path=./x\n") + real + tarEnd(),
         refused, "a pax header"},
        {"record longer than its header", pax("99 path=./x\n") + real + tarEnd(), refused,
         "a pax header"},
        {"record without its newline", pax("12 path=./xy") + real + tarEnd(), refused, "a pax header"},
        {"record with blanks before its length", pax(" 12 path=./x\n") + real + tarEnd(), refused,
         "a pax header"},
        {"global record length 2147483647 after a record",
         global(paxRecord("comment", "x") + "2147483647 path=./x\n") + real + tarEnd(), refused,
         "a pax header of the type 'g'"},
        {"GNU sparse record", pax(paxRecord("GNU.sparse.name", kDesc)) + note + tarEnd(), refused,
         "a pax header"},
        {"path given twice", pax(paxRecord("path", "./a") + paxRecord("path", kDesc)) + note + tarEnd(),
         refused, "a pax header"},
        {"empty path", pax(paxRecord("path", "")) + real + tarEnd(), refused, "a pax header"},
        {"path with a NUL", pax(paxRecord("path", kDesc + '\0' + "x")) + note + tarEnd(), refused,
         "a pax header"},
        {"size with a sign", pax(paxRecord("size", "+1")) + real + tarEnd(), refused, "a pax header"},
        {"NUL after the records",
         pax(paxRecord("comment", "x") + paxRecord("path", kDesc) + QByteArray("\0garbage", 8))
             + file("./notes", kReal) + tarEnd(), refused, "a pax header"},
        {"unknown keywords", pax(paxRecord("comment", "x") + paxRecord("SCHILY.xattr.user.a", "b")
                                 + paxRecord("path", kDesc))
                                 + file("./notes", kReal) + tarEnd(), written, {}},
        // What comes after the description.
        {"the description twice", real + file(kDesc, kHidden) + tarEnd(), refused,
         "a later entry of the description's path"},
        {"the description written again through a link",
         real + tarEntry("./s", '2', {}, "usr/share/fleetwright/p") + file("./s/component.xml", kHidden)
             + tarEnd(), refused, "a later entry of the description's name after a link"},
        {"the description's path through an earlier link to a folder",
         tarEntry("./usr/share/fleetwright/q/", '5') + tarEntry("./usr/share/fleetwright/p", '2', {}, "q")
             + real + tarEnd(), refused, "a description whose path an earlier entry blocks"},
        {"the description's path through an earlier hard link",
         tarEntry("./s", '2', {}, "usr/share/fleetwright/q")
             + tarEntry("./usr/share/fleetwright/p", '1', {}, "./s") + real + tarEnd(), refused,
         "a description whose path an earlier entry blocks"},
        {"a later entry below the description", real + file(kDesc + "/x", kHidden) + tarEnd(),
         refused, "a later entry below the description"},
        {"a later file in place of the description's folder",
         real + file("./usr/share/fleetwright/p", kHidden) + tarEnd(), refused,
         "a later entry below the description or in place of its folder"},
        {"a file where the description's folder must be",
         file("./usr/share/fleetwright", "x") + real + tarEnd(), refused,
         "a description whose path an earlier entry blocks"},
        {"a folder of the description's name", file(kDesc + "/inner", "x") + real + tarEnd(), refused,
         "a description whose path an earlier entry blocks"},
        {"a hard link named like the description",
         file("./o", kHidden) + tarEntry(kDesc, '1', {}, "./o") + tarEnd(), refused,
         "a hard link named like the description"},
        // Where the stream ends.
        {"ends inside the description", real.left(700), refused, "the stream ends inside the entry"},
        {"ends inside a header", real + QByteArray(100, 'x'), refused, "the stream ends inside the header"},
        {"ends between entries", real, refused, "the stream ends before the two zero blocks"},
        {"ends after a lone zero block", real + QByteArray(512, '\0'), refused,
         "the stream ends after a lone zero block"},
        {"a lone zero block before an entry", note + QByteArray(512, '\0') + real + tarEnd(), refused,
         "a lone zero block"},
        {"data after the end", real + tarEnd() + file(kDesc, kHidden), written, {}},
        {"no description", note + tarEnd(), notFound, {}},
        {"description over the limit", file(kDesc, QByteArray(kLimit + 1, 'x')) + tarEnd(),
         CTarMemberWriter::TooLarge, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = readAllWays(c.stream);
        EXPECT_EQ(r.outcome, c.outcome) << r;
        EXPECT_TRUE(r.reason.startsWith(QString::fromLatin1(c.reason))) << r;
        if (r.outcome == written) {
            EXPECT_EQ(r.content, kReal);
        }
        expectAgreesWithDpkgDeb(c.stream, r);
    }
}

} // namespace
