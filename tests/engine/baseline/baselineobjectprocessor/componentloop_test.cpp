#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "engine/baseline/runoutcome/runoutcome.h"
#include "processor_testenv.h"
#include "support/refusedcommit.h"

// The component loop over a bundle folder without manifest: real RPM and DEB
// packages saved from the component.xml they carry, the run's status row,
// and the runs that cannot start.

namespace {

const QString kOddRpm = QStringLiteral("drv 'a';$(x) *.rpm");
const QString kOddDeb = QStringLiteral("deb \"b\" $y; [1].deb");

class ComponentLoop : public proctest::ProcessorTest
{
protected:
    void SetUp() override
    {
        proctest::ProcessorTest::SetUp();
        const proctest::TestPackages &packages = proctest::testPackages();
        ASSERT_FALSE(packages.rpm.isEmpty() || packages.decoy.isEmpty() || packages.deb.isEmpty());
    }

    HSharedPtr statusRow() const
    {
        bool ok = false;
        return CHIntent::findOne(QStringLiteral("CStatus"), &ok, QStringLiteral("object_id"),
                                 QStringLiteral("LOC1/BL1"));
    }

    const QByteArray &m_rpm = proctest::testPackages().rpm;
    const QByteArray &m_decoy = proctest::testPackages().decoy;
    const QByteArray &m_deb = proctest::testPackages().deb;
};

// Both packages are saved from their packaged XML; a file listed twice is
// processed and counted once; an invalid entry is skipped; the run has no
// status row yet, so one is made; without manifest the loop ends the run.
TEST_F(ComponentLoop, BundleWithoutManifest)
{
    addToBundle(kOddRpm, m_rpm);
    addToBundle(kOddDeb, m_deb);
    addToBundle(QStringLiteral("*.rpm"), m_decoy);
    addToBundle(QStringLiteral("readme.txt"), "text\n");
    const QStringList bundleBefore = entriesBelow(m_bundle);
    auto p = processor({kOddRpm, QStringLiteral("readme.txt"), kOddDeb, kOddRpm});
    int finished = 0;
    QObject::connect(p.get(), &CBaseLineObjectProcessor::inventoryfinished, [&] { ++finished; });

    const quint64 commitsBefore = CDBConnection::commitCount();
    ASSERT_TRUE(p->ProcessComponents());
    // Each stored component is one commit with the run's progress; the
    // status at the start and at the end are one each.
    EXPECT_EQ(CDBConnection::commitCount() - commitsBefore, 4u);

    EXPECT_EQ(text(storedComponent(kOddRpm), "package_name"), QStringLiteral("Zeph Driver"));
    EXPECT_EQ(text(storedComponent(kOddDeb), "package_name"), QStringLiteral("Zeph Deb"));
    EXPECT_EQ(CHIntent::count(QStringLiteral("CComponent")), 2);
    EXPECT_EQ(p->processedFiles(), QStringList({kOddRpm, kOddDeb}));
    EXPECT_TRUE(logged("WARN", QStringLiteral("Skipping component readme.txt as it is not a valid component.")));

    const HSharedPtr row = statusRow();
    ASSERT_TRUE(row);
    EXPECT_EQ(CHIntent::count(QStringLiteral("CStatus")), 1);
    EXPECT_EQ(text(row, "command_status"), QStringLiteral("inventory_in_progress"));
    EXPECT_EQ(number(row, "total_no_of_component"), 3);
    EXPECT_EQ(number(row, "no_of_processed_component"), 2);
    EXPECT_EQ(text(row, "status_description"), QStringLiteral("Processing 2 components completed."));
    EXPECT_EQ(finished, 1);

    EXPECT_EQ(entriesBelow(m_work), QStringList());
    EXPECT_EQ(entriesBelow(m_app), QStringList());
    EXPECT_EQ(entriesBelow(m_bundle), bundleBefore);

    // A second pass finds both stored and only refreshes them.
    auto again = processor({kOddRpm, kOddDeb});
    ASSERT_TRUE(again->ProcessComponents());
    EXPECT_EQ(CHIntent::count(QStringLiteral("CComponent")), 2);
    EXPECT_EQ(CHIntent::count(QStringLiteral("CStatus")), 1);
    EXPECT_EQ(number(statusRow(), "total_no_of_component"), 2);
}

// A component whose commit the database refuses is not stored: the loop
// goes on with the others and notes it for the end of the run, with
// SQLite's reason; a package without a usable description is its own
// failure and is not noted. The next pass stores what was refused.
TEST_F(ComponentLoop, ARefusedComponentCommitIsNotedAndStoredByTheNextPass)
{
    fwrtest::installCommitRefusal();
    CDBConnectionPool::getInstance()->reset();
    CDBConnectionPool::getInstance()->setDatabase(tmpPath(QStringLiteral("engine.db")));
    addToBundle(kOddRpm, m_rpm);
    addToBundle(kOddDeb, m_deb);
    addToBundle(QStringLiteral("broken.deb"), "!<arch>\nnot a package\n");
    rawSql(QStringLiteral("CREATE TRIGGER refuse_rpm AFTER INSERT ON CComponent WHEN "
                          "NEW.component_file_name_h_STRING = '%1' BEGIN SELECT "
                          "fwr_refuse_commit(); END")
               .arg(QString(kOddRpm).replace(QLatin1Char('\''), QStringLiteral("''"))));

    const QStringList files{kOddRpm, QStringLiteral("broken.deb"), kOddDeb};
    ASSERT_TRUE(processor(files)->ProcessComponents());
    EXPECT_FALSE(storedComponent(kOddRpm));
    EXPECT_TRUE(storedComponent(kOddDeb));
    EXPECT_TRUE(logged("ERROR", QStringLiteral("What component %1 wrote could not be committed (")
                                    .arg(kOddRpm)));
    EXPECT_TRUE(logged("ERROR", QStringLiteral("(SQLite result code ")));
    EXPECT_TRUE(logged("ERROR", QStringLiteral("); the inventory fails, and a later run stores it")));
    EXPECT_TRUE(logged("ERROR", QStringLiteral("Unable to find component.xml for the component "
                                               "broken.deb.")));
    EXPECT_EQ(CRunOutcome::unstoredCount(), 1);
    EXPECT_EQ(CRunOutcome::firstUnstored(), QStringLiteral("component ") + kOddRpm);
    // The run's progress went with the refused commit: the next component's
    // commit carries it.
    EXPECT_EQ(number(statusRow(), "no_of_processed_component"), 3);

    rawSql(QStringLiteral("DROP TRIGGER refuse_rpm"));
    CRunOutcome::reset();
    ASSERT_TRUE(processor(files)->ProcessComponents());
    EXPECT_TRUE(storedComponent(kOddRpm));
    EXPECT_EQ(CHIntent::count(QStringLiteral("CComponent")), 2);
    EXPECT_EQ(CRunOutcome::unstoredCount(), 0);
}

// The run's own row is updated in place; its session and name stay.
TEST_F(ComponentLoop, ExistingStatusRowIsKept)
{
    CHIntent *created = CHIntent::createObject(QStringLiteral("CStatus"), false);
    ASSERT_TRUE(created);
    const HSharedPtr own(created);
    own->setString(QStringLiteral("object_id"), QStringLiteral("LOC1/BL1"));
    own->setString(QStringLiteral("object_session"), QStringLiteral("S-7"));
    own->setString(QStringLiteral("command_name"), QStringLiteral("inventory"));
    ASSERT_GT(own->update(true), 0);

    auto p = processor({QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    ASSERT_TRUE(p->ProcessComponents());
    const HSharedPtr row = statusRow();
    EXPECT_EQ(CHIntent::count(QStringLiteral("CStatus")), 1);
    EXPECT_EQ(text(row, "object_session"), QStringLiteral("S-7"));
    EXPECT_EQ(text(row, "command_name"), QStringLiteral("inventory"));
    EXPECT_EQ(number(row, "total_no_of_component"), 2);
    EXPECT_EQ(number(row, "no_of_processed_component"), 0);
    EXPECT_EQ(text(row, "status_description"), QStringLiteral("Processing 0 components completed."));
}

// A run that cannot start reports it to its caller and writes nothing: no
// bundle folder, a working folder that cannot be made or takes no file.
TEST_F(ComponentLoop, MissingBundleOrUnusableWorkingFolder)
{
    auto p = processor({kOddRpm});
    QDir(m_bundle).removeRecursively();
    int finished = 0;
    QObject::connect(p.get(), &CBaseLineObjectProcessor::inventoryfinished, [&] { ++finished; });
    EXPECT_FALSE(p->ProcessComponents());
    EXPECT_TRUE(logged("ERROR", QStringLiteral("Bundle location %1 of baseline LOC1/BL1 does not exist")
                                    .arg(m_bundle)));

    ASSERT_TRUE(QDir().mkpath(m_bundle));
    ASSERT_TRUE(fwrtest::writeFile(m_work, "a file where the folder should be\n"));
    EXPECT_FALSE(p->ProcessComponents());
    EXPECT_TRUE(logged("ERROR", QStringLiteral("Working location %1 of baseline LOC1/BL1 cannot be created")
                                    .arg(m_work)));
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(statusRow());

    // A folder that is there but takes no file fails the same way, with the
    // system's reason, before any package is read.
    ASSERT_TRUE(QFile::remove(m_work));
    ASSERT_TRUE(QDir().mkpath(m_work));
    addToBundle(kOddRpm, m_rpm);
    const fwrtest::ImmutableFolder immutable(m_work);
    if (!immutable.isSet())
        GTEST_SKIP() << immutable.why().toStdString();
    EXPECT_FALSE(p->ProcessComponents());
    EXPECT_TRUE(logged("ERROR", QStringLiteral("Working location %1 of baseline LOC1/BL1 cannot be "
                                               "written (Operation not permitted); no component is "
                                               "processed.")
                                    .arg(m_work)));
    EXPECT_FALSE(logged("ERROR", QStringLiteral("No extraction folder")));
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(statusRow());
}

// An abort asked for before the loop stops it before any status is written.
TEST_F(ComponentLoop, AbortBeforeTheLoop)
{
    CHIntent *created = CHIntent::createObject(QStringLiteral("CBaseLineData"), false);
    ASSERT_TRUE(created);
    const HSharedPtr baseline(created);
    baseline->setString(QStringLiteral("bundle_id"), QStringLiteral("BL1"));
    baseline->setString(QStringLiteral("location_id"), QStringLiteral("LOC1"));
    baseline->setString(QStringLiteral("status"), QStringLiteral("abort_in_progress"));
    ASSERT_GT(baseline->update(true), 0);
    addToBundle(kOddRpm, m_rpm);

    auto p = processor({kOddRpm});
    EXPECT_TRUE(p->ProcessComponents());
    EXPECT_EQ(CHIntent::count(QStringLiteral("CComponent")), 0);
    EXPECT_TRUE(p->processedFiles().isEmpty());
    EXPECT_FALSE(statusRow());
}

} // namespace
