#ifndef FWR_ENGINE_BASELINE_BASELINEOBJECTPROCESSORUTIL_READERHELPERS_H
#define FWR_ENGINE_BASELINE_BASELINEOBJECTPROCESSORUTIL_READERHELPERS_H

// Small helpers of the component readers over a metadata tree: a missing
// member reads as an empty text, a null record or an empty list.

#include <QString>
#include <QStringList>

#include "common/hintent/hintent.h"

namespace fwrreaders {

// A text member; "" when the record is null or the member is missing.
inline QString text(const CHIntent *record, const char *member)
{
    if (!record)
        return QString(QLatin1String(""));
    bool ok = false;
    const QString value = record->getString(QLatin1String(member), &ok);
    return ok ? value : QString(QLatin1String(""));
}

inline QString text(const HSharedPtr &record, const char *member)
{
    return text(record.data(), member);
}

// A base-10 number; 0 for an empty text or one that is no number.
inline qlonglong number(const QString &value)
{
    bool ok = false;
    const qlonglong result = value.toLongLong(&ok, 10);
    return ok ? result : 0;
}

inline bool containsNoCase(const QString &value, const char *part)
{
    return value.contains(QLatin1String(part), Qt::CaseInsensitive);
}

// The one child record of a member; null when it is missing, a text or a list.
inline HSharedPtr childRecord(const HSharedPtr &record, const char *member)
{
    if (!record)
        return HSharedPtr();
    bool ok = false;
    return record->getHSharedPtr(QLatin1String(member), &ok);
}

// A repeated element as a list of records: one occurrence reads as a list of
// one. The member is turned into its list form in the tree.
inline HIntentList recordList(const HSharedPtr &record, const char *member)
{
    if (!record)
        return HIntentList();
    record->convertToList(QLatin1String(member));
    bool ok = false;
    return record->getHIntentList(QLatin1String(member), &ok);
}

// A component's list of child records; empty when missing.
inline HIntentList childList(const CHIntent *record, const char *member)
{
    if (!record)
        return HIntentList();
    bool ok = false;
    return record->getHIntentList(QLatin1String(member), &ok);
}

// One attribute of every occurrence of a repeated element, in document order;
// an occurrence without the attribute (one with no attribute at all reads
// as a plain text member) gives "".
inline QStringList attributeOfEach(const HSharedPtr &record, const char *member,
                                   const char *attribute)
{
    QStringList values;
    if (!record || !record->hasMember(QLatin1String(member)))
        return values;
    record->convertToList(QLatin1String(member));
    bool ok = false;
    const HIntentList records = record->getHIntentList(QLatin1String(member), &ok);
    if (ok) {
        for (const HSharedPtr &entry : records)
            values.append(text(entry, attribute));
        return values;
    }
    const QStringList texts = record->getStringList(QLatin1String(member), &ok);
    for (int i = 0; i < texts.size(); ++i)
        values.append(QString(QLatin1String("")));
    return values;
}

} // namespace fwrreaders

#endif
