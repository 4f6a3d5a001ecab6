#ifndef FWR_TABLES_SWKEY_H
#define FWR_TABLES_SWKEY_H

#include "common/hintent/hintent.h"
#include "tables/tableclass.h"

// One software key of a component (child of CComponent.component_sw_key):
// sw_key_expected_path is the colon-separated key text such as
// "driver:vmware:zip". No unique key.
class CSWKey : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CSWKey)
};

#endif
