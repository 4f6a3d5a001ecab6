#ifndef FWR_TABLES_COMPONENTCATEGORY_H
#define FWR_TABLES_COMPONENTCATEGORY_H

#include "common/hintent/hintent.h"
#include "tables/tableclass.h"

// One translated category name of a component; child of
// CComponent.component_category.
class CComponentCategory : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CComponentCategory)
};

#endif
