#ifndef FWR_ENGINE_BASELINE_DEBMETAPROCESSING_DEBMETAPROCESSING_H
#define FWR_ENGINE_BASELINE_DEBMETAPROCESSING_DEBMETAPROCESSING_H

#include <QObject>
#include <QString>

#include "engine/baseline/metaprocessing/metaprocessingworker.h"

// The repository-metadata worker of the baseline's DEB packages, twin of
// CRpmMetaProcessing: the ".deb" packages of the manifest's metadata map,
// then the records of primary.xml as CDEBProvides, CDEBPrereq and CDevice
// rows, disk space and reboot details (records are chosen by the component
// list, not by their file's extension), and the packages primary.xml did not
// describe read with the package tools. No SLES packages on this side.
//
// populateDebInformation() ends with exactly one of DEB_Processing_done(),
// skipDEBLinking() or DEB_Processing_failed(); finished() follows
// slot_cleanupMetaObject(), or at once after a failure.
class CDebMetaProcessing : public CMetaProcessingWorker
{
    Q_OBJECT
public:
    CDebMetaProcessing(const SBaseLineParams &params, const QString &primaryPath,
                       const QString &logFile, CBaseLineObjectProcessorUtil *util);
    ~CDebMetaProcessing() override;

    void setProcessDebComponents() { setProcessComponentsFlag(); }
    void processDebComponents() { processComponents(); }

signals:
    void finished();
    void DEB_Processing_done();
    void skipDEBLinking();
    void DEB_Processing_failed();

public slots:
    void populateDebInformation() { runInformation(); }
    void slot_cleanupMetaObject() { cleanupMetaObject(); }

protected:
    void reportDone() override { emit DEB_Processing_done(); }
    void reportSkipped() override { emit skipDEBLinking(); }
    void reportFailed() override { emit DEB_Processing_failed(); }
    void reportFinished() override { emit finished(); }
};

#endif
