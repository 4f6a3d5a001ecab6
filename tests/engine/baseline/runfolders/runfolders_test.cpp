// The folders of a run: made in a folder of the run's own, locked for its
// life; the folders of earlier runs whose process is gone removed at a run's
// start, never a live run's; all of them removed at its end. The tests run
// in the order written (the last one closes the run's folders for good).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>

#include <atomic>
#include <thread>

#include "engine/baseline/runfolders/runfolders.h"
#include "support/testutil.h"

namespace {

const char kLocation[] = "LOC 1";
const char kBaseline[] = "a/b%";

QString prefix()
{
    return CRunFolders::namePrefix(QLatin1String(kLocation), QLatin1String(kBaseline));
}

// Whether another process can take the lock of the file now.
bool lockIsFree(const QString &lockFile)
{
    return fwrtest::runProcess(QStringLiteral("flock"),
                               {QStringLiteral("-n"), lockFile, QStringLiteral("true")})
               .exitCode
           == 0;
}

QStringList entries(const QString &dir)
{
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                            | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// A folder named as the run's, with what a run leaves: a file, a folder
// without permissions holding a file, and a link to a folder outside.
void makeLeftover(const QString &path, const QString &outside, bool withLock)
{
    ASSERT_TRUE(fwrtest::writeFile(path + QStringLiteral("/extract-x/dump.out"), "dump\n"));
    ASSERT_TRUE(fwrtest::writeFile(path + QStringLiteral("/closed/inner.txt"), "inner\n"));
    ASSERT_TRUE(QFile::link(outside, path + QStringLiteral("/out")));
    ASSERT_EQ(::chmod(QFile::encodeName(path + QStringLiteral("/closed")).constData(), 0), 0);
    if (withLock) {
        ASSERT_TRUE(fwrtest::writeFile(path + QStringLiteral("/.lock"), QByteArray()));
    }
}

TEST(RunFolders, WithoutARunNameFoldersAreMadeInThePlaceItself)
{
    if (CRunFolders::isNamed())
        GTEST_SKIP() << "the run was named by an earlier test of this process";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(CRunFolders::folderIn(dir.path()), dir.path());
    EXPECT_TRUE(CRunFolders::removeStale(dir.path()).isEmpty());
}

TEST(RunFolders, TheRunsFolderIsMadeOnceAndLockedForTheRunsLife)
{
    CRunFolders::setRun(QLatin1String(kLocation), QLatin1String(kBaseline));
    EXPECT_EQ(prefix(), QStringLiteral("LOC 1_a%2Fb%25_run."));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString own = CRunFolders::folderIn(dir.path());
    ASSERT_FALSE(own.isEmpty());
    EXPECT_EQ(QFileInfo(own).path(), dir.path());
    const QString name = QFileInfo(own).fileName();
    EXPECT_TRUE(name.startsWith(prefix())) << name.toStdString();
    EXPECT_EQ(name.size(), prefix().size() + 6);
    EXPECT_TRUE(QFileInfo(own).isDir());
    EXPECT_EQ(QFileInfo(own).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::WriteGroup),
              QFile::Permissions());
    EXPECT_EQ(entries(own), QStringList{QStringLiteral(".lock")});
    EXPECT_FALSE(lockIsFree(own + QStringLiteral("/.lock")));
    EXPECT_EQ(CRunFolders::folderIn(dir.path()), own);
    EXPECT_EQ(CRunFolders::folderIn(dir.path() + QStringLiteral("/./")), own);

    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QString second = CRunFolders::folderIn(other.path());
    EXPECT_TRUE(second.startsWith(other.path() + QStringLiteral("/") + prefix()));
    EXPECT_TRUE(CRunFolders::folderIn(dir.path() + QStringLiteral("/missing")).isEmpty());
}

TEST(RunFolders, AStartRemovesWhatEarlierRunsLeftButNoLiveRunsFolder)
{
    CRunFolders::setRun(QLatin1String(kLocation), QLatin1String(kBaseline));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString place = dir.filePath(QStringLiteral("work"));
    const QString outside = dir.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(fwrtest::writeFile(outside + QStringLiteral("/keep.txt"), "keep\n"));
    ASSERT_TRUE(QDir().mkpath(place));
    const QString p = place + QLatin1Char('/') + prefix();

    makeLeftover(p + QStringLiteral("Aaaaaa"), outside, true);    // its run is gone
    makeLeftover(p + QStringLiteral("Bbbbbb"), outside, false);   // died before its lock
    makeLeftover(p + QStringLiteral("Cccccc"), outside, true);    // a live run's
    const QString live = p + QStringLiteral("Cccccc");
    const QString otherBaseline = place + QLatin1Char('/')
                                  + CRunFolders::namePrefix(QLatin1String(kLocation),
                                                            QStringLiteral("other"))
                                  + QStringLiteral("Dddddd");
    makeLeftover(otherBaseline, outside, true);
    ASSERT_TRUE(QFile::link(outside, p + QStringLiteral("Eeeeee")));   // a link: never followed
    ASSERT_TRUE(QDir().mkpath(p + QStringLiteral("Fffffff")));          // no name of a run's
    const QString own = CRunFolders::folderIn(place);
    ASSERT_FALSE(own.isEmpty());

    // One process that holds the lock as a live run does (until it ends).
    QProcess holder;
    holder.start(QStringLiteral("sh"),
                 {QStringLiteral("-c"), QStringLiteral("exec 9>>\"$0\" && flock -x 9 && exec sleep 60"),
                  live + QStringLiteral("/.lock")});
    ASSERT_TRUE(holder.waitForStarted());
    for (int i = 0; i < 500 && lockIsFree(live + QStringLiteral("/.lock")); ++i)
        QThread::msleep(10);
    ASSERT_FALSE(lockIsFree(live + QStringLiteral("/.lock")));
    const QStringList liveBefore = entries(live);

    QStringList removed = CRunFolders::removeStale(place);
    removed.sort();
    EXPECT_EQ(removed.join(QLatin1Char('|')),
              (QStringList{p + QStringLiteral("Aaaaaa"), p + QStringLiteral("Bbbbbb")}).join(QLatin1Char('|')));
    QStringList kept{QFileInfo(live).fileName(), QFileInfo(own).fileName(),
                     QFileInfo(otherBaseline).fileName(), prefix() + QStringLiteral("Eeeeee"),
                     prefix() + QStringLiteral("Fffffff")};
    kept.sort();
    EXPECT_EQ(entries(place).join(QLatin1Char('|')), kept.join(QLatin1Char('|')));
    EXPECT_EQ(entries(live), liveBefore);
    EXPECT_FALSE(lockIsFree(own + QStringLiteral("/.lock")));
    EXPECT_EQ(entries(outside), QStringList{QStringLiteral("keep.txt")});

    // Once its process is gone, the live run's folder goes too.
    holder.kill();
    holder.waitForFinished();
    EXPECT_EQ(CRunFolders::removeStale(place).join(QLatin1Char('|')), live);
    EXPECT_EQ(entries(outside), QStringList{QStringLiteral("keep.txt")});
    EXPECT_TRUE(QFileInfo(own).isDir());
    ::chmod(QFile::encodeName(otherBaseline + QStringLiteral("/closed")).constData(), 0700);
}

// A removal at the same time as the making (another run's start while this
// one makes its folder): the folder that is made stays, and is the only one.
TEST(RunFolders, AFolderBeingMadeIsNeverRemovedFromUnderItsMaker)
{
    CRunFolders::setRun(QLatin1String(kLocation), QLatin1String(kBaseline));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int kPlaces = 300;
    QStringList places;
    for (int i = 0; i < kPlaces; ++i) {
        places << dir.filePath(QString::number(i));
        ASSERT_TRUE(QDir().mkpath(places.last()));
    }
    std::atomic<bool> done{false};
    std::thread remover([&] {
        while (!done.load()) {
            for (const QString &place : qAsConst(places))
                CRunFolders::removeStale(place);
        }
    });
    QStringList made;
    for (const QString &place : qAsConst(places))
        made << CRunFolders::folderIn(place);
    done = true;
    remover.join();
    for (int i = 0; i < kPlaces; ++i) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(made.at(i).isEmpty());
        EXPECT_EQ(entries(places.at(i)), QStringList{QFileInfo(made.at(i)).fileName()});
        EXPECT_EQ(entries(made.at(i)), QStringList{QStringLiteral(".lock")});
    }
}

TEST(RunFolders, TheRunsEndRemovesEveryFolderOfItAndMakesNoMore)
{
    CRunFolders::setRun(QLatin1String(kLocation), QLatin1String(kBaseline));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString outside = dir.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(fwrtest::writeFile(outside + QStringLiteral("/keep.txt"), "keep\n"));
    QStringList own;
    for (const char *name : {"one", "two"}) {
        const QString place = dir.filePath(QLatin1String(name));
        ASSERT_TRUE(QDir().mkpath(place));
        own << CRunFolders::folderIn(place);
        ASSERT_FALSE(own.last().isEmpty());
        makeLeftover(own.last() + QStringLiteral("/tooltmp-x"), outside, false);
    }
    EXPECT_TRUE(CRunFolders::removeAll());
    for (const QString &folder : qAsConst(own)) {
        EXPECT_FALSE(QFileInfo::exists(folder));
        EXPECT_TRUE(entries(QFileInfo(folder).path()).isEmpty());
    }
    EXPECT_EQ(entries(outside), QStringList{QStringLiteral("keep.txt")});
    EXPECT_TRUE(CRunFolders::folderIn(dir.filePath(QStringLiteral("one"))).isEmpty());
    EXPECT_TRUE(CRunFolders::removeStale(dir.filePath(QStringLiteral("one"))).isEmpty());
}

} // namespace
