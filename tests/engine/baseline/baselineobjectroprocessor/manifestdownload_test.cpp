// The remote location's manifest fetched with the real wget from an HTTP
// server on 127.0.0.1 that the test starts and stops itself.
#include <gtest/gtest.h>

#include <QProcess>

#include "engine/baseline/baselineobjectprocessor/processor_testenv.h"
#include "engine/baseline/baselineobjectroprocessor/baselineobjectroprocessor.h"
#include "engine/common/wget/wget.h"

namespace {

// Serves the folder given as argument on a free port of 127.0.0.1, prints
// the port, and ends by itself after two minutes at the latest.
const char kServer[] = R"PY(
import functools, http.server, signal, sys
signal.alarm(120)
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
handler.log_message = lambda *a: None
server = http.server.HTTPServer(("127.0.0.1", 0), handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

// Stands in for the wait function of the wget code and returns at once, so that waiting there
// costs the tests no time.
void noWait(int) {}

// Starts the server for each test and offers helpers to fill its folder, build a processor that
// points to it and count the outcome signals.
class ManifestDownload : public proctest::ProcessorTest
{
protected:
    void SetUp() override
    {
        proctest::ProcessorTest::SetUp();
        for (const char *name : {"http_proxy", "https_proxy", "ftp_proxy", "HTTP_PROXY",
                                 "HTTPS_PROXY", "no_proxy"})
            qunsetenv(name);
        wgetSetWaitFunction(&noWait);
        m_site = tmpPath(QStringLiteral("site"));
        ASSERT_TRUE(QDir().mkpath(m_site + QStringLiteral("/loc/manifest")));
        ASSERT_TRUE(QDir().mkpath(m_work));
        m_server.start(QStringLiteral("python3"),
                       {QStringLiteral("-c"), QString::fromLatin1(kServer), m_site});
        ASSERT_TRUE(m_server.waitForStarted(10000));
        // The port is chosen by the system and known only from this line of output. The script
        // prints it after the socket is listening, so a download started later finds the server
        // ready.
        ASSERT_TRUE(m_server.waitForReadyRead(10000)) << m_server.readAllStandardError().toStdString();
        m_port = m_server.readLine().trimmed().toInt();
        ASSERT_GT(m_port, 0);
    }
    void TearDown() override
    {
        // The script serves until it is stopped, so it is killed and then waited for; the QProcess
        // member must not be destroyed while its process still runs.
        m_server.kill();
        m_server.waitForFinished(5000);
        // The wait function is shared by the whole process, so the replacement is taken out again
        // for other tests.
        wgetSetWaitFunction(nullptr);
        // A download must leave the current folder as it was.
        EXPECT_EQ(QDir::currentPath(), m_app);
        proctest::ProcessorTest::TearDown();
    }
    // Writes each file with its own name as content, so a file stored under a wrong name is
    // noticed when the contents are compared.
    void serve(const QStringList &names)
    {
        for (const QString &name : names)
            ASSERT_TRUE(fwrtest::writeFile(m_site + QStringLiteral("/loc/manifest/") + name,
                                           "<x>" + name.toUtf8() + "</x>"));
    }
    // The processor is given the address of the packages folder, while the files are served from
    // the manifest folder beside it. A successful download therefore also shows that the manifest
    // address is derived from the packages address.
    std::unique_ptr<CBaseLineObjectROprocessor> make()
    {
        SBaseLineParams p = params(QStringLiteral("remote_only"), QStringLiteral("BL1"));
        p.bundleLocation = m_bundle;
        p.workingLocation = m_work;
        return std::make_unique<CBaseLineObjectROprocessor>(
            p, QStringLiteral("http://127.0.0.1:%1/loc/packages").arg(m_port));
    }

    // Runs the slot and counts the two signals it may emit.
    static void processManifest(CBaseLineObjectROprocessor &p, int *done, int *failed)
    {
        QObject::connect(&p, &CBaseLineObjectROprocessor::doneProcessingManifest, [done] { ++*done; });
        QObject::connect(&p, &CBaseLineObjectROprocessor::ProcessingManifestFailed,
                         [failed] { ++*failed; });
        p.processManifest();
    }

    QString m_site;
    QProcess m_server;
    // Stays 0 until the server has reported its port; SetUp fails on 0.
    int m_port = 0;
};

TEST_F(ManifestDownload, AllFilesLandInTheWorkingFolder)
{
    serve(g_remoteManifestFileList + g_remotePrereqFileList);
    auto p = make();
    int done = 0;
    int failed = 0;
    processManifest(*p, &done, &failed);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(failed, 0);
    // The optional file is served here too, so it has to arrive along with the required ones.
    for (const QString &name : g_remoteManifestFileList + g_remotePrereqFileList)
        EXPECT_EQ(fwrtest::readFile(m_work + QLatin1Char('/') + name), "<x>" + name.toUtf8() + "</x>")
            << name.toStdString();
    EXPECT_TRUE(logged("INFO", QStringLiteral("Downloaded prerequisite_meta.xml successfully")));
}

// Calls the download step directly, without the signals. The server answers the request for the
// absent file with an error, which is logged as information, does not change the result and leaves
// no empty file behind.
TEST_F(ManifestDownload, PrerequisiteFileIsOptional)
{
    serve(g_remoteManifestFileList);
    auto p = make();
    EXPECT_TRUE(p->downloadManifestFiles());
    EXPECT_TRUE(logged("INFO", QStringLiteral("Prerequisite_meta.xml not present in the remote location.")));
    EXPECT_FALSE(QFileInfo::exists(m_work + QStringLiteral("/prerequisite_meta.xml")));
}

// The list is worked through in order and stops at the first failure. meta-cn.xml comes before
// system.xml and stays in the folder, while primary.xml comes after it and is not fetched,
// although the server has it. The failure is reported once, through the failure signal alone.
TEST_F(ManifestDownload, MissingManifestFileFails)
{
    QStringList names = g_remoteManifestFileList;
    names.removeAll(QStringLiteral("system.xml"));
    serve(names);
    auto p = make();
    int done = 0;
    int failed = 0;
    processManifest(*p, &done, &failed);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(failed, 1);
    // The files after it are not tried.
    EXPECT_FALSE(QFileInfo::exists(m_work + QStringLiteral("/primary.xml")));
    EXPECT_TRUE(QFileInfo::exists(m_work + QStringLiteral("/meta-cn.xml")));
}

} // namespace
