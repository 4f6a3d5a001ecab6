/*
 * Gathers a component's localized texts into one CComponentText record, appends that to the
 * component's compTexts, and sets the product identity on the component itself. English and
 * Japanese are written first, straight from the metadata. Chinese comes last, because it is taken
 * either from the translation map or from the same records, which are kept in SLocalizedText until
 * then. The component must already carry component_id and component_file_name: they key the
 * record, the translation lookup and the fallback identity.
 */
#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/baselineobjectprocessorutil/readertext.h"

#include "tables/componenttext.h"

namespace {

// One kind of localized text: its column (English; "_ja" and "_cn" added
// for the other languages), the _xlate records and their value member.
struct SLocalizedText
{
    // Also serves as the element name for the description and the installation notes, so it cannot
    // be renamed on its own.
    QString column;
    HIntentList records;
    QString valueMember;
};

// Writes both columns whatever the lookup returns, so callers decide beforehand whether the text
// is present at all.
void setEnglishAndJapanese(CHIntent &record, const SLocalizedText &text)
{
    record.setString(text.column, CBaseLineObjectProcessorUtil::getXlateValueForLang(
                                      text.records, text.valueMember, QStringLiteral("en")));
    record.setString(text.column + QStringLiteral("_ja"),
                     CBaseLineObjectProcessorUtil::getXlateValueForLang(
                         text.records, text.valueMember, QStringLiteral("ja")));
}

} // namespace

void CBaseLineObjectProcessorUtil::populateCompTextInfo(CHIntent *component,
                                                        const HSharedPtr &tree,
                                                        const HIntentList &names)
{
    if (!component)
        return;
    // A missing tree reads like a document without any of the elements.
    const HSharedPtr root = tree ? tree : HSharedPtr(new CHIntent());
    bool ok = false;
    const QString componentId = readertext::of(component, QStringLiteral("component_id"));
    const QString fileName = readertext::of(component, QStringLiteral("component_file_name"));
    const HSharedPtr category = root->getHSharedPtr(QStringLiteral("category"), &ok);

    CComponentText record;
    SLocalizedText name{QStringLiteral("name"), names, QStringLiteral("name_xlate__value")};
    // The name is written unconditionally, from records the caller has already read; the other
    // texts are written only if their element exists.
    setEnglishAndJapanese(record, name);
    // Text record and component share one id, so a component id leads directly to its text.
    record.setString(QStringLiteral("component_text_id"), componentId);
    record.setString(QStringLiteral("component_id"), componentId);

    // Alternative names only count together with the language list.
    SLocalizedText altName{QStringLiteral("alt_name"), HIntentList(),
                           QStringLiteral("alt_name_xlate__value")};
    const HSharedPtr languages = root->getHSharedPtr(QStringLiteral("languages"), &ok);
    if (languages) {
        record.setString(QStringLiteral("lang"),
                         readertext::of(languages, QStringLiteral("langlist__attr")));
        const HSharedPtr element = root->getHSharedPtr(QStringLiteral("alt_name"), &ok);
        if (element) {
            // Kept in altName and not in a local, because the Chinese pass below reads the records
            // again. If the language list is missing they stay empty there.
            altName.records = childRecords(element, QStringLiteral("alt_name_xlate"));
            setEnglishAndJapanese(record, altName);
        }
    }

    SLocalizedText description{QStringLiteral("description"), HIntentList(),
                               QStringLiteral("description_xlate__value")};
    SLocalizedText notes{QStringLiteral("installation_notes"), HIntentList(),
                         QStringLiteral("installation_notes_xlate_part")};
    // The loop goes over pointers so that the records filled in remain in description and notes
    // for the Chinese pass. For "description" it reads the element "description" and its
    // "description_xlate" children.
    for (SLocalizedText *text : {&description, &notes}) {
        const HSharedPtr element = root->getHSharedPtr(text->column, &ok);
        if (element) {
            text->records = childRecords(element, text->column + QStringLiteral("_xlate"));
            setEnglishAndJapanese(record, *text);
        }
    }
    if (category)
        record.setString(QStringLiteral("category_key"),
                         readertext::of(category, QStringLiteral("key__attr")));

    // Chinese texts: the manifest's translation wins over the component's own.
    bool addChinese = applyChineseTranslation(record, fileName);
    // A map entry settles all four texts: the component's own Chinese is not consulted then, even
    // where a field of the entry is empty.
    if (!addChinese) {
        for (const SLocalizedText *text : {&name, &altName, &description, &notes}) {
            const QString chinese =
                getXlateValueForLang(text->records, text->valueMember, QStringLiteral("cn"));
            record.setString(text->column + QStringLiteral("_cn"), chinese);
            // One non-empty text is enough to list Chinese as a language, though the _cn columns
            // are written for all four.
            addChinese = addChinese || !chinese.isEmpty();
        }
    }
    // Has to follow the reading of the language list, since it extends the lang value stored
    // there.
    if (addChinese)
        addChineseLanguage(record);

    // Product identity.
    const HSharedPtr id = root->getHSharedPtr(QStringLiteral("id"), &ok);
    setProductIdentity(component, readertext::of(id, QStringLiteral("product__attr")),
                       readertext::of(id, QStringLiteral("version__attr")));

    // Appended last, when the record has all its columns.
    component->appendToHIntentList(QStringLiteral("compTexts"), &record, true);
}

// True means that an entry exists for exactly this file name, not that its texts are filled; the
// caller then adds the language as well.
bool CBaseLineObjectProcessorUtil::applyChineseTranslation(CHIntent &record,
                                                           const QString &fileName) const
{
    const auto translation = m_compTranslationHash.constFind(fileName);
    if (translation == m_compTranslationHash.constEnd())
        return false;
    record.setString(QStringLiteral("name_cn"), translation->name);
    record.setString(QStringLiteral("alt_name_cn"), translation->altName);
    record.setString(QStringLiteral("description_cn"), translation->description);
    record.setString(QStringLiteral("installation_notes_cn"), translation->installationNotes);
    return true;
}

// An empty list becomes "cn", "en,ja" becomes "en,ja,cn", and a list that already contains "cn" in
// any case stays as it is.
void CBaseLineObjectProcessorUtil::addChineseLanguage(CHIntent &record)
{
    const QString lang = readertext::of(&record, QStringLiteral("lang"));
    if (lang.isEmpty())
        record.setString(QStringLiteral("lang"), QStringLiteral("cn"));
    else if (!lang.contains(QLatin1String("cn"), Qt::CaseInsensitive))
        record.setString(QStringLiteral("lang"), lang + QStringLiteral(",cn"));
}

void CBaseLineObjectProcessorUtil::setProductIdentity(CHIntent *component, const QString &product,
                                                      const QString &version)
{
    // Without a product the file name stands for both.
    const QString fileName = readertext::of(component, QStringLiteral("component_file_name"));
    // A version that comes without a product is ignored; one that is empty beside a known product
    // is stored empty.
    component->setString(QStringLiteral("product_id"), product.isEmpty() ? fileName : product);
    component->setString(QStringLiteral("product_version"),
                         product.isEmpty() ? fileName : version);
}
