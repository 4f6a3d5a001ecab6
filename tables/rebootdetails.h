#ifndef FWR_TABLES_REBOOTDETAILS_H
#define FWR_TABLES_REBOOTDETAILS_H

#include "common/hintent/hintent.h"
#include "tables/tableclass.h"

// One translated statement of whether installing a component needs a
// reboot; child of CComponent.reboot_details. text_hcode: 9000 "No",
// 9001 "Yes", 9002 "Environment Dependent", 9003 "Required",
// 9004 "Optional".
class CRebootDetails : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CRebootDetails)
};

#endif
