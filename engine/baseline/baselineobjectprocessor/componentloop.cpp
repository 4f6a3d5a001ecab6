// The component loop: every file of the baseline's component list becomes a
// saved CComponent row, with the run's CStatus row kept up to date.
#include "engine/baseline/baselineobjectprocessor/baselineobjectprocessor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>

#include <memory>

#include "common/hintent/hintent_txscope.h"
#include "engine/baseline/runoutcome/databasefailure.h"
#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "engine/localizer/localizer.h"

namespace {

const char kProductsMissing[] = "<products> element is missing for this component";
// The longest the run's progress waits for the next component's commit, in
// milliseconds, while components write nothing.
const qint64 kProgressInterval = 1000;

QString translated(const char *text)
{
    return QCoreApplication::translate("QObject", text);
}

// The run's CStatus row; a new one of the registered class (key members
// empty but object_id) when the run has none yet.
HSharedPtr statusRow(const QString &objectId)
{
    bool ok = false;
    HSharedPtr row = CHIntent::findOne(QStringLiteral("CStatus"), &ok,
                                       QStringLiteral("object_id"), objectId);
    if (!row) {
        row = HSharedPtr(CHIntent::createObject(QStringLiteral("CStatus"), false));
        if (row)
            row->setString(QStringLiteral("object_id"), objectId);
    }
    return row;
}

QString localized(const HSharedPtr &row, const QString &text)
{
    bool ok = false;
    return CLocalizer::getInstance().localize(row->getString(QStringLiteral("object_session"), &ok),
                                              text);
}

} // namespace

bool CBaseLineObjectProcessor::canProcessComponents()
{
    const SBaseLineParams &params = m_util->params();
    if (!QFileInfo(params.bundleLocation).isDir()) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("Bundle location %1 of baseline %2 does not exist; no component is "
                                "processed.")
                     .arg(params.bundleLocation, objectId()));
        return false;
    }
    if (params.workingLocation.isEmpty() || !QDir().mkpath(params.workingLocation)) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("Working location %1 of baseline %2 cannot be created; no component "
                                "is processed.")
                     .arg(params.workingLocation, objectId()));
        return false;
    }
    // A folder that exists may still refuse files (a read-only mount,
    // another owner, the immutable attribute): every package's extraction
    // folder, the workers' run folders and the dumps would fail one by one.
    const QString problem = CGlobal::directoryWriteProblem(params.workingLocation);
    if (!problem.isEmpty()) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("Working location %1 of baseline %2 cannot be written (%3); no "
                                "component is processed.")
                     .arg(params.workingLocation, objectId(), problem));
        return false;
    }
    return true;
}

bool CBaseLineObjectProcessor::ProcessComponents()
{
    if (m_util->checkAbort())
        return true;
    m_processedFiles.clear();

    const SBaseLineParams &params = m_util->params();
    if (!canProcessComponents())
        return false;

    // A file listed twice (the operating-system filter can list one twice)
    // is processed and counted once.
    QStringList files;
    QSet<QString> seen;
    for (const QString &file : params.componentList) {
        if (!seen.contains(file)) {
            seen.insert(file);
            files.append(file);
        }
    }
    const int count = files.size();

    // The row is found, or added, in one write transaction: another worker
    // of the baseline may add it at the same time.
    CHIntentTxScope statusTransaction;
    const HSharedPtr row = statusTransaction.isOpen() ? statusRow(objectId()) : HSharedPtr();
    if (!row) {
        FWR_LOG8(m_logFile, 2, QStringLiteral("No status record for %1").arg(objectId()));
        return false;
    }
    row->setString(QStringLiteral("command_status"), QStringLiteral("inventory_in_progress"));
    row->setInt(QStringLiteral("total_no_of_component"), count);
    row->update(true);
    statusTransaction.commit();
    QElapsedTimer timer;
    timer.start();
    QElapsedTimer progressStored;
    progressStored.start();

    int processed = 1;
    for (int i = 0; i < count; ++i) {
        if (m_util->checkAbort())
            return true;
        const QString &file = files.at(i);
        if (!CBaseLineObjectProcessorUtil::isValidComponentFile(file)) {
            FWR_LOG8(m_logFile, 1,
                     QStringLiteral("Skipping component %1 as it is not a valid component.").arg(file));
            continue;
        }
        FWR_LOG8(m_logFile, 0, QStringLiteral("Processing component %1.").arg(file));
        // One commit per component: what its processing writes (its tree and
        // cross-reference row with the family rows of its devices, or the
        // refresh of a stored one) and the run's progress. The transaction
        // begins with the first write, so reading and unpacking hold no
        // lock. A component that writes nothing (listed already, or not
        // stored here) leaves its progress to the next commit, unless the
        // last store of the progress is older than kProgressInterval.
        // What the database refuses of a component (a read, a write or the
        // commit) leaves it unstored: the run goes on with the others and
        // fails at its end, so that a later run stores it.
        // The progress is stored on the row as read under the write lock:
        // the row is stored whole, and a copy read before would carry back
        // what another worker of the baseline stored meanwhile (its count of
        // components among it).
        CDatabaseFailureWatch database;
        CHIntentTxScope transaction(CHIntentTxScope::Start::AtFirstWrite);
        populateSingleComponent(file);
        bool committed = true;
        if (transaction.hasBegun() || progressStored.elapsed() >= kProgressInterval) {
            transaction.beginNow();
            row->update(false);
            if (i != count - 1)
                row->setString(QStringLiteral("status_description"),
                               localized(row, translated("Processing component %1.")
                                                  .arg(files.at(i + 1))));
            row->setInt(QStringLiteral("no_of_processed_component"),
                        processed - m_failedFiles.size());
            row->update(true);
            progressStored.restart();
            committed = transaction.commit();
        }
        // Told once per component: the save tells what it refused itself.
        if ((!committed || database.failed()) && !database.told() && !CGlobal::stopRequested()) {
            if (!committed)
                FWR_LOG8(m_logFile, 2,
                         QStringLiteral("What component %1 wrote could not be committed (%2); the "
                                        "inventory fails, and a later run stores it")
                             .arg(file, database.failed() ? database.reason()
                                                          : QStringLiteral("no reason given")));
            else
                FWR_LOG8(m_logFile, 2,
                         QStringLiteral("The database failed while component %1 was processed "
                                        "(%2); the component may not be stored whole, the "
                                        "inventory fails, and a later run stores it")
                             .arg(file, database.reason()));
            CDatabaseFailureWatch::tell(QStringLiteral("component %1").arg(file));
        }
        if (i != 0 && i % 100 == 0) {
            FWR_LOG8(m_logFile, 0,
                     QStringLiteral("PERF :: Time taken for 100 components = [%1] msecs.")
                         .arg(timer.elapsed()));
            timer.restart();
        }
        FWR_LOG8(m_logFile, 0, QStringLiteral("Processing %1 components completed.").arg(processed));
        ++processed;
    }

    {
        CDatabaseFailureWatch database;
        CHIntentTxScope progress;
        row->update(false);
        row->setString(QStringLiteral("status_description"),
                       localized(row, translated("Processing %1 components completed.")
                                          .arg(m_processedFiles.size())));
        row->setInt(QStringLiteral("no_of_processed_component"), m_processedFiles.size());
        row->update(true);
        const bool committed = progress.commit();
        if ((!committed || database.failed()) && !database.told() && !CGlobal::stopRequested()) {
            FWR_LOG8(m_logFile, 2,
                     QStringLiteral("The status row of the component pass could not be stored "
                                    "(%1); the inventory fails")
                         .arg(database.failed() ? database.reason()
                                                : QStringLiteral("no reason given")));
            CDatabaseFailureWatch::tell(QStringLiteral("the status row of the component pass"));
        }
    }
    FWR_LOG8(m_logFile, 0,
             QStringLiteral("PERF :: Time taken for last set of components = [%1] msecs.")
                 .arg(timer.elapsed()));
    timer.invalidate();

    m_util->updateBaselineSize();
    m_util->updateEnclosureFlag();

    if (m_manifestFound && !m_util->m_primaryXmlMode && !m_util->slesComponents().isEmpty()
        && !isAblBaseline()) {
        FWR_LOG8(m_logFile, 0, QStringLiteral("Processing SLES RPMs using strings command."));
        m_util->parseSlesComponentProvides();
    }
    if (!m_manifestFound || isAblBaseline() || m_util->isOverrideDbDefaultLocation()) {
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("Emitting inventory finished for baseline id = %1 ")
                     .arg(params.baselineId));
        emit inventoryfinished();
    }
    FWR_LOG8(m_logFile, 0,
             QStringLiteral("ProcessComponents() finished for baseline id = %1 ").arg(params.baselineId));
    return true;
}

void CBaseLineObjectProcessor::populateSingleComponent(const QString &fileName)
{
    const SBaseLineParams &params = m_util->params();
    const QString componentId = CGlobal::removeExtension(fileName);
    m_processedFiles.append(fileName);

    if (m_util->isComponentInXRef(fileName))
        return;
    const bool known = m_util->isComponentInDb(fileName);
    const bool rpm = fileName.endsWith(QLatin1String(".rpm"), Qt::CaseInsensitive);
    const bool deb = fileName.endsWith(QLatin1String(".deb"), Qt::CaseInsensitive);

    if ((known && m_util->isOverrideDbDefaultLocation())
        || (known && (!m_util->m_primaryXmlMode || (!rpm && !deb)))) {
        if (CGlobal::g_isServiceOnlyMode || CGlobal::g_tarselMode
            || params.locationType.compare(QLatin1String("remote_only"), Qt::CaseInsensitive) == 0) {
            FWR_LOG8(m_logFile, 3,
                     QStringLiteral("Skipping Signature verification in service only/tarsel mode"));
            m_util->updateXRefSigFileLocation(componentId, QStringLiteral("SIGFILE_NOTNEEDED"));
        } else {
            m_util->verifySignature(fileName, false, params.signatureCheckFlag);
        }
        QStringList servers;
        populateConfigInfoForComponent(fileName, servers);
        if (!m_util->m_disableHardwareFilter) {
            if (servers.contains(QLatin1String(kProductsMissing)))
                FWR_LOG8(m_logFile, 1,
                         QStringLiteral("<products> element is missing for the component %1 from "
                                        "baseline %2. This component will be not be considered "
                                        "for Server type filter operation.")
                             .arg(fileName, objectId()));
            else
                addServerTypeApplicability(fileName, servers);
        }
        return;
    }

    HSharedPtr description;
    if (m_util->m_componentMetaHash.contains(fileName)) {
        description = m_util->getComponentIntent(fileName);
        if (!description) {
            m_processedFiles.removeOne(fileName);
            m_failedFiles.append(fileName);
            return;
        }
    }

    if (rpm) {
        if (!fileName.contains(QLatin1String("firmware")) && !m_util->isManifestBaseline()) {
            const HSharedPtr tree = extractRpmComponentXml(fileName);
            if (tree) {
                bool productFound = false;
                const HSharedPtr productVersion = productVersionOf(tree, fileName, &productFound);
                if (productFound)
                    description = productVersion;
                if (productVersion)
                    getComponentListFromProductXml(productVersion);
            }
        }
        populateRpmComponentFromXml(description, fileName);
        return;
    }

    if (deb) {
        if (m_util->isManifestBaseline()) {
            FWR_LOG8(m_logFile, 0,
                     QStringLiteral("Returning from populateSingleComponent for component %1.")
                         .arg(fileName));
            return;
        }
        const HSharedPtr tree = extractDebComponentXml(fileName);
        if (!tree) {
            FWR_LOG8(m_logFile, 2,
                     QStringLiteral("Unable to find component.xml for the component %1.").arg(fileName));
        } else if (fileName.startsWith(QLatin1String("firmware"), Qt::CaseInsensitive)) {
            saveComponentFromMeta(tree, fileName);
        } else {
            const HSharedPtr productVersion = productVersionOf(tree, fileName);
            if (productVersion) {
                getComponentListFromProductXml(productVersion);
                saveComponentFromMeta(productVersion, fileName);
            }
        }
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("Returning from populateSingleComponent for component %1.").arg(fileName));
        return;
    }

    populateGenericComponentFromXml(description, fileName);
}

void CBaseLineObjectProcessor::populateRpmComponentFromXml(const HSharedPtr &description,
                                                           const QString &fileName)
{
    if (!description || CBaseLineObjectProcessorUtil::isSkippedRpmPackage(fileName)
        || m_util->m_primaryXmlMode)
        return;
    saveComponentFromMeta(description, fileName);
}

void CBaseLineObjectProcessor::populateGenericComponentFromXml(const HSharedPtr &description,
                                                               const QString &fileName)
{
    if (!description)
        return;
    saveComponentFromMeta(description, fileName);
}
