// Reading a tar stream as GNU tar extracts it (what `dpkg-deb -x` runs) and
// writing one member of it to a file.

#ifndef FWR_ENGINE_BASELINE_BASELINEOBJECTPROCESSOR_TARMEMBERWRITER_H
#define FWR_ENGINE_BASELINE_BASELINEOBJECTPROCESSOR_TARMEMBERWRITER_H

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

// Reads a tar stream piece by piece and writes the first regular file whose
// base name matches to one file, when its size is within the limit; every
// other entry is skipped unwritten. The stream is read to its end, so that
// what is written is what GNU tar leaves at that path, or the stream is
// refused.
//
// Where GNU tar accepts more than one spelling of a structure, only the one
// the writers of real archives write (dpkg-deb, GNU tar, libarchive/bsdtar,
// Python's tarfile, in each of their formats) is read; every other spelling
// is refused, so that no archive can be read otherwise than by tar:
// - headers: the check sum as six octal digits, a NUL and a blank, over the
//   bytes taken unsigned; the magic of ustar ("ustar\0" "00"), GNU
//   ("ustar  \0") or v7 (NULs); text fields NUL-padded, and nothing in the
//   parts of the block the form does not use (the prefix only with the
//   ustar magic);
// - numeric fields in octal with every digit and the writers' ends (a NUL,
//   a blank and a NUL, or a blank), or base-256 for a value too large for
//   the digits; the device numbers also all NULs;
// - the types '0' to '6' (NUL only in a v7 header: a file, or a folder when
//   its name ends in "/"), with a size for a regular file only, a target
//   for a link only;
// - GNU long names and long link names ('L', 'K', GNU magic, named
//   "././@LongLink") whose size is the name's and one NUL; pax headers
//   ('x', 'g', ustar magic) whose records are "<length> <keyword>=<value>\n"
//   with the exact length without a leading zero and one blank, filling the
//   header; path, linkpath (UTF-8) and a size too large for the octal field
//   only in an entry's own header; never a GNU and a pax header for one
//   entry, nor two of a kind; no "GNU." keywords;
// - names relative, an optional "./" first, no empty, "." or ".." part, a
//   trailing "/" for folders only, at most 4095 bytes and 255 a part;
// - the archive ends with two zero blocks.
// Refused besides: a member that a later entry replaces, writes through or
// passes through, a member whose path an earlier entry blocks or passes
// through a link (a symbolic or hard link to a folder) or that an earlier
// entry of its path precedes, and a hard link named like the member.
// Every size, padding and record length is checked before it is used.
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

    // The most a long name, long link name or pax header may hold.
    static constexpr qint64 kMaxMetaSize = 1024 * 1024;
    // The longest name and name part that can be created.
    static constexpr int kMaxNameLength = 4095;
    static constexpr int kMaxNamePart = 255;
    // The largest entry taken; a stream cannot carry more within the
    // commands' time limit.
    static constexpr qint64 kMaxEntrySize = qint64(1) << 50;
    // The most entries held in view before the member is found.
    static constexpr int kMaxEntriesBefore = 1 << 20;

    // matches: whether a base name is the member's; target: the file the
    // member is written to (created, never followed when it is a link).
    CTarMemberWriter(std::function<bool(const QString &)> matches, QString target, qint64 limit);
    ~CTarMemberWriter();
    CTarMemberWriter(const CTarMemberWriter &) = delete;
    CTarMemberWriter &operator=(const CTarMemberWriter &) = delete;

    // Takes the next piece; false once the outcome is known and nothing more
    // is wanted.
    bool feed(const char *data, qint64 size);
    // The stream has ended: an outcome still open is decided (a stream that
    // ends between two entries ends the archive, as it does for GNU tar).
    void finish();

    EOutcome outcome() const { return m_outcome; }
    // Why the stream was refused (or could not be written).
    QString reason() const { return m_reason; }
    // The member's name and size once it was found.
    QString memberName() const { return m_name; }
    // The path the member is created at: its name's parts joined by "/",
    // without a leading "./" and a trailing "/".
    QByteArray memberPath() const { return m_memberPath; }
    qint64 memberSize() const { return m_size; }

private:
    enum EState { Header, Skip, Collect, Write };
    // The records of a pax header that change what is read. Link targets
    // (linkpath, GNU long link names) are checked, but no link is followed.
    struct SPax {
        bool hasPath = false, hasLinkPath = false, hasSize = false;
        QByteArray path;
        qint64 size = 0;
    };

    void takeHeader();
    void takeCollected();
    bool parsePax(const QByteArray &data, bool global, SPax &pax);
    void takeEntry(char type, const QByteArray &name, qint64 size, qint64 rawSize);
    bool checkBeforeMember(const QList<QByteArray> &parts);
    void noteEntry(bool folder, const QList<QByteArray> &parts);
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
    QByteArray m_collected;
    // What the next entry's header is read with.
    bool m_hasLongName = false, m_hasLongLink = false, m_hasPax = false;
    QByteArray m_longName;
    SPax m_pax;
    // Before the member: hashes of the paths of entries that are no folder
    // (files, links, devices) and of the folders whose name matches.
    std::vector<quint64> m_files;
    std::vector<quint64> m_matchingFolders;
    bool m_linkSeen = false;    // a symbolic link was read
    bool m_endStarted = false;  // the first zero block of the end was read
    bool m_found = false;
    QByteArray m_memberPath;    // the member's path, its parts joined by "/"
    QByteArray m_memberBase;
    QString m_name;
    qint64 m_size = 0;
    bool m_complete = false;    // the member's content is all written
    int m_fd = -1;
};

#endif
