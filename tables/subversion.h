#ifndef FWR_TABLES_SUBVERSION_H
#define FWR_TABLES_SUBVERSION_H

#include "common/hintent/hintent.h"
#include "tables/tableclass.h"

// The version of one image inside a component; child of
// CComponent.component_subversion.
class CSubVersion : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CSubVersion)
};

#endif
