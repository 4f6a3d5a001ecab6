#ifndef FWR_TABLES_COMPONENTDIVISION_H
#define FWR_TABLES_COMPONENTDIVISION_H

#include "common/hintent/hintent.h"
#include "tables/tableclass.h"

// One translated division name of a component; child of
// CComponent.component_division.
class CComponentDivision : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CComponentDivision)
};

#endif
