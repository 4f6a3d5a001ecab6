#include "engine/baseline/baselineobjectprocessor/tarpaths.h"

#include <QRandomGenerator>

#include <array>
#include <cstring>
#include <cwchar>

namespace tarpaths {

namespace {

const quint64 kFnvBasis = 14695981039346656037ull;
const quint64 kFnvPrime = 1099511628211ull;
// What a part outside ASCII of a marked path is hashed as; no part of ASCII
// (bytes below 0x80 only) holds it.
const uchar kMark = 0xff;

inline quint64 step(quint64 hash, uchar c)
{
    return (hash ^ c) * kFnvPrime;
}

// The end of a hash, keyed: a full mix of the state.
inline quint64 finish(quint64 hash, quint64 key)
{
    quint64 x = hash ^ key;
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    x ^= x >> 31;
    return x;
}

// Whether the byte, as a string of its own, is one character of its own code
// point, and that character one byte of it, both ways by the locale's
// conversion. Whole strings, so that a character set that holds a letter
// back for a combining mark (TCVN5712-1) gives it at the end.
bool standsForItself(uchar c)
{
    const char text[2] = {char(c), '\0'};
    const char *from = text;
    wchar_t wide[4] = {};
    std::mbstate_t state{};
    if (std::mbsrtowcs(wide, &from, 4, &state) != 1 || wide[0] != wchar_t(c))
        return false;
    const wchar_t back[2] = {wchar_t(c), L'\0'};
    const wchar_t *wideFrom = back;
    char narrow[16] = {};
    state = std::mbstate_t{};
    return std::wcsrtombs(narrow, &wideFrom, sizeof narrow, &state) == 1 && uchar(narrow[0]) == c;
}

// By byte: whether it stands for itself, found on the first call.
const std::array<bool, 256> &localeAscii()
{
    static const std::array<bool, 256> ascii = [] {
        std::array<bool, 256> found{};
        for (int c = 1; c < 0x80; ++c)
            found[size_t(c)] = standsForItself(uchar(c));
        return found;
    }();
    return ascii;
}

} // namespace

bool isLocaleAscii(uchar c)
{
    return localeAscii()[c];
}

EName readName(const QByteArray &name, bool folder, SPath &path)
{
    path.text.clear();
    path.parts.clear();
    if (name.isEmpty())
        return EName::Empty;
    if (name.size() > kMaxNameLength)
        return EName::TooLong;
    const char *begin = name.constData();
    const char *end = begin + name.size();
    while (begin < end && *begin == '/')
        ++begin;
    // "/" alone is the top folder, as "." is.
    if (end - begin == 1 && *begin == '.')
        begin = end;
    else if (end - begin >= 2 && begin[0] == '.' && begin[1] == '/')
        begin += 2;
    if (begin < end && end[-1] == '/') {
        if (!folder)
            return EName::SlashForm;
        --end;
    }
    if (begin == end)
        return EName::Good;
    path.text = QByteArray(begin, int(end - begin));
    const char *text = path.text.constData();
    const int size = path.text.size();
    for (int start = 0; start <= size;) {
        const char *slash = static_cast<const char *>(memchr(text + start, '/', size_t(size - start)));
        const int stop = slash ? int(slash - text) : size;
        const int length = stop - start;
        if (length > kMaxNamePart)
            return EName::PartTooLong;
        if (length == 0 || (text[start] == '.' && (length == 1 || (length == 2 && text[start + 1] == '.'))))
            return EName::OtherForm;
        path.parts.emplace_back(start, length);
        start = stop + 1;
    }
    return EName::Good;
}

bool samePath(const SKey &a, const SKey &b)
{
    return (a.pax || b.pax) ? a.marked == b.marked : a.exact == b.exact;
}

CKeyer::CKeyer()
{
    QRandomGenerator *random = QRandomGenerator::system();
    m_seed = kFnvBasis ^ random->generate64();
    m_final = random->generate64();
}

void CKeyer::prefixes(const SPath &path, EOrigin origin, std::vector<SKey> &keys) const
{
    keys.clear();
    keys.reserve(path.parts.size());
    const std::array<bool, 256> &asciiByte = localeAscii();
    quint64 exact = m_seed, marked = m_seed;
    bool outside = false;
    for (size_t i = 0; i < path.parts.size(); ++i) {
        if (i > 0) {
            exact = step(exact, '/');
            marked = step(marked, '/');
        }
        const uchar *part = reinterpret_cast<const uchar *>(path.partData(i));
        const int size = path.partSize(i);
        bool ascii = true;
        for (int k = 0; k < size; ++k) {
            exact = step(exact, part[k]);
            ascii = ascii && asciiByte[part[k]];
        }
        if (ascii) {
            for (int k = 0; k < size; ++k)
                marked = step(marked, part[k]);
        } else {
            marked = step(marked, kMark);
            outside = true;
        }
        SKey key;
        key.exact = finish(exact, m_final);
        key.marked = finish(marked, m_final);
        key.outsideAscii = outside;
        key.pax = origin == EOrigin::Pax;
        keys.push_back(key);
    }
}

namespace {

// A hash as stored: never 0, which marks a free slot.
inline quint64 stored(quint64 hash)
{
    return hash ? hash : 1;
}

inline size_t probe(const std::vector<quint64> &table, quint64 hash)
{
    const size_t mask = table.size() - 1;
    size_t at = size_t(hash) & mask;
    while (table[at] != 0 && table[at] != hash)
        at = (at + 1) & mask;
    return at;
}

} // namespace

bool CHashSet::insert(quint64 hash)
{
    hash = stored(hash);
    if ((m_count + 1) * 2 > m_table.size()) {
        std::vector<quint64> grown(m_table.empty() ? 64 : m_table.size() * 2, 0);
        for (quint64 kept : m_table)
            if (kept != 0)
                grown[probe(grown, kept)] = kept;
        m_table.swap(grown);
    }
    quint64 &slot = m_table[probe(m_table, hash)];
    if (slot != 0)
        return false;
    slot = hash;
    ++m_count;
    return true;
}

bool CHashSet::contains(quint64 hash) const
{
    hash = stored(hash);
    return !m_table.empty() && m_table[probe(m_table, hash)] == hash;
}

void CHashSet::clear()
{
    std::vector<quint64>().swap(m_table);
    m_count = 0;
}

quint64 keyedHash(const char *data, int size)
{
    static const struct SKeys {
        quint64 seed, final;
        SKeys()
            : seed(kFnvBasis ^ QRandomGenerator::system()->generate64()),
              final(QRandomGenerator::system()->generate64())
        {
        }
    } keys;
    quint64 hash = keys.seed;
    for (int i = 0; i < size; ++i)
        hash = step(hash, uchar(data[i]));
    return finish(hash, keys.final);
}

void CPathSet::insert(const SKey &key)
{
    m_exact.insert(key.exact);
    if (key.outsideAscii) {
        m_marked.insert(key.marked);
        if (key.pax)
            m_markedPax.insert(key.marked);
    }
    ++m_size;
}

bool CPathSet::contains(const SKey &key) const
{
    if (key.pax && key.outsideAscii)
        return m_marked.contains(key.marked);
    return m_exact.contains(key.exact) || (key.outsideAscii && m_markedPax.contains(key.marked));
}

void CPathSet::clear()
{
    m_exact.clear();
    m_marked.clear();
    m_markedPax.clear();
    m_size = 0;
}

CCreatedTree::EFailure CCreatedTree::create(const std::vector<SKey> &keys, EKind kind,
                                            const SKey *target)
{
    const size_t depth = keys.size();
    const auto kindAt = [this](const SKey &key) {
        const auto found = m_kinds.find(key.exact);
        return found == m_kinds.end() ? None : EKind(found->second & kKindMask);
    };
    for (size_t i = 0; i + 1 < depth; ++i) {
        const EKind folder = kindAt(keys[i]);
        if (folder != None && folder != Folder)
            return BelowNoFolder;
    }
    if (target) {
        kind = kindAt(*target);
        if (kind != File && kind != Link)
            return TargetNoFile;
    }
    const auto found = m_kinds.find(keys.back().exact);
    const quint8 old = found == m_kinds.end() ? quint8(None) : found->second;
    if (kind == Folder) {
        if ((old & kKindMask) == Link)
            return FolderOverLink;
        if ((old & kKindMask) != Folder)
            m_kinds[keys.back().exact] = Folder;
    } else {
        if ((old & kKindMask) == Folder && (old & kHoldsEntries))
            return OverFullFolder;
        m_kinds[keys.back().exact] = kind;
    }
    for (size_t i = 0; i + 1 < depth; ++i)
        m_kinds[keys[i].exact] = Folder | kHoldsEntries;
    return Creates;
}

} // namespace tarpaths
