#ifndef FWR_TESTS_SUPPORT_RECORDBUILD_H
#define FWR_TESTS_SUPPORT_RECORDBUILD_H

#include <QString>

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "common/hintent/hintent.h"

namespace fwrtest {

// A record of a registered table class ("CHIntent": a plain record) with
// the given text members.
inline HSharedPtr makeRecord(const char *className,
                             std::initializer_list<std::pair<const char *, QString>> texts = {})
{
    const QString name = QString::fromLatin1(className);
    HSharedPtr r(name == QLatin1String("CHIntent") ? new CHIntent()
                                                   : CHIntent::createObject(name, false));
    for (const auto &t : texts)
        r->setString(QString::fromLatin1(t.first), t.second);
    return r;
}

// Stores the record as a new row (or updates its row); fails the test when
// the save fails.
inline void saveRecord(const HSharedPtr &r) { ASSERT_GT(r->save(-1, QString()), 0); }

// A text member; "<null>" for a null record.
inline QString recordText(const HSharedPtr &r, const char *name)
{
    bool ok = false;
    return r ? r->getString(QString::fromLatin1(name), &ok) : QStringLiteral("<null>");
}

} // namespace fwrtest

#endif
