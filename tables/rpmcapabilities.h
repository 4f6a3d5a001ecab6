#ifndef FWR_TABLES_RPMCAPABILITIES_H
#define FWR_TABLES_RPMCAPABILITIES_H

#include "common/hintent/hintent.h"
#include "tables/tableclass.h"

// A capability that a package provides. Child of CComponent.rpm_provides,
// or a stand-alone row keyed by component_file_name until linking.
class CRPMProvides : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CRPMProvides)
};

// A capability that a package requires. Child of CComponent.rpm_prereq,
// or a stand-alone row keyed by component_file_name until linking.
class CRPMPrereq : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CRPMPrereq)
};

#endif
