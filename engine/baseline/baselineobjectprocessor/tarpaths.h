// The paths of a tar stream's entries as GNU tar creates them (what
// `dpkg-deb -x` runs), in every locale, and the sets of paths the reader
// keeps in view. Every check of a path costs time in proportion to the
// path's length, whatever the number of paths kept.

#ifndef FWR_ENGINE_BASELINE_BASELINEOBJECTPROCESSOR_TARPATHS_H
#define FWR_ENGINE_BASELINE_BASELINEOBJECTPROCESSOR_TARPATHS_H

#include <QByteArray>

#include <unordered_map>
#include <utility>
#include <vector>

namespace tarpaths {

// What is wrong with a name (readName()).
enum class EName {
    Good,
    Empty,          // no name at all
    TooLong,        // more than kMaxNameLength bytes
    PartTooLong,    // a part of more than kMaxNamePart bytes
    SlashForm,      // a trailing "/" on what is no folder
    OtherForm       // an empty, "." or ".." part
};

// The longest name and name part that can be created.
constexpr int kMaxNameLength = 4095;
constexpr int kMaxNamePart = 255;

// A path: its parts joined by "/", and where each part lies in it (offset
// and length); no parts for the top folder.
struct SPath
{
    QByteArray text;
    std::vector<std::pair<int, int>> parts;

    bool isTop() const { return parts.empty(); }
    const char *partData(size_t i) const { return text.constData() + parts[i].first; }
    int partSize(size_t i) const { return parts[i].second; }
};

// A name (or a hard link's target) as GNU tar takes it without -P: the
// leading "/" removed, all of them, then an optional "./", then parts of one
// to kMaxNamePart bytes, none "." or ".."; a trailing "/" only where a folder
// may be named (`folder`). Gives the path; the top folder for "/", "./" or
// "." after the slashes. tar strips a leading part that holds ".." too, but
// refuses the name of an entry that holds one; either is refused here.
EName readName(const QByteArray &name, bool folder, SPath &path);

// Where a name comes from, which decides how it compares in every locale.
// GNU tar converts a pax path, linkpath or GNU.sparse.name from UTF-8 to the
// locale's character set when every character of it has a form there, and
// keeps its bytes otherwise; the names of headers and GNU long names it
// takes as they are. In C and C.UTF-8 nothing changes; in an 8-bit locale a
// part outside ASCII of a pax name can come out as the bytes of any other
// part outside ASCII: in ISO-8859-1 the pax path "\xC3\x83\xC2\xA9" (two
// characters) becomes the two bytes of "\xC3\xA9" in a header, and a pax
// path that ISO-8859-1 cannot hold keeps its UTF-8 bytes, which another pax
// path converts to. Some character sets put other characters on bytes of
// ASCII: VISCII has "\xE1\xBA\xB2" (U+1EB2) at 0x02 and no U+0002,
// TCVN5712-1 has U+00DA at 0x01, SHIFT_JIS has U+00A5 at 0x5C and U+203E at
// 0x7E, JOHAB U+20A9 at 0x5C (and the ISO 646 national sets put letters on
// other bytes), so that there a pax part "\xC2\xA5" and a header part "\"
// are one, and so are the pax parts "\x02" (kept, as VISCII cannot convert
// it) and "\xE1\xBA\xB2". A part of ASCII here is one whose every byte
// stands for itself in the locale in force (isLocaleAscii()), the locale
// tar runs in: it is the same bytes from a header as from a pax name and
// never equals a part outside ASCII; a part that holds any other byte is
// outside ASCII.
enum class EOrigin { Header, Pax };

// The key of one path: of its bytes, and of its bytes with every part
// outside ASCII replaced by one mark, which is how a part of a pax name
// compares.
struct SKey
{
    quint64 exact = 0;
    quint64 marked = 0;
    bool outsideAscii = false;   // a part outside ASCII
    bool pax = false;            // of a pax name
};

// Whether two paths can be one in the locale: the same bytes, or, where
// either is of a pax name, the same parts of ASCII in the same places and
// parts outside ASCII in the others. Taken for one where they can, so that
// the reader's answer is tar's whatever tar converts.
bool samePath(const SKey &a, const SKey &b);

// Whether a byte stands for itself in the locale in force (the process's
// LC_CTYPE, which the tools it runs take from the same environment): a
// byte below 0x80 that the C library converts to its own code point, and
// that code point back to it alone. Found for every byte once, on the
// first call, in the locale set then.
bool isLocaleAscii(uchar c);

// The keys of paths, hashed with keys drawn for each reader, so that no
// stream can be made whose paths fall together in the sets.
class CKeyer
{
public:
    CKeyer();
    // The key of each path the parts of a path make, in one walk of it:
    // keys[i] that of parts 0..i.
    void prefixes(const SPath &path, EOrigin origin, std::vector<SKey> &keys) const;

private:
    quint64 m_seed = 0, m_final = 0;
};

// A set of 64-bit hashes by open addressing: a look-up takes a time that
// does not grow with the number kept, as long as no stream can steer the
// hashes (keyed ones).
class CHashSet
{
public:
    // False when the hash was in already.
    bool insert(quint64 hash);
    bool contains(quint64 hash) const;
    size_t size() const { return m_count; }
    void clear();

private:
    std::vector<quint64> m_table;   // 0 for a free slot
    size_t m_count = 0;
};

// A hash of bytes with keys drawn for the process.
quint64 keyedHash(const char *data, int size);

// A set of paths, by their keys: contains() finds a path that is one with
// the given one in some locale (samePath()), in time independent of the
// number of paths kept.
class CPathSet
{
public:
    void insert(const SKey &key);
    bool contains(const SKey &key) const;
    size_t size() const { return m_size; }
    void clear();

private:
    // The exact keys of all paths; the marked keys of the paths outside
    // ASCII, and of those of pax names among them.
    CHashSet m_exact, m_marked, m_markedPax;
    size_t m_size = 0;
};

// What GNU tar has created of a stream so far, as dpkg-deb runs it to
// unpack a member into a fresh folder, to tell the entries on which it
// fails (and then exits 2, so that dpkg-deb fails). Paths are taken by
// their exact keys: the caller keeps out pax names outside ASCII, so that
// a path is the bytes tar creates. From experiments with GNU tar 1.34,
// an entry fails where:
// - a folder of its path is no folder (a file, FIFO or link made before):
//   "Cannot open: Not a directory";
// - it is a hard link whose target is not an earlier entry that is no
//   folder (missing, made later, itself, a folder given or implied, the
//   top folder): "Cannot hard link";
// - it is no folder and its path is a folder that holds entries: "File
//   exists" (an empty folder is removed and replaced);
// - it is a folder at the path of a symbolic link (or a hard link to one):
//   tar makes a link of an absolute target or one through ".." at the end,
//   in place of a stand-in file, and fails on a folder there; a link of
//   another target is refused the same way, for one rule.
// A file, link or FIFO over an earlier one, and a folder over a file or
// FIFO (which is removed), are created.
class CCreatedTree
{
public:
    enum EKind : quint8 {
        None,      // nothing created at the path
        Folder,    // a folder, given by an entry or implied by a path below it
        File,      // a regular file, a FIFO or a hard link to one
        Link       // a symbolic link or a hard link to one
    };
    enum EFailure { Creates, BelowNoFolder, TargetNoFile, OverFullFolder, FolderOverLink };

    // Creates the entry of the path whose prefixes have `keys` (not the top
    // folder), of `kind`, or for a hard link (`target` given) of its
    // target's kind; gives why tar fails on it, and then changes nothing.
    EFailure create(const std::vector<SKey> &keys, EKind kind, const SKey *target);
    size_t size() const { return m_kinds.size(); }

private:
    struct SIdentity
    {
        size_t operator()(quint64 key) const { return size_t(key); }
    };
    static constexpr quint8 kKindMask = 3, kHoldsEntries = 4;
    // By the exact key of a path (keyed hashes, which no stream can steer):
    // its kind, and kHoldsEntries for a folder with a path below it.
    std::unordered_map<quint64, quint8, SIdentity> m_kinds;
};

} // namespace tarpaths

#endif
