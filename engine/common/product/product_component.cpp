// The product of a component from its stored records: software keys
// (CSWKey), supported devices (CDevice) and category texts
// (CComponentCategory). The devices are grouped through the process-wide
// device-family map.

#include "engine/common/product/product.h"

#include "common/hintent/hintent.h"
#include "engine/common/device_family_map/devicefamilymap.h"

namespace {

// A member of a record as text; an absent member reads as an empty text.
QString textOf(const HSharedPtr &record, const char *member)
{
    bool ok = false;
    const QString value = record->getString(QLatin1String(member), &ok);
    return ok ? value : QLatin1String("");
}

QList<CProduct::SSwKeyInfo> keyInfo(const HIntentList &swKeys)
{
    QList<CProduct::SSwKeyInfo> keys;
    for (const HSharedPtr &key : swKeys) {
        if (key)
            keys.append({textOf(key, "sw_key_expected_path"), textOf(key, "sw_key_name")});
    }
    return keys;
}

QList<CProduct::SCategoryInfo> categoryInfo(const HIntentList &categories)
{
    QList<CProduct::SCategoryInfo> result;
    for (const HSharedPtr &category : categories) {
        if (category)
            result.append({textOf(category, "language"), textOf(category, "value")});
    }
    return result;
}

} // namespace

CProduct CProduct::buildFromComponent(const HIntentList &swKeys, const HIntentList &devices,
                                      const HIntentList &categories,
                                      const QString &componentFileName)
{
    SDeviceFamilyHooks hooks;
    hooks.familyId = [&devices]() {
        return CDeviceFamilyMap::getInstance()->getFamilyId(devices);
    };
    hooks.recordUnder = [&devices](const QString &familyId) {
        CDeviceFamilyMap *map = CDeviceFamilyMap::getInstance();
        map->lockForWrite();
        map->saveFamilyRecords(devices, familyId);
        map->unlock();
    };
    return buildFromKeyInfo(keyInfo(swKeys), categoryInfo(categories), componentFileName, hooks);
}

void CProduct::setCategory(const HIntentList &categories)
{
    setCategoryFromInfo(categoryInfo(categories));
}
