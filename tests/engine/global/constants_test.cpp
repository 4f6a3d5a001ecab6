#include <gtest/gtest.h>

#include <QRegularExpression>

#include <iterator>

// The common header first: the engine-wide header must still add the delimiter.
#include "engine/global/constants.h"
#include "engine/global/engine_constants.h"
#include "engine/global/global.h"

TEST(Constants, TableNames)
{
    ASSERT_EQ(BASELINE_TABLE_NAMES.size(), 55);
    EXPECT_EQ(BASELINE_TABLE_NAMES.first(), "CRPMPrereq");
    EXPECT_EQ(BASELINE_TABLE_NAMES.last(), "CRebootDetails_polymorphic");
    EXPECT_EQ(BASELINE_TABLE_NAMES.at(4), "Cos");
    EXPECT_EQ(BASELINE_TABLE_NAMES.at(5), "COs_polymorphic");
    EXPECT_EQ(BASELINE_TABLE_NAMES.at(28), "sqlite_sequence");
    QStringList unique = BASELINE_TABLE_NAMES;
    EXPECT_EQ(unique.removeDuplicates(), 0);
}

TEST(Constants, InstallationReportFormat)
{
    const QString entry = INSTALLATION_REPORT_FORMAT.arg("a", "b", "c", "d", "", "e");
    EXPECT_EQ(entry, "  Component Filename: a\n"
                     "  Component Name: b\n"
                     "  Original Version: c\n"
                     "  New Version: d\n"
                     "  Deployment Result: e\n"
                     "\n");
    EXPECT_EQ(INSTALLATION_REPORT_FORMAT.arg("a", "b", "c", "d", "Failed ", "e").section('\n', 4, 4),
              "  Failed Deployment Result: e");
}

TEST(Constants, SpotChecks)
{
    EXPECT_EQ(RAID_DRIVER_PACKAGE_NAMES,
              QStringList({"megasas2.sys", "megaraid_sas", "kmod-megaraid_sas",
                           "lsi-megaraid_sas-kmp-default", "lsi-megaraid_sas-kmp-xen", "lsi-mr3"}));
    EXPECT_EQ(BMC_PASSWORD_OPTION, "--bmcpw");
    EXPECT_EQ(ENGINE_DELIMITER, "ZEPHFWRDELIMITER");
    const QStringList keyMarkers = {SSH1_PRIVATE_KEY_MARKER, RSA_PRIVATE_KEY_MARKER,
                                    DSA_PRIVATE_KEY_MARKER,  OPENSSH_PRIVATE_KEY_MARKER,
                                    PEM_PROC_TYPE_FIELD,     PEM_DEK_INFO_FIELD};
    EXPECT_EQ(keyMarkers, QStringList({"SSH PRIVATE KEY FILE FORMAT 1.1", "-----BEGIN RSA PRIVATE KEY-----",
                                       "-----BEGIN DSA PRIVATE KEY-----",
                                       "-----BEGIN OPENSSH PRIVATE KEY-----", "Proc-Type:", "DEK-Info:"}));
    EXPECT_EQ(REST_FMT_LOGIN_HOST_APP.arg("t", "-u", "x", "h", "n", "i", "s"),
              "t -v --nologo -u x login h --hostappname n --hostappid i --salt s");
    EXPECT_EQ(REST_OPT_RESPONSE, " --response");
    EXPECT_EQ(PATH_REDFISH_PROCESSOR, "/redfish/v1/systems/1/processors/1/");

    // One backslash before each escaped character.
    EXPECT_EQ(RE_THREE_PART_VERSION, QString::fromLatin1("[0-9]+\\.[0-9][0-9]+\\.[0-9][0-9]"));
    EXPECT_EQ(RE_HIGH_SECURITY_MODE, QString::fromLatin1("(High security mode )\\[([0-9]{1})\\]\\b*"));
    const auto m = QRegularExpression(RE_VEXA_GENERATION_VERSION).match("Vexa 5 v2.44 ok");
    ASSERT_TRUE(m.hasMatch());
    EXPECT_EQ(m.captured(1), "Vexa 5");
    EXPECT_EQ(m.captured(2), "2.44");

    EXPECT_EQ(std::size(SPECIAL_VERSION_COMPONENTS), 13u);
    EXPECT_EQ(SPECIAL_VERSION_COMPONENTS[0], "zephdiags");
    EXPECT_EQ(SPECIAL_VERSION_COMPONENTS[12], "ZEPHTapeDriverVersion.dll");
    EXPECT_TRUE(EMPTY_STRING.isEmpty() && EMPTY_STRING_2.isEmpty() && EMPTY_STRING_3.isEmpty());
    EXPECT_EQ(RPM_INSTALL_OPTIONS, "-Uvh --noscripts --nodeps --replacefiles --replacepkgs --oldpackage");

    EXPECT_TRUE(CGlobal::g_serverSupportKeyToVEXADirMap.isEmpty());
    EXPECT_EQ(CGlobal::buildServerSupportKeyToVEXADirMap(), CGlobal::g_serverSupportKeyToVEXADirMap);
}
