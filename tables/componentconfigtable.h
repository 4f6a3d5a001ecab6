#ifndef FWR_TABLES_COMPONENTCONFIGTABLE_H
#define FWR_TABLES_COMPONENTCONFIGTABLE_H

#include "common/hintent/hintent.h"
#include "tables/tableclass.h"

// A configurable component with its CComponentConfigInfoTable children.
class CComponentConfigTable : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CComponentConfigTable)
};

#endif
