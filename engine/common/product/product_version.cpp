// The version scheme of a product: which version class orders its versions.

#include "engine/common/product/product.h"

#include "engine/common/versionid/dateversionid.h"
#include "engine/common/versionid/depotversionid.h"
#include "engine/common/versionid/firmwareversionid.h"
#include "engine/common/versionid/majorminorversionid.h"
#include "engine/common/versionid/rpmversionid.h"
#include "engine/common/versionid/switchversionid.h"
#include "engine/common/versionid/vmwarevibversionid.h"

namespace {

// A subtype with a scheme gets a newly allocated version object. The raw pointer goes to the
// caller, and nothing here keeps or deletes it. nullptr means the subtype has no version class, so
// test the result before use. Subtypes without a case leave the switch for the range and family
// tests at the end.
CVersionID *firmwareVersion(const CProduct &p, const QString &version)
{
    switch (p.subtype) {
    case 2:
        // A plain date is a classic system ROM; anything with a "_" or a "("
        // is the UEFI form ("U30_1.52_10-14-2021", "1.52 (10/14/2021)").
        if (!version.contains(QLatin1Char('_')) && !version.contains(QLatin1Char('(')))
            return new CDateVersionID(version);
        return new CUefiSystemROMVersionID(version);
    case 4:
    case 63:
        if (p.platform.toUpper() == QLatin1String("IA64"))
            return new CVEXAVersionID(version);
        return new CSwitchVersionID(version);
    case 6:
    case 7:
    case 60:
        return new CSCSIVersionID(version);
    case 14:
        return new CDateVersionID(version);
    case 24:
        return new CLKVVersionID(version);
    case 28:
    case 43:
    case 44:
    case 53:
    case 54:
    case 56:
    case 57:
    case 58:
    case 59:
    case 64:
    case 66:
        return new CMajorMinorVersionID(version);
    case 29:
        return new CFCHBAVersionID(version);
    case 68:
        return new CGPUVersionID(version);
    case 69:
        return new CGPUHEXADecimalVersionID(version);
    // These numbers need their own cases although they yield nothing: under default, those from 1
    // to MaxSubtype would get one of the two general schemes at the end.
    case 0:
    case 15:
    case 19:
    case 25:
    case 26:
    case 27:
    case 30:
    case 45:
    case 46:
    case 51:
    case 67:
        return nullptr;
    default:
        break;
    }
    if (p.subtype < 1 || p.subtype > CProduct::MaxSubtype)
        return nullptr;
    // This comparison respects letter case, unlike the platform test above: "ia64" matches there,
    // but "Quenix" does not match here and gets CSwitchVersionID.
    if (p.family == QLatin1String("quenix"))
        return new CDEPOTVersionID(version);
    return new CSwitchVersionID(version);
}

} // namespace

// The type is tested first because a subtype number has no meaning alone: 45 gives
// CVMwareVIBVersionID for a driver but nullptr for software and firmware. The caller receives the
// new object.
CVersionID *CProduct::createVersionID(const QString &version) const
{
    switch (type) {
    case TypeDriver:
        if (subtype == 45)
            return new CVMwareVIBVersionID(version);
        return new CMajorMinorVersionID(version);
    case TypeSoftware:
        switch (subtype) {
        case 26:
        case 67:
            return new CRPMVersionID(version);
        case 30:
        case 51:
            return new CDEPOTVersionID(version);
        case 46:
            return new CVMwareVIBVersionID(version);
        default:
            return nullptr;
        }
    case TypeFirmware:
        return firmwareVersion(*this, version);
    default:
        return nullptr;
    }
}
