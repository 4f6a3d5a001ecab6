/*
 * Checks which version class a product chooses for a version text, going by its type, subtype,
 * family and platform and, for system ROMs, by the form of the text. A helper takes ownership of
 * the object the product creates and translates its exact runtime class into a readable name, or
 * "null" if there is none. One test compares these names with a table of combinations; the other
 * walks through the firmware subtypes and counts how many give an object.
 */
#include <gtest/gtest.h>

#include <memory>
#include <typeindex>
#include <typeinfo>

#include "engine/common/product/product.h"
#include "engine/common/versionid/dateversionid.h"
#include "engine/common/versionid/depotversionid.h"
#include "engine/common/versionid/firmwareversionid.h"
#include "engine/common/versionid/majorminorversionid.h"
#include "engine/common/versionid/rpmversionid.h"
#include "engine/common/versionid/switchversionid.h"
#include "engine/common/versionid/vmwarevibversionid.h"

namespace {

// Ties a readable name to a type, because the text of std::type_info::name() is
// implementation-defined and cannot be compared with a fixed string.
struct SClass {
    const char *name;
    std::type_index index;
};

template <typename T>
SClass cls(const char *name)
{
    return {name, std::type_index(typeid(T))};
}

// Name of the exact class of a version object ("null" for none).
std::string classOf(const CProduct &p, const QString &version)
{
    // The caller of createVersionID owns the result; the unique_ptr frees it on every return path.
    std::unique_ptr<CVersionID> v(p.createVersionID(version));
    if (!v)
        return "null";
    // A class must be listed here before a test can expect it, otherwise the helper answers
    // "unlisted".
    static const SClass kClasses[] = {
        cls<CMajorMinorVersionID>("CMajorMinorVersionID"),
        cls<CSwitchVersionID>("CSwitchVersionID"),
        cls<CGPUVersionID>("CGPUVersionID"),
        cls<CGPUHEXADecimalVersionID>("CGPUHEXADecimalVersionID"),
        cls<CDateVersionID>("CDateVersionID"),
        cls<CUefiSystemROMVersionID>("CUefiSystemROMVersionID"),
        cls<CRPMVersionID>("CRPMVersionID"),
        cls<CVMwareVIBVersionID>("CVMwareVIBVersionID"),
        cls<CDEPOTVersionID>("CDEPOTVersionID"),
        cls<CVEXAVersionID>("CVEXAVersionID"),
        cls<CFCHBAVersionID>("CFCHBAVersionID"),
        cls<CLKVVersionID>("CLKVVersionID"),
        cls<CSCSIVersionID>("CSCSIVersionID"),
    };
    // Takes the class of the object itself, not of the pointer. Comparing for equality keeps a
    // derived class from passing as its base, which a dynamic_cast would allow. Dereferencing is
    // possible because null has returned above.
    const std::type_index actual(typeid(*v));
    for (const SClass &c : kClasses) {
        if (c.index == actual)
            return c.name;
    }
    // Keeps an unexpected class apart from "null" and shows its raw name in the failure text.
    return std::string("unlisted ") + actual.name();
}

} // namespace

TEST(ProductVersion, ClassByTypeSubtypeFamilyAndPlatform)
{
    // The type is part of the choice: subtype 26 gives CRPMVersionID under type 5 but null under
    // type 1. Some subtypes are fixed whatever the family, such as 28, which stays
    // CMajorMinorVersionID even with "quenix".
    const struct {
        int type;
        int subtype;
        // Compared with case: for subtype 8 "quenix" gives the depot class, "Quenix" the switch
        // class.
        const char *family;
        // Decides for subtypes 4 and 63, ignoring case, so "Ia64" still selects CVEXAVersionID.
        const char *platform;
        // Decides for firmware subtype 2: a bare date such as "10/14/2021" or an empty text gives
        // CDateVersionID, while "1.52 (10/14/2021)", which only contains a date, gives
        // CUefiSystemROMVersionID.
        const char *version;
        const char *expected;
    } cases[] = {
        // drivers
        {2, 45, "", "", "1.0.0-1OEM.700", "CVMwareVIBVersionID"},
        {2, 15, "", "", "1.2.3", "CMajorMinorVersionID"},
        {2, 3, "quenix", "", "1.2.3", "CMajorMinorVersionID"},
        // software
        {5, 26, "", "", "1.0-1", "CRPMVersionID"},
        {5, 67, "", "", "1.0-1", "CRPMVersionID"},
        {5, 30, "", "", "2021.09.0", "CDEPOTVersionID"},
        {5, 51, "", "", "2021.09.0", "CDEPOTVersionID"},
        {5, 46, "", "", "1.0.0-1", "CVMwareVIBVersionID"},
        {5, 1, "", "", "1.0", "null"},
        {5, 2, "", "", "1.0", "null"},
        // firmware: system ROM by the form of the text
        {1, 2, "", "", "10/14/2021", "CDateVersionID"},
        {1, 2, "", "", "U30_1.52", "CUefiSystemROMVersionID"},
        {1, 2, "", "", "1.52 (10/14/2021)", "CUefiSystemROMVersionID"},
        {1, 2, "", "", "", "CDateVersionID"},
        // management processor and language pack by platform
        {1, 4, "", "ia64", "1.10", "CVEXAVersionID"},
        {1, 4, "", "IA64", "1.10", "CVEXAVersionID"},
        {1, 4, "", "x86", "1.10", "CSwitchVersionID"},
        {1, 4, "", "", "1.10", "CSwitchVersionID"},
        {1, 63, "", "Ia64", "1.10", "CVEXAVersionID"},
        {1, 63, "quenix", "", "1.10", "CSwitchVersionID"},
        {1, 6, "", "", "HPD5", "CSCSIVersionID"},
        {1, 7, "", "", "HPD5", "CSCSIVersionID"},
        {1, 60, "", "", "HPD5", "CSCSIVersionID"},
        {1, 14, "quenix", "", "05/01/2020", "CDateVersionID"},
        {1, 24, "", "", "1.0", "CLKVVersionID"},
        {1, 28, "quenix", "", "1.0", "CMajorMinorVersionID"},
        {1, 43, "", "", "1.0", "CMajorMinorVersionID"},
        {1, 44, "", "", "1.0", "CMajorMinorVersionID"},
        {1, 53, "", "", "1.0", "CMajorMinorVersionID"},
        {1, 54, "", "", "1.0", "CMajorMinorVersionID"},
        {1, 56, "", "", "1.0", "CMajorMinorVersionID"},
        {1, 57, "", "", "1.0", "CMajorMinorVersionID"},
        {1, 58, "", "", "1.0", "CMajorMinorVersionID"},
        {1, 59, "", "", "1.0", "CMajorMinorVersionID"},
        {1, 64, "", "", "1.0", "CMajorMinorVersionID"},
        {1, 66, "", "", "1.0", "CMajorMinorVersionID"},
        {1, 29, "", "", "2.10X6", "CFCHBAVersionID"},
        {1, 68, "", "", "96.00.5E", "CGPUVersionID"},
        {1, 69, "", "", "0x1A", "CGPUHEXADecimalVersionID"},
        // firmware without a version scheme
        {1, 0, "", "", "1.0", "null"},
        {1, 15, "", "", "1.0", "null"},
        {1, 19, "quenix", "", "1.0", "null"},
        {1, 25, "", "", "1.0", "null"},
        {1, 26, "", "", "1.0", "null"},
        {1, 27, "", "", "1.0", "null"},
        {1, 30, "", "", "1.0", "null"},
        {1, 45, "", "", "1.0", "null"},
        {1, 46, "", "", "1.0", "null"},
        {1, 51, "", "", "1.0", "null"},
        {1, 67, "", "", "1.0", "null"},
        {1, -1, "quenix", "", "1.0", "null"},
        {1, 70, "quenix", "", "1.0", "null"},
        // the rest of the firmware range: depot scheme for "quenix" only
        {1, 1, "", "", "1.0", "CSwitchVersionID"},
        {1, 3, "", "", "1.0", "CSwitchVersionID"},
        {1, 8, "", "", "1.0", "CSwitchVersionID"},
        {1, 8, "quenix", "", "1.0", "CDEPOTVersionID"},
        {1, 8, "Quenix", "", "1.0", "CSwitchVersionID"},
        {1, 48, "quenix", "", "1.0", "CDEPOTVersionID"},
        {1, 65, "", "", "1.0", "CSwitchVersionID"},
        // types without a scheme
        {3, 19, "", "", "1.0", "null"},
        {0, 1, "", "", "1.0", "null"},
        {4, 8, "", "", "1.0", "null"},
    };
    for (const auto &c : cases) {
        // A new product for each row, so no field is carried over from the row before.
        CProduct p;
        p.type = c.type;
        p.subtype = c.subtype;
        p.family = c.family;
        p.platform = c.platform;
        EXPECT_EQ(classOf(p, c.version), c.expected)
            << "type " << c.type << " subtype " << c.subtype << " family " << c.family
            << " platform " << c.platform << " version " << c.version;
    }
}

TEST(ProductVersion, EveryFirmwareSubtypeHasOneAnswer)
{
    // Subtypes 1..69 outside the explicit lists fall to the switch or depot
    // scheme; everything from 0 to 69 yields either an object or null, never
    // something else, and the product is left as it was.
    int objects = 0;
    // The upper bound is included. The count below takes it to be 69, so a larger MaxSubtype also
    // needs a new total there.
    for (int n = 0; n <= CProduct::MaxSubtype; ++n) {
        CProduct p(1, n, "Firmware");
        std::unique_ptr<CVersionID> v(p.createVersionID("1.0"));
        if (v)
            ++objects;
        // Creating a version object must not alter the product it is created from.
        EXPECT_EQ(p.subtype, n);
    }
    // Subtype 0 is one of the eleven, in line with its null row in the table above, which leaves
    // 59 objects.
    EXPECT_EQ(objects, 70 - 11); // of 0..69, only, 15, 19, 25, 26, 27, 30, 45, 46, 51, 67 have none
}
