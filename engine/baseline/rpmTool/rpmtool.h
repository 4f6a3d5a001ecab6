#ifndef FWR_ENGINE_BASELINE_RPMTOOL_RPMTOOL_H
#define FWR_ENGINE_BASELINE_RPMTOOL_RPMTOOL_H

#include "engine/baseline/rException/rexception.h"
#include "engine/baseline/rpmTool/packagetoolrunner.h"

// Runner of the rpm package tool: runs it with an argument list (no shell)
// and returns its standard output as non-empty lines; see packagetool::run
// for the warning log ("_rpm_err_warn.log") and the RException cases.
class CRpmTool : public CPackageTool
{
    Q_OBJECT
public:
    explicit CRpmTool(const QString &toolPath) : CPackageTool(QStringLiteral("rpm"), toolPath) {}
};

#endif
