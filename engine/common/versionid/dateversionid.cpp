/*
 * Turns version texts that carry a date into numbers that can be checked and compared. Both
 * constructors parse at once: year, month and day go to m_major, m_minor and m_subMinor, and
 * m_bValid records whether parsing and the date ranges held. The ROM kind also reads a two-part
 * family number, may rewrite its text into one common form, and compares family before date.
 */
#include "engine/common/versionid/dateversionid.h"

#include "engine/common/versionid/versionid_rules.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"

#include <QStringList>

using namespace versionid_rules;

namespace {

// Each part is tested alone with inclusive bounds; the length of the month is not considered, so
// 2021, 2, 31 passes.
bool plausibleDate(int year, int month, int day)
{
    return year >= 1990 && year <= 2200 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

} // namespace

CDateVersionID::CDateVersionID(QString version)
{
    // A text with an asterisk is neither stored nor parsed; validity is judged from the values the
    // members already hold.
    if (version.contains(QLatin1Char('*'))) {
        m_bValid = plausibleDate(m_major, m_minor, m_subMinor);
        return;
    }
    // Stored before parsing and with its own separators, so the text is available even when a
    // field is refused.
    m_version = version;
    QString dotted = version;
    // Slashes and dots are treated alike: "2021/03/15" is read as "2021.03.15", giving year 2021,
    // month 3 and day 15.
    dotted.replace(QLatin1Char('/'), QLatin1Char('.'));

    const QString yearField = field(dotted, QLatin1Char('.'), 0);
    bool ok = false;
    if (yearField.isEmpty()) {
        m_bValid = false; // "Empty Major"
        return;
    }
    m_major = readInt(yearField, &ok);
    if (!ok) {
        m_bValid = false; // "Major"
        return;
    }
    // Month and day may be absent; the member then keeps its earlier value, which the final range
    // check still tests.
    const QString monthField = field(dotted, QLatin1Char('.'), 1);
    if (!monthField.isEmpty()) {
        m_minor = readInt(monthField, &ok);
        if (!ok) {
            m_bValid = false; // "Minor"
            return;
        }
        const QString rest = fieldsFrom(dotted, QLatin1Char('.'), 2);
        if (!rest.isEmpty()) {
            m_subMinor = readInt(field(rest, QLatin1Char('.'), 0), &ok);
            if (!ok) {
                m_bValid = false; // "SubMinor"
                return;
            }
        }
    }
    m_bValid = plausibleDate(m_major, m_minor, m_subMinor);
}

QString CDateVersionID::className() const
{
    return QStringLiteral("CDateVersionID");
}

CVersionID *CDateVersionID::clone() const
{
    // The copy is made by parsing the stored text again; the caller owns the new object.
    return new CDateVersionID(m_version);
}

// ---------------------------------------------------------------------------

CUefiSystemROMVersionID::CUefiSystemROMVersionID(QString version)
{
    if (version.contains(QLatin1Char('*'))) {
        m_bValid = plausibleDate(m_major, m_minor, m_subMinor);
        return;
    }
    QString reason;
    // readRom fills the numbers first; the range test then covers the date only, not the family
    // numbers.
    if (readRom(version, &reason))
        m_bValid = plausibleDate(m_major, m_minor, m_subMinor);
    else
        m_bValid = false;
}

bool CUefiSystemROMVersionID::readRom(const QString &text, QString *reason)
{
    QString work;
    // Without parentheses, "_" and "-" both separate fields, so "1.2_2021_03_15" becomes
    // "1.2-2021-03-15".
    if (!text.contains(QLatin1Char('('))) {
        work = text;
        work.replace(QLatin1Char('_'), QLatin1Char('-'));
    } else {
        m_version = text;
        const int blank = text.indexOf(QLatin1Char(' '));
        // Everything up to the first blank is dropped as a leading word. "X 1.2 - (03/15/2021)"
        // thus shrinks to "1.2-03-15-2021"; with no blank nothing remains and the field count
        // below fails.
        work = blank >= 0 ? text.mid(blank + 1) : QString();
        work.remove(QLatin1Char('('));
        work.remove(QLatin1Char(')'));
        work.remove(QLatin1Char(' '));
        work.replace(QLatin1Char('/'), QLatin1Char('-'));
        m_bLeadingText = true;
    }

    // Returns false so callers can write return fail(...). work is captured by reference, so the
    // log shows the normalised text, not the input.
    auto fail = [&](const QString &why) {
        *reason = why;
        // Entries of this unit carry the unit's own source name and line.
        if (CGlobal::gp_logger)
            CGlobal::gp_logger->log(
                CGlobal::g_gLogFilepath, 2, QByteArray("../../engine/common/versionid"), 1133,
                QStringLiteral("ERROR: Unable to parse the %1 field of version number %2")
                    .arg(why, work));
        return false;
    };

    // Family, month, day and year; a year written second moves to the end.
    const QStringList parts = work.split(QLatin1Char('-'), Qt::KeepEmptyParts);
    if (parts.size() <= 3)
        return fail(QStringLiteral("family Minor Family major  month date  year"));
    // A second field of four characters is taken for the year: "1.2-2021-03-15" is reordered to
    // 1.2, 03, 15, 2021. Fields beyond the fourth are ignored.
    QStringList l = parts;
    if (parts.at(1).size() == 4)
        l = QStringList{parts.at(0), parts.at(2), parts.at(3), parts.at(1)};

    // For the example above this stores "1.2 - (03/15/2021)". It happens before the numbers are
    // read, so the text is set even if one of them fails.
    if (!m_bLeadingText)
        m_version = QStringLiteral("%1 - (%2/%3/%4)").arg(l.at(0), l.at(1), l.at(2), l.at(3));

    // A date or family number: an empty field fails with emptyWhy, one that
    // is no number with why.
    auto readPart = [&](const QString &part, int *number, const QString &emptyWhy,
                        const QString &why) {
        if (part.isEmpty())
            return fail(emptyWhy);
        bool ok = false;
        *number = readInt(part, &ok);
        return ok || fail(why);
    };
    // The || chain stops at the first bad field, so only one failure is logged and later members
    // stay unread.
    if (!readPart(l.at(3), &m_major, QStringLiteral("Empty Major"), QStringLiteral("Major"))
        || !readPart(l.at(1), &m_minor, QStringLiteral("Empty Minor"), QStringLiteral("Minor"))
        || !readPart(l.at(2), &m_subMinor, QStringLiteral("Empty SubMinor"),
                     QStringLiteral("SubMinor")))
        return false;

    const QStringList family = l.at(0).split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (family.size() < 2)
        return fail(QStringLiteral("family Minor and Family major"));
    return readPart(family.at(0), &m_familyMajor, QStringLiteral("empty family major"),
                    QStringLiteral("family major"))
           && readPart(family.at(1), &m_familyMinor, QStringLiteral("Empty family Minor"),
                       QStringLiteral("family Minor"));
}

QString CUefiSystemROMVersionID::className() const
{
    return QStringLiteral("CUefiSystemROMVersionID");
}

CVersionID *CUefiSystemROMVersionID::clone() const
{
    return new CUefiSystemROMVersionID(m_version);
}

void CUefiSystemROMVersionID::addLeadingText(QString word)
{
    // The flag lets a word be added once only; a text that came with parentheses already counts as
    // having one.
    if (m_bLeadingText)
        return;
    m_version = QStringLiteral("%1 %2").arg(word, m_version);
    m_bLeadingText = true;
}

int CUefiSystemROMVersionID::compare(const CVersionID *other, bool) const
{
    // The static_cast below is valid only after this class check.
    if (!sameClass(other))
        return compareForeign(other);
    const auto *o = static_cast<const CUefiSystemROMVersionID *>(other);
    // The first difference decides, from family through year and month to day, so a different
    // family number outweighs any date.
    int c = numberCompare(m_familyMajor, o->m_familyMajor);
    if (!c)
        c = numberCompare(m_familyMinor, o->m_familyMinor);
    if (!c)
        c = numberCompare(m_major, o->m_major);
    if (!c)
        c = numberCompare(m_minor, o->m_minor);
    if (!c)
        c = numberCompare(m_subMinor, o->m_subMinor);
    return c;
}
