/*
 * Checks how package queries become child records of a component: capability lists, software keys
 * and supported devices. The suite builds its packages once into a shared bundle folder, while a
 * test gets a fresh working folder and a util object that points at both. A typical test makes a
 * component for a file name, runs the provides or prerequisite parse on it, and compares the child
 * lists as joined text, in memory or after a save and a new lookup. The failure tests compare the
 * component's JSON before and after, and look at the log and at what is left in the working
 * folder. PATH and the bundle folder outlive a single test, so a test that changes PATH has to put
 * it back.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

#include <sys/resource.h>
#include <unistd.h>

#include "common/hintent/dbconnectionpool.h"
#include "common/hintent/hintent.h"
#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/runoutcome/runoutcome.h"
#include "engine/global/global.h"
#include "support/packagebuild.h"
#include "support/tarbuild.h"
#include "support/testutil.h"
#include "support/utilfixture.h"
#include "tables/swkey.h"

// Provides and prerequisites of real RPM and DEB packages, built here with
// rpmbuild and dpkg-deb and read with the real tools.

namespace {

// The quote, the semicolon, $(x) and the spaces would all change a shell command if the name went
// in unquoted. [1] is also a glob class that matches the single character 1. The name has no
// "SLES" in it, which the last test relies on.
const QString kOddRpm = QStringLiteral("it's a;$(x) [1].rpm");
const QString kGlobMatchOfOddRpm = QStringLiteral("it's a;$(x) 1.rpm");   // what [1] would match
// Taken as a pattern, this name matches the other .rpm files of the bundle folder too, so a query
// that expanded it would list far more than the decoy.
const QString kStarRpm = QStringLiteral("*.rpm");
// "SLES" in the file name matters: the same bytes under the name zeph-kmp.rpm give no devices.
const QString kSlesRpm = QStringLiteral("zeph-kmp-SLES15.noarch.rpm");
const QString kKeysRpm = QStringLiteral("zeph-keys.rpm");
const QString kDeb = QStringLiteral("q'b $(y) *.deb");
const QString kEmptyTypeRpm = QStringLiteral("zeph-emptytype.rpm");
// The suite's set-up does not write this one; the test of the control member limit does.
const QString kControlBombDeb = QStringLiteral("zeph-bomb;$(x).deb");

// The first modalias names both vendor 8086 and device 10FB; the second leaves the device open and
// narrows by class instead, so the two must be treated differently. /bin/sh is there for the
// "file" type. The three firmware provides differ in what they give: SAS two devices, the
// four-part switch one, lkv a key but no device.
const char kZephSpec[] = "Name: zephdrv\nVersion: 1.0\nRelease: 1\n"
                         "Requires: modalias(pci:v00008086d000010FBsv*sd*bc*sc*i*)\n"
                         "Requires: modalias(pci:v00008086d*sv*sd*bc02sc00i*)\n"
                         "Requires: /bin/sh\n"
                         "Provides: firmware(zeph:SAS:ABC123)\n"
                         "Provides: firmware(zeph:switch:edge:42)\n"
                         "Provides: firmware(zeph:lkv:7)\n";
// The words decoy, decoy-needs and DECOY appear in no other spec, so one of them in another file's
// result shows that the wrong package was read.
const char kDecoySpec[] = "Name: decoy\nVersion: 9\nRelease: 9\n"
                          "Requires: decoy-needs\nProvides: firmware(zeph:SAS:DECOY)\n";
// One specific alias and one generic alias sit in the provides. The third alias is a supplement,
// which a plain listing of the provides does not show, and it carries a kernel-default prefix
// before "pci:".
const char kSlesSpec[] =
    "Name: zeph-kmp\nVersion: 2.0\nRelease: 1\n"
    "Provides: modalias(pci:v000014E4d00001657sv*sd*bc*sc*i*)\n"
    "Provides: modalias(pci:v00008086d*sv*sd*bc02sc00i*)\n"
    "Supplements: modalias(kernel-default:pci:v000010DFd0000E200sv000010DFsd0000E264bc*sc*i*)\n";
// DUP is given twice with different types, to show which one wins. acme:id7 has one part fewer
// than the zeph keys, and sd:9 and solo are forms that give no key.
const char kKeysSpec[] = "Name: zephkeys\nVersion: 1\nRelease: 1\n"
                         "Provides: firmware(zeph:sata:X1)\n"
                         "Provides: firmware(zeph:nic:14e4)\n"
                         "Provides: firmware(acme:id7)\n"
                         "Provides: firmware(zeph:SAS:DUP)\n"
                         "Provides: firmware(zeph:nic:DUP)\n"
                         "Provides: firmware(zeph:sd:9)\n"
                         "Provides: firmware(zeph:solo)\n";
// A key whose type part is empty, beside a two-part switch capability,
// which has no key.
const char kEmptyTypeSpec[] = "Name: zephempty\nVersion: 1\nRelease: 1\n"
                              "Provides: firmware(zeph::E1)\n"
                              "Provides: firmware(zeph:SWITCH:9)\n";

// Pre-Depends stands before Depends here, but its entry comes last in the expected list. The
// "zeph-a | zeph-b" alternative puts a version on its second name alone, so a parser that shared
// the version between the two would be noticed.
const char kDebControl[] = "Package: zeph-deb\nVersion: 3.1-2\nArchitecture: all\n"
                           "Maintainer: Test <test@example.invalid>\n"
                           "Pre-Depends: dpkg (>= 1.19)\n"
                           "Depends: libc6 (>= 2.34), zeph-a | zeph-b (<< 2.0), zeph-c\n"
                           "Provides: zeph-fw (= 7), firmware-zeph\n"
                           "Description: test\n";

using fwrtest::buildRpm;

// "a|b|c" texts of the children in a list member, in list order.
QStringList rows(const CHIntent &record, const QString &member, const QStringList &fields)
{
    bool ok = false;
    QStringList out;
    for (const HSharedPtr &child : record.getHIntentList(member, &ok)) {
        QStringList values;
        for (const QString &field : fields)
            values << child->getString(field, &ok);
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

// Order of the columns in the expected texts. In a file d, "libc6 (>= 2.34)" reads
// "d|libc6|package|2.34|GTE"; a relation without a version reads "*" and "NA" in the last two
// columns.
const QStringList kCapFields = {QStringLiteral("component_file_name"), QStringLiteral("szDepName"),
                                QStringLiteral("szType"), QStringLiteral("szVersion"),
                                QStringLiteral("szCompareType")};
// A firmware key's name is held in the vendor column. In "|X1||||firmware:SATA" the file name is
// empty, X1 is the vendor, the device and both sub ids are empty, and the type comes last.
const QStringList kDeviceFields = {QStringLiteral("component_file_name"), QStringLiteral("vendor"),
                                   QStringLiteral("device"), QStringLiteral("sub_vendor"),
                                   QStringLiteral("sub_device"), QStringLiteral("device_type")};
const QStringList kKeyFields = {QStringLiteral("sw_key_name"),
                                QStringLiteral("sw_key_expected_path")};

// Takes its list by value, so sorting leaves the caller's list as it was. Tests that compare
// rows() without it are also checking the order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Keeps the bundle in static members, shared by the tests, and the working folder and util object
// in plain members, made anew for each test. A test that writes into the bundle must therefore
// pick a name no other test depends on.
class PackageCapabilities : public fwrtest::UtilTest
{
protected:
    // Runs once before the first test, as a package build starts external tools. The packages are
    // held as bytes first and then written out, so that they can have file names the build would
    // not give them.
    static void SetUpTestSuite()
    {
        s_packages = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(s_packages->isValid());
        const QString root = s_packages->path();
        s_bundle = root + QStringLiteral("/bundle");
        ASSERT_TRUE(QDir().mkpath(s_bundle));
        const QByteArray zeph = buildRpm(root, QStringLiteral("zeph"), kZephSpec);
        const QByteArray decoy = buildRpm(root, QStringLiteral("decoy"), kDecoySpec);
        const QByteArray sles = buildRpm(root, QStringLiteral("sles"), kSlesSpec);
        const QByteArray keys = buildRpm(root, QStringLiteral("keys"), kKeysSpec);
        const QByteArray emptyType = buildRpm(root, QStringLiteral("emptytype"), kEmptyTypeSpec);
        const QByteArray deb = fwrtest::buildDeb(root, QStringLiteral("zeph"), kDebControl);
        // An empty byte array is how a failed build shows, so this one check covers the six builds
        // before anything is written to the bundle.
        ASSERT_FALSE(zeph.isEmpty() || decoy.isEmpty() || sles.isEmpty() || keys.isEmpty() ||
                     emptyType.isEmpty() || deb.isEmpty());
        // The decoys are what rpm would read if it expanded the odd names as globs.
        ASSERT_TRUE(fwrtest::writeFile(s_bundle + '/' + kOddRpm, zeph));
        ASSERT_TRUE(fwrtest::writeFile(s_bundle + '/' + kGlobMatchOfOddRpm, decoy));
        ASSERT_TRUE(fwrtest::writeFile(s_bundle + '/' + kStarRpm, decoy));
        ASSERT_TRUE(fwrtest::writeFile(s_bundle + '/' + kSlesRpm, sles));
        ASSERT_TRUE(fwrtest::writeFile(s_bundle + '/' + kKeysRpm, keys));
        ASSERT_TRUE(fwrtest::writeFile(s_bundle + '/' + kEmptyTypeRpm, emptyType));
        ASSERT_TRUE(fwrtest::writeFile(s_bundle + '/' + kDeb, deb));

        // It exists and has the right suffix, so a query gets past the check for missing files and
        // fails in the package tool itself.
        ASSERT_TRUE(fwrtest::writeFile(s_bundle + QStringLiteral("/not-a-package.rpm"),
                                       "plain text\n"));
    }
    // Destroying the QTemporaryDir deletes the folder and the bundle inside it.
    static void TearDownTestSuite() { s_packages.reset(); }

    // The base class is set up first and torn down last, so m_util lives wholly inside the base's
    // set-up.
    void SetUp() override
    {
        UtilTest::SetUp();
        m_work = tmpPath(QStringLiteral("work"));
        ASSERT_TRUE(QDir().mkpath(m_work));
        // The ids 3 and 12 show up again in expectations: messages name the baseline as "3/12",
        // and the stale dump planted in DumpFilesAreTheCallsOwn is called 3_12zephdump.out.
        m_util = makeUtil(QStringLiteral("3"), QStringLiteral("12"));
    }
    void TearDown() override
    {
        m_util.reset();
        UtilTest::TearDown();
    }

    // Makes a util on the shared bundle and this test's working folder, so that two of them differ
    // in their ids alone. Mind the order: params() takes the baseline id before the location id,
    // the reverse of this method.
    std::unique_ptr<CBaseLineObjectProcessorUtil> makeUtil(const QString &locationId,
                                                           const QString &baselineId)
    {
        SBaseLineParams p = params(QStringLiteral("remote_only"), baselineId, locationId);
        p.bundleLocation = s_bundle;
        p.workingLocation = m_work;
        return std::make_unique<CBaseLineObjectProcessorUtil>(p);
    }

    // The util's own messages are looked for here. Some others, such as the runner's note that a
    // command passed its output limit, are looked for in log() instead.
    QString baselineLog() const { return utilLog(); }
    // Reads the odd RPM's prerequisites into c with PATH set to path.
    bool readPrereqsWithPath(const QByteArray &path, std::unique_ptr<CHIntent> &c)
    {
        // PATH belongs to the whole process, so it is saved here and put back before the return.
        // Nothing in between may leave early, or later tests would run with the wrong tools.
        const QByteArray savedPath = qgetenv("PATH");
        qputenv("PATH", path);
        // The component is made before the parse, so the caller has a valid object to look into
        // even when the reading fails.
        c = component(kOddRpm);
        const bool read =
            m_util->parseRpmPrereqProvides(c.get(), kOddRpm, QStringLiteral("prerequisite"));
        qputenv("PATH", savedPath);
        return read;
    }
    // Lists hidden entries and folders as well as files, so a leftover dot file or temporary
    // directory also counts. Without NoDotAndDotDot the list could not be empty even for an empty
    // folder.
    QStringList workFiles() const
    {
        return QDir(m_work).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    static std::unique_ptr<QTemporaryDir> s_packages;
    static QString s_bundle;
    QString m_work;
    std::unique_ptr<CBaseLineObjectProcessorUtil> m_util;
};

std::unique_ptr<QTemporaryDir> PackageCapabilities::s_packages;
QString PackageCapabilities::s_bundle;

// A full round trip: two parses fill one component, it is saved, and the checks on its children
// read the record looked up again by file name.
TEST_F(PackageCapabilities, RpmProvidesAndPrerequisitesSurviveASave)
{
    auto c = component(kOddRpm);
    // The package's firmware keys replace the first key the component had.
    CSWKey placeholder;
    placeholder.setString(QStringLiteral("sw_key_name"), QStringLiteral("placeholder"));
    c->appendToHIntentList(QStringLiteral("component_sw_key"), &placeholder, true);

    // The prerequisite pass must add to what the provides pass left. The device list checked below
    // holds three firmware entries from this pass and the 8086/10FB entry from the next.
    ASSERT_TRUE(m_util->parseRpmPrereqProvides(c.get(), kOddRpm, QStringLiteral("provides")));
    ASSERT_TRUE(m_util->parseRpmPrereqProvides(c.get(), kOddRpm, QStringLiteral("prerequisite")));
    // The dumps of both queries must be gone again after a success, not just after a failure.
    EXPECT_TRUE(workFiles().isEmpty()) << workFiles().join(',').toStdString();

    ASSERT_GT(m_util->savetodb(c.get()), 0);
    bool ok = false;
    const HSharedPtr stored = CHIntent::findOne(QStringLiteral("CComponent"), &ok,
                                                QStringLiteral("component_file_name"), kOddRpm);
    ASSERT_TRUE(stored);

    const QString f = kOddRpm;
    // The fourth entry is not in the spec: rpmbuild makes a package provide its own name, here
    // with Version 1.0 and Release 1 joined as "1.0-1".
    EXPECT_EQ(sorted(rows(*stored, QStringLiteral("rpm_provides"), kCapFields)),
              sorted({f + "|firmware(zeph:SAS:ABC123)|package|*|NA",
                      f + "|firmware(zeph:lkv:7)|package|*|NA",
                      f + "|firmware(zeph:switch:edge:42)|package|*|NA",
                      f + "|zephdrv|package|1.0-1|EQ"}));
    // Checked entry by entry, not as a whole list, because rpmbuild adds rpmlib(...) requirements
    // of its own that depend on the installed rpm. One of these is used below to check "<=" as
    // LTE.
    const QStringList prereqs = rows(*stored, QStringLiteral("rpm_prereq"), kCapFields);
    EXPECT_TRUE(prereqs.contains(f + "|/bin/sh|file|*|NA"));
    EXPECT_TRUE(prereqs.contains(f + "|modalias(pci:v00008086d000010FBsv*sd*bc*sc*i*)|package|*|NA"));
    // The generic alias stays in the prerequisites although it gives no device.
    EXPECT_TRUE(prereqs.contains(f + "|modalias(pci:v00008086d*sv*sd*bc02sc00i*)|package|*|NA"));
    EXPECT_TRUE(prereqs.contains(f + "|rpmlib(CompressedFileNames)|package|3.0.4-1|LTE"));
    EXPECT_EQ(prereqs.filter(QStringLiteral("decoy")), QStringList());
    for (const HSharedPtr &provide : stored->getHIntentList(QStringLiteral("rpm_provides"), &ok))
        EXPECT_FALSE(provide->getBool(QStringLiteral("isSupplement"), &ok));

    // The last part of a capability is the key's name and the parts between "zeph" and it form the
    // type: firmware(zeph:switch:edge:42) gives the name 42 and the path firmware:switch:edge. The
    // placeholder set at the start must not be among the keys.
    EXPECT_EQ(sorted(rows(*stored, QStringLiteral("component_sw_key"), kKeyFields)),
              sorted({"ABC123|firmware:SAS", "42|firmware:switch:edge", "7|firmware:lkv"}));
    // The prerequisite's specific PCI alias is a device, the generic one is not;
    // SAS gives two devices, switch one, lkv none.
    EXPECT_EQ(sorted(rows(*stored, QStringLiteral("supported_devices"), kDeviceFields)),
              sorted({f + "|ABC123||||SAS", "|ABC123||||firmware:SAS",
                      "|42||||firmware:switch:edge", f + "|8086|10FB|*|*|pci"}));
    EXPECT_TRUE(log().contains(QStringLiteral("Removing modalias")));
}

// The file named *.rpm holds the decoy package. If the name were expanded, zephdrv, zephkeys and
// the other packages of the folder would be in the list too.
TEST_F(PackageCapabilities, GlobCharactersInANameReadOnlyThatFile)
{
    auto c = component(kStarRpm);
    ASSERT_TRUE(m_util->parseRpmPrereqProvides(c.get(), kStarRpm, QStringLiteral("provides")));
    EXPECT_EQ(rows(*c, QStringLiteral("rpm_provides"), {QStringLiteral("szDepName")}),
              QStringList({"decoy", "firmware(zeph:SAS:DECOY)"}));
}

TEST_F(PackageCapabilities, FirmwareCapabilitiesBecomeSoftwareKeys)
{
    auto c = component(kKeysRpm);
    // The list type is written with a capital here on purpose of the check: it must work the same
    // as "provides".
    ASSERT_TRUE(m_util->parseRpmPrereqProvides(c.get(), kKeysRpm, QStringLiteral("Provides")));
    // rpm lists provides sorted: the "nic" DUP comes after the "SAS" one and wins;
    // sd with two parts and a single part give no key.
    EXPECT_EQ(sorted(rows(*c, QStringLiteral("component_sw_key"), kKeyFields)),
              sorted({"X1|firmware:SATA", "14e4|firmware:nic", "id7|firmware(acme",
                      "DUP|firmware:nic"}));
    // SATA, like SAS, gives two devices: one with the file name and the bare type, one without a
    // file name and with the "firmware:" prefix. Since the nic DUP replaced the SAS one, no SAS
    // row for DUP may be left. The id7 key keeps the bracket in its type, "firmware(acme", as its
    // text has no third part.
    const QString f = kKeysRpm;
    EXPECT_EQ(sorted(rows(*c, QStringLiteral("supported_devices"), kDeviceFields)),
              sorted({f + "|X1||||SATA", "|X1||||firmware:SATA", "|14e4||||firmware:nic",
                      "|id7||||firmware:firmware(acme", "|DUP||||firmware:nic"}));
    // Seven firmware provides and the package's own name make eight. The ones that give no key,
    // and both DUP entries, are still listed as provides.
    EXPECT_EQ(rows(*c, QStringLiteral("rpm_provides"), {QStringLiteral("szDepName")}).size(), 8);
}

TEST_F(PackageCapabilities, AKeyOfEmptyTypeReplacesTheFirstKeyWithAFirmwareDevice)
{
    auto c = component(kEmptyTypeRpm);
    // Two keys are needed to tell replacing the first from clearing the list: afterwards "first"
    // is gone and "second" is still there beside E1.
    for (const char *name : {"first", "second"}) {
        CSWKey key;
        key.setString(QStringLiteral("sw_key_name"), QLatin1String(name));
        key.setString(QStringLiteral("sw_key_expected_path"), QStringLiteral("software:rpm"));
        c->appendToHIntentList(QStringLiteral("component_sw_key"), &key, true);
    }
    ASSERT_TRUE(
        m_util->parseRpmPrereqProvides(c.get(), kEmptyTypeRpm, QStringLiteral("provides")));
    ASSERT_GT(m_util->savetodb(c.get()), 0);
    bool ok = false;
    const HSharedPtr stored = CHIntent::findOne(QStringLiteral("CComponent"), &ok,
                                                QStringLiteral("component_file_name"),
                                                kEmptyTypeRpm);
    ASSERT_TRUE(stored);

    // The empty type stays empty: "firmware:" alone is the expected path and
    // the device type; the two-part SWITCH capability gives no key.
    EXPECT_EQ(sorted(rows(*stored, QStringLiteral("component_sw_key"), kKeyFields)),
              sorted({"second|software:rpm", "E1|firmware:"}));
    // A single row: the empty type gives no extra row under the file name as SAS and SATA do, and
    // the software:rpm key that was kept gives no device.
    EXPECT_EQ(rows(*stored, QStringLiteral("supported_devices"), kDeviceFields),
              QStringList({"|E1||||firmware:"}));
    const QString f = kEmptyTypeRpm;
    EXPECT_EQ(sorted(rows(*stored, QStringLiteral("rpm_provides"), kCapFields)),
              sorted({f + "|firmware(zeph::E1)|package|*|NA",
                      f + "|firmware(zeph:SWITCH:9)|package|*|NA",
                      f + "|zephempty|package|1-1|EQ"}));
}

TEST_F(PackageCapabilities, SlesDriverDevicesComeFromItsModaliasProvides)
{
    auto c = component(kSlesRpm);
    // Ids lose their leading zeros and open ones stay as "*": v000014E4d00001657sv*sd* becomes
    // 14E4, 1657, *, *. The supplement has all four ids and becomes 10DF, E200, 10DF, E264.
    ASSERT_TRUE(m_util->parseRpmPrereqProvides(c.get(), kSlesRpm, QStringLiteral("provides")));
    const QString f = kSlesRpm;
    // From the provides, and from the supplements that only the modalias search sees;
    // the generic alias gives none.
    EXPECT_EQ(sorted(rows(*c, QStringLiteral("supported_devices"), kDeviceFields)),
              sorted({f + "|14E4|1657|*|*|pci", f + "|10DF|E200|10DF|E264|pci"}));
    // The search's raw lines are no provides.
    EXPECT_EQ(sorted(rows(*c, QStringLiteral("rpm_provides"), {QStringLiteral("szDepName")})),
              sorted({"modalias(pci:v000014E4d00001657sv*sd*bc*sc*i*)",
                      "modalias(pci:v00008086d*sv*sd*bc02sc00i*)", "zeph-kmp"}));
    EXPECT_TRUE(baselineLog().contains(
        QStringLiteral("CBaseLineObjectProcessorUtil::parseRpmPrereqProvides for ") + f));

    // Without "SLES" in the name the same provides give no device.
    auto plain = component(QStringLiteral("zeph-kmp.rpm"));
    // A bundle folder of its own holds the same bytes under another name, so the file name is the
    // one thing that differs from the run above.
    const QString plainDir = tmpPath(QStringLiteral("plain"));
    ASSERT_TRUE(QDir().mkpath(plainDir));
    ASSERT_TRUE(QFile::copy(s_bundle + '/' + kSlesRpm, plainDir + QStringLiteral("/zeph-kmp.rpm")));
    // This is a copy, so pointing it at another bundle leaves m_util unchanged. From here on the
    // local name hides the fixture's params() method.
    SBaseLineParams params = m_util->params();
    params.bundleLocation = plainDir;
    CBaseLineObjectProcessorUtil util(params);
    ASSERT_TRUE(util.parseRpmPrereqProvides(plain.get(), QStringLiteral("zeph-kmp.rpm"),
                                            QStringLiteral("provides")));
    EXPECT_TRUE(rows(*plain, QStringLiteral("supported_devices"), kDeviceFields).isEmpty());
    // The two modalias provides and the package's own name are still recorded; the name rule
    // affects the devices, not the capabilities.
    EXPECT_EQ(rows(*plain, QStringLiteral("rpm_provides"), kCapFields).size(), 3);
}

TEST_F(PackageCapabilities, DebRelationFieldsAreItsCapabilities)
{
    auto c = component(kDeb);
    // Prerequisites are read first and provides second, and each must end up in its own list.
    ASSERT_TRUE(m_util->parseDebPrereqProvides(c.get(), kDeb, QStringLiteral("prerequisite")));
    ASSERT_TRUE(m_util->parseDebPrereqProvides(c.get(), kDeb, QStringLiteral("provides")));
    const QString f = kDeb;
    // Compared unsorted, so the order counts: the entries of Depends come first and that of
    // Pre-Depends last. Each side of "zeph-a | zeph-b (<< 2.0)" becomes an entry, and "<<" becomes
    // LT.
    EXPECT_EQ(rows(*c, QStringLiteral("rpm_prereq"), kCapFields),
              QStringList({f + "|libc6|package|2.34|GTE", f + "|zeph-a|package|*|NA",
                           f + "|zeph-b|package|2.0|LT", f + "|zeph-c|package|*|NA",
                           f + "|dpkg|package|1.19|GTE"}));
    EXPECT_EQ(rows(*c, QStringLiteral("rpm_provides"), kCapFields),
              QStringList({f + "|zeph-fw|package|7|EQ", f + "|firmware-zeph|package|*|NA"}));
    // Neither "zeph-fw" nor "firmware-zeph" has the firmware(...) or modalias(...) form, so a
    // similar name alone must not give a device.
    EXPECT_TRUE(rows(*c, QStringLiteral("supported_devices"), kDeviceFields).isEmpty());
    EXPECT_TRUE(workFiles().isEmpty());
}

TEST_F(PackageCapabilities, UnreadableAnswersAreFailuresThatLeaveTheComponentAlone)
{
    // The deb flag picks the parser, not the kind of file. The last row uses it to hand a sound
    // RPM to the DEB parser, so that dpkg-deb is the one to refuse it.
    struct Case
    {
        const char *what;
        bool deb;
        QString file;
        const char *listType;
        const char *message;
    };
    const Case cases[] = {
        {"not an rpm", false, QStringLiteral("not-a-package.rpm"), "provides",
         "Unable to extract RPM provides"},
        {"not a deb", true, QStringLiteral("not-a-package.rpm"), "provides",
         "Unable to extract DEB provides"},
        {"rpm given to dpkg-deb", true, kOddRpm, "prerequisite",
         "Unable to extract DEB prerequisite"},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        auto c = component(t.file);
        // Comparing the whole JSON also catches a list that was half filled before the failure was
        // noticed.
        const QString before = c->toJson();
        const bool read = t.deb ? m_util->parseDebPrereqProvides(c.get(), t.file, t.listType)
                                : m_util->parseRpmPrereqProvides(c.get(), t.file, t.listType);
        EXPECT_FALSE(read);
        EXPECT_EQ(c->toJson(), before);
        const QString text = baselineLog();
        EXPECT_TRUE(text.contains(QLatin1String(t.message)));
        EXPECT_TRUE(text.contains(QStringLiteral("GenerateCapabiltyList Error:  Error: Failed to execute")));
        // Matches an error line that ends right after its colon, with or without one space, so the
        // line has no further text.
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral(" :: Error: ?\n"))));
        EXPECT_TRUE(workFiles().isEmpty());
    }
}

// A listed file that is not in the bundle folder is not queried: no tool
// runs, the component is left alone, and the first query of the run that
// meets it logs an ERROR naming it and the bundle folder, the only one.
TEST_F(PackageCapabilities, AFileMissingFromTheBundleIsNotQueried)
{
    for (const QString &file : {QStringLiteral("absent.rpm"), QStringLiteral("absent.deb")}) {
        SCOPED_TRACE(file.toStdString());
        // The suffix decides which parser gets the file, and both must notice the missing file
        // before they build a command.
        const bool deb = file.endsWith(QLatin1String(".deb"));
        auto c = component(file);
        const QString before = c->toJson();
        for (const char *listType : {"provides", "prerequisite"})
            EXPECT_FALSE(deb ? m_util->parseDebPrereqProvides(c.get(), file, listType)
                             : m_util->parseRpmPrereqProvides(c.get(), file, listType));
        EXPECT_EQ(c->toJson(), before);
        const QString text = baselineLog();
        // The two queries above ask for the same file, so a count of one shows that the second
        // stayed silent. The baseline is printed as location id, slash, baseline id: "3/12".
        EXPECT_EQ(text.count(QStringLiteral("Component %1 of baseline %2 is not in the bundle folder "
                                            "%3 (No such file or directory); it is not read.")
                                 .arg(file,
                                      m_util->params().locationId + QLatin1Char('/')
                                          + m_util->params().baselineId,
                                      m_util->params().bundleLocation)),
                  1)
            << text.toStdString();
        // Both texts come from a query that ran and failed, so their absence shows that none was
        // tried.
        EXPECT_FALSE(text.contains(QStringLiteral("GenerateCapabiltyList")));
        EXPECT_FALSE(text.contains(QStringLiteral("Unable to extract")));
        EXPECT_TRUE(workFiles().isEmpty());
    }
}

// A DEB whose control file dpkg-deb -f refuses (here a relation it cannot
// parse) is not read either: the component is left alone, the reason is in
// the log.
TEST_F(PackageCapabilities, ADebWhoseControlFileDpkgDebRefusesIsNotRead)
{
    const QString file = QStringLiteral("zeph-badcontrol.deb");
    ASSERT_TRUE(fwrtest::writeFile(
        s_bundle + '/' + file,
        fwrtest::debOfMembers("control.tar",
                              fwrtest::tarEntry("./control", '0',
                                                "Package: zeph\nVersion: 1\nDepends: a [amd64]\n")
                                  + fwrtest::tarEnd(),
                              "data.tar", fwrtest::tarEnd())));
    for (const char *listType : {"provides", "prerequisite"}) {
        SCOPED_TRACE(listType);
        auto c = component(file);
        const QString before = c->toJson();
        EXPECT_FALSE(m_util->parseDebPrereqProvides(c.get(), file, listType));
        EXPECT_EQ(c->toJson(), before);
        const QString text = baselineLog();
        EXPECT_TRUE(text.contains(QStringLiteral("Unable to extract DEB ") + listType));
        EXPECT_TRUE(text.contains(QStringLiteral(
            "zeph-badcontrol.deb: its control file is one dpkg-deb refuses: 'Depends' field, "
            "syntax error after reference to package 'a' (line 3)")))
            << text.toStdString();
        EXPECT_TRUE(workFiles().isEmpty());
    }
}

// A DEB whose control member holds more than the package queries' file
// limit is not read, with an ERROR naming it and the limit; the component is
// left alone and nothing stays in the working folder. dpkg-deb runs with
// one thread and its TMPDIR inside the working folder.
TEST_F(PackageCapabilities, ADebWhoseControlMemberPassesTheLimitIsNotRead)
{
    // A control member that unpacks to more than the package queries' file
    // limit.
    const QByteArray bombControl = fwrtest::xzTarWithZeros(
        tmpPath(QStringLiteral("bomb")), fwrtest::tarEntry("./control", '0', kDebControl),
        "./zeros", 65 * 1024 * 1024, {QStringLiteral("-1"), QStringLiteral("-T1")});
    // 65 MiB of zeros are 68157440 bytes, 1 MiB more than the limit of 67108864. The control entry
    // comes before the zeros in the archive, so readable fields are there and the reading must
    // still fail as a whole.
    ASSERT_FALSE(bombControl.isEmpty());
    ASSERT_TRUE(fwrtest::writeFile(s_bundle + '/' + kControlBombDeb,
                                   fwrtest::debOfMembers("control.tar.xz", bombControl,
                                                         "data.tar", fwrtest::tarEnd())));
    const QString bin = tmpPath(QStringLiteral("wrapbin"));
    const QString calls = tmpPath(QStringLiteral("dpkg-deb-calls.txt"));
    // The real tool has to be found before PATH changes. Its full path is written into the
    // wrapper, which would otherwise find and start itself again.
    const QString real = QStandardPaths::findExecutable(QStringLiteral("dpkg-deb"));
    ASSERT_FALSE(real.isEmpty());
    // The wrapper appends one line for each call, with TMPDIR, the thread setting and the
    // arguments, and then becomes the real dpkg-deb. ${...-unset} prints "unset" when the variable
    // is missing, which would fail the check for threads=1.
    ASSERT_TRUE(fwrtest::writeFile(bin + QStringLiteral("/dpkg-deb"),
                                   "#!/bin/sh\n"
                                   "echo \"$TMPDIR threads=${DPKG_DEB_THREADS_MAX-unset} $*\" >> "
                                       + CGlobal::shellQuote(calls).toUtf8() + "\nexec "
                                       + CGlobal::shellQuote(real).toUtf8() + " \"$@\"\n"));
    // Without the owner's execute bit the search along PATH would pass over the wrapper and take
    // the real tool, and no calls would be recorded.
    ASSERT_TRUE(QFile::setPermissions(bin + QStringLiteral("/dpkg-deb"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray savedPath = qgetenv("PATH");
    // The wrapper's folder goes in front and the old PATH stays behind it, as the other tools are
    // still needed. Up to the line that restores PATH the checks are EXPECT, because a failing
    // ASSERT would return and leave the wrapper in place for later tests.
    qputenv("PATH", bin.toUtf8() + ':' + savedPath);
    for (const char *listType : {"provides", "prerequisite"}) {
        SCOPED_TRACE(listType);
        auto c = component(kControlBombDeb);
        const QString before = c->toJson();
        EXPECT_FALSE(m_util->parseDebPrereqProvides(c.get(), kControlBombDeb, listType));
        EXPECT_EQ(c->toJson(), before);
        // The file name contains $, ( and ), which have a meaning in a pattern, so it is escaped.
        // [^\n]* keeps the match within one log line.
        EXPECT_TRUE(baselineLog().contains(QRegularExpression(
            QStringLiteral("\\[ERROR\\] :: [^\\n]* :: The fields of package ")
            + QRegularExpression::escape(kControlBombDeb)
            + QStringLiteral(" are not read: its control member holds more than 67108864 bytes, "
                             "the limit of a package query\\.\n"))))
            << baselineLog().toStdString();
        EXPECT_TRUE(baselineLog().contains(QStringLiteral("Unable to extract DEB ") + listType));
        EXPECT_TRUE(workFiles().isEmpty());
    }
    // A good package read through the same wrapper shows that the failures above do not come from
    // the wrapper, and adds the third recorded call.
    auto good = component(kDeb);
    EXPECT_TRUE(m_util->parseDebPrereqProvides(good.get(), kDeb, QStringLiteral("provides")));
    qputenv("PATH", savedPath);
    EXPECT_EQ(rows(*good, QStringLiteral("rpm_provides"), kCapFields).size(), 2);

    // One dpkg-deb a query: the bomb's control member was streamed twice
    // (stopped at the limit) and never unpacked, as the good DEB's was read.
    const QStringList lines =
        QString::fromUtf8(fwrtest::readFile(calls)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    // $* joins the arguments with spaces, so the name appears as the tool received it. Finding it
    // unchanged shows that its semicolon and $(x) got through the shell as plain text.
    EXPECT_EQ(lines.filter(QStringLiteral("--ctrl-tarfile -- ") + s_bundle + '/'
                           + kControlBombDeb).size(),
              2);
    EXPECT_EQ(lines.filter(QStringLiteral("--ctrl-tarfile -- ") + s_bundle + '/' + kDeb).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral(" -f ")).size(), 0);
    for (const QString &line : lines) {
        // The line begins with the value of TMPDIR, which must lie below the working folder and
        // not be the system's usual one.
        EXPECT_TRUE(line.startsWith(m_work + QLatin1Char('/'))) << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral(" threads=1 "))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("--threads-max"))) << line.toStdString();
    }
}

TEST_F(PackageCapabilities, WithoutRpmOnThePathReadingFails)
{
    // A PATH with the shell and the text tools but no rpm.
    const QString bin = tmpPath(QStringLiteral("bin"));
    // This folder becomes the whole PATH, so it holds links to just the three named tools. Adding
    // a tool to the commands under test may mean adding it to this list.
    ASSERT_TRUE(QDir().mkpath(bin));
    for (const char *tool : {"sh", "strings", "grep"}) {
        const fwrtest::ProcessResult which =
            fwrtest::runProcess(QStringLiteral("sh"), {QStringLiteral("-c"),
                                                       QStringLiteral("command -v %1").arg(tool)});
        // "command -v" prints the tool's full path and a newline; the newline is trimmed, as it
        // would become part of the link's target.
        ASSERT_TRUE(QFile::link(QString::fromUtf8(which.out.trimmed()), bin + '/' + tool));
    }
    std::unique_ptr<CHIntent> c;
    const bool read = readPrereqsWithPath(bin.toUtf8(), c);

    EXPECT_FALSE(read);
    EXPECT_TRUE(rows(*c, QStringLiteral("rpm_prereq"), kCapFields).isEmpty());
    const QString text = baselineLog();
    EXPECT_TRUE(text.contains(QStringLiteral("Unable to extract RPM prerequisite")));
    // 127 is the status a shell gives for a command it cannot find, so the shell did start and rpm
    // was what it missed.
    EXPECT_TRUE(text.contains(QStringLiteral("exit status 127")));
}

// A query whose output passes the runners' bound (rpm a fake on PATH that
// prints without end) is stopped there: logged as that by the runner, and
// by the caller as a failure, not as a time-out.
TEST_F(PackageCapabilities, AQueryStoppedAtTheOutputBoundIsNoTimeout)
{
    const QString bin = tmpPath(QStringLiteral("floodbin"));
    // The endless output goes to standard error, so the bound has to count that stream too. With
    // exec, yes takes the place of the shell, and stopping this process ends the printing.
    ASSERT_TRUE(fwrtest::writeFile(bin + QStringLiteral("/rpm"), "#!/bin/sh\nexec yes rpm >&2\n"));
    ASSERT_TRUE(QFile::setPermissions(bin + QStringLiteral("/rpm"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    std::unique_ptr<CHIntent> c;
    // The old PATH stays behind the fake's folder, because the fake itself needs to find yes.
    const bool read = readPrereqsWithPath(bin.toUtf8() + ':' + qgetenv("PATH"), c);

    EXPECT_FALSE(read);
    EXPECT_TRUE(rows(*c, QStringLiteral("rpm_prereq"), kCapFields).isEmpty());
    EXPECT_TRUE(log().contains(QStringLiteral("was stopped: its output passed the limit of %1 bytes.")
                                   .arg(CGlobal::kCommandOutputLimit)))
        << log().toStdString();
    const QString text = baselineLog();
    EXPECT_TRUE(text.contains(QStringLiteral("GenerateCapabiltyList Error:  Error: Failed to execute")));
    // "did not finish" is the wording for a time-out, which must not be used for a command that
    // was stopped for its output.
    EXPECT_FALSE(text.contains(QStringLiteral("did not finish"))) << text.toStdString();
    EXPECT_TRUE(workFiles().isEmpty());
}

// A valid DEB whose text holds 70 MiB of modalias lines: the modalias
// search of its provides prints past the package queries' file limit. That
// is the package's own failure (an ERROR naming it and the limit, no
// provides, the component stored as read), never a dump the worker could
// not write; its prerequisites (no search) are still read.
TEST_F(PackageCapabilities, ADebWhoseToolsPrintPastTheLimitFailsAlone)
{
    const QString name = QStringLiteral("zeph-flood_1.0_all.deb");
    ASSERT_TRUE(fwrtest::buildModaliasDeb(tmpPath(QStringLiteral("flood")),
                                          QStringLiteral("zeph-flood"),
                                          "Package: zeph-flood\nVersion: 1.0\nArchitecture: all\n"
                                          "Maintainer: Test <test@example.invalid>\n"
                                          "Provides: flood-cap\nDepends: flood-dep\n"
                                          "Description: test\n",
                                          70 * 1024 * 1024, s_bundle + QLatin1Char('/') + name));
    // The counter is shared by the whole process and another test here raises it, so it is
    // compared with its value before the reading instead of with zero.
    const int unwritten = CBaseLineObjectProcessorUtil::unwrittenPackageReads();
    std::unique_ptr<CHIntent> c = component(name);
    const bool provides = m_util->parseDebPrereqProvides(c.get(), name, QStringLiteral("provides"));
    const bool prerequisites =
        m_util->parseDebPrereqProvides(c.get(), name, QStringLiteral("prerequisite"));
    // Done before the checks, so the large package does not stay in the shared bundle however they
    // turn out.
    QFile::remove(s_bundle + QLatin1Char('/') + name);

    EXPECT_FALSE(provides);
    EXPECT_TRUE(prerequisites);
    EXPECT_TRUE(rows(*c, QStringLiteral("rpm_provides"), kCapFields).isEmpty());
    EXPECT_TRUE(rows(*c, QStringLiteral("supported_devices"), kDeviceFields).isEmpty());
    // The prerequisites are read after the provides have failed on the same component, so the one
    // failure must not block the other reading.
    EXPECT_EQ(rows(*c, QStringLiteral("rpm_prereq"), kCapFields),
              QStringList({QStringLiteral("%1|flood-dep|package|*|NA").arg(name)}));
    const QString text = baselineLog();
    EXPECT_TRUE(text.contains(QStringLiteral(
        "The capabilities of package %1 are not read: its package tools print more than 67108864 "
        "bytes, the limit of a package query.").arg(name)))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("could not be written"))) << text.toStdString();
    // Neither counter may move, as this is the package's fault.
    // ACommandThatCannotBeStartedIsNoPackageFailure shows the opposite case, where both go up by
    // one.
    EXPECT_EQ(CBaseLineObjectProcessorUtil::unwrittenPackageReads(), unwritten);
    EXPECT_EQ(CRunOutcome::unstoredCount(), 0);
    EXPECT_TRUE(workFiles().isEmpty());
}

// A reading whose command cannot be started (no descriptor left for its
// pipe) is the worker's failure, not the package's: an ERROR saying what
// could not be made and why, and the reading counts as not whole, so that
// the run cannot end as complete.
TEST_F(PackageCapabilities, ACommandThatCannotBeStartedIsNoPackageFailure)
{
    // The dump can be made, the command's pipe cannot.
    const int unwritten = CBaseLineObjectProcessorUtil::unwrittenPackageReads();
    QList<SCapability> caps;
    // The same road once with descriptors to spare: the undefined-behaviour
    // sanitizer checks a member call's object type the first time through a
    // pipe of its own, which it could not make under the limit.
    ASSERT_TRUE(m_util->GenerateCapabiltyList({QStringLiteral("true")}, caps));
    caps.clear();
    // Starts as true, so the false expected below can only come from the call inside the lambda.
    bool read = true;
    // A pipe takes two descriptors. With one left, the dump file can still be opened, but the pipe
    // then fails with "Too many open files".
    ASSERT_TRUE(fwrtest::withDescriptorsLeft(1, [&] {
        read = m_util->GenerateCapabiltyList({QStringLiteral("echo pkg")}, caps);
    }));

    EXPECT_FALSE(read);
    EXPECT_TRUE(caps.isEmpty());
    const QString text = baselineLog();
    EXPECT_TRUE(text.contains(QStringLiteral(
        "GenerateCapabiltyList Error:  the command could not be started: no pipe could be made "
        "for its output: Too many open files: echo pkg")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("did not finish"))) << text.toStdString();
    EXPECT_EQ(CBaseLineObjectProcessorUtil::unwrittenPackageReads(), unwritten + 1);
    // Compared with a plain 1, unlike the counter above, so the count of unstored results has to
    // be zero when the test begins.
    EXPECT_EQ(CRunOutcome::unstoredCount(), 1);
}

TEST_F(PackageCapabilities, DumpFilesAreTheCallsOwn)
{
    QList<SCapability> caps;
    // An empty command list is an error of the call, not a success with no capabilities.
    EXPECT_FALSE(m_util->GenerateCapabiltyList(QStringList(), caps));
    EXPECT_TRUE(baselineLog().contains(QStringLiteral("Error: commandList is empty")));

    // A dump an interrupted run left under the plain name is neither read nor removed.
    const QString stale = m_work + QStringLiteral("/3_12zephdump.out");
    ASSERT_TRUE(fwrtest::writeFile(stale, "stale-capability\n"));
    caps << SCapability{QStringLiteral("kept.rpm"), QStringLiteral("earlier"),
                        QStringLiteral("package"), QStringLiteral("*"), QStringLiteral("NA")};
    // The results are added after the entry already in the list. "mypkg >= 2" gives one, "(none)",
    // which rpm prints for an empty tag, gives none, and "/bin/sh" gives one of type file, so the
    // size goes from 1 to 3.
    ASSERT_TRUE(m_util->GenerateCapabiltyList(
        {QStringLiteral("printf 'mypkg >= 2\\n(none)\\n'"), QStringLiteral("echo /bin/sh")}, caps));
    ASSERT_EQ(caps.size(), 3);
    EXPECT_EQ(caps.at(0).name, QStringLiteral("earlier"));
    EXPECT_EQ(caps.at(1).name, QStringLiteral("mypkg"));
    EXPECT_EQ(caps.at(1).compareType, QStringLiteral("GTE"));
    EXPECT_EQ(caps.at(2).type, QStringLiteral("file"));
    // The stale file is still there and the call's own dump is gone. Had the stale file been read,
    // its line would have raised the count above.
    EXPECT_EQ(workFiles(), QStringList({QStringLiteral("3_12zephdump.out")}));

    // A later command that fails discards what earlier ones wrote.
    QList<SCapability> none;
    // The first command succeeds and writes "pkg", so an empty result shows that a partial dump is
    // not used.
    EXPECT_FALSE(m_util->GenerateCapabiltyList({QStringLiteral("echo pkg"), QStringLiteral("exit 3")},
                                               none));
    EXPECT_TRUE(none.isEmpty());

    // Ids are single plain path components; a missing working location fails.
    for (const auto &ids : {std::make_pair(QStringLiteral("../x"), QStringLiteral("12")),
                            std::make_pair(QStringLiteral("3"), QStringLiteral("a/b")),
                            std::make_pair(QStringLiteral(".."), QStringLiteral("12")),
                            std::make_pair(QString(), QStringLiteral("12"))}) {
        // The ids become part of the dump's file name, so a slash or ".." in them could lead out
        // of the working folder. An empty id is refused as well.
        auto util = makeUtil(ids.first, ids.second);
        EXPECT_FALSE(util->GenerateCapabiltyList({QStringLiteral("echo pkg")}, none))
            << ids.first.toStdString() << " " << ids.second.toStdString();
    }
    // Takes away the folder that m_util still points to; the call must fail and not create it
    // again elsewhere.
    QDir(m_work).removeRecursively();
    EXPECT_FALSE(m_util->GenerateCapabiltyList({QStringLiteral("echo pkg")}, none));
    EXPECT_TRUE(none.isEmpty());
    // Looks one level above the working folder, which is where a location id of "../x" would have
    // put its dump.
    EXPECT_TRUE(QDir(tmpPath(QString())).entryList({QStringLiteral("*zephdump*")}).isEmpty());
}

TEST_F(PackageCapabilities, DependencyChildKindAndFileName)
{
    struct Case
    {
        const char *kind;
        const char *member;
    };
    // The kind counts as provides when it contains "provides" in any letter case, so "xPROVIDESx"
    // matches. Everything else here goes to the prerequisites, including the empty text and
    // "provide", which lacks the last letter.
    const Case cases[] = {{"provides", "rpm_provides"},  {"Provides", "rpm_provides"},
                          {"xPROVIDESx", "rpm_provides"}, {"prerequisite", "rpm_prereq"},
                          {"", "rpm_prereq"},             {"provide", "rpm_prereq"}};
    for (const Case &t : cases) {
        SCOPED_TRACE(t.kind);
        auto c = component(QStringLiteral("comp.rpm"));
        // No file name is set here, so the component's own, comp.rpm, is expected in the child.
        // The second capability brings other.rpm, which must be kept.
        const SCapability own{QString(), QStringLiteral("n"), QStringLiteral("package"),
                              QStringLiteral("1"), QStringLiteral("EQ")};
        const SCapability other{QStringLiteral("other.rpm"), QStringLiteral("n"),
                                QStringLiteral("package"), QStringLiteral("1"), QStringLiteral("EQ")};
        m_util->populateRpmDependencies(c.get(), QLatin1String(t.kind), own);
        // The same capability is added twice and both entries are expected: this method does not
        // look for duplicates.
        m_util->populateRpmDependencies(c.get(), QLatin1String(t.kind), own);
        m_util->populateRpmDependencies(c.get(), QLatin1String(t.kind), other);
        EXPECT_EQ(rows(*c, QLatin1String(t.member), kCapFields),
                  QStringList({"comp.rpm|n|package|1|EQ", "comp.rpm|n|package|1|EQ",
                               "other.rpm|n|package|1|EQ"}));
    }
}

TEST_F(PackageCapabilities, SecondProvidesPassSavesSlesComponents)
{
    auto sles = component(kSlesRpm);
    // The component is saved before its provides are read, because the second pass works on stored
    // components and skips a name it cannot find.
    ASSERT_GT(m_util->savetodb(sles.get()), 0);
    // Three cases in one list: a stored SLES package, a SLES name that was never stored, and an
    // existing file without "SLES" in its name.
    m_util->m_slesComponentList = QStringList{kSlesRpm, QStringLiteral("never-stored-SLES.rpm"), kOddRpm};
    m_util->parseSlesComponentProvides();

    bool ok = false;
    const HSharedPtr stored = CHIntent::findOne(QStringLiteral("CComponent"), &ok,
                                                QStringLiteral("component_file_name"), kSlesRpm);
    ASSERT_TRUE(stored);
    // The same two devices and three provides as a direct parse of this package gives, now read
    // from the stored record, so the pass must have saved them.
    EXPECT_EQ(rows(*stored, QStringLiteral("supported_devices"), kDeviceFields).size(), 2);
    EXPECT_EQ(rows(*stored, QStringLiteral("rpm_provides"), kCapFields).size(), 3);
    // The name without "SLES" was passed over, the unstored one skipped.
    EXPECT_FALSE(CHIntent::findOne(QStringLiteral("CComponent"), &ok,
                                   QStringLiteral("component_file_name"), kOddRpm));
    // One such line means that one parse took place; the other two names were dropped before they
    // got that far.
    EXPECT_EQ(baselineLog().count(QStringLiteral("parseRpmPrereqProvides for ")), 1);
}

} // namespace
