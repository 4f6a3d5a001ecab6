// Whether a component needs a reboot, and its reboot advice per language,
// from the installation section of its component XML.

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/baselineobjectprocessorutil/readerreboot.h"
#include "engine/baseline/baselineobjectprocessorutil/readertree.h"

#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "tables/rebootdetails.h"

using namespace fwrreaders;

namespace {

HSharedPtr installElement(const HSharedPtr &meta, const char *leaf)
{
    // A null tree gives a null record here, so callers make one test for a missing tree, a missing
    // section and a missing element.
    return meta ? meta->childByPath({QStringLiteral("installation"), QStringLiteral("install"),
                                     QLatin1String(leaf)})
                : HSharedPtr();
}

} // namespace

void CBaseLineObjectProcessorUtil::populateRebootRequiredFromMeta(CHIntent *component,
                                                                  const HSharedPtr &meta)
{
    if (!component)
        return;
    const HSharedPtr rebootRequired = installElement(meta, "reboot_required");
    if (!rebootRequired)
        return;
    // An element without a value reads as "", which meansNoReboot takes as no reboot, so the flag
    // becomes false. When the element is absent the method has already returned and the flag keeps
    // its earlier value.
    component->setBool(QStringLiteral("reboot_required"),
                       !meansNoReboot(text(rebootRequired, "value__attr")));
    populateRebootDetailsFromMeta(component, meta);
}

void CBaseLineObjectProcessorUtil::populateRebootDetailsFromMeta(CHIntent *component,
                                                                 const HSharedPtr &meta)
{
    if (!meta) {
        FWR_LOG8(m_logFile, 2, QStringLiteral("comp.xml is not found"));
        return;
    }
    if (!component)
        return;
    const HSharedPtr details = installElement(meta, "reboot_details");
    if (!details)
        return;
    const HIntentList xlates = recordList(details, "reboot_details_xlate");

    // The value is worked out here and not written back: the metadata tree
    // may be a manifest record that other threads read.
    const HSharedPtr rebootRequired = installElement(meta, "reboot_required");
    // A stated "Yes" is stored as "Required" whatever reboot_required says. With nothing stated, a
    // reboot_required of "true" gives "Required", while "No", an empty value or a missing element
    // gives "No".
    const QString value =
        rebootRequirement(text(details, "value__attr"),
                          !rebootRequired || meansNoReboot(text(rebootRequired, "value__attr")));

    bool ok = false;
    for (const HSharedPtr &xlate : xlates) {
        if (!xlate)
            break;
        const QString language = xlate->getString(QStringLiteral("lang__attr"), &ok);
        // An entry without a language ends the loop instead of being skipped: rows already
        // appended stay, and later entries are not looked at.
        if (!ok)
            break;
        // Only the presence of the text matters here. The row takes the worked-out value, and
        // appendRebootRow adds the text code that belongs to it.
        xlate->getString(QStringLiteral("reboot_details_xlate__value"), &ok);
        if (!ok)
            break;
        appendRebootRow(component, value, language);
    }
}
