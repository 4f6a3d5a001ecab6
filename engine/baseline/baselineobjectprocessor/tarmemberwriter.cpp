#include "engine/baseline/baselineobjectprocessor/tarmemberwriter.h"

#include <QFile>
#include <QList>
#include <QTextCodec>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace {

const int kBlock = 512;
const qint64 kMaxNumber = std::numeric_limits<qint64>::max();

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The octal forms the writers of real archives give a numeric field of
// `length` bytes: length-1 digits and a NUL (GNU tar, Python's tarfile),
// length-2 digits, a blank and a NUL or length-1 digits and a blank
// (libarchive), or all `length` digits for a value too large for fewer
// (libarchive). Every digit is written, leading zeros included.
bool octalField(const char *field, int length, qint64 &value)
{
    int digits = 0;
    while (digits < length && isOctal(field[digits]))
        ++digits;
    const QByteArray rest(field + digits, length - digits);
    if (!((digits == length - 1 && (rest == QByteArray(1, '\0') || rest == " "))
          || (digits == length - 2 && rest == QByteArray(" \0", 2))
          || (digits == length && field[0] != '0')))
        return false;
    quint64 number = 0;
    for (int i = 0; i < digits; ++i) {
        if (number > (quint64(kMaxNumber) >> 3))
            return false;
        number = number * 8 + quint64(field[i] - '0');
    }
    value = qint64(number);
    return true;
}

// A positive base-256 number (first byte 0x80, the value in the bytes after
// it), as GNU tar, libarchive and Python write a value too large for the
// octal digits of its field.
bool base256Field(const char *field, int length, qint64 &value)
{
    if (uchar(field[0]) != 0x80)
        return false;
    quint64 number = 0;
    for (int i = 1; i < length; ++i) {
        if (number > (quint64(kMaxNumber) >> 8))
            return false;
        number = (number << 8) | uchar(field[i]);
    }
    qint64 octalMax = 1;
    for (int i = 0; i < length - 1; ++i)
        octalMax *= 8;
    if (qint64(number) < octalMax)
        return false;
    value = qint64(number);
    return true;
}

bool allZero(const char *begin, int length)
{
    return std::all_of(begin, begin + length, [](char c) { return c == '\0'; });
}

// A numeric field the reader does not use (mode, owner, time, device) in a
// writer's form: octal, base-256 of either sign, and for the device numbers
// of other entries also all NULs.
bool otherNumberField(const char *field, int length, bool mayBeEmpty)
{
    qint64 value = 0;
    if (octalField(field, length, value) || std::all_of(field, field + length, isOctal))
        return true;
    if (uchar(field[0]) == 0x80 || uchar(field[0]) == 0xff)
        return true;
    return mayBeEmpty && allZero(field, length);
}

// A NUL-ended text field of a header block.
QByteArray textField(const QByteArray &block, int offset, int length)
{
    const char *begin = block.constData() + offset;
    const char *nul = static_cast<const char *>(memchr(begin, '\0', size_t(length)));
    return QByteArray(begin, nul ? int(nul - begin) : length);
}

// The size with the padding to the next block, when it can be counted.
bool paddedSize(qint64 size, qint64 &padded)
{
    const qint64 rest = size % kBlock;
    return size >= 0 && !__builtin_add_overflow(size, rest ? kBlock - rest : 0, &padded);
}

// A decimal number as the writers write it: digits only, no leading zero
// (but "0"), within 0 .. kMaxNumber.
bool decimalNumber(const QByteArray &text, qint64 &value)
{
    if (text.isEmpty() || (text.size() > 1 && text.at(0) == '0'))
        return false;
    qint64 number = 0;
    for (char c : text) {
        if (!isDigit(c) || __builtin_mul_overflow(number, qint64(10), &number)
            || __builtin_add_overflow(number, qint64(c - '0'), &number))
            return false;
    }
    value = number;
    return true;
}

// Whether text is well-formed UTF-8 (no overlong forms, surrogates or code
// points past U+10FFFF): GNU tar converts pax strings from UTF-8 to the
// locale's character set, which leaves only those the same in every locale.
bool isUtf8(const QByteArray &text)
{
    QTextCodec::ConverterState state;
    QTextCodec::codecForMib(106)->toUnicode(text.constData(), text.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

// A text field as the writers fill it: its text, then NULs to its end.
bool nulPadded(const char *field, int length)
{
    const char *nul = static_cast<const char *>(memchr(field, '\0', size_t(length)));
    return !nul || allZero(nul, int(field + length - nul));
}

enum EMagic { PosixMagic, GnuMagic, V7Magic };

// Whether a header block is in the form the writers of real archives give
// it (GNU tar, libarchive, Python's tarfile, dpkg-deb); empty when it is,
// else what is not. Its magic and its size are given back.
QString headerForm(const char *b, EMagic &magic, qint64 &size)
{
    // The check sum: six octal digits, a NUL and a blank, over the bytes
    // taken unsigned with its own field counted as blanks.
    if (!std::all_of(b + 148, b + 154, isOctal) || b[154] != '\0' || b[155] != ' ')
        return QStringLiteral("a check sum field of no writer's form");
    qint64 stored = 0;
    for (int i = 148; i < 154; ++i)
        stored = stored * 8 + (b[i] - '0');
    qint64 sum = 0;
    for (int i = 0; i < kBlock; ++i)
        sum += (i >= 148 && i < 156) ? qint64(' ') : qint64(uchar(b[i]));
    if (stored != sum)
        return QStringLiteral("a wrong check sum");
    if (std::memcmp(b + 257, "ustar\0" "00", 8) == 0)
        magic = PosixMagic;
    else if (std::memcmp(b + 257, "ustar  \0", 8) == 0)
        magic = GnuMagic;
    else if (allZero(b + 257, 8))
        magic = V7Magic;
    else
        return QStringLiteral("a magic of no writer's form");
    if (!nulPadded(b, 100) || !nulPadded(b + 157, 100) || !nulPadded(b + 265, 32)
        || !nulPadded(b + 297, 32))
        return QStringLiteral("a text field with bytes after its end");
    if (magic == PosixMagic ? !nulPadded(b + 345, 155) || !allZero(b + 500, 12)
                            : !allZero(b + 345, 167))
        return QStringLiteral("bytes after the fields of its form");
    if (!otherNumberField(b + 100, 8, false) || !otherNumberField(b + 108, 8, false)
        || !otherNumberField(b + 116, 8, false) || !otherNumberField(b + 136, 12, false)
        || !otherNumberField(b + 329, 8, true) || !otherNumberField(b + 337, 8, true))
        return QStringLiteral("a numeric field of no writer's form");
    if (!octalField(b + 124, 12, size) && !base256Field(b + 124, 12, size))
        return QStringLiteral("a size of no writer's form");
    return QString();
}

quint64 pathHash(const QByteArray &path)
{
    quint64 hash = 14695981039346656037ull;
    for (char c : path) {
        hash ^= uchar(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

QString typeText(char type)
{
    if (type > ' ' && type < 127)
        return QStringLiteral("'%1'").arg(QLatin1Char(type));
    return QStringLiteral("0x%1").arg(uchar(type), 2, 16, QLatin1Char('0'));
}

// The largest number the octal digits of a size field hold.
const qint64 kMaxOctalSize = (qint64(1) << 33) - 1;

} // namespace

CTarMemberWriter::CTarMemberWriter(std::function<bool(const QString &)> matches, QString target,
                                   qint64 limit)
    : m_matches(std::move(matches)), m_target(std::move(target)), m_limit(limit)
{
    m_block.reserve(kBlock);
}

CTarMemberWriter::~CTarMemberWriter()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CTarMemberWriter::feed(const char *data, qint64 size)
{
    while (size > 0 && m_outcome == Reading) {
        qint64 used = 0;
        switch (m_state) {
        case Header:
            if (m_block.isEmpty())
                m_offset = m_read;
            used = std::min<qint64>(size, kBlock - m_block.size());
            m_block.append(data, int(used));
            break;
        case Skip:
            used = std::min(size, m_left);
            break;
        case Collect: {
            const qint64 content = m_left - m_padding;
            used = std::min(size, content > 0 ? content : m_left);
            if (content > 0)
                m_collected.append(data, int(used));
            break;
        }
        case Write: {
            const qint64 content = m_left - m_padding;
            used = std::min(size, content > 0 ? content : m_left);
            if (content > 0 && !writeAll(data, used)) {
                m_outcome = WriteFailed;
                m_reason = QString::fromLocal8Bit(strerror(errno));
                return false;
            }
            break;
        }
        }
        if (__builtin_add_overflow(m_read, used, &m_read)) {
            refuse(QStringLiteral("a stream longer than can be counted"));
            break;
        }
        data += used;
        size -= used;
        if (m_state == Header) {
            if (m_block.size() == kBlock) {
                takeHeader();
                m_block.clear();
            }
            continue;
        }
        m_left -= used;
        if (m_state == Write && m_left == m_padding && !m_complete)
            finishWriting();
        if (m_left == 0 && m_outcome == Reading) {
            const EState done = m_state;
            m_state = Header;
            if (done == Collect)
                takeCollected();
        }
    }
    return m_outcome == Reading;
}

void CTarMemberWriter::finish()
{
    if (m_outcome != Reading)
        return;
    if (m_state == Header && m_block.isEmpty())
        refuse((m_endStarted ? QStringLiteral("the stream ends after a lone zero block at byte %1")
                             : QStringLiteral("the stream ends before the two zero blocks that end "
                                              "an archive at byte %1"))
                   .arg(m_read));
    else
        refuse((m_state == Header ? QStringLiteral("the stream ends inside the header %1")
                                  : QStringLiteral("the stream ends inside the entry %1"))
                   .arg(at()));
}

void CTarMemberWriter::refuse(const QString &reason)
{
    m_outcome = Refused;
    m_reason = reason;
}

QString CTarMemberWriter::at() const
{
    return QStringLiteral("at byte %1").arg(m_offset);
}

void CTarMemberWriter::takeHeader()
{
    const char *block = m_block.constData();
    const bool zero = allZero(block, kBlock);
    if (m_endStarted) {
        // The writers end an archive with two zero blocks; GNU tar reads
        // nothing after them, and stops after a lone one too.
        if (!zero) {
            refuse(QStringLiteral("a lone zero block before the header %1").arg(at()));
            return;
        }
        m_outcome = m_found ? Written : NotFound;
        return;
    }
    if (zero) {
        if (m_hasLongName || m_hasLongLink || m_hasPax) {
            refuse(QStringLiteral("the archive ends after the headers of a next entry %1").arg(at()));
            return;
        }
        m_endStarted = true;
        return;
    }
    EMagic magic = PosixMagic;
    qint64 rawSize = 0;
    const QString form = headerForm(block, magic, rawSize);
    if (!form.isEmpty()) {
        refuse(QStringLiteral("a header of no writer's form: %1 %2").arg(form, at()));
        return;
    }
    const char type = block[156];
    switch (type) {
    case 'L':
    case 'K':
    case 'x':
    case 'g': {
        // A long name, long link name or pax records for the next entry, or
        // pax records for every later entry; bounded, in the one form of
        // their writers and never mixed (GNU form or pax form).
        const bool gnu = type == 'L' || type == 'K';
        if (gnu ? magic != GnuMagic || textField(m_block, 0, 100) != "././@LongLink"
                : magic != PosixMagic) {
            refuse(QStringLiteral("a header of the type %1 of no writer's form %2")
                       .arg(typeText(type), at()));
            return;
        }
        if ((type == 'L' && m_hasLongName) || (type == 'K' && m_hasLongLink)
            || (type == 'x' && m_hasPax)) {
            refuse(QStringLiteral("a second header of the type %1 for one entry %2")
                       .arg(typeText(type), at()));
            return;
        }
        if ((gnu && m_hasPax) || (type == 'x' && (m_hasLongName || m_hasLongLink))
            || (type == 'g' && (m_hasLongName || m_hasLongLink || m_hasPax))) {
            refuse(QStringLiteral("a header of the type %1 mixed with other headers for one entry "
                                  "%2")
                       .arg(typeText(type), at()));
            return;
        }
        if (uchar(block[124]) == 0x80) {
            refuse(QStringLiteral("a header of the type %1 with a base-256 size %2")
                       .arg(typeText(type), at()));
            return;
        }
        if (rawSize > kMaxMetaSize) {
            refuse(QStringLiteral("a header of the type %1 with more than %2 bytes %3")
                       .arg(typeText(type), QString::number(kMaxMetaSize), at()));
            return;
        }
        m_collectType = type;
        m_collected.clear();
        if (!paddedSize(rawSize, m_left)) {
            refuse(QStringLiteral("a size that cannot be counted %1").arg(at()));
            return;
        }
        m_padding = m_left - rawSize;
        if (m_left > 0)
            m_state = Collect;
        else
            takeCollected();
        return;
    }
    default:
        break;
    }
    // GNU tar writes a v7 regular file (and libarchive a v7 folder, its name
    // ending in "/") with the type NUL; no writer does in another form.
    if (!(type >= '0' && type <= '6') && !(type == '\0' && magic == V7Magic)) {
        refuse(QStringLiteral("an entry of the type %1, which no writer of packages writes as "
                              "one plain file %2")
                   .arg(typeText(type), at()));
        return;
    }
    const bool link = type == '1' || type == '2';
    if ((m_hasLongLink || m_pax.hasLinkPath) && !link) {
        refuse(QStringLiteral("a long link name for an entry that is no link %1").arg(at()));
        return;
    }
    const QByteArray linkField = textField(m_block, 157, 100);
    if (link ? linkField.isEmpty() && !m_hasLongLink && !m_pax.hasLinkPath : !linkField.isEmpty()) {
        refuse(QStringLiteral("a link without a target or a target for an entry that is no "
                              "link %1")
                   .arg(at()));
        return;
    }
    QByteArray name;
    if (m_hasLongName) {
        name = m_longName;
    } else {
        name = textField(m_block, 0, 100);
        const QByteArray prefix = textField(m_block, 345, 155);
        if (!prefix.isEmpty() && magic == PosixMagic)
            name = prefix + '/' + name;
    }
    qint64 size = rawSize;
    if (m_pax.hasPath)
        name = m_pax.path;
    if (m_pax.hasSize)
        size = m_pax.size;
    m_hasLongName = m_hasLongLink = m_hasPax = false;
    m_longName.clear();
    m_pax = SPax();
    takeEntry(type, name, size, rawSize);
}

void CTarMemberWriter::takeCollected()
{
    if (m_collectType == 'L' || m_collectType == 'K') {
        // The name and one NUL, as every writer writes it: GNU tar takes the
        // name up to the first NUL of what it read, which then is the same.
        const int nul = m_collected.indexOf('\0');
        if (m_collected.size() < 2 || nul != m_collected.size() - 1) {
            refuse(QStringLiteral("a header of the type %1 whose size is not its name's and one "
                                  "NUL %2")
                       .arg(typeText(m_collectType), at()));
            return;
        }
        if (m_collectType == 'L') {
            m_longName = m_collected.left(nul);
            m_hasLongName = true;
        } else {
            m_hasLongLink = true;
        }
    } else {
        SPax pax;
        if (!parsePax(m_collected, m_collectType == 'g', pax)) {
            refuse(QStringLiteral("a pax header of the type %1 with a record of no writer's form "
                                  "or an unsupported record %2")
                       .arg(typeText(m_collectType), at()));
            return;
        }
        if (m_collectType == 'x') {
            m_pax = pax;
            m_hasPax = true;
        }
    }
    m_collected.clear();
}

// Records "<length> <keyword>=<value>\n" as the writers write them: the
// length in decimal without a leading zero counts the whole record, one
// blank after it, a keyword of printable ASCII (no blank), and the records
// fill the header to its end. Refused besides: no record, a keyword given
// twice, a keyword GNU tar reads into sparse files, dump folders or volumes
// ("GNU."), a path or linkpath that is empty, holds a NUL or is no UTF-8, a
// size that is no decimal number or fits the header's octal field (no
// writer writes it in a record then), and path, linkpath or size in a
// global header (no writer writes them there).
bool CTarMemberWriter::parsePax(const QByteArray &data, bool global, SPax &pax)
{
    const int total = data.size();
    if (total == 0)
        return false;
    QList<QByteArray> keys;
    int start = 0;
    while (start < total) {
        if (data.at(start) == '0')
            return false;
        // The length is given up as soon as it passes what is left.
        qint64 length = 0;
        int i = start;
        for (; i < total && isDigit(data.at(i)); ++i) {
            length = length * 10 + (data.at(i) - '0');
            if (length > total - start)
                return false;
        }
        if (i == start || i >= total || data.at(i) != ' ')
            return false;
        const int end = start + int(length);
        const int keyStart = i + 1;
        const int equals = data.indexOf('=', keyStart);
        if (keyStart >= end || equals <= keyStart || equals >= end || data.at(end - 1) != '\n')
            return false;
        const QByteArray key = data.mid(keyStart, equals - keyStart);
        const QByteArray value = data.mid(equals + 1, end - 1 - (equals + 1));
        // GNU tar passes over any blanks before the keyword; the writers
        // write keywords of printable ASCII only.
        if (!std::all_of(key.begin(), key.end(), [](char c) { return c > ' ' && c < 127; })
            || keys.contains(key))
            return false;
        keys.append(key);
        if (key == "path" || key == "linkpath" || key == "size") {
            if (global || value.isEmpty() || value.contains('\0'))
                return false;
            if (key == "path") {
                if (!isUtf8(value))
                    return false;
                pax.hasPath = true;
                pax.path = value;
            } else if (key == "linkpath") {
                if (!isUtf8(value))
                    return false;
                pax.hasLinkPath = true;
            } else {
                if (!decimalNumber(value, pax.size) || pax.size <= kMaxOctalSize)
                    return false;
                pax.hasSize = true;
            }
        } else if (key.startsWith("GNU.")) {
            return false;
        }
        start = end;
    }
    return true;
}

void CTarMemberWriter::takeEntry(char type, const QByteArray &name, qint64 size, qint64 rawSize)
{
    if (name.isEmpty()) {
        refuse(QStringLiteral("an entry without a name %1").arg(at()));
        return;
    }
    if (name.size() > kMaxNameLength) {
        refuse(QStringLiteral("a name of more than %1 bytes %2")
                   .arg(QString::number(kMaxNameLength), at()));
        return;
    }
    // A name ending in "/" names a folder: of the type '5', or NUL in a v7
    // header (GNU tar takes a regular file so named for a folder too).
    const bool folder = type == '5' || (type == '\0' && name.endsWith('/'));
    const bool regular = (type == '0' || type == '\0') && !folder;
    QByteArray rest = name;
    if (rest == "." || rest.startsWith("./"))
        rest = rest.mid(2);
    if (rest.endsWith('/')) {
        if (!folder) {
            refuse(regular ? QStringLiteral("a regular file named like a folder %1").arg(at())
                           : QStringLiteral("an entry that is no folder named like one %1")
                                 .arg(at()));
            return;
        }
        rest.chop(1);
    }
    if (rest.isEmpty() && !folder) {
        refuse(QStringLiteral("a regular file named like a folder %1").arg(at()));
        return;
    }
    // Links, devices, folders and FIFOs carry no data: the writers give
    // them no size.
    if (!regular && (size != 0 || rawSize != 0)) {
        refuse(QStringLiteral("a link, folder or special file with a size %1").arg(at()));
        return;
    }
    if (size > kMaxEntrySize) {
        refuse(QStringLiteral("an entry of more than %1 bytes %2")
                   .arg(QString::number(kMaxEntrySize), at()));
        return;
    }
    qint64 padded = 0;
    if (!paddedSize(size, padded)) {
        refuse(QStringLiteral("a size that cannot be counted %1").arg(at()));
        return;
    }
    m_left = padded;
    m_padding = padded - size;
    m_state = m_left > 0 ? Skip : Header;
    if (rest.isEmpty())
        return;   // the top folder, "./"

    // The name as the writers write it: relative, an optional "./" first,
    // parts of one to 255 bytes, none "." or "..".
    const QList<QByteArray> parts = rest.split('/');
    for (const QByteArray &part : parts) {
        if (part.size() > kMaxNamePart) {
            refuse(QStringLiteral("a name part of more than %1 bytes %2")
                       .arg(QString::number(kMaxNamePart), at()));
            return;
        }
        if (part.isEmpty() || part == "." || part == "..") {
            refuse(QStringLiteral("a name of no writer's form (absolute, \"//\", \".\" or \"..\") "
                                  "%1")
                       .arg(at()));
            return;
        }
    }
    const QByteArray &path = rest;
    const QByteArray &base = parts.last();

    if (m_found) {
        // Nothing may take the member's place afterwards: an entry of the
        // same path, below it or in place of one of its folders, or one of
        // the same name after a link, through which it may reach the member.
        if (path == m_memberPath) {
            refuse(QStringLiteral("a later entry of the description's path %1").arg(at()));
            return;
        }
        if (path.startsWith(m_memberPath + '/')
            || (!folder && m_memberPath.startsWith(path + '/'))) {
            refuse(QStringLiteral("a later entry below the description or in place of its folder "
                                  "%1")
                       .arg(at()));
            return;
        }
        if (m_linkSeen && base == m_memberBase) {
            refuse(QStringLiteral("a later entry of the description's name after a link %1")
                       .arg(at()));
            return;
        }
    } else if (regular && m_matches(QString::fromUtf8(base))) {
        if (!checkBeforeMember(parts))
            return;
        m_found = true;
        m_memberPath = path;
        m_memberBase = base;
        m_name = QString::fromUtf8(name);
        m_size = size;
        if (size > m_limit) {
            m_outcome = TooLarge;
            return;
        }
        startWriting(size);
        return;
    } else if (type == '1' && m_matches(QString::fromUtf8(base))) {
        // Unpacked, it is a file of that name with the content of another
        // entry, which is not kept.
        refuse(QStringLiteral("a hard link named like the description %1").arg(at()));
        return;
    } else {
        noteEntry(folder, parts);
        if (m_outcome != Reading)
            return;
    }
    // Only a symbolic link leads elsewhere (a hard link to one needs one).
    if (type == '2')
        m_linkSeen = true;
}

// GNU tar cannot create the member where an earlier entry made its path a
// folder, nor below an earlier entry that is no folder (a file, or a link
// that leads elsewhere, which the member's path would pass through); an
// earlier entry of its path that is no folder (a link, a device) is refused
// too.
bool CTarMemberWriter::checkBeforeMember(const QList<QByteArray> &parts)
{
    const auto holds = [](const std::vector<quint64> &hashes, quint64 hash) {
        return std::find(hashes.begin(), hashes.end(), hash) != hashes.end();
    };
    QByteArray prefix;
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0)
            prefix += '/';
        prefix += parts.at(i);
        const quint64 hash = pathHash(prefix);
        if (holds(m_files, hash) || (i + 1 == parts.size() && holds(m_matchingFolders, hash))) {
            refuse(QStringLiteral("a description whose path an earlier entry blocks or leads "
                                  "through a link %1")
                       .arg(at()));
            return false;
        }
    }
    for (std::vector<quint64> *hashes : {&m_files, &m_matchingFolders}) {
        hashes->clear();
        hashes->shrink_to_fit();
    }
    return true;
}

// Keeps in view what may block the member's path later: entries that are
// no folder (files, links, devices), and folders (given or implied by a
// path) whose name matches.
void CTarMemberWriter::noteEntry(bool folder, const QList<QByteArray> &parts)
{
    if (m_files.size() >= size_t(kMaxEntriesBefore)
        || m_matchingFolders.size() >= size_t(kMaxEntriesBefore)) {
        refuse(QStringLiteral("more than %1 entries before the description %2")
                   .arg(QString::number(kMaxEntriesBefore), at()));
        return;
    }
    QByteArray prefix;
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0)
            prefix += '/';
        prefix += parts.at(i);
        if (i + 1 == parts.size() && !folder)
            m_files.push_back(pathHash(prefix));
        else if (m_matches(QString::fromUtf8(parts.at(i))))
            m_matchingFolders.push_back(pathHash(prefix));
    }
}

bool CTarMemberWriter::startWriting(qint64 size)
{
    const QByteArray path = QFile::encodeName(m_target);
    m_fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        m_outcome = WriteFailed;
        m_reason = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    m_state = m_left > 0 ? Write : Header;
    if (size == 0)
        finishWriting();
    return m_outcome == Reading;
}

void CTarMemberWriter::finishWriting()
{
    if (::close(m_fd) != 0) {
        m_outcome = WriteFailed;
        m_reason = QString::fromLocal8Bit(strerror(errno));
    }
    m_fd = -1;
    m_complete = true;
}

bool CTarMemberWriter::writeAll(const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}
