#ifndef FWR_TESTS_SUPPORT_TESTUTIL_H
#define FWR_TESTS_SUPPORT_TESTUTIL_H

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <json/json.h>

#include <functional>

class CLogger;

namespace fwrtest {

// Loggers with a worker thread that a test keeps for the whole program: they
// are shut down (entries written, thread ended) once every test has run, with
// CGlobal::gp_logger, so that no logger thread is still running while the
// program's statics are destroyed.
void shutDownAtEnd(CLogger *logger);

// Reads a whole file; empty when it cannot be read.
QByteArray readFile(const QString &path);
// Writes a whole file, creating its folder; false on failure.
bool writeFile(const QString &path, const QByteArray &data);

// Runs a program with arguments (no shell) and waits for it.
struct ProcessResult {
    int exitCode = -1;
    bool finished = false;
    QByteArray out;
    QByteArray err;
};
ProcessResult runProcess(const QString &program, const QStringList &args,
                         const QStringList &extraEnv = {}, const QString &workDir = {},
                         int timeoutMs = 120000);

// The parsed form of a JSON text, for comparisons that do not depend on the
// order of members; a text that does not parse fails the test.
Json::Value parseJson(const QString &json);

// Removes a file or a folder with all it holds, by the bytes of each name
// (Qt's recursive removal cannot name a name that is no text of the locale,
// and leaves it), without following a link or entering another file system
// (a mount point stays). Folders the test made unreadable or unwritable are
// opened up first. True when nothing is left at the path.
bool removeTree(const QString &path);

// A QCoreApplication for tests that need an event loop or Qt's process facilities.
void ensureApp();

// Calls `call` with this process's soft limit of open files set `spare`
// above its lowest free descriptor, so that no more than `spare` descriptors
// can be made meanwhile (0: not one, 1: a file but no pipe); the calling
// thread must make none before the call does. The limit is restored after;
// false when it could not be set.
bool withDescriptorsLeft(int spare, const std::function<void()> &call);

// A folder that nobody, root included, can create or remove entries in while
// the object lives: the immutable attribute (as chattr +i sets it), taken off
// again by the destructor whatever the test did. Where the file system or
// the process's rights refuse it, isSet() is false and why() says why (skip
// the test then).
class ImmutableFolder
{
public:
    explicit ImmutableFolder(const QString &path);
    ~ImmutableFolder();
    ImmutableFolder(const ImmutableFolder &) = delete;
    ImmutableFolder &operator=(const ImmutableFolder &) = delete;
    bool isSet() const { return m_set; }
    QString why() const { return m_why; }

private:
    QString m_path;
    bool m_set = false;
    QString m_why;
};

} // namespace fwrtest

#endif
