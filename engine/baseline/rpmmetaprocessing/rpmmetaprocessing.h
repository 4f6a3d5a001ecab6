#ifndef FWR_ENGINE_BASELINE_RPMMETAPROCESSING_RPMMETAPROCESSING_H
#define FWR_ENGINE_BASELINE_RPMMETAPROCESSING_RPMMETAPROCESSING_H

#include <QObject>
#include <QString>

#include "engine/baseline/metaprocessing/metaprocessingworker.h"

// The repository-metadata worker of the baseline's RPM packages: saves the
// ".rpm" packages of the manifest's metadata map, then, unless the location
// is "remote_only" (or the process runs in service-only or tarsel mode),
// writes the rows of their primary.xml records (CRPMProvides, CRPMPrereq,
// CDevice, disk space, reboot details) and reads the packages primary.xml
// did not describe, and SLES packages while no record carried supplements,
// with the package tools.
//
// Created without a parent, moved to a thread of its own;
// populateRpmInformation() is the whole run and ends with exactly one of
// RPM_Processing_done(), skipRPMLinking() or RPM_Processing_failed().
// finished() follows slot_cleanupMetaObject(), or at once after a failure.
class CRpmMetaProcessing : public CMetaProcessingWorker
{
    Q_OBJECT
public:
    // util: the processor's utility (metadata map, component save, package
    // tools); logFile: where every entry of the run goes (the baseline log).
    CRpmMetaProcessing(const SBaseLineParams &params, const QString &primaryPath,
                       const QString &logFile, CBaseLineObjectProcessorUtil *util);
    ~CRpmMetaProcessing() override;

    void setProcessRPMComponents() { setProcessComponentsFlag(); }
    void processRPMComponents() { processComponents(); }

signals:
    // Ends the worker: its thread quits and it is deleted.
    void finished();
    // primary.xml was read (possibly cut short by an abort): the rows can be linked.
    void RPM_Processing_done();
    // primary.xml was not read ("remote_only" location, or a special mode).
    void skipRPMLinking();
    // primary.xml could not be opened: no rows were written from it.
    void RPM_Processing_failed();

public slots:
    void populateRpmInformation() { runInformation(); }
    void slot_cleanupMetaObject() { cleanupMetaObject(); }

protected:
    void reportDone() override { emit RPM_Processing_done(); }
    void reportSkipped() override { emit skipRPMLinking(); }
    void reportFailed() override { emit RPM_Processing_failed(); }
    void reportFinished() override { emit finished(); }
};

#endif
