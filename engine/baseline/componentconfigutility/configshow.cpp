// Showing the stored configuration of a baseline's components: which
// components need configuration, their stored parameters, and the content
// of a component's generated configuration files. Reads only.

#include "engine/baseline/componentconfigutility/componentconfigutility.h"

#include <QObject>

#include <algorithm>
#include <memory>
#include <new>

#include "common/hintent/conditionparser.h"
#include "engine/common/componentconfiginfo/componentconfiginfo.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"

namespace {

const char kGenericNode[] = "GENERIC";
const char kDefaultLanguage[] = "en";

// The success flag is dropped, so a caller cannot learn from the result whether the member was
// present.
QString textOf(const CHIntent &record, const char *member)
{
    bool ok = false;
    return record.getString(QString::fromLatin1(member), &ok);
}

} // namespace

// Lists the components of this baseline that are marked as needing configuration, by a select over
// the cross-reference and component classes. A malformed key gives an empty list and a log line
// instead of a query.
HIntentList CComponentConfigUtility::getConfigurableComponents()
{
    // The key is one location id and one baseline id; an id holding "/" (a
    // third part) or an empty one names no baseline.
    const QStringList ids = m_baselineKey.split(QLatin1Char('/'), Qt::KeepEmptyParts);
    // KeepEmptyParts matters to this test: "12/34" gives two filled parts and passes, "12/" gives
    // an empty second part, and "12//34" gives three parts. With empty parts skipped, the last
    // would pass as "12/34".
    if (ids.size() != 2 || ids.at(0).isEmpty() || ids.at(1).isEmpty()) {
        FWR_LOG(m_logFile, 1,
                QStringLiteral("The baseline key [%1] does not name one location and one "
                               "baseline; no configurable component is listed.")
                    .arg(m_baselineKey));
        return HIntentList();
    }
    // The third term joins the two classes; without it each cross-reference row would pair with
    // every component that needs configuration. All values go into a single arg() call, which
    // fills the places in one pass, so a "%2" inside an id is not itself replaced, as it could be
    // in a chain of calls.
    const QString condition =
        QStringLiteral("CBaseLineComponentXRef.location_id == %1 AND "
                       "CBaseLineComponentXRef.bundle_id == %2 AND "
                       "CComponent.component_id == CBaseLineComponentXRef.component_id AND "
                       "CComponent.config_required == %3")
            .arg(CConditionParser::quoteValue(ids.at(0)), CConditionParser::quoteValue(ids.at(1)),
                 CConditionParser::quoteValue(QStringLiteral("TRUE")));
    QStringList items{QStringLiteral("CComponent.component_file_name"),
                      QStringLiteral("CComponent.component_id"),
                      QStringLiteral("CComponent.short_package_name")};
    QString groupBy;
    QString orderBy;
    bool ok = false;
    return CHIntent::select(items, &ok, condition, groupBy, orderBy, false, 0, -1);
}

// Reads the "en" row of the "GENERIC" node directly, without first trying the system language as
// findConfigRow does. When there is no row, the record holds only the id, "isCompNotFound" and
// "status"; otherwise these last two are absent and the parameters and component details are set.
HSharedPtr CComponentConfigUtility::showComponentConfiguration(const QString &componentId)
{
    HSharedPtr result(new CHIntent());
    HSharedPtr parameters(new CHIntent());
    parameters->setHIntentList(QStringLiteral("parameter"), HIntentList(), true);

    const HSharedPtr row = getNodeCfgInfoTablePtr(
        componentId, QString::fromLatin1(kDefaultLanguage), QString::fromLatin1(kGenericNode));
    result->setString(QStringLiteral("component_id"), componentId);
    if (!row) {
        result->setBool(QStringLiteral("isCompNotFound"), true);
        result->setString(QStringLiteral("status"),
                          QObject::tr("Unable to show component configuration as the component "
                                      "is not part of specified baseline"));
        return result;
    }

    QHash<QString, QString> values;
    // False means a document that cannot be parsed or one without a plain value. The component is
    // then still shown, with an empty parameter list. Encrypted parameters do not get into the
    // hash, so they do not appear here.
    if (!getParameterValues(textOf(*row, "config_file_data"), values))
        values.clear();
    // The table has no order of its own; parameters are shown by name.
    QStringList names = values.keys();
    // Plain QString order is case-sensitive, so "Zeta" comes before "alpha".
    std::sort(names.begin(), names.end());
    for (const QString &name : names) {
        CHIntent parameter;
        parameter.setString(QStringLiteral("value__attr"), values.value(name));
        parameter.setString(QStringLiteral("name__attr"), name);
        parameters->appendToHIntentList(QStringLiteral("parameter"), &parameter, true);
    }
    bool ok = false;
    result->setHSharedPtr(QStringLiteral("parameters"), parameters, true);
    result->setString(QStringLiteral("package_name"), getPackageName(componentId));
    result->setString(QStringLiteral("component_file_name"),
                      textOf(*row, "component_file_name"));
    result->setBool(QStringLiteral("is_configured"),
                    row->getBool(QStringLiteral("is_configured"), &ok));
    return result;
}

// Shows each component that getConfigurableComponents lists. One without a stored row still gets
// an entry, the record that carries "isCompNotFound".
HSharedPtr CComponentConfigUtility::showAllComponentConfiguration()
{
    HSharedPtr result(new CHIntent());
    result->setHIntentList(QStringLiteral("component"), HIntentList(), true);
    for (const HSharedPtr &component : getConfigurableComponents()) {
        if (!component)
            continue;
        const HSharedPtr shown = showComponentConfiguration(textOf(*component, "component_id"));
        result->appendToHIntentList(QStringLiteral("component"), shown.data(), true);
    }
    return result;
}

// Builds the content of a component's configuration files from its stored definitions and puts it
// into record. The record is written only at the very end, so when the method returns false it is
// unchanged.
bool CComponentConfigUtility::getComponentConfigFile(const QString &componentId,
                                                     const QString &workFolder,
                                                     const HSharedPtr &record)
{
    const HSharedPtr row = findConfigRow(componentId, QStringLiteral("getNodeCfgInfoTablePtr"));
    if (!row) {
        FWR_LOG(m_logFile, 1,
                QObject::tr("Unable to get component configuration for [%1] from database")
                    .arg(componentId));
        return false;
    }
    const QString definitions = textOf(*row, "config_file_data");
    // The nothrow form returns null when memory runs out, which is what the test below relies on.
    // The unique_ptr frees the model on each of the returns that follow.
    const std::unique_ptr<CComponentConfigInfo> model(new (std::nothrow)
                                                          CComponentConfigInfo(componentId,
                                                                               workFolder));
    if (!model) {
        FWR_LOG(m_logFile, 2, QStringLiteral("Failed to allocate memory for CComponentConfigInfo"));
        return false;
    }
    if (!model->loadParameters(definitions, true)) {
        FWR_LOG(m_logFile, 2,
                QStringLiteral("Could not load component configuration parameters for %1.")
                    .arg(componentId));
        return false;
    }
    // Nothing is logged here, unlike the failures above: a component may simply have no file
    // variables.
    if (!model->hasFileVariables())
        return false;

    QStringList files;
    QString content = QStringLiteral("");
    // The content is generated before record is tested, so a null record still costs that work and
    // then gives false.
    if (!model->getFileVariableContent(files, content) || !record)
        return false;
    // first() below needs an element, so content that comes without a file name gets this fixed
    // text as its name.
    if (files.isEmpty())
        files.append(QStringLiteral("<configFiles>"));
    record->setString(QStringLiteral("Type"), QStringLiteral("File"));
    // Only the first file name is recorded, while "Content" takes all of the generated text.
    record->setString(QStringLiteral("FileName"), files.first());
    record->setString(QStringLiteral("Content"), content);
    return true;
}
