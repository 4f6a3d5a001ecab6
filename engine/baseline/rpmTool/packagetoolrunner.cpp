#include "engine/baseline/rpmTool/packagetoolrunner.h"

#include <QFileInfo>
#include <QStandardPaths>

#include "engine/baseline/rException/rexception.h"
#include "engine/baseline/rpmTool/packagetoolcommand.h"
#include "engine/baseline/runfolders/runfolders.h"
#include "engine/global/global.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace packagetool {

namespace {

QString missingToolMessage(const QString &toolWord, const QString &toolPath)
{
    return QStringLiteral("Cannot find the %1 tool '%2'!").arg(toolWord, toolPath);
}

// The executable to start: a path as it stands when a file is there, a bare
// name as found on PATH; empty when there is none.
QString resolveTool(const QString &toolPath)
{
    if (toolPath.isEmpty())
        return QString();
    if (toolPath.contains(QLatin1Char('/')))
        return QFileInfo::exists(toolPath) ? toolPath : QString();
    return QStandardPaths::findExecutable(toolPath);
}

// The run's own "baseline" folder of the engine temp directory; empty
// while there is none (or a link in its place).
QString baselineFolder()
{
    const QFileInfo folder(CGlobal::g_engineTmpDir.absoluteFilePath(QStringLiteral("baseline")));
    return folder.isDir() && !folder.isSymLink() ? folder.absoluteFilePath() : QString();
}

// Appends to the warning log. The log lies in the run's own "baseline"
// folder; without that folder nothing is written, and a link planted in
// the log's place is not followed.
void appendWarnings(const QString &toolWord, const QByteArray &text)
{
    if (text.isEmpty() || baselineFolder().isEmpty())
        return;
    const QByteArray path = QFile::encodeName(warningLogPath(toolWord));
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                          0644);
    if (fd < 0)
        return;
    qint64 written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.constData() + written, size_t(text.size() - written));
        if (n <= 0)
            break;
        written += n;
    }
    ::close(fd);
}

QStringList nonEmptyLines(const QByteArray &output)
{
    QStringList lines;
    for (QByteArray line : output.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            lines.append(QString::fromUtf8(line));
    }
    return lines;
}

} // namespace

QString warningLogPath(const QString &toolWord)
{
    return CGlobal::g_engineTmpDir.absolutePath() + QStringLiteral("/baseline/Threadid_")
           + QString::number(static_cast<qulonglong>(pthread_self())) + QLatin1Char('_') + toolWord
           + QStringLiteral("_err_warn.log");
}

QStringList run(const QString &toolWord, const QString &toolPath, const QStringList &arguments,
                const QString &inputFile, int timeLimitMs)
{
    bool empty = true;
    for (const QString &argument : arguments)
        empty = empty && argument.isEmpty();
    if (empty)
        FWR_THROW_REXCEPTION(QStringLiteral("Null input command!"));

    const QString program = resolveTool(toolPath);
    if (program.isEmpty())
        FWR_THROW_REXCEPTION(missingToolMessage(toolWord, toolPath));

    // dpkg-deb decompresses with a fixed number of threads, so that its
    // memory does not grow with the machine's processors. The bound is set
    // in its environment, which a dpkg-deb without the option ignores.
    QStringList environment;
    if (QFileInfo(program).fileName() == QLatin1String("dpkg-deb"))
        environment.append(dpkgDebThreadsVariable());

    // The tool's temporary files (dpkg-deb unpacks a control member there)
    // go to a fresh folder in the run's own folder (CRunFolders) of the
    // "baseline" folder of the engine temp directory (of the temp directory
    // itself before that exists), removed afterwards, and no file it writes
    // may pass the package queries' file limit.
    const QString baseline = baselineFolder();
    const QString own = CRunFolders::folderIn(
        baseline.isEmpty() ? CGlobal::g_engineTmpDir.absolutePath() : baseline);
    const QString noFolder =
        QStringLiteral("No folder for the temporary files of the %1 tool '%2'!").arg(toolWord, toolPath);
    if (own.isEmpty())
        FWR_THROW_REXCEPTION(noFolder);
    const CToolFolder tempDir(own + QStringLiteral("/tooltmp-XXXXXX"));
    if (!tempDir.isValid())
        FWR_THROW_REXCEPTION(noFolder);
    QByteArray output;
    QByteArray errors;
    int status = -1;
    const int outcome = CGlobal::ExecuteCommandWithStatus(
        program, arguments, timeLimitMs, output, errors, status, inputFile,
        CGlobal::kPackageToolMemoryLimit, queryFileLimit(), tempDir.path(), environment);
    switch (outcome) {
    case CGlobal::eProgramFinished:
        break;
    case CGlobal::eProgramInputUnreadable:
        return QStringList();
    case CGlobal::eProgramTimedOut:
        FWR_THROW_REXCEPTION(QStringLiteral("The %1 tool '%2' did not finish within %3 ms!")
                                 .arg(toolWord, toolPath, QString::number(timeLimitMs)));
    case CGlobal::eProgramOutputTooLarge:
        FWR_THROW_REXCEPTION(QStringLiteral("The %1 tool '%2' printed more than %3 bytes!")
                                 .arg(toolWord, toolPath,
                                      QString::number(CGlobal::kCommandOutputLimit)));
    default:
        FWR_THROW_REXCEPTION(missingToolMessage(toolWord, toolPath));
    }
    // 127 is the status of a command that could not be found (a script
    // whose interpreter is missing, a wrapper that found no tool, the shell
    // that sets the memory limit not finding it): no tool ran, so nothing
    // goes to the warning log.
    if (status == 127)
        FWR_THROW_REXCEPTION(missingToolMessage(toolWord, toolPath));
    appendWarnings(toolWord, errors);
    return nonEmptyLines(output);
}

} // namespace packagetool

CPackageTool::CPackageTool(const QString &word, const QString &path)
    : QObject(nullptr), toolWord(word), toolPath(path)
{
}

CPackageTool::~CPackageTool() = default;

QStringList CPackageTool::runCommand(const QStringList &arguments, const QString &inputFile)
{
    return packagetool::run(toolWord, toolPath, arguments, inputFile, timeLimitMs);
}
