#ifndef FWR_ENGINE_BASELINE_DEBTOOL_DEBTOOL_H
#define FWR_ENGINE_BASELINE_DEBTOOL_DEBTOOL_H

#include "engine/baseline/rException/rexception.h"
#include "engine/baseline/rpmTool/packagetoolrunner.h"

// Runner of the deb package tool: runs it with an argument list (no shell)
// and returns its standard output as non-empty lines; see packagetool::run
// for the warning log ("_deb_err_warn.log") and the RException cases.
class CDebTool : public CPackageTool
{
    Q_OBJECT
public:
    explicit CDebTool(const QString &toolPath) : CPackageTool(QStringLiteral("deb"), toolPath) {}
};

#endif
