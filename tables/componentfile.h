#ifndef FWR_TABLES_COMPONENTFILE_H
#define FWR_TABLES_COMPONENTFILE_H

#include "common/hintent/hintent.h"
#include "tables/tableclass.h"

// One file (or VIB) of a component; child of CComponent.compInfo.
class CComponentFile : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CComponentFile)
};

#endif
