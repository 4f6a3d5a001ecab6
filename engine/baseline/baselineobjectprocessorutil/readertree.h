#ifndef FWR_ENGINE_BASELINE_BASELINEOBJECTPROCESSORUTIL_READERTREE_H
#define FWR_ENGINE_BASELINE_BASELINEOBJECTPROCESSORUTIL_READERTREE_H

// Helpers of the component readers over a metadata tree: a missing member
// reads as an empty text, a null record or an empty list. Nothing here
// changes the tree.

#include <QString>
#include <QStringList>

#include "common/hintent/hintent.h"
#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/baselineobjectprocessorutil/readertext.h"

namespace fwrreaders {

// A text member; "" (never the null text) when the record or member is missing.
inline QString text(const CHIntent *record, const char *member)
{
    const QString value = readertext::of(record, QLatin1String(member));
    return value.isNull() ? QString(QLatin1String("")) : value;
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

// A repeated element as a list of records: one occurrence reads as a list of one.
inline HIntentList recordList(const HSharedPtr &record, const char *member)
{
    return CBaseLineObjectProcessorUtil::childRecords(record, QLatin1String(member));
}

// A component's list of child records; empty when missing.
inline HIntentList childList(const CHIntent *record, const char *member)
{
    if (!record)
        return HIntentList();
    bool ok = false;
    return record->getHIntentList(QLatin1String(member), &ok);
}

// One attribute of every occurrence of a repeated element, in document order.
// An occurrence without the attribute gives "", also one with no attribute at
// all, which the tree keeps as a plain text member.
inline QStringList attributeOfEach(const HSharedPtr &record, const char *member,
                                   const char *attribute)
{
    QStringList values;
    const QString name = QLatin1String(member);
    if (!record || !record->hasMember(name))
        return values;
    const HIntentList records = recordList(record, member);
    if (!records.isEmpty()) {
        for (const HSharedPtr &entry : records)
            values.append(text(entry, attribute));
        return values;
    }
    bool ok = false;
    record->getString(name, &ok);
    const int count = ok ? 1 : record->getStringList(name, &ok).size();
    for (int i = 0; i < count; ++i)
        values.append(QString(QLatin1String("")));
    return values;
}

// Appends one key/language/value row of class T to the component's list.
template <typename T>
void appendKeyedRow(CHIntent *component, const char *list, const QString &key,
                    const QString &language, const QString &value)
{
    T row;
    row.setString(QStringLiteral("key"), key);
    row.setString(QStringLiteral("language"), language);
    row.setString(QStringLiteral("value"), value);
    component->appendToHIntentList(QLatin1String(list), &row, true);
}

// Missing build bounds of a 10.0 operating system from the release year in
// its name (operatingsystems.cpp); bounds above 0 stay.
void fillBuildsFromYear(const QString &name, qlonglong major, qlonglong minor, qlonglong &min,
                        qlonglong &max);

// Member names of one operating-system entry: the component XML's attributes
// or the product JSON's keys.
struct SOsEntryKeys {
    const char *name;
    const char *platform;
    const char *major;
    const char *minor;
    const char *serviceRelease;
    const char *edition;
};

// The columns every operating-system row takes from its entry (name,
// platform, version, service release, edition, product type; operatingsystems.cpp);
// the build range and the key are the caller's.
void fillOsRow(CHIntent &os, const CHIntent *entry, const SOsEntryKeys &keys);

} // namespace fwrreaders

#endif
