/*
 * Pins the rules that work on names alone: which files are accepted as components, which RPM
 * packages are skipped, how a distribution is cut from a file name, how spaces are escaped and how
 * a short package name is formed. The first tests call static functions and need no fixture. The
 * short-name tests go through a util object made in SetUp, because they also count the warnings it
 * writes to the log.
 */
#include <gtest/gtest.h>

#include "support/utilfixture.h"

namespace {

using Util = CBaseLineObjectProcessorUtil;
using fwrtest::UtilTest;

TEST(ComponentFileAcceptance, FirstMatchingRuleDecides)
{
    // In this table exe, zip and fpexe names pass only with "cp" in front, in either case, while
    // driver.deb and firmware.FWPKG pass without it.
    const struct { const char *name; bool accepted; } cases[] = {
        {"CP012345.EXE", true},   {"cp012345.zip", true},     {"cp012345.fpexe", true},
        {"setup.exe", false},     {"update.zip", false},      {"tool.fpexe", false},
        {"driver-1.0.rpm", true}, {"package.RPM", false},     {"FTPtool-1.0.rpm", false},
        {"ftp-client.rpm", false}, {"driver.deb", true},      {"firmware.FWPKG", true},
        {"readme.txt", false},    {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Util::isValidComponentFile(c.name), c.accepted) << c.name;
}

TEST(ComponentFileAcceptance, OfflineModeRefusesOnlyTheExeAndZipPackages)
{
    // The mode is a global that outlives the test, so its value is kept and put back at the end.
    // The checks between are EXPECT, not ASSERT: a failing ASSERT would return before the value is
    // restored.
    const bool saved = CGlobal::boffline_mode;
    CGlobal::boffline_mode = true;
    EXPECT_FALSE(Util::isValidComponentFile("cp1.exe"));
    EXPECT_FALSE(Util::isValidComponentFile("cp1.zip"));
    EXPECT_TRUE(Util::isValidComponentFile("cp1.fpexe"));
    EXPECT_TRUE(Util::isValidComponentFile("a.rpm"));
    CGlobal::boffline_mode = saved;
}

TEST(ComponentFileAcceptance, SkippedRpmPackages)
{
    // Matching ignores case and may start inside the name, as in x-zeph-nx_nic-docs. The vendor
    // part alone is not enough: zeph-qlgc-driver is not skipped.
    const struct { const char *name; bool skipped; } cases[] = {
        {"Zeph-QLGC-Utils-1.2", true},
        {"zeph-qlgc-docs-3.0-1.noarch.rpm", true},
        {"ZEPH-NX_NIC-TOOLS", true},
        {"x-zeph-nx_nic-docs", true},
        {"qlgc-utils", false},
        {"zeph-qlgc-driver", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Util::isSkippedRpmPackage(c.name), c.skipped) << c.name;
}

TEST(ComponentFileNames, DistributionAndEscapedSpaces)
{
    // The expected text is the third dot section from the end, so the dot inside version 10.0 does
    // no harm. With fewer than three sections the result is empty.
    EXPECT_EQ(Util::getDistributionFromFileName("zeph-snmp-agents-10.0-1.rhel7.x86_64.rpm"), "rhel7");
    EXPECT_EQ(Util::getDistributionFromFileName("a.b.c"), "a");
    EXPECT_EQ(Util::getDistributionFromFileName("zeph-snmp-agents.rpm"), "");

    QString plain = "/var/tmp/fwr/pkg.rpm";
    Util::escapeSpaces(plain);
    EXPECT_EQ(plain, "/var/tmp/fwr/pkg.rpm");
    // Each space gets its own backslash, so two in a row become two escaped spaces.
    QString spaced = "/a b/c  d.rpm";
    Util::escapeSpaces(spaced);
    EXPECT_EQ(spaced, "/a\\ b/c\\ \\ d.rpm");
}

class ShortPackageName : public UtilTest
{
protected:
    // The short name given to a component, or "<none>" when the call said no.
    QString shortName(const QString &fileName, const QString &packageName = QString())
    {
        auto c = component(fileName);
        c->setString("package_name", packageName);
        // The preset value shows that a refused call leaves the column alone.
        c->setString("short_package_name", "unchanged");
        if (!m_util->populateShortPackageName(c.get())) {
            bool ok = false;
            EXPECT_EQ(c->getString("short_package_name", &ok), "unchanged");
            return "<none>";
        }
        bool ok = false;
        return c->getString("short_package_name", &ok);
    }
    // Counts over the whole log of the running test, so the numbers add up from call to call.
    int warnings() const { return utilLog().count("Could not get distribution for the component"); }

    void SetUp() override
    {
        // The inherited set-up goes first, since params() comes from that fixture.
        UtilTest::SetUp();
        m_util = std::make_unique<CBaseLineObjectProcessorUtil>(params());
    }

    std::unique_ptr<CBaseLineObjectProcessorUtil> m_util;   // logs to the test's folder
};

TEST_F(ShortPackageName, WindowsPackages)
{
    // Windows names come from the package name. "x64" or "64 bit" in any case gives x64 and its
    // absence x86; extra blanks and tabs do not hinder a match.
    const struct { const char *packageName; const char *expected; } cases[] = {
        {"Dashvale Driver for Windows x64", "zephdvh-windows-x64"},
        {"  Ocuvex   Management WBEM Providers\tfor Windows Server 64 bit ",
         "zephocuvexmgmtwbemprovider-windows-x64"},
        {"Integrated Tendril for Windows", "zephtdl-windows-x86"},
        {"Ocuvex Management Agents (WBEM) 64 Bit", "zephocuvexmgmtagent-windows-x64"},
        {"QLogic Zonara enablement kit", "zephqlogic-zonara-windows-x86"},
        {"emulex zonara enablement kit X64", "zephemulex-zonara-windows-x64"},
        {"Some other driver 64 Bit", "<none>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shortName("cp000001.EXE", c.packageName), c.expected) << c.packageName;
    // A Windows package without a match is not reported.
    EXPECT_EQ(warnings(), 0);
}

TEST_F(ShortPackageName, LinuxPackages)
{
    // Linux names come from the file name; the package name is empty here. Without a distribution
    // section the result says "linux", as for zeph-TDL, and some packages carry no architecture at
    // all.
    const struct { const char *fileName; const char *expected; } cases[] = {
        {"zeph-snmp-agents-10.0-1.rhel7.x86_64.rpm", "zephsnmpagent-rhel7-x64"},
        {"zeph-snmp-agents-10.0-1.sles15.i586.rpm", "zephsnmpagent-sles15-x86"},
        {"zeph-TDL-1.0-1.x86_64.rpm", "zephtdl-linux-x64"},
        {"zephdvh-2.0-1.i386.RPM", "zephdvh-linux-x86"},
        {"zephmouse-1.0-1.x86_64.rpm", "zephmouse-linux"},
        {"krv-qlogic-zonara-enablement-kit-1.0.x86_64.rpm", "zephqlogic-zonara-linux"},
        {"krv-emulex-zonara-enablement-kit-1.0.noarch.rpm", "zephemulex-zonara-linux"},
        {"krv-nfc-host-agent-sles-1.0.x86_64.rpm", "krvnfc-hostagent-sles"},
        {"krv-nfc-host-agent-RHEL-1.0.x86_64.rpm", "krvnfc-hostagent-rhel"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shortName(c.fileName), c.expected) << c.fileName;
    // Checked before the failing names below, so that their two warnings are counted from zero.
    EXPECT_EQ(warnings(), 0);

    // No distribution section, and no row at all: one WARN line each.
    EXPECT_EQ(shortName("zeph-snmp-agents.rpm"), "<none>");
    EXPECT_EQ(shortName("kernel-module-1.0-1.x86_64.rpm"), "<none>");
    EXPECT_EQ(warnings(), 2);
    EXPECT_TRUE(utilLog().contains("[WARN]"));
    EXPECT_TRUE(utilLog().contains("Could not get distribution for the component zeph-snmp-agents.rpm"));
}

TEST_F(ShortPackageName, OtherFilesGetNone)
{
    // The file kind decides first: a zip gets no short name even when its package name has words
    // from the Windows table, and no warning is written either.
    EXPECT_EQ(shortName("cp1.zip", "Dashvale x64"), "<none>");
    EXPECT_EQ(shortName("zephdvh.deb"), "<none>");
    EXPECT_EQ(warnings(), 0);
}

} // namespace
