// Replays every input kept under tests/data/fuzz/<target>/ (crashes and
// hangs the fuzz targets found, each with its fix) and every seed under
// tests/data/fuzz-seeds/<target>/ through the target's entry function: a
// fault that comes back aborts here or trips the test's timeout.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "fuzz/fuzz_entries.h"

namespace {

// Runs every file of root/<target>/; the target names found.
QStringList replay(const QString &rootPath)
{
    fwrfuzz::initialize();
    const QDir root(rootPath);
    const QStringList targets = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &target : targets) {
        const fwrfuzz::EntryFunction entry = fwrfuzz::entryFor(target.toUtf8().constData());
        const QDir folder(root.filePath(target));
        for (const QString &name : folder.entryList(QDir::Files)) {
            SCOPED_TRACE((target + QLatin1Char('/') + name).toStdString());
            QFile file(folder.filePath(name));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray input = file.readAll();
            entry(reinterpret_cast<const uint8_t *>(input.constData()),
                  static_cast<size_t>(input.size()));
        }
    }
    return targets;
}

TEST(FuzzReplay, EveryKeptInputRunsThroughItsTarget)
{
    replay(QStringLiteral(FWR_TEST_DATA_DIR "/fuzz"));
}

TEST(FuzzReplay, EverySeedRunsThroughItsTargetAndEveryTargetHasSeeds)
{
    const QStringList targets = replay(QStringLiteral(FWR_TEST_DATA_DIR "/fuzz-seeds"));
    for (const fwrfuzz::SEntry *e = fwrfuzz::entries(); e->name; ++e)
        EXPECT_TRUE(targets.contains(QString::fromLatin1(e->name))) << e->name << " has no seeds";
}

// The archives the differential check against GNU tar kept
// (tests/data/tar-differential/) go through the tar target too.
TEST(FuzzReplay, KeptDifferentialArchivesRunThroughTheTarTarget)
{
    fwrfuzz::initialize();
    const QDir kept(QStringLiteral(FWR_TEST_DATA_DIR "/tar-differential"));
    const QStringList names = kept.entryList({QStringLiteral("*.tar")}, QDir::Files);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        QFile file(kept.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray input = file.readAll();
        fwrfuzz::entryFor("tar")(reinterpret_cast<const uint8_t *>(input.constData()),
                                 static_cast<size_t>(input.size()));
    }
    EXPECT_GE(names.size(), 3);
}

// The hostile inputs of the end-to-end runs go through the parsers' fuzz
// entries too (in the sanitizer build as in the normal one): every XML file
// through the XML forms, the master-dependency parser and the record reader,
// every JSON file through the JSON form.
TEST(FuzzReplay, HostileFilesRunThroughTheParsers)
{
    fwrfuzz::initialize();
    const QDir hostile(QStringLiteral(FWR_TEST_DATA_DIR "/hostile"));
    const struct {
        const char *pattern;
        QStringList targets;
    } routes[] = {
        {"*.xml", {QStringLiteral("xml"), QStringLiteral("xmlparse"), QStringLiteral("recordreader")}},
        {"*.json", {QStringLiteral("json")}},
    };
    int files = 0;
    for (const auto &route : routes) {
        for (const QString &name : hostile.entryList({QString::fromLatin1(route.pattern)}, QDir::Files)) {
            QFile file(hostile.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray input = file.readAll();
            ++files;
            for (const QString &target : route.targets) {
                SCOPED_TRACE((target + QLatin1Char('/') + name).toStdString());
                fwrfuzz::entryFor(target.toUtf8().constData())(
                    reinterpret_cast<const uint8_t *>(input.constData()),
                    static_cast<size_t>(input.size()));
            }
        }
    }
    EXPECT_GE(files, 10);
}

} // namespace
