#ifndef FWR_ENGINE_BASELINE_METAPROCESSING_METAPROCESSINGWORKER_H
#define FWR_ENGINE_BASELINE_METAPROCESSING_METAPROCESSINGWORKER_H

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include "common/hintent/hintent.h"
#include "engine/baseline/baselineobject/baselineparams.h"

class CBaseLineObjectProcessorUtil;
class CXmlRecordReader;

// What the RPM and the DEB repository-metadata workers do alike: save the
// packages of the manifest's metadata map, stream the repository's
// primary.xml one "package" record at a time into capability, device, disk
// space and reboot rows, and read the packages that primary.xml did not
// describe with the package tools. CRpmMetaProcessing and CDebMetaProcessing
// give the texts, tables and signals of their side.
//
// A worker is created without a parent, moved to a thread of its own and
// run by its information slot. It reads only what the processor settled
// before the thread started (the utility's parameters, metadata map and
// server state); the utility's own writers it calls take their locks.
class CMetaProcessingWorker : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Rpm, Deb };

    // The texts and tables of one side.
    struct STexts
    {
        const char *pattern;          // what a map name must contain: ".rpm" / ".deb"
        const char *entered;          // "Entered processRPMComponents()"
        const char *count;            // "meta RPM components count = [%1]"
        const char *noOwner;          // "Unable to populate rpm info"
        const char *start;            // "RPM meta processing primary.xml from [%1]"
        const char *abort;            // "Stopping populate RPM informaiton as ..."
        const char *missing;          // "Processing [%1] RPM components that are ..."
        const char *castFailure;      // "HSharedPtr rpmPtr dynamic cast ..."
        const char *completed;        // "RPM meta processing primary.xml from [%1] completed"
        const char *cleanup;          // "RPM Meta object clean up."
        const char *missingRequires;  // "Didn't get the requires for the rpm [%1] ..."
        const char *invoked;          // "Invoked CRpmMetaProcessing::populate... for RPM %1"
        const char *providesClass;    // "CRPMProvides" / "CDEBProvides"
        const char *prereqClass;      // "CRPMPrereq" / "CDEBPrereq"
    };

    ~CMetaProcessingWorker() override;

    // --- one package record (packagerecords.cpp) ----------------------------
    // The record's package object and file name (the href after its last
    // "/"); true when the record is to be used: with the process-components
    // flag, only a file of the component list (any letter case) that the
    // side's skip test lets through. package and fileName are set as soon as
    // they are found, also when the answer is false.
    bool readPackageRecord(const QString &recordText, HSharedPtr &package, QString &fileName);
    // required_disk_space_kb of the component stored under the file name,
    // from the installed size of the record.
    void populateRequiredDiskSpace(const HSharedPtr &package, const QString &fileName);
    // Capability and device rows of the record's provides, requires and
    // supplements, the reboot details of a software component, and the
    // worker's lists.
    void populateProvidesAndPrerequisites(const HSharedPtr &package, const QString &fileName);
    // One stand-alone capability row ("provides" or another kind for a
    // requirement), and a device row for a PCI alias among the requirements.
    void saveCapabilityEntry(const HSharedPtr &entry, const QString &kind,
                             const QString &fileName);
    void populateRequiresAndSupplements(const HSharedPtr &format, const QString &fileName);
    void populateRebootDetails(const HSharedPtr &format, const QString &fileName);

    // The text of required_disk_space_kb for an installed size in bytes:
    // kilobytes with two decimals, the exact binary quotient rounded to the
    // nearest (an exact half to the even digit); "0.00" for a text that is
    // no non-negative 64-bit number.
    static QString requiredDiskSpaceText(const QString &installedBytes);
    // The reboot value and text code that the provides names give: the first
    // "modalias(reboot:...)" name decides; other names give "No" (9000). No
    // names at all leave the record's defaults (empty, 0, no language).
    struct SRebootValue
    {
        QString value;
        qint64 textCode = 0;
        bool anyName = false;   // the language is set only when true
    };
    static SRebootValue rebootValueOf(const QStringList &provideNames);

    // True when the baseline's row says "abort_in_progress" (any letter
    // case), or the utility has already seen the abort. Writes nothing.
    bool isAbortInProgress() const;

    // Package files of the metadata map that primary.xml has not described
    // (yet), in the map's order; and, RPM side only, the SLES packages noted
    // while no record carried supplements.
    QStringList componentsStillToFind() const;
    QStringList slesList() const { return m_slesList; }
    bool supplementsSeen() const { return m_supplementsSeen; }
    QString primaryPath() const { return m_primaryPath; }

protected:
    // util gives the metadata map, the component save and the package tools;
    // without it the first step and the missing pass save nothing.
    CMetaProcessingWorker(Kind kind, const STexts &texts, const SBaseLineParams &params,
                          const QString &primaryPath, const QString &logFile,
                          CBaseLineObjectProcessorUtil *util);

    // The whole run of the information slot: the first step, the skip test,
    // the records, the missing pass and one report.
    void runInformation();
    // Saves the map's packages of this side; they become the components
    // still to find.
    void processComponents();
    // The clean-up slot's body: logs and sends finished() once.
    void cleanupMetaObject();

    void setProcessComponentsFlag() { m_processComponents = true; }

    // The side's signals.
    virtual void reportDone() = 0;
    virtual void reportSkipped() = 0;
    virtual void reportFailed() = 0;
    virtual void reportFinished() = 0;

private:
    bool isSkippedPackage(const QString &fileName) const;
    bool isRemoteOnlyOrSpecialMode() const;
    void readRecords();
    void mergeSlesList();
    void processMissingComponents();
    void removeFromStillToFind(const QString &fileName);

    Kind m_kind;
    const STexts &m_texts;
    SBaseLineParams m_params;
    QString m_primaryPath;
    CXmlRecordReader *mp_reader = nullptr;   // owned
    QString m_logFile;
    bool m_processComponents = false;
    CBaseLineObjectProcessorUtil *mp_util = nullptr;   // not owned
    // The components still to find: the names in their order, and those not
    // yet described, so that a record's test does not search a list.
    QStringList m_stillToFindOrder;
    QSet<QString> m_stillToFind;
    bool m_supplementsSeen = false;
    QStringList m_slesList;
    // The component list in case-folded form, for the record test.
    QSet<QString> m_componentSet;
    bool m_finishedSent = false;
};

#endif
