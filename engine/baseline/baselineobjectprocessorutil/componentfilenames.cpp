/*
 * Derives facts about a component from file and package names: whether a file counts as a
 * component, whether an RPM package is skipped, and which short_package_name to store.
 * populateShortPackageName picks the Windows or Linux setter by file extension, and each setter
 * searches its own table, where the first fragment found in the name wins. A setter writes to the
 * component only on the path that returns true, so after a false result the component is as it
 * was.
 */
#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"

#include "engine/global/global.h"
#include "engine/logger/logger.h"

namespace {

bool endsWithNoCase(const QString &text, const char *suffix)
{
    return text.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

bool containsNoCase(const QString &text, const char *part)
{
    return text.contains(QLatin1String(part), Qt::CaseInsensitive);
}

// One table row: a fragment looked for anywhere in a name, ignoring case, and the short name it
// leads to. Rows with withArchitecture set end their short name in "-", so that "zephdvh-linux-"
// can become "zephdvh-linux-x64".
struct SShortNameRow
{
    const char *key;
    const char *shortName;
    bool withArchitecture;
};

} // namespace

bool CBaseLineObjectProcessorUtil::isValidComponentFile(const QString &fileName)
{
    const bool cpName = fileName.startsWith(QLatin1String("cp"), Qt::CaseInsensitive);
    // The answer for cp .exe and .zip files is final here: they count only while the engine is not
    // in offline mode.
    if (cpName && (endsWithNoCase(fileName, ".exe") || endsWithNoCase(fileName, ".zip")))
        return !CGlobal::boffline_mode;
    // An .rpm whose name starts with FTP falls through and is rejected, since no later suffix fits
    // it.
    if (fileName.endsWith(QLatin1String(".rpm"))
        && !fileName.startsWith(QLatin1String("FTP"), Qt::CaseInsensitive))
        return true;
    if (cpName && endsWithNoCase(fileName, ".fpexe"))
        return true;
    return endsWithNoCase(fileName, ".fwpkg") || endsWithNoCase(fileName, ".deb");
}

// The names are matched as fragments, so a full file name with version and extension is recognised
// as well as the bare package name.
bool CBaseLineObjectProcessorUtil::isSkippedRpmPackage(const QString &name)
{
    static const char *const kSkipped[] = {"zeph-qlgc-utils", "zeph-qlgc-docs",
                                           "zeph-nx_nic-tools", "zeph-nx_nic-docs"};
    for (const char *package : kSkipped) {
        if (containsNoCase(name, package))
            return true;
    }
    return false;
}

// The Windows branch matches on package_name, which must therefore be set before the call; the
// Linux branch needs only the file name. Any other extension, or a null component, gives false.
bool CBaseLineObjectProcessorUtil::populateShortPackageName(CHIntent *component)
{
    if (!component)
        return false;
    bool ok = false;
    const QString fileName = component->getString(QStringLiteral("component_file_name"), &ok);
    if (endsWithNoCase(fileName, ".exe"))
        return setWindowsShortPackageName(
            component, component->getString(QStringLiteral("package_name"), &ok));
    if (endsWithNoCase(fileName, ".rpm"))
        return setLinuxShortPackageName(component, fileName);
    return false;
}

bool CBaseLineObjectProcessorUtil::setWindowsShortPackageName(CHIntent *component,
                                                              const QString &packageName)
{
    static const SShortNameRow kRows[] = {
        {"Dashvale", "zephdvh-windows-", true},
        {"OcuvexManagementWBEMProviders", "zephocuvexmgmtwbemprovider-windows-", true},
        {"IntegratedTendrilforWindows", "zephtdl-windows-", true},
        {"OcuvexManagementAgents", "zephocuvexmgmtagent-windows-", true},
        {"QLogicZonaraenablementkit", "zephqlogic-zonara-windows-", true},
        {"EmulexZonaraEnablementKit", "zephemulex-zonara-windows-", true},
    };
    // Runs of whitespace shrink to one space, so "64  Bit" is still found as "64 Bit" below. The
    // architecture has to be read before the spaces are removed.
    const QString normalised = packageName.simplified();
    const QString architecture =
        containsNoCase(normalised, "x64") || containsNoCase(normalised, "64 Bit")
            ? QStringLiteral("x64")
            : QStringLiteral("x86");
    // The table keys contain no spaces, so "Ocuvex Management Agents x64" is compared as
    // "OcuvexManagementAgentsx64" and yields "zephocuvexmgmtagent-windows-x64".
    QString name = normalised;
    name.remove(QLatin1Char(' '));
    for (const SShortNameRow &row : kRows) {
        if (containsNoCase(name, row.key)) {
            component->setString(QStringLiteral("short_package_name"),
                                 QLatin1String(row.shortName) + architecture);
            return true;
        }
    }
    return false;
}

bool CBaseLineObjectProcessorUtil::setLinuxShortPackageName(CHIntent *component,
                                                            const QString &fileName)
{
    // Order matters, as the search stops at the first hit: a name containing "tdl" takes the first
    // row even if a later key would fit too.
    static const SShortNameRow kRows[] = {
        {"tdl", "zephtdl-linux-", true},
        {"zephdvh", "zephdvh-linux-", true},
        {"zephmouse", "zephmouse-linux", false},
        {"krv-qlogic-zonara-enablement-kit", "zephqlogic-zonara-linux", false},
        {"krv-emulex-zonara-enablement-kit", "zephemulex-zonara-linux", false},
        {"krv-nfc-host-agent-SLES", "krvnfc-hostagent-sles", false},
        {"krv-nfc-host-agent-RHEL", "krvnfc-hostagent-rhel", false},
    };
    const QString architecture =
        containsNoCase(fileName, "x86_64") ? QStringLiteral("x64") : QStringLiteral("x86");
    QString shortName;
    // The SNMP agents stay out of the table because their short name carries the distribution:
    // "zeph-snmp-agents-1.0-2.sles12.x86_64.rpm" gives "zephsnmpagent-sles12-x64".
    if (containsNoCase(fileName, "zeph-snmp-agents")) {
        const QString distribution = getDistributionFromFileName(fileName);
        if (!distribution.isEmpty())
            shortName = QStringLiteral("zephsnmpagent-") + distribution + QLatin1Char('-')
                        + architecture;
    } else {
        for (const SShortNameRow &row : kRows) {
            if (containsNoCase(fileName, row.key)) {
                shortName = QLatin1String(row.shortName);
                if (row.withArchitecture)
                    shortName += architecture;
                break;
            }
        }
    }
    // Reached both when the SNMP name holds no distribution and when no table row matched.
    if (shortName.isEmpty()) {
        FWR_LOG8(m_logFile, 1,
                 QStringLiteral("Could not get distribution for the component %1").arg(fileName));
        return false;
    }
    component->setString(QStringLiteral("short_package_name"), shortName);
    return true;
}

// Works in place and must run once per path: a second call would put another backslash before each
// space.
void CBaseLineObjectProcessorUtil::escapeSpaces(QString &path)
{
    path.replace(QLatin1Char(' '), QStringLiteral("\\ "));
}

// Takes the third dot-separated part from the end, the one before architecture and extension.
// Names with fewer than three parts give an empty string, which setLinuxShortPackageName treats as
// a failure.
QString CBaseLineObjectProcessorUtil::getDistributionFromFileName(const QString &fileName)
{
    const QStringList sections = fileName.split(QLatin1Char('.'));
    if (sections.size() < 3)
        return QString();
    return sections.at(sections.size() - 3);
}
