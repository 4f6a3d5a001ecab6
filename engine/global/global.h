#ifndef FWR_ENGINE_GLOBAL_GLOBAL_H
#define FWR_ENGINE_GLOBAL_GLOBAL_H

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QSharedMemory>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <functional>

#include "engine/common/rrlogger/hcode.h"

class CHIntent;
class CLogger;
class CRRLogger;
class QFile;
class QSettings;
class QThread;

// Engine-wide settings, paths and helpers. Every member is static.
//
// The class is split over several source files, one per area; each area keeps
// its declarations in its own block below.
class CGlobal
{
public:
    // ---- settings and start-up (global.cpp, global_shm.cpp) ---------------
    // The class has no instances: everything below is static.
    virtual ~CGlobal() = default;
    virtual void noInstances() = 0;

    // Directories and paths.
    static QDir g_engineBinDir;             // directory of the program's binaries
    static QDir g_engineAppDir;             // application root (INI file, translations, assets)
    static QDir g_engineTmpDir;             // engine temp directory: "fwr" under a base
    static QDir g_databaseDir;              // engine database directory (engine programs)
    static QString g_gLogFilepath;          // path of the main log (engine.log)
    static QString g_memLogFilePath;        // memory-usage log; empty in the worker
    static QString g_tempDirPath;           // preset temp directory; empty in the worker
    static QString g_userLogDirPath;        // log directory chosen by the user
    static QString g_originalLogDirectory;  // "/var/log/fwr/" once asked for
    static QString g_rpmpath;               // "/bin/rpm"
    static QString g_debpath;               // DEB package tool; empty in the worker
    static QString g_7zippath;              // <executable dir>/tools/7-Zip
    static QString g_pfwICMDownloadLoc;     // download location, ends in "/"
    static QString g_pfwICMValidationLoc;   // validation location, ends in "/"
    static QString g_pfwICMValidationFile;  // validation location + ZEPHFWR_VERIFICATION.txt
    static QString g_my_httpLocation;       // the engine's own HTTP location
    static QString g_restore_baselines_cid;

    // Objects.
    static CLogger *gp_logger;              // the "Global" logger; null until set up
    static CRRLogger *gp_rrLogger;          // run-record logger; never set by the worker
    static QSettings *gp_engineConfig;      // fwr.ini
    static QFile *g_engineInstanceFile;     // the open instance file
    static QSharedMemory g_sharedMemory;    // segment shared with the engine

    // Settings mirrored from the INI file and the environment.
    static QString g_port;
    static QString g_sslPort;
    static QString g_ftpPort;
    static bool g_web_server_log;
    static bool g_rpmNoDeps;
    static qint32 g_rn_hb_time_interval;    // minutes at load, milliseconds after start-up
    static qint32 g_mn_hb_time_interval;    // minutes at load, milliseconds after start-up
    static qint32 g_rn_hb_elapsed_time;     // minutes
    static QString g_osLanguage;            // "en", "ja" or "cn"
    static QString g_appArch;
    static QString g_buildInfo;
    static QString g_zephfwrVersion;

    // Mode flags (never set by the worker).
    static bool boffline_mode;
    static bool g_tarselMode;
    static bool g_isServiceOnlyMode;
    static bool g_remoteNode;
    static bool bQXT_mode;
    static bool g_overridedb;
    static bool g_xrefDataPresent;
    static bool g_openFirewall;
    static bool g_setHttpRule;
    static bool g_setHttpsRule;
    static bool g_setFtpRule;
    static bool g_ipv4tables;
    static bool g_ipv6tables;

    // Lists and tables.
    static QStringList g_supportedServerList;
    static QStringList g_supportedProductIDList;
    static QStringList g_pubKeysList;
    static QStringList g_blockRules;
    static QHash<QString, QString> g_unsignedCompNameToChecksumMap;
    static QHash<QString, QString> g_baselinePseudopathMap;
    static QHash<CHCode::CODES, QStringList> g_hCodeMessageMap;
    static QString g_currentLoggedInUser;

    // Return code of the engine's REST tool link check.
    static qint32 g_VexaRestSymLinkReturnCode;

    // Process setup, run once by the process controller before the event
    // loop. It makes the application directory the current folder; a
    // relative FWR_ROOT or FWR_TEMP_BASE is taken from the folder that was
    // current before.
    static void setAppSettings();
    static bool setTempDirectory(const QString &baseDir);
    // True once the engine temp directory has been settled (setAppSettings);
    // false when every candidate folder was refused or could not be made.
    static bool hasEngineTmpDir();
    static void createInstanceFile(QDir dir);
    static void removeInstanceFile();
    static void openEngineConfig();
    static void writeDefaultSettings();
    static void setConfigValue(const QString &key, const QString &value, bool overwrite);
    static void logAllSettings();
    static void setLanguage();
    static void printToStdout(const QString &text);
    static QString boolToString(bool flag);
    static void resetOverrideDb();
    static void resetXrefDataPresent();
    static QString &getOriginalLogDirectory();
    static void setVersionEnvironment();
    static bool isX64Build();
    static void checkQxtMarkerFile();

    // Segment shared with the engine.
    static bool attachSharedMemory();
    static bool writeLaunchStatus(qint32 status, QString &message);
    static void detachSharedMemory();

    // The machine's temp base ("/var/tmp/") under which the engine temp
    // directory and the instance file lie. The environment variable
    // FWR_TEMP_BASE, when set and not empty, moves it (tests use this); so
    // does setSystemTempBase with a non-empty folder. Always ends in "/";
    // absolute unless setSystemTempBase was given a relative folder.
    static QString systemTempBase();
    static void setSystemTempBase(const QString &baseDir);

    // ---- end of settings and start-up --------------------------------------

    // ---- error-code message map (engine/common/rrlogger/hcodemessagemap.cpp)
    static void initHCodeMessageMap();
    static QStringList getHCodeMessage(CHCode code);

    // ---- end of error-code message map -------------------------------------

    // ---- execution details (global_execdetails.cpp) ------------------------
    // Entries of the run record's execution-details document. Every builder
    // makes a fresh record and hands it to updateExecutionDetails, which posts
    // it to the run record when one exists (gp_rrLogger) and drops it
    // silently otherwise; a type outside 0..4 is refused with a warning.
    static void updateExecutionDetails(int executionType, QSharedPointer<CHIntent> record);
    static void reportStartupData(CHCode code);
    static void reportShutdownData(CHCode code);
    static void reportReportStatus(QSharedPointer<CHIntent> report, CHCode code);
    // The status of one baseline at one location, from its CBaseLineData and
    // CBaseLineLocationTable rows; posted and returned (without members when
    // a row is missing).
    static QSharedPointer<CHIntent> reportBaselineStatus(QString locationId, QString baselineId);
    // Writes the host name, escaped for XML, over every "localhost" (any
    // letter case) of the install-details file.
    static void replaceInstallDetailsHost(QString filePath, QString hostName);

    // ---- end of execution details ------------------------------------------

    // ---- command runner (global_exec.cpp) ----------------------------------
    // Exit code of the last command run by execCommandWithTimeout (-1 while
    // one runs) and the standard error of the last one that finished.
    static int g_execCommandReturnCode;
    static QString g_commandErrorOutput;

    // Quotes one value for the shell: single quotes around it, every embedded
    // ' written as '\''. Every outside value on a shell line goes through it.
    static QString shellQuote(const QString &value);
    // The shell line with TMPDIR set to dir (which the caller owns and
    // removes) for the command and everything it starts.
    static QString withTempDir(const QString &dir, const QString &command);

    // The most a runner keeps of a command's output (standard output and
    // standard error together, where it keeps both): past it the command is
    // stopped with everything it started, and the runner fails with an ERROR
    // naming the command and the limit. Far above what the package queries
    // print (a batch dump of ten packages is a few KiB).
    static const qint64 kCommandOutputLimit = 64 * 1024 * 1024;
    // The address space each process of a package tool's command may take
    // (the maxMemoryBytes of the runners): legitimate packages, xz and zstd
    // compressed ones included, need a small part of it; a header that
    // expands to gigabytes of query output does not fit.
    static const qint64 kPackageToolMemoryLimit = 1024 * 1024 * 1024;

    // Makes this process the reaper of the processes its commands leave when
    // their parents end (they would otherwise go to the first process of the
    // PID namespace, which may be one that reaps nothing, or this one). The
    // runners reap them. Set once at start-up; false when the system refuses.
    static bool becomeChildReaper();

    // Runs "sh -c command" in a process group of its own. True when it finished
    // within timeoutMs (-1: no limit); output (trimmed) and exit code come back
    // in the out-parameters. env entries are "NAME,VALUE"; a non-empty list is
    // the child's whole environment. The child's standard input is empty. A
    // command that does not finish in time, or prints more than
    // kCommandOutputLimit, is killed together with everything it started
    // (false). Whatever the command's processes leave is reaped.
    // maxFileBytes (above 0): no process of the command writes a file past
    // that many bytes (rounded up to 512); a write beyond fails with EFBIG.
    // maxMemoryBytes (above 0): no process of the command takes more address
    // space (rounded up to 1 KiB); an allocation beyond fails. Both only ever
    // lower a limit: the command's soft limit is the smaller of this
    // process's own and the bound, its hard limit stays as inherited.
    static bool execCmdWithExitcode(const QString &command, QByteArray &output, int &exitCode,
                                    const QString &workingDir = QString(), int timeoutMs = 30000,
                                    const QStringList &env = QStringList(),
                                    bool maskInLog = false, qint64 maxFileBytes = 0,
                                    qint64 maxMemoryBytes = 0);
    // Runs a command as execCmdWithExitcode does (inherited environment), but
    // hands its standard output to `sink` as it comes instead of collecting
    // it. A sink that returns false gets no more, and a command still running
    // then is killed at once with everything it started (exit code -1);
    // `stopped` tells that the sink refused. True when the command ended, or
    // was stopped, within timeoutMs. errorStart (when given): the first
    // kErrorStartBytes of its standard error; the rest is dropped.
    static const int kErrorStartBytes = 4096;
    static bool execCmdStreaming(const QString &command,
                                 const std::function<bool(const char *, qint64)> &sink,
                                 int &exitCode, bool &stopped, const QString &workingDir,
                                 int timeoutMs, qint64 maxFileBytes = 0,
                                 qint64 maxMemoryBytes = 0, QByteArray *errorStart = nullptr);
    // What became of the standard output of a command run by execCmdIntoFile.
    struct SFileOutput
    {
        qint64 written = 0;      // bytes of it in the file
        bool tooLarge = false;   // it passed the output limit: none of the rest was written
        int writeError = 0;      // errno of the write to the file that failed; 0: none did
    };
    // Runs a command as execCmdWithExitcode does (inherited environment),
    // with its standard output written by this process to fd (the command
    // never opens the file), every write(2) checked, at most outputLimit
    // bytes of it: output past the limit, or a write that fails, stops the
    // command at once with everything it started (exit code -1); `result`
    // says which, by the error number of the failed write. So a command's
    // own output past the limit (its input's fault) is told from a file
    // system that is full or failing, or a limit on this process (the
    // caller's fault). Its standard error comes back in errorOutput, at
    // most kCommandOutputLimit of it (past that the runner stops the
    // command and logs it, false). True when the command ended, or was
    // stopped for its output, within timeoutMs.
    static bool execCmdIntoFile(const QString &command, int fd, qint64 outputLimit,
                                SFileOutput &result, QByteArray &errorOutput, int &exitCode,
                                const QString &workingDir, int timeoutMs, qint64 maxFileBytes = 0,
                                qint64 maxMemoryBytes = 0);

    // How the last run of execCmdWithExitcode, execCmdStreaming,
    // execCmdIntoFile or execCommandWithTimeout on the calling thread ended.
    // Those runners return false alike for a command that ran past its
    // time, one that could not be started and one stopped at
    // kCommandOutputLimit (which the runner itself logs as that); a caller
    // that logs a failure as a time-out asks lastCommandTimedOut() first.
    enum eCommandEnd {
        eCommandFinished = 0,       // ended (or was stopped by its reader) within its time
        eCommandNotStarted = 1,     // could not be started
        eCommandTimedOut = 2,       // killed with its group at the time limit
        eCommandOutputTooLarge = 3, // printed more than kCommandOutputLimit; killed with its group
        eCommandStopping = 4        // refused or ended early because the process is stopping
    };
    static eCommandEnd lastCommandEnd();
    // True when the last such run on this thread ran past its time or could
    // not be started (the runners report both the same way).
    static bool lastCommandTimedOut();
    // Why the last such run on this thread could not be started (empty when
    // it was): what could not be made for it, a pipe for its output (no
    // descriptor: EMFILE, ENFILE), its process (EAGAIN: no process left) or
    // its working folder (gone), and the system's reason. That is the
    // failure of this process's environment, never of what the command
    // would have read.
    static QString lastCommandStartProblem();
    // The same with the exit code and standard error in the statics above; the
    // time-out entry goes to logFile (empty: the main log).
    static bool execCommandWithTimeout(const QString &command, QByteArray &output,
                                       const QString &workingDir = QString(),
                                       int timeoutMs = 30000,
                                       const QString &logFile = QString());
    // Runs a program directly (no shell) for at most 30 s; appends its
    // non-blank output lines. 0, or -1 on any failure or on no output.
    static int ExecuteCommand(const QString &program, const QStringList &arguments,
                              QStringList &outputLines, const QStringList &env = QStringList());
    // What became of a program run by ExecuteCommandWithStatus.
    enum eProgramRun {
        eProgramFinished = 0,          // ran to its end; exit status and output given
        eProgramNotStarted = -1,       // missing or not executable
        eProgramTimedOut = -2,         // killed with its group at the limit
        eProgramInputUnreadable = -3,  // inputFile is no readable regular file; nothing ran
        eProgramOutputTooLarge = -4    // printed more than kCommandOutputLimit; killed with its group
    };
    // Runs a program directly (no shell) in a process group of its own, with
    // standard input from inputFile when one is given, and waits up to
    // timeoutMs (-1: no limit); a program still running then is killed with
    // everything it started. On eProgramFinished the whole standard output
    // and standard error and the exit status (-1 when it died on a signal)
    // come back. maxMemoryBytes and maxFileBytes (above 0): the program's
    // address space and largest file written, as for execCmdWithExitcode;
    // tempDir (when given): the program's TMPDIR; addedEnvironment:
    // "NAME=VALUE" entries set on the inherited environment (one of the same
    // name replaced). Logs only the ERROR of an output past the limit: the
    // caller decides what a failure means.
    static int ExecuteCommandWithStatus(const QString &program, const QStringList &arguments,
                                        int timeoutMs, QByteArray &standardOutput,
                                        QByteArray &standardError, int &exitStatus,
                                        const QString &inputFile = QString(),
                                        qint64 maxMemoryBytes = 0, qint64 maxFileBytes = 0,
                                        const QString &tempDir = QString(),
                                        const QStringList &addedEnvironment = QStringList());
    // system(); true when the status is 0.
    static bool execSystemCommand(const QString &command);
    // Runs the command ("sh -c") with its standard output in filePath, which
    // this process opens itself (a link at the path is refused); returns the
    // content of the file. A command that prints more than
    // kCommandOutputLimit is stopped: empty result, ERROR.
    static QByteArray execCommandToFile(const QString &command, const QString &filePath,
                                        bool removeFile = true);

    // Credentials of scheme://user:password@host URLs. hasUrlCredentials and
    // extractUrlCredentials parse them as wget does: the user information is
    // taken from the authority alone (it ends at the first "/", "?" or "#"),
    // up to its last "@"; an "@" or ":" further on is part of the path. The
    // masks for logs are wider: they hide whatever could be credentials,
    // from "scheme://" through the last "@" of a shell word (of the whole
    // text for maskUrlCredentials) when a user name without "/" and a ":"
    // come before that "@".
    static QString maskCommandCredentials(const QString &command);
    static QString maskUrlCredentials(QString &url);
    static QString extractUrlCredentials(QString &url);
    static bool hasUrlCredentials(const QString &url);

    // Waits while processing the calling thread's events.
    static void waitMsecs(int msecs);
    // Ends the process with the given status: the database's connections
    // closed (CDBConnectionPool::closeForExit: the database file then holds
    // every committed row), every log entry written, the logger's thread
    // ended, standard streams flushed. Other threads (package workers, the
    // pipeline) may still be busy, so the static objects are not destroyed:
    // that would race with them. Their connections are waited for, briefly
    // at a stop (kStopConnectionWaitMs), else up to kEndConnectionWaitMs.
    // Once a stop has begun (requestStop) on another thread, the stop alone
    // ends the process: a caller other than the stopping thread waits here
    // until it has.
    [[noreturn]] static void endProcess(int status);
    static const int kEndConnectionWaitMs = 5000;
    static const int kStopConnectionWaitMs = 300;

    // A stop of the whole run (on SIGTERM, SIGINT or SIGHUP): from the first
    // call on no command is started (a runner refuses it as one that cannot
    // start) and the database takes no more writes (CDBStatement::
    // refuseWrites), so what is stored stays as it was. True for the one call
    // that begins the stop; the calling thread is then the one that ends the
    // process (endProcess).
    static bool requestStop();
    static bool stopRequested();
    // Whether what the calling thread logs is left out: once a stop has
    // begun, on every thread but the one that stops the process. What those
    // threads would report from then on (a command ended, a write refused, a
    // step cut short, a file the ended command never wrote) is the stop's
    // doing, which the stopping thread reports itself; FWR_LOG and FWR_LOG8
    // drop it.
    static bool logQuietenedByStop();
    // Ends every command this process runs, and what those commands left
    // running: SIGTERM to each command's process group, SIGKILL to what is
    // still there after graceMs. Returns once every group has been reaped,
    // or at most a second after the SIGKILL. Commands that a runner starts
    // once the stop has begun are killed by the runner itself.
    static void endCommandGroups(int graceMs);
    // The process groups of the running commands and of what they left;
    // their number (for tests).
    static int commandGroupCount();

    // ---- end of command runner ---------------------------------------------

    // ---- resource limits and threads of the run (global_limits.cpp) -------
    // Raises this process's soft limit of open descriptors (RLIMIT_NOFILE)
    // as far as its hard limit allows, once, before the first thread is
    // made; the limit in force afterwards. The soft limit it was started
    // with stays the commands' (openFileLimitOfCommands): a command's
    // limits are only ever lowered.
    static qint64 raiseOpenFileLimit();
    // The soft limit of open descriptors that commands get (the one the
    // process was started with); -1 when raiseOpenFileLimit did not change it.
    static qint64 openFileLimitOfCommands();
    // Starts the thread with the inherited priority; false, with the
    // system's reason ("Resource temporarily unavailable": the limit of
    // processes of the user, or no memory for its stack), when no thread can
    // be made. A thread that cannot be made is never waited for.
    static bool startThread(QThread *thread, QString *problem);
    // What keeps the run from starting at all (a thread of its own that could
    // not be made, descriptors it cannot have), said before any work; the
    // first one noted is kept. Empty without one.
    static void noteStartProblem(const QString &problem);
    static QString startProblem();
    // The system's text for the error number of a failed write of the
    // process's own files; a write that the file-size limit (RLIMIT_FSIZE)
    // stopped (EFBIG) says so, with the limit.
    static QString writeErrorText(int error);
    // ---- end of resource limits and threads of the run ---------------------

    // ---- file and directory utilities (global_file.cpp) --------------------
    // Depth-first search below dir for the first file (hidden ones included)
    // whose trimmed name starts with prefix (and ends with suffix), any case.
    // Symbolic links are accepted only when they stay inside dir.
    static QString findFileByPrefixAndSuffix(const QString &dir, const QString &prefix,
                                             const QString &suffix);
    static QString findFileByPrefix(const QString &dir, const QString &prefix);
    // Removes baseDir/name when fileName is a package file name; refuses a
    // name that leads out of baseDir.
    static void removeComponentExtractDir(const QString &fileName, const QString &name,
                                          const QString &baseDir);
    // Removes a directory with all its contents; links are removed, never
    // followed. False at the first failure.
    static bool removeDirRecursively(const QDir &dir);
    static void copyDirectory(const QString &source, const QString &target);
    static void removeFilesInDirectory(const QString &dir, const QStringList &nameFilters);
    static bool checkDirectoryContents(QDir &dir, const QStringList &nameFilters,
                                       bool emptinessTest);
    static void getDirectorySize(const QString &dir, QStringList nameFilters, qint64 &total);
    static bool createPaths(const QStringList &dirs, const QString &logFile);
    static bool isDirectoryWritable(const QString &dir);
    // Why a file of this process's own cannot be created in the folder dir,
    // written (a block of kWriteProbeBytes, synced to the disk) and removed
    // again: the system's text for the failure ("Permission denied",
    // "Read-only file system", "No space left on device", ...); empty when
    // it can. A full file system still lets an empty file be made, so the
    // probe writes. The probe has a fresh name, so that runs beside each
    // other do not meet.
    static const int kWriteProbeBytes = 4096;
    static QString directoryWriteProblem(const QString &dir);
    static bool getFreeDiskSpace(const QString &path, qint64 &freeBytes);
    static QString getPrerequisiteLocation(const QString &bundleLocation);
    static bool hasPackagesDirEntry(const QString &location);
    // Raw digest of the whole file; empty on failure.
    static QByteArray getFileChecksum(const QString &filePath,
                                      QCryptographicHash::Algorithm algorithm);
    static bool appendTextToFile(const QString &text, const QString &filePath);
    // Writes all of data to fd, going on after a short write: the system's
    // text for the failure, empty when all of it was written.
    static QString writeWhole(int fd, const char *data, qint64 size);
    // Appends bytes to the file (created when missing, never through a
    // link), every write and the close checked: the system's text for the
    // failure, empty when all of it was written.
    static QString appendToOwnFile(const QString &filePath, const QByteArray &bytes);

    static QString readValueFromKeyFile(const QString &filePath, const QString &key);
    static QString findFirstWordOfLine(const QString &filePath, const QString &key,
                                       const QString &logFile);
    static QString readLogFileText(const QString &filePath);
    static bool removeFileIfExists(QString &filePath);
    static bool isComponentFileName(const QString &fileName);
    static bool isSamePath(const QString &a, const QString &b);
    static QString getFileName(const QString &path);
    static QString removeExtension(const QString &name);
    static QString getFileBaseName(const QString &path);
    // Double quotes around a text with a blank. Not fit for the shell: use
    // shellQuote there.
    static QString quoteIfContainsSpace(QString &text);
    static QString unquoteIfContainsSpace(QString &text);

    // ---- end of file and directory utilities -------------------------------

    // ---- text, address and identifier utilities (global_text.cpp) ----------
    // Fills record (when not null) with the vendor, device and sub-identifiers
    // of a "pci:" module alias, device_type "pci" and the component file name.
    // False, with an INFO entry, for an alias that matches every device of a
    // vendor ("d*sv*sd*"); true otherwise.
    static bool parsePciModalias(const QString &componentFileName, QString modalias,
                                 const QSharedPointer<CHIntent> &record);
    // 2 "library" (name holds ".so"), 1 "file" (holds "/"), 3 "package".
    static int getRequirementType(const QString &name, QString &kind);
    // Reverses the byte order of the first three GUID groups; upper case.
    static QString swapGuidByteOrder(QString guid);
    // The characters encoded in a GUID after its first three bytes.
    static QString getGuidText(const QString &guid);
    static QString getCriticalityText(int criticality);
    static QString getUpdateStatusText(int status);
    // "<status>,<criticality>\n".
    static QString getUpdateStatusLine(int status, int criticality);
    // -1 empty, 2 http://, 3 https://, 4 network share, 1 ftp://, 0 other.
    static int getLocationProtocol(const QString &location);
    // TRUE, YES and 1 (any case) give true; the text is upper-cased in place.
    static bool textToBool(QString &text);
    // 1536 gives "1.50KB".
    static QString getSizeText(qint64 size);
    // "...(mm/dd/yyyy)" becomes "yyyy.mm.dd" in place; returns the result.
    static QString convertDateToVersion(QString &version);
    static QString getHttpReasonPhrase(int code);
    // Character code of a lower-case hexadecimal digit; -1 for a negative value.
    static int hexDigitChar(int value);
    static bool checkCodeAndLevel(int level, int code);
    static bool matchesRegExp(const QString &text, const QString &pattern);
    // Removes C0 controls except BS, TAB, LF, VT and CR, and DEL, in place.
    static QString &removeControlCharacters(QString &text);
    // The start of a tool's error output for the log line that reports the
    // tool: its first kToolErrorLines lines that hold text, trimmed, joined
    // with " | " on one line (every line break a log reader breaks on
    // counts; other control characters are written as the logger writes
    // them), at most kToolErrorChars characters; " ..." ends it when more
    // was left out. Only the first kErrorStartBytes are read. Empty when the
    // output holds no text.
    static const int kToolErrorLines = 3;
    static const int kToolErrorChars = 300;
    static QString toolErrorStart(const QByteArray &errorOutput);
    // Fills the markers "%1" to "%99" of a message in one pass: the first
    // argument replaces every occurrence of the lowest-numbered marker of the
    // text, the second those of the next one, and so on, as chained
    // QString::arg calls would, but text an argument brings in is never read
    // for markers. A marker takes both of its digits ("%10" is marker 10,
    // never "%1" and a "0"); a marker left without an argument stays as
    // written. For every message whose arguments can hold outside text.
    static QString fillMarkers(const QString &text, const QStringList &args);
    // Abbreviation of the local time zone ("UTC").
    static QString getTimeZoneName();
    // Host addresses.
    static QString formatHostForUrl(const QString &address);
    static QString getFirstAddressPart(const QString &address);
    static QString expandIpv6Address(const QString &address);
    static QString addressToFileName(QString &address);
    static QStringList resolveHostNames(const QString &address);
    static QStringList getLocalIpAddresses();
    static QStringList getLocalAddresses(bool excludeLoopback);
    static QStringList getLocalIpv6Addresses();

    // ---- end of text, address and identifier utilities ---------------------

    // ---- master dependencies (global_masterdeps.cpp) -----------------------
    // Registers "dependency.log" in the engine temp directory and reads every
    // master dependency file of the working directory into the store
    // (CMasterDependencies). A malformed component ends the process.
    static void initMasterDependencies();

    // ---- end of master dependencies ----------------------------------------

    // ---- supported System-ROM families (global_romfamilies.cpp) -----------
    // The three-character lower-case codes of the System-ROM families the
    // product line supports; built anew on every call.
    static QSet<QString> getSupportedRomFamilies();

    // ---- end of supported System-ROM families ------------------------------

    // ---- baseline, location and component look-ups (global_dblookups.cpp) --
    // Read-only queries on the baseline database. Every id, version and file
    // name is compared exactly (bound values); nothing is written. An object
    // id is "<location id>/<baseline id>".
    static QString getLocationPath(const QString &locationId, const QString &baselineId);
    // The folder a location's component files are taken from: the working
    // location of an HTTP location, the prerequisite location of a
    // "BP_PREREQ_" baseline, the location otherwise; "\" written as "/".
    static QString getBaselineWorkingPath(const QString &locationId, const QString &baselineId);
    // Base path + "/" + the component's file name; empty when the stored file
    // name is not a plain name (holds "/" or "\", or is "." or "..").
    static QString getComponentPath(const QString &objectId, const QString &componentId);
    static QString getBaselineType(const QString &objectId);
    static bool baselineExists(const QString &baselineId, const QString &locationId);
    static QSharedPointer<CHIntent> getBaselineByObjectId(const QString &objectId);
    static void getBaselineIdsForLocation(const QString &locationId, QStringList &baselineIds);
    static void loadBaselinePseudopathMap(const QString &sessionId);
    static QSharedPointer<CHIntent> getSelfUpdateByVersion(const QString &version);
    static bool isThirdPartyServer(const QString &sessionId);

    // The servers ("servers") or System-ROM families ("component_product_info")
    // of the given component files, without duplicates; queried 200 names at
    // a time.
    static QStringList collectServersOrRoms(const QStringList &fileNames, const QString &member);
    static QSharedPointer<CHIntent> getComponentPayload(const QString &fileName);
    // The payload's device whose target is the GUID (upper-cased in place; a
    // GUID without dashes is first brought into the dashed, byte-swapped form).
    static QSharedPointer<CHIntent> findPayloadDeviceByGuid(QString &guid,
                                                            const QSharedPointer<CHIntent> &payload);
    static QString getPayloadDeviceVersion(const QString &guid,
                                           const QSharedPointer<CHIntent> &payload);
    static bool isPowerSupplyComponent(const QString &componentId);
    // In place, by the decimal "baynumber" member; records without one, and
    // null entries, keep their positions.
    static void sortByBayNumber(QList<QSharedPointer<CHIntent>> &records);
    // One record per text of the member, the last one of each; null records
    // are skipped.
    static void uniqueByMember(const QList<QSharedPointer<CHIntent>> &records,
                               QList<QSharedPointer<CHIntent>> &unique, const QString &member);

    // ---- end of look-ups ---------------------------------------------------

    // ---- baseline bookkeeping and database set-up (global_dbbookkeeping.cpp)
    // Active nodes (phase 5 to 7, busy state) whose "baselines" name the
    // baseline id as one whole entry (entries separated by ",", ";" or blanks).
    static int countNodesUsingBaseline(const QString &baselineId);
    // Takes a component with an invalid signature out of a baseline; the
    // cross-reference delete and the read-modify-save of the baseline's lists
    // are one transaction.
    static void updateBaselineForInvalidSignature(const QString &componentFileName,
                                                  const QString &baselineId,
                                                  const QString &locationId);
    // Records a failed download on the status record and the baseline's
    // missing-component list (one transaction), and posts a task when the
    // status has a session.
    static void addMissingComponent(const QString &componentPath, const QString &errorMessage,
                                    int errorCode, const QSharedPointer<CHIntent> &status);
    static void addTaskEntry(const QString &resource, const QString &status, const QString &state,
                             const QString &sessionId, int criticality);
    static void reportCompletedBaselines();

    // The database version folder name: the version with its last character
    // replaced by "20", dots as "_" (12.4.0.0 gives 12_4_0_20).
    static QString databaseVersionFolderName();
    static void setDatabaseDir();
    static bool databaseFileExists();
    // Creates the folder, points the pool at "fwr.pdb" and creates the tables.
    // After a failure the pool's free connections are closed after a WAL
    // checkpoint, which lets the database library remove its -wal and -shm
    // files itself once no connection is left.
    static void initDatabase();

    // ---- end of baseline bookkeeping and database set-up -------------------

    // ---- host administration (engine/common/hostadmin) ---------------------
    // Firewall: the engine's ACCEPT rules carry the comment below, and only
    // rules with it are ever deleted. Nothing is made permanent.
    static const char *const kFirewallRuleComment;
    static void matchFirewallRule(const QString &line, const QStringList &keywords,
                                  const QString &port, bool &found);
    static bool hasIPv4Address();
    static bool hasIPv6Address();
    static bool checkFirewallTool(bool ipv4);
    static bool openFirewallPorts(const QString &httpPort, const QString &httpsPort,
                                  const QString &ftpPort, bool openFirewall, bool ipv4);
    static int setupFirewallRules();
    static bool removeFirewallRules();

    // REST tool folder and the libcrypt link. g_hostRootPrefix (empty in
    // production) is put in front of the release files and library folders
    // the create and remove scripts look at.
    static QString g_hostRootPrefix;
    static bool checkRestToolDirectory(QString &errorMessage);
    static void createLibcryptSymlink();
    static void removeLibcryptSymlink();
    // Write the script into a fresh owner-only folder under the temp
    // directory; the link folder reaches the script as its first argument.
    // Empty when the script could not be written.
    static QString writeCreateSymlinkScript(const QString &linkFolder);
    static QString writeRemoveSymlinkScript(const QString &linkFolder);
    // The folder the link goes into (the REST tool folder, or the local one
    // when the executable's directory is not writable); empty when the local
    // folder is not safe to use.
    static QString chooseLibcryptLinkFolder();
    static QString localRestToolDirectory();

    // Required utilities and environment checks.
    static QStringList g_requiredUtilities;
    static bool checkRequiredUtilities(QString &errorMessage);
    static bool checkEnvironment(QString &errorMessage);

    // Package-signing keys. Only key files whose every fingerprint is on
    // g_trustedKeyFingerprints (40 hex digits, blanks and case ignored) are
    // imported.
    static QStringList g_trustedKeyFingerprints;
    static QString parseKeyFingerprint(const QString &line);
    static QStringList getInstalledPublicKeyFingerprints();
    static QString getInstalledPublicKeyFingerprint(const QString &keyName);
    static QString getPublicKeyFileFingerprint(const QString &keyFile);
    static QStringList getPublicKeyFileFingerprints(const QString &keyFile);
    static int importPublicKey(const QString &keyFile);
    static int checkInstalledPublicKeys(const QString &keyPattern, QStringList &keys);
    static QString getRpmPackageSigningKeyId(const QString &packageFile);

    // Offline lock: waits until no other process holds a lock on
    // <g_offlineLockDir>/sc-offline.dat.
    static QString g_offlineLockDir;
    static void waitForOfflineLock();

    // Process control.
    static double getServiceStatusValue(const QString &key);
    static QString getToolVersion(const QString &programPath);
    static void killProcessWithChildren(quint64 pid, const QString &processName);

    // ---- end of host administration ----------------------------------------

    // ---- shared constants (global_constants.cpp) ---------------------------
    // Relative directory of the management processor's channel driver per
    // generation, architecture and operating system; built once at start-up.
    static const QHash<QString, QString> g_serverSupportKeyToVEXADirMap;
    static QHash<QString, QString> buildServerSupportKeyToVEXADirMap();

    // ---- end of shared constants -------------------------------------------

};

// Writes one entry to a log file through the global logger, when it exists.
// LEVEL: 0 info, 1 warn, 2 error, 3 debug.
#define FWR_LOG(LOGFILE, LEVEL, MESSAGE)                                              \
    do {                                                                              \
        if (CGlobal::gp_logger && !CGlobal::logQuietenedByStop())                     \
            CGlobal::gp_logger->log((LOGFILE), (LEVEL), QByteArray(__FILE__), __LINE__, \
                                    (MESSAGE));                                       \
    } while (0)

// The same with the marker 8 that the component readers and the pipeline pass.
#define FWR_LOG8(LOGFILE, LEVEL, MESSAGE)                                             \
    do {                                                                              \
        if (CGlobal::gp_logger && !CGlobal::logQuietenedByStop())                     \
            CGlobal::gp_logger->log((LOGFILE), (LEVEL), QByteArray(__FILE__), __LINE__, \
                                    (MESSAGE), 8);                                    \
    } while (0)

#endif
