// The offline lock waits for another real process that holds an fcntl lock
// on the file; the lock folder lies in the test's folder.
#include "engine/global/global.h"

#include "support/templogger.h"
#include "support/testutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class OfflineLockTest : public fwrtest::LoggedTest
{
protected:
    void SetUp() override
    {
        m_dir = CGlobal::g_offlineLockDir;
        CGlobal::g_offlineLockDir = tmpPath("var/dlx");
    }
    void TearDown() override { CGlobal::g_offlineLockDir = m_dir; }
    QString m_dir;
};

void onAlarm(int) {}

TEST_F(OfflineLockTest, ReturnsOnlyAfterTheOtherProcessLetsGo)
{
    const QString file = tmpPath("var/dlx/sc-offline.dat");
    // Free: returns at once and leaves an empty file.
    CGlobal::waitForOfflineLock();
    EXPECT_TRUE(QFileInfo(file).isFile());
    ASSERT_TRUE(fwrtest::writeFile(file, "stale"));
    CGlobal::waitForOfflineLock();
    EXPECT_EQ(QFileInfo(file).size(), 0);

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // The second process: a read lock on one byte is enough to block.
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR);
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 3;
        lock.l_len = 1;
        if (fd < 0 || ::fcntl(fd, F_SETLK, &lock) != 0)
            ::_exit(1);
        (void)!::write(ready[1], "x", 1);
        ::usleep(800 * 1000);
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);

    // A signal during the wait does not end it.
    struct sigaction action {};
    action.sa_handler = onAlarm;
    struct sigaction previous {};
    ::sigaction(SIGALRM, &action, &previous);
    ::ualarm(200 * 1000, 0);

    QElapsedTimer timer;
    timer.start();
    CGlobal::waitForOfflineLock();
    const qint64 waited = timer.elapsed();
    ::sigaction(SIGALRM, &previous, nullptr);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_GE(waited, 600);
    EXPECT_FALSE(log().contains("Unable to perform fcntl operation"));
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST_F(OfflineLockTest, UnusableFolderIsReportedAndNothingWaits)
{
    ASSERT_TRUE(fwrtest::writeFile(tmpPath("var"), "a file, not a folder"));
    testing::internal::CaptureStdout();
    CGlobal::waitForOfflineLock();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "ERROR: Unable to create offline lock directory: " + tmpPath("var/dlx").toStdString());
    EXPECT_TRUE(log().contains("ERROR: Unable to open/create offline lock file"));

    // A link planted at the file's place is not followed.
    ASSERT_TRUE(QFile::remove(tmpPath("var")));
    ASSERT_TRUE(QDir().mkpath(tmpPath("var/dlx")));
    ASSERT_TRUE(fwrtest::writeFile(tmpPath("target"), "keep"));
    ASSERT_TRUE(QFile::link(tmpPath("target"), tmpPath("var/dlx/sc-offline.dat")));
    CGlobal::waitForOfflineLock();
    EXPECT_EQ(fwrtest::readFile(tmpPath("target")), "keep");
}

} // namespace
