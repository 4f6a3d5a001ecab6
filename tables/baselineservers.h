#ifndef FWR_TABLES_BASELINESERVERS_H
#define FWR_TABLES_BASELINESERVERS_H

#include "common/hintent/hintent.h"
#include "tables/tableclass.h"

// The components that apply to one server of a baseline; child of
// CBaselineServerTable.servers_component_info.
class CHardwareInfo : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CHardwareInfo)
};

// The sorting of one baseline's components by server at one location.
// Unique over bundle_id and location_id.
class CBaselineServerTable : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CBaselineServerTable)
};

#endif
