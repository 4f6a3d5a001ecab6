/*
 * Gives the tests file access, child processes, folder removal, an immutable-folder guard, a
 * lowered descriptor limit and an orderly end for loggers. parseJson() and the ImmutableFolder
 * destructor report trouble as a test failure; the other helpers hand it back to the caller.
 * Loggers passed to shutDownAtEnd() wait in a mutex-guarded list, which a global test environment
 * registered during static initialisation empties once the tests have run.
 */
#include "support/testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include "engine/global/global.h"
#include "engine/logger/logger.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>
#include <string>

namespace fwrtest {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

Json::Value parseJson(const QString &json)
{
    Json::Value value;
    Json::CharReaderBuilder builder;
    std::string errors;
    const std::string text = json.toStdString();
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // ADD_FAILURE() does not end the test, so the caller still gets a value and goes on with
    // whatever the parser left in it.
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors))
        ADD_FAILURE() << "not JSON: " << text;
    return value;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(data) == data.size();
}

ProcessResult runProcess(const QString &program, const QStringList &args,
                         const QStringList &extraEnv, const QString &workDir, int timeoutMs)
{
    ProcessResult r;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Locale and time zone are fixed so that the child's output does not follow the caller's
    // settings; extraEnv comes later and can override both.
    env.insert("LC_ALL", "C.UTF-8");
    env.insert("TZ", "UTC");
    for (const QString &kv : extraEnv) {
        const int eq = kv.indexOf('=');
        // Only the first '=' splits: "A=b=c" sets A to "b=c". An entry with no '=' or with nothing
        // before it is skipped.
        if (eq > 0)
            env.insert(kv.left(eq), kv.mid(eq + 1));
    }
    p.setProcessEnvironment(env);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, args);
    // A program that does not start leaves the defaults in place: finished false, exit code -1.
    if (!p.waitForStarted(10000))
        return r;
    r.finished = p.waitForFinished(timeoutMs);
    // After a timeout the child is killed and waited for, so the output it wrote until then can
    // still be read; finished stays false.
    if (!r.finished) {
        p.kill();
        p.waitForFinished(5000);
    }
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

namespace {

// Sets or clears the immutable attribute of a folder; empty, or why not.
QString setImmutable(const QString &path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return qt_error_string(errno);
    int flags = 0;
    QString why;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        why = qt_error_string(errno);
    } else {
        // Only the immutable bit changes; the other flags just read are written back as they were.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0)
            why = qt_error_string(errno);
    }
    ::close(fd);
    return why;
}

} // namespace

ImmutableFolder::ImmutableFolder(const QString &path) : m_path(path)
{
    m_why = setImmutable(path, true);
    m_set = m_why.isEmpty();
    if (!m_set)
        m_why = QStringLiteral("the immutable attribute cannot be set on %1: %2").arg(path, m_why);
}

ImmutableFolder::~ImmutableFolder()
{
    // Nothing is undone when the constructor could not set the attribute. One that cannot be
    // cleared would block later removal of the folder, hence the test failure.
    if (m_set) {
        const QString why = setImmutable(m_path, false);
        if (!why.isEmpty())
            ADD_FAILURE() << "the immutable attribute stays on " << m_path.toStdString() << ": "
                          << why.toStdString();
    }
}

namespace {

// Removes what the open folder holds, names taken as bytes; stays on device.
bool removeBelow(int folder, dev_t device)
{
    // closedir() closes the descriptor it was given, so the listing uses a duplicate and `folder`
    // stays open for the calls below.
    const int listing = ::dup(folder);
    if (listing < 0)
        return false;
    DIR *dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return false;
    }
    // The names are collected before the first removal, so the folder does not change while it is
    // being read.
    std::vector<std::string> names;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    bool ok = true;
    for (const std::string &name : names) {
        struct stat st;
        if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            // The call stands left of `&& ok` so that it runs even after an earlier failure; one
            // stubborn entry does not keep the rest.
            ok = ::unlinkat(folder, name.c_str(), 0) == 0 && ok;
            continue;
        }
        if (st.st_dev != device) {
            ok = false;   // a mount point: left as it is
            continue;
        }
        ::fchmodat(folder, name.c_str(), S_IRWXU, 0);
        const int sub = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) {
            ok = false;
            continue;
        }
        ok = removeBelow(sub, st.st_dev) && ok;
        ::close(sub);
        ok = ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 && ok;
    }
    return ok;
}

} // namespace

bool removeTree(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    // A path that is already gone counts as removed; another lstat() error does not.
    if (::lstat(name.constData(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlink(name.constData()) == 0;
    ::chmod(name.constData(), S_IRWXU);
    const int folder = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return false;
    // The result can be dropped: rmdir() refuses a folder that still holds something, so it alone
    // decides the answer.
    removeBelow(folder, st.st_dev);
    ::close(folder);
    return ::rmdir(name.constData()) == 0;
}

void ensureApp()
{
    if (QCoreApplication::instance())
        return;
    // QCoreApplication keeps using argc and argv after its constructor, so they must be static.
    static int argc = 1;
    static char name[] = "fwr_tests";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

} // namespace fwrtest

namespace fwrtest {
namespace {

std::mutex g_endLoggersMutex;
std::vector<CLogger *> g_endLoggers;

class LoggerShutdown : public ::testing::Environment
{
public:
    void TearDown() override
    {
        std::vector<CLogger *> loggers;
        {
            // The list is taken over under the lock, and the shutdowns run without it, so they do
            // not hold up shutDownAtEnd().
            std::lock_guard<std::mutex> lock(g_endLoggersMutex);
            loggers.swap(g_endLoggers);
        }
        if (CGlobal::gp_logger)
            loggers.push_back(CGlobal::gp_logger);
        for (CLogger *logger : loggers)
            logger->shutdown();
    }
};

::testing::Environment *const kLoggerShutdown =
    ::testing::AddGlobalTestEnvironment(new LoggerShutdown);

} // namespace

void shutDownAtEnd(CLogger *logger)
{
    std::lock_guard<std::mutex> lock(g_endLoggersMutex);
    g_endLoggers.push_back(logger);
}

bool withDescriptorsLeft(int spare, const std::function<void()> &call)
{
    struct rlimit saved {};
    if (::getrlimit(RLIMIT_NOFILE, &saved) != 0)
        return false;
    // dup() returns the lowest free descriptor, which is closed again at once. If that is 7 and
    // spare is 1, the limit becomes 8: descriptor 7 can still be made, 8 cannot.
    const int lowest = ::dup(0);
    if (lowest < 0)
        return false;
    ::close(lowest);
    struct rlimit low = saved;
    low.rlim_cur = rlim_t(lowest + spare);
    if (::setrlimit(RLIMIT_NOFILE, &low) != 0)
        return false;
    call();
    // The hard limit was left alone, so raising the soft limit again needs no privilege.
    return ::setrlimit(RLIMIT_NOFILE, &saved) == 0;
}

} // namespace fwrtest
