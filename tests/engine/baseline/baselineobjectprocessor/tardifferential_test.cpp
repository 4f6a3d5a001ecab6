// The archives the differential check against GNU tar
// (scripts/tar-differential.py) kept, one for each class of disagreement it
// ever found between the tar reader and `tar -x` (tests/data/tar-differential/,
// described in its README.md): each is read by the reader and extracted by
// GNU tar as `dpkg-deb -x` runs it, from a pipe, in a fresh folder, in each
// of the locales tar may run in (C.UTF-8, C, ISO-8859-1, KOI8-R, VISCII,
// TCVN5712-1, SHIFT_JIS and JOHAB), the reader in the same locale as tar;
// it refuses the archive, or stores what tar leaves at the description's
// path (and finds none only where tar leaves no description) in every one.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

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
    QStringList paths;
    for (const QString &name : archives) {
        ASSERT_LE(QFileInfo(kept.filePath(name)).size(), 16 * 1024) << name.toStdString()
                                                                    << ": a kept archive is small";
        paths << kept.filePath(name);
    }
    for (const QString &locale : fwrtest::tarLocales()) {
        SCOPED_TRACE(locale.toStdString());
        const QList<fwrtest::TarRead> reads = fwrtest::readTarsIn(paths, locale, locales);
        ASSERT_EQ(reads.size(), paths.size());
        for (int n = 0; n < paths.size(); ++n) {
            SCOPED_TRACE(archives.at(n).toStdString());
            // What tar leaves counts, whatever its exit status.
            const QString root = dir.filePath(QStringLiteral("x%1-%2").arg(n).arg(locale));
            ASSERT_TRUE(QDir().mkpath(root));
            fwrtest::tarFromPipe(paths.at(n), root, locale, locales);
            EXPECT_TRUE(fwrtest::agreesWithTar(reads.at(n), root, locale)) << reads.at(n);
        }
    }
}

} // namespace
