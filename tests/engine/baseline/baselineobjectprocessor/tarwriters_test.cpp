// The archives of real tar writers (tests/data/tar-writers/, made by its
// make-archives.sh and described in its README.md): one tree archived by
// GNU tar, bsdtar, dpkg-deb, Python, Go, Rust, Commons Compress, Perl, git,
// cpio, pax, busybox, 7-Zip, Ruby, PHP, Erlang and node's writers in each
// of their modes. Each archive is extracted by GNU tar as `dpkg-deb -x`
// runs it, in a fresh folder, and read by the tar reader in one piece and in
// small pieces: the reader stores what tar leaves at the description's
// path. Only an archive that is its writer's own fault is refused.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cstring>

#include "engine/baseline/baselineobjectprocessor/baselineobjectprocessor.h"
#include "engine/baseline/baselineobjectprocessor/tarmemberwriter.h"
#include "support/tarread.h"
#include "support/testutil.h"

namespace {

using Outcome = CTarMemberWriter::EOutcome;

const QByteArray kDescriptionPath = "usr/share/fleetwright/p/component.xml";
const QByteArray kDescription = "<meta><product id=\"P-REAL\" version=\"1.0\"/></meta>\n";
const QByteArray kSparsePath = "usr/share/fleetwright/0-sparse.bin";

struct SWriterRow
{
    const char *archive;
    bool sparse;        // holds the sparse file 0-sparse.bin
    const char *fault;  // the writer's own fault ("<writer> writes ..."): refused
};

// Every archive of the folder. A row with a fault is an archive from which
// GNU tar does not extract the right description, or in which the writer
// wrote something tar reads otherwise than the writer meant (found by
// running tar on it); none of today's writers makes one from this tree.
const SWriterRow kRows[] = {
    // 7-Zip 26.02: -ttar, and its -mm=gnu, pax, posix.
    {"7zip-default.tar", false, nullptr},
    {"7zip-gnu.tar", false, nullptr},
    {"7zip-pax.tar", false, nullptr},
    {"7zip-posix.tar", false, nullptr},
    // bsdtar 3.6.2: pax and paxr store the holes (GNU.sparse 1.0).
    {"bsdtar-gnutar.tar", false, nullptr},
    {"bsdtar-gnutar-dot.tar", false, nullptr},
    {"bsdtar-pax.tar", true, nullptr},
    {"bsdtar-pax-dot.tar", true, nullptr},
    {"bsdtar-paxr.tar", true, nullptr},
    {"bsdtar-paxr-dot.tar", true, nullptr},
    {"bsdtar-ustar.tar", false, nullptr},
    {"bsdtar-ustar-dot.tar", false, nullptr},
    {"bsdtar-v7.tar", false, nullptr},
    {"bsdtar-v7-dot.tar", false, nullptr},
    // busybox tar: GNU long names.
    {"busybox-tar.tar", false, nullptr},
    {"busybox-tar-dot.tar", false, nullptr},
    // Apache Commons Compress 1.22: long-file mode, then big-number mode.
    {"commons-error-error.tar", false, nullptr},
    {"commons-gnu-posix.tar", false, nullptr},
    {"commons-gnu-star.tar", false, nullptr},
    {"commons-posix-posix.tar", false, nullptr},
    {"commons-posix-star.tar", false, nullptr},
    {"commons-truncate-posix.tar", false, nullptr},
    // GNU cpio 2.13: -H tar (v7) and -H ustar (a folder's whole path in the
    // prefix, with an empty name).
    {"cpio-tar.tar", false, nullptr},
    {"cpio-tar-dot.tar", false, nullptr},
    {"cpio-ustar.tar", false, nullptr},
    {"cpio-ustar-dot.tar", false, nullptr},
    // dpkg-deb --fsys-tarfile of a package built from the tree.
    {"dpkg-deb-data.tar", false, nullptr},
    // Erlang erl_tar (pax records for the big owner).
    {"erlang-erl_tar.tar", false, nullptr},
    // git archive (a pax global header with the commit).
    {"git-archive.tar", false, nullptr},
    // GNU tar 1.34: 'S' sparse headers in gnu and oldgnu; pax sparse 0.0,
    // 0.1 and 1.0.
    {"gnutar-gnu.tar", true, nullptr},
    {"gnutar-gnu-dot.tar", true, nullptr},
    {"gnutar-oldgnu.tar", true, nullptr},
    {"gnutar-oldgnu-dot.tar", true, nullptr},
    {"gnutar-pax.tar", false, nullptr},
    {"gnutar-pax-dot.tar", false, nullptr},
    {"gnutar-posix.tar", false, nullptr},
    {"gnutar-posix-dot.tar", false, nullptr},
    {"gnutar-posix-sparse00.tar", true, nullptr},
    {"gnutar-posix-sparse01.tar", true, nullptr},
    {"gnutar-posix-sparse10.tar", true, nullptr},
    {"gnutar-ustar.tar", false, nullptr},
    {"gnutar-ustar-dot.tar", false, nullptr},
    {"gnutar-v7.tar", false, nullptr},
    {"gnutar-v7-dot.tar", false, nullptr},
    // Go archive/tar (go1.19): "fileinfo" keeps tar.FileInfoHeader's access
    // and change times (the GNU header's atime/ctime fields, pax records).
    {"go-default.tar", false, nullptr},
    {"go-gnu.tar", false, nullptr},
    {"go-gnu-fileinfo.tar", false, nullptr},
    {"go-pax.tar", false, nullptr},
    {"go-pax-fileinfo.tar", false, nullptr},
    {"go-ustar.tar", false, nullptr},
    // MirBSD pax: -x tar (v7) and -x ustar (its root folder named ".").
    {"mirpax-tar.tar", false, nullptr},
    {"mirpax-tar-dot.tar", false, nullptr},
    {"mirpax-ustar.tar", false, nullptr},
    {"mirpax-ustar-dot.tar", false, nullptr},
    // node: archiver 8, tar 7 (its star form of the prefix: atime and ctime
    // after it), tar-stream 3.
    {"node-archiver.tar", false, nullptr},
    {"node-tar.tar", false, nullptr},
    {"node-tar-nopax.tar", false, nullptr},
    {"node-tar-portable.tar", false, nullptr},
    {"node-tar-stream.tar", false, nullptr},
    // Perl Archive::Tar 2.40: ustar prefix, or GNU long names only.
    {"perl-default.tar", false, nullptr},
    {"perl-noprefix.tar", false, nullptr},
    // PHP PharData.
    {"php-phardata.tar", false, nullptr},
    // Python tarfile; "absolute": every name and hard link target given as
    // an absolute path, as tarfile keeps them (tar removes the "/").
    {"python-absolute-gnu.tar", false, nullptr},
    {"python-absolute-pax.tar", false, nullptr},
    {"python-gnu.tar", false, nullptr},
    {"python-pax.tar", false, nullptr},
    {"python-pax-global.tar", false, nullptr},
    {"python-ustar.tar", false, nullptr},
    // Ruby: Gem::Package::TarWriter, minitar.
    {"ruby-gem.tar", false, nullptr},
    {"ruby-minitar.tar", false, nullptr},
    // Rust tar crate 0.4 (cargo-deb's writer): GNU long names before GNU,
    // ustar and old headers; base-256 ids in any of them.
    {"rust-dir-all.tar", false, nullptr},
    {"rust-gnu.tar", false, nullptr},
    {"rust-old.tar", false, nullptr},
    {"rust-ustar.tar", false, nullptr},
};

QDir archiveDir()
{
    return QDir(QStringLiteral(FWR_TEST_DATA_DIR "/tar-writers"));
}

// The sparse file of the tree: 1 MiB of holes with five short pieces of
// data, the last cut off at its end.
QByteArray sparseContent()
{
    QByteArray content(1 << 20, '\0');
    for (int at : {8192, 262144, 524288, 786432, 1048570}) {
        const QByteArray piece = "sparse@" + QByteArray::number(at);
        std::memcpy(content.data() + at, piece.constData(), qMin(piece.size(), content.size() - at));
    }
    return content;
}

using fwrtest::readTar;
using fwrtest::regularFileAt;
using Read = fwrtest::TarRead;

TEST(TarWriters, EveryArchiveHasItsRowAndEveryRowItsArchive)
{
    const QStringList archives =
        archiveDir().entryList({QStringLiteral("*.tar")}, QDir::Files, QDir::Name);
    QSet<QString> rows;
    for (const SWriterRow &row : kRows) {
        EXPECT_FALSE(rows.contains(QString::fromLatin1(row.archive))) << "two rows for " << row.archive;
        rows.insert(QString::fromLatin1(row.archive));
        EXPECT_TRUE(archives.contains(QString::fromLatin1(row.archive)))
            << "no archive for the row " << row.archive;
    }
    for (const QString &name : archives)
        EXPECT_TRUE(rows.contains(name)) << "no row for the archive " << name.toStdString();
}

TEST(TarWriters, EachArchiveIsReadAsTarExtractsItOrRefusedForItsWritersFault)
{
    const QDir dir = archiveDir();
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QByteArray sparse = sparseContent();
    int n = 0;
    for (const SWriterRow &row : kRows) {
        SCOPED_TRACE(row.archive);
        const QString path = dir.filePath(QString::fromLatin1(row.archive));
        const QByteArray stream = fwrtest::readFile(path);
        if (stream.isEmpty())
            continue;   // reported by the test of the rows
        EXPECT_LE(stream.size(), 64 * 1024) << "an archive of the folder is small";

        // GNU tar as dpkg-deb -x runs it (the archive named in place of its
        // standard input); what it leaves counts, whatever its exit status.
        const QString root = work.filePath(QStringLiteral("x%1").arg(++n));
        ASSERT_TRUE(QDir().mkpath(root));
        const fwrtest::ProcessResult tar = fwrtest::runProcess(
            QStringLiteral("tar"), {QStringLiteral("-x"), QStringLiteral("-p"), QStringLiteral("-f"),
                                    path, QStringLiteral("--warning=no-timestamp"),
                                    QStringLiteral("-C"), root});
        ASSERT_TRUE(tar.finished) << "tar did not end";
        QByteArray left;
        if (!row.fault
            && !(regularFileAt(QFile::encodeName(root), kDescriptionPath, left) && left == kDescription)) {
            ADD_FAILURE() << "tar leaves no regular file with the description at its path: "
                          << tar.err.toStdString();
            continue;
        }
        QByteArray sparseLeft;
        EXPECT_EQ(regularFileAt(QFile::encodeName(root), kSparsePath, sparseLeft), row.sparse);
        if (row.sparse) {
            EXPECT_TRUE(sparseLeft == sparse) << "tar leaves another sparse file";
        }

        const QString target = work.filePath(QStringLiteral("d%1-").arg(n));
        const Read whole = readTar(stream, target + QStringLiteral("whole"));
        for (int piece : {1, 7, 512, 513})
            EXPECT_EQ(readTar(stream, target + QString::number(piece), piece), whole)
                << "in pieces of " << piece;

        if (row.fault) {
            EXPECT_EQ(whole.outcome, CTarMemberWriter::Refused) << row.fault;
            continue;
        }
        EXPECT_EQ(whole.outcome, CTarMemberWriter::Written)
            << "refused: " << whole.reason.toStdString();
        if (whole.outcome != CTarMemberWriter::Written)
            continue;
        EXPECT_EQ(whole.path, kDescriptionPath);
        EXPECT_TRUE(regularFileAt(QFile::encodeName(root), whole.path, left))
            << "tar leaves no regular file at " << whole.path.toStdString();
        EXPECT_EQ(whole.content, left) << "the reader stored other content than tar";
    }
}

} // namespace
