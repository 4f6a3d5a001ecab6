#ifndef FWR_ENGINE_BASELINE_DEBSCANNER_DEBSCANNER_H
#define FWR_ENGINE_BASELINE_DEBSCANNER_DEBSCANNER_H

#include "engine/baseline/rpmScanner/packagescanner.h"

// Header values of a package read by the DEB scanner.
using SDebPackageInfo = SRpmPackageInfo;

// The RPM scanner's queries (the same options) through the deb tool at
// CGlobal::g_debpath. The worker leaves that path empty; every query that
// runs the tool then fails as with a missing tool ("Cannot find the deb
// tool ''!") and runs nothing.
class CDebScanner : public CPackageScanner
{
public:
    CDebScanner(bool isPackageFile, const QString &package)
        : CPackageScanner(eDebTool, isPackageFile, package)
    {
    }
};

#endif
