#ifndef FWR_ENGINE_BASELINE_COMPONENTCONFIGUTILITY_COMPONENTCONFIGUTILITY_H
#define FWR_ENGINE_BASELINE_COMPONENTCONFIGUTILITY_COMPONENTCONFIGUTILITY_H

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include "common/hintent/hintent.h"
#include "engine/baseline/baselineobject/baselineparams.h"

class CComponentConfigInfo;
class QTextStream;

// The configuration of the components of one baseline at one location:
// imports prepared configuration values from a folder per component into
// the stored configuration of each component (CComponentConfigInfoTable
// rows of this baseline, config_file_data), reports an import as a task
// row, shows the stored configuration of the baseline's configurable
// components and exports it as configuration files or an environment script
// with a README for deployment outside the engine.
//
// Used by the one thread that created it, for one operation, then deleted;
// it holds no file, connection or lock between calls. Log entries go to
// "baseline.log" in the "baseline" folder of the engine temp directory,
// which it does not register with the logger itself. Configuration values
// are never logged.
//
// Methods live in files by topic beside this header.
class CComponentConfigUtility : public QObject
{
    Q_OBJECT
public:
    // A name and a value read from a configuration file.
    using KeyValuePairs = QList<QPair<QString, QString>>;

    // baselineKey: location id, "/", baseline id.
    explicit CComponentConfigUtility(const QString &baselineKey);
    // Without a baseline key: single components can be exported; the
    // configurable components of a baseline are then none.
    CComponentConfigUtility();
    ~CComponentConfigUtility() override;

    QString logFile() const { return m_logFile; }
    QString lastError() const { return m_lastError; }
    QString baselineKey() const { return m_baselineKey; }

    // --- the import at the end of an inventory run (autoimport.cpp) ---------
    // Imports params.importConfigLocation for the baseline and location of
    // params and posts one task row with the outcome ("AutoImport
    // configuration."). Runs on the thread of the caller; callerLogFile
    // receives the entries for a utility that cannot be created and for a
    // task row that cannot be saved.
    static void autoImportComponentConfig(const SBaseLineParams &params,
                                          const QString &callerLogFile);

    // --- importing a folder of component folders (configimport.cpp) --------
    // Imports every "<component id>_conf" folder of importDir (hidden ones
    // and links left out, a link with a warning; names ordered without
    // regard to case) and appends each
    // component id, separated by ", ", to imported, notFound or failed. An
    // empty importDir names no folder. Answers a record whose list member
    // "component" holds one result per folder (component_id,
    // isImportSuccess, status, isCompNotFound, and component_file_name and
    // package_name once the component's row was found).
    HSharedPtr importComponentConfiguration(const QString &importDir, QString &notFound,
                                            QString &failed, QString &imported);
    // Imports the folder "<componentId>_conf": folderPath itself when it
    // ends with that name, else such a folder inside folderPath. A folder
    // that is a link is not followed: the component is not found.
    HSharedPtr importComponentFolder(const QString &componentId, const QString &folderPath,
                                     bool &isImportSuccess, bool &isCompNotFound,
                                     QString &status);
    // The configuration file of a folder: the last regular, non-hidden file
    // that is not a link and matches *.sh, *.cfg or *.dat (any case), names
    // ordered without regard to case, under the folder's component id. Any
    // other matching files are named in a warning and ignored.
    void getConfigFiles(const QString &absFolderPath, const QString &folderName,
                        QMap<QString, QString> &files);
    // The component id of a folder name: the name without its final "_conf".
    static QString componentIdOfFolder(const QString &folderName);

    // --- reading one configuration file (configfilereading.cpp) ------------
    // Reads the file (a shell script when its name ends with ".sh", else a
    // keyed file) and saves its values; parameterNames in lower case.
    bool importConfigFile(const QString &componentId, const QString &filePath,
                          const QStringList &parameterNames);
    // Export lines of a shell script; true when every non-empty line is an
    // export line, a "#!" line or an "rpm -Uvh" line.
    bool readShellConfig(QTextStream &stream, KeyValuePairs &pairs);
    // The header and value lines of a keyed file; false on an unknown,
    // empty or malformed header.
    bool readConfigLines(QTextStream &stream, QStringList &lines,
                         const QStringList &parameterNames);
    void getKeyValuePairs(const QStringList &lines, KeyValuePairs &pairs);
    // A "tesk" record whose config_file_data child lists the pairs under
    // "param" (name__attr, value__attr).
    HSharedPtr createConfigData(const KeyValuePairs &pairs);
    static bool isKnownParameter(const QString &line, const QString &open, const QString &close,
                                 const QStringList &parameterNames);
    static QString stripMarkers(const QString &line, const QString &open, const QString &close);
    static QString normalizeLine(const QString &line);

    // --- stored configuration and task rows (storedconfig.cpp) -------------
    // The CComponentConfigInfoTable row of this baseline for the component,
    // language and node, or null.
    HSharedPtr getNodeCfgInfoTablePtr(const QString &componentId, const QString &language,
                                      const QString &nodeId);
    // package_name of the component's CComponentConfigTable row; "" without one.
    QString getPackageName(const QString &componentId);
    // Name to value of every parameter of a stored document that has an
    // output and is not encrypted; true when there is one.
    bool getParameterValues(const QString &document, QHash<QString, QString> &values);
    // Merges a new-values document into the component's stored
    // configuration and writes the row; ok is set by the write only.
    void saveCfgData(const QString &componentId, const QString &newValues, bool &ok);
    // Inserts a CTasks row; false (logged as an error) when it was not saved.
    bool addTaskEntry(const QString &resource, const QString &status, const QString &state,
                      const QString &sessionId, int criticality);

    // --- showing stored configuration (configshow.cpp) ---------------------
    // component_file_name, component_id and short_package_name of every
    // component of the baseline whose config_required is TRUE. None for a
    // baseline key that is not one location id, "/" and one baseline id.
    HIntentList getConfigurableComponents();
    // component_id, and either parameters (a record whose list "parameter"
    // holds name__attr and value__attr of every stored, non-encrypted
    // value, by name), package_name, component_file_name and is_configured,
    // or, without an "en" configuration row, isCompNotFound and status.
    HSharedPtr showComponentConfiguration(const QString &componentId);
    // A record whose list "component" holds the show record of every
    // configurable component.
    HSharedPtr showAllComponentConfiguration();
    // Fills record with Type "File", FileName (the first configuration file
    // path) and Content (the lines of every configuration file of the
    // component); false, record untouched, without a row, a loadable
    // definition or a file variable.
    bool getComponentConfigFile(const QString &componentId, const QString &workFolder,
                                const HSharedPtr &record);

    // --- exporting stored configuration (configexport.cpp) -----------------
    // Writes the component's configuration files, or its environment script
    // (compcfg.bat for an ".exe" component, else compcfg.sh), and a README
    // into "<exportDir>/<componentId>_conf" (owner-only). Password fields go
    // only with the switch "true" (any case). success and outcome (the
    // folder with a final "/", or the status) report the result; the record
    // holds component_id, isExportSuccess, status, isCompNotFound and, with
    // a configuration row, component_file_name and package_name.
    HSharedPtr exportComponentConfiguration(const QString &componentId, const QString &exportDir,
                                            const QString &passwordSwitch, bool &success,
                                            QString &outcome);
    // Exports every configurable component; appends "<id>@<outcome>" entries,
    // separated by ",", to successList or failureList.
    HSharedPtr exportAllComponentConfiguration(const QString &exportDir,
                                               const QString &passwordSwitch,
                                               QString &successList, QString &failureList);
    // Writes README into the export folder: how to apply configName for
    // the component file outside the engine.
    void createReadmeFile(const QString &exportFolder, const QString &componentFileName,
                          const QString &configName);

private:
    // The component's row in the process language, else in "en" (with a
    // warning, "<caller> is trying with DEFAULT Locale ...", naming the
    // component and the language).
    HSharedPtr findConfigRow(const QString &componentId,
                             const QString &caller = QStringLiteral("saveCfgData"));
    // Writes the environment script of the export; status set on failure.
    bool writeEnvironmentScript(const QString &componentId, const QString &folder,
                                const QString &componentFileName,
                                const QList<QPair<QString, QString>> &environment,
                                QString &scriptName, QString &status);
    // Loads the model of one component and writes its export; status set
    // on failure.
    bool exportModel(CComponentConfigInfo &model, const QString &componentId,
                     const QString &folder, const QString &rowFileName,
                     const QString &definitions, bool withPasswords, QString &status);
    // Makes the export folder (owner-only); status set on failure.
    bool prepareExportFolder(const QString &folder, QString &status);

    QString m_logFile;
    QString m_lastError;
    QString m_baselineKey;
};

#endif
