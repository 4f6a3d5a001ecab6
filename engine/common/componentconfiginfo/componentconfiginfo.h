#ifndef FWR_ENGINE_COMMON_COMPONENTCONFIGINFO_COMPONENTCONFIGINFO_H
#define FWR_ENGINE_COMMON_COMPONENTCONFIGINFO_COMPONENTCONFIGINFO_H

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

// One loaded configuration parameter; unchanged after construction. An
// encrypted value is carried exactly as stored, never decrypted.
class CComponentConfigParam
{
public:
    CComponentConfigParam();
    CComponentConfigParam(const QString &name, const QString &value, const QString &fileName,
                          bool isFileVariable, bool isEncrypted);

    QString getName() const { return m_name; }
    QString getValue() const { return m_value; }
    QString getFileName() const { return m_fileName; }
    bool isFileVariable() const { return m_isFileVariable; }
    bool isEncrypted() const { return m_isEncrypted; }

private:
    QString m_name;
    QString m_value;
    QString m_fileName;
    bool m_isFileVariable;
    bool m_isEncrypted;
};

// An entry of the parameter info list: name, value and file name, each
// without white space at its ends.
struct SParamInfo
{
    QString name;
    QString value;
    QString fileName;
};

// The configuration parameters of one component.
//
// The model reads a component's parameter definitions (the JSON document
// kept in CComponentConfigInfoTable.config_file_data: "parameter" is one
// object or a list, each with name__attr, an "output" object with
// type__attr, filename__attr, value__attr and encrypt__attr, and optionally
// requirements.input_requirements.password_field.value__attr) into
// parameter records. Parameters of the output type "file_variable" are
// also filed, as a "[<name>]" line and a value line, under the path of the
// configuration file they belong to. From a loaded model the configuration
// files, the list of generated files and the environment variables of a
// configuration script are produced.
//
// Files are written only inside the output directory: a configuration file
// whose path leaves it (after cleaning, and with links resolved) is refused.
// Every file is written to a temporary file beside it and renamed into
// place, owner-only (0600); folders the model creates are owner-only (0700).
//
// Log lines go to "baseline.log" in the "baseline" folder of the engine temp
// directory, which the model does not register with the logger itself.
// Values are never logged. One thread at a time; never copied.
//
// The two statics read and rewrite parameter documents without building a
// model; the import of configuration values uses them.
class CComponentConfigInfo
{
public:
    // An environment variable: name and value as stored.
    using EnvironmentList = QList<QPair<QString, QString>>;

    // ---- the model (componentconfiginfo.cpp) ------------------------------
    // Output directory: the engine temp dir followed by "/baseline/".
    CComponentConfigInfo();
    // Output directory: the engine temp dir, "/", workFolder, "/",
    // componentId, "/" when both are non-empty, else as without arguments.
    CComponentConfigInfo(const QString &componentId, const QString &workFolder);
    // Output directory exactly as passed; configuration file names are cut
    // to their last path part.
    explicit CComponentConfigInfo(const QString &outputDir);
    ~CComponentConfigInfo();
    CComponentConfigInfo(const CComponentConfigInfo &) = delete;
    CComponentConfigInfo &operator=(const CComponentConfigInfo &) = delete;

    // Loads the definitions; true when at least one parameter loaded. The
    // parameter list is replaced; lines filed by earlier loads stay.
    bool loadParameters(const QString &definitions);
    // The same, with password fields left out when includePasswordFields is
    // false (kept for later loads).
    bool loadParameters(const QString &definitions, bool includePasswordFields);
    bool hasFileVariables() const { return m_hasFileVariables; }
    // Appends an entry per parameter to list (not emptied first); false,
    // list unchanged, when the model holds no parameter.
    bool getParamInfoList(QList<SParamInfo> &list) const;
    // Files "[<name>]" and the value, both trimmed, under the path of
    // fileName (see the output directory constructors); an empty fileName
    // files nothing.
    void addFileVariable(const QString &fileName, const QString &name, const QString &value);

    // ---- generation and environment (componentconfiginfo_generate.cpp) ----
    // Writes one configuration file per filed path, in ascending path order;
    // true when at least one was written. A file that cannot be written sets
    // lastError() and the others are still written (failedFileCount()).
    bool generateConfigFiles();
    // The path of the only generated file; "" when none was generated, and
    // when two or more were: the list file "zephfwr_cfg_files.out" in the
    // output directory then names them, and only them. A list file that
    // cannot be written counts as a failed file (lastError() names it).
    QString writeConfigFileList();
    // files: the filed paths in ascending order; content: their lines one
    // after the other, appended to. False, both unchanged, when nothing is
    // filed.
    bool getFileVariableContent(QStringList &files, QString &content) const;
    // The ordinary parameters that are not encrypted, in load order; true
    // when there is one.
    bool getEnvironmentList(EnvironmentList &list) const;
    // The same as a table (a later parameter of a name wins).
    void getEnvironmentHash(QHash<QString, QString> &hash) const;
    // True when a directory exists at path or was created (missing folders
    // are made owner-only).
    static bool createDirectory(const QString &path);

    // ---- owner-only files inside a folder (componentconfiginfo_generate.cpp)
    // Writes content to path through a temporary file beside it, renamed
    // into place, mode 0600. Refused (false, reason set) when path does not
    // lie inside folder once cleaned and with links resolved, when path
    // names no file, or when it is an existing directory. A link at path is
    // replaced, never followed.
    static bool writeFileInside(const QString &folder, const QString &path,
                                const QByteArray &content, QString *reason = nullptr);
    // Makes folder owner-only (0700) when it is a directory (not a link) of
    // this user; false otherwise.
    static bool restrictFolder(const QString &folder);

    QString componentId() const { return m_componentId; }
    QString workFolder() const { return m_workFolder; }
    QString logFile() const { return m_logFile; }
    QString lastError() const { return m_lastError; }
    QString outputDir() const { return m_outputDir; }
    bool includePasswordFields() const { return m_includePasswordFields; }
    const QList<CComponentConfigParam *> &params() const { return m_params; }
    // Path to the lines filed under it, in filing order; paths ascending.
    const QMap<QString, QStringList> &fileVariables() const { return m_fileVariables; }
    QStringList generatedFiles() const { return m_generatedFiles; }
    // Files (the list file included) the last generation could not write.
    int failedFileCount() const { return m_failedFiles; }
    // The path of the list file of the output directory.
    QString configFileListPath() const;

    // ---- new values merged into a stored document (componentconfiginfo_values.cpp)
    // The new values of a document {"param": one object or a list of objects
    // with name__attr and value__attr}: key the name trimmed and in upper
    // case, value the value as written; the first entry of a name wins.
    // False, with values untouched, for a text that does not read as a
    // document; otherwise values is emptied first and the result is whether
    // it holds anything.
    static bool getParamValueHash(const QString &newValues, QHash<QString, QString> &values);
    // Sets output.value__attr of every stored parameter whose trimmed,
    // upper-case name has a new value, unless the parameter is encrypted
    // (output.encrypt__attr "1", any case) or has no output. output receives
    // the whole stored document written again (empty texts kept); it is left
    // as it was when either text does not read. True when output is not
    // empty and at least one value was set.
    static bool updateParameterValues(const QString &newValues, const QString &stored,
                                      QString &output);

private:
    void init();
    void clearParams();
    // The parameters that are neither file variables nor encrypted, in load
    // order; the others are logged as ignored.
    QList<const CComponentConfigParam *> environmentParams() const;
    // Writes the lines of one path; false (lastError set) when it was not.
    bool generateConfigFile(const QString &path, const QStringList &lines);

    QString m_componentId;
    QString m_workFolder;
    QString m_logFile;
    QString m_lastError;
    QList<CComponentConfigParam *> m_params;
    QMap<QString, QStringList> m_fileVariables;
    QStringList m_generatedFiles;
    QString m_outputDir;
    bool m_hasFileVariables = false;
    bool m_includePasswordFields = true;
    bool m_flattenFileNames = false;
    int m_failedFiles = 0;
};

#endif
