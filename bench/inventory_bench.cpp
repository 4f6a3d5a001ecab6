// The inventory benchmark's measuring program (driven by
// scripts/bench-inventory.sh). A plain program: no Qt, no engine code, so
// that starting it as a tool wrapper costs little.
//
//   inventory_bench run [--log FILE] [--record FILE --wrappers DIR] -- PROGRAM [ARG ...]
//       Runs PROGRAM once (its output into the log FILE, when given) and
//       prints its wall time and peak memory. With --record, DIR (a folder
//       of links to this program, named like the tools) goes first on PATH,
//       and every tool the program starts is recorded in FILE.
//   inventory_bench replay FILE
//       Runs the commands the program itself started in a recorded run again,
//       without the program: in the recorded order, each one after every
//       command that had ended before it started, commands that overlapped
//       in the recording in parallel. Prints wall time and peak memory, and
//       how many commands ended otherwise than in the run (the first five
//       named on standard error, with both ends). Exits 0 when every command ended as
//       recorded, 1 when one did not (or could not be started): the times
//       are then no replay of the run; 2 when it could not replay.
//   inventory_bench tools FILE
//       Commands and time per tool of a recorded run.
//
// Started under any other name (a link in the wrapper folder), it is the
// wrapper of the tool of that name: it finds the real tool on the PATH the
// run had before the wrappers, runs it with the same arguments, standard
// input and working directory, and appends one line to the record.
//
// Record line (tab-separated; backslash, tab, newline and carriage return in
// a field escaped as \\ \t \n \r):
//   start_ns end_ns pid ppid top wait_status name real_path cwd stdin argv...
// top is 1 when the measured program started the command itself; commands
// that a shell line started are recorded as well (top 0) but not replayed.
// Before the line of a command the program started come the links it had
// made for it (a package linked into a run folder): "L path target"; the
// replay makes them before its clock starts.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

const char *const kRecordVar = "FWR_BENCH_RECORD";
const char *const kPathVar = "FWR_BENCH_PATH";
const char *const kWorkerVar = "FWR_BENCH_WORKER";

int64_t nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

std::string baseName(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

std::string escapeField(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

std::string unescapeField(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

std::vector<std::string> splitTabs(const std::string &line)
{
    std::vector<std::string> fields;
    size_t from = 0;
    for (;;) {
        const size_t tab = line.find('\t', from);
        fields.push_back(unescapeField(line.substr(from, tab == std::string::npos ? tab : tab - from)));
        if (tab == std::string::npos)
            return fields;
        from = tab + 1;
    }
}

bool isExecutableFile(const std::string &path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string findOnPath(const std::string &name, const char *path)
{
    std::string list = path ? path : "";
    size_t from = 0;
    while (from <= list.size()) {
        size_t colon = list.find(':', from);
        if (colon == std::string::npos)
            colon = list.size();
        const std::string dir = colon > from ? list.substr(from, colon - from) : ".";
        const std::string candidate = dir + "/" + name;
        if (isExecutableFile(candidate))
            return candidate;
        from = colon + 1;
    }
    return std::string();
}

std::string readLink(const char *path)
{
    char buffer[4096];
    const ssize_t n = ::readlink(path, buffer, sizeof buffer - 1);
    return n < 0 ? std::string() : std::string(buffer, static_cast<size_t>(n));
}

std::string currentDir()
{
    std::vector<char> buffer(4096);
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

bool writeAll(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

pid_t waitFor(pid_t pid, int *status, rusage *usage)
{
    for (;;) {
        const pid_t done = ::wait4(pid, status, 0, usage);
        if (done >= 0 || errno != EINTR)
            return done;
    }
}

// --- the tool wrapper ----------------------------------------------------------

// The paths a command may name: its arguments, and the single-quoted words
// of a shell line ('it'\''s' is one word).
std::vector<std::string> namedWords(char **argv)
{
    std::vector<std::string> words;
    for (int i = 1; argv[i]; ++i) {
        const std::string arg = argv[i];
        words.push_back(arg);
        std::string word;
        bool inWord = false;
        for (size_t p = 0; p < arg.size(); ++p) {
            if (arg[p] != '\'') {
                if (inWord)
                    word += arg[p];
                continue;
            }
            if (!inWord) {
                inWord = true;
                continue;
            }
            // The closing quote; "'\\''" continues the word with a quote.
            if (arg.compare(p, 4, "'\\''") == 0) {
                word += '\'';
                p += 3;
                continue;
            }
            inWord = false;
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

// Record lines of the links the worker made for a command (packages linked
// into a run folder, named absolutely or from the working folder):
// "L <absolute path> <target>". The replay makes them first.
std::string linkLines(char **argv, const std::string &cwd)
{
    std::string lines;
    for (const std::string &word : namedWords(argv)) {
        if (word.empty() || word.size() > 4096 || word.find('\n') != std::string::npos)
            continue;
        const std::string path = word[0] == '/' ? word : cwd + '/' + word;
        struct stat st{};
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            lines += "L\t" + escapeField(path) + '\t' + escapeField(readLink(path.c_str())) + '\n';
    }
    return lines;
}

int wrapTool(int argc, char **argv)
{
    (void)argc;
    const std::string name = baseName(argv[0]);
    const char *record = std::getenv(kRecordVar);
    const char *realPath = std::getenv(kPathVar);
    if (!record || !realPath) {
        std::fprintf(stderr, "%s: tool wrapper started outside a recorded run\n", name.c_str());
        return 127;
    }
    const std::string real = findOnPath(name, realPath);
    if (real.empty()) {
        std::fprintf(stderr, "%s: not found\n", name.c_str());
        return 127;
    }

    const int64_t start = nowNs();
    const std::string cwd = currentDir();
    const std::string input = readLink("/proc/self/fd/0");
    const char *worker = std::getenv(kWorkerVar);
    const pid_t parent = ::getppid();
    const bool top = worker && std::atol(worker) == static_cast<long>(parent);
    const std::string links = top ? linkLines(argv, cwd) : std::string();
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, real.c_str(), nullptr, nullptr, argv, environ);
    if (spawned != 0) {
        std::fprintf(stderr, "%s: %s\n", real.c_str(), std::strerror(spawned));
        return 127;
    }
    int status = 0;
    if (waitFor(child, &status, nullptr) < 0)
        status = 127 << 8;
    const int64_t end = nowNs();

    std::string line = links + std::to_string(start) + '\t' + std::to_string(end) + '\t'
                       + std::to_string(::getpid()) + '\t' + std::to_string(parent) + '\t'
                       + (top ? "1" : "0") + '\t' + std::to_string(status) + '\t'
                       + escapeField(name) + '\t' + escapeField(real) + '\t' + escapeField(cwd)
                       + '\t' + escapeField(input);
    for (int i = 0; argv[i]; ++i)
        line += '\t' + escapeField(argv[i]);
    line += '\n';
    // One write per line on an O_APPEND file: concurrent wrappers do not mix.
    // A wrapper inside a shell line runs under the file-size limit the line
    // set for its tools, which the record of a large run passes: the record
    // is the measurement's, not the tool's, so the soft limit goes back up
    // to the hard one for it (the tool has ended).
    struct rlimit fsize{};
    if (::getrlimit(RLIMIT_FSIZE, &fsize) == 0 && fsize.rlim_cur != fsize.rlim_max) {
        fsize.rlim_cur = fsize.rlim_max;
        ::setrlimit(RLIMIT_FSIZE, &fsize);
    }
    const int fd = ::open(record, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 || !writeAll(fd, line))
        std::fprintf(stderr, "%s: cannot write the record %s\n", name.c_str(), record);
    if (fd >= 0)
        ::close(fd);

    if (WIFSIGNALED(status)) {
        ::signal(WTERMSIG(status), SIG_DFL);
        ::raise(WTERMSIG(status));
        return 128 + WTERMSIG(status);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}

// --- the record ----------------------------------------------------------------

struct SCommand
{
    int64_t start = 0;
    int64_t end = 0;
    long pid = 0;
    bool top = false;
    int status = 0;
    std::string name;
    std::string real;
    std::string cwd;
    std::string input;
    std::vector<std::string> argv;
};

struct SLink
{
    std::string path;
    std::string target;
};

bool readRecord(const char *path, std::vector<SCommand> &commands, std::vector<SLink> *links = nullptr)
{
    FILE *file = std::fopen(path, "r");
    if (!file) {
        std::fprintf(stderr, "cannot read %s: %s\n", path, std::strerror(errno));
        return false;
    }
    char *buffer = nullptr;
    size_t size = 0;
    ssize_t n;
    int lineNo = 0;
    bool ok = true;
    while ((n = ::getline(&buffer, &size, file)) >= 0) {
        ++lineNo;
        std::string line(buffer, static_cast<size_t>(n));
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        const std::vector<std::string> fields = splitTabs(line);
        if (fields.size() == 3 && fields[0] == "L") {
            if (links)
                links->push_back(SLink{fields[1], fields[2]});
            continue;
        }
        if (fields.size() < 11) {
            std::fprintf(stderr, "%s:%d: malformed record line\n", path, lineNo);
            ok = false;
            continue;
        }
        SCommand command;
        command.start = std::atoll(fields[0].c_str());
        command.end = std::atoll(fields[1].c_str());
        command.pid = std::atol(fields[2].c_str());
        command.top = fields[4] == "1";
        command.status = std::atoi(fields[5].c_str());
        command.name = fields[6];
        command.real = fields[7];
        command.cwd = fields[8];
        command.input = fields[9];
        command.argv.assign(fields.begin() + 10, fields.end());
        commands.push_back(std::move(command));
    }
    std::free(buffer);
    std::fclose(file);
    return ok;
}

void makeDirs(const std::string &path)
{
    if (path.empty())
        return;
    struct stat st{};
    if (::stat(path.c_str(), &st) == 0)
        return;
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        makeDirs(path.substr(0, slash));
    ::mkdir(path.c_str(), 0755);
}

// --- replay ----------------------------------------------------------------------

// A scratch file without a name in dir (O_TMPFILE; where the file system has
// none, a file made from the template and removed at once).
int openScratch(const std::string &dir, const std::string &pathTemplate)
{
#ifdef O_TMPFILE
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
#endif
    std::vector<char> path(pathTemplate.begin(), pathTemplate.end());
    path.push_back('\0');
    const int named = ::mkostemp(path.data(), O_CLOEXEC);
    if (named >= 0)
        ::unlink(path.data());
    return named;
}

// "exit 3", "signal 9": a wait status as a reader wants it.
std::string statusText(int status)
{
    if (WIFEXITED(status))
        return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// The command as one line (its arguments after the tool's name, escaped,
// cut at 300 bytes).
std::string commandText(const SCommand &command)
{
    std::string text = command.name;
    for (size_t a = 1; a < command.argv.size(); ++a)
        text += ' ' + command.argv[a];
    return escapeField(text.substr(0, 300));
}

int replay(const char *recordPath)
{
    std::vector<SCommand> all;
    std::vector<SLink> links;
    if (!readRecord(recordPath, all, &links))
        return 2;
    // What the worker prepared for its commands, made before the clock starts.
    for (const SLink &link : links) {
        const size_t slash = link.path.find_last_of('/');
        if (slash != std::string::npos && slash > 0)
            makeDirs(link.path.substr(0, slash));
        struct stat st{};
        if (::lstat(link.path.c_str(), &st) != 0 && ::symlink(link.target.c_str(), link.path.c_str()) != 0)
            std::fprintf(stderr, "cannot link %s: %s\n", link.path.c_str(), std::strerror(errno));
    }
    std::vector<SCommand> commands;
    for (SCommand &command : all) {
        if (command.top)
            commands.push_back(std::move(command));
    }
    std::stable_sort(commands.begin(), commands.end(),
                     [](const SCommand &a, const SCommand &b) { return a.start < b.start; });
    const size_t count = commands.size();
    for (const SCommand &command : commands)
        makeDirs(command.cwd);

    // need[i]: how many commands had ended before command i started; they all
    // end before it starts again. done is kept in the order of the recorded ends.
    std::vector<size_t> byEnd(count);
    for (size_t i = 0; i < count; ++i)
        byEnd[i] = i;
    std::stable_sort(byEnd.begin(), byEnd.end(),
                     [&](size_t a, size_t b) { return commands[a].end < commands[b].end; });
    std::vector<size_t> endRank(count);
    std::vector<int64_t> ends(count);
    for (size_t r = 0; r < count; ++r) {
        endRank[byEnd[r]] = r;
        ends[r] = commands[byEnd[r]].end;
    }
    std::vector<size_t> need(count);
    for (size_t i = 0; i < count; ++i)
        need[i] = static_cast<size_t>(std::lower_bound(ends.begin(), ends.end(), commands[i].start)
                                      - ends.begin());

    // Standard output and error went to the worker through pipes, one pair a
    // command; here each command gets a scratch file of its own (not
    // /dev/null, which some tools treat as "no output wanted" and stop
    // early), without a name, on the record's file system, gone when the
    // command ends. One file for all would pass the file-size limit the
    // commands set for themselves, and the commands after that would fail.
    const std::string recordDir = [&] {
        const std::string path = recordPath;
        const size_t slash = path.find_last_of('/');
        return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
    }();
    const std::string scratchTemplate = recordDir + "/.replay-out.XXXXXX";
    {
        const int probe = openScratch(recordDir, scratchTemplate);
        if (probe < 0) {
            std::fprintf(stderr, "cannot make a scratch file in %s: %s\n", recordDir.c_str(),
                         std::strerror(errno));
            return 2;
        }
        ::close(probe);
    }

    std::vector<bool> done(count, false);
    std::map<pid_t, size_t> running;
    size_t prefix = 0;     // ends[0..prefix) have all ended
    size_t next = 0;
    size_t failedToStart = 0;
    size_t mismatched = 0;
    size_t maxParallel = 0;
    long maxRss = 0;
    bool orderKept = true;
    std::string mismatches;   // the first few, a line each
    const size_t kShownMismatches = 5;

    const int64_t t0 = nowNs();
    while (next < count || !running.empty()) {
        while (next < count && prefix >= need[next]) {
            const SCommand &command = commands[next];
            std::vector<char *> argv;
            for (const std::string &arg : command.argv)
                argv.push_back(const_cast<char *>(arg.c_str()));
            argv.push_back(nullptr);
            const bool fileInput = !command.input.empty() && command.input[0] == '/'
                                   && command.input.compare(0, 5, "/dev/") != 0;
            const pid_t pid = ::fork();
            if (pid == 0) {
                if (!command.cwd.empty() && ::chdir(command.cwd.c_str()) != 0)
                    ::_exit(126);
                const int in = ::open(fileInput ? command.input.c_str() : "/dev/null", O_RDONLY | O_CLOEXEC);
                const int out = openScratch(recordDir, scratchTemplate);
                if (in < 0 || out < 0)
                    ::_exit(126);
                ::dup2(in, 0);
                ::dup2(out, 1);
                ::dup2(out, 2);
                ::execv(command.real.c_str(), argv.data());
                ::_exit(127);
            }
            if (pid < 0) {
                const std::string reason = std::strerror(errno);
                ++failedToStart;
                if (failedToStart <= kShownMismatches)
                    mismatches += "not started (" + reason + "): " + commandText(command) + '\n';
                done[endRank[next]] = true;
            } else {
                running[pid] = next;
                maxParallel = std::max(maxParallel, running.size());
            }
            ++next;
        }
        while (prefix < count && done[prefix])
            ++prefix;
        if (running.empty()) {
            if (next < count && prefix < need[next]) {
                std::fprintf(stderr, "replay: the recorded order cannot be kept\n");
                orderKept = false;
                break;
            }
            continue;
        }
        int status = 0;
        rusage usage{};
        const pid_t pid = waitFor(-1, &status, &usage);
        if (pid < 0) {
            std::fprintf(stderr, "replay: wait: %s\n", std::strerror(errno));
            orderKept = false;
            break;
        }
        const auto it = running.find(pid);
        if (it == running.end())
            continue;
        const SCommand &command = commands[it->second];
        maxRss = std::max(maxRss, usage.ru_maxrss);
        if (status != command.status) {
            if (mismatched < kShownMismatches)
                mismatches += "recorded " + statusText(command.status) + ", replayed "
                              + statusText(status) + ": " + commandText(command) + '\n';
            ++mismatched;
        }
        done[endRank[it->second]] = true;
        running.erase(it);
        while (prefix < count && done[prefix])
            ++prefix;
    }
    const int64_t t1 = nowNs();

    rusage children{};
    ::getrusage(RUSAGE_CHILDREN, &children);
    std::printf("wall_s=%.3f maxrss_kb=%ld user_s=%.3f sys_s=%.3f commands=%zu parallel=%zu "
                "not_started=%zu status_differs=%zu\n",
                (t1 - t0) / 1e9, std::max(maxRss, children.ru_maxrss),
                children.ru_utime.tv_sec + children.ru_utime.tv_usec / 1e6,
                children.ru_stime.tv_sec + children.ru_stime.tv_usec / 1e6, count, maxParallel,
                failedToStart, mismatched);
    std::fflush(stdout);
    if (mismatched > 0 || failedToStart > 0) {
        std::fprintf(stderr, "replay: %zu of %zu commands ended otherwise than in the run, %zu not started:\n%s",
                     mismatched, count, failedToStart, mismatches.c_str());
        if (mismatched > kShownMismatches)
            std::fprintf(stderr, "(and %zu more)\n", mismatched - kShownMismatches);
    }
    if (!orderKept)
        return 2;
    return mismatched > 0 || failedToStart > 0 ? 1 : 0;
}

// --- run -------------------------------------------------------------------------

int runProgram(int argc, char **argv)
{
    std::string record;
    std::string wrappers;
    std::string log;
    int i = 0;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--record") == 0 && i + 1 < argc)
            record = argv[++i];
        else if (std::strcmp(argv[i], "--wrappers") == 0 && i + 1 < argc)
            wrappers = argv[++i];
        else if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc)
            log = argv[++i];
        else {
            std::fprintf(stderr, "run: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (i + 1 >= argc || record.empty() != wrappers.empty()) {
        std::fprintf(stderr, "usage: inventory_bench run [--log FILE] [--record FILE --wrappers DIR] -- PROGRAM [ARG ...]\n");
        return 2;
    }
    int logFd = -1;
    if (!log.empty()) {
        logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (logFd < 0) {
            std::fprintf(stderr, "cannot open %s: %s\n", log.c_str(), std::strerror(errno));
            return 2;
        }
    }
    char **program = argv + i + 1;
    if (!record.empty()) {
        const char *path = std::getenv("PATH");
        const std::string oldPath = path ? path : "/usr/bin:/bin";
        ::setenv(kRecordVar, record.c_str(), 1);
        ::setenv(kPathVar, oldPath.c_str(), 1);
        ::setenv("PATH", (wrappers + ":" + oldPath).c_str(), 1);
    }

    const int64_t t0 = nowNs();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!record.empty())
            ::setenv(kWorkerVar, std::to_string(::getpid()).c_str(), 1);
        if (logFd >= 0) {
            ::dup2(logFd, 1);
            ::dup2(logFd, 2);
        }
        ::execv(program[0], program);
        std::fprintf(stderr, "cannot start %s: %s\n", program[0], std::strerror(errno));
        ::_exit(127);
    }
    if (pid < 0) {
        std::fprintf(stderr, "fork: %s\n", std::strerror(errno));
        return 2;
    }
    int status = 0;
    rusage usage{};
    if (waitFor(pid, &status, &usage) < 0) {
        std::fprintf(stderr, "wait: %s\n", std::strerror(errno));
        return 2;
    }
    const int64_t t1 = nowNs();
    const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::printf("wall_s=%.3f maxrss_kb=%ld user_s=%.3f sys_s=%.3f exit=%d\n", (t1 - t0) / 1e9,
                usage.ru_maxrss, usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6,
                usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6, exitCode);
    return 0;
}

// --- tools -----------------------------------------------------------------------

int toolSummary(const char *recordPath)
{
    std::vector<SCommand> commands;
    if (!readRecord(recordPath, commands))
        return 2;
    struct STotals
    {
        size_t count = 0;
        int64_t ns = 0;
    };
    std::map<std::string, STotals> started;   // by the program itself
    std::map<std::string, STotals> nested;    // by its shell lines
    for (const SCommand &command : commands) {
        STotals &totals = (command.top ? started : nested)[command.name];
        ++totals.count;
        totals.ns += command.end - command.start;
    }
    std::printf("%-10s %-8s %9s %10s %9s\n", "tool", "started", "commands", "seconds", "ms each");
    for (const auto *group : {&started, &nested}) {
        for (const auto &entry : *group) {
            const STotals &t = entry.second;
            std::printf("%-10s %-8s %9zu %10.3f %9.2f\n", entry.first.c_str(),
                        group == &started ? "worker" : "shell", t.count, t.ns / 1e9,
                        t.count ? t.ns / 1e6 / t.count : 0.0);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 1)
        return 2;
    if (baseName(argv[0]) != "inventory_bench")
        return wrapTool(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "run")
        return runProgram(argc - 2, argv + 2);
    if (mode == "replay" && argc == 3)
        return replay(argv[2]);
    if (mode == "tools" && argc == 3)
        return toolSummary(argv[2]);
    std::fprintf(stderr,
                 "usage: inventory_bench run [--log FILE] [--record FILE --wrappers DIR] -- PROGRAM [ARG ...]\n"
                 "       inventory_bench replay FILE\n"
                 "       inventory_bench tools FILE\n");
    return 2;
}
