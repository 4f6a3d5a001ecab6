#ifndef FWR_TABLES_BASELINEDATA_H
#define FWR_TABLES_BASELINEDATA_H

#include "common/hintent/hintent.h"
#include "tables/tableclass.h"

// One baseline (bundle) at one location: its component list, status word
// ("inventory_needed" until a run starts), counts and operating systems
// (CBaseLineOS children). Unique over bundle_id and location_id.
class CBaseLineData : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CBaseLineData)
};

// A revision of a baseline. Its table exists for the engine; this worker
// neither writes nor reads it. No unique key.
class CBaseLineRevision : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CBaseLineRevision)
};

// A language-specific enhancement text of a baseline revision. Its table
// exists for the engine; this worker neither writes nor reads it.
class CBaseLineEnhancement : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CBaseLineEnhancement)
};

#endif
