// The configuration record of a configurable component from the manifest:
// one CComponentConfigInfoTable child per language of the component_config
// element of its product entry, and of its Chinese entry, with the
// configuration as JSON text.

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/baselineobjectprocessorutil/readertree.h"

#include <QFileInfo>

#include "engine/global/global.h"
#include "engine/logger/logger.h"

using namespace fwrreaders;

// Tries the product entry first and the Chinese entry second, then turns the collected pairs of
// language and JSON text into a record. The result is null when the component is unknown, has no
// component_config, or its configurations cannot be read. An unknown component returns before
// hasConfigTag is written, and hasEnglishConfig is only ever raised to true here, so the caller
// must initialise both flags.
HSharedPtr CBaseLineObjectProcessorUtil::buildComponentConfigTable(const QString &filePath,
                                                                   const QString &packageName,
                                                                   const QString &componentVersion,
                                                                   bool &hasConfigTag,
                                                                   bool &hasEnglishConfig)
{
    const QString name = QFileInfo(filePath).fileName();
    const HSharedPtr meta = getComponentIntent(name);
    if (!meta)
        return HSharedPtr();
    hasConfigTag = false;
    QStringList texts;
    QStringList languages;
    const bool ok = getComponentConfigFromMeta(meta, texts, languages, hasConfigTag, name);
    if (!hasConfigTag || !ok)
        return HSharedPtr();
    // Has to follow the read of the product entry: the collector keeps the first configuration of
    // a language, so the Chinese entry can add languages but cannot replace one already found. A
    // failure in it is only logged and does not stop the record from being built.
    getCnComponentConfig(name, texts, languages);
    if (languages.contains(QStringLiteral("en")))
        hasEnglishConfig = true;

    const QString componentId = CGlobal::removeExtension(name);
    const HSharedPtr record = createComponentConfigRecord(componentId, packageName, componentVersion);
    SComponentConfigFiles files;
    // The baseline is identified by location and id together: location "L1" and baseline "B7" give
    // "L1/B7".
    files.baselineId = m_params.locationId + QLatin1Char('/') + m_params.baselineId;
    files.nodeId = QStringLiteral("GENERIC");
    files.componentFileName = name;
    files.componentId = componentId;
    // languages and texts are parallel lists: the text at index i belongs to the language at index
    // i. Sorting or filtering one without the other would attach configurations to the wrong
    // language.
    files.languages = languages;
    files.fileData = texts;
    files.isConfigured = false;
    populateComponentConfigInfo(files, record.data());
    return record;
}

// The return value and hasConfigTag together tell the cases apart. Without the member both are
// false. With a member that yields no child record, the flag is true and the result false, which
// marks a non-configurable component. An unreadable configuration gives the same pair and differs
// only in the log.
bool CBaseLineObjectProcessorUtil::getComponentConfigFromMeta(const HSharedPtr &meta,
                                                              QStringList &configTexts,
                                                              QStringList &languages,
                                                              bool &hasConfigTag,
                                                              const QString &fileName)
{
    if (!meta || !meta->hasMember(QStringLiteral("component_config"))) {
        FWR_LOG8(m_logFile, 0, QStringLiteral("component_config tag is not present in meta file."));
        hasConfigTag = false;
        return false;
    }
    hasConfigTag = true;
    const HSharedPtr config = childRecord(meta, "component_config");
    if (!config) {
        FWR_LOG8(m_logFile, 0, QStringLiteral("This is a non-configurable component."));
        return false;
    }
    // A component_config without any configuration still counts as success with nothing added, so
    // buildComponentConfigTable goes on to create a record, possibly with empty language and text
    // lists.
    if (!config->hasMember(QStringLiteral("configuration")))
        return true;
    if (!collectComponentConfigurations(config, configTexts, languages, fileName)) {
        FWR_LOG8(m_logFile, 2, QStringLiteral("Failed to get component configuration details."));
        return false;
    }
    return true;
}

// Looks the translation up by the package file name, the same name that found the product entry.
// No translation, or one without a configuration, leaves both lists as they were.
void CBaseLineObjectProcessorUtil::getCnComponentConfig(const QString &fileName,
                                                        QStringList &configTexts,
                                                        QStringList &languages)
{
    const auto entry = m_compTranslationHash.constFind(fileName);
    if (entry == m_compTranslationHash.constEnd() || !entry->componentConfig)
        return;
    if (!collectComponentConfigurations(entry->componentConfig, configTexts, languages, fileName))
        FWR_LOG8(m_logFile, 3, QStringLiteral("Failed to get component confuguration for CN lang."));
}

bool CBaseLineObjectProcessorUtil::collectComponentConfigurations(
    const HSharedPtr &componentConfig, QStringList &configTexts, QStringList &languages,
    const QString &fileName)
{
    // The manifest's records are shared: a single configuration is read as a
    // list of one without converting the record.
    for (const HSharedPtr &configuration : recordList(componentConfig, "configuration")) {
        if (!configuration)
            continue;
        // Empty defaults and values are members of a definition too: they
        // are written, not left out.
        const QString json = configuration->toJson(CHIntent::JsonEmptyTexts::Keep);
        if (json.isEmpty()) {
            FWR_LOG8(m_logFile, 2,
                     QStringLiteral("Error in JSON Conversion. Hence unable to mark as "
                                    "configurable component %1")
                         .arg(fileName));
            // Pairs appended before the failing configuration stay in the lists.
            // buildComponentConfigTable discards them when the product entry fails, but keeps them
            // when the Chinese entry does.
            return false;
        }
        // The first configuration of a language wins; languages are compared
        // as stored (trimmed), so " en" does not give a second "en" row.
        const QString lang = text(configuration, "lang__attr").simplified();
        if (!languages.contains(lang)) {
            // Both appends belong together, as they keep the two lists the same length.
            // simplified() reduces line breaks and indentation in the JSON text to single spaces,
            // so it is stored as one line.
            languages.append(lang);
            configTexts.append(json.simplified());
        }
    }
    return true;
}
