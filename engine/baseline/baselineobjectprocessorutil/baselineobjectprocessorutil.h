#ifndef FWR_ENGINE_BASELINE_BASELINEOBJECTPROCESSORUTIL_BASELINEOBJECTPROCESSORUTIL_H
#define FWR_ENGINE_BASELINE_BASELINEOBJECTPROCESSORUTIL_BASELINEOBJECTPROCESSORUTIL_H

#include <atomic>
#include <memory>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include "common/hintent/hintent.h"
#include "engine/baseline/baselineobject/baselineparams.h"
#include "engine/baseline/capabilities/capability.h"

class CBaselineDeployTimeEstimate;
class CComponent;
class CXmlRecordReader;

// Saving a component and RPM linking are one unit against each other; DEB
// linking has a lock of its own. No operation holds both.
extern QMutex linkRPM_mutex;
extern QMutex linkDEB_mutex;

// The Chinese texts of one component, from the manifest's Chinese product
// file, keyed by component file name in m_compTranslationHash.
struct SCompTranslationInfo
{
    QString name;
    QString altName;
    QString description;
    QString installationNotes;
    HSharedPtr componentConfig;   // the product's component_config record, or null
};

// One translated revision of a product; m_compRevTranslationHash maps
// "product:version" to the revisions of that product version.
struct SCompRevTranslationInfo
{
    QString version;
    QString fixes;
    QString enhancements;
};

// A manifest product as the text of its record, kept in m_componentMetaHash
// for the whole run: a parsed record takes over ten times the memory of its
// UTF-8 text, so each use parses the text again and gets a tree of its own.
struct SManifestRecord
{
    QByteArray text;         // the record as its reader gave it, in UTF-8
    QStringList childPath;   // the element to take out of the parsed text, tag by tag
    // The element, or null when the text or an element on the path is missing.
    HSharedPtr tree() const;
};

// The configuration files of one component for one node of one baseline:
// the languages, file names and data texts are parallel lists.
struct SComponentConfigFiles
{
    QString baselineId;
    QString nodeId;
    QString componentFileName;
    QString componentId;
    QStringList languages;
    QStringList fileNames;
    QStringList fileData;
    bool isConfigured = false;
};

// Companion of the inventory processor: the state that the component readers
// and the table-population steps share for one run (parameters, log file,
// manifest paths and maps, server-filter flags, the cached baseline row), and
// nearly every operation that turns metadata into rows.
//
// Created on the main thread without a parent and never moved: its slots run
// on the main thread, the processor thread calls the other methods directly.
// Methods live in files by topic beside this header.
class CBaseLineObjectProcessorUtil : public QObject
{
    Q_OBJECT
public:
    CBaseLineObjectProcessorUtil();
    explicit CBaseLineObjectProcessorUtil(const SBaseLineParams &params);
    ~CBaseLineObjectProcessorUtil() override;

    // --- the object (baselineobjectprocessorutil.cpp) -----------------------
    void clearCachedMaps();
    HSharedPtr getComponentIntent(const QString &componentName) const;
    bool isComponentToBeSkipped(const QString &componentName) const;
    // Whether a name from the component list can stand for a file inside
    // the bundle folder: not empty, not "." or "..", no "/". Check a name
    // with it before building a path from it.
    static bool isPlainFileName(const QString &name);
    // Whether the bundle folder holds something under a plain name that must
    // not be read as a package: a FIFO, device, socket or folder, or a link
    // that leads out of the folder or to no regular file. Reading a FIFO
    // would block for good, a link out would read what the bundle does not
    // hold. False when nothing is there (see isMissingFromBundle) and for
    // names that are not plain (check those with isPlainFileName).
    static bool isNoPackageFile(const QString &bundleLocation, const QString &name);
    // Whether a plain name of the component list has nothing at its path in
    // the bundle folder, checked before any tool is run on the file. The
    // first step of the run (of any thread) that meets the name logs an
    // ERROR naming the file, the baseline and the bundle folder (and, for a
    // name that no bytes of the locale's encoding carry, saying so); later
    // steps skip the file without a word.
    static bool isMissingFromBundle(const SBaseLineParams &params, const QString &logFile,
                                    const QString &name);
    void verifySignature(const QString &componentFileName, bool flag, bool signatureCheck);
    const SBaseLineParams &params() const { return m_params; }
    void setComponentList(const QStringList &list) { m_params.componentList = list; }
    QString logFile() const { return m_logFile; }

    // --- saving a component (savetodb.cpp) ----------------------------------
    // Inserts the record with its children unless a row with its file name
    // exists; answers the new h_id, or 0 when nothing was inserted. The
    // tree and the cross-reference row are committed together or not at all.
    int savetodb(CHIntent *component);
    bool isComponentInDb(const QString &componentFileName);
    // Sets the baseline's cross-reference row of the component, adding it
    // when there is none (the test and the insert in one write
    // transaction); false when it could not be written.
    bool updateXRefSigFileLocation(const QString &componentId, const QString &sigFileLocation);
    bool isOverrideDbDefaultLocation() const;

    // --- file acceptance and short package names (componentfilenames.cpp) ---
    static bool isValidComponentFile(const QString &fileName);
    static bool isSkippedRpmPackage(const QString &name);
    bool populateShortPackageName(CHIntent *component);
    bool setWindowsShortPackageName(CHIntent *component, const QString &packageName);
    bool setLinuxShortPackageName(CHIntent *component, const QString &fileName);
    static void escapeSpaces(QString &path);
    static QString getDistributionFromFileName(const QString &fileName);

    // --- manifest location (manifestlocation.cpp) ---------------------------
    // Searches once per run (the first call's argument decides the search);
    // every later call answers the recorded result, and the manifest members
    // never change again.
    bool locateManifestFiles(bool fromWorkingLocation);
    bool isManifestBaseline();
    static void appendLocalizedSuffix(QString &baseName);

    // --- baseline run bookkeeping (runbookkeeping.cpp) ----------------------
    // Reloads the baseline's CBaseLineData row into m_baselineData.
    void loadBaselineData();
    // The last loaded row (null when none); safe from any thread.
    HSharedPtr baselineData() const;
    // The baseline's CBaseLineData row read afresh (null when none); the
    // loaded row is left as it is.
    HSharedPtr findBaselineData() const;
    bool isComponentInXRef(const QString &componentFileName);
    // (componentxref.cpp) Deletes the cross-reference rows of this baseline
    // at this location whose component the baseline no longer lists. Reads
    // every row, page by page, before deleting any.
    void updateComponentXRefTable();
    // False when the baseline's row was there and could not be stored.
    bool updateBaselineDataStatus(const QString &status);
    void isAbortInProgress();
    bool isAbortCompleted();
    bool checkAbort();
    void updateBaselineSize();
    void updateEnclosureFlag();
    void updateCommandStatus(const QString &status, bool setDescription,
                             const QString &description);
    void updateMissingSigfileList(const QString &componentName, bool remove);
    void updateInvalidSignatureList(const QString &componentName, bool restore);

    // --- deploy-time estimates ----------------------------------------------
    // (deploytime.cpp; the table is CBaselineDeployTimeEstimate)
    // estimated_deploy_time from the table, by each software key in turn.
    void populateEstimatedDeployTime(CHIntent *component);

    // --- component texts and revision history -------------------------------
    // Component texts (componenttexts.cpp): one CComponentText child with the
    // English, Japanese and Chinese texts, and the component's product id and
    // version. The tree must not be null; names are the name_xlate records.
    void populateCompTextInfo(CHIntent *component, const HSharedPtr &tree,
                              const HIntentList &names);
    // Revision history (revisionhistory.cpp): CRevision children of the
    // component's first text record, from the manifest's revision history
    // when it knows the product and version, else from the component's own.
    void populateRevisionHistory(CHIntent *component, const HSharedPtr &tree);
    void populateRevisionHistoryRows(const HSharedPtr &textRecord, const HIntentList &revisions,
                                     CHIntent *component,
                                     const QList<SCompRevTranslationInfo> &cnRevisions);
    // The value member of the first _xlate record whose lang attribute is
    // the language (any letter case); empty when none is (languagepickers.cpp).
    static QString getXlateValueForLang(const HIntentList &records, const QString &valueMember,
                                        const QString &lang);
    // The records of a repeated element: a list member as it is, a single
    // child as a list of one, anything else as an empty list. The record is
    // not changed, so shared manifest records can be read from any thread.
    static HIntentList childRecords(const HSharedPtr &record, const QString &member);

    // --- versions, criticality and software keys ----------------------------
    // Versions and criticality (versions.cpp).
    void populateComponentVersion(CHIntent *component, const HSharedPtr &tree);
    void populateVersionFromRevisions(CHIntent *component, const HIntentList &revisions);
    void populatePreviousVersion(CHIntent *component, const HIntentList &revisions);
    void populateCriticality(CHIntent *component, const HSharedPtr &tree);
    void populateCriticalityFromVersion(CHIntent *component, const HSharedPtr &version);
    // "0" Optional, "1" Recommended, "2" Critical, anything else Unknown.
    static QString getCriticalityString(const QString &typeOfChange);
    // Software keys from the component XML (swkeys.cpp): CSWKey children in
    // document order, a CDevice for every firmware key.
    void populateSwKeys(CHIntent *component, const HSharedPtr &tree);
    void populateSwKeyGroups(CHIntent *component, const HIntentList &groups);
    void populateSwKeyRows(CHIntent *component, const HIntentList &keys);
    // False when the product ROM list names a family outside
    // CGlobal::getSupportedRomFamilies(); true for an empty list.
    bool areRomFamiliesSupported(CHIntent *component) const;
    // The one key of an RPM or DEB package without metadata, made from its
    // file name (packageswkeys.cpp).
    void populateRpmSwKey(CHIntent *component, const QString &fileName);
    void populateDebSwKey(CHIntent *component, const QString &fileName);
    static QString getPackageNameFromFileName(const QString &fileName);
    static QString getPackageNameWithArch(const QString &fileName);

    // --- master-dependency properties and package dependency entries --------
    // Master-dependency properties (swkeyproperties.cpp): the first rule that
    // one of the component's keys finds, and enforce_supported_os.
    void populateSwKeyProperties(CHIntent *component);
    static QString getBladeClassString(int bladeClass);
    void setEnforceSupportedOs(CHIntent *component);

    // --- component files, VMware metadata, file information, payloads -------
    // Component records are CComponent rows, metadata trees the root record
    // of the component's metadata XML. Paths read from metadata are used
    // only when isConfinedRelativePath accepts them; a refused one is logged
    // and gives no row.
    // (componentfiles.cpp)
    bool populateComponentFiles(CHIntent *component, const HSharedPtr &xmlRoot);
    static bool isBinaryPayloadFile(const QString &name);
    bool markFirmwareVib(CHIntent *component, const QStringList &payloadNames);
    void fillComponentFilePaths(const HSharedPtr &file, bool keepVirtualPath);
    // A relative path that stays inside the folder it is joined to: not
    // empty, no backslash, no ".." step, not absolute once cleaned.
    static bool isConfinedRelativePath(const QString &path);
    // The run's working location, or the engine temp directory without one.
    QString workingLocation() const;
    // (vmwaremetadata.cpp) True when every member the walk needed was read.
    bool populateVibMetaData(CHIntent *component, const HSharedPtr &xmlRoot);
    void populateVibFilesFromVmwareXml(CHIntent *component, const QString &bundleName);
    // (fileinfo.cpp)
    void populateFileInfo(CHIntent *component, const HSharedPtr &xmlRoot);
    void populateMd5Checksum(CHIntent *component);
    QString getFtpFileUrl(const HSharedPtr &fileRecord) const;
    // (payloads.cpp)
    void populatePayloadInfo(CHIntent *component, const HSharedPtr &xmlRoot);
    void populatePayloadDevices(CHIntent *payloadRow, const HSharedPtr &devices,
                                bool &hasZipImage, bool managementProcessor);
    void populateFirmwareImages(CHIntent *deviceRow, const HIntentList &images,
                                bool &hasZipImage);
    static QFileInfo findMetadataFileInfo(const QList<QFileInfo> &entries, bool &found);
    // (subversions.cpp) Images and sub-versions of a package description.
    void populateSubVersions(CHIntent *component, const HSharedPtr &packageDesc);
    void populateImageHardwareDevices(CHIntent *component, const HSharedPtr &image,
                                      const QString &imageType);
    void populateSubVersionsFromPackageDesc(CHIntent *component, const QString &dir);

    // --- operating systems, devices, ROM families, product information ------
    // Readers of the component XML's metadata tree: they add members and
    // child records to the component and report nothing.
    // (operatingsystems.cpp)
    void populateOSTable(CHIntent *component, const HSharedPtr &tree);
    void populateOSRows(CHIntent *component, const HIntentList &supported,
                        const HIntentList &translations);
    // (supporteddevices.cpp)
    void populateSupportedDevices(CHIntent *component, const HSharedPtr &tree);
    void populateSupportedDeviceRows(CHIntent *component, const HSharedPtr &devices);
    // The SLES package list is appended from the repository-metadata workers'
    // threads too: it is written and read only through these two, under
    // m_slesComponentMutex.
    void appendSlesComponent(const QString &componentFileName);
    QStringList slesComponents() const;
    // (romfamilies.cpp)
    void populateRomFamilies(CHIntent *component, const HSharedPtr &tree);
    void populateProductRomList(CHIntent *component, const HSharedPtr &tree);
    void populateMinimumActiveVersion(CHIntent *component, const HSharedPtr &tree);
    void populateProductInfo(CHIntent *component);
    // Makes the product classifications of the component that this thread
    // is saving again, from what they were made from, and sets the family,
    // the one part that the device family map decides (after the map has
    // read rows that another process stored meanwhile).
    void refreshProductFamily(CHIntent *component);
    // Drops what refreshProductFamily would make them from (savetodb, once
    // the component is stored or given up).
    static void forgetProductClassifications();

    // --- categories, divisions, reboot details and disk space ---------------
    // (categories.cpp)
    void populateCategories(CHIntent *component, const HSharedPtr &tree);
    void populateDivisions(CHIntent *component, const HSharedPtr &tree);
    void populateRequiredDiskSpace(CHIntent *component, const HSharedPtr &tree);

    // --- manifest maps: devices, systems, translations, revisions -----------
    // (manifestmaps.cpp: the device and system files, the Chinese product
    // file and the revision histories)
    // Device file -> CStorageDeviceInfoTable rows (a stored pair is not added
    // again); system file -> m_productSystemHash, or the server-type filter
    // switched off when the file cannot be used.
    void populateDeviceIdProductNameMap();
    void populateProductSystemMap();
    void disableServerTypeFilter(const QString &reason);
    // The device id of a device-id string ("A_1&B_2" -> "12").
    static QString deviceIdFromString(const QString &deviceIdString);
    // meta-cn.xml -> m_compTranslationHash, one product record at a time.
    void populateCompTranslationMap();
    // The reader's next record as a record tree (its own element, unwrapped
    // from a namespaced root), or null.
    static HSharedPtr readNextRecordIntent(CXmlRecordReader *reader);
    // revision_history-ja.xml -> m_revisionHistoryHash; hands the Chinese
    // file's revision_history element to populateCompRevTranslationMap.
    void populateRevisionHistoryMap();
    void populateCompRevTranslationMap(const HSharedPtr &revisionHistory);
    // "Value" of the last entry whose "Lang" is the language (case ignored):
    // the picker of the JSON form's localized texts.
    static QString getValueForLang(const HIntentList &list, const QString &lang);

    // --- server applicability and the baseline server table -----------------
    // (serverapplicability.cpp) Records the component under each of its
    // servers, or among the components for every server when the list is
    // empty; a component is recorded once per entry. Safe from any thread.
    void addServerTypeApplicability(const QString &componentFileName,
                                    const QStringList &servers);
    // The servers of a component saved from its JSON form, from its first
    // software key, its ROM families and the firmware-id map: written into
    // its servers column and recorded. Nothing happens once the filter is
    // off for an internal error.
    void populateServerInfoJson(CHIntent *component, const HSharedPtr &json);
    // The servers of a ROM id in the firmware-id map: the entry of its
    // lower-case form, or when that is missing or empty the entry of the id
    // as written; empty without the map or an entry.
    QStringList serversOfRomId(const QString &romId) const;
    // Shared steps of the server decision of the XML and JSON descriptions.
    // True, with servers emptied and the component recorded for every
    // server, when its first key is SAS or SATA firmware, or it has neither
    // ROM families nor a firmware key.
    bool appliesToAllServerModels(CHIntent *component);
    // No product list: servers is the products-missing marker; recorded for
    // every server.
    void markProductsMissing(CHIntent *component);
    // Servers from the ROM ids of the products, each recorded; without a
    // match, recorded for every server.
    void assignServersOfRomIds(CHIntent *component, const QStringList &romIds);
    // (baselineservertable.cpp) The baseline's CBaselineServerTable row with
    // one CHardwareInfo child per recorded server (by server name), written
    // at the end of the run; a row left by an earlier run of the same
    // baseline and location is rewritten with its children.
    void populateBaselineServerTable();
    // The distinct ROM ids (first of each, exact comparison) of the products
    // of the baseline's bundle file "<baseline id>.xml"; empty when the file
    // is missing, unreadable or has no products element.
    QStringList readBundleRomIds();

    // --- component configuration info ---------------------------------------
    // (componentconfiginfo.cpp)
    // Hands back the stored servers of the component file's CComponent row
    // (servers untouched without a row) and, when the component requires
    // configuration, looks its configuration info up.
    void populateConfigInfoForComponent(const QString &componentFileName, QStringList &servers);
    // Whether the component has its configuration info row for this baseline
    // (language "en", node "GENERIC"); logged when it has.
    bool componentConfigInfoExists(CHIntent *component);
    // A new CComponentConfigTable record with an empty config_info_list.
    static HSharedPtr createComponentConfigRecord(const QString &componentId,
                                                  const QString &packageName,
                                                  const QString &componentVersion);
    // Appends one CComponentConfigInfoTable child per language that has its
    // data text; nothing is saved. Answers table.
    static CHIntent *populateComponentConfigInfo(const SComponentConfigFiles &files,
                                                 CHIntent *table);

    // --- component table population (save from metadata, JSON twins) -------
    // (componentsave.cpp) One CComponent row for a component file from the
    // element that describes it (a component XML's root, or a manifest
    // product record): the readers fill the record in a fixed order and
    // savetodb stores it. True when savetodb inserted a row; false when the
    // record cannot be made, the file name is already stored or the insert
    // failed. The metadata tree is only read.
    bool saveComponentFromMeta(const HSharedPtr &meta, const QString &fileName,
                               bool useWorkingLocation);
    // (packagekeys.cpp) Software keys of an RPM or DEB package and the members
    // that follow from them; component_file_name and component_id become the
    // package name without its folder.
    void populateRpmKeyInfo(CHIntent *component, QString fileName, HSharedPtr meta);
    void populateDebKeyInfo(CHIntent *component, QString fileName, HSharedPtr meta);
    // (vmwarecomponents.cpp) Component files of device, VMware and Linkvane
    // firmware and of VMware drivers and software, chosen by the keys the
    // record already holds; true when the chosen reader succeeded.
    bool populateDeviceAndVmwareInfoFromMeta(CHIntent *component, HSharedPtr meta);
    bool populateLKVPkgInfoFromMeta(CHIntent *component, HSharedPtr meta);
    // (versiondeploy.cpp) component_version (manifest version map first),
    // revision and previous_version; package_schema_version and
    // deployment_time, or estimated_deploy_time without a positive time.
    void populateVersionFromMeta(CHIntent *component, HSharedPtr meta);
    void populateDeploymentTime(CHIntent *component, HSharedPtr meta);
    bool populateDeploymentTimeFromMeta(CHIntent *component, HSharedPtr meta);
    QString getPackageSchemaVersion(CHIntent *component, const HSharedPtr &meta);
    // (componentservers.cpp) The server models a component applies to, from
    // its first key, its ROM families and the product or ROM ids of its
    // metadata. Reads the server maps and filter flags that
    // loadFirmwareIdSystemMap settled before the workers started.
    void populateServersFromMeta(CHIntent *component, const HSharedPtr &meta);
    // (rebootdetails.cpp) reboot_required and one CRebootDetails child per
    // translation of reboot_details.
    void populateRebootRequiredFromMeta(CHIntent *component, const HSharedPtr &meta);
    void populateRebootDetailsFromMeta(CHIntent *component, const HSharedPtr &meta);
    // (additionalservers.cpp) Points the utility at the server mapping's maps
    // and switches the server-type filter off when the firmware-id map is
    // empty. Called once, before any worker thread starts; later calls change
    // nothing.
    void loadFirmwareIdSystemMap();
    // Component file name -> FTP path, read in working-location mode.
    QHash<QString, QString> m_componentFtpPathHash;

    // --- JSON twins of the component readers --------------------------------
    // The readers of a component's JSON description. `package` is the
    // "Package" object of the document (the payload reader alone takes the
    // whole document); a null record reads as one without the keys. They
    // fill the component record like their XML twins and save nothing.
    // (jsonreaders_versions.cpp) component_version, revision and
    // previous_version from "Files" and "RevisionHistory"; criticality from
    // the first file's "TypeOfChange"; deployment_time from "Installation",
    // else the table estimate (populateDeployTime).
    void populateVersionInfoJson(CHIntent *component, const HSharedPtr &package);
    void populateCriticalityInfoJson(CHIntent *component, const HSharedPtr &package);
    bool populateDeploymentTimeFromComponentJson(CHIntent *component,
                                                 const HSharedPtr &package);
    void populateDeployTime(CHIntent *component, const HSharedPtr &package);
    // (jsonreaders_texts.cpp) The one CComponentText child, and the revision
    // history of that child.
    void populateCompTextInfoJson(CHIntent *component, const HSharedPtr &package,
                                  const HIntentList &names);
    void populateRevisionHistoryInfoJson(CHIntent *component, const HSharedPtr &package);
    void populateRevisionHistoryJson(const HSharedPtr &textRecord, const HSharedPtr &package,
                                     CHIntent *component,
                                     const QList<SCompRevTranslationInfo> &cnRevisions);
    // (jsonreaders_keys.cpp) Software keys from "SWKeys" (or "SWkeys").
    void populateSwKeyInfoJson(CHIntent *component, const HSharedPtr &package);
    void populateSwKeyRowsJson(CHIntent *component, const HIntentList &keys);
    // (jsonreaders_devices.cpp) Operating systems, supported devices, ROM
    // families and the product ROM list.
    void populateOSInfoJson(CHIntent *component, const HSharedPtr &package);
    void populateOSTableJson(CHIntent *component, const HIntentList &entries);
    void populateSupportedDevicesInfoJson(CHIntent *component, const HSharedPtr &package);
    void populateSupportedDevicesJson(CHIntent *component, const HIntentList &devices);
    void populateSupportedRomFamiliesJson(CHIntent *component, const HSharedPtr &package);
    void populateProductRomListJson(CHIntent *component, const HSharedPtr &package);
    // (jsonreaders_install.cpp) Categories, divisions, reboot, disk space and
    // the package file's information.
    void populateCategoryInfoJson(CHIntent *component, const HSharedPtr &package);
    void populateDivisionInfoJson(CHIntent *component, const HSharedPtr &package);
    void populateRebootRequiredJson(CHIntent *component, const HSharedPtr &package);
    void populateRebootDetailsJson(CHIntent *component, const HSharedPtr &package);
    void populateRequiredDiskSpaceJson(CHIntent *component, const HSharedPtr &package);
    void populateFilesInfoJson(CHIntent *component, const HSharedPtr &package);
    // (payloads.cpp, beside the XML form) The document is the payload.
    void populatePayloadInfoJson(CHIntent *component, const HSharedPtr &json);
    void populatePayloadDevicesJson(CHIntent *payloadRow, const HSharedPtr &devices,
                                    bool &hasZipImage, bool managementProcessor);
    void populateFirmwareImagesJson(CHIntent *deviceRow, const HIntentList &images,
                                    bool &hasZipImage);

    // --- components from product JSON, configuration from metadata ---------
    // (productjson.cpp) One CComponent row from a component's JSON
    // description. True when savetodb inserted the row; false, logged, when
    // the record cannot be made, the document has no "Package" object or
    // the save failed.
    bool saveComponentFromProductJSON(const HSharedPtr &json, const QString &fileName,
                                      bool useWorkingLocation);
    // (configfrommeta.cpp) The CComponentConfigTable record of a component
    // file from the configuration elements of its manifest entry and of its
    // Chinese entry, one child per language (node "GENERIC"); null when the
    // entry is missing, has no component_config or cannot be converted.
    // Nothing is saved.
    HSharedPtr buildComponentConfigTable(const QString &filePath, const QString &packageName,
                                         const QString &componentVersion, bool &hasConfigTag,
                                         bool &hasEnglishConfig);
    bool getComponentConfigFromMeta(const HSharedPtr &meta, QStringList &configTexts,
                                    QStringList &languages, bool &hasConfigTag,
                                    const QString &fileName);
    void getCnComponentConfig(const QString &fileName, QStringList &configTexts,
                              QStringList &languages);
    bool collectComponentConfigurations(const HSharedPtr &componentConfig,
                                        QStringList &configTexts, QStringList &languages,
                                        const QString &fileName);

    // --- binary firmware discovery (binarydiscovery.cpp) --------------------
    // The binaries of a component unpacked into <engine temp>/baseline/FOLDER
    // become its compInfo rows; the unpacked folder (named after the
    // component id) is removed afterwards unless kept. Folder names must be
    // one plain name; nothing outside the unpacked folder (and the folder's
    // ".xml" file in the working location) is renamed or removed, and the
    // current directory never changes.
    void populateBinaryComponentFiles(CHIntent *component, const QString &componentId,
                                      const QString &folderName, bool keepExtractedFolder);
    QStringList getBinaryComponents(QDir dir, CHIntent *component);
    void getTypeCBinaries(QDir &dir, QStringList &binaries);
    void getSwitchBinaries(QDir &dir, CHIntent *component, QStringList &binaries);
    void getSystemRomBinaries(QDir &dir, CHIntent *component, QStringList &binaries);
    void getTessarkBinaries(QDir &dir, CHIntent *component, QStringList &binaries, int kind);
    void createTessarkVersionFile(QDir &dir, CHIntent *component, int kind);
    void cleanupExtractedFolder(CHIntent *component, const QString &fileName,
                                const QString &folderName, const QString &baseDir);
    void removeExtractedMetaXml(const QString &fileName, const QString &folderName);
    // The directory, relative to `path`, of the first binary file below it;
    // empty when it lies in `path` itself or none is found.
    QString findBinaryFileDir(QString &path);

    // --- package capabilities (packagecapabilities.cpp) ---------------------
    // Runs the query commands of one package, each appending its standard
    // output to a dump file of this call in the working location, and appends
    // a capability per usable line. False, logged, when the list is empty, no
    // dump file can be made, a command fails (cannot run, exits non-zero,
    // runs past its time limit) or what they print passes the package
    // queries' file limit; the list then gets nothing from this call.
    bool GenerateCapabiltyList(QStringList commandList, QList<SCapability> &capabilities);
    // The same for the commands of the named package: what they print
    // together past the package queries' file limit is that package's
    // failure (an ERROR naming it), a dump that cannot be written or a
    // command that cannot be started the run's (unwrittenPackageReads).
    bool generateCapabilityList(const QString &package, const QStringList &commandList,
                                QList<SCapability> &capabilities);
    // One dependency child of the component: a CRPMProvides in rpm_provides
    // when kind contains "provides" (any case), else a CRPMPrereq in
    // rpm_prereq; component_file_name is the capability's file name, or the
    // component's when that is empty.
    void populateRpmDependencies(CHIntent *component, const QString &kind,
                                 const SCapability &capability);
    // The provides (listType contains "provides", any case) or prerequisites
    // of the package bundleLocation/fileName as dependency children, with the
    // devices of its PCI aliases and its firmware software keys. False, and
    // the component untouched, when the package tool's answer cannot be had.
    bool parseRpmPrereqProvides(CHIntent *component, const QString &fileName,
                                const QString &listType);
    bool parseDebPrereqProvides(CHIntent *component, const QString &fileName,
                                const QString &listType);
    // How many package readings of the calling thread so far could not
    // write a file of their own whole (a full file system): a reading that
    // adds to it gave the component less than its package holds, so the
    // component must not be stored as read.
    static int unwrittenPackageReads();
    // Second provides pass over the stored components of m_slesComponentList;
    // saves each one it finds.
    void parseSlesComponentProvides();

signals:
    void linkRPMFinished();
    void linkDEBFinished();

public slots:
    // Link the package rows that the RPM and DEB workers wrote with their
    // components, then emit linkRPMFinished() / linkDEBFinished().
    void linkRPMCompWithDeviceTable();
    void linkDEBCompWithDeviceTable();

public:
    // Members, in this order; the operations that fill or read them say how.
    CBaselineDeployTimeEstimate *mp_deployTimeEstimate = nullptr;   // owned
    QHash<QString, SCompTranslationInfo> m_compTranslationHash;
    QHash<QString, QList<SCompRevTranslationInfo>> m_compRevTranslationHash;
    SBaseLineParams m_params;
    QHash<QString, QStringList> m_productSystemHash;
    QHash<QString, QStringList> *mp_firmwareIdSystemMap = nullptr;   // not owned
    QHash<QString, QString> *mp_systemMap = nullptr;                 // not owned
    QHash<QString, QStringList> m_serverTypeComponentHash;
    QStringList m_platformIndependentCompList;
    // Set from the component pass too (a component without product id),
    // which the repository-metadata workers run on their threads.
    std::atomic<bool> m_disableHardwareFilter{false};
    bool m_filterInternalError = false;
    QString m_logFile;
    QString m_metaFilePath;
    QString m_metaCnFilePath;
    QString m_revisionHistoryFilePath;
    QString m_revisionHistoryCnFilePath;
    QString m_systemFilePath;
    QString m_deviceFilePath;
    bool m_isZephManifest = false;
    QHash<QString, HSharedPtr> m_revisionHistoryHash;
    QHash<QString, SManifestRecord> m_componentMetaHash;
    QHash<QString, QString> m_componentVersionHash;
    bool m_primaryXmlMode = false;
    QStringList m_slesComponentList;
    qint64 m_baselineSize = 0;
    // Raised from the processor thread or the main thread (linking slots).
    std::atomic<bool> m_abortRequested{false};
    // Replaced under m_baselineDataMutex: read it through baselineData().
    HSharedPtr m_baselineData;

private:
    // Shared steps of the XML readers and their JSON twins.
    enum class PayloadForm { Xml, Json };
    void appendPayloadRow(CHIntent *component, const HSharedPtr &payload, PayloadForm form);
    void appendPayloadDevices(CHIntent *payloadRow, const HSharedPtr &devices,
                              bool &hasZipImage, bool managementProcessor, PayloadForm form);
    static void appendFirmwareImages(CHIntent *deviceRow, const HIntentList &images,
                                     bool &hasZipImage, PayloadForm form);
    // One CSWKey (and a CDevice for a firmware path) with the key steps of
    // both forms; the GUID step only when the key has a guid.
    void appendSwKeyRow(CHIntent *component, const QString &name, QString path, bool hasGuid,
                        const QString &guid);
    // The language rows of one revision: a row per fixes entry (language,
    // text) with its enhancements, the Chinese row, then enhancements only.
    static void appendRevisionLanguageRows(CHIntent &row, QMap<QString, QString> enhancements,
                                           const QList<QPair<QString, QString>> &fixes,
                                           const SCompRevTranslationInfo &cnEntry);
    static SCompRevTranslationInfo
    chineseRevision(const QList<SCompRevTranslationInfo> &cnRevisions, const QString &version);
    // The Chinese texts of the manifest's translation map, when it knows the
    // file; "cn" added to a text record's language list.
    bool applyChineseTranslation(CHIntent &record, const QString &fileName) const;
    static void addChineseLanguage(CHIntent &record);
    // The default category and division rows of a component that names none.
    static void appendDefaultCategory(CHIntent *component);
    static void appendDefaultDivision(CHIntent *component);
    // deployment_time from the installation time text of the metadata
    // (found: the installation element is there; present: it states a
    // time), logged as the readers of both forms log it.
    qlonglong recordDeploymentTime(CHIntent *component, const QString &key, bool found,
                                   bool present, const QString &value);
    // product_id and product_version of a component (the file name for both
    // without a product).
    static void setProductIdentity(CHIntent *component, const QString &product,
                                   const QString &version);
    // A new CComponent record; null, logged, when none can be made.
    std::unique_ptr<CComponent> newComponentRecord();
    // component_ftp_path in working-location mode and the short name of a
    // configurable component.
    void populateFtpPathAndShortName(CHIntent *component, const QString &fileName,
                                     bool useWorkingLocation);

    bool searchManifestFiles(bool fromWorkingLocation);
    HSharedPtr reloadBaselineData();

    mutable QMutex m_baselineDataMutex;   // guards m_baselineData
    QMutex m_abortMutex;                  // one acknowledgement of an abort
    QMutex m_manifestMutex;               // the one manifest search
    bool m_manifestSearched = false;      // locateManifestFiles ran its search
    bool m_firmwareIdSystemMapLoaded = false;   // loadFirmwareIdSystemMap ran
    bool m_manifestFound = false;         // ... and found the meta file
    // Notes the component when its file name marks it as a SLES package.
    void noteIfSlesComponent(const QString &componentFileName);
    mutable QMutex m_slesComponentMutex;  // guards m_slesComponentList

    // Server applicability: the sets mirror the lists of
    // m_serverTypeComponentHash and m_platformIndependentCompList, so that a
    // recording does not search a list. All four under m_serverTypeMutex.
    QHash<QString, QSet<QString>> m_serverTypeComponentSets;
    QSet<QString> m_platformIndependentCompSet;
    mutable QMutex m_serverTypeMutex;
};

#endif
