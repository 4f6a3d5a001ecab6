#ifndef FWR_ENGINE_BASELINE_RPMPROCESSING_RPMPROCESSING_H
#define FWR_ENGINE_BASELINE_RPMPROCESSING_RPMPROCESSING_H

#include <QObject>
#include <QString>

#include "engine/baseline/baselineobject/baselineparams.h"
#include "engine/baseline/packagebatch/packagebatchworker.h"

// The batch worker for the baseline's RPM files: provides (rpm --provides)
// and prerequisites (rpm -R) of every ".rpm" entry of the baseline's
// comp_list that has no CRPMProvides or no CRPMPrereq rows yet, written as
// stand-alone rows. Created without a parent and moved to a thread of its
// own; processRpms() is the whole run.
class CRpmProcessing : public CPackageBatchWorker
{
    Q_OBJECT
public:
    // logFile: where every entry of the run goes (the baseline log).
    CRpmProcessing(const SBaseLineParams &params, const QString &logFile);
    ~CRpmProcessing() override;

    void collectRpmFiles() { collectFiles(); }

signals:
    // Last signal of every run.
    void finished();
    // Just before finished(), when nothing in the run failed: the rows are
    // complete and can be linked.
    void RPM_Processing_done();
    // At each failure of the run.
    void RPM_Processing_failed();

public slots:
    void processRpms();

protected:
    void reportDone() override { emit RPM_Processing_done(); }
    void reportFailed() override { emit RPM_Processing_failed(); }
    void reportFinished() override { emit finished(); }
};

#endif
