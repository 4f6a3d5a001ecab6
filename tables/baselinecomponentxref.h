#ifndef FWR_TABLES_BASELINECOMPONENTXREF_H
#define FWR_TABLES_BASELINECOMPONENTXREF_H

#include "common/hintent/hintent.h"
#include "tables/tableclass.h"

// One component of one baseline at one location, with where its signature
// file is. Unique over location_id, bundle_id and component_id;
// sigfile_location is declared after the key and is not part of it.
class CBaseLineComponentXRef : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CBaseLineComponentXRef)
};

#endif
