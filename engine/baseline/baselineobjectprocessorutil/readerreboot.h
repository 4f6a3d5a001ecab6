#ifndef FWR_ENGINE_BASELINE_BASELINEOBJECTPROCESSORUTIL_READERREBOOT_H
#define FWR_ENGINE_BASELINE_BASELINEOBJECTPROCESSORUTIL_READERREBOOT_H

// The reboot words of component metadata (XML and JSON form alike) and the
// result codes whose texts explain them.

#include <QString>

#include "common/hintent/hintent.h"
#include "tables/rebootdetails.h"

namespace fwrreaders {

inline bool equalsNoCase(const QString &value, const char *word)
{
    return value.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// The stored reboot value of a requirement word: "Yes" is "Required", "No"
// in any case is "No"; anything else is kept as written.
inline QString normalisedRebootValue(const QString &value)
{
    if (equalsNoCase(value, "Yes"))
        return QStringLiteral("Required");
    if (equalsNoCase(value, "No"))
        return QStringLiteral("No");
    return value;
}

inline int rebootTextCode(const QString &value)
{
    if (equalsNoCase(value, "Environment Dependent"))
        return 9002;
    if (equalsNoCase(value, "Required"))
        return 9003;
    if (equalsNoCase(value, "Optional"))
        return 9004;
    return 9000;
}

// Whether a reboot-required text says that no reboot is needed.
inline bool meansNoReboot(const QString &value)
{
    return value.isEmpty() || equalsNoCase(value, "No") || equalsNoCase(value, "false");
}

// The stored requirement word: the stated one, else "No" or "Required" by
// whether the reboot-required text said no reboot; then normalised.
inline QString rebootRequirement(const QString &stated, bool noReboot)
{
    if (!stated.isEmpty())
        return normalisedRebootValue(stated);
    return noReboot ? QStringLiteral("No") : QStringLiteral("Required");
}

// One CRebootDetails child of the component for a language.
inline void appendRebootRow(CHIntent *component, const QString &value, const QString &language)
{
    CRebootDetails row;
    row.setString(QStringLiteral("value"), value);
    row.setString(QStringLiteral("language"), language);
    row.setInt(QStringLiteral("text_hcode"), rebootTextCode(value));
    component->appendToHIntentList(QStringLiteral("reboot_details"), &row, true);
}

} // namespace fwrreaders

#endif
