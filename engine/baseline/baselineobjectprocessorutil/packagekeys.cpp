// Software keys of RPM and DEB packages and the members that follow from
// them: enforce_supported_os, product information and key properties.

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"

#include "engine/global/global.h"
#include "engine/logger/logger.h"

namespace {

// The kind selects the log text and, for a software package without metadata, the routine that
// takes keys from the package name. All other steps are the same for both kinds.
enum class PackageKind { Rpm, Deb };

// Only the start of the name counts: "firmware-nic.rpm" qualifies, "linux-firmware.rpm" does not.
bool isFirmwarePackage(const QString &packageName)
{
    return packageName.startsWith(QLatin1String("zeph-firmware"), Qt::CaseInsensitive)
           || packageName.startsWith(QLatin1String("firmware"), Qt::CaseInsensitive);
}

bool isPrerequisiteBaseline(const QString &baselineId)
{
    return baselineId.contains(QLatin1String("BP_PREREQ_"), Qt::CaseInsensitive);
}

void populatePackageKeyInfo(CBaseLineObjectProcessorUtil &util, PackageKind kind,
                            CHIntent *component, const QString &fileName,
                            const HSharedPtr &meta)
{
    if (!component)
        return;
    // Any folder part is dropped, so "a/b/x.rpm" is stored as "x.rpm". The firmware test needs
    // this too, as it looks at the start of the name.
    const QString packageName = fileName.section(QLatin1Char('/'), -1);
    component->setString(QStringLiteral("component_file_name"), packageName);
    component->setString(QStringLiteral("component_id"), CGlobal::removeExtension(packageName));

    const QString logFile = util.logFile();
    if (isFirmwarePackage(packageName)) {
        FWR_LOG8(logFile, 0,
                 (kind == PackageKind::Rpm ? QStringLiteral("Populating Firmware RPM Key info %1")
                                           : QStringLiteral("Populating Firmware DEB Key info %1"))
                     .arg(packageName));
        // Firmware has no fallback to the package name: populateSwKeys is called even when meta is
        // null.
        util.populateSwKeys(component, meta);
        // Device and VMware details are added for firmware of these two kinds of baseline only;
        // software packages never reach this step.
        if (util.isManifestBaseline() || isPrerequisiteBaseline(util.params().baselineId))
            util.populateDeviceAndVmwareInfoFromMeta(component, meta);
    } else {
        if (kind == PackageKind::Rpm)
            FWR_LOG8(logFile, 0,
                     QStringLiteral("Populating Software RPM Key info %1").arg(packageName));
        // Metadata is preferred as the source of the keys. Without it, they are taken from the
        // package name, whose form depends on the package kind.
        if (!meta) {
            if (kind == PackageKind::Rpm)
                util.populateRpmSwKey(component, packageName);
            else
                util.populateDebSwKey(component, packageName);
        } else {
            util.populateSwKeys(component, meta);
        }
    }
    // These steps run for firmware and software alike, after the branches above have populated the
    // software keys, since the key properties build on them.
    util.setEnforceSupportedOs(component);
    util.populateProductInfo(component);
    util.populateSwKeyProperties(component);
}

} // namespace

// A null component makes the call do nothing. The file name may carry a folder path, and meta may
// be null.
void CBaseLineObjectProcessorUtil::populateRpmKeyInfo(CHIntent *component, QString fileName,
                                                      HSharedPtr meta)
{
    populatePackageKeyInfo(*this, PackageKind::Rpm, component, fileName, meta);
}

void CBaseLineObjectProcessorUtil::populateDebKeyInfo(CHIntent *component, QString fileName,
                                                      HSharedPtr meta)
{
    populatePackageKeyInfo(*this, PackageKind::Deb, component, fileName, meta);
}
