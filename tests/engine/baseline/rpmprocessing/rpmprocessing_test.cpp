#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

#include "engine/baseline/rpmprocessing/rpmprocessing.h"
#include "engine/baseline/runoutcome/runoutcome.h"
#include "support/packagebuild.h"
#include "support/packageworkerfixture.h"
#include "support/refusedcommit.h"
#include "support/testutil.h"
#include "support/workerrun.h"

// The RPM batch worker over packages built with rpmbuild and read with the
// real rpm, run on a thread of its own.

namespace {

const int kPackages = 12;
const QString kOdd = QStringLiteral("odd [1].rpm");       // holds package 5
const QString kGlobMatch = QStringLiteral("odd 1.rpm");   // what [1] would match: package 11
const QString kMissing = QStringLiteral("missing.rpm");
const QString kCorrupt = QStringLiteral("corrupt.rpm");
// The first bytes of every RPM: without them no tool is given the file.
const QByteArray kLead("\xed\xab\xee\xdb", 4);
const QString kHalf = QStringLiteral("half.rpm");         // has provides rows already: package 7
const QString kDone = QStringLiteral("done.rpm");         // has both kinds of rows, no file

QByteArray body(int i)
{
    QByteArray text = "Provides: cap" + QByteArray::number(i) + " = " + QByteArray::number(i) +
                      "\nRequires: dep" + QByteArray::number(i) + " >= 1." +
                      QByteArray::number(i) + "\nRequires: /bin/sh\n";
    if (i == 2)
        text += "Requires: modalias(pci:v00008086d000010FBsv*sd*bc*sc*i*)\n";
    return text;
}

class RpmProcessing : public fwrtest::PackageWorkerTest
{
protected:
    static void SetUpTestSuite()
    {
        s_packages = std::make_unique<QTemporaryDir>();
        QList<QByteArray> bodies;
        for (int i = 0; i < kPackages; ++i)
            bodies << body(i);
        s_rpms = fwrtest::buildRpms(s_packages->path(), QStringLiteral("zp"), bodies);
    }
    static void TearDownTestSuite() { s_packages.reset(); }

    void SetUp() override
    {
        PackageWorkerTest::SetUp();
        for (const QByteArray &rpm : s_rpms)
            ASSERT_FALSE(rpm.isEmpty());
    }

    QStringList run()
    {
        auto *worker = new CRpmProcessing(workerParams(), workerLog());
        return fwrtest::runWorker(worker, &CRpmProcessing::processRpms,
                                  &CRpmProcessing::RPM_Processing_done,
                                  &CRpmProcessing::RPM_Processing_failed);
    }

    static std::unique_ptr<QTemporaryDir> s_packages;
    static QList<QByteArray> s_rpms;
};

std::unique_ptr<QTemporaryDir> RpmProcessing::s_packages;
QList<QByteArray> RpmProcessing::s_rpms;

// The package whose capabilities a row names: cap<i>, dep<i> or zp<i>.
int packageOf(const QString &name)
{
    static const QRegularExpression number(QStringLiteral("^(?:cap|dep|zp)(\\d+)$"));
    const QRegularExpressionMatch m = number.match(name);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

TEST_F(RpmProcessing, EachFileGetsTheRowsOfItsOwnPackage)
{
    // file name -> package; the missing and the corrupt file sit inside the
    // first batch, so a count of blocks would shift every later file.
    QHash<QString, int> packageOfFile;
    QStringList compList;
    for (int i = 0; i < kPackages; ++i) {
        if (i == 3)
            compList << kMissing;
        if (i == 6)
            compList << kCorrupt;
        if (i == 5 || i == 7 || i == 11)
            continue;
        const QString name = QStringLiteral("pkg%1.rpm").arg(i);
        packageOfFile.insert(name, i);
        compList << name;
        ASSERT_TRUE(fwrtest::writeFile(m_bundle + '/' + name, s_rpms.at(i)));
    }
    packageOfFile.insert(kOdd, 5);
    packageOfFile.insert(kHalf, 7);
    ASSERT_TRUE(fwrtest::writeFile(m_bundle + '/' + kOdd, s_rpms.at(5)));
    ASSERT_TRUE(fwrtest::writeFile(m_bundle + '/' + kGlobMatch, s_rpms.at(11)));
    ASSERT_TRUE(fwrtest::writeFile(m_bundle + '/' + kHalf, s_rpms.at(7)));
    // An RPM by its lead, no package after it; read as rpm's manifest it
    // would name another package.
    ASSERT_TRUE(fwrtest::writeFile(m_bundle + '/' + kCorrupt, kLead + "pkg0.rpm\n"));
    compList << kOdd << kHalf << kDone << QStringLiteral("pkg1.rpm") << QStringLiteral("X.RPM")
             << QStringLiteral("readme.txt");
    addBaseline(compList);
    addRow(QStringLiteral("CRPMProvides"), kHalf, QStringLiteral("earlier"));
    addRow(QStringLiteral("CRPMProvides"), kDone, QStringLiteral("earlier"));
    addRow(QStringLiteral("CRPMPrereq"), kDone, QStringLiteral("earlier"));
    ASSERT_TRUE(fwrtest::writeFile(m_work + QStringLiteral("/3_12_rpmerrmsgprov.log"),
                                   "an earlier run\n"));

    EXPECT_EQ(run(), QStringList({"done", "finished"}));

    QHash<QString, QStringList> provided;
    for (const QString &row : rowsOf(QStringLiteral("CRPMProvides"))) {
        const QStringList f = row.split('|');
        provided[f.at(0)] << f.mid(1).join('|');
    }
    QHash<QString, QStringList> required;
    for (const QString &row : rowsOf(QStringLiteral("CRPMPrereq"))) {
        const QStringList f = row.split('|');
        required[f.at(0)] << f.mid(1).join('|');
    }
    // Only the files of the list that lacked rows, each once; the missing and
    // the corrupt file give none.
    QStringList files = packageOfFile.keys();
    files.sort();
    QStringList expectedFiles = QStringList(files) << kDone;
    expectedFiles.sort();
    QStringList withProvides = provided.keys();
    withProvides.sort();
    EXPECT_EQ(withProvides, expectedFiles);
    QStringList withPrerequisites = required.keys();
    withPrerequisites.sort();
    EXPECT_EQ(withPrerequisites, expectedFiles);

    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        const int n = packageOfFile.value(file);
        const QString i = QString::number(n);
        QStringList expectedProvides{"cap" + i + "|package|" + i + "|EQ",
                                     "zp" + i + "|package|1-1|EQ"};
        if (file == kHalf)
            expectedProvides = QStringList{"earlier|||"};   // not written a second time
        EXPECT_EQ(provided.value(file), expectedProvides);
        const QStringList req = required.value(file);
        EXPECT_TRUE(req.contains("dep" + i + "|package|1." + i + "|GTE"));
        EXPECT_TRUE(req.contains(QStringLiteral("/bin/sh|file|*|NA")));
        for (const QString &row : req)
            EXPECT_TRUE(packageOf(row.section('|', 0, 0)) == n ||
                        row.startsWith(QLatin1String("rpmlib(")) || row.startsWith('/') ||
                        row.startsWith(QLatin1String("modalias(")))
                << row.toStdString();
    }
    EXPECT_EQ(required.value(kDone), QStringList({"earlier|||"}));

    // Its dumps and its folder are gone; the error files stay (rpm says
    // nothing on its error output of the file that is no package).
    EXPECT_EQ(workFiles(), QStringList({"3_12_rpmerrmsgprov.log"}));
    const QByteArray errors = fwrtest::readFile(m_work + QStringLiteral("/3_12_rpmerrmsgprov.log"));
    EXPECT_EQ(errors, "an earlier run\n");

    // The missing file is not queried: it has an ERROR of its own, once; a
    // file that has its rows is not looked for.
    const QString log = utilLog();
    for (const char *entry :
         {"RPMPROCESSING---processRpms:started", "RPMPROCESSING---Emiting Finished signal",
          "RPMPROCESSING---processRpms:ended", "corrupt.rpm could not be read",
          "each file is queried alone", "Skipping PCI from primary.xml for the component = "})
        EXPECT_TRUE(log.contains(QLatin1String(entry))) << entry;
    EXPECT_EQ(log.count(QStringLiteral("Component missing.rpm of baseline 3/12 is not in the bundle "
                                       "folder %1 (No such file or directory); it is not read.")
                            .arg(m_bundle)),
              1);
    EXPECT_EQ(log.count(QStringLiteral("not in the bundle folder")), 1);
    EXPECT_FALSE(log.contains(QStringLiteral("missing.rpm could not be read")));
    EXPECT_EQ(log.count(QStringLiteral("Before issuing commands")), 2);   // 14 files: two batches
}

TEST_F(RpmProcessing, NothingToQueryIsDoneAtOnce)
{
    struct Case
    {
        const char *what;
        bool baselineRow;
        QStringList compList;
    };
    const Case cases[] = {
        {"no baseline row", false, {}},
        {"no rpm entry", true, {QStringLiteral("a.deb"), QStringLiteral("B.RPM")}},
        {"empty list", true, {}},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        freshCase(QLatin1String(t.what));
        if (t.baselineRow)
            addBaseline(t.compList);
        EXPECT_EQ(run(), QStringList({"done", "finished"}));
        EXPECT_TRUE(workFiles().isEmpty());
        const QString log = caseLog();
        EXPECT_TRUE(log.contains(QStringLiteral("RPMPROCESSING---processRpms:ended")));
        EXPECT_EQ(log.contains(QStringLiteral(
                      "Could not get baseline information from Cbaselinedata table")),
                  !t.baselineRow);
        EXPECT_FALSE(log.contains(QStringLiteral("Before issuing commands")));
    }
}

TEST_F(RpmProcessing, AQueryThatFailsIsReportedAndNeverDone)
{
    struct Case
    {
        const char *what;
        QByteArray fakeRpm;   // empty: the real one
        bool workingLocation;
        QString locationId;
        const char *logged;
    };
    const Case cases[] = {
        {"tool missing", "exit 127\n", true, "3", "error  while processing provides command"},
        {"option refused", "echo 'rpm: --nomanifest: unknown option' >&2\nexit 1\n", true, "3",
         "error  while processing provides command: rpm: --nomanifest: unknown option"},
        {"killed", "kill -9 $$\n", true, "3", "error  while processing provides command"},
        {"no working location", "", false, "3", "Error: Unable to open file"},
        {"location id leaving the folder", "", true, "../3", "must be plain file names"},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        freshCase(QLatin1String(t.what));
        m_locationId = t.locationId;
        ASSERT_TRUE(fwrtest::writeFile(m_bundle + QStringLiteral("/a.rpm"), s_rpms.at(0)));
        addBaseline({QStringLiteral("a.rpm")});
        if (!t.fakeRpm.isEmpty())
            fakeTool(QStringLiteral("rpm"), t.fakeRpm);
        if (!t.workingLocation) {
            ASSERT_TRUE(QDir(m_work).removeRecursively());
        }
        EXPECT_EQ(run(), QStringList({"failed", "finished"}));
        EXPECT_TRUE(rowsOf(QStringLiteral("CRPMProvides")).isEmpty());
        EXPECT_TRUE(rowsOf(QStringLiteral("CRPMPrereq")).isEmpty());
        EXPECT_TRUE(caseLog().contains(QLatin1String(t.logged)));
        if (t.workingLocation) {
            EXPECT_TRUE(workFiles().filter(QStringLiteral("run")).isEmpty());
            EXPECT_TRUE(QDir(m_work + QStringLiteral("/..")).entryList({"*run.*"}, QDir::Dirs).isEmpty());
        }
    }
}

// One package whose provides pass the package queries' file limit (a fake
// rpm floods for its link, ./p1.rpm): the batch's dump passes it, each file
// is queried alone, and that package alone fails, with an ERROR naming it
// and the limit and no rows. The others keep theirs; the run is no failure.
TEST_F(RpmProcessing, OutputPastTheLimitFailsOnlyItsOwnPackage)
{
    freshCase(QStringLiteral("flood"));
    QStringList compList;
    for (int i = 0; i < 3; ++i) {
        compList << QStringLiteral("pkg%1.rpm").arg(i);
        ASSERT_TRUE(fwrtest::writeFile(m_bundle + '/' + compList.last(), s_rpms.at(i)));
    }
    addBaseline(compList);
    const QString real = QStandardPaths::findExecutable(QStringLiteral("rpm"));
    ASSERT_FALSE(real.isEmpty());
    fakeTool(QStringLiteral("rpm"),
             "case \" $* \" in *' ./p1.rpm '*) case \" $* \" in *' --provides '*)\n"
             "  printf '***\\nflood\\n'; exec yes 'libflood.so.1()(64bit)';; esac;; esac\n"
             "exec " + CGlobal::shellQuote(real).toUtf8() + " \"$@\"\n");
    EXPECT_EQ(run(), QStringList({"done", "finished"}));
    const QStringList provided = rowsOf(QStringLiteral("CRPMProvides"));
    EXPECT_TRUE(provided.contains(QStringLiteral("pkg0.rpm|cap0|package|0|EQ"))) << provided.join('\n').toStdString();
    EXPECT_TRUE(provided.contains(QStringLiteral("pkg2.rpm|cap2|package|2|EQ"))) << provided.join('\n').toStdString();
    EXPECT_TRUE(provided.filter(QStringLiteral("pkg1.rpm|")).isEmpty());
    // Its prerequisites come from a query of their own, which does not flood.
    EXPECT_FALSE(rowsOf(QStringLiteral("CRPMPrereq")).filter(QStringLiteral("pkg1.rpm|")).isEmpty());
    const QString log = caseLog();
    EXPECT_EQ(log.count(QStringLiteral("[ERROR]")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(
        "The capabilities of package pkg1.rpm are not read: its package tools print more than "
        "67108864 bytes, the limit of a package query.")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("each file is queried alone"))) << log.toStdString();
    EXPECT_EQ(CRunOutcome::unstoredCount(), 0);
    EXPECT_TRUE(workFiles().filter(QStringLiteral("run")).isEmpty());
}

// The run folder goes from under the worker after the prerequisites query
// of its first batch: that dump cannot be read back, and the next batch's
// query is not started, each with an ERROR saying why (no time-out), and
// the run is not complete.
TEST_F(RpmProcessing, AQueryWhoseRunFolderIsGoneFailsTheRun)
{
    freshCase(QStringLiteral("gone"));
    QStringList compList;
    for (int i = 0; i <= CPackageBatchWorker::kBatchSize; ++i) {
        compList << QStringLiteral("pkg%1.rpm").arg(i);
        ASSERT_TRUE(fwrtest::writeFile(m_bundle + '/' + compList.last(), s_rpms.at(i)));
    }
    addBaseline(compList);
    const QString real = QStandardPaths::findExecutable(QStringLiteral("rpm"));
    ASSERT_FALSE(real.isEmpty());
    fakeTool(QStringLiteral("rpm"), CGlobal::shellQuote(real).toUtf8()
                                        + " \"$@\"\nstatus=$?\n"
                                          "case \" $* \" in *' -R '*) rm -rf -- \"$PWD\";; esac\n"
                                          "exit $status\n");
    // Each batch fails on its own.
    EXPECT_EQ(run(), QStringList({"failed", "failed", "finished"}));
    const QString log = caseLog();
    EXPECT_TRUE(log.contains(QRegularExpression(QStringLiteral(
        "Error: Unable to open file \\S+/3_12_rpmpreq0.out: No such file or directory"))))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QRegularExpression(QStringLiteral(
        "RPMPROCESSING---the query could not be started: its working folder \\S+ is gone: No such "
        "file or directory: rpm -qp --nomanifest "))))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("did not finish"))) << log.toStdString();
    EXPECT_TRUE(rowsOf(QStringLiteral("CRPMPrereq")).isEmpty());
    EXPECT_EQ(CRunOutcome::unstoredCount(), 2);
}

TEST_F(RpmProcessing, DumpLinesOutsideAFilesBlockAreNotItsRows)
{
    struct Case
    {
        const char *what;
        QByteArray output;   // what the fake rpm prints for each query
        QStringList rows;
        const char *logged;
    };
    const Case cases[] = {
        {"lines before the first block", "stray-cap\n***\nx-1-1.noarch.rpm\nfake-cap = 1\n",
         {"a.rpm|fake-cap|package|1|EQ"}, "1 lines before the first block"},
        {"more blocks than files", "***\nx\nfirst\n***\ny\nsecond\n", {},
         "a.rpm could not be read (2 blocks)"},
        {"an empty block", "***\nx-1-1.noarch.rpm\n", {}, "Reading provides from ["},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.what);
        freshCase(QLatin1String(t.what));
        ASSERT_TRUE(fwrtest::writeFile(m_bundle + QStringLiteral("/a.rpm"), kLead + "read by no rpm\n"));
        addBaseline({QStringLiteral("a.rpm")});
        fakeTool(QStringLiteral("rpm"), "printf '%s' '" + t.output + "'\n");
        EXPECT_EQ(run(), QStringList({"done", "finished"}));
        EXPECT_EQ(rowsOf(QStringLiteral("CRPMProvides")), t.rows);
        EXPECT_TRUE(caseLog().contains(QLatin1String(t.logged))) << caseLog().toStdString();
    }
}

// The files of a capability table's rows, each once, sorted.
QStringList filesWithRows(const QStringList &rows)
{
    QStringList files;
    for (const QString &row : rows) {
        const QString file = row.section('|', 0, 0);
        if (!files.contains(file))
            files << file;
    }
    files.sort();
    return files;
}

// A batch's two dumps are committed together. When that commit fails, the
// batch has failed as a dump whose rows cannot be saved has: the run is not
// done (the pipeline ends the inventory as failed), and since none of the
// batch's rows is stored, the next run queries its files again.
TEST_F(RpmProcessing, ABatchWhoseCommitFailsFailsTheRunAndIsQueriedAgain)
{
    fwrtest::installCommitRefusal();
    CDBConnectionPool::getInstance()->reset();
    CDBConnectionPool::getInstance()->setDatabase(tmpPath(QStringLiteral("engine.db")));
    QStringList compList;
    for (int i = 0; i < kPackages; ++i) {
        compList << QStringLiteral("pkg%1.rpm").arg(i);
        ASSERT_TRUE(fwrtest::writeFile(m_bundle + '/' + compList.last(), s_rpms.at(i)));
    }
    addBaseline(compList);
    // The commit of the first batch (files 0 to 9) is refused.
    rawSql(QStringLiteral("CREATE TRIGGER refuse_first_batch AFTER INSERT ON CRPMProvides WHEN "
                          "NEW.component_file_name_h_STRING = 'pkg0.rpm' BEGIN SELECT "
                          "fwr_refuse_commit(); END"));

    EXPECT_EQ(run(), QStringList({"failed", "finished"}));
    const QStringList secondBatch{QStringLiteral("pkg10.rpm"), QStringLiteral("pkg11.rpm")};
    EXPECT_EQ(filesWithRows(rowsOf(QStringLiteral("CRPMProvides"))), secondBatch);
    EXPECT_EQ(filesWithRows(rowsOf(QStringLiteral("CRPMPrereq"))), secondBatch);
    const QString log = utilLog();
    for (const char *entry :
         {"RPMPROCESSING---The capability rows of the batch at 0 could not be committed",
          "Unable to extract RPM provides", "Unable to extract RPM prerequisite",
          "CRPMProvides rows of ", "CRPMPrereq rows of "})
        EXPECT_TRUE(log.contains(QLatin1String(entry))) << entry;

    rawSql(QStringLiteral("DROP TRIGGER refuse_first_batch"));
    const int logStart = utilLog().size();
    EXPECT_EQ(run(), QStringList({"done", "finished"}));
    compList.sort();
    EXPECT_EQ(filesWithRows(rowsOf(QStringLiteral("CRPMProvides"))), compList);
    EXPECT_EQ(filesWithRows(rowsOf(QStringLiteral("CRPMPrereq"))), compList);
    // Only the failed batch's files were queried again.
    EXPECT_EQ(utilLog().mid(logStart).count(QStringLiteral("Before issuing commands")), 1);
    EXPECT_EQ(rowsOf(QStringLiteral("CRPMProvides")).filter(QStringLiteral("pkg10.rpm|")).size(),
              2);
}

// Another worker of the bundle (the engine runs one per baseline) stores the
// provides rows of a file after this one has collected its files and before
// it writes the batch: the file keeps those, gets no second set, and its
// prerequisite rows are written as usual.
TEST_F(RpmProcessing, RowsAnotherRunStoresMeanwhileAreKept)
{
    freshCase(QStringLiteral("rows stored meanwhile"));
    QStringList compList;
    for (int i = 0; i < 3; ++i) {
        compList << QStringLiteral("pkg%1.rpm").arg(i);
        ASSERT_TRUE(fwrtest::writeFile(m_bundle + '/' + compList.last(), s_rpms.at(i)));
    }
    addBaseline(compList);
    // The provides query stores pkg1.rpm's row from a process of its own
    // first, as the other worker's commit would.
    const QByteArray rpm = QStandardPaths::findExecutable(QStringLiteral("rpm")).toUtf8();
    ASSERT_FALSE(rpm.isEmpty());
    fakeTool(QStringLiteral("rpm"),
             "case \"$*\" in *--provides*)\n"
             "  sqlite3 -batch '" + tmpPath(QStringLiteral("rows stored meanwhile/engine.db")).toUtf8()
                 + "' '.timeout 10000' \"INSERT INTO CRPMProvides (component_file_name_h_STRING, "
                   "szDepName_h_STRING, attachable_id_h_LONGLONG, attachable_type_h_STRING) "
                   "VALUES ('pkg1.rpm', 'meanwhile', -1, '')\" || exit 99;;\n"
             "esac\n"
             "exec '" + rpm + "' \"$@\"\n");

    EXPECT_EQ(run(), QStringList({"done", "finished"}));
    const QStringList provided = rowsOf(QStringLiteral("CRPMProvides"));
    EXPECT_EQ(provided.filter(QStringLiteral("pkg1.rpm|")),
              QStringList{QStringLiteral("pkg1.rpm|meanwhile|||")});
    EXPECT_EQ(filesWithRows(provided), compList);
    EXPECT_EQ(filesWithRows(rowsOf(QStringLiteral("CRPMPrereq"))), compList);
    EXPECT_TRUE(caseLog().contains(QStringLiteral(
        "RPMPROCESSING---CRPMProvides rows of pkg1.rpm were stored meanwhile by another run; "
        "they are kept")))
        << caseLog().toStdString();
}

// rpm splits its file arguments at blanks and expands quotes and glob
// characters: a working location with them in its path reads its packages
// all the same, in one query.
TEST_F(RpmProcessing, WorkingLocationWithBlanksQuotesAndGlobCharacters)
{
    freshCase(QStringLiteral("odd working location"));
    m_work = tmpPath(QStringLiteral("odd working location/work dir 'q' [1] *"));
    ASSERT_TRUE(QDir().mkpath(m_work));
    QStringList compList;
    for (int i = 0; i < 3; ++i) {
        compList << QStringLiteral("pkg%1.rpm").arg(i);
        ASSERT_TRUE(fwrtest::writeFile(m_bundle + '/' + compList.last(), s_rpms.at(i)));
    }
    addBaseline(compList);
    EXPECT_EQ(run(), QStringList({"done", "finished"})) << caseLog().toStdString();
    QStringList files;
    for (const QString &row : rowsOf(QStringLiteral("CRPMProvides")))
        if (row.contains(QStringLiteral("|cap")))
            files << row.section('|', 0, 0);
    EXPECT_EQ(files, compList);
    EXPECT_FALSE(caseLog().contains(QStringLiteral("each file is queried alone")));
    EXPECT_TRUE(workFiles().isEmpty()) << workFiles().join(' ').toStdString();
}

TEST_F(RpmProcessing, ToolsTheWorkerCarries)
{
    CRpmProcessing worker(workerParams(), workerLog());
    QString alias = QStringLiteral("modalias(pci:v00008086d000010FBsv00001A2Bsd000017D3bc02sc00i00)");
    worker.saveDeviceFromModalias(QStringLiteral("a.rpm"), alias);
    QString generic = QStringLiteral("modalias(pci:v00008086d*sv*sd*bc*sc*i*)");
    worker.saveDeviceFromModalias(QStringLiteral("b.rpm"), generic);
    bool ok = false;
    const HIntentList devices = CHIntent::findAll(QStringLiteral("CDevice"), &ok);
    ASSERT_EQ(devices.size(), 1);
    QStringList values;
    for (const char *member : {"component_file_name", "vendor", "device", "sub_vendor",
                               "sub_device", "device_type", "attachable_id"})
        values << devices.first()->getString(QLatin1String(member), &ok);
    EXPECT_EQ(values.join('|'), QStringLiteral("a.rpm|8086|10FB|1A2B|17D3|pci|-1"));
    EXPECT_TRUE(caseLog().contains(QStringLiteral("Removing modalias ") + generic +
                                   QStringLiteral(" from b.rpm that is applied generically.")));

    QString path = QStringLiteral("d:/repo");
    EXPECT_EQ(CRpmProcessing::toCygdrivePath(path), QStringLiteral("/cygdrive/d/repo"));
    EXPECT_EQ(path, QStringLiteral("/cygdrive/d/repo"));
    EXPECT_EQ(CRpmProcessing::getRequirementType(QStringLiteral("libfoo.so >= 1")), 2);
}

} // namespace
