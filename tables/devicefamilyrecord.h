#ifndef FWR_TABLES_DEVICEFAMILYRECORD_H
#define FWR_TABLES_DEVICEFAMILYRECORD_H

#include "common/hintent/hintent.h"
#include "tables/tableclass.h"

// One device key (upper case) and the device family it belongs to; the
// backing table of the device family map. No unique key.
class CDeviceFamilyRecord : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CDeviceFamilyRecord)
};

#endif
