// The sample generator (scripts/gen-sample.sh) and the worker run end to end
// on what it writes: the built program, the real package tools, a real
// database.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "support/dbcheck.h"
#include "support/testutil.h"

namespace {

const int kPackages = 16;

fwrtest::ProcessResult generate(const QString &dir, const QString &cache, const QString &seed,
                                const QStringList &env = {}, int packages = kPackages)
{
    return fwrtest::runProcess(QStringLiteral("bash"),
                               {fwrtest::sourceDir() + QStringLiteral("/scripts/gen-sample.sh"), dir,
                                QString::number(packages), seed},
                               QStringList{QStringLiteral("BLPROC=" FWR_BLPROC_PATH),
                                           QStringLiteral("FWR_SAMPLE_CACHE=") + cache,
                                           QStringLiteral("JOBS=2")}
                                   + env);
}

// The worker on a generated sample, started as sample.env says.
fwrtest::ProcessResult runSample(const QString &dir)
{
    return fwrtest::runProcess(
        QStringLiteral("bash"),
        {QStringLiteral("-c"),
         QStringLiteral("set -a; . \"$1/sample.env\"; exec \"$2\" \"$SAMPLE_DB\" \"$SAMPLE_LOC\" "
                        "\"$SAMPLE_BL\""),
         QStringLiteral("run"), dir, QStringLiteral(FWR_BLPROC_PATH)});
}

// One line per file below dir: relative path and checksum.
QString checksums(const QString &dir, const QStringList &folders)
{
    QStringList lines;
    for (const QString &folder : folders) {
        QDirIterator it(dir + QLatin1Char('/') + folder, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            lines << QDir(dir).relativeFilePath(path) + QLatin1Char(' ')
                         + QString::fromLatin1(QCryptographicHash::hash(fwrtest::readFile(path),
                                                                        QCryptographicHash::Sha256)
                                                   .toHex());
        }
    }
    lines.sort();
    return lines.join(QLatin1Char('\n'));
}

// The rows of a query, one a line (sqlite3's list form).
QString query(const QString &db, const QString &sql)
{
    const auto r = fwrtest::runProcess(QStringLiteral("sqlite3"), {db, sql});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return QString::fromUtf8(r.out).trimmed();
}

class GenSample : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }
    QTemporaryDir m_dir;
};

// A fresh sample, inventoried by the worker as its sample.env says: every
// package kind leaves its rows, and the database is consistent.
TEST_F(GenSample, WorkerInventoriesTheSample)
{
    // A folder name the shell and rpm would read as more than a name.
    const QString dir = path("sample 'q' [1] *");
    const auto gen = generate(dir, path("cache"), QStringLiteral("7"));
    ASSERT_EQ(gen.exitCode, 0) << gen.err.constData();

    const auto run = runSample(dir);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();

    const QString db = dir + QStringLiteral("/engine.db");
    const QString log =
        QString::fromUtf8(fwrtest::readFile(dir + QStringLiteral("/tmp/fwr/baseline/baseline_app.log")));
    EXPECT_EQ(query(db, QStringLiteral("SELECT command_status_h_STRING FROM CStatus WHERE "
                                       "object_id_h_STRING = 'SAMPLE_LOC/SAMPLE_BL'")),
              QStringLiteral("inventory_completed"))
        << log.toStdString();
    EXPECT_EQ(query(db, QStringLiteral("SELECT status_h_STRING FROM CBaseLineData")),
              QStringLiteral("inventory_completed"));

    const QStringList files = QDir(dir + QStringLiteral("/bundle")).entryList(QDir::Files);
    ASSERT_EQ(files.size(), kPackages + 1);
    // Every package but the DEBs (no components of their own in a manifest
    // baseline) is a component; every DEB has its capability rows.
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        const QString literal = QLatin1Char('\'') + file + QLatin1Char('\'');
        if (file.endsWith(QLatin1String(".deb"))) {
            EXPECT_NE(query(db, QStringLiteral("SELECT count(*) FROM CDEBProvides WHERE "
                                               "component_file_name_h_STRING = ") + literal),
                      QStringLiteral("0"));
            EXPECT_NE(query(db, QStringLiteral("SELECT count(*) FROM CDEBPrereq WHERE "
                                               "component_file_name_h_STRING = ") + literal),
                      QStringLiteral("0"));
            continue;
        }
        EXPECT_EQ(query(db, QStringLiteral("SELECT count(*) FROM CComponent WHERE "
                                           "component_file_name_h_STRING = ") + literal),
                  QStringLiteral("1"));
        if (file.endsWith(QLatin1String(".rpm"))) {
            // The modalias require and the firmware provide, attached to the component.
            EXPECT_EQ(query(db, QStringLiteral("SELECT count(*) FROM CRPMPrereq WHERE "
                                               "szDepName_h_STRING LIKE 'modalias(pci:%' AND "
                                               "attachable_id_h_LONGLONG > 0 AND "
                                               "component_file_name_h_STRING = ") + literal),
                      QStringLiteral("1"));
            EXPECT_EQ(query(db, QStringLiteral("SELECT count(*) FROM CRPMProvides WHERE "
                                               "szDepName_h_STRING LIKE 'firmware(pci:%' AND "
                                               "attachable_id_h_LONGLONG > 0 AND "
                                               "component_file_name_h_STRING = ") + literal),
                      QStringLiteral("1"));
        }
    }
    for (const char *kind : {"rpm", "deb", "fwpkg", "zip", "fpexe"})
        EXPECT_TRUE(files.filter(QRegularExpression(QStringLiteral("\\.%1$").arg(QLatin1String(kind))))
                        .size() > 0)
            << kind;
    // The VMware bundle's VIBs, the components' PCI devices, the manifest's devices.
    EXPECT_EQ(query(db, QStringLiteral("SELECT count(*) FROM CComponentFile WHERE vib_name_h_STRING <> ''")),
              QStringLiteral("2"));
    EXPECT_NE(query(db, QStringLiteral("SELECT count(*) FROM CDevice WHERE attachable_id_h_LONGLONG > 0")),
              QStringLiteral("0"));
    EXPECT_EQ(query(db, QStringLiteral("SELECT count(*) FROM CStorageDeviceInfoTable")),
              QString::number(kPackages));
    EXPECT_NE(query(db, QStringLiteral("SELECT count(*) FROM CTasks WHERE task_state_h_STRING = "
                                       "'AutoImport configuration.'")),
              QStringLiteral("0"));

    EXPECT_EQ(fwrtest::consistencyViolations(db), QString());
    // Nothing was written beside the sample's folder.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"cache", "sample 'q' [1] *"}));
}

// The same arguments give the same files, also when every package is built
// anew; another seed gives other packages. A folder that is not empty is refused.
TEST_F(GenSample, SameSeedSameFiles)
{
    const QStringList folders{QStringLiteral("bundle"), QStringLiteral("manifest"),
                              QStringLiteral("import")};
    ASSERT_EQ(generate(path("a"), path("cache-a"), QStringLiteral("3")).exitCode, 0);
    ASSERT_EQ(generate(path("b"), path("cache-b"), QStringLiteral("3")).exitCode, 0);
    const QString sums = checksums(path("a"), folders);
    EXPECT_TRUE(sums.contains(QStringLiteral("manifest/meta-ja.xml "))) << sums.toStdString();
    EXPECT_EQ(sums, checksums(path("b"), folders));

    // From the cache of a: the same files again.
    ASSERT_EQ(generate(path("c"), path("cache-a"), QStringLiteral("3")).exitCode, 0);
    EXPECT_EQ(sums, checksums(path("c"), folders));

    ASSERT_EQ(generate(path("d"), path("cache-a"), QStringLiteral("4")).exitCode, 0);
    EXPECT_NE(sums, checksums(path("d"), folders));

    const auto refused = generate(path("a"), path("cache-a"), QStringLiteral("3"));
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_TRUE(refused.err.contains("not empty")) << refused.err.constData();
}

// With the seventh manifest file (primary.xml, the RPMs' repository
// metadata) every package, DEBs included, is a component, and the package
// capabilities are left to the repository-metadata road, which a
// "remote_only" location skips.
TEST_F(GenSample, PrimaryXmlSample)
{
    const QString dir = path("primary");
    const auto gen = generate(dir, path("cache"), QStringLiteral("5"), {QStringLiteral("SAMPLE_PRIMARY=1")});
    ASSERT_EQ(gen.exitCode, 0) << gen.err.constData();
    const QString primary = QString::fromUtf8(fwrtest::readFile(dir + QStringLiteral("/manifest/primary.xml")));
    EXPECT_EQ(primary.count(QStringLiteral("<package type=\"rpm\">")),
              QDir(dir + QStringLiteral("/bundle")).entryList({QStringLiteral("*.rpm")}).size());

    const auto run = runSample(dir);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    const QString db = dir + QStringLiteral("/engine.db");
    EXPECT_EQ(query(db, QStringLiteral("SELECT status_h_STRING FROM CBaseLineData")),
              QStringLiteral("inventory_completed"));
    EXPECT_EQ(query(db, QStringLiteral("SELECT count(*) FROM CComponent")), QString::number(kPackages + 1));
    EXPECT_EQ(query(db, QStringLiteral("SELECT (SELECT count(*) FROM CRPMProvides) + "
                                       "(SELECT count(*) FROM CDEBProvides)")),
              QStringLiteral("0"));
    EXPECT_EQ(fwrtest::consistencyViolations(db), QString());
}

// A run commits about once per stored component: the component's tree, its
// cross reference, its device-family rows and the run's progress go in one
// commit, the device map of the manifest in one, the two capability dumps of
// a package batch in one. Each commit is a sync of the database's log.
TEST_F(GenSample, CommitsPerStoredComponentStayWithinTheBound)
{
    const int packages = 60;
    // What a run commits whatever its size: tables, the run's status and
    // task rows, the manifest steps, the linking and the completion.
    const int fixedCommits = 15;
    const QString dir = path("commits");
    const auto gen = generate(dir, path("cache"), QStringLiteral("2"), {}, packages);
    ASSERT_EQ(gen.exitCode, 0) << gen.err.constData();
    const auto run = runSample(dir);
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();

    const QString db = dir + QStringLiteral("/engine.db");
    ASSERT_EQ(query(db, QStringLiteral("SELECT status_h_STRING FROM CBaseLineData")),
              QStringLiteral("inventory_completed"));
    const int components = query(db, QStringLiteral("SELECT count(*) FROM CComponent")).toInt();
    ASSERT_GT(components, packages / 2);
    const QString log =
        QString::fromUtf8(fwrtest::readFile(dir + QStringLiteral("/tmp/fwr/baseline/baseline_app.log")));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("PERF :: Database commits of the process = \\[(\\d+)\\]"))
            .match(log);
    ASSERT_TRUE(m.hasMatch()) << log.toStdString();
    const int commits = m.captured(1).toInt();
    EXPECT_LE(commits, components * 6 / 5 + fixedCommits)
        << commits << " commits for " << components << " components";
}

} // namespace
