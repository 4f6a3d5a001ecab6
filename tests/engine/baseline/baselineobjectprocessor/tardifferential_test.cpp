// The archives the differential check against GNU tar
// (scripts/tar-differential.py) kept, one for each class of disagreement it
// ever found between the tar reader and `tar -x` (tests/data/tar-differential/,
// described in its README.md): each is read by the reader and extracted by
// GNU tar as `dpkg-deb -x` runs it, in a fresh folder; the reader refuses
// it, or stores what tar leaves at the description's path (and finds none
// only where tar leaves no description).
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "engine/baseline/baselineobjectprocessor/baselineobjectprocessor.h"
#include "engine/baseline/baselineobjectprocessor/tarmemberwriter.h"
#include "support/tarread.h"
#include "support/testutil.h"

namespace {

using fwrtest::isTarDescription;
using fwrtest::regularFileAt;

// The regular files named like the description that tar left below root.
QStringList descriptionsLeft(const QString &root)
{
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden
                              | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st;
        if (isTarDescription(it.fileName()) && ::lstat(QFile::encodeName(path).constData(), &st) == 0
            && S_ISREG(st.st_mode))
            found << path.mid(root.size() + 1);
    }
    return found;
}

TEST(TarDifferential, EveryKeptArchiveIsRefusedOrReadAsTarExtractsIt)
{
    const QDir kept(QStringLiteral(FWR_TEST_DATA_DIR "/tar-differential"));
    const QStringList archives = kept.entryList({QStringLiteral("*.tar")}, QDir::Files, QDir::Name);
    EXPECT_GE(archives.size(), 3) << "no kept archives in " << kept.path().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const QString &name : archives) {
        SCOPED_TRACE(name.toStdString());
        QFile file(kept.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray stream = file.readAll();
        ASSERT_LE(stream.size(), 16 * 1024) << "a kept archive is small";

        const QString target = dir.filePath(QStringLiteral("out%1.xml").arg(++n));
        CTarMemberWriter writer(isTarDescription, target, 64 * 1024);
        if (writer.feed(stream.constData(), stream.size()))
            writer.finish();
        const CTarMemberWriter::EOutcome outcome = writer.outcome();

        // GNU tar as dpkg-deb -x runs it, without taking the owners.
        const QString root = dir.filePath(QStringLiteral("x%1").arg(n));
        ASSERT_TRUE(QDir().mkpath(root));
        const fwrtest::ProcessResult tar = fwrtest::runProcess(
            QStringLiteral("tar"),
            {QStringLiteral("-x"), QStringLiteral("-p"), QStringLiteral("--no-same-owner"),
             QStringLiteral("-f"), kept.filePath(name), QStringLiteral("--warning=no-timestamp"),
             QStringLiteral("-C"), root});
        (void)tar;   // what tar leaves counts, whatever its exit status

        switch (outcome) {
        case CTarMemberWriter::Refused:
        case CTarMemberWriter::TooLarge:
            break;
        case CTarMemberWriter::Written: {
            QByteArray left;
            ASSERT_TRUE(regularFileAt(QFile::encodeName(root), writer.memberPath(), left))
                << "tar leaves no regular file at " << writer.memberPath().toStdString();
            EXPECT_EQ(left, fwrtest::readFile(target)) << "the reader stored other content than tar";
            break;
        }
        case CTarMemberWriter::NotFound:
            EXPECT_EQ(descriptionsLeft(root), QStringList()) << "tar leaves a description";
            break;
        default:
            ADD_FAILURE() << "outcome " << int(outcome) << ": " << writer.reason().toStdString();
        }
    }
}

} // namespace
