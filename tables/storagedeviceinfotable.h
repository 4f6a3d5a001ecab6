#ifndef FWR_TABLES_STORAGEDEVICEINFOTABLE_H
#define FWR_TABLES_STORAGEDEVICEINFOTABLE_H

#include "common/hintent/hintent.h"
#include "tables/tableclass.h"

// One device identifier with the product name of its device, from the
// manifest's device file. Stand-alone rows.
class CStorageDeviceInfoTable : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CStorageDeviceInfoTable)
};

#endif
