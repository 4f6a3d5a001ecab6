// The fields of a tar stream as GNU tar reads them (what `dpkg-deb -x`
// runs), within one grammar that covers the output of every real writer:
// header blocks, GNU sparse maps, pax records and the map at the head of a
// pax sparse file. Each function takes one structure and says whether it is
// in the grammar; what is outside it is refused by the reader.

#ifndef FWR_ENGINE_BASELINE_BASELINEOBJECTPROCESSOR_TARFORMAT_H
#define FWR_ENGINE_BASELINE_BASELINEOBJECTPROCESSOR_TARFORMAT_H

#include <QByteArray>
#include <QString>

#include <vector>

namespace tarformat {

constexpr int kBlock = 512;
// The largest data size of an entry taken; a stream cannot carry more
// within the commands' time limit.
constexpr qint64 kMaxEntrySize = qint64(1) << 50;
// The most a long name, long link name, pax header or sparse map may hold.
constexpr qint64 kMaxMetaSize = 1024 * 1024;

// What a numeric field holds, which decides its range and whether it may
// be negative.
enum class ENumber {
    Mode,      // 0 .. 2^63-1
    Id,        // owner, group and device numbers: 0 .. 2^32-1
    Size,      // sizes and sparse offsets: 0 .. 2^63-1
    Time,      // times: negative values in base-256 too
    CheckSum   // octal only
};

// A numeric field of `length` bytes:
// - all NULs: 0;
// - blanks, one or more octal digits, then only NULs and blanks to the end
//   of the field (or the digits fill it);
// - base-256 (first byte 0x80, the value big-endian in the bytes after it)
//   for a value that the octal digits of the field cannot hold; negative
//   base-256 (first byte 0xff, two's complement) for a time only.
// Tabs, a NUL before the digits, base-64 signs and other bytes after the
// digits are outside it, as is the check sum in base-256.
bool readNumber(const char *field, int length, ENumber kind, qint64 &value);

// Whether a field is text followed by NULs to its end (or text filling it).
bool nulPadded(const char *field, int length);
bool allZero(const char *begin, int length);

// A decimal number as the writers write it: digits without a leading zero
// (but "0"), within 0 .. 2^63-1.
bool readDecimal(const QByteArray &text, qint64 &value);

// Whether text is well-formed UTF-8 (no overlong forms, surrogates or code
// points past U+10FFFF).
bool isUtf8(const QByteArray &text);

// The block-padded size of `size` bytes, when it can be counted.
bool paddedSize(qint64 size, qint64 &padded);

enum class EMagic {
    Ustar,   // "ustar\0" "00"
    Gnu,     // "ustar  \0"
    V7       // NULs
};

struct SRegion
{
    qint64 offset = 0;
    qint64 size = 0;
};

// One header block in the grammar.
struct SHeader
{
    char type = 0;
    EMagic magic = EMagic::Ustar;
    qint64 size = 0;      // the size field
    qint64 mode = 0;      // the permission bits of the mode field, as tar takes them (07777)
    QByteArray name;      // the name field, after the prefix and "/" when a ustar header has one
    QByteArray link;      // the link name field
    bool times = false;   // a ustar header with the time fields of star at 476 and 488
    // GNU sparse headers ('S'): the regions of the header, whether an
    // extension block follows, and the size of the file.
    std::vector<SRegion> regions;
    bool extended = false;
    qint64 realSize = 0;
};

// The compressor whose magic a block starts with, as GNU tar 1.34 looks at
// the first block of an archive that is no ustar or GNU header with a good
// check sum: compress, gzip, bzip2, lzip, lzma, lzop, xz or zstd (the lzma
// and xz magics with the NUL after them); null for none. Reading from a
// pipe, as under dpkg-deb -x, tar then stops ("Archive is compressed")
// without extracting anything.
const char *compressorOf(const char *block);

// Reads a header block that is not all NULs. Empty when it is in the
// grammar, else what is not:
// - the check sum: a number equal to the sum of the block's bytes taken
//   unsigned, its own field counted as eight blanks;
// - the magic of ustar, GNU or v7; text fields NUL-padded; mode, owner,
//   size, time and device fields numeric;
// - past byte 345, by form: ustar, the prefix (155 bytes), or a prefix
//   that ends with a NUL within its first 131 bytes followed by the two
//   time fields of star at 476 and 488; then NULs, but "tar\0" at 508;
//   GNU, the times at 345 and 357 and, in a sparse header only, the sparse
//   map at 386 and the file size at 483; NULs besides; v7, NULs.
// - a sparse header: its used regions first, the unused ones all NULs, at
//   least one used, and an extension block only after four used ones.
QString readHeader(const char *block, SHeader &header);

// A GNU sparse extension block (21 regions, the flag at 504, NULs after),
// read as readHeader() reads the regions of the header. Empty when it is in
// the grammar, else what is not.
QString readSparseExtension(const char *block, std::vector<SRegion> &regions, bool &extended);

// Whether the regions of a sparse file lie within its size, and take no
// more blocks of data (after `mapBytes` bytes of a map at its head) than
// the entry's data fills: GNU tar then reads exactly the entry's data
// whether it unpacks the file or passes over it.
bool regionsFit(const std::vector<SRegion> &regions, qint64 realSize, qint64 mapBytes,
                qint64 dataSize);

// The records of one pax header that change what is read.
struct SPax
{
    enum ESparse { NotSparse, Sparse00, Sparse01, Sparse10 };

    bool hasPath = false, hasLinkPath = false, hasSize = false;
    QByteArray path, linkPath;
    qint64 size = 0;
    // A sparse file in one of GNU tar's three pax forms: its name (0.1 and
    // 1.0), its size and, for 0.0 and 0.1, its regions (1.0 has them at the
    // head of its data).
    ESparse sparse = NotSparse;
    QByteArray sparseName;
    qint64 realSize = 0;
    std::vector<SRegion> regions;
    // A record whose value GNU tar's decoder rejects (paxValueFailure()),
    // or empty: tar still unpacks the entry but exits with a failure.
    QString failure;
};

// Why GNU tar rejects the value of a pax uid, gid, mtime, atime or ctime
// record ("Malformed extended header: invalid uid=...", "Extended header
// uid=... is out of range"), or empty where it takes it or does not check
// the keyword. The value counts up to its first NUL, as tar reads it:
// - uid and gid: an optional '-', decimal digits to the end, within
//   0 .. 2^32-1 ("-0" and leading zeros are taken);
// - times: an optional '-', decimal digits, optionally '.' and digits,
//   within -2^63 .. 2^63-1 (a fraction below -2^63 is outside); what
//   follows a time in range is not looked at.
// Its size, GNU.sparse.* and GNU.volume.* records tar checks as well; the
// grammar of readPax() holds them within what tar takes.
QString paxValueFailure(const QByteArray &key, const QByteArray &value);

// Records "<length> <keyword>=<value>\n": the length in decimal without a
// leading zero counts the whole record, one blank after it, a keyword of
// printable ASCII without blanks, and the records fill the header to its
// end. No keyword twice (but the repeated regions of sparse 0.0); path and
// linkpath not empty, without NULs and in UTF-8; size a decimal number;
// "GNU." keywords only GNU tar's sparse ones, in one of its three forms:
// 0.0 (GNU.sparse.size, GNU.sparse.numblocks, then as many pairs of
// GNU.sparse.offset and GNU.sparse.numbytes), 0.1 (GNU.sparse.size,
// GNU.sparse.numblocks, GNU.sparse.name, then GNU.sparse.map with as many
// pairs) or 1.0 (GNU.sparse.major 1, GNU.sparse.minor 0, GNU.sparse.name,
// GNU.sparse.realsize). A global header holds none of path, linkpath, size
// and "GNU." keywords. Empty when the records are in the grammar, else what
// is not; the first value in the grammar that tar rejects is given in
// pax.failure.
QString readPax(const QByteArray &data, bool global, SPax &pax);

// The map at the head of the data of a pax 1.0 sparse file, read a block
// at a time: "<count>\n", then <count> pairs of "<offset>\n<size>\n", in
// decimal as the writers write them, then NULs to the end of the block.
class CSparseMapReader
{
public:
    enum EState { More, Done, Wrong };

    // Takes the next block of the data.
    EState takeBlock(const char *block);
    const std::vector<SRegion> &regions() const { return m_regions; }
    // The bytes of the blocks the map takes.
    qint64 mapBytes() const { return m_bytes; }

private:
    bool takeNumber(qint64 value);
    // Every announced region is read.
    bool complete() const { return m_count >= 0 && qint64(m_regions.size()) == m_count; }

    std::vector<SRegion> m_regions;
    qint64 m_count = -1;       // regions announced; -1 before the count
    qint64 m_number = 0;       // the number being read
    int m_digits = 0;
    bool m_haveOffset = false;
    qint64 m_offset = 0;
    qint64 m_bytes = 0;
};

} // namespace tarformat

#endif
