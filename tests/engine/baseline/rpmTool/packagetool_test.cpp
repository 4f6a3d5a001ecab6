/*
 * Runs CRpmTool and CDebTool against shell scripts that the fixture puts on PATH, then reads the
 * files those scripts leave behind to see what they were given. Canned output goes in through the
 * files "out", "err" and "status" before a run; "args", "stdin" and similar files come out after
 * it. Refused or timed-out runs are observed through the RException they throw, which thrownBy
 * turns into a plain value. These files stay in the temporary folder between runs of one test, so
 * a test that repeats runs removes the ones it wants to see written afresh.
 */
#include <gtest/gtest.h>

#include <QThread>

#include "engine/baseline/debTool/debtool.h"
#include "engine/baseline/rException/rexception.h"
#include "engine/baseline/rpmTool/rpmtool.h"
#include "packagetool_fixture.h"

// The rpm and deb tool runners against a fake tool on PATH.

namespace {

using fwrtest::FakeToolTest;

// Plain copy of an exception's fields, so that checks can run after the catch. The default code 0
// differs from the -1 of an RException built without a code.
struct SThrown {
    bool thrown = false;
    QString message;
    int code = 0;
    QString location;
};

// Runs the callable and returns what it threw, or the defaults if it returned normally. Only
// RException is caught; another exception type passes through and fails the test in gtest.
template <typename F>
SThrown thrownBy(F run)
{
    SThrown result;
    try {
        run();
    } catch (const RException &e) {
        result = {true, e.getMessage(), e.getCode(), e.getLocation()};
    }
    return result;
}

} // namespace

TEST(RException, LocationCodeAndWrapping)
{
    const RException inner(QStringLiteral("inner.cpp"), 12, QStringLiteral("boom"), 7);
    EXPECT_EQ(inner.toString(), QStringLiteral("inner.cpp:12 [7] boom"));
    const RException plain(QStringLiteral("a.cpp"), 3, QStringLiteral("no code"));
    EXPECT_EQ(plain.getCode(), -1);

    // Wrapping puts the new location in front of the inner one and takes message and code over
    // unchanged, so the original error stays readable at the outermost level.
    const RException outer(QStringLiteral("outer.cpp"), 40, inner);
    EXPECT_EQ(outer.getLocation(), QStringLiteral("outer.cpp:40 ::inner.cpp:12"));
    EXPECT_EQ(outer.getMessage(), QStringLiteral("boom"));
    EXPECT_EQ(outer.getCode(), 7);
    const RException copy(outer);
    EXPECT_EQ(copy.toString(), QStringLiteral("outer.cpp:40 ::inner.cpp:12 [7] boom"));
}

TEST_F(FakeToolTest, RefusalsRunNothingAndThrowTheirTexts)
{
    put("bin/notexec", "#!/bin/sh\nexit 0\n");   // no execute bit
    put("bin/nointerp", "#!/nonexistent/interpreter\n");
    // This one has its execute bit, so a lookup on PATH finds it, but the kernel cannot start it
    // because its interpreter does not exist.
    QFile::setPermissions(path("bin/nointerp"), QFile::ReadOwner | QFile::ExeOwner);

    // A list holding one empty string is refused like an empty list. The last row is a tool that
    // is found but cannot be started, and it gives the same text as one that is absent.
    struct {
        QString tool;   // "rpm" or "deb"
        QString toolPath;
        QStringList arguments;
        QString message;
    } cases[] = {
        {"rpm", "fakerpm", {}, "Null input command!"},
        {"rpm", "fakerpm", {""}, "Null input command!"},
        {"rpm", "/no/such/rpm", {"-qa"}, "Cannot find the rpm tool '/no/such/rpm'!"},
        {"rpm", "not-on-path", {"-qa"}, "Cannot find the rpm tool 'not-on-path'!"},
        {"rpm", "", {"-qa"}, "Cannot find the rpm tool ''!"},
        {"deb", "", {"-qa"}, "Cannot find the deb tool ''!"},
        {"deb", path("bin/notexec"), {"-qa"}, "Cannot find the deb tool '" + path("bin/notexec") + "'!"},
        {"rpm", "nointerp", {"-qa"}, "Cannot find the rpm tool 'nointerp'!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.toolPath + QLatin1Char('|') + c.arguments.join(QLatin1Char(','))).toStdString());
        const SThrown e = thrownBy([&] {
            if (c.tool == QLatin1String("deb"))
                CDebTool(c.toolPath).runCommand(c.arguments);
            else
                CRpmTool(c.toolPath).runCommand(c.arguments);
        });
        EXPECT_TRUE(e.thrown);
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.code, -1);
        // Only the file part is compared, as the line number moves with edits to the runner.
        EXPECT_TRUE(e.location.startsWith(QStringLiteral("packagetoolrunner.cpp:"))) << e.location.toStdString();
    }
    // fakerpm would have written "args" had one of the refused commands reached it.
    EXPECT_EQ(args(), QStringList{"<none>"});
    EXPECT_TRUE(baselineFiles().isEmpty());
}

TEST_F(FakeToolTest, ExitStatus127CountsAsAMissingTool)
{
    // 127 is the status a shell gives for a command it cannot find. The fake tool does run here,
    // yet the caller gets the same exception as for a tool that never started.
    put("status", "127\n");
    const SThrown e = thrownBy([] { CRpmTool(QStringLiteral("fakerpm")).runCommand({"-qa"}); });
    EXPECT_TRUE(e.thrown);
    EXPECT_EQ(e.message, QStringLiteral("Cannot find the rpm tool 'fakerpm'!"));
}

TEST_F(FakeToolTest, ArgumentsGoToTheToolUnchangedWithoutAShell)
{
    // The "\\n" is a backslash and an n, not a line break; a real one would split the argument in
    // two when args() reads the file back.
    const QStringList arguments{"-q", "--qf", "NAME:%{NAME}\\n", "--", "it's a;$(touch x) `y` *.rpm"};
    put("out", "line\n");
    EXPECT_EQ(CRpmTool(QStringLiteral("fakerpm")).runCommand(arguments), QStringList{"line"});
    EXPECT_EQ(args(), arguments);
    EXPECT_FALSE(QFile::exists(path("x")));
    EXPECT_TRUE(stdinSeen().isEmpty());
}

// dpkg-deb as the deb tool decompresses with one thread, whatever the
// machine and whatever bound the worker inherited: DPKG_DEB_THREADS_MAX=1 is
// in its environment (a dpkg-deb older than the option ignores it), its
// arguments are as given. Another tool gets the environment as inherited.
TEST_F(FakeToolTest, DpkgDebGetsAFixedThreadCount)
{
    // The shell form ${NAME-word} gives "unset" only when the variable is absent, so an empty
    // value would show up as "threads=".
    const QString threads = QStringLiteral("threads=${DPKG_DEB_THREADS_MAX-unset}");
    writeTool(QStringLiteral("dpkg-deb"), "echo \"" + threads.toUtf8() + "\" > \"$d/env\"\n");
    writeTool(QStringLiteral("fakedeb"), "echo \"" + threads.toUtf8() + "\" > \"$d/env\"\n");
    // qgetenv returns an empty array for an unset variable too, so whether it was set has to be
    // kept separately for the restore.
    const QByteArray saved = qgetenv("DPKG_DEB_THREADS_MAX");
    const bool wasSet = qEnvironmentVariableIsSet("DPKG_DEB_THREADS_MAX");
    const QStringList arguments{"-f", "--", "a.deb", "Depends"};
    // The empty string stands for "not set at all"; "0" and "8" are values put into the test's own
    // environment, which the tool would inherit.
    for (const char *inherited : {"", "0", "8"}) {
        SCOPED_TRACE(inherited);
        if (*inherited == '\0')
            qunsetenv("DPKG_DEB_THREADS_MAX");
        else
            qputenv("DPKG_DEB_THREADS_MAX", inherited);
        // The thread limit must apply both to a full path and to a bare name looked up on PATH.
        for (const QString &tool : {path("bin/dpkg-deb"), QStringLiteral("dpkg-deb")}) {
            // Without the removal, a result left by the previous run could pass for this one's.
            QFile::remove(path("env"));
            EXPECT_TRUE(CDebTool(tool).runCommand(arguments).isEmpty());
            EXPECT_EQ(args(), arguments);
            EXPECT_EQ(fwrtest::readFile(path("env")), QByteArray("threads=1\n"));
        }
        QFile::remove(path("env"));
        EXPECT_TRUE(CDebTool(QStringLiteral("fakedeb")).runCommand(arguments).isEmpty());
        EXPECT_EQ(args(), arguments);
        EXPECT_EQ(fwrtest::readFile(path("env")),
                  QByteArray("threads=") + (*inherited ? inherited : "unset") + '\n');
    }
    // The fixture's TearDown restores PATH but not this variable. The checks above are EXPECTs, so
    // a failed one does not skip the restore.
    if (wasSet)
        qputenv("DPKG_DEB_THREADS_MAX", saved);
    else
        qunsetenv("DPKG_DEB_THREADS_MAX");
}

// A tool writes its temporary files into a fresh folder of the run's
// "baseline" folder, removed after it, and no file past the package
// queries' file limit (dpkg-deb -f unpacks a whole control member there).
TEST_F(FakeToolTest, ToolsGetAFolderOfTheRunForTemporaryFilesAndTheFileLimit)
{
    writeTool(QStringLiteral("dpkg-deb"),
              "echo \"$TMPDIR\" > \"$d/tmpdir\"; [ -d \"$TMPDIR\" ] && echo yes >> \"$d/tmpdir\"\n"
              "ulimit -S -f > \"$d/fsize\"\n");
    EXPECT_TRUE(CDebTool(QStringLiteral("dpkg-deb")).runCommand({"-f", "--", "a.deb"}).isEmpty());
    // Two written lines split into three parts: the folder, "yes" and the empty text after the
    // last line break.
    const QStringList seen = QString::fromUtf8(fwrtest::readFile(path("tmpdir"))).split('\n');
    ASSERT_EQ(seen.size(), 3) << seen.join('|').toStdString();
    EXPECT_TRUE(seen.at(0).startsWith(path("fwr/baseline/tooltmp-"))) << seen.at(0).toStdString();
    EXPECT_EQ(seen.at(1), QStringLiteral("yes"));
    EXPECT_FALSE(QFileInfo::exists(seen.at(0)));
    // In a POSIX sh, ulimit -f counts blocks of 512 bytes, so 64 MiB is 131072 blocks. An answer
    // of "unlimited" converts to 0 and fails the first check.
    const qint64 blocks = fwrtest::readFile(path("fsize")).trimmed().toLongLong();
    EXPECT_GT(blocks, 0);
    EXPECT_LE(blocks * 512, 64 * 1024 * 1024);
}

TEST_F(FakeToolTest, OutputLinesWarningLogAndFailingTool)
{
    // Covers the line rules at once: the carriage return is cut, the empty line dropped, the line
    // of three blanks kept, UTF-8 decoded, and a last line without a line break still counted.
    put("out", "first\r\n\n   \n\xc3\xa9t\xc3\xa9\nlast without end");
    put("err", "warning: one\n");
    put("status", "1\n");   // a failing tool is no exception
    CRpmTool rpm(QStringLiteral("fakerpm"));
    EXPECT_EQ(rpm.runCommand({"-qa"}),
              (QStringList{"first", "   ", QStringLiteral("\u00e9t\u00e9"), "last without end"}));

    // Standard error lands in this thread's log, which later runs append to;
    // no other file is left in the folder.
    const QString log = packagetool::warningLogPath(QStringLiteral("rpm"));
    EXPECT_TRUE(log.startsWith(path("fwr/baseline/Threadid_")));
    EXPECT_TRUE(log.endsWith(QStringLiteral("_rpm_err_warn.log")));
    rpm.runCommand({"-qa"});
    EXPECT_EQ(fwrtest::readFile(log), QByteArray("warning: one\nwarning: one\n"));
    EXPECT_EQ(baselineFiles(), QStringList{QFileInfo(log).fileName()});

    // A run without standard error creates no log; a deb run has its own.
    QFile::remove(path("err"));
    QFile::remove(log);
    CDebTool(QStringLiteral("fakedeb")).runCommand({"-qa"});
    EXPECT_TRUE(baselineFiles().isEmpty());
    put("err", "deb says\n");
    CDebTool(QStringLiteral("fakedeb")).runCommand({"-qa"});
    EXPECT_EQ(baselineFiles(), QStringList{QFileInfo(packagetool::warningLogPath("deb")).fileName()});
}

TEST_F(FakeToolTest, WarningLogNeverFollowsALinkNorLeavesTheRunFolder)
{
    put("err", "secret warning\n");
    const QString log = packagetool::warningLogPath(QStringLiteral("rpm"));
    // The link's target does not exist, so opening the log through the link would create "victim"
    // and show that it was followed.
    ASSERT_TRUE(QFile::link(path("victim"), log));
    EXPECT_NO_THROW(CRpmTool(QStringLiteral("fakerpm")).runCommand({"-qa"}));
    EXPECT_FALSE(QFile::exists(path("victim")));

    // Without the run's "baseline" folder the warnings are dropped.
    QFile::remove(log);
    ASSERT_TRUE(QDir(path("fwr/baseline")).removeRecursively());
    EXPECT_NO_THROW(CRpmTool(QStringLiteral("fakerpm")).runCommand({"-qa"}));
    // The runner must not create the folder again just to have a place for its warnings.
    EXPECT_FALSE(QFile::exists(path("fwr/baseline")));
}

TEST_F(FakeToolTest, ATimedOutToolIsKilledWithItsChildrenAndThrows)
{
    // The tool starts a child that would outlive it and records its pid.
    writeTool(QStringLiteral("slow%1rpm%2"), "sleep 60 & echo $! > \"$d/child\"\nwait\n");
    // The name holds %1 and %2 because these are QString::arg placeholders: a message that inserts
    // the name and then fills in further values would garble it.
    CRpmTool rpm(QStringLiteral("slow%1rpm%2"));
    // The script waits for a child that sleeps 60 seconds, so the 500 ms limit is sure to strike
    // first.
    rpm.setTimeLimit(500);
    const SThrown e = thrownBy([&] { rpm.runCommand({"-qa"}); });
    EXPECT_TRUE(e.thrown);
    EXPECT_EQ(e.message, QStringLiteral("The rpm tool 'slow%1rpm%2' did not finish within 500 ms!"));
    const QByteArray child = fwrtest::readFile(path("child")).trimmed();
    ASSERT_FALSE(child.isEmpty());
    // A killed process may take a moment to disappear from /proc.
    QThread::msleep(100);
    // The child passes if its entry is gone or if it is a zombie that nobody has reaped yet. In
    // /proc/<pid>/stat the state follows the name in brackets, as in "123 (sleep) Z 1".
    EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/") + QString::fromLatin1(child) + "/cmdline")
                 && !fwrtest::readFile(QStringLiteral("/proc/") + QString::fromLatin1(child) + "/stat")
                         .contains(") Z "));
}

TEST_F(FakeToolTest, StandardInputFileReachesTheTool)
{
    put("it's a;$(x).rpm", "package bytes");
    put("out", "ok\n");
    // The second parameter names the file that becomes standard input; it is opened by the runner,
    // so its odd characters never appear among the arguments.
    EXPECT_EQ(CRpmTool(QStringLiteral("fakerpm")).runCommand({"-qpR", "-"}, path("it's a;$(x).rpm")),
              QStringList{"ok"});
    EXPECT_EQ(stdinSeen(), QByteArray("package bytes"));

    // An input that cannot be read (missing, a folder) gives no lines and runs nothing.
    QFile::remove(path("args"));
    EXPECT_TRUE(CRpmTool(QStringLiteral("fakerpm")).runCommand({"-qpR", "-"}, path("missing.rpm")).isEmpty());
    EXPECT_TRUE(CRpmTool(QStringLiteral("fakerpm")).runCommand({"-qpR", "-"}, path("bin")).isEmpty());
    EXPECT_EQ(args(), QStringList{"<none>"});
}
