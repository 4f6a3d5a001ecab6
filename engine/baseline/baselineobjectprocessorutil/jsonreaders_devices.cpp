// Operating systems, supported devices, ROM families and the product ROM
// list of a component from its JSON description.

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/baselineobjectprocessorutil/readertree.h"

#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "tables/device.h"
#include "tables/operatingsystem.h"
#include "tables/producttable.h"

using namespace fwrreaders;

namespace {

// The "Family" of every "SupportedProducts" entry, in order.
QStringList productFamilies(const HSharedPtr &package)
{
    // Each entry contributes one element, so the list is empty exactly when there are no
    // "SupportedProducts" entries. Repeated families are kept: two products of family "A" give "A"
    // twice.
    QStringList families;
    for (const HSharedPtr &product : childList(package.data(), "SupportedProducts"))
        families.append(text(product, "Family"));
    return families;
}

} // namespace

// Does not test the component itself; populateOSTableJson does that. A description without
// "Prerequisites" adds no operating systems.
void CBaseLineObjectProcessorUtil::populateOSInfoJson(CHIntent *component,
                                                      const HSharedPtr &package)
{
    const HSharedPtr prerequisites = childRecord(package, "Prerequisites");
    if (prerequisites)
        populateOSTableJson(component,
                            childList(prerequisites.data(), "SupportedOperatingSystems"));
}

// Turns each entry into one row of the component's "oses" list. Rows already there are not cleared
// first, so the entries add to what an earlier reader stored.
void CBaseLineObjectProcessorUtil::populateOSTableJson(CHIntent *component,
                                                       const HIntentList &entries)
{
    if (!component)
        return;
    const QString fileName = text(component, "component_file_name");
    for (const HSharedPtr &entry : entries) {
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("populateOSTableJson for component %1.").arg(fileName));
        if (!entry)
            continue;
        // A fresh row for each entry keeps values from leaking between them: the build range of a
        // Windows entry cannot show up in the Linux entry after it.
        COperatingSystem os;
        fillOsRow(os, entry.data(), {"Name", "Platform", "Major", "Minor", "Sr", "Edition"});
        const QString name = text(entry, "Name");
        // Only Windows entries have a build range in this form.
        if (containsNoCase(name, "windows")) {
            qlonglong min = number(text(entry, "Minimumbuild"));
            qlonglong max = number(text(entry, "Maximumbuild"));
            // A maximum that reads as 0 is turned into -1 before the range is completed. A minimum
            // of 14393 with a maximum of 0 therefore goes into the next call as 14393 and -1,
            // while a minimum of 0 stays 0.
            if (max == 0)
                max = -1;
            // Has to stay ahead of the two setters below, which store min and max as they stand
            // after this call.
            fillBuildsFromYear(name, number(text(entry, "Major")), number(text(entry, "Minor")),
                               min, max);
            os.setLongLong(QStringLiteral("minimumbuild"), min);
            os.setLongLong(QStringLiteral("maximumbuild"), max);
        }
        component->appendToHIntentList(QStringLiteral("oses"), &os, true);
    }
}

// Only locates the device list under "Prerequisites"; the rows are built by
// populateSupportedDevicesJson.
void CBaseLineObjectProcessorUtil::populateSupportedDevicesInfoJson(CHIntent *component,
                                                                    const HSharedPtr &package)
{
    if (!component)
        return;
    FWR_LOG8(m_logFile, 0,
             QStringLiteral("populateSupportedDevicesInfoJson for component %1.")
                 .arg(text(component, "component_file_name")));
    const HSharedPtr prerequisites = childRecord(package, "Prerequisites");
    populateSupportedDevicesJson(component, childList(prerequisites.data(), "SupportedDevices"));
}

// Writes one CDevice row for each non-null entry, with the identifiers kept as the text the
// document gives, neither converted nor checked.
void CBaseLineObjectProcessorUtil::populateSupportedDevicesJson(CHIntent *component,
                                                                const HIntentList &devices)
{
    if (!component)
        return;
    const QString fileName = text(component, "component_file_name");
    FWR_LOG8(m_logFile, 0,
             QStringLiteral("populateSupportedDevicesJson for component %1.").arg(fileName));
    for (const HSharedPtr &device : devices) {
        if (!device)
            continue;
        CDevice row;
        row.setString(QStringLiteral("device_type"), text(device, "Type"));
        // The package file name is the same on every row, so that a device row can be traced to
        // its component by itself.
        row.setString(QStringLiteral("component_file_name"), fileName);
        row.setString(QStringLiteral("vendor"), text(device, "Ven"));
        row.setString(QStringLiteral("device"), text(device, "Dev"));
        row.setString(QStringLiteral("sub_vendor"), text(device, "SubVen"));
        row.setString(QStringLiteral("sub_device"), text(device, "SubDev"));
        component->appendToHIntentList(QStringLiteral("supported_devices"), &row, true);
    }
}

// Copies the product families to "rom_families", but only if the "SupportedPlatforms" flag under
// "Prerequisites" is true. populateProductRomListJson reads the same families without looking at
// that flag, so the two lists of one component can differ.
void CBaseLineObjectProcessorUtil::populateSupportedRomFamiliesJson(CHIntent *component,
                                                                    const HSharedPtr &package)
{
    if (!component)
        return;
    const HSharedPtr prerequisites = childRecord(package, "Prerequisites");
    bool ok = false;
    if (!prerequisites || !prerequisites->getBool(QStringLiteral("SupportedPlatforms"), &ok))
        return;
    const QStringList families = productFamilies(package);
    if (families.isEmpty())
        return;
    FWR_LOG8(m_logFile, 0,
             QStringLiteral("populateSupportedRomFamiliesJson for component %1.")
                 .arg(text(component, "component_file_name")));
    // Families are appended one at a time to whatever the component already lists, in document
    // order and with no check here for repeats.
    for (const QString &family : families)
        component->appendToStringList(QStringLiteral("rom_families"), family);
}

// Stores the product families as "romlist" in the component's product information. The list is
// replaced as a whole, unlike "rom_families", which is extended.
void CBaseLineObjectProcessorUtil::populateProductRomListJson(CHIntent *component,
                                                              const HSharedPtr &package)
{
    if (!component || !package)
        return;
    const QStringList families = productFamilies(package);
    // Only the log entry depends on there being families. The update below runs either way, so a
    // document without supported products sets an empty "romlist".
    if (!families.isEmpty())
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("populateProductRomListJson for component %1.")
                     .arg(text(component, "component_file_name")));
    bool ok = false;
    const HSharedPtr current =
        component->getHSharedPtr(QStringLiteral("component_product_info"), &ok);
    // Works on a clone so that the other product fields are carried over while the record now held
    // by the component is not changed in place. A component without product information starts
    // with a new record.
    const HSharedPtr product(current ? current->clone() : new CProductTable());
    product->setStringList(QStringLiteral("romlist"), families);
    component->setHSharedPtr(QStringLiteral("component_product_info"), product, true);
}
