// Host firewall rules: finding out whether the packet filter accepts the
// engine's ports, opening them on request and removing the engine's own rules
// again. Every tool runs with an argument list (no shell); every rule the
// engine inserts carries a comment naming it, and only such rules are ever
// deleted. Rules are never made permanent.
#include "engine/global/global.h"

#include "engine/logger/logger.h"

#include <QRegularExpression>

// Used in three places that must agree: the insert, the delete, and the marker that
// removeFirewallRules looks for in the listing. If the text changes, rules already inserted under
// the old one are neither recognised nor deleted. Keep it to Latin-1, as it is decoded that way.
const char *const CGlobal::kFirewallRuleComment = "fwr-engine";

namespace {

// Applies to each tool run separately. One checkFirewallTool call starts two tools, so the waits
// for stalled tools add up.
const int kFirewallTimeoutMs = 100000;

QString familyWord(bool ipv4) { return ipv4 ? QStringLiteral("ipv4") : QStringLiteral("ipv6"); }
QString toolName(bool ipv4) { return ipv4 ? QStringLiteral("iptables") : QStringLiteral("ip6tables"); }

// Only the word "disabled", in any case, turns FTP off. Other text, even an empty string, counts
// as in use; whether it is a usable number is left to isPortNumber.
bool ftpInUse(const QString &ftpPort)
{
    return ftpPort.compare(QLatin1String("disabled"), Qt::CaseInsensitive) != 0;
}

// A port is put on a command line only as one or more decimal digits.
bool isPortNumber(const QString &port)
{
    // At most five digits, so toUInt cannot overflow. The pattern alone would let 70000 through,
    // hence the range test after it; 0 passes both.
    static const QRegularExpression re(QStringLiteral("^[0-9]{1,5}$"));
    return re.match(port).hasMatch() && port.toUInt() <= 65535;
}

// finished says only that the program ran to its end, not that it succeeded: a tool that exits
// with 1 has finished set. Test it before reading exitStatus, which starts at -1.
struct SToolRun {
    bool finished = false;
    int exitStatus = -1;
    QByteArray output;
};

// Runs a tool found on PATH with its arguments.
SToolRun runTool(const QString &program, const QStringList &arguments)
{
    SToolRun run;
    QByteArray err;
    // The joined line serves the log messages only. The tool itself gets the list, so blanks or
    // shell characters inside an argument are not interpreted.
    const QString line = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
    FWR_LOG(CGlobal::g_gLogFilepath, 3, QStringLiteral("exec command: %1").arg(line));
    const int result = CGlobal::ExecuteCommandWithStatus(program, arguments, kFirewallTimeoutMs,
                                                         run.output, err, run.exitStatus);
    run.finished = (result == CGlobal::eProgramFinished);
    if (result == CGlobal::eProgramTimedOut)
        FWR_LOG(CGlobal::g_gLogFilepath, 2,
                QStringLiteral("Timeout occured while executing command %1.").arg(line));
    return run;
}

// Success needs both a run that ended and exit status 0; a timeout and an error status look the
// same to the caller.
bool runToolOk(const QString &program, const QStringList &arguments)
{
    const SToolRun run = runTool(program, arguments);
    return run.finished && run.exitStatus == 0;
}

// "service <tool> status", with a warning when it did not finish.
SToolRun serviceStatus(const QString &tool)
{
    // The exit status is passed on unjudged, because the callers ask different things of it:
    // checkFirewallTool looks for 3, removeFirewallRules for 0.
    const QStringList arguments = QStringList() << tool << QStringLiteral("status");
    const SToolRun status = runTool(QStringLiteral("service"), arguments);
    if (!status.finished)
        FWR_LOG(CGlobal::g_gLogFilepath, 1,
                QStringLiteral("Failed to exec command: service %1").arg(arguments.join(QLatin1Char(' '))));
    return status;
}

// The numeric listing of the INPUT chain, trimmed; empty, with a warning,
// when the tool did not finish.
QByteArray listInputChain(const QString &tool)
{
    // The -n option matters to matchFirewallRule: its patterns expect digits such as "dpt:443",
    // while a listing without it may print a service name instead.
    const QStringList arguments = QStringList() << QStringLiteral("-n") << QStringLiteral("-L")
                                                << QStringLiteral("INPUT");
    const SToolRun listing = runTool(tool, arguments);
    if (!listing.finished) {
        FWR_LOG(CGlobal::g_gLogFilepath, 1, QStringLiteral("exec failed %1 %2")
                                                .arg(tool, arguments.join(QLatin1Char(' '))));
        return QByteArray();
    }
    // The exit status is not part of the result. An empty array therefore stands both for a run
    // that did not finish and for one that printed nothing, and callers treat the two alike.
    return listing.output.trimmed();
}

// Lines of a listing, decoded up to the first NUL, without carriage returns.
QStringList listingLines(const QByteArray &output)
{
    const int nul = output.indexOf('\0');
    QString text = QString::fromUtf8(nul < 0 ? output : output.left(nul));
    text.remove(QLatin1Char('\r'));
    return text.split(QLatin1Char('\n'));
}

// Insert and delete share this one specification because iptables deletes by specification only
// when every part matches the inserted rule. With "-I" and no position, the rule goes to the head
// of the chain, ahead of an existing REJECT or DROP.
QStringList ruleArguments(const QString &action, const QString &port)
{
    return QStringList() << action << QStringLiteral("INPUT") << QStringLiteral("-p")
                         << QStringLiteral("tcp") << QStringLiteral("--dport") << port
                         << QStringLiteral("-m") << QStringLiteral("comment")
                         << QStringLiteral("--comment")
                         << QString::fromLatin1(CGlobal::kFirewallRuleComment)
                         << QStringLiteral("-j") << QStringLiteral("ACCEPT");
}

// True when the number lies in "N" or "A:B".
bool portInItem(const QString &item, quint32 port)
{
    const QStringList bounds = item.split(QLatin1Char(':'));
    // ok2 starts as true because a single number has no second bound to convert. "8000:8010" holds
    // 8005; "80:" fails since its second bound is empty, and "1:2:3" fails for having three parts.
    bool ok1 = false, ok2 = true;
    const quint32 low = bounds.value(0).toUInt(&ok1);
    const quint32 high = bounds.size() > 1 ? bounds.value(1).toUInt(&ok2) : low;
    if (!ok1 || !ok2 || bounds.size() > 2)
        return false;
    return low <= port && port <= high;
}

} // namespace

// Only ever sets found to true and never clears it, so callers start it as false and may pass the
// same flag for line after line. An unusable port leaves it untouched.
void CGlobal::matchFirewallRule(const QString &line, const QStringList &keywords,
                                const QString &port, bool &found)
{
    if (!isPortNumber(port))
        return;
    const quint32 number = port.toUInt();
    // Destination port clauses as the numeric listing prints them: "dpt:N",
    // "dpts:A:B" and the multiport list "dports N,A:B,...". Ports are
    // compared as numbers, every item of a list counts.
    static const QRegularExpression single(QStringLiteral("(?:^|\\s)dpts?:([0-9:]+)(?=\\s|$)"));
    // Neither pattern accepts a source port ("spt:80") or a negated one ("dpt:!80"). The blank
    // after a clause is only looked at, not consumed, so it can also introduce the next clause.
    static const QRegularExpression multi(QStringLiteral("(?:^|\\s)dports\\s+([0-9:,]+)(?=\\s|$)"));
    bool portMatches = false;
    // Comparing numbers instead of text keeps port 44 from matching "dpt:443", and lets 8005 match
    // "dpts:8000:8010".
    QRegularExpressionMatchIterator it = single.globalMatch(line);
    while (!portMatches && it.hasNext())
        portMatches = portInItem(it.next().captured(1), number);
    it = multi.globalMatch(line);
    while (!portMatches && it.hasNext()) {
        for (const QString &item : it.next().captured(1).split(QLatin1Char(','))) {
            if (portInItem(item, number)) {
                portMatches = true;
                break;
            }
        }
    }
    if (!portMatches)
        return;
    const QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")),
                                         Qt::SkipEmptyParts);
    for (const QString &keyword : keywords) {
        if (!words.contains(keyword))
            return;
    }
    found = true;
}

namespace {

// Looks for a line whose first word is exactly the given one, so "inet" does not match an "inet6"
// line. The loopback address counts like any other. A run that did not finish is reported as no
// address.
bool hasAddress(const QStringList &arguments, const QString &word, bool needsDot)
{
    const SToolRun run = runTool(QStringLiteral("ip"), arguments);
    if (!run.finished) {
        FWR_LOG(CGlobal::g_gLogFilepath, 3, QStringLiteral("Warning: cannot find ip command."));
        return false;
    }
    for (const QString &line : listingLines(run.output)) {
        const QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")),
                                             Qt::SkipEmptyParts);
        // value() yields an empty string for a missing word, so blank lines and lines of one word
        // need no size check. Empty parts were skipped above, which makes the indented "inet" the
        // first word.
        if (words.value(0) == word && (!needsDot || words.value(1).contains(QLatin1Char('.'))))
            return true;
    }
    return false;
}

} // namespace

bool CGlobal::hasIPv4Address()
{
    return hasAddress(QStringList() << QStringLiteral("addr"), QStringLiteral("inet"), true);
}

bool CGlobal::hasIPv6Address()
{
    return hasAddress(QStringList() << QStringLiteral("-6") << QStringLiteral("addr"),
                      QStringLiteral("inet6"), false);
}

// The result depends on whether the rules can be listed, not on the service state. The state is
// only noted in g_ipv4tables or g_ipv6tables, which later let removeFirewallRules stop the service
// again.
bool CGlobal::checkFirewallTool(bool ipv4)
{
    const QString tool = toolName(ipv4);
    const SToolRun status = serviceStatus(tool);
    // Status 3 is the conventional answer of a service that is not running.
    if (status.finished && status.exitStatus == 3) {
        (ipv4 ? g_ipv4tables : g_ipv6tables) = true;
    } else if (status.finished) {
        FWR_LOG(g_gLogFilepath, 0, QStringLiteral("Firewall is running."));
    }
    if (!runToolOk(tool, QStringList() << QStringLiteral("-n") << QStringLiteral("-L"))) {
        FWR_LOG(g_gLogFilepath, 0,
                QStringLiteral("Warning: open_firewall parameter was specified, but %1 command was "
                               "not found.  Unable to open firewall for the specified ports")
                    .arg(tool));
        return false;
    }
    return true;
}

// Returns false when a rule could not be inserted or, without openFirewall, when a port is found
// blocked; setupFirewallRules turns that into its error code. checkFirewallTool is expected to
// have succeeded for the same family first.
bool CGlobal::openFirewallPorts(const QString &httpPort, const QString &httpsPort,
                                const QString &ftpPort, bool openFirewall, bool ipv4)
{
    const QString tool = toolName(ipv4);
    const QString family = familyWord(ipv4);
    const bool ftp = ftpInUse(ftpPort);
    const QByteArray output = listInputChain(tool);
    // Without a listing nothing can be said about the ports, so this is not reported as a block:
    // the user is told to open them by hand and the set-up goes on.
    if (output.isEmpty()) {
        FWR_LOG(g_gLogFilepath, 2,
                QStringLiteral("FWR could not execute iptables to open the firewall.Please manually "
                               "open the firewall to enable ports %1 and %2 for %3 traffic")
                    .arg(g_port, g_sslPort, family));
        return true;
    }

    const QStringList accept = {QStringLiteral("tcp"), QStringLiteral("ACCEPT")};
    const QStringList reject = {QStringLiteral("tcp"), QStringLiteral("REJECT")};
    const QStringList drop = {QStringLiteral("tcp"), QStringLiteral("DROP")};
    bool foundHttpRule = false, foundHttpsRule = false, foundFtpRule = false;
    bool foundHttpRejectRule = false, foundHttpsRejectRule = false, foundFtpRejectRule = false;
    // REJECT and DROP feed one flag, since either keeps traffic out. Two calls are needed because
    // matchFirewallRule demands all of its keywords on the same line.
    auto matchReject = [&](const QString &line, const QString &port, bool &flag) {
        if (flag)
            return;
        matchFirewallRule(line, reject, port, flag);
        if (!flag)
            matchFirewallRule(line, drop, port, flag);
    };
    for (const QString &line : listingLines(output)) {
        if (foundHttpRule && foundHttpsRule)
            break;
        if (!foundHttpRule)
            matchFirewallRule(line, accept, httpPort, foundHttpRule);
        if (!foundHttpsRule)
            matchFirewallRule(line, accept, httpsPort, foundHttpsRule);
        if (!foundFtpRule && ftp)
            matchFirewallRule(line, accept, ftpPort, foundFtpRule);
        matchReject(line, httpPort, foundHttpRejectRule);
        matchReject(line, httpsPort, foundHttpsRejectRule);
        if (ftp)
            matchReject(line, ftpPort, foundFtpRejectRule);
    }
    const QList<QPair<const char *, bool>> flags = {
        {"foundHttpRule", foundHttpRule},           {"foundHttpsRule", foundHttpsRule},
        {"foundFtpRule", foundFtpRule},             {"foundHttpRejectRule", foundHttpRejectRule},
        {"foundHttpsRejectRule", foundHttpsRejectRule}, {"foundFtpRejectRule", foundFtpRejectRule}};
    for (const auto &flag : flags)
        FWR_LOG(g_gLogFilepath, 3, QStringLiteral("%1: %2=%3")
                                       .arg(tool, QLatin1String(flag.first),
                                            flag.second ? QStringLiteral("true") : QStringLiteral("false")));

    if (openFirewall) {
        // The members are references, so writing setFlag in the loop changes the global g_set flag
        // itself, which removeFirewallRules consults later.
        struct SInsert {
            bool needed;
            const QString &port;
            bool &setFlag;
            const char *name;
        };
        const SInsert inserts[] = {{!foundHttpRule, httpPort, g_setHttpRule, "Http"},
                                   {!foundHttpsRule, httpsPort, g_setHttpsRule, "Https"},
                                   {!foundFtpRule && ftp, ftpPort, g_setFtpRule, "Ftp"}};
        for (const SInsert &insert : inserts) {
            if (!insert.needed)
                continue;
            // The port test comes first and short-circuits, so text that is not a port number
            // never reaches the command line; it is handled as a failed insert.
            insert.setFlag = isPortNumber(insert.port)
                             && runToolOk(tool, ruleArguments(QStringLiteral("-I"), insert.port));
            if (!insert.setFlag) {
                // The remaining ports are not tried after a failure. Rules inserted before it stay
                // in the chain with their flags set: if Https fails, the Http rule is still there.
                FWR_LOG(g_gLogFilepath, 1, QStringLiteral("Falied to set %1 rule for %2 Port: %3")
                                               .arg(family, QLatin1String(insert.name), insert.port));
                return false;
            }
        }
        if (g_setHttpRule || g_setHttpsRule || g_setFtpRule)
            FWR_LOG(g_gLogFilepath, 1,
                    QStringLiteral("FWR is opening the ports if ports 63001 or/and 63002 are in use "
                                   "by another application, or blocked by firewall settings."));
        // The rules stay for this run only: nothing is saved.
        return true;
    }

    // A port is blocked only if a reject rule was found and no accept rule. A port that no rule
    // mentions is not blocked, and an FTP port counts only while FTP is in use.
    const bool blocked = (foundHttpRejectRule && !foundHttpRule)
                         || (foundHttpsRejectRule && !foundHttpsRule)
                         || (foundFtpRejectRule && !foundFtpRule && ftp);
    if (blocked) {
        FWR_LOG(g_gLogFilepath, 1,
                QStringLiteral("Warning: Current firewall settings will prevent updates of nodes "
                               "for %1.Restart FWR with the --open_firewall option to have FWR "
                               "enable ports in the firewall.")
                    .arg(family));
        return false;
    }
    return true;
}

// Returns 0 or HC_REMOTE_HOST_FIREWALL_BLOCKED. IPv4 goes first, and a block there returns before
// IPv6 is looked at. A missing address family or an unusable firewall tool is no error.
int CGlobal::setupFirewallRules()
{
    if (hasIPv4Address()) {
        // The order of the tests matters: in offline mode neither the service nor the iptables
        // command is started, and ports are examined only once the tool is known to work.
        if (!boffline_mode && checkFirewallTool(true)
            && !openFirewallPorts(g_port, g_sslPort, g_ftpPort, g_openFirewall, true))
            return CHCode::HC_REMOTE_HOST_FIREWALL_BLOCKED;
    } else {
        FWR_LOG(g_gLogFilepath, 0, QStringLiteral("IPv4 address are not exist in the node"));
    }
    if (hasIPv6Address()) {
        if (!boffline_mode && checkFirewallTool(false))
            return openFirewallPorts(g_port, g_sslPort, g_ftpPort, g_openFirewall, false)
                       ? 0
                       : CHCode::HC_REMOTE_HOST_FIREWALL_BLOCKED;
    } else {
        FWR_LOG(g_gLogFilepath, 0, QStringLiteral("IPv6 address are not exist in the node"));
    }
    return 0;
}

// Failures are only logged and the result is true on every path, so callers cannot tell from it
// whether rules remain. Trouble with one family does not keep the other from being handled.
bool CGlobal::removeFirewallRules()
{
    QList<bool> families;
    if (hasIPv6Address())
        families << false;
    if (hasIPv4Address())
        families << true;
    const bool ftp = ftpInUse(g_ftpPort);
    const QString marker = QStringLiteral("/* %1 */").arg(QLatin1String(kFirewallRuleComment));
    for (const bool ipv4 : families) {
        const QString tool = toolName(ipv4);
        const SToolRun status = serviceStatus(tool);
        if (!status.finished)
            continue;
        if (status.exitStatus != 0) {
            FWR_LOG(g_gLogFilepath, 0, QStringLiteral("Firewall is not running."));
            continue;
        }
        const QByteArray output = listInputChain(tool);
        if (!output.isEmpty()) {
            // Only the engine's own rules (those with its comment) count here.
            const QStringList accept = {QStringLiteral("tcp"), QStringLiteral("ACCEPT")};
            // Declared inside the loop so that each family starts afresh. The g_set flags are
            // shared by both families, so these are what ties a delete to a rule really seen in
            // this family's chain.
            bool foundHttpRule = false, foundHttpsRule = false, foundFtpRule = false;
            for (const QString &line : listingLines(output)) {
                if (foundHttpRule && foundHttpsRule)
                    break;
                if (!line.contains(marker))
                    continue;
                if (!foundHttpRule)
                    matchFirewallRule(line, accept, g_port, foundHttpRule);
                if (!foundHttpsRule)
                    matchFirewallRule(line, accept, g_sslPort, foundHttpsRule);
                if (!foundFtpRule && ftp)
                    matchFirewallRule(line, accept, g_ftpPort, foundFtpRule);
            }
            struct SDelete {
                bool wanted;
                const QString &port;
                const char *name;
            };
            const SDelete deletes[] = {{foundHttpRule && g_setHttpRule, g_port, "http"},
                                       {foundHttpsRule && g_setHttpsRule, g_sslPort, "https"},
                                       {foundFtpRule && g_setFtpRule && ftp, g_ftpPort, "ftp"}};
            for (const SDelete &del : deletes) {
                if (!del.wanted)
                    continue;
                // A failed delete is logged and the loop continues, so one stubborn rule does not
                // leave the others behind.
                if (!isPortNumber(del.port)
                    || !runToolOk(tool, ruleArguments(QStringLiteral("-D"), del.port)))
                    FWR_LOG(g_gLogFilepath, 1, QStringLiteral("Failed to delete %1 port: %2 from iptables")
                                                   .arg(QLatin1String(del.name), del.port));
            }
        }
        // Only a filter service that the set-up found stopped is stopped
        // again, and only that family's: a running firewall stays running.
        if (ipv4 ? g_ipv4tables : g_ipv6tables) {
            // Reached only when the status query above returned 0, so the service was stopped at
            // set-up and runs now. The stop comes last, after the rules have been listed and
            // deleted.
            if (!runToolOk(QStringLiteral("service"), QStringList() << tool << QStringLiteral("stop")))
                FWR_LOG(g_gLogFilepath, 1, QStringLiteral("Failed to unload iptables."));
        }
    }
    return true;
}
