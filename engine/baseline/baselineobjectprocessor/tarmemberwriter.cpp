#include "engine/baseline/baselineobjectprocessor/tarmemberwriter.h"

#include <QFile>
#include <QList>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace {

const int kBlock = 512;
const qint64 kMaxNumber = std::numeric_limits<qint64>::max();

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A numeric header field as GNU tar reads it: one leading NUL and blanks are
// passed over, then octal digits end at a NUL, a blank or the field's end
// (nothing but NULs reads as 0); outside check sums also a positive base-256
// number (first byte 0x80, the value in the bytes after it). False for
// everything GNU tar does not read as a number within 0 .. kMaxNumber
// (blanks only, base-64, negative base-256, anything after the digits).
bool headerNumber(const char *field, int length, bool octalOnly, qint64 &value)
{
    int i = field[0] == '\0' ? 1 : 0;
    while (i < length && isBlank(field[i]))
        ++i;
    if (i == length)
        return false;
    quint64 number = 0;
    if (isOctal(field[i])) {
        for (; i < length && isOctal(field[i]); ++i) {
            const quint64 digit = quint64(field[i] - '0');
            if (number > (quint64(kMaxNumber) - digit) / 8)
                return false;
            number = number * 8 + digit;
        }
    } else if (!octalOnly && i <= length - 2 && uchar(field[i]) == 0x80) {
        for (++i; i < length; ++i) {
            if (number > (quint64(kMaxNumber) >> 8))
                return false;
            number = (number << 8) | uchar(field[i]);
        }
    } else if (field[i] != '\0') {
        return false;
    }
    if (i < length && field[i] != '\0' && !isBlank(field[i]))
        return false;
    value = qint64(number);
    return true;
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

// A decimal number of digits only, within 0 .. kMaxNumber.
bool decimalNumber(const QByteArray &text, qint64 &value)
{
    if (text.isEmpty())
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

bool isRegular(char type)
{
    return type == '0' || type == '\0' || type == '7';
}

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
        m_outcome = m_found ? Written : NotFound;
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
    if (std::all_of(block, block + kBlock, [](char c) { return c == '\0'; })) {
        // The end of the archive; GNU tar reads nothing after it.
        m_outcome = m_found ? Written : NotFound;
        return;
    }
    // The check sum counts its own field as blanks, over the bytes taken
    // unsigned or signed.
    qint64 stored = 0;
    if (!headerNumber(block + 148, 8, true, stored)) {
        refuse(QStringLiteral("a header without a check sum %1").arg(at()));
        return;
    }
    qint64 sum = 0;
    qint64 signedSum = 0;
    for (int i = 0; i < kBlock; ++i) {
        const char c = (i >= 148 && i < 156) ? ' ' : block[i];
        sum += uchar(c);
        signedSum += static_cast<signed char>(c);
    }
    if (stored != sum && stored != signedSum) {
        refuse(QStringLiteral("a header with a wrong check sum %1").arg(at()));
        return;
    }
    qint64 rawSize = 0;
    if (!headerNumber(block + 124, 12, false, rawSize)) {
        refuse(QStringLiteral("a header whose size is no number %1").arg(at()));
        return;
    }
    const char type = block[156];
    switch (type) {
    case 'L':
    case 'K':
    case 'x':
    case 'g': {
        // A long name, long link name or pax records for the next entry, or
        // pax records for every later entry; bounded.
        if ((type == 'L' && m_hasLongName) || (type == 'K' && m_hasLongLink)
            || (type == 'x' && m_hasPax)) {
            refuse(QStringLiteral("a second header of the type %1 for one entry %2")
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
    if (!isRegular(type) && !(type >= '1' && type <= '6')) {
        refuse(QStringLiteral("an entry of the type %1, which is not extracted as one plain "
                              "file %2")
                   .arg(typeText(type), at()));
        return;
    }
    QByteArray name;
    if (m_hasLongName) {
        name = m_longName;
    } else {
        name = textField(m_block, 0, 100);
        const QByteArray prefix = textField(m_block, 345, 155);
        if (!prefix.isEmpty() && std::equal(block + 257, block + 263, "ustar"))
            name = prefix + '/' + name;
    }
    // The global records first, then the entry's own.
    qint64 size = rawSize;
    for (const SPax *pax : {&m_global, &m_pax}) {
        if (pax->hasPath)
            name = pax->path;
        if (pax->hasSize)
            size = pax->size;
    }
    m_hasLongName = m_hasLongLink = m_hasPax = false;
    m_longName.clear();
    m_pax = SPax();
    takeEntry(type, name, size, rawSize);
}

void CTarMemberWriter::takeCollected()
{
    if (m_collectType == 'L') {
        // The name ends at the first NUL.
        const int nul = m_collected.indexOf('\0');
        m_longName = nul < 0 ? m_collected : m_collected.left(nul);
        m_hasLongName = true;
    } else if (m_collectType == 'K') {
        m_hasLongLink = true;
    } else {
        SPax pax;
        if (!parsePax(m_collected, pax)) {
            refuse(QStringLiteral("a pax header of the type %1 with a malformed or unsupported "
                                  "record %2")
                       .arg(typeText(m_collectType), at()));
            return;
        }
        if (m_collectType == 'x') {
            m_pax = pax;
            m_hasPax = true;
        } else {
            // Each global header replaces the records of the one before.
            m_global = pax;
        }
    }
    m_collected.clear();
}

// Records "<length> <keyword>=<value>\n", the length counting the whole
// record. A NUL where a record would start ends the records, as for GNU tar.
// Refused: a record of another form, a keyword GNU tar reads into sparse
// files, dump folders or volumes ("GNU."), and a path, linkpath or size
// that is empty, holds a NUL or comes twice; a size that is no decimal
// number.
bool CTarMemberWriter::parsePax(const QByteArray &data, SPax &pax)
{
    const int total = data.size();
    int start = 0;
    while (start < total && data.at(start) != '\0') {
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
        if (keyStart >= end || equals < 0 || equals >= end - 1 || data.at(end - 1) != '\n')
            return false;
        const QByteArray key = data.mid(keyStart, equals - keyStart);
        const QByteArray value = data.mid(equals + 1, end - 1 - (equals + 1));
        if (key.isEmpty() || key.contains('\0'))
            return false;
        if (key == "path" || key == "linkpath" || key == "size") {
            bool &seen = key == "path" ? pax.hasPath
                                       : (key == "linkpath" ? pax.hasLinkPath : pax.hasSize);
            if (seen || value.isEmpty() || value.contains('\0'))
                return false;
            seen = true;
            if (key == "path")
                pax.path = value;
            else if (key == "size" && !decimalNumber(value, pax.size))
                return false;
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
    const QByteArray last = name.mid(name.lastIndexOf('/') + 1);
    if (isRegular(type) && (last.isEmpty() || last == ".")) {
        refuse(QStringLiteral("a regular file named like a folder %1").arg(at()));
        return;
    }
    if (size > kMaxEntrySize) {
        refuse(QStringLiteral("an entry of more than %1 bytes %2")
                   .arg(QString::number(kMaxEntrySize), at()));
        return;
    }
    // Links, devices, folders and FIFOs carry no data, whatever their size.
    const qint64 dataSize = isRegular(type) ? size : 0;
    qint64 padded = 0;
    if (!paddedSize(dataSize, padded)) {
        refuse(QStringLiteral("a size that cannot be counted %1").arg(at()));
        return;
    }
    m_left = padded;
    m_padding = padded - dataSize;
    m_state = m_left > 0 ? Skip : Header;

    // The path as it is created: leading "/", empty and "." parts dropped.
    QList<QByteArray> parts;
    bool dotDot = false;
    for (const QByteArray &part : name.split('/')) {
        if (part.size() > kMaxNamePart) {
            refuse(QStringLiteral("a name part of more than %1 bytes %2")
                       .arg(QString::number(kMaxNamePart), at()));
            return;
        }
        dotDot = dotDot || part == "..";
        if (!part.isEmpty() && part != ".")
            parts.append(part);
    }
    // GNU tar extracts no entry with a ".." part, and one for the top folder
    // changes nothing. Such an entry's data is skipped by its size, which
    // for a link or special file differs from its extraction (no data):
    // with a size, it is refused.
    if (dotDot && !isRegular(type) && type != '5' && (size > 0 || rawSize > 0)) {
        refuse(QStringLiteral("a link or special file with data and a \"..\" in its name %1")
                   .arg(at()));
        return;
    }
    if (dotDot || parts.isEmpty())
        return;
    const QByteArray path = parts.join('/');
    const QByteArray &base = parts.last();

    if (m_found) {
        // Nothing may take the member's place afterwards: an entry of the
        // same path, or one of the same name after a symbolic link, through
        // which it may reach the member.
        if (path == m_memberPath) {
            refuse(QStringLiteral("a later entry of the description's path %1").arg(at()));
            return;
        }
        if (m_linkSeen && base == m_memberBase) {
            refuse(QStringLiteral("a later entry of the description's name after a symbolic "
                                  "link %1")
                       .arg(at()));
            return;
        }
    } else if (isRegular(type) && m_matches(QString::fromUtf8(base))) {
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
        noteEntry(type, parts);
        if (m_outcome != Reading)
            return;
    }
    if (type == '2')
        m_linkSeen = true;
}

// GNU tar cannot create the member where an earlier entry made its path a
// folder, nor below an earlier entry that is no folder (a file, or a link
// that leads elsewhere); and a symbolic link of its path that leads out of
// the folder (absolute, or with "..") is made at the end, in its place.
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
        if (i + 1 < parts.size() ? holds(m_files, hash)
                                 : holds(m_matchingFolders, hash) || holds(m_links, hash)) {
            refuse(QStringLiteral("a description whose path an earlier entry blocks %1").arg(at()));
            return false;
        }
    }
    for (std::vector<quint64> *hashes : {&m_files, &m_links, &m_matchingFolders}) {
        hashes->clear();
        hashes->shrink_to_fit();
    }
    return true;
}

// Keeps in view what may block the member's path later: entries that are
// no folder, and folders (given or implied by a path) whose name matches.
void CTarMemberWriter::noteEntry(char type, const QList<QByteArray> &parts)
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
        const bool folder = i + 1 < parts.size() || type == '5';
        if (!folder) {
            m_files.push_back(pathHash(prefix));
            if (type == '2')
                m_links.push_back(m_files.back());
        } else if (m_matches(QString::fromUtf8(parts.at(i))))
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
