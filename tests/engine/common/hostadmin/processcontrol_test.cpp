// Process control on processes this test starts itself: copies of sh and
// sleep under a service's name, with children, a grandchild and bystanders.
#include "engine/global/global.h"

#include "support/templogger.h"
#include "support/testutil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Alive: the process exists and is no zombie.
bool alive(qint64 pid)
{
    // An empty read is taken as a process that is gone.
    const QByteArray stat = fwrtest::readFile(QString("/proc/%1/stat").arg(pid));
    if (stat.isEmpty())
        return false;
    // The command name stands in parentheses and may hold spaces or a ')' itself, so the last ')'
    // is its end and the state letter follows one space later. For "12 (sleep) S 1" close is 9 and
    // the letter is read at 11.
    const int close = stat.lastIndexOf(')');
    return close > 0 && stat.mid(close + 2, 1) != "Z";
}

// Takes one snapshot of /proc: each directory with a numeric name is a process, and its status
// file names the parent. The list is empty when no child is found at that moment, so a caller
// waiting for a child has to ask repeatedly.
QList<qint64> childrenOf(qint64 parent)
{
    QList<qint64> result;
    for (const QString &name : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (!ok)
            continue;
        // "PPid:" is five characters long, so mid(5) leaves the whitespace and the number.
        for (const QByteArray &line : fwrtest::readFile("/proc/" + name + "/status").split('\n'))
            if (line.startsWith("PPid:") && line.mid(5).trimmed().toLongLong() == parent)
                result << pid;
    }
    return result;
}

// Collects the pids of what a test starts, so that sleeps of ten minutes do not outlive it. Tests
// append a pid as soon as they know it, because TearDown also runs after a failed ASSERT has ended
// the body early.
class ProcessControlTest : public fwrtest::LoggedTest
{
protected:
    // A copy of a program under another name.
    QString copyAs(const QString &program, const QString &dir, const QString &name)
    {
        // The folder must exist before the copy, since QFile::copy does not create it. Separate
        // folders also let two different programs carry the same file name, as svc/fwr_test_svc
        // and kid/fwr_test_svc do.
        QDir().mkpath(tmpPath(dir));
        const QString target = tmpPath(dir + "/" + name);
        EXPECT_TRUE(QFile::copy(program, target));
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        return target;
    }
    void TearDown() override
    {
        // Processes the test has already ended are skipped, zombies included.
        for (const qint64 pid : m_started)
            if (alive(pid))
                ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    QList<qint64> m_started; // every process this test started, killed at the end
};

// Builds a parent with four children and ends the parent by pid and name. Only the parent and its
// two children of that name may die; each survivor differs from them in one respect, either its
// name or its place in the process tree.
TEST_F(ProcessControlTest, OnlyMatchingDirectChildrenAndTheParentDie)
{
    const QString name = "fwr_test_svc";
    const QString parentProgram = copyAs("/bin/sh", "svc", name);
    const QString childProgram = copyAs("/bin/sleep", "kid", name);
    const QString pidFile = tmpPath("pids");
    // Two named children, a plain sleep, and a named grandchild below a sh.
    const QString script =
        "\"$1\" 600 & echo $! >> \"$2\"; \"$1\" 600 & echo $! >> \"$2\"; "
        "sleep 600 & echo $! >> \"$2\"; sh -c '\"$1\" 600; true' x \"$1\" & echo $! >> \"$2\"; "
        "echo ready >> \"$2\"; wait";
    // The wait keeps the parent running while its children do. In the inner sh, the "true" after
    // the named sleep stops the shell from replacing itself with its last command; without it the
    // named process could become a direct child instead of a grandchild.
    QProcess parent;
    // With -c, the first word after the script becomes $0, so "x" only fills that place, $1 is the
    // child program and $2 the pid file.
    parent.start(parentProgram, {"-c", script, "x", childProgram, pidFile});
    ASSERT_TRUE(parent.waitForStarted());
    const qint64 parentPid = parent.processId();
    m_started << parentPid;
    // A bystander of the same name with another parent.
    QProcess bystander;
    bystander.start(childProgram, {"600"});
    ASSERT_TRUE(bystander.waitForStarted());
    m_started << bystander.processId();

    QList<qint64> pids;
    // "ready" is written after the four pids, so once it is seen the list is complete. The wait
    // ends after 100 rounds of 50 ms, about 5 seconds.
    for (int i = 0; i < 100 && !fwrtest::readFile(pidFile).contains("ready"); ++i)
        QThread::msleep(50);
    // "ready" and the empty piece after the last newline convert to 0 and are dropped. The order
    // of the script stays: 0 and 1 are the named children, 2 is the plain sleep and 3 the inner
    // sh.
    for (const QByteArray &line : fwrtest::readFile(pidFile).split('\n'))
        if (line.toLongLong() > 0)
            pids << line.toLongLong();
    ASSERT_EQ(pids.size(), 4);
    m_started << pids;
    qint64 grandchild = 0;
    for (int i = 0; i < 100 && grandchild == 0; ++i) {
        // The grandchild's pid is not in the file, so it is looked up through its parent. value(0)
        // yields 0 on an empty list, which keeps the loop going until the inner sh has started it.
        grandchild = childrenOf(pids[3]).value(0);
        QThread::msleep(20);
    }
    ASSERT_GT(grandchild, 0);
    m_started << grandchild;

    // Refused outright, and a parent that does not carry the name is left.
    CGlobal::killProcessWithChildren(0, name);
    // To kill(), pid 0 means the caller's whole process group, here the test itself, and pid 1 is
    // the init process.
    CGlobal::killProcessWithChildren(1, name);
    EXPECT_TRUE(log().contains("Refusing to end process fwr_test_svc with pid:0"));
    EXPECT_TRUE(log().contains("Refusing to end process fwr_test_svc with pid:1"));
    CGlobal::killProcessWithChildren(static_cast<quint64>(pids[2]), name); // the plain sleep
    EXPECT_TRUE(alive(pids[2]));

    CGlobal::killProcessWithChildren(static_cast<quint64>(parentPid), name);
    EXPECT_TRUE(parent.waitForFinished(5000));
    // The parent is dead by now, so the killed children are reaped by another process at a time
    // the test does not control. They get up to 50 rounds of 20 ms, and a zombie already counts as
    // dead.
    for (int i = 0; i < 50 && (alive(pids[0]) || alive(pids[1])); ++i)
        QThread::msleep(20);
    EXPECT_FALSE(alive(pids[0]));
    EXPECT_FALSE(alive(pids[1]));
    EXPECT_TRUE(alive(pids[2]));          // another name
    EXPECT_TRUE(alive(pids[3]));          // the sh in between
    EXPECT_TRUE(alive(grandchild));       // named, but not a direct child
    EXPECT_TRUE(alive(bystander.processId()));
    EXPECT_TRUE(log().contains(QString("Killed Process fwr_test_svc with pid:%1").arg(pids[0])));
    EXPECT_TRUE(log().contains(QString("Killed Process fwr_test_svc with ppid:%1").arg(parentPid)));
    EXPECT_TRUE(log().contains("in format of pid ppid command$"));
    bystander.kill();
    bystander.waitForFinished();
}

// A name holding %1 and %2 collides with QString::arg when it is inserted before other values.
// With "%1 pid:%2", inserting the name gives "k%1x%2 pid:%2", and a following arg(7) turns that
// into "k7x%2 pid:%2": the pid lands in the name.
TEST_F(ProcessControlTest, MarkersInTheNameStayInTheMessages)
{
    const QString name = "k%1x%2";
    const QString childProgram = copyAs("/bin/sleep", "kid", name);
    const QString pidFile = tmpPath("pids");
    QProcess parent;
    parent.start(copyAs("/bin/sh", "svc", name),
                 {"-c", "\"$1\" 600 & echo $! > \"$2\"; wait", "x", childProgram, pidFile});
    ASSERT_TRUE(parent.waitForStarted());
    const qint64 parentPid = parent.processId();
    m_started << parentPid;
    qint64 child = 0;
    for (int i = 0; i < 100 && child == 0; ++i) {
        // A file that is missing or still empty converts to 0, so the loop polls until the pid has
        // been written.
        child = fwrtest::readFile(pidFile).trimmed().toLongLong();
        QThread::msleep(20);
    }
    ASSERT_GT(child, 0);
    m_started << child;

    CGlobal::killProcessWithChildren(0, name);
    CGlobal::killProcessWithChildren(static_cast<quint64>(parentPid), name);
    EXPECT_TRUE(parent.waitForFinished(5000));
    const QString text = log();
    EXPECT_TRUE(text.contains("Refusing to end process k%1x%2 with pid:0\n")) << qPrintable(text);
    // The expected text is joined with + because arg() would replace the markers in the name here
    // too. The closing newline pins the whole pid, so 12 does not match a logged 123.
    EXPECT_TRUE(text.contains(QString("Killed Process k%1x%2 with pid:") + QString::number(child) + "\n"))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(QString("Killed Process k%1x%2 with ppid:") + QString::number(parentPid) + "\n"))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(QString::number(child) + " " + QString::number(parentPid) + " k%1x%2$"));
}

// The value is the number found divided by 1024, with -1 as the number when there is none. The
// check without a service has to come before the copy is started.
TEST_F(ProcessControlTest, ServiceStatusValue)
{
    // No service process: -1/1024.
    EXPECT_DOUBLE_EQ(CGlobal::getServiceStatusValue("PPid"), -1 / 1024.0);
    QProcess service;
    // The name has 15 characters, the most Linux keeps as a process's command name, so it appears
    // there uncut.
    service.start(copyAs("/bin/sleep", "svc", "fwr_service_x64"), {"600"});
    ASSERT_TRUE(service.waitForStarted());
    m_started << service.processId();
    // QProcess starts the copy as a child of this test, so the parent pid is the test's own.
    EXPECT_DOUBLE_EQ(CGlobal::getServiceStatusValue("^PPid"), ::getpid() / 1024.0);
    // The first number of the matching text, even inside the name; none: -1.
    EXPECT_DOUBLE_EQ(CGlobal::getServiceStatusValue("^Name"), 64 / 1024.0);
    EXPECT_DOUBLE_EQ(CGlobal::getServiceStatusValue("^State"), -1 / 1024.0);
    // The key is one pattern, never shell text.
    EXPECT_DOUBLE_EQ(CGlobal::getServiceStatusValue("'; touch " + tmpPath("x")), -1 / 1024.0);
    EXPECT_FALSE(QFile::exists(tmpPath("x")));
    service.kill();
    service.waitForFinished();
}

// Each case replaces the tool with a sh script that prints its text only when the first argument
// is -v, so a version that is found also shows how the tool was called.
TEST_F(ProcessControlTest, ToolVersion)
{
    // The version may follow on a later line, the product name may be in capitals, and dots or
    // dashes are kept as printed. A name without a number and a number without the name both give
    // an empty version.
    const struct {
        QByteArray output;
        QString version;
    } cases[] = {
        {"Fleetwright Engine \"1.2.3.4\"", "1.2.3.4"},
        {"FLEETWRIGHT build\n  10-20-30-40 (x)", "10-20-30-40"},
        {"Fleetwright Engine", ""},
        {"Other tool 1.2.3.4", ""},
    };
    // The space and the quote in the path must reach the system as part of one program name.
    const QString program = tmpPath("tool dir'x/fwr tool");
    for (const auto &c : cases) {
        // The text sits between single quotes in the script, so a quote inside it would have to be
        // written as '\'' to survive.
        ASSERT_TRUE(fwrtest::writeFile(program, "#!/bin/sh\n[ \"$1\" = -v ] && printf '%s\\n' '"
                                                    + QByteArray(c.output).replace("'", "'\\''") + "'\n"));
        QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(CGlobal::getToolVersion(program), c.version) << c.output.constData();
    }
    EXPECT_TRUE(log().contains("Failed to extract Fleetwright version in " + program));
    // A program that cannot be started gives the same empty version as unusable output; only the
    // log tells the two apart.
    EXPECT_EQ(CGlobal::getToolVersion(tmpPath("missing")), "");
    EXPECT_TRUE(log().contains("Failed to execute"));
}

} // namespace
