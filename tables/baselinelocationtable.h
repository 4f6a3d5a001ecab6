#ifndef FWR_TABLES_BASELINELOCATIONTABLE_H
#define FWR_TABLES_BASELINELOCATIONTABLE_H

#include "common/hintent/hintent.h"
#include "tables/tableclass.h"

// One baseline location as the engine configured it; found by locationid.
// Unique over location, sessionid, location_type and working_location.
class CBaseLineLocationTable : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CBaseLineLocationTable)
};

#endif
