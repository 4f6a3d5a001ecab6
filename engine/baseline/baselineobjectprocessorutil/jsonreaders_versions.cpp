// Versions, criticality and deployment time of a component from its JSON
// description: "Files" describes the current package, "RevisionHistory"
// starts with the previous version.

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/baselineobjectprocessorutil/readertree.h"

#include "engine/global/global.h"
#include "engine/logger/logger.h"

using namespace fwrreaders;

namespace {

// The same key is used to read the value and to name it for recordDeploymentTime, so the two
// cannot drift apart.
const char *const kInstallTimeKey = "PerDeviceInstallTimeSeconds";

} // namespace

// The two lists are handled independently: a package without "Files" still gets its
// previous_version, and one without "RevisionHistory" still gets version and revision. A member
// whose list is empty is not written, so it keeps what the component had before.
void CBaseLineObjectProcessorUtil::populateVersionInfoJson(CHIntent *component,
                                                           const HSharedPtr &package)
{
    if (!component)
        return;
    const HIntentList files = childList(package.data(), "Files");
    if (!files.isEmpty()) {
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("populateVersionInfoJson for component %1.")
                     .arg(text(component, "component_file_name")));
        component->setString(QStringLiteral("component_version"), text(files.first(), "Version"));
        component->setString(QStringLiteral("revision"), text(files.first(), "Revision"));
    }
    const HIntentList history = childList(package.data(), "RevisionHistory");
    if (!history.isEmpty())
        component->setString(QStringLiteral("previous_version"), text(history.first(), "Version"));
}

// Without a "Files" entry the criticality is left as it was rather than reset. Otherwise the first
// entry's "TypeOfChange" goes through getCriticalityString before it is stored.
void CBaseLineObjectProcessorUtil::populateCriticalityInfoJson(CHIntent *component,
                                                               const HSharedPtr &package)
{
    if (!component)
        return;
    const HIntentList files = childList(package.data(), "Files");
    if (files.isEmpty())
        return;
    FWR_LOG8(m_logFile, 0,
             QStringLiteral("populateCriticalityInfoJson for component %1.")
                 .arg(text(component, "component_file_name")));
    component->setString(QStringLiteral("criticality"),
                         getCriticalityString(text(files.first(), "TypeOfChange")));
}

// The result tells populateDeployTime whether a usable time was found: a recorded value of zero or
// below counts as none.
bool CBaseLineObjectProcessorUtil::populateDeploymentTimeFromComponentJson(
    CHIntent *component, const HSharedPtr &package)
{
    if (!component)
        return false;
    const QString fileName = text(component, "component_file_name");
    // Set before the installation record is looked up, so the member exists on the component even
    // when there is no such record.
    component->setString(QStringLiteral("package_schema_version"), QStringLiteral(""));

    const HSharedPtr installation = childRecord(package, "Installation");
    bool present = false;
    QString value;
    if (installation) {
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("populateDeploymentTimeFromComponentJson for component %1.")
                     .arg(fileName));
        value = installation->getString(QLatin1String(kInstallTimeKey), &present);
    }
    // Called even without an installation record. The two flags let it tell apart a missing record
    // (false, false), a record without the key (true, false) and a key that is there (true, true).
    const qlonglong seconds = recordDeploymentTime(component, QLatin1String(kInstallTimeKey),
                                                   installation != nullptr, present, value);
    return seconds > 0;
}

// The time from the JSON takes precedence. The estimate is made when there is no package or when
// the JSON gave no positive time.
void CBaseLineObjectProcessorUtil::populateDeployTime(CHIntent *component,
                                                      const HSharedPtr &package)
{
    if (package && populateDeploymentTimeFromComponentJson(component, package))
        return;
    populateEstimatedDeployTime(component);
}
