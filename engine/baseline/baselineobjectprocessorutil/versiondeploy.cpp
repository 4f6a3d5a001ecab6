// A component's version (the manifest's version first), the version of its
// component XML format and its time to deploy.

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/baselineobjectprocessorutil/readertree.h"

#include "engine/global/global.h"
#include "engine/logger/logger.h"

using namespace fwrreaders;

namespace {

// Serves both as the name of the element to look up and as the key shown in the log lines of
// recordDeploymentTime.
const char kInstallTimeElement[] = "per_device_install_time_seconds";

// The text of a child element: a plain text member, or the value member of an
// element that carries attributes. Null when the element is missing.
QString elementText(const HSharedPtr &parent, const char *element, bool *present)
{
    *present = false;
    // The flag was already set to false above, so a null parent reports the element as missing.
    if (!parent)
        return QString();
    bool ok = false;
    const QString name = QLatin1String(element);
    // The plain form is tried first. An element without attributes, holding 30, reads directly as
    // "30"; one with attributes is a record of its own, and its text is then under the element
    // name followed by "__value".
    const QString plain = parent->getString(name, &ok);
    if (ok) {
        *present = true;
        return plain;
    }
    const HSharedPtr child = parent->getHSharedPtr(name, &ok);
    if (!child)
        return QString();
    *present = true;
    // The flag tells that the element exists, not that its text is usable. Judging the text is
    // left to recordDeploymentTime.
    return text(child, (name + QStringLiteral("__value")).toLatin1().constData());
}

} // namespace

// Sources are applied from weakest to strongest, each overwriting component_version: first the
// revision history, then either the mapped version or, without one, the version element of the
// metadata. The revision and previous_version set from the history stay whichever source wins.
void CBaseLineObjectProcessorUtil::populateVersionFromMeta(CHIntent *component, HSharedPtr meta)
{
    if (!component)
        return;
    const HSharedPtr history = childRecord(meta, "revision_history");
    if (history) {
        const HIntentList revisions = recordList(history, "revision");
        if (!revisions.isEmpty())
            populateVersionFromRevisions(component, revisions);
    }

    bool ok = false;
    const QString componentId = component->getString(QStringLiteral("component_id"), &ok);
    // An empty id is logged but does not end the method. The lookup then finds nothing unless the
    // map has an entry for the empty id, and the metadata is used.
    if (componentId.isEmpty())
        FWR_LOG8(m_logFile, 2, QStringLiteral("Unable to read the component"));

    const auto mapped = m_componentVersionHash.constFind(componentId);
    // If the history gave "1.10" and the map holds "1.12" for this id, the component ends with
    // "1.12". The return keeps the metadata from overwriting it.
    if (mapped != m_componentVersionHash.constEnd()) {
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("META populateVersionInfo RPM component %1  with version [%2]")
                     .arg(componentId, mapped.value()));
        component->setString(QStringLiteral("component_version"), mapped.value());
        return;
    }
    // Writes only if the metadata has a version element; otherwise the version taken from the
    // history stands.
    populateComponentVersion(component, meta);
}

QString CBaseLineObjectProcessorUtil::getPackageSchemaVersion(CHIntent *component,
                                                              const HSharedPtr &meta)
{
    const QString fileName = text(component, "component_file_name");
    if (meta) {
        bool ok = false;
        const QString version = meta->getString(QStringLiteral("version__attr"), &ok);
        // The flag decides, not the text, so an attribute that is there but empty is returned as
        // it is.
        if (ok) {
            FWR_LOG8(m_logFile, 3,
                     QStringLiteral("%1: <dlx_package version=%2>").arg(fileName, version));
            return version;
        }
    }
    FWR_LOG8(m_logFile, 3,
             QStringLiteral("%1: Could not read <dlx_package version=...>").arg(fileName));
    return QString(QLatin1String(""));
}

// Returns true only for a time above zero, which is how populateDeploymentTime knows whether an
// estimate is needed. The package schema version is stored first and does not depend on whether a
// time is found.
bool CBaseLineObjectProcessorUtil::populateDeploymentTimeFromMeta(CHIntent *component,
                                                                  HSharedPtr meta)
{
    if (!component)
        return false;
    const QString fileName = text(component, "component_file_name");
    component->setString(QStringLiteral("package_schema_version"),
                         getPackageSchemaVersion(component, meta));

    const HSharedPtr install =
        meta ? meta->childByPath({QStringLiteral("installation"), QStringLiteral("install")})
             : HSharedPtr();
    bool present = false;
    const QString value =
        install ? elementText(install, kInstallTimeElement, &present) : QString();
    // Passes two separate facts: whether the install element was found and whether the time
    // element was present in it. They lead to different log lines, but without a value both store
    // 0.
    const qlonglong seconds = recordDeploymentTime(component, QLatin1String(kInstallTimeElement),
                                                   install != nullptr, present, value);
    return seconds > 0;
}

void CBaseLineObjectProcessorUtil::populateDeploymentTime(CHIntent *component, HSharedPtr meta)
{
    // A missing, unreadable, zero or negative time leads to the estimate. By then deployment_time
    // may already hold the value from the metadata, as it is stored before the result is judged.
    if (meta && populateDeploymentTimeFromMeta(component, meta))
        return;
    populateEstimatedDeployTime(component);
}

// Stores a deployment time in every case, so the member exists even when nothing was read. The
// component must not be null.
qlonglong CBaseLineObjectProcessorUtil::recordDeploymentTime(CHIntent *component,
                                                             const QString &key, bool found,
                                                             bool present, const QString &value)
{
    const QString fileName = text(component, "component_file_name");
    qlonglong seconds = 0;
    if (found && present) {
        bool converted = false;
        // The whole text must be a decimal number that fits: "45" gives 45, while "45s", an empty
        // text or a number too large for the type is logged and counts as 0. A negative number
        // converts and is stored as it is.
        seconds = value.toLongLong(&converted, 10);
        if (!converted) {
            seconds = 0;
            FWR_LOG8(m_logFile, 2,
                     QStringLiteral("%1: \"<%2> : %3\" could not be converted")
                         .arg(fileName, key, value));
        }
    } else if (found) {
        // Logged at level 0 because an install element without a time is not treated as an error.
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("%1: \"<%2>\" not found in component xml").arg(fileName, key));
    }
    FWR_LOG8(m_logFile, 0, QStringLiteral("%1: \"<%2> : %3\"").arg(fileName, key, QString::number(seconds)));
    component->setLongLong(QStringLiteral("deployment_time"), seconds);
    return seconds;
}
