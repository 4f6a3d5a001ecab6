#ifndef FWR_ENGINE_COMMON_RRLOGGER_RUNRECORD_H
#define FWR_ENGINE_COMMON_RRLOGGER_RUNRECORD_H

#include <QAtomicInt>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QHostAddress>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

#include "common/hintent/hintent.h"

class QFile;
class QIODevice;

// Writer of the run record of an engine run. The writer of record type 0 keeps
// the run record's files in the log directory: the raw record (one
// machine-readable line per message), one text record per host and, at the
// start, the README or link at the older log location. A writer of any other
// type keeps no files and forwards its record lines over a channel to the
// process that does.
//
// The folders the writer uses are fixed ("/var/log/fwr/", "/var/zeph/log");
// rootPrefix() puts them under another root, which tests use so that they
// never touch the machine's own folders.
class CRunRecord : public QObject
{
    Q_OBJECT
public:
    // Run-record message codes; the message table gives each its level, type
    // and text. 15, 20 and 33 have no entry. The type is fixed so that any
    // number a record line carries is a value of it (then found in no table
    // entry) rather than undefined behaviour.
    enum MessageCode : int {
        RR_GENERIC_L0_INFO = 0,
        RR_GENERIC_L0_WARN = 1,
        RR_GENERIC_L0_ERROR = 2,
        RR_GENERIC_L1_INFO = 3,
        RR_GENERIC_L1_WARN = 4,
        RR_GENERIC_L1_ERROR = 5,
        RR_GENERIC_L2_INFO = 6,
        RR_GENERIC_L2_WARN = 7,
        RR_GENERIC_L2_ERROR = 8,
        RR_COMMAND_LINE_PARAMETERS = 9,
        RR_SERVER_CURRENT_DIRECTORY = 10,
        RR_REPOSITORIES_USE = 11,
        RR_REMOTE_HOSTS_CHOSEN_INSTALLATION = 12,
        RR_HOST_DISCOVERY_COMPLETE = 13,
        RR_HOST_DISCOVERY_FAILED = 14,
        RR_HOST_INSTALLATION_STARTED = 16,
        RR_HOST_INSTALLATION_FAILED = 17,
        RR_HOST_INSTALLATION_CANCELED_USER = 18,
        RR_HOST_INSTALLATION_COMPLETE = 19,
        RR_HOST_REBOOTING_SECONDS = 21,
        RR_FWR_EXITING_STATUS = 22,
        RR_MODULE_LAUNCH_FAILED = 23,
        RR_MODULE_EXITED_UNEXPECTEDLY = 24,
        RR_APPLICATION_START_FAILED = 25,
        RR_DISCOVERED_HOST_DETAILS = 26,
        RR_INPUT_FILE_PARSE_ERROR = 27,
        RR_COMPONENT_OMITTED_INVENTORY_ERROR = 28,
        RR_REPOSITORY_NOT_ADDED = 29,
        RR_REMOTE_HOST_INVALID_CREDENTIALS = 30,
        RR_REMOTE_HOST_NO_RESPONSE = 31,
        RR_REMOTE_HOST_EXISTING_CONNECTION = 32,
        RR_REMOTE_HOST_STANDBY = 34,
        RR_HOST_TYPE_NOT_SUPPORTED = 35,
        RR_HOST_USER_NOT_ADMINISTRATOR = 36,
        RR_HOST_USER_NOT_STORAGE_ADMIN = 37,
        RR_COMPONENT_NOT_PRESENT = 38,
        RR_HOST_COMPONENT_NOT_APPLICABLE = 39,
        RR_HOST_BUNDLE_NOT_PRESENT = 40,
        RR_HOST_BUNDLE_INVALID = 41,
        RR_HOST_NO_UPDATES_AVAILABLE = 42,
        RR_HOST_NO_INSTALLATION_FAILED_DEPENDENCIES = 43,
        RR_HOST_COMPONENTS_OMITTED_DEPENDENCIES = 44,
        RR_LANGUAGE_AND_DATE_FORMAT = 45,
        RR_TEMP_AND_LOG_DIRECTORY = 46,
        RR_ADDED_REPOSITORY = 47,
        RR_ADDED_REPOSITORY_USING_PROXY = 48,
        RR_REMOVED_REPOSITORY = 49,
        RR_HOST_CORE_DISCOVERY_STARTED = 50,
        RR_HOST_CORE_DISCOVERY_FINISHED = 51,
        RR_HOST_DISCOVERY_CANCELED_USER = 52,
        RR_HOST_CORE_DISCOVERY_FAILED = 53,
        RR_HOST_UNABLE_READ_CORE_DISCOVERY_FILE = 54,
        RR_HOST_SELF_DISCOVERY_STARTED = 55,
        RR_HOST_SELF_DISCOVERY_FINISHED = 56,
        RR_HOST_FAILED_DEPENDENCIES_PREVENT_INSTALL = 57,
        RR_ADDING_NEW_REPOSITORY = 58,
        RR_ADD_REPOSITORY_CANCELED_USER = 59,
        RR_REPOSITORY_ADD_FAILED = 60,
        RR_REPOSITORY_INVENTORY_STARTED = 61,
        RR_REPOSITORY_INVENTORY_FAILED = 62,
        RR_REPOSITORY_INVENTORY_FINISHED = 63,
        RR_REPOSITORY_INVENTORY_NOT_READ = 64,
        RR_REPOSITORY_INVENTORY_READ_SUCCESSFULLY = 65,
        RR_REPOSITORY_INVENTORY_ABORTED = 66,
        RR_REPOSITORY_REMOVING_REPOSITORY = 67,
        RR_REMOTE_HOST_DETERMINING_HOST_TYPE = 68,
        RR_REMOTE_HOST_TYPE = 69,
        RR_REMOTE_HOST_CONNECT_FAILED = 70,
        RR_REMOTE_HOST_UNRECOGNIZED_TYPE = 71,
        RR_DOWNLOADING_COMPONENT_WEB_SELF_DISCOVERY = 72,
        RR_DOWNLOAD_COMPONENT_SUCCESSFUL = 73,
        RR_DOWNLOAD_COMPONENT_FAILED_OMITTING_COMPONENT = 74,
        RR_HOST_COMPONENT_SELF_DISCOVERY_STARTED = 75,
        RR_HOST_COMPONENT_SELF_DISCOVERY_FINISHED = 76,
        RR_HOST_COMPONENT_SELF_DISCOVERY_UNREADABLE = 77,
        RR_HOST_COMPONENT_NO_SUPPORTED_DEVICES = 78,
        RR_HOST_CLOSING_DISCOVERY_PROCESS = 79,
        RR_HOST_CLOSING_OSSCOUT_PROCESS = 80,
        RR_HOST_PROCESS_CLOSED_EXIT_CODE = 81,
        RR_HOST_PROCESS_ENDED_EXIT_STATUS_EXIT = 82,
        RR_DOWNLOADING_COMPONENT_WEB_INSTALLATION = 83,
        RR_HOST_COMPONENTS_REMOVED = 84,
        RR_HOST_COMPONENTS_SELECTED = 85,
        RR_REMOTE_HOST_RETRIEVING_FILES = 86,
        RR_REMOTE_HOST_LOGGING_OFF = 87,
        RR_INITIALIZING_DISCOVERY_MANAGER = 88,
        RR_DISCOVERY_MANAGER_TASKS = 89,
        RR_RECEIVING_DISCOVERY_MANAGER_TOOLS_XML_FILE = 90,
        RR_VERIFYING_DISCOVERY_MANAGER_TOOLS_XML_FILE = 91,
        RR_DISCOVERY_MANAGER_TOOLS_XML_MISSING = 92,
        RR_DISCOVERY_MANAGER_TOOLS_XML_ERROR = 93,
        RR_STARTING_DISCOVERY_MANAGER = 94,
        RR_COPYING_DISCOVERY_SUPPORT_FILES_LOCAL_SERVER = 95,
        RR_COPYING_DISCOVERY_SUPPORT_FILES_REMOTE_SERVER = 96,
        RR_STARTING_DISCOVERY_LOCAL_HOST = 97,
        RR_STARTING_DISCOVERY_REMOTE_HOST = 98,
        RR_FAILED_START_DISCOVERY_CLIENT_LOCAL_HOST = 99,
        RR_FAILED_START_DISCOVERY_CLIENT_REMOTE_HOST = 100,
        RR_DISCOVERY_CLIENT_READY = 101,
        RR_INVALID_DISCOVERY_CLIENT_HOST = 102,
        RR_STARTING_DISCOVERY_PROCESS_HOST = 103,
        RR_REMOTE_HOST_CONNECTION_FAILED_CONNECTION_REFUSED = 104,
        RR_REMOTE_HOST_CONNECTION_FAILED_CLIENT_NOT_FOUND = 105,
        RR_REMOTE_HOST_CONNECTION_FAILED_SOCKET_ERROR = 106,
        RR_REMOTE_HOST_CONNECTION_FAILED_UNKNOWN_ERROR = 107,
        RR_STARTING_SOFTWARE_DISCOVERY_HOST = 108,
        RR_GET_SOFTWARE_DISCOVERY_FILE_HOST = 109,
        RR_SOFTWARE_DISCOVERY_FILE_MISSING = 110,
        RR_STARTING_SERVICES_DISCOVERY_HOST = 111,
        RR_GET_SERVICES_DISCOVERY_FILE_HOST = 112,
        RR_SERVICES_DISCOVERY_FILE_MISSING = 113,
        RR_STARTING_HARDWARE_DISCOVERY_HOST = 114,
        RR_GET_HARDWARE_DISCOVERY_FILE_HOST = 115,
        RR_HARDWARE_DISCOVERY_FILE_MISSING = 116,
        RR_WRITING_HARDWARE_DISCOVERY_INFORMATION_HOST = 117,
        RR_WRITING_SOFTWARE_DISCOVERY_INFORMATION_HOST = 118,
        RR_WRITING_SERVICES_DISCOVERY_INFORMATION_HOST = 119,
        RR_STARTING_SELF_DISCOVERY_HOST = 120,
        RR_SENDING_SELF_DISCOVERY_COMPONENT_HOST = 121,
        RR_FINISHED_DISCOVERY_HOST = 122,
        RR_SHUTDOWN_DISCOVERY_MANAGER = 123,
        RR_INITIALIZING_DISCOVERY_CLIENT = 124,
        RR_DISCOVERY_CLIENT_SETTINGS = 125,
        RR_RECEIVING_DISCOVERY_CLIENT_TOOLS_XML_FILE = 126,
        RR_VERIFYING_DISCOVERY_CLIENT_TOOLS_XML_FILE = 127,
        RR_FAILED_INITIALIZE_DISCOVERY_CLIENT_TOOLS_XML = 128,
        RR_ACCESSING_PCI_DEVICES_REGISTRY = 129,
        RR_PCI_REGISTRY_OPEN_FAILED = 130,
        RR_STARTING_DISCOVERY_CLIENT = 131,
        RR_ESTABLISHING_CONNECTION_DISCOVERY_MANAGER = 132,
        RR_DISCOVERY_CLIENT_CONNECTED_DISCOVERY_MANAGER = 133,
        RR_EXECUTING_SOFTWARE_DISCOVERY_HOST = 134,
        RR_SOFTWARE_DISCOVERY_TOOL_NOT_SET = 135,
        RR_EXECUTING_SOFTWARE_DISCOVERY_TOOL = 136,
        RR_FINISHED_SOFTWARE_DISCOVERY_SUCCESSFULLY_HOST = 137,
        RR_SOFTWARE_DISCOVERY_FAILED_HOST = 138,
        RR_EXECUTING_SERVICES_DISCOVERY_HOST = 139,
        RR_SERVICES_DISCOVERY_TOOL_NOT_SET = 140,
        RR_EXECUTING_SERVICES_DISCOVERY_TOOL = 141,
        RR_FINISHED_SERVICES_DISCOVERY_SUCCESSFULLY_HOST = 142,
        RR_SERVICES_DISCOVERY_FAILED_HOST = 143,
        RR_EXECUTING_SELF_DISCOVERY_HOST = 144,
        RR_FINISHED_SELF_DISCOVERY_HOST = 145,
        RR_SELF_DISCOVERY_FAILED_HOST = 146,
        RR_EXECUTING_HARDWARE_DISCOVERY_HOST = 147,
        RR_HARDWARE_DISCOVERY_TOOL_NOT_SET = 148,
        RR_EXECUTING_HARDWARE_DISCOVERY_TOOL = 149,
        RR_FINISHED_HARDWARE_DISCOVERY_SUCCESSFULLY_HOST = 150,
        RR_HARDWARE_DISCOVERY_FAILED_HOST = 151,
        RR_SELF_DISCOVERY_TOOL_LOGIN_HTTP_SERVER = 152,
        RR_SELF_DISCOVERY_TOOL_LOGIN_FAILED_SERVER = 153,
        RR_SELF_DISCOVERY_TOOL_DOWNLOADING = 154,
        RR_SELF_DISCOVERY_TOOL_FAILED_DOWNLOAD = 155,
        RR_STARTING_VEXA_DISCOVERY_HOST = 156,
        RR_VEXA_DISCOVERY_NOT_STARTED = 157,
        RR_VEXA_CONFIGURATION_TOOL_ERROR = 158,
        RR_LKV_CONFIGURATION_TOOL_ERROR = 159,
        RR_DISCOVERING_NETWORK_BASED_VEXA_HOST = 160,
        RR_NETWORK_VEXA_DISCOVERY_LOGIN = 161,
        RR_NETWORK_VEXA_DISCOVERY_BAD_CREDENTIALS = 162,
        RR_NETWORK_VEXA_DISCOVERY_CONNECTION_ERROR = 163,
        RR_HOST_NEITHER_VEXA_NOR_VEXA2 = 164,
        RR_EXECUTING_QLX_DISCOVERY_HOST = 165,
        RR_EXTRACTING_QLX_COMPONENT = 166,
        RR_EXECUTING_LINKVANE_DISCOVERY_HOST = 167,
        RR_LINKVANE_DISCOVERY_LOGGING_LINKVANE = 168,
        RR_LINKVANE_DISCOVERY_BAD_CREDENTIALS = 169,
        RR_LINKVANE_DISCOVERY_CONNECTION_ERROR = 170,
        RR_DISCOVERY_CLIENT_FINISHED_HOST = 171,
        RR_STARTING_SELF_DISCOVERY_COMPONENT = 172,
        RR_SELF_DISCOVERY_NO_VALID_ARGUMENTS = 173,
        RR_SHUTDOWN_DISCOVERY_CLIENT = 174,
        RR_WINDOWS_FIREWALL_ON = 175,
        RR_WINDOWS_FIREWALL_OFF = 176,
        RR_FIREWALL_EXCEPTION = 177,
        RR_CONNECTING_OPERATION_MANAGER_SOCKET = 178,
        RR_CALLER_SOCKET_READY = 179,
        RR_STARTING_INSTALLATION_REMOTE_HOST = 180,
        RR_STARTING_REMOTE_INSTALL_CLIENT_AGENT = 181,
        RR_REMOTE_INSTALL_CLIENT_AGENT_RETURNED_ERROR = 182,
        RR_REMOTE_INSTALL_CLIENT_AGENT_RETURNED_SUCCESS = 183,
        RR_REMOTE_INSTALL_CLIENT_AGENT_STARTED = 184,
        RR_STARTING_INSTALLATION_LOCAL_HOST = 185,
        RR_STARTING_LOCAL_INSTALL_CLIENT_AGENT = 186,
        RR_LOCAL_INSTALL_CLIENT_AGENT_RETURNED_ERROR = 187,
        RR_LOCAL_INSTALL_CLIENT_AGENT_RETURNED_SUCCESS = 188,
        RR_LOCAL_INSTALL_CLIENT_UNABLE_RUN = 189,
        RR_EXCEPTION_STARTING_REMOTE_AGENT = 190,
        RR_SESSION_FILE_NAME = 191,
        RR_SESSION_FILE_NOT_FOUND = 192,
        RR_REMOTE_INSTALL_CLIENT_AGENT_EXITED = 193,
        RR_RECEIVING_COMPONENT_LOG_FILE = 194,
        RR_COMPONENT_LOG_FILE_MISSING = 195,
        RR_RECEIVING_INSTALL_RESULT_FILE = 196,
        RR_INSTALL_RESULT_FILE_MISSING = 197,
        RR_RECEIVING_INSTALL_CLIENT_LOG_FILE = 198,
        RR_INSTALL_CLIENT_LOG_FILE_MISSING = 199,
        RR_INSTALL_MANAGER_SHUTTING_DOWN_HOST = 200,
        RR_INSTALL_MANAGER_FINISHED = 201,
        RR_INSTALL_MANAGER_RETURNED_ERROR = 202,
        RR_INSTALL_MANAGER_NOT_INDEPENDENT = 203,
        RR_INSTALL_MANAGER_CONNECTION_REFUSED = 204,
        RR_INSTALL_MANAGER_CLIENT_HOST_NOT_FOUND = 205,
        RR_INSTALL_MANAGER_SOCKET_ERROR = 206,
        RR_INSTALL_MANAGER_UNKNOWN_ERROR = 207,
        RR_READING_INSTALL_INPUT_FILE = 208,
        RR_INSTALL_INPUT_FILE_ERROR = 209,
        RR_TOTAL_NUMBER_COMPONENTS_INSTALLED = 210,
        RR_NO_COMPONENTS_NEED_INSTALLED = 211,
        RR_REMOTE_INSTALLATION_SELECTED = 212,
        RR_LOCAL_INSTALLATION_SELECTED = 213,
        RR_REMOTE_INSTALL_CLIENT_MESSAGE_SOCKET = 214,
        RR_REMOTE_INSTALL_CLIENT_CMD_SOCKET = 215,
        RR_LOCAL_INSTALL_CLIENT_MANAGER_SOCKET = 216,
        RR_DOWNLOADING_COMPONENT = 217,
        RR_SOURCE_FILE_INVALID_URL = 218,
        RR_DOWNLOAD_PROTOCOLS_SUPPORTED = 219,
        RR_INSTALL_CLIENT_HTTP_LOGIN = 220,
        RR_INSTALL_CLIENT_HTTP_LOGIN_FAILED = 221,
        RR_INSTALL_CLIENT_DOWNLOADING_FILE = 222,
        RR_INSTALL_CLIENT_DOWNLOAD_FAILED = 223,
        RR_COMPONENT_DOWNLOAD_FINISHED = 224,
        RR_COMPONENT_DOWNLOAD_FAILED = 225,
        RR_CHECKING_ACCESS_COMPONENT_FILE = 226,
        RR_UNABLE_OPEN_COMPONENT_FILE = 227,
        RR_COMPONENT_FILE_AVAILABLE = 228,
        RR_COMPONENT_PROCESSED = 229,
        RR_UNABLE_START_COMPONENT_PROCESS = 230,
        RR_UNABLE_START_QLX_INSTALL_PROCESS = 231,
        RR_INSTALL_CLIENT_SHUTTING_DOWN = 232,
        RR_INSTALL_CLIENT_FINISHED = 233,
        RR_INSTALL_CLIENT_RETURNED_ERROR = 234,
        RR_COMPONENT_INSTALLED_SUCCESSFULLY = 235,
        RR_COMPONENT_ABNORMAL_EXIT = 236,
        RR_COMPONENT_CANCELED_SYSTEM_SHUTDOWN = 237,
        RR_COMPONENT_CANCELED_BY_USER = 238,
        RR_COMPONENT_CANCELED_ACCESS_ERROR = 239,
        RR_BUILDING_SOURCE_RPM = 240,
        RR_BINARY_RPM_EXISTS = 241,
        RR_RPM_BUILD_INSTRUCTIONS_MISSING = 242,
        RR_RPMBUILD_COMMAND_FAILED = 243,
        RR_RPM_BUILD_FAILED = 244,
        RR_RPM_BUILD_SUCCESSFUL = 245,
        RR_STAGE_FAILED = 246,
        RR_STAGE_COMPLETE = 247,
        RR_DATABASE_INITIALIZATION_FAILED = 248,
    };

    // Kinds of execution-details entries.
    enum executionType { STARTUP_DATA = 0, BASELINE_RESULT, NODE_RESULT, SHUTDOWN_DATA, REPORT_RESULT };

    // One entry of the message table. level: 0 to 2, the detail level (above
    // the writer's level limit only the raw record gets the message); type: 0
    // information, 1 warning, 2 error; text: line feeds held as "<br>".
    struct messagestruct {
        int level = 0;
        int type = 0;
        QString text;
    };
    using MessageTable = QHash<MessageCode, messagestruct>;

    // Record type 0, no channel, a null address; starts nothing.
    CRunRecord();
    CRunRecord(int recordType, QIODevice *channel, const QHostAddress &address);
    // Own address "localhost" (which is no numeric address, so null) for the
    // types 0, 2 and 3, cleared for the others.
    explicit CRunRecord(int recordType);
    ~CRunRecord() override;

    // ---- fixed folders and clock --------------------------------------------
    // Root under which the fixed folders lie: setRootPrefix when set, else the
    // environment variable FWR_LOG_ROOT, else empty (the machine's root).
    // Never ends in "/". An empty text given to setRootPrefix returns to the
    // environment variable.
    static QString rootPrefix();
    static void setRootPrefix(const QString &prefix);
    // rootPrefix() + "/var/log/fwr/".
    static QString defaultLogDirPath();
    // rootPrefix() + "/var/zeph/log": the older log location.
    static QString olderLogDirPath();
    // The text the README at the older log location holds.
    static QString readmeText();

    // Every date and time the writer puts into a name or a line comes from
    // this clock; an empty function restores the system clock.
    using Clock = std::function<QDateTime()>;
    static void setClock(const Clock &clock);
    static QDateTime currentDateTime();

    // ---- files and start-up --------------------------------------------------
    // CGlobal::g_userLogDirPath when set, else defaultLogDirPath(); creates
    // nothing.
    QDir getLogDirectory() const;
    // Removes the host text records and raw records of an earlier run from the
    // log directory: plain files only, named as this writer names them.
    void removeOldRecordFiles();
    // Path of the raw record; empty when none is open.
    QString rawFilePath() const;
    QString startLine() const { return m_startLine; }
    int recordType() const { return m_recordType; }
    QHostAddress hostAddress() const { return m_hostAddress; }

    // ---- message table -------------------------------------------------------
    // Adds or replaces the entry of a code; line feeds of the text become
    // "<br>". Always true.
    bool addMessage(MessageCode code, QString text, int level, int type);
    void initEngineMessages();
    void initAgentMessages();
    const MessageTable &messageTable() const { return m_messageTable; }

    // Text-record level limit; may be set from any thread.
    void setLogLevel(int level);
    int logLevel() const;

    static QString joinList(const QStringList &list, const QString &separator);

    // ---- record lines and forwarding -----------------------------------------
    // "log|<code>|<type>|'<origin>'|<timestamp>" with the escaped argument(s).
    QString buildRecordLine(MessageCode code, const QHostAddress &host, const QString &text) const;
    QString buildRecordLine(MessageCode code, const QHostAddress &host, const QStringList &texts) const;
    QString buildRecordLine(MessageCode code, const QString &repository, const QString &text) const;
    QString buildRecordLine(MessageCode code, const QString &repository, const QStringList &texts) const;
    // "MMddyyyy-HHmmss" of the writer's clock.
    static QString recordTimestamp();
    // Writes a line to the own files (type 0), to the channel, or holds it
    // back while channel or own address are unknown.
    void forwardLogMessage(const QString &line);
    void sendPendingLines();
    void setChannel(QIODevice *channel);
    void setHostAddress(const QHostAddress &address);
    QStringList pendingLines() const { return m_pendingLines; }

    // ---- raw record and host text records --------------------------------------
    void logMessagetoFile(const QString &line);
    // Marks the placeholders that get no argument with "<none>" and drops the
    // surplus argument fields (field 6 on) of a record line.
    QString alignArguments(QString text, QStringList &fields) const;
    void createRespectiveTextFile(const QString &writeTimestamp, const QString &origin,
                                  const QString &text, int type, int level);
    static QString messageTypeText(int type);

    // ---- final execution log ---------------------------------------------------
    // Ends the raw record and joins the host text records into the final
    // execution log "fwr_execution_log_<MM-dd-yyyy_hh-mm-ss>.log" in the log
    // directory. Afterwards every message is dropped; a second call does
    // nothing.
    void createFinallog();
    // Path of the link that QXT mode puts at the older log location for a
    // final execution log of this name.
    static QString finalLogLinkPath(const QString &fileName);

    // ---- execution-details document --------------------------------------------
    // The document's path; empty while no document file is open.
    QString executionDetailsFilePath() const;
    // The in-memory execution-details record (owned by the writer).
    const CHIntent *executionDetails() const { return m_executionDetails; }
    // The text written to the document file: declaration line and XML.
    QString executionDetailsText() const;
    void applyExecutionEntry(CRunRecord::executionType type, const HSharedPtr &record);
    void writeStartupData(const HSharedPtr &record);
    void writeShutdownData(const HSharedPtr &record);
    void addBaselineResult(const HSharedPtr &record);
    void addNodeResult(const HSharedPtr &record);
    void addReportResult(const HSharedPtr &record);
    // Removes the first baseline entry of this name and location (both
    // exact) or the first node entry of this name (letter case ignored, as
    // when a node entry is added). Other types remove nothing.
    void removeResult(CRunRecord::executionType type, const QString &name, const QString &baselineLoc);
    void writeExecutionDetailsXML();

public Q_SLOTS:
    void slot_log(CRunRecord::MessageCode code);
    void slot_log(CRunRecord::MessageCode code, QString text);
    void slot_log(CRunRecord::MessageCode code, QStringList texts);
    void slot_log(CRunRecord::MessageCode code, QHostAddress host);
    void slot_log(CRunRecord::MessageCode code, QHostAddress host, QString text);
    void slot_log(CRunRecord::MessageCode code, QHostAddress host, QStringList texts);
    void slot_log(CRunRecord::MessageCode code, QString repository, QString text);
    void slot_log(CRunRecord::MessageCode code, QString repository, QStringList texts);
    // Applies an execution-details entry and writes the document again.
    void slot_log(CRunRecord::executionType type, HSharedPtr record);
    // Removes an execution-details entry and writes the document again.
    void slot_log(CRunRecord::executionType type, QString name, QString baselineLoc = QString());
    // Writes the final execution log.
    void slot_close();
    // Processes the events pending on the writer's thread once, without waiting.
    void slot_processEvents();

private:
    void init();
    void prepareOlderLogLocation();
    bool openRawRecord();
    void createExecutionDetailsXML();
    bool writeExecutionDetailsText(const QString &operation);
    void addResult(const QString &section, const QString &list, const HSharedPtr &record,
                   const std::function<bool(const CHIntent &, const CHIntent &)> &sameKey);

    QIODevice *m_channel = nullptr;
    int m_recordType = 0;
    QHostAddress m_hostAddress;
    QString m_startLine;
    QAtomicInt m_logLevel{0};
    QStringList m_pendingLines;
    QMap<QString, QFile *> m_textFiles;
    MessageTable m_messageTable;
    QFile *m_rawFile = nullptr;
    QFile *m_executionDetailsFile = nullptr;
    CHIntent *m_executionDetails = nullptr;
};

Q_DECLARE_METATYPE(CRunRecord::MessageCode)
Q_DECLARE_METATYPE(CRunRecord::executionType)
Q_DECLARE_METATYPE(QHostAddress)

#endif
