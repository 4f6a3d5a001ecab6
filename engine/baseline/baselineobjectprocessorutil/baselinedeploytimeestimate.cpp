#include "engine/baseline/baselineobjectprocessorutil/baselinedeploytimeestimate.h"

#include <QList>

// Fields: os kind, name, software key, component id, seconds, target kind.
const char *const CBaselineDeployTimeEstimate::pEstimateTimeData[] = {
    // ---- product rows -------------------------------------------------------
    ",,firmware:system,,50,adapter",
    ",tape,firmware:tape,,240,adapter",
    ",osn,firmware:osn,,600,device",
    ",,firmware:nic,,45,port",
    ",nic,firmware:nic,,450,port",
    ",,firmware:sas,,600,adapter",
    ",,firmware:sata,,600,adapter",
    ",qlogic,firmware:qlogic,,10,port",
    ",brocade,firmware:brocade,,10,port",
    ",tolva,firmware:tolva,,300,adapter",
    ",tolva,firmware:tolva6gb,,300,adapter",
    ",,firmware:switch:cisco,,1800,adapter",
    ",,firmware,,600,adapter",
    ",,software:rpm,,15,port",
    ",,driver:vmware:zip,,30,port",
    ",,software:vmware:zip,,30,port",

    // ---- PLACEHOLDER ROWS ---------------------------------------------------
    // Stand-ins until the product line supplies its own rows: the names and
    // keys below are invented; only the seconds follow the kind of update
    // each group stands for. None of them shares a key with a product row
    // above, so the lookup of those rows is not affected. Replace the whole
    // block (35 lines) when the real rows are supplied.
    // Version-probe files of Windows drivers and agents: 60.
    ",zephnic.sys,,,60,port",
    ",zephsas.sys,,,60,adapter",
    ",zephsata.sys,,,60,adapter",
    ",zephfc.sys,,,60,port",
    ",zephmgmtagent.exe,,,60,device",
    ",zephwbemprov.dll,,,60,device",
    ",zephvexachif.sys,,,60,device",
    // Power-controller firmware: 60.
    ",,firmware:sd:powerpic,,60,device",
    // Interconnect-module firmware: 5400.
    ",,firmware:icm,,5400,device",
    ",,firmware:icm:ethernet,,5400,device",
    ",,firmware:icm:fc,,5400,device",
    // Management-processor firmware, one row per generation: 600.
    ",,firmware:vexa2,,600,device",
    ",,firmware:vexa3,,600,device",
    ",,firmware:vexa4,,600,device",
    ",,firmware:vexa5,,600,device",
    ",,firmware:lpk-vexa,,600,device",
    // Storage controllers behind the storage-server keys: 600.
    ",,firmware:storageserver:sas,,600,adapter",
    ",,firmware:storageserver:sata,,600,adapter",
    ",,firmware:storageserver:raid,,600,adapter",
    // Storage enclosure expanders and the backplane switch: 300.
    ",,firmware:sd:sasexpander,,300,device",
    ",,firmware:enclosure:expander,,300,device",
    ",,firmware:sd:switchbackplane,,300,device",
    // Emulex adapters: 45.
    ",emulex,firmware:emulex,,45,port",
    ",,firmware:emulex,,45,port",
    // Cartridge-server and MCP switch firmware: 2700.
    ",,firmware:cartridge,,2700,device",
    ",,firmware:cartridge:chassis,,2700,device",
    ",,firmware:mcp_switch,,2700,device",
    // QLogic and Brocade switch firmware: 1800.
    ",,firmware:switch:qlogic,,1800,adapter",
    ",,firmware:switch:brocade,,1800,adapter",
    // Storage-array tools: 30 to 60.
    ",,software:storagearray:cli,,30,device",
    ",,software:storagearray:agent,,60,device",
    ",,software:storagearray:provider,,45,device",
    ",,driver:storagearray:mpio,,60,device",
    ",,software:storagearray:snmp,,30,device",
    ",,software:storagearray:utility,,30,device",
    // ---- end of placeholder rows --------------------------------------------
    nullptr,
};

CBaselineDeployTimeEstimate::CBaselineDeployTimeEstimate()
{
    for (int i = 0; pEstimateTimeData[i]; ++i)
        addEstimateRecord(QString::fromLatin1(pEstimateTimeData[i]).split(QLatin1Char(',')));
}

CBaselineDeployTimeEstimate::~CBaselineDeployTimeEstimate()
{
    qDeleteAll(m_estimates);
    m_estimates.clear();
}

void CBaselineDeployTimeEstimate::addEstimateRecord(const QStringList &fields)
{
    auto field = [&fields](int i) { return i < fields.size() ? fields.at(i) : QString(); };
    const QString key = field(1).isEmpty() ? field(2) : field(1);
    if (key.isEmpty())
        return;
    auto *record = new SDeployTimeEstimate;
    bool ok = false;
    record->seconds = field(4).toInt(&ok, 10);
    if (!ok)
        record->seconds = 0;
    record->name = field(1);
    record->targetKind = field(5);
    record->swKey = field(2);
    record->osKind = field(0);
    record->componentId = field(3);
    m_estimates.insert(key, record);
}

int CBaselineDeployTimeEstimate::getEstimatedDeployTime(const QString &name,
                                                        const QString &swKey,
                                                        const QString &osKind,
                                                        const QString &componentId) const
{
    // values() lists the most recently inserted record first.
    const QList<SDeployTimeEstimate *> byName = m_estimates.values(name);
    const QList<SDeployTimeEstimate *> byKey = m_estimates.values(swKey);

    int seconds = 0;
    if (byName.isEmpty() && byKey.isEmpty())
        return kDefaultSeconds;
    if (byName.size() == 1) {
        seconds = byName.first()->seconds;
    } else if (byKey.size() == 1) {
        seconds = byKey.first()->seconds;
    } else if (byName.size() < 2) {
        return kDefaultSeconds;
    } else {
        // Several rows share the name: the rows for this software key decide;
        // one that names a component id or an operating-system kind ends the
        // walk when it matches, a plain one gives its seconds and goes on.
        for (const SDeployTimeEstimate *record : byName) {
            if (record->swKey.isEmpty()
                || record->swKey.compare(swKey, Qt::CaseInsensitive) != 0)
                continue;
            if (!record->componentId.isEmpty()) {
                if (record->componentId.compare(componentId, Qt::CaseInsensitive) == 0) {
                    seconds = record->seconds;
                    break;
                }
            } else if (!record->osKind.isEmpty()) {
                if (record->osKind.compare(osKind, Qt::CaseInsensitive) == 0) {
                    seconds = record->seconds;
                    break;
                }
            } else {
                seconds = record->seconds;
            }
        }
    }
    return seconds == 0 ? kDefaultSeconds : seconds;
}
