/*
 * Hands each argument list to packagetool::run under the name "deb", with the stored tool path and
 * time limit.
 */
#include "engine/baseline/debTool/debtool.h"

CDebTool::CDebTool(const QString &path) : QObject(nullptr), toolPath(path) {}

CDebTool::~CDebTool() = default;

QStringList CDebTool::runCommand(const QStringList &arguments, const QString &inputFile)
{
    return packagetool::run(QStringLiteral("deb"), toolPath, arguments, inputFile, timeLimitMs);
}
