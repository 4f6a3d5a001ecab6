/*
 * Runs rpm through the shared packagetool::run, passing on the stored tool path, the caller's
 * arguments and input file, and a time limit.
 */
#include "engine/baseline/rpmTool/rpmtool.h"

CRpmTool::CRpmTool(const QString &path) : QObject(nullptr), toolPath(path) {}

CRpmTool::~CRpmTool() = default;

QStringList CRpmTool::runCommand(const QStringList &arguments, const QString &inputFile)
{
    return packagetool::run(QStringLiteral("rpm"), toolPath, arguments, inputFile, timeLimitMs);
}
