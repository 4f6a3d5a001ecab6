/*
 * Checks the two GUID tables of CProduct and the conversions built on them. One table is keyed by
 * software key path, the other by a "type|subtype name" text, and byPath() and byKey() read them
 * so that expectations follow the stored values. Several keys can share one GUID, so going from a
 * GUID to a subtype loses detail; the last test therefore compares GUIDs after a round trip and
 * not subtypes.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include "engine/common/product/product.h"

namespace {

// A missing key gives a null string, so a typing error in an expectation can look like a GUID that
// was not found.
QString byKey(const char *typeSubtypeKey)
{
    return CProduct::m_devTypeSubtypeGUIDHash.value(typeSubtypeKey);
}

QString byPath(const char *path)
{
    return CProduct::m_devGUIDHash.value(path);
}

} // namespace

TEST(ProductGuidTables, ShapeAndRows)
{
    // These sizes, and the count of distinct values below, have to be updated together with any
    // row added to or removed from the tables.
    EXPECT_EQ(CProduct::m_devGUIDHash.size(), 33);
    EXPECT_EQ(CProduct::m_devTypeSubtypeGUIDHash.size(), 25);

    const QRegularExpression upper("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    const QRegularExpression lower("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
    // Collects the values of both tables, 33 plus 25 entries, which collapse to 23 because related
    // keys repeat the same GUID.
    QSet<QString> all;
    for (const QString &v : CProduct::m_devGUIDHash.values() + CProduct::m_devTypeSubtypeGUIDHash.values()) {
        all.insert(v);
        if (v == byKey("Firmware|GPU"))
            EXPECT_TRUE(lower.match(v).hasMatch()) << qPrintable(v);
        else
            EXPECT_TRUE(upper.match(v).hasMatch()) << qPrintable(v);
    }
    EXPECT_EQ(all.size(), 23); // one value per row
    EXPECT_EQ(byPath("firmware:sd:tpm"), "FFFFFFFF-FFFF-FFFF-FFFF-000000000000");

    // Keys of one row share their value; a software key and the type/subtype
    // key of the same row agree.
    const QList<QStringList> rows = {
        {"firmware:vexa2", "firmware:vexa3", "firmware:vexa4", "Firmware|Management Processor"},
        {"firmware:lpk-vexa", "Firmware|Language Pack"},
        {"firmware:system", "Firmware|BIOS"},
        {"firmware:powersupply", "Firmware|PowerSupply"},
        {"firmware:sd:powerpic", "Firmware|PowerPic"},
        {"firmware:sd:nvmebackplane", "Firmware|NVMe Backplane"},
        {"firmware:sd:sasexpander", "Firmware|Backplane Expander"},
        {"firmware:sd:switchbackplane", "firmware:sd:microsdusb", "firmware:sd:goldpic",
         "firmware:qlogic", "Firmware|Array Controller", "Firmware|GoldPIC", "Firmware|QLogic"},
        {"firmware:sd:SAS", "firmware:SAS", "firmware:SATA", "firmware:sd:SATA", "Firmware|SAS"},
        {"firmware:quillon", "Firmware|Quillon"},
        {"firmware", "firmware:brocade", "firmware:emulex", "Firmware|Brocade", "Firmware|Emulex"},
        {"firmware:nic", "firmware:intel_nic", "firmware:netxen_nic", "Firmware|NIC",
         "Firmware|Intel NIC", "Firmware|NetXEN NIC"},
        {"firmware:sd:ie", "Firmware|Innovation Engine"},
        {"firmware:sd:sps", "Firmware|Server Platform Services"},
        {"firmware:ubmbackplane", "Firmware|UBM Backplane"},
        {"firmware:sd:ubm", "Firmware|UBM"},
        {"firmware:sd:ECM", "Firmware|ECM"},
    };
    for (const QStringList &row : rows) {
        const QString expected = CProduct::m_devGUIDHash.value(row.first());
        // Two missing keys would compare equal as null strings, so the first key must be present
        // before the others are measured against it.
        ASSERT_FALSE(expected.isEmpty()) << qPrintable(row.first());
        for (const QString &key : row) {
            // The bar appears only in type/subtype keys, so it tells which table to ask.
            const QString v = key.contains('|') ? CProduct::m_devTypeSubtypeGUIDHash.value(key)
                                                : CProduct::m_devGUIDHash.value(key);
            EXPECT_EQ(v, expected) << qPrintable(key);
        }
    }
    EXPECT_EQ(byKey("firmware"), byPath("firmware"));
    // Keys are compared exactly.
    EXPECT_FALSE(CProduct::m_devGUIDHash.contains("FIRMWARE:SYSTEM"));
    // The table holds "firmware:sd:SAS", and this spelling differs only in case. Path
    // classification ignores case for many keys, so a path can be classified correctly and still
    // have no GUID.
    EXPECT_FALSE(CProduct::m_devGUIDHash.contains("firmware:sd:sas"));
    EXPECT_EQ(CProduct::softwareDeviceGuid(), byKey("Software"));
}

// The GUID leads to a "type|subtype name" key, whose parts are then classified by name:
// "Firmware|BIOS" gives 1 and 2. "Software" has no subtype part and gives 1. The value of
// "firmware:sd:tpm" is in the path table, but that alone is not enough to be recognised.
TEST(ProductGuidTables, GuidGivesTypeAndSubtype)
{
    const struct {
        QString guid;
        int type;
        int subtype;
    } cases[] = {
        {byKey("Firmware|BIOS"), 1, 2},
        {byKey("Firmware|BIOS").toLower(), 1, 2},
        {byKey("Firmware|Management Processor"), 1, 4},
        {byKey("Firmware|Language Pack"), 1, 63},
        {byKey("Firmware|SAS"), 1, 6},
        {byKey("Firmware|UBM Backplane"), 1, 61},
        {byKey("Software"), 5, 1},
        // "NVMe Backplane" and "GPU" match no name rule.
        {byKey("Firmware|NVMe Backplane"), 1, 1},
        {byKey("Firmware|GPU"), 1, 1},
        // The GPU value is stored in lower case; callers pass GUIDs in upper
        // case, and the lookup still finds it.
        {byKey("Firmware|GPU").toUpper(), 1, 1},
        // Shared values: the first key of the row wins, every time.
        {byKey("Firmware|QLogic"), 1, 3},   // Array Controller
        {byKey("Firmware|Intel NIC"), 1, 8}, // NIC
        {byKey("Firmware|Emulex"), 1, 14},  // Brocade, not the bare "firmware"
        // Unknown values change nothing.
        {"00000000-0000-0000-0000-000000000000", 0, 1},
        {byPath("firmware:vexa5"), 0, 1},
        {byPath("firmware:sd:tpm"), 0, 1},
        {"", 0, 1},
        {QString(), 0, 1},
    };
    for (const auto &c : cases) {
        // Type 0 and subtype 1 are the starting values, so rows that expect them show that an
        // unknown GUID leaves both arguments untouched.
        CProduct p;
        CProduct::getTypeSubtypeFromDeviceGuid(c.guid, p.type, p.subtype);
        EXPECT_EQ(p.type, c.type) << qPrintable(c.guid);
        EXPECT_EQ(p.subtype, c.subtype) << qPrintable(c.guid);
    }
}

// For firmware the lookup key is built from the display name, so 55 finds the QLogic entry just as
// 12 would. Software ignores the subtype, and the other types tried have no GUID.
TEST(ProductGuidTables, TypeAndSubtypeGiveGuid)
{
    CProduct p;
    EXPECT_EQ(p.getDeviceGuid(1, 2), byKey("Firmware|BIOS"));
    EXPECT_EQ(p.getDeviceGuid(1, 4), byKey("Firmware|Management Processor"));
    EXPECT_EQ(p.getDeviceGuid(1, 55), byKey("Firmware|QLogic"));
    EXPECT_EQ(p.getDeviceGuid(1, 7), byKey("Firmware|SAS"));
    for (int s : {0, 1, 26, 46})
        EXPECT_EQ(p.getDeviceGuid(5, s), byKey("Software")) << s;
    // Some of these have no display name; others have one that differs from the table key, such as
    // "GPU Firmware" against "GPU", and the exact comparison finds nothing.
    for (int s : {1, 48, 51, 64, 65, 68, 69, 15, 70, -3}) {
        EXPECT_TRUE(p.getDeviceGuid(1, s).isNull()) << s;
    }
    for (int t : {0, 2, 3})
        EXPECT_TRUE(p.getDeviceGuid(t, 2).isNull()) << t;

    // 0 stands for the own subtype; 6 depends on the family.
    p.subtype = 6;
    EXPECT_EQ(p.getDeviceGuid(1, 0), byKey("Firmware|SAS"));
    // This family changes the display name to "SAS Hard Drive", which is not a key in the table.
    p.family = "quenix";
    EXPECT_TRUE(p.getDeviceGuid(1, 0).isNull());

    // Round trip for every subtype whose display name is a key.
    CProduct plain;
    for (int s = 1; s <= CProduct::MaxSubtype; ++s) {
        const QString guid = plain.getDeviceGuid(1, s);
        if (guid.isEmpty())
            continue;
        int type = 0, subtype = 1;
        CProduct::getTypeSubtypeFromDeviceGuid(guid, type, subtype);
        EXPECT_EQ(type, 1) << s;
        // The subtype may come back different: 55 gives the QLogic GUID, which is read as 3, the
        // Array Controller, and 3 gives the same GUID again.
        EXPECT_EQ(plain.getDeviceGuid(type, subtype), guid) << s;
    }
}
