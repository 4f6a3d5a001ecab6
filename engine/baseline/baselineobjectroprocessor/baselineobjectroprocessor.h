#ifndef FWR_ENGINE_BASELINE_BASELINEOBJECTROPROCESSOR_BASELINEOBJECTROPROCESSOR_H
#define FWR_ENGINE_BASELINE_BASELINEOBJECTROPROCESSOR_BASELINEOBJECTROPROCESSOR_H

#include <QString>
#include <QStringList>

#include "engine/baseline/baselineobjectprocessor/baselineobjectprocessor.h"

// Manifest files fetched from a remote location, in download order.
extern const QStringList g_remoteManifestFileList;
// The optional prerequisite file of a remote location.
extern const QStringList g_remotePrereqFileList;

// The inventory processor of a "remote_only" location: the inherited
// pipeline, plus the location's remote URL from which its manifest folder
// is derived.
class CBaseLineObjectROprocessor : public CBaseLineObjectProcessor
{
    Q_OBJECT
public:
    CBaseLineObjectROprocessor(SBaseLineParams params, const QString &remoteUrl);
    ~CBaseLineObjectROprocessor() override;

    // The URL of the location's manifest folder: a URL holding
    // "/zeph/swpackages" (any case) loses its last two "/"-separated
    // sections and gets "/zeph_manifest"; any other loses its last section
    // and gets "/manifest". A trailing "/" leaves an empty last section.
    QString getManifestUrl() const;

    QString remoteUrl() const { return m_remoteUrl; }
    QString defaultRemoteLocation() const { return m_defaultRemoteLocation; }

    // fwr.ini key of the default remote download location; empty unless set.
    static const char *const kDefaultRemoteLocationKey;

signals:
    void quitDownloaderThread();
    void signalInternalError();
    void doneProcessingManifest();
    void ProcessingManifestFailed();

private:
    QString m_remoteUrl;
};

#endif
