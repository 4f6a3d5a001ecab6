// The baseline's server table at the end of an inventory: one
// CBaselineServerTable row per baseline and location with the filter flags,
// the servers of the baseline and the components for every server, and one
// CHardwareInfo child per recorded server with its components.

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"

#include <QFileInfo>
#include <QMutexLocker>

#include <algorithm>
#include <memory>

#include "common/hintent/hintent_txscope.h"
#include "engine/baseline/baselineobjectprocessorutil/readertree.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"

namespace {

const QString kServerTable = QStringLiteral("CBaselineServerTable");

// Writes the row with its children. A row that an earlier run left for the
// same baseline and location (the table's key) is rewritten in place: the
// new record takes its identity and the update replaces its children. The
// test and the write are one transaction, so that a worker of the baseline
// that writes the row at the same time is waited for and its row rewritten.
// False when nothing was stored.
bool storeServerTable(CHIntent *record, const QString &baselineId, const QString &locationId)
{
    CHIntentTxScope transaction;
    if (!transaction.isOpen())
        return false;
    bool ok = false;
    const HSharedPtr stored =
        CHIntent::findOne(kServerTable, &ok,
                          QStringList{QStringLiteral("bundle_id"), QStringLiteral("location_id")},
                          QStringList{baselineId, locationId});
    if (!stored)
        return record->save(-1, QString()) != 0 && transaction.commit();

    record->setInt(QStringLiteral("h_id"), stored->getInt(QStringLiteral("h_id"), &ok));
    record->setInt(QStringLiteral("attachable_id"),
                   stored->getInt(QStringLiteral("attachable_id"), &ok));
    record->setString(QStringLiteral("attachable_type"),
                      stored->getString(QStringLiteral("attachable_type"), &ok));
    record->setString(QStringLiteral("created_at"),
                      stored->getString(QStringLiteral("created_at"), &ok));
    return record->update(true) != 0 && transaction.commit();
}

} // namespace

QStringList CBaseLineObjectProcessorUtil::readBundleRomIds()
{
    QStringList romIds;
    // The id names a file inside the bundle folder only when it is a plain
    // file name; any other id has no bundle file.
    if (!isPlainFileName(m_params.baselineId))
        return romIds;
    const QString name = m_params.baselineId + QStringLiteral(".xml");
    const QString path = m_params.bundleLocation + QLatin1Char('/') + name;
    if (!QFileInfo::exists(path))
        return romIds;

    const HSharedPtr root = CHIntent::fromXmlFile(path);
    if (!root) {
        FWR_LOG8(m_logFile, 2, QStringLiteral("Unable to get bp xml %1").arg(name));
        return romIds;
    }
    const HSharedPtr products = fwrreaders::childRecord(root, "products");
    if (!products) {
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("Unable to get product tag information from %1").arg(name));
        return romIds;
    }
    QSet<QString> seen;
    for (const HSharedPtr &product : fwrreaders::recordList(products, "product")) {
        const QString rom = fwrreaders::text(product, "rom__attr");
        if (seen.contains(rom))
            continue;
        seen.insert(rom);
        romIds.append(rom);
    }
    return romIds;
}

void CBaseLineObjectProcessorUtil::populateBaselineServerTable()
{
    // The components are recorded by now; a copy keeps the lock short.
    QHash<QString, QStringList> serverComponents;
    QStringList allServerComponents;
    {
        QMutexLocker lock(&m_serverTypeMutex);
        serverComponents = m_serverTypeComponentHash;
        allServerComponents = m_platformIndependentCompList;
    }

    std::unique_ptr<CHIntent> record(CHIntent::createObject(kServerTable, false));
    if (!record)
        return;
    record->setString(QStringLiteral("bundle_id"), m_params.baselineId);
    record->setString(QStringLiteral("location_id"), m_params.locationId);
    record->setBool(QStringLiteral("disable_hardware_filter"), m_disableHardwareFilter);
    record->setBool(QStringLiteral("filter_internal_error"), m_filterInternalError);

    const QString saveFailed = QStringLiteral("save on CBaselineServerTable was not successful");
    if (m_disableHardwareFilter && !serverComponents.isEmpty()) {
        record->setString(QStringLiteral("logfile_name"), m_logFile);
        if (!storeServerTable(record.get(), m_params.baselineId, m_params.locationId))
            FWR_LOG8(m_logFile, 1, saveFailed);
        return;
    }

    // Servers by name, so that two runs over the same baseline give the same
    // children in the same order.
    QStringList servers = serverComponents.keys();
    std::sort(servers.begin(), servers.end());
    QStringList supportedServers;
    const QString childMember = QStringLiteral("servers_component_info");
    for (const QString &server : servers) {
        if (checkAbort())
            return;
        std::unique_ptr<CHIntent> info(
            CHIntent::createObject(QStringLiteral("CHardwareInfo"), false));
        if (!info)
            return;
        info->setString(QStringLiteral("system_name"), server);
        if (mp_systemMap && mp_systemMap->contains(server))
            info->setString(QStringLiteral("effectivedate"), mp_systemMap->value(server));
        info->setStringList(QStringLiteral("comp_list"), serverComponents.value(server));
        if (CGlobal::g_supportedServerList.isEmpty()
            || CGlobal::g_supportedServerList.contains(server))
            supportedServers.append(server);
        record->appendToHIntentList(childMember, info.get(), true);
    }

    if (supportedServers.isEmpty() && allServerComponents.isEmpty())
        return;

    QStringList romServers;
    if (isManifestBaseline() && !m_isZephManifest) {
        for (const QString &romId : readBundleRomIds())
            romServers += serversOfRomId(romId);
    }
    if (!romServers.isEmpty())
        record->setStringList(QStringLiteral("servers_name"), romServers);
    else if (!supportedServers.isEmpty())
        record->setStringList(QStringLiteral("servers_name"), supportedServers);
    if (!allServerComponents.isEmpty())
        record->setStringList(QStringLiteral("platform_independent_comp_list"),
                              allServerComponents);

    if (!storeServerTable(record.get(), m_params.baselineId, m_params.locationId))
        FWR_LOG8(m_logFile, 1, saveFailed);
}
