/*
 * Reads switch and graphics-processor firmware texts into six numbers plus a few text fields, and
 * orders objects of the same class by them. Construction runs in layers: the parent's dotted
 * reading comes first, the switch rules then read the numbers again, and the two
 * graphics-processor classes overwrite those numbers once more from a cleaned text. Both of these
 * inherit compare(), so they change what goes into the ordering, not its keys.
 */
#include "engine/common/versionid/switchversionid.h"

#include "engine/common/versionid/versionid_rules.h"

#include <QRegularExpression>
#include <QStringList>

using namespace versionid_rules;

CSwitchVersionID::CSwitchVersionID(QString version) : CMajorMinorVersionID(version)
{
    // The dotted reading above left the texts, the has-text flag, the revision
    // and the version text; the numbers are read again by the switch rules.
    m_major = m_minor = m_subMinor = m_pass1 = m_pass2 = m_pass3 = 0;
    m_switchText.clear();
    // The two special forms are tried first; a text that either accepts does not reach the dotted
    // rules.
    if (readHexForm(version) || readWildcardForm(version))
        return;
    QString reason;
    if (readSwitchDotted(version, &reason)) {
        m_version = version;
        m_bValid = true;
    } else {
        m_bValid = false;
    }
}

QString CSwitchVersionID::className() const
{
    // The factory builds the parent class for this name, so an object made from className() and
    // the text orders against a switch object by plain text only. clone() keeps the class.
    return QStringLiteral("CMajorMinorVersionID");
}

CVersionID *CSwitchVersionID::clone() const
{
    return new CSwitchVersionID(m_version);
}

bool CSwitchVersionID::readSwitchDotted(const QString &text, QString *reason)
{
    QString rest;
    if (!readLeadingFields(text, &rest, reason))
        return false;
    if (!rest.isEmpty()) {
        // SubMinor ends at the first "-", else at the first "_"; a field ended
        // by "." may carry letters and a build in brackets.
        const QChar sep = fieldSeparator(rest);
        // With rest "2-5" the separator is "-": SubMinor reads "2" and "5" is left for Pass1. With
        // "1.R5" it is ".", and "R5" is left as a number or word.
        if (sep == QLatin1Char('.'))
            readLetteredSubMinor(field(rest, sep, 0));
        else if (!readNumber(field(rest, sep, 0), &m_subMinor, QStringLiteral("SubMinor"), reason))
            return false;
        rest = fieldsFrom(rest, sep, 1);

        const QString pass1 = QStringLiteral("Pass1");
        if (rest.contains(QLatin1Char('.'))) {
            const QString p1 = field(rest, QLatin1Char('.'), 0);
            // An empty Pass1 field is accepted and leaves 0, as for rest "1..4".
            if (!p1.isEmpty() && !readNumberOrWord(p1, &m_pass1, &m_switchText, pass1, reason))
                return false;
            if (!readLaterPasses(rest, reason))
                return false;
        } else if (rest.contains(QLatin1Char('-')) || rest.contains(QLatin1Char('_'))) {
            if (!readNumber(field(rest, fieldSeparator(rest), 0), &m_pass1, pass1, reason))
                return false;
        } else if (!rest.isEmpty()) {
            if (!readNumberOrWord(rest, &m_pass1, &m_switchText, pass1, reason))
                return false;
        }
    }
    return readRevision(text, reason);
}

void CSwitchVersionID::readCleaned(const QString &original, const QString &cleaned)
{
    m_major = m_minor = m_subMinor = m_pass1 = m_pass2 = m_pass3 = 0;
    const QString dotted = firstWord(cleaned);
    // A text that starts with a blank has an empty first word and ends here, invalid and with all
    // six numbers 0.
    if (dotted.isEmpty() || field(dotted, QLatin1Char('.'), 0).isEmpty()) {
        m_bValid = false;
        return;
    }
    int *numbers[] = {&m_major, &m_minor, &m_subMinor, &m_pass1, &m_pass2, &m_pass3};
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        *numbers[i] = readInt(field(dotted, QLatin1Char('.'), i), &ok);
        // A field past the end is empty and fails to read, so this also ends short texts: "90.4.1"
        // sets three numbers and leaves the others 0. An unreadable field likewise keeps the later
        // ones from being read.
        if (!ok)
            break;
    }
    m_version = original;
    m_bValid = true;
}

int CSwitchVersionID::compare(const CVersionID *other, bool withRevision) const
{
    if (!sameClass(other))
        return compareForeign(other);
    const auto *o = static_cast<const CSwitchVersionID *>(other);
    if (eitherIsWildcard(o))
        return 0;
    // Text on one side brings in the text keys for both, so swapping the sides still gives the
    // opposite sign.
    const bool texts = m_bHasText || o->m_bHasText;
    int c = 0;
    if (texts && (c = textCompare(m_majorText, o->m_majorText)))
        return c;
    if ((c = numberCompare(m_major, o->m_major)))
        return c;
    if ((c = numberCompare(m_minor, o->m_minor)))
        return c;
    if ((c = numberCompare(m_subMinor, o->m_subMinor)))
        return c;
    if (texts) {
        if ((c = textCompare(m_minorText, o->m_minorText)))
            return c;
        if ((c = textCompare(m_switchText, o->m_switchText)))
            return c;
    }
    return comparePasses(o, withRevision);
}

// ---------------------------------------------------------------------------

CGPUVersionID::CGPUVersionID(QString version) : CSwitchVersionID(version)
{
    static const QRegularExpression letters(QStringLiteral("[a-zA-Z]"));
    QString cleaned = version;
    // "90.04-A1" becomes "90.04-1", then "90.04.1", and reads as 90, 4, 1.
    cleaned.remove(letters);
    cleaned.replace(QLatin1Char('-'), QLatin1Char('.'));
    cleaned.replace(QLatin1Char('_'), QLatin1Char('.'));
    readCleaned(version, cleaned);
}

CVersionID *CGPUVersionID::clone() const
{
    return new CGPUVersionID(m_version);
}

// ---------------------------------------------------------------------------

CGPUHEXADecimalVersionID::CGPUHEXADecimalVersionID(QString version) : CSwitchVersionID(version)
{
    static const QRegularExpression letter(QStringLiteral("[a-zA-Z]"));
    QStringList kept;
    const QStringList parts = version.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    for (const QString &part : parts) {
        // Only a part with a letter is read in base 16: "1A" becomes "26", while "10" stays ten.
        if (!part.contains(letter)) {
            kept << part;
            continue;
        }
        bool ok = false;
        const int value = readInt(part, &ok, 16);
        // A lettered part that is no hexadecimal int is dropped, so later parts move up:
        // "96.xyz.5" is cleaned to "96.5".
        if (ok)
            kept << QString::number(value);
    }
    readCleaned(version, kept.join(QLatin1Char('.')));
}

CVersionID *CGPUHEXADecimalVersionID::clone() const
{
    return new CGPUHEXADecimalVersionID(m_version);
}
