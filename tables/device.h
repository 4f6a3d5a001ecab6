#ifndef FWR_TABLES_DEVICE_H
#define FWR_TABLES_DEVICE_H

#include "common/hintent/hintent.h"
#include "tables/tableclass.h"

// One device a component supports, by vendor, device and subsystem ids.
// Either a child of CComponent.supported_devices or a stand-alone row
// keyed by component_file_name until the package linking attaches it.
class CDevice : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CDevice)
};

#endif
