// Running external commands: shell runners with a time limit, the direct
// program runner, system() runners, and the masking of credentials in the
// command lines that reach the logs.
#include "engine/global/global.h"

#include "common/hintent/dbconnectionpool.h"
#include "common/hintent/dbstatement.h"
#include "engine/logger/logger.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <vector>

extern char **environ;

int CGlobal::g_execCommandReturnCode = -1;
QString CGlobal::g_commandErrorOutput;
const qint64 CGlobal::kCommandOutputLimit;
const qint64 CGlobal::kPackageToolMemoryLimit;
const int CGlobal::kErrorStartBytes;
const int CGlobal::kEndConnectionWaitMs;
const int CGlobal::kStopConnectionWaitMs;

namespace {

// How the last run of a shell runner on this thread ended, and why it could
// not be started when it could not.
thread_local CGlobal::eCommandEnd t_lastCommandEnd = CGlobal::eCommandFinished;
thread_local QString t_lastStartProblem;

// Set by CGlobal::requestStop; a runner tests it before it starts a command
// and again, under groupMutex, once the command's group is known.
std::atomic<bool> s_stopRequested{false};

const char *const kCredentialMask = "<********>";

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

// What became of a program run by runProgram.
struct SProgramRun
{
    bool started = false;    // the program could be started
    bool finished = false;   // it ended (or was stopped by a reader) within the limit
    bool stopped = false;    // ended early because a reader of its output said so
    bool signalled = false;  // it ended on a signal
    int exitCode = 0;        // exit status, or the number of the signal that ended it
    // Not started: what could not be made for it and the system's reason
    // (the error number of the call that failed).
    QString startProblem;
};

// Notes how a run of a shell runner ended, for CGlobal::lastCommandEnd.
void noteCommandEnd(const SProgramRun &run, bool overflowed)
{
    t_lastStartProblem = run.startProblem;
    if (overflowed)
        t_lastCommandEnd = CGlobal::eCommandOutputTooLarge;
    else if (run.finished)
        t_lastCommandEnd = CGlobal::eCommandFinished;
    else if (s_stopRequested.load())
        t_lastCommandEnd = CGlobal::eCommandStopping;
    else
        t_lastCommandEnd = run.started ? CGlobal::eCommandTimedOut : CGlobal::eCommandNotStarted;
}

// Takes a piece of a command's output; false: no more is wanted.
using OutputSink = std::function<bool(const char *, qint64)>;

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// What readAvailable found.
enum class EReadState { More, Ended, Refused };

// Reads what the descriptor has now and hands it to `sink` (empty: dropped).
// Ended at end of file or on an error; Refused when the sink wants no more.
// At most 4 MiB a call, so that a writer faster than its reader does not keep
// the caller from its time limit.
EReadState readAvailable(int fd, const OutputSink &sink)
{
    char buffer[65536];
    for (int reads = 0; reads < 64; ++reads) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            if (sink && !sink(buffer, qint64(n)))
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

// Keeps what commands print, at most `limit` bytes over every stream it
// collects; past that it refuses, and the command is stopped.
class CBoundedOutput
{
public:
    explicit CBoundedOutput(qint64 limit) : m_limit(limit) {}
    OutputSink into(QByteArray &target)
    {
        return [this, &target](const char *data, qint64 size) {
            if (m_kept + size > m_limit) {
                m_overflowed = true;
                return false;
            }
            target.append(data, int(size));
            m_kept += size;
            return true;
        };
    }
    bool overflowed() const { return m_overflowed; }

private:
    qint64 m_limit;
    qint64 m_kept = 0;
    bool m_overflowed = false;
};

// ERROR for a command whose output passed the bound.
void logOutputOverflow(const QString &logCopy)
{
    FWR_LOG(CGlobal::g_gLogFilepath, 2,
            QStringLiteral("Command [%1] was stopped: its output passed the limit of %2 bytes.")
                .arg(logCopy, QString::number(CGlobal::kCommandOutputLimit)));
}

// --- what commands leave behind ---------------------------------------------------
//
// Every command runs in a process group of its own, led by the process
// started for it. This process is the child reaper of what it starts
// (CGlobal::becomeChildReaper), and is the reaper of everything where it runs
// as the first process of its PID namespace: a process of a command whose
// parent has ended becomes its child. Such children are reaped by their
// group: only once the group's leader has been waited for by its own runner,
// and only with waitpid(-group), so no exit status that another waiter still
// expects (a runner on another thread, a QProcess, system()) is ever taken;
// those children are in other groups. A group's number stays in use, and no
// new process gets it, while any member lives.
//
// Every group is known from its start until its last member is reaped: as
// running while its runner waits for it, then as left over while members
// it left still run. A stop signals exactly these groups. A member is only
// ever reaped, and a group only forgotten or signalled, under groupMutex, so
// that no signal can reach a group number that has been given up.

QMutex &groupMutex()
{
    static QMutex mutex;
    return mutex;
}

// Groups whose runner still waits for their leader.
QSet<pid_t> &runningGroups()
{
    static QSet<pid_t> groups;
    return groups;
}

// Groups whose leader has ended while other members may still run.
QSet<pid_t> &leftoverGroups()
{
    static QSet<pid_t> groups;
    return groups;
}

thread_local bool t_stoppingThread = false;

// Reaps the members of the group that have ended; true while it still has
// members that are children of this process. Under groupMutex.
bool reapEndedMembers(pid_t group)
{
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(-group, &status, WNOHANG);
        if (done > 0 || (done < 0 && errno == EINTR))
            continue;
        return done == 0;
    }
}

void sweepLeftoverGroups()
{
    QMutexLocker lock(&groupMutex());
    QSet<pid_t> &groups = leftoverGroups();
    for (auto it = groups.begin(); it != groups.end();) {
        if (reapEndedMembers(*it))
            ++it;
        else
            it = groups.erase(it);
    }
}

// Waits, without reaping, until the process (P_PID) or a member of the
// group (P_PGID) has ended; false when there is none to wait for.
bool waitForEnd(idtype_t type, pid_t id)
{
    for (;;) {
        siginfo_t info{};
        if (::waitid(type, id_t(id), &info, WEXITED | WNOWAIT) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// After the run of a command: reaps its leader (which has ended, or been
// killed) and settles its group. A killed group is waited for whole: every
// member has SIGKILL, so the wait ends. Members of a group that ended by
// itself may still run (a command may start what is meant to outlive it):
// the ended ones are reaped now, the others when a later command starts or
// a stop ends them.
void settleGroup(pid_t group, bool killed)
{
    waitForEnd(P_PID, group);
    QMutexLocker lock(&groupMutex());
    int status = 0;
    while (::waitpid(group, &status, WNOHANG) < 0 && errno == EINTR) {
    }
    bool members = reapEndedMembers(group);
    while (killed && members) {
        lock.unlock();
        waitForEnd(P_PGID, group);
        lock.relock();
        members = reapEndedMembers(group);
    }
    runningGroups().remove(group);
    if (members)
        leftoverGroups().insert(group);
}

// Signals every known group; under groupMutex.
void signalGroups(int signal)
{
    for (const QSet<pid_t> *groups : {&runningGroups(), &leftoverGroups()}) {
        for (pid_t group : *groups)
            ::kill(-group, signal);
    }
}

bool groupsLeft()
{
    sweepLeftoverGroups();
    QMutexLocker lock(&groupMutex());
    return !runningGroups().isEmpty() || !leftoverGroups().isEmpty();
}

// How a program is started by runProgram.
struct SProgramStart
{
    QList<QByteArray> argv;   // the program (looked up on PATH without a "/") and its arguments
    QString workingDir;       // empty: this process's
    QStringList env;          // "NAME,VALUE" entries that replace the environment; empty: inherited
    // "NAME=VALUE" entries set on the inherited environment (without env).
    QList<QByteArray> addedEnv;
    QByteArray inputFile;     // standard input; empty: /dev/null
    int outputFd = -1;        // standard output onto this descriptor; -1: read by the runner
    int errorFd = -1;         // the same for standard error
};

// The start of `sh -c command` in workingDir (empty: this process's).
SProgramStart shellStart(const QString &command, const QString &workingDir = QString())
{
    SProgramStart start;
    start.argv = {QByteArray("sh"), QByteArray("-c"), command.toUtf8()};
    start.workingDir = workingDir;
    return start;
}

// A program and its arguments as one line for a log message, masked.
QString loggedProgramLine(const QString &program, const QStringList &arguments)
{
    return CGlobal::maskCommandCredentials(program + QLatin1Char(' ')
                                           + arguments.join(QLatin1Char(' ')));
}

// Starts a program in a process group of its own and hands what it prints to
// the sinks (an empty one drops it); when a sink wants no more, the group is
// killed at once. The child is started with posix_spawn (no copy of this
// process's memory map, which a fork of a large worker pays for every
// command). A run that overruns timeoutMs (negative: no limit) is killed
// with everything it started. As with a process runner that waits for its
// child, the run ends when the program has ended, what its leftovers still
// write is not waited for; but nothing it leaves is left unreaped.
SProgramRun runProgram(const SProgramStart &start, int timeoutMs, const OutputSink &outSink,
                       const OutputSink &errSink)
{
    sweepLeftoverGroups();
    SProgramRun run;
    // A stopping process starts nothing new: the command is refused as one
    // that cannot be started.
    if (s_stopRequested.load())
        return run;
    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    if ((start.outputFd < 0 && ::pipe2(outPipe, O_CLOEXEC) != 0)
        || (start.errorFd < 0 && ::pipe2(errPipe, O_CLOEXEC) != 0)) {
        // EMFILE, ENFILE: no descriptor left for this process or the system.
        run.startProblem = QStringLiteral("no pipe could be made for its output: %1")
                               .arg(qt_error_string(errno));
        for (int *fd : {&outPipe[0], &outPipe[1], &errPipe[0], &errPipe[1]})
            closeFd(*fd);
        return run;
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO,
                                       start.inputFile.isEmpty() ? "/dev/null"
                                                                 : start.inputFile.constData(),
                                       O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, start.outputFd < 0 ? outPipe[1] : start.outputFd,
                                       STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, start.errorFd < 0 ? errPipe[1] : start.errorFd,
                                       STDERR_FILENO);
    const QByteArray dir = QFile::encodeName(start.workingDir);
    if (!start.workingDir.isEmpty())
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
    const bool ownEnvironment = !start.env.isEmpty() || !start.addedEnv.isEmpty();
    if (!start.env.isEmpty()) {
        for (const QString &entry : buildEnvironment(start.env).toStringList())
            envTexts.append(entry.toLocal8Bit());
    } else if (!start.addedEnv.isEmpty()) {
        // The inherited environment, an added entry in place of one of the
        // same name.
        QSet<QByteArray> names;
        for (const QByteArray &entry : start.addedEnv)
            names.insert(entry.left(entry.indexOf('=')));
        for (char **entry = environ; *entry != nullptr; ++entry) {
            const QByteArray text(*entry);
            if (!names.contains(text.left(text.indexOf('='))))
                envTexts.append(text);
        }
        envTexts += start.addedEnv;
    }
    if (ownEnvironment) {
        for (QByteArray &text : envTexts)
            envp.push_back(text.data());
        envp.push_back(nullptr);
    }
    QList<QByteArray> args = start.argv;
    std::vector<char *> argv;
    for (QByteArray &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = args.isEmpty()
                            ? EINVAL
                            : ::posix_spawnp(&pid, argv.front(), &actions, &attributes, argv.data(),
                                             ownEnvironment ? envp.data() : environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    closeFd(outPipe[1]);
    closeFd(errPipe[1]);
    if (spawned != 0) {
        // posix_spawn hands back the error of the process's making (EAGAIN:
        // no process left) or of its set-up in the child (its working
        // folder, its input, a descriptor for it).
        closeFd(outPipe[0]);
        closeFd(errPipe[0]);
        if (!start.workingDir.isEmpty() && !QFileInfo(start.workingDir).isDir())
            run.startProblem = CGlobal::fillMarkers(
                QStringLiteral("its working folder %1 is gone: %2"),
                {start.workingDir, qt_error_string(spawned)});
        else
            run.startProblem =
                QStringLiteral("no process could be made for it: %1").arg(qt_error_string(spawned));
        return run;
    }
    run.started = true;
    // Known before anything can signal it; a stop that began meanwhile has
    // not seen it, so the command is ended here.
    bool stopping = false;
    {
        QMutexLocker lock(&groupMutex());
        runningGroups().insert(pid);
        stopping = s_stopRequested.load();
    }
    if (stopping)
        ::kill(-pid, SIGKILL);
    for (int fd : {outPipe[0], errPipe[0]}) {
        if (fd >= 0)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }

    // The program's end wakes the wait through a process descriptor where
    // the kernel has them; elsewhere it is looked for between short waits.
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    QElapsedTimer clock;
    clock.start();
    siginfo_t end{};
    bool ended = false;
    bool refused = false;
    for (;;) {
        // The run ends with the program, even when a process it left behind
        // still holds the pipes open. The program is reaped with its group
        // (settleGroup), not here.
        end.si_pid = 0;
        const int done = ::waitid(P_PID, id_t(pid), &end, WEXITED | WNOHANG | WNOWAIT);
        if (done == 0 && end.si_pid == pid) {
            ended = true;
            break;
        }
        if (done < 0 && errno != EINTR)
            break;
        int wait = pidFd >= 0 ? -1 : (outPipe[0] < 0 && errPipe[0] < 0 ? 10 : 50);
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
        for (int *fd : {&outPipe[0], &errPipe[0]}) {
            if (*fd < 0)
                continue;
            const EReadState state = readAvailable(*fd, fd == &outPipe[0] ? outSink : errSink);
            if (state == EReadState::Refused)
                refused = true;
            else if (state == EReadState::Ended)
                closeFd(*fd);
        }
        if (refused)
            break;
    }
    if (pidFd >= 0)
        ::close(pidFd);

    if (ended) {
        // What is already in the pipes belongs to the run.
        for (int *fd : {&outPipe[0], &errPipe[0]}) {
            if (*fd >= 0
                && readAvailable(*fd, fd == &outPipe[0] ? outSink : errSink) == EReadState::Refused)
                run.stopped = true;
        }
        run.finished = true;
        run.signalled = end.si_code == CLD_KILLED || end.si_code == CLD_DUMPED;
        run.exitCode = end.si_code == CLD_EXITED || run.signalled ? end.si_status : 0;
    } else {
        // Past the limit, or the reader has what it wanted (the rest of the
        // work is not needed): the whole group goes. The leader is not yet
        // reaped, so the group's number is still this command's.
        ::kill(-pid, SIGKILL);
        if (refused) {
            run.finished = true;
            run.stopped = true;
            run.exitCode = -1;
        }
    }
    closeFd(outPipe[0]);
    closeFd(errPipe[0]);
    settleGroup(pid, !ended);
    return run;
}

// The value to give `ulimit -S` for a resource whose bound is `bound`
// bytes, in units of `unit` bytes: the bound (rounded up to the unit), or
// this process's own soft limit when that is lower; 0 when the inherited
// soft limit is already at or below the bound, so that nothing is to be set.
// Only the soft limit is ever set, and never above the inherited one, which
// lies at or below the hard limit: a limit is only ever lowered, and a
// worker started under tighter limits runs its commands under those.
qint64 loweredSoftLimit(int resource, qint64 bound, qint64 unit)
{
    qint64 units = (bound + unit - 1) / unit;
    struct rlimit inherited {};
    if (::getrlimit(resource, &inherited) != 0 || inherited.rlim_cur == RLIM_INFINITY)
        return units;
    if (inherited.rlim_cur <= rlim_t(bound))
        return 0;
    return qMin<qint64>(units, qint64(inherited.rlim_cur / rlim_t(unit)));
}

// The command line under limits that the shell sets for itself and
// everything it starts (see loweredSoftLimit: soft limits only, never
// raised, so that the setting cannot fail for want of a right to raise a
// hard limit). File size: POSIX counts it in blocks of 512 bytes; SIGXFSZ
// is ignored, so that a write past the limit fails with EFBIG and the tool
// reports it, instead of the tool being killed with a core dump. Memory:
// the address space of each process, in KiB; an allocation past it fails
// and the tool reports it.
QString withLimits(const QString &command, qint64 maxFileBytes, qint64 maxMemoryBytes)
{
    QString preamble;
    if (maxFileBytes > 0) {
        const qint64 blocks = loweredSoftLimit(RLIMIT_FSIZE, maxFileBytes, 512);
        if (blocks > 0)
            preamble += QStringLiteral("ulimit -S -f %1 || exit 125\n").arg(blocks);
        preamble += QStringLiteral("trap '' XFSZ\n");
    }
    if (maxMemoryBytes > 0) {
        const qint64 kib = loweredSoftLimit(RLIMIT_AS, maxMemoryBytes, 1024);
        if (kib > 0)
            preamble += QStringLiteral("ulimit -S -v %1 || exit 125\n").arg(kib);
    }
    // The worker raised its own limit of open files for itself
    // (CGlobal::raiseOpenFileLimit); its commands keep the one it was
    // started with.
    const qint64 files = CGlobal::openFileLimitOfCommands();
    if (files >= 0)
        preamble += QStringLiteral("ulimit -S -n %1 || exit 125\n").arg(files);
    return preamble + command;
}

// Runs `sh -c command` through runProgram; standard error is dropped.
SProgramRun runShell(const QString &command, const QString &workingDir, int timeoutMs,
                     const QStringList &env, const OutputSink &sink)
{
    SProgramStart start = shellStart(command, workingDir);
    start.env = env;
    return runProgram(start, timeoutMs, sink, OutputSink());
}

} // namespace

CGlobal::eCommandEnd CGlobal::lastCommandEnd()
{
    return t_lastCommandEnd;
}

bool CGlobal::lastCommandTimedOut()
{
    return t_lastCommandEnd == eCommandTimedOut || t_lastCommandEnd == eCommandNotStarted;
}

QString CGlobal::lastCommandStartProblem()
{
    return t_lastCommandEnd == eCommandNotStarted ? t_lastStartProblem : QString();
}

QString CGlobal::withTempDir(const QString &dir, const QString &command)
{
    return QStringLiteral("TMPDIR=%1; export TMPDIR\n").arg(shellQuote(dir)) + command;
}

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
                                  const QStringList &env, bool maskInLog, qint64 maxFileBytes,
                                  qint64 maxMemoryBytes)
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
    CBoundedOutput bound(kCommandOutputLimit);
    const SProgramRun run = runShell(withLimits(command, maxFileBytes, maxMemoryBytes),
                                     workingDir, timeoutMs, env, bound.into(collected));
    noteCommandEnd(run, bound.overflowed());
    if (bound.overflowed()) {
        logOutputOverflow(logCopy);
        exitCode = 0;
        return false;
    }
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
                               int timeoutMs, qint64 maxFileBytes, qint64 maxMemoryBytes,
                               QByteArray *errorStart)
{
    const QString logCopy = maskCommandCredentials(command);
    FWR_LOG(CGlobal::g_gLogFilepath, 3, QStringLiteral("exec command: %1").arg(logCopy));
    const SProgramStart start =
        shellStart(withLimits(command, maxFileBytes, maxMemoryBytes), workingDir);
    if (errorStart)
        errorStart->clear();
    const OutputSink keepErrorStart = [errorStart](const char *data, qint64 size) {
        if (errorStart && errorStart->size() < kErrorStartBytes)
            errorStart->append(data, int(qMin<qint64>(size, kErrorStartBytes - errorStart->size())));
        return true;
    };
    const SProgramRun run = runProgram(start, timeoutMs, sink, keepErrorStart);
    noteCommandEnd(run, false);
    stopped = run.stopped;
    exitCode = run.finished ? run.exitCode : 0;
    if (!run.finished)
        FWR_LOG(CGlobal::g_gLogFilepath, 1,
                QStringLiteral("Warning: Failed to exec %1.").arg(logCopy));
    return run.finished;
}

bool CGlobal::execCmdIntoFile(const QString &command, int fd, qint64 outputLimit,
                              SFileOutput &result, QByteArray &errorOutput, int &exitCode,
                              const QString &workingDir, int timeoutMs, qint64 maxFileBytes,
                              qint64 maxMemoryBytes)
{
    const QString logCopy = maskCommandCredentials(command);
    FWR_LOG(CGlobal::g_gLogFilepath, 3, QStringLiteral("exec command: %1").arg(logCopy));
    result = SFileOutput();
    errorOutput.clear();
    exitCode = -1;
    // Every byte is counted before it is written: output past the limit is
    // not written at all, and a write that fails is told by its error
    // number. Either stops the command with its group.
    const OutputSink intoFile = [fd, outputLimit, &result](const char *data, qint64 size) {
        if (result.written + size > outputLimit) {
            result.tooLarge = true;
            return false;
        }
        while (size > 0) {
            const ssize_t n = ::write(fd, data, size_t(size));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                result.writeError = n < 0 ? errno : EIO;
                return false;
            }
            data += n;
            size -= n;
            result.written += n;
        }
        return true;
    };
    QByteArray collected;
    CBoundedOutput bound(kCommandOutputLimit);
    const SProgramStart start =
        shellStart(withLimits(command, maxFileBytes, maxMemoryBytes), workingDir);
    const SProgramRun run = runProgram(start, timeoutMs, intoFile, bound.into(collected));
    noteCommandEnd(run, bound.overflowed());
    if (bound.overflowed()) {
        logOutputOverflow(logCopy);
        return false;
    }
    errorOutput = collected;
    if (!run.finished) {
        FWR_LOG(CGlobal::g_gLogFilepath, 1,
                QStringLiteral("Warning: Failed to exec %1.").arg(logCopy));
        return false;
    }
    exitCode = run.stopped ? -1 : run.exitCode;
    return true;
}

bool CGlobal::execCommandWithTimeout(const QString &command, QByteArray &output,
                                     const QString &workingDir, int timeoutMs,
                                     const QString &logFile)
{
    const QString logCopy = maskCommandCredentials(command);
    FWR_LOG(CGlobal::g_gLogFilepath, 3, QStringLiteral("exec command: %1").arg(logCopy));
    g_execCommandReturnCode = -1;

    const SProgramStart start = shellStart(command, workingDir);
    QByteArray standardOutput;
    QByteArray standardError;
    CBoundedOutput bound(kCommandOutputLimit);
    const SProgramRun run =
        runProgram(start, timeoutMs, bound.into(standardOutput), bound.into(standardError));
    noteCommandEnd(run, bound.overflowed());
    if (bound.overflowed()) {
        logOutputOverflow(logCopy);
        g_execCommandReturnCode = 0;
        return false;
    }
    if (!run.finished) {
        if (logFile.isEmpty())
            FWR_LOG(CGlobal::g_gLogFilepath, 2,
                    QStringLiteral("Timeout occured while executing command %1.").arg(logCopy));
        else
            FWR_LOG(logFile, 2,
                    QStringLiteral("Timeout occured while executing command %1").arg(logCopy));
        g_execCommandReturnCode = 0;
        return false;
    }
    output = standardOutput.trimmed();
    g_execCommandReturnCode = run.exitCode;
    g_commandErrorOutput = utf8UpToNul(standardError);
    return true;
}

int CGlobal::ExecuteCommand(const QString &program, const QStringList &arguments,
                            QStringList &outputLines, const QStringList &env)
{
    int result = 0;
    if (program.isEmpty()) {
        FWR_LOG(CGlobal::g_gLogFilepath, 2, QStringLiteral("Binary parameter is empty."));
        result = -1;
    } else {
        SProgramStart start;
        start.argv.append(QFile::encodeName(program));
        for (const QString &argument : arguments)
            start.argv.append(argument.toLocal8Bit());
        start.env = env;
        QByteArray output;
        CBoundedOutput bound(kCommandOutputLimit);
        const SProgramRun run = runProgram(start, 30000, bound.into(output), OutputSink());
        if (bound.overflowed()) {
            logOutputOverflow(loggedProgramLine(program, arguments));
            result = -1;
        } else if (!run.finished) {
            FWR_LOG(CGlobal::g_gLogFilepath, 2, QStringLiteral("Execution of OS process Failed."));
            result = -1;
        } else {
            // A last line without a line end counts as well.
            for (const QByteArray &line : output.split('\n')) {
                const QString text = utf8UpToNul(line).trimmed();
                if (!text.isEmpty())
                    outputLines.append(text);
            }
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
                                      const QString &inputFile, qint64 maxMemoryBytes,
                                      qint64 maxFileBytes, const QString &tempDir,
                                      const QStringList &addedEnvironment)
{
    standardOutput.clear();
    standardError.clear();
    exitStatus = -1;
    if (program.isEmpty())
        return eProgramNotStarted;

    SProgramStart start;
    if (!inputFile.isEmpty()) {
        // Checked here so that an unreadable input (or a FIFO that would
        // block) is not taken for a program that cannot start.
        const QFileInfo input(inputFile);
        if (!input.isFile() || !input.isReadable())
            return eProgramInputUnreadable;
        start.inputFile = QFile::encodeName(inputFile);
    }
    if (maxMemoryBytes > 0 || maxFileBytes > 0 || !tempDir.isEmpty()) {
        // The shell sets the limits (and TMPDIR) and becomes the program: it
        // must be there, since the shell's own failure to start it would
        // look like the program's exit status.
        const QString path = program.contains(QLatin1Char('/'))
                                 ? program
                                 : QStandardPaths::findExecutable(program);
        const QFileInfo info(path);
        if (path.isEmpty() || !info.isFile() || !info.isExecutable())
            return eProgramNotStarted;
        QString line = withLimits(QStringLiteral("exec \"$0\" \"$@\""), maxFileBytes,
                                  maxMemoryBytes);
        if (!tempDir.isEmpty())
            line = withTempDir(tempDir, line);
        start.argv = {QByteArray("sh"), QByteArray("-c"), line.toUtf8(), QFile::encodeName(path)};
    } else {
        start.argv = {QFile::encodeName(program)};
    }
    for (const QString &argument : arguments)
        start.argv.append(argument.toLocal8Bit());
    for (const QString &entry : addedEnvironment) {
        if (entry.indexOf(QLatin1Char('=')) > 0)
            start.addedEnv.append(entry.toLocal8Bit());
    }
    QByteArray out;
    QByteArray err;
    CBoundedOutput bound(kCommandOutputLimit);
    const SProgramRun run = runProgram(start, timeoutMs, bound.into(out), bound.into(err));
    if (!run.started)
        return eProgramNotStarted;
    if (bound.overflowed()) {
        logOutputOverflow(loggedProgramLine(program, arguments));
        return eProgramOutputTooLarge;
    }
    if (!run.finished)
        return eProgramTimedOut;
    standardOutput = out;
    standardError = err;
    exitStatus = run.signalled ? -1 : run.exitCode;
    return eProgramFinished;
}

namespace {

// Runs a command line with "sh -c" in a group of its own, its standard output
// on `fd` and its standard error on this process's, as system() would run
// it, and waits for it; -1 when it cannot be started, else its wait status
// in the form system() gives.
int runShellInto(const QString &command, int fd)
{
    SProgramStart start = shellStart(command);
    start.outputFd = fd;
    start.errorFd = STDERR_FILENO;
    const SProgramRun run = runProgram(start, -1, OutputSink(), OutputSink());
    if (!run.started)
        return -1;
    return run.signalled ? run.exitCode : (run.exitCode << 8);
}

} // namespace

bool CGlobal::execSystemCommand(const QString &command)
{
    FWR_LOG(CGlobal::g_gLogFilepath, 3,
            QStringLiteral("exec command: %1").arg(maskCommandCredentials(command)));
    // As system() runs it (the Latin-1 form), but in a group of its own, so
    // that what it leaves behind is reaped.
    const int status = runShellInto(QString::fromLatin1(command.toLatin1()), STDOUT_FILENO);
    if (status == 0)
        return true;
    if (status == -1)
        FWR_LOG(CGlobal::g_gLogFilepath, 1,
                QStringLiteral("Warning: Failed to exec %1.").arg(maskCommandCredentials(command)));
    return false;
}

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
    // What the command prints passes through this process into the file,
    // at most the output limit of it: past that the command is stopped.
    SProgramStart start = shellStart(command);
    start.errorFd = STDERR_FILENO;
    qint64 written = 0;
    bool overflowed = false;
    const OutputSink intoFile = [fd, &written, &overflowed](const char *data, qint64 size) {
        if (written + size > kCommandOutputLimit) {
            overflowed = true;
            return false;
        }
        written += size;
        while (size > 0) {
            const ssize_t n = ::write(fd, data, size_t(size));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return true;   // as a full disk would: the command goes on
            data += n;
            size -= n;
        }
        return true;
    };
    runProgram(start, -1, intoFile, OutputSink());
    if (overflowed) {
        ::close(fd);
        logOutputOverflow(maskCommandCredentials(command));
        if (removeFile && !isNull)
            QFile::remove(filePath);
        return result;
    }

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

bool CGlobal::becomeChildReaper()
{
    return ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0;
}

void CGlobal::waitMsecs(int msecs)
{
    QEventLoop loop;
    QTimer::singleShot(msecs, &loop, &QEventLoop::quit);
    loop.exec();
}

void CGlobal::endProcess(int status)
{
    // The thread that stops the process ends it, with the stop's status.
    if (s_stopRequested.load() && !t_stoppingThread) {
        for (;;)
            ::pause();
    }
    CDBConnectionPool::getInstance()->closeForExit(s_stopRequested.load() ? kStopConnectionWaitMs
                                                                         : kEndConnectionWaitMs);
    if (gp_logger)
        gp_logger->shutdown();
    std::fflush(nullptr);
    std::_Exit(status);
}

bool CGlobal::requestStop()
{
    bool expected = false;
    if (!s_stopRequested.compare_exchange_strong(expected, true))
        return false;
    t_stoppingThread = true;
    CDBStatement::refuseWrites();
    return true;
}

bool CGlobal::stopRequested()
{
    return s_stopRequested.load();
}

bool CGlobal::logQuietenedByStop()
{
    return s_stopRequested.load() && !t_stoppingThread;
}

void CGlobal::endCommandGroups(int graceMs)
{
    {
        QMutexLocker lock(&groupMutex());
        signalGroups(SIGTERM);
    }
    QElapsedTimer clock;
    clock.start();
    while (groupsLeft() && clock.elapsed() < graceMs)
        ::usleep(10000);
    {
        QMutexLocker lock(&groupMutex());
        signalGroups(SIGKILL);
    }
    // The runners reap their commands; what the commands left is reaped here.
    clock.restart();
    while (groupsLeft() && clock.elapsed() < 1000)
        ::usleep(10000);
}

int CGlobal::commandGroupCount()
{
    QMutexLocker lock(&groupMutex());
    return runningGroups().size() + leftoverGroups().size();
}
