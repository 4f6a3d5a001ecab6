#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMutexLocker>

#include <memory>

#include "common/hintent/hintent_txscope.h"
#include "engine/baseline/runoutcome/databasefailure.h"
#include "engine/common/device_family_map/devicefamilymap.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"

namespace {

// Whatever road savetodb leaves by, the component's classifications are
// not made again after it.
struct SClassificationsForgotten
{
    ~SClassificationsForgotten() { CBaseLineObjectProcessorUtil::forgetProductClassifications(); }
};

} // namespace

int CBaseLineObjectProcessorUtil::savetodb(CHIntent *component)
{
    const SClassificationsForgotten forgotten;
    if (!component)
        return 0;
    QElapsedTimer timer;
    timer.start();

    bool ok = false;
    const QString componentId = component->getString(QStringLiteral("component_id"), &ok);
    FWR_LOG8(m_logFile, 0, QStringLiteral("Before the Lock component name=%1").arg(componentId));

    int status = 0;
    {
        QMutexLocker lock(&linkRPM_mutex);
        const QString fileName = component->getString(QStringLiteral("component_file_name"), &ok);
        const QString baseName = CGlobal::removeExtension(fileName);
        // What the database refuses here leaves the component unstored, and
        // the run incomplete; a stopping run refuses writes of its own.
        CDatabaseFailureWatch database;
        // The end of a failure's ERROR: the database's reason, when it is
        // the database's, with the step noted as not stored.
        const auto refusal = [&]() -> QString {
            const QString why = database.refusal(QStringLiteral("component %1").arg(fileName));
            if (why.isEmpty())
                return QString();
            return QStringLiteral(": the database refused it (%1); the inventory fails, and a "
                                  "later run stores the component")
                .arg(why);
        };

        // The component tree and its cross-reference row are written in one
        // transaction: a run that ends between the two (killed, power lost)
        // would leave a component that no baseline refers to, and the next
        // run would take the stored row for a finished one. The device
        // family rows that reading the component created go with them. The
        // component loop keeps a transaction waiting for each component's
        // first write; this one begins it (under linkRPM_mutex, the order
        // that the RPM linking takes too) and the loop commits it together
        // with the run's progress.
        CHIntentTxScope transaction;
        if (!transaction.isOpen()) {
            FWR_LOG8(m_logFile, 2,
                     QStringLiteral("No transaction could be begun for component %1 (file %2); it is "
                                    "not saved%3")
                         .arg(componentId, fileName, refusal()));
            return 0;
        }

        // A row with this file name is shared by every baseline and location
        // that holds the package; it is never replaced. The test runs inside
        // the transaction: a worker of another baseline (or of this one)
        // that stores the file meanwhile is waited for, and its row kept.
        const bool stored = isComponentInDb(fileName);
        // The device families were resolved while reading, before the lock:
        // when other processes stored families since, they are resolved
        // again here, so that the component gets the families a run after
        // theirs would give it and no device gets a second family.
        if (CDeviceFamilyMap::catchUpWithTable()) {
            FWR_LOG8(m_logFile, 0,
                     QStringLiteral("Other runs stored device families while component %1 (file %2) "
                                    "was read; its families are resolved again")
                         .arg(componentId, fileName));
            CDeviceFamilyMap::dropDeferredRows();
            if (!stored)
                refreshProductFamily(component);
        }
        CDeviceFamilyMap::storeDeferredRows();

        bool insertFailed = false;
        if (stored) {
            FWR_LOG8(m_logFile, 0,
                     QStringLiteral("Component file %1 already has a row in the component table; it is kept")
                         .arg(fileName));
        } else {
            status = component->save(-1, QString());
            if (status <= 0) {
                status = 0;
                insertFailed = true;
                FWR_LOG8(m_logFile, 2,
                         QStringLiteral("Insert into the component table failed for component %1 (file %2); "
                                        "no cross reference is written for it%3")
                             .arg(componentId, fileName, refusal()));
            }
        }

        bool written = !insertFailed;
        const bool remoteOnly =
            m_params.locationType.compare(QLatin1String("remote_only"), Qt::CaseInsensitive) == 0;
        if (!CGlobal::g_isServiceOnlyMode && !CGlobal::g_tarselMode && !remoteOnly) {
            verifySignature(fileName, false, m_params.signatureCheckFlag);
        } else {
            FWR_LOG8(m_logFile, 3,
                     QStringLiteral("Skipping Signature verification in service only/tarsel mode"));
            // Without a stored component a cross reference would make later
            // runs skip the file for good.
            if (written && !updateXRefSigFileLocation(baseName, QStringLiteral("SIGFILE_NOTNEEDED"))) {
                written = false;
                FWR_LOG8(m_logFile, 2,
                         QStringLiteral("The cross reference of component %1 (file %2) could not be "
                                        "written; the component is not saved%3")
                             .arg(componentId, fileName, refusal()));
            }
        }
        if (written && !transaction.commit()) {
            written = false;
            FWR_LOG8(m_logFile, 2,
                     QStringLiteral("The save of component %1 (file %2) could not be committed%3")
                         .arg(componentId, fileName, refusal()));
        }
        if (!written) {
            transaction.rollback();
            status = 0;
        }
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("Component table update for component %1 success status = %2")
                     .arg(componentId, QString::number(status)));
    }
    FWR_LOG8(m_logFile, 0, QStringLiteral("After the Lock component name=%1").arg(componentId));
    FWR_LOG8(m_logFile, 0,
             QStringLiteral("Time taken savetodb()= [%1] msecs").arg(timer.elapsed()));
    return status;
}

bool CBaseLineObjectProcessorUtil::isComponentInDb(const QString &componentFileName)
{
    bool ok = false;
    return CHIntent::exists(QStringLiteral("CComponent"), &ok,
                            QStringList{QStringLiteral("component_file_name")},
                            QStringList{componentFileName});
}

bool CBaseLineObjectProcessorUtil::updateXRefSigFileLocation(const QString &componentId,
                                                             const QString &sigFileLocation)
{
    // The test and the insert are one step for every process writing the
    // database (two workers of the baseline would both add the row). Inside
    // the caller's transaction this is a savepoint of it.
    CHIntentTxScope transaction;
    if (!transaction.isOpen())
        return false;
    bool ok = false;
    const HSharedPtr xref = CHIntent::findOne(
        QStringLiteral("CBaseLineComponentXRef"), &ok,
        QStringList{QStringLiteral("bundle_id"), QStringLiteral("location_id"),
                    QStringLiteral("component_id")},
        QStringList{m_params.baselineId, m_params.locationId, componentId});
    if (xref) {
        xref->setString(QStringLiteral("sigfile_location"), sigFileLocation);
        return xref->update(true) != 0 && transaction.commit();
    }
    std::unique_ptr<CHIntent> row(
        CHIntent::createObject(QStringLiteral("CBaseLineComponentXRef"), false));
    if (!row)
        return false;
    row->setString(QStringLiteral("bundle_id"), m_params.baselineId);
    row->setString(QStringLiteral("component_id"), componentId);
    row->setString(QStringLiteral("location_id"), m_params.locationId);
    row->setString(QStringLiteral("sigfile_location"), sigFileLocation);
    return row->save(-1, QString()) > 0 && transaction.commit();
}

bool CBaseLineObjectProcessorUtil::isOverrideDbDefaultLocation() const
{
    return CGlobal::g_overridedb
           && m_params.bundleLocation == CGlobal::g_engineAppDir.absolutePath();
}
