#include "engine/common/versionid/rpmversionid.h"

#include "engine/common/versionid/versionid_rules.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"

#include <QRegularExpression>
#include <QStringList>

#include <atomic>
#include <cstdio>

using namespace versionid_rules;

// Splits a field into its leading number and everything after it: "2b" gives 2 and "b". An empty
// field succeeds and leaves the segment as it was. A field without a leading digit, or with a
// number too large for int, fails.
bool SRPMVersionSegment::parse(const QString &field)
{
    if (field.isEmpty())
        return true;
    static const QRegularExpression re(QStringLiteral("^(\\d+)(.*)$"),
                                       QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(field);
    if (!m.hasMatch())
        return false;
    bool ok = false;
    const int value = m.captured(1).toInt(&ok, 10);
    if (!ok) {
        number = 0;
        return false;
    }
    number = value;
    text = m.captured(2);
    return true;
}

int SRPMVersionSegment::compare(const SRPMVersionSegment &other) const
{
    int c = numberCompare(number, other.number);
    // The shorter text comes first, before any letters are looked at: "4two" orders before
    // "4three".
    if (!c)
        c = numberCompare(text.size(), other.text.size());
    if (!c)
        c = textCompare(text, other.text);
    return c;
}

bool SRPMVersionInfo::parse(QString text)
{
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('-')))
        return false;

    // The operating-system tag: the last dot field after the first "-".
    QString tag;
    // The tag has to be taken before the text is cut: "1.2-3.el6uek2" has the tag "el6uek2", and
    // the cut at ".el" below leaves only "1.2-3".
    const int dash = text.indexOf(QLatin1Char('-'));
    if (dash >= 0) {
        const QString after = text.mid(dash + 1);
        if (after.contains(QLatin1Char('.')))
            tag = after.split(QLatin1Char('.'), Qt::KeepEmptyParts).last();
    }

    // Everything from a "." or "-" followed by a letter on is not read, nor
    // are letters at the very beginning.
    static const QRegularExpression cutOff(QStringLiteral("[\\.-][a-zA-Z]+"));
    // What follows the cut is lost whatever it holds: "4.aa5-9" becomes "4", without its release.
    const QRegularExpressionMatch cut = cutOff.match(text);
    if (cut.hasMatch())
        text.truncate(cut.capturedStart());
    static const QRegularExpression leadingLetters(QStringLiteral("^[a-zA-Z]+"));
    text.remove(leadingLetters);

    bool ok = !text.isEmpty() && text.at(0).isNumber() && text.at(text.size() - 1).isLetterOrNumber();
    if (ok) {
        const int releaseAt = text.indexOf(QLatin1Char('-'));
        const QString versionPart = releaseAt >= 0 ? text.left(releaseAt) : text;
        const QString releasePart = releaseAt >= 0 ? text.mid(releaseAt + 1) : QString();
        if (releasePart.contains(QLatin1Char('-'))) {
            ok = false;
        } else {
            const QStringList fields = versionPart.split(QLatin1Char('.'), Qt::KeepEmptyParts);
            ok = first.parse(fields.value(0)) && second.parse(fields.value(1))
                 && third.parse(fields.value(2));
            // Digits cannot parse to a negative number, so -1 marks an absent fourth segment.
            // Later fields are joined to the fourth: "1.2.3.4.5" has 4 there with the text ".5".
            fourth.number = -1;
            if (ok && fields.size() >= 4)
                ok = fourth.parse(fields.mid(3).join(QLatin1Char('.')));
            if (ok && !releasePart.isEmpty())
                ok = release.parse(releasePart);
        }
    }

    // The tag is read whatever the result so far ("el6uek2": el, 6, uek, 2).
    // The range A-z also admits the six characters between "Z" and "a".
    static const QRegularExpression osTag(QRegularExpression::anchoredPattern(
        QStringLiteral("([a-zA-z]+)(\\d+)([a-zA-z]+)(\\d+)")));
    const QRegularExpressionMatch os = osTag.match(tag);
    if (os.hasMatch()) {
        // The letters between the two numbers are matched but not kept. A number too large for int
        // resets its segment and does not make the version fail.
        osName = os.captured(1);
        if (!osNumber1.parse(os.captured(2)))
            osNumber1 = SRPMVersionSegment();
        if (!osNumber2.parse(os.captured(4)))
            osNumber2 = SRPMVersionSegment();
    }
    return ok;
}

// ---------------------------------------------------------------------------

CRPMVersionID::CRPMVersionID(QString version)
{
    m_version = version;
    m_bValid = true;
    // A wildcard leaves mp_info null although it counts as parsed, so compare must test for "*"
    // before it takes a null mp_info for an uncut text.
    if (version.contains(QLatin1Char('*'))) {
        m_parsed = 1;
        return;
    }
    mp_info = new SRPMVersionInfo;
    if (mp_info->parse(version)) {
        m_parsed = 1;
    } else {
        delete mp_info;
        mp_info = nullptr;
        m_parsed = 0;
    }
}

CRPMVersionID::~CRPMVersionID()
{
    delete mp_info;
}

QString CRPMVersionID::className() const
{
    return QStringLiteral("CRPMVersionID");
}

CVersionID *CRPMVersionID::clone() const
{
    // Cutting the text anew gives the copy its own info; a shared pointer would be deleted twice.
    return new CRPMVersionID(m_version);
}

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Where a version sits when at least one side of a comparison was not cut:
// texts before "0" (the empty one included), then everything that begins with
// a number (cut versions and uncut texts, by that number), then the rest.
struct SRank
{
    int group = 0;
    QString lead; // the leading number, in group 1
};

SRank rankOf(const QString &text, const SRPMVersionInfo *info)
{
    SRank r;
    if (info) {
        r.group = 1;
        r.lead = QString::number(info->first.number);
        return r;
    }
    if (text.isEmpty() || text.at(0) < QLatin1Char('0')) {
        r.group = 0;
    } else if (isAsciiDigit(text.at(0))) {
        r.group = 1;
        int n = 0;
        while (n < text.size() && isAsciiDigit(text.at(n)))
            ++n;
        // Kept as text because the digits of an uncut version may not fit an int, as in
        // "12345678901234".
        r.lead = text.left(n);
    } else {
        r.group = 2;
    }
    return r;
}

// An optional segment: both absent goes on (0 and *more true); one absent
// matches whatever follows (0 and *more false).
int optionalCompare(bool hasA, const SRPMVersionSegment &a, bool hasB,
                    const SRPMVersionSegment &b, bool *more)
{
    *more = hasA == hasB;
    if (!hasA || !hasB)
        return 0;
    return a.compare(b);
}

} // namespace

int CRPMVersionID::compare(const CVersionID *other, bool) const
{
    if (!sameClass(other))
        return compareForeign(other);
    const auto *o = static_cast<const CRPMVersionID *>(other);
    if (m_version.contains(QLatin1Char('*')) || o->m_version.contains(QLatin1Char('*')))
        return 0;

    if (!mp_info || !o->mp_info) {
        // Both uncut: plain text, unless they begin with different numbers.
        const SRank a = rankOf(m_version, mp_info);
        const SRank b = rankOf(o->m_version, o->mp_info);
        int c = numberCompare(a.group, b.group);
        if (c)
            return c;
        if (a.group == 1) {
            // "10b" orders after "9b" by this number; as plain text it would come first.
            if ((c = digitRunCompare(a.lead, b.lead)))
                return c;
            // With equal numbers the uncut text comes first: "9b" is below "9.1".
            if (!mp_info != !o->mp_info)
                return mp_info ? 1 : -1;
        }
        return textCompare(m_version, o->m_version);
    }

    const SRPMVersionInfo &a = *mp_info;
    const SRPMVersionInfo &b = *o->mp_info;
    int c = a.first.compare(b.first);
    if (!c)
        c = a.second.compare(b.second);
    if (!c)
        c = a.third.compare(b.third);
    if (c)
        return c;
    bool more = true;
    if ((c = optionalCompare(a.hasFourth(), a.fourth, b.hasFourth(), b.fourth, &more)) || !more)
        return c;
    if ((c = optionalCompare(a.hasRelease(), a.release, b.hasRelease(), b.release, &more)) || !more)
        return c;
    if (a.osName.isEmpty() || b.osName.isEmpty())
        return 0;
    // Different names give no order, so the mismatch is logged and counts as a match. Under the
    // same name "el6uek2" is below "el7uek1", because 6 against 7 decides before 2 against 1.
    if (a.osName.compare(b.osName, Qt::CaseInsensitive) != 0) {
        FWR_LOG(CGlobal::g_gLogFilepath, 2,
                QStringLiteral("Operating System name \"%1\" did not match with \"%2\" while "
                               "comparing the versions \"%3\" and \"%4\".")
                    .arg(a.osName, b.osName, m_version, o->m_version));
        return 0;
    }
    c = a.osNumber1.compare(b.osNumber1);
    if (!c)
        c = a.osNumber2.compare(b.osNumber2);
    return c;
}

bool CRPMVersionID::selfTest()
{
    static std::atomic<bool> s_done{false};
    // The exchange lets one caller through even with several threads; later callers get true at
    // once, possibly while the first is still printing.
    if (s_done.exchange(true))
        return true;

    // These texts are only constructed and destroyed, which runs the cutting and its failure
    // paths, numbers too large for int included.
    const char *const cutOnly[] = {"",          "-",           "1-",
                                   "-2.3",      "5.6-12345678901234", "5.12345678901234.3",
                                   "5 bad.2good", "bad 2.5aa5.6", "1.2.3.4.5",
                                   "1-1.2.3.4.5"};
    for (const char *text : cutOnly) {
        CRPMVersionID v{QString::fromLatin1(text)};
        Q_UNUSED(v);
    }

    const char *const samples[] = {"1",
                                   "1.0",
                                   "1.0e",
                                   "2.ignore.the.rest.when.a.field.begins.with.alpha",
                                   "1-1.2.3.4.rhel5",
                                   "1.2",
                                   "1a.2",
                                   "1b.2",
                                   "1.2a.5",
                                   "1.2b.4",
                                   "1.2b.03",
                                   "1.3",
                                   "1.2.3.4-5.6.7.8",
                                   "1.3b.99z-rhel4",
                                   "1-4",
                                   "1-4one",
                                   "1-4two",
                                   "1-4three",
                                   "4.aa5-9",
                                   "9b"};
    // Ordered pairs are compared in both directions, and each sample with itself: 20 samples print
    // 400 lines. The signs are for reading and do not affect the result.
    for (const char *left : samples) {
        for (const char *right : samples) {
            const CRPMVersionID a{QString::fromLatin1(left)};
            const CRPMVersionID b{QString::fromLatin1(right)};
            const int rc = a.compare(&b, true);
            const QChar sign = rc < 0 ? QLatin1Char('<') : (rc == 0 ? QLatin1Char('=') : QLatin1Char('>'));
            const QByteArray line =
                QStringLiteral("%1 %2 %3").arg(a.versionText(), QString(sign), b.versionText()).toLatin1();
            std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
            std::fputc('\n', stdout);
        }
    }
    std::fflush(stdout);
    return true;
}
