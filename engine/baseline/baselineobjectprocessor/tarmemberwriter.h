// Reading a tar stream as GNU tar extracts it (what `dpkg-deb -x` runs) and
// writing one member of it to a file.

#ifndef FWR_ENGINE_BASELINE_BASELINEOBJECTPROCESSOR_TARMEMBERWRITER_H
#define FWR_ENGINE_BASELINE_BASELINEOBJECTPROCESSOR_TARMEMBERWRITER_H

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

#include "engine/baseline/baselineobjectprocessor/tarformat.h"
#include "engine/baseline/baselineobjectprocessor/tarpaths.h"

// Reads a tar stream piece by piece and writes the first regular file whose
// base name matches to one file, when its size is within the limit; every
// other entry is skipped unwritten. The stream is read to its end, so that
// what is written is what GNU tar leaves at that path, or the stream is
// refused.
//
// Each structure is read field by field as GNU tar reads it, within one
// grammar that covers what every real writer writes (tarformat.h has the
// fields); whatever lies outside it is refused, so that no archive can be
// read otherwise than by tar:
// - headers of the ustar, GNU or v7 form, with the star and GNU time fields,
//   the types '0' to '6' (NUL in a v7 header), GNU long names and long link
//   names ('L', 'K': the name up to the first NUL of their data), pax
//   headers ('x', 'g') and GNU sparse files ('S', with extension blocks);
// - for one entry at most one long name, one long link name and one pax
//   header, in any order; a pax path or linkpath wins over a long name;
//   a global header between them and their entry is refused; a long link
//   name or pax linkpath of an entry that is no link is not used, as tar
//   uses none;
// - a pax size is the entry's data size; a hard link carries no data (its
//   sizes are not read); folders, symbolic links, devices and FIFOs have
//   no size;
// - sparse files in GNU tar's forms (the 'S' header, pax 0.0, 0.1 and 1.0
//   with the map at the head of the data) are read to their end under the
//   name GNU tar gives them;
// - names as GNU tar takes them without -P: leading "/" removed, then an
//   optional "./", no empty, "." or ".." part, a trailing "/" for folders
//   only, at most 4095 bytes and 255 a part; a hard link's target likewise;
// - the archive ends with two zero blocks, or one at the end of the stream.
// Refused besides: a first header without the ustar or GNU magic that GNU
// tar takes for a compressed stream (it then extracts nothing); an entry
// whose path, or a hard link whose target, passes through an earlier
// symbolic link (or a hard link to one); a sparse file named like the
// member; a member that a later entry replaces, writes below or takes the
// place of a folder of; a member whose path an earlier entry blocks or that
// an earlier entry of its path precedes; a hard link named like the member.
// Paths compare as they can come out in the locale (tarpaths.h): a part
// outside ASCII of a pax name is taken for the same as any part outside
// ASCII in its place. Every size, padding and record length is checked
// before it is used, and every check of a path takes time in proportion to
// its length.
class CTarMemberWriter
{
public:
    enum EOutcome {
        Reading,     // more of the stream is wanted
        Written,     // the member is written and the archive read to its end
        TooLarge,    // the member's size is over the limit; nothing written
        NotFound,    // the archive ended without the member
        Refused,     // the stream is not read as GNU tar reads it; see reason()
        WriteFailed  // the member could not be written to the target
    };

    // The longest name and name part that can be created.
    static constexpr int kMaxNameLength = tarpaths::kMaxNameLength;
    static constexpr int kMaxNamePart = tarpaths::kMaxNamePart;
    // The most entries held in view before the member is found, and the
    // most symbolic links held in view.
    static constexpr int kMaxEntriesBefore = 1 << 20;
    static constexpr int kMaxLinks = 1 << 20;
    // EveryEntry: the most paths (entries and their folders) held in view,
    // far past any real control member, so that the map of them stays
    // small.
    static constexpr int kMaxCreatedPaths = 1 << 16;

    // matches: whether a base name is the member's; target: the file the
    // member is written to (created, never followed when it is a link).
    CTarMemberWriter(std::function<bool(const QString &)> matches, QString target, qint64 limit);
    // How much of the stream must unpack: the member (what it takes to
    // write the member where tar writes it), or every entry, where the
    // member is read from what tar unpacks only when tar unpacks the whole
    // stream without a failure (as dpkg-deb -f reads "control").
    enum ECheck { MemberOnly, EveryEntry };
    // The same for the regular file at exactly `path` (its parts joined by
    // "/", without a leading "./"), whose content is kept in memory
    // (content()) in place of a file: the path takes the place of the base
    // name above, so that no entry of another path is the member.
    //
    // With EveryEntry, an entry on which GNU tar fails is refused as well
    // (tarpaths::CCreatedTree has where it fails; besides, a pax uid, gid,
    // mtime, atime or ctime record of the entry's header or of the last
    // global one that tar's decoder rejects, tarformat::paxValueFailure(),
    // and a symbolic link target of more than kMaxNameLength bytes, which
    // tar cannot create), and what tar unpacks alike for every user: no pax
    // name (or linkpath) outside ASCII, whose path would depend on the
    // locale; no device, which only root can make; no entry of another kind
    // in place of the top folder, which tar cannot replace; a top folder its
    // owner can search and a member its owner can read, which dpkg-deb run
    // by another user than root cannot open otherwise; nothing in a folder
    // its owner cannot search or write once tar has set its mode (after an
    // entry outside it), where another user than root can create nothing
    // and link to nothing (checkFolderModes()). The entry types and
    // hard link targets are taken as tar unpacks them there: '7' and the
    // types tar does not know are regular files, a dump folder ('D') is a
    // folder whose data is passed over, a volume label ('V') creates
    // nothing, and a hard link's target loses its leading part up to its
    // last ".." part ("./x/../md5sums" is "md5sums").
    CTarMemberWriter(const QByteArray &path, qint64 limit, ECheck check = MemberOnly);
    ~CTarMemberWriter();
    CTarMemberWriter(const CTarMemberWriter &) = delete;
    CTarMemberWriter &operator=(const CTarMemberWriter &) = delete;

    // Takes the next piece; false once the outcome is known and nothing more
    // is wanted.
    bool feed(const char *data, qint64 size);
    // The stream has ended: an outcome still open is decided.
    void finish();

    EOutcome outcome() const { return m_outcome; }
    // Why the stream was refused (or could not be written).
    QString reason() const { return m_reason; }
    // The member's name and size once it was found.
    QString memberName() const { return m_name; }
    // The path the member is created at: its name's parts joined by "/",
    // without the leading "/" or "./" and a trailing "/".
    QByteArray memberPath() const { return m_memberPath; }
    qint64 memberSize() const { return m_size; }
    // The member's content, for the path constructor.
    QByteArray content() const { return m_content; }
    // The most bytes a regular file read so far holds once unpacked: its
    // size, or the size a sparse file ends at.
    qint64 largestFileSize() const { return m_largestFile; }

private:
    enum EState {
        Header,      // a header block
        Extension,   // an extension block of a GNU sparse header
        SparseMap,   // a block of the map at the head of a pax 1.0 sparse file
        Skip,        // data passed over
        Collect,     // the data of a long name or pax header
        Write        // the member's data
    };
    // What one entry's headers say of it.
    struct SEntry
    {
        char type = 0;
        QByteArray name;
        tarpaths::EOrigin origin = tarpaths::EOrigin::Header;
        QList<QByteArray> otherNames;   // names tar checks besides (sparse files)
        QByteArray target;              // a hard link's target
        tarpaths::EOrigin targetOrigin = tarpaths::EOrigin::Header;
        qint64 size = 0;                // the data that follows
        qint64 mode = 0;                // the permission bits
        bool sparse = false;
    };

    void takeBlock();
    void takeHeader();
    void takeCollected();
    void takeExtension();
    void takeMapBlock();
    void takeEntry(const tarformat::SHeader &header);
    void clearNextEntry();
    bool placeEntry(const SEntry &entry);
    bool sameInEveryLocale(tarpaths::EOrigin origin, const std::vector<tarpaths::SKey> &keys);
    bool checkFolderModes(const SEntry &entry, bool folder);
    void shutOpenFolders();
    bool createsEntry(const SEntry &entry, bool folder, bool named);
    bool checkName(const QByteArray &name, bool folder, tarpaths::SPath &path);
    bool partMatches(const tarpaths::SPath &path, size_t part);
    bool passesThroughLink(const std::vector<tarpaths::SKey> &keys) const;
    bool checkBeforeMember(const std::vector<tarpaths::SKey> &keys);
    bool takesMembersPlace(const std::vector<tarpaths::SKey> &keys, bool folder) const;
    void noteEntry(bool folder, const tarpaths::SPath &path,
                   const std::vector<tarpaths::SKey> &keys);
    void startData(qint64 size);
    void sparseDataFollows(qint64 mapBytes);
    bool startWriting(qint64 size);
    void finishWriting();
    bool writeAll(const char *data, qint64 size);
    void refuse(const QString &reason);
    QString at() const;

    std::function<bool(const QString &)> m_matches;
    QString m_target;
    qint64 m_limit;
    EOutcome m_outcome = Reading;
    QString m_reason;
    EState m_state = Header;
    QByteArray m_block;
    qint64 m_offset = 0;        // stream offset of the current header
    qint64 m_read = 0;          // bytes taken so far
    qint64 m_left = 0;          // bytes of the current entry still to come, padding included
    qint64 m_padding = 0;       // padding at the end of the current entry
    char m_collectType = 0;
    qint64 m_collectSize = 0;
    QByteArray m_collected;
    // What the next entry's header is read with.
    bool m_hasLongName = false, m_hasLongLink = false, m_hasPax = false;
    QByteArray m_longName, m_longLink;
    tarformat::SPax m_pax;
    // EveryEntry: why tar rejects a record of the last global header.
    QString m_globalFailure;
    // The sparse file being read: its regions, size, data size and the
    // bytes of its extension blocks or map so far.
    std::vector<tarformat::SRegion> m_regions;
    qint64 m_realSize = 0;
    qint64 m_dataSize = 0;
    qint64 m_metaBytes = 0;
    tarformat::CSparseMapReader m_map;
    tarpaths::CKeyer m_keyer;
    // Before the member: the paths of entries that are no folder (files,
    // links, devices) and of the folders whose name matches.
    tarpaths::CPathSet m_files;
    tarpaths::CPathSet m_matchingFolders;
    // The paths of symbolic links (and hard links to them).
    tarpaths::CPathSet m_links;
    // The current entry's path, a hard link's target, their keys, and the
    // text of a part for the test of the member's name.
    tarpaths::SPath m_path, m_targetPath, m_otherPath;
    std::vector<tarpaths::SKey> m_keys, m_targetKeys;
    QString m_partText;
    bool m_endStarted = false;  // the first zero block of the end was read
    bool m_found = false;
    QByteArray m_memberPath;    // the member's path, its parts joined by "/"
    std::vector<tarpaths::SKey> m_memberKeys;   // the keys of its path and folders
    QString m_name;
    qint64 m_size = 0;
    bool m_complete = false;    // the member's content is all written
    int m_fd = -1;
    // The path constructor's member path, its number of parts, and the
    // content.
    QByteArray m_wantedPath;
    size_t m_wantedParts = 0;
    bool m_inMemory = false;
    QByteArray m_content;
    // EveryEntry: what tar has created so far.
    bool m_everyEntry = false;
    tarpaths::CCreatedTree m_tree;
    // Folders whose mode lets their owner not search or write them: those
    // the last entry lies in (tar has not set their mode yet), and those
    // left since.
    struct SOpenFolder
    {
        size_t depth;
        tarpaths::SKey key;
    };
    std::vector<SOpenFolder> m_openFolders;
    tarpaths::CPathSet m_shutFolders;
    qint64 m_largestFile = 0;
};

#endif
