/*
 * Checks the text of a Debian control file by dpkg's rules and keeps its relation fields in a
 * uniform form. read() resets the object and runs scanStanza(), which cuts the text into names and
 * raw values and hands each pair to takeField(); that picks a check through the kFields table.
 * Relation values pass through takeRelations() into m_relations, from which printed() writes them.
 * A failed check goes through refuse(), which stores the reason and returns false up the calls.
 * Use printed() only after read() returned true, since a refused text may leave part of its
 * relations stored.
 */
#include "engine/baseline/debTool/debcontrolfile.h"

#include <climits>

namespace {

// MS-DOS end of file: dpkg's scanner takes it for a line end.
const char kDosEnd = '\x1a';

// The character classes of dpkg (ASCII, whatever the locale).
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAlnum(char c)
{
    return isDigit(c) || isAlpha(c);
}
QByteArray lowered(QByteArray text)
{
    for (char &c : text) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return text;
}
// A value as the field checks see it: up to its first NUL.
QByteArray cString(const QByteArray &text)
{
    const int nul = text.indexOf('\0');
    return nul < 0 ? text : text.left(nul);
}
// Names in messages: printable ASCII kept, other bytes as \xNN.
QString shown(const QByteArray &text)
{
    QString out;
    // At most 255 bytes are shown, which bounds the length of a message. A line end becomes
    // "\x0a", so a name cannot break the message into lines.
    for (char c : text.left(255)) {
        if (c >= ' ' && c < 127)
            out += QLatin1Char(c);
        else
            out += QStringLiteral("\\x%1").arg(uchar(c), 2, 16, QLatin1Char('0'));
    }
    return out;
}

// Selects the check that takeField() runs on a field's value. Several fields may share a kind, as
// "Priority" and its old name "Class" do.
enum class EKind {
    Plain,          // taken as it is
    PackageName,
    Boolean,
    NotAllowed,     // a field of dpkg's own database
    Priority,
    Architecture,
    MultiArch,
    Version,
    Relation,
    Conffiles,
    ArchiveDetails,
    Revision        // an old field that dpkg only warns about
};

// One row of the field table. A row's index is the field's identity: knownField() returns it and
// m_known stores it to detect duplicates.
struct SField
{
    const char *name;
    EKind kind;
    int relation;   // the relation field a relation kind adds to
};

// An old name has a row of its own, so "Recommends" and "Recommended" may both occur in one stanza
// without counting as duplicates; their entries are then gathered in the same relation list.
const SField kFields[] = {
    {"Package", EKind::PackageName, -1},
    {"Essential", EKind::Boolean, -1},
    {"Protected", EKind::Boolean, -1},
    {"Status", EKind::NotAllowed, -1},
    {"Priority", EKind::Priority, -1},
    {"Section", EKind::Plain, -1},
    {"Installed-Size", EKind::Plain, -1},
    {"Origin", EKind::Plain, -1},
    {"Maintainer", EKind::Plain, -1},
    {"Bugs", EKind::Plain, -1},
    {"Architecture", EKind::Architecture, -1},
    {"Multi-Arch", EKind::MultiArch, -1},
    {"Source", EKind::Plain, -1},
    {"Version", EKind::Version, -1},
    {"Config-Version", EKind::NotAllowed, -1},
    {"Replaces", EKind::Relation, CDebControlFile::Replaces},
    {"Provides", EKind::Relation, CDebControlFile::Provides},
    {"Depends", EKind::Relation, CDebControlFile::Depends},
    {"Pre-Depends", EKind::Relation, CDebControlFile::PreDepends},
    {"Recommends", EKind::Relation, CDebControlFile::Recommends},
    {"Suggests", EKind::Relation, CDebControlFile::Suggests},
    {"Breaks", EKind::Relation, CDebControlFile::Breaks},
    {"Conflicts", EKind::Relation, CDebControlFile::Conflicts},
    {"Enhances", EKind::Relation, CDebControlFile::Enhances},
    {"Conffiles", EKind::Conffiles, -1},
    {"Filename", EKind::ArchiveDetails, -1},
    {"Size", EKind::ArchiveDetails, -1},
    {"MD5sum", EKind::ArchiveDetails, -1},
    {"MSDOS-Filename", EKind::ArchiveDetails, -1},
    {"Description", EKind::Plain, -1},
    {"Triggers-Pending", EKind::NotAllowed, -1},
    {"Triggers-Awaited", EKind::NotAllowed, -1},
    // Old names: two of relation fields, one of Priority, three of the
    // version's revision.
    {"Recommended", EKind::Relation, CDebControlFile::Recommends},
    {"Optional", EKind::Relation, CDebControlFile::Suggests},
    {"Class", EKind::Priority, -1},
    {"Revision", EKind::Revision, -1},
    {"Package-Revision", EKind::Revision, -1},
    {"Package_Revision", EKind::Revision, -1},
};

// fieldName() uses an ERelation value as the index, so the order here must follow that
// enumeration.
const char *const kRelationNames[] = {"Replaces", "Provides",  "Depends",   "Pre-Depends",
                                      "Recommends", "Suggests", "Breaks",    "Conflicts",
                                      "Enhances"};

// The known field of a name (without regard to case), or -1; a name with a
// NUL is none.
int knownField(const QByteArray &name)
{
    // Built once, on the first call, from lower-case copies of the table names. The lookup lowers
    // its argument in the same way, which is what makes it ignore case.
    static const QHash<QByteArray, int> byName = [] {
        QHash<QByteArray, int> names;
        for (int i = 0; i < int(sizeof(kFields) / sizeof(kFields[0])); ++i)
            names.insert(lowered(QByteArray(kFields[i].name)), i);
        return names;
    }();
    return name.contains('\0') ? -1 : byName.value(lowered(name), -1);
}

// Why a package name is not one, or empty.
QString packageNameProblem(const QByteArray &name)
{
    if (name.isEmpty())
        return QStringLiteral("may not be empty string");
    if (!isAlnum(name.at(0)))
        return QStringLiteral("must start with an alphanumeric character");
    for (char c : name) {
        if (!isAlnum(c) && c != '-' && c != '+' && c != '.' && c != '_')
            return QStringLiteral("character '%1' not allowed (only letters, digits and "
                                  "characters '-+._')")
                .arg(shown(QByteArray(1, c)));
    }
    return QString();
}

// Why an architecture name is not one, or empty.
QString architectureNameProblem(const QByteArray &name)
{
    if (name.isEmpty())
        return QStringLiteral("may not be empty string");
    if (!isAlnum(name.at(0)))
        return QStringLiteral("must start with an alphanumeric");
    for (char c : name) {
        if (!isAlnum(c) && c != '-')
            return QStringLiteral("character '%1' not allowed (only letters, digits and "
                                  "characters '-')")
                .arg(shown(QByteArray(1, c)));
    }
    return QString();
}

// The parts of a version after readVersion(). An empty revision means that none was given, because
// readVersion() refuses a hyphen with nothing after it.
struct SVersion
{
    long epoch = 0;
    QByteArray version;
    QByteArray revision;
};

// strtol(text, &end, 10) in the C locale: the value, and where the number
// ends (0 when there is none); overflowed tells ERANGE.
long leadingNumber(const QByteArray &text, int &end, bool &overflowed)
{
    int at = 0;
    while (at < text.size() && isSpace(text.at(at)))
        ++at;
    bool negative = false;
    if (at < text.size() && (text.at(at) == '+' || text.at(at) == '-')) {
        negative = text.at(at) == '-';
        ++at;
    }
    const int digits = at;
    unsigned long long magnitude = 0;
    // The negative range reaches one further than the positive one, so "-" followed by LONG_MAX +
    // 1 is still a valid number.
    const unsigned long long bound =
        negative ? static_cast<unsigned long long>(LONG_MAX) + 1 : LONG_MAX;
    overflowed = false;
    while (at < text.size() && isDigit(text.at(at))) {
        const unsigned digit = unsigned(text.at(at) - '0');
        // Tests before multiplying, so magnitude * 10 + digit cannot pass the bound. With a 64-bit
        // long and magnitude 922337203685477580, the digit 7 gives a limit of 922337203685477580
        // and is accepted; the digit 8 gives 922337203685477579 and counts as overflow.
        if (!overflowed && magnitude > (bound - digit) / 10)
            overflowed = true;
        if (!overflowed)
            magnitude = magnitude * 10 + digit;
        // Digits are still consumed after an overflow, so that end marks the end of the whole
        // number, as strtol does.
        ++at;
    }
    if (at == digits) {
        end = 0;
        return 0;
    }
    end = at;
    if (overflowed)
        return negative ? LONG_MIN : LONG_MAX;
    // The subtraction is done in unsigned arithmetic because the magnitude of LONG_MIN does not
    // fit into a long and could not be negated there.
    return negative ? long(0 - magnitude) : long(magnitude);
}

// A version as dpkg reads one strictly: "[epoch:]upstream[-revision]";
// why it is none, or empty.
QString readVersion(const QByteArray &text, SVersion &version)
{
    int start = 0;
    while (start < text.size() && isBlank(text.at(start)))
        ++start;
    if (start == text.size())
        return QStringLiteral("version string is empty");
    int end = start;
    while (end < text.size() && !isBlank(text.at(end)))
        ++end;
    // Blanks may surround the version but not split it: "1.0 " passes, "1.0 2" does not.
    for (int i = end; i < text.size(); ++i) {
        if (!isBlank(text.at(i)))
            return QStringLiteral("version string has embedded spaces");
    }
    // The token still has its trailing blanks; the length given to mid() below drops them. For "
    // 1:2.0-3 ", start is 1 and end is 8, the token is "1:2.0-3 " with the colon at 1, so from is
    // 2 and 7 - 2 = 5 bytes give "2.0-3". That splits into version "2.0" and revision "3".
    const QByteArray token = text.mid(start);
    int from = 0;
    const int colon = token.indexOf(':');
    version = SVersion();
    if (colon >= 0) {
        int numberEnd = 0;
        bool overflowed = false;
        const long epoch = leadingNumber(token, numberEnd, overflowed);
        // No digits were read, as in ":1.0". A number that stops short of the colon, as in "1a:2",
        // fails the next test instead.
        if (numberEnd == 0)
            return QStringLiteral("epoch in version is empty");
        if (numberEnd != colon)
            return QStringLiteral("epoch in version is not number");
        if (epoch < 0)
            return QStringLiteral("epoch in version is negative");
        if (epoch > INT_MAX || overflowed)
            return QStringLiteral("epoch in version is too big");
        if (colon + 1 == token.size())
            return QStringLiteral("nothing after colon in version number");
        version.epoch = epoch;
        from = colon + 1;
    }
    QByteArray upstream = token.mid(from, (end - start) - from);
    // The last hyphen divides the parts: "1.0-rc1-2" has the upstream version "1.0-rc1" and the
    // revision "2". This is why the check below allows '-' in the upstream part but not in the
    // revision.
    const int hyphen = upstream.lastIndexOf('-');
    if (hyphen >= 0) {
        version.revision = upstream.mid(hyphen + 1);
        upstream.truncate(hyphen);
        if (version.revision.isEmpty())
            return QStringLiteral("revision number is empty");
    }
    version.version = upstream;
    if (upstream.isEmpty())
        return QStringLiteral("version number is empty");
    if (!isDigit(upstream.at(0)))
        return QStringLiteral("version number does not start with digit");
    for (char c : upstream) {
        if (!isAlnum(c) && c != '.' && c != '-' && c != '+' && c != '~' && c != ':')
            return QStringLiteral("invalid character in version number");
    }
    for (char c : version.revision) {
        if (!isAlnum(c) && c != '.' && c != '+' && c != '~')
            return QStringLiteral("invalid character in revision number");
    }
    return QString();
}

// As dpkg prints a version: the epoch where it is not 0 or the rest holds
// a ':'.
QByteArray printedVersion(const SVersion &version)
{
    QByteArray out;
    // An epoch of 0 must be printed when the upstream part has a colon. "0:1:2" reads as epoch 0
    // and version "1:2"; printed without the "0:", it would be read back as epoch 1 and version
    // "2".
    if (version.epoch != 0 || version.version.contains(':') || version.revision.contains(':'))
        out += QByteArray::number(qlonglong(version.epoch)) + ':';
    out += version.version;
    if (!version.revision.isEmpty())
        out += '-' + version.revision;
    return out;
}

} // namespace

// Where the scan stands in the file; get() and atEnd() as dpkg's getc
// over the mapped file.
struct CDebControlFile::SScan
{
    // A reference, not a copy: the text must outlive the scan.
    const QByteArray &text;
    qint64 at = 0;

    bool atEnd() const { return at >= text.size(); }
    // Has no bounds check, so atEnd() must be tested before each call. Afterwards at is one past
    // the byte returned, which is why the code below finds the position of the current byte as
    // scan.at - 1.
    char get() { return text.at(int(at++)); }
};

QByteArray CDebControlFile::fieldName(ERelation relation)
{
    return QByteArray(kRelationNames[relation]);
}

bool CDebControlFile::refuse(const QString &reason)
{
    if (m_fieldAt < 0) {
        m_refusal = reason;
    } else {
        const qint64 line =
            QByteArray::fromRawData(m_text.constData(), int(m_fieldAt)).count('\n') + 1;
        m_refusal = QStringLiteral("%1 (line %2)").arg(reason, QString::number(line));
    }
    return false;
}

bool CDebControlFile::read(const QByteArray &text)
{
    *this = CDebControlFile();
    // Kept for refuse(), which counts lines in it.
    m_text = text;
    SScan scan{text};
    bool found = false;
    if (!scanStanza(scan, found))
        return false;
    if (!found) {
        return refuse(QStringLiteral("no package information in the control file"));
    }
    if (!m_hasPackage)
        return refuse(QStringLiteral("missing 'Package' field"));
    if (!m_hasVersion)
        return refuse(QStringLiteral("missing 'Version' field"));
    // Multi-Arch and Architecture may come in either order, so they can be compared only once the
    // whole stanza is read.
    if (m_multiArchSame && (!m_hasArchitecture || m_architecture.isEmpty()))
        return refuse(QStringLiteral("package has 'Multi-Arch: same' field but is missing "
                                     "architecture"));
    if (m_multiArchSame && m_architecture == "all")
        return refuse(QStringLiteral("package has 'Multi-Arch: same' field but is architecture "
                                     "'all'"));
    // One stanza only: what follows its end is line ends, or a last byte
    // that dpkg's scanner drops unread.
    while (!scan.atEnd()) {
        const char c = scan.get();
        if (c != '\n' && c != kDosEnd) {
            if (scan.atEnd())
                break;
            // Points refuse() at the first byte of the second entry, so that the message names its
            // line.
            m_fieldAt = scan.at - 1;
            return refuse(QStringLiteral("several package info entries found, only one allowed"));
        }
    }
    return true;
}

// Reads one stanza byte by byte. c is always the byte last taken, and each step hands it on to the
// next: the byte that ends a name is tested for the colon, and the byte that ends a value is the
// first of the next field's name. found stays false, with a true result, when the file ends before
// a field could begin.
bool CDebControlFile::scanStanza(SScan &scan, bool &found)
{
    found = false;
    char c = 0;
    while (!scan.atEnd()) {
        c = scan.get();
        if (c != '\n' && c != kDosEnd)
            break;
    }
    if (scan.atEnd())
        return true;
    found = true;
    for (;;) {
        // The name runs up to white space, ':' or 0x1A.
        const qint64 nameStart = scan.at - 1;
        m_fieldAt = nameStart;
        while (!scan.atEnd() && !isSpace(c) && c != ':' && c != kDosEnd)
            c = scan.get();
        // The byte at scan.at - 1 is the one that ended the name and is left out. For "Package:
        // a", at is 8 after the colon is read, so the length is 8 - 0 - 1 = 7.
        const QByteArray name = scan.text.mid(int(nameStart), int(scan.at - nameStart - 1));
        if (name.isEmpty())
            return refuse(QStringLiteral("empty field name"));
        if (name.at(0) == '-')
            return refuse(QStringLiteral("field name '%1' cannot start with hyphen").arg(shown(name)));
        // White space between the name and the colon is accepted, as in "Package : a", but not a
        // line end.
        while (!scan.atEnd() && c != '\n' && isSpace(c))
            c = scan.get();
        if (scan.atEnd())
            return refuse(QStringLiteral("end of file after field name '%1'").arg(shown(name)));
        if (c == '\n')
            return refuse(QStringLiteral("newline in field name '%1'").arg(shown(name)));
        if (c == kDosEnd)
            return refuse(QStringLiteral("MSDOS end of file (^Z) in field name '%1'").arg(shown(name)));
        if (c != ':')
            return refuse(QStringLiteral("field name '%1' must be followed by colon").arg(shown(name)));
        // White space after the ':' up to the value or the line end.
        while (!scan.atEnd()) {
            c = scan.get();
            if (c == '\n' || !isSpace(c))
                break;
        }
        // The byte just read was the last one. A last field whose value is empty ends here too,
        // because the line end after its colon is the final byte of the file.
        if (scan.atEnd())
            return refuse(QStringLiteral("end of file before value of field '%1' (missing final "
                                         "newline)")
                              .arg(shown(name)));
        if (c == kDosEnd)
            return refuse(QStringLiteral("MSDOS end of file (^Z) in value of field '%1' (missing "
                                         "newline?)")
                              .arg(shown(name)));
        // The value: up to a line end that no white space follows.
        const qint64 valueStart = scan.at - 1;
        // True from the start of a continuation line until something other than white space is
        // seen on it. If the line ends while it is still true, the line held only white space,
        // which is refused.
        bool blankLine = false;
        for (;;) {
            if (c == '\n' || c == kDosEnd) {
                if (blankLine)
                    return refuse(QStringLiteral("blank line in value of field '%1'").arg(shown(name)));
                // The line end was the last byte of the file, so the value is complete and no
                // further field follows.
                if (scan.atEnd())
                    break;
                c = scan.get();
                // The next line does not begin with white space, so the value is over. c now holds
                // the first byte of the next field's name, or the line end that closes the stanza.
                if (scan.atEnd() || c == '\n' || !isSpace(c))
                    break;
                --scan.at;   // the continuation line's first byte is read again
                blankLine = true;
            } else if (blankLine && !isSpace(c)) {
                blankLine = false;
            }
            if (scan.atEnd())
                return refuse(QStringLiteral("end of file during value of field '%1' (missing "
                                             "final newline)")
                                  .arg(shown(name)));
            c = scan.get();
        }
        qint64 valueLength = scan.at - valueStart - 1;
        // Takes off the line end, which is included when a further byte was read after it, and any
        // white space before it. An empty value starts on its line end and comes down to length 0
        // this way.
        while (valueLength > 0 && isSpace(scan.text.at(int(valueStart + valueLength - 1))))
            --valueLength;
        if (!takeField(name, scan.text.mid(int(valueStart), int(valueLength))))
            return false;
        // Otherwise c is the first byte of the next name, which is why the loop starts its name at
        // scan.at - 1.
        if (scan.atEnd() || c == '\n' || c == kDosEnd)
            break;
    }
    // Later refusals by read() concern the stanza as a whole, so no line is given for them.
    m_fieldAt = -1;
    return true;
}

// Checks one field and records what the later steps need: the flags and the architecture for the
// tests in read(), the relations for printed(). Names that are not in the table are accepted as
// user-defined if they have two bytes or more and do not repeat.
bool CDebControlFile::takeField(const QByteArray &name, const QByteArray &raw)
{
    const int index = knownField(name);
    if (index < 0) {
        if (name.size() < 2)
            return refuse(QStringLiteral("user-defined field name '%1' too short").arg(shown(name)));
        // A name is kept as a C string; a later one is the same field when
        // it has no NUL and equals a kept one.
        if (!name.contains('\0') && m_others.contains(lowered(name)))
            return refuse(QStringLiteral("duplicate value for user-defined field '%1'")
                              .arg(shown(name)));
        m_others.insert(lowered(cString(name)));
        return true;
    }
    const SField &field = kFields[index];
    const QByteArray fieldName(field.name);
    // Duplicates are found by table index, so a different spelling of the same name, such as
    // "depends" after "Depends", is caught too.
    if (m_known.contains(index))
        return refuse(QStringLiteral("duplicate value for '%1' field").arg(shown(fieldName)));
    m_known.insert(index);
    const QByteArray value = cString(raw);
    switch (field.kind) {
    case EKind::Plain:
        return true;
    case EKind::PackageName: {
        const QString problem = packageNameProblem(value);
        if (!problem.isEmpty())
            return refuse(QStringLiteral("invalid package name in '%1' field: %2")
                              .arg(shown(fieldName), problem));
        m_hasPackage = true;
        return true;
    }
    case EKind::Boolean: {
        static const char *const words[] = {"no", "yes", nullptr};
        // An empty value is accepted without a look at the words, and so it is for Multi-Arch and
        // Priority.
        return value.isEmpty()
               || takeWord(fieldName, value, words, false, "boolean (yes/no)", nullptr);
    }
    case EKind::MultiArch: {
        static const char *const words[] = {"no", "same", "allowed", "foreign", nullptr};
        int found = -1;
        if (value.isEmpty())
            return true;
        if (!takeWord(fieldName, value, words, false, "quadstate (foreign/allowed/same/no)", &found))
            return false;
        // 1 is the position of "same" in the words above, so the two must be changed together.
        m_multiArchSame = found == 1;
        return true;
    }
    case EKind::Priority: {
        static const char *const words[] = {"required", "important", "standard", "optional",
                                            "extra",    "unknown",   nullptr};
        return value.isEmpty() || takeWord(fieldName, value, words, true, "word in", nullptr);
    }
    case EKind::NotAllowed:
        return refuse(QStringLiteral("value for '%1' field not allowed in this context")
                          .arg(shown(fieldName)));
    case EKind::Architecture:
        m_hasArchitecture = true;
        // Stored without a check of the name; read() compares it with "all" when Multi-Arch is
        // "same".
        m_architecture = value;
        return true;
    case EKind::Version: {
        SVersion version;
        const QString problem = readVersion(value, version);
        if (!problem.isEmpty())
            return refuse(QStringLiteral("'%1' field value '%2': %3")
                              .arg(shown(fieldName), shown(value), problem));
        m_hasVersion = true;
        return true;
    }
    case EKind::Relation:
        return takeRelations(ERelation(field.relation), fieldName, value);
    case EKind::Conffiles:
        return takeConffiles(value);
    case EKind::ArchiveDetails:
        return takeArchiveDetails(fieldName, value);
    case EKind::Revision:
        // dpkg joins a revision given before to the version; with no
        // version yet it crashes (and reads nothing).
        if (value.isEmpty())
            return true;
        if (!m_hasVersion && m_revisionBeforeVersion)
            return refuse(QStringLiteral("'%1' field after another revision field and before "
                                         "'Version': dpkg-deb ends on it with a crash")
                              .arg(shown(fieldName)));
        // Set even when the version is already known, which does no harm because the test above
        // looks at it only while m_hasVersion is false.
        m_revisionBeforeVersion = true;
        return true;
    }
    return true;
}

// A value that is one of the words (compared without regard to case, the
// first that starts it), then only white space; with fallback, a value
// that starts with none of them is taken too.
bool CDebControlFile::takeWord(const QByteArray &fieldName, const QByteArray &value,
                               const char *const *words, bool fallback, const char *what,
                               int *found)
{
    const QByteArray lower = lowered(value);
    for (int i = 0; words[i]; ++i) {
        const QByteArray word(words[i]);
        // A match on the start alone is enough to choose a word, and what follows it must then be
        // white space. This holds with fallback as well: the priority "custom" is accepted because
        // no word starts it, but "extraordinary" starts with "extra" and is refused for the
        // "ordinary" after it.
        if (!lower.startsWith(word))
            continue;
        for (int at = word.size(); at < value.size(); ++at) {
            if (!isSpace(value.at(at))) {
                return refuse(QStringLiteral("%1 '%2' field: has trailing junk")
                                  .arg(QLatin1String(what), shown(fieldName)));
            }
        }
        if (found)
            *found = i;
        return true;
    }
    if (fallback)
        return true;
    return refuse(QStringLiteral("%1 '%2' field: has invalid value '%3'")
                      .arg(QLatin1String(what), shown(fieldName), shown(value.left(50))));
}

// Parses a list of entries separated by commas, each made of alternatives separated by '|', and
// appends each entry to m_relations in one uniform form. The package name is lowered, spacing is
// made regular and the version is printed anew: "Foo:any(>1.0)" becomes "foo:any (>= 1.0)". The
// outer loop takes one entry per pass, the inner loop one alternative.
bool CDebControlFile::takeRelations(ERelation relation, const QByteArray &fieldName,
                                    const QByteArray &value)
{
    if (value.isEmpty())
        return true;
    const bool noAlternatives = relation == Conflicts || relation == Breaks
                                || relation == Provides || relation == Replaces;
    const QString field = shown(fieldName);
    const int size = value.size();
    // Gives NUL past the end, so the loops below need no separate bounds test. takeField() has cut
    // the value at its first NUL, so a NUL here can only mean the end.
    const auto at = [&value, size](int i) { return i < size ? value.at(i) : '\0'; };
    QList<QByteArray> &entries = m_relations[relation];
    int p = 0;
    for (;;) {
        QByteArray entry;
        for (;;) {
            const int nameStart = p;
            while (at(p) && !isSpace(at(p)) && at(p) != ':' && at(p) != '(' && at(p) != ','
                   && at(p) != '|')
                ++p;
            // Also reached by a comma or '|' with nothing after it, as in "foo,": the loop comes
            // back for a name and finds none.
            if (p == nameStart)
                return refuse(QStringLiteral("'%1' field, missing package name, or garbage where "
                                             "package name expected")
                                  .arg(field));
            const QByteArray name = value.mid(nameStart, p - nameStart);
            const QString problem = packageNameProblem(name);
            if (!problem.isEmpty())
                return refuse(QStringLiteral("'%1' field, invalid package name '%2': %3")
                                  .arg(field, shown(name), problem));
            QByteArray alternative = lowered(name);
            if (at(p) == ':') {
                const int archStart = ++p;
                while (at(p) && !isSpace(at(p)) && at(p) != '(' && at(p) != ',' && at(p) != '|')
                    ++p;
                if (p == archStart)
                    return refuse(QStringLiteral("'%1' field, missing architecture name, or "
                                                 "garbage where architecture name expected")
                                      .arg(field));
                const QByteArray arch = value.mid(archStart, p - archStart);
                const QString archProblem = architectureNameProblem(arch);
                if (!archProblem.isEmpty())
                    return refuse(QStringLiteral("'%1' field, reference to '%2': invalid "
                                                 "architecture name '%3': %4")
                                      .arg(field, shown(name), shown(arch), archProblem));
                alternative += ':' + arch;
            }
            while (isSpace(at(p)))
                ++p;
            if (at(p) == '(') {
                ++p;
                while (isSpace(at(p)))
                    ++p;
                const char c1 = at(p);
                QByteArray op;
                if (c1 == '<' || c1 == '>') {
                    // p now stands on the byte after the first sign. It is moved on only when that
                    // byte belongs to the operator; for a single '<' or '>' it stays, since the
                    // byte is already white space or part of the version.
                    const char c2 = at(++p);
                    if (c2 == '=') {
                        op = c1 == '<' ? "<=" : ">=";
                        ++p;
                    } else if (c2 == c1) {
                        op = c1 == '<' ? "<<" : ">>";
                        ++p;
                    } else if (c2 == '<' || c2 == '>') {
                        return refuse(QStringLiteral("'%1' field, reference to '%2': bad version "
                                                     "relationship %3")
                                          .arg(field, shown(name),
                                               shown(QByteArray(1, c1) + c2)));
                    } else {
                        op = c1 == '<' ? "<=" : ">=";   // the old < and >
                    }
                } else if (c1 == '=') {
                    op = "=";
                    ++p;
                } else {
                    op = "=";   // no relation: an exact one
                }
                while (isSpace(at(p)))
                    ++p;
                const int versionStart = p;
                // Stops at white space, so "(1 2)" reads "1" as the version, passes the space and
                // is refused for the '2' that stands where ')' must be.
                while (at(p) && at(p) != ')' && at(p) != '(' && !isSpace(at(p)))
                    ++p;
                const QByteArray text = value.mid(versionStart, p - versionStart);
                while (isSpace(at(p)))
                    ++p;
                if (!at(p))
                    return refuse(QStringLiteral("'%1' field, reference to '%2': version "
                                                 "unterminated")
                                      .arg(field, shown(name)));
                if (at(p) != ')')
                    return refuse(QStringLiteral("'%1' field, reference to '%2': version contains "
                                                 "'%3' instead of ')'")
                                      .arg(field, shown(name), shown(QByteArray(1, at(p)))));
                SVersion version;
                const QString problem = readVersion(text, version);
                if (!problem.isEmpty())
                    return refuse(QStringLiteral("'%1' field, reference to '%2': version '%3': %4")
                                      .arg(field, shown(name), shown(text), problem));
                alternative += " (" + op + ' ' + printedVersion(version) + ')';
                ++p;
                while (isSpace(at(p)))
                    ++p;
            }
            entry += entry.isEmpty() ? alternative : " | " + alternative;
            // Ends the entry at a comma or at the end of the value. Anything else must be a '|',
            // so two names with only a space between them, as in "foo bar", are refused.
            if (!at(p) || at(p) == ',')
                break;
            if (at(p) != '|')
                return refuse(QStringLiteral("'%1' field, syntax error after reference to package "
                                             "'%2'")
                                  .arg(field, shown(lowered(name))));
            if (noAlternatives)
                return refuse(QStringLiteral("alternatives ('|') not allowed in '%1' field").arg(field));
            ++p;
            while (isSpace(at(p)))
                ++p;
        }
        // Appended in the order of the file and without a search for duplicates, so repeated
        // entries are printed as often as they were given.
        entries << entry;
        if (!at(p))
            break;
        ++p;
        while (isSpace(at(p)))
            ++p;
    }
    return true;
}

// Lines of " name hash", with "obsolete" and then "remove-on-upgrade" after
// the hash; the words are split at the last blanks of the line.
bool CDebControlFile::takeConffiles(const QByteArray &value)
{
    // The last word of the line before `from`: it starts after the blank
    // before `from`, which must leave two bytes or more of the line before
    // it and one or more after it.
    const auto lastWord = [&value](int lineStart, int from, int lineEnd, QByteArray &word,
                                   int &blank) {
        if (from <= lineStart + 1)
            return false;
        blank = from - 1;
        while (value.at(blank) != ' ')
            --blank;   // the blank that starts the line stops it at worst
        // blank is where the remaining part of the line ends. At least two bytes must stay in
        // front of it, and at least one byte of the line must follow it.
        if (blank <= lineStart + 1 || blank >= lineEnd - 1)
            return false;
        word = value.mid(blank + 1, from - blank - 1);
        return true;
    };
    int p = 0;
    while (p < value.size()) {
        const char c = value.at(p++);
        if (c == '\n')
            continue;
        if (c != ' ')
            return refuse(QStringLiteral("value for 'Conffiles' field has line starting with "
                                         "non-space '%1'")
                              .arg(shown(QByteArray(1, c))));
        const int lineStart = p;
        int lineEnd = p;
        while (lineEnd < value.size() && value.at(lineEnd) != '\n')
            ++lineEnd;
        QByteArray word;
        int nameEnd = 0;
        // Peels words off the end of the line. For " /etc/a.conf abc obsolete", the line starts at
        // 1 and ends at 25; the first call gives "obsolete" with nameEnd 16. As that is a flag,
        // another call gives "abc", the hash, with nameEnd 12, so the name is the 11 bytes from 1
        // to 11.
        bool wellFormed = lastWord(lineStart, lineEnd, lineEnd, word, nameEnd);
        // The order of the two tests matters: "remove-on-upgrade" is accepted as a flag only at
        // the very end, with "obsolete" before it if both are there. In each call nameEnd is
        // passed by value as the new end and by reference for the result, so the reuse is sound.
        if (wellFormed && word == "remove-on-upgrade")
            wellFormed = lastWord(lineStart, nameEnd, lineEnd, word, nameEnd);
        if (wellFormed && word == "obsolete")
            wellFormed = lastWord(lineStart, nameEnd, lineEnd, word, nameEnd);
        if (!wellFormed)
            return refuse(QStringLiteral("value for 'Conffiles' field has malformed line '%1'")
                              .arg(shown(value.mid(lineStart, qMin(lineEnd - lineStart, 250)))));
        // The name without the "/" and "./" it starts with.
        int name = lineStart;
        while (name < value.size()
               && (value.at(name) == '/'
                   || (value.at(name) == '.' && name + 1 < value.size() && value.at(name + 1) == '/')))
            ++name;
        // Nothing is left once the leading slashes are gone. For the name "//", which fills bytes
        // 1 and 2, name moves to 3 and nameEnd is 3 as well.
        if (nameEnd - name <= 0)
            return refuse(QStringLiteral("root or empty directory listed as a conffile in "
                                         "'Conffiles' field"));
        // Continues on the line end, which the start of the loop passes over; at the end of the
        // value the loop stops.
        p = lineEnd;
    }
    return true;
}

// These fields are parallel lists, one word for each archive part, so all of them must have the
// same number of words. The first one sets the number in m_archiveDetails: after a "Filename" with
// two names, a "Size" with one word has too few.
bool CDebControlFile::takeArchiveDetails(const QByteArray &fieldName, const QByteArray &value)
{
    if (value.isEmpty())
        return refuse(QStringLiteral("empty archive details '%1' field").arg(shown(fieldName)));
    // Words: up to white space, the white space after each passed over (a
    // value that starts with a line end starts with an empty word).
    int words = 0;
    int p = 0;
    while (p < value.size()) {
        while (p < value.size() && !isSpace(value.at(p)))
            ++p;
        if (p < value.size())
            ++p;
        ++words;
        while (p < value.size() && isSpace(value.at(p)))
            ++p;
    }
    // 0 can stand for "not set yet", because a value that is not empty counts at least one word.
    if (m_archiveDetails == 0)
        m_archiveDetails = words;
    else if (words > m_archiveDetails)
        return refuse(QStringLiteral("too many values in archive details '%1' field (compared to "
                                     "others)")
                          .arg(shown(fieldName)));
    else if (words < m_archiveDetails)
        return refuse(QStringLiteral("too few values in archive details '%1' field (compared to "
                                     "others)")
                          .arg(shown(fieldName)));
    return true;
}

// The output depends on how many fields are asked for. A single field gives its bare value, and an
// empty line if it has no entries; two or more give "Name: value" lines, without those that have
// no entries. Names come from fieldName(), so entries read under an old name such as "Optional"
// are printed under "Suggests".
QByteArray CDebControlFile::printed(const QList<ERelation> &fields) const
{
    QByteArray out;
    const bool headers = fields.size() > 1;
    for (ERelation relation : fields) {
        const QList<QByteArray> entries = m_relations.value(relation);
        const QByteArray value = entries.join(", ");
        if (!headers)
            out += value + '\n';
        else if (!entries.isEmpty())
            out += fieldName(relation) + ": " + value + '\n';
    }
    return out;
}
