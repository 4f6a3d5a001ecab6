#ifndef FWR_ENGINE_BASELINE_RPMSCANNER_RPMSCANNER_H
#define FWR_ENGINE_BASELINE_RPMSCANNER_RPMSCANNER_H

#include "engine/baseline/rpmScanner/packagescanner.h"

// Queries of one RPM package through the rpm tool at CGlobal::g_rpmpath.
class CRpmScanner : public CPackageScanner
{
public:
    CRpmScanner(bool isPackageFile, const QString &package)
        : CPackageScanner(eRpmTool, isPackageFile, package)
    {
    }
};

#endif
