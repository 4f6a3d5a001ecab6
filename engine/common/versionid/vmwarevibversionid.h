#ifndef FWR_ENGINE_COMMON_VERSIONID_VMWAREVIBVERSIONID_H
#define FWR_ENGINE_COMMON_VERSIONID_VMWAREVIBVERSIONID_H

#include "engine/common/versionid/versionid.h"

#include <QStringList>

// Versions of VMware installation bundles (VIBs): a driver version followed by
// a vendor mark "OEM" or "vmw" and a build ("1.0.0.0-1OEM.670",
// "6.7.0-1.25.1vmw.670"). Keeps the part before the mark as dot-separated
// parts and orders part by part (letters, a number, letters).
class CVMwareVIBVersionID : public CVersionID
{
public:
    explicit CVMwareVIBVersionID(QString version);

    QString className() const override;
    CVersionID *clone() const override;
    // Part by part; when one version's parts are a beginning of the other's,
    // the one with fewer parts orders first. withRevision is not used.
    int compare(const CVersionID *other, bool withRevision) const override;
    virtual QStringList versionParts() const;

    // [leading non-digits, the digits after them, the non-digits after those].
    static QStringList splitPart(const QString &part);
    static int comparePart(const QStringList &a, const QStringList &b);

protected:
    QStringList m_parts;
};

#endif
