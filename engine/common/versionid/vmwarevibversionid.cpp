/*
 * Cuts a bundle version into a list of parts at construction and orders two objects by walking
 * both lists in step. Each pair of parts is split into letters, number and letters, and the first
 * difference decides. The full text is kept beside the parts, so clone() can cut it again in the
 * same way.
 */
#include "engine/common/versionid/vmwarevibversionid.h"

#include "engine/common/versionid/versionid_rules.h"

#include <QRegularExpression>

using namespace versionid_rules;

CVMwareVIBVersionID::CVMwareVIBVersionID(QString version)
{
    // An empty text leaves the object invalid and without parts.
    if (version.isEmpty())
        return;
    const int oem = version.indexOf(QLatin1String("OEM"), 0, Qt::CaseInsensitive);
    const int vmw = version.indexOf(QLatin1String("vmw"), 0, Qt::CaseInsensitive);
    if (oem >= 0 || vmw >= 0) {
        // "OEM" decides the cut whenever it is present, even if "vmw" comes earlier.
        const QString work = version.left(oem >= 0 ? oem : vmw);
        m_parts = work.split(QLatin1Char('.'), Qt::KeepEmptyParts);
        // split() with empty parts kept returns at least one part, even for a text that begins
        // with the mark, so last() has an element.
        const QString last = m_parts.last();
        const QLatin1String mark("vmw-");
        // This can only hold after a cut at "OEM", since a cut at the first "vmw" leaves none
        // behind.
        if (last.contains(mark, Qt::CaseInsensitive)) {
            // The text between the first and the second "vmw-" of the whole text.
            const int from = version.indexOf(mark, 0, Qt::CaseInsensitive) + mark.size();
            const int to = version.indexOf(mark, from, Qt::CaseInsensitive);
            m_parts.last() = to >= 0 ? version.mid(from, to - from) : version.mid(from);
        } else if (last.contains(QLatin1Char('-'))) {
            m_parts.removeLast();
            m_parts << last.split(QLatin1Char('-'), Qt::KeepEmptyParts);
        }
    } else {
        QString work = version;
        work.replace(QLatin1Char('-'), QLatin1Char('.'));
        m_parts = work.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    }
    m_version = version;
    m_bValid = true;
}

QString CVMwareVIBVersionID::className() const
{
    return QStringLiteral("CVMwareVIBVersionID");
}

CVersionID *CVMwareVIBVersionID::clone() const
{
    return new CVMwareVIBVersionID(m_version);
}

QStringList CVMwareVIBVersionID::versionParts() const
{
    return m_parts;
}

QStringList CVMwareVIBVersionID::splitPart(const QString &part)
{
    // Each group may be empty, and what follows the third is left out: "2b3" gives "", "2", "b".
    static const QRegularExpression re(QStringLiteral("(\\D*)(\\d*)(\\D*)"));
    const QRegularExpressionMatch m = re.match(part);
    if (!m.hasMatch())
        return QStringList{part, QString(), QString()};
    return QStringList{m.captured(1), m.captured(2), m.captured(3)};
}

int CVMwareVIBVersionID::comparePart(const QStringList &a, const QStringList &b)
{
    if (a.size() < 3)
        return b.size() < 3 ? 0 : -1;
    if (b.size() < 3)
        return 1;
    int c = textCompare(a.at(0), b.at(0));
    if (c)
        return c;
    bool ok = false;
    // An empty digit group reads as 0, so "a" and "a0" match.
    const int na = readInt(a.at(1), &ok);
    const int nb = readInt(b.at(1), &ok);
    if ((c = numberCompare(na, nb)))
        return c;
    return textCompare(a.at(2), b.at(2));
}

int CVMwareVIBVersionID::compare(const CVersionID *other, bool) const
{
    if (!sameClass(other))
        return compareForeign(other);
    const QStringList theirs = static_cast<const CVMwareVIBVersionID *>(other)->versionParts();
    const QStringList mine = versionParts();
    for (int i = 0; i < mine.size(); ++i) {
        if (i == theirs.size())
            return 1;
        const int c = comparePart(splitPart(mine.at(i)), splitPart(theirs.at(i)));
        if (c)
            return c;
    }
    return mine.size() < theirs.size() ? -1 : 0;
}
