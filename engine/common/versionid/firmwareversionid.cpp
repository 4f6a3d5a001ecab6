/*
 * Reads and orders the version texts of several kinds of firmware. XPLDVersionID turns hexadecimal
 * text into six bytes and compares those, and CSCSIVersionID compares characters. The other
 * classes tidy the text in their constructor and hand it to readDotted, on whose result their
 * shared compare relies. A 0 from the comparisons here means that two versions match, which covers
 * wildcards, empty texts and absent bytes, so it does not prove the texts equal.
 */
#include "engine/common/versionid/firmwareversionid.h"

#include "engine/common/versionid/majorminorversionid.h"
#include "engine/common/versionid/versionid_rules.h"

using namespace versionid_rules;

// ---- programmable logic ---------------------------------------------------

XPLDVersionID::XPLDVersionID(QString version)
{
    m_version = version;
    m_bValid = true;
    QString hex = version;
    hex.remove(QLatin1String("0x"), Qt::CaseInsensitive);
    // Non-hexadecimal characters are skipped; digits pair from the right.
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    // Bytes after the sixth are ignored. "1.02.03.04.05.06" is valid, since its lone leading digit
    // becomes byte 1, but "1.2.3.4.5.6" packs into three bytes and is not.
    if (bytes.size() < 6) {
        // Too few bytes to stand for a version: read as nothing.
        m_bValid = false;
    } else {
        for (int i = 0; i < 6; ++i)
            m_bytes[i] = static_cast<quint8>(bytes.at(i));
    }
    static const quint8 codes[8] = {88, 0, 24, 16, 80, 0, 8, 135};
    // One bit for each of bytes 4 to 6 that is non-zero: with bytes 4 and 5 set and byte 6 zero
    // the index is 4 | 2 = 6, which picks the code 8.
    const int index = (m_bytes[3] ? 4 : 0) | (m_bytes[4] ? 2 : 0) | (m_bytes[5] ? 1 : 0);
    m_formCode = codes[index];
}

XPLDVersionID::XPLDVersionID(const QList<quint8> &bytes)
{
    if (bytes.size() < 6) {
        m_bValid = false;
        return;
    }
    for (int i = 0; i < 6; ++i)
        m_bytes[i] = bytes.at(i);
    m_bValid = true;
}

QString XPLDVersionID::className() const
{
    return QStringLiteral("XPLDVersionID");
}

CVersionID *XPLDVersionID::clone() const
{
    return new XPLDVersionID(*this);
}

int XPLDVersionID::compare(const CVersionID *other, bool) const
{
    if (!sameClass(other))
        return compareForeign(other);
    const auto *o = static_cast<const XPLDVersionID *>(other);
    for (int i = 0; i < 3; ++i) {
        if (const int c = numberCompare(m_bytes[i], o->m_bytes[i]))
            return c;
    }
    // Bytes 4 to 6 count while both sides have them; a zero on one side
    // matches whatever follows.
    for (int i = 3; i < 6; ++i) {
        const bool mine = m_bytes[i] != 0;
        const bool theirs = o->m_bytes[i] != 0;
        if (mine != theirs)
            return 0;
        if (const int c = numberCompare(m_bytes[i], o->m_bytes[i]))
            return c;
    }
    return 0;
}

// ---- versions that hold a dotted version ----------------------------------

CDottedFirmwareVersionID::CDottedFirmwareVersionID() = default;

// Defined here, where CMajorMinorVersionID is a complete type, because the unique_ptr has to
// delete it and the header only declares that class.
CDottedFirmwareVersionID::~CDottedFirmwareVersionID() = default;

// compare dereferences mp_version without a test, so a subclass constructor has to call this. The
// untouched text is kept because clone builds its copy from it.
void CDottedFirmwareVersionID::readDotted(const QString &version, const QString &dottedText)
{
    m_version = version;
    mp_version.reset(new CMajorMinorVersionID(dottedText));
    m_bValid = mp_version->isValid();
}

int CDottedFirmwareVersionID::compare(const CVersionID *other, bool) const
{
    if (!sameClass(other))
        return compareForeign(other);
    const auto *o = static_cast<const CDottedFirmwareVersionID *>(other);
    const CMajorMinorVersionID *a = mp_version.get();
    const CMajorMinorVersionID *b = o->mp_version.get();
    // Has to come before the suffixes: the dotted compare also gives 0 for a wildcard, and the
    // letters would then decide.
    if (a->versionText().contains(QLatin1Char('*')) || b->versionText().contains(QLatin1Char('*')))
        return 0;
    if (const int c = a->compare(b, false))
        return c < 0 ? -1 : 1;
    if (m_suffix.isEmpty() || o->m_suffix.isEmpty())
        return numberCompare(!m_suffix.isEmpty(), !o->m_suffix.isEmpty());
    return textCompare(m_suffix, o->m_suffix);
}

namespace {

// Takes a final letter (any script) off text; returns it, or empty.
QString takeFinalLetter(QString *text)
{
    if (text->isEmpty() || !text->at(text->size() - 1).isLetter())
        return QString();
    const QString letter = text->right(1);
    text->chop(1);
    return letter;
}

} // namespace

CVEXAVersionID::CVEXAVersionID(QString version)
{
    QString work = version;
    work.remove(QLatin1Char('('));
    work.remove(QLatin1Char(')'));
    work.remove(QLatin1Char(' '));
    // The brackets must be gone by now, or ")" would be the last character and no letter would be
    // found. "2.10 (B)" is "2.10B" here and leaves "2.10" for the dotted read.
    m_suffix = takeFinalLetter(&work).toLower();
    readDotted(version, work);
}

QString CVEXAVersionID::className() const
{
    return QStringLiteral("CVEXAVersionID");
}

CVersionID *CVEXAVersionID::clone() const
{
    return new CVEXAVersionID(m_version);
}

CFCHBAVersionID::CFCHBAVersionID(QString version)
{
    QString work = version;
    work.replace(QLatin1Char('-'), QLatin1Char('.'));
    readDotted(version, work);
}

QString CFCHBAVersionID::className() const
{
    return QStringLiteral("CFCHBAVersionID");
}

CVersionID *CFCHBAVersionID::clone() const
{
    return new CFCHBAVersionID(m_version);
}

CLKVVersionID::CLKVVersionID(QString version)
{
    QString work = version;
    m_suffix = takeFinalLetter(&work);
    readDotted(version, work);
}

QString CLKVVersionID::className() const
{
    return QStringLiteral("CLKVVersionID");
}

CVersionID *CLKVVersionID::clone() const
{
    return new CLKVVersionID(m_version);
}

// ---- SCSI devices -----------------------------------------------------------

CSCSIVersionID::CSCSIVersionID(QString version)
{
    m_version = version;
    m_compareText = version;
    m_bValid = true;
}

QString CSCSIVersionID::className() const
{
    return QStringLiteral("CSCSIVersionID");
}

CVersionID *CSCSIVersionID::clone() const
{
    return new CSCSIVersionID(m_version);
}

int CSCSIVersionID::compare(const CVersionID *other, bool) const
{
    if (!sameClass(other))
        return compareForeign(other);
    QString a = m_compareText;
    QString b = static_cast<const CSCSIVersionID *>(other)->m_compareText;
    if (a.isEmpty() || b.isEmpty())
        return 0;
    // The first characters are tested while the dots are still in place. Against "1.5", ".5" gets
    // a "0" and is compared as "05" with "15"; without its dot it would count as "5" and order
    // after "15".
    const bool da = a.at(0).isDigit();
    const bool db = b.at(0).isDigit();
    if (da && !db)
        b.prepend(QLatin1Char('0'));
    else if (db && !da)
        a.prepend(QLatin1Char('0'));
    a.remove(QLatin1Char('.'));
    b.remove(QLatin1Char('.'));
    return textCompare(a, b);
}
