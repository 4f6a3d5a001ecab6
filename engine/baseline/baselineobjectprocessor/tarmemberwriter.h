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
// refused:
// - the ustar, GNU and v7 forms, GNU long names and long link names, pax
//   extended and global headers (path, linkpath and size honoured; the
//   global records replaced by each global header and applied before the
//   entry's own), GNU base-256 sizes, and numeric fields and check sums
//   parsed as GNU tar parses them;
// - refused: a header GNU tar would skip or stop at (a wrong check sum, a
//   size that is no number), entry types GNU tar does not extract as one
//   plain file (sparse, multi-volume, dump folders, vendor types), pax
//   records that are not well-formed or that GNU tar reads in a way of its
//   own (GNU.* keywords, empty or repeated path, linkpath or size), names
//   that cannot be created (empty, over 4095 bytes, a part over 255 bytes,
//   a regular file named like a folder), a link or special file with data
//   and a ".." in its name (GNU tar skips its data), a stream that ends
//   inside a header or an entry, a hard link named like the member before
//   it, and a member that a later entry replaces or writes through, or whose
//   path an earlier entry blocks.
// Entries whose name holds a ".." part are skipped, as GNU tar skips them.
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
    bool parsePax(const QByteArray &data, SPax &pax);
    void takeEntry(char type, const QByteArray &name, qint64 size, qint64 rawSize);
    bool checkBeforeMember(const QList<QByteArray> &parts);
    void noteEntry(char type, const QList<QByteArray> &parts);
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
    SPax m_global;
    // Before the member: hashes of the paths of entries that are no folder,
    // of symbolic links, and of the folders whose name matches.
    std::vector<quint64> m_files;
    std::vector<quint64> m_links;
    std::vector<quint64> m_matchingFolders;
    bool m_linkSeen = false;
    bool m_found = false;
    QByteArray m_memberPath;    // the member's path, its parts joined by "/"
    QByteArray m_memberBase;
    QString m_name;
    qint64 m_size = 0;
    bool m_complete = false;    // the member's content is all written
    int m_fd = -1;
};

#endif
