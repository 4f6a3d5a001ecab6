// Stand-ins until the server-table and configuration-info work lands; this
// file goes when it does.
#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"
void CBaseLineObjectProcessorUtil::addServerTypeApplicability(const QString &c, const QStringList &servers)
{
    // An empty list stands for every server, so only the platform-independent list is touched.
    if (servers.isEmpty()) {
        if (!m_platformIndependentCompList.contains(c)) m_platformIndependentCompList.append(c);
        FWR_LOG8(m_logFile, 0, QStringLiteral("component %1 is applicable for all server types").arg(c));
        return;
    }
    // Indexing creates the server's list on first use; the test keeps a repeated component from
    // being listed twice.
    for (const QString &s : servers) { QStringList &l = m_serverTypeComponentHash[s]; if (!l.contains(c)) l.append(c); }
}
// False for every component; the argument is ignored.
bool CBaseLineObjectProcessorUtil::componentConfigInfoExists(CHIntent *) { return false; }
