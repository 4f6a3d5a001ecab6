#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"

// Linking of the package rows that the RPM and DEB workers wrote with their
// components. Not built yet: each slot only reports that it is done.

void CBaseLineObjectProcessorUtil::linkRPMCompWithDeviceTable()
{
    emit linkRPMFinished();
}

void CBaseLineObjectProcessorUtil::linkDEBCompWithDeviceTable()
{
    emit linkDEBFinished();
}
