#ifndef FWR_TABLES_COMPONENTCONFIGINFOTABLE_H
#define FWR_TABLES_COMPONENTCONFIGINFOTABLE_H

#include "common/hintent/hintent.h"
#include "tables/tableclass.h"

// The configuration of one component for one node of one baseline in one
// language (child of CComponentConfigTable.config_info_list);
// config_file_data holds the configuration itself.
class CComponentConfigInfoTable : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CComponentConfigInfoTable)
};

#endif
