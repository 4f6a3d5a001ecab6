// Component texts and revision history of a component from its JSON
// description.

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/baselineobjectprocessorutil/readertree.h"

#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "tables/componenttext.h"
#include "tables/revision.h"

using namespace fwrreaders;

// Gathers the English, Japanese and Chinese texts into one record and appends it to "compTexts".
// It must run before populateRevisionHistoryInfoJson, which hangs the revisions on the first
// record of that list and gives up if there is none. The names come from the caller; descriptions
// and notes are read from the document.
void CBaseLineObjectProcessorUtil::populateCompTextInfoJson(CHIntent *component,
                                                            const HSharedPtr &package,
                                                            const HIntentList &names)
{
    if (!component)
        return;
    const QString fileName = text(component, "component_file_name");
    const QString componentId = text(component, "component_id");
    FWR_LOG8(m_logFile, 0,
             QStringLiteral("populateCompTextInfoJson for component %1.").arg(fileName));

    const QString en = QStringLiteral("en");
    const QString ja = QStringLiteral("ja");
    const QString cn = QStringLiteral("cn");
    CComponentText record;
    record.setString(QStringLiteral("name"), getValueForLang(names, en));
    record.setString(QStringLiteral("name_ja"), getValueForLang(names, ja));
    record.setString(QStringLiteral("component_text_id"), componentId);
    record.setString(QStringLiteral("component_id"), componentId);

    const HIntentList descriptions = childList(package.data(), "Description");
    // Without any "Description" entry the English and Japanese fields are left unset rather than
    // written as empty text. The installation notes below follow the same rule.
    if (!descriptions.isEmpty()) {
        record.setString(QStringLiteral("description"), getValueForLang(descriptions, en));
        record.setString(QStringLiteral("description_ja"), getValueForLang(descriptions, ja));
    }
    const HIntentList notes = childList(package.data(), "InstallationNotes");
    if (!notes.isEmpty()) {
        record.setString(QStringLiteral("installation_notes"), getValueForLang(notes, en));
        record.setString(QStringLiteral("installation_notes_ja"), getValueForLang(notes, ja));
    }

    // Chinese texts: the manifest's translation wins over the document's own.
    bool addChinese = applyChineseTranslation(record, fileName);
    // Runs only when the manifest supplied no translation, so the two sources are never mixed
    // within one record. All three Chinese fields are written even if some are empty, and one
    // non-empty text is enough to count as Chinese: notes alone, with no name or description,
    // still add the language.
    if (!addChinese) {
        const QString name = getValueForLang(names, cn);
        const QString description = getValueForLang(descriptions, cn);
        const QString installationNotes = getValueForLang(notes, cn);
        record.setString(QStringLiteral("name_cn"), name);
        record.setString(QStringLiteral("description_cn"), description);
        record.setString(QStringLiteral("installation_notes_cn"), installationNotes);
        addChinese = !name.isEmpty() || !description.isEmpty() || !installationNotes.isEmpty();
    }
    // Nothing has set the language list before: it becomes "cn" or stays empty.
    if (addChinese)
        addChineseLanguage(record);

    // Product and version of the "Id" element go to the component, not to the text record.
    // populateRevisionHistoryInfoJson builds its lookup key from the same two values.
    const HSharedPtr id = childRecord(package, "Id");
    setProductIdentity(component, text(id, "Product"), text(id, "Version"));
    component->appendToHIntentList(QStringLiteral("compTexts"), &record, true);
}

// Decides whether the document's revision history is used and collects the Chinese revisions that
// go with it. The rows themselves are written by populateRevisionHistoryJson.
void CBaseLineObjectProcessorUtil::populateRevisionHistoryInfoJson(CHIntent *component,
                                                                   const HSharedPtr &package)
{
    if (!component)
        return;
    const QString fileName = text(component, "component_file_name");
    const HIntentList texts = childList(component, "compTexts");
    if (texts.isEmpty()) {
        FWR_LOG8(m_logFile, 1,
                 QStringLiteral("CompTexts tag not found for component %1.").arg(fileName));
        return;
    }
    // Only the first text record receives the revision history, even if the component has several.
    const HSharedPtr textRecord = texts.first();
    if (!textRecord)
        return;
    FWR_LOG8(m_logFile, 0,
             QStringLiteral("populateRevisionHistoryInfoJson for component %1.").arg(fileName));

    QList<SCompRevTranslationInfo> cnRevisions;
    bool inManifest = false;
    const HSharedPtr id = childRecord(package, "Id");
    if (id) {
        // Product "P1" with version "2.0" gives the key "P1:2.0", which serves both the manifest's
        // revision history and the Chinese revisions. Without an "Id" no key is formed: inManifest
        // stays false, so the document's history is still read, just without Chinese revisions.
        const QString key = text(id, "Product") + QLatin1Char(':') + text(id, "Version");
        inManifest = m_revisionHistoryHash.contains(key);
        // An unknown key gives an empty list, so a missing translation needs no test of its own.
        cnRevisions = m_compRevTranslationHash.value(key);
    }
    // A product version the manifest's revision history knows gets no rows
    // from the document.
    if (!inManifest && !childList(package.data(), "RevisionHistory").isEmpty())
        populateRevisionHistoryJson(textRecord, package, component, cnRevisions);
}

// Adds the row of the current version first, taken from "Files", and then one row for each history
// entry in document order. Either part may be missing without affecting the other.
void CBaseLineObjectProcessorUtil::populateRevisionHistoryJson(
    const HSharedPtr &textRecord, const HSharedPtr &package, CHIntent *component,
    const QList<SCompRevTranslationInfo> &cnRevisions)
{
    if (!textRecord || !component)
        return;
    const HIntentList history = childList(package.data(), "RevisionHistory");
    const HIntentList files = childList(package.data(), "Files");
    if (!files.isEmpty()) {
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("populateRevisionHistoryJson for component %1.")
                     .arg(text(component, "component_file_name")));
        // The first file entry stands for the current version, whatever its name. Its revision is
        // also copied to the component itself, while its version and type of change go only into
        // the row.
        const HSharedPtr current = files.first();
        CRevision row;
        row.setString(QStringLiteral("version"), text(current, "Version"));
        row.setString(QStringLiteral("revision"), text(current, "Revision"));
        bool ok = false;
        row.setInt(QStringLiteral("type_of_change"),
                   current ? current->getInt(QStringLiteral("TypeOfChange"), &ok) : 0);
        component->setString(QStringLiteral("revision"), text(current, "Revision"));
        textRecord->appendToHIntentList(QStringLiteral("revision_history"), &row, true);
    }
    for (const HSharedPtr &revision : history) {
        if (!revision)
            continue;
        CRevision row;
        const QString version = text(revision, "Version");
        row.setString(QStringLiteral("version"), version);
        const HIntentList notes = childList(revision.data(), "ReleaseNotes");
        // The two containers treat a repeated language differently. The map keeps one text per
        // language, the later note replacing the earlier, while the list keeps every note in
        // document order: two "en" notes leave the second enhancement but both fixes.
        QMap<QString, QString> enhancements;
        QList<QPair<QString, QString>> fixes;
        for (const HSharedPtr &note : notes) {
            enhancements.insert(text(note, "Lang"), text(note, "Enhancements"));
            fixes.append(qMakePair(text(note, "Lang"), text(note, "Fixes")));
        }
        // The version of the entry also selects its Chinese counterpart from cnRevisions, so the
        // language rows are added before the finished revision is attached to the text record.
        appendRevisionLanguageRows(row, enhancements, fixes, chineseRevision(cnRevisions, version));
        textRecord->appendToHIntentList(QStringLiteral("revision_history"), &row, true);
    }
}
