/*
 * Checks how the utility picks a reader for a component from the expected paths in its software
 * keys, and what the Linkvane reader demands of the metadata. Each case builds a record with one
 * key or none, runs the common entry point and judges the road taken by the return value and the
 * new log entries. The XML is mostly too small to yield files, so the entries are the evidence of
 * which reader ran.
 */
#include <gtest/gtest.h>

#include "readers_testenv.h"

// Component files of device, VMware and Linkvane firmware and of VMware
// drivers, chosen by the keys the record holds.

namespace {

class VmwareComponents : public readertest::ReaderTest
{
protected:
    // Makes the record lkv-1.0.bin, whose id in the log is lkv-1.0. An empty path adds no key
    // child at all, which is the case of a component that is neither firmware nor driver.
    std::unique_ptr<CHIntent> keyed(const QString &path)
    {
        auto c = component(QStringLiteral("lkv-1.0.bin"));
        if (!path.isEmpty())
            addChild(*c, QStringLiteral("component_sw_key"), QStringLiteral("CSWKey"),
                     {{QStringLiteral("sw_key_expected_path"), path}});
        return c;
    }
};

const char kLinkvaneDesc[] =
    "<PackageDesc><Images><Image><ImageType>main</ImageType></Image></Images></PackageDesc>";

// The Linkvane reader checks in order: file_details, then its type without regard to case, then
// PackageDesc. Each failure has its own error entry and gives false.
TEST_F(VmwareComponents, KeysChooseTheReaderAndLinkvaneNeedsItsDescription)
{
    struct SCase
    {
        const char *name;
        const char *keyPath;
        const char *meta;
        bool result;
        const char *level;
        const char *entry;
    } const cases[] = {
        {"neither firmware nor driver", "", "<d/>", false, nullptr, nullptr},
        {"Linkvane, type in lower case", "firmware:LKV",
         "<d><file_details type=\"linkvanemetadata\">%1</file_details></d>", true, "INFO",
         "populateLKVPkgInfoFromMeta invoked for component lkv-1.0.bin."},
        {"Linkvane without file_details", "firmware:LKV", "<d/>", false, "ERROR",
         "file_details tag not found for component lkv-1.0.bin."},
        {"Linkvane of another type", "firmware:LKV",
         "<d><file_details type=\"VibMetaData\">%1</file_details></d>", false, "ERROR",
         "Type attribute not LinkvaneMetaData for lkv-1.0.bin."},
        {"Linkvane without PackageDesc", "firmware:LKV",
         "<d><file_details type=\"LinkvaneMetaData\"/></d>", false, "ERROR",
         "PackageDesc tag not found for component lkv-1.0.bin."},
        {"device firmware without files", "firmware:switch:x", "<d/>", false, "INFO",
         "Device/VMWare Firmware component lkv-1.0 is being processed from meta."},
        {"VMware driver", "driver:vmware:zip", "<d/>", false, "INFO",
         "VMWare driver component lkv-1.0 is being processed from meta."},
    };
    for (const SCase &c : cases) {
        // The rows share one log and one component name, so only the text added after this point
        // can be attributed to the current row.
        const QString logBefore = baselineLog();
        auto record = keyed(QLatin1String(c.keyPath));
        // The description replaces %1 where a row has it. In the other rows there is no marker,
        // and QString::arg leaves the text unchanged apart from a warning.
        const bool result = m_util->populateDeviceAndVmwareInfoFromMeta(
            record.get(),
            tree(QString::fromLatin1(c.meta).arg(QLatin1String(kLinkvaneDesc))));
        const QString log = baselineLog().mid(logBefore.size());
        EXPECT_EQ(result, c.result) << c.name;
        if (c.entry) {
            EXPECT_TRUE(hasEntry(log, c.level, QLatin1String(c.entry))) << c.name;
        } else {
            // A record without a matching key must pass silently.
            EXPECT_TRUE(log.isEmpty()) << c.name;
        }
    }
}

// The record carries both keys. The firmware question is settled first, so the driver reader must
// not run as well and leave its entry.
TEST_F(VmwareComponents, VmwareDriverThatIsDeviceFirmwareTakesTheFirmwareRoad)
{
    auto record = keyed(QStringLiteral("firmware:switch:x"));
    addChild(*record, QStringLiteral("component_sw_key"), QStringLiteral("CSWKey"),
             {{QStringLiteral("sw_key_expected_path"), QStringLiteral("driver:vmware:zip")}});
    m_util->populateDeviceAndVmwareInfoFromMeta(record.get(), tree(QStringLiteral("<d/>")));
    const QString log = baselineLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Device/VMWare Firmware component lkv-1.0")));
    EXPECT_FALSE(log.contains(QStringLiteral("VMWare driver component")));
}

} // namespace
