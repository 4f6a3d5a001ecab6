/*
 * Checks small static helpers and start values of CGlobal in the test process itself, without
 * running the full set-up. Because statics and environment variables are shared by the whole
 * process, the results depend on nothing having touched them earlier. The temp base and
 * architecture tests save the variable they change and put it back, telling an unset one from an
 * empty one.
 */
#include <gtest/gtest.h>

#include "engine/global/global.h"
#include "support/testutil.h"

#include <QCoreApplication>

TEST(SettingsHelpers, SmallStaticOperations)
{
    EXPECT_EQ(CGlobal::boolToString(true), "true");
    EXPECT_EQ(CGlobal::boolToString(false), "false");

    EXPECT_TRUE(CGlobal::g_originalLogDirectory.isEmpty());
    // The getter fills the static on first use and returns a reference to it. The check for empty
    // above therefore holds once per process, before the first call.
    QString &dir = CGlobal::getOriginalLogDirectory();
    EXPECT_EQ(dir, "/var/log/fwr/");
    EXPECT_EQ(&dir, &CGlobal::g_originalLogDirectory);

    qputenv("ZEPHFWR_VERSION", "old");
    CGlobal::setVersionEnvironment();
    EXPECT_EQ(qgetenv("ZEPHFWR_VERSION"), "12.4.0");

    CGlobal::g_overridedb = true;
    CGlobal::g_xrefDataPresent = true;
    CGlobal::resetOverrideDb();
    CGlobal::resetXrefDataPresent();
    EXPECT_FALSE(CGlobal::g_overridedb);
    EXPECT_FALSE(CGlobal::g_xrefDataPresent);
}

TEST(SettingsHelpers, StaticValuesAtLoad)
{
    EXPECT_EQ(CGlobal::gp_logger, nullptr);
    EXPECT_EQ(CGlobal::gp_rrLogger, nullptr);
    EXPECT_EQ(CGlobal::gp_engineConfig, nullptr);
    EXPECT_EQ(CGlobal::g_port, "63001");
    EXPECT_EQ(CGlobal::g_sslPort, "63002");
    EXPECT_EQ(CGlobal::g_ftpPort, "disabled");
    // The heartbeat values start out in minutes; setAppSettings later turns the first two into
    // milliseconds.
    EXPECT_EQ(CGlobal::g_rn_hb_time_interval, 10);
    EXPECT_EQ(CGlobal::g_mn_hb_time_interval, 2);
    EXPECT_EQ(CGlobal::g_rn_hb_elapsed_time, 20);
    EXPECT_EQ(CGlobal::g_osLanguage, "en");
    EXPECT_EQ(CGlobal::g_appArch, "noarch");
    EXPECT_EQ(CGlobal::g_buildInfo, "Local");
    EXPECT_EQ(CGlobal::g_zephfwrVersion, "12.4.0.0");
    EXPECT_EQ(CGlobal::g_execCommandReturnCode, -1);
    EXPECT_EQ(CGlobal::g_VexaRestSymLinkReturnCode, -1);
    EXPECT_FALSE(CGlobal::g_sharedMemory.isAttached());
    EXPECT_TRUE(CGlobal::g_sharedMemory.key().isEmpty());
}

// A base set by setSystemTempBase goes before FWR_TEMP_BASE, which goes before "/var/tmp/". A null
// string takes the override back, and a missing final "/" is added.
TEST(SettingsHelpers, SystemTempBaseCanBeMoved)
{
    const QByteArray old = qgetenv("FWR_TEMP_BASE");
    qunsetenv("FWR_TEMP_BASE");
    EXPECT_EQ(CGlobal::systemTempBase(), "/var/tmp/");
    qputenv("FWR_TEMP_BASE", "/some/where");
    EXPECT_EQ(CGlobal::systemTempBase(), "/some/where/");
    CGlobal::setSystemTempBase("/else/where/");
    EXPECT_EQ(CGlobal::systemTempBase(), "/else/where/");
    CGlobal::setSystemTempBase(QString());
    EXPECT_EQ(CGlobal::systemTempBase(), "/some/where/");
    if (old.isNull())
        qunsetenv("FWR_TEMP_BASE");
    else
        qputenv("FWR_TEMP_BASE", old);
}

TEST(SettingsHelpers, X64BuildFromArchitectureOrExecutablePlace)
{
    fwrtest::ensureApp();
    const QByteArray old = qgetenv("FWR_ARCH");
    const bool exeSaysX64 = QCoreApplication::applicationDirPath().endsWith("x64", Qt::CaseInsensitive)
                            || QCoreApplication::applicationDirPath().endsWith("x64d", Qt::CaseInsensitive);
    // "x64" may stand anywhere in the value, in either case. "x86_64" does not contain it, so
    // there the executable's folder decides, as for an empty value.
    const QList<QPair<QByteArray, bool>> cases = {
        {"x64", true}, {"linux-X64-gnu", true}, {"x86_64", exeSaysX64}, {"", exeSaysX64}};
    for (const auto &k : cases) {
        qputenv("FWR_ARCH", k.first);
        EXPECT_EQ(CGlobal::isX64Build(), k.second) << k.first.constData();
    }
    if (old.isNull())
        qunsetenv("FWR_ARCH");
    else
        qputenv("FWR_ARCH", old);
}
