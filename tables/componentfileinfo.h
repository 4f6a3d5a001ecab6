#ifndef FWR_TABLES_COMPONENTFILEINFO_H
#define FWR_TABLES_COMPONENTFILEINFO_H

#include "common/hintent/hintent.h"
#include "tables/tableclass.h"

// Size, digests, version and url entries of one file of a component;
// child of CComponent.comp_fileInfo.
class CComponentFileInfo : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CComponentFileInfo)
};

#endif
