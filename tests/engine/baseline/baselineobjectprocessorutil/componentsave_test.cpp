/*
 * Feeds metadata trees to saveComponentFromMeta and compares what is then stored: the component
 * row, its child rows and the baseline log. One RPM and one Debian package are built for the whole
 * suite, and tests write their bytes into their own bundle folder under the names they need. The
 * util object is made over that folder with a manifest setting and a baseline id, which together
 * choose the steps taken. The tests share the built packages, so these must not be changed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "engine/baseline/mapping/mapping.h"
#include "readers_testenv.h"
#include "support/packagebuild.h"
#include "support/testutil.h"

// One component file becomes one CComponent row: the walk over the readers,
// the branches by file kind and baseline kind, and a bundle folder saved
// twice.

namespace {

// The Provides and Requires lines matter: they give the dependency parser something to turn into
// rows.
const char kToolSpec[] = "Name: zeph-tool\nVersion: 1.0\nRelease: 1\n"
                         "Provides: zeph-tool-api = 1.0\nRequires: /bin/sh\n";
// Depends and Provides play the same part for the Debian package.
const char kDebControl[] = "Package: zeph-deb\nVersion: 3.1-2\nArchitecture: all\n"
                           "Maintainer: Test <test@example.invalid>\n"
                           "Depends: libc6 (>= 2.34)\nProvides: zeph-fw (= 7)\n"
                           "Description: test\n";

QString fixture(const char *name)
{
    // The path is joined by the compiler from adjacent literals, so FWR_TEST_DATA_DIR has to be a
    // string literal.
    return QString::fromUtf8(fwrtest::readFile(
        QStringLiteral(FWR_TEST_DATA_DIR "/baselineobjectprocessorutil/componentsave/")
        + QLatin1String(name)));
}

class ComponentSave : public readertest::ReaderTest
{
protected:
    // Runs once before the first test of the suite, so both packages are built a single time.
    static void SetUpTestSuite()
    {
        s_packages = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(s_packages->isValid());
        // The package contents are kept as bytes, which lets a test store the same package under
        // several file names.
        s_rpm = fwrtest::buildRpm(s_packages->path(), QStringLiteral("tool"), kToolSpec);
        s_deb = fwrtest::buildDeb(s_packages->path(), QStringLiteral("zeph"), kDebControl);
        // An empty result means that a package could not be built, and the dependency checks would
        // then have nothing to read.
        ASSERT_FALSE(s_rpm.isEmpty() || s_deb.isEmpty());
    }
    // Dropping the object deletes the temporary folder while the program is still running, not
    // during static destruction.
    static void TearDownTestSuite() { s_packages.reset(); }

    void SetUp() override
    {
        // The inherited set-up goes first, because the bundle folder lies below the temporary path
        // it provides.
        readertest::ReaderTest::SetUp();
        m_bundle = tmpPath(QStringLiteral("bundle"));
        ASSERT_TRUE(QDir().mkpath(m_bundle));
    }
    void TearDown() override
    {
        // The map belongs to a shared instance that outlives the fixture; without this, entries of
        // one test would be seen by the next.
        CMapping::getInstance()->firmwareIdSystemMap.clear();
        readertest::ReaderTest::TearDown();
    }

    std::unique_ptr<CBaseLineObjectProcessorUtil> makeUtil(bool withManifest,
                                                           const QString &baselineId)
    {
        return runUtil(withManifest, baselineId, m_bundle);
    }

    void addToBundle(const QString &name, const QByteArray &data)
    {
        // A failing ASSERT leaves only this helper, not the test that called it; the test is
        // marked as failed but runs on.
        ASSERT_TRUE(fwrtest::writeFile(m_bundle + QLatin1Char('/') + name, data));
    }

    // Adds up provided and required entries. Callers compare the sum with zero only, so the exact
    // number of parsed entries is not fixed.
    static int dependencyRows(const HSharedPtr &stored)
    {
        return children(stored, QStringLiteral("rpm_provides")).size()
               + children(stored, QStringLiteral("rpm_prereq")).size();
    }

    static std::unique_ptr<QTemporaryDir> s_packages;
    static QByteArray s_rpm;
    static QByteArray s_deb;
    QString m_bundle;
};

// Static members declared in the class still need one definition outside it.
std::unique_ptr<QTemporaryDir> ComponentSave::s_packages;
QByteArray ComponentSave::s_rpm;
QByteArray ComponentSave::s_deb;

// One file saved under one setting, with the steps expected to leave a trace.
struct SBranchCase
{
    const char *file;
    bool manifest;
    const char *baselineId;
    bool dependencies;   // packages: provides and prerequisites parsed
    bool vmwareRead;     // other files: component files read from the metadata
};

TEST_F(ComponentSave, ExtensionManifestAndBaselineKindChooseTheSteps)
{
    // One condition explains the table: a manifest with an id free of BP_ABL, or an id with
    // bp_prereq. Where it holds, packages get no dependency rows and other files have their
    // component files read from the metadata; where it does not, the reverse. So a1.rpm has no
    // dependencies but a2.rpm does, and c3.fwpkg is read without any manifest.
    const SBranchCase cases[] = {
        {"a1.rpm", true, "BL1", false, false},
        {"a2.rpm", true, "X_BP_ABL_2", true, false},
        {"a3.rpm", false, "BL1", true, false},
        {"a4.RpM", false, "BL1", true, false},
        {"a5.rpm", true, "bp_prereq_5", false, false},
        {"b1.DEB", false, "BL1", true, false},
        {"b2.deb", true, "BL1", false, false},
        {"c1.zip", true, "BL1", false, true},
        {"c2.exe", false, "BL1", false, false},
        {"c3.fwpkg", false, "bp_prereq_3", false, true},
        {"c4.exe", true, "BP_ABL_4", false, false},
        {"c5", true, "BL1", false, true},
    };
    // Packages without keys in their metadata; other files are VMware drivers.
    const HSharedPtr packageMeta = tree(QStringLiteral("<dlx_package/>"));
    // The expected path driver:vmware:zip is what makes these files count as VMware drivers.
    const HSharedPtr driverMeta = tree(QStringLiteral(
        "<dlx_package><sw_keys><sw_keys_and><sw_key name=\"d\"><sw_key_expectedpath>"
        "driver:vmware:zip</sw_key_expectedpath></sw_key></sw_keys_and></sw_keys>"
        "</dlx_package>"));
    // Cases share one database, so each needs a file name of its own: saving a known file again is
    // refused, as the bundle test shows.
    for (const SBranchCase &c : cases) {
        const QString file = QLatin1String(c.file);
        const bool rpm = file.endsWith(QLatin1String(".rpm"), Qt::CaseInsensitive);
        const bool deb = file.endsWith(QLatin1String(".deb"), Qt::CaseInsensitive);
        // Only packages have to exist in the folder, since their dependencies are parsed from the
        // file. The other cases are saved from metadata alone.
        if (rpm || deb)
            addToBundle(file, rpm ? s_rpm : s_deb);
        auto util = makeUtil(c.manifest, QLatin1String(c.baselineId));
        EXPECT_TRUE(util->saveComponentFromMeta(rpm || deb ? packageMeta : driverMeta, file, false))
            << c.file;

        // A VMware driver is stored under a zip name whatever its extension was, so c2.exe is
        // found as c2.zip and c5 as c5.zip. Packages keep their name, including the odd case of
        // a4.RpM.
        const QString storedName =
            rpm || deb ? file : CGlobal::removeExtension(file) + QStringLiteral(".zip");
        const HSharedPtr row = stored(storedName);
        ASSERT_TRUE(row) << c.file;
        EXPECT_EQ(text(row, QStringLiteral("component_id")), CGlobal::removeExtension(file));
        EXPECT_EQ(dependencyRows(row) > 0, c.dependencies) << c.file;
        // The message holds the component id, so entries written by earlier cases do not match.
        EXPECT_EQ(baselineLog().contains(
                      QStringLiteral("VMWare driver component %1 is being processed from meta.")
                          .arg(CGlobal::removeExtension(file))),
                  c.vmwareRead)
            << c.file;
    }
}

TEST_F(ComponentSave, PackageNameAndTheNamesOfVmwareBundles)
{
    auto util = makeUtil(false, QStringLiteral("BL1"));
    struct SNameCase
    {
        const char *file;
        const char *name;
        const char *packageName;
    } const cases[] = {
        {"n1.exe", "<name><name_xlate lang=\"ja\">J</name_xlate><name_xlate lang=\"EN\">E"
                   "</name_xlate></name>", "E"},
        {"n2.exe", "<name><name_xlate lang=\"ja\">J</name_xlate></name>", ""},
        {"n3.exe", "", ""},
    };
    // Only the English name is taken, with the language compared regardless of case: "EN" gives E.
    // With Japanese alone, or no name at all, the column is empty and the component is still
    // saved.
    for (const SNameCase &c : cases) {
        ASSERT_TRUE(util->saveComponentFromMeta(
            tree(QStringLiteral("<dlx_package>%1</dlx_package>").arg(QLatin1String(c.name))),
            QLatin1String(c.file), false));
        EXPECT_EQ(text(stored(QLatin1String(c.file)), QStringLiteral("package_name")),
                  QLatin1String(c.packageName))
            << c.file;
    }

    // Two versions of one driver keep names of their own.
    const HSharedPtr driver = tree(QStringLiteral(
        "<dlx_package><sw_keys><sw_keys_and><sw_key name=\"drv\"><sw_key_expectedpath>"
        "driver:vmware:zip</sw_key_expectedpath></sw_key></sw_keys_and></sw_keys></dlx_package>"));
    // Only the last extension may be cut. Cutting at the first dot would turn both files into
    // drv-1 and the two versions would collide in one row; the last check looks for just that
    // name.
    EXPECT_TRUE(util->saveComponentFromMeta(driver, QStringLiteral("drv-1.2.3.zip"), false));
    EXPECT_TRUE(util->saveComponentFromMeta(driver, QStringLiteral("drv-1.4.0.zip"), false));
    EXPECT_EQ(text(stored(QStringLiteral("drv-1.2.3.zip")), QStringLiteral("component_id")),
              QStringLiteral("drv-1.2.3"));
    EXPECT_TRUE(stored(QStringLiteral("drv-1.4.0.zip")));
    EXPECT_FALSE(stored(QStringLiteral("drv-1.zip")));
}

TEST_F(ComponentSave, BundleFolderIsSavedOnceWithEveryChild)
{
    addToBundle(QStringLiteral("zeph-tool-1.0-1.noarch.rpm"), s_rpm);
    // A few bytes are enough for these two, as no package data is parsed from them; the RPM must
    // be a real one.
    addToBundle(QStringLiteral("cp001234.fpexe"), QByteArray("MZ firmware package"));
    addToBundle(QStringLiteral("net-drv-1.0.0.zip"), QByteArray("PK bundle"));
    // Pairs each file with its metadata fixture. The list is walked twice, so the second pass gets
    // the same input as the first.
    const QList<QPair<QString, const char *>> files = {
        {QStringLiteral("zeph-tool-1.0-1.noarch.rpm"), "zeph-tool.xml"},
        {QStringLiteral("cp001234.fpexe"), "cp001234.xml"},
        {QStringLiteral("net-drv-1.0.0.zip"), "net-drv.xml"},
    };
    auto util = makeUtil(false, QStringLiteral("BL1"));
    // The map is loaded once, before the first save; TearDown empties it again.
    util->loadFirmwareIdSystemMap();
    for (const auto &f : files) {
        const HSharedPtr meta = tree(fixture(f.second));
        ASSERT_TRUE(meta);
        EXPECT_TRUE(util->saveComponentFromMeta(meta, f.first, false)) << f.second;
    }
    // One row per file, although each brings several child rows in other tables.
    EXPECT_EQ(rowCount(QStringLiteral("CComponent")), 3);

    const HSharedPtr rpm = stored(QStringLiteral("zeph-tool-1.0-1.noarch.rpm"));
    ASSERT_TRUE(rpm);
    // Only ".rpm" is removed, so the version and the architecture stay part of the id.
    EXPECT_EQ(text(rpm, QStringLiteral("component_id")), QStringLiteral("zeph-tool-1.0-1.noarch"));
    EXPECT_EQ(text(rpm, QStringLiteral("package_name")), QStringLiteral("Zeph Tool"));
    EXPECT_EQ(text(rpm, QStringLiteral("component_version")), QStringLiteral("1.0-1"));
    EXPECT_EQ(text(rpm, QStringLiteral("previous_version")), QStringLiteral("0.9-3"));
    EXPECT_EQ(text(rpm, QStringLiteral("criticality")), QStringLiteral("Recommended"));
    EXPECT_EQ(text(rpm, QStringLiteral("package_schema_version")), QStringLiteral("3.1"));
    EXPECT_EQ(number(rpm, QStringLiteral("deployment_time")), 90);
    EXPECT_FALSE(flag(rpm, QStringLiteral("reboot_required")));
    EXPECT_EQ(text(rpm, QStringLiteral("md5_cksum")),
              QStringLiteral("0123456789abcdef0123456789abcdef"));
    const HIntentList rpmKeys = children(rpm, QStringLiteral("component_sw_key"));
    // ASSERT is needed because first() must not be called on an empty list.
    ASSERT_EQ(rpmKeys.size(), 1);
    EXPECT_EQ(text(rpmKeys.first(), QStringLiteral("sw_key_expected_path")),
              QStringLiteral("software:rpm"));
    // Without a manifest, and with an ordinary baseline id, the RPM's dependencies are parsed, in
    // line with the branch table above.
    EXPECT_GT(dependencyRows(rpm), 0);
    EXPECT_EQ(children(rpm, QStringLiteral("compTexts")).size(), 1);
    EXPECT_EQ(children(rpm, QStringLiteral("comp_fileInfo")).size(), 1);
    EXPECT_EQ(children(rpm, QStringLiteral("component_category")).size(), 1);
    const HIntentList rpmReboot = children(rpm, QStringLiteral("reboot_details"));
    ASSERT_EQ(rpmReboot.size(), 1);
    EXPECT_EQ(text(rpmReboot.first(), QStringLiteral("value")), QStringLiteral("No"));
    EXPECT_EQ(number(rpmReboot.first(), QStringLiteral("text_hcode")), 9000);

    const HSharedPtr firmware = stored(QStringLiteral("cp001234.fpexe"));
    ASSERT_TRUE(firmware);
    EXPECT_TRUE(flag(firmware, QStringLiteral("reboot_required")));
    // The firmware needs a reboot and has two detail rows, where the RPM and the driver have one
    // each.
    EXPECT_EQ(children(firmware, QStringLiteral("reboot_details")).size(), 2);
    EXPECT_EQ(text(firmware, QStringLiteral("required_disk_space_kb")), QStringLiteral("4096"));
    EXPECT_EQ(text(firmware, QStringLiteral("criticality")), QStringLiteral("Critical"));
    bool ok = false;
    EXPECT_EQ(firmware->getStringList(QStringLiteral("rom_families"), &ok), QStringList{"P01"});
    // The filter is off for the run: no server list is written.
    EXPECT_TRUE(firmware->getStringList(QStringLiteral("servers"), &ok).isEmpty());
    EXPECT_EQ(children(firmware, QStringLiteral("component_sw_key")).size(), 1);
    // No dependency rows here, as only rpm and deb files are parsed for them.
    EXPECT_EQ(dependencyRows(firmware), 0);

    const HSharedPtr driver = stored(QStringLiteral("net-drv-1.0.0.zip"));
    ASSERT_TRUE(driver);
    EXPECT_EQ(text(driver, QStringLiteral("component_id")), QStringLiteral("net-drv-1.0.0"));
    EXPECT_EQ(text(driver, QStringLiteral("criticality")), QStringLiteral("Optional"));
    const HIntentList driverReboot = children(driver, QStringLiteral("reboot_details"));
    ASSERT_EQ(driverReboot.size(), 1);
    EXPECT_EQ(number(driverReboot.first(), QStringLiteral("text_hcode")), 9000);

    // A second pass stores nothing and says so.
    const int rebootRows = rowCount(QStringLiteral("CRebootDetails"));
    // Counts are taken before the second pass, so that a row added by it shows up as a difference.
    const int keyRows = rowCount(QStringLiteral("CSWKey"));
    // The trees are parsed anew and the util object is the same one; false tells the caller that
    // the component was already stored.
    for (const auto &f : files)
        EXPECT_FALSE(util->saveComponentFromMeta(tree(fixture(f.second)), f.first, false))
            << f.second;
    // The child tables are counted as well, because stray reboot or key rows would not change the
    // number of components.
    EXPECT_EQ(rowCount(QStringLiteral("CComponent")), 3);
    EXPECT_EQ(rowCount(QStringLiteral("CRebootDetails")), rebootRows);
    EXPECT_EQ(rowCount(QStringLiteral("CSWKey")), keyRows);
}

} // namespace
