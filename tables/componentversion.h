#ifndef FWR_TABLES_COMPONENTVERSION_H
#define FWR_TABLES_COMPONENTVERSION_H

#include "common/hintent/hintent.h"
#include "tables/tableclass.h"

// A component name, version and bundle id with four device identifier
// columns. Its table exists for the engine; this worker neither writes
// nor reads it.
class CComponentVersion : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CComponentVersion)
};

#endif
