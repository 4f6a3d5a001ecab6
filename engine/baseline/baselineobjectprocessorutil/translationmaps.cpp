// The manifest's translation maps: the Chinese texts of each component file
// (meta-cn.xml, read one product at a time), the revision histories
// (revision_history-ja.xml) and their Chinese texts (revision_history-cn.xml),
// and the two language pickers of localized texts.

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"

#include <QElapsedTimer>

#include "engine/baseline/xmlrecordreader/xmlrecordreader.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"

namespace {

// Both pickers compare language codes without regard to case, so an entry marked "CN" matches this
// as well.
const QString kCn = QStringLiteral("cn");

// A null record gives a null child. Calls can therefore be chained and only the last result
// tested, as populateCompTranslationMap does on its way from product to files.
HSharedPtr child(const HSharedPtr &record, const QString &member)
{
    bool found = false;
    return record ? record->getHSharedPtr(member, &found) : HSharedPtr();
}

// The records of a repeated element: one occurrence reads as a list of one.
HIntentList children(const HSharedPtr &record, const QString &member)
{
    // The record must not be null, since it is used without a check. The conversion has to come
    // before the fetch: a single occurrence is otherwise not stored as a list. It works on the
    // record itself, not on a copy made here.
    bool found = false;
    record->convertToList(member);
    return record->getHIntentList(member, &found);
}

// Unlike child(), this needs a non-null record. The found flag is dropped, so callers that care
// about a missing member test the returned string for emptiness.
QString text(const HSharedPtr &record, const QString &member)
{
    bool found = false;
    return record->getString(member, &found);
}

// The "cn" text of a localized element of a record: element / listElement
// entries, value member of the first "cn" entry; "" without the element.
QString cnText(const HSharedPtr &record, const QString &element, const QString &listElement,
               const QString &valueMember)
{
    // The holder is checked here because children() does not accept a null record.
    const HSharedPtr holder = child(record, element);
    if (!holder)
        return QString();
    return CBaseLineObjectProcessorUtil::getXlateValueForLang(children(holder, listElement),
                                                              valueMember, kCn);
}

// A revision's translated text: the "cn" entry's "<part>__value" followed by
// its "<part>" text.
QString revisionText(const HSharedPtr &revision, const QString &listElement,
                     const QString &partMember)
{
    // Both lookups go to the same first "cn" entry and are joined without a separator. For the
    // part "revision_fixes_xlate_part" the members read are "revision_fixes_xlate_part__value" and
    // then "revision_fixes_xlate_part"; when one of them yields no text, the result is the other
    // alone.
    const HIntentList list = children(revision, listElement);
    return CBaseLineObjectProcessorUtil::getXlateValueForLang(
               list, partMember + QStringLiteral("__value"), kCn)
           + CBaseLineObjectProcessorUtil::getXlateValueForLang(list, partMember, kCn);
}

} // namespace

// The first entry whose "lang__attr" matches decides, even if its value member is empty: a second
// entry of the same language is not tried. Null entries are skipped, and without a match the
// result is a null string.
QString CBaseLineObjectProcessorUtil::getXlateValueForLang(const HIntentList &list,
                                                           const QString &valueMember,
                                                           const QString &lang)
{
    for (const HSharedPtr &entry : list) {
        if (!entry)
            continue;
        if (text(entry, QStringLiteral("lang__attr")).compare(lang, Qt::CaseInsensitive) == 0)
            return text(entry, valueMember);
    }
    return QString();
}

// Works on entries with "Lang" and "Value" members. The loop does not stop at a match, so the last
// one wins, unlike in getXlateValueForLang: with cn=A, en=B, CN=C, asking for "cn" gives C here,
// where a first-match search would give A.
QString CBaseLineObjectProcessorUtil::getValueForLang(const HIntentList &list, const QString &lang)
{
    QString result;
    for (const HSharedPtr &entry : list) {
        if (entry && text(entry, QStringLiteral("Lang")).compare(lang, Qt::CaseInsensitive) == 0)
            result = text(entry, QStringLiteral("Value"));
    }
    return result;
}

// Reads one record and parses it right away, so the caller holds a single product's tree at a
// time. A null reader or a reader at its end gives null. A loop should test isAtEnd() for its end
// and treat a null record as one to skip.
HSharedPtr CBaseLineObjectProcessorUtil::readNextRecordIntent(CXmlRecordReader *reader)
{
    if (!reader || reader->isAtEnd())
        return HSharedPtr();
    return reader->parseRecord(reader->readNextRecord());
}

// Streams the file product by product, builds one set of Chinese texts per product and stores that
// set under the name of each file the product lists. A lookup by component file name then needs no
// search through products.
void CBaseLineObjectProcessorUtil::populateCompTranslationMap()
{
    CXmlRecordReader reader(m_metaCnFilePath);
    reader.m_logFile = m_logFile;
    // This return comes before the map is cleared, so when the file cannot be opened the entries
    // of an earlier call stay in place.
    if (!reader.isOpened()) {
        FWR_LOG(m_logFile, 2, QStringLiteral("Could not read the xml [%1]").arg(m_metaCnFilePath));
        return;
    }
    QElapsedTimer timer;
    timer.start();
    // The reader needs its tags before the first record is read, so they are set ahead of the
    // loop. The blank at the end of the root tag is part of the value.
    reader.m_recordTag = QStringLiteral("product");
    reader.m_rootTag = QStringLiteral("meta ");
    m_compTranslationHash.clear();

    // The reader is at its end once the file is through or the root's end
    // tag was read; either way it has no more records.
    while (!reader.isAtEnd()) {
        // The product can be null here. child() passes the null along, so the single test of files
        // below covers a missing product, product_version and files element alike, and
        // productVersion is known to be non-null after it.
        const HSharedPtr product = readNextRecordIntent(&reader);
        const HSharedPtr productVersion = child(product, QStringLiteral("product_version"));
        const HSharedPtr files = child(productVersion, QStringLiteral("files"));
        if (!files)
            continue;

        // The texts belong to the product version, not to a file, so they are looked up once and
        // reused for all files in the loop below.
        SCompTranslationInfo info;
        info.name = cnText(productVersion, QStringLiteral("name"), QStringLiteral("name_xlate"),
                           QStringLiteral("name_xlate__value"));
        // The notes are read from the "_part" member, while the three other texts are read from a
        // "__value" member. Keep the difference when adding or changing a field.
        info.installationNotes = cnText(productVersion, QStringLiteral("installation_notes"),
                                        QStringLiteral("installation_notes_xlate"),
                                        QStringLiteral("installation_notes_xlate_part"));
        info.altName = cnText(productVersion, QStringLiteral("alt_name"),
                              QStringLiteral("alt_name_xlate"),
                              QStringLiteral("alt_name_xlate__value"));
        info.description = cnText(productVersion, QStringLiteral("description"),
                                  QStringLiteral("description_xlate"),
                                  QStringLiteral("description_xlate__value"));

        for (const HSharedPtr &file : children(files, QStringLiteral("file"))) {
            // The key is the file's name member if it has one, otherwise the element's own text,
            // which the record holds under "file__value". Either form of the file element thus
            // leads to a key.
            QString key = text(file, QStringLiteral("name"));
            if (key.isEmpty())
                key = text(file, QStringLiteral("file__value"));
            info.componentConfig = child(productVersion, QStringLiteral("component_config"));
            // Two files of one product give two entries with equal contents. If a later product
            // lists the same file name, its texts replace the earlier ones.
            m_compTranslationHash.insert(key, info);
        }
    }
    FWR_LOG(m_logFile, 0,
            QStringLiteral("Populating the compTranslation Map is completed. Time taken = [%1] "
                           "msecs. Entries in the map = [%2]")
                .arg(timer.elapsed())
                .arg(m_compTranslationHash.size()));
}

// Reads the Japanese file as the main source and the Chinese one as an optional addition. The
// Chinese map is filled first, then the revision records of the Japanese file are stored. Both
// maps use the same "product:version" key, so a revision history and its translation are found
// with one key.
void CBaseLineObjectProcessorUtil::populateRevisionHistoryMap()
{
    const QString &jaPath = m_revisionHistoryFilePath;
    const QString &cnPath = m_revisionHistoryCnFilePath;
    // An empty path means there is no such file, which is logged at level 0 and not as an error.
    // The Chinese file is not read either in that case.
    if (jaPath.isEmpty()) {
        FWR_LOG8(m_logFile, 0, QStringLiteral("The revision_history file does not exists."));
        return;
    }
    FWR_LOG8(m_logFile, 0, QStringLiteral("Reading the revision_history file %1").arg(jaPath));
    // Here the whole document is loaded at once. If that fails, the method returns before it looks
    // at the Chinese file, so neither map changes.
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
            if (!cnHistory)
                FWR_LOG8(m_logFile, 2,
                         QStringLiteral("%1 file not processed by HIntent for revision_history tag")
                             .arg(cnPath));
            // Passing a null history is allowed: the callee logs it and returns with its map
            // untouched.
            populateCompRevTranslationMap(cnHistory);
        }
    }

    const HSharedPtr history = child(jaDocument, QStringLiteral("revision_history"));
    if (!history)
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("%1 file not processed by HIntent for revision_history tag")
                     .arg(jaPath));
    // The test of history guards children(), which needs a non-null record. A missing history and
    // one without products both end as an empty list, so the loop below simply does nothing.
    const HIntentList productVersions =
        history ? children(history, QStringLiteral("product_version")) : HIntentList();
    if (productVersions.isEmpty())
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("%1 file not processed by HIntent for product_version tag")
                     .arg(jaPath));

    FWR_LOG8(m_logFile, 0, QStringLiteral("Started populating the revision_history map"));
    for (const HSharedPtr &productVersion : productVersions) {
        const HSharedPtr id = child(productVersion, QStringLiteral("id"));
        if (!id)
            continue;
        // Both attributes are needed for the key, so a product without one of them is skipped.
        const QString product = text(id, QStringLiteral("product__attr"));
        const QString version = text(id, QStringLiteral("version__attr"));
        if (product.isEmpty() || version.isEmpty())
            continue;
        // The element name occurs at two levels: the outer revision_history holds the product
        // versions, and each product version holds its own revision_history with the revisions.
        const HSharedPtr revisions = child(productVersion, QStringLiteral("revision_history"));
        if (!revisions)
            continue;
        // Product "ab" with version "1.2" is stored under "ab:1.2". The value is the record of the
        // revisions itself, not texts taken from it. This map is not cleared beforehand, so
        // entries with other keys remain after a repeated call.
        m_revisionHistoryHash.insert(product + QLatin1Char(':') + version, revisions);
    }
    FWR_LOG8(m_logFile, 0, QStringLiteral("Done populating the revision_history map"));
}

// Turns the Chinese history into plain lists of texts, one list per product version, under the key
// form that populateRevisionHistoryMap uses.
void CBaseLineObjectProcessorUtil::populateCompRevTranslationMap(const HSharedPtr &revisionHistory)
{
    if (!revisionHistory) {
        FWR_LOG(m_logFile, 2, QStringLiteral("The revision pointer is invalid."));
        return;
    }
    // The clearing sits between two early returns. A null history leaves the old entries alone,
    // while a history without product versions leaves the map empty.
    m_compRevTranslationHash.clear();
    const HIntentList productVersions =
        children(revisionHistory, QStringLiteral("product_version"));
    if (productVersions.isEmpty()) {
        FWR_LOG(m_logFile, 2,
                QStringLiteral("%1 file not processed by HIntent for product_version tag")
                    .arg(m_revisionHistoryCnFilePath));
        return;
    }
    QElapsedTimer timer;
    timer.start();
    FWR_LOG(m_logFile, 0,
            QStringLiteral("populateCompRevTranslationMap::Product_VERSION tags count = [%1]")
                .arg(productVersions.size()));

    for (const HSharedPtr &productVersion : productVersions) {
        const HSharedPtr id = child(productVersion, QStringLiteral("id"));
        if (!id)
            continue;
        const QString product = text(id, QStringLiteral("product__attr"));
        const QString version = text(id, QStringLiteral("version__attr"));
        if (product.isEmpty() || version.isEmpty())
            continue;
        const HSharedPtr history = child(productVersion, QStringLiteral("revision_history"));
        if (!history)
            continue;
        QList<SCompRevTranslationInfo> revisions;
        // Each revision gives one entry, even if its version or texts are missing, so the list
        // keeps the order and the number of the revisions in the file.
        for (const HSharedPtr &revision : children(history, QStringLiteral("revision"))) {
            SCompRevTranslationInfo info;
            if (const HSharedPtr revisionVersion = child(revision, QStringLiteral("version")))
                info.version = text(revisionVersion, QStringLiteral("value__attr"));
            // The translated elements sit directly in the revision without a holder element around
            // them, which is why this goes through revisionText and not cnText.
            info.enhancements =
                revisionText(revision, QStringLiteral("revision_enhancements_xlate"),
                             QStringLiteral("revision_enhancements_xlate_part"));
            info.fixes = revisionText(revision, QStringLiteral("revision_fixes_xlate"),
                                      QStringLiteral("revision_fixes_xlate_part"));
            revisions.append(info);
        }
        // A history without revisions is still entered, with an empty list, so the key being
        // present does not mean that there are texts.
        m_compRevTranslationHash.insert(product + QLatin1Char(':') + version, revisions);
    }
    FWR_LOG(m_logFile, 0,
            QStringLiteral("Populating the compRevTranslation Map is completed. Time taken = [%1] "
                           "msecs. Entries in the map = [%2]")
                .arg(timer.elapsed())
                .arg(m_compRevTranslationHash.size()));
}
