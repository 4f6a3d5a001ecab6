#ifndef FWR_ENGINE_COMMON_VERSIONID_VMWAREDRIVERVERSIONID_H
#define FWR_ENGINE_COMMON_VERSIONID_VMWAREDRIVERVERSIONID_H

#include "engine/common/versionid/majorminorversionid.h"

// Driver versions for VMware hosts: up to four dotted numbers followed by "-"
// and a build suffix ("1.2.3.4-1build.600"). Keeps the part before the first
// "-" as its version text and orders by its dot-separated parts as text.
class CVMwareDriverVersionID : public CMajorMinorVersionID
{
public:
    explicit CVMwareDriverVersionID(QString version);

    QString className() const override;
    CVersionID *clone() const override;
    // The dot-separated parts of the two version texts pairwise as text; when
    // one list is a beginning of the other, the shorter orders first. A version
    // text with "*" on either side matches: 0.
    int compare(const CVersionID *other, bool withRevision) const override;

    int getSubSubMinor() const { return m_subSubMinor; }
    QString subMinorText() const { return m_subMinorText; }
    QString subSubMinorText() const { return m_subSubMinorText; }

protected:
    int m_subSubMinor = 0;
    QString m_subMinorText;
    QString m_subSubMinorText;

private:
    bool readDriver(const QString &text, QString *reason);
};

#endif
