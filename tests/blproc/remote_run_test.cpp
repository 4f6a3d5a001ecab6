// The worker run end to end on "remote_only" locations: the built program on
// a fresh database, packages built with rpmbuild and dpkg-deb.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPair>
#include <QProcess>
#include <QThread>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "blproc/baseline_rows.h"
#include "common/hintent/dbconnectionpool.h"
#include "engine/baseline/baselineobjectprocessor/processor_testenv.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "support/flockfails.h"
#include "support/testutil.h"

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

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
    void TearDown() override
    {
        CDBConnectionPool::getInstance()->reset();
        // Names that are no UTF-8 stay where Qt's removal cannot name them.
        EXPECT_TRUE(fwrtest::removeTree(m_dir.path()));
    }

    // An empty database, log and working folder, for the next case of a
    // test.
    void freshRun()
    {
        CDBConnectionPool::getInstance()->reset();
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(m_db + QLatin1String(suffix));
        CDBConnectionPool::getInstance()->setDatabase(m_db);
        ASSERT_TRUE(CHIntent::createTables());
        QFile::remove(m_base + QStringLiteral("/fwr/baseline/baseline_app.log"));
        ASSERT_TRUE(QDir(m_work).removeRecursively() && QDir().mkpath(m_work));
    }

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

    // A manifest in the working folder whose products list the three files
    // (and a product for each further file); with primary.xml the
    // repository-metadata workers run.
    void addManifest(bool primary, const QStringList &moreFiles = {})
    {
        QByteArray meta =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<meta version=\"1.0\">\n";
        QList<QStringList> products{{"P-FW", "Zeph Firmware", kFpexe},
                                    {"P-RPM", "Zeph Driver", kRpm},
                                    {"P-DEB", "Zeph Deb", kDeb}};
        for (const QString &file : moreFiles)
            products.append({QStringLiteral("P-") + file, file, file});
        for (const QStringList &p : products)
            meta += QStringLiteral("  <product id=\"%1\">\n    <product_version>\n"
                                   "      <id product=\"%1\" version=\"1.0\"/>\n"
                                   "      <name><name_xlate lang=\"en\">%2</name_xlate></name>\n"
                                   "      <version value=\"1.0\" revision=\"A\" type_of_change=\"1\"/>\n"
                                   "      <files><file version=\"1.0\" release=\"1\"><name>%3</name>"
                                   "</file></files>\n"
                                   "    </product_version>\n  </product>\n")
                        .arg(p.at(0), p.at(1), p.at(2))
                        .toUtf8();
        meta += "</meta>\n";
        ASSERT_TRUE(fwrtest::writeFile(m_work + QStringLiteral("/meta-ja.xml"), meta));
        if (primary) {
            ASSERT_TRUE(fwrtest::writeFile(m_work + QStringLiteral("/primary.xml"),
                                           "<?xml version=\"1.0\"?>\n<metadata packages=\"0\"/>\n"));
        }
    }

    // Fake tools, each standing in for the real one: called with arguments
    // that match its shell pattern ("*": any) it prints stderrText on its
    // standard error and exits with 1, otherwise it runs the real tool. The
    // PATH entry that puts them first, for run().
    QString fakeTools(const QList<QPair<QString, QString>> &tools, const QByteArray &stderrText)
    {
        const QString bin = m_dir.filePath(QStringLiteral("bin"));
        QDir(bin).removeRecursively();
        for (const auto &tool : tools) {
            const QString real = QStandardPaths::findExecutable(tool.first);
            const QString path = bin + QLatin1Char('/') + tool.first;
            // What comes on standard input is read first: the tool before
            // it in a pipeline ends normally.
            EXPECT_TRUE(fwrtest::writeFile(
                path, "#!/bin/sh\ncase \" $* \" in\n  " + tool.second.toUtf8()
                          + ")\n    cat >/dev/null\n    printf '%s' '" + stderrText
                          + "' >&2\n    exit 1 ;;\nesac\nexec " + CGlobal::shellQuote(real).toUtf8()
                          + " \"$@\"\n"));
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        return QStringLiteral("PATH=") + bin + QLatin1Char(':') + qEnvironmentVariable("PATH");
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
    // The lines of the log that hold the text.
    QStringList linesWith(const QString &text) const
    {
        return log().split(QLatin1Char('\n')).filter(text);
    }
    // The entries of the log that hold the text (white space left out, as
    // the log's wrapping of long entries trims it at each wrap), each with
    // the pieces it was wrapped into joined again.
    QStringList entriesWith(const QString &text) const
    {
        const auto bare = [](QString t) { return t.remove(QRegularExpression(QStringLiteral("\\s"))); };
        QStringList entries;
        for (const QString &line : log().split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String(CLoggerPrivate::kContinuation)) && !entries.isEmpty())
                entries.last() += bare(line.mid(int(qstrlen(CLoggerPrivate::kContinuation))));
            else
                entries << bare(line);
        }
        return entries.filter(bare(text));
    }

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

// A working location that cannot be made, and one that is there but takes
// no file (the immutable attribute: root writes anywhere else), end the
// run alike before any package worker starts: one ERROR naming the folder
// (and why it takes no file), the baseline and its status row failed, no
// package touched.
TEST_F(RemoteRun, UnusableWorkingLocationFailsTheRun)
{
    addPackages();
    struct Case
    {
        const char *name;
        bool immutable;
    };
    for (const Case &c : {Case{"cannot be created", false}, Case{"cannot be written", true}}) {
        SCOPED_TRACE(c.name);
        freshRun();
        QString working = m_work;
        std::unique_ptr<fwrtest::ImmutableFolder> immutable;
        if (c.immutable) {
            // The manifest is there: the package workers would start.
            addManifest(false);
            immutable = std::make_unique<fwrtest::ImmutableFolder>(m_work);
            if (!immutable->isSet())
                GTEST_SKIP() << immutable->why().toStdString();
        } else {
            ASSERT_TRUE(fwrtest::writeFile(m_dir.filePath(QStringLiteral("afile")), "x\n"));
            working = m_dir.filePath(QStringLiteral("afile/work"));
        }
        ASSERT_TRUE(fwrtest::saveRemoteOnlyRows(m_bundle, working, {kRpm, kDeb, kFpexe}));
        const auto r = run();
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(fwrtest::text(fwrtest::baselineRow(), "status"), "inventory_Failed");
        EXPECT_EQ(fwrtest::text(status(), "command_status"), "inventory_Failed");
        EXPECT_EQ(fwrtest::text(status(), "status_description"), "Inventory failed.");
        EXPECT_EQ(CHIntent::count(QStringLiteral("CComponent")), 0);

        const QString reason = c.immutable ? QStringLiteral("written (Operation not permitted)")
                                           : QStringLiteral("created");
        const QStringList errors = linesWith(QStringLiteral("[ERROR]"));
        EXPECT_EQ(errors.filter(QStringLiteral("Working location %1 of baseline LOC1/BL1 cannot be "
                                               "%2; no component is processed.")
                                    .arg(working, reason))
                      .size(),
                  1)
            << log().toStdString();
        EXPECT_EQ(errors.filter(QStringLiteral("Working location")).size(), 1);
        EXPECT_EQ(logLines(QStringLiteral("its components cannot be processed.")), 1);
        EXPECT_EQ(logLines(QStringLiteral("No extraction folder")), 0);
        EXPECT_EQ(logLines(QStringLiteral("PROCESSING---")), 0);
        if (c.immutable) {
            EXPECT_EQ(QDir(m_work).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList{"meta-ja.xml"});
        }
    }
}

// A file of comp_list that is not in the bundle folder: one ERROR of its own
// per file and run, naming it and the bundle folder, whichever step meets
// it first (the component pass without manifest; with one, the package
// workers and the capability queries of the components saved from it); no
// tool is run on it, so no tool's refusal speaks of it. The other packages
// are stored and the run completes.
TEST_F(RemoteRun, ListedFileMissingFromTheBundle)
{
    const QStringList gone{QStringLiteral("gone-1.0-1.noarch.rpm"), QStringLiteral("gone_1.0_all.deb")};
    for (const bool manifest : {false, true}) {
        SCOPED_TRACE(manifest ? "with a manifest" : "without a manifest");
        freshRun();
        addPackages();
        if (manifest)
            addManifest(false, gone);
        addRows({gone.at(0), kRpm, gone.at(1), kDeb});
        const auto r = run();
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_TRUE(stored(kRpm)) << log().toStdString();
        EXPECT_EQ(fwrtest::text(status(), "command_status"), "inventory_completed");
        for (const QString &file : gone) {
            const QStringList reports = linesWith(
                QStringLiteral("Component %1 of baseline LOC1/BL1 is not in the bundle folder %2 "
                               "(No such file or directory); it is not read.")
                    .arg(file, m_bundle));
            ASSERT_EQ(reports.size(), 1) << log().toStdString();
            EXPECT_TRUE(reports.first().contains(QStringLiteral("[ERROR]")));
        }
        EXPECT_EQ(logLines(QStringLiteral("No such file")), gone.size()) << log().toStdString();
        EXPECT_EQ(logLines(QStringLiteral("bytes of memory")), 0);
    }
}

// A listed name whose stored text is no UTF-8 (another writer put the raw
// bytes of a Latin-1 name into the row): the package is in the bundle
// folder under those bytes, but the name read from the row cannot be
// carried back into them, and the ERROR says so, not that the file is not
// there. The other packages are stored and the run completes.
TEST_F(RemoteRun, ListedNameThatTheLocaleCannotCarry)
{
    addPackages();
    const QByteArray raw("caf\xe9_1.0_all.deb");
    {
        // Raw bytes: a QString path would not keep them.
        const QByteArray deb = proctest::testPackages().deb;
        const int fd = ::open((QFile::encodeName(m_bundle) + '/' + raw).constData(),
                              O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, deb.constData(), size_t(deb.size())), deb.size());
        ::close(fd);
    }
    addRows({kRpm, QStringLiteral("PLACEHOLDER"), kDeb});
    CDBConnectionPool::getInstance()->closeAllConnections();
    const auto update = fwrtest::runProcess(
        QStringLiteral("sqlite3"),
        {m_db, QStringLiteral("UPDATE CBaseLineData SET comp_list_h_STRINGLIST = replace("
                              "comp_list_h_STRINGLIST, 'PLACEHOLDER', CAST(X'%1' AS TEXT));")
                   .arg(QString::fromLatin1(raw.toHex()))});
    ASSERT_EQ(update.exitCode, 0) << update.err.constData();
    const auto r = run();
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(stored(kRpm) && stored(kDeb)) << log().toStdString();
    EXPECT_EQ(fwrtest::text(status(), "command_status"), "inventory_completed");
    const QStringList reports = linesWith(
        QStringLiteral("Component caf\uFFFD_1.0_all.deb of baseline LOC1/BL1 cannot be named in the "
                       "bundle folder %1: its name cannot be carried in the locale's encoding "
                       "(UTF-8); it is not read.")
            .arg(m_bundle));
    ASSERT_EQ(reports.size(), 1) << log().toStdString();
    EXPECT_TRUE(reports.first().contains(QStringLiteral("[ERROR]")));
    EXPECT_EQ(logLines(QStringLiteral("No such file")), 0) << log().toStdString();
}

// With a manifest the package workers read the packages' capabilities: a
// file whose first bytes are not those of its kind gets an ERROR naming it
// and no tool reads it; a package that a tool cannot read is told by its
// path in the bundle folder, in the log and in the error files, never by
// the link of the run folder the tool was given. The others keep their rows
// and the run completes.
TEST_F(RemoteRun, ManifestPackagesThatAreNotTheirKind)
{
    addPackages();
    const QString textDeb = QStringLiteral("text.deb");
    const QString emptyRpm = QStringLiteral("empty.rpm");
    const QString brokenDeb = QStringLiteral("broken 'one'.deb");
    const QString cutRpm = QStringLiteral("cut-1.0-1.noarch.rpm");
    ASSERT_TRUE(fwrtest::writeFile(m_bundle + QLatin1Char('/') + textDeb, "Package: text\n"));
    ASSERT_TRUE(fwrtest::writeFile(m_bundle + QLatin1Char('/') + emptyRpm, ""));
    // Of their kind by the first bytes, unreadable to the tools after them.
    ASSERT_TRUE(fwrtest::writeFile(m_bundle + QLatin1Char('/') + brokenDeb,
                                   "!<arch>\ndebian-binary   garbage\n"));
    ASSERT_TRUE(fwrtest::writeFile(m_bundle + QLatin1Char('/') + cutRpm,
                                   proctest::testPackages().rpm.left(300)));
    const QStringList odd{textDeb, emptyRpm, brokenDeb, cutRpm};
    addManifest(false, odd);
    addRows(QStringList{kRpm, kDeb, kFpexe} + odd);

    // The package tools record the packages they are given.
    const QString bin = m_dir.filePath(QStringLiteral("bin"));
    const QString calls = m_dir.filePath(QStringLiteral("calls"));
    for (const char *tool : {"rpm", "dpkg-deb"}) {
        const QString path = bin + QLatin1Char('/') + QLatin1String(tool);
        ASSERT_TRUE(fwrtest::writeFile(
            path, "#!/bin/sh\nfor a; do [ -L \"$a\" ] && readlink -f -- \"$a\" >>"
                      + CGlobal::shellQuote(calls).toUtf8() + "; done\nexec "
                      + CGlobal::shellQuote(QStandardPaths::findExecutable(QLatin1String(tool)))
                            .toUtf8()
                      + " \"$@\"\n"));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const auto r = run({QStringLiteral("PATH=") + bin + QLatin1Char(':') + qEnvironmentVariable("PATH")});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_EQ(fwrtest::text(status(), "command_status"), "inventory_completed") << log().toStdString();

    const QStringList given = QString::fromUtf8(fwrtest::readFile(calls)).split(QLatin1Char('\n'));
    EXPECT_TRUE(given.contains(m_bundle + QLatin1Char('/') + kRpm)) << given.join('\n').toStdString();
    EXPECT_TRUE(given.contains(m_bundle + QLatin1Char('/') + brokenDeb));
    EXPECT_TRUE(given.contains(m_bundle + QLatin1Char('/') + cutRpm));
    EXPECT_FALSE(given.contains(m_bundle + QLatin1Char('/') + textDeb));
    EXPECT_FALSE(given.contains(m_bundle + QLatin1Char('/') + emptyRpm));

    const QStringList errors = linesWith(QStringLiteral("[ERROR]"));
    EXPECT_EQ(errors.filter(QStringLiteral("DEBPROCESSING---Package text.deb is not a DEB package "
                                           "(it is no ar archive); its capabilities are not read."))
                  .size(),
              1)
        << log().toStdString();
    EXPECT_EQ(errors.filter(QStringLiteral("RPMPROCESSING---Package empty.rpm is not an RPM package "
                                           "(it is empty); its capabilities are not read."))
                  .size(),
              1);
    EXPECT_EQ(errors.filter(QStringLiteral("PROCESSING---")).size(), 2) << errors.join('\n').toStdString();

    // The tools' words name the packages' paths, the links nowhere.
    const QString brokenPath = m_bundle + QLatin1Char('/') + brokenDeb;
    EXPECT_EQ(entriesWith(QStringLiteral("%1 could not be read (dpkg-deb: error: unexpected end of "
                                         "file in archive member header in %2)")
                              .arg(brokenDeb, brokenPath))
                  .size(),
              1)
        << log().toStdString();
    // Once for each of its two queries.
    EXPECT_EQ(entriesWith(QStringLiteral("%1 could not be read (error: %2/%1: ").arg(cutRpm, m_bundle))
                  .size(),
              2)
        << log().toStdString();
    const QByteArray debErrors = fwrtest::readFile(m_work + QStringLiteral("/LOC1_BL1_deberrmsgprov.log"));
    const QByteArray rpmErrors = fwrtest::readFile(m_work + QStringLiteral("/LOC1_BL1_rpmerrmsgprov.log"));
    EXPECT_TRUE(debErrors.contains(brokenPath.toUtf8())) << debErrors.constData();
    EXPECT_TRUE(rpmErrors.contains((m_bundle + QLatin1Char('/') + cutRpm).toUtf8())) << rpmErrors.constData();
    for (const QString &where : {log(), QString::fromUtf8(debErrors + rpmErrors)})
        EXPECT_FALSE(where.contains(QRegularExpression(QStringLiteral("\\./p[0-9]+\\.(rpm|deb)"))))
            << where.toStdString();

    // The good packages are read and keep their rows (the DEB declares no
    // relations).
    EXPECT_TRUE(given.contains(m_bundle + QLatin1Char('/') + kDeb));
    bool ok = false;
    EXPECT_FALSE(CHIntent::findBy(QStringLiteral("CRPMProvides"), &ok,
                                  QStringLiteral("component_file_name"), QString::fromLatin1(kRpm))
                     .isEmpty());
}

// A tool that fails has the start of its error output in the line that
// reports it: its first lines on that one line, not what follows, so that a
// line break in the output cannot start a line of its own (an entry forged
// after it stays inside the report). One case per tool run of a run.
TEST_F(RemoteRun, FailingToolsShowTheStartOfTheirErrorOutput)
{
    const QByteArray forged = "[ERROR] :: Jan-01-2030 00:00:00:000 am :: [forged.cpp:1] :: forged";
    const QByteArray output = "tool says: first\nsecond\r\n" + forged + "\nfourth line\n";
    const QString start = QStringLiteral("tool says: first | second | ") + QString::fromLatin1(forged)
                          + QStringLiteral(" ...");
    const QString quotedRpm = CGlobal::shellQuote(m_bundle + QLatin1Char('/') + kRpm);
    using Fakes = QList<QPair<QString, QString>>;
    struct Case
    {
        const char *name;
        Fakes fakes;
        bool manifest;
        QStringList reports;   // the texts before the error output's start
    };
    const Case cases[] = {
        {"package extraction", Fakes{{"rpm", "*"}, {"dpkg-deb", "*"}}, false,
         {QStringLiteral("Package %1 is refused: its header query [").arg(kRpm),
          QStringLiteral("DEB package extraction failed = [")}},
        {"RPM member extraction", Fakes{{"cpio", "*"}}, false,
         {QStringLiteral("Command [rpm2cpio - < %1 | cpio").arg(quotedRpm)}},
        // Without manifest the packages' own queries, after their extraction.
        {"capability queries", Fakes{{"rpm", "*\" --provides \"*|*\" -qpR \"*"}, {"dpkg-deb", "*\" -f \"*"}},
         false, {QStringLiteral("GenerateCapabiltyList exit status 1: ")}},
        {"batch queries", Fakes{{"rpm", "*"}, {"dpkg-deb", "*"}}, true,
         {QStringLiteral("RPMPROCESSING---- error  while processing provides command: "),
          QStringLiteral("DEBPROCESSING---- error  while processing provides command: ")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshRun();
        addPackages();
        if (c.manifest)
            addManifest(false);
        addRows({kRpm, kDeb});
        const auto r = run({fakeTools(c.fakes, output)});
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        const QString bareStart = QString(start).remove(QLatin1Char(' '));
        for (const QString &report : c.reports) {
            const QStringList entries = entriesWith(report);
            ASSERT_FALSE(entries.isEmpty()) << report.toStdString() << "\n" << log().toStdString();
            for (const QString &entry : entries) {
                EXPECT_TRUE(entry.endsWith(bareStart)) << entry.toStdString();
                EXPECT_FALSE(entry.contains(QStringLiteral("fourth")));
            }
        }
        // The forged entry is inside a report, never an entry of its own.
        for (const QString &entry : entriesWith(QStringLiteral("forged.cpp")))
            EXPECT_TRUE(entry.contains(QStringLiteral("toolsays:first|second|"))) << entry.toStdString();
        EXPECT_TRUE(linesWith(QString::fromLatin1(forged.left(30))).filter(QRegularExpression(
                        QStringLiteral("^\\[ERROR\\] :: Jan-01-2030"))).isEmpty());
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

// Every path under a folder with its size, sorted.
QStringList treeOf(const QString &folder)
{
    QStringList paths;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        paths << it.filePath().mid(folder.size()) + QLatin1Char(' ')
                     + QString::number(it.fileInfo().isDir() ? 0 : it.fileInfo().size());
    }
    paths.sort();
    return paths;
}

// A worker whose file locks do not work (a preloaded flock that fails on
// the run folders' lock files), held at its first RPM batch query, and a
// second worker of the same baseline whose locks work, started meanwhile:
// the first's folders have no lock and its log says that file locks do not
// work there; the second removes a dead run's folder but leaves the first's
// as it was, and both runs complete.
TEST_F(RemoteRun, WhereFileLocksDoNotWorkALiveRunsFolderIsNotEmptied)
{
    const QStringList failing = fwrtest::flockFailsEnvironment(ENOLCK);
    if (failing.isEmpty())
        GTEST_SKIP() << "the flock shim was not built";
    addPackages();
    addManifest(false);
    addRows({kRpm, kDeb, kFpexe});
    const QString dead = m_work + QStringLiteral("/LOC1_BL1_run.Dead00");
    ASSERT_TRUE(fwrtest::writeFile(dead + QStringLiteral("/.lock"), QByteArray()));
    ASSERT_TRUE(fwrtest::writeFile(dead + QStringLiteral("/p1.out"), "dead\n"));

    const QString state = m_dir.filePath(QStringLiteral("state"));
    const QString bin = m_dir.filePath(QStringLiteral("bin"));
    const QString real = QStandardPaths::findExecutable(QStringLiteral("rpm"));
    ASSERT_FALSE(real.isEmpty());
    ASSERT_TRUE(QDir().mkpath(state));
    ASSERT_TRUE(fwrtest::writeFile(
        bin + QStringLiteral("/rpm"),
        QStringLiteral("#!/bin/sh\ncase \" $* \" in *' --provides '*)\n"
                       "  if mkdir %1/held 2>/dev/null; then\n"
                       "    i=0; while [ ! -e %1/go ] && [ $i -lt 1200 ]; do sleep 0.1; i=$((i+1)); done\n"
                       "  fi ;;\nesac\nexec %2 \"$@\"\n")
            .arg(CGlobal::shellQuote(state), CGlobal::shellQuote(real))
            .toUtf8()));
    QFile::setPermissions(bin + QStringLiteral("/rpm"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    CDBConnectionPool::getInstance()->closeAllConnections();
    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &variable :
         failing + QStringList{QStringLiteral("FWR_ROOT=") + m_root, QStringLiteral("FWR_TEMP_BASE=") + m_base,
                               QStringLiteral("PATH=") + bin + QLatin1Char(':') + qEnvironmentVariable("PATH")})
        env.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(QStringLiteral(FWR_BLPROC_PATH), {m_db, QStringLiteral("LOC1"), QStringLiteral("BL1")});
    ASSERT_TRUE(first.waitForStarted());
    for (int i = 0; i < 1200 && !QFileInfo::exists(state + QStringLiteral("/held")); ++i)
        QThread::msleep(50);
    const bool held = QFileInfo::exists(state + QStringLiteral("/held"));
    QStringList own =
        QDir(m_work).entryList({QStringLiteral("LOC1_BL1_run.*")}, QDir::Dirs | QDir::Hidden);
    const bool deadThen = own.removeAll(QStringLiteral("LOC1_BL1_run.Dead00")) == 1;
    const QStringList before = own.size() == 1 ? treeOf(m_work + QLatin1Char('/') + own.first())
                                               : QStringList();

    const auto second = held ? run() : fwrtest::ProcessResult();
    const QStringList after = own.size() == 1 ? treeOf(m_work + QLatin1Char('/') + own.first())
                                              : QStringList();
    ASSERT_TRUE(fwrtest::writeFile(state + QStringLiteral("/go"), QByteArray()));
    const bool firstEnded = first.waitForFinished(120000);
    if (!firstEnded)
        first.kill();
    first.waitForFinished();
    ASSERT_TRUE(held) << log().toStdString();
    ASSERT_TRUE(firstEnded);

    // Held, the first run had its own folder beside the dead one, without
    // a lock file, and the second run left it as it was.
    EXPECT_TRUE(deadThen);
    ASSERT_EQ(own.size(), 1) << own.join(QLatin1Char(' ')).toStdString();
    // (Its DEB batch went on meanwhile; the held RPM batch's folder is as it
    // was.)
    const QStringList heldBatch = before.filter(QStringLiteral("/LOC1_BL1_rpmrun."));
    EXPECT_EQ(heldBatch.filter(QStringLiteral("/p0.rpm ")).size(), 1)
        << before.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(before.filter(QStringLiteral("/.lock")), QStringList());
    EXPECT_EQ(after.filter(QStringLiteral("/LOC1_BL1_rpmrun.")), heldBatch);
    EXPECT_FALSE(QFileInfo::exists(dead));
    EXPECT_EQ(logLines(QStringLiteral("Removed ")), 1) << log().toStdString();
    EXPECT_EQ(logLines(QStringLiteral("Removed %1, a folder").arg(dead)), 1);
    EXPECT_EQ(entriesWith(QStringLiteral("File locks do not work in %1 (flock: ").arg(m_work)).size(),
              1)
        << log().toStdString();
    EXPECT_EQ(entriesWith(QStringLiteral("Kept %1, a folder that an earlier run of baseline BL1 at "
                                         "location LOC1 may have left behind: its lock cannot be "
                                         "taken (flock: No locks available), as file locks do not "
                                         "work in %2; folders that dead runs leave there are not "
                                         "removed.")
                              .arg(dead, m_work))
                  .size(),
              1);

    // Both runs completed, with every row.
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(second.exitCode, 0) << second.err.constData();
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    // (The manifest of the sample has no repository metadata to read.)
    QStringList errors = linesWith(QStringLiteral("[ERROR]"));
    errors = errors.filter(QRegularExpression(QStringLiteral("^(?!.*Could not read the xml \\[\\]$)")));
    EXPECT_EQ(errors, QStringList()) << log().toStdString();
    EXPECT_EQ(fwrtest::text(status(), "command_status"), "inventory_completed");
    EXPECT_EQ(fwrtest::text(fwrtest::baselineRow(), "status"), "inventory_completed");
    EXPECT_TRUE(stored(kFpexe));
    EXPECT_TRUE(stored(kRpm));
    bool ok = false;
    EXPECT_FALSE(CHIntent::findBy(QStringLiteral("CRPMProvides"), &ok,
                                  QStringLiteral("component_file_name"), QString::fromLatin1(kRpm))
                     .isEmpty());
    EXPECT_EQ(QDir(m_work).entryList({QStringLiteral("LOC1_BL1_r*")}, QDir::Dirs | QDir::Hidden),
              QStringList());
}

} // namespace
