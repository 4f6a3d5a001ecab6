/*
 * Small helpers that cut version texts into fields, read numbers from them and give three-way
 * results as -1, 0 or 1. The version classes build their parsing on the first kind and their
 * compare() methods on the last.
 */
#include "engine/common/versionid/versionid_rules.h"

#include <QRegularExpression>

namespace versionid_rules {

QString field(const QString &text, QChar sep, int n)
{
    return text.section(sep, n, n);
}

QString fieldsFrom(const QString &text, QChar sep, int n)
{
    return text.section(sep, n);
}

QString firstWord(const QString &text)
{
    return text.section(QLatin1Char(' '), 0, 0);
}

QChar fieldSeparator(const QString &text)
{
    // Presence decides, not position: "1.2_3-4" gives "-" although the other two come earlier.
    if (text.contains(QLatin1Char('-')))
        return QLatin1Char('-');
    if (text.contains(QLatin1Char('_')))
        return QLatin1Char('_');
    return QLatin1Char('.');
}

int readInt(const QString &text, bool *ok, int base)
{
    bool good = false;
    const int value = text.toInt(&good, base);
    if (ok)
        *ok = good;
    // The text "0" gives 0 as well, so only ok tells a failed read apart.
    return good ? value : 0;
}

bool isAlphanumeric(const QString &text)
{
    // Anchored at the very end: "$" alone would also accept a final line end.
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-zA-Z]+")));
    return re.match(text).hasMatch();
}

QString letterRun(const QString &text, int *pos)
{
    // "12ab3cd" gives "ab" at position 2.
    static const QRegularExpression re(QStringLiteral("([a-zA-Z]+)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) {
        if (pos)
            *pos = -1;
        return QString();
    }
    if (pos)
        *pos = m.capturedStart(1);
    return m.captured(1);
}

int textCompare(const QString &a, const QString &b)
{
    const int c = QString::compare(a, b, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int numberCompare(long long a, long long b)
{
    // Comparing rather than subtracting cannot overflow, however far apart the values are.
    return a < b ? -1 : (a > b ? 1 : 0);
}

int digitRunCompare(const QString &a, const QString &b)
{
    // Skip leading zeros, then the longer run is the greater number; runs of
    // one length compare digit by digit.
    int i = 0;
    // "007" against "12" leaves runs of 1 and 2 digits, so the first is smaller. A run of zeros
    // shrinks to nothing and equals an empty run.
    while (i < a.size() && a.at(i).digitValue() == 0)
        ++i;
    int j = 0;
    while (j < b.size() && b.at(j).digitValue() == 0)
        ++j;
    const int la = a.size() - i;
    const int lb = b.size() - j;
    if (la != lb)
        return la < lb ? -1 : 1;
    for (; i < a.size(); ++i, ++j) {
        const int da = a.at(i).digitValue();
        const int db = b.at(j).digitValue();
        if (da != db)
            return da < db ? -1 : 1;
    }
    return 0;
}

} // namespace versionid_rules
