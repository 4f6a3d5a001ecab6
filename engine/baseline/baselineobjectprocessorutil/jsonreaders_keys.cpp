// Software keys of a component from its JSON description.

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/baselineobjectprocessorutil/readertree.h"

#include "engine/global/global.h"
#include "engine/logger/logger.h"

using namespace fwrreaders;

void CBaseLineObjectProcessorUtil::populateSwKeyInfoJson(CHIntent *component,
                                                         const HSharedPtr &package)
{
    if (!component || !package)
        return;
    // "SWkeys" (small k) is read only when "SWKeys" gives nothing; a single
    // object in place of an array is not read.
    HIntentList keys = childList(package.data(), "SWKeys");
    if (keys.isEmpty())
        keys = childList(package.data(), "SWkeys");
    if (keys.isEmpty())
        return;
    FWR_LOG8(m_logFile, 0,
             QStringLiteral("populateSwKeyInfoJson for component %1.")
                 .arg(text(component, "component_file_name")));
    populateSwKeyRowsJson(component, keys);
}

void CBaseLineObjectProcessorUtil::populateSwKeyRowsJson(CHIntent *component,
                                                         const HIntentList &keys)
{
    if (!component)
        return;
    for (const HSharedPtr &key : keys) {
        if (key)
            appendSwKeyRow(component, text(key, "Name"), text(key, "SWKeyExpectedPath"), false,
                           QString());
    }
}
