#ifndef FWR_TABLES_COMPONENT_H
#define FWR_TABLES_COMPONENT_H

#include "common/hintent/hintent.h"
#include "tables/tableclass.h"

// One component package of a baseline's repository (RPM or DEB package,
// VMware bundle, self-extracting package) with everything its metadata
// says as child records: operating systems, devices, texts, files,
// software keys, product classification, capabilities, reboot details and
// payloads. Every new record carries its own default CProductTable child
// in component_product_info. Unique over component_id and
// component_file_name.
class CComponent : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CComponent)
};

#endif
