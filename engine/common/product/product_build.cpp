// The product of one component, derived from its software keys, category
// texts, file name and (through the device-family map) its devices.

#include "engine/common/product/product.h"

namespace {

// Calling an empty std::function throws, so a caller that supplies no hook gets a null family
// instead.
QString familyIdOf(const CProduct::SDeviceFamilyHooks &devices)
{
    return devices.familyId ? devices.familyId() : QString();
}

// Without a hook the recording is skipped, so a product can be built with no device-family map
// behind it.
void recordDevicesUnder(const CProduct::SDeviceFamilyHooks &devices, const QString &id)
{
    if (devices.recordUnder)
        devices.recordUnder(id);
}

// Family of a management processor from its key name; null when the name is
// not one of the known generations.
QString managementProcessorGeneration(const QString &upperName)
{
    // Compared for equality with an upper-case name, so entries must be upper case and their order
    // has no effect: "RI10" gives "VEXA4", while a longer name such as "RI10X" gives null.
    static const struct {
        const char *name;
        const char *family;
    } kGenerations[] = {
        {"RI5", "VEXA"}, {"R15", "VEXA"}, {"RI7", "VEXA2"}, {"RI8", "VEXA3"},
        {"RI9", "VEXA3"}, {"RI10", "VEXA4"}, {"RI11", "VEXA5"}, {"RI12", "VEXA6"},
        {"RI13", "VEXA7"},
    };
    for (const auto &g : kGenerations) {
        if (upperName == QLatin1String(g.name))
            return QString::fromLatin1(g.family);
    }
    return QString();
}

} // namespace

// Sets the two display texts only; the numeric type and subtype stay as the software keys decided
// them.
void CProduct::setCategoryFromInfo(const QList<SCategoryInfo> &categories)
{
    for (const SCategoryInfo &record : categories) {
        // Surrounding blanks and case are ignored, but a regional tag such as "en-us" does not
        // count as English.
        if (record.language.trimmed().compare(QLatin1String("en"), Qt::CaseInsensitive) != 0)
            continue;

        const QString &value = record.value;
        if (!value.isEmpty())
            category = value;

        auto startsWith = [&value](const char *prefix) {
            return value.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
        };
        // A value with none of these beginnings leaves typeString as it was.
        if (startsWith("Firmware") || startsWith("BIOS"))
            typeString = QStringLiteral("Firmware");
        else if (startsWith("Software") || startsWith("Utility") || startsWith("Application"))
            typeString = QStringLiteral("Software");
        else if (startsWith("Driver"))
            typeString = QStringLiteral("Driver");

        // "Firmware" has no dash and becomes "Firmware - Others". "Driver-Storage Fibre Channel"
        // is rewritten with blanks around the dash. Any other value with a dash stays as assigned
        // above; the second part is compared exactly, so one with a leading blank is not
        // rewritten.
        const QStringList parts = value.split(QLatin1Char('-'), Qt::KeepEmptyParts);
        if (parts.size() == 1) {
            category = parts.first() + QLatin1String(" - Others");
        } else {
            static const char *const kKept[] = {"Storage Fibre Channel Over Ethernet",
                                                "Storage Fibre Channel"};
            for (const char *kept : kKept) {
                if (parts.at(1) == QLatin1String(kept)) {
                    category = parts.first() + QLatin1String(" - ") + QLatin1String(kept);
                    break;
                }
            }
        }
        return; // only the first English record counts
    }
}

// Works in a fixed order: the loop picks the deciding key, its path gives type and subtype, and
// the subtype selects how the family is found. With an empty key list the path is empty, which
// ends as a driver of subtype 15 with an empty family.
CProduct CProduct::buildFromKeyInfo(const QList<SSwKeyInfo> &keys,
                                    const QList<SCategoryInfo> &categories,
                                    const QString &file, const SDeviceFamilyHooks &devices)
{
    CProduct p;
    QString path;
    QString name;
    QStringList names;

    // 1. Find the deciding key.
    for (const SSwKeyInfo &key : keys) {
        // After the loop, path and name belong to the key that caused a break, or else to the last
        // key. The steps below rely on this.
        path = key.expectedPath;
        name = key.name;
        names.append(name);

        // Devices that inventory themselves: their device class is not ours
        // to name.
        if (path.contains(QLatin1String(":SD"), Qt::CaseInsensitive)
            || path.contains(QLatin1String("tape"), Qt::CaseInsensitive)
            || path.contains(QLatin1String(":PowerPic"), Qt::CaseInsensitive)) {
            // Leaves before device_guid is assigned, so it keeps the value of an earlier key or
            // the empty default.
            p.self_inventory = true;
            break;
        }

        // Each key visited overwrites the GUID, so the last one counts. The hash lookup needs the
        // exact path, case included, and gives a null text for an unknown one.
        if (!path.contains(QLatin1String("firmware"), Qt::CaseInsensitive))
            p.device_guid = softwareDeviceGuid();
        else
            p.device_guid = m_devGUIDHash.value(path);

        if (path.contains(QLatin1String("software.component:vmware:zip"))
            || path.contains(QLatin1String("driver.component:vmware:zip")))
            break;
    }
    // The rpm case below counts these names, and two keys with one name must not pass for a
    // choice.
    names.removeDuplicates();

    // 2., 3. Type and subtype.
    p.type = getTypeFromSwKey(path);
    // Drivers bypass the rule table, where a text like ":NIC" would give them a device subtype;
    // only the VMware paths are told apart, as 45.
    if (p.type == TypeDriver) {
        p.subtype = (path.contains(QLatin1String("driver:vmware:zip"))
                     || path.contains(QLatin1String("driver.component:vmware:zip"), Qt::CaseInsensitive))
                        ? 45
                        : 15;
    } else {
        p.subtype = getSubtypeFromSwKey(path, name);
    }

    // 4. Category and type text.
    p.setCategoryFromInfo(categories);

    // 5. Family.
    auto allKeyNamesToAlternates = [&p, &keys]() {
        // Takes the whole key list, including keys behind the one that ended the loop, and keeps
        // repeated names.
        for (const SSwKeyInfo &key : keys)
            p.alternatefamilies.append(key.name);
    };

    switch (p.subtype) {
    case 2:
        p.family = name.toUpper();
        break;
    case 15:
    case 45:
    case 46:
        p.family = name;
        // Only these subtypes fill pathlist here, so the path comparison in operator== mainly
        // concerns them.
        for (const SSwKeyInfo &key : keys) {
            p.pathlist.append(key.expectedPath);
            p.alternatefamilies.append(key.name);
        }
        // Drops whatever surrounds the tool's name, so that "C:\x\TDL.EXE" and "tdl.exe" yield the
        // same family.
        if (name.contains(QLatin1String("tdl.exe"), Qt::CaseInsensitive))
            p.family = QStringLiteral("tdl.exe");
        break;
    case 26: {
        // The bare "mlnx-ofa_kernel" must stay last: the other names contain it, and a file
        // "kmod-mlnx-ofa_kernel-1.rpm" would otherwise get the shorter family.
        static const char *const kKernelPackages[] = {
            "mlnx-ofa_kernel-kmp-default", "kmod-mlnx-ofa_kernel", "mlnx-ofa_kernel-kmp-xen",
            "mlnx-ofa_kernel"};
        bool kernelPackage = false;
        for (const char *package : kKernelPackages) {
            if (file.contains(QLatin1String(package), Qt::CaseInsensitive)) {
                p.family = QString::fromLatin1(package);
                p.alternatefamilies.append(p.family);
                kernelPackage = true;
                break;
            }
        }
        if (kernelPackage)
            break;
        bool found = false;
        // With several distinct names the file name chooses. For the keys "toolB" and "libA" and
        // the file "toolB-1.2.rpm" the family is "toolB"; without the search it would be "libA",
        // the last key. The first name that fits wins.
        if (names.size() >= 2) {
            for (const QString &candidate : qAsConst(names)) {
                if (file.startsWith(candidate, Qt::CaseInsensitive)) {
                    name = candidate;
                    p.alternatefamilies.append(candidate);
                    found = true;
                    break;
                }
            }
        }
        p.family = name;
        // A name confirmed by the file stands alone as the alternate; otherwise any key name may
        // later match in isSameFamily.
        if (!found)
            allKeyNamesToAlternates();
        break;
    }
    case 20:
    case 30:
        p.family = name;
        break;
    case 16:
    case 17:
    case 21:
    case 42:
        // isSameFamily treats two empty families as equal, so such products can match without a
        // name.
        p.family = QLatin1String("");
        break;
    case 28:
        p.family = QStringLiteral("Tolva");
        break;
    case 39:
    case 40:
    case 41:
        p.family = QStringLiteral("Switch");
        break;
    case 37:
        p.family = QStringLiteral("Ampero");
        break;
    case 43:
        p.family = QStringLiteral("Tessark");
        break;
    case 18:
        p.family = QStringLiteral("MXKORT");
        break;
    case 44:
        p.family = QStringLiteral("mcp_switch");
        break;
    case 63:
        p.family = QStringLiteral("vexa-lpk");
        break;
    case 4: {
        p.family = managementProcessorGeneration(name.toUpper());
        if (p.family.isNull()) {
            // Reached only for a name outside the generation table. The platform set here takes
            // part in operator==, and the other key names become alternates.
            if (path.contains(QLatin1String("Ironwell"), Qt::CaseInsensitive)) {
                p.family = name;
                p.platform = QStringLiteral("IA64");
                allKeyNamesToAlternates();
            } else if (path.contains(QLatin1String("COOB"), Qt::CaseInsensitive)) {
                p.family = name;
                p.platform = QStringLiteral("x86");
                allKeyNamesToAlternates();
            }
        }
        // Runs for every product of this subtype, with an empty id when no family was found.
        recordDevicesUnder(devices, p.family.isNull() ? QLatin1String("") : p.family);
        break;
    }
    case 24:
        p.family = QStringLiteral("4GB");
        // One key with "8gb" in its name is enough, wherever it stands in the list.
        for (const SSwKeyInfo &key : keys) {
            if (key.name.contains(QLatin1String("8gb"), Qt::CaseInsensitive)) {
                p.family = QStringLiteral("8GB");
                break;
            }
        }
        break;
    case 12:
    case 52:
        // The device-family hook is called only when the key name does not identify the part,
        // because asking for the id also records it.
        if (name.contains(QLatin1String("qlogic"), Qt::CaseInsensitive)
            || name.compare(QLatin1String("FBWC"), Qt::CaseInsensitive) == 0)
            p.family = name;
        else
            p.family = familyIdOf(devices);
        break;
    case 47:
        p.family = QStringLiteral("Power_PIC");
        break;
    case 57:
        p.family = QStringLiteral("SPS");
        break;
    case 56:
        p.family = QStringLiteral("IE-Mk10");
        break;
    case 5:
    case 13:
    case 51:
    case 53:
    case 54:
    case 58:
    case 59:
    case 61:
    case 62:
    case 64:
    case 67:
    case 68:
    case 69:
        p.family = name;
        break;
    case 55:
        p.family = name.contains(QLatin1String("UBM"), Qt::CaseInsensitive) ? name
                                                                             : familyIdOf(devices);
        break;
    case 8:
        // Both ends must fit: "BCM_123PKG" is its own family, "BCM_123" goes to the device-family
        // map.
        p.family = (name.startsWith(QLatin1String("BCM_"), Qt::CaseInsensitive)
                    && name.endsWith(QLatin1String("PKG"), Qt::CaseInsensitive))
                       ? name
                       : familyIdOf(devices);
        break;
    default:
        // Subtypes such as 3, 6 and 7 are grouped by their devices, not by key names.
        p.family = familyIdOf(devices);
        break;
    }
    return p;
}
