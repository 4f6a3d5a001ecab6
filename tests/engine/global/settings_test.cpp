/*
 * Runs CGlobal::setAppSettings() under many starting conditions and checks the folders, statics,
 * INI file and log it leaves. A test prepares files, links, owners or modes in a Sandbox and calls
 * run(), which starts SettingsChild.Run in a new process. The child does the set-up and writes
 * key=value lines, which run() parses into a ChildRun. A set-up that finds no usable temp folder
 * still ends the child normally, so it shows as logger=0 and as messages in the child's output,
 * not as a failed run. Cases that give folders to another user need the superuser and are skipped
 * otherwise.
 */
#include <gtest/gtest.h>

#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "support/testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSharedMemory>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

// The whole process setup changes process-wide state (working directory,
// statics, logger thread), so every case runs it in a child process: this
// same test binary, started with FWR_SETTINGS_CHILD_OUT naming the file into
// which the child writes what the setup left behind.

namespace {

const char *const kChildOutVar = "FWR_SETTINGS_CHILD_OUT";

QString flag(bool b)
{
    return b ? "1" : "0";
}

} // namespace

// The child's half of the tests. In a normal run of the binary the variable is not set and this
// test skips itself, so the set-up cannot disturb the other tests.
TEST(SettingsChild, Run)
{
    const QString out = qEnvironmentVariable(kChildOutVar);
    if (out.isEmpty())
        GTEST_SKIP() << "runs only as the child of a settings test";
    fwrtest::ensureApp();
    // A temp folder preset by an engine program.
    CGlobal::g_tempDirPath = qEnvironmentVariable("FWR_SETTINGS_CHILD_PRESET");
    // g_tempDirPath has to be filled before this call, which reads it. For tests that do not
    // preset a folder it is empty here, and the set-up picks the base itself.
    CGlobal::setAppSettings();
    // There is no logger when the temp folder was refused. Otherwise its entries have to be in the
    // file before the parent reads it.
    if (CGlobal::gp_logger)
        CGlobal::gp_logger->sync();

    QStringList lines;
    // One line for each value, cut by the parent at the first "=", so a value may hold "=" but no
    // line break.
    auto put = [&lines](const QString &key, const QString &value) { lines << key + "=" + value; };
    put("appDir", CGlobal::g_engineAppDir.path());
    put("binDir", CGlobal::g_engineBinDir.path());
    put("tmpDir", CGlobal::g_engineTmpDir.path());
    put("cwd", QDir::currentPath());
    put("exeDir", QCoreApplication::applicationDirPath());
    put("log", CGlobal::g_gLogFilepath);
    put("sevenZip", CGlobal::g_7zippath);
    put("rpm", CGlobal::g_rpmpath);
    put("port", CGlobal::g_port);
    put("sslPort", CGlobal::g_sslPort);
    put("ftpPort", CGlobal::g_ftpPort);
    put("web", flag(CGlobal::g_web_server_log));
    put("nodeps", flag(CGlobal::g_rpmNoDeps));
    put("rn", QString::number(CGlobal::g_rn_hb_time_interval));
    put("mn", QString::number(CGlobal::g_mn_hb_time_interval));
    put("el", QString::number(CGlobal::g_rn_hb_elapsed_time));
    put("lang", CGlobal::g_osLanguage);
    put("download", CGlobal::g_pfwICMDownloadLoc);
    put("validation", CGlobal::g_pfwICMValidationLoc);
    put("validationFile", CGlobal::g_pfwICMValidationFile);
    put("logger", flag(CGlobal::gp_logger != nullptr));
    // These keys are missing when there is no logger; the parent then reads them as empty strings.
    if (CGlobal::gp_logger) {
        put("debug", flag(CGlobal::gp_logger->isDebugEnabled()));
        put("format", QString::number(CGlobal::gp_logger->logFormat()));
        put("col0", QString::number(CGlobal::gp_logger->columnWidth(0)));
        put("col1", QString::number(CGlobal::gp_logger->columnWidth(1)));
    }
    put("ini", CGlobal::gp_engineConfig ? CGlobal::gp_engineConfig->fileName() : QString());
    put("shm", flag(CGlobal::g_sharedMemory.isAttached()));
    put("pool", QString::number(QThreadPool::globalInstance()->maxThreadCount()));
    put("instanceOpen", flag(CGlobal::g_engineInstanceFile && CGlobal::g_engineInstanceFile->isOpen()));
    put("appName", QCoreApplication::applicationName());
    // Written after the whole set-up, so a file with contents tells the parent that the child got
    // this far. The exit below ends the process before gtest gives its verdict.
    fwrtest::writeFile(out, lines.join('\n').toUtf8() + '\n');
    std::fflush(stdout);
    // End as the worker does: exit() with the logger's thread still running.
    // The static shared-memory object is destroyed on the way out and takes
    // its system semaphore with it.
    std::exit(0);
}

namespace {

// The values of one child run with its printed output. ok says that the child finished with exit
// code 0 and wrote its values; it does not say that the set-up succeeded.
struct ChildRun {
    QHash<QString, QString> values;
    QString out;
    bool ok = false;
    // A key that was not reported gives an empty string, so a misspelt key shows up as an unequal
    // value and not as an error.
    QString operator[](const QString &key) const { return values.value(key); }
};

// A private set of folders: the temp base that stands in for /var/tmp/, an
// application root and a folder for the shared-memory key files.
class Sandbox
{
public:
    Sandbox()
    {
        // base ends in "/", while root and ipc do not; the tests join their paths accordingly.
        base = dir.path() + "/base/";
        root = dir.path() + "/root";
        ipc = dir.path() + "/ipc";
        QDir().mkpath(base);
        QDir().mkpath(root);
        QDir().mkpath(ipc);
    }

    QString path(const QString &name) const { return dir.path() + "/" + name; }
    // The temp directory the set-up is expected to use when the default base is accepted.
    QString fwr() const { return base + "fwr"; }

    ChildRun run(const QStringList &extraEnv = {}) const
    {
        ChildRun r;
        const QString outFile = path("child.out");
        // Removes the result of an earlier run, so a child that dies cannot pass on old values.
        QFile::remove(outFile);
        // TMPDIR leads to a private folder, which keeps the child from attaching to a
        // shared-memory segment of the machine. The empty FWR_ARCH adds no architecture folder to
        // the application root.
        QStringList env = {QString(kChildOutVar) + "=" + outFile, "FWR_TEMP_BASE=" + base,
                           "FWR_ROOT=" + root, "FWR_ARCH=", "TMPDIR=" + ipc};
        // Tests replace FWR_ROOT, FWR_ARCH or FWR_TEMP_BASE by naming them again, which relies on
        // the later entry winning.
        env += extraEnv;
        // /proc/self/exe is a link to the running program; resolved to the real path, it names
        // this same binary for the child. The filter confines the child to the one test.
        const auto p = fwrtest::runProcess(QFileInfo("/proc/self/exe").canonicalFilePath(),
                                           {"--gtest_filter=SettingsChild.Run"}, env);
        r.out = QString::fromUtf8(p.out);
        const QString text = QString::fromUtf8(fwrtest::readFile(outFile));
        for (const QString &line : text.split('\n', Qt::SkipEmptyParts)) {
            const int eq = line.indexOf('=');
            // Everything after the first "=" is the value, further "=" signs included; "ini="
            // gives an empty value.
            r.values.insert(line.left(eq), line.mid(eq + 1));
        }
        r.ok = p.finished && p.exitCode == 0 && !text.isEmpty();
        return r;
    }

    // Writes an INI file through the settings facility, as the engine does.
    static void writeIni(const QString &file, const QList<QPair<QString, QString>> &values)
    {
        // The part of a key before the "/" becomes the section of the INI file. The sync below
        // puts the file on disk before a child is started.
        QSettings ini(file, QSettings::IniFormat);
        for (const auto &kv : values)
            ini.setValue(kv.first, kv.second);
        ini.sync();
    }

    static QString iniValue(const QString &file, const QString &key)
    {
        return QSettings(file, QSettings::IniFormat).value(key).toString();
    }

    // QTemporaryDir deletes the whole sandbox when the box goes out of scope, so logs and INI
    // files have to be read before then.
    QTemporaryDir dir;
    QString base, root, ipc;
};

// Resolves links in the path, because the set-up reports some paths in resolved form and the
// system's temp folder may itself lie behind a link. The result is empty for a path that does not
// exist, so this has to be called while the file is there.
QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

QString logText(const ChildRun &r)
{
    return QString::fromUtf8(fwrtest::readFile(r["log"]));
}

// Two of these names say "hearbeat" and the third "heartbeat". They are the keys as the set-up
// reads and writes them; changed here, the tests would look at other entries.
const QString kRn = "HEARTBEAT_SETTINGS/remotenode_hearbeat_time_interval";
const QString kMn = "HEARTBEAT_SETTINGS/masternode_hearbeat_time_interval";
const QString kEl = "HEARTBEAT_SETTINGS/remotenode_heartbeat_elapsed_time";

} // namespace

TEST(Settings, FreshSystemGetsEveryDirectoryDefaultAndLogEntry)
{
    Sandbox box;
    // Blanks and quotes round the root are stripped, and the architecture is trimmed and read
    // without regard to case: " X86_64 " leads to the folder x64.
    const ChildRun r = box.run({"FWR_ROOT=  \"" + box.root + "\"  ", "FWR_ARCH= X86_64 "});
    ASSERT_TRUE(r.ok) << r.out.toStdString();

    EXPECT_EQ(r["appDir"], box.root);
    EXPECT_EQ(r["binDir"], box.root + "/x64");
    // The current folder is reported with links resolved, so the expected side is resolved too.
    EXPECT_EQ(r["cwd"], canonical(box.root));
    EXPECT_EQ(r["sevenZip"], r["exeDir"] + "/tools/7-Zip");
    EXPECT_EQ(r["rpm"], "/bin/rpm");
    EXPECT_EQ(r["appName"], "FWR-Baseline Processing");
    EXPECT_EQ(r["tmpDir"], box.fwr());
    EXPECT_TRUE(QFileInfo(box.fwr()).isDir());

    // The INI file lies in the temp directory: the application directory is
    // used only when a file exists there already.
    const QString ini = box.fwr() + "/fwr.ini";
    EXPECT_EQ(r["ini"], ini);
    EXPECT_FALSE(QFile::exists(box.root + "/fwr.ini"));
    // The list serves three checks: the number of keys in the new INI file, their values, and the
    // log entries that repeat them. Engine/temp_dir is stored as a resolved path without a final
    // "/".
    const QList<QPair<QString, QString>> defaults = {
        {"Engine/temp_dir", canonical(box.base)},
        {"Engine/mode", "release"},
        {"HTTP/certificate_duration", "7"},
        {"HTTP/port", "63001"},
        {"HTTP/ssl_port", "63002"},
        {"HTTP/webserver_log", "false"},
        {"Log/file_name", "engine.log"},
        {"Log/log_format", "type3"},
        {"Log/column1", "30"},
        {"Log/column2", "100"},
        {"Web/virtual_path", r["exeDir"] + "/../assets"},
        {"FTP/port", "disabled"},
        {kRn, "10"},
        {kMn, "2"},
        {kEl, "20"},
        {"rpm/nodeps", "false"},
    };
    // With the number of keys equal and each listed value present, the file can hold no key beyond
    // the list.
    EXPECT_EQ(QSettings(ini, QSettings::IniFormat).allKeys().size(), defaults.size());
    for (const auto &kv : defaults)
        EXPECT_EQ(Sandbox::iniValue(ini, kv.first), kv.second) << kv.first.toStdString();

    // The instance file names the temp base, without its final "/".
    EXPECT_EQ(fwrtest::readFile(box.base + "instance#"), "debuglogdir=" + box.dir.path().toUtf8() + "/base\n");
    EXPECT_EQ(r["instanceOpen"], "1");

    EXPECT_EQ(r["port"], "63001");
    EXPECT_EQ(r["sslPort"], "63002");
    EXPECT_EQ(r["ftpPort"], "disabled");
    EXPECT_EQ(r["web"], "0");
    EXPECT_EQ(r["nodeps"], "0");
    // The first two intervals are turned from minutes into milliseconds, 10 * 60 * 1000 = 600000
    // and 2 * 60 * 1000 = 120000; the elapsed time stays 20 minutes.
    EXPECT_EQ(r["rn"], "600000");
    EXPECT_EQ(r["mn"], "120000");
    EXPECT_EQ(r["el"], "20");
    EXPECT_EQ(r["lang"], "en");
    EXPECT_TRUE(r["download"].endsWith("/"));
    EXPECT_EQ(r["validationFile"], r["validation"] + "ZEPHFWR_VERIFICATION.txt");
    EXPECT_TRUE(r["validation"].endsWith("/"));

    EXPECT_EQ(r["logger"], "1");
    EXPECT_EQ(r["debug"], "0");
    EXPECT_EQ(r["format"], "3");
    EXPECT_EQ(r["col0"], "30");
    EXPECT_EQ(r["col1"], "100");
    EXPECT_EQ(r["shm"], "0");
    const int ideal = QThread::idealThreadCount();
    // The limit is four threads for each one Qt calls ideal, for example 32 for 8, or 30 when Qt
    // answers -1.
    EXPECT_EQ(r["pool"], QString::number(ideal == -1 ? 30 : 4 * ideal));

    EXPECT_EQ(r["log"], box.fwr() + "/engine.log");
    const QString log = logText(r);
    EXPECT_TRUE(log.contains("fwr 12.4.0"));
    // The language entry expects "C", so the child has to run in the C locale unless a test sets
    // another one.
    for (const QString &entry :
         {QString("Logger initialized"), QString("Warning :: Failed to initialize the shared memory"),
          "Using " + canonical(box.fwr()) + " as temp directory",
          QString("Detected host OS language as \"C\""),
          "Ideal thread count for this system " + QString::number(ideal),
          "Setting global thread pool limit to " + r["pool"], "Global thread pool max thread count " + r["pool"]})
        EXPECT_TRUE(log.contains(entry)) << entry.toStdString();
    for (const auto &kv : defaults)
        EXPECT_TRUE(log.contains(kv.first + "=" + kv.second)) << kv.first.toStdString();
    // The default mode is "release", so no debug entry may appear, and the default intervals lie
    // within their ranges, so none is reported as corrected.
    EXPECT_FALSE(log.contains("[DEBUG]"));
    EXPECT_FALSE(log.contains("should be in between"));
    EXPECT_TRUE(log.contains("[global:"));
}

TEST(Settings, ExistingIniInTheApplicationDirectoryIsReadAndCompleted)
{
    Sandbox box;
    const QString ini = box.root + "/fwr.ini";
    const QString data = box.path("data");
    // The values are chosen to show how they are read: "DEBUG" and "Type2" in unusual case, "yes"
    // for a switch, and a log name with a path in it. Keys such as HTTP/ssl_port are left out on
    // purpose, to be filled with defaults.
    Sandbox::writeIni(ini, {{"Engine/temp_dir", data},
                            {"Engine/mode", "DEBUG"},
                            {"Log/log_format", "Type2"},
                            {"Log/column1", "40"},
                            {"Log/column2", "120"},
                            {"Log/file_name", "../../elsewhere/main.log"},
                            {"HTTP/port", "8080"},
                            {"HTTP/webserver_log", "true"},
                            {"rpm/nodeps", "yes"},
                            {"Web/virtual_path", "/old/assets"},
                            {"FTP/port", "2121"}});
    const ChildRun r = box.run({"FWR_ARCH=i686"});
    ASSERT_TRUE(r.ok) << r.out.toStdString();

    EXPECT_EQ(r["binDir"], box.root + "/x86");
    // An INI file in the application folder is used where it lies, and no second one is made in
    // the temp directory.
    EXPECT_EQ(r["ini"], canonical(ini));
    EXPECT_FALSE(QFile::exists(box.fwr() + "/fwr.ini"));

    // Engine/temp_dir moves the temp directory; the instance file in the
    // temp base follows it.
    EXPECT_EQ(r["tmpDir"], data + "/fwr");
    EXPECT_TRUE(QFileInfo(data + "/fwr").isDir());
    // The instance file stays in the default base even when the temp directory moves; only the
    // path inside it changes.
    EXPECT_EQ(fwrtest::readFile(box.base + "instance#"), "debuglogdir=" + data.toUtf8() + "\n");

    // The configured log name is taken as a bare file name in the temp directory.
    EXPECT_EQ(r["log"], data + "/fwr/main.log");
    EXPECT_TRUE(QFile::exists(data + "/fwr/main.log"));
    EXPECT_FALSE(QFile::exists(box.path("elsewhere/main.log")));
    EXPECT_FALSE(QFileInfo::exists(box.path("elsewhere")));

    EXPECT_EQ(r["debug"], "1");
    EXPECT_EQ(r["format"], "2");
    EXPECT_EQ(r["col0"], "40");
    EXPECT_EQ(r["col1"], "120");
    EXPECT_EQ(r["port"], "8080");
    EXPECT_EQ(r["sslPort"], "63002");
    EXPECT_EQ(r["ftpPort"], "2121");
    EXPECT_EQ(r["web"], "1");
    // Here "yes" counts as true, just as "true" does for the web server log.
    EXPECT_EQ(r["nodeps"], "1");

    // Present keys stay, missing ones are filled, the virtual path is always rewritten.
    EXPECT_EQ(Sandbox::iniValue(ini, "HTTP/webserver_log"), "true");
    EXPECT_EQ(Sandbox::iniValue(ini, "Engine/mode"), "DEBUG");
    EXPECT_EQ(Sandbox::iniValue(ini, "Log/file_name"), "../../elsewhere/main.log");
    EXPECT_EQ(Sandbox::iniValue(ini, "HTTP/ssl_port"), "63002");
    EXPECT_EQ(Sandbox::iniValue(ini, kRn), "10");
    // "/old/assets" was in the file, but this one key is derived from the executable's folder at
    // each start and overwrites what was there.
    EXPECT_EQ(Sandbox::iniValue(ini, "Web/virtual_path"), r["exeDir"] + "/../assets");

    const QString log = logText(r);
    EXPECT_TRUE(log.contains("CGlobal::setAppSettings"));
    EXPECT_TRUE(log.contains("CGlobal::setLanguage"));
    // Without a segment the attach fails with the facility's reason, and start-up goes on.
    EXPECT_TRUE(log.contains("Warning: Cannot attach this process to the shared memory ("));
    EXPECT_TRUE(log.contains("Warning :: Failed to initialize the shared memory"));
    EXPECT_TRUE(log.contains("Engine/temp_dir=" + data));
}

// The allowed ranges are 1 to 20 for the remote node interval, 2 to 5 for the master node interval
// and 1 to 20 for the elapsed time. A value outside moves to the nearer limit, in the statics as
// well as in the INI file.
TEST(Settings, HeartbeatValuesOutOfRangeAreClampedAndWrittenBack)
{
    struct Case {
        QString rn, mn, el;       // values in the INI file
        QString rnMs, mnMs, elMin; // statics after start-up
        QString rnIni, mnIni, elIni;
    };
    // In the last row 25 becomes 20, stored as "20" in the file and as 20 * 60 * 1000 = 1200000 in
    // the static. In the third row "abc" reads as 0 and so becomes 1, or 60000 milliseconds.
    const QList<Case> cases = {
        {"0", "1", "30", "60000", "120000", "20", "1", "2", "20"},
        {"-3", "9", "0", "60000", "300000", "1", "1", "5", "1"},
        {"abc", "3", "15", "60000", "180000", "15", "1", "3", "15"},
        {"25", "2", "1", "1200000", "120000", "1", "20", "2", "1"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.rn.toStdString());
        Sandbox box;
        const QString ini = box.root + "/fwr.ini";
        Sandbox::writeIni(ini, {{kRn, k.rn}, {kMn, k.mn}, {kEl, k.el}});
        const ChildRun r = box.run();
        ASSERT_TRUE(r.ok) << r.out.toStdString();
        EXPECT_EQ(r["rn"], k.rnMs);
        EXPECT_EQ(r["mn"], k.mnMs);
        EXPECT_EQ(r["el"], k.elMin);
        EXPECT_EQ(Sandbox::iniValue(ini, kRn), k.rnIni);
        EXPECT_EQ(Sandbox::iniValue(ini, kMn), k.mnIni);
        EXPECT_EQ(Sandbox::iniValue(ini, kEl), k.elIni);

        const QString log = logText(r);
        struct Clamp {
            QString key, value, used;
            int low, high;
        };
        for (const Clamp &c : {Clamp{kRn, k.rn, k.rnIni, 1, 20}, Clamp{kMn, k.mn, k.mnIni, 2, 5},
                               Clamp{kEl, k.el, k.elIni, 1, 20}}) {
            // Value and corrected value are compared as text: equal text means that nothing was
            // changed, and "abc" against "1" counts as out of range.
            const bool inRange = c.value == c.used;
            // toInt() gives 0 for text that is no number, and the log entry is expected to show
            // that 0 and not "abc".
            const QString read = QString::number(c.value.toInt());
            const QString entry = QString("The value for configurable item %1 should be in between %2 to %3. "
                                          "Setting user provided value %4 mins to %5 mins")
                                      .arg(c.key)
                                      .arg(c.low)
                                      .arg(c.high)
                                      .arg(read, c.used);
            EXPECT_EQ(log.contains(entry), !inRange) << entry.toStdString();
            // Looking for the key alone also catches an entry with other numbers in it, so a value
            // in range must draw no message at all.
            EXPECT_EQ(log.contains("item " + c.key + " "), !inRange);
        }
    }
}

TEST(Settings, LoggerModeAndLayoutVariants)
{
    struct Case {
        QString mode, format, debug, layout;
    };
    // Case is ignored, but blanks are not: "debug " with a blank at the end does not switch debug
    // on. For the layout, "TYPE1" and a bare "2" both work, and an unknown word gives layout 0.
    const QList<Case> cases = {
        {"debug ", "abc", "0", "0"},
        {"Debug", "TYPE1", "1", "1"},
        {"release", "2", "0", "2"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.mode.toStdString());
        Sandbox box;
        Sandbox::writeIni(box.root + "/fwr.ini", {{"Engine/mode", k.mode}, {"Log/log_format", k.format}});
        const ChildRun r = box.run();
        ASSERT_TRUE(r.ok) << r.out.toStdString();
        EXPECT_EQ(r["debug"], k.debug);
        EXPECT_EQ(r["format"], k.layout);
    }
}

TEST(Settings, RootAndArchitectureDecideTheDirectories)
{
    struct Case {
        QString root, arch, appDir, binDir;
    };
    // x86_64 leads to the folder x64 and I386 to x86, while an unlisted name such as amd64 is used
    // as it stands. Without an architecture the program folder is the root itself; that value is
    // passed through QDir because the static it is compared with is a QDir path.
    const QList<Case> cases = {
        {"\"/opt/x\"", "x86_64", "/opt/x", "/opt/x/x64"},
        {"/opt/x", "I386", "/opt/x", "/opt/x/x86"},
        {"/opt/x", "amd64", "/opt/x", "/opt/x/amd64"},
        {"/opt/x", "", "/opt/x", QDir("/opt/x/").path()},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE((k.root + " " + k.arch).toStdString());
        Sandbox box;
        const ChildRun r = box.run({"FWR_ROOT=" + k.root, "FWR_ARCH=" + k.arch});
        ASSERT_TRUE(r.ok) << r.out.toStdString();
        EXPECT_EQ(r["appDir"], k.appDir);
        EXPECT_EQ(r["binDir"], k.binDir);
        EXPECT_EQ(r["tmpDir"], box.fwr());
    }

    // Without a root the executable's place decides.
    Sandbox box;
    // A root of blanks counts as none. The application folder is then the parent of the
    // executable's folder, and the program folder is the executable's own, whatever the
    // architecture says.
    const ChildRun r = box.run({"FWR_ROOT= ", "FWR_ARCH=x86_64"});
    ASSERT_TRUE(r.ok) << r.out.toStdString();
    EXPECT_EQ(r["appDir"], QDir(r["exeDir"] + "/..").path());
    EXPECT_EQ(r["binDir"], r["exeDir"]);
    EXPECT_EQ(r["cwd"], canonical(r["exeDir"] + "/.."));
    EXPECT_EQ(r["sevenZip"], r["exeDir"] + "/tools/7-Zip");
}

TEST(Settings, LanguageFollowsTheSystemLocale)
{
    // Chinese is reported as "cn", not "zh", and a language without an entry of its own falls back
    // to "en".
    const QList<QPair<QString, QString>> cases = {
        {"ja_JP.UTF-8", "ja"}, {"zh_CN.UTF-8", "cn"}, {"de_DE.UTF-8", "en"}, {"C.UTF-8", "en"}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.first.toStdString());
        Sandbox box;
        // LC_ALL overrides LANG and the other LC_ variables, so nothing inherited from the caller
        // can change the result.
        const ChildRun r = box.run({"LC_ALL=" + k.first, "LANG=" + k.first});
        ASSERT_TRUE(r.ok) << r.out.toStdString();
        EXPECT_EQ(r["lang"], k.second);
    }
}

TEST(Settings, SegmentCreatedByTheEngineIsAttached)
{
    Sandbox box;
    // The key's native identifier derives from a file in the temp path; the
    // child gets the same private temp path.
    const QByteArray oldTmp = qgetenv("TMPDIR");
    // The native key is worked out from the temp path in setKey(), so TMPDIR has to be changed
    // before that call.
    qputenv("TMPDIR", box.ipc.toUtf8());
    QSharedMemory engine;
    engine.setKey("fwr_share_mem_binary_and_engine");
    const bool created = engine.create(256);
    if (oldTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);
    // Checked only after TMPDIR has been put back, since a failed ASSERT returns at once and would
    // leave the changed value to later tests.
    ASSERT_TRUE(created) << engine.errorString().toStdString();

    // The segment lasts only while a process is attached to it, so "engine" must not detach before
    // the child has finished.
    const ChildRun r = box.run();
    ASSERT_TRUE(r.ok) << r.out.toStdString();
    EXPECT_EQ(r["shm"], "1");
    EXPECT_FALSE(logText(r).contains("Failed to initialize the shared memory"));
    engine.detach();
}

TEST(Settings, TempDirectoryFailures)
{
    {
        // Engine/temp_dir that cannot hold "fwr": the default base is used.
        Sandbox box;
        // A plain file where a folder is expected: nothing can be created below it, not even by
        // the superuser.
        const QString blocker = box.path("afile");
        fwrtest::writeFile(blocker, "x");
        Sandbox::writeIni(box.root + "/fwr.ini", {{"Engine/temp_dir", blocker}});
        const ChildRun r = box.run();
        ASSERT_TRUE(r.ok) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("ERROR :: Not able to create the fwr directory in " + canonical(blocker) + "\n"));
        // A bad folder from the INI file is no reason to give up. The default base takes over, the
        // logger starts, and the instance file names that base.
        EXPECT_EQ(r["tmpDir"], box.fwr());
        EXPECT_EQ(r["logger"], "1");
        EXPECT_EQ(fwrtest::readFile(box.base + "instance#"), "debuglogdir=" + box.dir.path().toUtf8() + "/base\n");
    }
    {
        // A temp base that cannot hold "fwr": no INI file, no logger.
        Sandbox box;
        const QString blocker = box.path("afile");
        fwrtest::writeFile(blocker, "x");
        const ChildRun r = box.run({"FWR_TEMP_BASE=" + blocker});
        // The run itself counts as good: setAppSettings returns after the failure, and the child
        // reports what little it has.
        ASSERT_TRUE(r.ok) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("ERROR :: Not able to create the fwr directory in"));
        EXPECT_TRUE(r.out.contains("ERROR :: Failed to set temp directory.\n"));
        EXPECT_EQ(r["logger"], "0");
        EXPECT_EQ(r["ini"], "");
    }
}

TEST(Settings, PlantedLinksInTheTempBaseAreNotFollowed)
{
    // A symbolic or hard link in place of the instance file: the other file
    // keeps its contents and start-up goes on.
    for (const bool symbolic : {true, false}) {
        SCOPED_TRACE(symbolic);
        Sandbox box;
        const QString victim = box.path("victim");
        fwrtest::writeFile(victim, "keep me");
        const QByteArray link = QFile::encodeName(box.base + "instance#");
        // A hard link looks like an ordinary file to lstat() and has no target to resolve; only
        // its link count shows that the file has another name. Both kinds are tried, since a test
        // for symbolic links alone would let the second through.
        ASSERT_EQ(symbolic ? ::symlink(QFile::encodeName(victim).constData(), link.constData())
                           : ::link(QFile::encodeName(victim).constData(), link.constData()),
                  0);
        const ChildRun r = box.run();
        ASSERT_TRUE(r.ok) << r.out.toStdString();
        EXPECT_EQ(fwrtest::readFile(victim), "keep me");
        EXPECT_EQ(r["instanceOpen"], "0");
        EXPECT_EQ(r["logger"], "1");
        struct stat st;
        ASSERT_EQ(::lstat(link.constData(), &st), 0);
        // lstat() looks at the entry itself, so this shows that the symbolic link was left in
        // place and not replaced by a file.
        EXPECT_EQ(S_ISLNK(st.st_mode), symbolic);
    }

    // A "fwr" folder that is a link into another folder is refused.
    Sandbox box;
    const QString elsewhere = box.path("elsewhere");
    QDir().mkpath(elsewhere);
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(box.fwr()).constData()), 0);
    const ChildRun r = box.run();
    ASSERT_TRUE(r.ok) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("ERROR :: Failed to set temp directory.\n"));
    EXPECT_EQ(r["logger"], "0");
    // Hidden entries are listed too, so a dot file written through the link would show up.
    EXPECT_TRUE(QDir(elsewhere).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
    EXPECT_FALSE(QFile::exists(box.base + "instance#"));
}

TEST(Settings, FwrFolderOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can give a folder to another user";
    Sandbox box;
    ASSERT_TRUE(QDir().mkpath(box.fwr()));
    // Open to everybody, so that nothing but the owner check keeps the worker out.
    const QByteArray fwr = QFile::encodeName(box.fwr());
    ASSERT_EQ(::chmod(fwr.constData(), 0777), 0);
    // The id only has to differ from the superuser's, under whom this part runs.
    ASSERT_EQ(::chown(fwr.constData(), 65534, 65534), 0);

    const ChildRun r = box.run();
    ASSERT_TRUE(r.ok) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("ERROR :: " + box.fwr() + " is a symbolic link or belongs to another user; "
                                                        "not using it\n"))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("ERROR :: Failed to set temp directory.\n"));
    EXPECT_EQ(r["logger"], "0");
    // Nothing was written into the other user's folder, and no instance file.
    EXPECT_TRUE(QDir(box.fwr()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_FALSE(QFile::exists(box.base + "instance#"));
}

TEST(Settings, FwrFolderWritableByOthersIsClosedOrRefused)
{
    // Our own folder, open to everybody: closed to group and others, then used.
    {
        Sandbox box;
        ASSERT_TRUE(QDir().mkpath(box.fwr()));
        // chmod is needed for this mode, because the permissions of a new folder are cut down by
        // the umask.
        ASSERT_EQ(::chmod(QFile::encodeName(box.fwr()).constData(), 0777), 0);
        const ChildRun r = box.run();
        ASSERT_TRUE(r.ok) << r.out.toStdString();
        EXPECT_EQ(r["tmpDir"], box.fwr());
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(box.fwr()).constData(), &st), 0);
        // Only the write bits of group and others are taken away, 0777 without 0022 giving 0755;
        // reading and entering stay as they were.
        EXPECT_EQ(st.st_mode & 0777, 0755u);
    }
    // The first part has run for every user by now; without the superuser the test is then
    // reported as skipped.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can give a folder to another user";
    // Another user's folder that others can write to, in a base of our own
    // (not shared, so the owner alone does not refuse it): not used.
    Sandbox box;
    const QString other = box.path("other");
    const QByteArray fwr = QFile::encodeName(other + "/fwr");
    ASSERT_TRUE(QDir().mkpath(other + "/fwr"));
    // The folder above belongs to this user and is closed to writing by others, so the refusal
    // comes from "fwr" itself, as the message with its path shows.
    ASSERT_EQ(::chmod(QFile::encodeName(other).constData(), 0755), 0);
    ASSERT_EQ(::chmod(fwr.constData(), 0777), 0);
    ASSERT_EQ(::chown(fwr.constData(), 65534, 65534), 0);
    Sandbox::writeIni(box.root + "/fwr.ini", {{"Engine/temp_dir", other}});
    const ChildRun r = box.run();
    ASSERT_TRUE(r.ok) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("ERROR :: " + other + "/fwr can be written by other users; not using it\n"))
        << r.out.toStdString();
    // The refused folder came from the INI file, so the set-up goes on with the default base.
    EXPECT_EQ(r["tmpDir"], box.fwr());
    EXPECT_TRUE(QDir(other + "/fwr").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST(Settings, LogFileLinkIsNotFollowed)
{
    // A link planted where the main log goes: its target keeps its contents.
    Sandbox box;
    ASSERT_TRUE(QDir().mkpath(box.fwr()));
    ASSERT_EQ(::chmod(QFile::encodeName(box.fwr()).constData(), 0700), 0);
    const QString victim = box.path("victim");
    fwrtest::writeFile(victim, "keep me");
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(),
                        QFile::encodeName(box.fwr() + "/engine.log").constData()),
              0);
    const ChildRun r = box.run();
    // Whether the child succeeded is not asserted: the test asks only that the target is unchanged
    // and that the link is still there, whatever becomes of the log.
    EXPECT_EQ(fwrtest::readFile(victim), "keep me") << r.out.toStdString();
    EXPECT_TRUE(QFileInfo(box.fwr() + "/engine.log").isSymLink());
}

TEST(Settings, PresetTempFolderIsCheckedAsTheDefaultIs)
{
    // Our own preset folder: "fwr" is made, closed to others and used.
    {
        Sandbox box;
        const QString preset = box.path("preset");
        // Neither the preset folder nor "fwr" in it exists yet, so the set-up has to create both.
        const ChildRun r = box.run({"FWR_SETTINGS_CHILD_PRESET=" + preset});
        ASSERT_TRUE(r.ok) << r.out.toStdString();
        EXPECT_EQ(r["tmpDir"], preset + "/fwr");
        EXPECT_EQ(r["logger"], "1");
        EXPECT_TRUE(r["log"].startsWith(preset + "/fwr/")) << r["log"].toStdString();
        EXPECT_TRUE(QFileInfo::exists(r["log"]));
        // The preset folder is also written to the new INI file, without the "fwr" that is added
        // below it.
        EXPECT_EQ(Sandbox::iniValue(r["ini"], "Engine/temp_dir"), canonical(preset));
    }
    {
        Sandbox box;
        const QString preset = box.path("preset");
        ASSERT_TRUE(QDir().mkpath(preset + "/fwr"));
        ASSERT_EQ(::chmod(QFile::encodeName(preset + "/fwr").constData(), 0777), 0);
        const ChildRun r = box.run({"FWR_SETTINGS_CHILD_PRESET=" + preset});
        ASSERT_TRUE(r.ok) << r.out.toStdString();
        EXPECT_EQ(r["tmpDir"], preset + "/fwr");
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(preset + "/fwr").constData(), &st), 0);
        // The write bits are removed on this road just as for the default base.
        EXPECT_EQ(st.st_mode & 0777, 0755u);
    }

    // Refused: "fwr" a link elsewhere (in a private and in a shared preset
    // folder), or, in a shared folder, another user's. Nothing is written
    // through it, no instance file, no logger.
    struct Case {
        const char *name;
        mode_t presetMode;
        bool link;
        const char *message;
    };
    // The message depends on the folder round the link: in a private one the entry is reported as
    // writable by others, in a shared one as a link or as foreign.
    const Case cases[] = {
        {"link, private folder", 0700, true, "can be written by other users; not using it\n"},
        {"link, shared folder", 01777, true, "is a symbolic link or belongs to another user"},
        {"another user's, shared folder", 01777, false,
         "is a symbolic link or belongs to another user"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The two link cases need no special rights and run for every user.
        if (!c.link && ::geteuid() != 0)
            continue;   // only the superuser can give a folder to another user
        Sandbox box;
        const QString preset = box.path("preset");
        const QString elsewhere = box.path("elsewhere");
        ASSERT_TRUE(QDir().mkpath(preset));
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        // 01777 is a folder that everyone may write to with the sticky bit set, as is usual for a
        // shared temp folder. The mode is set by chmod because the umask would cut it down on
        // creation.
        ASSERT_EQ(::chmod(QFile::encodeName(preset).constData(), c.presetMode), 0);
        const QByteArray fwr = QFile::encodeName(preset + "/fwr");
        if (c.link) {
            ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), fwr.constData()), 0);
        } else {
            ASSERT_TRUE(QDir().mkpath(preset + "/fwr"));
            ASSERT_EQ(::chmod(fwr.constData(), 0755), 0);
            ASSERT_EQ(::chown(fwr.constData(), 65534, 65534), 0);
        }
        const ChildRun r = box.run({"FWR_SETTINGS_CHILD_PRESET=" + preset});
        ASSERT_TRUE(r.ok) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("ERROR :: " + preset + "/fwr " + c.message)) << r.out.toStdString();
        // Two further messages follow the reason: one names the folder above "fwr", the next says
        // that no temp directory was set. A preset folder has no fallback, unlike one from the INI
        // file.
        EXPECT_TRUE(r.out.contains("ERROR :: Not able to create the fwr directory in " + canonical(preset) + "\n"));
        EXPECT_TRUE(r.out.contains("ERROR :: Failed to set temp directory.\n"));
        EXPECT_EQ(r["logger"], "0");
        EXPECT_EQ(r["ini"], "");
        EXPECT_TRUE(QDir(elsewhere).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
        if (!c.link) {
            EXPECT_TRUE(QDir(preset + "/fwr").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
        }
        EXPECT_FALSE(QFile::exists(box.base + "instance#"));
    }
}

TEST(Settings, TempFolderThatOthersControlIsRefused)
{
    // A base folder that another user owns or may write into without the
    // sticky bit (or whose "fwr" another user owns) lets that user swap
    // "fwr" for a link once it has been checked: refused on each road, with
    // nothing created in it. The preset and the default base then fail the
    // setup; a base from the INI file falls back to the default one.
    enum Road { Preset, Default, Ini };
    struct Case {
        const char *name;
        Road road;
        uid_t owner;     // of the base folder
        gid_t group;
        mode_t mode;
        bool foreignFwr; // "fwr" there already, another user's
        const char *message;   // after the folder's path; null: accepted
    };
    const uid_t other = 65534;
    const uid_t self = ::geteuid();
    const gid_t selfGroup = ::getegid();
    // Both texts are joined directly to the folder's path. The first is about the folder itself;
    // the second begins with "/fwr" because it is about the entry inside.
    const char *changed = " can be changed by other users; not using it\n";
    const char *foreign = "/fwr is a symbolic link or belongs to another user; not using it\n";
    // The rows add up to one rule: the folder must belong to this user or the superuser, and
    // others may write to it only if it is sticky. The sticky bit stops other users from renaming
    // entries that are not theirs, but not the owner of the folder, which is why a sticky folder
    // of another user is still refused.
    const Case cases[] = {
        {"preset of another user", Preset, other, other, 0755, false, changed},
        {"preset whose fwr is another user's", Preset, self, selfGroup, 0755, true, foreign},
        {"preset everyone may write", Preset, self, selfGroup, 0777, false, changed},
        {"preset another group may write", Preset, self, other, 0775, false, changed},
        {"preset of another user, sticky", Preset, other, other, 01777, false, changed},
        {"default base of another user", Default, other, other, 0755, false, changed},
        {"default base everyone may write", Default, self, selfGroup, 0777, false, changed},
        {"default base whose fwr is another user's", Default, self, selfGroup, 0755, true, foreign},
        {"INI base everyone may write", Ini, self, selfGroup, 0777, false, changed},
        // Kept working: a sticky folder like the machine's temp base, and a
        // folder of this user or the superuser that only they may write.
        {"sticky default base", Default, 0, 0, 01777, false, nullptr},
        {"sticky preset of this user", Preset, self, selfGroup, 01777, false, nullptr},
        {"preset of the superuser", Preset, 0, 0, 0755, false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without the superuser only the rows with this user's own id and group, and no foreign
        // "fwr", can be set up.
        if (::geteuid() != 0 && (c.owner != self || c.group != selfGroup || c.foreignFwr))
            continue;   // only the superuser can give a folder to another user
        Sandbox box;
        // The final "/" of the base is cut off, because the messages and the paths below are
        // joined to the folder's name.
        const QString folder = c.road == Default ? box.base.chopped(1) : box.path("other");
        ASSERT_TRUE(QDir().mkpath(folder));
        const QByteArray native = QFile::encodeName(folder);
        if (c.foreignFwr) {
            ASSERT_TRUE(QDir().mkpath(folder + "/fwr"));
            ASSERT_EQ(::chown(QFile::encodeName(folder + "/fwr").constData(), other, other), 0);
        }
        // Owner and mode are set last, after everything inside has been created, so the child
        // meets the folder exactly as the row describes it.
        ASSERT_EQ(::chown(native.constData(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(native.constData(), c.mode), 0);
        QStringList env;
        // The default road needs neither a variable nor an INI entry: the folder changed above is
        // the sandbox's base itself.
        if (c.road == Preset)
            env << "FWR_SETTINGS_CHILD_PRESET=" + folder;
        if (c.road == Ini)
            Sandbox::writeIni(box.root + "/fwr.ini", {{"Engine/temp_dir", folder}});

        const ChildRun r = box.run(env);
        ASSERT_TRUE(r.ok) << r.out.toStdString();
        // A row without a message is an accepted folder: its "fwr" is used and the logger runs.
        if (!c.message) {
            EXPECT_EQ(r["tmpDir"], folder + "/fwr") << r.out.toStdString();
            EXPECT_EQ(r["logger"], "1");
            continue;
        }
        EXPECT_TRUE(r.out.contains("ERROR :: " + folder + c.message)) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("ERROR :: Not able to create the fwr directory in " + canonical(folder) + "\n"));
        // Only the INI road has somewhere to fall back to, the untouched default base; the other
        // two end without a logger and without an instance file.
        if (c.road == Ini) {
            EXPECT_EQ(r["tmpDir"], box.fwr());
            EXPECT_EQ(r["logger"], "1");
        } else {
            EXPECT_TRUE(r.out.contains("ERROR :: Failed to set temp directory.\n"));
            EXPECT_EQ(r["logger"], "0");
            EXPECT_FALSE(QFile::exists(box.base + "instance#"));
        }
        // A refused folder must not gain a "fwr". Where another user's was there beforehand, it
        // must still be empty.
        if (!c.foreignFwr) {
            EXPECT_FALSE(QFileInfo::exists(folder + "/fwr")) << "created in a refused folder";
        } else {
            EXPECT_TRUE(QDir(folder + "/fwr").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
        }
    }
}
