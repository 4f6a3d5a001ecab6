#ifndef FWR_TABLES_COMPONENTTEXT_H
#define FWR_TABLES_COMPONENTTEXT_H

#include "common/hintent/hintent.h"
#include "tables/tableclass.h"

// The names, descriptions and installation notes of one component in
// English, Japanese and Chinese, with its revision history (CRevision
// children). Child of CComponent.compTexts. Unique over component_id: one
// text row per component id in the whole database.
class CComponentText : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CComponentText)
};

#endif
