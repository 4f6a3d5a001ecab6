/*
 * Runs the RPM and DEB key readers of the baseline utility over a table of package names and
 * checks the component record each call leaves behind. A case picks the reader by file extension,
 * hands it a shared metadata tree or a null one, then compares the stored name, the key path and
 * the log text. The utility is rebuilt for each case, since the manifest flag and the baseline id
 * go in through runUtil.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "readers_testenv.h"
#include "support/testutil.h"

// Software keys of RPM and DEB packages: firmware or software by the package
// name, keys from the metadata or the name, and the members that follow.

namespace {

using PackageKeys = readertest::ReaderTest;

struct SKeyCase
{
    const char *file;
    bool withMeta;
    bool manifest;
    // Weighs in with the manifest flag: a firmware DEB without a manifest is still read under
    // a_bp_prereq_1, while a firmware RPM with one is not read under X_BP_ABL.
    const char *baselineId;
    const char *storedName;
    const char *logLine;      // nullptr: no package-kind line at all
    const char *keyPath;      // path of the one key
    bool componentFilesRead;  // the VMware reader ran on the metadata keys
};

TEST_F(PackageKeys, NameDecidesTheKindAndTheKeys)
{
    // The word firmware counts in any letter case, but only where it leads the name or follows
    // Zeph-: tool-firmware.rpm is logged as software. Without metadata an RPM falls back to the
    // key software:rpm, whereas firmware-w.deb gets no key.
    const SKeyCase cases[] = {
        {"Zeph-Firmware-nic-1.0.rpm", true, true, "BL1", "Zeph-Firmware-nic-1.0.rpm",
         "Populating Firmware RPM Key info Zeph-Firmware-nic-1.0.rpm", "driver:vmware:zip", true},
        {"FIRMWARE-x.rpm", true, false, "BL1", "FIRMWARE-x.rpm",
         "Populating Firmware RPM Key info FIRMWARE-x.rpm", "driver:vmware:zip", false},
        {"firmware-y.deb", true, false, "a_bp_prereq_1", "firmware-y.deb",
         "Populating Firmware DEB Key info firmware-y.deb", "driver:vmware:zip", true},
        {"firmware-z.rpm", true, true, "X_BP_ABL", "firmware-z.rpm",
         "Populating Firmware RPM Key info firmware-z.rpm", "driver:vmware:zip", false},
        {"tool-firmware.rpm", true, true, "BL1", "tool-firmware.rpm",
         "Populating Software RPM Key info tool-firmware.rpm", "driver:vmware:zip", false},
        {"dir/sub/tool-2.x86_64.rpm", false, false, "BL1", "tool-2.x86_64.rpm",
         "Populating Software RPM Key info tool-2.x86_64.rpm", "software:rpm", false},
        {"tool_3_amd64.deb", true, false, "BL1", "tool_3_amd64.deb", nullptr,
         "driver:vmware:zip", false},
        {"firmware-w.deb", false, false, "BL1", "firmware-w.deb",
         "Populating Firmware DEB Key info firmware-w.deb", nullptr, false},
    };
    const HSharedPtr meta = tree(QStringLiteral(
        "<dlx_package><sw_keys><sw_keys_and><sw_key name=\"k\"><sw_key_expectedpath>"
        "driver:vmware:zip</sw_key_expectedpath></sw_key></sw_keys_and></sw_keys></dlx_package>"));
    for (const SKeyCase &c : cases) {
        auto util = runUtil(c.manifest, QLatin1String(c.baselineId));
        const QString logBefore = baselineLog();
        // The record starts under another name, so the name check below fails unless the reader
        // overwrites it. For dir/sub/tool-2.x86_64.rpm the folders must be gone as well.
        auto record = component(QStringLiteral("placeholder.bin"));
        const QString file = QLatin1String(c.file);
        if (file.endsWith(QLatin1String(".rpm")))
            util->populateRpmKeyInfo(record.get(), file, c.withMeta ? meta : HSharedPtr());
        else
            util->populateDebKeyInfo(record.get(), file, c.withMeta ? meta : HSharedPtr());
        // Only the text added by this case is searched; otherwise a line from an earlier row could
        // satisfy or break the checks.
        const QString log = baselineLog().mid(logBefore.size());

        const QString stored = QLatin1String(c.storedName);
        EXPECT_EQ(text(*record, QStringLiteral("component_file_name")), stored) << c.file;
        EXPECT_EQ(text(*record, QStringLiteral("component_id")), CGlobal::removeExtension(stored))
            << c.file;
        if (c.logLine) {
            EXPECT_TRUE(hasEntry(log, "INFO", QLatin1String(c.logLine))) << c.file;
        } else {
            EXPECT_FALSE(log.contains(QStringLiteral("Key info"))) << c.file;
        }
        const HIntentList keys = children(*record, QStringLiteral("component_sw_key"));
        if (c.keyPath) {
            // Stops here on a wrong count, because first() on an empty list is undefined.
            ASSERT_EQ(keys.size(), 1) << c.file;
            EXPECT_EQ(text(keys.first(), QStringLiteral("sw_key_expected_path")),
                      QLatin1String(c.keyPath))
                << c.file;
        } else {
            EXPECT_TRUE(keys.isEmpty()) << c.file;
        }
        EXPECT_EQ(log.contains(QStringLiteral("VMWare driver component")), c.componentFilesRead)
            << c.file;
        EXPECT_EQ(text(*record, QStringLiteral("enforce_supported_os")), QStringLiteral("Yes"))
            << c.file;
    }
}

} // namespace
