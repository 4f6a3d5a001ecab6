// What kind of component a CComponent record is, derived from its software
// keys, operating systems, file name and payload description.
#include "tables/component_classification.h"

#include "tables/component.h"

namespace {

// Finds the needle anywhere in the text, not only as a whole word or at the start. An empty text
// contains none of the needles used here, so a missing value simply fails the test.
bool containsText(const QString &text, const char *needle)
{
    return text.contains(QLatin1String(needle), Qt::CaseInsensitive);
}

// Texts that mark a device-firmware key. The short list ends before the last
// two entries.
const char *const kDeviceFirmwareTexts[] = {
    "firmware:MX2OSN",     "firmware:MXKORT",      "firmware:tessark",
    "firmware:mcp_switch", "firmware:ampero",      "firmware:switch",
    "firmware:tolva",      "firmware:LKV",         "firmware:DHOSN",
    "VEXA:Ironwell",       "SFW:Ironwell",         "Firmware:VEXA:COOB",
    "firmware:QLOGIC",     "firmware:sd:CPLD",     "firmware:sd:FPGA",
    "firmware:sd:powerpic", "firmware:sd:nvmebackplane", "firmware:system",
    "firmware:sd:ie",      "firmware:sd:sps",      "firmware:lpk-vexa",
};
// Counted from the array, so new entries are picked up: 21 texts now, of which the short list
// takes the first 19 and leaves out "firmware:sd:sps" and "firmware:lpk-vexa". A text meant for
// both lists must go above these two, as appending it would change which entries are left out.
const int kFullListSize = int(sizeof(kDeviceFirmwareTexts) / sizeof(kDeviceFirmwareTexts[0]));
const int kShortListSize = kFullListSize - 2;

// Tries the first listSize texts and then a broader fallback. With the short list
// "firmware:lpk-vexa" fails, with the full list it passes.
bool passesDeviceFirmwareRule(const QString &path, int listSize)
{
    for (int i = 0; i < listSize; ++i) {
        if (containsText(path, kDeviceFirmwareTexts[i]))
            return true;
    }
    // The Ironwell exclusion limits only this fallback: "management:Ironwell" fails here, but
    // "firmware:VEXA:Ironwell" has already passed through the "VEXA:Ironwell" entry above.
    return (containsText(path, "firmware:VEXA") || containsText(path, "MANAGEMENT"))
        && !containsText(path, "Ironwell");
}

// Turns a failed read into a null string, so callers need no error path but cannot tell a missing
// column from an empty one.
QString stringOf(const CHIntent &record, const char *name)
{
    bool ok = false;
    const QString value = record.getString(QLatin1String(name), &ok);
    return ok ? value : QString();
}

// A failed read gives an empty list, so the loops over it run zero times and the tests answer
// false.
HIntentList listOf(const CHIntent &record, const char *name)
{
    bool ok = false;
    const HIntentList list = record.getHIntentList(QLatin1String(name), &ok);
    return ok ? list : HIntentList();
}

// A null list entry yields a null string, which lets callers loop over keys without checking each
// pointer.
QString keyPath(const HSharedPtr &key)
{
    return key ? stringOf(*key, "sw_key_expected_path") : QString();
}

QString keyName(const HSharedPtr &key)
{
    return key ? stringOf(*key, "sw_key_name") : QString();
}

// One matching key is enough and the order of the keys has no effect; an empty list gives false.
bool anyKeyPathContains(const HIntentList &keys, const char *needle)
{
    for (const HSharedPtr &key : keys) {
        if (containsText(keyPath(key), needle))
            return true;
    }
    return false;
}

// Looks for the needle inside each name, so "linux" matches "Linux x86_64".
bool anyOsNameContains(const CHIntent &component, const char *needle)
{
    const HIntentList oses = listOf(component, "oses");
    for (const HSharedPtr &os : oses) {
        if (os && containsText(stringOf(*os, "operating_system_name"), needle))
            return true;
    }
    return false;
}

// The first element of the list that is not null.
HSharedPtr firstPresent(const HIntentList &list)
{
    for (const HSharedPtr &item : list) {
        if (item)
            return item;
    }
    // Reached for an empty list or one of nulls only; callers must test the result before using
    // it.
    return HSharedPtr();
}

} // namespace

// Stricter than the "vmware:zip" member tests below, as case and position both count:
// "driver:vmware:zip" passes, "driver:VMware:zip" and "driver:vmware:zip:1" do not, though
// isVmwareDriverComponent() would accept all three.
bool isVmwareZipKey(const QString &key)
{
    return key.endsWith(QLatin1String(":vmware:zip"), Qt::CaseSensitive);
}

bool isDeviceFirmwareKey(const QString &key)
{
    return passesDeviceFirmwareRule(key, kShortListSize);
}

// Independent of isVmwareSoftwareComponent(): a component with keys of both kinds passes both
// tests.
bool CComponent::isVmwareDriverComponent() const
{
    return anyKeyPathContains(listOf(*this, "component_sw_key"), "driver:vmware:zip");
}

bool CComponent::isVmwareSoftwareComponent() const
{
    return anyKeyPathContains(listOf(*this, "component_sw_key"), "software:vmware:zip");
}

// Uses the full list, so a component can pass here although isDeviceFirmwareKey() rejects its key,
// as with "firmware:sd:sps".
bool CComponent::isDeviceFirmware() const
{
    const HIntentList keys = listOf(*this, "component_sw_key");
    for (const HSharedPtr &key : keys) {
        if (passesDeviceFirmwareRule(keyPath(key), kFullListSize))
            return true;
    }
    return false;
}

// The static form tests keys that the caller already holds; the member form below feeds it the
// component's own keys, so both follow one rule.
bool CComponent::isLinkvaneFirmwareKeyList(const HIntentList &keys)
{
    return anyKeyPathContains(keys, "firmware:LKV");
}

bool CComponent::isLinkvaneFirmware() const
{
    return isLinkvaneFirmwareKeyList(listOf(*this, "component_sw_key"));
}

// Unlike the neighbouring key-list tests, this one searches sw_key_name and not the expected path.
bool CComponent::isPowerPicFirmware(const HIntentList &keys)
{
    for (const HSharedPtr &key : keys) {
        if (containsText(keyName(key), "PowerPIC"))
            return true;
    }
    return false;
}

// A path with "vexa" passes at once, whatever else it holds, so "firmware:VEXA:Ironwell" passes.
bool CComponent::isManagementProcessorFirmwareKeyList(const HIntentList &keys)
{
    for (const HSharedPtr &key : keys) {
        const QString path = keyPath(key);
        if (containsText(path, "vexa"))
            return true;
        // The exclusions apply to this key alone: "management:COOB" does not pass, but a later key
        // still can.
        if (containsText(path, "management") && !containsText(path, "Ironwell")
            && !containsText(path, "COOB"))
            return true;
    }
    return false;
}

bool CComponent::isManagementProcessorFirmware() const
{
    return isManagementProcessorFirmwareKeyList(listOf(*this, "component_sw_key"));
}

bool CComponent::isTessarkFirmwareKeyList(const HIntentList &keys)
{
    return anyKeyPathContains(keys, "firmware:tessark");
}

bool CComponent::isTessarkFirmware() const
{
    return isTessarkFirmwareKeyList(listOf(*this, "component_sw_key"));
}

// Does not overlap with the plain switch test on the same text, since "firmware:mcp_switch" does
// not contain "firmware:switch".
bool CComponent::isMcpSwitchFirmwareKeyList(const HIntentList &keys)
{
    return anyKeyPathContains(keys, "firmware:mcp_switch");
}

bool CComponent::isMcpSwitchFirmware() const
{
    return isMcpSwitchFirmwareKeyList(listOf(*this, "component_sw_key"));
}

bool CComponent::isSwitchFirmwareKeyList(const HIntentList &keys)
{
    return anyKeyPathContains(keys, "firmware:switch");
}

bool CComponent::isSwitchFirmware() const
{
    return isSwitchFirmwareKeyList(listOf(*this, "component_sw_key"));
}

int CComponent::getSwitchSubtype(const HIntentList &keys)
{
    // Has to come before keys.first(), which needs a non-empty list.
    if (keys.isEmpty())
        return 11;
    // Only the first key counts. If it is null its path is empty and the result is 8; if the path
    // holds both texts, the one tested first wins and gives 9.
    const QString path = keyPath(keys.first());
    if (containsText(path, "cisco"))
        return 9;
    if (containsText(path, "qlogic"))
        return 10;
    return 8;
}

// The name alone decides; the path has no influence on the result.
bool CComponent::isFibreChannelVendorKey(const QString &name, const QString &path)
{
    Q_UNUSED(path);
    return containsText(name, "firmware");
}

bool CComponent::isFibreChannelVendorFirmware() const
{
    const HIntentList keys = listOf(*this, "component_sw_key");
    for (const HSharedPtr &key : keys) {
        if (isFibreChannelVendorKey(keyName(key), keyPath(key)))
            return true;
    }
    return false;
}

// Compares whole paths, not parts: "firmware:switch" does not match "firmware:switch:a". An empty
// entry in paths equals the path of a key that has none.
bool CComponent::containsSwKeyExpectedPath(const HIntentList &keys, const QStringList &paths)
{
    for (const HSharedPtr &key : keys) {
        const QString path = keyPath(key);
        for (const QString &wanted : paths) {
            if (path.compare(wanted, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

// The Linux, Windows and VMware tests do not exclude each other; a component that lists several
// systems passes several of them.
bool CComponent::isLinuxComponent() const
{
    return anyOsNameContains(*this, "linux");
}

bool CComponent::isWindowsComponent() const
{
    return anyOsNameContains(*this, "windows");
}

bool CComponent::isVmwareComponent() const
{
    return anyOsNameContains(*this, "vmware");
}

// VMware does not count as a host system here, so a component listing only VMware gives false.
bool CComponent::hasHostOperatingSystem() const
{
    const HIntentList oses = listOf(*this, "oses");
    for (const HSharedPtr &os : oses) {
        if (!os)
            continue;
        const QString name = stringOf(*os, "operating_system_name");
        if (containsText(name, "windows") || containsText(name, "linux")
            || containsText(name, "Cross Operating System"))
            return true;
    }
    return false;
}

// With the key "firmware:vexa", an empty oses list gives true, a Linux entry gives false and a
// lone VMware entry still gives true.
bool CComponent::isStandaloneManagementProcessorFirmware() const
{
    return isManagementProcessorFirmware() && !hasHostOperatingSystem();
}

bool CComponent::isVmwareFpexeComponent() const
{
    if (!isVmwareComponent())
        return false;
    const QString fileName = stringOf(*this, "component_file_name");
    // Without a slash lastIndexOf() gives -1, and adding 1 starts at 0, so the whole name is kept.
    // Cutting the directories off first stops a dot in one of them from being taken for the
    // suffix: "v1.fpexe/readme" leaves "readme", which has none.
    const QString lastElement = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = lastElement.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : lastElement.mid(dot + 1);
    // A search inside the suffix, so "fpexe2" passes as well as "fpexe".
    return containsText(suffix, "fpexe");
}

// The fpexe test comes first, so such a package is not reported as VMware firmware even when its
// keys mention firmware.
bool CComponent::isVmwareFirmwareComponent() const
{
    return isVmwareComponent() && !isVmwareFpexeComponent()
        && anyKeyPathContains(listOf(*this, "component_sw_key"), "firmware");
}

bool CComponent::isTypeC() const
{
    bool ok = false;
    const bool value = getBool(QStringLiteral("isTypeC"), &ok);
    return ok && value;
}

bool CComponent::isDirectFlashCapable() const
{
    if (stringOf(*this, "component_file_name").endsWith(QLatin1String(".fwpkg")))
        return false;

    const HIntentList payloads = listOf(*this, "payload");
    // A null first payload ends the test, even if others follow; for devices and images null
    // entries are skipped instead.
    if (payloads.isEmpty() || !payloads.first())
        return false;
    const HSharedPtr device = firstPresent(listOf(*payloads.first(), "device_list"));
    if (!device)
        return false;
    // Later images are not consulted, so the order of firmware_images can change the answer.
    const HSharedPtr image = firstPresent(listOf(*device, "firmware_images"));
    if (!image)
        return false;
    bool ok = false;
    const bool directFlash = image->getBool(QStringLiteral("directflash_ok"), &ok);
    return ok && directFlash;
}
