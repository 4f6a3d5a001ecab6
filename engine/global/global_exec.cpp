// Running external commands: shell runners with a time limit, the direct
// program runner, system() runners, and the masking of credentials in the
// command lines that reach the logs.
#include "engine/global/global.h"

#include "engine/logger/logger.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTimer>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char **environ;

int CGlobal::g_execCommandReturnCode = -1;
QString CGlobal::g_commandErrorOutput;

namespace {

const char *const kCredentialMask = "<********>";

// A process that starts in a process group of its own, so that a command that
// overruns its limit can be ended together with everything it started.
class CGroupProcess : public QProcess
{
public:
    CGroupProcess() = default;
    ~CGroupProcess() override { killGroup(); }

    // Kills the whole group and waits for the direct child.
    void killGroup()
    {
        if (state() == QProcess::NotRunning)
            return;
        const qint64 pid = processId();
        if (pid > 0)
            ::kill(-static_cast<pid_t>(pid), SIGKILL);
        else
            kill();
        waitForFinished(-1);
    }

protected:
    void setupChildProcess() override { ::setpgid(0, 0); }
};

// Builds the child's environment from "NAME,VALUE" entries. Name: the text
// before the first comma; value: the text between the first and the second
// comma; both trimmed.
QProcessEnvironment buildEnvironment(const QStringList &env)
{
    QProcessEnvironment result;
    for (const QString &entry : env) {
        const QString name = entry.section(QLatin1Char(','), 0, 0).trimmed();
        const QString value = entry.section(QLatin1Char(','), 1, 1).trimmed();
        if (!name.isEmpty())
            result.insert(name, value);
    }
    return result;
}

// Text up to the first NUL byte, decoded as UTF-8.
QString utf8UpToNul(const QByteArray &bytes)
{
    const int nul = bytes.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
}

const QRegularExpression &schemeExpression()
{
    static const QRegularExpression re(QStringLiteral("[A-Za-z][A-Za-z0-9+.\\-]*://"));
    return re;
}

// The user information of the first URL in text, as it is taken off for
// wget: the text between "<scheme>://" and the last "@" of the authority,
// which ends at the first "/", "?" or "#". An "@" or ":" in the path, query
// or fragment is no part of it; a password may hold a raw "@". begin is -1
// when there is no URL; at is -1 when its authority has no "@".
struct SUserInfoSpan
{
    int begin = -1;   // just after "://"
    int at = -1;      // the "@" that ends the user information
    bool hasPassword(const QString &text) const
    {
        return at >= 0 && text.midRef(begin, at - begin).contains(QLatin1Char(':'));
    }
};

SUserInfoSpan userInfoSpan(const QString &text)
{
    SUserInfoSpan span;
    const QRegularExpressionMatch scheme = schemeExpression().match(text);
    if (!scheme.hasMatch())
        return span;
    span.begin = scheme.capturedEnd();
    int end = span.begin;
    while (end < text.size() && text.at(end) != QLatin1Char('/') && text.at(end) != QLatin1Char('?')
           && text.at(end) != QLatin1Char('#'))
        ++end;
    for (int i = end - 1; i >= span.begin; --i) {
        if (text.at(i) == QLatin1Char('@')) {
            span.at = i;
            break;
        }
    }
    return span;
}

// What became of a shell line run by runShell.
struct SShellRun
{
    bool finished = false;   // started and ended (or was stopped) within the limit
    bool stopped = false;    // ended early because the output's reader said so
    int exitCode = 0;        // exit status, or the number of the signal that ended it
};

// Takes a piece of a command's standard output; false: no more is wanted.
using OutputSink = std::function<bool(const char *, qint64)>;

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// What readAvailable found.
enum class EReadState { More, Ended, Refused };

// Reads what the descriptor has now and hands it to `sink` (null: dropped).
// Ended at end of file or on an error; Refused when the sink wants no more.
// At most 4 MiB a call, so that a writer faster than its reader does not keep
// the caller from its time limit.
EReadState readAvailable(int fd, const OutputSink *sink)
{
    char buffer[65536];
    for (int reads = 0; reads < 64; ++reads) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            if (sink && !(*sink)(buffer, qint64(n)))
                return EReadState::Refused;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? EReadState::More
                                                                  : EReadState::Ended;
    }
    return EReadState::More;
}

// The command line with a limit on the size of the files its processes
// write. The shell sets it (POSIX counts it in blocks of 512 bytes) for
// itself and everything it starts; SIGXFSZ is ignored, so that a write past
// the limit fails with EFBIG and the tool reports it, instead of the tool
// being killed with a core dump.
QString withFileSizeLimit(const QString &command, qint64 maxFileBytes)
{
    if (maxFileBytes <= 0)
        return command;
    const qint64 blocks = (maxFileBytes + 511) / 512;
    return QStringLiteral("ulimit -f %1 || exit 125\ntrap '' XFSZ\n").arg(blocks) + command;
}

// Runs `sh -c command` in a process group of its own with standard input on
// /dev/null and hands its standard output to `sink`; when the sink wants no
// more, the group is killed at once. The child is started with
// posix_spawn (no copy of this process's memory map, which a fork of a large
// worker pays for every command). env: "NAME,VALUE" entries that replace the
// environment (empty: inherited). A run that overruns timeoutMs (negative:
// no limit) is killed with everything it started. As with a process runner
// that waits for its child: the run ends when the shell has ended, what its
// leftovers still write is not waited for.
SShellRun runShell(const QString &command, const QString &workingDir, int timeoutMs,
                   const QStringList &env, const OutputSink &sink)
{
    SShellRun run;
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        return run;
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        closeFd(outPipe[0]);
        closeFd(outPipe[1]);
        return run;
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    const QByteArray dir = QFile::encodeName(workingDir);
    if (!workingDir.isEmpty())
        ::posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
    // A group of its own (so that a kill reaches everything it started), no
    // blocked signals, and SIGPIPE at its default should this process ignore
    // it (a pipeline's writer ends when its reader has gone).
    sigset_t none;
    sigset_t pipeSignal;
    sigemptyset(&none);
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &pipeSignal);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK
                                                | POSIX_SPAWN_SETSIGDEF);

    QList<QByteArray> envTexts;
    std::vector<char *> envp;
    if (!env.isEmpty()) {
        for (const QString &entry : buildEnvironment(env).toStringList())
            envTexts.append(entry.toLocal8Bit());
        for (QByteArray &text : envTexts)
            envp.push_back(text.data());
        envp.push_back(nullptr);
    }
    QByteArray line = command.toUtf8();
    char shell[] = "sh";
    char dashC[] = "-c";
    char *argv[] = {shell, dashC, line.data(), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, "sh", &actions, &attributes, argv,
                                       env.isEmpty() ? environ : envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    closeFd(outPipe[1]);
    closeFd(errPipe[1]);
    if (spawned != 0) {
        closeFd(outPipe[0]);
        closeFd(errPipe[0]);
        return run;
    }
    ::fcntl(outPipe[0], F_SETFL, ::fcntl(outPipe[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(errPipe[0], F_SETFL, ::fcntl(errPipe[0], F_GETFL) | O_NONBLOCK);

    // The shell's end wakes the wait through a process descriptor where the
    // kernel has them; elsewhere it is looked for between short waits.
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    bool ended = false;
    bool refused = false;
    for (;;) {
        // The run ends with the shell, even when a process it left behind
        // still holds the pipes open.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            ended = true;
            break;
        }
        if (done < 0 && errno != EINTR)
            break;
        int wait = pidFd >= 0 ? -1 : (outPipe[0] < 0 && errPipe[0] < 0 ? 1 : 50);
        if (timeoutMs >= 0) {
            const qint64 left = timeoutMs - clock.elapsed();
            if (left <= 0)
                break;
            wait = wait < 0 ? int(qMin<qint64>(left, INT_MAX)) : int(qMin<qint64>(wait, left));
        }
        pollfd fds[3];
        nfds_t count = 0;
        for (int fd : {outPipe[0], errPipe[0], pidFd}) {
            if (fd >= 0)
                fds[count++] = pollfd{fd, POLLIN, 0};
        }
        if (::poll(fds, count, wait) < 0 && errno != EINTR)
            break;
        if (outPipe[0] >= 0) {
            const EReadState state = readAvailable(outPipe[0], &sink);
            if (state == EReadState::Refused) {
                refused = true;
                break;
            }
            if (state == EReadState::Ended)
                closeFd(outPipe[0]);
        }
        if (errPipe[0] >= 0 && readAvailable(errPipe[0], nullptr) == EReadState::Ended)
            closeFd(errPipe[0]);
    }
    if (pidFd >= 0)
        ::close(pidFd);

    if (ended) {
        // What is already in the pipes belongs to the run.
        if (outPipe[0] >= 0 && readAvailable(outPipe[0], &sink) == EReadState::Refused)
            run.stopped = true;
        run.finished = true;
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status)
                                         : (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    } else if (refused) {
        // The reader has what it wanted: the rest of the work is not needed.
        ::kill(-pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        run.finished = true;
        run.stopped = true;
        run.exitCode = -1;
    } else {
        ::kill(-pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    closeFd(outPipe[0]);
    closeFd(errPipe[0]);
    return run;
}

} // namespace

QString CGlobal::shellQuote(const QString &value)
{
    QString quoted = value;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

bool CGlobal::hasUrlCredentials(const QString &url)
{
    return userInfoSpan(url).hasPassword(url);
}

// A text could carry credentials wherever a "scheme://" is followed by a
// user name without "/", a ":" and, anywhere later in the text, an "@". A
// password may hold a raw "@", "/", "?" or "#", so the mask runs up to the
// last "@" of the text: no part of a password is left, whichever "@" was
// meant to end it. A "/" before the first ":" starts the path, where ":" and
// "@" are plain characters ("http://host/a:b@c" stays as it is). This covers
// at least the user information that extractUrlCredentials takes off.
QString CGlobal::maskUrlCredentials(QString &url)
{
    const int lastAt = url.lastIndexOf(QLatin1Char('@'));
    int from = 0;
    while (from < lastAt) {
        const QRegularExpressionMatch scheme = schemeExpression().match(url, from);
        if (!scheme.hasMatch() || scheme.capturedEnd() > lastAt)
            return url;
        const int begin = scheme.capturedEnd();
        int end = begin;
        while (end < lastAt && url.at(end) != QLatin1Char(':') && url.at(end) != QLatin1Char('/'))
            ++end;
        if (end < lastAt && url.at(end) == QLatin1Char(':')) {
            // Whatever stands before the scheme (a quote, "--url=", another
            // URL whose path holds this one) stays.
            url = url.left(begin) + QLatin1String(kCredentialMask) + url.midRef(lastAt + 1);
            FWR_LOG(CGlobal::g_gLogFilepath, 3, QStringLiteral("the masked uri is : %1").arg(url));
            return url;
        }
        from = begin;
    }
    return url;
}

// Each shell word of the command is masked on its own. Words end at a blank,
// tab or line end outside quotes; a quoted blank (a URL given as one
// argument) is part of its word.
QString CGlobal::maskCommandCredentials(const QString &command)
{
    if (!command.contains(QLatin1String("://")))
        return command;
    QString result;
    result.reserve(command.size());
    int wordStart = 0;
    QChar quote;   // the quote the scan is inside, null outside quotes
    const auto takeWord = [&](int end) {
        QString word = command.mid(wordStart, end - wordStart);
        result += maskUrlCredentials(word);
    };
    for (int i = 0; i < command.size(); ++i) {
        const QChar c = command.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else if (c == QLatin1Char('\\') && quote == QLatin1Char('"'))
                ++i;
        } else if (c == QLatin1Char('\\')) {
            ++i;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            takeWord(i);
            result += c;
            wordStart = i + 1;
        }
    }
    takeWord(command.size());
    return result;
}

QString CGlobal::extractUrlCredentials(QString &url)
{
    const SUserInfoSpan span = userInfoSpan(url);
    if (!span.hasPassword(url))
        return QString();
    const QString credentials = url.mid(span.begin, span.at - span.begin);
    url.remove(span.begin, span.at + 1 - span.begin);
    return credentials;
}

bool CGlobal::execCmdWithExitcode(const QString &command, QByteArray &output, int &exitCode,
                                  const QString &workingDir, int timeoutMs,
                                  const QStringList &env, bool maskInLog, qint64 maxFileBytes)
{
    // Command lines are masked in the log whatever the caller asks: a line
    // with credentials must never reach a log file in clear.
    Q_UNUSED(maskInLog);
    const QString logCopy = maskCommandCredentials(command);
    FWR_LOG(CGlobal::g_gLogFilepath, 3, QStringLiteral("exec command: %1").arg(logCopy));

    // No caller writes to the child: its standard input is empty, so a tool
    // that asks a question (a password) fails at once instead of waiting
    // out the limit.
    QByteArray collected;
    const OutputSink collect = [&collected](const char *data, qint64 size) {
        collected.append(data, int(size));
        return true;
    };
    const SShellRun run = runShell(withFileSizeLimit(command, maxFileBytes), workingDir,
                                   timeoutMs, env, collect);
    if (!run.finished) {
        FWR_LOG(CGlobal::g_gLogFilepath, 1,
                QStringLiteral("Warning: Failed to exec %1.").arg(logCopy));
        exitCode = 0;
        return false;
    }
    output = collected.trimmed();
    exitCode = run.exitCode;
    return true;
}

bool CGlobal::execCmdStreaming(const QString &command,
                               const std::function<bool(const char *, qint64)> &sink,
                               int &exitCode, bool &stopped, const QString &workingDir,
                               int timeoutMs, qint64 maxFileBytes)
{
    const QString logCopy = maskCommandCredentials(command);
    FWR_LOG(CGlobal::g_gLogFilepath, 3, QStringLiteral("exec command: %1").arg(logCopy));
    const SShellRun run = runShell(withFileSizeLimit(command, maxFileBytes), workingDir,
                                   timeoutMs, QStringList(), sink);
    stopped = run.stopped;
    exitCode = run.finished ? run.exitCode : 0;
    if (!run.finished)
        FWR_LOG(CGlobal::g_gLogFilepath, 1,
                QStringLiteral("Warning: Failed to exec %1.").arg(logCopy));
    return run.finished;
}

bool CGlobal::execCommandWithTimeout(const QString &command, QByteArray &output,
                                     const QString &workingDir, int timeoutMs,
                                     const QString &logFile)
{
    const QString logCopy = maskCommandCredentials(command);
    FWR_LOG(CGlobal::g_gLogFilepath, 3, QStringLiteral("exec command: %1").arg(logCopy));
    g_execCommandReturnCode = -1;

    CGroupProcess process;
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    process.start(QStringLiteral("sh"), QStringList() << QStringLiteral("-c") << command,
                  QIODevice::ReadWrite);

    if (!process.waitForFinished(timeoutMs)) {
        if (logFile.isEmpty())
            FWR_LOG(CGlobal::g_gLogFilepath, 2,
                    QStringLiteral("Timeout occured while executing command %1.").arg(logCopy));
        else
            FWR_LOG(logFile, 2,
                    QStringLiteral("Timeout occured while executing command %1").arg(logCopy));
        g_execCommandReturnCode = process.exitCode();
        process.killGroup();
        return false;
    }
    output = process.readAllStandardOutput().trimmed();
    g_execCommandReturnCode = process.exitCode();
    g_commandErrorOutput = utf8UpToNul(process.readAllStandardError());
    return true;
}

int CGlobal::ExecuteCommand(const QString &program, const QStringList &arguments,
                            QStringList &outputLines, const QStringList &env)
{
    int result = 0;
    CGroupProcess process;
    process.setProcessEnvironment(env.isEmpty() ? QProcessEnvironment::systemEnvironment()
                                                : buildEnvironment(env));
    if (program.isEmpty()) {
        FWR_LOG(CGlobal::g_gLogFilepath, 2, QStringLiteral("Binary parameter is empty."));
        result = -1;
    } else {
        process.setReadChannel(QProcess::StandardOutput);
        process.start(program, arguments, QIODevice::ReadWrite);
        if (!process.waitForFinished(30000)) {
            FWR_LOG(CGlobal::g_gLogFilepath, 2, QStringLiteral("Execution of OS process Failed."));
            process.killGroup();
            result = -1;
        } else {
            while (process.canReadLine()) {
                const QString line = utf8UpToNul(process.readLine()).trimmed();
                if (!line.isEmpty())
                    outputLines.append(line);
            }
            // A last line without a line end counts as well.
            const QString rest = utf8UpToNul(process.readAll()).trimmed();
            if (!rest.isEmpty())
                outputLines.append(rest);
            if (outputLines.isEmpty()) {
                FWR_LOG(CGlobal::g_gLogFilepath, 1,
                        QStringLiteral("WARNING: ExecuteCommand does not produce any results "
                                       "Cmd: %1, ArgumentList: %2.")
                            .arg(maskCommandCredentials(program),
                                 maskCommandCredentials(arguments.join(QLatin1Char(',')))));
                result = -1;
            }
        }
    }
    FWR_LOG(CGlobal::g_gLogFilepath, 0, QStringLiteral("Execution of Command Completed"));
    return result;
}

int CGlobal::ExecuteCommandWithStatus(const QString &program, const QStringList &arguments,
                                      int timeoutMs, QByteArray &standardOutput,
                                      QByteArray &standardError, int &exitStatus,
                                      const QString &inputFile)
{
    standardOutput.clear();
    standardError.clear();
    exitStatus = -1;
    if (program.isEmpty())
        return eProgramNotStarted;

    CGroupProcess process;
    if (!inputFile.isEmpty()) {
        // Checked here so that an unreadable input (or a FIFO that would
        // block) is not taken for a program that cannot start.
        const QFileInfo input(inputFile);
        if (!input.isFile() || !input.isReadable())
            return eProgramInputUnreadable;
        process.setStandardInputFile(inputFile);
    } else {
        process.setStandardInputFile(QProcess::nullDevice());
    }
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(timeoutMs < 0 ? -1 : qMax(timeoutMs, 1000)))
        return process.error() == QProcess::Timedout ? eProgramTimedOut : eProgramNotStarted;
    if (!process.waitForFinished(timeoutMs)) {
        process.killGroup();
        return eProgramTimedOut;
    }
    standardOutput = process.readAllStandardOutput();
    standardError = process.readAllStandardError();
    exitStatus = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return eProgramFinished;
}

bool CGlobal::execSystemCommand(const QString &command)
{
    FWR_LOG(CGlobal::g_gLogFilepath, 3,
            QStringLiteral("exec command: %1").arg(maskCommandCredentials(command)));
    const int status = std::system(command.toLatin1().constData());
    if (status == 0)
        return true;
    if (status == -1)
        FWR_LOG(CGlobal::g_gLogFilepath, 1,
                QStringLiteral("Warning: Failed to exec %1.").arg(maskCommandCredentials(command)));
    return false;
}

namespace {

// Runs a command line with "sh -c" with its standard output on `fd`, as
// system() would run it with a redirection, and waits for it. The status is
// not looked at.
void runShellInto(const QString &command, int fd)
{
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0)
        return;
    ::posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
    const QByteArray line = command.toUtf8();
    char shell[] = "sh";
    char dashC[] = "-c";
    char *argv[] = {shell, dashC, const_cast<char *>(line.constData()), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ) == 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    ::posix_spawn_file_actions_destroy(&actions);
}

} // namespace

QByteArray CGlobal::execCommandToFile(const QString &command, const QString &filePath,
                                      bool removeFile)
{
    QByteArray result;
    const bool isNull = filePath.endsWith(QLatin1String("/dev/null"));
    if (removeFile && !isNull && QFile::exists(filePath))
        QFile::remove(filePath);

    // The process opens the output file itself and hands the command the
    // descriptor: the shell never opens the path, so a link planted there is
    // neither followed nor given a target. A file removed above must come
    // anew.
    int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    flags |= (removeFile && !isNull) ? O_EXCL : O_TRUNC;
    const int fd = ::open(QFile::encodeName(filePath).constData(), flags, 0666);
    if (fd < 0) {
        FWR_LOG(CGlobal::g_gLogFilepath, 2, QStringLiteral("Could not open the file : ") + filePath);
        return result;
    }
    runShellInto(command, fd);

    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        FWR_LOG(CGlobal::g_gLogFilepath, 2, QStringLiteral("Could not open the file : ") + filePath);
        return result;
    }
    if (file.isSequential() || file.seek(0))
        result = file.readAll();
    file.close();
    if (removeFile && !isNull)
        QFile::remove(filePath);
    return result;
}

void CGlobal::waitMsecs(int msecs)
{
    QEventLoop loop;
    QTimer::singleShot(msecs, &loop, &QEventLoop::quit);
    loop.exec();
}

void CGlobal::endProcess(int status)
{
    if (gp_logger)
        gp_logger->shutdown();
    std::fflush(nullptr);
    std::_Exit(status);
}
