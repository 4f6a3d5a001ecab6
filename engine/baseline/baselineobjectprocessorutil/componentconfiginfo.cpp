// Configuration info of components during the component pass: the stored
// servers and configuration info of a component found stored already, and
// the building of a component's configuration records.

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"

#include <memory>

#include "engine/baseline/baselineobjectprocessorutil/readertree.h"
#include "engine/baseline/componentconfigutility/componentconfigutility.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"

// Looks the component up by file name alone. When no stored component is found, servers keeps what
// the caller put in; otherwise it is overwritten, even by an empty list.
void CBaseLineObjectProcessorUtil::populateConfigInfoForComponent(
    const QString &componentFileName, QStringList &servers)
{
    bool ok = false;
    const HSharedPtr component =
        CHIntent::findOne(QStringLiteral("CComponent"), &ok,
                          QStringList{QStringLiteral("component_file_name")},
                          QStringList{componentFileName});
    if (!component)
        return;
    servers = component->getStringList(QStringLiteral("servers"), &ok);
    // The result is not used: for this caller the check only leaves a log line when the
    // configuration info is already stored.
    if (component->getBool(QStringLiteral("config_required"), &ok))
        componentConfigInfoExists(component.data());
}

bool CBaseLineObjectProcessorUtil::componentConfigInfoExists(CHIntent *component)
{
    if (!component)
        return false;
    const QString componentId = fwrreaders::text(component, "component_id");
    // The utility is opened on the baseline's own path: location "/repo" and baseline "b1" give
    // "/repo/b1".
    CComponentConfigUtility configUtility(m_params.locationId + QLatin1Char('/')
                                          + m_params.baselineId);
    // Only the English row of the node "GENERIC" is looked for, so info stored solely for another
    // language or node counts as not existing.
    const HSharedPtr row = configUtility.getNodeCfgInfoTablePtr(
        componentId, QStringLiteral("en"), QStringLiteral("GENERIC"));
    if (!row)
        return false;
    FWR_LOG8(m_logFile, 0,
             QStringLiteral("%1 component config info for %2, %3 already exists in database")
                 .arg(componentId, m_params.locationId, m_params.baselineId));
    return true;
}

// Builds the parent record that populateComponentConfigInfo fills. The result is null when the
// class cannot be created, and a null table passed on to that method is handed straight back.
HSharedPtr CBaseLineObjectProcessorUtil::createComponentConfigRecord(
    const QString &componentId, const QString &packageName, const QString &componentVersion)
{
    HSharedPtr table(CHIntent::createObject(QStringLiteral("CComponentConfigTable"), false));
    if (!table)
        return table;
    table->setString(QStringLiteral("component_id"), componentId);
    table->setString(QStringLiteral("package_name"), packageName);
    table->setString(QStringLiteral("component_version"), componentVersion);
    // Starts with an empty list, to which one entry per language is appended later.
    table->setHIntentList(QStringLiteral("config_info_list"), HIntentList(), true);
    return table;
}

// Adds one entry per language to config_info_list and returns the same table pointer it was given,
// also when nothing could be added. Ownership of the table does not change.
CHIntent *CBaseLineObjectProcessorUtil::populateComponentConfigInfo(
    const SComponentConfigFiles &files, CHIntent *table)
{
    if (!table)
        return table;
    // One record serves all rounds and is deleted on return, so the loop relies on the append
    // storing a copy and not this pointer. Every member is set again in each round, so no value
    // carries over from the previous language.
    std::unique_ptr<CHIntent> info(
        CHIntent::createObject(QStringLiteral("CComponentConfigInfoTable"), false));
    if (!info)
        return table;
    // An entry needs both a language and its data, so the shorter list sets the count. Three
    // languages with two data items give two entries, and if there is only one file name the
    // second entry gets an empty one.
    const int count = qMin(files.languages.size(), files.fileData.size());
    for (int i = 0; i < count; ++i) {
        info->setString(QStringLiteral("baseline_id"), files.baselineId);
        info->setString(QStringLiteral("node_id"), files.nodeId);
        info->setString(QStringLiteral("component_file_name"), files.componentFileName);
        info->setString(QStringLiteral("component_id"), files.componentId);
        info->setString(QStringLiteral("config_lang"), files.languages.at(i));
        // The file names run parallel to the languages; a missing one is "".
        info->setString(QStringLiteral("config_file_name"),
                        files.fileNames.value(i, QStringLiteral("")));
        info->setString(QStringLiteral("config_file_data"), files.fileData.at(i));
        info->setBool(QStringLiteral("is_configured"), files.isConfigured);
        table->appendToHIntentList(QStringLiteral("config_info_list"), info.get(), true);
    }
    return table;
}
