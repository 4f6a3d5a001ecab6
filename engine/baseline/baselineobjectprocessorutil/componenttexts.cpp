#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/baselineobjectprocessorutil/readertext.h"

#include "tables/componenttext.h"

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
    record.setString(QStringLiteral("name"),
                     getXlateValueForLang(names, QStringLiteral("name_xlate__value"),
                                          QStringLiteral("en")));
    record.setString(QStringLiteral("name_ja"),
                     getXlateValueForLang(names, QStringLiteral("name_xlate__value"),
                                          QStringLiteral("ja")));
    record.setString(QStringLiteral("component_text_id"), componentId);
    record.setString(QStringLiteral("component_id"), componentId);

    HIntentList altNames;
    const HSharedPtr languages = root->getHSharedPtr(QStringLiteral("languages"), &ok);
    if (languages) {
        record.setString(QStringLiteral("lang"), readertext::of(languages, QStringLiteral("langlist__attr")));
        const HSharedPtr altName = root->getHSharedPtr(QStringLiteral("alt_name"), &ok);
        if (altName) {
            altNames = childRecords(altName, QStringLiteral("alt_name_xlate"));
            record.setString(QStringLiteral("alt_name"),
                             getXlateValueForLang(altNames, QStringLiteral("alt_name_xlate__value"),
                                                  QStringLiteral("en")));
            record.setString(QStringLiteral("alt_name_ja"),
                             getXlateValueForLang(altNames, QStringLiteral("alt_name_xlate__value"),
                                                  QStringLiteral("ja")));
        }
    }

    const HSharedPtr description = root->getHSharedPtr(QStringLiteral("description"), &ok);
    const HSharedPtr installationNotes =
        root->getHSharedPtr(QStringLiteral("installation_notes"), &ok);
    const HIntentList descriptions = childRecords(description, QStringLiteral("description_xlate"));
    const HIntentList notes = childRecords(installationNotes, QStringLiteral("installation_notes_xlate"));
    const QString descriptionMember = QStringLiteral("description_xlate__value");
    const QString notesMember = QStringLiteral("installation_notes_xlate_part");
    if (description) {
        record.setString(QStringLiteral("description"),
                         getXlateValueForLang(descriptions, descriptionMember, QStringLiteral("en")));
        record.setString(QStringLiteral("description_ja"),
                         getXlateValueForLang(descriptions, descriptionMember, QStringLiteral("ja")));
    }
    if (installationNotes) {
        record.setString(QStringLiteral("installation_notes"),
                         getXlateValueForLang(notes, notesMember, QStringLiteral("en")));
        record.setString(QStringLiteral("installation_notes_ja"),
                         getXlateValueForLang(notes, notesMember, QStringLiteral("ja")));
    }
    if (category)
        record.setString(QStringLiteral("category_key"), readertext::of(category, QStringLiteral("key__attr")));

    // Chinese texts: the manifest's translation wins over the component's own.
    bool addChinese = false;
    const auto translation = m_compTranslationHash.constFind(fileName);
    if (translation != m_compTranslationHash.constEnd()) {
        record.setString(QStringLiteral("name_cn"), translation->name);
        record.setString(QStringLiteral("alt_name_cn"), translation->altName);
        record.setString(QStringLiteral("description_cn"), translation->description);
        record.setString(QStringLiteral("installation_notes_cn"), translation->installationNotes);
        addChinese = true;
    } else {
        const QString chinese = QStringLiteral("cn");
        const QString nameCn =
            getXlateValueForLang(names, QStringLiteral("name_xlate__value"), chinese);
        const QString altNameCn =
            getXlateValueForLang(altNames, QStringLiteral("alt_name_xlate__value"), chinese);
        const QString descriptionCn = getXlateValueForLang(descriptions, descriptionMember, chinese);
        const QString notesCn = getXlateValueForLang(notes, notesMember, chinese);
        record.setString(QStringLiteral("name_cn"), nameCn);
        record.setString(QStringLiteral("alt_name_cn"), altNameCn);
        record.setString(QStringLiteral("description_cn"), descriptionCn);
        record.setString(QStringLiteral("installation_notes_cn"), notesCn);
        addChinese = !nameCn.isEmpty() || !altNameCn.isEmpty() || !descriptionCn.isEmpty()
                     || !notesCn.isEmpty();
    }
    if (addChinese) {
        const QString lang = readertext::of(&record, QStringLiteral("lang"));
        if (lang.isEmpty())
            record.setString(QStringLiteral("lang"), QStringLiteral("cn"));
        else if (!lang.contains(QLatin1String("cn"), Qt::CaseInsensitive))
            record.setString(QStringLiteral("lang"), lang + QStringLiteral(",cn"));
    }

    // Product identity; without a product the file name stands for both.
    const HSharedPtr id = root->getHSharedPtr(QStringLiteral("id"), &ok);
    QString product = readertext::of(id, QStringLiteral("product__attr"));
    QString version = readertext::of(id, QStringLiteral("version__attr"));
    if (product.isEmpty()) {
        product = fileName;
        version = product;
    }
    component->setString(QStringLiteral("product_id"), product);
    component->setString(QStringLiteral("product_version"), version);

    component->appendToHIntentList(QStringLiteral("compTexts"), &record, true);
}
