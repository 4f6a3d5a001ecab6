#ifndef FWR_ENGINE_BASELINE_BASELINEOBJECTPROCESSOR_BASELINEOBJECTPROCESSOR_H
#define FWR_ENGINE_BASELINE_BASELINEOBJECTPROCESSOR_BASELINEOBJECTPROCESSOR_H

#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include "common/hintent/hintent.h"
#include "engine/baseline/baselineobject/baselineparams.h"
#include "engine/baseline/runoutcome/runend.h"

class CBaseLineObjectProcessorUtil;

// Taken only around the override-database check at the end of a run.
extern QMutex g_overridedb_mutex;

// Carries out the inventory of one baseline at one location on a thread of
// its own: the manifest's product description, then every component file of
// the baseline, each turned into a saved CComponent row by the utility.
//
// Built on the main thread together with its utility (which stays there);
// the processor itself is moved to the processor thread. Methods live in
// files by topic beside this header.
class CBaseLineObjectProcessor : public QObject
{
    Q_OBJECT
public:
    explicit CBaseLineObjectProcessor(SBaseLineParams params);
    ~CBaseLineObjectProcessor() override;

    // Called for every file of the component list that a manifest product
    // names, with its "file" record. Nothing to do here; subclasses may
    // take note of the files.
    virtual void onManifestComponentFile(QString fileName, HSharedPtr fileRecord);
    // Imports the component configurations at the end of a run.
    virtual void autoImportComponentConfig();

    // --- the component loop (componentloop.cpp) -----------------------------
    // Walks the component list (each distinct file once) and saves every
    // component, keeping the run's CStatus row up to date. False, with an
    // ERROR entry and nothing written, when the folders cannot be used
    // (canProcessComponents); the caller ends the run then. True otherwise,
    // also when an abort stopped the walk.
    bool ProcessComponents();
    // Whether the bundle folder exists and the working folder exists (it is
    // made with its parents when missing) and takes files of the run; false
    // with one ERROR naming the folder (and for the working folder the
    // system's reason) otherwise. execute() asks it before anything of the
    // run is written there, so that no package worker starts on it.
    bool canProcessComponents();
    void populateSingleComponent(const QString &fileName);
    void populateRpmComponentFromXml(const HSharedPtr &description, const QString &fileName);
    void populateGenericComponentFromXml(const HSharedPtr &description, const QString &fileName);

    // --- the manifest's product description (manifestproducts.cpp) ----------
    void processComponentsFromManifest();
    // The file names of one product_version record that belong to the
    // baseline, in list order; records their versions in the utility's
    // product-version map on the way.
    QStringList getComponentListFromProductXml(const HSharedPtr &productVersion);

    // --- component XML out of packages (componentextraction.cpp) ------------
    // The component description packaged in an RPM or DEB of the bundle
    // folder, or null. Each package is unpacked into a fresh folder of its
    // own inside the working folder, which is removed again before the call
    // returns.
    HSharedPtr extractRpmComponentXml(const QString &fileName);
    HSharedPtr extractDebComponentXml(const QString &fileName);
    // The product_version record below meta and product of a component
    // description (the document element is meta itself, or holds it); null,
    // with an ERROR entry naming the missing level, when one is missing.
    // productFound tells whether the walk got as far as product.
    HSharedPtr productVersionOf(const HSharedPtr &tree, const QString &fileName,
                                bool *productFound = nullptr) const;
    // Whether a package name read from an RPM header may select a member
    // path: letters, digits and ._+~- only, not "." or "..".
    static bool isPlainPackageName(const QString &name);
    // Whether a base name in a DEB's data member names the description: it
    // starts with "component.xml", or for a firmware package with "CP" and
    // ends with ".xml" (any case).
    static bool isDebDescriptionName(const QString &baseName, bool firmware);

    // --- package workers (packageworkers.cpp) ------------------------------
    // Each starts one worker on a thread of its own; worker and thread delete
    // themselves once the worker has finished. The package-tool workers are
    // not started while the baseline is being aborted.
    void startRpmProcessing();
    void startDebProcessing();
    void processRPMFromPrimaryXML();
    void processDEBFromPrimaryXML();

    // --- bundle file and extracted metadata (sidepaths.cpp) ------------------
    // Records the files processed in this run as the baseline's component
    // list (CBaseLineData row and the package list of the operating-system
    // filtered bundle file). 0, 3023 row not saved, 4 bundle file not
    // readable as XML (or not a plain name), 5001 bundle file not writable.
    int saveBundleFile();
    // Saves one component from the metadata an earlier unpacking left in
    // the working folder: <base>.json of a .fwpkg, else <base>.xml (in the
    // folder <working>/<base> for packed files, in the working folder
    // otherwise). 0, or -3 when the metadata cannot be read or the save
    // fails. The process's current directory is never changed.
    int populateComponentFromExtractedMetadata(const QString &fileName);

    // --- auxiliary operations (auxiliary.cpp) --------------------------------
    // Whether some file of the component list is not yet stored as a
    // CComponent row.
    bool isMetaProcessingNeeded();
    void populateComponentFromXml(const HSharedPtr &meta, const QString &fileName);
    // Removes baseDir/name (name a plain single name, no link). 0 also when
    // it does not exist; 5001 when it cannot be removed.
    int removeComponentFolder(const QString &baseDir, const QString &name);
    // Keeps a self-extracting package only when its description names an
    // operating system the location wants: 0 kept, 3025 not wanted (the
    // package is removed from the working folder), 7011 description
    // unreadable or incomplete.
    int filterFpexeComponentByOs(const QString &componentPath);

    CBaseLineObjectProcessorUtil *util() const { return m_util; }
    // Whether the run has ended (end signals emitted); later completions
    // change nothing.
    bool runEnded() const { return m_runEnded; }
    const QStringList &processedFiles() const { return m_processedFiles; }
    const QStringList &failedFiles() const { return m_failedFiles; }

signals:
    void finished();
    void inventoryfinished();
    void doneProcessing();
    void doneSignatureProcessing();
    void downloadCompComplete();
    void abortDownload();
    void cleanupMetaObject();

public slots:
    void setRPMDone();
    void setRPM_Proc_failed();
    void setDEBDone();
    void setDEB_Proc_failed();
    void inventoryComplete();
    void primaryXMLProcessingDone();
    void execute();
    void bl_process_execute();
    void processLinkRPMFinish();
    void processLinkDEBFinish();
    bool checkDefaultLocInventoryCompleted();
    void executeReValidate();

private slots:
    // A package worker's rows are ready: they are linked on the utility's
    // thread once the component pass has returned.
    void rpmRowsReady();
    void debRowsReady();
    // A repository-metadata worker has linked or skipped its rows.
    void rpmMetaDone();
    void debMetaDone();

protected slots:
    // A package-tool worker has ended its run (after its last report).
    void rpmWorkerEnded();
    void debWorkerEnded();

protected:
    enum class Side { Rpm, Deb };
    // Marks one side as started: the run then waits for its report.
    void expectReport(Side side);
    // Records the side's report once; false for a duplicate or a report
    // after the end of the run.
    bool acceptReport(Side side, bool ok);
    // Whether every started worker has reported and the component pass has
    // returned, so that the run may complete.
    bool allReportsIn() const;
    // Ends the run once, logs synced: doneProcessing() then finished(); an
    // aborted run emits them the other way round.
    enum class EndOrder { DoneFirst, FinishedFirst };
    void endRun(EndOrder order = EndOrder::DoneFirst);
    // Ends a run that cannot go on: "inventory_Failed" in the status and
    // baseline rows that exist, the reason logged as an ERROR.
    void failRun(const QString &reason);
    // The end of the run once more, as a failed one, without the import and
    // its task row, after a statement of the whole end was refused for
    // reason, or (commit) its commit.
    void recordEndAgain(const QString &reason, bool commit = true);
    // "inventory_Failed" with the description (untranslated) in the status
    // and baseline rows that exist, both in one transaction (CRunEnd);
    // false, with an ERROR, when it was refused: both rows stay as they were.
    bool recordFailedEnd(const char *description = "Inventory failed.");
    // The writer of the run's status and baseline rows.
    CRunEnd runEnd() const;
    // The command status of the run's CStatus row, read and stored in one
    // write transaction.
    void storeCommandStatus(const QString &commandStatus);
    // A package-tool worker's end (its flag running cleared): the run ends
    // when nothing else is awaited.
    void workerEnded(bool &running);
    void requestLinking(Side side);

    // Seams of the component loop onto the utility's table population.
    virtual bool saveComponentFromMeta(const HSharedPtr &description, const QString &fileName);
    virtual void populateConfigInfoForComponent(const QString &fileName, QStringList &servers);
    virtual void addServerTypeApplicability(const QString &fileName, const QStringList &servers);

    // <folder>/<base>.xml read as a record tree; null, with an ERROR entry,
    // when it cannot be read or base is no plain name.
    HSharedPtr readDescription(const QString &folder, const QString &base);

    // "<location id>/<baseline id>", the object id of the run's CStatus row.
    QString objectId() const;
    bool isPrerequisiteBaseline() const;
    bool isAblBaseline() const;
    // Whether the baseline's component list holds the name (exact).
    bool inComponentList(const QString &fileName);

    CBaseLineObjectProcessorUtil *m_util = nullptr;   // owned
    bool m_downloadMode = false;
    QString m_logFile;
    QStringList m_processedFiles;
    QStringList m_failedFiles;
    bool m_rpmDone = false;
    bool m_debDone = false;
    bool m_componentsProcessed = false;
    bool m_manifestFound = false;
    QString m_defaultRemoteLocation;   // filled by the remote subclass
    int m_processorKind = 1;

    // Run bookkeeping beyond the flags above.
    bool m_runEnded = false;
    bool m_driving = false;          // execute() has steps left to take
    bool m_rpmExpected = false;
    bool m_debExpected = false;
    bool m_rpmReported = false;
    bool m_debReported = false;
    // A package-tool worker still runs: a failure it reported early does not
    // end the run while its later batches are written (and what the
    // database refuses of them is noted).
    bool m_rpmWorkerRunning = false;
    bool m_debWorkerRunning = false;
    bool m_rpmLinkPending = false;   // rows ready before the component pass returned
    bool m_debLinkPending = false;
    // Entries of the component list before the bundle step rewrote it (every
    // entry, valid or not): the count the completion reports. -1 until the
    // driver has taken it.
    int m_listedCount = -1;

private:
    // The component list as a set, built on first use.
    QSet<QString> m_componentSet;
    bool m_componentSetBuilt = false;
};

#endif
