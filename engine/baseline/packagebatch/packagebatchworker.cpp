#include "engine/baseline/packagebatch/packagebatchworker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "common/hintent/conditionparser.h"
#include "common/hintent/hintent.h"
#include "common/hintent/hintent_txscope.h"
#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/debTool/debfieldquery.h"
#include "engine/baseline/packagebatch/packagekind.h"
#include "engine/baseline/rpmTool/packagetoolcommand.h"
#include "engine/baseline/runfolders/runfolders.h"
#include "engine/baseline/runoutcome/databasefailure.h"
#include "engine/baseline/runoutcome/runoutcome.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "tables/debcapabilities.h"
#include "tables/device.h"
#include "tables/rpmcapabilities.h"

namespace {

// A package tool gets this long per query before it is killed.
const int kQueryTimeoutMs = 10 * 60 * 1000;

const char kRpmQueryFormat[] = "\"***\\n%{NAME}-%{VERSION}-%{RELEASE}.%{ARCH}.rpm\\n\"";

// What differs between the two workers beside the tool itself.
struct STexts
{
    const char *prefix;         // of the run's messages
    const char *runStep;        // the worker's slot
    const char *populateStep;   // the step that writes a batch's rows
    const char *parseStep;      // the step that writes one dump's rows
    const char *kindName;       // "RPM" / "DEB"
    const char *extension;      // entries of comp_list that are this kind's files
    const char *fileTag;        // in the dump and error file names
    const char *providesClass;
    const char *prerequisiteClass;
};

const STexts kRpmTexts = {"RPMPROCESSING", "processRpms", "populateRPMDependencyInfo",
                          "parseRpmPrereqProvides", "RPM", ".rpm", "rpm",
                          "CRPMProvides", "CRPMPrereq"};
const STexts kDebTexts = {"DEBPROCESSING", "processDebs", "populateDEBDependencyInfo",
                          "parseDebPrereqProvides", "DEB", ".deb", "deb",
                          "CDEBProvides", "CDEBPrereq"};

const STexts &textsOf(bool rpm)
{
    return rpm ? kRpmTexts : kDebTexts;
}

// "Field: value" lines as dpkg-deb -f prints several fields, each with the
// indented lines that continue it, by field name.
QHash<QString, QByteArray> splitDebFields(const QByteArray &text)
{
    static const QRegularExpression header(QStringLiteral("^([A-Za-z][A-Za-z0-9-]*):(\\s|$)"));
    QHash<QString, QByteArray> fields;
    QString current;
    for (const QByteArray &line : text.split('\n')) {
        const QRegularExpressionMatch m = header.match(QString::fromUtf8(line));
        if (!line.isEmpty() && !QChar(line.at(0)).isSpace() && m.hasMatch())
            current = m.captured(1);
        if (!current.isEmpty())
            fields[current] += line + '\n';
    }
    return fields;
}

// " (" and the start of a tool's error output ")"; empty when it holds no
// text.
QString inParentheses(const QByteArray &errorOutput)
{
    const QString start = CGlobal::toolErrorStart(errorOutput);
    return start.isEmpty() ? QString() : QStringLiteral(" (") + start + QLatin1Char(')');
}

bool isPlainPathComponent(const QString &text)
{
    return !text.isEmpty() && text != QLatin1String(".") && text != QLatin1String("..") &&
           !text.contains(QLatin1Char('/')) && !text.contains(QChar(0));
}

// The distinct component file names of a capability table; false when they
// cannot be read.
bool fileNamesWithRows(const QString &className, QSet<QString> &names)
{
    QStringList items{className + QStringLiteral(".component_file_name")};
    QString groupBy;
    QString orderBy;
    bool ok = false;
    const HIntentList rows = CHIntent::select(items, &ok, QString(), groupBy, orderBy, true, 0, -1);
    if (!ok)
        return false;
    for (const HSharedPtr &row : rows)
        names.insert(row->getString(QStringLiteral("component_file_name"), &ok));
    return true;
}

// The component file names among the capabilities' that have a row in the
// capability table (one query for the names of a batch); false when that
// cannot be read.
bool storedFileNames(const QString &className, const QList<SCapability> &capabilities,
                     QSet<QString> &stored)
{
    QSet<QString> asked;
    QStringList terms;
    for (const SCapability &capability : capabilities) {
        const QString &name = capability.componentFileName;
        if (name.isEmpty() || asked.contains(name))
            continue;   // no row can hold an empty file name
        asked.insert(name);
        terms << QStringLiteral("%1.component_file_name = %2")
                     .arg(className, CConditionParser::quoteValue(name));
    }
    if (terms.isEmpty())
        return true;
    QStringList items{className + QStringLiteral(".component_file_name")};
    const QString condition =
        QStringLiteral("( ") + terms.join(QStringLiteral(" OR ")) + QStringLiteral(" )");
    QString groupBy;
    QString orderBy;
    bool ok = false;
    const HIntentList rows = CHIntent::select(items, &ok, condition, groupBy, orderBy, true, 0, -1);
    if (!ok)
        return false;
    for (const HSharedPtr &row : rows)
        stored.insert(row->getString(QStringLiteral("component_file_name"), &ok));
    return true;
}

} // namespace

CPackageBatchWorker::CPackageBatchWorker(Tool tool, const SBaseLineParams &params,
                                         const QString &logFile)
    : m_tool(tool), m_params(params), m_logFile(logFile)
{
}

CPackageBatchWorker::~CPackageBatchWorker()
{
    // A run that ended early still leaves nothing of its folder behind.
    if (!m_runFolder.isEmpty())
        packagetool::removeToolFolder(m_runFolder);
}

QString CPackageBatchWorker::message(const QString &text) const
{
    return QLatin1String(textsOf(m_tool == Tool::Rpm).prefix) + QStringLiteral("---") + text;
}

QString CPackageBatchWorker::queryErrors() const
{
    return m_queryErrors.isEmpty() ? QString() : QStringLiteral(": ") + m_queryErrors;
}

QStringList CPackageBatchWorker::pendingFiles() const
{
    QStringList names;
    for (const SPendingFile &file : m_pending)
        names << file.name;
    return names;
}

void CPackageBatchWorker::fail()
{
    m_failed = true;
    reportFailed();
}

void CPackageBatchWorker::run()
{
    const STexts &texts = textsOf(m_tool == Tool::Rpm);
    FWR_LOG(m_logFile, 0, message(QStringLiteral("%1:started").arg(texts.runStep)));
    collectFiles();
    if (!m_pending.isEmpty() && prepareRunFolder())
        processBatches();
    if (!m_runFolder.isEmpty()) {
        packagetool::removeToolFolder(m_runFolder);
        m_runFolder.clear();
    }
    FWR_LOG(m_logFile, 0, message(QStringLiteral("Emiting Finished signal")));
    FWR_LOG(m_logFile, 0, message(QStringLiteral("%1:ended").arg(texts.runStep)));
    if (!m_failed)
        reportDone();
    reportFinished();
}

void CPackageBatchWorker::collectFiles()
{
    const STexts &texts = textsOf(m_tool == Tool::Rpm);
    m_pending.clear();
    bool ok = false;
    CDatabaseFailureWatch database;
    const HSharedPtr baseline = CHIntent::findOne(
        QStringLiteral("CBaseLineData"), &ok,
        QStringList{QStringLiteral("bundle_id"), QStringLiteral("location_id")},
        QStringList{m_params.baselineId, m_params.locationId});
    const QString packageList =
        QStringLiteral("the %1 package list").arg(QLatin1String(texts.kindName));
    if (!baseline) {
        // Not a baseline without packages when the database refused it: its
        // files would go unqueried.
        const QString why = database.refusal(packageList);
        if (!why.isEmpty()) {
            FWR_LOG(m_logFile, 2,
                    message(QStringLiteral("the baseline's package list cannot be read: the "
                                           "database refused it (%1); the inventory fails"))
                        .arg(why));
            fail();
            return;
        }
        FWR_LOG(m_logFile, 1,
                QStringLiteral("Could not get baseline information from Cbaselinedata table"));
        return;
    }

    QStringList entries;
    QSet<QString> listed;   // an entry listed twice is queried once
    for (const QString &entry : baseline->getStringList(QStringLiteral("comp_list"), &ok)) {
        if (!entry.contains(QLatin1String(texts.extension)) || listed.contains(entry))
            continue;
        listed.insert(entry);
        if (!CBaseLineObjectProcessorUtil::isPlainFileName(entry)) {
            FWR_LOG(m_logFile, 1,
                    message(QStringLiteral("%1 is not a plain file name of the bundle folder; "
                                           "it is not queried"))
                        .arg(entry));
            continue;
        }
        if (CBaseLineObjectProcessorUtil::isNoPackageFile(m_params.bundleLocation, entry)) {
            FWR_LOG(m_logFile, 1,
                    message(QStringLiteral("%1 is not a regular file of the bundle folder; it is "
                                           "not queried"))
                        .arg(entry));
            continue;
        }
        entries << entry;
    }
    if (entries.isEmpty())
        return;

    // A file is pending while either table has no row for it; only the
    // missing kind is queried, so rows it has are never written twice.
    QSet<QString> withProvides;
    QSet<QString> withPrerequisites;
    if (!fileNamesWithRows(QLatin1String(texts.providesClass), withProvides) ||
        !fileNamesWithRows(QLatin1String(texts.prerequisiteClass), withPrerequisites)) {
        FWR_LOG(m_logFile, 2,
                message(QStringLiteral("the stored %1 and %2 rows cannot be read"))
                    .arg(QLatin1String(texts.providesClass),
                         QLatin1String(texts.prerequisiteClass)));
        const QString why = database.refusal(packageList);
        if (!why.isEmpty())
            FWR_LOG(m_logFile, 2,
                    message(QStringLiteral("the database refused the %1 package list (%2); the "
                                           "inventory fails"))
                        .arg(QLatin1String(texts.kindName), why));
        fail();
        return;
    }
    for (const QString &entry : entries) {
        const SPendingFile file{entry, !withProvides.contains(entry),
                                !withPrerequisites.contains(entry)};
        if ((file.provides || file.prerequisites)
            && !CBaseLineObjectProcessorUtil::isMissingFromBundle(m_params, m_logFile, entry)
            && !isOtherKind(entry))
            m_pending << file;
    }
}

bool CPackageBatchWorker::prepareRunFolder()
{
    const STexts &texts = textsOf(m_tool == Tool::Rpm);
    if (!isPlainPathComponent(m_params.locationId) || !isPlainPathComponent(m_params.baselineId) ||
        m_params.workingLocation.isEmpty()) {
        FWR_LOG(m_logFile, 2,
                message(QStringLiteral("location id [%1] and baseline id [%2] must be plain file "
                                       "names and the working location must be set"))
                    .arg(m_params.locationId, m_params.baselineId));
        fail();
        return false;
    }
    // The folder lies in the run's own folder of the working location.
    const QString name = QStringLiteral("/%1_%2_%3run.XXXXXX")
                             .arg(m_params.locationId, m_params.baselineId,
                                  QLatin1String(texts.fileTag));
    const QString own = CRunFolders::folderIn(m_params.workingLocation);
    if (own.isEmpty()) {
        FWR_LOG(m_logFile, 2,
                QStringLiteral("Error: Unable to open file %1").arg(m_params.workingLocation + name));
        fail();
        return false;
    }
    QTemporaryDir folder(own + name);
    if (!folder.isValid()) {
        runFolderFailed(own + name, folder.errorString());
        return false;
    }
    folder.setAutoRemove(false);
    m_runFolder = folder.path();

    const QDir bundle(m_params.bundleLocation);
    for (int i = 0; i < m_pending.size(); ++i) {
        QFile package(bundle.absoluteFilePath(m_pending.at(i).name));
        if (!package.link(linkPath(i))) {
            runFolderFailed(linkPath(i), package.errorString());
            return false;
        }
    }
    return true;
}

void CPackageBatchWorker::runFolderFailed(const QString &path, const QString &problem)
{
    // No batch of the run can be queried: none of its rows is stored.
    FWR_LOG(m_logFile, 2,
            QStringLiteral("Error: Unable to open file %1: %2").arg(path, problem));
    CRunOutcome::noteUnstored(path);
    fail();
}

QString CPackageBatchWorker::linkPath(int position) const
{
    return m_runFolder + linkName(position).mid(1);
}

QString CPackageBatchWorker::linkName(int position) const
{
    return QStringLiteral("./p%1%2").arg(position).arg(
        QLatin1String(textsOf(m_tool == Tool::Rpm).extension));
}

QByteArray CPackageBatchWorker::withPackagePaths(const QByteArray &text) const
{
    const QDir bundle(m_params.bundleLocation);
    return packagekind::withPackagePaths(
        text, QByteArray(textsOf(m_tool == Tool::Rpm).extension), [&](int position) {
            return position < m_pending.size() ? bundle.absoluteFilePath(m_pending.at(position).name)
                                               : QString();
        });
}

bool CPackageBatchWorker::isOtherKind(const QString &fileName) const
{
    const bool rpm = m_tool == Tool::Rpm;
    const QString why =
        packagekind::mismatch(QDir(m_params.bundleLocation).absoluteFilePath(fileName), rpm);
    if (why.isEmpty())
        return false;
    FWR_LOG(m_logFile, 2,
            message(packagekind::refusal(fileName, rpm, why)
                    + QStringLiteral("; its capabilities are not read.")));
    return true;
}

QString CPackageBatchWorker::dumpPath(bool provides, int batchStart) const
{
    return m_runFolder + QStringLiteral("/%1_%2_%3%4%5.out")
                             .arg(m_params.locationId, m_params.baselineId,
                                  QLatin1String(textsOf(m_tool == Tool::Rpm).fileTag),
                                  provides ? QStringLiteral("prov") : QStringLiteral("preq"),
                                  QString::number(batchStart));
}

QString CPackageBatchWorker::errorPath(bool provides) const
{
    // Named by the ids as the run's folders are, so that no two pairs of ids
    // share one.
    return m_params.workingLocation +
           QStringLiteral("/%1_%2errmsg%3.log")
               .arg(CRunFolders::idsName(m_params.locationId, m_params.baselineId),
                    QLatin1String(textsOf(m_tool == Tool::Rpm).fileTag),
                    provides ? QStringLiteral("prov") : QStringLiteral("preq"));
}

void CPackageBatchWorker::processBatches()
{
    // A stopping run starts no further batch.
    for (int start = 0; start < m_pending.size() && !CGlobal::stopRequested(); start += kBatchSize)
        issueCommands(start);
}

namespace {

// What ends the ERROR of a batch whose rows were not stored when the
// database refused them: its reason, and the batch noted as not stored (a
// stopping run refuses writes of its own).
QString batchRefusal(CDatabaseFailureWatch &database, const char *kind, int batchStart,
                     const QStringList &files)
{
    const QString names = files.join(QStringLiteral(", "));
    const QString why = database.refusal(QStringLiteral("the %1 batch at %2 (%3)")
                                             .arg(QLatin1String(kind), QString::number(batchStart),
                                                  names));
    if (why.isEmpty())
        return QString();
    return QStringLiteral(": the database refused them (%1); the inventory fails, and a later "
                          "run stores the batch's rows (%2)")
        .arg(why, names);
}

} // namespace

void CPackageBatchWorker::issueCommands(int batchStart)
{
    const STexts &texts = textsOf(m_tool == Tool::Rpm);
    FWR_LOG(m_logFile, 0, message(QStringLiteral("issueCommands:issueCommands Before issuing commands")));

    m_debFields.clear();
    QList<int> providesFiles;
    QList<int> prerequisiteFiles;
    const int end = qMin(batchStart + kBatchSize, m_pending.size());
    for (int i = batchStart; i < end; ++i) {
        if (m_pending.at(i).provides)
            providesFiles << i;
        if (m_pending.at(i).prerequisites)
            prerequisiteFiles << i;
    }

    const QString providesDump = dumpPath(true, batchStart);
    const QString prerequisiteDump = dumpPath(false, batchStart);
    QList<SCapability> provided;
    if (!queryBatch(true, providesFiles, providesDump, provided)) {
        FWR_LOG(m_logFile, 2,
                message(QStringLiteral("- error  while processing provides command")
                        + queryErrors()));
        fail();
        return;
    }
    QList<SCapability> required;
    if (!queryBatch(false, prerequisiteFiles, prerequisiteDump, required)) {
        FWR_LOG(m_logFile, 2,
                message(QStringLiteral("- error  while processing perequisite command")
                        + queryErrors()));
        fail();
        return;
    }

    FWR_LOG(m_logFile, 3,
            message(QStringLiteral("issueCommands:%1 called with %2 and %3"))
                .arg(QLatin1String(texts.populateStep), providesDump, prerequisiteDump));
    // The batch's two dumps are committed together: one sync for the batch.
    // Each dump still is written whole or not at all (its own savepoint).
    // The rows are tested for inside the transaction (writeRows): without
    // one the batch writes nothing, and a later run queries its files again.
    CDatabaseFailureWatch database;
    QStringList batchFiles;
    for (int i = batchStart; i < end; ++i)
        batchFiles << m_pending.at(i).name;
    CHIntentTxScope transaction;
    if (!transaction.isOpen()) {
        FWR_LOG(m_logFile, 2,
                message(QStringLiteral("No transaction could be begun for the capability rows of "
                                       "the batch at %1; they are not written%2")
                            .arg(QString::number(batchStart),
                                 batchRefusal(database, texts.kindName, batchStart, batchFiles))));
        rowsNotSaved(true, provided.size(), providesDump);
        rowsNotSaved(false, required.size(), prerequisiteDump);
        fail();
        return;
    }
    const bool providesWritten = writeRows(true, providesDump, provided);
    const bool prerequisitesWritten = writeRows(false, prerequisiteDump, required);
    const bool committed = transaction.commit();
    if (!committed) {
        // Nothing of the batch is stored: its files are failed as for dumps
        // whose rows could not be saved, and a later run queries them again.
        FWR_LOG(m_logFile, 2,
                message(QStringLiteral("The capability rows of the batch at %1 could not be "
                                       "committed%2")
                            .arg(QString::number(batchStart),
                                 batchRefusal(database, texts.kindName, batchStart, batchFiles))));
        if (providesWritten)
            rowsNotSaved(true, provided.size(), providesDump);
        if (prerequisitesWritten)
            rowsNotSaved(false, required.size(), prerequisiteDump);
        fail();
    } else if (!providesWritten || !prerequisitesWritten) {
        // A dump's rows that the database refused (its savepoint undone)
        // while the rest of the batch was committed.
        const QString refusal = batchRefusal(database, texts.kindName, batchStart, batchFiles);
        if (!refusal.isEmpty())
            FWR_LOG(m_logFile, 2,
                    message(QStringLiteral("Capability rows of the batch at %1 were not "
                                           "stored%2"))
                        .arg(QString::number(batchStart), refusal));
    }
    FWR_LOG(m_logFile, 3,
            message(QStringLiteral("issueCommands:%1 returned for %2 and %3"))
                .arg(QLatin1String(texts.populateStep), providesDump, prerequisiteDump));
}

bool CPackageBatchWorker::queryBatch(bool provides, const QList<int> &positions,
                                     const QString &dumpPath, QList<SCapability> &capabilities)
{
    if (positions.isEmpty())
        return true;
    if (m_tool == Tool::Rpm)
        return queryRpm(provides, positions, dumpPath, capabilities);
    for (int position : positions) {
        if (!queryDeb(provides, position, capabilities))
            return false;
    }
    return true;
}

CPackageBatchWorker::SToolRun CPackageBatchWorker::runQuery(const QString &command,
                                                            const QString &dumpPath,
                                                            const QString &errorPath)
{
    // Standard error comes back through the runner; standard output is
    // written to the dump (emptied first) by this process from the pipe it
    // reads, every write checked, at most the package queries' file limit
    // of it: more is the output of the batch's packages, not a failure of
    // the dump's file system, which a write's error number tells. The query
    // runs in the run folder and names the packages by their links there:
    // rpm splits its file arguments at blanks and expands quotes and glob
    // characters in them, so no part of the working location's path may
    // reach it. The tool runs under the package tools' memory limit, with
    // the run folder as its TMPDIR (dpkg-deb unpacks a control member there)
    // and no file it writes past the package queries' file limit.
    FWR_LOG(m_logFile, 3, message(QStringLiteral("command: %1")).arg(command));
    SToolRun run;
    const int fd = ::open(QFile::encodeName(dumpPath).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        // Without its run folder no query of the batch can run there.
        if (!QFileInfo(m_runFolder).isDir())
            run.startProblem =
                CGlobal::fillMarkers(QStringLiteral("its working folder %1 is gone: %2"),
                                     {m_runFolder, qt_error_string(error)});
        else
            noteUnwritten(run, dumpPath, qt_error_string(error));
        return run;
    }
    QByteArray errorOutput;
    CGlobal::SFileOutput dump;
    run.finished = CGlobal::execCmdIntoFile(
        CGlobal::withTempDir(m_runFolder, command), fd, packagetool::queryFileLimit(), dump,
        errorOutput, run.exitCode, m_runFolder, kQueryTimeoutMs, packagetool::queryFileLimit(),
        CGlobal::kPackageToolMemoryLimit);
    const int closed = ::close(fd) == 0 ? 0 : errno;
    run.errorText = QString::fromUtf8(errorOutput);
    run.startProblem = CGlobal::lastCommandStartProblem();
    if (dump.writeError != 0)
        noteUnwritten(run, dumpPath, qt_error_string(dump.writeError));
    else if (closed != 0)
        noteUnwritten(run, dumpPath, qt_error_string(closed));
    run.tooLarge = dump.tooLarge;
    if (!errorOutput.isEmpty())
        noteUnwritten(run, errorPath,
                      CGlobal::appendToOwnFile(errorPath, withPackagePaths(errorOutput) + '\n'));
    if (!run.finished && CGlobal::lastCommandEnd() == CGlobal::eCommandTimedOut)
        FWR_LOG(m_logFile, 2,
                message(QStringLiteral("the query did not finish within %1 s: %2"))
                    .arg(QString::number(kQueryTimeoutMs / 1000), command));
    return run;
}

bool CPackageBatchWorker::notStarted(const QString &problem, const QString &command)
{
    // The worker's environment (no descriptor or process left, the run
    // folder gone), whichever package the query was for: the batch is not
    // stored, and the run cannot end as complete.
    FWR_LOG(m_logFile, 2,
            message(CGlobal::fillMarkers(QStringLiteral("the query could not be started: %1: %2"),
                                         {problem, command})));
    m_queryErrors = problem;
    CRunOutcome::noteUnstored(command);
    return false;
}

void CPackageBatchWorker::noteUnwritten(SToolRun &run, const QString &file,
                                        const QString &problem) const
{
    if (problem.isEmpty() || !run.unwrittenFile.isEmpty())
        return;
    run.unwrittenFile = file;
    run.writeError = problem;
}

bool CPackageBatchWorker::ownFileNotWritten(const QString &file, const QString &problem)
{
    // What the batch needed is not (all) stored: the run cannot end as
    // complete, whichever kind of batch it was.
    FWR_LOG(m_logFile, 2,
            message(QStringLiteral("%1 could not be written: %2")).arg(file, problem));
    m_queryErrors = problem;
    CRunOutcome::noteUnstored(file);
    return false;
}

bool CPackageBatchWorker::namesFile(const QString &text, int position) const
{
    // The link names of a run differ before their extension ("./p1.rpm",
    // "./p12.rpm"), so none is part of another.
    return text.contains(linkName(position));
}

bool CPackageBatchWorker::toolFailed(const SToolRun &run, const QList<int> &positions)
{
    m_queryErrors = CGlobal::toolErrorStart(withPackagePaths(run.errorText.toUtf8()));
    if (!run.finished || run.exitCode == 126 || run.exitCode == 127 || run.exitCode >= 128)
        return true;
    if (run.exitCode == 0 || run.errorText.trimmed().isEmpty())
        return false;
    // A non-zero exit is a package's own trouble only when the tool named
    // one of the query's packages; otherwise the query itself was refused.
    for (int position : positions) {
        if (namesFile(run.errorText, position))
            return false;
    }
    return true;
}

void CPackageBatchWorker::appendBlock(const SDumpBlock &block, int position,
                                      QList<SCapability> &capabilities) const
{
    const QString &fileName = m_pending.at(position).name;
    for (const QByteArray &line : block.lines) {
        SCapability capability;
        if (!parseCapabilityLine(line, fileName, QStringLiteral("src.rpm"), capability))
            continue;
        capability.componentFileName = fileName;
        capabilities << capability;
    }
}

bool CPackageBatchWorker::queryRpm(bool provides, const QList<int> &positions,
                                   const QString &dumpPath, QList<SCapability> &capabilities)
{
    // --nomanifest: a file that is no package is not read as a list of
    // further package paths.
    const QString prefix = QStringLiteral("rpm -qp --nomanifest --queryformat %1%2")
                               .arg(QLatin1String(kRpmQueryFormat),
                                    provides ? QStringLiteral(" --provides ")
                                             : QStringLiteral(" -R "));
    const QString errors = errorPath(provides);
    QStringList links;
    for (int position : positions)
        links << CGlobal::shellQuote(linkName(position));

    const QString batchCommand = prefix + links.join(QLatin1Char(' '));
    const SToolRun run = runQuery(batchCommand, dumpPath, errors);
    if (!run.unwrittenFile.isEmpty())
        return ownFileNotWritten(run.unwrittenFile, run.writeError);
    if (!run.startProblem.isEmpty())
        return notStarted(run.startProblem, batchCommand);
    QList<SDumpBlock> blocks;
    if (run.tooLarge) {
        // Which package printed so much only a query of each file tells.
        QFile::remove(dumpPath);
        FWR_LOG(m_logFile, 1,
                message(QStringLiteral("the output of the batch passes the limit of %1 bytes; "
                                       "each file is queried alone"))
                    .arg(QString::number(packagetool::queryFileLimit())));
        return queryEachAlone(provides, prefix, positions, dumpPath, capabilities);
    }
    if (toolFailed(run, positions))
        return false;
    if (!readCapabilityDump(dumpPath, blocks))
        return extractFailed(provides);

    // Files rpm reports an error for print no block.
    QList<int> read;
    const QStringList errorLines = run.errorText.split(QLatin1Char('\n'));
    for (int position : positions) {
        QString named;
        for (const QString &line : errorLines) {
            if (line.startsWith(QLatin1String("error:")) && namesFile(line, position)) {
                named = line;
                break;
            }
        }
        if (!named.isEmpty())
            FWR_LOG(m_logFile, 1,
                    message(QStringLiteral("%1 could not be read%2; see %3"))
                        .arg(m_pending.at(position).name,
                             inParentheses(withPackagePaths(named.toUtf8())), errors));
        else
            read << position;
    }
    if (blocks.size() == read.size()) {
        for (int i = 0; i < read.size(); ++i)
            appendBlock(blocks.at(i), read.at(i), capabilities);
        return true;
    }

    FWR_LOG(m_logFile, 1,
            message(QStringLiteral("%1 blocks for %2 files in %3; each file is queried alone"))
                .arg(QString::number(blocks.size()), QString::number(read.size()), dumpPath));
    return queryEachAlone(provides, prefix, read, dumpPath, capabilities);
}

bool CPackageBatchWorker::queryEachAlone(bool provides, const QString &prefix,
                                         const QList<int> &positions, const QString &dumpPath,
                                         QList<SCapability> &capabilities)
{
    const QString errors = errorPath(provides);
    for (int position : positions) {
        const QString command = prefix + CGlobal::shellQuote(linkName(position));
        const SToolRun single = runQuery(command, dumpPath, errors);
        if (!single.unwrittenFile.isEmpty())
            return ownFileNotWritten(single.unwrittenFile, single.writeError);
        if (!single.startProblem.isEmpty())
            return notStarted(single.startProblem, command);
        if (single.tooLarge) {
            // The package's own failure: it gets no rows (and is queried
            // again by a later run); the rest of the batch goes on.
            QFile::remove(dumpPath);
            FWR_LOG(m_logFile, 2, packagetool::outputLimitMessage(m_pending.at(position).name));
            continue;
        }
        if (toolFailed(single, {position}))
            return false;
        QList<SDumpBlock> own;
        if (!readCapabilityDump(dumpPath, own))
            return extractFailed(provides);
        if (own.size() == 1)
            appendBlock(own.first(), position, capabilities);
        else
            FWR_LOG(m_logFile, 1,
                    message(QStringLiteral("%1 could not be read (%2 blocks); see %3"))
                        .arg(m_pending.at(position).name, QString::number(own.size()), errors));
    }
    return true;
}

bool CPackageBatchWorker::queryDeb(bool provides, int position, QList<SCapability> &capabilities)
{
    // One run reads the relation fields of both queries; the other query of
    // the batch takes its fields from here. Pre-Depends are prerequisites as
    // much as Depends (dpkg sees to them before unpacking), as the reader of
    // one package takes them.
    auto fields = m_debFields.constFind(position);
    if (fields == m_debFields.constEnd()) {
        const QString &name = m_pending.at(position).name;
        const QString errors = errorPath(provides);
        // The query runs in the run folder and names the package by its
        // link there, under the package tools' limits, with the run folder
        // as its TMPDIR.
        CDebFieldQuery query(linkName(position), {CDebControlFile::Provides,
                                                  CDebControlFile::Depends,
                                                  CDebControlFile::PreDepends});
        FWR_LOG(m_logFile, 3, message(QStringLiteral("command: %1")).arg(query.command()));
        const CDebFieldQuery::EOutcome outcome = query.run(m_runFolder, kQueryTimeoutMs);
        const QByteArray errorText = query.errorText();
        if (!errorText.isEmpty()) {
            const QString problem =
                CGlobal::appendToOwnFile(errors, withPackagePaths(errorText) + '\n');
            if (!problem.isEmpty())
                return ownFileNotWritten(errors, problem);
        }
        if (outcome == CDebFieldQuery::ControlTooLarge) {
            // The package's own failure: it gets no rows (and is queried
            // again by a later run); the rest of the batch goes on.
            FWR_LOG(m_logFile, 2, packagetool::controlLimitMessage(name));
            m_debFields.insert(position, QHash<QString, QByteArray>());
            return true;
        }
        if (outcome == CDebFieldQuery::ToolFailed) {
            SToolRun run;
            run.finished = query.finished();
            run.exitCode = query.exitCode();
            run.errorText = QString::fromUtf8(query.toolError());
            const QString startProblem = CGlobal::lastCommandStartProblem();
            if (!run.finished && !startProblem.isEmpty())
                return notStarted(startProblem, query.command());
            if (!run.finished && CGlobal::lastCommandEnd() == CGlobal::eCommandTimedOut)
                FWR_LOG(m_logFile, 2,
                        message(QStringLiteral("the query did not finish within %1 s: %2"))
                            .arg(QString::number(kQueryTimeoutMs / 1000), query.command()));
            if (toolFailed(run, {position}))
                return false;
        }
        // A package that dpkg-deb cannot read, or whose control member or
        // file is refused, is its own failure: no rows.
        if (outcome != CDebFieldQuery::Read)
            FWR_LOG(m_logFile, 1,
                    message(QStringLiteral("%1 could not be read%2; see %3"))
                        .arg(name, inParentheses(withPackagePaths(errorText)), errors));
        fields = m_debFields.insert(position, outcome == CDebFieldQuery::Read
                                                  ? splitDebFields(query.output())
                                                  : QHash<QString, QByteArray>());
    }
    const QByteArray relations =
        provides ? fields->value(QStringLiteral("Provides"))
                 : fields->value(QStringLiteral("Depends")) +
                       fields->value(QStringLiteral("Pre-Depends"));
    for (SCapability capability : parseDebRelationFields(relations)) {
        capability.componentFileName = m_pending.at(position).name;
        capabilities << capability;
    }
    return true;
}

bool CPackageBatchWorker::extractFailed(bool provides)
{
    FWR_LOG(m_logFile, 2,
            QStringLiteral("Unable to extract %1 %2")
                .arg(QLatin1String(textsOf(m_tool == Tool::Rpm).kindName),
                     provides ? QStringLiteral("provides") : QStringLiteral("prerequisite")));
    FWR_LOG(m_logFile, 2, QStringLiteral("Error: %1").arg(QString()));
    return false;
}

bool CPackageBatchWorker::readCapabilityDump(const QString &dumpPath, QList<SDumpBlock> &blocks)
{
    QFile dump(dumpPath);
    if (!dump.open(QIODevice::ReadOnly)) {
        // The worker's own file, written whole: what took it (its run
        // folder removed) leaves the batch's rows unstored.
        FWR_LOG(m_logFile, 2,
                QStringLiteral("Error: Unable to open file %1: %2").arg(dumpPath, dump.errorString()));
        CRunOutcome::noteUnstored(dumpPath);
        QFile::remove(dumpPath);
        return false;
    }
    int stray = 0;
    bool headerNext = false;
    while (!dump.atEnd()) {
        const QByteArray raw = dump.readLine();
        const int nul = raw.indexOf('\0');
        const QByteArray line = nul < 0 ? raw : raw.left(nul);
        const QString text = QString::fromUtf8(line).trimmed();
        if (headerNext) {
            blocks.last().header = text;
            headerNext = false;
        } else if (text == QLatin1String("***")) {
            blocks << SDumpBlock();
            headerNext = true;
        } else if (blocks.isEmpty()) {
            if (!text.isEmpty())
                ++stray;
        } else {
            blocks.last().lines << line;
        }
    }
    dump.close();
    QFile::remove(dumpPath);
    if (stray > 0)
        FWR_LOG(m_logFile, 1,
                message(QStringLiteral("%1 lines before the first block of %2 belong to no "
                                       "file; dropped"))
                    .arg(QString::number(stray), dumpPath));
    return true;
}

bool CPackageBatchWorker::writeRows(bool provides, const QString &dumpPath,
                                    const QList<SCapability> &capabilities)
{
    const STexts &texts = textsOf(m_tool == Tool::Rpm);
    const QString type = provides ? QStringLiteral("provides") : QStringLiteral("prerequisite");
    FWR_LOG(m_logFile, 0, QStringLiteral("Reading %1 from [%2]").arg(type, dumpPath));
    FWR_LOG(m_logFile, 3,
            message(QStringLiteral("%1:saveToTable loop started")).arg(QLatin1String(texts.parseStep)));

    const QString className =
        QLatin1String(provides ? texts.providesClass : texts.prerequisiteClass);
    // A file whose rows another worker (of this baseline or of another one
    // of the bundle) has stored since the files were collected keeps those
    // and gets none of these: the test runs in the batch's write
    // transaction, so no other process can store them between it and the
    // insert.
    QSet<QString> stored;
    if (!storedFileNames(className, capabilities, stored)) {
        FWR_LOG(m_logFile, 2,
                message(QStringLiteral("the stored %1 rows cannot be read")).arg(className));
        rowsNotSaved(provides, capabilities.size(), dumpPath);
        fail();
        return false;
    }
    for (const QString &name : qAsConst(stored))
        FWR_LOG(m_logFile, 0,
                message(QStringLiteral("%1 rows of %2 were stored meanwhile by another run; they "
                                       "are kept"))
                    .arg(className, name));
    HIntentList rows;
    for (const SCapability &capability : capabilities) {
        if (stored.contains(capability.componentFileName))
            continue;
        if (!provides && capability.name.contains(QLatin1String("pci:"), Qt::CaseInsensitive))
            FWR_LOG(m_logFile, 0,
                    QStringLiteral("Skipping PCI from primary.xml for the component = %1")
                        .arg(dumpPath));
        HSharedPtr row(CHIntent::createObject(className, false));
        row->setString(QStringLiteral("component_file_name"), capability.componentFileName);
        row->setString(QStringLiteral("szDepName"), capability.name);
        row->setString(QStringLiteral("szType"), capability.type);
        row->setString(QStringLiteral("szVersion"), capability.version);
        row->setString(QStringLiteral("szCompareType"), capability.compareType);
        rows << row;
    }
    // One transaction for the dump: its rows are all written or none.
    const bool saved = CHIntent::saveRows(rows);
    if (!saved) {
        rowsNotSaved(provides, rows.size(), dumpPath);
        fail();
    }
    FWR_LOG(m_logFile, 3,
            message(QStringLiteral("%1:saveToTable loop ended")).arg(QLatin1String(texts.parseStep)));
    return saved;
}

void CPackageBatchWorker::rowsNotSaved(bool provides, int count, const QString &dumpPath)
{
    const STexts &texts = textsOf(m_tool == Tool::Rpm);
    const QString type = provides ? QStringLiteral("provides") : QStringLiteral("prerequisite");
    const QString className =
        QLatin1String(provides ? texts.providesClass : texts.prerequisiteClass);
    FWR_LOG(m_logFile, 2,
            QStringLiteral("Unable to extract %1 %2").arg(QLatin1String(texts.kindName), type));
    FWR_LOG(m_logFile, 2,
            QStringLiteral("Error: %1")
                .arg(QStringLiteral("the %1 %2 rows of %3 could not be saved")
                         .arg(QString::number(count), className, dumpPath)));
}

int CPackageBatchWorker::getRequirementType(const QString &line)
{
    QString kind;
    return CGlobal::getRequirementType(line, kind);
}

QString CPackageBatchWorker::toCygdrivePath(QString &path)
{
    path.remove(QLatin1Char(':'));
    path.prepend(QStringLiteral("/cygdrive/"));
    return path;
}

void CPackageBatchWorker::saveDeviceFromModalias(const QString &fileName, QString &alias)
{
    if (alias.contains(QLatin1String("d*sv*sd*"))) {
        FWR_LOG(m_logFile, 0,
                QStringLiteral("Removing modalias %1 from %2 that is applied generically.")
                    .arg(alias, fileName));
        return;
    }
    if (alias.contains(QLatin1String("modalias")))
        alias.remove(QStringLiteral("modalias(pci:"), Qt::CaseInsensitive);
    else if (alias.contains(QLatin1String("firmware")))
        alias.remove(QStringLiteral("firmware(pci:"), Qt::CaseInsensitive);
    HSharedPtr device(new CDevice());
    CGlobal::parsePciModalias(fileName, alias, device);
    if (!CHIntent::saveRows({device}))
        FWR_LOG(m_logFile, 2,
                message(QStringLiteral("the device row of %1 could not be saved")).arg(fileName));
}
