// The estimated deploy time of a component, from the deploy-time table by
// its software keys.

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/baselineobjectprocessorutil/baselinedeploytimeestimate.h"
#include "engine/baseline/baselineobjectprocessorutil/readertree.h"

#include "tables/component.h"

using namespace fwrreaders;

void CBaseLineObjectProcessorUtil::populateEstimatedDeployTime(CHIntent *component)
{
    if (!component || !mp_deployTimeEstimate)
        return;
    const HIntentList keys = childList(component, "component_sw_key");
    const QString componentId = text(component, "component_id");

    // The operating-system tests are CComponent's; a record of another class
    // is tested on a copy that carries only its operating systems.
    const CComponent *tested = dynamic_cast<const CComponent *>(component);
    CComponent probe;
    if (!tested) {
        probe.setHIntentList(QStringLiteral("oses"), childList(component, "oses"), false);
        tested = &probe;
    }
    QString osKind;
    if (tested->isWindowsComponent())
        osKind = QStringLiteral("windows");
    else if (tested->isLinuxComponent())
        osKind = QStringLiteral("linux");
    else if (tested->isVmwareComponent())
        osKind = QStringLiteral("VMware");

    // Each key overwrites the answer of the one before: the last key decides.
    for (const HSharedPtr &key : keys) {
        component->setLongLong(
            QStringLiteral("estimated_deploy_time"),
            mp_deployTimeEstimate->getEstimatedDeployTime(
                text(key, "sw_key_name"), text(key, "sw_key_expected_path"), osKind,
                componentId));
    }
}
