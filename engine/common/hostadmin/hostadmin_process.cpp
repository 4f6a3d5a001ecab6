// Process control: a value from the service process's status file, the
// version a product program reports, and ending a process with those of its
// direct children that carry its name. Processes are read from /proc and
// signalled with kill(2); no process list is parsed from a shell.
#include "engine/global/global.h"

#include "engine/logger/logger.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

const int kProcessTimeoutMs = 100000;
// Exactly 15 characters long, so the kernel's limit on command names leaves it whole.
const char *const kServiceProcessName = "fwr_service_x64";
// The kernel keeps at most 15 characters of a command name.
const int kCommLength = 15;

// Gives empty bytes when the file cannot be opened, which happens in normal use when a process
// ends between the listing of /proc and this read.
QByteArray readProcFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QString processName(qint64 pid)
{
    return QString::fromUtf8(readProcFile(QStringLiteral("/proc/%1/comm").arg(pid))).trimmed();
}

// The PPid line of the process's status file; -1 when it cannot be read.
qint64 parentPid(qint64 pid)
{
    const QList<QByteArray> lines = readProcFile(QStringLiteral("/proc/%1/status").arg(pid)).split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("PPid:")) {
            bool ok = false;
            // The 5 is the length of "PPid:"; "PPid:\t1234" leaves 1234 after trimming.
            const qint64 value = line.mid(5).trimmed().toLongLong(&ok);
            return ok ? value : -1;
        }
    }
    return -1;
}

// Keeps the entries of /proc whose names are positive numbers, in ascending numeric order. The
// list is a snapshot: a process in it may be gone by the time it is read.
QList<qint64> allPids()
{
    QList<qint64> pids;
    const QStringList names = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        bool ok = false;
        const qint64 pid = name.toLongLong(&ok);
        if (ok && pid > 0)
            pids << pid;
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

// Cuts the wanted name to what the kernel keeps: "fleetwright_agent" is compared as
// "fleetwright_age". Longer names that share their first 15 characters therefore count as equal.
// An empty comm, from an unreadable process, matches nothing.
bool sameName(const QString &comm, const QString &name)
{
    return !comm.isEmpty() && comm == name.left(kCommLength);
}

} // namespace

// The key is a regular expression matched against each line of the status file of the service
// process with the lowest pid. The first number in the matching lines is divided by 1024: "VmRSS:
// 20480 kB" gives 20.0. With no such process, an invalid pattern or no number, the initial -1 is
// divided as well, giving a small negative result.
double CGlobal::getServiceStatusValue(const QString &key)
{
    int value = -1;
    const QRegularExpression pattern(key);
    for (const qint64 pid : allPids()) {
        if (!sameName(processName(pid), QLatin1String(kServiceProcessName)))
            continue;
        if (!pattern.isValid())
            break;
        QStringList matching;
        const QString status = QString::fromUtf8(readProcFile(QStringLiteral("/proc/%1/status").arg(pid)));
        for (const QString &line : status.split(QLatin1Char('\n'))) {
            if (pattern.match(line).hasMatch())
                matching << line;
        }
        // Matching lines are joined in file order, so a key that fits several lines yields the
        // number that comes first.
        const QString text = matching.join(QLatin1Char(' ')).simplified();
        static const QRegularExpression digits(QStringLiteral("(\\d+)"));
        const QRegularExpressionMatch match = digits.match(text);
        if (match.hasMatch()) {
            bool ok = false;
            value = match.captured(1).toInt(&ok);
            // Reached when the digits do not fit an int.
            if (!ok)
                value = 0;
        }
        break;
    }
    return value / 1024.0;
}

QString CGlobal::getToolVersion(const QString &programPath)
{
    const QString command = shellQuote(programPath) + QStringLiteral(" -v");
    QByteArray out, err;
    int exitStatus = -1;
    // The program and its argument are passed separately; the quoted command text above serves
    // only the log message.
    const int run = ExecuteCommandWithStatus(programPath, QStringList() << QStringLiteral("-v"),
                                             kProcessTimeoutMs, out, err, exitStatus);
    if (run != eProgramFinished) {
        FWR_LOG(g_gLogFilepath, 2,
                QStringLiteral("Failed to execute %1 version in %2").arg(command, programPath));
        return QString();
    }
    QString text = QString::fromUtf8(out).simplified();
    FWR_LOG(g_gLogFilepath, 3, text);
    text.remove(QLatin1Char('"'));
    const QString product = QStringLiteral("Fleetwright");
    // Output without the product name is refused, so that a version number printed by some other
    // program is not returned.
    if (!text.contains(product, Qt::CaseInsensitive)) {
        FWR_LOG(g_gLogFilepath, 2, QStringLiteral("Failed to extract %1 version in %2").arg(product, programPath));
        return QString();
    }
    static const QRegularExpression version(QStringLiteral("\\d+.\\d+.\\d+.\\d+"));
    const QRegularExpressionMatch match = version.match(text);
    if (!match.hasMatch()) {
        FWR_LOG(g_gLogFilepath, 2, QStringLiteral("Failed to extract %1 version in %2").arg(product, programPath));
        return QString();
    }
    return match.captured(0);
}

// Children are collected before anything is killed, because a child whose parent has died gets a
// new parent and would no longer be found by its parent id. They are killed first, the process
// itself last. Grandchildren are not followed.
void CGlobal::killProcessWithChildren(quint64 pid, const QString &processName_)
{
    // Never the kernel's idle task, init, or a number that is no process id
    // (kill(2) would take it for a process group or for every process).
    if (pid <= 1 || pid > static_cast<quint64>(INT_MAX)) {
        FWR_LOG(g_gLogFilepath, 2, QStringLiteral("Refusing to end process %1 with pid:%2")
                                       .arg(processName_, QString::number(pid)));
        return;
    }
    const qint64 target = static_cast<qint64>(pid);
    QString listing;
    QList<qint64> children;
    for (const qint64 candidate : allPids()) {
        const QString comm = processName(candidate);
        // This filter is wider than the one for killing: a name that merely contains the wanted
        // text is logged, while only an equal name with the right parent is added to children. An
        // empty processName_ lists each readable process but kills none, since sameName rejects
        // it.
        if (comm.isEmpty() || !comm.contains(processName_.left(kCommLength)))
            continue;
        const qint64 parent = parentPid(candidate);
        // One entry reads "120 100 name$": pid, parent pid, command, with "$" as the end mark.
        listing += QStringLiteral("%1 %2 %3$").arg(QString::number(candidate), QString::number(parent), comm);
        if (parent == target && sameName(comm, processName_))
            children << candidate;
    }
    if (!listing.isEmpty())
        FWR_LOG(g_gLogFilepath, 0,
                QStringLiteral("All the process running are %1 in format of pid ppid command$.. ").arg(listing));
    for (const qint64 child : children) {
        // Only a successful signal is logged; a child that has already gone is passed over and the
        // loop goes on.
        if (::kill(static_cast<pid_t>(child), SIGKILL) == 0)
            FWR_LOG(g_gLogFilepath, 2,
                    QStringLiteral("Killed Process %1 with pid:%2")
                        .arg(processName_, QString::number(child)));
    }
    // The process itself only when it still carries the name.
    if (sameName(processName(target), processName_)
        && ::kill(static_cast<pid_t>(target), SIGKILL) == 0)
        FWR_LOG(g_gLogFilepath, 2,
                QStringLiteral("Killed Process %1 with ppid:%2").arg(processName_, QString::number(target)));
}
