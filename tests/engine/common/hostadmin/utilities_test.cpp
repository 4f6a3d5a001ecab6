// Required utilities and the environment check. PATH is saved and restored
// around every test; the list of utilities is replaced for the test.
#include "engine/global/global.h"

#include "support/templogger.h"
#include "support/testutil.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// In the order in which missing entries are expected at the end of PATH. The tests compare the
// whole string, so the order counts.
const QString kSystemDirs = "/usr/local/sbin:/usr/local/bin:/sbin:/usr/sbin";

// Saves the CGlobal settings and PATH, which belong to the whole process, so that changes made by
// one test do not reach the next.
class UtilitiesTest : public fwrtest::LoggedTest
{
protected:
    void SetUp() override
    {
        m_path = qgetenv("PATH");
        m_utilities = CGlobal::g_requiredUtilities;
        m_bin = CGlobal::g_engineBinDir;
        m_offline = CGlobal::boffline_mode;
        m_tarsel = CGlobal::g_tarselMode;
    }
    void TearDown() override
    {
        qputenv("PATH", m_path);
        CGlobal::g_requiredUtilities = m_utilities;
        CGlobal::g_engineBinDir = m_bin;
        CGlobal::boffline_mode = m_offline;
        CGlobal::g_tarselMode = m_tarsel;
    }

    QByteArray m_path;
    QStringList m_utilities;
    QDir m_bin;
    bool m_offline = false, m_tarsel = false;
};

TEST_F(UtilitiesTest, SystemDirectoriesAreAddedToThePath)
{
    // With no utility required, the check cannot fail and only its work on PATH is seen.
    CGlobal::g_requiredUtilities.clear();
    // Missing directories are appended as /bin, /usr/bin and then kSystemDirs; those present stay
    // where they are. Entries compare as text: "/usr/bin/" does not count as "/usr/bin", so the
    // last case gains it although /bin is left out. An empty PATH gets no leading colon.
    const struct {
        QByteArray before;
        QByteArray after;
    } cases[] = {
        {"/usr/bin:/bin", "/usr/bin:/bin:" + kSystemDirs.toLatin1()},
        {"", "/bin:/usr/bin:" + kSystemDirs.toLatin1()},
        {"/usr/sbin:/sbin:/usr/local/bin:/usr/local/sbin:/usr/bin:/bin",
         "/usr/sbin:/sbin:/usr/local/bin:/usr/local/sbin:/usr/bin:/bin"},
        {"/usr/bin/:/bin:/opt/x", "/usr/bin/:/bin:/opt/x:/usr/bin:" + kSystemDirs.toLatin1()},
    };
    for (const auto &c : cases) {
        qputenv("PATH", c.before);
        QString message = "kept";
        EXPECT_TRUE(CGlobal::checkRequiredUtilities(message));
        EXPECT_EQ(qgetenv("PATH"), c.after) << c.before.constData();
        EXPECT_EQ(message, "kept");
    }
    EXPECT_FALSE(log().contains("WARNING"));
}

TEST_F(UtilitiesTest, MissingUtilitiesAreNamedTogether)
{
    // sh and cat are found, so the message names just the other two, in list order.
    CGlobal::g_requiredUtilities = QStringList{"sh", "fwr-no-sed", "cat", "fwr-no-mount"};
    QString message;
    EXPECT_FALSE(CGlobal::checkRequiredUtilities(message));
    const QString expected =
        "Error: Required utility(s) 'fwr-no-sed, fwr-no-mount' was not found in the available path.";
    EXPECT_EQ(message, expected);
    EXPECT_TRUE(log().contains(expected));

    // Service-hosted: no utility is looked for, the path is still completed.
    qputenv("PATH", "/usr/bin");
    // The list still holds the two missing names, so success here comes from the mode alone.
    CGlobal::g_tarselMode = true;
    message = "kept";
    EXPECT_TRUE(CGlobal::checkRequiredUtilities(message));
    EXPECT_EQ(message, "kept");
    EXPECT_EQ(qgetenv("PATH"), "/usr/bin:/bin:" + kSystemDirs.toLatin1());
}

// The missing tool stays required throughout, so the message tells which check answered: the REST
// folder comes first, the utilities second.
TEST_F(UtilitiesTest, EnvironmentCheck)
{
    CGlobal::g_requiredUtilities = QStringList{"fwr-no-such-tool"};
    // An installation folder with X64 in its name needs the REST tool folder.
    ASSERT_TRUE(QDir().mkpath(tmpPath("opt/X64")));
    // The capital X shows that the folder name is matched without regard to case.
    CGlobal::g_engineBinDir = QDir(tmpPath("opt/X64"));
    QString message;
    EXPECT_FALSE(CGlobal::checkEnvironment(message));
    EXPECT_TRUE(message.startsWith("rest folder was not found in the path - ")) << message.toStdString();

    // Without "x64" the folder is not looked at; offline skips the utilities.
    ASSERT_TRUE(QDir().mkpath(tmpPath("opt/plain")));
    CGlobal::g_engineBinDir = QDir(tmpPath("opt/plain"));
    EXPECT_FALSE(CGlobal::checkEnvironment(message));
    EXPECT_TRUE(message.contains("'fwr-no-such-tool'"));
    CGlobal::boffline_mode = true;
    message = "kept";
    EXPECT_TRUE(CGlobal::checkEnvironment(message));
    EXPECT_EQ(message, "kept");
}

} // namespace
