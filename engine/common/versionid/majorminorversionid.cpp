/*
 * Reads a version text once, in the constructor, into numbers and words that compare later uses
 * key by key. The hexadecimal form is tried first, then the wildcard form, then the dotted form,
 * which readDotted takes apart from left to right with the smaller readers. A reader that fails
 * stops the reading, and the object ends invalid with an empty text. Numbers that are not given
 * stay 0, so "1.2" and "1.2.0" compare equal.
 */
#include "engine/common/versionid/majorminorversionid.h"

#include "engine/common/versionid/versionid_rules.h"

using namespace versionid_rules;

CMajorMinorVersionID::CMajorMinorVersionID() = default;

CMajorMinorVersionID::CMajorMinorVersionID(QString version)
{
    // A reader returns true when the form is its own, even if the number in it is bad, so "0xZZ"
    // ends here as invalid and is not tried as a dotted version.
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

bool CMajorMinorVersionID::readNumber(const QString &fieldText, int *number, const QString &name,
                                      QString *reason)
{
    bool ok = false;
    *number = readInt(fieldText, &ok);
    if (!ok)
        *reason = name;
    return ok;
}

bool CMajorMinorVersionID::readNumberOrWord(const QString &fieldText, int *number, QString *word,
                                            const QString &name, QString *reason)
{
    bool ok = false;
    *number = readInt(fieldText, &ok);
    if (ok)
        return true;
    if (!isAlphanumeric(fieldText)) {
        *reason = name;
        return false;
    }
    *word = fieldText;
    // The number is 0 by now, and the flag makes compare look at the words: "A12.3" gives Major 0
    // with the major text "A12".
    m_bHasText = true;
    return true;
}

bool CMajorMinorVersionID::readLeadingFields(const QString &text, QString *rest, QString *reason)
{
    rest->clear();
    const QString dotted = firstWord(text);
    if (dotted.isEmpty()) {
        *reason = QStringLiteral("Empty dotted fields");
        return false;
    }
    const QString majorField = field(dotted, QLatin1Char('.'), 0);
    if (majorField.isEmpty()) {
        *reason = QStringLiteral("Empty Major");
        return false;
    }
    if (!readNumberOrWord(majorField, &m_major, &m_majorText, QStringLiteral("Major"), reason))
        return false;
    const QString minorField = field(dotted, QLatin1Char('.'), 1);
    // "3" and "3..7" both stop here as valid with Minor 0; rest is still empty, so the 7 is not
    // read.
    if (minorField.isEmpty())
        return true;
    if (!readNumberOrWord(minorField, &m_minor, &m_minorText, QStringLiteral("Minor"), reason))
        return false;
    *rest = fieldsFrom(dotted, QLatin1Char('.'), 2);
    return true;
}

bool CMajorMinorVersionID::readLaterPasses(const QString &passes, QString *reason)
{
    const QString p2 = field(passes, QLatin1Char('.'), 1);
    if (!p2.isEmpty() && !readNumber(p2, &m_pass2, QStringLiteral("Pass2"), reason))
        return false;
    const QString p3 = field(passes, QLatin1Char('.'), 2);
    return p3.isEmpty() || readNumber(p3, &m_pass3, QStringLiteral("Pass3"), reason);
}

bool CMajorMinorVersionID::readRevision(const QString &text, QString *reason)
{
    const QString rev = field(text, QLatin1Char(' '), 1);
    if (rev.size() > 1) {
        *reason = QStringLiteral("Revision");
        return false;
    }
    // A missing revision becomes a blank, while the hexadecimal form keeps the initial NUL. With
    // withRevision, "0x10" therefore orders before "16", though both have Major 16.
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
    // In "12(B)" the letter stands at position 3, and a cut there would leave "12(", which is no
    // number, so the bracket is tried first. "12B" has no bracket and is cut before the "B":
    // SubMinor 12, minor text "B".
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
    QString rest;
    if (!readLeadingFields(text, &rest, reason))
        return false;
    if (!rest.isEmpty()) {
        // SubMinor ends at the first "-", else at the first "_", else at a ".".
        const QChar sep = fieldSeparator(rest);
        if (!readNumber(field(rest, sep, 0), &m_subMinor, QStringLiteral("SubMinor"), reason))
            return false;
        rest = fieldsFrom(rest, sep, 1);

        // Only Pass1 may hold a word with "custom" in it. It then stays 0 and reading goes on, so
        // "1.2.3.custom7.4" has Pass1 0 and Pass2 4.
        const QString p1 = field(rest, QLatin1Char('.'), 0);
        if (!p1.isEmpty() && !p1.contains(QLatin1String("custom"), Qt::CaseInsensitive)
            && !readNumber(p1, &m_pass1, QStringLiteral("Pass1"), reason))
            return false;
        if (!readLaterPasses(rest, reason))
            return false;
    }
    return readRevision(text, reason);
}

bool CMajorMinorVersionID::eitherIsWildcard(const CVersionID *other) const
{
    return m_version.contains(QLatin1Char('*')) || other->versionText().contains(QLatin1Char('*'));
}

int CMajorMinorVersionID::comparePasses(const CMajorMinorVersionID *other, bool withRevision) const
{
    int c = numberCompare(m_pass1, other->m_pass1);
    if (!c)
        c = numberCompare(m_pass2, other->m_pass2);
    if (!c)
        c = numberCompare(m_pass3, other->m_pass3);
    if (c || !withRevision)
        return c;
    return numberCompare(m_revision.unicode(), other->m_revision.unicode());
}

int CMajorMinorVersionID::compare(const CVersionID *other, bool withRevision) const
{
    if (!sameClass(other))
        return compareForeign(other);
    const auto *o = static_cast<const CMajorMinorVersionID *>(other);
    // A wildcard matches whichever side it is on.
    if (eitherIsWildcard(o))
        return 0;
    int c = numberCompare(m_major, o->m_major);
    if (c)
        return c;
    // A numeric field leaves its text empty, so "1.5" against "1.b" is settled by "" against "b",
    // before the Minor numbers 5 and 0 are reached.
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
    return comparePasses(o, withRevision);
}
