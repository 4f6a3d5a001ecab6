#include "engine/global/global.h"

#include "engine/common/rrlogger/rrlogger.h"
#include "engine/logger/logger.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QLocale>
#include <QSettings>
#include <QTextCodec>
#include <QThread>
#include <QThreadPool>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// Statics, with their values at load
// ---------------------------------------------------------------------------

QDir CGlobal::g_engineBinDir;
QDir CGlobal::g_engineAppDir;
QDir CGlobal::g_engineTmpDir;
QDir CGlobal::g_databaseDir;
QString CGlobal::g_gLogFilepath;
QString CGlobal::g_memLogFilePath;
QString CGlobal::g_tempDirPath;
QString CGlobal::g_userLogDirPath;
QString CGlobal::g_originalLogDirectory;
QString CGlobal::g_rpmpath;
QString CGlobal::g_debpath;
QString CGlobal::g_7zippath;
QString CGlobal::g_pfwICMDownloadLoc = QStringLiteral("https://downloads.fleetwright.example/fwr/icm");
QString CGlobal::g_pfwICMValidationLoc = QStringLiteral("https://files.fleetwright.example/fwr/validation");
QString CGlobal::g_pfwICMValidationFile;
QString CGlobal::g_my_httpLocation;
QString CGlobal::g_restore_baselines_cid;

CLogger *CGlobal::gp_logger = nullptr;
CRRLogger *CGlobal::gp_rrLogger = nullptr;
QSettings *CGlobal::gp_engineConfig = nullptr;
QFile *CGlobal::g_engineInstanceFile = nullptr;
QSharedMemory CGlobal::g_sharedMemory;

QString CGlobal::g_port = QStringLiteral("63001");
QString CGlobal::g_sslPort = QStringLiteral("63002");
QString CGlobal::g_ftpPort = QStringLiteral("disabled");
bool CGlobal::g_web_server_log = false;
bool CGlobal::g_rpmNoDeps = false;
qint32 CGlobal::g_rn_hb_time_interval = 10;
qint32 CGlobal::g_mn_hb_time_interval = 2;
qint32 CGlobal::g_rn_hb_elapsed_time = 20;
QString CGlobal::g_osLanguage = QStringLiteral("en");
QString CGlobal::g_appArch = QStringLiteral("noarch");
QString CGlobal::g_buildInfo = QStringLiteral("Local");
QString CGlobal::g_zephfwrVersion = QStringLiteral("12.4.0.0");

bool CGlobal::boffline_mode = false;
bool CGlobal::g_tarselMode = false;
bool CGlobal::g_isServiceOnlyMode = false;
bool CGlobal::g_remoteNode = false;
bool CGlobal::bQXT_mode = false;
bool CGlobal::g_overridedb = false;
bool CGlobal::g_xrefDataPresent = false;
bool CGlobal::g_openFirewall = false;
bool CGlobal::g_setHttpRule = false;
bool CGlobal::g_setHttpsRule = false;
bool CGlobal::g_setFtpRule = false;
bool CGlobal::g_ipv4tables = false;
bool CGlobal::g_ipv6tables = false;

QStringList CGlobal::g_supportedServerList;
QStringList CGlobal::g_supportedProductIDList;
QStringList CGlobal::g_pubKeysList;
QStringList CGlobal::g_blockRules;
QHash<QString, QString> CGlobal::g_unsignedCompNameToChecksumMap;
QHash<QString, QString> CGlobal::g_baselinePseudopathMap;
QHash<CHCode::CODES, QStringList> CGlobal::g_hCodeMessageMap;
QString CGlobal::g_currentLoggedInUser;

qint32 CGlobal::g_VexaRestSymLinkReturnCode = -1;

namespace {

const char *const kSourceName = "../../engine/global";
const char *const kVersionText = "12.4.0";
const char *const kDefaultTempBase = "/var/tmp/";
const char *const kInstanceFileName = "instance#";
const char *const kDefaultLogFileName = "engine.log";

// Temp base chosen by setSystemTempBase; empty: environment or default.
QString s_systemTempBase;

// The current folder of the process when setAppSettings began, before it
// made the application directory current: relative paths that the caller
// gave (FWR_ROOT, FWR_TEMP_BASE) are taken from there.
QString s_callerDir;

QString callerDir()
{
    return s_callerDir.isEmpty() ? QDir::currentPath() : s_callerDir;
}

// A path the caller gave, absolute: a relative one from the caller's folder.
QString callersPath(const QString &path)
{
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    return QDir::cleanPath(QDir(callerDir()).absoluteFilePath(path));
}

// Identity of the instance file this process created, so that only that
// file is ever deleted again.
QString s_instancePath;
dev_t s_instanceDev = 0;
ino_t s_instanceIno = 0;
bool s_instanceOwned = false;

void logEntry(int level, int line, const QString &message)
{
    if (CGlobal::gp_logger)
        CGlobal::gp_logger->log(CGlobal::g_gLogFilepath, level, QByteArray(kSourceName), line, message);
}

#define GLOBAL_LOG(LEVEL, MESSAGE) logEntry((LEVEL), __LINE__, (MESSAGE))

QString iniText(const QString &key)
{
    if (!CGlobal::gp_engineConfig)
        return QString();
    return CGlobal::gp_engineConfig->value(key).toString();
}

// A value that is not a decimal number reads as 0.
int iniInt(const QString &key)
{
    bool ok = false;
    const int value = iniText(key).toInt(&ok, 10);
    return ok ? value : 0;
}

// False for an empty text, "0" or "false" (any case); true otherwise.
bool iniFlag(const QString &key)
{
    const QString text = iniText(key);
    return !(text.isEmpty() || text == QLatin1String("0")
             || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

void printRaw(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

bool sameFolder(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// A base folder that other users can write to: the machine's temp base or
// any world-writable folder (one with the sticky bit: othersControl refuses
// the others). A "fwr" folder planted there by someone else must not be
// used.
bool isSharedBase(const QString &base)
{
    if (sameFolder(base, CGlobal::systemTempBase()))
        return true;
    struct stat st;
    if (::stat(QFile::encodeName(base).constData(), &st) != 0)
        return false;
    return (st.st_mode & S_IWOTH) != 0;
}

// Whether users other than this one and the superuser can change what the
// folder holds: it belongs to another user, or others may write into it
// without a sticky bit that keeps them from renaming or removing entries
// that are not theirs. Group write counts unless the group is the process's
// own. A folder that cannot be examined counts as controlled by others.
bool othersControl(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return true;
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return true;
    if ((st.st_mode & S_ISVTX) != 0)
        return false;
    return (st.st_mode & S_IWOTH) != 0 || ((st.st_mode & S_IWGRP) != 0 && st.st_gid != ::getegid());
}

// True when the path is a real folder (not a symbolic link) of this user.
bool isOwnFolder(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// Makes sure that nobody but its owner can write into the folder: our own
// folder loses group and other write access; a foreign one that others can
// write to is refused (links planted in it would redirect the logs and the
// baseline folder).
bool closeForOthers(const QString &path)
{
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return true;
    if (st.st_uid != ::geteuid())
        return false;
    return ::chmod(native.constData(), st.st_mode & 07755) == 0;
}

// Refuses a base that others control: they could swap its "fwr" for a
// link once the checks of makeFwrFolder are done.
bool baseRefused(const QString &base)
{
    if (!othersControl(base))
        return false;
    printRaw(QStringLiteral("ERROR :: %1 can be changed by other users; not using it\n").arg(base));
    return true;
}

// Creates "fwr" under the base, with all missing parents. Used only when
// nobody else can change the base or "fwr": a real folder of this user.
bool makeFwrFolder(const QDir &base)
{
    const QString basePath = base.path();
    // Nothing is created in a folder that is refused.
    const bool existed = QFileInfo::exists(basePath);
    if (existed && baseRefused(basePath))
        return false;
    if (!base.mkpath(QStringLiteral("fwr")))
        return false;
    if (!existed && baseRefused(basePath))
        return false;
    const QString fwr = base.filePath(QStringLiteral("fwr"));
    const QString foreign =
        QStringLiteral("ERROR :: %1 is a symbolic link or belongs to another user; not using it\n");
    if (isSharedBase(basePath) && !isOwnFolder(fwr)) {
        printRaw(foreign.arg(fwr));
        return false;
    }
    if (!closeForOthers(fwr)) {
        printRaw(QStringLiteral("ERROR :: %1 can be written by other users; not using it\n").arg(fwr));
        return false;
    }
    if (!isOwnFolder(fwr)) {
        printRaw(foreign.arg(fwr));
        return false;
    }
    return true;
}

// makeFwrFolder, with the message of a base that cannot be used.
bool prepareFwrFolder(const QDir &base)
{
    if (makeFwrFolder(base))
        return true;
    printRaw(QStringLiteral("ERROR :: Not able to create the fwr directory in %1\n")
                 .arg(QFileInfo(base.path()).canonicalFilePath()));
    return false;
}

// Clamps one heartbeat setting into [low, high] minutes; an out-of-range
// value is overwritten in the INI file with the bound and logged.
qint32 clampHeartbeat(const QString &key, int low, int high)
{
    const int value = iniInt(key);
    int used = value;
    if (value < low)
        used = low;
    else if (value > high)
        used = high;
    if (used != value) {
        if (CGlobal::gp_engineConfig)
            CGlobal::gp_engineConfig->setValue(key, QString::number(used));
        GLOBAL_LOG(0, QStringLiteral("The value for configurable item %1 should be in between %2 to %3. "
                                     "Setting user provided value %4 mins to %5 mins")
                          .arg(key)
                          .arg(low)
                          .arg(high)
                          .arg(value)
                          .arg(used));
    }
    return used;
}

QString normalisedLocation(const QString &location)
{
    QString text = location.trimmed();
    if (!text.endsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    return text;
}

} // namespace

// ---------------------------------------------------------------------------
// Process setup
// ---------------------------------------------------------------------------

namespace {
// Whether g_engineTmpDir names a folder this process may write into.
bool s_engineTmpDirReady = false;
} // namespace

void CGlobal::setAppSettings()
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    s_callerDir = QDir::currentPath();

    // 1. Binary and application directories. A relative root is the
    // caller's: step 4 changes the current folder.
    QString root = QString::fromUtf8(qgetenv("FWR_ROOT")).trimmed();
    root.remove(QLatin1Char('"'));
    root = callersPath(root);
    if (!root.isEmpty()) {
        QString arch = QString::fromUtf8(qgetenv("FWR_ARCH")).trimmed();
        if (arch.compare(QLatin1String("X86_64"), Qt::CaseInsensitive) == 0)
            arch = QStringLiteral("x64");
        else if (arch.startsWith(QLatin1Char('i'), Qt::CaseInsensitive) && arch.endsWith(QLatin1String("86")))
            arch = QStringLiteral("x86");
        g_engineAppDir = QDir(root);
        g_engineBinDir = QDir(root + QLatin1Char('/') + arch);
    } else {
        g_engineAppDir = QDir(exeDir + QStringLiteral("/.."));
        g_engineBinDir = QDir(exeDir);
    }

    // 2. 7-Zip lies beside the executable whatever the root says.
    g_7zippath = exeDir + QStringLiteral("/tools/7-Zip");

    // 3. Offline mode: packages on a mounted medium.
    if (boffline_mode) {
        const QString mountPoint = QString::fromUtf8(qgetenv("MNTPT")).trimmed();
        QString packageDir;
        if (!mountPoint.isEmpty())
            packageDir = mountPoint + QStringLiteral("/zeph/swpackages");
        else if (QFileInfo(QStringLiteral("/mnt/boot/packages")).isDir())
            packageDir = QStringLiteral("/mnt/boot/packages");
        else if (QFileInfo(QStringLiteral("/mnt/vexa/packages")).isDir())
            packageDir = QStringLiteral("/mnt/vexa/packages");
        if (packageDir.isEmpty()) {
            g_engineAppDir = QDir(exeDir + QStringLiteral("/.."));
        } else {
            g_engineAppDir = QDir(packageDir);
            std::printf("FWR engine application directory is %s\n", exeDir.toUtf8().constData());
            std::printf("Setting the engine's working directory to %s\n", packageDir.toUtf8().constData());
            std::fflush(stdout);
        }
    }

    // 4. Working directory; the outcome is not tested.
    QDir::setCurrent(g_engineAppDir.canonicalPath());

    // 5. to 7.
    g_rpmpath = QStringLiteral("/bin/rpm");
    QCoreApplication::setOrganizationName(QStringLiteral("Fleetwright"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("fleetwright.example"));
    QCoreApplication::setApplicationName(QStringLiteral("FWR-Baseline Processing"));
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));

    // 8. Temp directory and INI file.
    if (!g_tempDirPath.isEmpty()) {
        QDir preset(g_tempDirPath);
        if (!preset.exists())
            preset.mkpath(QStringLiteral("."));
        // Its "fwr" folder is checked as every other temp base's is.
        if (!prepareFwrFolder(preset)) {
            printToStdout(QStringLiteral("ERROR :: Failed to set temp directory."));
            return;
        }
        g_engineTmpDir = preset;
        createInstanceFile(QDir(systemTempBase()));
        g_engineTmpDir = QDir(preset.filePath(QStringLiteral("fwr")));
        s_engineTmpDirReady = true;
        openEngineConfig();
        gp_engineConfig->setValue(QStringLiteral("Engine/temp_dir"), QFileInfo(g_tempDirPath).canonicalFilePath());
    } else {
        if (!setTempDirectory(QString())) {
            printToStdout(QStringLiteral("ERROR :: Failed to set temp directory."));
            return;
        }
        openEngineConfig();
        if (!setTempDirectory(iniText(QStringLiteral("Engine/temp_dir")))) {
            printToStdout(QStringLiteral("ERROR :: Failed to set temp directory from INI setting"));
            return;
        }
    }

    // 9. to 13.
    writeDefaultSettings();
    g_port = iniText(QStringLiteral("HTTP/port"));
    g_sslPort = iniText(QStringLiteral("HTTP/ssl_port"));
    if (iniFlag(QStringLiteral("HTTP/webserver_log")) && !g_web_server_log)
        g_web_server_log = true;
    else
        gp_engineConfig->setValue(QStringLiteral("HTTP/webserver_log"), boolToString(g_web_server_log));
    g_rpmNoDeps = iniFlag(QStringLiteral("rpm/nodeps"));
    g_ftpPort = iniText(QStringLiteral("FTP/port"));
    g_pfwICMDownloadLoc = normalisedLocation(g_pfwICMDownloadLoc);
    g_pfwICMValidationLoc = normalisedLocation(g_pfwICMValidationLoc);
    g_pfwICMValidationFile = g_pfwICMValidationLoc + QStringLiteral("ZEPHFWR_VERIFICATION.txt");
    gp_engineConfig->sync();

    // 14. The global logger; its layout is fixed before it starts.
    gp_logger = new CLogger(QStringLiteral("Global"), false);
    gp_logger->setDebugEnabled(
        iniText(QStringLiteral("Engine/mode")).compare(QLatin1String("debug"), Qt::CaseInsensitive) == 0);
    QString format = iniText(QStringLiteral("Log/log_format"));
    format.remove(QStringLiteral("type"), Qt::CaseInsensitive);
    bool formatOk = false;
    const int layout = format.toInt(&formatOk, 10);
    gp_logger->setLogFormat(formatOk ? layout : 0);
    gp_logger->setColumnWidth(0, iniInt(QStringLiteral("Log/column1")));
    gp_logger->setColumnWidth(1, iniInt(QStringLiteral("Log/column2")));
    if (!gp_logger->init()) {
        printToStdout(QStringLiteral("ERROR :: Failed to initialize the global logger"));
        return;
    }

    // 15. Run record (never present in the worker).
    if (gp_rrLogger)
        gp_rrLogger->log(CRunRecord::RR_SERVER_CURRENT_DIRECTORY,
                         QStringList{QHostInfo::localHostName(), QDir::currentPath()});

    // 16. Main log. The INI names only the file: it always lies in the temp
    // directory, whatever folders the configured name carries.
    QString logName = QFileInfo(iniText(QStringLiteral("Log/file_name"))).fileName();
    if (logName.isEmpty() || logName == QLatin1String(".") || logName == QLatin1String(".."))
        logName = QString::fromLatin1(kDefaultLogFileName);
    g_gLogFilepath = g_engineTmpDir.filePath(logName);
    gp_logger->addLogFile(g_gLogFilepath, QStringLiteral("fwr %1").arg(QLatin1String(kVersionText)));
    gp_logger->addLogFile(g_memLogFilePath, QStringLiteral("FWR Memory Usage Tracker"));
    GLOBAL_LOG(0, QStringLiteral("Logger initialized"));

    // 17. Segment shared with the engine.
    if (!attachSharedMemory())
        GLOBAL_LOG(1, QStringLiteral("Warning :: Failed to initialize the shared memory"));

    // 18. Heartbeat settings.
    g_rn_hb_time_interval =
        clampHeartbeat(QStringLiteral("HEARTBEAT_SETTINGS/remotenode_hearbeat_time_interval"), 1, 20) * 60000;
    g_mn_hb_time_interval =
        clampHeartbeat(QStringLiteral("HEARTBEAT_SETTINGS/masternode_hearbeat_time_interval"), 2, 5) * 60000;
    g_rn_hb_elapsed_time = clampHeartbeat(QStringLiteral("HEARTBEAT_SETTINGS/remotenode_heartbeat_elapsed_time"), 1, 20);
    gp_engineConfig->sync();

    // 19. and 20.
    GLOBAL_LOG(3, QStringLiteral("CGlobal::setAppSettings"));
    GLOBAL_LOG(0, QStringLiteral("Using %1 as temp directory").arg(g_engineTmpDir.canonicalPath()));
    logAllSettings();
    setLanguage();

    // 21. Thread pool: four threads per processor.
    const int ideal = QThread::idealThreadCount();
    GLOBAL_LOG(0, QStringLiteral("Ideal thread count for this system %1").arg(ideal));
    const int limit = ideal == -1 ? 30 : 4 * ideal;
    GLOBAL_LOG(0, QStringLiteral("Setting global thread pool limit to %1").arg(limit));
    QThreadPool::globalInstance()->setMaxThreadCount(limit);
    GLOBAL_LOG(0, QStringLiteral("Global thread pool max thread count %1")
                      .arg(QThreadPool::globalInstance()->maxThreadCount()));

    // 22. Service-hosted mode only.
    if (g_tarselMode)
        GLOBAL_LOG(0, QStringLiteral("Max concurrent install sets count 50"));
}

bool CGlobal::hasEngineTmpDir()
{
    return s_engineTmpDirReady;
}

bool CGlobal::setTempDirectory(const QString &baseDir)
{
    s_engineTmpDirReady = false;
    const QString defaultBase = systemTempBase();
    const QDir instanceDir(defaultBase);

    // The given base first, then the system temp base.
    QStringList bases;
    if (!baseDir.isEmpty())
        bases << baseDir;
    bases << defaultBase;
    for (const QString &base : qAsConst(bases)) {
        g_engineTmpDir = QDir(base);
        if (prepareFwrFolder(g_engineTmpDir)) {
            createInstanceFile(instanceDir);
            g_engineTmpDir = QDir(g_engineTmpDir.filePath(QStringLiteral("fwr")));
            s_engineTmpDirReady = true;
            return true;
        }
    }
    return false;
}

void CGlobal::createInstanceFile(QDir dir)
{
    removeInstanceFile();
    const QString path = dir.filePath(QString::fromLatin1(kInstanceFileName));
    g_engineInstanceFile = new QFile(path);

    // The folder is shared with other users: never follow a planted link,
    // never block on a planted pipe, and only reuse a plain file of our own
    // with no other names.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1
        || ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!g_engineInstanceFile->open(fd, QIODevice::WriteOnly | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return;
    }
    s_instancePath = path;
    s_instanceDev = st.st_dev;
    s_instanceIno = st.st_ino;
    s_instanceOwned = true;
    g_engineInstanceFile->write(QStringLiteral("debuglogdir=%1\n").arg(g_engineTmpDir.path()).toUtf8());
    g_engineInstanceFile->flush();
}

void CGlobal::removeInstanceFile()
{
    if (!g_engineInstanceFile)
        return;
    g_engineInstanceFile->close();
    if (s_instanceOwned) {
        // Delete only the file this process created, not whatever may have
        // taken its name since.
        struct stat st;
        const QByteArray native = QFile::encodeName(s_instancePath);
        if (::lstat(native.constData(), &st) == 0 && st.st_dev == s_instanceDev && st.st_ino == s_instanceIno)
            ::unlink(native.constData());
    }
    s_instanceOwned = false;
    s_instancePath.clear();
    delete g_engineInstanceFile;
    g_engineInstanceFile = nullptr;
}

void CGlobal::openEngineConfig()
{
    const QFileInfo appIni(g_engineAppDir.filePath(QStringLiteral("fwr.ini")));
    const QFileInfo appDir(g_engineAppDir.absolutePath());
    QSettings *old = gp_engineConfig;
    if (appIni.exists() && appIni.isWritable() && appDir.isWritable()) {
        const QString canonicalAppDir = g_engineAppDir.canonicalPath();
        QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, canonicalAppDir);
        // The file that was just tested, whatever the working directory is.
        gp_engineConfig = new QSettings(QDir(canonicalAppDir).filePath(QStringLiteral("fwr.ini")),
                                        QSettings::IniFormat);
    } else {
        QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, g_engineTmpDir.path());
        gp_engineConfig = new QSettings(g_engineTmpDir.filePath(QStringLiteral("fwr.ini")), QSettings::IniFormat);
    }
    delete old;
}

void CGlobal::writeDefaultSettings()
{
    const QString tempParent = QFileInfo(g_engineTmpDir.absolutePath() + QStringLiteral("/..")).canonicalFilePath();
    setConfigValue(QStringLiteral("Engine/temp_dir"), tempParent, false);
    setConfigValue(QStringLiteral("Engine/mode"), QStringLiteral("release"), false);
    setConfigValue(QStringLiteral("HTTP/certificate_duration"), QStringLiteral("7"), false);
    setConfigValue(QStringLiteral("HTTP/port"), QStringLiteral("63001"), false);
    setConfigValue(QStringLiteral("HTTP/ssl_port"), QStringLiteral("63002"), false);
    setConfigValue(QStringLiteral("Log/file_name"), QString::fromLatin1(kDefaultLogFileName), false);
    setConfigValue(QStringLiteral("Log/log_format"), QStringLiteral("type3"), false);
    setConfigValue(QStringLiteral("Log/column1"), QStringLiteral("30"), false);
    setConfigValue(QStringLiteral("Log/column2"), QStringLiteral("100"), false);
    setConfigValue(QStringLiteral("Web/virtual_path"),
                   QCoreApplication::applicationDirPath() + QStringLiteral("/../assets"), true);
    setConfigValue(QStringLiteral("FTP/port"), QStringLiteral("disabled"), false);
    setConfigValue(QStringLiteral("HEARTBEAT_SETTINGS/remotenode_hearbeat_time_interval"),
                   QString::number(10), false);
    setConfigValue(QStringLiteral("HEARTBEAT_SETTINGS/masternode_hearbeat_time_interval"),
                   QString::number(2), false);
    setConfigValue(QStringLiteral("HEARTBEAT_SETTINGS/remotenode_heartbeat_elapsed_time"),
                   QString::number(20), false);
    setConfigValue(QStringLiteral("rpm/nodeps"), QStringLiteral("false"), false);
}

void CGlobal::setConfigValue(const QString &key, const QString &value, bool overwrite)
{
    if (!gp_engineConfig)
        return;
    if (gp_engineConfig->contains(key) && !overwrite)
        return;
    gp_engineConfig->setValue(key, value);
}

void CGlobal::logAllSettings()
{
    if (!gp_engineConfig)
        return;
    const QStringList keys = gp_engineConfig->allKeys();
    for (const QString &key : keys) {
        if (gp_logger)
            GLOBAL_LOG(0, key + QLatin1Char('=') + gp_engineConfig->value(key).toString());
    }
}

void CGlobal::setLanguage()
{
    GLOBAL_LOG(3, QStringLiteral("CGlobal::setLanguage"));
    const QString languageName = QLocale::languageToString(QLocale().language());
    QString word = languageName.left(2).toLower();
    if (word != QLatin1String("ja") && word != QLatin1String("ch"))
        word = QStringLiteral("en");
    if (word == QLatin1String("ch"))
        word = QStringLiteral("cn");
    g_osLanguage = word;
    GLOBAL_LOG(0, QStringLiteral("Detected host OS language as \"%1\" ").arg(languageName));
}

void CGlobal::printToStdout(const QString &text)
{
    printRaw(text + QLatin1Char('\n'));
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

QString CGlobal::boolToString(bool flag)
{
    return flag ? QStringLiteral("true") : QStringLiteral("false");
}

void CGlobal::resetOverrideDb()
{
    g_overridedb = false;
}

void CGlobal::resetXrefDataPresent()
{
    g_xrefDataPresent = false;
}

QString &CGlobal::getOriginalLogDirectory()
{
    if (g_originalLogDirectory.isEmpty())
        g_originalLogDirectory = QStringLiteral("/var/log/fwr/");
    return g_originalLogDirectory;
}

void CGlobal::setVersionEnvironment()
{
    qputenv("ZEPHFWR_VERSION", QByteArray(kVersionText));
}

bool CGlobal::isX64Build()
{
    const QString arch = QString::fromUtf8(qgetenv("FWR_ARCH"));
    if (arch.contains(QLatin1String("x64"), Qt::CaseInsensitive))
        return true;
    const QString exeDir = QCoreApplication::applicationDirPath();
    for (const char *suffix : {"x64", "x64/", "x64d", "x64d/"}) {
        if (exeDir.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void CGlobal::checkQxtMarkerFile()
{
    if (QFile::exists(QStringLiteral("/tmp/qxt_zephfwr.sh")))
        bQXT_mode = true;
}

QString CGlobal::systemTempBase()
{
    QString base = s_systemTempBase;
    if (base.isEmpty())
        base = callersPath(QString::fromLocal8Bit(qgetenv("FWR_TEMP_BASE")));
    if (base.isEmpty())
        return QString::fromLatin1(kDefaultTempBase);
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base;
}

void CGlobal::setSystemTempBase(const QString &baseDir)
{
    s_systemTempBase = baseDir;
}
