/*
 * Gives a component its software key row for an RPM or DEB package, working only from the
 * package's file name. The two public populate methods differ just in the pair of path texts they
 * hand to one shared helper. That helper takes the key name from the static name methods, picks
 * the firmware or the software path and appends the row to component_sw_key.
 */
#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/baselineobjectprocessorutil/readertext.h"

#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "tables/swkey.h"

namespace {

// The file name up to its first ".rpm" (exact case); the whole name without one.
QString packageStem(const QString &fileName)
{
    const int rpm = fileName.indexOf(QLatin1String(".rpm"));
    return rpm < 0 ? fileName : fileName.left(rpm);
}

bool hasArchitectureWord(const QString &fileName)
{
    // The match is by exact case and anywhere in the name, not only in the architecture field.
    const QStringList words = {QStringLiteral("i386"), QStringLiteral("i586"),
                               QStringLiteral("i686"), CGlobal::g_appArch,
                               QStringLiteral("x86_64")};
    for (const QString &word : words) {
        // An empty word would be found in every name.
        if (!word.isEmpty() && fileName.contains(word))
            return true;
    }
    return false;
}

// A name with one of the known architecture words gets the bare package name as its key; any
// other, such as a noarch package, gets the architecture appended to it. A null component is
// ignored.
void appendPackageSwKey(CHIntent *component, const QString &fileName,
                        const QString &firmwarePath, const QString &softwarePath,
                        const QString &logFile)
{
    if (!component)
        return;
    CSWKey key;
    key.setString(QStringLiteral("sw_key_name"),
                  hasArchitectureWord(fileName)
                      ? CBaseLineObjectProcessorUtil::getPackageNameFromFileName(fileName)
                      : CBaseLineObjectProcessorUtil::getPackageNameWithArch(fileName));
    // The word may stand anywhere in the file name and in any letter case. The result only reaches
    // the log: the key is appended even when the path could not be set.
    const bool stored = key.setString(
        QStringLiteral("sw_key_expected_path"),
        fileName.contains(QLatin1String("firmware"), Qt::CaseInsensitive) ? firmwarePath
                                                                          : softwarePath);
    FWR_LOG8(logFile, 3,
             QStringLiteral("SW_key is updated for %1. addModifyMember return status is %2")
                 .arg(readertext::of(component, QStringLiteral("component_id")),
                      QString::number(stored ? 1 : 0)));
    component->appendToHIntentList(QStringLiteral("component_sw_key"), &key, true);
}

} // namespace

QString CBaseLineObjectProcessorUtil::getPackageNameFromFileName(const QString &fileName)
{
    // Cutting at the first dot and then at the last dash drops version and release:
    // "net-tool-1.2-3.x86_64.rpm" becomes "net-tool-1.2-3.x86_64", then "net-tool-1", then
    // "net-tool". The order matters, since the last dash of the uncut name stands before the
    // release.
    QString name = packageStem(fileName);
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    const int dash = name.lastIndexOf(QLatin1Char('-'));
    if (dash >= 0)
        name.truncate(dash);
    return name;
}

QString CBaseLineObjectProcessorUtil::getPackageNameWithArch(const QString &fileName)
{
    // The architecture is what follows the last dot of the stem, so "net-tool-1.2-3.noarch.rpm"
    // gives "net-tool_noarch".
    const QString stem = packageStem(fileName);
    return getPackageNameFromFileName(fileName) + QLatin1Char('_')
           + stem.section(QLatin1Char('.'), -1);
}

void CBaseLineObjectProcessorUtil::populateRpmSwKey(CHIntent *component, const QString &fileName)
{
    appendPackageSwKey(component, fileName, QStringLiteral("firmware:rpm"),
                       QStringLiteral("software:rpm"), m_logFile);
}

void CBaseLineObjectProcessorUtil::populateDebSwKey(CHIntent *component, const QString &fileName)
{
    appendPackageSwKey(component, fileName, QStringLiteral("firmware:deb"),
                       QStringLiteral("software:deb"), m_logFile);
}
