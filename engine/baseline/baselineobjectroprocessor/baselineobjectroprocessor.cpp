/*
 * Derives the URL of a location's manifest folder from its remote URL, reads the default remote
 * location from the engine configuration at construction, and defines the file lists that the
 * manifest download hands to wget.
 */
#include "engine/baseline/baselineobjectroprocessor/baselineobjectroprocessor.h"

#include <QSettings>

#include "engine/global/global.h"

const QStringList g_remoteManifestFileList{
    QStringLiteral("meta-ja.xml"),         QStringLiteral("meta-cn.xml"),
    QStringLiteral("system.xml"),          QStringLiteral("revision_history-ja.xml"),
    QStringLiteral("revision_history-cn.xml"), QStringLiteral("primary.xml"),
    QStringLiteral("device.xml")};

// Kept apart from the list above because a failed download of this file does not fail the manifest
// download.
const QStringList g_remotePrereqFileList{QStringLiteral("prerequisite_meta.xml")};

const char *const CBaseLineObjectROprocessor::kDefaultRemoteLocationKey =
    "Baseline/default_remote_location";

namespace {

// The text before the n-th "/" counted from the end (n >= 1); empty when
// the text holds fewer.
QString beforeSlashFromEnd(const QString &text, int n)
{
    int pos = text.size();
    for (int i = 0; i < n; ++i) {
        // At 0 the search below would start from -1, which Qt takes as the last character, and
        // find the later slashes again.
        if (pos <= 0)
            return QString();
        pos = text.lastIndexOf(QLatin1Char('/'), pos - 1);
        if (pos < 0)
            return QString();
    }
    // For "h/r/zeph/swpackages" and n = 2, pos goes 19, 8, 3 and "h/r" is returned.
    return text.left(pos);
}

} // namespace

CBaseLineObjectROprocessor::CBaseLineObjectROprocessor(SBaseLineParams params,
                                                       const QString &remoteUrl)
    : CBaseLineObjectProcessor(std::move(params)), m_remoteUrl(remoteUrl)
{
    // Without an engine configuration the member keeps its earlier value; a missing key gives an
    // empty string.
    if (CGlobal::gp_engineConfig)
        m_defaultRemoteLocation =
            CGlobal::gp_engineConfig->value(QLatin1String(kDefaultRemoteLocationKey))
                .toString()
                .trimmed();
}

CBaseLineObjectROprocessor::~CBaseLineObjectROprocessor() = default;

QString CBaseLineObjectROprocessor::getManifestUrl() const
{
    if (m_remoteUrl.contains(QLatin1String("/zeph/swpackages"), Qt::CaseInsensitive))
        return beforeSlashFromEnd(m_remoteUrl, 2) + QStringLiteral("/zeph_manifest");
    return beforeSlashFromEnd(m_remoteUrl, 1) + QStringLiteral("/manifest");
}
