#ifndef FWR_TABLES_STATUS_H
#define FWR_TABLES_STATUS_H

#include "common/hintent/hintent.h"
#include "tables/tableclass.h"

// The status of one command on one object (for an inventory: location id,
// "/", baseline id). Unique over object_id, object_session and
// command_name, in that order.
class CStatus : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CStatus)
};

// One component of a baseline whose download failed, with the reason;
// child of CStatus.missing_components_list.
class CMissingComponentsInfo : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CMissingComponentsInfo)
};

#endif
