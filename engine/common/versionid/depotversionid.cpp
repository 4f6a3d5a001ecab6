#include "engine/common/versionid/depotversionid.h"

#include "engine/common/versionid/versionid_rules.h"

#include <QStringList>

using namespace versionid_rules;

CDEPOTVersionID::CDEPOTVersionID(QString version)
{
    m_version = version;
    m_bValid = true;
}

QString CDEPOTVersionID::className() const
{
    return QStringLiteral("CDEPOTVersionID");
}

CVersionID *CDEPOTVersionID::clone() const
{
    return new CDEPOTVersionID(m_version);
}

QStringList CDEPOTVersionID::runsOf(const QString &field)
{
    QStringList runs;
    int start = 0;
    for (int i = 1; i <= field.size(); ++i) {
        if (i == field.size() || field.at(i).isDigit() != field.at(start).isDigit()) {
            runs << field.mid(start, i - start);
            start = i;
        }
    }
    return runs;
}

namespace {

// Digit runs compare by value, whatever their length. A digit run against a
// run of other characters takes the place of the digit "0" in the character
// order, so that every run of digits sits at one place among the others.
int compareRuns(const QString &a, const QString &b)
{
    const bool da = a.at(0).isDigit();
    const bool db = b.at(0).isDigit();
    if (da && db)
        return digitRunCompare(a, b);
    if (da)
        return b.at(0) < QLatin1Char('0') ? 1 : -1;
    if (db)
        return a.at(0) < QLatin1Char('0') ? -1 : 1;
    return textCompare(a, b);
}

} // namespace

int CDEPOTVersionID::compare(const CVersionID *other, bool) const
{
    if (!other)
        return 1;
    if (!sameClass(other))
        return compareForeign(other);
    const QStringList left = m_version.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const QStringList right = other->versionText().split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const QLatin1String star("*");
    for (int i = 0; i < left.size() || i < right.size(); ++i) {
        // A "*" field on either side matches the rest.
        if ((i < left.size() && left.at(i) == star) || (i < right.size() && right.at(i) == star))
            return 0;
        if (i == left.size())
            return -1;
        if (i == right.size())
            return 1;
        const QStringList lruns = runsOf(left.at(i));
        const QStringList rruns = runsOf(right.at(i));
        for (int j = 0; j < lruns.size(); ++j) {
            if (j == rruns.size())
                return 1;
            const int c = compareRuns(lruns.at(j), rruns.at(j));
            if (c)
                return c;
        }
        if (lruns.size() < rruns.size())
            return -1;
    }
    return 0;
}
