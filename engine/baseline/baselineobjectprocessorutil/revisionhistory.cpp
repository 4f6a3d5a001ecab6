/*
 * Turns the revision history of a component's metadata into CRevision rows under the component's
 * first text record, each holding one row per language. populateRevisionHistory chooses the
 * source, a history stored for the product and version or else the tree's own, and fetches the
 * Chinese translations stored under the same key. populateRevisionHistoryRows then builds a row
 * per revision, and appendRevisionLanguageRows merges fixes, enhancements and translation into its
 * language rows. The compTexts list has to be filled beforehand, because without a first text
 * record nothing is stored.
 */
#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/baselineobjectprocessorutil/readertext.h"

#include <QMap>

#include "tables/revision.h"

namespace {

// The text of one language entry of a revision: the element's own text
// followed by its text parts. A long text comes in several parts, which the
// tree holds as a list; they are joined in document order.
QString entryText(const HSharedPtr &entry, const QString &partElement)
{
    if (!entry)
        return QString();
    const QString own = readertext::of(entry, partElement + QStringLiteral("__value"));
    // The member type decides how the parts are read, since a single part is a plain text and not
    // a list. An own text "A" with the parts "B" and "C" gives "ABC"; no separator is put between
    // them.
    if (entry->memberType(partElement) == QMetaType::QStringList) {
        bool ok = false;
        return own + entry->getStringList(partElement, &ok).join(QString());
    }
    return own + readertext::of(entry, partElement);
}

// A decimal 32-bit number, 0 when the text is none.
int decimalOrZero(const QString &value)
{
    bool ok = false;
    // The whole text has to be a number within int range: "12" gives 12, while "12a" and
    // "3000000000" both give 0.
    const int number = value.toInt(&ok, 10);
    return ok ? number : 0;
}

} // namespace

void CBaseLineObjectProcessorUtil::populateRevisionHistory(CHIntent *component,
                                                           const HSharedPtr &tree)
{
    if (!component)
        return;
    bool ok = false;
    const HIntentList texts = component->getHIntentList(QStringLiteral("compTexts"), &ok);
    // The history rows hang on the first text record, so a component without one is left
    // unchanged, its revision member included.
    if (texts.isEmpty() || !texts.first())
        return;
    const HSharedPtr textRecord = texts.first();

    HSharedPtr history;
    QList<SCompRevTranslationInfo> cnRevisions;
    const HSharedPtr id = tree ? tree->getHSharedPtr(QStringLiteral("id"), &ok) : HSharedPtr();
    if (id) {
        // Product "p1" with version "2.0" gives the key "p1:2.0". Both hashes are read with it, so
        // the history and its translations belong to the same product and version.
        const QString key = readertext::of(id, QStringLiteral("product__attr")) + QLatin1Char(':')
                            + readertext::of(id, QStringLiteral("version__attr"));
        history = m_revisionHistoryHash.value(key);
        cnRevisions = m_compRevTranslationHash.value(key);
    }
    // A stored history wins over the tree's own. The fallback also covers a tree without an id
    // element, for which no key could be made and no translations were found.
    if (!history && tree)
        history = tree->getHSharedPtr(QStringLiteral("revision_history"), &ok);
    if (!history)
        return;

    // The manifest's records are shared by every component: read, never convert.
    populateRevisionHistoryRows(textRecord, childRecords(history, QStringLiteral("revision")),
                                component, cnRevisions);
}

void CBaseLineObjectProcessorUtil::populateRevisionHistoryRows(
    const HSharedPtr &textRecord, const HIntentList &revisions, CHIntent *component,
    const QList<SCompRevTranslationInfo> &cnRevisions)
{
    if (!textRecord || !component)
        return;
    bool ok = false;
    for (int index = 0; index < revisions.size(); ++index) {
        const HSharedPtr revision = revisions.at(index);
        CRevision row;
        QString version;
        QString revisionNumber;
        int typeOfChange = 0;
        const HSharedPtr versionRecord =
            revision ? revision->getHSharedPtr(QStringLiteral("version"), &ok) : HSharedPtr();
        // A revision without a version record still gets a row, with empty version and revision
        // texts and a type of change of 0.
        if (versionRecord) {
            version = readertext::of(versionRecord, QStringLiteral("value__attr"));
            revisionNumber = readertext::of(versionRecord, QStringLiteral("revision__attr"));
            // The first revision in the list names the component's current revision, so the order
            // of the list matters. If that first one has no version record, the member is not set
            // from a later one.
            if (index == 0)
                component->setString(QStringLiteral("revision"), revisionNumber);
            typeOfChange = decimalOrZero(readertext::of(versionRecord, QStringLiteral("type_of_change__attr")));
        }

        const SCompRevTranslationInfo cnEntry = chineseRevision(cnRevisions, version);

        row.setString(QStringLiteral("version"), version);
        row.setString(QStringLiteral("revision"), revisionNumber);
        row.setInt(QStringLiteral("type_of_change"), typeOfChange);

        // Enhancements by language, in character order; a later entry of a
        // language replaces the earlier one.
        QMap<QString, QString> enhancements;
        const QString enhancementPart = QStringLiteral("revision_enhancements_xlate_part");
        for (const HSharedPtr &entry :
             childRecords(revision, QStringLiteral("revision_enhancements_xlate")))
            enhancements.insert(readertext::of(entry, QStringLiteral("lang__attr")),
                                entryText(entry, enhancementPart));

        // A list rather than a map, because the fixes keep their document order and a language
        // that occurs twice gives two rows.
        QList<QPair<QString, QString>> fixes;
        const QString fixesPart = QStringLiteral("revision_fixes_xlate_part");
        for (const HSharedPtr &entry : childRecords(revision, QStringLiteral("revision_fixes_xlate")))
            fixes.append(qMakePair(readertext::of(entry, QStringLiteral("lang__attr")),
                                   entryText(entry, fixesPart)));
        // The language rows go into the revision row first, so that the row is complete when it is
        // appended to the text record.
        appendRevisionLanguageRows(row, enhancements, fixes, cnEntry);
        textRecord->appendToHIntentList(QStringLiteral("revision_history"), &row, true);
    }
}

// The enhancements come in by value because entries are taken out as they are matched to fixes.
// What remains at the end is exactly the set of languages without fixes, and the caller's map is
// not touched.
void CBaseLineObjectProcessorUtil::appendRevisionLanguageRows(
    CHIntent &row, QMap<QString, QString> enhancements,
    const QList<QPair<QString, QString>> &fixes, const SCompRevTranslationInfo &cnEntry)
{
    const QString chinese = QStringLiteral("cn");
    // One row per fixes language, in document order, with the enhancements
    // of exactly that language.
    bool chineseSeen = false;
    for (const auto &entry : fixes) {
        CRevisionLangText langRow;
        langRow.setString(QStringLiteral("language"), entry.first);
        langRow.setString(QStringLiteral("fixes"), entry.second);
        // Case is ignored here, so fixes marked "CN" also keep the manifest's translation out.
        if (entry.first.compare(chinese, Qt::CaseInsensitive) == 0)
            chineseSeen = true;
        const auto enhancement = enhancements.find(entry.first);
        if (enhancement != enhancements.end()) {
            langRow.setString(QStringLiteral("enhancement"), enhancement.value());
            // Without the removal the last loop would write this language a second time. If a
            // language has two fixes entries, the first takes the enhancements and the second gets
            // fixes only.
            enhancements.erase(enhancement);
        }
        row.appendToHIntentList(QStringLiteral("revision_description"), &langRow, true);
    }
    // The manifest's Chinese translation when the component gave no Chinese
    // fixes.
    if (!chineseSeen) {
        CRevisionLangText langRow;
        langRow.setString(QStringLiteral("language"), chinese);
        bool filled = false;
        if (!cnEntry.fixes.isEmpty()) {
            langRow.setString(QStringLiteral("fixes"), cnEntry.fixes);
            filled = true;
        }
        if (!cnEntry.enhancements.isEmpty()) {
            langRow.setString(QStringLiteral("enhancement"), cnEntry.enhancements);
            filled = true;
        }
        // A revision without a translation comes with an empty entry from chineseRevision, and
        // then no row without content is added.
        if (filled)
            row.appendToHIntentList(QStringLiteral("revision_description"), &langRow, true);
    }
    // Languages with enhancements only.
    for (auto it = enhancements.constBegin(); it != enhancements.constEnd(); ++it) {
        CRevisionLangText langRow;
        langRow.setString(QStringLiteral("language"), it.key());
        langRow.setString(QStringLiteral("enhancement"), it.value());
        row.appendToHIntentList(QStringLiteral("revision_description"), &langRow, true);
    }
}

SCompRevTranslationInfo
CBaseLineObjectProcessorUtil::chineseRevision(const QList<SCompRevTranslationInfo> &cnRevisions,
                                              const QString &version)
{
    // The version must match exactly, case included, and the first match wins. Without a match the
    // empty entry returned stands for no translation.
    for (const SCompRevTranslationInfo &candidate : cnRevisions) {
        if (candidate.version == version)
            return candidate;
    }
    return SCompRevTranslationInfo();
}
