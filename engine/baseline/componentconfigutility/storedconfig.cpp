// The database side of the configuration utility: a component's stored
// configuration row, the values it holds, the save of new values and the
// task row of an import.

#include "engine/baseline/componentconfigutility/componentconfigutility.h"

#include <QObject>

#include <memory>

#include "engine/baseline/baselineobject/baselineobject.h"
#include "engine/common/componentconfiginfo/componentconfiginfo.h"
#include "engine/global/global.h"
#include "engine/localizer/localizer.h"
#include "engine/logger/logger.h"

namespace {

const char kGenericNode[] = "GENERIC";
const char kDefaultLanguage[] = "en";

} // namespace

// Finds the stored row by component, language, node and this object's baseline key together, so a
// row of another baseline does not match. Callers test the result for null.
HSharedPtr CComponentConfigUtility::getNodeCfgInfoTablePtr(const QString &componentId,
                                                          const QString &language,
                                                          const QString &nodeId)
{
    bool ok = false;
    return CHIntent::findOne(QStringLiteral("CComponentConfigInfoTable"), &ok,
                             QStringList{QStringLiteral("component_id"),
                                         QStringLiteral("config_lang"),
                                         QStringLiteral("node_id"), QStringLiteral("baseline_id")},
                             QStringList{componentId, language, nodeId, m_baselineKey});
}

// Looks for the "GENERIC" row in the system language and then in "en". With "de" and no German
// row, the second lookup decides the result; with "en" it would only repeat the first, so it is
// skipped. The caller name serves the log text alone. The result may still be null.
HSharedPtr CComponentConfigUtility::findConfigRow(const QString &componentId,
                                                 const QString &caller)
{
    const QString node = QString::fromLatin1(kGenericNode);
    const QString language = CGlobal::g_osLanguage;
    HSharedPtr row = getNodeCfgInfoTablePtr(componentId, language, node);
    if (!row
        && language.compare(QLatin1String(kDefaultLanguage), Qt::CaseInsensitive) != 0) {
        row = getNodeCfgInfoTablePtr(componentId, QString::fromLatin1(kDefaultLanguage), node);
        // This is logged whether or not the second lookup found a row, so the line does not prove
        // that a default row exists.
        FWR_LOG(m_logFile, 1,
                QStringLiteral("%1 is trying with DEFAULT Locale for %2 as %3 does not exists")
                    .arg(caller, componentId, language));
    }
    return row;
}

// A component without a row in the table gives an empty string, so callers can store the result
// without a test.
QString CComponentConfigUtility::getPackageName(const QString &componentId)
{
    bool ok = false;
    const HSharedPtr row = CHIntent::findOne(QStringLiteral("CComponentConfigTable"), &ok,
                                             QStringLiteral("component_id"), componentId);
    if (!row)
        return QStringLiteral("");
    return row->getString(QStringLiteral("package_name"), &ok);
}

// Fills values with the name and output value of each parameter that is not encrypted. A document
// that cannot be parsed returns false and leaves values as it was; otherwise old entries are
// cleared first. False also comes back when the document is readable but holds no plain value, so
// it does not by itself mean a parse failure.
bool CComponentConfigUtility::getParameterValues(const QString &document,
                                                 QHash<QString, QString> &values)
{
    const HSharedPtr stored = CHIntent::fromJson(document);
    if (!stored)
        return false;
    values.clear();
    stored->convertToList(QStringLiteral("parameter"));
    bool ok = false;
    for (const HSharedPtr &parameter : stored->getHIntentList(QStringLiteral("parameter"), &ok)) {
        if (!parameter)
            continue;
        const QString name = parameter->getString(QStringLiteral("name__attr"), &ok);
        const HSharedPtr output = parameter->getHSharedPtr(QStringLiteral("output"), &ok);
        // A parameter without an "output" member has no value to give and is left out altogether.
        if (!output)
            continue;
        const QString value = output->getString(QStringLiteral("value__attr"), &ok);
        const QString encrypt = output->getString(QStringLiteral("encrypt__attr"), &ok);
        // Only the exact text "1" marks a value as encrypted. Such values are kept out here, which
        // also keeps them out of what showComponentConfiguration returns. When a name occurs
        // twice, the later insert replaces the earlier value.
        if (encrypt.compare(QLatin1String("1"), Qt::CaseInsensitive) != 0)
            values.insert(name, value);
    }
    return !values.isEmpty();
}

// Merges new values into the stored document and writes the row back. ok is assigned only once the
// update has been tried, so callers must pass it as false. m_lastError is cleared first and set
// when the row is missing or the update fails; a failed merge returns without a reason, and
// importComponentFolder then uses its general text.
void CComponentConfigUtility::saveCfgData(const QString &componentId, const QString &newValues,
                                          bool &ok)
{
    m_lastError.clear();
    const HSharedPtr row = findConfigRow(componentId);
    if (!row) {
        m_lastError = QObject::tr("Unable to locate matching component ID [%1] for importing "
                                  "component configuration.")
                          .arg(componentId);
        return;
    }

    bool found = false;
    const QString stored = row->getString(QStringLiteral("config_file_data"), &found);
    QString merged;
    if (!CComponentConfigInfo::updateParameterValues(newValues, stored, merged))
        return;
    // The merged document and the configured flag are set before the one update, so they are
    // written together. The merge works on a separate string, which leaves the row unchanged if it
    // fails.
    row->setString(QStringLiteral("config_file_data"), merged);
    row->setBool(QStringLiteral("is_configured"), true);
    ok = row->update(true) != 0;
    if (ok)
        FWR_LOG(m_logFile, 1,
                QStringLiteral("Successfully saved the component configuration in the database "
                               "for %1.")
                    .arg(componentId));
    else
        m_lastError = QStringLiteral("Failed to save the component configuration in the database "
                                     "for %1.")
                          .arg(componentId);
}

// Creates and saves one task row. Status and state are translated for the given session before
// they are stored, while the log line below keeps the state as it was passed in.
bool CComponentConfigUtility::addTaskEntry(const QString &resource, const QString &status,
                                           const QString &state, const QString &sessionId,
                                           int criticality)
{
    // The unique_ptr owns the new object and frees it on return, whether or not the save worked.
    const std::unique_ptr<CHIntent> task(CHIntent::createObject(QStringLiteral("CTasks"), false));
    bool saved = false;
    if (task) {
        const CLocalizer &localizer = CLocalizer::getInstance();
        task->setString(QStringLiteral("task_resource"), resource);
        task->setString(QStringLiteral("task_status"), localizer.localize(sessionId, status));
        task->setString(QStringLiteral("task_state"), localizer.localize(sessionId, state));
        task->setString(QStringLiteral("task_datetime"), CBaseLineObject::taskTime());
        task->setLongLong(QStringLiteral("task_criticality"), criticality);
        task->setString(QStringLiteral("session_id"), sessionId);
        saved = task->save(-1, QString()) != 0;
    }
    // One message serves both failures, an object that could not be created and a save that
    // returned 0, since saved stays false in either case.
    if (!saved)
        FWR_LOG(m_logFile, 2,
                QStringLiteral("Failed to save the task entry \"%1\" for %2 in the database.")
                    .arg(state, resource));
    return saved;
}
