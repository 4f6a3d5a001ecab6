/*
 * Static functions of CMetaProcessingWorker are checked against tables of input and expected
 * result, and the fixture tests then feed hand-written XML records to real workers. A record goes
 * through readPackageRecord, which decides on its use and fills the package handle and file name
 * that the populate calls take next. Outcomes are read from the return value, the utility log and
 * the stored rows. The last test depends on order: the component list is loaded and one product is
 * changed before any record is handled.
 */
#include <gtest/gtest.h>

#include "engine/baseline/debmetaprocessing/debmetaprocessing.h"
#include "engine/baseline/rpmmetaprocessing/rpmmetaprocessing.h"
#include "support/metaworkerfixture.h"

// The routines that turn one primary.xml record into rows, called directly:
// which records are used, the disk space text, the reboot value, and the
// records that lack a part.

namespace {

using fwrtest::MetaWorkerTest;

// Declares the default namespace and the rpm prefix, so that rpm:provides, rpm:requires and
// rpm:entry in the records below resolve.
const char kRoot[] = "<metadata xmlns=\"http://linux.duke.edu/metadata/common\" "
                     "xmlns:rpm=\"http://linux.duke.edu/metadata/rpm\">";

// A record as the reader gives it: wrapped in the namespaced root.
QString wrapped(const QString &package)
{
    return QLatin1String(kRoot) + package + QStringLiteral("</metadata>");
}

// The href goes in without XML escaping, so it must not hold a quote, an ampersand or an angle
// bracket.
QString packageWithHref(const QString &href)
{
    return QStringLiteral("<package type=\"rpm\"><location href=\"%1\"/></package>").arg(href);
}

TEST(PackageRecordValues, DiskSpaceIsTheInstalledSizeInKilobytesWithTwoDecimals)
{
    // The value is bytes divided by 1024: 1000 gives 0.9765625, shown as 0.98. For 16777231 the
    // exact quotient ends in .0146 and gives .01, while a float would first round the input to
    // 16777232 and end in .02. The sizes from 2147483648 up do not fit a signed 32-bit integer.
    // Text that is not wholly a number, a negative number and one too large for 64 bits all give
    // 0.00.
    const struct
    {
        const char *installed;
        const char *kb;
    } cases[] = {
        {"1000", "0.98"},
        {"1024", "1.00"},
        {"128", "0.12"},          // 0.125: an exact half goes to the even digit
        {"384", "0.38"},          // 0.375 likewise
        {"0", "0.00"},
        {"16777231", "16384.01"}, // exact quotient, no single-precision rounding
        {"2147483648", "2097152.00"},
        {"3221225472", "3145728.00"},
        {"1099511627776", "1073741824.00"},
        {"abc", "0.00"},
        {"12abc", "0.00"},
        {"-2048", "0.00"},
        {"99999999999999999999", "0.00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CMetaProcessingWorker::requiredDiskSpaceText(QLatin1String(c.installed)),
                  QLatin1String(c.kb))
            << c.installed;
}

TEST(PackageRecordValues, TheFirstRebootNameDecidesTheRebootValue)
{
    // Names that are no reboot names are passed over, so in the first row Optional with 9004 wins
    // over the later Yes. An unknown value such as maybe keeps its text but gets 9000, the code of
    // No. The prefix is case-sensitive: MODALIAS counts as no reboot name and gives No.
    const struct
    {
        QStringList names;
        const char *value;
        qint64 code;
    } cases[] = {
        {{"foo", "modalias(reboot:Optional)", "modalias(reboot:Yes)"}, "Optional", 9004},
        {{"modalias(reboot:Yes)"}, "Yes", 9001},
        {{"modalias(reboot:yes"}, "Required", 9003},
        {{"modalias(reboot:Environment Dependent)"}, "Environment Dependent", 9002},
        {{"modalias(reboot:Required)"}, "Required", 9003},
        {{"modalias(reboot:No)"}, "No", 9000},
        {{"modalias(reboot:maybe)"}, "maybe", 9000},
        {{"MODALIAS(reboot:Yes)"}, "No", 9000},
        {{"foo", "bar"}, "No", 9000},
    };
    for (const auto &c : cases) {
        const auto reboot = CMetaProcessingWorker::rebootValueOf(c.names);
        EXPECT_TRUE(reboot.anyName);
        EXPECT_EQ(reboot.value, QLatin1String(c.value)) << c.names.join(' ').toStdString();
        EXPECT_EQ(reboot.textCode, c.code) << c.names.join(' ').toStdString();
    }
    // An empty list differs from a list without a reboot name: anyName is false, the value is
    // empty and the code is 0 instead of No with 9000.
    const auto none = CMetaProcessingWorker::rebootValueOf({});
    EXPECT_FALSE(none.anyName);
    EXPECT_TRUE(none.value.isEmpty());
    EXPECT_EQ(none.textCode, 0);
}

// The workers are given the address of the util object, so each test creates the util first, which
// makes it the last of them to be destroyed.
class PackageRecords : public MetaWorkerTest
{
protected:
    std::unique_ptr<CRpmMetaProcessing> rpmWorker(CBaseLineObjectProcessorUtil &util, bool flag)
    {
        auto w = std::make_unique<CRpmMetaProcessing>(util.params(), m_bundle + "/manifest/primary.xml",
                                                      util.logFile(), &util);
        if (flag)
            w->setProcessRPMComponents();
        return w;
    }

    // Whether the worker uses the record, and the file name it read.
    template <class Worker>
    static QPair<bool, QString> use(Worker &worker, const QString &record)
    {
        // Handle and name start empty at each call, so a refused record cannot show what an
        // earlier one left behind.
        HSharedPtr package;
        QString fileName;
        const bool used = worker.readPackageRecord(record, package, fileName);
        return qMakePair(used, fileName);
    }
};

TEST_F(PackageRecords, TheComponentListAndTheSkipTestChooseTheRecords)
{
    // The capitals differ from the hrefs below on purpose: FOO-1.0-1.X86_64.RPM must still match
    // foo-1.0-1.x86_64.rpm.
    const QStringList listed{QStringLiteral("FOO-1.0-1.X86_64.RPM"), QStringLiteral("bar.rpm"),
                             QStringLiteral("zeph-QLGC-utils-1.rpm")};
    auto util = makeUtil(workerParams(QStringLiteral("HTTP"), listed), {});
    auto rpm = rpmWorker(*util, true);
    // The path of the primary file can stay empty here, because the records are handed over as
    // strings.
    CDebMetaProcessing deb(util->params(), QString(), util->logFile(), util.get());
    deb.setProcessDebComponents();

    // Only the part after the last slash is compared with the list, and an href that ends in a
    // slash leaves an empty name, which is not used. The zeph-qlgc-utils package is on the list,
    // yet the rpm worker skips it while the deb worker takes it.
    const struct
    {
        const char *href;
        const char *fileName;
        bool rpmUses;
        bool debUses;
    } cases[] = {
        {"Packages/x86_64/foo-1.0-1.x86_64.rpm", "foo-1.0-1.x86_64.rpm", true, true},
        {"bar.rpm", "bar.rpm", true, true},
        {"a/b/other.rpm", "other.rpm", false, false},
        {"x/zeph-qlgc-utils-1.rpm", "zeph-qlgc-utils-1.rpm", false, true},
        {"Packages/", "", false, false},
    };
    for (const auto &c : cases) {
        const QString record = wrapped(packageWithHref(QLatin1String(c.href)));
        // The file name is checked for refused records too: other.rpm is read from its href
        // although the list does not hold it.
        EXPECT_EQ(use(*rpm, record), qMakePair(c.rpmUses, QString(QLatin1String(c.fileName)))) << c.href;
        EXPECT_EQ(use(deb, record).first, c.debUses) << c.href;
    }

    // Without the process-components flag every readable record is used.
    auto all = rpmWorker(*util, false);
    EXPECT_TRUE(use(*all, wrapped(packageWithHref(QStringLiteral("x/zeph-qlgc-utils-1.rpm")))).first);
}

TEST_F(PackageRecords, ARecordWithoutItsPartsIsRefusedWithItsMessage)
{
    // The name a.rpm is on the list, so the unwrapped record is refused for its shape and not for
    // its name.
    auto util = makeUtil(workerParams(QStringLiteral("HTTP"), {QStringLiteral("a.rpm")}), {});
    auto worker = rpmWorker(*util, true);
    const QString unwrapped = packageWithHref(QStringLiteral("a.rpm"));
    // Each record gets one step further than the one before: broken XML, no package element under
    // the expected root, no location, and a location without href.
    const struct
    {
        QString record;
        const char *message;
    } cases[] = {
        {QStringLiteral("<package><location"), "Could not convert to a HIntent Object for "},
        {unwrapped, "Didn't get the <package> element from HIntent for "},
        {wrapped(QStringLiteral("<package><name>a</name></package>")),
         "Didn't get the <location href> element from HIntent for "},
        {wrapped(QStringLiteral("<package><location base=\"x\"/></package>")),
         "Didn't get the href value from <location tag> for "},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(use(*worker, c.record).first) << c.message;
        // The message ends with the whole record, so a match cannot come from an earlier case in
        // the same log.
        EXPECT_TRUE(utilLog().contains(QLatin1String(c.message) + c.record)) << c.message;
    }
}

TEST_F(PackageRecords, MissingPartsOfAUsedRecordWriteNothingOfThatPart)
{
    // The positions matter below: 0 has no size, 1 no requires, 2 no provides and an empty size,
    // and 3 is complete but firmware.
    const QStringList names{QStringLiteral("nosize.rpm"), QStringLiteral("noreq.rpm"),
                            QStringLiteral("noprov.rpm"), QStringLiteral("fw.rpm")};
    auto util = makeUtil(workerParams(QStringLiteral("HTTP"), names),
                         {qMakePair(names[0], softwareMeta("a")), qMakePair(names[1], softwareMeta("b")),
                          qMakePair(names[2], softwareMeta("c")), qMakePair(names[3], softwareMeta("d"))});
    auto worker = rpmWorker(*util, true);
    // Has to run before the records are handled, since the check at the end looks at which of
    // these four names are left.
    worker->processRPMComponents();
    ASSERT_EQ(worker->componentsStillToFind().size(), 4);
    // fw.rpm is firmware.
    {
        bool ok = false;
        // All four components were set up with software metadata. The type is changed in the
        // stored row before the record of fw.rpm is handled, so that the worker finds Firmware
        // when it decides on reboot details.
        const HSharedPtr fw = storedComponent(names[3]);
        ASSERT_TRUE(fw);
        const HSharedPtr product = fw->getHSharedPtr(QStringLiteral("component_product_info"), &ok);
        ASSERT_TRUE(product);
        product->setString(QStringLiteral("product_typeInString"), QStringLiteral("Firmware"));
        ASSERT_GT(product->update(true), 0);
    }

    // A failed ASSERT inside the lambda leaves only the lambda: the populate calls for that record
    // are skipped, but the test goes on. The two-argument arg() fills both places in one pass, so
    // a %1 inside the inner text would stay as it is.
    const auto handle = [&](const QString &name, const QString &inner) {
        HSharedPtr package;
        QString fileName;
        ASSERT_TRUE(worker->readPackageRecord(
            wrapped(QStringLiteral("<package><location href=\"%1\"/>%2</package>").arg(name, inner)),
            package, fileName));
        worker->populateRequiredDiskSpace(package, fileName);
        worker->populateProvidesAndPrerequisites(package, fileName);
    };
    // Shared by three of the records, fw.rpm among them, so its lack of reboot details cannot come
    // from a missing reboot name.
    const QString provides = QStringLiteral("<rpm:provides><rpm:entry name=\"p\"/>"
                                            "<rpm:entry name=\"modalias(reboot:Yes)\"/></rpm:provides>");
    handle(names[0], QStringLiteral("<format>%1<rpm:requires><rpm:entry name=\"r\"/></rpm:requires>"
                                    "</format>").arg(provides));
    handle(names[1], QStringLiteral("<size installed=\"2048\"/><format>%1<rpm:supplements>"
                                    "<rpm:entry name=\"s\"/></rpm:supplements></format>").arg(provides));
    handle(names[2], QStringLiteral("<size installed=\"\"/><format><rpm:requires>"
                                    "<rpm:entry name=\"r\"/></rpm:requires></format>"));
    handle(names[3], QStringLiteral("<size installed=\"4096\"/><format>%1<rpm:requires>"
                                    "<rpm:entry name=\"r\"/></rpm:requires></format>").arg(provides));

    const QString log = utilLog();
    // No size, an empty size: the value stays as it was.
    EXPECT_TRUE(log.contains(QStringLiteral("Didn't get the <size> tag>")));
    EXPECT_TRUE(log.contains(QStringLiteral("Didn't get the installed size value from <size tag>")));
    // A null QString equals an empty one, so this accepts a member that is unset or empty.
    EXPECT_EQ(member(storedComponent(names[0]), "required_disk_space_kb"), QString());
    // 2048 / 1024 = 2.00; the missing requires does not keep the size from being stored.
    EXPECT_EQ(member(storedComponent(names[1]), "required_disk_space_kb"), QStringLiteral("2.00"));
    EXPECT_EQ(member(storedComponent(names[2]), "required_disk_space_kb"), QString());
    // No requires: its supplements are not read either.
    EXPECT_TRUE(log.contains(QStringLiteral("Didn't get the requires for the rpm [noreq.rpm] from primary.xml")));
    EXPECT_TRUE(rowsOf(QStringLiteral("CRPMProvides")).filter(QStringLiteral("|supplement")).isEmpty());
    EXPECT_FALSE(worker->supplementsSeen());
    // No provides: no row at all, and the file is still to be found.
    EXPECT_TRUE(log.contains(QStringLiteral("Didn't get the <provides> tag>")));
    EXPECT_TRUE(rowsOf(QStringLiteral("CRPMPrereq")).filter(QStringLiteral("noprov.rpm")).isEmpty());
    // A missing size or missing requires does not keep a file on the list; only the record without
    // provides stays.
    EXPECT_EQ(worker->componentsStillToFind(), QStringList{names[2]});
    // Reboot details for software only.
    EXPECT_EQ(rebootDetails(names[0]).size(), 1);
    // Its record holds the same modalias(reboot:Yes) entry as that of nosize.rpm, which does get a
    // row.
    EXPECT_TRUE(rebootDetails(names[3]).isEmpty());
}

} // namespace
