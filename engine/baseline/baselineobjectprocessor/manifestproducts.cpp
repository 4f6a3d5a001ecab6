// The manifest's product description: which manifest product describes each
// component file of the baseline, and the versions the products give.
#include "engine/baseline/baselineobjectprocessor/baselineobjectprocessor.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include "common/hintent/hintent_txscope.h"
#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/xmlrecordreader/xmlrecordreader.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"

// Turns the manifest into lookups that later steps of the run can use by file name.
// processComponentsFromManifest() reads the manifest one product at a time and has
// getComponentListFromProductXml() pick out the files that the baseline lists. It then keeps the
// product's text under each of those names, while the picking itself records versions in the
// shared utility object. execute() has to locate the manifest files first, because the paths are
// taken from that object. storeCommandStatus() marks the start and the end of the reading in the
// baseline's status row.
void CBaseLineObjectProcessor::storeCommandStatus(const QString &commandStatus)
{
    // The row is read and stored under one write lock: it is stored whole,
    // and a copy read before (at the start of the manifest, say) would carry
    // back what other workers of the baseline stored meanwhile, their count
    // of components among it.
    CHIntentTxScope transaction;
    bool ok = false;
    const HSharedPtr status = CHIntent::findOne(QStringLiteral("CStatus"), &ok,
                                                QStringLiteral("object_id"), objectId());
    // Without a status row nothing is written and no row is created; the transaction is still
    // committed, which ends it.
    if (status) {
        status->setString(QStringLiteral("command_status"), commandStatus);
        status->update(true);
    }
    transaction.commit();
}

// Runs in three stages: product records into m_componentMetaHash, then the missing-file report of
// service-only mode, then the lookup maps for baselines that are not prerequisites. Abort is
// polled between products and between files, so a long manifest can be left early with the entries
// gathered so far.
void CBaseLineObjectProcessor::processComponentsFromManifest()
{
    const bool prerequisite = isPrerequisiteBaseline();
    if (m_util->checkAbort())
        return;

    bool ok = false;
    storeCommandStatus(QStringLiteral("reading_manifest_xml"));

    const QString metaPath = m_util->m_metaFilePath;
    FWR_LOG8(m_logFile, 0, QStringLiteral("Started Reading %1 file ").arg(metaPath));
    QElapsedTimer timer;
    timer.start();
    {
        // The reader lives only in this block, so it is gone before the later files are read.
        CXmlRecordReader reader(metaPath);
        reader.m_logFile = m_logFile;
        if (!reader.isOpened()) {
            FWR_LOG8(m_logFile, 2, QStringLiteral("Could not read the xml [%1]").arg(metaPath));
            return;
        }
        reader.m_recordTag = QStringLiteral("product");
        reader.m_rootTag = QStringLiteral("meta ");
        while (!reader.isAtEnd()) {
            const QString text = reader.readNextRecord();
            // An empty record does not end the loop; only isAtEnd() does.
            if (text.isEmpty()) {
                FWR_LOG8(m_logFile, 3, QStringLiteral("XML is empty"));
                continue;
            }
            // The product element itself, also under a namespaced root.
            const HSharedPtr product = reader.parseRecord(text);
            if (!product)
                continue;
            if (m_util->checkAbort())
                break;
            const HSharedPtr productVersion =
                product->getHSharedPtr(QStringLiteral("product_version"), &ok);
            if (!productVersion)
                continue;
            // More than a query: the call also fills m_componentVersionHash and hands each listed
            // file to onManifestComponentFile().
            const QStringList names = getComponentListFromProductXml(productVersion);
            if (names.isEmpty())
                FWR_LOG8(m_logFile, 3, QStringLiteral("Component list empty"));
            // The text is kept, not the tree: the files of a product share it.
            SManifestRecord record;
            record.text = text.toUtf8();
            record.text.squeeze();   // the conversion leaves room for three bytes a character
            // childPath holds the element names that lead from the parsed text down to the version
            // element. A record with a wrapping tag gets two steps, that tag and then
            // product_version; a plain one gets product_version alone.
            const QString wrappedTag = reader.wrappedRecordTag(text);
            if (!wrappedTag.isEmpty())
                record.childPath.append(wrappedTag);
            record.childPath.append(QStringLiteral("product_version"));
            for (const QString &name : names) {
                if (m_util->checkAbort())
                    break;
                if (inComponentList(name))
                    m_util->m_componentMetaHash.insert(name, record);
            }
        }
    }
    // Service-only mode (never set in this worker) records the files that no
    // product lists.
    if (CGlobal::g_isServiceOnlyMode) {
        QStringList missing = m_util->params().componentList;
        // What stays in the list has no manifest record: with a, b and c listed and records for a
        // and c, b remains and the count is 1.
        for (auto it = m_util->m_componentMetaHash.cbegin(); it != m_util->m_componentMetaHash.cend();
             ++it)
            missing.removeOne(it.key());
        // Loaded first, so that baselineData() on the next line has a record to return; if there
        // is none, the report is skipped.
        m_util->loadBaselineData();
        const HSharedPtr baseline = m_util->baselineData();
        if (baseline) {
            baseline->setInt(QStringLiteral("total_no_of_missing_component"), missing.size());
            baseline->setStringList(QStringLiteral("missing_component_list"), missing);
            baseline->update(true);
        }
    }
    FWR_LOG8(m_logFile, 0,
             QCoreApplication::translate("QObject", "Done Reading %1 file. Time taken = [%2] msecs ")
                 .arg(metaPath, QString::number(timer.elapsed())));

    if (!prerequisite) {
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("Started Reading %1 file ").arg(m_util->m_metaCnFilePath));
        // Restarted so that the second timing covers the translation file alone.
        timer.restart();
        m_util->populateCompTranslationMap();
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("Done Reading %1 file. Time taken = [%2] msecs ")
                     .arg(m_util->m_metaCnFilePath, QString::number(timer.elapsed())));
        // An abort skips these two maps only; the device map after them is requested either way.
        if (!m_util->checkAbort()) {
            m_util->populateRevisionHistoryMap();
            m_util->populateProductSystemMap();
        }
        m_util->populateDeviceIdProductNameMap();
    }
    // An aborted reading must not be marked as done, so the status keeps its earlier value.
    if (!m_util->checkAbort())
        storeCommandStatus(QStringLiteral("manifest_processing_done"));
    FWR_LOG8(m_logFile, 0, QStringLiteral("processComponentsFromManifest completed"));
}

// Returns the full names, extension included, of the product's files that are valid component
// files and in the baseline's list. A missing product or a product without a files element gives
// an empty list.
QStringList CBaseLineObjectProcessor::getComponentListFromProductXml(const HSharedPtr &productVersion)
{
    QStringList result;
    if (!productVersion) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("Failed to get component list from product XML. Reason: Product XML "
                                "if empty. "));
        return result;
    }
    bool ok = false;
    const HSharedPtr files = productVersion->getHSharedPtr(QStringLiteral("files"), &ok);
    if (!files)
        return result;
    // Read without changing the record: manifest records are shared.
    HIntentList fileRecords =
        CBaseLineObjectProcessorUtil::childRecords(files, QStringLiteral("file"));
    // A file element with neither attributes nor children is read as a text
    // member; it names a file all the same.
    if (fileRecords.isEmpty()) {
        // Several text members come back as a list; when that lookup fails, the member is read as
        // a single string instead.
        QStringList names = files->getStringList(QStringLiteral("file"), &ok);
        if (!ok)
            names = QStringList{files->getString(QStringLiteral("file"), &ok)};
        for (const QString &text : names) {
            // Each text is wrapped in a record of its own, so the loop below treats both forms
            // alike and the shared manifest record stays untouched.
            HSharedPtr record(new CHIntent(QStringLiteral("file")));
            record->setString(QStringLiteral("file__value"), text);
            fileRecords.append(record);
        }
    }
    for (const HSharedPtr &file : fileRecords) {
        if (!file)
            continue;
        QString name = file->getString(QStringLiteral("name"), &ok);
        // Kept apart from ok, which the following lookups overwrite before the version is used.
        bool hasVersion = false;
        QString version = file->getString(QStringLiteral("version__attr"), &hasVersion);
        const QString release = file->getString(QStringLiteral("release__attr"), &ok);
        // The name element wins; the text of the file element is only the fallback, and a file
        // with neither is skipped.
        if (name.isEmpty())
            name = file->getString(QStringLiteral("file__value"), &ok);
        if (name.isEmpty())
            continue;
        const QString baseName = CGlobal::removeExtension(name);
        if (!CBaseLineObjectProcessorUtil::isValidComponentFile(name))
            continue;
        // Done before the list check below, so versions are also recorded for valid files that the
        // baseline does not list.
        if (hasVersion) {
            FWR_LOG8(m_logFile, 3,
                     QStringLiteral("local processing  %1  with version [%2]").arg(baseName, version));
            // The first version found for a base name stays. Files that differ only in their
            // extension share that entry.
            if (!m_util->m_componentVersionHash.contains(baseName)) {
                // Version 1.2 with release 3 becomes 1.2-3 for tool.rpm, while firmware-tool.rpm
                // keeps 1.2, as does a package without a release. The suffix and the word are
                // matched in any letter case.
                if ((name.endsWith(QLatin1String("RPM"), Qt::CaseInsensitive)
                     || name.endsWith(QLatin1String("DEB"), Qt::CaseInsensitive))
                    && !name.contains(QLatin1String("firmware"), Qt::CaseInsensitive)
                    && !release.isEmpty()) {
                    version = version + QLatin1Char('-') + release;
                    FWR_LOG8(m_logFile, 0,
                             QStringLiteral("FWR appends the release to the version for the driver "
                                            "or software rpm/deb components. Component=%1 "
                                            "version=%2 release=%3")
                                 .arg(name, version, release));
                }
                m_util->m_componentVersionHash.insert(baseName, version);
            }
        }
        // Checked with the full name, unlike the version entry above, which is keyed by the base
        // name.
        if (inComponentList(name)) {
            onManifestComponentFile(name, file);
            result.append(name);
        }
    }
    return result;
}
