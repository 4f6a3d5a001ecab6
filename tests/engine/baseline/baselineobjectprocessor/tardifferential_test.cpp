// The archives the differential check against GNU tar
// (scripts/tar-differential.py) kept, one for each class of disagreement it
// ever found between the tar reader and `tar -x` (tests/data/tar-differential/,
// described in its README.md): each is read by the reader and extracted by
// GNU tar as `dpkg-deb -x` runs it, from a pipe, in a fresh folder, in each
// of the locales tar may run in (C.UTF-8, C, ISO-8859-1, KOI8-R, VISCII and
// TCVN5712-1); the reader refuses it, or stores what tar leaves at the
// description's path (and finds none only where tar leaves no description)
// in every one.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "engine/baseline/baselineobjectprocessor/tarmemberwriter.h"
#include "support/tarread.h"
#include "support/testutil.h"

namespace {

TEST(TarDifferential, EveryKeptArchiveIsRefusedOrReadAsTarExtractsItInEveryLocale)
{
    const QDir kept(QStringLiteral(FWR_TEST_DATA_DIR "/tar-differential"));
    const QStringList archives = kept.entryList({QStringLiteral("*.tar")}, QDir::Files, QDir::Name);
    EXPECT_GE(archives.size(), 3) << "no kept archives in " << kept.path().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString locales = dir.filePath(QStringLiteral("locales"));
    ASSERT_TRUE(fwrtest::makeTarLocales(locales));
    int n = 0;
    for (const QString &name : archives) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray stream = fwrtest::readFile(kept.filePath(name));
        ASSERT_LE(stream.size(), 16 * 1024) << "a kept archive is small";
        const fwrtest::TarRead read =
            fwrtest::readTar(stream, dir.filePath(QStringLiteral("out%1.xml").arg(++n)));
        for (const QString &locale : fwrtest::tarLocales()) {
            // What tar leaves counts, whatever its exit status.
            const QString root = dir.filePath(QStringLiteral("x%1-%2").arg(n).arg(locale));
            ASSERT_TRUE(QDir().mkpath(root));
            fwrtest::tarFromPipe(kept.filePath(name), root, locale, locales);
            EXPECT_TRUE(fwrtest::agreesWithTar(read, root, locale));
        }
    }
}

} // namespace
