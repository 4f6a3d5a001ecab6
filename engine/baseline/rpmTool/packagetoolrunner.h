#ifndef FWR_ENGINE_BASELINE_RPMTOOL_PACKAGETOOLRUNNER_H
#define FWR_ENGINE_BASELINE_RPMTOOL_PACKAGETOOLRUNNER_H

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

// The run shared by the rpm and deb tool runners (CRpmTool, CDebTool).
namespace packagetool {

// How long one run of a package tool may take before it is killed with
// everything it started.
constexpr int kDefaultTimeLimitMs = 10 * 60 * 1000;

// Runs the tool at toolPath (a path, or a bare name looked up on PATH) with
// the argument list, directly and without a shell, standard input from
// inputFile when one is given; dpkg-deb gets dpkgDebThreadsVariable() in
// its environment. Returns the non-empty lines of its standard output, in
// order (a line of blanks counts; "\r\n" ends a line like "\n").
// Standard error is appended to the calling thread's warning log
// "<engine temp dir>/baseline/Threadid_<thread>_<toolWord>_err_warn.log",
// which is only created when there is something to write.
//
// Throws RException with "Null input command!" for an empty argument list,
// and with "Cannot find the <toolWord> tool '<toolPath>'!" when the tool is
// missing or cannot be started, or exits with status 127; both with code
// -1. A tool that overruns timeLimitMs throws as well. Any other exit status
// is no failure: a tool that fails shows as missing lines and a warning log.
// An input file that cannot be read gives an empty list; nothing runs.
QStringList run(const QString &toolWord, const QString &toolPath, const QStringList &arguments,
                const QString &inputFile = QString(), int timeLimitMs = kDefaultTimeLimitMs);

// The warning log of the calling thread for the tool word ("rpm", "deb").
QString warningLogPath(const QString &toolWord);

} // namespace packagetool

// What CRpmTool and CDebTool share: the path of the tool's executable, a
// time limit, and the run of packagetool::run under the tool's word.
class CPackageTool : public QObject
{
    Q_OBJECT
public:
    CPackageTool(const QString &toolWord, const QString &toolPath);
    ~CPackageTool() override;

    QString getToolPath() const { return toolPath; }
    void setToolPath(const QString &path) { toolPath = path; }
    // Longest time one run may take (ms); then the tool is killed.
    int getTimeLimit() const { return timeLimitMs; }
    void setTimeLimit(int msecs) { timeLimitMs = msecs; }

    // Runs the tool with these arguments, standard input from inputFile when
    // one is given. Throws RException.
    QStringList runCommand(const QStringList &arguments, const QString &inputFile = QString());

signals:
    // Declared for the tool's messages; nothing emits it.
    void outMsg(QByteArray message);

private:
    QString toolWord;
    QString toolPath;
    int timeLimitMs = packagetool::kDefaultTimeLimitMs;
};

#endif
