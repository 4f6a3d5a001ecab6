#include "engine/baseline/baselineobjectprocessor/tarmemberwriter.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

using namespace tarformat;
using tarpaths::EOrigin;
using tarpaths::SKey;

namespace {

QString typeText(char type)
{
    if (type > ' ' && type < 127)
        return QStringLiteral("'%1'").arg(QLatin1Char(type));
    return QStringLiteral("0x%1").arg(uchar(type), 2, 16, QLatin1Char('0'));
}

// Whether GNU tar unpacks an entry of the type as a regular file: '7'
// (contiguous) and every type it does not know ("Unknown file type ...,
// extracted as normal file"), but NUL, which a v7 header alone carries here.
bool unpackedAsFile(char type)
{
    return type == '7' || (type != '\0' && !std::strchr("0123456DKLMSVXgx", type));
}

// A hard link's target as GNU tar takes it: without the leading part up to
// its last ".." part and the slashes after it ("Removing leading `./x/../'
// from hard link targets"), "." when nothing is left.
QByteArray withoutDotDotPrefix(const QByteArray &target)
{
    const int size = target.size();
    int prefix = 0;
    for (int at = 0; at < size;) {
        if (target.at(at) == '.' && at + 1 < size && target.at(at + 1) == '.'
            && (at + 2 == size || target.at(at + 2) == '/'))
            prefix = at + 2;
        const int slash = target.indexOf('/', at);
        if (slash < 0)
            break;
        at = slash + 1;
    }
    if (prefix == 0)
        return target;
    while (prefix < size && target.at(prefix) == '/')
        ++prefix;
    return prefix == size ? QByteArray(".") : target.mid(prefix);
}

} // namespace

CTarMemberWriter::CTarMemberWriter(std::function<bool(const QString &)> matches, QString target,
                                   qint64 limit)
    : m_matches(std::move(matches)), m_target(std::move(target)), m_limit(limit)
{
    m_block.reserve(kBlock);
}

CTarMemberWriter::CTarMemberWriter(const QByteArray &path, qint64 limit, ECheck check)
    : m_limit(limit), m_wantedPath(path), m_wantedParts(size_t(path.count('/')) + 1),
      m_inMemory(true), m_everyEntry(check == EveryEntry)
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
        const bool blocks = m_state == Header || m_state == Extension || m_state == SparseMap;
        switch (m_state) {
        case Header:
        case Extension:
        case SparseMap:
            if (m_state == Header && m_block.isEmpty())
                m_offset = m_read;
            used = std::min<qint64>(size, kBlock - m_block.size());
            m_block.append(data, int(used));
            break;
        case Skip:
            used = std::min(size, m_left);
            break;
        case Collect:
            // A long name or pax header with its padding: a megabyte at most.
            used = std::min(size, m_left);
            m_collected.append(data, int(used));
            break;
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
        if (blocks) {
            if (m_block.size() == kBlock) {
                takeBlock();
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
    if (m_state == Header && m_block.isEmpty()) {
        // GNU tar ends the archive at a zero block that the stream's end
        // follows, as at two of them.
        if (m_endStarted)
            m_outcome = m_found ? Written : NotFound;
        else
            refuse(QStringLiteral("the stream ends before the zero blocks that end an archive at "
                                  "byte %1")
                       .arg(m_read));
        return;
    }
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

void CTarMemberWriter::takeBlock()
{
    switch (m_state) {
    case Extension:
        takeExtension();
        break;
    case SparseMap:
        takeMapBlock();
        break;
    default:
        takeHeader();
        break;
    }
}

void CTarMemberWriter::takeHeader()
{
    const char *block = m_block.constData();
    const bool zero = allZero(block, kBlock);
    if (m_endStarted) {
        // GNU tar reads nothing after the zero blocks that end an archive,
        // and stops after a lone one too.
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
    SHeader header;
    const QString form = readHeader(block, header);
    if (!form.isEmpty()) {
        refuse(QStringLiteral("a header outside the grammar: %1 %2").arg(form, at()));
        return;
    }
    // GNU tar reading from a pipe, as under dpkg-deb -x, takes a first block
    // without the ustar or GNU magic whose first bytes are a compressor's
    // magic for a compressed stream, and stops without extracting anything.
    if (m_offset == 0 && header.magic == EMagic::V7) {
        if (const char *compressor = compressorOf(block)) {
            refuse(QStringLiteral("a first header without the ustar or GNU magic whose name begins "
                                  "with the magic of %1, which tar takes for a compressed archive")
                       .arg(QLatin1String(compressor)));
            return;
        }
    }
    const char type = header.type;
    if (type != 'L' && type != 'K' && type != 'x' && type != 'g') {
        takeEntry(header);
        return;
    }
    // A long name, long link name or pax records for the next entry, or pax
    // records for every later one.
    const bool gnu = type == 'L' || type == 'K';
    if (gnu ? header.magic == EMagic::V7 : header.magic != EMagic::Ustar) {
        refuse(QStringLiteral("a header of the type %1 of another form %2").arg(typeText(type), at()));
        return;
    }
    if ((type == 'L' && m_hasLongName) || (type == 'K' && m_hasLongLink)
        || (type == 'x' && m_hasPax)) {
        refuse(QStringLiteral("a second header of the type %1 for one entry %2")
                   .arg(typeText(type), at()));
        return;
    }
    if (type == 'g' && (m_hasLongName || m_hasLongLink || m_hasPax)) {
        refuse(QStringLiteral("a global header between the headers of an entry and the entry %1")
                   .arg(at()));
        return;
    }
    if (header.size <= 0 || header.size > kMaxMetaSize) {
        refuse(QStringLiteral("a header of the type %1 with no data or more than %2 bytes %3")
                   .arg(typeText(type), QString::number(kMaxMetaSize), at()));
        return;
    }
    m_collectType = type;
    m_collectSize = header.size;
    m_collected.clear();
    paddedSize(header.size, m_left);
    m_padding = m_left - header.size;
    m_state = Collect;
}

void CTarMemberWriter::takeCollected()
{
    const QByteArray data = m_collected.left(int(m_collectSize));
    const bool nulPadding = allZero(m_collected.constData() + m_collectSize,
                                    int(m_collected.size() - m_collectSize));
    m_collected.clear();
    if (m_collectType == 'L' || m_collectType == 'K') {
        // GNU tar takes the name up to the first NUL of the data, and on
        // into the padding when the data holds none.
        const int nul = data.indexOf('\0');
        const QByteArray name = nul >= 0 ? data.left(nul) : data;
        if (name.isEmpty() || !nulPadding) {
            refuse(QStringLiteral("a header of the type %1 whose name is empty or runs on into its "
                                  "padding %2")
                       .arg(typeText(m_collectType), at()));
            return;
        }
        if (m_collectType == 'L') {
            m_longName = name;
            m_hasLongName = true;
        } else {
            m_longLink = name;
            m_hasLongLink = true;
        }
        return;
    }
    SPax pax;
    const QString why = readPax(data, m_collectType == 'g', pax);
    if (!why.isEmpty()) {
        refuse(QStringLiteral("a pax header of the type %1 outside the grammar: %2 %3")
                   .arg(typeText(m_collectType), why, at()));
        return;
    }
    if (m_collectType == 'x') {
        m_pax = pax;
        m_hasPax = true;
    } else {
        // tar decodes a global header's records again for every later entry,
        // until the next global header takes their place.
        m_globalFailure = pax.failure;
    }
}

void CTarMemberWriter::takeEntry(const SHeader &header)
{
    if (m_everyEntry) {
        // A pax record that tar rejects, of the entry's own header or of the
        // last global one: tar unpacks the entry but fails.
        const QString &failure = !m_pax.failure.isEmpty() ? m_pax.failure : m_globalFailure;
        if (!failure.isEmpty()) {
            refuse(QStringLiteral("%1, on which tar fails %2").arg(failure, at()));
            return;
        }
    }
    char type = header.type;
    const bool gnuSparse = type == 'S' && header.magic == EMagic::Gnu;
    // EveryEntry: the types tar unpacks as another: a dump folder ('D') as
    // a folder, whose data it passes over; a volume label ('V') as nothing;
    // contiguous and unknown types as regular files.
    bool folderWithData = false;
    if (m_everyEntry && !gnuSparse) {
        if (type == 'V') {
            const qint64 size = m_pax.hasSize ? m_pax.size : header.size;
            clearNextEntry();
            if (size > kMaxEntrySize) {
                refuse(QStringLiteral("an entry of more than %1 bytes %2")
                           .arg(QString::number(kMaxEntrySize), at()));
                return;
            }
            startData(size);
            return;
        }
        if (type == 'D') {
            type = '5';
            folderWithData = true;
        } else if (unpackedAsFile(type)) {
            type = '0';
        }
    }
    // GNU tar writes a v7 regular file (and libarchive a v7 folder, its name
    // ending in "/") with the type NUL; no writer does in another form.
    if (!(type >= '0' && type <= '6') && !(type == '\0' && header.magic == EMagic::V7)
        && !gnuSparse) {
        refuse(QStringLiteral("an entry of the type %1, which no writer of packages writes as "
                              "one plain file %2")
                   .arg(typeText(type), at()));
        return;
    }
    if (gnuSparse && m_hasPax) {
        refuse(QStringLiteral("a pax header for a GNU sparse file %1").arg(at()));
        return;
    }
    // tar takes no long link name or pax linkpath of an entry that is no
    // link.
    const bool link = type == '1' || type == '2';
    if (link ? header.link.isEmpty() && !m_hasLongLink && !m_pax.hasLinkPath
             : !header.link.isEmpty()) {
        refuse(QStringLiteral("a link without a target or a target for an entry that is no "
                              "link %1")
                   .arg(at()));
        return;
    }

    SEntry entry;
    entry.type = type;
    entry.mode = header.mode;
    entry.name = m_pax.hasPath ? m_pax.path : m_hasLongName ? m_longName : header.name;
    entry.origin = m_pax.hasPath ? EOrigin::Pax : EOrigin::Header;
    if (type == '1') {
        entry.target = m_pax.hasLinkPath ? m_pax.linkPath : m_hasLongLink ? m_longLink : header.link;
        // EveryEntry: the target as tar takes it; otherwise a target with a
        // ".." part stays refused by the grammar.
        if (m_everyEntry)
            entry.target = withoutDotDotPrefix(entry.target);
        entry.targetOrigin = m_pax.hasLinkPath ? EOrigin::Pax : EOrigin::Header;
    } else if (type == '2' && m_everyEntry) {
        // A symbolic link's target is bounded as a name is: tar cannot
        // create a longer one ("File name too long").
        const int length = m_pax.hasLinkPath ? m_pax.linkPath.size()
                           : m_hasLongLink   ? m_longLink.size()
                                             : header.link.size();
        if (length > kMaxNameLength) {
            refuse(QStringLiteral("a symbolic link target of more than %1 bytes, which tar cannot "
                                  "create %2")
                       .arg(QString::number(kMaxNameLength), at()));
            return;
        }
    }
    // tar -x reads no data for a hard link, whatever its sizes say; only
    // regular files carry data (a v7 entry of the type NUL named like a
    // folder is a folder).
    if (type == '0' || (type == '\0' && !entry.name.endsWith('/')) || gnuSparse
        || folderWithData) {
        entry.size = m_pax.hasSize ? m_pax.size : header.size;
    } else if (type != '1' && (header.size != 0 || (m_pax.hasSize && m_pax.size != 0))) {
        refuse(QStringLiteral("a link, folder or special file with a size %1").arg(at()));
        return;
    }
    bool map = false;
    if (gnuSparse) {
        entry.sparse = true;
        m_regions = header.regions;
        m_realSize = header.realSize;
    } else if (m_hasPax && m_pax.sparse != SPax::NotSparse) {
        // GNU tar takes the pax forms of sparse files only for a file in a
        // plain ustar header.
        if (header.type != '0' || header.magic != EMagic::Ustar || header.times) {
            refuse(QStringLiteral("GNU sparse records for an entry of another form %1").arg(at()));
            return;
        }
        entry.sparse = true;
        if (m_pax.sparse != SPax::Sparse00) {
            entry.otherNames << entry.name;
            entry.name = m_pax.sparseName;
            entry.origin = EOrigin::Pax;
        }
        m_regions = m_pax.regions;
        m_realSize = m_pax.realSize;
        map = m_pax.sparse == SPax::Sparse10;
    }
    if (!folderWithData)
        m_largestFile = std::max(m_largestFile, entry.sparse ? m_realSize : entry.size);
    clearNextEntry();

    if (entry.size > kMaxEntrySize) {
        refuse(QStringLiteral("an entry of more than %1 bytes %2")
                   .arg(QString::number(kMaxEntrySize), at()));
        return;
    }
    if (!placeEntry(entry))
        return;
    if (!entry.sparse) {
        startData(entry.size);
        return;
    }
    m_dataSize = entry.size;
    m_metaBytes = 0;
    if (gnuSparse && header.extended) {
        m_state = Extension;
    } else if (map) {
        m_map = CSparseMapReader();
        paddedSize(entry.size, m_left);
        if (m_left == 0) {
            refuse(QStringLiteral("a sparse file without its map %1").arg(at()));
            return;
        }
        m_state = SparseMap;
    } else {
        sparseDataFollows(0);
    }
}

// Whether an entry's data is to be read on: its names are in the grammar,
// its path and a hard link's target lead through no link, and it takes no
// place of the member's; false when the entry is refused, or is the member,
// whose data the writing then takes.
bool CTarMemberWriter::placeEntry(const SEntry &entry)
{
    // A name ending in "/" names a folder: of the type '5', or NUL in a v7
    // header (GNU tar takes a regular file so named for a folder too).
    const char type = entry.type;
    const bool folder = type == '5' || (type == '\0' && entry.name.endsWith('/'));
    const bool regular = !folder && (type == '0' || type == '\0' || entry.sparse);
    if (regular && entry.name.endsWith('/')) {
        refuse(QStringLiteral("a regular file named like a folder %1").arg(at()));
        return false;
    }
    for (const QByteArray &other : entry.otherNames) {
        if (!checkName(other, false, m_otherPath))
            return false;
        if (!m_otherPath.isTop() && partMatches(m_otherPath, m_otherPath.parts.size() - 1)) {
            refuse(QStringLiteral("a sparse file named like the description %1").arg(at()));
            return false;
        }
    }
    const tarpaths::SPath &path = m_path;
    if (!checkName(entry.name, folder, m_path))
        return false;
    if (path.isTop()) {
        // Every earlier folder is left: tar sets its mode.
        if (m_everyEntry)
            shutOpenFolders();
        if (m_everyEntry && !regular && !folder) {
            refuse(QStringLiteral("an entry in place of the top folder, on which tar fails %1")
                       .arg(at()));
            return false;
        }
        if (m_everyEntry && folder && !(entry.mode & 0100)) {
            refuse(QStringLiteral("a top folder its owner cannot search %1").arg(at()));
            return false;
        }
        if (!regular)
            return true;   // the top folder, "./"
        refuse(QStringLiteral("a regular file named like a folder %1").arg(at()));
        return false;
    }
    m_keyer.prefixes(path, entry.origin, m_keys);
    if (m_everyEntry && !sameInEveryLocale(entry.origin, m_keys))
        return false;
    if (passesThroughLink(m_keys)) {
        refuse(QStringLiteral("an entry whose path leads through an earlier symbolic link %1")
                   .arg(at()));
        return false;
    }
    bool makesLink = type == '2';
    if (type == '1') {
        if (!checkName(entry.target, false, m_targetPath))
            return false;
        m_keyer.prefixes(m_targetPath, entry.targetOrigin, m_targetKeys);
        if (m_everyEntry && !sameInEveryLocale(entry.targetOrigin, m_targetKeys))
            return false;
        if (m_targetPath.isTop() || passesThroughLink(m_targetKeys)) {
            refuse(QStringLiteral("a hard link to a folder or through an earlier symbolic link %1")
                       .arg(at()));
            return false;
        }
        // A hard link to a symbolic link is a symbolic link too.
        makesLink = m_links.contains(m_targetKeys.back());
    }
    const bool named = partMatches(path, path.parts.size() - 1);
    if (entry.sparse && named) {
        refuse(QStringLiteral("a sparse file named like the description %1").arg(at()));
        return false;
    }
    if (m_everyEntry && (!checkFolderModes(entry, folder) || !createsEntry(entry, folder, named)))
        return false;

    if (m_found) {
        // Nothing may take the member's place afterwards: an entry of the
        // same path, below it or in place of one of its folders.
        if (takesMembersPlace(m_keys, folder)) {
            refuse((m_keys.size() == m_memberKeys.size()
                        ? QStringLiteral("a later entry of the description's path %1")
                        : QStringLiteral("a later entry below the description or in place of its "
                                         "folder %1"))
                       .arg(at()));
            return false;
        }
    } else if (regular && named) {
        if (!checkBeforeMember(m_keys))
            return false;
        m_found = true;
        m_memberPath = path.text;
        m_memberKeys = m_keys;
        m_name = QString::fromUtf8(entry.name);
        m_size = entry.size;
        if (entry.size > m_limit) {
            m_outcome = TooLarge;
            return false;
        }
        paddedSize(entry.size, m_left);
        m_padding = m_left - entry.size;
        startWriting(entry.size);
        return false;
    } else if (type == '1' && named) {
        // Unpacked, it is a file of that name with the content of another
        // entry, which is not kept.
        refuse(QStringLiteral("a hard link named like the description %1").arg(at()));
        return false;
    } else {
        noteEntry(folder, path, m_keys);
        if (m_outcome != Reading)
            return false;
    }
    if (makesLink) {
        if (m_links.size() >= size_t(kMaxLinks)) {
            refuse(QStringLiteral("more than %1 symbolic links %2")
                       .arg(QString::number(kMaxLinks), at()));
            return false;
        }
        m_links.insert(m_keys.back());
    }
    return true;
}

// EveryEntry: whether a path is its bytes to tar, which a pax name outside
// ASCII in the locale (tarpaths::isLocaleAscii()) is not; false when it is
// refused.
bool CTarMemberWriter::sameInEveryLocale(EOrigin origin, const std::vector<SKey> &keys)
{
    if (origin != EOrigin::Pax || keys.empty() || !keys.back().outsideAscii)
        return true;
    refuse(QStringLiteral("a pax name outside ASCII, which tar converts by the locale %1").arg(at()));
    return false;
}

// EveryEntry: GNU tar creates a folder with its own permissions and sets
// the folder's mode once an entry outside it comes. Where that mode does not
// let its owner search and write it, another user than root can then
// create nothing in it, nor link to what is in it ("Cannot open:
// Permission denied"): an entry, or a hard link's target, in such a folder
// after it was left is refused. False when the entry is refused.
bool CTarMemberWriter::checkFolderModes(const SEntry &entry, bool folder)
{
    if (m_shutFolders.size() + m_openFolders.size() >= size_t(kMaxCreatedPaths)) {
        refuse(QStringLiteral("more than %1 folders their owner cannot search or write %2")
                   .arg(QString::number(kMaxCreatedPaths), at()));
        return false;
    }
    // The folders still open are those the entry lies in; tar sets the
    // mode of the others before it creates the entry.
    size_t kept = 0;
    for (const SOpenFolder &open : m_openFolders) {
        if (open.depth < m_keys.size() && m_keys[open.depth - 1].exact == open.key.exact)
            m_openFolders[kept++] = open;
        else
            m_shutFolders.insert(open.key);
    }
    m_openFolders.resize(kept);
    const auto inShut = [this](const std::vector<SKey> &keys) {
        if (m_shutFolders.size() == 0)
            return false;
        for (size_t i = 0; i + 1 < keys.size(); ++i)
            if (m_shutFolders.contains(keys[i]))
                return true;
        return false;
    };
    if (inShut(m_keys) || (entry.type == '1' && inShut(m_targetKeys))) {
        refuse(QStringLiteral("an entry in a folder its owner cannot search or write, once tar has "
                              "set that mode, on which tar fails for every user but root %1")
                   .arg(at()));
        return false;
    }
    if (folder && (entry.mode & 0300) != 0300)
        m_openFolders.push_back({m_keys.size(), m_keys.back()});
    return true;
}

void CTarMemberWriter::shutOpenFolders()
{
    for (const SOpenFolder &open : m_openFolders)
        m_shutFolders.insert(open.key);
    m_openFolders.clear();
}

// EveryEntry: whether tar creates the entry, for every user and in every
// locale (tarpaths::CCreatedTree); false when it is refused.
bool CTarMemberWriter::createsEntry(const SEntry &entry, bool folder, bool named)
{
    using tarpaths::CCreatedTree;
    const char type = entry.type;
    if (type == '3' || type == '4') {
        refuse(QStringLiteral("a device, which only root can create %1").arg(at()));
        return false;
    }
    if (m_tree.size() + m_keys.size() > size_t(kMaxCreatedPaths)) {
        refuse(QStringLiteral("more than %1 paths %2").arg(QString::number(kMaxCreatedPaths), at()));
        return false;
    }
    const bool regular = !folder && (type == '0' || type == '\0');
    if (named && regular && !m_found && !(entry.mode & 0400)) {
        refuse(QStringLiteral("a member its owner cannot read %1").arg(at()));
        return false;
    }
    const CCreatedTree::EKind kind = folder        ? CCreatedTree::Folder
                                     : type == '2' ? CCreatedTree::Link
                                                   : CCreatedTree::File;
    switch (m_tree.create(m_keys, kind, type == '1' ? &m_targetKeys.back() : nullptr)) {
    case CCreatedTree::Creates:
        return true;
    case CCreatedTree::BelowNoFolder:
        refuse(QStringLiteral("an entry below one that is no folder, on which tar fails %1").arg(at()));
        break;
    case CCreatedTree::TargetNoFile:
        refuse(QStringLiteral("a hard link whose target is no earlier file, on which tar fails %1")
                   .arg(at()));
        break;
    case CCreatedTree::OverFullFolder:
        refuse(QStringLiteral("an entry in place of a folder that holds entries, on which tar "
                              "fails %1")
                   .arg(at()));
        break;
    case CCreatedTree::FolderOverLink:
        refuse(QStringLiteral("a folder in place of a symbolic link, on which tar fails %1").arg(at()));
        break;
    }
    return false;
}

// A name as GNU tar takes it (tarpaths::readName()): gives its path.
bool CTarMemberWriter::checkName(const QByteArray &name, bool folder, tarpaths::SPath &path)
{
    switch (tarpaths::readName(name, folder, path)) {
    case tarpaths::EName::Good:
        return true;
    case tarpaths::EName::Empty:
        refuse(QStringLiteral("an entry without a name %1").arg(at()));
        break;
    case tarpaths::EName::TooLong:
        refuse(QStringLiteral("a name of more than %1 bytes %2")
                   .arg(QString::number(kMaxNameLength), at()));
        break;
    case tarpaths::EName::PartTooLong:
        refuse(QStringLiteral("a name part of more than %1 bytes %2")
                   .arg(QString::number(kMaxNamePart), at()));
        break;
    case tarpaths::EName::SlashForm:
        refuse(QStringLiteral("an entry that is no folder named like one %1").arg(at()));
        break;
    case tarpaths::EName::OtherForm:
        refuse(QStringLiteral("a name of no writer's form (\"//\", \".\" or \"..\") %1").arg(at()));
        break;
    }
    return false;
}

// Whether a folder of the path is an earlier symbolic link, through which
// GNU tar would write elsewhere.
bool CTarMemberWriter::passesThroughLink(const std::vector<SKey> &keys) const
{
    if (m_links.size() == 0)
        return false;
    for (size_t i = 0; i + 1 < keys.size(); ++i)
        if (m_links.contains(keys[i]))
            return true;
    return false;
}

// Whether an entry after the member takes its place: of its path, below it
// or, being no folder, in place of one of its folders.
bool CTarMemberWriter::takesMembersPlace(const std::vector<SKey> &keys, bool folder) const
{
    const size_t depth = keys.size(), memberDepth = m_memberKeys.size();
    if (depth >= memberDepth)
        return tarpaths::samePath(keys[memberDepth - 1], m_memberKeys.back());
    return !folder && tarpaths::samePath(keys.back(), m_memberKeys[depth - 1]);
}

// GNU tar cannot create the member where an earlier entry made its path a
// folder, nor below an earlier entry that is no folder (a file, or a link
// that leads elsewhere, which the member's path would pass through); an
// earlier entry of its path that is no folder (a link, a device) is refused
// too.
bool CTarMemberWriter::checkBeforeMember(const std::vector<SKey> &keys)
{
    for (size_t i = 0; i < keys.size(); ++i) {
        if (m_files.contains(keys[i])
            || (i + 1 == keys.size() && m_matchingFolders.contains(keys[i]))) {
            refuse(QStringLiteral("a description whose path an earlier entry blocks or leads "
                                  "through a link %1")
                       .arg(at()));
            return false;
        }
    }
    m_files.clear();
    m_matchingFolders.clear();
    return true;
}

// Keeps in view what may block the member's path later: entries that are
// no folder (files, links, devices), and folders (given or implied by a
// path) whose name matches.
void CTarMemberWriter::noteEntry(bool folder, const tarpaths::SPath &path,
                                 const std::vector<SKey> &keys)
{
    if (m_files.size() >= size_t(kMaxEntriesBefore)
        || m_matchingFolders.size() >= size_t(kMaxEntriesBefore)) {
        refuse(QStringLiteral("more than %1 entries before the description %2")
                   .arg(QString::number(kMaxEntriesBefore), at()));
        return;
    }
    const size_t parts = path.parts.size();
    for (size_t i = 0; i < parts; ++i) {
        if (i + 1 == parts && !folder)
            m_files.insert(keys[i]);
        else if (partMatches(path, i))
            m_matchingFolders.insert(keys[i]);
    }
}

// Whether a part of a path is named like the member: by its base name, or
// for the path constructor the path up to that part is the member's. A
// part of ASCII is given in one text kept for it, not made anew for each
// part.
bool CTarMemberWriter::partMatches(const tarpaths::SPath &path, size_t part)
{
    if (m_inMemory) {
        // Only the part at the member's depth is compared, so that a walk
        // over every part of a path compares its bytes once.
        if (part + 1 != m_wantedParts)
            return false;
        const int end = path.parts[part].first + path.parts[part].second;
        return end == m_wantedPath.size()
               && std::memcmp(path.text.constData(), m_wantedPath.constData(), size_t(end)) == 0;
    }
    const char *data = path.partData(part);
    const int size = path.partSize(part);
    bool ascii = true;
    for (int i = 0; i < size && ascii; ++i)
        ascii = uchar(data[i]) < 0x80;
    if (!ascii)
        return m_matches(QString::fromUtf8(data, size));
    m_partText.resize(size);
    QChar *text = m_partText.data();
    for (int i = 0; i < size; ++i)
        text[i] = QLatin1Char(data[i]);
    return m_matches(m_partText);
}

void CTarMemberWriter::startData(qint64 size)
{
    paddedSize(size, m_left);
    m_padding = m_left - size;
    m_state = m_left > 0 ? Skip : Header;
}

// The regions of a sparse file are known (and `mapBytes` of its data read):
// the rest of its data is passed over.
void CTarMemberWriter::sparseDataFollows(qint64 mapBytes)
{
    if (!regionsFit(m_regions, m_realSize, mapBytes, m_dataSize)) {
        refuse(QStringLiteral("a sparse file whose regions lie outside its size or data %1").arg(at()));
        return;
    }
    m_regions.clear();
    m_regions.shrink_to_fit();
    qint64 padded = 0;
    paddedSize(m_dataSize, padded);
    m_left = padded - mapBytes;
    m_padding = 0;
    m_state = m_left > 0 ? Skip : Header;
}

void CTarMemberWriter::takeExtension()
{
    bool extended = false;
    m_metaBytes += kBlock;
    if (m_metaBytes > kMaxMetaSize) {
        refuse(QStringLiteral("a sparse map of more than %1 bytes %2")
                   .arg(QString::number(kMaxMetaSize), at()));
        return;
    }
    const QString why = readSparseExtension(m_block.constData(), m_regions, extended);
    if (!why.isEmpty()) {
        refuse(QStringLiteral("%1 %2").arg(why, at()));
        return;
    }
    if (!extended)
        sparseDataFollows(0);
}

void CTarMemberWriter::takeMapBlock()
{
    m_left -= kBlock;
    m_metaBytes += kBlock;
    if (m_metaBytes > kMaxMetaSize) {
        refuse(QStringLiteral("a sparse map of more than %1 bytes %2")
                   .arg(QString::number(kMaxMetaSize), at()));
        return;
    }
    switch (m_map.takeBlock(m_block.constData())) {
    case CSparseMapReader::Wrong:
        refuse(QStringLiteral("a sparse map outside the grammar %1").arg(at()));
        return;
    case CSparseMapReader::More:
        if (m_left == 0)
            refuse(QStringLiteral("a sparse map that runs past the file's data %1").arg(at()));
        return;
    case CSparseMapReader::Done:
        m_regions = m_map.regions();
        m_map = CSparseMapReader();
        sparseDataFollows(m_metaBytes);
        return;
    }
}

// The long names and pax records of the next entry are used.
void CTarMemberWriter::clearNextEntry()
{
    m_hasLongName = m_hasLongLink = m_hasPax = false;
    m_longName.clear();
    m_longLink.clear();
    m_pax = SPax();
}

bool CTarMemberWriter::startWriting(qint64 size)
{
    if (m_inMemory) {
        m_content.clear();
        m_content.reserve(int(size));
        m_state = m_left > 0 ? Write : Header;
        if (size == 0)
            m_complete = true;
        return true;
    }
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
    if (m_inMemory) {
        m_complete = true;
        return;
    }
    if (::close(m_fd) != 0) {
        m_outcome = WriteFailed;
        m_reason = QString::fromLocal8Bit(strerror(errno));
    }
    m_fd = -1;
    m_complete = true;
}

bool CTarMemberWriter::writeAll(const char *data, qint64 size)
{
    if (m_inMemory) {
        m_content.append(data, int(size));
        return true;
    }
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
