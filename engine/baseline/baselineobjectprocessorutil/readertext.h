#ifndef FWR_ENGINE_BASELINE_BASELINEOBJECTPROCESSORUTIL_READERTEXT_H
#define FWR_ENGINE_BASELINE_BASELINEOBJECTPROCESSORUTIL_READERTEXT_H

// Small text accessors shared by the component readers.

#include <QString>

#include "common/hintent/hintent.h"

namespace readertext {

// A member read as text; empty for a missing record or member.
inline QString of(const CHIntent *record, const QString &member)
{
    if (!record)
        return QString();
    bool ok = false;
    return record->getString(member, &ok);
}

inline QString of(const HSharedPtr &record, const QString &member)
{
    return of(record.data(), member);
}

} // namespace readertext

#endif
