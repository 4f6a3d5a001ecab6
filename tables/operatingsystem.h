#ifndef FWR_TABLES_OPERATINGSYSTEM_H
#define FWR_TABLES_OPERATINGSYSTEM_H

#include "common/hintent/hintent.h"
#include "tables/tableclass.h"

// One operating system a component supports; child of CComponent.oses.
// product_type defaults to 3 (server) and maximumbuild to -1.
class COperatingSystem : public CHIntentInheritor
{
    FWR_TABLE_CLASS(COperatingSystem)
};

#endif
