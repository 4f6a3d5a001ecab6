#ifndef FWR_TABLES_BASELINEOS_H
#define FWR_TABLES_BASELINEOS_H

#include "common/hintent/hintent.h"
#include "tables/tableclass.h"

// One operating system of a baseline (child of
// CBaseLineData.operating_system); every member is text.
class CBaseLineOS : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CBaseLineOS)
};

#endif
