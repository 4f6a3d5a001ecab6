#include "engine/common/versionid/versionid.h"

#include "engine/common/versionid/dateversionid.h"
#include "engine/common/versionid/depotversionid.h"
#include "engine/common/versionid/firmwareversionid.h"
#include "engine/common/versionid/majorminorversionid.h"
#include "engine/common/versionid/rpmversionid.h"

#include "engine/common/versionid/versionid_rules.h"

#include <typeinfo>

CVersionID::~CVersionID() = default;

bool CVersionID::compareWithOperator(const QString &op, const CVersionID *other,
                                     bool withRevision) const
{
    if (!other)
        return false;
    // A whole text "*" matches anything, whatever the operator.
    if (m_version == QLatin1String("*") || other->m_version == QLatin1String("*"))
        return true;
    const int rc = compare(other, withRevision);
    if (op == QLatin1String("EQ"))
        return rc == 0;
    if (op == QLatin1String("NE"))
        return rc != 0;
    if (op == QLatin1String("GT"))
        return rc > 0;
    if (op == QLatin1String("GTE") || op == QLatin1String("GE"))
        return rc >= 0;
    if (op == QLatin1String("LT"))
        return rc < 0;
    if (op == QLatin1String("LTE") || op == QLatin1String("LE"))
        return rc <= 0;
    return false;
}

CVersionID *CVersionID::createVersionID(const QString &className, const QString &version)
{
    if (className == QLatin1String("CMajorMinorVersionID"))
        return new CMajorMinorVersionID(version);
    if (className == QLatin1String("CDateVersionID"))
        return new CDateVersionID(version);
    if (className == QLatin1String("CSCSIVersionID"))
        return new CSCSIVersionID(version);
    if (className == QLatin1String("CLKVVersionID"))
        return new CLKVVersionID(version);
    if (className == QLatin1String("CVEXAVersionID"))
        return new CVEXAVersionID(version);
    if (className == QLatin1String("CFCHBAVersionID"))
        return new CFCHBAVersionID(version);
    if (className == QLatin1String("CRPMVersionID"))
        return new CRPMVersionID(version);
    if (className == QLatin1String("CDEPOTVersionID"))
        return new CDEPOTVersionID(version);
    return nullptr;
}

int CVersionID::compareForeign(const CVersionID *other) const
{
    if (!other)
        return 1;
    return versionid_rules::textCompare(m_version, other->m_version);
}

bool CVersionID::sameClass(const CVersionID *other) const
{
    return other && typeid(*this) == typeid(*other);
}

const CVersionID *CVersionID::newest(const QList<const CVersionID *> &versions, bool withRevision)
{
    // One scan keeps the first version that a later one does not beat. As a
    // match is not transitive, an earlier version passed over as matching
    // may still beat the one kept: scan again until none does. Every change
    // moves up an order without cycles, so this ends (at worst n scans).
    const CVersionID *best = nullptr;
    for (bool changed = true; changed;) {
        changed = false;
        for (const CVersionID *version : versions) {
            if (!version || version == best)
                continue;
            if (!best || version->compare(best, withRevision) > 0) {
                best = version;
                changed = true;
            }
        }
    }
    return best;
}
