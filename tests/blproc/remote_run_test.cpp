// The worker run end to end on "remote_only" locations: the built program on
// a fresh database, packages built with rpmbuild and dpkg-deb.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "blproc/baseline_rows.h"
#include "common/hintent/dbconnectionpool.h"
#include "engine/baseline/baselineobjectprocessor/processor_testenv.h"
#include "support/testutil.h"

namespace {

const char kRpm[] = "zephdrv-2.0-1.noarch.rpm";
const char kDeb[] = "zeph-deb_3.1-2_all.deb";
const char kFpexe[] = "cp001234.fpexe";

class RemoteRun : public testing::Test
{
protected:
    void SetUp() override
    {
        fwrtest::ensureApp();
        ASSERT_TRUE(m_dir.isValid());
        CDBConnectionPool::getInstance()->reset();
        m_root = m_dir.filePath(QStringLiteral("root"));
        m_base = m_dir.filePath(QStringLiteral("tmpbase"));
        m_bundle = m_dir.filePath(QStringLiteral("repo/demo"));
        m_work = m_dir.filePath(QStringLiteral("work"));
        ASSERT_TRUE(QDir().mkpath(m_root) && QDir().mkpath(m_base) && QDir().mkpath(m_bundle)
                    && QDir().mkpath(m_work));
        m_db = m_dir.filePath(QStringLiteral("engine.db"));
        CDBConnectionPool::getInstance()->setDatabase(m_db);
        ASSERT_TRUE(CHIntent::createTables());
    }
    void TearDown() override { CDBConnectionPool::getInstance()->reset(); }

    // Baseline, remote_only location and the run's status row.
    void addRows(const QStringList &components, bool statusRow = true)
    {
        ASSERT_TRUE(fwrtest::saveRemoteOnlyRows(m_bundle, m_work, components, statusRow));
    }

    void addPackages()
    {
        const proctest::TestPackages &p = proctest::testPackages();
        ASSERT_TRUE(fwrtest::writeFile(m_bundle + QLatin1Char('/') + kRpm, p.rpm));
        ASSERT_TRUE(fwrtest::writeFile(m_bundle + QLatin1Char('/') + kDeb, p.deb));
        ASSERT_TRUE(fwrtest::writeFile(m_bundle + QLatin1Char('/') + kFpexe, "MZ self-extracting\n"));
    }

    // A manifest in the working folder whose products list the three files;
    // with primary.xml the repository-metadata workers run.
    void addManifest(bool primary)
    {
        QByteArray meta =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<meta version=\"1.0\">\n";
        const char *products[][3] = {{"P-FW", "Zeph Firmware", kFpexe},
                                     {"P-RPM", "Zeph Driver", kRpm},
                                     {"P-DEB", "Zeph Deb", kDeb}};
        for (const auto &p : products)
            meta += QStringLiteral("  <product id=\"%1\">\n    <product_version>\n"
                                   "      <id product=\"%1\" version=\"1.0\"/>\n"
                                   "      <name><name_xlate lang=\"en\">%2</name_xlate></name>\n"
                                   "      <version value=\"1.0\" revision=\"A\" type_of_change=\"1\"/>\n"
                                   "      <files><file version=\"1.0\" release=\"1\"><name>%3</name>"
                                   "</file></files>\n"
                                   "    </product_version>\n  </product>\n")
                        .arg(QLatin1String(p[0]), QLatin1String(p[1]), QLatin1String(p[2]))
                        .toUtf8();
        meta += "</meta>\n";
        ASSERT_TRUE(fwrtest::writeFile(m_work + QStringLiteral("/meta-ja.xml"), meta));
        if (primary) {
            ASSERT_TRUE(fwrtest::writeFile(m_work + QStringLiteral("/primary.xml"),
                                           "<?xml version=\"1.0\"?>\n<metadata packages=\"0\"/>\n"));
        }
    }

    fwrtest::ProcessResult run(const QStringList &extraEnv = {})
    {
        CDBConnectionPool::getInstance()->closeAllConnections();
        QStringList env{QStringLiteral("FWR_ROOT=") + m_root,
                        QStringLiteral("FWR_TEMP_BASE=") + m_base};
        env += extraEnv;
        return fwrtest::runProcess(FWR_BLPROC_PATH, {m_db, QStringLiteral("LOC1"), QStringLiteral("BL1")},
                                   env);
    }

    static HSharedPtr status()
    {
        bool ok = false;
        return CHIntent::findOne(QStringLiteral("CStatus"), &ok, QStringLiteral("object_id"),
                                 QStringLiteral("LOC1/BL1"));
    }
    static bool stored(const QString &fileName)
    {
        bool ok = false;
        return bool(CHIntent::findOne(QStringLiteral("CComponent"), &ok,
                                      QStringLiteral("component_file_name"), fileName));
    }
    QString log() const
    {
        return QString::fromUtf8(
            fwrtest::readFile(m_base + QStringLiteral("/fwr/baseline/baseline_app.log")));
    }
    // Whether the log holds exactly `times` lines with the text.
    int logLines(const QString &text) const { return log().count(text); }

    QTemporaryDir m_dir;
    QString m_root, m_base, m_bundle, m_work, m_db;
};

TEST_F(RemoteRun, EmptyListCompletes)
{
    addRows({});
    const auto r = run();
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(fwrtest::text(fwrtest::baselineRow(), "status"), "inventory_completed");
    EXPECT_EQ(fwrtest::text(status(), "command_status"), "inventory_completed");
    EXPECT_EQ(fwrtest::text(status(), "status_description"), "0 components processed.");
    EXPECT_EQ(logLines(QStringLiteral("Populating hardware info finished")), 1);
}

// Without manifest the packages are read for their packaged component XML.
TEST_F(RemoteRun, PackagesWithoutManifest)
{
    addPackages();
    addRows({kRpm, kDeb, QStringLiteral("readme.txt")});
    const auto r = run();
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(stored(kRpm));
    EXPECT_TRUE(stored(kDeb));
    EXPECT_EQ(fwrtest::text(status(), "command_status"), "inventory_completed");
    EXPECT_EQ(fwrtest::text(status(), "status_description"), "3 components processed.");
    EXPECT_EQ(fwrtest::text(fwrtest::baselineRow(), "status"), "inventory_completed");
}

// primary.xml: the repository-metadata workers skip on a remote_only
// location, each once; the run completes once.
TEST_F(RemoteRun, ManifestWithPrimaryXml)
{
    addPackages();
    addManifest(true);
    addRows({kRpm, kDeb, kFpexe});
    const auto r = run();
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(stored(kFpexe));
    EXPECT_EQ(CHIntent::count(QStringLiteral("CComponent")), 3) << log().toStdString();
    EXPECT_EQ(fwrtest::text(status(), "command_status"), "inventory_completed");
    EXPECT_EQ(fwrtest::text(status(), "status_description"), "3 components processed.");
    EXPECT_EQ(logLines(QStringLiteral("Populating hardware info finished")), 1);
}

// No primary.xml: the package-tool workers read the packages, their rows are
// linked to the components saved in the same run.
TEST_F(RemoteRun, ManifestWithoutPrimaryXml)
{
    addPackages();
    addManifest(false);
    addRows({kRpm, kDeb, kFpexe});
    const auto r = run();
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(stored(kFpexe));
    EXPECT_TRUE(stored(kRpm));
    EXPECT_EQ(fwrtest::text(status(), "command_status"), "inventory_completed") << log().toStdString();
    EXPECT_EQ(fwrtest::text(fwrtest::baselineRow(), "status"), "inventory_completed");
    EXPECT_EQ(logLines(QStringLiteral("Populating hardware info finished")), 1);

    bool ok = false;
    const HIntentList provides = CHIntent::findBy(QStringLiteral("CRPMProvides"), &ok,
                                                  QStringLiteral("component_file_name"),
                                                  QString::fromLatin1(kRpm));
    ASSERT_FALSE(provides.isEmpty()) << log().toStdString();
    for (const HSharedPtr &row : provides)
        EXPECT_GT(row->getLongLong(QStringLiteral("attachable_id"), &ok), 0);
}

// Roads that cannot go on end the process with status 0 and say why.
TEST_F(RemoteRun, RunsThatCannotGoOnEnd)
{
    {
        SCOPED_TRACE("bundle folder missing");
        addRows({kRpm});
        QDir(m_bundle).removeRecursively();
        const auto r = run();
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(fwrtest::text(fwrtest::baselineRow(), "status"), "inventory_Failed");
        EXPECT_EQ(fwrtest::text(status(), "command_status"), "inventory_Failed");
        EXPECT_TRUE(log().contains(QStringLiteral("does not exist; no component is processed.")));
    }
    {
        SCOPED_TRACE("no status row");
        ASSERT_TRUE(QDir().mkpath(m_bundle));
        CHIntent::deleteAll(QStringLiteral("CStatus"));
        const auto r = run();
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0);
        // The component pass makes its own row; the run completes on it.
        EXPECT_EQ(fwrtest::text(fwrtest::baselineRow(), "status"), "inventory_completed");
    }
}

// An abort written into the baseline's row while packages are being read:
// the run ends "abort_completed", and nothing overwrites it.
TEST_F(RemoteRun, AbortDuringTheRun)
{
    addPackages();
    addRows({kRpm, kDeb});
    const QString bin = m_dir.filePath(QStringLiteral("bin"));
    const QString sql = QStringLiteral(
        "UPDATE CBaseLineData SET status_h_STRING='abort_in_progress' WHERE bundle_id_h_STRING='BL1';");
    ASSERT_TRUE(fwrtest::writeFile(
        bin + QStringLiteral("/rpm2cpio"),
        QStringLiteral("#!/bin/sh\nsqlite3 '%1' \"%2\"\nexec /usr/bin/rpm2cpio \"$@\"\n")
            .arg(m_db, sql)
            .toUtf8()));
    QFile::setPermissions(bin + QStringLiteral("/rpm2cpio"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const auto r = run({QStringLiteral("PATH=") + bin + QLatin1Char(':') + qEnvironmentVariable("PATH")});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(fwrtest::text(fwrtest::baselineRow(), "status"), "abort_completed") << log().toStdString();
    EXPECT_NE(fwrtest::text(status(), "command_status"), "inventory_completed");
}

} // namespace
