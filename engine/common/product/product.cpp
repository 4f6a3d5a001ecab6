/*
 * Turns software-key paths, XML nodes and display names into type and subtype numbers, and subtype
 * numbers back into display names. The constructors that take text or XML set the defaults, reduce
 * their input to one string and pass it to classifySwKey, which settles the type first because a
 * driver gets a fixed subtype without a look at the path rules. Other subtypes come from ordered
 * rule tables in which the first hit wins, so the place of a rule is part of its meaning. The
 * tables are constant; a display name can also depend on the family of the object.
 */
#include "engine/common/product/product.h"

#include <QDomElement>
#include <QDomNode>

namespace {

// Display names of the subtype numbers; index = subtype. Empty entries have no
// name. 6 depends on the family and is handled in getSubtypeString.
const char *const kSubtypeNames[CProduct::MaxSubtype + 1] = {
    "",                         // 0
    "",                         // 1
    "BIOS",                     // 2
    "Array Controller",         // 3
    "Management Processor",     // 4
    "Ironwell SFW",             // 5
    "SAS",                      // 6 ("SAS Hard Drive" for the family "quenix")
    "SAS",                      // 7
    "NIC",                      // 8
    "Intel NIC",                // 9
    "NetXEN NIC",               // 10
    "Tape",                     // 11
    "QLogic",                   // 12
    "Emulex",                   // 13
    "Brocade",                  // 14
    "Driver",                   // 15
    "OSN",                      // 16
    "MX2OSN",                   // 17
    "MXKORT",                   // 18
    "PCI",                      // 19
    "QLXController",            // 20
    "QLXDrive",                 // 21
    "SEP",                      // 22
    "BPM",                      // 23
    "LKV",                      // 24
    "Library",                  // 25
    "rpm",                      // 26
    "File",                     // 27
    "Tolva",                    // 28
    "FCHBA",                    // 29
    "Depot",                    // 30
    "InfiniBand",               // 31
    "Intel & Broadcom",         // 32
    "Broadcom",                 // 33
    "SASHBA",                   // 34
    "RV Controller",            // 35
    "Embedded NIC",             // 36
    "AMPERO",                   // 37
    "QUENIXSMIF",               // 38
    "switch:brocade",           // 39
    "switch:cisco",             // 40
    "switch:qlogic",            // 41
    "DHOSN",                    // 42
    "Tessark",                  // 43
    "mcp_switch",               // 44
    "VMware Driver",            // 45
    "VMware Software",          // 46
    "PowerPic",                 // 47
    "",                         // 48
    "Enclosure",                // 49
    "Backplane Expander",       // 50
    "",                         // 51
    "GoldPIC",                  // 52
    "Quillon",                  // 53
    "PowerSupply",              // 54
    "QLogic",                   // 55
    "Innovation Engine",        // 56
    "Server Platform Services", // 57
    "NVDIMM",                   // 58
    "TPM",                      // 59
    "NVME",                     // 60
    "UBM Backplane",            // 61
    "UBM",                      // 62
    "Language Pack",            // 63
    "NVMEBackPlane",            // 64
    "",                         // 65
    "ECM",                      // 66
    "deb",                      // 67
    "GPU Firmware",             // 68
    "GPU Firmware",             // 69
};

enum class Match { Contains, Equals, EndsWith };

// One row of a lookup table: when the text fits in the way match says, result is the answer. Rows
// are tried from the top, so a specific text has to stand above a shorter one it contains, as
// "Intel NIC" (9) does above "NIC" (8) and "UBM Backplane" (61) above "UBM" (62).
struct SRule {
    Match match;
    const char *text;
    // A subtype number or kSpecial, which is negative and so cannot be mistaken for a subtype.
    int result;
};

// Display name -> subtype, first match wins, case ignored.
const SRule kNameRules[] = {
    {Match::Contains, "BIOS", 2},
    {Match::Contains, "Array Controller", 3},
    {Match::Contains, "Management Processor", 4},
    {Match::Contains, "Language Pack", 63},
    {Match::Contains, "SAS", 6},
    {Match::Contains, "Intel NIC", 9},
    {Match::Contains, "NetXEN NIC", 10},
    {Match::Contains, "NIC", 8},
    {Match::Contains, "QLogic", 12},
    {Match::Contains, "GoldPIC", 52},
    {Match::Contains, "Quillon", 53},
    {Match::Contains, "Emulex", 13},
    {Match::Contains, "Brocade", 14},
    {Match::Contains, "Backplane Expander", 50},
    {Match::Contains, "PowerPic", 47},
    {Match::Contains, "PowerSupply", 54},
    {Match::Contains, "Innovation Engine", 56},
    {Match::Contains, "Server Platform Services", 57},
    {Match::Contains, "NVDIMM", 58},
    {Match::Contains, "TPM", 59},
    {Match::Contains, "UBM Backplane", 61},
    {Match::Contains, "UBM", 62},
    {Match::Equals, "NVME", 60},
    {Match::Equals, "NVMEBackPlane", 64},
    {Match::Equals, "ECM", 66},
    {Match::Equals, "GPU Firmware", 68},
};

// Expected path -> subtype, first match wins, case ignored. The two rules
// that need more than one text (":QLX" and "GPUUSB") are handled in code at
// their place in the order; kSpecial marks that place.
const int kSpecial = -1;
// Keep longer texts above the ones they contain: ":sd:sasexpander" (50) before ":sd:SAS" (7), that
// one and ":sashba" (34) before ":SAS" (6), ":switch:qlogic" (41) before ":QLOGIC" (12). A row
// moved below its shorter form could no longer be reached.
const SRule kSwKeyRules[] = {
    {Match::Contains, ":BIOS", 2},
    {Match::Contains, "SYSTEM", 2},
    {Match::Contains, "LPK-VEXA", 63},
    {Match::Contains, ":VEXA", 4},
    {Match::Contains, "MANAGEMENT", 4},
    {Match::Contains, ":SFW", 5},
    {Match::Contains, "IRONWELL SFW", 5},
    {Match::Contains, ":LKV", 24},
    {Match::Contains, ":sd:sasexpander", 50},
    {Match::Contains, ":sd:SAS", 7},
    {Match::Contains, ":sd:SATA", 7},
    {Match::Contains, ":sd:PowerPic", 47},
    {Match::Contains, ":PowerPic", 47},
    {Match::Contains, ":sd:CPLD", 48},
    {Match::Contains, ":sd:FPGA", 48},
    {Match::Contains, ":sashba", 34},
    {Match::Contains, ":SCSI", 6},
    {Match::Contains, ":SAS", 6},
    {Match::Contains, ":SATA", 6},
    {Match::Contains, ":AMPERO", 37},
    {Match::Contains, ":switch:cisco", 40},
    {Match::Contains, ":switch:qlogic", 41},
    {Match::Contains, ":switch:brocade", 39},
    {Match::Contains, ":mcp_switch", 44},
    {Match::Contains, ":OSN", 16},
    {Match::Contains, ":MX2OSN", 17},
    {Match::Contains, ":MXKORT", 18},
    {Match::Contains, ":DHOSN", 42},
    {Match::Contains, ":NIC", 8},
    {Match::Contains, ":INTEL_NIC", 9},
    {Match::Contains, ":NETXEN_NIC", 10},
    {Match::Contains, ":QLOGIC", 12},
    {Match::Contains, ":EMULEX", 13},
    {Match::Contains, ":BROCADE", 14},
    {Match::Contains, ":TAPE", 11},
    {Match::Contains, ":PCI", 19},
    {Match::Contains, ":QLX", kSpecial},
    {Match::Contains, ":SEP", 22},
    {Match::Contains, ":BPM", 23},
    {Match::Contains, ":sharedlibrary", 25},
    {Match::Contains, ":Library", 25},
    {Match::Contains, ":file", 27},
    {Match::Contains, ":package", 26},
    {Match::Contains, ":Rpm", 26},
    {Match::Contains, ":deb", 67},
    {Match::Contains, ":tolva", 28},
    {Match::Contains, ":tessark", 43},
    {Match::Contains, ":fchba", 29},
    {Match::Contains, ":Depot", 30},
    {Match::Contains, ":ib", 31},
    {Match::Contains, ":broadcom", 33},
    {Match::Contains, ":rvctrl", 35},
    {Match::Contains, ":quenixsmif", 38},
    {Match::Contains, ":lom", 36},
    {Match::Contains, ":legacy", 32},
    {Match::Contains, "driver:vmware:zip", 45},
    {Match::Contains, "driver.component:vmware:zip", 45},
    {Match::Contains, "software:vmware:zip", 46},
    {Match::Contains, "software.component:vmware:zip", 46},
    {Match::Contains, ":enclosure", 49},
    {Match::Contains, ":sd:varnokhostexplorer", 51},
    {Match::Contains, ":sd:goldpic", 52},
    {Match::Contains, ":quillon", 53},
    {Match::Contains, ":powersupply", 54},
    {Match::Contains, ":sd:disk_enclosure", 55},
    {Match::Contains, ":storagecontroller", 3},
    {Match::Contains, ":sd:ie", 56},
    {Match::Contains, ":sd:sps", 57},
    {Match::Contains, ":sd:nvdimm", 58},
    {Match::Contains, ":tpm", 59},
    {Match::EndsWith, ":sd:NVME", 60},
    {Match::EndsWith, ":ubmbackplane", 61},
    {Match::EndsWith, ":sd:ubm", 62},
    {Match::EndsWith, ":sd:nvmebackplane", 64},
    {Match::EndsWith, "smartnic", 65},
    {Match::EndsWith, ":sd:ECM", 66},
    {Match::EndsWith, "GPUUSB", kSpecial},
};

// Ignores case for all three kinds of match, so table texts may be written in mixed case even
// though callers pass upper-case text.
bool ruleHolds(const SRule &rule, const QString &text)
{
    const QString needle = QLatin1String(rule.text);
    switch (rule.match) {
    case Match::Contains:
        return text.contains(needle, Qt::CaseInsensitive);
    case Match::Equals:
        return text.compare(needle, Qt::CaseInsensitive) == 0;
    case Match::EndsWith:
        return text.endsWith(needle, Qt::CaseInsensitive);
    }
    // Each enumerator returns above; this covers a value outside the enumeration.
    return false;
}

} // namespace

// The state that the text and XML constructors start from. Subtype 1 has no display name, and
// comparePaths stays on until isSameFamily clears it.
CProduct::CProduct()
    : type(TypeNone), subtype(1), self_inventory(false), typeString(QStringLiteral("Firmware")),
      category(QStringLiteral("Software - Others")), device_guid(QLatin1String("")),
      comparePaths(true)
{
}

// Takes the numbers as given, without a range check; category stays null here instead of getting
// the default text.
CProduct::CProduct(int type_, int subtype_, const QString &typeString_)
    : type(type_), subtype(subtype_), self_inventory(false), typeString(typeString_),
      device_guid(QLatin1String("")), comparePaths(true)
{
}

// Delegation fills in the defaults first; classification then replaces type and subtype only, so
// typeString keeps "Firmware" whatever type is found.
CProduct::CProduct(const QString &swKeyPath) : CProduct()
{
    classifySwKey(swKeyPath);
}

CProduct::CProduct(const QDomNode &node) : CProduct()
{
    // QDomNode::toElement().text() joins all text and CDATA below the node;
    // for a non-element node collect the content by hand.
    QString text;
    // A null node leaves the text null, which classifySwKey turns into type 2 with subtype 15.
    if (!node.isNull()) {
        if (node.isElement()) {
            text = node.toElement().text();
        } else if (node.isText()) { // text or CDATA; a comment has no text
            text = node.nodeValue();
        } else {
            // Walks the direct children only; deeper text comes in through the text() of an
            // element child. Comments add nothing.
            for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
                if (child.isElement())
                    text += child.toElement().text();
                else if (child.isText() || child.isCDATASection())
                    text += child.nodeValue();
            }
        }
    }
    classifySwKey(text);
}

CProduct::CProduct(const QDomElement &element) : CProduct()
{
    // A null element and an absent attribute both give an empty text, hence a driver with subtype
    // 15.
    classifySwKey(element.isNull() ? QString() : element.attribute(QStringLiteral("type")));
}

// Memberwise copying is enough: the members are plain numbers, flags and Qt value types, so a
// changed copy leaves its source alone.
CProduct::CProduct(const CProduct &other) = default;
CProduct &CProduct::operator=(const CProduct &other) = default;
CProduct::~CProduct() = default;

// The type has to be known first, since a driver path such as "driver:nic" would otherwise hit the
// ":NIC" rule and get 8 instead of 15. No key name is at hand here, so a path ending in "GPUUSB"
// gets 68, not 69.
void CProduct::classifySwKey(const QString &text)
{
    type = getTypeFromSwKey(text);
    subtype = (type == TypeDriver) ? 15 : getSubtypeFromSwKey(text, QString());
}

QString CProduct::getTypeString() const
{
    return typeString;
}

// A number outside 0 to 69 gives a null text, while a number without a name gives an empty one.
// The range check must come before the table access, because the own subtype is a public member
// that can hold any value.
QString CProduct::getSubtypeString(int subtypeNumber) const
{
    const int n = (subtypeNumber == 0) ? subtype : subtypeNumber;
    if (n < 0 || n > MaxSubtype)
        return QString();
    // Depends on the family of this object even when the caller asks for number 6 explicitly; the
    // family is compared with regard to case.
    if (n == 6 && family == QLatin1String("quenix"))
        return QStringLiteral("SAS Hard Drive");
    return QString::fromLatin1(kSubtypeNames[n]);
}

// A two-way split: any number but 5 reads "Firmware", drivers and PCI included.
QString CProduct::getTypeName(int typeNumber)
{
    return typeNumber == TypeSoftware ? QStringLiteral("Software") : QStringLiteral("Firmware");
}

// Not an exact inverse of getSubtypeString, as some names are shared or contain others: "SAS"
// gives 6 though 7 has the same name, "QLogic" gives 12 and not 55, and "SASHBA" (34) gives 6
// through the "SAS" rule.
int CProduct::getSubtypeFromName(const QString &name)
{
    const QString upper = name.toUpper();
    for (const SRule &rule : kNameRules) {
        if (ruleHolds(rule, upper))
            return rule.result;
    }
    return 1;
}

// Empty parts keep their colons, so a default product reads "Firmware::".
QString CProduct::toString() const
{
    return typeString + QLatin1Char(':') + getSubtypeString() + QLatin1Char(':') + family;
}

// The order of the tests decides between overlapping texts: "firmware:pci" gives 1 because the
// firmware test comes first, and a software path that contains "pci" gives 3. Whatever fits no
// test, the empty path included, counts as a driver, so TypeNone is never returned.
int CProduct::getTypeFromSwKey(const QString &expectedPath)
{
    const QString p = expectedPath.toUpper();
    if (p.contains(QLatin1String("FIRMWARE"), Qt::CaseInsensitive))
        return TypeFirmware;
    if (p.contains(QLatin1String("PCI"), Qt::CaseInsensitive))
        return TypePCI;
    if (p.startsWith(QLatin1String("software"), Qt::CaseInsensitive))
        return TypeSoftware;
    // Reaches paths in which "software:rpm" stands behind some other leading text; those that
    // begin with it have already returned.
    if (p.contains(QLatin1String("software:rpm"), Qt::CaseInsensitive))
        return TypeSoftware;
    return TypeDriver;
}

// Walks kSwKeyRules from the top and returns at the first rule that holds. The key name matters
// only for the "GPUUSB" rule, so other callers may pass an empty one.
int CProduct::getSubtypeFromSwKey(const QString &expectedPath, const QString &keyName)
{
    const QString p = expectedPath.toUpper();
    for (const SRule &rule : kSwKeyRules) {
        if (!ruleHolds(rule, p))
            continue;
        if (rule.result != kSpecial)
            return rule.result;
        // The two special rules are told apart by their kind of match alone; a third one would
        // need its own test here. The upper-case text makes the case-sensitive search work:
        // "firmware:qlx_fc_drive" gives 21, "firmware:qlx" gives 20.
        if (rule.match == Match::Contains) // ":QLX"
            return p.contains(QLatin1String("_FC_DRIVE"), Qt::CaseSensitive) ? 21 : 20;
        // "GPUUSB": the two GPU packages have a subtype of their own.
        if (keyName.compare(QLatin1String("NVIDIA_GB100_GPU"), Qt::CaseInsensitive) == 0
            || keyName.compare(QLatin1String("NVIDIA_B200_PKG_FPGA"), Qt::CaseInsensitive) == 0)
            return 69;
        return 68;
    }
    // No rule fits: the path counts as an array controller, not as the nameless subtype 1 that
    // getSubtypeFromName falls back on.
    return 3;
}
