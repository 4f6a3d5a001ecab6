/*
 * Registers the dependency log with the logger, then has the shared master dependency store fill
 * itself. The logger is optional, but without a store the function logs an error if it can and
 * returns with nothing populated.
 */
#include "engine/global/global.h"

#include "engine/baseline/masterdependencies/masterdependencies.h"
#include "engine/logger/logger.h"

void CGlobal::initMasterDependencies()
{
    const QString logFile = g_engineTmpDir.absolutePath() + QStringLiteral("/dependency.log");
    if (gp_logger)
        gp_logger->addLogFile(logFile,
                              QStringLiteral("Master Dependency and Platform Dependency parsing Log"));

    CMasterDependencies *store = CMasterDependencies::getInstance();
    if (!store) {
        if (gp_logger)
            gp_logger->log(logFile, 0, QByteArray("../../engine/global"), __LINE__,
                           QStringLiteral("Error: Not able to Get the Master Dependencies structure."));
        return;
    }
    store->populateMasterDependencies();
}
