#ifndef FWR_ENGINE_BASELINE_DEBTOOL_DEBCONTROLFILE_H
#define FWR_ENGINE_BASELINE_DEBTOOL_DEBCONTROLFILE_H

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// The control file of a binary package, read as `dpkg-deb -f` reads it
// (dpkg 1.21): one stanza of "Field: value" lines, every field of dpkg's
// own checked as dpkg checks it in a package's control file, and the
// relation fields printed as dpkg-deb prints them.
//
// The stanza, byte by byte:
// - line ends ('\n', or MS-DOS end of file 0x1A, which counts as one) before
//   the stanza are passed over; a file that holds nothing else is refused;
// - a field is a name (no white space, ':' or 0x1A; not empty, not starting
//   with '-'), blanks, ':', white space up to the value or the line end, and
//   the value: the rest of the line and every following line that starts
//   with white space (a line of white space only is refused), its trailing
//   white space dropped; the file must end with a line end after a value;
// - an empty line ends the stanza; anything after it but line ends (and a
//   single last byte, which dpkg's scanner drops) is a second stanza, which
//   is refused;
// - a value is read up to its first NUL, as a C string;
// - no comments: a line starting with '#' is a field name without ':'.
// Field names are compared without regard to case (ASCII); a name given
// twice is refused, as is an unknown name of one byte. The fields dpkg
// checks: Package (a package name), Version (a version), Essential and
// Protected (yes/no), Multi-Arch (no/same/allowed/foreign), Priority and
// Class (a known priority word may not be followed by more), the relation
// fields and their old names Recommended and Optional (below), Conffiles
// (lines of " name hash [obsolete] [remove-on-upgrade]"), Filename, Size,
// MD5sum and MSDOS-Filename (as many words each), and Status,
// Config-Version, Triggers-Pending and Triggers-Awaited, which a package
// may not carry. Package and Version must be there; "Multi-Arch: same"
// needs an Architecture other than "all". Of the old fields Revision,
// Package-Revision and Package_Revision, a second one with a value before
// Version makes dpkg-deb crash: refused. Every other field is taken as it
// is. dpkg's warnings are no refusals. A version is "[epoch:]upstream
// [-revision]" (blanks around it only): the epoch a number (as strtol
// reads it) from 0 to 2^31-1, upstream a digit and then letters, digits
// and ".+~-:", the revision (after the last '-') letters, digits and ".+~".
//
// A relation field is entries separated by ",", each alternatives separated
// by "|" (not in Provides, Replaces, Conflicts and Breaks): a package name
// (a letter or digit, then letters, digits and "+-._"), an optional
// ":architecture" (a letter or digit, then letters, digits and "-") and an
// optional "(op version)" with op one of <<, <=, =, >=, >>, or the old < and
// > (read as <= and >=), or none (=). dpkg-deb prints it again in its own
// form: names in lower case, "name:arch (op version)" with the version's
// epoch only where it is not 0 (or the version holds a ':'), alternatives
// joined by " | " and entries by ", ".
//
// What dpkg-deb -f prints: for one field its value and a line end (a line
// end alone when the package has none); for several, "Name: value" lines
// in the order asked for, none for a field the package does not have.
// Linear in the length of the file.
class CDebControlFile
{
public:
    // The relation fields, in dpkg's order.
    enum ERelation {
        Replaces,
        Provides,
        Depends,
        PreDepends,
        Recommends,
        Suggests,
        Breaks,
        Conflicts,
        Enhances
    };

    // Reads a control file; false, with refusal(), for one that dpkg-deb
    // refuses.
    bool read(const QByteArray &text);
    // Why the file was refused: dpkg's reason and the line.
    QString refusal() const { return m_refusal; }

    // What `dpkg-deb -f <package> <fields>` prints for the read file.
    QByteArray printed(const QList<ERelation> &fields) const;

    // The field's name as dpkg-deb prints it ("Pre-Depends").
    static QByteArray fieldName(ERelation relation);

private:
    struct SScan;

    bool scanStanza(SScan &scan, bool &found);
    bool takeField(const QByteArray &name, const QByteArray &value);
    bool takeRelations(ERelation relation, const QByteArray &fieldName, const QByteArray &value);
    bool takeConffiles(const QByteArray &value);
    bool takeArchiveDetails(const QByteArray &fieldName, const QByteArray &value);
    bool takeWord(const QByteArray &fieldName, const QByteArray &value, const char *const *words,
                  bool fallback, const char *what, int *found);
    bool refuse(const QString &reason);

    QByteArray m_text;
    qint64 m_fieldAt = -1;      // where the field being read starts
    QString m_refusal;
    bool m_hasPackage = false;
    bool m_hasVersion = false;
    bool m_hasArchitecture = false;
    QByteArray m_architecture;
    bool m_multiArchSame = false;
    bool m_revisionBeforeVersion = false;   // a revision field came before Version
    int m_archiveDetails = 0;   // values of each archive details field; 0 before the first
    QSet<int> m_known;          // the known fields seen
    QSet<QByteArray> m_others;  // the other fields seen, in lower case
    QHash<int, QList<QByteArray>> m_relations;   // printed entries by relation field
};

#endif
