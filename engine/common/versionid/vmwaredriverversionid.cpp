/*
 * Reads a driver version into numbers and texts for its getters, while the ordering works on the
 * stored version text alone, cut at its dots. The constructor lets the parent read the whole text,
 * then reads the fields again by the driver rules and shortens the version text on success.
 */
#include "engine/common/versionid/vmwaredriverversionid.h"

#include "engine/common/versionid/versionid_rules.h"

#include <QStringList>

using namespace versionid_rules;

CVMwareDriverVersionID::CVMwareDriverVersionID(QString version) : CMajorMinorVersionID(version)
{
    m_major = m_minor = m_subMinor = m_subSubMinor = 0;
    m_subMinorText.clear();
    m_subSubMinorText.clear();
    if (version.isEmpty()) {
        m_version.clear();
        m_bValid = true;
        return;
    }
    QString reason;
    if (readDriver(version, &reason)) {
        m_version = field(version, QLatin1Char('-'), 0);
        m_bValid = true;
    } else {
        m_bValid = false;
    }
}

bool CVMwareDriverVersionID::readDriver(const QString &text, QString *reason)
{
    QString rest;
    if (!readLeadingFields(text, &rest, reason))
        return false;
    if (rest.isEmpty())
        return true;
    if (!rest.contains(QLatin1Char('-'))) {
        readLetteredSubMinor(field(rest, QLatin1Char('.'), 0));
        return true;
    }
    const QString numbers = field(rest, QLatin1Char('-'), 0);
    if (!numbers.contains(QLatin1Char('.')))
        return readNumber(numbers, &m_subMinor, QStringLiteral("SubMinor"), reason);
    // Rest "3.4-1build.600" gives numbers "3.4", so SubMinor reads "3" and SubSubMinor "4"; a
    // further dotted piece before the "-" is not read.
    return readNumberOrWord(field(numbers, QLatin1Char('.'), 0), &m_subMinor, &m_subMinorText,
                            QStringLiteral("SubMinor"), reason)
           && readNumberOrWord(field(numbers, QLatin1Char('.'), 1), &m_subSubMinor,
                               &m_subSubMinorText, QStringLiteral("SubSubMinor"), reason);
}

QString CVMwareDriverVersionID::className() const
{
    return QStringLiteral("CVMwareDriverVersionID");
}

CVersionID *CVMwareDriverVersionID::clone() const
{
    return new CVMwareDriverVersionID(m_version);
}

int CVMwareDriverVersionID::compare(const CVersionID *other, bool) const
{
    if (!sameClass(other))
        return compareForeign(other);
    if (eitherIsWildcard(other))
        return 0;
    const QStringList mine = m_version.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const QStringList theirs = other->versionText().split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const int n = qMin(mine.size(), theirs.size());
    for (int i = 0; i < n; ++i) {
        // As text, "10" orders before "9", so "1.10" comes before "1.9".
        const int c = textCompare(mine.at(i), theirs.at(i));
        if (c)
            return c;
    }
    return numberCompare(mine.size(), theirs.size());
}
