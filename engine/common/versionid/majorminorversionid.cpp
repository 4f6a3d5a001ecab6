#include "engine/common/versionid/majorminorversionid.h"

#include "engine/common/versionid/versionid_rules.h"

using namespace versionid_rules;

CMajorMinorVersionID::CMajorMinorVersionID() = default;

CMajorMinorVersionID::CMajorMinorVersionID(QString version)
{
    if (readHexForm(version) || readWildcardForm(version))
        return;
    QString reason;
    if (readDotted(version, &reason)) {
        m_version = version;
        m_bValid = true;
    } else {
        // Fields read before the failure keep their values.
        m_bValid = false;
        m_version.clear();
    }
}

QString CMajorMinorVersionID::className() const
{
    return QStringLiteral("CMajorMinorVersionID");
}

CVersionID *CMajorMinorVersionID::clone() const
{
    return new CMajorMinorVersionID(m_version);
}

bool CMajorMinorVersionID::readHexForm(const QString &text)
{
    if (!text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return false;
    QString digits = text;
    digits.remove(QLatin1String("0x"), Qt::CaseInsensitive);
    bool ok = false;
    m_major = readInt(digits, &ok, 16);
    m_bValid = ok;
    m_version = ok ? text : QString();
    return true;
}

bool CMajorMinorVersionID::readWildcardForm(const QString &text)
{
    if (!text.contains(QLatin1Char('*')))
        return false;
    m_version = text;
    m_bValid = true;
    return true;
}

bool CMajorMinorVersionID::readLeadingField(const QString &fieldText, int *number, QString *word)
{
    bool ok = false;
    *number = readInt(fieldText, &ok);
    if (ok)
        return true;
    if (!isAlphanumeric(fieldText))
        return false;
    *word = fieldText;
    m_bHasText = true;
    return true;
}

bool CMajorMinorVersionID::readMajorMinor(const QString &dotted, QString *reason, bool *more)
{
    *more = false;
    const QString majorField = field(dotted, QLatin1Char('.'), 0);
    if (majorField.isEmpty()) {
        *reason = QStringLiteral("Empty Major");
        return false;
    }
    if (!readLeadingField(majorField, &m_major, &m_majorText)) {
        *reason = QStringLiteral("Major");
        return false;
    }
    const QString minorField = field(dotted, QLatin1Char('.'), 1);
    if (minorField.isEmpty())
        return true;
    if (!readLeadingField(minorField, &m_minor, &m_minorText)) {
        *reason = QStringLiteral("Minor");
        return false;
    }
    *more = true;
    return true;
}

bool CMajorMinorVersionID::readRevision(const QString &text)
{
    const QString rev = field(text, QLatin1Char(' '), 1);
    if (rev.size() > 1)
        return false;
    m_revision = rev.isEmpty() ? QChar(QLatin1Char(' ')) : rev.at(0);
    return true;
}

void CMajorMinorVersionID::readLetteredSubMinor(const QString &fieldText)
{
    bool ok = false;
    m_subMinor = readInt(fieldText, &ok);
    if (ok)
        return;
    int pos = -1;
    m_minorText = letterRun(fieldText, &pos);
    const int paren = fieldText.indexOf(QLatin1Char('('));
    QString numberPart = fieldText;
    if (paren >= 0)
        numberPart = fieldText.left(paren);
    else if (pos >= 0)
        numberPart = fieldText.left(pos);
    m_subMinor = readInt(numberPart, &ok);
    if (!m_minorText.isEmpty())
        m_bHasText = true;
}

bool CMajorMinorVersionID::readDotted(const QString &text, QString *reason)
{
    const QString dotted = firstWord(text);
    if (dotted.isEmpty()) {
        *reason = QStringLiteral("Empty dotted fields");
        return false;
    }
    bool more = false;
    if (!readMajorMinor(dotted, reason, &more))
        return false;
    QString rest = more ? fieldsFrom(dotted, QLatin1Char('.'), 2) : QString();
    if (!rest.isEmpty()) {
        // SubMinor ends at the first "-", else at the first "_", else at a ".".
        QChar sep = QLatin1Char('.');
        if (rest.contains(QLatin1Char('-')))
            sep = QLatin1Char('-');
        else if (rest.contains(QLatin1Char('_')))
            sep = QLatin1Char('_');
        bool ok = false;
        m_subMinor = readInt(field(rest, sep, 0), &ok);
        if (!ok) {
            *reason = QStringLiteral("SubMinor");
            return false;
        }
        rest = fieldsFrom(rest, sep, 1);

        const QString p1 = field(rest, QLatin1Char('.'), 0);
        const QString p2 = field(rest, QLatin1Char('.'), 1);
        const QString p3 = field(rest, QLatin1Char('.'), 2);
        if (!p1.isEmpty() && !p1.contains(QLatin1String("custom"), Qt::CaseInsensitive)) {
            m_pass1 = readInt(p1, &ok);
            if (!ok) {
                *reason = QStringLiteral("Pass1");
                return false;
            }
        }
        if (!p2.isEmpty()) {
            m_pass2 = readInt(p2, &ok);
            if (!ok) {
                *reason = QStringLiteral("Pass2");
                return false;
            }
        }
        if (!p3.isEmpty()) {
            m_pass3 = readInt(p3, &ok);
            if (!ok) {
                *reason = QStringLiteral("Pass3");
                return false;
            }
        }
    }
    if (!readRevision(text)) {
        *reason = QStringLiteral("Revision");
        return false;
    }
    return true;
}

int CMajorMinorVersionID::compare(const CVersionID *other, bool withRevision) const
{
    if (!sameClass(other))
        return compareForeign(other);
    const auto *o = static_cast<const CMajorMinorVersionID *>(other);
    // A wildcard matches whichever side it is on.
    if (isWildcard(m_version) || isWildcard(o->m_version))
        return 0;
    int c = numberCompare(m_major, o->m_major);
    if (c)
        return c;
    if (m_bHasText || o->m_bHasText) {
        if ((c = textCompare(m_majorText, o->m_majorText)))
            return c;
        if ((c = textCompare(m_minorText, o->m_minorText)))
            return c;
    }
    if ((c = numberCompare(m_minor, o->m_minor)))
        return c;
    if ((c = numberCompare(m_subMinor, o->m_subMinor)))
        return c;
    if ((c = numberCompare(m_pass1, o->m_pass1)))
        return c;
    if ((c = numberCompare(m_pass2, o->m_pass2)))
        return c;
    if ((c = numberCompare(m_pass3, o->m_pass3)))
        return c;
    if (!withRevision)
        return 0;
    return numberCompare(m_revision.unicode(), o->m_revision.unicode());
}
