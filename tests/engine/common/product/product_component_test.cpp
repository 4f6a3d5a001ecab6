#include <gtest/gtest.h>

#include <QMap>

#include "common/hintent/dbconnectionpool.h"
#include "common/hintent/hintent.h"
#include "engine/common/device_family_map/devicefamilymap.h"
#include "engine/common/product/product.h"
#include "support/templogger.h"
#include "tables/componentcategory.h"
#include "tables/device.h"
#include "tables/swkey.h"

namespace {

HSharedPtr key(const QString &path, const QString &name)
{
    HSharedPtr k(new CSWKey());
    k->setString(QStringLiteral("sw_key_expected_path"), path);
    k->setString(QStringLiteral("sw_key_name"), name);
    return k;
}

HSharedPtr category(const QString &language, const QString &value)
{
    HSharedPtr c(new CComponentCategory());
    c->setString(QStringLiteral("key"), QStringLiteral("category"));
    c->setString(QStringLiteral("language"), language);
    c->setString(QStringLiteral("value"), value);
    return c;
}

// A PCI device whose key is "PCI:<VEN><DEV>:" in upper case.
HSharedPtr pci(const QString &vendor, const QString &dev)
{
    HSharedPtr d(new CDevice());
    d->setString(QStringLiteral("device_type"), QStringLiteral("pci"));
    d->setString(QStringLiteral("vendor"), vendor);
    d->setString(QStringLiteral("device"), dev);
    return d;
}

// A real database in a temporary folder with every table created, and a
// device-family map that starts from it as a new run of the worker would.
class ProductComponentTest : public fwrtest::LoggedTest
{
protected:
    void SetUp() override
    {
        CDBConnectionPool::getInstance()->reset();
        CDBConnectionPool::getInstance()->setDatabase(tmpPath("engine.db"));
        ASSERT_TRUE(CHIntent::createTables());
        newRun();
    }
    void TearDown() override
    {
        delete CDeviceFamilyMap::mp_instance.exchange(nullptr);
        CDBConnectionPool::getInstance()->reset();
    }
    void newRun()
    {
        delete CDeviceFamilyMap::mp_instance.exchange(nullptr);
        CDeviceFamilyMap::m_familyIndex = 0;
        CDeviceFamilyMap::getInstance();
    }

    // device_id -> family_id of every stored family row.
    QMap<QString, QString> familyRows(int *count = nullptr) const
    {
        bool ok = false;
        const HIntentList rows = CHIntent::findAll(QStringLiteral("CDeviceFamilyRecord"), &ok);
        EXPECT_TRUE(ok);
        QMap<QString, QString> result;
        for (const HSharedPtr &row : rows)
            result.insert(row->getString(QStringLiteral("device_id"), &ok),
                          row->getString(QStringLiteral("family_id"), &ok));
        if (count)
            *count = rows.size();
        return result;
    }
};

} // namespace

TEST_F(ProductComponentTest, ProductFromStoredRecords)
{
    {
        const CProduct p = CProduct::buildFromComponent(
            {key("firmware:system", "u30_rom")}, {pci("1", "2")},
            {category("ja", "Software - x"), category("en", "BIOS - System ROM")}, "cp01.fwpkg");
        EXPECT_EQ(p.type, 1);
        EXPECT_EQ(p.subtype, 2);
        EXPECT_EQ(p.family, "U30_ROM");
        EXPECT_EQ(p.device_guid, CProduct::m_devGUIDHash.value("firmware:system"));
        EXPECT_FALSE(p.device_guid.isEmpty());
        EXPECT_EQ(p.typeString, "Firmware");
        EXPECT_EQ(p.category, "BIOS - System ROM");
        EXPECT_EQ(p.getSubtypeString(), "BIOS");
    }
    {
        // Records whose members are absent read as empty texts; null records
        // are passed over.
        HSharedPtr bare(new CHIntent(QStringLiteral("CSWKey")));
        bare->setString(QStringLiteral("sw_key_expected_path"), QStringLiteral("software:rpm"));
        const CProduct p = CProduct::buildFromComponent({HSharedPtr(), bare}, {},
                                                        {HSharedPtr()}, "pkg-1.0.rpm");
        EXPECT_EQ(p.type, 5);
        EXPECT_EQ(p.subtype, 26);
        EXPECT_EQ(p.family, "");
        EXPECT_FALSE(p.family.isNull());
        EXPECT_EQ(p.alternatefamilies, QStringList({""}));
        EXPECT_EQ(p.category, "Software - Others");
        EXPECT_EQ(p.typeString, "Firmware");
    }
    {
        const CProduct p = CProduct::buildFromComponent(
            {key("software.component:vmware:zip", "esx-a"), key("software:vmware:zip", "esx-b")},
            {}, {category("EN", "Software - VMware")}, "bundle.zip");
        EXPECT_EQ(p.type, 5);
        EXPECT_EQ(p.subtype, 46);
        EXPECT_EQ(p.family, "esx-a");
        EXPECT_EQ(p.device_guid, CProduct::softwareDeviceGuid());
        EXPECT_EQ(p.pathlist, QStringList({"software.component:vmware:zip", "software:vmware:zip"}));
        EXPECT_EQ(p.alternatefamilies, QStringList({"esx-a", "esx-b"}));
        EXPECT_EQ(p.typeString, "Software");
    }
    // None of these needed a device family.
    EXPECT_TRUE(familyRows().isEmpty());

    // The category rule on its own.
    CProduct p;
    p.setCategory({category("en", "Firmware-Storage Fibre Channel")});
    EXPECT_EQ(p.category, "Firmware - Storage Fibre Channel");
}

TEST_F(ProductComponentTest, DeviceFamiliesAreStoredAndSurviveARun)
{
    // Keys "firmware:system" then "firmware:sd:cpld": the scan stops at the
    // second, the family is a new device family id.
    const CProduct cpld = CProduct::buildFromComponent(
        {key("firmware:system", "a"), key("firmware:sd:cpld", "b")},
        {pci("10df", "e200"), pci("10DF", "E300")}, {}, "cpld.fwpkg");
    EXPECT_TRUE(cpld.self_inventory);
    EXPECT_EQ(cpld.type, 1);
    EXPECT_EQ(cpld.subtype, 48);
    EXPECT_EQ(cpld.family, "0");
    EXPECT_EQ(cpld.device_guid, CProduct::m_devGUIDHash.value("firmware:system"));

    // A second component that shares one device joins that family, and its
    // new device is recorded under it.
    const CProduct sas = CProduct::buildFromComponent(
        {key("firmware:SAS", "drive")}, {pci("aaaa", "0001"), pci("10df", "E300")}, {},
        "sas.fwpkg");
    EXPECT_EQ(sas.subtype, 6);
    EXPECT_EQ(sas.family, "0");

    // Unrelated devices: the next number.
    const CProduct nic = CProduct::buildFromComponent({key("firmware:nic", "nic_fw")},
                                                      {pci("8086", "1572")}, {}, "nic.fwpkg");
    EXPECT_EQ(nic.family, "1");

    // Management processors record their devices under their own family text,
    // an unknown one under the empty id.
    const CProduct mp = CProduct::buildFromComponent(
        {key("firmware:vexa4", "ri10")}, {pci("103c", "3306")},
        {category("en", "Firmware - Lights-Out Management")}, "mp.fwpkg");
    EXPECT_EQ(mp.subtype, 4);
    EXPECT_EQ(mp.family, "VEXA4");
    const CProduct unknownMp = CProduct::buildFromComponent(
        {key("firmware:vexa9", "other")}, {pci("103c", "ffff")}, {}, "mp2.fwpkg");
    EXPECT_TRUE(unknownMp.family.isNull());
    // A generation name never moves a device already in a family.
    CProduct::buildFromComponent({key("firmware:vexa4", "RI11")}, {pci("8086", "1572")}, {},
                                 "mp3.fwpkg");

    const QMap<QString, QString> expected{
        {"PCI:10DFE200:", "0"}, {"PCI:10DFE300:", "0"},   {"PCI:AAAA0001:", "0"},
        {"PCI:80861572:", "1"}, {"PCI:103C3306:", "VEXA4"}, {"PCI:103CFFFF:", ""}};
    int rows = 0;
    EXPECT_EQ(familyRows(&rows), expected);
    EXPECT_EQ(rows, expected.size());

    // The next run reads the rows back: the same devices, the same families,
    // and new families continue after the stored numbers.
    newRun();
    EXPECT_EQ(CProduct::buildFromComponent({key("firmware:sd:cpld", "b")}, {pci("AAAA", "0001")},
                                           {}, "cpld2.fwpkg")
                  .family,
              "0");
    EXPECT_EQ(CProduct::buildFromComponent({key("firmware:nic", "n")},
                                           {pci("1", "1"), pci("8086", "1572")}, {}, "nic2.fwpkg")
                  .family,
              "1");
    EXPECT_EQ(CProduct::buildFromComponent({key("firmware:qlogic", "hba")}, {pci("1077", "2031")},
                                           {}, "hba.fwpkg")
                  .family,
              "2");
    EXPECT_EQ(familyRows().value("PCI:11:"), "1");
}
