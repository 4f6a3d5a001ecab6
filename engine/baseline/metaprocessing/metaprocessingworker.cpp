// The run of a repository-metadata worker: the packages of the manifest's
// metadata map, the records of primary.xml, the packages that primary.xml
// did not describe, and the one report of the run.

#include "engine/baseline/metaprocessing/metaprocessingworker.h"

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/xmlrecordreader/xmlrecordreader.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "tables/component.h"

namespace {

QString textOf(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// The texts are held by reference, so the table must outlive the worker.
CMetaProcessingWorker::CMetaProcessingWorker(Kind kind, const STexts &texts,
                                             const SBaseLineParams &params,
                                             const QString &primaryPath, const QString &logFile,
                                             CBaseLineObjectProcessorUtil *util)
    : QObject(nullptr),
      m_kind(kind),
      m_texts(texts),
      m_params(params),
      m_primaryPath(primaryPath),
      mp_reader(new CXmlRecordReader(primaryPath)),
      m_logFile(logFile),
      mp_util(util)
{
    mp_reader->m_logFile = logFile;
    m_componentSet.reserve(params.componentList.size());
    for (const QString &name : params.componentList)
        m_componentSet.insert(name.toCaseFolded());
}

CMetaProcessingWorker::~CMetaProcessingWorker()
{
    delete mp_reader;
    mp_reader = nullptr;
}

// The set says what is still open and the order list says in which sequence. Described packages
// are removed from the set only, so the list is filtered here.
QStringList CMetaProcessingWorker::componentsStillToFind() const
{
    QStringList names;
    for (const QString &name : m_stillToFindOrder) {
        if (m_stillToFind.contains(name))
            names.append(name);
    }
    return names;
}

void CMetaProcessingWorker::removeFromStillToFind(const QString &fileName)
{
    // Names are unique in the list (map keys, then a merge without
    // duplicates), so the exact name is its first entry.
    m_stillToFind.remove(fileName);
}

// The RPM test needs no utility object. The DEB test does, and without one no package is skipped.
bool CMetaProcessingWorker::isSkippedPackage(const QString &fileName) const
{
    if (m_kind == Kind::Rpm)
        return CBaseLineObjectProcessorUtil::isSkippedRpmPackage(fileName);
    return mp_util && mp_util->isComponentToBeSkipped(fileName);
}

bool CMetaProcessingWorker::isRemoteOnlyOrSpecialMode() const
{
    // The utility's parameters take precedence over the worker's own copy when both exist.
    const QString type = mp_util ? mp_util->params().locationType : m_params.locationType;
    return CGlobal::g_isServiceOnlyMode || CGlobal::g_tarselMode
           || type.compare(QLatin1String("remote_only"), Qt::CaseInsensitive) == 0;
}

bool CMetaProcessingWorker::isAbortInProgress() const
{
    // The flag is tested first because it spares the row lookup. A missing row counts as no abort.
    if (mp_util && mp_util->m_abortRequested)
        return true;
    bool ok = false;
    const HSharedPtr row = CHIntent::findOne(
        QStringLiteral("CBaseLineData"), &ok,
        QStringList{QStringLiteral("bundle_id"), QStringLiteral("location_id")},
        QStringList{m_params.baselineId, m_params.locationId});
    return row
           && row->getString(QStringLiteral("status"), &ok)
                      .compare(QLatin1String("abort_in_progress"), Qt::CaseInsensitive)
                  == 0;
}

// The map's packages come first because they fill the list that the records then shorten and the
// missing pass finally works through. They are saved even when primary.xml is skipped afterwards.
void CMetaProcessingWorker::runInformation()
{
    if (m_processComponents)
        processComponents();

    if (isRemoteOnlyOrSpecialMode()) {
        FWR_LOG(m_logFile, 0, QStringLiteral("Skipping Primary XML in service only/tarsel mode"));
        reportSkipped();
        return;
    }

    if (!mp_reader->isOpened()) {
        // Reported, so that the run does not wait for rows that never come;
        // the worker then ends itself.
        FWR_LOG(m_logFile, 2, QStringLiteral("Could not read the primary xml [%1]").arg(m_primaryPath));
        reportFailed();
        // A directly connected receiver of the failure signal may already have called
        // cleanupMetaObject(), so the flag is tested after the report. It is set before the signal
        // to keep the end single.
        if (!m_finishedSent) {
            m_finishedSent = true;
            reportFinished();
        }
        return;
    }

    FWR_LOG(m_logFile, 0, textOf(m_texts.start).arg(m_primaryPath));
    // Cleared before reading because mergeSlesList() judges by what this run's records contained.
    m_supplementsSeen = false;
    mp_reader->m_recordTag = QStringLiteral("package");
    mp_reader->m_rootTag = QStringLiteral("metadata");
    readRecords();

    if (m_kind == Kind::Rpm)
        mergeSlesList();
    processMissingComponents();

    FWR_LOG(m_logFile, 0, textOf(m_texts.completed).arg(m_primaryPath));
    reportDone();
}

void CMetaProcessingWorker::readRecords()
{
    while (!mp_reader->isAtEnd()) {
        // Checked before every record, so an abort takes effect between records and never inside
        // one. It ends the reading only; runInformation() carries on with its later steps.
        if (isAbortInProgress()) {
            FWR_LOG(m_logFile, 0, textOf(m_texts.abort).arg(m_primaryPath));
            break;
        }
        const QString record = mp_reader->readNextRecord();
        if (record.isEmpty())
            continue;
        HSharedPtr package;
        QString fileName;
        if (readPackageRecord(record, package, fileName)) {
            populateRequiredDiskSpace(package, fileName);
            populateProvidesAndPrerequisites(package, fileName);
        }
    }
}

void CMetaProcessingWorker::mergeSlesList()
{
    // One record with supplements is enough to leave the SLES names out. Otherwise they follow the
    // open names without repeats: a.rpm, b.rpm merged with b.rpm, c.rpm gives a.rpm, b.rpm, c.rpm.
    if (m_slesList.isEmpty() || m_supplementsSeen)
        return;
    QStringList names = componentsStillToFind() + m_slesList;
    names.removeDuplicates();
    m_stillToFindOrder = names;
    m_stillToFind = QSet<QString>(names.cbegin(), names.cend());
}

void CMetaProcessingWorker::processComponents()
{
    FWR_LOG(m_logFile, 0, textOf(m_texts.entered));
    if (!mp_util) {
        FWR_LOG(m_logFile, 2, textOf(m_texts.noOwner));
        return;
    }

    // The map was filled before this thread started and is only read here.
    const QHash<QString, SManifestRecord> &metaMap = mp_util->m_componentMetaHash;
    QStringList names;
    for (auto it = metaMap.constBegin(); it != metaMap.constEnd(); ++it) {
        // The pattern may stand anywhere in the name and its case counts: "a.rpm.old" matches
        // ".rpm", "A.RPM" does not.
        if (it.key().contains(QLatin1String(m_texts.pattern), Qt::CaseSensitive))
            names.append(it.key());
    }

    QStringList kept;
    for (const QString &name : names) {
        if (isSkippedPackage(name))
            continue;
        // Kept before its metadata is looked at, so a package without a metadata tree is not saved
        // here but can still be read by the missing pass.
        kept.append(name);
        const HSharedPtr meta = metaMap.value(name).tree();
        if (meta)
            mp_util->saveComponentFromMeta(meta, name, false);
    }

    m_stillToFindOrder = kept;
    m_stillToFind = QSet<QString>(kept.cbegin(), kept.cend());
    FWR_LOG(m_logFile, 0, textOf(m_texts.count).arg(kept.size()));
}

void CMetaProcessingWorker::processMissingComponents()
{
    // Works on a copy of the open names. Without the process-components flag nothing is read, not
    // even merged SLES names.
    const QStringList names = componentsStillToFind();
    if (!m_processComponents || names.isEmpty())
        return;
    FWR_LOG(m_logFile, 0, textOf(m_texts.missing).arg(names.size()));
    for (const QString &name : names) {
        // The package tools read bundle/name: only a plain file name.
        if (!CBaseLineObjectProcessorUtil::isPlainFileName(name)) {
            FWR_LOG(m_logFile, 2,
                    QStringLiteral("Component name [%1] is not a plain file name; it is not read")
                        .arg(name));
            continue;
        }
        bool ok = false;
        // Components are stored under the file name without its extension. A package with no
        // stored component is passed over, as there is no row to complete.
        const HSharedPtr found =
            CHIntent::findOne(QStringLiteral("CComponent"), &ok, QStringLiteral("component_id"),
                              CGlobal::removeExtension(name));
        if (!found)
            continue;
        // The raw pointer is borrowed from found, which must stay in scope until the update below.
        CComponent *component = dynamic_cast<CComponent *>(found.data());
        if (!component) {
            FWR_LOG(m_logFile, 2, textOf(m_texts.castFailure));
            continue;
        }
        if (!mp_util)
            continue;
        // Taken before both readings, so a failure in either shows as a changed count: 3 before
        // and 4 after means the component is not updated.
        const int unwritten = CBaseLineObjectProcessorUtil::unwrittenPackageReads();
        if (m_kind == Kind::Rpm) {
            mp_util->parseRpmPrereqProvides(component, name, QStringLiteral("provides"));
            mp_util->parseRpmPrereqProvides(component, name, QStringLiteral("prerequisite"));
        } else {
            mp_util->parseDebPrereqProvides(component, name, QStringLiteral("provides"));
            mp_util->parseDebPrereqProvides(component, name, QStringLiteral("prerequisite"));
        }
        // A reading whose own file could not be written lacks rows: they
        // are not stored as the package's.
        if (CBaseLineObjectProcessorUtil::unwrittenPackageReads() != unwritten) {
            FWR_LOG(m_logFile, 2,
                    QStringLiteral("The capabilities of %1 are not stored: its package could not "
                                   "be read whole")
                        .arg(name));
            continue;
        }
        // Reached only when both the provides and the prerequisite reading left the count
        // unchanged.
        component->update(true);
    }
}

void CMetaProcessingWorker::cleanupMetaObject()
{
    FWR_LOG(m_logFile, 0, textOf(m_texts.cleanup));
    // The processor's clean-up request reaches both workers after either
    // one's report; a worker that already ended does not end again.
    if (m_finishedSent)
        return;
    // Shared with the failure path of runInformation(), so a clean-up request after a failed start
    // is logged but sends no second finished().
    m_finishedSent = true;
    reportFinished();
}
