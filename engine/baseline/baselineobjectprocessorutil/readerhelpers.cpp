/*
 * Two lookups on parsed records: a text chosen by its language, and a member read as a list
 * whether it holds one record or several.
 */
#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"

QString CBaseLineObjectProcessorUtil::getXlateValueForLang(const HIntentList &records,
                                                           const QString &valueMember,
                                                           const QString &lang)
{
    for (const HSharedPtr &record : records) {
        if (!record)
            continue;
        bool ok = false;
        const QString recordLang = record->getString(QStringLiteral("lang__attr"), &ok);
        // Only case is ignored, so "EN" matches "en" but "en-US" does not. The first match
        // decides: if its value can't be read, the result is empty and later records aren't tried.
        if (recordLang.compare(lang, Qt::CaseInsensitive) != 0)
            continue;
        const QString value = record->getString(valueMember, &ok);
        return ok ? value : QString();
    }
    return QString();
}

HIntentList CBaseLineObjectProcessorUtil::childRecords(const HSharedPtr &record,
                                                       const QString &member)
{
    if (!record)
        return HIntentList();
    bool ok = false;
    const HIntentList list = record->getHIntentList(member, &ok);
    if (ok)
        return list;
    // Reached only when the member isn't readable as a list; a lone record is then wrapped.
    const HSharedPtr single = record->getHSharedPtr(member, &ok);
    if (single)
        return HIntentList() << single;
    return HIntentList();
}
