#ifndef FWR_TABLES_PRODUCTTABLE_H
#define FWR_TABLES_PRODUCTTABLE_H

#include "common/hintent/hintent.h"
#include "tables/tableclass.h"

// The product classification of a component: the single child in
// CComponent.component_product_info.
class CProductTable : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CProductTable)
};

#endif
