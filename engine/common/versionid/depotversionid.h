#ifndef FWR_ENGINE_COMMON_VERSIONID_DEPOTVERSIONID_H
#define FWR_ENGINE_COMMON_VERSIONID_DEPOTVERSIONID_H

#include "engine/common/versionid/versionid.h"

// Versions of software depots: dot-separated fields of any form, ordered field
// by field, and within a field by runs of digits (by value) and of other
// characters (as text). A field "*" matches whatever stands at that place and
// beyond. Every text is valid.
class CDEPOTVersionID : public CVersionID
{
public:
    explicit CDEPOTVersionID(QString version);

    QString className() const override;
    CVersionID *clone() const override;
    // A null other orders first (1). withRevision is not used.
    int compare(const CVersionID *other, bool withRevision) const override;

    // Maximal runs of digits and of non-digits ("ab12c": "ab", "12", "c").
    static QStringList runsOf(const QString &field);
};

#endif
