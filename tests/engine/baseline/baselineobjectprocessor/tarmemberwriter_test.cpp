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
#include "support/tarread.h"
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

// The path has 39 bytes, so it fits the 100-byte name field of a header and needs no long name or
// pax record of its own. Cases that want it longer or split build their own. Its leading "./"
// stays in the name that a read reports, while the paths found on disk have none, which is why
// createdPath() stands between the two.
const QByteArray kDesc = "./usr/share/fleetwright/p/component.xml";
// The two texts differ so that the content of a read tells which entry was taken: 36 bytes here
// (octal 44), 38 bytes in kHidden. A written result is compared with this text alone, so in a case
// expected to be written kHidden may stand only in entries that tar does not unpack as the
// description.
const QByteArray kReal = "<meta><product id=\"P-REAL\"/></meta>\n";
const QByteArray kHidden = "<meta><product id=\"P-HIDDEN\"/></meta>\n";
// The largest description that the reads of the fixture accept by default. One case exceeds it by
// a single byte and expects TooLarge, so that changing this value moves that case along with it.
const qint64 kLimit = 64 * 1024;

using Read = fwrtest::TarRead;
using fwrtest::isTarDescription;

// Path parts as they are created: no empty or "." parts.
QString createdPath(const QString &name)
{
    // Examples: "./usr/share/p" and "/usr/share/p" both give "usr/share/p", because the "." and
    // the empty part before the leading slash are dropped. A ".." part would be kept as it is; no
    // written result is expected for a name that holds one.
    QStringList parts;
    for (const QString &part : name.split(QLatin1Char('/')))
        if (!part.isEmpty() && part != QLatin1String("."))
            parts << part;
    return parts.join(QLatin1Char('/'));
}

// A hand-made stream and what the reader must make of it: the outcome and
// the start of the reason of a refusal.
struct Case
{
    // A pointer only, so the text must outlive the case. Literals do; a text put together at run
    // time has to be stored elsewhere for as long as the cases are used.
    const char *what;
    QByteArray stream;
    Outcome outcome;
    // Compared as a prefix, so a case may give as much of the message as it wants to pin down.
    // Left empty, it puts no condition on the reason, as in the cases that are written.
    QByteArray reason;
};

// Short names for the tables below. TooLarge has none and is written out in its one case.
const Outcome written = CTarMemberWriter::Written, refused = CTarMemberWriter::Refused,
              notFound = CTarMemberWriter::NotFound;

// googletest makes a new object of this class for each test, so the temporary folder and both
// counters start anew there. Within a test they are shared by all reads and unpackings, which
// therefore must not reuse a path.
class TarMemberWriter : public testing::Test
{
protected:
    // A fatal failure in SetUp() keeps the test body from running, so no test goes on to write to
    // paths under a folder that was never created.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // What tar and dpkg-deb unpacked may hold names that are no UTF-8,
    // which Qt's removal cannot name.
    void TearDown() override { EXPECT_TRUE(fwrtest::removeTree(m_dir.path())); }

    // The stream through the reader in pieces of `piece` bytes (0: one).
    Read read(const QByteArray &stream, int piece = 0, qint64 limit = kLimit)
    {
        // The number is raised before it is used, so the first read writes to out1.xml. Each read
        // gets an output path of its own and cannot meet a file that an earlier read left behind.
        return fwrtest::readTar(stream, m_dir.filePath(QStringLiteral("out%1.xml").arg(++m_reads)),
                                piece, limit);
    }

    // Read in one piece; the same in pieces of 1, 7, 512 and 513 bytes.
    Read readAllWays(const QByteArray &stream)
    {
        // The read in one piece is the reference for the others; the caller checks its outcome.
        // Each stream passes through the reader five times in all, with five output files.
        const Read whole = read(stream);
        // With pieces of 1 byte each boundary between bytes is a boundary between pieces. 7 does
        // not divide the block size of 512, so headers and data are cut at changing places. 512
        // hands over whole blocks, and 513 moves the cut on by one byte with each block. The check
        // is not fatal, so one run shows all the piece sizes that differ.
        for (int piece : {1, 7, 512, 513})
            EXPECT_EQ(read(stream, piece), whole) << "in pieces of " << piece;
        return whole;
    }

    // The description-named regular files `dpkg-deb -x` unpacks from a DEB
    // whose data member is the stream, by path.
    QMap<QString, QByteArray> unpackedByDpkgDeb(const QByteArray &stream)
    {
        // A folder for this unpacking alone, since a file left by an earlier stream would be
        // counted as a description that this one unpacks.
        const QString dir = m_dir.filePath(QStringLiteral("deb%1").arg(++m_unpacks));
        // A check that returns on failure (ASSERT_TRUE) can only stand in a function returning
        // void, so this function reports with EXPECT_TRUE and goes on.
        EXPECT_TRUE(fwrtest::writeFile(dir + QStringLiteral("/p.deb"),
                                       fwrtest::debWithData("p", "data.tar", stream)));
        // The exit code is left unread on purpose of the comparison: tar can exit with 2 and still
        // have unpacked the entries, as in the case of the pax records it rejects. What counts is
        // the tree that lies on disk afterwards.
        fwrtest::runProcess(QStringLiteral("dpkg-deb"),
                            {QStringLiteral("-x"), dir + QStringLiteral("/p.deb"),
                             dir + QStringLiteral("/root")});
        // Keyed by the path below the root without a leading slash, the form createdPath() gives,
        // so that a name from the stream can be looked up directly.
        QMap<QString, QByteArray> found;
        const QString root = dir + QStringLiteral("/root");
        // Hidden takes in names with a leading dot, and System takes in broken links and special
        // files that QDir::Files alone leaves out. The iterator does not descend into links to
        // folders, so a file is listed under its real path and not again through a link.
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            struct stat st;
            // lstat() looks at the entry itself and not at what a link points to. A symbolic link
            // named like the description, such as the one to /etc/hostname in the writer trees, is
            // listed by the iterator but must not count as an unpacked description.
            if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode)
                && isTarDescription(it.fileName()))
                found.insert(path.mid(root.size() + 1), fwrtest::readFile(path));
        }
        // The tree may hold names that are no UTF-8, which Qt's removal
        // cannot name.
        EXPECT_TRUE(fwrtest::removeTree(dir));
        return found;
    }

    // What was read agrees with `dpkg-deb -x`: a description written is the
    // file it unpacks at that path, and none found means it unpacks none.
    void expectAgreesWithDpkgDeb(const QByteArray &stream, const Read &r)
    {
        // A refusal and TooLarge claim nothing about what tar would unpack, so there is nothing to
        // compare. The reader may be stricter than tar: many refused cases hold streams that tar
        // unpacks without complaint. dpkg-deb is not run for them.
        if (r.outcome != CTarMemberWriter::Written && r.outcome != CTarMemberWriter::NotFound)
            return;
        const QMap<QString, QByteArray> unpacked = unpackedByDpkgDeb(stream);
        if (r.outcome == CTarMemberWriter::NotFound) {
            // The keys are compared with an empty list, rather than testing for emptiness, so that
            // a failure prints the paths that dpkg-deb did unpack.
            EXPECT_EQ(unpacked.keys(), QStringList()) << "dpkg-deb -x unpacks a description";
            return;
        }
        const QString path = createdPath(r.name);
        // Leaves only this helper when it fails; the caller goes on with its next case. It has to
        // come before the comparison below, because value() gives an empty array for a path that
        // is not there and would report a wrong content in place of a wrong path.
        ASSERT_TRUE(unpacked.contains(path)) << "dpkg-deb -x unpacks no " << path.toStdString();
        EXPECT_EQ(unpacked.value(path), r.content);
    }

    // A writer's stream of the trees of makeWriterTrees(): the real
    // description is written, as dpkg-deb -x unpacks it.
    void expectWriterStreamRead(const QByteArray &stream)
    {
        // The name found is not checked here because the two trees hold the description at
        // different paths. That the right entry was taken shows in the content, and
        // expectAgreesWithDpkgDeb() then checks the name against the unpacked tree.
        const Read r = readAllWays(stream);
        EXPECT_EQ(r.outcome, CTarMemberWriter::Written) << r;
        EXPECT_EQ(r.content, kReal);
        expectAgreesWithDpkgDeb(stream, r);
    }

    // Defined further down, after the tests on the streams of real writers, which do not use it.
    // expectCases() runs a table and compares with dpkg-deb; expectRead() checks a single case
    // against its own expectation only.
    void expectCases(const std::vector<Case> &cases);
    Read expectRead(const Case &c);

    QTemporaryDir m_dir;
    // Number of the last output path handed out. readAllWays() uses up five numbers for each
    // stream.
    int m_reads = 0;
    int m_unpacks = 0;
};

QByteArray file(const QByteArray &name, const QByteArray &data)
{
    // Type '0' is a regular file. With data of up to 512 bytes the result is 1024 bytes, one block
    // of header and one of padded data; several cases rely on that length when they give a size
    // meant to cover exactly one such entry.
    return tarEntry(name, '0', data);
}

// Gives the header block alone. The caller adds the data, or none, so that the size can contradict
// what follows. A size field given as bytes stands in the place of the number in `size`, which
// lets a case spell the field in ways that a number cannot express.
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
    // The block that the size promises is not added. The callers put the description's entry right
    // behind, so a reader that believed the size would skip the description's header as data,
    // while GNU tar reads it as the next header.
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
    // The twelve bytes are the flag byte and an 88-bit number, highest byte first. For 1024
    // (0x400) the loop puts 0x00 at index 11 and 0x04 at index 10.
    QByteArray field(12, '\0');
    field[0] = char(0x80);
    // Stops at index 1, so the flag in byte 0 survives; a positive qint64 needs eight bytes at
    // most and has room. Negative values are not encoded here; the cases that need one give twelve
    // bytes of 0xff.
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
    // One header block and one data block, 1024 bytes or octal 2000. The callers that pass a size
    // field spell exactly this number, so a change that makes the inner entry longer must change
    // their fields too.
    const QByteArray inner = file(kDesc, kHidden);
    // The number in the header is 0 in both branches. A reader that misses the pax record
    // therefore takes the inner entry for the next one and comes out with kHidden, whereas one
    // that applies it passes over 1024 bytes and reaches kReal.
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
    // Each part stays under 100 bytes, but the whole path has 298 with the "./" in front and the
    // file name behind. That is more than ustar can hold in its 155-byte prefix and 100-byte name
    // together, so this tree can only be archived in the GNU and pax formats.
    const QString deep = QStringLiteral("usr/share/") + QString(90, QLatin1Char('d'))
                         + QLatin1Char('/') + QString(90, QLatin1Char('e'))
                         + QLatin1Char('/') + QString(90, QLatin1Char('f'));
    // Data to be passed over that is no multiple of the block size: 100000 bytes take 196 blocks,
    // of which the last holds 160 bytes and is padded. Writing the file also makes the folder in
    // which the links below are created.
    EXPECT_TRUE(fwrtest::writeFile(tree + QStringLiteral("/short/a/big.bin"), QByteArray(100000, 'b')));
    // A description name on an entry that is no regular file. It lies in another folder than the
    // real description, so it blocks nothing and the read has to pass over it.
    EXPECT_TRUE(QFile::link(QStringLiteral("/etc/hostname"),
                            tree + QStringLiteral("/short/a/component.xml")));
    EXPECT_TRUE(fwrtest::writeFile(tree + QStringLiteral("/short/b/component.xml"), kReal));
    // Needs big.bin to exist already. Two names then share one file, and the writer stores the
    // data with the name it meets first and a hard link entry for the other.
    EXPECT_EQ(::link(QFile::encodeName(tree + QStringLiteral("/short/a/big.bin")).constData(),
                     QFile::encodeName(tree + QStringLiteral("/short/a/hard")).constData()),
              0);
    EXPECT_TRUE(fwrtest::writeFile(tree + QStringLiteral("/long/a/big.bin"), QByteArray(100000, 'b')));
    // The link's own name has 120 bytes and must go into a long name or a pax path. Its target
    // spells the description's name, which must not make the link a description.
    EXPECT_TRUE(QFile::link(QStringLiteral("component.xml"),
                            tree + QStringLiteral("/long/a/") + QString(120, QLatin1Char('l'))));
    // Here the name is short and the target has 120 bytes, so the writer needs a long link name or
    // a pax linkpath, which precedes the entry just as a long name does.
    EXPECT_TRUE(QFile::link(QString(120, QLatin1Char('t')), tree + QStringLiteral("/long/a/t")));
    // The mixed case matters: the file must be found by the reader and by the search of the
    // unpacked tree, so both have to match the description's name without regard to this spelling.
    EXPECT_TRUE(fwrtest::writeFile(tree + QStringLiteral("/long/") + deep
                                       + QStringLiteral("/Component.XML"),
                                   kReal));
    return tree;
}

TEST_F(TarMemberWriter, StreamsOfGnuTarInEveryFormat)
{
    // Built once and archived anew for each format, so a difference between two cases comes from
    // the format and not from the files.
    const QString tree = makeWriterTrees(m_dir.filePath(QStringLiteral("tree")));
    const struct {
        const char *format;
        // ustar and v7 are paired with the short tree only, since the long one does not fit their
        // headers. GNU and pax get both trees, so that they are read with and without the extra
        // headers for long names.
        const char *tree;
    } cases[] = {{"gnu", "long"},   {"oldgnu", "long"}, {"pax", "long"}, {"posix", "long"},
                 {"ustar", "short"}, {"v7", "short"},   {"gnu", "short"}, {"pax", "short"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.tree);
        // The archive goes to standard output and is taken from there. Changing into the tree and
        // naming "." gives the entries the leading "./" that the names in a DEB have too.
        const fwrtest::ProcessResult made = fwrtest::runProcess(
            QStringLiteral("tar"),
            {QStringLiteral("--format=") + QLatin1String(c.format), QStringLiteral("-cf"),
             QStringLiteral("-"), QStringLiteral("-C"), tree + QLatin1Char('/') + QLatin1String(c.tree),
             QStringLiteral(".")});
        // Ends the whole test when tar fails, because the output would then be no complete stream
        // and the checks after it would mislead.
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
        // The tree is chosen by the same rule as for GNU tar: long names only where the format has
        // a place for them. "paxr" is the restricted pax format, in which libarchive adds a pax
        // header just to the entries that need one.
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
        // The message names the package because a test machine may lack bsdtar; a failure to start
        // it would otherwise look like a failure of the reader.
        ASSERT_EQ(made.exitCode, 0) << "bsdtar (libarchive-tools) is needed: "
                                    << made.err.toStdString();
        expectWriterStreamRead(made.out);
    }
}

// Python's tarfile in each of its formats, with a global pax header too.
TEST_F(TarMemberWriter, StreamsOfPythonTarfileInEveryFormat)
{
    const QString tree = makeWriterTrees(m_dir.filePath(QStringLiteral("tree")));
    // With -c, sys.argv[0] is "-c", so the three arguments of the call start at index 1: format,
    // tree, and "g" for a global header. Mode 'w|' writes a stream without seeking back, which
    // standard output as a pipe requires. The global header carries a comment only, a record that
    // changes no entry and therefore must not lead to a refusal.
    const QString script = QStringLiteral(
        "import sys, tarfile\n"
        "fmt = getattr(tarfile, sys.argv[1])\n"
        "extra = {'pax_headers': {'comment': 'fleetwright'}} if sys.argv[3] == 'g' else {}\n"
        "with tarfile.open(fileobj=sys.stdout.buffer, mode='w|', format=fmt, **extra) as t:\n"
        "    t.add(sys.argv[2], arcname='.')\n");
    const struct {
        const char *format;
        const char *tree;
        // "g" asks for the global pax header and "-" for none. It is set only with PAX_FORMAT, the
        // one format here that has such headers.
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
    // The compression changes how dpkg-deb builds and reads back the package; the reader itself
    // gets a plain tar stream each time. The word serves as the folder name as well, so the four
    // packages do not share files.
    for (const char *compression : {"gzip", "xz", "zstd", "none"}) {
        SCOPED_TRACE(compression);
        const QString root = m_dir.filePath(QLatin1String(compression));
        // The control file is what makes dpkg-deb accept the folder as a package. It goes into the
        // control member, so the stream of the data member read below does not contain it.
        ASSERT_TRUE(fwrtest::writeFile(
            root + QStringLiteral("/DEBIAN/control"),
            "Package: p\nVersion: 1.0\nArchitecture: all\nMaintainer: T <t@example.invalid>\n"
            "Description: t\n"));
        ASSERT_TRUE(fwrtest::writeFile(root + QLatin1Char('/') + QString::fromLatin1(kDesc), kReal));
        // Beside the folder and not inside it, so that the package being written is no part of the
        // tree it is built from.
        const QString deb = root + QStringLiteral(".deb");
        // The owner option records root for the files without the test having to run as root.
        const fwrtest::ProcessResult built = fwrtest::runProcess(
            QStringLiteral("dpkg-deb"), {QStringLiteral("-Z") + QLatin1String(compression),
                                         QStringLiteral("--root-owner-group"),
                                         QStringLiteral("--build"), root, deb});
        ASSERT_EQ(built.exitCode, 0) << built.err.toStdString();
        // Writes the data member as an uncompressed tar to standard output, whatever compression
        // the package was built with.
        const fwrtest::ProcessResult stream = fwrtest::runProcess(
            QStringLiteral("dpkg-deb"), {QStringLiteral("--fsys-tarfile"), deb});
        ASSERT_EQ(stream.exitCode, 0) << stream.err.toStdString();
        const Read r = readAllWays(stream.out);
        EXPECT_EQ(r.outcome, CTarMemberWriter::Written) << r;
        // The reported name is the one in the stream, with its "./", and not the path as created
        // on disk.
        EXPECT_EQ(r.name, QString::fromLatin1(kDesc));
        EXPECT_EQ(r.content, kReal);
    }
}

// Each stream read as tar reads it, or refused; a description written or
// none found agrees with what `dpkg-deb -x` unpacks.
void TarMemberWriter::expectCases(const std::vector<Case> &cases)
{
    // The description of a case is put on the trace first, so that failures from inside both
    // helpers name the case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The argument is evaluated first: the stream is read in all piece sizes and held against
        // the case, and only then is that same result compared with what dpkg-deb unpacks. A case
        // with a wrong expectation therefore fails even where reader and tar agree, and one whose
        // written content matches the table but not the disk fails as well.
        expectAgreesWithDpkgDeb(c.stream, expectRead(c));
    }
}

// The stream read every way, with the case's outcome and reason, and the
// real description when one is written.
Read TarMemberWriter::expectRead(const Case &c)
{
    // Failures inside are not fatal, so the outcome, the reason and the content are all reported
    // for one case, and the result is handed back for further comparison in any event.
    const Read r = readAllWays(c.stream);
    EXPECT_EQ(r.outcome, c.outcome) << r;
    EXPECT_TRUE(r.reason.startsWith(QString::fromLatin1(c.reason))) << r;
    // Decided by what the reader did and not by what the case expects. A stream that should have
    // been refused but was written then also shows whether the real or the hidden text came out.
    if (r.outcome == written) {
        EXPECT_EQ(r.content, kReal);
    }
    return r;
}

// The real description with some fields spelt otherwise.
QByteArray realWith(const QList<QPair<int, QByteArray>> &raw,
                    std::function<QByteArray(qint64)> sumField = {},
                    const QByteArray &magic = QByteArray("ustar\0" "00", 8),
                    const QByteArray &prefix = {})
{
    TarHeader h;
    // With a prefix the name holds only the last part, since the reader joins the two with a
    // slash: "./usr/share/fleetwright/p" and "component.xml" give the same path as kDesc.
    h.name = prefix.isEmpty() ? kDesc : "component.xml";
    h.prefix = prefix;
    h.size = kReal.size();
    // Magic and version together are eight bytes. The literals are written as "ustar\0" "00" in
    // two parts because "\000" in one literal would be read as a single octal escape and the two
    // zeros of the version would be lost.
    h.magic = magic;
    // Pairs of an offset in the header block and the bytes to stand there. They reach places that
    // have no member of their own, such as the times at 476 and 488. The check sum must count them
    // too, or the stream would be refused for its sum before the spelling under test is looked at.
    h.raw = raw;
    // Given the sum, the function returns the text of the check sum field; without one the field
    // gets its usual spelling.
    h.sumField = std::move(sumField);
    // The end of the archive is not included, so that a caller can put further entries behind this
    // one.
    return tarHeader(h) + tarPadded(kReal);
}

QByteArray twelve(const char *text)
{
    // The length is given so that NULs inside the text are kept; without it the array would end at
    // the first. The literal must supply twelve bytes, counting its closing NUL: "2000" with seven
    // written NULs has exactly that many.
    return QByteArray(text, 12);
}

// Hand-made streams: read as tar reads them, or refused.
TEST_F(TarMemberWriter, CraftedStreams)
{
    // Two blocks, 1024 bytes. Cutting it to 700 bytes for a stream that ends early keeps the
    // header and 188 bytes of the data block, so the text of 36 bytes is complete and just padding
    // is lacking; the stream is still refused.
    const QByteArray real = file(kDesc, kReal);
    // 176 bytes in all, which no 100-byte name field holds, so the name has to come from the
    // header before the entry.
    const QByteArray longName = "./usr/share/" + QByteArray(150, 'n') + "/component.xml";
    // An ordinary file that is no description. It fills the place before or instead of the real
    // one, and serves as the target of the hard link below.
    const QByteArray note = file("./usr/share/doc/p/notes", "notes\n");
    // The records are passed as text so that a case can spell a wrong one by hand. A length counts
    // the whole record, its own digits and the newline included: "12 path=./x\n" is 2 + 1 + 8 + 1
    // = 12 bytes. In "12 path=./xy" the twelfth byte is "y", so the record lacks its newline and
    // is refused.
    const auto pax = [](const QByteArray &records) { return paxHeader(records); };
    // The same records under type 'g', which apply to all later entries instead of the next one.
    // The reader accepts such a header only with records like a comment; a path or a size in it is
    // refused even when the entry has its own record that overrides it.
    const auto global = [](const QByteArray &records) { return paxHeader(records, 'g'); };
    // The size equals one entry with its data. A reader that skipped that many bytes would miss
    // precisely the entry put behind the link. One case puts the real description there and
    // expects it to be found; the other puts a fake there, which then counts as an entry of its
    // own and makes the real one a second entry of that path.
    const QByteArray hardWithSize = [] {
        TarHeader h;
        h.name = "./usr/share/doc/p/hard";
        h.type = '1';
        h.link = "./usr/share/doc/p/notes";
        h.size = 1024;
        return tarHeader(h);
    }();
    // Each row gives the description of the case, the stream, the outcome and the start of the
    // reason. A refused row does not say that tar refuses the stream too: where writers do not
    // agree on a form, or tar's reading depends on its circumstances, the reader gives no answer.
    // A written row is checked against dpkg-deb -x.
    expectCases({
        // Sizes, as GNU tar reads them: a header hidden in an entry's data
        // is data.
        {"pax size over a header size of 0", hiddenInside("./notes", {}), written, {}},
        {"pax size under the header's size", [&] {
             // Three sizes are at play: the pax record says 1024 and the header 2048. The header's
             // number would cover the hidden entry and the real one behind it, and the reader
             // would find no description. With the record applied, only the hidden entry is passed
             // over.
             const QByteArray inner = file(kDesc, kHidden);
             return pax(paxRecord("size", QByteArray::number(inner.size())))
                    + header("./notes", '0', inner.size() + 1024) + inner + real + tarEnd();
         }(), written, {}},
        {"base-256 size of a small value", hiddenInside("./notes", base256(1024)), refused,
         "a header outside the grammar: a size field"},
        {"size after a leading NUL", hiddenInside("./notes", QByteArray(1, '\0') + "00000002000"),
         refused, "a header outside the grammar: a size field"},
        {"size after leading blanks", hiddenInside("./notes", QByteArray("     2000  ", 12)), written,
         {}},
        {"size without its leading zeros", hiddenInside("./notes", twelve("2000\0\0\0\0\0\0\0")),
         written, {}},
        {"size as libarchive writes it", header(kDesc, '0', 0, QByteArray("00000000") + QByteArray::number(kReal.size(), 8).rightJustified(3, '0') + " ")
                                             + tarPadded(kReal) + tarEnd(), written, {}},
        {"base-256 size of the description", header(kDesc, '0', 0, base256(kReal.size()))
                                                 + tarPadded(kReal) + tarEnd(), refused,
         "a header outside the grammar: a size field"},
        {"global size", global(paxRecord("size", QByteArray::number(kReal.size())))
                            + header(kDesc, '0', 0) + tarPadded(kReal) + tarEnd(), refused,
         "a pax header of the type 'g'"},
        {"entry's pax size over the global one",
         global(paxRecord("size", "1")) + pax(paxRecord("size", QByteArray::number(kReal.size())))
             + header(kDesc, '0', 0) + tarPadded(kReal) + tarEnd(), refused,
         "a pax header of the type 'g'"},
        // Links, devices and folders carry no data (GNU tar reads the next
        // block as a header); a hard link's size is not read at all.
        {"link with a size", linkWithSize("./usr/link") + real + tarEnd(), refused,
         "a link, folder or special file with a size"},
        {"folder with a size", header("./usr/share/", '5', 512) + real + tarEnd(), refused,
         "a link, folder or special file with a size"},
        {"link with a size and a '..' in its name", linkWithSize("./x/../link") + real + tarEnd(),
         refused, "a link, folder or special file with a size"},
        {"folder with a pax size", pax(paxRecord("size", "512")) + tarEntry("./usr/share/", '5')
                                       + real + tarEnd(), refused,
         "a link, folder or special file with a size"},
        {"hard link with a size", note + hardWithSize + real + tarEnd(), written, {}},
        {"hard link whose size covers a hidden description",
         note + hardWithSize + file(kDesc, kHidden) + real + tarEnd(), refused,
         "a later entry of the description's path"},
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
        {"a global header of other records", global(paxRecord("comment", "x")) + real + tarEnd(),
         written, {}},
        {"GNU long name", gnuLongName(longName) + file("./short", kReal) + tarEnd(), written, {}},
        {"GNU long link name",
         gnuLongName("./" + QByteArray(200, 'k'), 'K') + tarEntry("./usr/link", '2', {}, "x") + real
             + tarEnd(), written, {}},
        // tar uses no link name of an entry that is no link.
        {"pax linkpath of the description", pax(paxRecord("linkpath", "./usr/share/doc/p/notes"))
                                                 + real + tarEnd(), written, {}},
        {"GNU long link name of a folder", gnuLongName("x", 'K') + tarEntry("./usr/", '5') + real
                                               + tarEnd(), written, {}},
        // Records whose values tar rejects: it unpacks every entry all the
        // same (and exits 2), the description too.
        {"pax records tar rejects", global(paxRecord("gid", "-1"))
                                        + pax(paxRecord("uid", "4294967296") + paxRecord("mtime", "x"))
                                        + real + tarEnd(), written, {}},
        // A prefix without the ustar magic: GNU tar passes over it.
        {"v7 header with a prefix", [] {
             // Clearing the magic makes this a v7 header, which has no prefix field. tar would
             // create "component.xml" at the top and not at the joined path, so the bytes in the
             // prefix's place are taken as outside the header's form.
             TarHeader h;
             h.name = "component.xml";
             h.prefix = "./usr/share/fleetwright/p";
             h.magic.clear();
             h.size = kReal.size();
             return tarHeader(h) + tarPadded(kReal) + tarEnd();
         }(), refused, "a header outside the grammar: bytes after the fields"},
        {"GNU header with a prefix", [] {
             // A GNU header keeps its times where ustar keeps the prefix. The first twelve bytes,
             // "./usr/share/", therefore fall into the first time field and are no number, hence
             // the reason naming a time.
             TarHeader h;
             h.name = "component.xml";
             h.prefix = "./usr/share/fleetwright/p";
             h.magic = QByteArray("ustar  \0", 8);
             h.size = kReal.size();
             return tarHeader(h) + tarPadded(kReal) + tarEnd();
         }(), refused, "a header outside the grammar: a time field"},
        {"ustar header with a prefix", realWith({}, {}, QByteArray("ustar\0" "00", 8),
                                                "./usr/share/fleetwright/p")
                                           + tarEnd(), written, {}},
        {"v7 header", [] {
             // In a v7 header type NUL is how a regular file is marked, so this is the description
             // in its oldest spelling.
             TarHeader h;
             h.name = kDesc;
             h.type = '\0';
             h.magic.clear();
             h.size = kReal.size();
             return tarHeader(h) + tarPadded(kReal) + tarEnd();
         }(), written, {}},
        {"v7 folder of the type NUL with a size", [] {
             // v7 has no type for folders; the slash at the end of the name makes it one. It then
             // falls under the rule for entries without data, and its size of one block would have
             // covered the header of the description.
             TarHeader h;
             h.name = "./usr/share/";
             h.type = '\0';
             h.magic.clear();
             h.size = 512;
             return tarHeader(h);
         }() + real + tarEnd(), refused, "a link, folder or special file with a size"},
        {"type NUL in a ustar header", [] {
             // Differs from the v7 header above only in that the magic is left at its default.
             // Type NUL is accepted in the v7 form alone, so the same file is refused here.
             TarHeader h;
             h.name = kDesc;
             h.type = '\0';
             h.size = kReal.size();
             return tarHeader(h) + tarPadded(kReal) + tarEnd();
         }(), refused, "an entry of the type 0x00"},
        {"magic of no form", [] {
             // The first six bytes are those of ustar and the last two the blanks of the GNU form,
             // whose own spelling is "ustar", two blanks and a NUL. A mixture of the two is
             // neither form.
             TarHeader h;
             h.name = kDesc;
             h.magic = QByteArray("ustar\0  ", 8);
             h.size = kReal.size();
             return tarHeader(h) + tarPadded(kReal) + tarEnd();
         }(), refused, "a header outside the grammar: a magic"},
        {"an absolute name", file("/usr/share/fleetwright/p/component.xml", kReal) + tarEnd(),
         written, {}},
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
             // The two ways of summing differ only when a byte is 0x80 or more, so the name needs
             // such bytes. 0xff and 0xfe count as 255 and 254 unsigned but as -1 and -2 signed,
             // which makes the signed sum smaller by 512. tar accepts either sum; the reader takes
             // the unsigned one only.
             TarHeader h;
             h.name = "./usr/\xff\xfe";
             h.sum = TarHeader::Signed;
             return tarHeader(h) + real + tarEnd();
         }(), refused, "a header outside the grammar: a wrong check sum"},
        // Headers tar skips or stops at.
        {"wrong check sum", header(kDesc, '0', kReal.size(), {}, TarHeader::Wrong) + tarPadded(kReal)
                                + tarEnd(), refused, "a header outside the grammar: a wrong check sum"},
        {"size that is no number", header("./notes", '0', 0, twelve("0000001000X\0")) + real
                                       + tarEnd(), refused, "a header outside the grammar: a size"},
        {"negative base-256 size", header("./notes", '0', 0, QByteArray(12, '\xff')) + real + tarEnd(),
         refused, "a header outside the grammar: a size"},
        {"base-64 size", header("./notes", '0', 0, twelve("+0000000000\0")) + real + tarEnd(),
         refused, "a header outside the grammar: a size"},
        {"sparse entry in a ustar header", header(kDesc, 'S', kReal.size()) + tarPadded(kReal)
                                               + tarEnd(), refused, "an entry of the type 'S'"},
        {"vendor entry type", header(kDesc, 'N', kReal.size()) + tarPadded(kReal) + tarEnd(), refused,
         "an entry of the type 'N'"},
        {"two pax headers for one entry", pax(paxRecord("comment", "a")) + pax(paxRecord("comment", "b"))
                                              + real + tarEnd(), refused, "a second header"},
        {"two long names for one entry", gnuLongName("./a") + gnuLongName("./b") + real + tarEnd(),
         refused, "a second header"},
        {"long name that is empty", gnuLongName("") + real + tarEnd(), refused,
         "a header of the type 'L' whose name is empty"},
        // GNU tar reads a long name up to its first NUL, on into the padding.
        {"long name whose size is shorter than the name", [] {
             // The size of 5 covers just "./usr", while the block holds the whole path. tar would
             // go on to the NUL and give the description's name to the entry behind, which holds
             // kHidden, whereas a reader that kept to the size would name it otherwise.
             TarHeader h;
             h.name = "././@LongLink";
             h.type = 'L';
             h.size = 5;
             h.magic = QByteArray("ustar  \0", 8);
             return tarHeader(h) + tarPadded(kDesc + '\0') + file("./notes", kHidden) + file(kDesc, kReal)
                    + tarEnd();
         }(), refused, "a header of the type 'L' whose name is empty or runs on"},
        {"long name with NULs after it", [] {
             // The size counts the name and three NULs, 42 bytes. The name ends at the first NUL,
             // so the surplus ones change nothing and the entry called "./notes" is the
             // description.
             TarHeader h;
             h.name = "././@LongLink";
             h.type = 'L';
             h.size = kDesc.size() + 3;
             h.magic = QByteArray("ustar  \0", 8);
             return tarHeader(h) + tarPadded(kDesc + QByteArray(3, '\0')) + file("./notes", kReal)
                    + tarEnd();
         }(), written, {}},
        {"long name with bytes after a NUL inside", [] {
             // The size takes in five bytes after the name: a NUL and ".bak". They lie behind the
             // end of the name, and the entry is the description and not a file with another
             // ending.
             TarHeader h;
             h.name = "././@LongLink";
             h.type = 'L';
             h.size = kDesc.size() + 5;
             h.magic = QByteArray("ustar  \0", 8);
             return tarHeader(h) + tarPadded(kDesc + QByteArray("\0.bak", 5)) + file("./notes", kReal)
                    + tarEnd();
         }(), written, {}},
        {"long name in a v7 header", [] {
             // A correct size and a closing NUL, but no magic at all. The reader accepts long
             // names under the GNU and the ustar magic and refuses this header for its form,
             // although the name in it is sound.
             TarHeader h;
             h.name = "././@LongLink";
             h.type = 'L';
             h.size = kDesc.size() + 1;
             h.magic.clear();
             return tarHeader(h) + tarPadded(kDesc + '\0') + file("./notes", kReal) + tarEnd();
         }(), refused, "a header of the type 'L' of another form"},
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
        // A long name and a pax header for one entry: both as tar applies
        // them, the pax path first.
        {"long name, then a pax path", gnuLongName("./notes") + pax(paxRecord("path", kDesc))
                                           + file("./x", kReal) + tarEnd(), written, {}},
        {"pax path, then a long name", pax(paxRecord("path", kDesc)) + gnuLongName("./notes")
                                           + file("./x", kReal) + tarEnd(), written, {}},
        {"long name and a pax header without a path",
         gnuLongName(kDesc) + pax(paxRecord("comment", "x")) + file("./x", kReal) + tarEnd(), written,
         {}},
        {"a global header between a long name and its entry",
         gnuLongName(kDesc) + global(paxRecord("comment", "x")) + file("./x", kReal) + tarEnd(),
         refused, "a global header between"},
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
        {"GNU keyword other than the sparse ones", pax(paxRecord("GNU.dumpdir", "x")) + note + real
                                                       + tarEnd(), refused, "a pax header"},
        {"GNU sparse name alone", pax(paxRecord("GNU.sparse.name", kDesc)) + note + tarEnd(), refused,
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
        {"ends between entries", real, refused, "the stream ends before the zero blocks"},
        {"ends after one zero block", real + QByteArray(512, '\0'), written, {}},
        {"a lone zero block before an entry", note + QByteArray(512, '\0') + real + tarEnd(), refused,
         "a lone zero block"},
        {"data after the end", real + tarEnd() + file(kDesc, kHidden), written, {}},
        {"no description", note + tarEnd(), notFound, {}},
        {"description over the limit", file(kDesc, QByteArray(kLimit + 1, 'x')) + tarEnd(),
         CTarMemberWriter::TooLarge, {}},
    });
}

// How writers other than GNU tar spell the fields, as tar reads them, and
// the spellings just outside them.
TEST_F(TarMemberWriter, SpellingsOfOtherWriters)
{
    // Kept behind some of the odd headers as a normal entry: where the header is passed over this
    // one must be found, and where it is refused the stream must end there even though a good
    // description follows.
    const QByteArray real = file(kDesc, kReal);
    const QByteArray gnuMagic("ustar  \0", 8);
    // A time in eleven octal digits with a closing NUL; the one below has the same digits and ends
    // in a blank. The ending decides where a prefix stops that runs up to such a field, which is
    // why both are needed.
    const QByteArray time = twelve("14703453211\0");
    const QByteArray starTime = twelve("14703453211 ");
    // A check sum spelt as `lead`, the sum in `digits` octal digits, `tail`.
    const auto sum = [](const QByteArray &lead, int digits, const QByteArray &tail) {
        // Captures by value, because the function returned is called only when the header is
        // built, after the arguments of the outer call are gone. Eight bytes must come out: a
        // blank, five digits and a two-byte tail, for example. For a sum of 5000, octal 11610,
        // seven digits give "0011610". A number with more digits than asked for is not cut and
        // would make the field too long.
        return [=](qint64 value) {
            return lead + QByteArray::number(value, 8).rightJustified(digits, '0') + tail;
        };
    };
    // Made with a count because a literal "\0" turned into a byte array stops at its first NUL and
    // would be empty.
    const QByteArray nul(1, '\0');
    // The offsets in the raw bytes are the header's fields: 100 mode, 108 owner, 116 group, 124
    // size, 136 time. The big owner, 0x2dc6c0, is 3000000, more than the 2097151 that seven octal
    // digits can hold, so a writer has to use base-256. The owner one row further is 2 to the
    // power of 40 and no longer fits in 32 bits. An all-ones time is negative and accepted, while
    // a size spelt that way is refused.
    expectCases({
        {"check sum of seven digits and a NUL (Rust, git, cpio)", realWith({}, sum({}, 7, nul))
                                                                      + tarEnd(), written, {}},
        {"check sum of seven digits and a blank (PHP)", realWith({}, sum({}, 7, " ")) + tarEnd(),
         written, {}},
        {"check sum of six digits, a blank and a NUL (node)",
         realWith({}, sum({}, 6, QByteArray(" \0", 2))) + tarEnd(), written, {}},
        {"check sum after a blank, then a NUL and a blank (Perl)",
         realWith({}, sum(" ", 5, QByteArray("\0 ", 2))) + tarEnd(), written, {}},
        {"check sum of eight digits", realWith({}, sum({}, 8, {})) + tarEnd(), written, {}},
        {"check sum after a tab", realWith({}, sum("\t", 6, nul)) + tarEnd(), refused,
         "a header outside the grammar: a check sum field"},
        {"check sum after a NUL", realWith({}, sum(nul, 6, nul)) + tarEnd(), refused,
         "a header outside the grammar: a check sum field"},
        {"mode, owner and group as Perl and node write them",
         realWith({{100, QByteArray("000644\0\0", 8)}, {108, QByteArray(8, '\0')},
                   {116, QByteArray(8, '\0')}, {136, QByteArray(12, '\0')}})
             + tarEnd(), written, {}},
        {"size after blanks (Perl)",
         realWith({{124, QByteArray::number(kReal.size(), 8).rightJustified(11, ' ') + '\0'}})
             + tarEnd(), written, {}},
        {"a big owner in base-256", realWith({{108, QByteArray("\x80\0\0\0\0\x2d\xc6\xc0", 8)}})
                                        + tarEnd(), written, {}},
        {"an owner past 32 bits in base-256", realWith({{108, QByteArray("\x80\0\x01\0\0\0\0\0", 8)}})
                                                  + tarEnd(), refused,
         "a header outside the grammar: a owner field"},
        {"a mode with bytes after its end", realWith({{100, QByteArray("0000644\0", 8)},
                                                      {107, QByteArray("x", 1)}})
                                                + tarEnd(), refused,
         "a header outside the grammar: a mode field"},
        {"a negative time in base-256", realWith({{136, QByteArray(12, '\xff')}}) + tarEnd(), written,
         {}},
        // The times of star and node at 476 and 488, after a prefix that
        // ends within its first 131 bytes.
        {"node's times ending in a NUL", realWith({{476, time}, {488, time}}) + tarEnd(), written, {}},
        {"star's times ending in a blank and its magic at 508",
         realWith({{476, starTime}, {488, starTime}, {508, QByteArray("tar\0", 4)}},
                  {}, QByteArray("ustar\0" "00", 8), "./usr/share/fleetwright/p")
             + tarEnd(), written, {}},
        // GNU tar reads the prefix on into the times when it has no NUL
        // within its first 131 bytes.
        {"node's times after a prefix of 131 bytes", [&] {
             // 26 bytes and 105 "q" make 131, so the prefix fills 345 to 475 and the first time
             // follows without a NUL between. tar would read on through its eleven digits to the
             // NUL at 487 and get a prefix of 142 bytes. Whether the digits belong to the name or
             // to a time cannot be told, and the stream is refused.
             TarHeader h;
             h.name = "component.xml";
             h.prefix = "./usr/share/fleetwright/p/" + QByteArray(105, 'q');
             h.size = kReal.size();
             h.raw = {{476, time}, {488, time}};
             return tarHeader(h) + tarPadded(kHidden) + real + tarEnd();
         }(), refused, "a header outside the grammar: a prefix field"},
        {"a prefix of 155 bytes that ends like star's times", [&] {
             // With times ending in blanks there is no NUL in the whole field. 131 bytes and two
             // times of 12 make exactly 155, so tar takes all of it as the prefix. That is one
             // definite reading, and the entry is written under that long folder name.
             TarHeader h;
             h.name = "component.xml";
             h.prefix = "./usr/share/fleetwright/p/" + QByteArray(105, 'q');
             h.size = kReal.size();
             h.raw = {{476, starTime}, {488, starTime}};
             return tarHeader(h) + tarPadded(kReal) + tarEnd();
         }(), written, {}},
        {"a prefix of 155 bytes", [&] {
             // 26 + 129 bytes fill the prefix field to its last byte, 499, with no NUL to end it.
             // The reader must stop there by the length of the field. The entry is called "x" and
             // no description, so kHidden is passed over and the real one behind it is found.
             TarHeader h;
             h.name = "x";
             h.prefix = "./usr/share/fleetwright/p/" + QByteArray(129, 'q');
             h.size = kReal.size();
             return tarHeader(h) + tarPadded(kHidden) + real + tarEnd();
         }(), written, {}},
        {"junk between the prefix and star's times", realWith({{470, QByteArray("x", 1)}, {476, starTime},
                                                               {488, starTime}})
                                                         + tarEnd(), refused,
         "a header outside the grammar: a prefix field"},
        {"bytes at 500", realWith({{500, QByteArray("x", 1)}}) + tarEnd(), refused,
         "a header outside the grammar: bytes after the fields"},
        // GNU headers with the times of Go's writer.
        {"GNU times", realWith({{345, time}, {357, time}}, {}, gnuMagic) + tarEnd(), written, {}},
        {"GNU header with bytes after the times", realWith({{345, time}, {369, QByteArray("1", 1)}},
                                                           {}, gnuMagic)
                                                      + tarEnd(), refused,
         "a header outside the grammar: bytes after the fields"},
        // Perl's long name: the ustar magic, its own name, no final NUL.
        {"long name in a ustar header without a NUL", [] {
             // The size is the 39 bytes of the name and no more. The NUL that ends it is the first
             // byte of the padding in its block, so the name does not run on.
             TarHeader h;
             h.name = "@LongLink";
             h.type = 'L';
             h.size = kDesc.size();
             return tarHeader(h) + tarPadded(kDesc) + file("./x", kReal) + tarEnd();
         }(), written, {}},
    });
}

// A GNU sparse header ('S') for `name` with the regions (offset, size), the
// file size and the data size given; extension blocks for more than four.
QByteArray gnuSparse(const QByteArray &name, const QList<QPair<qint64, qint64>> &regions,
                     qint64 realSize, qint64 size)
{
    // Twelve bytes: eleven octal digits with leading zeros and a NUL, the form of each number in
    // the sparse map.
    const auto number = [](qint64 value) {
        return QByteArray::number(value, 8).rightJustified(11, '0') + '\0';
    };
    // Writes the regions from index `first` on, `count` at most, as pairs of 12 bytes each for
    // offset and size, so a region takes 24 bytes. It stops at the last region and leaves the
    // remaining places zero, which marks them as unused.
    const auto put = [&](QByteArray &block, int at, int first, int count) {
        for (int i = first; i < qMin(regions.size(), first + count); ++i, at += 24) {
            block.replace(at, 12, number(regions.at(i).first));
            block.replace(at + 12, 12, number(regions.at(i).second));
        }
    };
    TarHeader h;
    h.name = name;
    h.type = 'S';
    h.size = size;
    h.magic = QByteArray("ustar  \0", 8);
    // The part of the GNU header from 386 on: four regions in 96 bytes, one byte telling whether
    // extension blocks follow, and the file's full size in 12 bytes, 109 in all.
    QByteArray map(109, '\0');
    put(map, 0, 0, 4);
    // Without this mark the reader would take the extension block for the first block of data, and
    // each block after it would be off by one.
    map[96] = char(regions.size() > 4 ? 1 : 0);
    map.replace(97, 12, number(realSize));
    h.raw = {{386, map}};
    QByteArray out = tarHeader(h);
    // An extension block holds 21 regions in 504 bytes and its own mark at 504. Five regions give
    // one such block, with the fifth region in it and the mark 0; a second block would start with
    // the 26th region. These blocks stand between header and data and are not counted in the
    // entry's size.
    for (int first = 4; first < regions.size(); first += 21) {
        QByteArray block(512, '\0');
        put(block, 0, first, 21);
        block[504] = char(regions.size() > first + 21 ? 1 : 0);
        out += block;
    }
    return out;
}

// A pax 1.0 sparse file named `name`, with the map at the head of its data.
QByteArray paxSparse10(const QByteArray &name, const QByteArray &map, const QByteArray &regions,
                       qint64 realSize, qint64 size = -1)
{
    // The map is padded to a block and counts as data, unlike the map of the GNU form. For the map
    // "1\n100\n5\n" (one region of 5 bytes at 100) and one block of region data the size is 1024.
    // The caller has to pad the region data itself.
    const QByteArray data = tarPadded(map) + regions;
    // The name and the full size stand in the records; the header behind them has a substitute
    // name and the stored size. A size given by the caller replaces the computed one, so that a
    // case can let the map or the regions run past it.
    return paxHeader(paxRecord("GNU.sparse.major", "1") + paxRecord("GNU.sparse.minor", "0")
                     + paxRecord("GNU.sparse.name", name)
                     + paxRecord("GNU.sparse.realsize", QByteArray::number(realSize)))
           + header("./GNUSparseFile.0/s", '0', size < 0 ? data.size() : size) + data;
}

// Sparse files in GNU tar's forms are read to their end under the name tar
// gives them; one named like the description, or whose regions take other
// blocks than its data, is refused.
TEST_F(TarMemberWriter, SparseFiles)
{
    const QByteArray real = file(kDesc, kReal);
    // The 5 bytes of the region used in most cases, filled up to the one block they take in the
    // stream.
    const QByteArray five = tarPadded("abcde");
    const QByteArray block = QByteArray(512, 's');
    // The fake's whole entry, placed where a reader that counted the blocks of the sparse data
    // differently would look for the next header.
    const QByteArray hidden = file(kDesc, kHidden);
    // One region of 5 bytes at 100 in a file of 1000. In this form the regions are records of
    // their own, in pairs of offset and size, and the count must come before the first pair; a
    // case below swaps them and is refused.
    const QByteArray sparse00 = paxRecord("GNU.sparse.size", "1000")
                                + paxRecord("GNU.sparse.numblocks", "1")
                                + paxRecord("GNU.sparse.offset", "100")
                                + paxRecord("GNU.sparse.numbytes", "5");
    // Some numbers of the refused rows: two regions of 1 byte take two blocks, but the 2 bytes of
    // data take one. A region of 5 bytes at 998 ends at 1003, past the size of 1000. The map
    // "200\n" with 254 numbers fills its 512 bytes exactly, yet 200 regions need 400 numbers, so
    // the map would continue in the next entry. Wherever the rows are written, the real
    // description behind the sparse file proves that its end was found.
    expectCases({
        {"GNU sparse file", gnuSparse("./usr/share/doc/s", {{100, 5}}, 1000, 5) + five + real + tarEnd(),
         written, {}},
        {"GNU sparse file with an extension block",
         gnuSparse("./usr/share/doc/s", {{0, 512}, {1024, 512}, {2048, 512}, {3072, 512}, {4096, 5}},
                   5000, 4 * 512 + 5)
             + block + block + block + block + five + real + tarEnd(), written, {}},
        {"GNU sparse file named like the description",
         gnuSparse(kDesc, {{0, kHidden.size()}}, kHidden.size(), kHidden.size()) + tarPadded(kHidden)
             + tarEnd(), refused, "a sparse file named like the description"},
        // tar -x reads a block for each region, tar -t the data's blocks.
        {"GNU sparse regions of more blocks than the data",
         gnuSparse("./usr/share/doc/s", {{0, 1}, {1000, 1}}, 2000, 2) + tarPadded("a") + hidden + real
             + tarEnd(), refused, "a sparse file whose regions"},
        {"GNU sparse region past the file's size",
         gnuSparse("./usr/share/doc/s", {{998, 5}}, 1000, 5) + five + real + tarEnd(), refused,
         "a sparse file whose regions"},
        {"GNU sparse file with a pax header",
         paxHeader(paxRecord("comment", "x")) + gnuSparse("./usr/share/doc/s", {{100, 5}}, 1000, 5)
             + five + real + tarEnd(), refused, "a pax header for a GNU sparse file"},
        {"pax 0.0 sparse file", paxHeader(sparse00) + header("./usr/share/doc/s", '0', 5) + five
                                    + real + tarEnd(), written, {}},
        {"pax 0.0 sparse file named like the description",
         paxHeader(sparse00) + header(kDesc, '0', 5) + five + tarEnd(), refused,
         "a sparse file named like the description"},
        {"pax 0.0 region before its count",
         paxHeader(paxRecord("GNU.sparse.size", "1000") + paxRecord("GNU.sparse.offset", "100")
                   + paxRecord("GNU.sparse.numblocks", "1") + paxRecord("GNU.sparse.numbytes", "5"))
             + header("./usr/share/doc/s", '0', 5) + five + real + tarEnd(), refused, "a pax header"},
        {"pax 0.0 sparse records for a GNU header", paxHeader(sparse00) + [] {
             // The GNU magic is the only thing that sets this header apart from the accepted one:
             // pax sparse records go with a ustar header, and the combination is refused.
             TarHeader h;
             h.name = "./usr/share/doc/s";
             h.size = 5;
             h.magic = QByteArray("ustar  \0", 8);
             return tarHeader(h);
         }() + five + real + tarEnd(), refused, "GNU sparse records for an entry of another form"},
        {"pax 0.1 sparse file",
         paxHeader(paxRecord("GNU.sparse.size", "1000") + paxRecord("GNU.sparse.numblocks", "1")
                   + paxRecord("GNU.sparse.name", "./usr/share/doc/s")
                   + paxRecord("GNU.sparse.map", "100,5"))
             + header("./GNUSparseFile.0/s", '0', 5) + five + real + tarEnd(), written, {}},
        {"pax 0.1 map of more regions than its count",
         paxHeader(paxRecord("GNU.sparse.size", "1000") + paxRecord("GNU.sparse.numblocks", "1")
                   + paxRecord("GNU.sparse.name", "./usr/share/doc/s")
                   + paxRecord("GNU.sparse.map", "100,5,200,5"))
             + header("./GNUSparseFile.0/s", '0', 5) + five + real + tarEnd(), refused,
         "a pax header"},
        {"pax 1.0 sparse file", paxSparse10("./usr/share/doc/s", "1\n100\n5\n", five, 1000) + real
                                    + tarEnd(), written, {}},
        {"pax 1.0 sparse file named like the description",
         paxSparse10(kDesc, "1\n0\n" + QByteArray::number(kHidden.size()) + "\n", tarPadded(kHidden),
                     kHidden.size())
             + tarEnd(), refused, "a sparse file named like the description"},
        {"pax 1.0 sparse file whose header names the description", [&] {
             // The reverse of the substitute name: the record gives a harmless name and the header
             // the description's. Both names are looked at, so an entry that is called like the
             // description in either place is refused when it is sparse.
             return paxHeader(paxRecord("GNU.sparse.major", "1") + paxRecord("GNU.sparse.minor", "0")
                              + paxRecord("GNU.sparse.name", "./usr/share/doc/s")
                              + paxRecord("GNU.sparse.realsize", "1000"))
                    + header(kDesc, '0', 1024) + tarPadded("1\n100\n5\n") + five + real + tarEnd();
         }(), refused, "a sparse file named like the description"},
        {"pax 1.0 map whose regions run past the data",
         paxSparse10("./usr/share/doc/s", "1\n0\n600\n", {}, 1000, 512) + hidden + real + tarEnd(),
         refused, "a sparse file whose regions"},
        {"pax 1.0 map that runs past the data",
         paxSparse10("./usr/share/doc/s", "200\n" + QByteArray(254, '1').replace("1", "1\n"), {},
                     1000, 512)
             + hidden + real + tarEnd(),
         refused, "a sparse map that runs past"},
        {"pax 1.0 map with a number after its end",
         paxSparse10("./usr/share/doc/s", "1\n100\n5\n7\n", five, 1000) + real + tarEnd(), refused,
         "a sparse map outside the grammar"},
        {"pax 1.0 of minor version 1",
         paxHeader(paxRecord("GNU.sparse.major", "1") + paxRecord("GNU.sparse.minor", "1")
                   + paxRecord("GNU.sparse.name", "./usr/share/doc/s")
                   + paxRecord("GNU.sparse.realsize", "1000"))
             + header("./GNUSparseFile.0/s", '0', 1024) + tarPadded("1\n100\n5\n") + five + real
             + tarEnd(), refused, "a pax header"},
    });
}

// An entry that passes through an earlier symbolic link is refused: tar
// would write it elsewhere than its path says.
TEST_F(TarMemberWriter, EntriesThroughLinks)
{
    const QByteArray real = file(kDesc, kReal);
    // A link's target is taken from the folder the link lies in, so "./usr/share/fleetwright/p"
    // with the target "q" leads to its neighbour. Order decides: a link counts for the entries
    // after it. The last two rows have links that point to the description's folder, but no later
    // entry has the link in its path, so they are written.
    expectCases({
        // The folder of the description and a link to it; a file written
        // through the link makes the description's path a folder, so that
        // tar -x cannot create the fake description there.
        {"a link that makes the description's path a folder",
         tarEntry("./usr/share/fleetwright/p/", '5') + tarEntry("./usr/share/fleetwright/l", '2', {}, "p")
             + file("./usr/share/fleetwright/l/component.xml/x", "x") + file(kDesc, kHidden) + tarEnd(),
         refused, "an entry whose path leads through an earlier symbolic link"},
        {"the description through a link to its folder",
         tarEntry("./usr/share/fleetwright/q/", '5') + tarEntry("./usr/share/fleetwright/p", '2', {}, "q")
             + real + tarEnd(), refused, "an entry whose path leads through an earlier symbolic link"},
        {"the description written again through a link",
         real + tarEntry("./s", '2', {}, "usr/share/fleetwright/p") + file("./s/component.xml", kHidden)
             + tarEnd(), refused, "an entry whose path leads through an earlier symbolic link"},
        {"an entry through a hard link to a symbolic link",
         tarEntry("./s", '2', {}, "usr/share/fleetwright/q")
             + tarEntry("./usr/share/fleetwright/p", '1', {}, "./s") + real + tarEnd(), refused,
         "an entry whose path leads through an earlier symbolic link"},
        {"a hard link whose target passes through a link",
         file("./usr/share/doc/p/notes", "x") + tarEntry("./s", '2', {}, "usr")
             + tarEntry("./h", '1', {}, "./s/share/doc/p/notes") + real + tarEnd(), refused,
         "a hard link to a folder or through an earlier symbolic link"},
        {"a hard link whose target is outside the folder",
         tarEntry("./h", '1', {}, "../etc/hostname") + real + tarEnd(), refused,
         "a name of no writer's form"},
        {"a link of the description's folder after the description",
         real + tarEntry("./usr/share/fleetwright/q", '2', {}, "p") + tarEnd(), written, {}},
        {"a link whose target is a folder of the description",
         tarEntry("./usr/share/fleetwright/l", '2', {}, "p") + real + file("./usr/share/doc/x", "x")
             + tarEnd(), written, {}},
    });
}

// Names and hard link targets with leading slashes are read as GNU tar
// reads them without -P: the slashes removed, all of them, and every other
// rule applied to what remains.
TEST_F(TarMemberWriter, LeadingSlashesAsTarRemovesThem)
{
    // The same path as kDesc with its leading dot taken off. Once the slash is removed too, both
    // name one file, and the cases that use the two together must see them as the same entry.
    const QByteArray abs = "/usr/share/fleetwright/p/component.xml";
    const QByteArray real = file(kDesc, kReal);
    // Used both as the name of a file and as the target of hard links to it, so names and targets
    // must be reduced by the same rule for the target to be found.
    const QByteArray tool = "/usr/share/x/tool/run.sh";
    // In the row of the hard link to the description followed by a file of the link's name, the
    // two names share one file at first. The later file takes the place of the link and is not
    // written into the shared data, so the description keeps its text and may be written.
    expectCases({
        {"leading slashes", file("///usr/share/fleetwright/p/component.xml", kReal) + tarEnd(),
         written, {}},
        {"a slash before \"./\"", file("/./usr/share/fleetwright/p/component.xml", kReal) + tarEnd(),
         written, {}},
        {"an absolute pax path", paxHeader(paxRecord("path", abs)) + file("./notes", kReal) + tarEnd(),
         written, {}},
        {"an absolute long name",
         gnuLongName("/usr/share/" + QByteArray(150, 'n') + "/component.xml") + file("./x", kReal)
             + tarEnd(), written, {}},
        {"an absolute prefix", realWith({}, {}, QByteArray("ustar\0" "00", 8), "/usr/share/fleetwright/p")
                                   + tarEnd(), written, {}},
        {"absolute folders, files and hard link targets",
         tarEntry("/usr/", '5') + file(tool, "run\n") + tarEntry("./usr/share/x/tool/run-copy.sh", '1', {}, tool)
             + tarEntry("//usr/share/x/tool/run-2.sh", '1', {}, "//" + tool) + real + tarEnd(), written, {}},
        {"the top folder as \"/\"", tarEntry("/", '5') + tarEntry("//.", '5') + real + tarEnd(), written, {}},
        {"a regular file named \"/\"", file("/", "x") + real + tarEnd(), refused,
         "a regular file named like a folder"},
        {"the description by its relative and its absolute name", real + file(abs, kHidden) + tarEnd(),
         refused, "a later entry of the description's path"},
        {"the fake by its absolute name before the real", file("//" + abs, kHidden) + real + tarEnd(),
         refused, "a later entry of the description's path"},
        {"a hard link named like the description, its target absolute",
         file("/o", kHidden) + tarEntry(kDesc, '1', {}, "/o") + tarEnd(), refused,
         "a hard link named like the description"},
        {"a hard link to the description by its absolute name, then a file of the link's name",
         real + tarEntry("./h", '1', {}, abs) + file("./h", kHidden) + tarEnd(), written, {}},
        {"an absolute hard link target through a link",
         file("./usr/share/doc/p/notes", "x") + tarEntry("./s", '2', {}, "usr")
             + tarEntry("./h", '1', {}, "/s/share/doc/p/notes") + real + tarEnd(), refused,
         "a hard link to a folder or through an earlier symbolic link"},
        {"the description through a link named absolutely",
         tarEntry("./usr/share/fleetwright/q/", '5') + tarEntry("/usr/share/fleetwright/p", '2', {}, "q")
             + real + tarEnd(), refused, "an entry whose path leads through an earlier symbolic link"},
        {"the fake through a link with an absolute target",
         tarEntry("./usr/share/fleetwright/q/", '5')
             + tarEntry("./usr/share/fleetwright/p", '2', {}, "/usr/share/fleetwright/q")
             + file("/" + kDesc.mid(2), kHidden) + tarEnd(), refused,
         "an entry whose path leads through an earlier symbolic link"},
        // tar puts a file in the place of a link that leads out until its
        // end, and makes the link then.
        {"a link with an absolute target at the description's path",
         tarEntry(abs, '2', {}, "/etc/hostname") + real + tarEnd(), refused,
         "a description whose path an earlier entry blocks"},
        {"\"..\" after the slashes", file("/../usr/share/fleetwright/p/component.xml", kReal) + tarEnd(),
         refused, "a name of no writer's form"},
        {"a hard link target with \"..\" after the slashes",
         file("./notes", "x") + tarEntry("./h", '1', {}, "/x/../notes") + real + tarEnd(), refused,
         "a name of no writer's form"},
    });
}

// GNU tar reading from a pipe, as under dpkg-deb -x, takes a first block
// without the ustar or GNU magic whose first bytes are a compressor's magic
// for a compressed archive, and stops without extracting anything; the same
// name in a ustar or GNU header with a good check sum, or in a later
// header, is a name.
TEST_F(TarMemberWriter, FirstBlockAsTarsCompressionCheckSeesIt)
{
    const QByteArray real = file(kDesc, kReal);
    // The name stands at the very start of the block, so its bytes are the first bytes that tar
    // sees. The entry is a small valid file apart from that, and if it is accepted the description
    // behind it must be found.
    const auto first = [](const QByteArray &name, const QByteArray &magic) {
        TarHeader h;
        h.name = name;
        h.magic = magic;
        h.size = 2;
        return tarHeader(h) + tarPadded("x\n");
    };
    // An empty magic gives the v7 form. The same name is tried under all three, since the magic
    // decides whether tar asks about compression at all.
    const QByteArray v7, gnu("ustar  \0", 8), ustar("ustar\0" "00", 8);
    // Some literals are split because a hex escape takes in all hex digits that follow:
    // "\x1f\x9da" would be one oversized escape. The magics of xz and lzma end with a NUL that is
    // not spelt here; it comes from the zero bytes that fill the name field after the name.
    const struct {
        const char *compressor;
        QByteArray name;
    } magics[] = {{"compress", "\x1f\x9d" "a"}, {"gzip", "\x1f\x8b\x08"}, {"bzip2", "BZh91AY&SY"},
                  {"lzip", "LZIP\x01"},          {"lzma", "\xffLZMA"},    {"lzop", "\x89LZO"},
                  {"xz", "\xfd" "7zXZ"},           {"zstd", "\x28\xb5\x2f\xfd\x04"}};
    // Owns the texts to which the `what` pointers of the cases refer, so it must live as long as
    // they are used. Declared first, it is destroyed last. The 45 rows stay below the 64 places
    // reserved.
    std::vector<QByteArray> whats;
    whats.reserve(64);
    std::vector<Case> cases;
    const auto add = [&](const QByteArray &what, const QByteArray &stream, Outcome outcome,
                         const QByteArray &reason) {
        // The pointer is taken from the stored copy and not from the argument, which is a
        // temporary that is gone after the call.
        whats.push_back(what);
        cases.push_back({whats.back().constData(), stream, outcome, reason});
    };
    for (const auto &m : magics) {
        const QByteArray c = m.compressor;
        // Four rows for each magic. The reason ends with the compressor's name, so the spellings
        // in the table must be those the reader uses in its message.
        add(c + " in a v7 first header", first(m.name, v7) + real + tarEnd(), refused,
            "a first header without the ustar or GNU magic whose name begins with the magic of " + c);
        add(c + " in a ustar first header", first(m.name, ustar) + real + tarEnd(), written, {});
        add(c + " in a GNU first header", first(m.name, gnu) + real + tarEnd(), written, {});
        // The same header block as in the refused row, moved behind another entry. That it is
        // written shows that the check looks at the first block only.
        add(c + " in a later v7 header", file("./notes", "n") + first(m.name, v7) + real + tarEnd(),
            written, {});
    }
    // Near misses: the lzma and xz magics end with a NUL; other magics tar
    // 1.34 does not know (lz4, legacy lz4, zip, 7z).
    for (const QByteArray &name :
         {QByteArray("\xfd" "7zXZ" "x"), QByteArray("\xffLZMAx"), QByteArray("\xfd" "7zX"),
          QByteArray("BZ"), QByteArray("bzh9"), QByteArray("\x1f"), QByteArray("LZI"),
          QByteArray("\x89LZ"), QByteArray("\x28\xb5\x2f" "x"), QByteArray("\x04\x22\x4d\x18"),
          QByteArray("\x02\x21\x4c\x18"), QByteArray("PK\x03\x04"), QByteArray("7z\xbc\xaf\x27\x1c")})
        add("near miss " + name.toHex() + " in a v7 first header", first(name, v7) + real + tarEnd(),
            written, {});
    // dpkg-deb joins in here too: for the written rows, near misses included, it must unpack the
    // description, so tar did not take those first blocks for compressed data.
    expectCases(cases);

    // tar itself, from a pipe: it stops at once with status 2.
    for (const auto &m : magics) {
        // Shows that the refusal has a ground: each archive holds a good description, and tar
        // nevertheless unpacks nothing.
        SCOPED_TRACE(m.compressor);
        const QString archive = m_dir.filePath(QStringLiteral("first-%1.tar").arg(m.compressor));
        ASSERT_TRUE(fwrtest::writeFile(archive, first(m.name, v7) + real + tarEnd()));
        const QString root = archive + QStringLiteral(".x");
        ASSERT_TRUE(QDir().mkpath(root));
        // The archive must reach tar through a pipe, as under dpkg-deb. The locale is fixed
        // because the message looked for below is compared in English.
        const fwrtest::ProcessResult tar =
            fwrtest::tarFromPipe(archive, root, QStringLiteral("C.UTF-8"), QString());
        EXPECT_EQ(tar.exitCode, 2);
        EXPECT_TRUE(tar.err.contains("Archive is compressed")) << tar.err.toStdString();
        // Hidden entries are listed as well, so that the folder really has to be empty.
        EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList());
    }
}

// tar converts pax paths and linkpaths from UTF-8 to the locale's
// character set where every character has a form there, and takes the
// names of headers as they are. The reader, in the locale tar runs in,
// takes a part outside ASCII of a pax name (a byte from 0x80, or one that
// does not stand for itself there: VISCII and TCVN5712-1 put letters on
// control bytes, SHIFT_JIS puts "¥" on "\" and "‾" on "~", JOHAB "₩" on
// "\") for the same as any part outside ASCII in its place, so that its
// answer is tar's in C.UTF-8, C, ISO-8859-1, KOI8-R, VISCII, TCVN5712-1,
// SHIFT_JIS and JOHAB. A case of names that meet in one locale has its
// outcome there (and agrees with tar in the others).
TEST_F(TarMemberWriter, NamesInEveryLocale)
{
    // The locales are built into a folder of the test, so it does not depend on those installed.
    // This has to succeed first, because both the reads and the tar runs below are pointed to that
    // folder.
    const QString locales = m_dir.filePath(QStringLiteral("locales"));
    ASSERT_TRUE(fwrtest::makeTarLocales(locales));
    const QByteArray real = file(kDesc, kReal);
    const QByteArray folder = "./usr/share/fleetwright/";
    // The header always carries the plain name "./x", and the path under test stands in the pax
    // record alone. A raw name goes through file() or tarEntry() instead; the contrast between the
    // two is what the cases are built on.
    const auto pax = [](const QByteArray &path, char type, const QByteArray &data,
                        const QByteArray &link = {}) {
        return paxHeader(paxRecord("path", path)) + tarEntry("./x", type, data, link);
    };
    // The raw counterparts in the cases are single bytes: "é" is 0xe9 in ISO-8859-1 and "ж" is
    // 0xd6 in KOI8-R. A pax name of the letter, converted there, is the same file name as the raw
    // byte.
    const QByteArray e = "\xc3\xa9", zhe = "\xd0\xb6", euro = "\xc3\xa9\xe2\x82\xac";
    // "é€" in UTF-8 read as ISO-8859-1 text and written in UTF-8: what
    // ISO-8859-1 converts to the bytes of "é€", which it cannot hold.
    const QByteArray euroMisread = "\xc3\x83\xc2\xa9\xc3\xa2\xc2\x82\xc2\xac";
    // Letters on control bytes: "\xe1\xba\xb2" (U+1EB2) is 0x02 in VISCII,
    // which has no U+0002; "\xc3\x9a" (U+00DA) is 0x01 in TCVN5712-1.
    const QByteArray hook = "\xe1\xba\xb2", uAcute = "\xc3\x9a";
    // Signs on "\" and "~": "¥" (U+00A5) and "‾" (U+203E) in SHIFT_JIS,
    // "₩" (U+20A9) in JOHAB.
    const QByteArray yen = "\xc2\xa5", overline = "\xe2\x80\xbe", won = "\xe2\x82\xa9";
    // Without the leading "./", as it is used as the target of links that lie in the top folder
    // and lead from there to the description's folder.
    const QByteArray p = "usr/share/fleetwright/p";
    const char *const latin1 = "en_US.ISO-8859-1", *const viscii = "vi_VN.VISCII",
                      *const tcvn = "vi_VN.TCVN5712-1", *const sjis = "ja_JP.SJIS",
                      *const johab = "ko_KR.JOHAB";
    // The three reasons under which names that meet are refused, shared by the rows so that each
    // shows only its names and streams.
    const QByteArray throughLink = "an entry whose path leads through an earlier symbolic link",
                     later = "a later entry of the description's path",
                     blocked = "a description whose path an earlier entry blocks";
    struct LocaleCase
    {
        // The outcome in here holds in the locale named below, or in all of them when none is
        // named. In the other locales the read is only required to agree with tar.
        Case c;
        const char *meetsIn;   // the locale of the case's outcome; none: every one
        // Checked in one locale: the one named above, or ISO-8859-1 when none is named. The case
        // of the Cyrillic letter has false because that letter has no form in ISO-8859-1, so the
        // fake does not go through the link there. False leaves the check out and does not claim
        // that the fake stays away elsewhere.
        bool fakeLands;        // there tar writes the fake onto the description
    };
    const std::vector<LocaleCase> cases = {
        {{"a raw link and the fake by a pax path through it",
          real + tarEntry("\xe9", '2', {}, p) + pax(e + "/component.xml", '0', kHidden) + tarEnd(),
          refused, throughLink},
         nullptr, true},
        {{"a raw link in KOI8-R and the fake by a pax path through it",
          real + tarEntry("\xd6", '2', {}, p) + pax(zhe + "/component.xml", '0', kHidden) + tarEnd(),
          refused, throughLink},
         nullptr, false},
        {{"a link by a pax path and the fake by a raw name through it",
          real + pax(e, '2', {}, p) + file("\xe9/component.xml", kHidden) + tarEnd(), refused,
          throughLink},
         nullptr, false},
        {{"the description and the fake by pax paths that are one in ISO-8859-1",
          pax(folder + euro + "/component.xml", '0', kReal) + pax(folder + euroMisread + "/component.xml", '0', kHidden)
              + tarEnd(),
          refused, later},
         nullptr, false},
        {{"the description by a pax path, the fake by a raw name of its bytes in ISO-8859-1",
          pax(folder + e + "/component.xml", '0', kReal) + file(folder + "\xe9/component.xml", kHidden) + tarEnd(),
          refused, later},
         nullptr, false},
        {{"a raw description and the fake by a pax path converted onto it",
          file(folder + "\xe9/component.xml", kReal) + pax(folder + e + "/component.xml", '0', kHidden) + tarEnd(),
          refused, later},
         nullptr, false},
        {{"a raw folder where a pax description is created in ISO-8859-1",
          tarEntry(folder + "\xe9/component.xml/", '5') + file(folder + "\xe9/component.xml/x", "x")
              + pax(folder + e + "/component.xml", '0', kReal) + tarEnd(),
          refused, blocked},
         nullptr, false},
        // Taken for one, as the reader cannot tell them apart in every
        // character set: the pax names "ж" and "é".
        {{"a pax name outside ASCII through a link of another pax name outside ASCII",
          tarEntry(folder + "q/", '5') + pax(folder + zhe, '2', {}, "q") + pax(folder + e + "/component.xml", '0', kReal)
              + tarEnd(),
          refused, throughLink},
         nullptr, false},
        {{"pax and raw names outside ASCII that do not meet",
          pax("./usr/share/doc/" + e + "/x", '0', "x") + file("./usr/share/doc/\xe9/y", "y")
              + tarEntry("./usr/share/doc/\xe9/l", '2', {}, "y") + real + tarEnd(),
          written, {}},
         nullptr, false},
        {{"the description by a pax path outside ASCII", pax(folder + e + "/component.xml", '0', kReal) + tarEnd(),
          written, {}},
         nullptr, false},
        {{"the description by a pax path that no 8-bit locale holds",
          pax(folder + euro + "/component.xml", '0', kReal) + tarEnd(), written, {}},
         nullptr, false},
        {{"raw names outside ASCII compare by their bytes",
          tarEntry(folder + e, '2', {}, "q") + file(folder + "\xe9/component.xml", kReal) + tarEnd(), written, {}},
         nullptr, false},
        // The same shapes with a byte below 0x80 in a header and a pax
        // character that the locale converts onto it.
        {{"a raw link of 0x02 and the fake by a pax path through it",
          real + tarEntry("\x02", '2', {}, p) + pax(hook + "/component.xml", '0', kHidden) + tarEnd(), refused,
          throughLink},
         viscii, true},
        {{"a raw link of 0x01 and the fake by a pax path through it",
          real + tarEntry("\x01", '2', {}, p) + pax(uAcute + "/component.xml", '0', kHidden) + tarEnd(), refused,
          throughLink},
         tcvn, true},
        {{"a link by the pax path 0x02 and the fake by a pax path through it",
          real + pax("\x02", '2', {}, p) + pax(hook + "/component.xml", '0', kHidden) + tarEnd(), refused,
          throughLink},
         viscii, true},
        {{"the description by a pax path, the fake by a raw name of 0x02",
          pax(folder + hook + "/component.xml", '0', kReal) + file(folder + "\x02/component.xml", kHidden) + tarEnd(),
          refused, later},
         viscii, false},
        {{"a raw description of 0x02 and the fake by a pax path converted onto it",
          file(folder + "\x02/component.xml", kReal) + pax(folder + hook + "/component.xml", '0', kHidden) + tarEnd(),
          refused, later},
         viscii, false},
        {{"a raw folder of 0x01 where a pax description is created in TCVN5712-1",
          tarEntry(folder + "\x01/component.xml/", '5') + file(folder + "\x01/component.xml/x", "x")
              + pax(folder + uAcute + "/component.xml", '0', kReal) + tarEnd(),
          refused, blocked},
         tcvn, false},
        {{"raw names of control bytes compare by their bytes",
          tarEntry(folder + "\x02", '2', {}, "q") + file(folder + "\x01/component.xml", kReal) + tarEnd(), written,
          {}},
         nullptr, false},
        {{"a raw link of \\ and the fake by the pax path \xc2\xa5 through it",
          real + tarEntry("\\", '2', {}, p) + pax(yen + "/component.xml", '0', kHidden) + tarEnd(), refused,
          throughLink},
         sjis, true},
        {{"a raw link of \\ and the fake by the pax path \xe2\x82\xa9 through it",
          real + tarEntry("\\", '2', {}, p) + pax(won + "/component.xml", '0', kHidden) + tarEnd(), refused,
          throughLink},
         johab, true},
        {{"a raw link of ~ and the fake by the pax path \xe2\x80\xbe through it",
          real + tarEntry("~", '2', {}, p) + pax(overline + "/component.xml", '0', kHidden) + tarEnd(), refused,
          throughLink},
         sjis, true},
        {{"a link by the pax path \xc2\xa5 and the fake by the raw name \\ through it",
          real + pax(yen, '2', {}, p) + file("\\/component.xml", kHidden) + tarEnd(), refused, throughLink},
         sjis, true},
        {{"a link by the pax path \xe2\x82\xa9 and the fake by the raw name \\ through it",
          real + pax(won, '2', {}, p) + file("\\/component.xml", kHidden) + tarEnd(), refused, throughLink},
         johab, true},
        {{"the description by the pax path \xc2\xa5, the fake by the raw name \\",
          pax(folder + yen + "/component.xml", '0', kReal) + file(folder + "\\/component.xml", kHidden) + tarEnd(),
          refused, later},
         sjis, false},
        {{"the description by the pax path \xe2\x82\xa9, the fake by the raw name \\",
          pax(folder + won + "/component.xml", '0', kReal) + file(folder + "\\/component.xml", kHidden) + tarEnd(),
          refused, later},
         johab, false},
        {{"a raw description of \\ and the fake by the pax path \xc2\xa5 converted onto it",
          file(folder + "\\/component.xml", kReal) + pax(folder + yen + "/component.xml", '0', kHidden) + tarEnd(),
          refused, later},
         sjis, false},
        {{"a raw description of \\ and the fake by the pax path \xe2\x82\xa9 converted onto it",
          file(folder + "\\/component.xml", kReal) + pax(folder + won + "/component.xml", '0', kHidden) + tarEnd(),
          refused, later},
         johab, false},
        {{"a raw folder of \\ where the pax description \xc2\xa5 is created",
          tarEntry(folder + "\\/component.xml/", '5') + file(folder + "\\/component.xml/x", "x")
              + pax(folder + yen + "/component.xml", '0', kReal) + tarEnd(),
          refused, blocked},
         sjis, false},
        {{"a raw folder of \\ where the pax description \xe2\x82\xa9 is created",
          tarEntry(folder + "\\/component.xml/", '5') + file(folder + "\\/component.xml/x", "x")
              + pax(folder + won + "/component.xml", '0', kReal) + tarEnd(),
          refused, blocked},
         johab, false},
        {{"raw names of \\ and ~ compare by their bytes",
          tarEntry(folder + "\\", '2', {}, "q") + file(folder + "~/component.xml", kReal) + tarEnd(), written, {}},
         nullptr, false},
    };
    // Written to disk once and read in all locales. The archive at an index belongs to the case at
    // that index, and the loops below rely on this.
    QStringList archives;
    for (const LocaleCase &l : cases) {
        // The size is taken before the new path is added, so the first archive is locale1.tar.
        archives << m_dir.filePath(QStringLiteral("locale%1.tar").arg(archives.size() + 1));
        ASSERT_TRUE(fwrtest::writeFile(archives.last(), l.c.stream));
    }
    for (const QString &locale : fwrtest::tarLocales()) {
        SCOPED_TRACE(locale.toStdString());
        // All archives are read in one call for each locale, and the results come back in the
        // order of the archives.
        const QList<Read> reads = fwrtest::readTarsIn(archives, locale, locales);
        // Fatal, because the loop below uses one index for both lists and would run past the end
        // of a shorter one.
        ASSERT_EQ(reads.size(), archives.size());
        for (int n = 0; n < archives.size(); ++n) {
            const LocaleCase &l = cases[size_t(n)];
            SCOPED_TRACE(l.c.what);
            const Read &r = reads.at(n);
            // For a case bound to another locale nothing is expected here by name: its names may
            // be different files in this character set, and both answers can be right. The
            // comparison with tar further down still applies to it.
            if (!l.meetsIn || locale == QLatin1String(l.meetsIn)) {
                EXPECT_EQ(r.outcome, l.c.outcome) << r;
                EXPECT_TRUE(r.reason.startsWith(QString::fromLatin1(l.c.reason))) << r;
            }
            // Archive and locale together name the folder, as in "locale3.tar.C". tar unpacks into
            // a fresh folder each time, and nothing from another locale is mistaken for its work.
            const QString root = archives.at(n) + QLatin1Char('.') + locale;
            ASSERT_TRUE(QDir().mkpath(root));
            // Run in the same locale as the read, since the conversion of pax names depends on it.
            // Its exit code is not checked; the tree decides, and the messages are shown if the
            // two disagree.
            const fwrtest::ProcessResult tar = fwrtest::tarFromPipe(archives.at(n), root, locale, locales);
            EXPECT_TRUE(fwrtest::agreesWithTar(r, root, locale)) << tar.err.toStdString();
            // Those cases are real: there tar writes the fake through the
            // link onto the description.
            if (l.fakeLands && locale == QLatin1String(l.meetsIn ? l.meetsIn : latin1)) {
                // These streams begin with the real description, so finding kHidden at its path
                // means that the later entry replaced it. Without this check a refusal could pass
                // for a case in which nothing would have happened.
                QByteArray left;
                // The root is passed as bytes and the path without its "./", because the tree can
                // hold names that are no valid text in the locale of this process.
                EXPECT_TRUE(fwrtest::regularFileAt(QFile::encodeName(root), kDesc.mid(2), left));
                EXPECT_EQ(left, kHidden);
            }
        }
    }
    // In this process's own locale too, whole and in pieces, where the case
    // holds in every locale.
    for (const LocaleCase &l : cases) {
        // Only the reader is run here, in one piece and in the four piece sizes, which the reads
        // by locale do not cover. The comparison with tar has been made above for all of these
        // streams.
        SCOPED_TRACE(l.c.what);
        // Cases bound to one locale are left out, because this process may run in another, where
        // their outcome is not laid down.
        if (!l.meetsIn)
            expectRead(l.c);
    }
}

} // namespace

