/*
 * Parses the metadata of tar archives strictly: header blocks, pax records and the three places
 * where GNU tar keeps the map of a sparse file. The header parser checks the sum first, then the
 * magic, the common fields and what is peculiar to the form found. The parsers for headers,
 * extension blocks and pax data return a null string when all is well and otherwise a phrase
 * naming the failure, by which time their output may be partly filled. Regions gathered from any
 * of the maps are SRegion values, and regionsFit measures such a list against the file's real size
 * and the stored data.
 */
#include "engine/baseline/baselineobjectprocessor/tarformat.h"

#include "engine/baseline/baselineobjectprocessor/tarpaths.h"

#include <QSet>
#include <QTextCodec>

#include <algorithm>
#include <cstring>
#include <limits>

namespace tarformat {

namespace {

const qint64 kMaxNumber = std::numeric_limits<qint64>::max();
// Owner, group and device numbers must fit 32 bits: 4294967295 is accepted, 4294967296 is not.
const qint64 kMaxId = 0xffffffffLL;

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Base-256 as GNU tar reads it: a first byte of 0x80 starts a positive
// value, one of 0xff a negative one in two's complement; the value goes on
// in the bytes after it.
bool readBase256(const char *field, int length, qint64 &value)
{
    // The first byte gives only the sign. Starting from -1 makes the following bytes extend a
    // two's complement value: after 0xff, a byte 0xfe gives -1 * 256 + 254 = -2.
    const bool negative = uchar(field[0]) == 0xff;
    qint64 number = negative ? -1 : 0;
    for (int i = 1; i < length; ++i) {
        // A 12-byte field has 11 value bytes, more than 64 bits hold, so a number that does not
        // fit is refused instead of wrapping.
        if (__builtin_mul_overflow(number, qint64(256), &number)
            || __builtin_add_overflow(number, qint64(uchar(field[i])), &number))
            return false;
    }
    value = number;
    return true;
}

// Up to `count` regions of 24 bytes (offset and size, 12 bytes each) from
// `at`: the used ones first (a size whose first byte is no NUL, as GNU tar
// tells them), then unused ones of NULs only.
bool readRegions(const char *at, int count, std::vector<SRegion> &regions, int &used)
{
    // Counts this call's regions only; the vector is appended to, so a map can go on from the
    // header through its extension blocks.
    used = 0;
    bool ended = false;
    for (int i = 0; i < count; ++i) {
        const char *region = at + 24 * i;
        if (region[12] == '\0') {
            // An unused entry must be NUL in its offset as well, not just in its size.
            if (!allZero(region, 24))
                return false;
            ended = true;
            continue;
        }
        SRegion r;
        // A used region after an unused one is refused, so the map has no gaps.
        if (ended || !readNumber(region, 12, ENumber::Size, r.offset)
            || !readNumber(region + 12, 12, ENumber::Size, r.size))
            return false;
        regions.push_back(r);
        ++used;
    }
    return true;
}

} // namespace

bool allZero(const char *begin, int length)
{
    return std::all_of(begin, begin + length, [](char c) { return c == '\0'; });
}

bool nulPadded(const char *field, int length)
{
    // A field with no NUL at all is good: a name may fill its full width, all 100 bytes for
    // instance.
    const char *nul = static_cast<const char *>(memchr(field, '\0', size_t(length)));
    return !nul || allZero(nul, int(field + length - nul));
}

// Reads a numeric header field, in octal or base-256, and sets value only on success. What is
// allowed depends on kind: negative numbers for times only, no base-256 for the check sum, 32 bits
// for ids.
bool readNumber(const char *field, int length, ENumber kind, qint64 &value)
{
    // A field of NULs counts as 0 for every kind. It needs its own case, because the octal branch
    // below asks for at least one digit.
    if (allZero(field, length)) {
        value = 0;
        return true;
    }
    qint64 number = 0;
    const uchar first = uchar(field[0]);
    if (first == 0x80 || first == 0xff) {
        if (kind == ENumber::CheckSum || (first == 0xff && kind != ENumber::Time)
            || !readBase256(field, length, number))
            return false;
        // Only a value the octal digits cannot hold is written so.
        const qint64 octalLimit = qint64(1) << (3 * (length - 1));
        // An 8-byte field has room for 7 digits and a NUL, so its limit is 8^7 = 2097152; a
        // 12-byte field has 8^11 = 8589934592. Negative numbers have no octal form and pass.
        if (number >= 0 && number < octalLimit)
            return false;
    } else {
        int i = 0;
        while (i < length && field[i] == ' ')
            ++i;
        const int start = i;
        for (; i < length && isOctal(field[i]); ++i)
            number = number * 8 + (field[i] - '0');   // 12 digits at most: no overflow
        // Refuses a field of blanks only, or one whose first character after the blanks is no
        // octal digit.
        if (i == start)
            return false;
        // After the digits only NULs and blanks may follow, in any mix: "644", a blank and NULs
        // read as 420, while "64x" is refused.
        for (; i < length; ++i)
            if (field[i] != '\0' && field[i] != ' ')
                return false;
    }
    // Matters for base-256 only, since eight octal digits reach no further than 16777215.
    if (kind == ENumber::Id && number > kMaxId)
        return false;
    value = number;
    return true;
}

bool readDecimal(const QByteArray &text, qint64 &value)
{
    // Leaves one spelling per value: "0" is good, but an empty text, "00" and "07" are not. A sign
    // fails the digit test below.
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

// Pax strings are UTF-8 as the writers write them. GNU tar converts a path
// or linkpath from UTF-8 to the locale's character set where every
// character has a form there, and keeps its bytes otherwise, so that even
// well-formed UTF-8 need not come out the same in every locale: how the
// reader compares such names is in tarpaths.h.
bool isUtf8(const QByteArray &text)
{
    QTextCodec::ConverterState state;
    QTextCodec::codecForMib(106)->toUnicode(text.constData(), text.size(), &state);
    // The second count catches a text that ends in the middle of a character, which is not counted
    // as invalid.
    return state.invalidChars == 0 && state.remainingChars == 0;
}

// Rounds a size up to whole blocks: with 512-byte blocks, 513 becomes 1024 and 1024 stays. Returns
// false for a negative size or when rounding overflows; padded is meaningful only after true.
bool paddedSize(qint64 size, qint64 &padded)
{
    const qint64 rest = size % kBlock;
    return size >= 0 && !__builtin_add_overflow(size, rest ? kBlock - rest : 0, &padded);
}

const char *compressorOf(const char *block)
{
    static const struct {
        const char *magic;
        int length;
        const char *name;
    } magics[] = {{"\037\235", 2, "compress"}, {"\037\213", 2, "gzip"},
                  {"BZh", 3, "bzip2"},          {"LZIP", 4, "lzip"},
                  {"\xFFLZMA", 6, "lzma"},       {"\211LZO", 4, "lzop"},
                  {"\xFD" "7zXZ", 6, "xz"},       {"\x28\xB5\x2F\xFD", 4, "zstd"}};
    // The caller's block must hold at least six bytes, the longest length here. The entries of
    // length 6 have five characters and take in the literal's closing NUL. The name returned is a
    // static string, null when nothing matches.
    for (const auto &m : magics)
        if (std::memcmp(block, m.magic, size_t(m.length)) == 0)
            return m.name;
    return nullptr;
}

// Checks one header block of kBlock bytes and fills h. The fields it does not keep, such as owner
// and times, are still held to the grammar.
QString readHeader(const char *b, SHeader &h)
{
    qint64 stored = 0;
    if (!readNumber(b + 148, 8, ENumber::CheckSum, stored))
        return QStringLiteral("a check sum field outside the grammar");
    qint64 sum = 0;
    // The sum is taken over unsigned bytes, with the eight bytes of the check sum field counted as
    // blanks. A block of NULs thus sums to 8 * 32 = 256 against a stored 0 and is refused, so end
    // blocks have to be recognised before this call.
    for (int i = 0; i < kBlock; ++i)
        sum += (i >= 148 && i < 156) ? qint64(' ') : qint64(uchar(b[i]));
    if (stored != sum)
        return QStringLiteral("a wrong check sum");

    // Magic and version are compared together, NULs included. The literal is split because "\000"
    // in one piece would be a single octal escape.
    if (std::memcmp(b + 257, "ustar\0" "00", 8) == 0)
        h.magic = EMagic::Ustar;
    else if (std::memcmp(b + 257, "ustar  \0", 8) == 0)
        h.magic = EMagic::Gnu;
    else if (allZero(b + 257, 8))
        h.magic = EMagic::V7;
    else
        return QStringLiteral("a magic outside the grammar");
    if (!nulPadded(b, 100) || !nulPadded(b + 157, 100) || !nulPadded(b + 265, 32)
        || !nulPadded(b + 297, 32))
        return QStringLiteral("a text field with bytes after its end");

    static const struct {
        int offset, length;
        ENumber kind;
        const char *what;
    } numbers[] = {{100, 8, ENumber::Mode, "mode"},      {108, 8, ENumber::Id, "owner"},
                   {116, 8, ENumber::Id, "group"},       {124, 12, ENumber::Size, "size"},
                   {136, 12, ENumber::Time, "time"},     {329, 8, ENumber::Id, "device major"},
                   {337, 8, ENumber::Id, "device minor"}};
    // Every field in the table is checked, but only size and mode are kept. The mask leaves the
    // permission bits: octal 100644 becomes 0644.
    for (const auto &n : numbers) {
        qint64 value = 0;
        if (!readNumber(b + n.offset, n.length, n.kind, value))
            return QStringLiteral("a %1 field outside the grammar").arg(QLatin1String(n.what));
        if (n.offset == 124)
            h.size = value;
        else if (n.offset == 100)
            h.mode = value & 07777;
    }

    h.type = b[156];
    h.name = QByteArray(b, int(qstrnlen(b, 100)));
    h.link = QByteArray(b + 157, int(qstrnlen(b + 157, 100)));
    h.times = false;
    // Needed when h is used again for the next header, because readRegions appends to the list.
    h.regions.clear();
    h.extended = false;
    h.realSize = 0;
    // Receives the time fields, which are read only to check them.
    qint64 time = 0;
    switch (h.magic) {
    case EMagic::Ustar: {
        // The prefix, or star's shorter one and its times: GNU tar takes
        // the prefix up to its first NUL either way.
        if (!nulPadded(b + 345, 155)) {
            // In star's layout the prefix has 131 bytes, 345 to 475, and two 12-byte times follow
            // at 476 and 488. The prefix must end in a NUL within its part, with NULs from there
            // up to the times.
            const char *nul = static_cast<const char *>(memchr(b + 345, '\0', 131));
            if (!nul || !allZero(nul, int(b + 476 - nul)) || !readNumber(b + 476, 12, ENumber::Time, time)
                || !readNumber(b + 488, 12, ENumber::Time, time))
                return QStringLiteral("a prefix field outside the grammar");
            // Set only where the bytes cannot be read as a plain NUL-padded prefix of 155 bytes;
            // star times that are all NUL leave it false.
            h.times = true;
        }
        if (!allZero(b + 500, 8) || !(allZero(b + 508, 4) || std::memcmp(b + 508, "tar\0", 4) == 0))
            return QStringLiteral("bytes after the fields of its form");
        const int prefixLength = int(qstrnlen(b + 345, 155));
        // The slash is added only for a prefix that is not empty, or a plain name would turn into
        // an absolute path. Prefix "usr/share" and name "doc" give "usr/share/doc".
        if (prefixLength > 0)
            h.name = QByteArray(b + 345, prefixLength) + '/' + h.name;
        break;
    }
    case EMagic::Gnu: {
        if (!readNumber(b + 345, 12, ENumber::Time, time) || !readNumber(b + 357, 12, ENumber::Time, time))
            return QStringLiteral("a time field outside the grammar");
        // These 17 bytes at 369 and 17 at 495 enclose the sparse fields at 386 to 494, which only
        // type 'S' may fill.
        if (!allZero(b + 369, 17) || !allZero(b + 495, 17))
            return QStringLiteral("bytes after the fields of its form");
        if (h.type != 'S') {
            if (!allZero(b + 386, 109))
                return QStringLiteral("bytes after the fields of its form");
            break;
        }
        int used = 0;
        const char flag = b[482];
        // Four regions of 24 bytes run from 386 to 481, the flag is at 482 and the real size at
        // 483. A flag of 1 announces an extension block, accepted only when all four regions are
        // used; a map without a region is refused.
        if (!readRegions(b + 386, 4, h.regions, used) || used == 0 || (flag != 0 && flag != 1)
            || (flag == 1 && used != 4) || !readNumber(b + 483, 12, ENumber::Size, h.realSize))
            return QStringLiteral("a sparse map outside the grammar");
        h.extended = flag == 1;
        break;
    }
    case EMagic::V7:
        if (!allZero(b + 345, 167))
            return QStringLiteral("bytes after the fields of its form");
        break;
    }
    return QString();
}

// Reads one extension block and appends its regions to those the caller already has; extended then
// tells whether another block follows.
QString readSparseExtension(const char *block, std::vector<SRegion> &regions, bool &extended)
{
    int used = 0;
    const char flag = block[504];
    // 21 regions of 24 bytes fill 504 bytes, then come the flag and seven NULs. As in the header,
    // only a full block may announce another.
    if (!readRegions(block, 21, regions, used) || used == 0 || (flag != 0 && flag != 1)
        || (flag == 1 && used != 21) || !allZero(block + 505, 7))
        return QStringLiteral("a sparse extension block outside the grammar");
    extended = flag == 1;
    return QString();
}

// Tells whether each region ends within the real size and whether the map and all regions, each
// padded to whole blocks, fit the padded data. With a map of 512 bytes and regions of 100 and 600,
// the need is 512 + 512 + 1024 = 2048.
bool regionsFit(const std::vector<SRegion> &regions, qint64 realSize, qint64 mapBytes,
                qint64 dataSize)
{
    qint64 paddedData = 0;
    // Also refuses a negative data size.
    if (!paddedSize(dataSize, paddedData))
        return false;
    qint64 used = mapBytes;
    for (const SRegion &r : regions) {
        qint64 end = 0, padded = 0;
        if (__builtin_add_overflow(r.offset, r.size, &end) || end > realSize
            || !paddedSize(r.size, padded) || __builtin_add_overflow(used, padded, &used))
            return false;
    }
    return used <= paddedData;
}

namespace {

// The GNU tar keywords of its three pax forms of sparse files.
const QByteArray kSparseSize = "GNU.sparse.size";
const QByteArray kNumBlocks = "GNU.sparse.numblocks";
const QByteArray kOffset = "GNU.sparse.offset";
const QByteArray kNumBytes = "GNU.sparse.numbytes";
const QByteArray kMap = "GNU.sparse.map";
const QByteArray kSparseName = "GNU.sparse.name";
const QByteArray kMajor = "GNU.sparse.major";
const QByteArray kMinor = "GNU.sparse.minor";
const QByteArray kRealSize = "GNU.sparse.realsize";

// A value as GNU tar's decoders read it: up to its first NUL.
QByteArray cString(const QByteArray &value)
{
    const int nul = value.indexOf('\0');
    return nul < 0 ? value : value.left(nul);
}

// The decimal digits from `at`: their value, or `limit` + 1 for any value
// past `limit`; gives where they end.
int readDigits(const QByteArray &text, int at, quint64 limit, quint64 &value)
{
    // Stops growing at limit + 1 but still walks over the remaining digits, so the caller can tell
    // a number that is too large from a malformed one. The limit must be below the quint64
    // maximum.
    value = 0;
    for (; at < text.size() && isDigit(text.at(at)); ++at) {
        const quint64 digit = quint64(text.at(at) - '0');
        if (value <= limit)
            value = value > (limit - digit) / 10 ? limit + 1 : value * 10 + digit;
    }
    return at;
}

bool textValue(const QByteArray &value)
{
    return !value.isEmpty() && !value.contains('\0') && isUtf8(value);
}

// "o,n,o,n,...": pairs of decimal numbers.
bool readMap(const QByteArray &value, std::vector<SRegion> &regions)
{
    const QList<QByteArray> numbers = value.split(',');
    // An empty value splits into one empty piece and so fails here. "0,512,1024,512" gives two
    // regions, (0, 512) and (1024, 512).
    if (numbers.size() % 2 != 0)
        return false;
    for (int i = 0; i < numbers.size(); i += 2) {
        SRegion r;
        if (!readDecimal(numbers.at(i), r.offset) || !readDecimal(numbers.at(i + 1), r.size))
            return false;
        regions.push_back(r);
    }
    return true;
}

} // namespace

// Checks the values of uid, gid and the three times; any other keyword yields a null string.
// Malformed and out of range are told apart in the text returned.
QString paxValueFailure(const QByteArray &key, const QByteArray &raw)
{
    const bool id = key == "uid" || key == "gid";
    if (!id && key != "mtime" && key != "atime" && key != "ctime")
        return QString();
    const QByteArray value = cString(raw);
    const QString malformed =
        QStringLiteral("a pax %1 record that is no number").arg(QLatin1String(key));
    const QString outOfRange =
        QStringLiteral("a pax %1 record out of its range").arg(QLatin1String(key));
    const bool negative = value.startsWith('-');
    const int start = negative ? 1 : 0;
    // A digit must come first, after the sign if there is one: "", "-" and ".5" are malformed.
    if (start >= value.size() || !isDigit(value.at(start)))
        return malformed;
    quint64 magnitude = 0;
    if (id) {
        const quint64 maxId = 0xffffffffULL;
        if (readDigits(value, start, maxId, magnitude) != value.size())
            return malformed;
        // For ids "-0" is accepted as zero, and "-1" is out of range.
        return (negative ? magnitude != 0 : magnitude > maxId) ? outOfRange : QString();
    }
    // A time: -2^63 .. 2^63-1, the fraction of -2^63 zero.
    const quint64 bound = negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
    int end = readDigits(value, start, bound, magnitude);
    bool fraction = false;
    if (end < value.size() && value.at(end) == '.') {
        for (++end; end < value.size() && isDigit(value.at(end)); ++end)
            fraction = fraction || value.at(end) != '0';
    }
    // On the negative side the bound itself is allowed only without a fraction:
    // -9223372036854775808.0 passes, -9223372036854775808.5 does not.
    if (magnitude > bound || (negative && magnitude == bound && fraction))
        return end == value.size() ? outOfRange : malformed;
    return QString();
}

// Walks the records of one pax header in order, then decides from the set of GNU keywords which
// sparse form, if any, they make up. A bad id or time goes into pax.failure and reading goes on; a
// break of the grammar is returned at once.
QString readPax(const QByteArray &data, bool global, SPax &pax)
{
    const int total = data.size();
    if (total == 0)
        return QStringLiteral("no record");
    // The keywords seen, by keyed hashes (a header may hold a great many);
    // GNU tar's own, which are few, by name.
    tarpaths::CHashSet seen;
    QSet<QByteArray> gnuKeys;
    qint64 numBlocks = 0, sparseSize = 0, realSize = 0;
    bool pendingOffset = false;
    qint64 offset = 0;
    int start = 0;
    while (start < total) {
        if (data.at(start) == '0')
            return QStringLiteral("a record length with a leading zero");
        // The length is given up as soon as it passes what is left.
        qint64 length = 0;
        int i = start;
        for (; i < total && isDigit(data.at(i)); ++i) {
            length = length * 10 + (data.at(i) - '0');
            // Checking after each digit also keeps length from overflowing, however many digits
            // the text has.
            if (length > total - start)
                return QStringLiteral("a record longer than the header");
        }
        if (i == start || i >= total || data.at(i) != ' ')
            return QStringLiteral("a record without its length and one blank");
        // For "11 path=ab" and its newline, i is 2, keyStart 3, equals 7 and end 11, which gives
        // key "path" and value "ab".
        const int end = start + int(length);
        const int keyStart = i + 1;
        const int equals = data.indexOf('=', keyStart);
        // indexOf searches all of the remaining data, so an '=' at or past end belongs to a later
        // record. Testing keyStart first ensures that end - 1 lies inside this record.
        if (keyStart >= end || equals <= keyStart || equals >= end || data.at(end - 1) != '\n')
            return QStringLiteral("a record of no \"<length> <keyword>=<value>\" form");
        const QByteArray key = data.mid(keyStart, equals - keyStart);
        const QByteArray value = data.mid(equals + 1, end - 1 - (equals + 1));
        // GNU tar passes over blanks and tabs before the keyword; the writers
        // write keywords of printable ASCII only.
        if (!std::all_of(key.begin(), key.end(), [](char c) { return c > ' ' && c < 127; }))
            return QStringLiteral("a keyword outside printable ASCII");
        // Offset and numbytes may repeat, because the oldest sparse form writes one such pair per
        // region.
        if (!seen.insert(tarpaths::keyedHash(key.constData(), key.size())) && key != kOffset
            && key != kNumBytes)
            return QStringLiteral("a keyword given twice");
        if (key.startsWith("GNU."))
            gnuKeys.insert(key);
        // Moved on before the tests below, since keywords that are not handled leave through
        // continue.
        start = end;
        // Keeps the first failure only; later ones do not replace it.
        if (pax.failure.isEmpty())
            pax.failure = paxValueFailure(key, value);

        if (key == "path" || key == "linkpath" || key == "size" || key.startsWith("GNU.")) {
            if (global)
                return QStringLiteral("a record of path, link, size or GNU tar's own in a global "
                                      "header");
        } else {
            continue;
        }
        bool good = true;
        if (key == "path") {
            good = textValue(value);
            pax.hasPath = true;
            pax.path = value;
        } else if (key == "linkpath") {
            good = textValue(value);
            pax.hasLinkPath = true;
            pax.linkPath = value;
        } else if (key == "size") {
            good = readDecimal(value, pax.size);
            pax.hasSize = true;
        } else if (key == kSparseSize) {
            good = readDecimal(value, sparseSize);
        } else if (key == kNumBlocks) {
            // Before the regions: GNU tar starts the map anew with it.
            good = readDecimal(value, numBlocks) && numBlocks > 0 && !gnuKeys.contains(kOffset)
                   && !gnuKeys.contains(kMap);
        } else if (key == kOffset) {
            // An offset needs the block count before it and may not follow another offset that
            // still lacks its numbytes.
            good = gnuKeys.contains(kNumBlocks) && !pendingOffset && readDecimal(value, offset);
            pendingOffset = true;
        } else if (key == kNumBytes) {
            SRegion r;
            r.offset = offset;
            // Closes the pair opened by the last offset; a numbytes without one is refused.
            good = pendingOffset && readDecimal(value, r.size);
            pendingOffset = false;
            pax.regions.push_back(r);
        } else if (key == kMap) {
            good = gnuKeys.contains(kNumBlocks) && readMap(value, pax.regions);
        } else if (key == kSparseName) {
            good = textValue(value);
            pax.sparseName = value;
        } else if (key == kMajor) {
            // Major 1 and minor 0 are the only version accepted in these two records.
            good = value == "1";
        } else if (key == kMinor) {
            good = value == "0";
        } else if (key == kRealSize) {
            good = readDecimal(value, realSize);
        } else {
            return QStringLiteral("a GNU tar record other than its sparse ones");
        }
        if (!good)
            return QStringLiteral("a record whose value is outside the grammar");
    }

    const QSet<QByteArray> &sparseKeys = gnuKeys;
    if (sparseKeys.isEmpty())
        return QString();
    const qint64 regions = qint64(pax.regions.size());
    // The keyword set must match exactly: one missing or extra GNU keyword leaves the form
    // unrecognised. The block count must equal the regions read, and no offset may be left without
    // its size.
    if (sparseKeys == QSet<QByteArray>{kSparseSize, kNumBlocks, kOffset, kNumBytes}
        && !pendingOffset && regions == numBlocks) {
        pax.sparse = SPax::Sparse00;
        pax.realSize = sparseSize;
    } else if (sparseKeys == QSet<QByteArray>{kSparseSize, kNumBlocks, kSparseName, kMap}
               && regions == numBlocks) {
        pax.sparse = SPax::Sparse01;
        pax.realSize = sparseSize;
    } else if (sparseKeys == QSet<QByteArray>{kMajor, kMinor, kSparseName, kRealSize}) {
        // This form has no regions here, as its keywords include neither offsets nor a map; the
        // map stands at the start of the member's data as lines of decimal numbers, which
        // CSparseMapReader takes.
        pax.sparse = SPax::Sparse10;
        pax.realSize = realSize;
    } else {
        return QStringLiteral("GNU sparse records of none of GNU tar's forms");
    }
    return QString();
}

// Takes the map one block at a time. The number being read is kept in members, so its digits may
// run over from one block into the next. More asks for another block, Done ends the map, and a
// block given after that is Wrong.
CSparseMapReader::EState CSparseMapReader::takeBlock(const char *block)
{
    m_bytes += kBlock;
    if (complete())
        return Wrong;
    for (int i = 0; i < kBlock; ++i) {
        const char c = block[i];
        if (complete()) {
            // The rest of the block that ends the map holds NULs.
            if (c != '\0')
                return Wrong;
            continue;
        }
        if (isDigit(c)) {
            // Refuses a digit after a leading zero: "0" is good, "00" and "05" are not.
            if ((m_digits > 0 && m_number == 0)
                || __builtin_mul_overflow(m_number, qint64(10), &m_number)
                || __builtin_add_overflow(m_number, qint64(c - '0'), &m_number))
                return Wrong;
            ++m_digits;
        } else if (c == '\n' && m_digits > 0) {
            if (!takeNumber(m_number))
                return Wrong;
            m_number = 0;
            m_digits = 0;
        } else {
            return Wrong;
        }
    }
    return complete() ? Done : More;
}

bool CSparseMapReader::takeNumber(qint64 value)
{
    // A negative m_count means that the count has not been read yet. Bounding it here refuses an
    // oversized map before any region is stored.
    if (m_count < 0) {
        // Every region takes four bytes of the map at least.
        if (value == 0 || value > kMaxMetaSize / 4)
            return false;
        m_count = value;
    } else if (!m_haveOffset) {
        m_offset = value;
        m_haveOffset = true;
    } else {
        SRegion r;
        r.offset = m_offset;
        r.size = value;
        m_regions.push_back(r);
        m_haveOffset = false;
    }
    return true;
}

} // namespace tarformat
