#ifndef FWR_ENGINE_BASELINE_DEBPROCESSING_DEBPROCESSING_H
#define FWR_ENGINE_BASELINE_DEBPROCESSING_DEBPROCESSING_H

#include <QObject>
#include <QString>

#include "engine/baseline/baselineobject/baselineparams.h"
#include "engine/baseline/packagebatch/packagebatchworker.h"

// The batch worker for the baseline's DEB files: the Provides and Depends
// fields (dpkg-deb -f, one package per run) of every ".deb" entry of the
// baseline's comp_list that has no CDEBProvides or no CDEBPrereq rows yet,
// written as stand-alone rows. Created without a parent and moved to a
// thread of its own; processDebs() is the whole run.
class CDebProcessing : public CPackageBatchWorker
{
    Q_OBJECT
public:
    // logFile: where every entry of the run goes (the baseline log).
    CDebProcessing(const SBaseLineParams &params, const QString &logFile);
    ~CDebProcessing() override;

    void collectDebFiles() { collectFiles(); }

signals:
    // Last signal of every run.
    void finished();
    // Just before finished(), when nothing in the run failed: the rows are
    // complete and can be linked.
    void DEB_Processing_done();
    // At each failure of the run.
    void DEB_Processing_failed();

public slots:
    void processDebs();

protected:
    void reportDone() override { emit DEB_Processing_done(); }
    void reportFailed() override { emit DEB_Processing_failed(); }
    void reportFinished() override { emit finished(); }
};

#endif
