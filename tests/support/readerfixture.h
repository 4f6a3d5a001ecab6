// A test base for the component metadata readers of the processor utility:
// the utility fixture with working and bundle locations in the temporary
// folder and short accessors for the rows the readers write.

#ifndef FWR_TESTS_SUPPORT_READERFIXTURE_H
#define FWR_TESTS_SUPPORT_READERFIXTURE_H

#include "support/utilfixture.h"

namespace fwrtest {

class ReaderTest : public UtilTest
{
protected:
    // Run parameters whose working location ("work") and bundle location
    // ("bundle") lie in the temporary folder.
    SBaseLineParams readerParams() const
    {
        SBaseLineParams p = params();
        p.workingLocation = tmpPath(QStringLiteral("work"));
        p.bundleLocation = tmpPath(QStringLiteral("bundle"));
        return p;
    }

    static HIntentList children(const CHIntent &record, const QString &member)
    {
        bool ok = false;
        return record.getHIntentList(member, &ok);
    }
    static QString text(const HSharedPtr &record, const QString &member)
    {
        bool ok = false;
        return record ? record->getString(member, &ok) : QString();
    }
    static QString text(const CHIntent &record, const QString &member)
    {
        bool ok = false;
        return record.getString(member, &ok);
    }
    static qlonglong number(const HSharedPtr &record, const QString &member)
    {
        bool ok = false;
        return record ? record->getLongLong(member, &ok) : 0;
    }
    static bool flag(const HSharedPtr &record, const QString &member)
    {
        bool ok = false;
        return record && record->getBool(member, &ok);
    }
    static bool flag(const CHIntent &record, const QString &member)
    {
        bool ok = false;
        return record.getBool(member, &ok);
    }
};

} // namespace fwrtest

#endif
