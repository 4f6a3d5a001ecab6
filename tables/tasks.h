#ifndef FWR_TABLES_TASKS_H
#define FWR_TABLES_TASKS_H

#include "common/hintent/hintent.h"
#include "tables/tableclass.h"

#include <QMetaType>

// Criticality of a task row, stored as an integer in task_criticality.
enum eTaskCriticality {
    eTaskNormal = 0,             // a baseline task without remarks
    eTaskReport = 1,             // the completion report of a local run
    eTaskWarning = 2,            // a baseline with missing components
    eTaskImportNotRequired = 3,  // no component configuration to import
    eTaskImportDone = 8          // an import ran: configurations imported, failed or unmatched
};
Q_DECLARE_METATYPE(eTaskCriticality)

// One task row shown by the engine: what the task is about, its status
// and state texts, its time and criticality (an eTaskCriticality value).
// Found by task_resource. No unique key.
class CTasks : public CHIntentInheritor
{
    FWR_TABLE_CLASS(CTasks)
};

#endif
