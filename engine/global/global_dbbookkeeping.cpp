// Baseline and node bookkeeping on the baseline database, and the set-up of
// the engine database file.

#include "engine/global/global.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QObject>
#include <QRegularExpression>

#include <memory>

#include "common/hintent/conditionparser.h"
#include "common/hintent/dbconnectionpool.h"
#include "common/hintent/hintent.h"
#include "common/hintent/hintent_txscope.h"
#include "engine/common/rrlogger/rrlogger.h"
#include "engine/common/rrlogger/runrecord.h"
#include "engine/localizer/localizer.h"
#include "engine/logger/logger.h"
#include "tables/tasks.h"

namespace {

// Records in the baseline rows and task rows what component downloads and signature checks turn
// up, and prepares the database file behind them. initDatabase picks the versioned folder, gives
// the connection pool its file and creates the tables. The two baseline updates each open a
// CHIntentTxScope, read the row inside it, edit its lists in memory, then save and commit. They
// return nothing: a failed save or commit shows up in the log, not at the caller.
const QString kBaselineTable = QStringLiteral("CBaseLineData");
const QString kDatabaseFileName = QStringLiteral("fwr.pdb");

// A failed read gives an empty string, so callers cannot tell it from an empty member. The record
// is dereferenced untested and must not be null.
QString text(const HSharedPtr &record, const QString &name)
{
    bool ok = false;
    const QString value = record->getString(name, &ok);
    return ok ? value : QString();
}

// Needs both a phase from 5 to 7 and one of the listed states, matched with case. Phase 6 with
// "INSTALL" is active; phase 4 with "INSTALL" is not, nor is a node whose phase cannot be read as
// a number.
bool isActiveNode(const HSharedPtr &node)
{
    static const QStringList busyStates{
        QStringLiteral("INVENTORY"),   QStringLiteral("SELFINVENTORY"), QStringLiteral("ANALYSIS"),
        QStringLiteral("INSTALLHOLD"), QStringLiteral("INSTALL"),       QStringLiteral("SCHEDULED")};
    bool ok = false;
    const QString phaseText = node->getString(QStringLiteral("node_phase"), &ok);
    if (!ok)
        return false;
    const int phase = phaseText.toInt(&ok);
    if (!ok || phase < 5 || phase > 7)
        return false;
    return busyStates.contains(text(node, QStringLiteral("node_state")));
}

// Whether a node's "baselines" text names the baseline id as a whole entry.
bool namesBaseline(const QString &baselines, const QString &baselineId)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    // "BL1, BL2;BL3" becomes three entries. The match is exact and minds case, which makes it
    // stricter than the LIKE that fetched the row.
    return baselines.split(separators, Qt::SkipEmptyParts).contains(baselineId);
}

QString databaseFilePath()
{
    return CGlobal::g_databaseDir.absolutePath() + QLatin1Char('/') + kDatabaseFileName;
}

// Checkpoints the WAL into the database and empties it, then closes every
// free connection of the pool; the database library removes its -wal and
// -shm files when the last connection to the file closes.
void releaseDatabaseFiles()
{
    CDBConnectionPool *pool = CDBConnectionPool::getInstance();
    DBConnectionPtr connection = pool->getConnection();
    if (!connection.isNull()) {
        if (connection->isOpen()) {
            CDBStatement *statement =
                connection->createStatement(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            // The checkpoint is best effort: without a statement, or when it fails, the
            // connections are still closed below.
            if (statement) {
                statement->execute();
                connection->releaseStatement(statement);
            }
        }
        // The connection has to go back first, because closeAllConnections closes the free ones
        // and would pass over one still held here.
        pool->releaseConnection(connection, false);
    }
    pool->closeAllConnections();
}

} // namespace

int CGlobal::countNodesUsingBaseline(const QString &baselineId)
{
    // An empty id would make the pattern "%%", which reads every node that has a baselines text
    // just to count none of them.
    if (baselineId.isEmpty())
        return 0;
    // The LIKE only narrows the rows read; whole entries are compared below,
    // so a node on BL10 does not count for BL1.
    const QString condition =
        QStringLiteral(" baselines LIKE %1")
            .arg(CConditionParser::quoteValue(QLatin1Char('%') + baselineId + QLatin1Char('%')));
    bool ok = false;
    const HIntentList nodes = CHIntent::findWhere(QStringLiteral("CNodeData"), &ok, condition);
    int count = 0;
    for (const HSharedPtr &node : nodes) {
        // The null test comes first because text() dereferences the record.
        if (node && namesBaseline(text(node, QStringLiteral("baselines")), baselineId)
            && isActiveNode(node))
            ++count;
    }
    return count;
}

void CGlobal::updateBaselineForInvalidSignature(const QString &componentFileName,
                                                const QString &baselineId,
                                                const QString &locationId)
{
    FWR_LOG(CGlobal::g_gLogFilepath, 0,
            QStringLiteral("Update Baseline Database for Invalid Signature Component"));
    // One active node does not block the update. From two on, the row is left as it is, since the
    // other nodes still work from its component list.
    if (countNodesUsingBaseline(baselineId) > 1) {
        FWR_LOG(CGlobal::g_gLogFilepath, 1,
                QStringLiteral("Baseline actively used by other nodes, no update performed in DB"));
        return;
    }
    // The cross-reference row is looked up by the name from removeExtension, while the lists in
    // the baseline row are edited with the full file name.
    const QString componentId = removeExtension(componentFileName);

    // The cross-reference delete and the baseline save share this scope, so that one commit covers
    // both.
    CHIntentTxScope tx;
    if (!tx.isOpen()) {
        FWR_LOG(CGlobal::g_gLogFilepath, 2,
                QStringLiteral("Could not begin the update of baseline %1 for component %2")
                    .arg(baselineId, componentFileName));
        return;
    }
    const QStringList xrefMembers{QStringLiteral("bundle_id"), QStringLiteral("location_id"),
                                  QStringLiteral("component_id")};
    const QStringList xrefValues{baselineId, locationId, componentId};
    bool ok = false;
    // A failed delete is logged but does not end the update; the baseline lists are still
    // corrected.
    if (CHIntent::exists(QStringLiteral("CBaseLineComponentXRef"), &ok, xrefMembers, xrefValues)
        && !CHIntent::deleteBy(QStringLiteral("CBaseLineComponentXRef"), xrefMembers, xrefValues))
        FWR_LOG(CGlobal::g_gLogFilepath, 2, QStringLiteral("CBaseLineComponentXRef update failed"));

    const HSharedPtr baseline =
        CHIntent::findOne(kBaselineTable, &ok,
                          QStringList{QStringLiteral("location_id"), QStringLiteral("bundle_id")},
                          QStringList{locationId, baselineId});
    if (!baseline) {
        // Without a baseline row there are no lists to edit, but the delete above still has to be
        // committed.
        tx.commit();
        return;
    }
    QStringList invalid = baseline->getStringList(QStringLiteral("invalid_signature_list"), &ok);
    invalid << componentFileName;
    invalid.removeDuplicates();
    QStringList missingSig = baseline->getStringList(QStringLiteral("missing_sigfile_list"), &ok);
    // removeOne takes out just the first match, so duplicates go first; otherwise a second copy of
    // the name would stay behind.
    missingSig.removeDuplicates();
    missingSig.removeOne(componentFileName);
    QStringList components = baseline->getStringList(QStringLiteral("comp_list"), &ok);
    components.removeOne(componentFileName);
    baseline->setStringList(QStringLiteral("invalid_signature_list"), invalid);
    baseline->setStringList(QStringLiteral("missing_sigfile_list"), missingSig);
    baseline->setStringList(QStringLiteral("comp_list"), components);
    // The count is taken from the shortened list, so it must follow the removal. With comp_list
    // [a, b] and b invalid, the row ends with comp_list [a], a total of 1, and b in
    // invalid_signature_list.
    baseline->setInt(QStringLiteral("total_no_of_component"), components.size());
    // The commit is reached only after a save that returned more than 0.
    if (baseline->save(-1, QString()) <= 0 || !tx.commit())
        FWR_LOG(CGlobal::g_gLogFilepath, 2,
                QStringLiteral("Failed to update baseline %1 for invalid signature component %2")
                    .arg(baselineId, componentFileName));
}

// Notes one failed download in up to three places: the status record's list, the baseline row and
// a task entry. The steps are independent, so a baseline that cannot be updated does not suppress
// the task entry.
void CGlobal::addMissingComponent(const QString &componentPath, const QString &errorMessage,
                                  int errorCode, const HSharedPtr &status)
{
    if (!status)
        return;
    // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole text. For "/a/b/c.rpm" it
    // gives 4, and mid(5) is "c.rpm".
    const QString name = componentPath.mid(componentPath.lastIndexOf(QLatin1Char('/')) + 1);
    bool ok = false;

    HSharedPtr entry;
    for (const HSharedPtr &child : status->getHIntentList(QStringLiteral("missing_components_list"), &ok)) {
        // Entries are matched on the full path, ignoring case, so a repeated report reuses its
        // entry instead of adding a second one.
        if (child && text(child, QStringLiteral("missing_component_name"))
                             .compare(componentPath, Qt::CaseInsensitive) == 0) {
            entry = child;
            break;
        }
    }
    if (entry) {
        if (entry->getInt(QStringLiteral("errorcode"), &ok) != errorCode) {
            entry->setInt(QStringLiteral("errorcode"), errorCode);
            entry->update(true);
        }
    } else {
        HSharedPtr info(CHIntent::createObject(QStringLiteral("CMissingComponentsInfo"), false));
        if (info) {
            info->setString(QStringLiteral("missing_component_name"), componentPath);
            info->setString(QStringLiteral("error_message"), errorMessage);
            info->setInt(QStringLiteral("errorcode"), errorCode);
            info->setString(QStringLiteral("component_id"), name);
            status->appendToHIntentList(QStringLiteral("missing_components_list"), info, true);
            status->update(true);
        }
    }

    const QString objectId = text(status, QStringLiteral("object_id"));
    const QStringList parts = objectId.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // An object_id of "LOC/BL1" gives the location first and the baseline second. With fewer than
    // two parts both the baseline update and the task entry are skipped.
    if (parts.size() >= 2) {
        CHIntentTxScope tx;
        if (!tx.isOpen()) {
            FWR_LOG(CGlobal::g_gLogFilepath, 2,
                    QStringLiteral("Could not begin the update of baseline %1 for missing component %2")
                        .arg(parts.at(1), name));
        } else {
            const HSharedPtr baseline = CHIntent::findOne(
                kBaselineTable, &ok,
                QStringList{QStringLiteral("location_id"), QStringLiteral("bundle_id")},
                QStringList{parts.at(0), parts.at(1)});
            if (baseline) {
                QStringList missing =
                    baseline->getStringList(QStringLiteral("missing_component_list"), &ok);
                missing << name;
                // Reporting the same file again leaves the list unchanged.
                missing.removeDuplicates();
                baseline->setStringList(QStringLiteral("missing_component_list"), missing);
                if (baseline->save(-1, QString()) <= 0 || !tx.commit())
                    FWR_LOG(CGlobal::g_gLogFilepath, 2,
                            QStringLiteral("Failed to update baseline %1 for missing component %2")
                                .arg(parts.at(1), name));
            }
        }
    }

    const QString session = text(status, QStringLiteral("object_session"));
    if (!session.isEmpty() && parts.size() >= 2)
        addTaskEntry(parts.at(1), QStringLiteral("Downloading failed for component %1").arg(name),
                     QObject::tr("Download failed"), session, eTaskWarning);
}

void CGlobal::addTaskEntry(const QString &resource, const QString &status, const QString &state,
                           const QString &sessionId, int criticality)
{
    // The unique_ptr owns the new record and frees it on return, once the row has been saved.
    std::unique_ptr<CHIntent> task(CHIntent::createObject(QStringLiteral("CTasks"), false));
    if (!task)
        return;
    const CLocalizer &localizer = CLocalizer::getInstance();
    task->setString(QStringLiteral("task_resource"), resource);
    task->setString(QStringLiteral("task_status"), localizer.localize(g_osLanguage, status));
    task->setString(QStringLiteral("task_state"), localizer.localize(g_osLanguage, state));
    // The C locale keeps month names in English whatever the system language. With "ap" the hours
    // run to 12, so 14:05:09.007 is written as "02:05:09:007 pm".
    task->setString(QStringLiteral("task_datetime"),
                    QLocale::c().toString(QDateTime::currentDateTime(),
                                          QStringLiteral("MMM-dd-yyyy hh:mm:ss:zzz ap")));
    task->setInt(QStringLiteral("task_criticality"), criticality);
    task->setString(QStringLiteral("session_id"), sessionId);
    task->save(-1, QString());
}

void CGlobal::reportCompletedBaselines()
{
    bool ok = false;
    const HIntentList rows =
        CHIntent::findBy(kBaselineTable, &ok, QStringLiteral("status"),
                         QStringLiteral("inventory_completed"));
    for (const HSharedPtr &row : rows) {
        // Prerequisite baselines are recognised by this marker anywhere in the id, in any case,
        // and are not reported.
        const QString baselineId = text(row, QStringLiteral("bundle_id"));
        if (baselineId.contains(QLatin1String("BP_PREREQ_"), Qt::CaseInsensitive))
            continue;
        reportBaselineStatus(text(row, QStringLiteral("location_id")), baselineId);
    }
}

QString CGlobal::databaseVersionFolderName()
{
    // The last character is replaced by "20" and dots become underscores: a version of "8.4.0"
    // turns into "8.4.20" and then "8_4_20". setDatabaseDir and initDatabase both use this name,
    // so they arrive at the same folder.
    QString version = g_zephfwrVersion;
    version.chop(1);
    version += QStringLiteral("20");
    return version.replace(QLatin1Char('.'), QLatin1Char('_'));
}

void CGlobal::setDatabaseDir()
{
    // Only sets the path and creates no folder, so databaseFileExists can be asked before
    // initDatabase has run.
    g_databaseDir = QDir(g_engineTmpDir.filePath(databaseVersionFolderName()));
}

bool CGlobal::databaseFileExists()
{
    return QFileInfo::exists(g_databaseDir.filePath(kDatabaseFileName));
}

void CGlobal::initDatabase()
{
    const QString folderName = databaseVersionFolderName();
    if (!g_engineTmpDir.mkpath(folderName)) {
        FWR_LOG(CGlobal::g_gLogFilepath, 2,
                QObject::tr("Failed to the create the database version folder for %1").arg(folderName));
        return;
    }
    g_databaseDir = QDir(g_engineTmpDir.filePath(folderName));
    // The pool must know the file before createTables needs a connection to it.
    CDBConnectionPool::getInstance()->setDatabase(g_databaseDir.filePath(kDatabaseFileName));
    if (gp_logger)
        gp_logger->addLogFile(g_engineTmpDir.filePath(QStringLiteral("database.log")),
                              QStringLiteral("Database Log"));

    const QFile::Permissions ownerBits =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    QString failure;
    // One owner bit is enough to pass. A file that does not exist has no bits set and takes the
    // else branch, so it has to be there by this point.
    if (QFileInfo(databaseFilePath()).permissions() & ownerBits) {
        if (CHIntent::createTables())
            return;
        failure = QObject::tr("Failed to initialize Database.");
    } else {
        failure = QObject::tr("Database doesn't have the required permissions.");
    }

    // Only failures get here, as the successful path has returned above with the pool left open.
    FWR_LOG(CGlobal::g_gLogFilepath, 2, failure);
    FWR_LOG(CGlobal::g_gLogFilepath, 0,
            QStringLiteral("Please try the following steps to get around the problem.\n"
                           "1.Run cleancache and retry launching FWR.\n"
                           "2.Ensure the database file/debug directory has write permissions.\n"
                           "3.Re-extract the VFP ISO/FWR zip."));
    if (gp_rrLogger)
        gp_rrLogger->log(CRunRecord::RR_DATABASE_INITIALIZATION_FAILED, QStringList());
    releaseDatabaseFiles();
}
