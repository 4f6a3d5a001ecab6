#ifndef FWR_TABLES_REVISION_H
#define FWR_TABLES_REVISION_H

#include "common/hintent/hintent.h"
#include "tables/tableclass.h"

// One entry of a component's revision history (child of
// CComponentText.revision_history), with one CRevisionLangText per language.
class CRevision : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CRevision)
};

// The description of one revision in one language; child of
// CRevision.revision_description.
class CRevisionLangText : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CRevisionLangText)
};

#endif
