// Constant tables of CProduct: the device-class GUIDs and the update tools
// known under two names. Built during static initialisation, read-only after.

#include "engine/common/product/product.h"

namespace {

// One row per device class: its GUID, the software-key expected paths that
// name it, and the type/subtype keys ("Firmware|<subtype display name>",
// "firmware", "Software") that name it. Every key of a row maps to the row's
// GUID. Within a row the type/subtype keys are listed in priority order: the
// reverse lookup (GUID -> type and subtype) takes the first one, rows being
// searched top to bottom. Keys that name a subtype come before the bare
// "firmware", which names no type the lookup could set.
//
// PLACEHOLDER VALUES: the GUIDs below are invented stand-ins of the right
// shape (8-4-4-4-12 hexadecimal digits), one per row, so that the rules can be
// exercised. Replace them with the maker's device-class identifiers; nothing
// else needs to change. The "firmware:sd:tpm" row carries the agreed
// placeholder of four groups of "F" and a last group of "0", and the GPU row
// is written in lower-case hexadecimal like the value it stands for.
struct SGuidRow {
    const char *guid;
    const char *paths[5];          // null-terminated
    const char *typeSubtypeKeys[4]; // null-terminated
};

const SGuidRow kGuidRows[] = {
    {"5EED0000-0000-0000-0000-000000000001", // management processor
     {"firmware:vexa2", "firmware:vexa3", "firmware:vexa4", nullptr},
     {"Firmware|Management Processor", nullptr}},
    {"5EED0000-0000-0000-0000-000000000002", {"firmware:vexa5", nullptr}, {nullptr}},
    {"5EED0000-0000-0000-0000-000000000003", // language pack
     {"firmware:lpk-vexa", nullptr},
     {"Firmware|Language Pack", nullptr}},
    {"5EED0000-0000-0000-0000-000000000004", // system ROM
     {"firmware:system", nullptr},
     {"Firmware|BIOS", nullptr}},
    {"5EED0000-0000-0000-0000-000000000005", {"firmware:sd:cpld", nullptr}, {nullptr}},
    {"5EED0000-0000-0000-0000-000000000006",
     {"firmware:powersupply", nullptr},
     {"Firmware|PowerSupply", nullptr}},
    {"5EED0000-0000-0000-0000-000000000007",
     {"firmware:sd:powerpic", nullptr},
     {"Firmware|PowerPic", nullptr}},
    {"5EED0000-0000-0000-0000-000000000008",
     {"firmware:sd:nvmebackplane", nullptr},
     {"Firmware|NVMe Backplane", nullptr}},
    {"5EED0000-0000-0000-0000-000000000009", {"firmware:sd:nvdimm", nullptr}, {nullptr}},
    {"5EED0000-0000-0000-0000-00000000000A",
     {"firmware:sd:sasexpander", nullptr},
     {"Firmware|Backplane Expander", nullptr}},
    {"5EED0000-0000-0000-0000-00000000000B",
     {"firmware:sd:switchbackplane", "firmware:sd:microsdusb", "firmware:sd:goldpic",
      "firmware:qlogic", nullptr},
     {"Firmware|Array Controller", "Firmware|GoldPIC", "Firmware|QLogic", nullptr}},
    {"5EED0000-0000-0000-0000-00000000000C",
     {"firmware:sd:SAS", "firmware:SAS", "firmware:SATA", "firmware:sd:SATA", nullptr},
     {"Firmware|SAS", nullptr}},
    {"5EED0000-0000-0000-0000-00000000000D",
     {"firmware:quillon", nullptr},
     {"Firmware|Quillon", nullptr}},
    {"5EED0000-0000-0000-0000-00000000000E",
     {"firmware", "firmware:brocade", "firmware:emulex", nullptr},
     {"Firmware|Brocade", "Firmware|Emulex", "firmware", nullptr}},
    {"5EED0000-0000-0000-0000-00000000000F",
     {"firmware:nic", "firmware:intel_nic", "firmware:netxen_nic", nullptr},
     {"Firmware|NIC", "Firmware|Intel NIC", "Firmware|NetXEN NIC", nullptr}},
    {"5EED0000-0000-0000-0000-000000000010",
     {"firmware:sd:ie", nullptr},
     {"Firmware|Innovation Engine", nullptr}},
    {"5EED0000-0000-0000-0000-000000000011",
     {"firmware:sd:sps", nullptr},
     {"Firmware|Server Platform Services", nullptr}},
    {"FFFFFFFF-FFFF-FFFF-FFFF-000000000000", {"firmware:sd:tpm", nullptr}, {nullptr}},
    {"5EED0000-0000-0000-0000-000000000013",
     {"firmware:ubmbackplane", nullptr},
     {"Firmware|UBM Backplane", nullptr}},
    {"5EED0000-0000-0000-0000-000000000014",
     {"firmware:sd:ubm", nullptr},
     {"Firmware|UBM", nullptr}},
    {"5EED0000-0000-0000-0000-000000000015",
     {"firmware:sd:ECM", nullptr},
     {"Firmware|ECM", nullptr}},
    {"5EED0000-0000-0000-0000-000000000016", // software
     {nullptr},
     {"Software", nullptr}},
    {"5eed0000-0000-0000-0000-000000000017", // GPU
     {nullptr},
     {"Firmware|GPU", nullptr}},
};

// The two target GUIDs of a management-processor payload device (the device
// row added for the first device of such a payload carries one of them).
// PLACEHOLDER VALUES like the rows above: replace them with the maker's
// target identifiers.
const char *const kManagementProcessorTargetGuids[2] = {
    "5EED0000-0000-0000-0001-000000000001",
    "5EED0000-0000-0000-0001-000000000002",
};

const char *const kSoftwareGuidKey = "Software";

QHash<QString, QString> buildPathHash()
{
    QHash<QString, QString> hash;
    for (const SGuidRow &row : kGuidRows)
        for (const char *const *p = row.paths; *p; ++p)
            hash.insert(QString::fromLatin1(*p), QString::fromLatin1(row.guid));
    return hash;
}

QHash<QString, QString> buildTypeSubtypeHash()
{
    QHash<QString, QString> hash;
    for (const SGuidRow &row : kGuidRows)
        for (const char *const *k = row.typeSubtypeKeys; *k; ++k)
            hash.insert(QString::fromLatin1(*k), QString::fromLatin1(row.guid));
    return hash;
}

QStringList buildTypeSubtypeKeyOrder()
{
    QStringList keys;
    for (const SGuidRow &row : kGuidRows)
        for (const char *const *k = row.typeSubtypeKeys; *k; ++k)
            keys.append(QString::fromLatin1(*k));
    return keys;
}

QStringList buildMultipleSwkeyList()
{
    const QString pattern = QStringLiteral("%1%2");
    return {pattern.arg(QStringLiteral("tdl.exe"), QStringLiteral("zephtdl.exe")),
            pattern.arg(QStringLiteral("tdl"), QStringLiteral("zephtdl")),
            pattern.arg(QStringLiteral("arraydiagcli.exe"), QStringLiteral("zepharraydiagcli.exe"))};
}

} // namespace

QHash<QString, QString> CProduct::m_devGUIDHash = buildPathHash();
QHash<QString, QString> CProduct::m_devTypeSubtypeGUIDHash = buildTypeSubtypeHash();
QStringList CProduct::m_devTypeSubtypeKeyOrder = buildTypeSubtypeKeyOrder();
QStringList CProduct::m_multipleSwkeySupportedList = buildMultipleSwkeyList();

QString CProduct::softwareDeviceGuid()
{
    return m_devTypeSubtypeGUIDHash.value(QLatin1String(kSoftwareGuidKey));
}

QString CProduct::managementProcessorTargetGuid(int index)
{
    if (index < 0 || index > 1)
        return QString();
    return QString::fromLatin1(kManagementProcessorTargetGuids[index]);
}

void CProduct::getTypeSubtypeFromDeviceGuid(const QString &guid, int &typeOut, int &subtypeOut)
{
    // Walk the keys in table order, not in hash order, so that a GUID shared
    // by several keys always gives the same answer. GUIDs are hexadecimal
    // text, so letter case carries no meaning: callers hand them over in
    // upper case while a stored value may be written in lower case.
    QString key;
    for (const QString &candidate : qAsConst(m_devTypeSubtypeKeyOrder)) {
        if (m_devTypeSubtypeGUIDHash.value(candidate).compare(guid, Qt::CaseInsensitive) == 0
            && !guid.isEmpty()) {
            key = candidate;
            break;
        }
    }
    if (key.isNull())
        return;

    const QStringList parts = key.split(QLatin1Char('|'), Qt::KeepEmptyParts);
    if (parts.first() == QLatin1String("Firmware"))
        typeOut = TypeFirmware;
    else if (parts.first() == QLatin1String("Software"))
        typeOut = TypeSoftware;
    subtypeOut = (parts.size() < 2) ? 1 : getSubtypeFromName(parts.at(1));
}

QString CProduct::getDeviceGuid(int typeNumber, int subtypeNumber) const
{
    QString typeText;
    if (typeNumber == TypeFirmware)
        typeText = QStringLiteral("Firmware");
    else if (typeNumber == TypeSoftware)
        typeText = QStringLiteral("Software");

    QString key;
    if (typeNumber == TypeSoftware) {
        key = QLatin1String(kSoftwareGuidKey);
    } else {
        const QString name = getSubtypeString(subtypeNumber);
        key = name.isEmpty() ? typeText : typeText + QLatin1Char('|') + name;
    }
    const auto it = m_devTypeSubtypeGUIDHash.constFind(key);
    return it == m_devTypeSubtypeGUIDHash.constEnd() ? QString() : it.value();
}
