// Firewall rules against stand-in tools first on PATH: nothing here may reach
// the host's packet filter, so every test first proves that each tool name
// resolves into the stand-ins.
#include "engine/global/global.h"

#include "support/templogger.h"
#include "support/testutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Drives the firewall functions of CGlobal against scripts that take the place of iptables,
// ip6tables, service and ip. The fixture copies the scripts into the test's folder, puts that
// folder first on PATH and names a state folder in FAKE_STATE. A test seeds files there with
// state(), calls CGlobal, then compares the rule files, the recorded calls and the log with what
// it expects. Settings and ports are process-wide statics, so SetUp saves them and TearDown puts
// them back. The last test runs the fixture's tests again in a separate network namespace.
const QStringList kTools = {"iptables", "ip6tables", "service", "ip"};

// Neither rule carries the engine's comment mark, so both must survive a removal. The REJECT is
// what makes port 63002 count as blocked.
const QByteArray kForeignRules =
    "REJECT     tcp  --  0.0.0.0/0            0.0.0.0/0            tcp dpt:63002 reject-with tcp-reset\n"
    "ACCEPT     tcp  --  0.0.0.0/0            0.0.0.0/0            tcp dpt:8080\n";

class FirewallTest : public fwrtest::LoggedTest
{
protected:
    void SetUp() override
    {
        m_savedPath = qgetenv("PATH");
        m_state = tmpPath("state");
        const QString bin = tmpPath("fakebin");
        ASSERT_TRUE(QDir().mkpath(m_state));
        ASSERT_TRUE(QDir().mkpath(bin));
        for (const QString &tool : kTools) {
            const QString target = bin + "/" + tool;
            ASSERT_TRUE(QFile::copy(QString(FWR_TEST_DATA_DIR) + "/hostadmin/fakebin/" + tool, target));
            // A PATH search passes over a file without the execute bit and would go on to the
            // host's own tool.
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        // The old PATH stays behind the new folder, because sh, used just below, must still be
        // found.
        qputenv("PATH", (bin + ":").toLocal8Bit() + m_savedPath);
        qputenv("FAKE_STATE", m_state.toLocal8Bit());
        // Fails (never skips) unless every tool is the stand-in.
        for (const QString &tool : kTools) {
            // The shell searches PATH as it would for a real call. A fatal failure in SetUp keeps
            // the test body from running.
            const auto found = fwrtest::runProcess("sh", {"-c", "command -v " + tool});
            ASSERT_EQ(found.out.trimmed(), (bin + "/" + tool).toLocal8Bit())
                << tool.toStdString() << " does not resolve into the stand-ins";
        }
        // The order must be that of flags(), because TearDown writes the values back by index.
        m_saved = {CGlobal::g_openFirewall, CGlobal::g_setHttpRule, CGlobal::g_setHttpsRule,
                   CGlobal::g_setFtpRule,   CGlobal::g_ipv4tables,  CGlobal::g_ipv6tables,
                   CGlobal::boffline_mode};
        m_ports = QStringList{CGlobal::g_port, CGlobal::g_sslPort, CGlobal::g_ftpPort};
        for (bool *flag : flags())
            *flag = false;
        CGlobal::g_port = "63001";
        CGlobal::g_sslPort = "63002";
        // With FTP not a port number, the tests expect rules for 63001 and 63002 only.
        CGlobal::g_ftpPort = "Disabled";
    }
    void TearDown() override
    {
        qputenv("PATH", m_savedPath);
        qunsetenv("FAKE_STATE");
        const QList<bool *> all = flags();
        for (int i = 0; i < all.size(); ++i)
            *all[i] = m_saved.value(i);
        CGlobal::g_port = m_ports.value(0);
        CGlobal::g_sslPort = m_ports.value(1);
        CGlobal::g_ftpPort = m_ports.value(2);
    }
    static QList<bool *> flags()
    {
        return {&CGlobal::g_openFirewall, &CGlobal::g_setHttpRule, &CGlobal::g_setHttpsRule,
                &CGlobal::g_setFtpRule,   &CGlobal::g_ipv4tables,  &CGlobal::g_ipv6tables,
                &CGlobal::boffline_mode};
    }
    // ASSERT_TRUE leaves only this helper when the write fails; the calling test goes on.
    void state(const QString &name, const QByteArray &text)
    {
        ASSERT_TRUE(fwrtest::writeFile(m_state + "/" + name, text));
    }
    QByteArray rules(const QString &tool) const { return fwrtest::readFile(m_state + "/" + tool + ".rules"); }
    QStringList calls() const
    {
        return QString::fromUtf8(fwrtest::readFile(m_state + "/calls")).split('\n', Qt::SkipEmptyParts);
    }
    // Gives the host addresses in both families, so that setup looks at both rule lists. The IPv6
    // listing holds nothing but ::1, and that is enough for ip6tables to be handled.
    void bothFamilies(const QByteArray &ip4Rules, const QByteArray &ip6Rules)
    {
        state("ip4", "    inet 127.0.0.1/8 scope host lo\n    inet 192.0.2.7/24 scope global eth0\n");
        state("ip6", "    inet6 ::1/128 scope host\n");
        state("iptables.rules", ip4Rules);
        state("ip6tables.rules", ip6Rules);
    }

    QByteArray m_savedPath;
    QString m_state;
    QList<bool> m_saved;
    QStringList m_ports;
};

TEST_F(FirewallTest, BlockedPortIsOpenedAndOnlyTheEnginesRulesAreRemoved)
{
    // IPv6 already accepts 63001 through a foreign multiport rule.
    const QByteArray foreign6 =
        "ACCEPT     tcp      ::/0                 ::/0                 multiport dports 22,63001\n"
        + kForeignRules;
    bothFamilies(kForeignRules, foreign6);

    // Without the open-firewall setting the blocked 63002 is only reported.
    EXPECT_EQ(CGlobal::setupFirewallRules(), 5031);
    // Reporting alone must leave the rules byte for byte as they were.
    EXPECT_EQ(rules("iptables"), kForeignRules);
    EXPECT_TRUE(log().contains("Current firewall settings will prevent updates of nodes for ipv4."));

    CGlobal::g_openFirewall = true;
    EXPECT_EQ(CGlobal::setupFirewallRules(), 0);
    const QByteArray ours = "ACCEPT     tcp  --  0.0.0.0/0            0.0.0.0/0            tcp dpt:%1 /* fwr-engine */\n";
    // Each rule is inserted at the top, HTTP first, so 63002 ends up above 63001. Both stand
    // before the foreign REJECT, which matters because the first matching rule decides. The
    // template is copied each time since replace() changes its object in place.
    EXPECT_EQ(rules("iptables"), QByteArray(ours).replace("%1", "63002") + QByteArray(ours).replace("%1", "63001")
                                     + kForeignRules);
    // Only 63002 is added here: the multiport rule "22,63001" already lets 63001 through.
    EXPECT_EQ(rules("ip6tables"), QByteArray(ours).replace("%1", "63002") + foreign6);
    EXPECT_TRUE(CGlobal::g_setHttpRule);
    EXPECT_TRUE(CGlobal::g_setHttpsRule);

    EXPECT_TRUE(CGlobal::removeFirewallRules());
    // Exact equality also shows that the foreign rules kept their order.
    EXPECT_EQ(rules("iptables"), kForeignRules);
    EXPECT_EQ(rules("ip6tables"), foreign6);

    for (const QString &call : calls()) {
        EXPECT_FALSE(call.contains("save")) << call.toStdString();
        EXPECT_FALSE(call.contains("stop")) << call.toStdString(); // both were running
        EXPECT_FALSE(call.contains('\r')) << call.toStdString();
    }
}

TEST_F(FirewallTest, OnlyTheServiceFoundStoppedIsStoppedAgain)
{
    bothFamilies("", "");
    // A status of 3 marks the iptables service as stopped; ip6tables has no such file and counts
    // as running.
    state("iptables.status", "3");
    CGlobal::g_openFirewall = true;
    EXPECT_EQ(CGlobal::setupFirewallRules(), 0);
    EXPECT_TRUE(CGlobal::g_ipv4tables);
    EXPECT_FALSE(CGlobal::g_ipv6tables);
    state("iptables.status", "0"); // the inserted rules brought it up
    // The status now reads 0, so removal has to go by the flag g_ipv4tables that setup recorded,
    // not by the present state.
    EXPECT_TRUE(CGlobal::removeFirewallRules());
    const QStringList all = calls();
    EXPECT_TRUE(all.contains("service iptables stop"));
    EXPECT_FALSE(all.contains("service ip6tables stop"));
    EXPECT_TRUE(rules("iptables").isEmpty());
}

TEST_F(FirewallTest, FailedInsertionStopsAndBadPortsNeverReachACommand)
{
    bothFamilies("", "");
    CGlobal::g_openFirewall = true;
    // The file's presence is what makes the insertion for 63001 fail; it needs no content.
    state("fail-63001", "");
    EXPECT_EQ(CGlobal::setupFirewallRules(), 5031);
    EXPECT_TRUE(log().contains("Falied to set ipv4 rule for Http Port: 63001"));
    EXPECT_TRUE(rules("iptables").isEmpty()); // no HTTPS attempt after the failure
    EXPECT_FALSE(calls().join('\n').contains("63002"));

    QFile::remove(m_state + "/fail-63001");
    // Starts a new record, so that an insertion tried in the first half cannot match the "-I"
    // check below.
    QFile::remove(m_state + "/calls");
    // One port ends in a carriage return and the other holds a shell separator; neither is a plain
    // number, so no insert command may be run.
    CGlobal::g_port = "63001\r";
    CGlobal::g_sslPort = "1;touch x";
    EXPECT_FALSE(CGlobal::openFirewallPorts(CGlobal::g_port, CGlobal::g_sslPort, "disabled", true, true));
    EXPECT_FALSE(calls().join('\n').contains("-I")) << calls().join('\n').toStdString();
}

TEST_F(FirewallTest, EmptyListingAndHostWithoutAddresses)
{
    state("iptables.broken", "");
    // A listing that yields nothing is no failure for the caller: the result is true and the log
    // asks for the ports to be opened by hand.
    EXPECT_TRUE(CGlobal::openFirewallPorts("63001", "63002", "disabled", true, true));
    EXPECT_TRUE(log().contains("FWR could not execute iptables to open the firewall.Please manually open "
                               "the firewall to enable ports 63001 and 63002 for ipv4 traffic"));
    // Neither address file: both families are passed over.
    EXPECT_EQ(CGlobal::setupFirewallRules(), 0);
    EXPECT_TRUE(log().contains("IPv4 address are not exist in the node"));
    EXPECT_TRUE(log().contains("IPv6 address are not exist in the node"));
}

TEST_F(FirewallTest, MatcherTable)
{
    const QString accept = "ACCEPT     tcp  --  0.0.0.0/0  0.0.0.0/0  ";
    // A line has to hold both words, so the udp row fails although its port is 63001.
    const QStringList kw = {"tcp", "ACCEPT"};
    struct Row {
        QString line;
        QString port;
        bool found;
    };
    // Ports are compared as whole numbers: 80 does not match 8080, nor the reverse. Ranges include
    // what lies between their ends, so 63004 matches "22,63000:63005" while 63001 lies below
    // 63002:63010. A port that is empty or not numeric matches nothing.
    const Row rows[] = {
        {accept + "tcp dpt:63001", "63001", true},
        {"ACCEPT     udp  --  0.0.0.0/0  0.0.0.0/0  udp dpt:63001", "63001", false},
        {accept + "tcp dpts:63000:63010", "63002", true},
        {accept + "tcp dpts:63002:63010", "63001", false},
        {accept + "multiport dports 63001,63002", "63001", true},
        {accept + "multiport dports 63001,63002", "63002", true},
        {accept + "multiport dports 22,63000:63005", "63004", true},
        {accept + "tcp dpt:8080", "80", false},
        {accept + "tcp dpt:80", "8080", false},
        {accept + "tcp dpt:63001\r", "63001", true},
        {"REJECT     tcp  --  0.0.0.0/0  0.0.0.0/0  reject-with icmp-port-unreachable", "63001", false},
        {accept + "tcp dpt:63001", "6300a", false},
        {accept + "tcp dpt:63001", "", false},
    };
    for (const Row &row : rows) {
        // Has to start false for each row, or one match would carry over into the rows after it.
        bool found = false;
        CGlobal::matchFirewallRule(row.line, kw, row.port, found);
        EXPECT_EQ(found, row.found) << row.line.toStdString() << " / " << row.port.toStdString();
    }
    // The matcher never clears a flag.
    bool found = true;
    // This line names no port, so the true seen afterwards can only be the value passed in.
    CGlobal::matchFirewallRule(accept, kw, "63001", found);
    EXPECT_TRUE(found);
}

// Where a new network namespace can be had, the firewall tests run once more
// inside one, so that even a stray real tool would see no host rules.
TEST(FirewallNamespace, TestsPassInANewNetworkNamespace)
{
    // Stops a run that is already inside the namespace from starting another.
    if (qEnvironmentVariableIsSet("FWR_IN_NETNS"))
        return;
    if (fwrtest::runProcess("unshare", {"-rn", "true"}).exitCode != 0)
        GTEST_SKIP() << "no new network namespace here";
    // The link is resolved here, in this process; handed on as it is, /proc/self/exe would mean
    // unshare itself by the time it is opened.
    const auto run = fwrtest::runProcess("unshare", {"-rn", QFile::symLinkTarget("/proc/self/exe"),
                                                     "--gtest_filter=FirewallTest.*"},
                                         {"FWR_IN_NETNS=1"});
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
}

} // namespace
