/*
 * Derives installation properties of a component from the software keys it already holds.
 * populateSwKeyProperties searches the master dependencies for a rule that fits one of the keys
 * and copies that rule's settings into the component, with getBladeClassString turning the blade
 * class into text. setEnforceSupportedOs works apart from the rules and looks only at whether some
 * key is a firmware key. Both read component_sw_key, so the keys have to be filled in before
 * either is called.
 */
#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/baselineobjectprocessorutil/readertext.h"

#include "engine/baseline/masterdependencies/masterdependencies.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"

namespace {

// A Fibre Channel adapter maker's own firmware key: its name is the maker
// and its path names that maker's firmware.
bool isVendorOwnFirmwareKey(const QString &name, const QString &path)
{
    static const char *const kVendors[] = {"emulex", "qlogic", "brocade"};
    for (const char *vendor : kVendors) {
        // Both conditions must hold for the same maker, ignoring case. A maker's name on a key
        // whose path names other firmware is not enough, and that key still counts as a firmware
        // key.
        if (name.compare(QLatin1String(vendor), Qt::CaseInsensitive) == 0
            && path.contains(QStringLiteral("firmware:") + QLatin1String(vendor),
                             Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Some key names firmware in its path and is not a Fibre Channel maker's own key.
bool hasFirmwareKey(const CHIntent *component)
{
    bool ok = false;
    const HIntentList keys = component->getHIntentList(QStringLiteral("component_sw_key"), &ok);
    for (const HSharedPtr &key : keys) {
        const QString path = readertext::of(key, QStringLiteral("sw_key_expected_path"));
        // One such key is enough, whatever the other keys are. The bare word "firmware" counts
        // too, without a colon after it.
        if (path.contains(QLatin1String("firmware"), Qt::CaseInsensitive)
            && !isVendorOwnFirmwareKey(readertext::of(key, QStringLiteral("sw_key_name")), path))
            return true;
    }
    return false;
}

} // namespace

// Without a matching rule no member is set, so whatever the component held before remains.
void CBaseLineObjectProcessorUtil::populateSwKeyProperties(CHIntent *component)
{
    if (!component)
        return;
    const CMasterDependencies *store = CMasterDependencies::getInstance();
    const QString fileName = readertext::of(component, QStringLiteral("component_file_name"));
    bool ok = false;
    const HIntentList keys = component->getHIntentList(QStringLiteral("component_sw_key"), &ok);

    // Per key: a rule for the file, then for the key's name, then for any
    // name; the first rule found ends the search.
    const DependencyInfo *rule = nullptr;
    // The keys form the outer loop, so an earlier key wins over a more specific rule: a "*:" rule
    // for the first key is taken even if the second key has a rule for the file itself.
    for (const HSharedPtr &key : keys) {
        const QString path = readertext::of(key, QStringLiteral("sw_key_expected_path"));
        const QString name = readertext::of(key, QStringLiteral("sw_key_name"));
        // For file f.rpm, key name n and path a:b the lookups are "f.rpm:a:b", "n:a:b" and
        // "*:a:b".
        const QStringList lookups = {fileName + QLatin1Char(':') + path,
                                     name + QLatin1Char(':') + path,
                                     QStringLiteral("*:") + path};
        for (const QString &lookup : lookups) {
            rule = store->getDependencyInfo(lookup);
            if (rule)
                break;
        }
        if (rule)
            break;
    }
    if (!rule)
        return;

    const CPrerequisiteTree &tree = rule->prerequisiteTree;
    component->setString(QStringLiteral("required_blade_class"),
                         getBladeClassString(rule->bladeClass));
    component->setString(QStringLiteral("is_stated_update"), tree.isStagedUpdated);
    component->setString(QStringLiteral("allow_downgrade"), tree.allowDowngrade);
    component->setString(QStringLiteral("allow_rewrite"), tree.allowRewrite);
    component->setString(QStringLiteral("allow_override_of_bad_health"),
                         tree.allowOverrideOfBadHealth);
    component->setString(QStringLiteral("power_cycle_required"), tree.powerCycleRequired);
    // The component takes this as text, so the number is written in decimal.
    component->setString(QStringLiteral("minimum_time"), QString::number(tree.minimumTime));
    component->setString(QStringLiteral("mode"), rule->installationMode);
}

// A value outside the four cases gives a null string, which populateSwKeyProperties then stores as
// required_blade_class.
QString CBaseLineObjectProcessorUtil::getBladeClassString(int bladeClass)
{
    switch (bladeClass) {
    case eBladeNotApplicable:
        return QStringLiteral("NotApplicable");
    case eBladeMTier:
        return QStringLiteral("M_Tier");
    case eBladeRTier:
        return QStringLiteral("R_Tier");
    case eBladeAny:
        return QStringLiteral("AnyBlade");
    default:
        return QString();
    }
}

// Writes "No" for a component with a firmware key and "Yes" otherwise. A component without keys
// gets "Yes", so calling this before the keys are read would mark firmware the wrong way.
void CBaseLineObjectProcessorUtil::setEnforceSupportedOs(CHIntent *component)
{
    if (!component)
        return;
    if (hasFirmwareKey(component)) {
        component->setString(QStringLiteral("enforce_supported_os"), QStringLiteral("No"));
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("Component %1 is a firmware component.")
                     .arg(readertext::of(component, QStringLiteral("component_file_name"))));
    } else {
        component->setString(QStringLiteral("enforce_supported_os"), QStringLiteral("Yes"));
    }
}
