// The folders of a run: made in a folder of the run's own, locked for its
// life; the folders of earlier runs whose process is gone removed at a run's
// start, never a live run's nor anybody else's; all of them removed at its
// end. The tests run in the order written (the last one closes the run's
// folders for good). Some start this program again as another run of the
// worker (see runAsOtherRunWhenAsked).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "engine/baseline/runfolders/runfolders.h"
#include "support/flockfails.h"
#include "support/testutil.h"

namespace {

const char kLocation[] = "LOC 1";
const char kBaseline[] = "a/b%";

QString prefix()
{
    return CRunFolders::namePrefix(QLatin1String(kLocation), QLatin1String(kBaseline));
}

// The name a removal gives a dead run's folder, without the random part.
QString removalPrefix()
{
    QString run = prefix();
    run.chop(int(sizeof "run.") - 1);
    return run + QStringLiteral("removing.");
}

// This program as another run of the worker (a process of its own, as the
// worker's runs are), when kRole is set: the run is named as the tests name
// theirs, and then
//   "make":   folderIn(place); "unlocked <folder> <errno>" on standard
//             output when it was made without a lock, then "own <folder>";
//             it keeps the folder (and its lock) until its standard input
//             ends;
//   "remove": removeStale(place); a line "removed <path>", "kept <path>" or
//             "unlockable <path> <errno>" for each folder, then "done".
// With kHold naming a step (and kHoldAt the end of the step's path, if
// given), it writes "held <path>" at that step and waits for a line on its
// standard input before it goes on.
const char kRole[] = "RUNFOLDERS_OTHER_RUN";
const char kPlace[] = "RUNFOLDERS_OTHER_PLACE";
const char kHold[] = "RUNFOLDERS_OTHER_HOLD";
const char kHoldAt[] = "RUNFOLDERS_OTHER_HOLD_AT";

const char *stepName(CRunFolders::Step step)
{
    switch (step) {
    case CRunFolders::Step::FolderMade: return "FolderMade";
    case CRunFolders::Step::LockFileMade: return "LockFileMade";
    case CRunFolders::Step::FolderClaimed: return "FolderClaimed";
    case CRunFolders::Step::EntryFound: return "EntryFound";
    }
    return "";
}

void printUnlocked(const QString &, const QString &folder, int error)
{
    std::printf("unlocked %s %d\n", folder.toLocal8Bit().constData(), error);
    std::fflush(stdout);
}

void holdAtStep(CRunFolders::Step step, const QByteArray &path)
{
    static bool held = false;
    const QByteArray at = qgetenv(kHoldAt);
    if (held || qgetenv(kHold) != stepName(step) || (!at.isEmpty() && !path.endsWith(at)))
        return;
    held = true;
    std::printf("held %s\n", path.constData());
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        std::_Exit(3);
}

int runAsOtherRunWhenAsked()
{
    const QByteArray role = qgetenv(kRole);
    if (role.isEmpty())
        return 0;
    const QString place = QString::fromLocal8Bit(qgetenv(kPlace));
    CRunFolders::setRun(QLatin1String(kLocation), QLatin1String(kBaseline));
    CRunFolders::setStepObserver(&holdAtStep);
    CRunFolders::setUnlockedObserver(&printUnlocked);
    if (role == "make") {
        const QString own = CRunFolders::folderIn(place);
        std::printf("own %s\n", own.toLocal8Bit().constData());
        std::fflush(stdout);
        char line[16];
        while (std::fgets(line, sizeof line, stdin)) {
        }
        CRunFolders::removeAll();
    } else if (role == "remove") {
        QStringList kept;
        QVector<CRunFolders::SUnlockable> unlockable;
        for (const QString &folder : CRunFolders::removeStale(place, &kept, &unlockable))
            std::printf("removed %s\n", folder.toLocal8Bit().constData());
        for (const QString &folder : qAsConst(kept))
            std::printf("kept %s\n", folder.toLocal8Bit().constData());
        for (const CRunFolders::SUnlockable &folder : qAsConst(unlockable))
            std::printf("unlockable %s %d\n", folder.folder.toLocal8Bit().constData(),
                        folder.error);
        std::printf("done\n");
        std::fflush(stdout);
    }
    std::_Exit(0);
}

[[maybe_unused]] const int s_otherRun = runAsOtherRunWhenAsked();

QString thisProgram()
{
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

// Another run of the worker on `place` (see runAsOtherRunWhenAsked), started
// through `wrapper` (a program and its arguments before this program's path)
// when given, with the variables of `extraEnv` ("NAME=value") added.
class COtherRun
{
public:
    COtherRun(const char *role, const QString &place, const char *hold = nullptr,
              const QString &holdAt = QString(), const QStringList &wrapper = {},
              const QStringList &extraEnv = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &variable : extraEnv)
            env.insert(variable.section(QLatin1Char('='), 0, 0),
                       variable.section(QLatin1Char('='), 1));
        env.insert(QLatin1String(kRole), QLatin1String(role));
        env.insert(QLatin1String(kPlace), place);
        if (hold)
            env.insert(QLatin1String(kHold), QLatin1String(hold));
        if (!holdAt.isEmpty())
            env.insert(QLatin1String(kHoldAt), holdAt);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (wrapper.isEmpty())
            m_process.start(thisProgram(), QStringList());
        else
            m_process.start(wrapper.first(), wrapper.mid(1) + QStringList{thisProgram()});
        m_process.waitForStarted();
    }
    ~COtherRun()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(20000))
            m_process.kill();
        m_process.waitForFinished();
    }

    // The next line of its standard output ("word path"); empty when none
    // comes within 30 s.
    QString nextLine()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(30000))
                return QString();
        }
        return QString::fromLocal8Bit(m_process.readLine()).trimmed();
    }
    // The path of the next line, which must start with `word`.
    QString expect(const char *word)
    {
        const QString line = nextLine();
        const QString start = QLatin1String(word) + QLatin1Char(' ');
        EXPECT_TRUE(line.startsWith(start)) << "expected " << word << ", got: " << line.toStdString();
        return line.startsWith(start) ? line.mid(start.size()) : QString();
    }
    // Every line up to "done".
    QStringList untilDone()
    {
        QStringList lines;
        for (QString line = nextLine(); !line.isEmpty() && line != QLatin1String("done");
             line = nextLine())
            lines << line;
        return lines;
    }
    void goOn() { m_process.write("\n"); m_process.waitForBytesWritten(); }
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

// The observer this process's removals call (one test's at a time).
std::function<void(CRunFolders::Step, const QByteArray &)> s_onStep;

void callOnStep(CRunFolders::Step step, const QByteArray &path)
{
    if (s_onStep)
        s_onStep(step, path);
}

struct SObserved
{
    explicit SObserved(std::function<void(CRunFolders::Step, const QByteArray &)> onStep)
    {
        s_onStep = std::move(onStep);
        CRunFolders::setStepObserver(&callOnStep);
    }
    ~SObserved()
    {
        CRunFolders::setStepObserver(nullptr);
        s_onStep = nullptr;
    }
};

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

TEST(RunFolders, AStartRemovesWhatEarlierRunsLeftButNoLiveRunsFolderNorAnybodyElses)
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
    makeLeftover(p + QStringLiteral("Cccccc"), outside, true);    // a live run's
    const QString live = p + QStringLiteral("Cccccc");
    // What is not the worker's, though named as its folders are: a folder
    // without a ".lock" (a user's, or one being made), or whose ".lock" is
    // a link, a pipe or a folder; another baseline's; a link; a name of
    // another length.
    QStringList kept{QStringLiteral("keep00"), QStringLiteral("link00"), QStringLiteral("fifo00"),
                     QStringLiteral("fold00")};
    for (QString &name : kept) {
        name = prefix() + name;
        makeLeftover(place + QLatin1Char('/') + name, outside, false);
    }
    makeLeftover(place + QLatin1Char('/') + removalPrefix() + QStringLiteral("keep00"), outside,
                 false);
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/keep.txt"),
                            p + QStringLiteral("link00/.lock")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(p + QStringLiteral("fifo00/.lock")).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(p + QStringLiteral("fold00/.lock")));
    const QString otherBaseline = place + QLatin1Char('/')
                                  + CRunFolders::namePrefix(QLatin1String(kLocation),
                                                            QStringLiteral("other"))
                                  + QStringLiteral("Dddddd");
    makeLeftover(otherBaseline, outside, true);
    ASSERT_TRUE(QFile::link(outside, p + QStringLiteral("Eeeeee")));   // a link: never followed
    ASSERT_TRUE(QDir().mkpath(p + QStringLiteral("Fffffff")));          // no name of a run's
    QMap<QString, QStringList> before;
    for (const QString &name : entries(place))
        before[name] = entries(place + QLatin1Char('/') + name);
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

    QStringList left;
    QStringList removed = CRunFolders::removeStale(place, &left);
    EXPECT_EQ(removed, QStringList{p + QStringLiteral("Aaaaaa")});
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
    before.remove(prefix() + QStringLiteral("Aaaaaa"));
    before[QFileInfo(own).fileName()] = QStringList{QStringLiteral(".lock")};
    EXPECT_EQ(entries(place), QStringList(before.keys()));
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(entries(place + QLatin1Char('/') + it.key()), it.value()) << it.key().toStdString();
    EXPECT_FALSE(lockIsFree(own + QStringLiteral("/.lock")));
    EXPECT_EQ(entries(outside), QStringList{QStringLiteral("keep.txt")});
    EXPECT_EQ(fwrtest::readFile(outside + QStringLiteral("/keep.txt")), "keep\n");

    // Once its process is gone, the live run's folder goes too.
    holder.kill();
    holder.waitForFinished();
    EXPECT_EQ(CRunFolders::removeStale(place).join(QLatin1Char('|')), live);
    EXPECT_EQ(entries(outside), QStringList{QStringLiteral("keep.txt")});
    EXPECT_TRUE(QFileInfo(own).isDir());
    for (const QString &name : entries(place))
        ::chmod(QFile::encodeName(place + QLatin1Char('/') + name + QStringLiteral("/closed")).constData(),
                0700);
}

// No two pairs of ids share the name of their folders, nor does one pair's
// name start another's, and a run removes only its own pair's: "A_B" + "C"
// against "A" + "B_C", an id of more than 100 bytes (cut, with a hash of the
// whole after "~") against an id written as such a cut one, and the like.
// Ids without special characters are named as they are.
TEST(RunFolders, NoTwoPairsOfIdsShareTheirFoldersName)
{
    const std::string longId(150, 'L');
    const std::string cutLike = std::string(83, 'L') + "~894f1e27a170e22b";
    const struct {
        std::string location;
        std::string baseline;
        std::string prefix;
    } cases[] = {
        {"A_B", "C", "A%5FB_C_run."},
        {"A", "B_C", "A_B%5FC_run."},
        {"A%5FB", "C", "A%255FB_C_run."},
        {"A", "B_C_run.x", "A_B%5FC%5Frun.x_run."},
        {"A_B_C", "", "A%5FB%5FC__run."},
        {"", "A_B_C", "_A%5FB%5FC_run."},
        {"LOC1", "BL-2.x", "LOC1_BL-2.x_run."},
        {"A~1", "B", "A%7E1_B_run."},
        {longId, "B", cutLike + "_B_run."},
        {cutLike, "B", std::string(83, 'L') + "~b380a577a9ecab70_B_run."},
        {"B", longId, "B_" + cutLike + "_run."},
        {"B", cutLike, "B_" + std::string(83, 'L') + "~b380a577a9ecab70_run."},
    };
    const auto prefixOf = [](const std::string &location, const std::string &baseline) {
        return CRunFolders::namePrefix(QString::fromStdString(location),
                                       QString::fromStdString(baseline));
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location + " + " + c.baseline);
        const QString mine = prefixOf(c.location, c.baseline);
        EXPECT_EQ(mine.toStdString(), c.prefix);
        EXPECT_EQ(CRunFolders::idsName(QString::fromStdString(c.location),
                                       QString::fromStdString(c.baseline))
                      + QStringLiteral("_run."),
                  mine);
        for (const auto &other : cases) {
            if (&other == &c)
                continue;
            const QString theirs = prefixOf(other.location, other.baseline);
            EXPECT_FALSE(theirs.startsWith(mine)) << theirs.toStdString();
        }
    }

    // A run of one pair leaves the other pair's dead folder, and the other
    // way round.
    const std::pair<std::string, std::string> pairs[][2] = {
        {{"A_B", "C"}, {"A", "B_C"}},
        {{longId, "B"}, {cutLike, "B"}},
    };
    for (const auto &pair : pairs) {
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(pair[run].first + " + " + pair[run].second);
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            QStringList folders;
            for (const auto &ids : pair) {
                folders << dir.filePath(prefixOf(ids.first, ids.second) + QStringLiteral("Aaaaaa"));
                ASSERT_TRUE(fwrtest::writeFile(folders.last() + QStringLiteral("/.lock"), QByteArray()));
            }
            CRunFolders::setRun(QString::fromStdString(pair[run].first),
                                QString::fromStdString(pair[run].second));
            const QStringList removed = CRunFolders::removeStale(dir.path());
            CRunFolders::setRun(QLatin1String(kLocation), QLatin1String(kBaseline));
            EXPECT_EQ(removed, QStringList{folders.at(run)});
            EXPECT_EQ(entries(dir.path()), QStringList{QFileInfo(folders.at(1 - run)).fileName()});
        }
    }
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

// A folder as a dead run leaves it: its ".lock" and what it made.
void makeDeadFolder(const QString &path)
{
    ASSERT_TRUE(fwrtest::writeFile(path + QStringLiteral("/.lock"), QByteArray()));
    ASSERT_TRUE(fwrtest::writeFile(path + QStringLiteral("/extract-x/dump.out"), "dump\n"));
    ASSERT_TRUE(fwrtest::writeFile(path + QStringLiteral("/p1.out"), "out\n"));
}

// Another run (a process of its own) starts while this one removes a dead
// run's folder, held at each step of making its folder, or this removal held
// after it claimed the dead folder while the other makes its own and writes
// into it: the other run ends up with a live folder of its own, the one it
// was making (a folder whose lock file is not yet locked has no ".lock"),
// which is the only one left and holds what it wrote.
TEST(RunFolders, ARunStartingDuringARemovalKeepsItsFolder)
{
    CRunFolders::setRun(QLatin1String(kLocation), QLatin1String(kBaseline));
    const struct {
        const char *otherHeldAt;   // null: this removal is held instead
    } cases[] = {{"FolderMade"}, {"LockFileMade"}, {nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.otherHeldAt ? c.otherHeldAt : "removal held");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString dead = dir.filePath(prefix() + QStringLiteral("Dead00"));
        makeDeadFolder(dead);
        std::unique_ptr<COtherRun> other;
        QString held;
        QString own;
        QStringList removed;
        if (c.otherHeldAt) {
            other.reset(new COtherRun("make", dir.path(), c.otherHeldAt));
            held = other->expect("held");
            ASSERT_FALSE(held.isEmpty());
            removed = CRunFolders::removeStale(dir.path());
            EXPECT_TRUE(removed.contains(dead));
            other->goOn();
            own = other->expect("own");
            fwrtest::writeFile(own + QStringLiteral("/p1.out"), "live\n");
        } else {
            SObserved observed([&](CRunFolders::Step step, const QByteArray &) {
                if (step != CRunFolders::Step::FolderClaimed || other)
                    return;
                other.reset(new COtherRun("make", dir.path()));
                own = held = other->expect("own");
                fwrtest::writeFile(own + QStringLiteral("/p1.out"), "live\n");
            });
            removed = CRunFolders::removeStale(dir.path());
            ASSERT_TRUE(other);
            EXPECT_EQ(removed, QStringList{dead});
        }
        ASSERT_FALSE(own.isEmpty());
        EXPECT_EQ(own, held);
        const QStringList live{QStringLiteral(".lock"), QStringLiteral("p1.out")};
        EXPECT_EQ(entries(own), live);
        EXPECT_FALSE(lockIsFree(own + QStringLiteral("/.lock")));
        EXPECT_EQ(entries(dir.path()), QStringList{QFileInfo(own).fileName()});
        // A later start leaves the live folder alone.
        EXPECT_TRUE(CRunFolders::removeStale(dir.path()).isEmpty());
        EXPECT_EQ(entries(own), live);
        EXPECT_EQ(fwrtest::readFile(own + QStringLiteral("/p1.out")), "live\n");
    }
}

// A removal killed half way leaves the dead folder under the name that
// marks it as being removed, with its lock file; the next start removes it.
TEST(RunFolders, AFolderWhoseRemoverDiedIsRemovedByTheNextStart)
{
    CRunFolders::setRun(QLatin1String(kLocation), QLatin1String(kBaseline));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString dead = dir.filePath(prefix() + QStringLiteral("Dead00"));
    makeDeadFolder(dead);
    ASSERT_TRUE(fwrtest::writeFile(dead + QStringLiteral("/deep/er/stop-here"), "x\n"));
    {
        COtherRun remover("remove", dir.path(), "EntryFound", QStringLiteral("/stop-here"));
        const QString held = remover.expect("held");
        ASSERT_TRUE(held.startsWith(dir.filePath(removalPrefix()))) << held.toStdString();
        remover.kill();
    }
    const QStringList left = entries(dir.path());
    ASSERT_EQ(left.size(), 1);
    EXPECT_TRUE(left.first().startsWith(removalPrefix())) << left.first().toStdString();
    const QString claimed = dir.filePath(left.first());
    EXPECT_TRUE(QFileInfo(claimed + QStringLiteral("/.lock")).isFile());

    EXPECT_EQ(CRunFolders::removeStale(dir.path()), QStringList{claimed});
    EXPECT_TRUE(entries(dir.path()).isEmpty());
}

// A link put in place of a folder while the folder is being emptied (a
// folder without permissions, whose mode the removal changes): the link goes,
// what it points to stays as it was.
TEST(RunFolders, ALinkSwappedInDuringARemovalIsNotFollowed)
{
    CRunFolders::setRun(QLatin1String(kLocation), QLatin1String(kBaseline));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString place = dir.filePath(QStringLiteral("work"));
    const QString outside = dir.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(fwrtest::writeFile(outside + QStringLiteral("/keep.txt"), "keep\n"));
    ASSERT_TRUE(fwrtest::writeFile(outside + QStringLiteral("/inner/keep2.txt"), "keep\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(outside).constData(), 0750), 0);
    const QString dead = place + QLatin1Char('/') + prefix() + QStringLiteral("Dead00");
    makeDeadFolder(dead);
    ASSERT_TRUE(fwrtest::writeFile(dead + QStringLiteral("/closed/inner/file"), "x\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(dead + QStringLiteral("/closed")).constData(), 0), 0);
    int swaps = 0;
    {
        SObserved observed([&](CRunFolders::Step step, const QByteArray &path) {
            if (step != CRunFolders::Step::EntryFound || !path.endsWith("/closed") || swaps)
                return;
            ++swaps;
            const QString folder = QFile::decodeName(path);
            EXPECT_TRUE(QFile::rename(folder, folder + QStringLiteral("-moved")));
            EXPECT_TRUE(QFile::link(outside, folder));
        });
        EXPECT_EQ(CRunFolders::removeStale(place), QStringList{dead});
    }
    EXPECT_EQ(swaps, 1);
    EXPECT_TRUE(entries(place).isEmpty());
    EXPECT_EQ(entries(outside), (QStringList{QStringLiteral("inner"), QStringLiteral("keep.txt")}));
    EXPECT_EQ(fwrtest::readFile(outside + QStringLiteral("/inner/keep2.txt")), "keep\n");
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(outside).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
}

// A mount point in a dead run's folder (a bind mount of a folder outside,
// on the same file system, in a mount namespace of the removal's own): it
// is neither entered nor removed, the rest goes, and the folder is kept
// for the next start, which removes it once nothing is mounted there.
TEST(RunFolders, AMountPointInADeadFolderIsNeitherEnteredNorRemoved)
{
    CRunFolders::setRun(QLatin1String(kLocation), QLatin1String(kBaseline));
    const auto probe = fwrtest::runProcess(
        QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("--propagation"),
                                    QStringLiteral("private"), QStringLiteral("true")});
    if (probe.exitCode != 0)
        GTEST_SKIP() << "no mount namespace of its own here: " << probe.err.toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString place = dir.filePath(QStringLiteral("work"));
    const QString outside = dir.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(fwrtest::writeFile(outside + QStringLiteral("/keep.txt"), "keep\n"));
    ASSERT_TRUE(fwrtest::writeFile(outside + QStringLiteral("/inner/keep2.txt"), "keep\n"));
    const QString dead = place + QLatin1Char('/') + prefix() + QStringLiteral("Dead00");
    makeDeadFolder(dead);
    ASSERT_TRUE(QDir().mkpath(dead + QStringLiteral("/tooltmp/mnt")));

    QStringList lines;
    {
        COtherRun remover("remove", place, nullptr, QString(),
                          {QStringLiteral("unshare"), QStringLiteral("-m"),
                           QStringLiteral("--propagation"), QStringLiteral("private"),
                           QStringLiteral("sh"), QStringLiteral("-c"),
                           QStringLiteral("mount --bind \"$1\" \"$2\" && exec \"$3\""),
                           QStringLiteral("sh"), outside, dead + QStringLiteral("/tooltmp/mnt")});
        lines = remover.untilDone();
    }
    EXPECT_EQ(entries(outside), (QStringList{QStringLiteral("inner"), QStringLiteral("keep.txt")}));
    EXPECT_EQ(fwrtest::readFile(outside + QStringLiteral("/inner/keep2.txt")), "keep\n");
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(lines.first().startsWith(QStringLiteral("kept ") + place + QLatin1Char('/')
                                         + removalPrefix()))
        << lines.first().toStdString();
    const QString claimed = lines.first().mid(5);
    EXPECT_EQ(entries(place), QStringList{QFileInfo(claimed).fileName()});
    EXPECT_EQ(entries(claimed), (QStringList{QStringLiteral(".lock"), QStringLiteral("tooltmp")}));
    EXPECT_EQ(entries(claimed + QStringLiteral("/tooltmp")), QStringList{QStringLiteral("mnt")});

    // The namespace is gone with its process, and so is the mount.
    EXPECT_EQ(CRunFolders::removeStale(place), QStringList{claimed});
    EXPECT_TRUE(entries(place).isEmpty());
    EXPECT_EQ(entries(outside), (QStringList{QStringLiteral("inner"), QStringLiteral("keep.txt")}));
}

// Where flock fails for any reason but a holder (a file system whose locks
// do not work, or not for this host: a preloaded flock that fails on the
// lock files), a run's folder is made without a ".lock", says so, and is
// not taken by a removal whose locks work, at any step of its making; a
// removal whose locks fail takes no folder, live or dead, and names each.
TEST(RunFolders, WhereFileLocksDoNotWorkNoFolderIsTakenForADeadOne)
{
    CRunFolders::setRun(QLatin1String(kLocation), QLatin1String(kBaseline));
    for (const int error : {ENOLCK, EINVAL}) {
        SCOPED_TRACE(error);
        const QStringList failing = fwrtest::flockFailsEnvironment(error);
        if (failing.isEmpty())
            GTEST_SKIP() << "the flock shim was not built";
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString dead = dir.filePath(prefix() + QStringLiteral("Dead00"));
        makeDeadFolder(dead);

        // A run whose locks fail, and one held while its lock file is made.
        COtherRun unlocked("make", dir.path(), nullptr, QString(), {}, failing);
        const QString said = unlocked.expect("unlocked");
        const QString own = unlocked.expect("own");
        ASSERT_FALSE(own.isEmpty());
        EXPECT_EQ(said, own + QLatin1Char(' ') + QString::number(error));
        EXPECT_TRUE(entries(own).isEmpty());
        ASSERT_TRUE(fwrtest::writeFile(own + QStringLiteral("/p1.out"), "live\n"));
        COtherRun making("make", dir.path(), "LockFileMade", QString(), {}, failing);
        const QString held = making.expect("held");
        ASSERT_FALSE(held.isEmpty());

        // This process's locks work: the dead run's folder goes, the live
        // ones stay as they are.
        QStringList kept;
        QVector<CRunFolders::SUnlockable> unlockable;
        EXPECT_EQ(CRunFolders::removeStale(dir.path(), &kept, &unlockable), QStringList{dead});
        EXPECT_TRUE(kept.isEmpty());
        EXPECT_TRUE(unlockable.isEmpty());
        making.goOn();
        EXPECT_EQ(making.expect("unlocked"), held + QLatin1Char(' ') + QString::number(error));
        EXPECT_EQ(making.expect("own"), held);
        EXPECT_EQ(entries(own), QStringList{QStringLiteral("p1.out")});
        EXPECT_EQ(fwrtest::readFile(own + QStringLiteral("/p1.out")), "live\n");
        EXPECT_TRUE(entries(held).isEmpty());

        // A removal whose locks fail: neither a dead folder nor this
        // process's live one is taken, and each is named.
        makeDeadFolder(dead);
        const QString mine = CRunFolders::folderIn(dir.path());
        ASSERT_FALSE(mine.isEmpty());
        QStringList lines;
        {
            COtherRun remover("remove", dir.path(), nullptr, QString(), {}, failing);
            lines = remover.untilDone();
        }
        lines.sort();
        const QString tail = QLatin1Char(' ') + QString::number(error);
        QStringList expected{QStringLiteral("unlockable ") + dead + tail,
                             QStringLiteral("unlockable ") + mine + tail};
        expected.sort();
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(entries(dead),
                  (QStringList{QStringLiteral(".lock"), QStringLiteral("extract-x"),
                               QStringLiteral("p1.out")}));
        EXPECT_EQ(entries(mine), QStringList{QStringLiteral(".lock")});
        EXPECT_FALSE(lockIsFree(mine + QStringLiteral("/.lock")));
        EXPECT_EQ(entries(own), QStringList{QStringLiteral("p1.out")});
        EXPECT_TRUE(CRunFolders::removeStale(dir.path()).contains(dead));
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
