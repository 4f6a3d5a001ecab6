#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/debprocessing/debprocessing.h"
#include "engine/baseline/runoutcome/runoutcome.h"
#include "engine/global/global.h"
#include "support/packagebuild.h"
#include "support/tarbuild.h"
#include "support/packageworkerfixture.h"
#include "support/refusedcommit.h"
#include "support/testutil.h"
#include "support/workerrun.h"

// The DEB batch worker over packages built with dpkg-deb and read with the
// real dpkg-deb, run on a thread of its own.

namespace {

const int kPackages = 12;
const QString kOdd = QStringLiteral("q'b $(y) [1].deb");

class DebProcessing : public fwrtest::PackageWorkerTest
{
protected:
    static void SetUpTestSuite()
    {
        s_packages = std::make_unique<QTemporaryDir>();
        for (int i = 0; i < kPackages; ++i) {
            const QByteArray n = QByteArray::number(i);
            QByteArray control = "Package: zd" + n + "\nVersion: 1." + n +
                                 "\nArchitecture: all\nMaintainer: Test <test@example.invalid>\n"
                                 "Description: test\n";
            if (i != 4)   // a package that declares no relations
                control += "Depends: dep" + n + " (>= 2." + n + "), alt" + n + "a | alt" + n +
                           "b (<< 3)\nProvides: cap" + n + " (= " + n + ")\n";
            s_debs << fwrtest::buildDeb(s_packages->path(), QStringLiteral("zd") + n,
                                        control.constData());
        }
    }
    static void TearDownTestSuite() { s_packages.reset(); }

    void SetUp() override
    {
        PackageWorkerTest::SetUp();
        for (const QByteArray &deb : s_debs)
            ASSERT_FALSE(deb.isEmpty());
    }

    QStringList run()
    {
        auto *worker = new CDebProcessing(workerParams(), workerLog());
        return fwrtest::runWorker(worker, &CDebProcessing::processDebs,
                                  &CDebProcessing::DEB_Processing_done,
                                  &CDebProcessing::DEB_Processing_failed);
    }

    static std::unique_ptr<QTemporaryDir> s_packages;
    static QList<QByteArray> s_debs;
};

std::unique_ptr<QTemporaryDir> DebProcessing::s_packages;
QList<QByteArray> DebProcessing::s_debs;

TEST_F(DebProcessing, EachFileGetsTheRelationsOfItsOwnPackage)
{
    QStringList compList;
    QStringList expectedProvides;
    QStringList expectedPrerequisites;
    for (int i = 0; i < kPackages; ++i) {
        const QString file = i == 7 ? kOdd : QStringLiteral("deb%1.deb").arg(i);
        ASSERT_TRUE(fwrtest::writeFile(m_bundle + '/' + file, s_debs.at(i)));
        compList << file;
        if (i == 2)
            compList << QStringLiteral("missing.deb") << QStringLiteral("corrupt.deb");
        if (i == 4)
            continue;
        const QString n = QString::number(i);
        expectedProvides << file + "|cap" + n + "|package|" + n + "|EQ";
        expectedPrerequisites << file + "|dep" + n + "|package|2." + n + "|GTE"
                              << file + "|alt" + n + "a|package|*|NA"
                              << file + "|alt" + n + "b|package|3|LT";
    }
    // A DEB by its first bytes that dpkg-deb cannot read.
    ASSERT_TRUE(fwrtest::writeFile(m_bundle + QStringLiteral("/corrupt.deb"),
                                   "!<arch>\ndebian-binary   broken"));
    addBaseline(compList << QStringLiteral("deb1.deb") << QStringLiteral("x.rpm"));
    expectedProvides.sort();
    expectedPrerequisites.sort();

    EXPECT_EQ(run(), QStringList({"done", "finished"}));
    EXPECT_EQ(rowsOf(QStringLiteral("CDEBProvides")), expectedProvides);
    EXPECT_EQ(rowsOf(QStringLiteral("CDEBPrereq")), expectedPrerequisites);
    EXPECT_TRUE(rowsOf(QStringLiteral("CRPMProvides")).isEmpty());

    // One read gives both fields: its errors go to the provides error file.
    EXPECT_EQ(workFiles(), QStringList({"3_12_deberrmsgprov.log"}));
    const QString log = caseLog();
    EXPECT_TRUE(log.contains(QStringLiteral("DEBPROCESSING---processDebs:ended")));
    EXPECT_EQ(log.count(QStringLiteral("Component missing.deb of baseline 3/12 is not in the bundle "
                                       "folder %1 (No such file or directory); it is not read.")
                            .arg(m_bundle)),
              1);
    EXPECT_FALSE(log.contains(QStringLiteral("missing.deb could not be read")));
    EXPECT_TRUE(log.contains(QStringLiteral("corrupt.deb could not be read (")));

    // A second run finds every readable file done and queries nothing.
    const int before = caseLog().size();
    EXPECT_EQ(run(), QStringList({"done", "finished"}));
    EXPECT_EQ(rowsOf(QStringLiteral("CDEBProvides")).size(), expectedProvides.size());
    EXPECT_EQ(
        caseLog().mid(before).count(
            QStringLiteral("DPKG_DEB_THREADS_MAX=1 dpkg-deb --ctrl-tarfile -- ")),
        2)
        << "deb4 (no relations) and corrupt, each read once for both fields; missing not at all";
}

// A batch whose commit the database refuses stores none of its rows; the
// worker goes on with the next batch and notes the refused one (by its
// files, with SQLite's reason) for the end of the run, which fails it
// whatever the RPM side reports. A package that cannot be read is its own
// failure and is not noted. The next run stores the refused batch.
TEST_F(DebProcessing, ARefusedBatchCommitIsNotedAndStoredByTheNextRun)
{
    fwrtest::installCommitRefusal();
    CDBConnectionPool::getInstance()->reset();
    CDBConnectionPool::getInstance()->setDatabase(tmpPath(QStringLiteral("engine.db")));
    QStringList compList;
    for (int i = 0; i < kPackages; ++i) {
        compList << QStringLiteral("deb%1.deb").arg(i);
        ASSERT_TRUE(fwrtest::writeFile(m_bundle + '/' + compList.last(), s_debs.at(i)));
    }
    // A DEB by its first bytes that dpkg-deb cannot read.
    ASSERT_TRUE(fwrtest::writeFile(m_bundle + QStringLiteral("/corrupt.deb"),
                                   "!<arch>\ndebian-binary   broken"));
    addBaseline(QStringList(compList) << QStringLiteral("corrupt.deb"));
    rawSql(QStringLiteral("CREATE TRIGGER refuse_first_batch AFTER INSERT ON CDEBProvides WHEN "
                          "NEW.component_file_name_h_STRING = 'deb0.deb' BEGIN SELECT "
                          "fwr_refuse_commit(); END"));

    EXPECT_EQ(run(), QStringList({"failed", "finished"}));
    const QStringList rows = rowsOf(QStringLiteral("CDEBProvides"));
    EXPECT_EQ(rows.filter(QRegularExpression(QStringLiteral("^deb[0-9]\\.deb\\|"))).size(), 0);
    EXPECT_EQ(rows.filter(QStringLiteral("deb11.deb|")).size(), 1);
    EXPECT_EQ(CRunOutcome::unstoredCount(), 1);
    EXPECT_TRUE(CRunOutcome::firstUnstored().startsWith(
        QStringLiteral("the DEB batch at 0 (deb0.deb, deb1.deb, ")))
        << CRunOutcome::firstUnstored().toStdString();
    const QString log = utilLog();
    EXPECT_TRUE(log.contains(QStringLiteral("DEBPROCESSING---The capability rows of the batch at 0 "
                                            "could not be committed: the database refused them (")));
    EXPECT_TRUE(log.contains(QStringLiteral("corrupt.deb could not be read (")));

    rawSql(QStringLiteral("DROP TRIGGER refuse_first_batch"));
    CRunOutcome::reset();
    EXPECT_EQ(run(), QStringList({"done", "finished"}));
    EXPECT_EQ(rowsOf(QStringLiteral("CDEBProvides")).size(), kPackages - 1);
    EXPECT_EQ(CRunOutcome::unstoredCount(), 0);
}

TEST_F(DebProcessing, PreDependsArePrerequisitesAsForOnePackage)
{
    // Like perl-base: prerequisites in Pre-Depends only; and one with both.
    const QString root = tmpPath(QStringLiteral("predepends"));
    const QByteArray onlyPre = fwrtest::buildDeb(
        root, QStringLiteral("onlypre"),
        "Package: zeph-base\nVersion: 5.36\nArchitecture: all\n"
        "Maintainer: Test <test@example.invalid>\n"
        "Pre-Depends: libc6 (>= 2.35), libcrypt1 (>= 1:4.4.10-10)\n"
        "Provides: zeph-api-5.36\nDescription: test\n");
    const QByteArray both = fwrtest::buildDeb(
        root, QStringLiteral("both"),
        "Package: zeph-tools\nVersion: 2\nArchitecture: all\n"
        "Maintainer: Test <test@example.invalid>\n"
        "Pre-Depends: dpkg (>= 1.19)\nDepends: zeph-base (= 5.36), zeph-a | zeph-b\n"
        "Description: test\n");
    ASSERT_FALSE(onlyPre.isEmpty() || both.isEmpty());
    const QString onlyPreFile = QStringLiteral("zeph-base_5.36_all.deb");
    const QString bothFile = QStringLiteral("zeph tools's.deb");
    ASSERT_TRUE(fwrtest::writeFile(m_bundle + '/' + onlyPreFile, onlyPre));
    ASSERT_TRUE(fwrtest::writeFile(m_bundle + '/' + bothFile, both));
    addBaseline({onlyPreFile, bothFile});

    EXPECT_EQ(run(), QStringList({"done", "finished"}));
    const QStringList batchPrerequisites = rowsOf(QStringLiteral("CDEBPrereq"));
    const QStringList batchProvides = rowsOf(QStringLiteral("CDEBProvides"));
    QStringList expected = {onlyPreFile + "|libc6|package|2.35|GTE",
                            onlyPreFile + "|libcrypt1|package|1:4.4.10-10|GTE",
                            bothFile + "|zeph-base|package|5.36|EQ",
                            bothFile + "|zeph-a|package|*|NA", bothFile + "|zeph-b|package|*|NA",
                            bothFile + "|dpkg|package|1.19|GTE"};
    expected.sort();
    EXPECT_EQ(batchPrerequisites, expected);

    // The reader of one package gives the same rows.
    CBaseLineObjectProcessorUtil util(workerParams());
    QStringList onePrerequisites;
    QStringList oneProvides;
    for (const QString &file : {onlyPreFile, bothFile}) {
        auto c = component(file);
        ASSERT_TRUE(util.parseDebPrereqProvides(c.get(), file, QStringLiteral("prerequisite")));
        ASSERT_TRUE(util.parseDebPrereqProvides(c.get(), file, QStringLiteral("provides")));
        bool ok = false;
        for (const auto &list : {std::make_pair(QStringLiteral("rpm_prereq"), &onePrerequisites),
                                 std::make_pair(QStringLiteral("rpm_provides"), &oneProvides)}) {
            for (const HSharedPtr &child : c->getHIntentList(list.first, &ok)) {
                QStringList values;
                for (const char *member : {"component_file_name", "szDepName", "szType",
                                           "szVersion", "szCompareType"})
                    values << child->getString(QLatin1String(member), &ok);
                *list.second << values.join(QLatin1Char('|'));
            }
        }
    }
    onePrerequisites.sort();
    oneProvides.sort();
    EXPECT_EQ(onePrerequisites, batchPrerequisites);
    EXPECT_EQ(oneProvides, batchProvides);
    EXPECT_EQ(batchProvides, QStringList({onlyPreFile + "|zeph-api-5.36|package|*|NA"}));

    // Both files now have prerequisite rows: a second run queries neither.
    const int before = caseLog().size();
    EXPECT_EQ(run(), QStringList({"done", "finished"}));
    EXPECT_EQ(
        caseLog().mid(before).count(
            QStringLiteral("DPKG_DEB_THREADS_MAX=1 dpkg-deb --ctrl-tarfile -- ")),
        1)
        << "only the file without provides is read again";
    EXPECT_EQ(rowsOf(QStringLiteral("CDEBPrereq")), batchPrerequisites);
}

TEST_F(DebProcessing, AToolThatRefusesTheQueryIsAFailure)
{
    struct Case
    {
        const char *what;
        QByteArray fakeTool;
    };
    const Case cases[] = {
        {"option refused", "echo 'dpkg-deb: error: unknown option -f' >&2\nexit 2\n"},
        {"tool missing", "exit 127\n"},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        freshCase(QLatin1String(t.what));
        ASSERT_TRUE(fwrtest::writeFile(m_bundle + QStringLiteral("/a.deb"), s_debs.at(0)));
        addBaseline({QStringLiteral("a.deb")});
        fakeTool(QStringLiteral("dpkg-deb"), t.fakeTool);
        EXPECT_EQ(run(), QStringList({"failed", "finished"}));
        EXPECT_TRUE(rowsOf(QStringLiteral("CDEBProvides")).isEmpty());
        EXPECT_TRUE(caseLog().contains(
            QStringLiteral("DEBPROCESSING---- error  while processing provides command")));
    }
}

// A DEB whose control member holds a file past the package queries' file
// limit, between good DEBs of one batch: it fails alone (an ERROR naming it
// and the limit, no rows), the others keep their rows and the run is no
// failure. Its control member is streamed up to the limit, never unpacked;
// every package is one dpkg-deb run, with one thread and its TMPDIR in the
// run's folder.
TEST_F(DebProcessing, AControlMemberPastTheLimitFailsOnlyItsOwnPackage)
{
    const QByteArray control = "Package: zbomb\nVersion: 1\nArchitecture: all\n"
                               "Maintainer: Test <test@example.invalid>\nProvides: bombcap\n"
                               "Depends: bombdep\nDescription: test\n";
    const QByteArray controlMember = fwrtest::xzTarWithZeros(
        tmpPath(QStringLiteral("bomb")), fwrtest::tarEntry("./control", '0', control),
        "./zeros", 65 * 1024 * 1024, {QStringLiteral("-1"), QStringLiteral("-T1")});
    ASSERT_FALSE(controlMember.isEmpty());
    ASSERT_LT(controlMember.size(), 64 * 1024);
    ASSERT_TRUE(fwrtest::writeFile(
        m_bundle + QStringLiteral("/bomb.deb"),
        fwrtest::debOfMembers("control.tar.xz", controlMember, "data.tar",
                              fwrtest::tarEnd())));
    QStringList compList;
    QStringList expectedProvides;
    for (int i = 0; i < 3; ++i) {
        const QString file = QStringLiteral("deb%1.deb").arg(i);
        ASSERT_TRUE(fwrtest::writeFile(m_bundle + '/' + file, s_debs.at(i)));
        compList << file;
        if (i == 0)
            compList << QStringLiteral("bomb.deb");
        expectedProvides << file + "|cap" + QString::number(i) + "|package|" + QString::number(i)
                                + "|EQ";
    }
    addBaseline(compList);

    const QString calls = tmpPath(QStringLiteral("dpkg-deb-calls.txt"));
    const QString real = QStandardPaths::findExecutable(QStringLiteral("dpkg-deb"));
    ASSERT_FALSE(real.isEmpty());
    fakeTool(QStringLiteral("dpkg-deb"),
             "echo \"$TMPDIR threads=${DPKG_DEB_THREADS_MAX-unset} $*\" >> "
                 + CGlobal::shellQuote(calls).toUtf8() + "\nexec "
                 + CGlobal::shellQuote(real).toUtf8() + " \"$@\"\n");
    EXPECT_EQ(run(), QStringList({"done", "finished"}));
    EXPECT_EQ(rowsOf(QStringLiteral("CDEBProvides")), expectedProvides);
    EXPECT_EQ(rowsOf(QStringLiteral("CDEBPrereq")).size(), 9);
    EXPECT_TRUE(caseLog().contains(QRegularExpression(
        QStringLiteral("\\[ERROR\\] :: [^\\n]* :: The fields of package bomb\\.deb are not read: its "
                       "control member holds more than 67108864 bytes, the limit of a package "
                       "query\\.\n"))))
        << caseLog().toStdString();

    // The bomb is the batch's second file (./p1.deb): streamed, not unpacked.
    const QStringList lines =
        QString::fromUtf8(fwrtest::readFile(calls)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 4) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral(" -f -- ./p1.deb")), QStringList());
    EXPECT_EQ(lines.filter(QStringLiteral("--ctrl-tarfile -- ./p1.deb")).size(), 1);
    for (const QString &line : lines) {
        EXPECT_TRUE(line.startsWith(m_work + QLatin1Char('/'))) << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral("_debrun."))) << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral(" threads=1 "))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("--threads-max"))) << line.toStdString();
    }
    EXPECT_EQ(workFiles(), QStringList({"3_12_deberrmsgprov.log"}));
}

// A DEB whose control file dpkg-deb -f refuses (a relation it cannot parse),
// or whose control member holds a pax record that tar rejects (dpkg-deb -f
// exits 2 on "Extended header uid=4294967296 is out of range" and prints
// nothing), is its own failure, as a DEB that dpkg-deb cannot read at all:
// no rows, a WARN naming it and the reason in the error file; the others of
// its batch keep their rows and the run is no failure.
TEST_F(DebProcessing, AControlMemberDpkgDebRefusesFailsOnlyItsOwnPackage)
{
    const struct
    {
        const char *name;
        QByteArray control;
        QByteArray reason;
    } cases[] = {
        {"refused",
         fwrtest::tarEntry("./control", '0',
                           "Package: zbad\nVersion: 1\nDepends: a [amd64]\nProvides: badcap\n"),
         "its control file is one dpkg-deb refuses: 'Depends' field, syntax error after "
         "reference to package 'a' (line 3)"},
        {"paxuid",
         fwrtest::paxHeader(fwrtest::paxRecord("uid", "4294967296"))
             + fwrtest::tarEntry("./control", '0', "Package: zbad\nVersion: 1\nProvides: badcap\n"),
         "its control archive cannot be read as tar reads it (a pax uid record out of its range, "
         "on which tar fails at byte 1024)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        freshCase(QLatin1String(c.name));
        ASSERT_TRUE(fwrtest::writeFile(
            m_bundle + QStringLiteral("/bad.deb"),
            fwrtest::debOfMembers("control.tar", c.control + fwrtest::tarEnd(), "data.tar",
                                  fwrtest::tarEnd())));
        ASSERT_TRUE(fwrtest::writeFile(m_bundle + QStringLiteral("/deb0.deb"), s_debs.at(0)));
        addBaseline({QStringLiteral("bad.deb"), QStringLiteral("deb0.deb")});
        EXPECT_EQ(run(), QStringList({"done", "finished"}));
        EXPECT_EQ(rowsOf(QStringLiteral("CDEBProvides")),
                  QStringList({"deb0.deb|cap0|package|0|EQ"}));
        EXPECT_TRUE(caseLog().contains(QStringLiteral("DEBPROCESSING---bad.deb could not be read")))
            << caseLog().toStdString();
        // The package is named by its path, not by its link in the run folder.
        EXPECT_EQ(fwrtest::readFile(m_work + QStringLiteral("/3_12_deberrmsgprov.log")),
                  m_bundle.toUtf8() + "/bad.deb: " + c.reason + "\n");
    }
}

// A control member that is small as a stream but holds a sparse file past
// the file limit passes the measure and stops at the file-size limit when
// dpkg-deb unpacks it (tar: "File too large"): that package fails alone,
// as the bomb above does, and its batch keeps its rows.
TEST_F(DebProcessing, ASparseControlFilePastTheLimitFailsOnlyItsOwnPackage)
{
    freshCase(QStringLiteral("sparse"));
    const QString dir = tmpPath(QStringLiteral("sparse/control"));
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(fwrtest::writeFile(dir + QStringLiteral("/control"),
                                   "Package: zsparse\nVersion: 1\nArchitecture: all\n"
                                   "Maintainer: Test <test@example.invalid>\n"
                                   "Provides: sparsecap\nDescription: test\n"));
    {
        QFile big(dir + QStringLiteral("/big"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.seek(100 * 1024 * 1024)
                    && big.write("x", 1) == 1);
    }
    const fwrtest::ProcessResult tar = fwrtest::runProcess(
        QStringLiteral("sh"),
        {QStringLiteral("-c"),
         QStringLiteral("tar --sparse --format=gnu -cf - ./control ./big | xz -1 -T1")},
        {}, dir);
    ASSERT_TRUE(tar.finished && tar.exitCode == 0) << tar.err.toStdString();
    ASSERT_LT(tar.out.size(), 64 * 1024);
    ASSERT_TRUE(fwrtest::writeFile(
        m_bundle + QStringLiteral("/sparse.deb"),
        fwrtest::debOfMembers("control.tar.xz", tar.out, "data.tar", fwrtest::tarEnd())));
    QStringList compList{QStringLiteral("sparse.deb")};
    for (int i = 0; i < 2; ++i) {
        const QString file = QStringLiteral("deb%1.deb").arg(i);
        ASSERT_TRUE(fwrtest::writeFile(m_bundle + '/' + file, s_debs.at(i)));
        compList << file;
    }
    addBaseline(compList);
    EXPECT_EQ(run(), QStringList({"done", "finished"}));
    EXPECT_EQ(rowsOf(QStringLiteral("CDEBProvides")),
              QStringList({"deb0.deb|cap0|package|0|EQ", "deb1.deb|cap1|package|1|EQ"}));
    EXPECT_TRUE(caseLog().contains(
        QStringLiteral("The fields of package sparse.deb are not read: its control member holds "
                       "more than 67108864 bytes, the limit of a package query.")))
        << caseLog().toStdString();
}

// A query whose output passes the bound is stopped there, and logged as
// that (the control-limit ERROR of its package), not as a time-out; the
// others of the batch keep their rows.
TEST_F(DebProcessing, AQueryStoppedAtTheOutputBoundIsNoTimeout)
{
    freshCase(QStringLiteral("flood"));
    ASSERT_TRUE(fwrtest::writeFile(m_bundle + QStringLiteral("/a.deb"), s_debs.at(0)));
    ASSERT_TRUE(fwrtest::writeFile(m_bundle + QStringLiteral("/b.deb"), s_debs.at(1)));
    addBaseline({QStringLiteral("a.deb"), QStringLiteral("b.deb")});
    // The control member of the first (./p0.deb) never ends.
    const QString real = QStandardPaths::findExecutable(QStringLiteral("dpkg-deb"));
    ASSERT_FALSE(real.isEmpty());
    fakeTool(QStringLiteral("dpkg-deb"), "case \" $* \" in *' ./p0.deb '*) exec yes dpkg-deb;; esac\n"
                                         "exec " + CGlobal::shellQuote(real).toUtf8() + " \"$@\"\n");
    EXPECT_EQ(run(), QStringList({"done", "finished"}));
    EXPECT_EQ(rowsOf(QStringLiteral("CDEBProvides")), QStringList({"b.deb|cap1|package|1|EQ"}));
    EXPECT_TRUE(caseLog().contains(
        QStringLiteral("The fields of package a.deb are not read: its control member holds more "
                       "than 67108864 bytes, the limit of a package query.")))
        << caseLog().toStdString();
    EXPECT_FALSE(caseLog().contains(QStringLiteral("did not finish"))) << caseLog().toStdString();
}

// The run folder goes from under the batch (another process removed it):
// the next query cannot be started there. That is the worker's failure,
// not its packages': an ERROR says why (no time-out), and the run is not
// complete.
TEST_F(DebProcessing, AQueryThatCannotBeStartedFailsTheRun)
{
    freshCase(QStringLiteral("gone"));
    ASSERT_TRUE(fwrtest::writeFile(m_bundle + QStringLiteral("/a.deb"), s_debs.at(0)));
    ASSERT_TRUE(fwrtest::writeFile(m_bundle + QStringLiteral("/b.deb"), s_debs.at(1)));
    addBaseline({QStringLiteral("a.deb"), QStringLiteral("b.deb")});
    const QString real = QStandardPaths::findExecutable(QStringLiteral("dpkg-deb"));
    ASSERT_FALSE(real.isEmpty());
    // The first query runs, then takes the run folder (its working folder) away.
    fakeTool(QStringLiteral("dpkg-deb"), CGlobal::shellQuote(real).toUtf8()
                                             + " \"$@\"\nstatus=$?\nrm -rf -- \"$PWD\"\n"
                                               "exit $status\n");
    EXPECT_EQ(run(), QStringList({"failed", "finished"}));
    const QString log = caseLog();
    const QRegularExpression notStarted(QStringLiteral(
        "DEBPROCESSING---the query could not be started: its working folder (\\S+) is gone: No "
        "such file or directory: DPKG_DEB_THREADS_MAX=1 dpkg-deb --ctrl-tarfile -- './p1.deb'"));
    const QRegularExpressionMatch m = notStarted.match(log);
    ASSERT_TRUE(m.hasMatch()) << log.toStdString();
    EXPECT_TRUE(m.captured(1).startsWith(m_work + QLatin1Char('/'))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("did not finish"))) << log.toStdString();
    EXPECT_TRUE(rowsOf(QStringLiteral("CDEBProvides")).isEmpty());
    EXPECT_EQ(CRunOutcome::unstoredCount(), 1);
}

} // namespace

// The batches' error files are named by the ids as the run folders are, so
// that pairs of ids that would read alike in one working location ("A_B" +
// "C" and "A" + "B_C"; an id of 150 bytes and one written as its cut form)
// keep an error file each, holding only what their own run's tools said.
TEST_F(DebProcessing, AmbiguousIdsKeepAnErrorFileEach)
{
    freshCase(QStringLiteral("ids"));
    const QString cutLike = QString(83, QLatin1Char('L')) + QStringLiteral("~894f1e27a170e22b");
    const struct {
        QString location;
        QString baseline;
        QString errorFile;
    } cases[] = {
        {QStringLiteral("A_B"), QStringLiteral("C"), QStringLiteral("A%5FB_C_deberrmsgprov.log")},
        {QStringLiteral("A"), QStringLiteral("B_C"), QStringLiteral("A_B%5FC_deberrmsgprov.log")},
        {QString(150, QLatin1Char('L')), QStringLiteral("12"), cutLike + QStringLiteral("_12_deberrmsgprov.log")},
        {cutLike, QStringLiteral("12"),
         QString(83, QLatin1Char('L')) + QStringLiteral("~b380a577a9ecab70_12_deberrmsgprov.log")},
    };
    const QByteArray bad = fwrtest::debOfMembers(
        "control.tar",
        fwrtest::tarEntry("./control", '0', "Package: zbad\nVersion: 1\nDepends: a [amd64]\n")
            + fwrtest::tarEnd(),
        "data.tar", fwrtest::tarEnd());
    QStringList errorFiles;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location.toStdString() + " + " + c.baseline.toStdString());
        const QString bundle = tmpPath(QStringLiteral("ids/bundle-") + QString::number(errorFiles.size()));
        ASSERT_TRUE(fwrtest::writeFile(bundle + QStringLiteral("/bad.deb"), bad));
        addBaseline({QStringLiteral("bad.deb")}, c.baseline, c.location);
        SBaseLineParams p = workerParams();
        p.locationId = c.location;
        p.baselineId = c.baseline;
        p.bundleLocation = bundle;
        EXPECT_EQ(fwrtest::runWorker(new CDebProcessing(p, workerLog()), &CDebProcessing::processDebs,
                                     &CDebProcessing::DEB_Processing_done,
                                     &CDebProcessing::DEB_Processing_failed),
                  QStringList({"done", "finished"}));
        errorFiles << c.errorFile;
        errorFiles.sort();
        EXPECT_EQ(workFiles(), errorFiles);
        EXPECT_EQ(fwrtest::readFile(m_work + QLatin1Char('/') + c.errorFile),
                  bundle.toUtf8()
                      + "/bad.deb: its control file is one dpkg-deb refuses: 'Depends' field, "
                        "syntax error after reference to package 'a' (line 3)\n");
    }
}
