/*
 * Feeds small hand-written XML trees to populateSupportedDevices and checks the two results it
 * leaves behind: the supported_devices rows on the component and the list of SLES package names
 * kept by m_util. Rows are read straight from the record and, for the vendors, again after a save
 * and reload. The name list is read back through slesComponents and grows from call to call within
 * a test, so expected names are gathered in call order.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "savedreaderfixture.h"

namespace {

class SupportedDevicesTest : public fwrtest::SavedReaderTest
{
};

// Two groups of two devices, so four rows. The data mixes a full entry, a known name in capitals
// beside an unknown one, a member given twice and a device with no data. The first test's table
// and the count of 4 in the second depend on it.
const char kTwoGroups[] = R"(<cp><prerequisites><supported_devices>
  <supported_devices_and>
    <supported_device type="pci">
      <supported_device_data name="ven">8086</supported_device_data>
      <supported_device_data name="dev">1572</supported_device_data>
      <supported_device_data name="subven">1590</supported_device_data>
      <supported_device_data name="subdev">0000</supported_device_data>
    </supported_device>
    <supported_device type="pci">
      <supported_device_data name="VEN">14e4</supported_device_data>
      <supported_device_data name="slot">3</supported_device_data>
    </supported_device>
  </supported_devices_and>
  <supported_devices_and>
    <supported_device type="usb">
      <supported_device_data name="Id">0x1A</supported_device_data>
      <supported_device_data name="dev">first</supported_device_data>
      <supported_device_data name="DEV">second</supported_device_data>
    </supported_device>
    <supported_device type="pci"/>
  </supported_devices_and>
</supported_devices></prerequisites></cp>)";

TEST_F(SupportedDevicesTest, GroupsGiveOneRowPerDeviceInDocumentOrder)
{
    auto c = component(QStringLiteral("zeph-nic-sles15-1.0.x86_64.rpm"));
    m_util->populateSupportedDevices(c.get(), tree(kTwoGroups));
    // Rows in document order; the stored rows come back in no set order.
    const HIntentList rows = children(*c, "supported_devices");
    // Has to stop the test on a mismatch: the loop below indexes expected[] by row number, and a
    // fifth row would read past its end.
    ASSERT_EQ(rows.size(), 4);
    QStringList storedVendors;
    for (const HSharedPtr &row : children(saveAndReload(*c), "supported_devices"))
        storedVendors << text(row, "vendor");
    // Sorting takes the load order out of the comparison. The empty vendor comes first, and "0x1A"
    // comes before "14e4" because '0' sorts before '1'.
    storedVendors.sort();
    EXPECT_EQ(storedVendors, QStringList({"", "0x1A", "14e4", "8086"}));
    struct { const char *type, *vendor, *device, *subVendor, *subDevice; } expected[] = {
        {"pci", "8086", "1572", "1590", "0000"},
        {"pci", "14e4", "", "", ""},           // an unknown name is skipped
        {"usb", "0x1A", "second", "", ""},     // the later entry for a member wins
        {"pci", "", "", "", ""},               // no data entries
    };
    for (int i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(text(rows[i], "device_type"), QLatin1String(expected[i].type)) << i;
        // Values are kept as text exactly as written: "0x1A" is neither converted to a number nor
        // changed in case.
        EXPECT_EQ(text(rows[i], "vendor"), QLatin1String(expected[i].vendor)) << i;
        EXPECT_EQ(text(rows[i], "device"), QLatin1String(expected[i].device)) << i;
        EXPECT_EQ(text(rows[i], "sub_vendor"), QLatin1String(expected[i].subVendor)) << i;
        EXPECT_EQ(text(rows[i], "sub_device"), QLatin1String(expected[i].subDevice)) << i;
        EXPECT_EQ(text(rows[i], "component_file_name"),
                  QStringLiteral("zeph-nic-sles15-1.0.x86_64.rpm"));
    }
    // Four devices were added, yet the file name is noted once for the call.
    EXPECT_EQ(m_util->slesComponents(), QStringList{QStringLiteral("zeph-nic-sles15-1.0.x86_64.rpm")});
}

TEST_F(SupportedDevicesTest, SlesPackagesAreNotedOnceWithOrWithoutDevices)
{
    struct { const char *file; const char *xml; int rows; bool noted; } cases[] = {
        {"a-sles12.rpm", "<cp><prerequisites><x a=\"1\"/></prerequisites></cp>", 0, true},
        {"b-sles12.rpm", "<cp><other a=\"1\"/></cp>", 0, true},
        {"c-sles12.rpm", kTwoGroups, 4, true},
        {"d-SLES12.rpm", kTwoGroups, 4, false},   // capitals only: not noted
        {"e-SLES12.rpm", "<cp><other a=\"1\"/></cp>", 0, false},
        {"f-rhel9.rpm", "<cp><other a=\"1\"/></cp>", 0, false},
    };
    QStringList expected;
    for (const auto &cs : cases) {
        auto c = component(QLatin1String(cs.file));
        m_util->populateSupportedDevices(c.get(), tree(cs.xml));
        EXPECT_EQ(children(*c, "supported_devices").size(), cs.rows) << cs.file;
        if (cs.noted)
            expected << QLatin1String(cs.file);
    }
    // Compared after the loop, so this also proves that the names are kept from one call to the
    // next, in order.
    EXPECT_EQ(m_util->slesComponents(), expected);
}

// The repository-metadata workers append to the list from their own threads
// while the reader notes components: nothing is lost.
TEST_F(SupportedDevicesTest, SlesListTakesAppendsFromSeveralThreads)
{
    // Three workers and the test's own thread add 2000 names each, so the final list must hold 4 *
    // 2000 = 8000.
    const int perThread = 2000;
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t) {
        // t is captured by value because the loop changes it while the workers run; it also keeps
        // the names of different workers apart.
        workers.emplace_back([this, t, perThread] {
            for (int i = 0; i < perThread; ++i)
                m_util->appendSlesComponent(QStringLiteral("w%1-sles-%2.rpm").arg(t).arg(i));
        });
    }
    const HSharedPtr noDevices = tree("<cp><other a=\"1\"/></cp>");
    for (int i = 0; i < perThread; ++i) {
        auto c = component(QStringLiteral("r-sles-%1.rpm").arg(i));
        m_util->populateSupportedDevices(c.get(), noDevices);
        // The result is dropped on purpose: the call makes a read of the list overlap with the
        // workers' appends.
        m_util->slesComponents();
    }
    // The count is final only after every worker has ended, and destroying a thread that was not
    // joined would end the program.
    for (std::thread &w : workers)
        w.join();
    EXPECT_EQ(m_util->slesComponents().size(), 4 * perThread);
}

} // namespace
