// The maps of a baseline's manifest: storage devices (CStorageDeviceInfoTable
// rows) and the servers of each product from the device and system files,
// the Chinese texts of each component file from meta-cn.xml (read one product
// at a time), the revision histories from revision_history-ja.xml and their
// Chinese texts from revision_history-cn.xml.

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"

#include <QElapsedTimer>

#include <memory>

#include "common/hintent/hintent_txscope.h"
#include "engine/baseline/baselineobjectprocessorutil/readertext.h"
#include "engine/baseline/xmlrecordreader/xmlrecordreader.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"

namespace {

const QString kCn = QStringLiteral("cn");

// The one child record of a member; null when it is missing or a list.
HSharedPtr child(const HSharedPtr &record, const QString &member)
{
    // A null record gives null again, so calls can be nested without a check at each level, as in
    // child(child(device, "name"), "name_xlate").
    bool found = false;
    return record ? record->getHSharedPtr(member, &found) : HSharedPtr();
}

// The records of a repeated element: one occurrence reads as a list of one.
HIntentList recordsOf(const HSharedPtr &record, const QString &member)
{
    return CBaseLineObjectProcessorUtil::childRecords(record, member);
}

// The second field ("_"-separated, empty fields kept) of one piece of a
// device-id string; empty when the piece has none.
QString secondField(const QString &piece)
{
    // Keeping empty fields holds the positions steady: "A__B" gives an empty second field, not
    // "B". A piece without an underscore, such as "A", has one field and gives an empty string.
    const QStringList fields = piece.split(QLatin1Char('_'), Qt::KeepEmptyParts);
    return fields.size() > 1 ? fields.at(1) : QString();
}

// The "cn" text of a localized element of a record: element / listElement
// entries, value member of the first "cn" entry; "" without the element.
QString cnText(const HSharedPtr &record, const QString &element, const QString &listElement,
               const QString &valueMember)
{
    const HSharedPtr holder = child(record, element);
    if (!holder)
        return QString();
    return CBaseLineObjectProcessorUtil::getXlateValueForLang(recordsOf(holder, listElement),
                                                              valueMember, kCn);
}

// A revision's translated text: the "cn" entry's "<part>__value" followed by
// its "<part>" text.
QString revisionText(const HSharedPtr &revision, const QString &listElement,
                     const QString &partMember)
{
    // Both look-ups run over the same list, so an entry's leading text and its part text are
    // joined without a separator: "ab" and "cd" give "abcd".
    const HIntentList list = recordsOf(revision, listElement);
    return CBaseLineObjectProcessorUtil::getXlateValueForLang(
               list, partMember + QStringLiteral("__value"), kCn)
           + CBaseLineObjectProcessorUtil::getXlateValueForLang(list, partMember, kCn);
}

// The revision_history record of a product_version of a revision-history
// file, with its key (product, ":", version; both as read, neither empty);
// null when the entry has no id, an empty product or version, or no history.
HSharedPtr productVersionHistory(const HSharedPtr &productVersion, QString *key)
{
    // Both revision-history files get their keys here, so an entry for product "p1", version "2"
    // is found under "p1:2" in either map. The key can be filled in although null is returned,
    // when only the history is missing; callers must use it only with a non-null result.
    const HSharedPtr id = child(productVersion, QStringLiteral("id"));
    if (!id)
        return HSharedPtr();
    const QString product = readertext::of(id, QStringLiteral("product__attr"));
    const QString version = readertext::of(id, QStringLiteral("version__attr"));
    if (product.isEmpty() || version.isEmpty())
        return HSharedPtr();
    *key = product + QLatin1Char(':') + version;
    return child(productVersion, QStringLiteral("revision_history"));
}

} // namespace

// Picks the id out of a string of "&"-separated pieces. Text without "&" is returned whole. Three
// pieces use the last one: "A_1&B_2&C_3" gives "3". Other counts join the second fields of the
// first and last pieces: "A_1&B_2" gives "12" and "A_1&B_2&C_3&D_4" gives "14". The result is
// stored in the table as device_id, so a change here would no longer match the rows already
// stored.
QString CBaseLineObjectProcessorUtil::deviceIdFromString(const QString &deviceIdString)
{
    if (!deviceIdString.contains(QLatin1Char('&')))
        return deviceIdString;
    const QStringList pieces = deviceIdString.split(QLatin1Char('&'), Qt::KeepEmptyParts);
    if (pieces.size() == 3)
        return secondField(pieces.at(2));
    return secondField(pieces.first()) + secondField(pieces.last());
}

// Turns each usable device of the device file into a device_id and product_name row. It needs
// m_deviceFilePath from the manifest search. Problems with the file as a whole end the method
// before a transaction is begun, while a device without a name or an id string is passed over and
// the rest are still stored.
void CBaseLineObjectProcessorUtil::populateDeviceIdProductNameMap()
{
    const QString &path = m_deviceFilePath;
    if (path.isEmpty()) {
        FWR_LOG8(m_logFile, 0, QStringLiteral("The device xml file does not exists."));
        return;
    }
    FWR_LOG8(m_logFile, 0, QStringLiteral("Reading the device file %1").arg(path));
    const HSharedPtr root = CHIntent::fromXmlFile(path);
    if (!root) {
        FWR_LOG8(m_logFile, 2, QStringLiteral("Error in reading the device file"));
        return;
    }
    FWR_LOG8(m_logFile, 0, QStringLiteral("Completed reading the device file %1").arg(path));

    const HSharedPtr devices = child(root, QStringLiteral("devices"));
    if (!devices) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("%1 file not processed by HIntent for devices tag").arg(path));
        return;
    }
    // A file with a single device holds it as one record, not a list.
    const HIntentList deviceList = recordsOf(devices, QStringLiteral("device"));
    if (deviceList.isEmpty()) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("%1 file not processed by HIntent for device tag").arg(path));
        return;
    }

    const QString className = QStringLiteral("CStorageDeviceInfoTable");
    // The order must match the value list given to exists below: first the device id, then the
    // product name.
    const QStringList keyMembers{QStringLiteral("device_id"), QStringLiteral("product_name")};
    // The file's rows are stored in one transaction: one commit for the map,
    // not one per device. The look-ups inside it see the rows stored before
    // them, and no other process can store a pair between a look-up and its
    // insert. Without a transaction nothing is stored (a later run stores
    // the rows).
    CHIntentTxScope transaction;
    // Begun only after the file has been read and its device list checked, so the transaction is
    // not held open during the parsing or for a file with nothing to store.
    if (!transaction.isOpen()) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("No transaction could be begun for the device file %1; its rows "
                                "are not stored")
                     .arg(path));
        return;
    }
    for (const HSharedPtr &device : deviceList) {
        // child() gives null for a list, so a device whose name has several name_xlate entries is
        // skipped just like one without a name.
        const HSharedPtr nameXlate =
            child(child(device, QStringLiteral("name")), QStringLiteral("name_xlate"));
        if (!nameXlate)
            continue;
        const QString productName = readertext::of(nameXlate, QStringLiteral("name_xlate__value"));
        if (productName.isEmpty()) {
            FWR_LOG8(m_logFile, 0, QStringLiteral("%1 file has an empty Product name").arg(path));
            continue;
        }
        const QString idString = readertext::of(device, QStringLiteral("deviceidstring"));
        if (idString.isEmpty()) {
            FWR_LOG8(m_logFile, 0,
                     QStringLiteral("%1 product has empty device list").arg(productName));
            continue;
        }
        // Different id strings can reduce to the same id, so the duplicate check has to use the
        // reduced form, the one that is stored.
        const QString deviceId = deviceIdFromString(idString);
        // The table has no key: a pair stored by an earlier run (or earlier
        // in this file) is not added again.
        bool ok = false;
        if (CHIntent::exists(className, &ok, keyMembers, QStringList{deviceId, productName}))
            continue;
        // The pointer owns the new object and frees it at the end of each pass, whether or not the
        // save worked.
        std::unique_ptr<CHIntent> row(CHIntent::createObject(className, false));
        if (!row)
            continue;
        row->setString(QStringLiteral("device_id"), deviceId);
        row->setString(QStringLiteral("product_name"), productName);
        // A result of 0 is taken as failure. It is logged and the loop goes on, so one bad row
        // does not keep the remaining devices from being tried.
        if (row->save(-1, QString()) == 0)
            FWR_LOG8(m_logFile, 1,
                     QStringLiteral("save on CStorageDeviceTable was not successful"));
    }
    if (!transaction.commit())
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("The rows of the device file %1 could not be committed").arg(path));
    FWR_LOG8(m_logFile, 0, QStringLiteral("Done populating the DeviceID-ProductName map"));
}

// Shared exit for the failures of populateProductSystemMap. Both flags are set together: one notes
// that an error occurred, the other turns the filter off, so a problem with the system file leaves
// the rest of the baseline processing to go on without it.
void CBaseLineObjectProcessorUtil::disableServerTypeFilter(const QString &reason)
{
    FWR_LOG8(m_logFile, 1, reason);
    m_filterInternalError = true;
    m_disableHardwareFilter = true;
}

// Inverts the system file: it lists products by server, while the map lists servers by product. If
// S1 has P1 and P2, and S2 has P1, the result is P1 with S1 and S2, and P2 with S1. Unlike the
// device map, where a missing file is merely logged, any failure to build this one disables the
// server type filter.
void CBaseLineObjectProcessorUtil::populateProductSystemMap()
{
    // Used in the messages alone, to tell apart baselines with the same id in different locations.
    const QString baselineKey = m_params.locationId + QLatin1Char('/') + m_params.baselineId;
    const QString &path = m_systemFilePath;
    if (path.isEmpty()) {
        disableServerTypeFilter(
            QStringLiteral("The system xml file does not exist. Custom baseline based on Server "
                           "type will be disabled for the baseline %1.")
                .arg(baselineKey));
        return;
    }
    FWR_LOG8(m_logFile, 0, QStringLiteral("Reading the system file %1").arg(path));
    const HSharedPtr root = CHIntent::fromXmlFile(path);
    if (!root) {
        disableServerTypeFilter(
            QStringLiteral("Error in reading the system.xml file. Custom baseline based on "
                           "Server type will be disabled for the baseline %1.")
                .arg(baselineKey));
        return;
    }
    FWR_LOG8(m_logFile, 0, QStringLiteral("Completed reading the system file %1").arg(path));

    const HSharedPtr systems = child(root, QStringLiteral("systems"));
    if (!systems) {
        disableServerTypeFilter(
            QStringLiteral("system.xml file not processed by HIntent for systems tag. Custom "
                           "baseline based on Server type will be disabled for the baseline %1.")
                .arg(baselineKey));
        return;
    }
    // A file with a single system holds it as one record, not a list.
    const HIntentList systemList = recordsOf(systems, QStringLiteral("system"));
    if (systemList.isEmpty()) {
        disableServerTypeFilter(
            QStringLiteral("system.xml file not processed by HIntent for system tag. Custom "
                           "baseline based on Server type will be disabled for the baseline %1.")
                .arg(baselineKey));
        return;
    }

    for (const HSharedPtr &system : systemList) {
        const HSharedPtr nameXlate =
            child(child(system, QStringLiteral("name")), QStringLiteral("name_xlate"));
        if (!nameXlate)
            continue;
        // Trimmed before the checks, so a name of blanks counts as empty and two spellings that
        // differ in outer blanks do not become two servers.
        const QString serverName =
            readertext::of(nameXlate, QStringLiteral("name_xlate__value")).trimmed();
        if (serverName.isEmpty()) {
            FWR_LOG8(m_logFile, 0, QStringLiteral("%1 file has an empty server name").arg(path));
            continue;
        }
        // A server without products adds nothing to the map, so it is skipped with a message
        // rather than treated as an error of the file.
        const HIntentList products = recordsOf(system, QStringLiteral("product_version"));
        if (products.isEmpty()) {
            FWR_LOG8(m_logFile, 0,
                     QStringLiteral("%1 server has empty product list").arg(serverName));
            continue;
        }
        for (const HSharedPtr &productVersion : products) {
            const HSharedPtr id = child(productVersion, QStringLiteral("id"));
            if (!id)
                continue;
            const QString productId = readertext::of(id, QStringLiteral("product__attr"));
            if (productId.isEmpty()) {
                FWR_LOG8(m_logFile, 0,
                         QStringLiteral("%1 server has a empty product ID").arg(serverName));
                continue;
            }
            // The subscript creates an empty list for a product seen for the first time. The
            // reference is used up before the next subscript, which may move the hash's contents.
            // The contains check is needed because a server can list several versions of one
            // product, and the version is not part of the key.
            QStringList &servers = m_productSystemHash[productId];
            if (!servers.contains(serverName))
                servers.append(serverName);
        }
    }

    // Entries may all have been skipped above although the file was well formed. An empty map
    // cannot match a product to a server, so this ends like an unreadable file, with the filter
    // disabled.
    if (m_productSystemHash.isEmpty()) {
        FWR_LOG8(m_logFile, 1,
                 QStringLiteral("Product-System map is empty after reading system xml file."));
        disableServerTypeFilter(QStringLiteral("Custom baseline based on Server type will be "
                                               "disabled for the baseline %1.")
                                    .arg(baselineKey));
        return;
    }
    FWR_LOG8(m_logFile, 0,
             QStringLiteral("Done populating the Product-System map by reading information from "
                            "system and mapping xml files."));
}

// There is no early exit, so the last match wins: for entries "cn" = "a" and "CN" = "b", asking
// for "cn" gives "b". Without a match the result is an empty string.
QString CBaseLineObjectProcessorUtil::getValueForLang(const HIntentList &list, const QString &lang)
{
    QString result;
    for (const HSharedPtr &entry : list) {
        const QString entryLang = readertext::of(entry, QStringLiteral("Lang"));
        if (entryLang.compare(lang, Qt::CaseInsensitive) == 0)
            result = readertext::of(entry, QStringLiteral("Value"));
    }
    return result;
}

// Null for a null reader or one at its end. Callers should end their loop on isAtEnd, not on a
// null record, as populateCompTranslationMap does.
HSharedPtr CBaseLineObjectProcessorUtil::readNextRecordIntent(CXmlRecordReader *reader)
{
    if (!reader || reader->isAtEnd())
        return HSharedPtr();
    return reader->parseRecord(reader->readNextRecord());
}

// Maps each component file name to the Chinese texts of its product. Products are read and dropped
// one by one, so what stays in memory is the extracted texts and the component_config records, not
// the whole document.
void CBaseLineObjectProcessorUtil::populateCompTranslationMap()
{
    CXmlRecordReader reader(m_metaCnFilePath);
    reader.m_logFile = m_logFile;
    if (!reader.isOpened()) {
        FWR_LOG8(m_logFile, 2, QStringLiteral("Could not read the xml [%1]").arg(m_metaCnFilePath));
        return;
    }
    QElapsedTimer timer;
    timer.start();
    // Both tags have to be in place before the loop asks for the first record, since they tell the
    // reader what to look for.
    reader.m_recordTag = QStringLiteral("product");
    reader.m_rootTag = QStringLiteral("meta ");
    // Cleared only after the file could be opened; a failed open leaves an earlier map as it was.
    m_compTranslationHash.clear();

    // The reader is at its end once the file is through or the root's end
    // tag was read; either way it has no more records.
    while (!reader.isAtEnd()) {
        // A null product needs no check of its own: child() passes null on, files ends up null and
        // the loop goes back to its isAtEnd test.
        const HSharedPtr product = readNextRecordIntent(&reader);
        const HSharedPtr productVersion = child(product, QStringLiteral("product_version"));
        const HSharedPtr files = child(productVersion, QStringLiteral("files"));
        if (!files)
            continue;

        // Built once per product and stored under every file name of it, so a product with two
        // files gives two entries with the same texts. A missing text stays empty and does not
        // drop the entry.
        SCompTranslationInfo info;
        info.name = cnText(productVersion, QStringLiteral("name"), QStringLiteral("name_xlate"),
                           QStringLiteral("name_xlate__value"));
        info.installationNotes = cnText(productVersion, QStringLiteral("installation_notes"),
                                        QStringLiteral("installation_notes_xlate"),
                                        QStringLiteral("installation_notes_xlate_part"));
        info.altName = cnText(productVersion, QStringLiteral("alt_name"),
                              QStringLiteral("alt_name_xlate"),
                              QStringLiteral("alt_name_xlate__value"));
        info.description = cnText(productVersion, QStringLiteral("description"),
                                  QStringLiteral("description_xlate"),
                                  QStringLiteral("description_xlate__value"));

        for (const HSharedPtr &file : recordsOf(files, QStringLiteral("file"))) {
            // The file name is taken from the name member when that has text, otherwise from the
            // element's own text.
            QString key = readertext::of(file, QStringLiteral("name"));
            if (key.isEmpty())
                key = readertext::of(file, QStringLiteral("file__value"));
            // This is the product's record, not the file's: all files of a product get the same
            // one, or null when it is missing or a list.
            info.componentConfig = child(productVersion, QStringLiteral("component_config"));
            m_compTranslationHash.insert(key, info);
        }
    }
    FWR_LOG8(m_logFile, 0,
             QStringLiteral("Populating the compTranslation Map is completed. Time taken = [%1] "
                            "msecs. Entries in the map = [%2]")
                 .arg(timer.elapsed())
                 .arg(m_compTranslationHash.size()));
}

// Fills two maps that share their keys: the revision records from the Japanese file and the
// Chinese texts through populateCompRevTranslationMap. The Japanese file decides: if its path is
// empty or it cannot be read, the method returns before the Chinese file is touched. In the other
// direction, a problem with the Chinese file does not stop the revisions from being mapped.
void CBaseLineObjectProcessorUtil::populateRevisionHistoryMap()
{
    const QString &jaPath = m_revisionHistoryFilePath;
    const QString &cnPath = m_revisionHistoryCnFilePath;
    if (jaPath.isEmpty()) {
        FWR_LOG8(m_logFile, 0, QStringLiteral("The revision_history file does not exists."));
        return;
    }
    FWR_LOG8(m_logFile, 0, QStringLiteral("Reading the revision_history file %1").arg(jaPath));
    const HSharedPtr jaDocument = CHIntent::fromXmlFile(jaPath);
    if (!jaDocument) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("Error in reading the revision_history file %1").arg(jaPath));
        return;
    }
    FWR_LOG8(m_logFile, 0,
             QStringLiteral("Completed reading the revision_history file %1").arg(jaPath));

    if (!cnPath.isEmpty()) {
        FWR_LOG8(m_logFile, 0, QStringLiteral("Reading the revision_history file %1").arg(cnPath));
        const HSharedPtr cnDocument = CHIntent::fromXmlFile(cnPath);
        if (!cnDocument) {
            // Only the Chinese texts are lost; the revisions are still mapped.
            FWR_LOG8(m_logFile, 2,
                     QStringLiteral("Error in reading the revision_history file %1").arg(cnPath));
        } else {
            FWR_LOG8(m_logFile, 0,
                     QStringLiteral("Completed reading the revision_history file %1").arg(cnPath));
            const HSharedPtr cnHistory = child(cnDocument, QStringLiteral("revision_history"));
            if (!cnHistory) {
                FWR_LOG8(m_logFile, 2,
                         QStringLiteral("%1 file not processed by HIntent for revision_history tag")
                             .arg(cnPath));
            }
            // Also reached with a null record, which the callee logs and ignores, so the earlier
            // translation map is kept in that case.
            populateCompRevTranslationMap(cnHistory);
        }
    }

    const HSharedPtr history = child(jaDocument, QStringLiteral("revision_history"));
    if (!history) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("%1 file not processed by HIntent for revision_history tag")
                     .arg(jaPath));
    }
    // A missing history becomes an empty list. The method then logs both messages, passes over the
    // loop and runs to its end, adding nothing to the map.
    const HIntentList productVersions =
        history ? recordsOf(history, QStringLiteral("product_version")) : HIntentList();
    if (productVersions.isEmpty()) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("%1 file not processed by HIntent for product_version tag")
                     .arg(jaPath));
    }

    FWR_LOG8(m_logFile, 0, QStringLiteral("Started populating the revision_history map"));
    for (const HSharedPtr &productVersion : productVersions) {
        QString key;
        // Stores the revision_history record itself and leaves its revisions unparsed, whereas the
        // Chinese side is reduced to plain texts. Entries that give null are skipped, and with
        // them a key that may be incomplete.
        if (const HSharedPtr revisions = productVersionHistory(productVersion, &key))
            m_revisionHistoryHash.insert(key, revisions);
    }
    FWR_LOG8(m_logFile, 0, QStringLiteral("Done populating the revision_history map"));
}

// Builds, for each product and version, the list of its revisions with their Chinese texts, under
// the same "product:version" key that populateRevisionHistoryMap uses for the records.
void CBaseLineObjectProcessorUtil::populateCompRevTranslationMap(const HSharedPtr &revisionHistory)
{
    if (!revisionHistory) {
        FWR_LOG8(m_logFile, 2, QStringLiteral("The revision pointer is invalid."));
        return;
    }
    // The order of the checks matters: a null record returns above and keeps the old map, while a
    // record without product_version entries leaves the map empty.
    m_compRevTranslationHash.clear();
    const HIntentList productVersions =
        recordsOf(revisionHistory, QStringLiteral("product_version"));
    if (productVersions.isEmpty()) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("%1 file not processed by HIntent for product_version tag")
                     .arg(m_revisionHistoryCnFilePath));
        return;
    }
    QElapsedTimer timer;
    timer.start();
    FWR_LOG8(m_logFile, 0,
             QStringLiteral("populateCompRevTranslationMap::Product_VERSION tags count = [%1]")
                 .arg(productVersions.size()));

    for (const HSharedPtr &productVersion : productVersions) {
        QString key;
        const HSharedPtr history = productVersionHistory(productVersion, &key);
        if (!history)
            continue;
        // Keeps the order of the file. A history without revisions is still entered, with an empty
        // list, so its key is present in the map.
        QList<SCompRevTranslationInfo> revisions;
        for (const HSharedPtr &revision : recordsOf(history, QStringLiteral("revision"))) {
            SCompRevTranslationInfo info;
            // A revision without a version record keeps the default version text and is still
            // appended, so its texts are not lost.
            if (const HSharedPtr revisionVersion = child(revision, QStringLiteral("version")))
                info.version = readertext::of(revisionVersion, QStringLiteral("value__attr"));
            // The enhancements and fixes come straight from the revision record, without the
            // holder element that cnText expects around its list, hence the use of revisionText.
            info.enhancements =
                revisionText(revision, QStringLiteral("revision_enhancements_xlate"),
                             QStringLiteral("revision_enhancements_xlate_part"));
            info.fixes = revisionText(revision, QStringLiteral("revision_fixes_xlate"),
                                      QStringLiteral("revision_fixes_xlate_part"));
            revisions.append(info);
        }
        m_compRevTranslationHash.insert(key, revisions);
    }
    // The count can be lower than the number of tags logged at the start, since entries without an
    // id, product, version or history were skipped.
    FWR_LOG8(m_logFile, 0,
             QStringLiteral("Populating the compRevTranslation Map is completed. Time taken = [%1] "
                            "msecs. Entries in the map = [%2]")
                 .arg(timer.elapsed())
                 .arg(m_compRevTranslationHash.size()));
}
