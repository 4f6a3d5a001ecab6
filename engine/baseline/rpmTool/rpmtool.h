#ifndef FWR_ENGINE_BASELINE_RPMTOOL_RPMTOOL_H
#define FWR_ENGINE_BASELINE_RPMTOOL_RPMTOOL_H

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include "engine/baseline/rException/rexception.h"
#include "engine/baseline/rpmTool/packagetoolrunner.h"

// Runner of the rpm package tool: runs it with an argument list (no shell)
// and returns its standard output as non-empty lines; see
// packagetool::run for the warning log and the RException cases.
class CRpmTool : public QObject
{
    Q_OBJECT
public:
    explicit CRpmTool(const QString &toolPath);
    ~CRpmTool() override;

    QString getToolPath() const { return toolPath; }
    void setToolPath(const QString &path) { toolPath = path; }
    // Longest time one run may take (ms); then the tool is killed.
    int getTimeLimit() const { return timeLimitMs; }
    void setTimeLimit(int msecs) { timeLimitMs = msecs; }

    // Runs the tool with these arguments, standard input from inputFile when
    // one is given. Throws RException.
    QStringList runCommand(const QStringList &arguments, const QString &inputFile = QString());

signals:
    void outMsg(QByteArray message);

private:
    QString toolPath;
    int timeLimitMs = packagetool::kDefaultTimeLimitMs;
};

#endif
