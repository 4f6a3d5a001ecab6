#ifndef FWR_TABLES_DEBCAPABILITIES_H
#define FWR_TABLES_DEBCAPABILITIES_H

#include "common/hintent/hintent.h"
#include "tables/tableclass.h"

// A capability that a DEB package provides; stand-alone rows keyed by
// component_file_name, attached to their component by the DEB linking.
class CDEBProvides : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CDEBProvides)
};

// A capability that a DEB package requires; stand-alone rows keyed by
// component_file_name, attached to their component by the DEB linking.
class CDEBPrereq : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CDEBPrereq)
};

#endif
