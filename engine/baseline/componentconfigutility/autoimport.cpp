// The import of component configurations that ends every completed
// inventory run, and its task row.

#include "engine/baseline/componentconfigutility/componentconfigutility.h"

#include <QObject>

#include <memory>
#include <new>

#include "engine/global/global.h"
#include "engine/localizer/localizer.h"
#include "engine/logger/logger.h"
#include "tables/tasks.h"

// Nothing is returned to the caller: the outcome goes to the task row, and problems with the
// utility object or the row go to callerLogFile.
void CComponentConfigUtility::autoImportComponentConfig(const SBaseLineParams &params,
                                                        const QString &callerLogFile)
{
    const QString location = params.importConfigLocation;
    const QString resource = params.baselineName + QStringLiteral(" at ") + params.bundleLocation;

    bool ok = false;
    QString sessionId = QStringLiteral("");
    const HSharedPtr locationRow = CHIntent::findOne(QStringLiteral("CBaseLineLocationTable"), &ok,
                                                     QStringLiteral("locationid"),
                                                     params.locationId);
    // Without a location row the session id stays empty, and the import still runs.
    if (locationRow)
        sessionId = locationRow->getString(QStringLiteral("sessionid"), &ok);

    // The nothrow form yields null instead of throwing when the object's memory cannot be had,
    // which is what makes the check below work. That path returns without a task row.
    const std::unique_ptr<CComponentConfigUtility> utility(new (std::nothrow)
        CComponentConfigUtility(params.locationId + QLatin1Char('/') + params.baselineId));
    if (!utility) {
        FWR_LOG(callerLogFile, 0,
                QStringLiteral("Failed to import component configuration - unable to allocate "
                               "memory for componentconfigutility object"));
        return;
    }

    // Used for display only; the import gets the location as configured. "/opt/conf" is shown as
    // "/opt/conf/".
    const QString shownLocation =
        location.endsWith(QLatin1Char('/')) ? location : location + QLatin1Char('/');
    QString notFound;
    QString failed;
    QString imported;
    // The returned record is ignored, as the three id lists are enough for the row.
    utility->importComponentConfiguration(location, notFound, failed, imported);

    const CLocalizer &localizer = CLocalizer::getInstance();
    // The order of the fields is fixed: imported, failed, not found, location. With A imported, B
    // failed and none missing, the status is "A|B||/opt/conf/".
    QString status = imported + QLatin1Char('|') + failed + QLatin1Char('|') + notFound
                     + QLatin1Char('|') + shownLocation;
    int criticality = eTaskImportDone;
    // Only when all three lists are empty does a sentence replace the joined status. A run with
    // nothing but failures keeps eTaskImportDone and shows them in its second field.
    if (imported.isEmpty() && failed.isEmpty() && notFound.isEmpty()) {
        status = localizer.localize(
            CGlobal::g_osLanguage,
            QObject::tr("Importing configuration was not required as no component "
                        "configurations were available at %1")
                .arg(shownLocation));
        criticality = eTaskImportNotRequired;
    }
    const QString state =
        localizer.localize(CGlobal::g_osLanguage, QObject::tr("AutoImport configuration."));
    // An unsaved row is only logged; the import is not undone.
    if (!utility->addTaskEntry(resource, status, state, sessionId, criticality))
        FWR_LOG(callerLogFile, 2,
                QStringLiteral("The task row of the component configuration import for %1 could "
                               "not be saved")
                    .arg(resource));
}
