#include <gtest/gtest.h>

#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "support/templogger.h"
#include "support/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace {

// A synchronous logger writing the main log into a temp folder.
using ExecTest = fwrtest::LoggedTest;

// True once pid no longer names a live process (gone, or a zombie waiting
// for its new parent to reap it).
bool processGone(pid_t pid)
{
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return true;
    const QByteArray stat = fwrtest::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const int close = stat.lastIndexOf(')');
    return close > 0 && stat.mid(close + 2, 1) == "Z";
}

// The process whose pid a command wrote into pidFile has gone (SIGKILL has
// been sent; the kernel gets a moment to finish it off).
void expectWrittenPidGone(const QString &pidFile)
{
    bool ok = false;
    const pid_t pid = fwrtest::readFile(pidFile).trimmed().toInt(&ok);
    ASSERT_TRUE(ok) << "no pid in " << qPrintable(pidFile);
    for (int i = 0; i < 200 && !processGone(pid); ++i)
        QThread::msleep(25);
    EXPECT_TRUE(processGone(pid));
}

// The children of this process that have ended and are not reaped.
QList<pid_t> zombieChildren()
{
    QList<pid_t> zombies;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const pid_t pid = entry.toInt(&ok);
        if (!ok)
            continue;
        const QByteArray stat = fwrtest::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
        const int close = stat.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields.at(0) == "Z" && fields.at(1).toInt() == ::getpid())
            zombies.append(pid);
    }
    return zombies;
}

} // namespace

TEST_F(ExecTest, ShellRunnerReturnsTrimmedOutputAndExitCode)
{
    struct Case {
        const char *command;
        int exitCode;
        QByteArray output;
    };
    const Case cases[] = {
        {"exit 3", 3, ""},
        {"printf '   a  b \\n'", 0, "a  b"},
        {"printf '\\t\\r\\n x\\v\\f\\n \\n'; exit 7", 7, "x"},
        {"echo out; echo err >&2", 0, "out"},
        {"printf 'one\\ntwo\\n'", 0, "one\ntwo"},
        // Standard input is empty: a question gets end-of-file at once.
        {"read answer; echo \"read=$?\"; cat", 0, "read=1"},
    };
    for (const Case &c : cases) {
        QByteArray out = "stale";
        int code = -99;
        EXPECT_TRUE(CGlobal::execCmdWithExitcode(c.command, out, code, QString(), 30000))
            << c.command;
        EXPECT_EQ(code, c.exitCode) << c.command;
        EXPECT_EQ(out, c.output) << c.command;
    }
    QByteArray out;
    int code = -1;
    EXPECT_TRUE(CGlobal::execCmdWithExitcode("exit 0", out, code, QString(), -1));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(log().contains("[DEBUG]") && log().contains("exec command: exit 3"));
}

TEST_F(ExecTest, WorkingDirectoryAndEnvironment)
{
    QByteArray out;
    int code = -1;
    ASSERT_TRUE(CGlobal::execCmdWithExitcode("pwd -P", out, code, m_log.dir(), 30000));
    EXPECT_EQ(QString::fromUtf8(out), QFileInfo(m_log.dir()).canonicalFilePath());

    // A list replaces the whole environment; names and values are trimmed and
    // a third part is ignored. The shell adds PWD itself.
    ASSERT_TRUE(CGlobal::execCmdWithExitcode(
        "env", out, code, QString(), 30000,
        QStringList() << "  FWR_A  ,  value a  " << "FWR_B,two,three" << "FWR_C,"));
    QStringList vars = QString::fromUtf8(out).split('\n');
    vars.erase(std::remove_if(vars.begin(), vars.end(),
                              [](const QString &v) { return v.startsWith("PWD="); }),
               vars.end());
    vars.sort();
    EXPECT_EQ(vars, QStringList({"FWR_A=value a", "FWR_B=two", "FWR_C="}));

    // An empty list inherits the worker's environment.
    qputenv("FWR_EXEC_TEST_MARK", "inherited");
    ASSERT_TRUE(CGlobal::execCmdWithExitcode("printf %s \"$FWR_EXEC_TEST_MARK\"", out, code));
    EXPECT_EQ(out, "inherited");
    qunsetenv("FWR_EXEC_TEST_MARK");
}

TEST_F(ExecTest, TimeoutKillsTheWholeProcessGroup)
{
    const QString pidFile = tmpPath("grandchild.pid");
    // The shell starts a grandchild that would outlive a kill of the shell
    // alone, writes its pid and waits.
    const QString command = QStringLiteral("sh -c 'sleep 300 & echo $! > %1; wait'; sleep 300")
                                .arg(CGlobal::shellQuote(pidFile));
    QByteArray out = "untouched";
    int code = -5;
    EXPECT_FALSE(CGlobal::execCmdWithExitcode(command, out, code, QString(), 4000));
    EXPECT_EQ(out, "untouched");
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(log().contains("[WARN]"));
    EXPECT_TRUE(log().contains("Warning: Failed to exec sh -c"));
    EXPECT_EQ(CGlobal::lastCommandEnd(), CGlobal::eCommandTimedOut);
    EXPECT_TRUE(CGlobal::lastCommandTimedOut());
    // The grandchild went with the shell.
    expectWrittenPidGone(pidFile);
}

TEST_F(ExecTest, ShellRunnerEndsWithTheShell)
{
    // The shell leaves a process behind that holds its standard output and
    // error open: the run ends with the shell (not with the pipes, which
    // would be past the limit), with what the shell printed and its status.
    const QString pidFile = tmpPath("leftover.pid");
    QByteArray out;
    int code = -1;
    EXPECT_TRUE(CGlobal::execCmdWithExitcode(
        QStringLiteral("echo before; sleep 300 & echo $! > %1; exit 4").arg(CGlobal::shellQuote(pidFile)),
        out, code, QString(), 5000));
    EXPECT_EQ(out, "before");
    EXPECT_EQ(code, 4);
    bool ok = false;
    const pid_t leftover = fwrtest::readFile(pidFile).trimmed().toInt(&ok);
    ASSERT_TRUE(ok);
    ::kill(leftover, SIGKILL);

    // A shell ended by a signal reports the signal's number.
    EXPECT_TRUE(CGlobal::execCmdWithExitcode("kill -9 $$", out, code, QString(), 30000));
    EXPECT_EQ(code, SIGKILL);

    // A pipeline's writer ends by SIGPIPE when its reader has gone, even
    // where this process ignores the signal (as QProcess makes it do).
    const QString writerStatus = tmpPath("writer.status");
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    EXPECT_TRUE(CGlobal::execCmdWithExitcode(
        QStringLiteral("(yes; echo $? > %1) | head -n 1").arg(CGlobal::shellQuote(writerStatus)),
        out, code, QString(), 30000));
    std::signal(SIGPIPE, previous);
    EXPECT_EQ(out, "y");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(fwrtest::readFile(writerStatus).trimmed(), QByteArray::number(128 + SIGPIPE));
}

// A file-size limit holds for the shell and everything it starts: a write
// past it fails (the tool is not killed by SIGXFSZ) and the file stops at
// the limit; files within it and pipes are not touched.
TEST_F(ExecTest, FileSizeLimitStopsWritesOfEveryProcess)
{
    const qint64 limit = 1024 * 1024;
    const QString dir = tmpPath("limited");
    ASSERT_TRUE(QDir().mkpath(dir));
    QByteArray out;
    int code = -1;
    ASSERT_TRUE(CGlobal::execCmdWithExitcode(
        "head -c 3000000 /dev/zero > big; echo \"big=$?\"; sh -c 'head -c 2000000 /dev/zero > "
        "child'; echo \"child=$?\"; head -c 1048576 /dev/zero > fits; echo \"fits=$?\"; "
        "head -c 5000000 /dev/zero | wc -c",
        out, code, dir, 30000, QStringList(), false, limit));
    EXPECT_EQ(out, "big=1\nchild=1\nfits=0\n5000000");
    EXPECT_EQ(code, 0);
    for (const char *name : {"big", "child", "fits"})
        EXPECT_EQ(QFileInfo(dir + "/" + name).size(), limit) << name;
    // Without the option nothing is limited.
    ASSERT_TRUE(CGlobal::execCmdWithExitcode("head -c 3000000 /dev/zero > free", out, code, dir,
                                             30000));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(QFileInfo(dir + "/free").size(), 3000000);
}

// A tool's output written by the runner itself into a file: what it
// printed, appended after what the file held, its exit status, its standard
// error apart. Output past the limit and a write that fails each stop the
// command, told apart by the write's error number, never by a message.
TEST_F(ExecTest, OutputIntoAFileIsCountedAndEveryWriteChecked)
{
    struct Case {
        const char *command;
        qint64 limit;
        QByteArray output;   // in the file after "old\n"
        int exitCode;
        bool tooLarge;
    };
    const std::vector<Case> cases = {
        {"printf 'a\\nb\\n'", 100, "a\nb\n", 0, false},
        {"printf 'no line end'", 100, "no line end", 0, false},
        {"printf ''", 100, "", 0, false},
        {"echo x; echo oops >&2; exit 3", 100, "x\n", 3, false},
        {"head -c 1000 /dev/zero", 1000, QByteArray(1000, '\0'), 0, false},
        // Past the limit nothing more is written, whatever the command's end.
        {"head -c 1001 /dev/zero", 1000, QByteArray(), -1, true},
        {"exec yes", 1 << 20, QByteArray(), -1, true},
    };
    const QString file = tmpPath("dump.out");
    for (const Case &c : cases) {
        ASSERT_TRUE(fwrtest::writeFile(file, "old\n"));
        const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        CGlobal::SFileOutput result;
        QByteArray errors;
        int code = -5;
        EXPECT_TRUE(CGlobal::execCmdIntoFile(c.command, fd, c.limit, result, errors, code,
                                             QString(), 30000))
            << c.command;
        ::close(fd);
        EXPECT_EQ(result.tooLarge, c.tooLarge) << c.command;
        EXPECT_EQ(result.writeError, 0) << c.command;
        EXPECT_EQ(code, c.exitCode) << c.command;
        const QByteArray text = fwrtest::readFile(file);
        EXPECT_LE(text.size() - 4, c.limit) << c.command;
        EXPECT_EQ(result.written, text.size() - 4) << c.command;
        if (!c.tooLarge) {
            EXPECT_EQ(text, "old\n" + c.output) << c.command;
        }
        EXPECT_EQ(errors.contains("oops"), QByteArray(c.command).contains("oops")) << c.command;
        EXPECT_EQ(CGlobal::lastCommandEnd(), CGlobal::eCommandFinished) << c.command;
    }

    // A full device, and a descriptor that takes no writes: the command is
    // stopped with the error number of the write.
    for (const auto &target : {std::make_pair(QStringLiteral("/dev/full"), ENOSPC),
                               std::make_pair(file, EBADF)}) {
        const int fd = ::open(QFile::encodeName(target.first).constData(),
                              target.second == EBADF ? O_RDONLY : O_WRONLY);
        ASSERT_GE(fd, 0);
        CGlobal::SFileOutput result;
        QByteArray errors;
        int code = -5;
        EXPECT_TRUE(CGlobal::execCmdIntoFile("exec yes", fd, qint64(1) << 40, result, errors,
                                             code, QString(), 30000));
        ::close(fd);
        EXPECT_EQ(result.writeError, target.second) << target.first.toStdString();
        EXPECT_FALSE(result.tooLarge);
        EXPECT_EQ(result.written, 0);
        EXPECT_EQ(code, -1);
    }
}

// A command that cannot be started for want of a descriptor, or whose
// working folder is gone, is told as that, with the system's reason: never
// as one that ran past its time.
TEST_F(ExecTest, ACommandThatCannotBeStartedSaysWhatCouldNotBeMade)
{
    QByteArray out;
    int code = -5;
    const QString gone = tmpPath("gone");
    EXPECT_FALSE(CGlobal::execCmdWithExitcode("echo never", out, code, gone, 30000));
    EXPECT_EQ(CGlobal::lastCommandEnd(), CGlobal::eCommandNotStarted);
    EXPECT_EQ(CGlobal::lastCommandStartProblem(),
              QStringLiteral("its working folder %1 is gone: No such file or directory").arg(gone));

    // No descriptor left for the output's pipe.
    bool ran = true;
    bool ranIntoFile = true;
    CGlobal::eCommandEnd end = CGlobal::eCommandFinished;
    QString problem;
    QString intoFileProblem;
    ASSERT_TRUE(fwrtest::withDescriptorsLeft(0, [&] {
        ran = CGlobal::execCmdWithExitcode("echo never", out, code, QString(), 30000);
        end = CGlobal::lastCommandEnd();
        problem = CGlobal::lastCommandStartProblem();
        CGlobal::SFileOutput result;
        QByteArray errors;
        ranIntoFile =
            CGlobal::execCmdIntoFile("echo never", 1, 100, result, errors, code, QString(), 30000);
        intoFileProblem = CGlobal::lastCommandStartProblem();
    }));
    EXPECT_FALSE(ran);
    EXPECT_EQ(end, CGlobal::eCommandNotStarted);
    EXPECT_EQ(problem, QStringLiteral("no pipe could be made for its output: Too many open files"));
    EXPECT_FALSE(ranIntoFile);
    EXPECT_EQ(intoFileProblem, problem);

    // A run that started has no start problem.
    EXPECT_TRUE(CGlobal::execCmdWithExitcode("echo ran", out, code, QString(), 30000));
    EXPECT_EQ(CGlobal::lastCommandStartProblem(), QString());
}

// The streaming runner hands the output over as it comes; a sink that wants
// no more ends the command with everything it started.
TEST_F(ExecTest, StreamingRunnerStopsWhenTheSinkHasEnough)
{
    const QString pidFile = tmpPath("writer.pid");
    QByteArray seen;
    int code = -5;
    bool stopped = false;
    const auto sink = [&seen](const char *data, qint64 size) {
        seen.append(data, int(size));
        return seen.size() < 100000;
    };
    EXPECT_TRUE(CGlobal::execCmdStreaming(
        QStringLiteral("sh -c 'echo $$ > %1; exec yes'").arg(CGlobal::shellQuote(pidFile)), sink,
        code, stopped, QString(), 30000));
    EXPECT_TRUE(stopped);
    EXPECT_EQ(code, -1);
    EXPECT_GE(seen.size(), 100000);
    EXPECT_TRUE(seen.startsWith("y\ny\n"));
    expectWrittenPidGone(pidFile);

    // A command that ends by itself: all its output, its exit status.
    seen.clear();
    EXPECT_TRUE(CGlobal::execCmdStreaming("printf 'a\\nb'; exit 3",
                                          [&seen](const char *data, qint64 size) {
                                              seen.append(data, int(size));
                                              return true;
                                          },
                                          code, stopped, QString(), 30000));
    EXPECT_FALSE(stopped);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(seen, "a\nb");
}

TEST_F(ExecTest, TimeoutRunnerKeepsExitCodeAndErrorOutput)
{
    QByteArray out;
    EXPECT_TRUE(CGlobal::execCommandWithTimeout("echo ' result '; printf 'bad\\n' >&2; exit 5",
                                                out, QString(), 30000));
    EXPECT_EQ(out, "result");
    EXPECT_EQ(CGlobal::g_execCommandReturnCode, 5);
    EXPECT_EQ(CGlobal::g_commandErrorOutput, "bad\n");

    // Time-out into the main log ends with a full stop, into a named log not.
    EXPECT_FALSE(CGlobal::execCommandWithTimeout("sleep 300", out, QString(), 300));
    EXPECT_EQ(out, "result");
    EXPECT_TRUE(log().contains("[ERROR]"));
    EXPECT_TRUE(log().contains("Timeout occured while executing command sleep 300."));

    const QString other = m_log.addLog("other.log", "Other");
    ASSERT_FALSE(other.isEmpty());
    EXPECT_FALSE(CGlobal::execCommandWithTimeout("sleep 301", out, QString(), 300, other));
    const QString otherLog = log("other.log");
    EXPECT_TRUE(otherLog.contains("Timeout occured while executing command sleep 301"));
    EXPECT_FALSE(otherLog.contains("sleep 301."));
    EXPECT_FALSE(log().contains("executing command sleep 301"));
}

TEST_F(ExecTest, ShellQuoteKeepsEveryCharacterLiteral)
{
    const QString values[] = {
        "plain", "a b", "$HOME", "`touch pwned`", "x; touch pwned", "it's", "'", "''\\'",
        "$(touch pwned)", "a\"b", "*", "-n", "--", "line\nbreak", "tab\there", "\\", "",
    };
    for (const QString &value : values) {
        QByteArray out;
        int code = -1;
        ASSERT_TRUE(CGlobal::execCmdWithExitcode(
            "printf '[%s]' " + CGlobal::shellQuote(value), out, code, m_log.dir()));
        EXPECT_EQ(code, 0) << qPrintable(value);
        EXPECT_EQ(QString::fromUtf8(out), "[" + value + "]") << qPrintable(value);
    }
    EXPECT_FALSE(QFile::exists(tmpPath("pwned")));
    EXPECT_EQ(CGlobal::shellQuote("it's"), QString("'it'\\''s'"));
    EXPECT_EQ(CGlobal::shellQuote(""), QString("''"));
}

TEST_F(ExecTest, CredentialMasking)
{
    // A log copy is masked wherever a word could carry credentials: after
    // "scheme://", a user name without "/", then ":" and later in the same
    // shell word an "@". Everything up to the word's last "@" goes, so no
    // part of a password with a raw "@", "/", "?" or "#" is left; a "/"
    // before the first ":" starts a path, where ":" and "@" are plain.
    struct Case {
        const char *command;
        const char *logged;
    };
    const Case cases[] = {
        {"wget https://user:secret@host/path/x.xml", "wget https://<********>host/path/x.xml"},
        {"wget  http://host/a:b/x", "wget  http://host/a:b/x"},
        {"wget http://u:se@cr@et@host/x", "wget http://<********>host/x"},
        {"wget http://host/a:b@c/x", "wget http://host/a:b@c/x"},
        {"wget 'http://h/x?next=https://u:secret@h2/y'",
         "wget 'http://h/x?next=https://<********>h2/y'"},
        {"wget -P '/tmp/d' 'https://u:secret@h/x'", "wget -P '/tmp/d' 'https://<********>h/x'"},
        {"curl ftp://u:secret@h/f -o x", "curl ftp://<********>h/f -o x"},
        {"tool --url=sftp://u:secret@h", "tool --url=sftp://<********>h"},
        {"http://u:secret@h https://a:secret@b", "http://<********>h https://<********>b"},
        {"no url here", "no url here"},
        // Raw "?", "#" and "/" in the password.
        {"wget https://joe:pa?ss@host/x.xml", "wget https://<********>host/x.xml"},
        {"wget https://joe:p/a#s?s@host/x.xml", "wget https://<********>host/x.xml"},
        // "secret@host/a" could be the password (and "b" the host).
        {"wget http://u:secret@host/a@b", "wget http://<********>b"},
        {"wget 'https://a:b@h/x?next=https://u:secret@h2/y'", "wget 'https://<********>h2/y'"},
        // A quoted blank is part of the word; an unquoted one, a tab or a
        // line end ends it.
        {"wget 'https://joe:top secret@h/f' -O \"x y@z\"",
         "wget 'https://<********>h/f' -O \"x y@z\""},
        {"wget \"https://joe:top secret@h/f\"", "wget \"https://<********>h/f\""},
        {"printf 'it'\\''s x' http://u:p@h\techo\na@b",
         "printf 'it'\\''s x' http://<********>h\techo\na@b"},
        // In doubt: a port and an "@" in the path.
        {"wget http://host:8080/p@q", "wget http://<********>q"},
        {"wget http://user@host/x", "wget http://user@host/x"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CGlobal::maskCommandCredentials(c.command), QString(c.logged)) << c.command;

    EXPECT_TRUE(CGlobal::hasUrlCredentials("https://u:p@h"));
    EXPECT_TRUE(CGlobal::hasUrlCredentials("x 'ftp://u:p@h'"));
    EXPECT_FALSE(CGlobal::hasUrlCredentials("https://h:8080/x"));
    EXPECT_FALSE(CGlobal::hasUrlCredentials("user:pw@host"));

    // What reaches wget: user information comes from the authority alone, up
    // to its last "@". The mask covers at least that much, and more where
    // the text could be credentials.
    struct UrlCase {
        const char *url;
        bool credentials;
        const char *extracted;
        const char *left;     // the URL after the credentials are taken off
        const char *masked;   // maskUrlCredentials of the whole URL
    };
    const UrlCase urls[] = {
        {"https://user:pw@host/dir", true, "user:pw", "https://host/dir", "https://<********>host/dir"},
        {"https://host/dir", false, "", "https://host/dir", "https://host/dir"},
        {"http://host/a:b@c", false, "", "http://host/a:b@c", "http://host/a:b@c"},
        {"http://host/x?u=a:b@c", false, "", "http://host/x?u=a:b@c", "http://host/x?u=a:b@c"},
        {"http://host/x#a:b@c", false, "", "http://host/x#a:b@c", "http://host/x#a:b@c"},
        {"http://host:8080/p@q", false, "", "http://host:8080/p@q", "http://<********>q"},
        {"http://user@host/x", false, "", "http://user@host/x", "http://user@host/x"},
        {"http://u:p@host/a@b/c", true, "u:p", "http://host/a@b/c", "http://<********>b/c"},
        {"http://u:p@ss@host:81/x", true, "u:p@ss", "http://host:81/x", "http://<********>host:81/x"},
        {"http://u:p%40ss@host", true, "u:p%40ss", "http://host", "http://<********>host"},
        {"ftp://u:p@host?q=1", true, "u:p", "ftp://host?q=1", "ftp://<********>host?q=1"},
        {"'https://u:p@host/x'", true, "u:p", "'https://host/x'", "'https://<********>host/x'"},
        {"user:pw@host", false, "", "user:pw@host", "user:pw@host"},
        {"http://u:p@ss@[::1]:8080/f.xml", true, "u:p@ss", "http://[::1]:8080/f.xml",
         "http://<********>[::1]:8080/f.xml"},
        {"http://u@x:p@host/f", true, "u@x:p", "http://host/f", "http://<********>host/f"},
        {"https://joe:pa?ss@host/x.xml", false, "", "https://joe:pa?ss@host/x.xml",
         "https://<********>host/x.xml"},
        // A blank inside one URL does not end it.
        {"https://joe:top secret@host/x", true, "joe:top secret", "https://host/x",
         "https://<********>host/x"},
    };
    for (const UrlCase &c : urls) {
        EXPECT_EQ(CGlobal::hasUrlCredentials(c.url), c.credentials) << c.url;
        QString url = c.url;
        EXPECT_EQ(CGlobal::extractUrlCredentials(url), QString(c.extracted)) << c.url;
        EXPECT_EQ(url, QString(c.left)) << c.url;
        url = c.url;
        EXPECT_EQ(CGlobal::maskUrlCredentials(url), QString(c.masked)) << c.url;
        EXPECT_EQ(url, QString(c.masked)) << c.url;
    }
}

TEST_F(ExecTest, EveryRunnerMasksCredentialsInItsLog)
{
    const QString url = CGlobal::shellQuote("https://user:topsecret@example.invalid/x");
    QByteArray out;
    int code = -1;
    // The shell gets the URL in clear.
    ASSERT_TRUE(CGlobal::execCmdWithExitcode("echo " + url, out, code, QString(), 30000,
                                             QStringList(), false));
    EXPECT_EQ(out, "https://user:topsecret@example.invalid/x");
    EXPECT_FALSE(CGlobal::execCmdWithExitcode("sleep 300; echo " + url, out, code, QString(),
                                              300, QStringList(), true));
    EXPECT_TRUE(CGlobal::execCommandWithTimeout("true " + url, out));
    EXPECT_FALSE(CGlobal::execCommandWithTimeout("sleep 300; true " + url, out, QString(), 300));
    EXPECT_TRUE(CGlobal::execSystemCommand("true " + url));
    QStringList lines;
    EXPECT_EQ(CGlobal::ExecuteCommand("true", QStringList() << "https://user:topsecret@h/x", lines),
              -1);

    const QString text = log();
    EXPECT_FALSE(text.contains("topsecret")) << qPrintable(text);
    EXPECT_GE(text.count("<********>"), 6);
}

TEST_F(ExecTest, ExecuteCommandRunsWithoutShell)
{
    QStringList lines{"kept"};
    EXPECT_EQ(CGlobal::ExecuteCommand("printf", QStringList() << "a\n\n  b \n$HOME;x\nlast", lines), 0);
    EXPECT_EQ(lines, QStringList({"kept", "a", "b", "$HOME;x", "last"}));

    QStringList blank;
    EXPECT_EQ(CGlobal::ExecuteCommand("printf", QStringList() << "\n  \n\n", blank), -1);
    EXPECT_TRUE(blank.isEmpty());
    QString text = log();
    EXPECT_TRUE(text.contains("WARNING: ExecuteCommand does not produce any results Cmd: printf"));

    EXPECT_EQ(CGlobal::ExecuteCommand("", QStringList(), blank), -1);
    EXPECT_EQ(CGlobal::ExecuteCommand("/nonexistent/program", QStringList(), blank), -1);
    QStringList envLines;
    EXPECT_EQ(CGlobal::ExecuteCommand("env", QStringList(), envLines, QStringList() << "ONLY,1"),
              0);
    EXPECT_EQ(envLines, QStringList({"ONLY=1"}));

    text = log();
    EXPECT_TRUE(text.contains("Binary parameter is empty."));
    EXPECT_TRUE(text.contains("Execution of OS process Failed."));
    EXPECT_EQ(text.count("Execution of Command Completed"), 5);
}

TEST_F(ExecTest, SystemRunners)
{
    EXPECT_TRUE(CGlobal::execSystemCommand("true"));
    EXPECT_FALSE(CGlobal::execSystemCommand("exit 1"));
    EXPECT_FALSE(log().contains("[WARN]"));

    // The output file name reaches the shell literally.
    const QString target = tmpPath("out $(touch pwned); 'q'.txt");
    EXPECT_EQ(CGlobal::execCommandToFile("printf 'line1\\nline2'", target, true),
              QByteArray("line1\nline2"));
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_FALSE(QFile::exists(tmpPath("pwned")));

    ASSERT_TRUE(fwrtest::writeFile(target, "old content that is longer"));
    EXPECT_EQ(CGlobal::execCommandToFile("printf new", target, false), QByteArray("new"));
    EXPECT_TRUE(QFile::exists(target));

    const QString missingDir = tmpPath("no/such/dir/f");
    EXPECT_EQ(CGlobal::execCommandToFile("printf x 2>/dev/null", missingDir, true), QByteArray());
    EXPECT_TRUE(log().contains("Could not open the file : " + missingDir));

    CGlobal::waitMsecs(0);
    CGlobal::waitMsecs(5);
}

TEST_F(ExecTest, CommandToFileNeverWritesThroughALink)
{
    // A link planted at the output path: a dangling one must not create its
    // target, a live one must not have its target overwritten.
    const QString victim = tmpPath("victim.txt");
    ASSERT_TRUE(fwrtest::writeFile(victim, "precious"));
    for (bool removeFile : {true, false}) {
        SCOPED_TRACE(removeFile ? "remove" : "keep");
        const QString dangling = tmpPath(QStringLiteral("dangling%1").arg(removeFile));
        const QString created = tmpPath(QStringLiteral("created%1").arg(removeFile));
        ASSERT_TRUE(QFile::link(created, dangling));
        EXPECT_EQ(CGlobal::execCommandToFile("printf evil", dangling, removeFile), QByteArray());
        EXPECT_FALSE(QFileInfo::exists(created));

        const QString live = tmpPath(QStringLiteral("live%1").arg(removeFile));
        ASSERT_TRUE(QFile::link(victim, live));
        CGlobal::execCommandToFile("printf evil", live, removeFile);
        EXPECT_EQ(fwrtest::readFile(victim), QByteArray("precious"));
    }
    EXPECT_TRUE(log().contains("Could not open the file : " + tmpPath("dangling0")));
    // Output to /dev/null still runs the command.
    const QString touched = tmpPath("touched");
    EXPECT_EQ(CGlobal::execCommandToFile("touch " + CGlobal::shellQuote(touched), "/dev/null", true),
              QByteArray());
    EXPECT_TRUE(QFileInfo::exists(touched));
}

// Every runner that keeps a command's output keeps at most the bound: a
// command printing more is stopped with everything it started, and the
// runner fails with an ERROR naming the (masked) command and the bound.
TEST_F(ExecTest, OutputPastTheBoundStopsTheCommand)
{
    const QString bound = QString::number(CGlobal::kCommandOutputLimit);
    const QString pidFile = tmpPath("yes.pid");
    const QString url = CGlobal::shellQuote("https://user:topsecret@example.invalid/x");
    QByteArray out = "untouched";
    int code = -5;
    EXPECT_FALSE(CGlobal::execCmdWithExitcode(
        QStringLiteral("sh -c 'echo $$ > %1; exec yes' ").arg(CGlobal::shellQuote(pidFile)) + url,
        out, code, QString(), 60000));
    EXPECT_EQ(out, "untouched");
    // Its caller can tell it from a time-out, on this thread only.
    EXPECT_EQ(CGlobal::lastCommandEnd(), CGlobal::eCommandOutputTooLarge);
    EXPECT_FALSE(CGlobal::lastCommandTimedOut());
    CGlobal::eCommandEnd elsewhere = CGlobal::eCommandOutputTooLarge;
    std::thread([&elsewhere] { elsewhere = CGlobal::lastCommandEnd(); }).join();
    EXPECT_EQ(elsewhere, CGlobal::eCommandFinished);
    expectWrittenPidGone(pidFile);
    EXPECT_TRUE(log().contains(QStringLiteral("[ERROR]")));
    EXPECT_FALSE(log().contains(QStringLiteral("Warning: Failed to exec")));
    EXPECT_TRUE(log().contains(QStringLiteral("exec yes' 'https://<********>example.invalid/x'] was "
                                              "stopped: its output passed the limit of %1 bytes.")
                                   .arg(bound)))
        << qPrintable(log());
    EXPECT_FALSE(log().contains(QStringLiteral("topsecret")));

    // Exactly the bound is kept.
    ASSERT_TRUE(CGlobal::execCmdWithExitcode(
        QStringLiteral("head -c %1 /dev/zero | tr '\\0' x").arg(bound), out, code, QString(), 60000));
    EXPECT_EQ(out.size(), CGlobal::kCommandOutputLimit);
    out.clear();

    EXPECT_EQ(CGlobal::lastCommandEnd(), CGlobal::eCommandFinished);

    // Standard error counts where a runner keeps it.
    EXPECT_FALSE(CGlobal::execCommandWithTimeout("yes >&2", out, QString(), 60000));
    EXPECT_EQ(CGlobal::lastCommandEnd(), CGlobal::eCommandOutputTooLarge);
    EXPECT_FALSE(log().contains(QStringLiteral("Timeout occured")));
    QStringList lines;
    EXPECT_EQ(CGlobal::ExecuteCommand("yes", QStringList() << "ab", lines), -1);
    EXPECT_TRUE(lines.isEmpty());
    QByteArray standardOutput;
    QByteArray standardError;
    int status = -5;
    EXPECT_EQ(CGlobal::ExecuteCommandWithStatus("sh", QStringList() << "-c" << "yes >&2; exit 3",
                                                60000, standardOutput, standardError, status),
              CGlobal::eProgramOutputTooLarge);
    EXPECT_TRUE(standardError.isEmpty());
    EXPECT_EQ(status, -1);
    const QString file = tmpPath("bounded.out");
    EXPECT_EQ(CGlobal::execCommandToFile("yes", file, true), QByteArray());
    EXPECT_FALSE(QFile::exists(file));
    for (const char *command : {"yes >&2", "yes ab", "sh -c yes >&2; exit 3", "yes"})
        EXPECT_TRUE(log().contains(QStringLiteral("Command [%1] was stopped: its output passed the "
                                                  "limit of %2 bytes.")
                                       .arg(QLatin1String(command), bound)))
            << command;
}

// A memory limit holds for the shell and every process it starts; an
// allocation past it fails and the tool says so. Without the option nothing
// is limited.
TEST_F(ExecTest, MemoryLimitHoldsForEveryProcessOfTheCommand)
{
    const qint64 limit = 64 * 1024 * 1024;
    const QString dd = QStringLiteral("dd if=/dev/zero of=/dev/null bs=256M count=1 2>&1");
    QByteArray out;
    int code = -1;
    ASSERT_TRUE(CGlobal::execCmdWithExitcode(
        dd + QStringLiteral("; echo dd=$?; sh -c '") + dd + QStringLiteral("; echo child=$?'"), out,
        code, QString(), 60000, QStringList(), false, 0, limit));
    EXPECT_TRUE(out.contains("memory exhausted")) << out.constData();
    EXPECT_TRUE(out.contains("dd=1") && out.contains("child=1")) << out.constData();
    ASSERT_TRUE(CGlobal::execCmdWithExitcode(dd + QStringLiteral("; echo dd=$?"), out, code,
                                             QString(), 60000));
    EXPECT_TRUE(out.endsWith("dd=0")) << out.constData();

    int streamedCode = -1;
    bool stopped = true;
    EXPECT_TRUE(CGlobal::execCmdStreaming(dd, [](const char *, qint64) { return true; },
                                          streamedCode, stopped, QString(), 60000, 0, limit));
    EXPECT_EQ(streamedCode, 1);
    EXPECT_FALSE(stopped);

    // A program run without a shell: limited the same way, still refused
    // as not started when it is missing.
    const QStringList args{"if=/dev/zero", "of=/dev/null", "bs=256M", "count=1"};
    QByteArray standardOutput;
    QByteArray standardError;
    int status = -5;
    ASSERT_EQ(CGlobal::ExecuteCommandWithStatus("dd", args, 60000, standardOutput, standardError,
                                                status, QString(), limit),
              CGlobal::eProgramFinished);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(standardError.contains("memory exhausted")) << standardError.constData();
    ASSERT_EQ(CGlobal::ExecuteCommandWithStatus("dd", args, 60000, standardOutput, standardError,
                                                status),
              CGlobal::eProgramFinished);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(CGlobal::ExecuteCommandWithStatus("/no/such/tool", args, 60000, standardOutput,
                                                standardError, status, QString(), limit),
              CGlobal::eProgramNotStarted);
}

// The soft and hard address-space and file-size limits a command's
// processes ran under, as /proc/self/limits gives them: "<as soft> <as hard>
// <fsize soft> <fsize hard>", each in bytes or "unlimited".
QByteArray limitsOf(const QByteArray &procLimits)
{
    QByteArray as, fsize;
    for (const QByteArray &line : procLimits.split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() < 5)
            continue;
        if (line.startsWith("Max address space"))
            as = words.at(3) + ' ' + words.at(4);
        else if (line.startsWith("Max file size"))
            fsize = words.at(3) + ' ' + words.at(4);
    }
    return as + ' ' + fsize;
}

// Runs the runners in a child of this process that first sets its own
// limits (as a worker started under prlimit or a hardened unit has them),
// and gives back what each runner's command saw, one line each: the shell
// runner ("<exit code>: <limits>"), the streaming runner and the program
// runner (memory only). A limit this process cannot set skips the test.
QByteArray limitsSeenUnder(const rlimit &as, const rlimit &fsize, qint64 maxFileBytes,
                           qint64 maxMemoryBytes)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // The logger's thread is not in this child.
        CGlobal::gp_logger = nullptr;
        QByteArray result;
        if (::setrlimit(RLIMIT_AS, &as) != 0 || ::setrlimit(RLIMIT_FSIZE, &fsize) != 0) {
            result = "cannot set";
        } else {
            const QString query = QStringLiteral("cat /proc/self/limits");
            QByteArray out;
            int code = -1;
            const bool finished = CGlobal::execCmdWithExitcode(
                query, out, code, QString(), 30000, QStringList(), false, maxFileBytes,
                maxMemoryBytes);
            result += finished ? QByteArray::number(code) + ": " + limitsOf(out) : "not finished";
            QByteArray streamed;
            bool stopped = false;
            const bool streamFinished = CGlobal::execCmdStreaming(
                query,
                [&streamed](const char *data, qint64 size) {
                    streamed.append(data, int(size));
                    return true;
                },
                code, stopped, QString(), 30000, maxFileBytes, maxMemoryBytes);
            result += '\n';
            result += streamFinished ? QByteArray::number(code) + ": " + limitsOf(streamed)
                                     : "not finished";
            QByteArray standardError;
            int status = -1;
            const int run = CGlobal::ExecuteCommandWithStatus(
                "cat", QStringList() << "/proc/self/limits", 30000, out, standardError, status,
                QString(), maxMemoryBytes);
            result += '\n';
            result += run == CGlobal::eProgramFinished ? QByteArray::number(status) + ": "
                                                             + limitsOf(out)
                                                       : "not finished";
        }
        const ssize_t written = ::write(fds[1], result.constData(), size_t(result.size()));
        ::_exit(written == result.size() ? 0 : 1);
    }
    ::close(fds[1]);
    QByteArray result;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            result.append(buffer, int(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(fds[0]);
    int status = 0;
    while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return result;
}

// The bounds of a command only ever lower its limits: its soft limit is the
// smaller of the one inherited and the bound, its hard limit stays as
// inherited. A hard limit below the bound (a worker started under prlimit)
// is no failure: the command runs under it. The child's own address space
// (large in a sanitizer build) is left room above what it already maps.
TEST_F(ExecTest, LimitsAreOnlyEverLowered)
{
    const qint64 mib = 1024 * 1024;
    qint64 mapped = 0;
    for (const QByteArray &line : fwrtest::readFile("/proc/self/status").split('\n')) {
        if (line.startsWith("VmSize:"))
            mapped = line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    ASSERT_GT(mapped, 0);
    const qint64 low = (mapped / mib + 512) * mib;   // room for the child's own use
    const qint64 high = low + 512 * mib;
    const qint64 fileLow = 16 * mib;
    const qint64 fileHigh = 64 * mib;
    rlimit ownAs{}, ownFsize{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &ownAs), 0);
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &ownFsize), 0);
    const auto limit = [](qint64 soft, qint64 hard) {
        return rlimit{soft < 0 ? RLIM_INFINITY : rlim_t(soft), hard < 0 ? RLIM_INFINITY : rlim_t(hard)};
    };
    const auto text = [](qint64 value) {
        return value < 0 ? QByteArray("unlimited") : QByteArray::number(value);
    };
    struct Case {
        const char *what;
        qint64 asSoft, asHard, fileSoft, fileHard;   // inherited; -1: unlimited
        qint64 memoryBound, fileBound;
        qint64 wantAsSoft, wantFileSoft;            // the hard limits stay as inherited
    };
    const Case cases[] = {
        {"hard limits below the bounds", low, low, fileLow, fileLow, high, 32 * mib, low, fileLow},
        {"soft limits below the bounds, hard above", low, high, fileLow, fileHigh, low + 256 * mib,
         32 * mib, low, fileLow},
        {"limits above the bounds", high, high, fileHigh, fileHigh, low, 32 * mib, low, 32 * mib},
        {"soft limits above the bounds, hard unlimited", high, -1, fileHigh, -1, low, 32 * mib, low,
         32 * mib},
        {"no limits", -1, -1, -1, -1, low, 32 * mib, low, 32 * mib},
    };
    int run = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if ((c.asHard < 0 && ownAs.rlim_max != RLIM_INFINITY)
            || (c.fileHard < 0 && ownFsize.rlim_max != RLIM_INFINITY)
            || (ownAs.rlim_max != RLIM_INFINITY && rlim_t(high) > ownAs.rlim_max)
            || (ownFsize.rlim_max != RLIM_INFINITY && rlim_t(fileHigh) > ownFsize.rlim_max))
            continue;   // this process may not give its child these limits
        ++run;
        const QByteArray seen = limitsSeenUnder(limit(c.asSoft, c.asHard),
                                                limit(c.fileSoft, c.fileHard), c.fileBound,
                                                c.memoryBound);
        const QByteArray as = text(c.wantAsSoft) + ' ' + text(c.asHard);
        const QByteArray both = "0: " + as + ' ' + text(c.wantFileSoft) + ' ' + text(c.fileHard);
        // The program runner takes the memory bound only.
        const QByteArray memoryOnly = "0: " + as + ' ' + text(c.fileSoft) + ' ' + text(c.fileHard);
        EXPECT_EQ(seen.toStdString(), (both + '\n' + both + '\n' + memoryOnly).toStdString());
    }
    if (run == 0)
        GTEST_SKIP() << "this process's hard limits leave no case to run";
}

// This process as the reaper of what its commands leave: a command stopped
// early or at its limit leaves no zombie, and what a command leaves running
// is reaped once it has ended, at the next command. Exit statuses that other
// waiters expect are not taken: a QProcess run meanwhile keeps its own.
TEST_F(ExecTest, CommandsLeaveNoZombieBehind)
{
    ASSERT_TRUE(CGlobal::becomeChildReaper());
    const QList<pid_t> before = zombieChildren();

    // The shell does not exec the writer: when the reader has enough, the
    // writer and the shell are killed, and the writer comes to this process.
    for (int i = 0; i < 5; ++i) {
        int code = -5;
        bool stopped = false;
        qint64 seen = 0;
        EXPECT_TRUE(CGlobal::execCmdStreaming(
            "trap '' TERM; yes | cat; true",
            [&seen](const char *, qint64 size) { return (seen += size) < 100000; }, code, stopped,
            QString(), 30000));
        EXPECT_TRUE(stopped);
    }
    QByteArray out;
    int code = -5;
    EXPECT_FALSE(CGlobal::execCmdWithExitcode("sleep 300 & sleep 301; true", out, code, QString(), 300));
    EXPECT_EQ(zombieChildren(), before);

    // Left running by a command that ended: reaped after it has ended.
    const QString pidFile = tmpPath("left.pid");
    ASSERT_TRUE(CGlobal::execCmdWithExitcode(
        QStringLiteral("sleep 300 & echo $! > %1").arg(CGlobal::shellQuote(pidFile)),
        out, code, QString(), 30000));
    bool ok = false;
    const pid_t left = fwrtest::readFile(pidFile).trimmed().toInt(&ok);
    ASSERT_TRUE(ok);
    QProcess process;
    process.start("sh", QStringList() << "-c" << "exit 7");
    ASSERT_TRUE(process.waitForStarted(10000));
    ::kill(left, SIGKILL);
    for (int i = 0; i < 400 && !zombieChildren().contains(left); ++i)
        QThread::msleep(25);
    ASSERT_TRUE(CGlobal::execCmdWithExitcode("true", out, code, QString(), 30000));
    EXPECT_FALSE(zombieChildren().contains(left));
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 7);
    EXPECT_EQ(zombieChildren(), before);
}
