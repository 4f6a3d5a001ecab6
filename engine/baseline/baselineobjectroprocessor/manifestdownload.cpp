// The remote location's manifest files, fetched with wget.
#include "engine/baseline/baselineobjectroprocessor/baselineobjectroprocessor.h"

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/common/wget/wget.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"

bool CBaseLineObjectROprocessor::downloadManifestFiles()
{
    const QString manifestUrl = getManifestUrl();
    const QString target = m_util->params().workingLocation;
    // These files are required: a failure here ends the run before the prerequisite file is looked
    // at.
    if (!wgetDownloadFiles(manifestUrl, target, g_remoteManifestFileList))
        return false;
    // Probing first lets the log tell a file that is absent from one that failed to download. None
    // of the three outcomes changes the result.
    if (!wgetUrlExists(manifestUrl + QStringLiteral("/prerequisite_meta.xml"))) {
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("Prerequisite_meta.xml not present in the remote location."));
    } else if (wgetDownloadFiles(manifestUrl, target, g_remotePrereqFileList)) {
        FWR_LOG8(m_logFile, 0, QStringLiteral("Downloaded prerequisite_meta.xml successfully"));
    } else {
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("Prerequisite_meta.xml download failed from the remote location"));
    }
    return true;
}

void CBaseLineObjectROprocessor::processManifest()
{
    // The files are located only after a successful download, since && stops at the first false.
    // Each call emits exactly one of the two signals.
    if (downloadManifestFiles() && m_util->locateManifestFiles(false))
        emit doneProcessingManifest();
    else
        emit ProcessingManifestFailed();
}
