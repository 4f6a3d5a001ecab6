#ifndef FWR_TABLES_COMPONENTTABLE_H
#define FWR_TABLES_COMPONENTTABLE_H

#include "common/hintent/hintent.h"
#include "tables/tableclass.h"

// A component id with a session id. Its table exists for the engine; this
// worker neither writes nor reads it.
class CComponentTable : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CComponentTable)
};

#endif
