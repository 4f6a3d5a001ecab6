/*
 * Runs CRpmMetaProcessing against a prepared object store and checks the signals it sends, the
 * rows and components it saves, and its log. Each test lists its packages in the worker parameters
 * and the software map, picks a primary.xml, and passes a new worker to run(), which returns the
 * signals as a list of words. The packages of the map are saved first; then a remote-only location
 * ends with "skip", while other locations read primary.xml and look for packages it did not cover.
 * The worker's internal lists are read through the inspect callback, and everything else from the
 * store and log after the run.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "engine/baseline/rpmmetaprocessing/rpmmetaprocessing.h"
#include "engine/global/global.h"
#include "support/metaworkerfixture.h"
#include "support/packagebuild.h"

// The RPM repository-metadata worker on a thread of its own: the packages of
// the metadata map, the skip on a "remote_only" location, the records of
// primary.xml on other location types, the missing pass, an abort and a
// primary.xml that cannot be read.

namespace {

using fwrtest::MetaWorkerTest;

// The names matter: those with "sles12" or "sles15" are treated as the SLES family, and foo is the
// ordinary package beside them. bar has a record in primary.xml but is in no list, to show that
// unlisted packages are ignored.
const QString kFoo = QStringLiteral("foo-1.0-1.x86_64.rpm");
const QString kSles12 = QStringLiteral("zeph-sles12-drv-1.0-1.x86_64.rpm");
const QString kSles15 = QStringLiteral("zeph-sles15-drv-1.0-1.x86_64.rpm");
const QString kBar = QStringLiteral("bar-2.0-1.x86_64.rpm");
// In the map and the component list, but not in primary.xml.
const QString kMissing = QStringLiteral("zeph-extra-2.0-1.noarch.rpm");

// Adds to the common worker fixture what is particular to the RPM worker: its slot and signals,
// the software map, and a real package for the bundle.
class RpmMetaWorker : public MetaWorkerTest
{
protected:
    // Returns the signals in order of arrival, such as {"done", "finished"}; "finished" closes the
    // list in all outcomes tested here. Pass inspect to copy the worker's lists out, since the
    // caller should not use the pointer after the run.
    QStringList run(CRpmMetaProcessing *worker,
                    const std::function<void(CRpmMetaProcessing &)> &inspect = {})
    {
        // Has to come before the worker is started by the helper.
        worker->setProcessRPMComponents();
        return fwrtest::runMetaWorker<CRpmMetaProcessing>(
            worker, &CRpmMetaProcessing::populateRpmInformation,
            &CRpmMetaProcessing::RPM_Processing_done, &CRpmMetaProcessing::skipRPMLinking,
            &CRpmMetaProcessing::RPM_Processing_failed, inspect);
    }

    // The worker keeps working with util through the pointer it is given, so util must outlive the
    // run; the tests hold it in a local variable for that.
    CRpmMetaProcessing *worker(CBaseLineObjectProcessorUtil &util, const QString &primary)
    {
        return new CRpmMetaProcessing(util.params(), primary, util.logFile(), &util);
    }

    // Pairs each file name with metadata made from the name without its extension, in the order of
    // the list.
    static QList<QPair<QString, QString>> softwareMap(const QStringList &names)
    {
        QList<QPair<QString, QString>> map;
        for (const QString &name : names)
            map << qMakePair(name, softwareMeta(CGlobal::removeExtension(name)));
        return map;
    }

    // A real package in the bundle, for the package tool of the missing pass.
    void addRealRpm(const QString &name)
    {
        // The build folder is deleted when this function returns, so the package is carried over
        // as bytes and written into the bundle.
        QTemporaryDir build;
        const QByteArray rpm = fwrtest::buildRpm(
            build.path(), QStringLiteral("extra"),
            "Name: zeph-extra\nVersion: 2.0\nRelease: 1\nProvides: zeph-extra-api = 2.0\n"
            "Requires: /bin/sh\n");
        // A failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_FALSE(rpm.isEmpty());
        ASSERT_TRUE(fwrtest::writeFile(m_bundle + QLatin1Char('/') + name, rpm));
    }
};

TEST_F(RpmMetaWorker, RemoteOnlySavesTheMapsRpmPackagesAndSkipsPrimaryXml)
{
    // Of these six, three are saved. The match on ".rpm" is case-sensitive, which drops "b", and
    // is not tied to the end of the name, which lets "d" with its ".rpm.sig" through. The .deb and
    // the QLGC-utils package are left out.
    const QStringList names{QStringLiteral("a-1.0-1.x86_64.rpm"), QStringLiteral("b-1.0-1.x86_64.RPM"),
                            QStringLiteral("c_1.0_all.deb"), QStringLiteral("d-1.0-1.x86_64.rpm.sig"),
                            QStringLiteral("zeph-QLGC-utils-1.0-1.x86_64.rpm"), kFoo};
    // The mixed case is deliberate: the location type is compared without regard to case.
    auto util = makeUtil(workerParams(QStringLiteral("Remote_Only"), names), softwareMap(names));
    const QString primary = fixturePrimary();

    EXPECT_EQ(run(worker(*util, primary)), (QStringList{"skip", "finished"}));

    EXPECT_TRUE(storedComponent(QStringLiteral("a-1.0-1.x86_64.rpm")));
    EXPECT_TRUE(storedComponent(QStringLiteral("d-1.0-1.x86_64.rpm.sig")));
    EXPECT_TRUE(storedComponent(kFoo));
    for (const char *other : {"b-1.0-1.x86_64.RPM", "c_1.0_all.deb", "zeph-QLGC-utils-1.0-1.x86_64.rpm"})
        EXPECT_FALSE(storedComponent(QLatin1String(other))) << other;
    // No record was read: foo is in primary.xml with rows of every kind.
    EXPECT_TRUE(rowsOf(QStringLiteral("CRPMProvides")).isEmpty());
    EXPECT_TRUE(rowsOf(QStringLiteral("CRPMPrereq")).isEmpty());
    EXPECT_TRUE(deviceRows().isEmpty());
    // The disk space comes from the record in primary.xml, so it stays empty when that file is
    // skipped.
    EXPECT_EQ(member(storedComponent(kFoo), "required_disk_space_kb"), QString());

    const QString log = utilLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Entered processRPMComponents()")));
    EXPECT_TRUE(log.contains(QStringLiteral("meta RPM components count = [3]")));
    EXPECT_TRUE(log.contains(QStringLiteral("Skipping Primary XML in service only/tarsel mode")));
    EXPECT_FALSE(log.contains(QStringLiteral("RPM meta processing primary.xml from")));
    EXPECT_TRUE(log.contains(QStringLiteral("RPM Meta object clean up.")));
}

TEST_F(RpmMetaWorker, OtherLocationTypeWritesTheRowsOfPrimaryXml)
{
    // The package file must be in the bundle before the run, because the missing pass opens it
    // there.
    addRealRpm(kMissing);
    const QStringList listed{kSles12, kFoo, kSles15, kMissing};
    auto util = makeUtil(workerParams(QStringLiteral("HTTP"), listed), softwareMap(listed));
    const QString primary = fixturePrimary();

    // Filled by the callback below, as both lists belong to the worker.
    QStringList sles;
    QStringList stillToFind;
    EXPECT_EQ(run(worker(*util, primary),
                  [&](CRpmMetaProcessing &w) {
                      sles = w.slesList();
                      stillToFind = w.componentsStillToFind();
                  }),
              (QStringList{"done", "finished"}));

    // Capability rows of the listed packages, stand-alone; nothing of bar,
    // which the baseline does not list.
    const QString foo = kFoo + QLatin1Char('|');
    // A row reads component, name, type, version and comparison. An entry without a version
    // becomes "*" with "NA", as for sles15, and a row taken from the supplements carries the extra
    // word at its end.
    EXPECT_EQ(rowsOf(QStringLiteral("CRPMProvides")),
              (QStringList{foo + "foo|package|1.0|EQ",
                           foo + "modalias(pci:v00001077d00002261sv*sd*bc*sc*i*)|package|*|NA|supplement",
                           foo + "modalias(reboot:Optional)|package|*|NA",
                           foo + "modalias(reboot:Yes)|package|*|NA",
                           foo + "packageand(kernel-default:foo-kmp)|package|*|NA|supplement",
                           kSles12 + "|zeph-sles12-drv|package|1.0|EQ",
                           kSles15 + "|zeph-sles15-drv|package|*|NA"}));
    // The type follows from the form of the name: "/bin/sh" is a file, "libc.so.6()(64bit)" a
    // library, and the rest are packages.
    EXPECT_EQ(rowsOf(QStringLiteral("CRPMPrereq")),
              (QStringList{foo + "/bin/sh|file|*|NA", foo + "glibc|package|2.6|GE",
                           foo + "libc.so.6()(64bit)|library|*|NA",
                           foo + "modalias(pci:v00001077d00002031sv00001A2Bsd000017E8bc*sc*i*)|package|*|NA",
                           foo + "modalias(pci:v00008086d*sv*sd*bc*sc*i*)|package|*|NA",
                           kSles12 + "|kernel|package|4.12|GE", kSles15 + "|kernel|package|*|NA"}));
    // One device: the generic alias (d*sv*sd*) and the supplements give none.
    const QStringList devices = deviceRows();
    // The row comes from the alias pci:v00001077d00002031..., whose eight-digit vendor and device
    // fields are cut to their last four digits, giving 1077 and 2031. The size is asserted because
    // first() needs an element.
    ASSERT_EQ(devices.size(), 1) << devices.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(devices.first().startsWith(foo + QStringLiteral("1077|2031|"))) << devices.first().toStdString();
    EXPECT_FALSE(utilLog().contains(QStringLiteral("bar-2.0-1")));

    // Disk space: 3 GiB is read whole (it does not fit 32 bits); 128 bytes
    // round to the even digit.
    EXPECT_EQ(member(storedComponent(kFoo), "required_disk_space_kb"), QStringLiteral("3145728.00"));
    EXPECT_EQ(member(storedComponent(kSles12), "required_disk_space_kb"), QStringLiteral("1.00"));
    // 128 / 1024 is exactly 0.125, halfway between 0.12 and 0.13, and the even last digit wins.
    EXPECT_EQ(member(storedComponent(kSles15), "required_disk_space_kb"), QStringLiteral("0.12"));
    EXPECT_FALSE(storedComponent(kBar));

    // Reboot details of software packages: the first reboot name decides.
    const QString lang = CGlobal::g_osLanguage;
    // foo provides both reboot:Optional and reboot:Yes, and Optional with code 9004 is kept.
    // sles12 provides no reboot name and falls back to No with 9000.
    EXPECT_EQ(rebootDetails(kFoo), QStringList{"Optional|" + lang + "|9004"});
    EXPECT_EQ(rebootDetails(kSles12), QStringList{"No|" + lang + "|9000"});

    // sles12 came before the first record with supplements, sles15 after;
    // with supplements seen the SLES list does not join the missing pass.
    EXPECT_EQ(sles, QStringList{kSles12});
    EXPECT_EQ(stillToFind, QStringList{kMissing});
    const QString log = utilLog();
    EXPECT_EQ(log.count(QStringLiteral("Skipping PCI from primary.xml for the component = ") + kFoo), 2);
    // The one package is kMissing, the same as in stillToFind.
    EXPECT_TRUE(log.contains(QStringLiteral("Processing [1] RPM components that are missing in primary.xml")));
    EXPECT_TRUE(log.contains(QStringLiteral("RPM meta processing primary.xml from [%1] completed").arg(primary)));
    // The missing package was read with the package tool into its component.
    const HSharedPtr extra = storedComponent(kMissing);
    ASSERT_TRUE(extra);
    bool ok = false;
    QStringList provided;
    // These rows hang in the component's own "rpm_provides" list, unlike those from primary.xml,
    // which is why the stand-alone rows checked above have none for this package.
    for (const HSharedPtr &row : extra->getHIntentList(QStringLiteral("rpm_provides"), &ok))
        provided << member(row, "szDepName");
    // rpmbuild adds provides of its own, so the list is searched for the declared one.
    EXPECT_TRUE(provided.contains(QStringLiteral("zeph-extra-api"))) << provided.join(' ').toStdString();
}

TEST_F(RpmMetaWorker, WithoutSupplementsSlesPackagesJoinTheMissingPassOnce)
{
    // The smallest record with one provided and one required entry; it has no supplements, which
    // is the condition this test is about. %1 takes the package's file name.
    const QByteArray record = "<package type=\"rpm\">\n"
                              "  <location href=\"x/%1\"/>\n"
                              "  <format>\n    <rpm:provides>\n      <rpm:entry name=\"p\"/>\n"
                              "    </rpm:provides>\n    <rpm:requires>\n"
                              "      <rpm:entry name=\"kernel\"/>\n    </rpm:requires>\n"
                              "  </format>\n</package>\n";
    QByteArray text = "<metadata xmlns=\"http://linux.duke.edu/metadata/common\" "
                      "xmlns:rpm=\"http://linux.duke.edu/metadata/rpm\">\n";
    // The same SLES package twice, and a package outside the SLES family.
    for (const QString &name : {kSles12, kSles12, kFoo})
        text += QString::fromLatin1(record).arg(name).toUtf8();
    text += "</metadata>\n";
    const QStringList listed{kSles12, kFoo, kMissing};
    auto util = makeUtil(workerParams(QStringLiteral("HTTP"), listed), softwareMap(listed));

    QStringList stillToFind;
    EXPECT_EQ(run(worker(*util, writePrimary(text)),
                  [&](CRpmMetaProcessing &w) { stillToFind = w.componentsStillToFind(); }),
              (QStringList{"done", "finished"}));
    // kMissing is there because no record names it, and sles12 although it has records, since none
    // of them had supplements. Its second record adds no second entry, and foo stays out as it is
    // not of the SLES family.
    EXPECT_EQ(stillToFind, (QStringList{kMissing, kSles12}));
    EXPECT_TRUE(utilLog().contains(QStringLiteral("Processing [2] RPM components that are missing in primary.xml")));
}

TEST_F(RpmMetaWorker, AnAbortBeforeTheFirstRecordReadsNoneAndStillReportsDone)
{
    // The row is stored before the worker starts, so the abort is already visible when the first
    // record is reached.
    addBaselineRow(QStringLiteral("Abort_In_Progress"));
    const QStringList listed{kFoo, kSles12};
    auto util = makeUtil(workerParams(QStringLiteral("HTTP"), listed), softwareMap(listed));
    const QString primary = fixturePrimary();

    // An abort while reading is not a failure: the worker still sends "done", and whoever waits
    // for that signal is released.
    EXPECT_EQ(run(worker(*util, primary)), (QStringList{"done", "finished"}));
    EXPECT_TRUE(rowsOf(QStringLiteral("CRPMProvides")).isEmpty());
    const QString log = utilLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Stopping populate RPM informaiton as the Abort Baseline is "
                                            "in progress while reading the primary xml[%1]")
                                 .arg(primary)));
    // With no record read, both listed packages count as missing, which gives the 2.
    EXPECT_TRUE(log.contains(QStringLiteral("Processing [2] RPM components that are missing in primary.xml")));
}

TEST_F(RpmMetaWorker, AnUnreadablePrimaryXmlIsReportedAndTheWorkerEnds)
{
    const QStringList listed{kFoo};
    // Both runs share this util and so its log; the path in the message tells them apart.
    auto util = makeUtil(workerParams(QStringLiteral("HTTP"), listed), softwareMap(listed));
    // A missing file and a folder in its place.
    for (const QString &primary : {m_bundle + QStringLiteral("/manifest/none.xml"), m_bundle}) {
        // Each pass gets a new worker. The failure takes the place of "done", and the worker's
        // thread still comes to its end.
        EXPECT_EQ(run(worker(*util, primary)), (QStringList{"failed", "finished"}));
        EXPECT_TRUE(utilLog().contains(QStringLiteral("Could not read the primary xml [%1]").arg(primary)));
    }
    // The map's package stays saved.
    EXPECT_TRUE(storedComponent(kFoo));
}

} // namespace
