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
    const QString dotted = firstWord(text);
    if (dotted.isEmpty()) {
        *reason = QStringLiteral("Empty dotted fields");
        return false;
    }
    bool more = false;
    if (!readMajorMinor(dotted, reason, &more))
        return false;
    if (!more)
        return true;
    const QString rest = fieldsFrom(dotted, QLatin1Char('.'), 2);
    if (rest.isEmpty())
        return true;
    if (!rest.contains(QLatin1Char('-'))) {
        readLetteredSubMinor(field(rest, QLatin1Char('.'), 0));
        return true;
    }
    const QString numbers = field(rest, QLatin1Char('-'), 0);
    bool ok = false;
    if (!numbers.contains(QLatin1Char('.'))) {
        m_subMinor = readInt(numbers, &ok);
        if (!ok) {
            *reason = QStringLiteral("SubMinor");
            return false;
        }
        return true;
    }
    auto readWordOrNumber = [&](const QString &f, int *number, QString *word) {
        *number = readInt(f, &ok);
        if (ok)
            return true;
        if (!isAlphanumeric(f))
            return false;
        *word = f;
        m_bHasText = true;
        return true;
    };
    if (!readWordOrNumber(field(numbers, QLatin1Char('.'), 0), &m_subMinor, &m_subMinorText)) {
        *reason = QStringLiteral("SubMinor");
        return false;
    }
    if (!readWordOrNumber(field(numbers, QLatin1Char('.'), 1), &m_subSubMinor,
                          &m_subSubMinorText)) {
        *reason = QStringLiteral("SubSubMinor");
        return false;
    }
    return true;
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
    if (isWildcard(m_version) || isWildcard(other->versionText()))
        return 0;
    const QStringList mine = m_version.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const QStringList theirs = other->versionText().split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const int n = qMin(mine.size(), theirs.size());
    for (int i = 0; i < n; ++i) {
        const int c = textCompare(mine.at(i), theirs.at(i));
        if (c)
            return c;
    }
    return numberCompare(mine.size(), theirs.size());
}
