/*
 * Feeds one input of raw bytes at a time to the worker's parsers and readers, and aborts the
 * process when a property that has to hold for any input is broken. One table pairs each target
 * name with its entry function, and both the lookup by name and the full list read that table.
 * Entries for readers that work on files first write the input under a fixed name in a shared
 * temporary folder, so initialize() has to run before them. Several entries spend the first byte
 * on choosing a variant and pass on the rest.
 */
#include "fuzz/fuzz_entries.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

#include "common/hintent/conditionparser.h"
#include "common/hintent/hintent.h"
#include "engine/baseline/baselineobjectprocessor/baselineobjectprocessor.h"
#include "engine/baseline/baselineobjectprocessor/tarmemberwriter.h"
#include "engine/baseline/capabilities/capability.h"
#include "engine/baseline/debTool/debcontrolfile.h"
#include "engine/baseline/componentconfigutility/componentconfigutility.h"
#include "engine/baseline/xmlparse/xmlparse.h"
#include "engine/baseline/xmlrecordreader/xmlrecordreader.h"
#include "engine/common/rrlogger/runrecord.h"
#include "engine/common/versionid/versionid.h"

namespace fwrfuzz {

namespace {

// Created once by initialize() and deleted by the exit handler set there, which removes the folder
// from disk.
QTemporaryDir *s_dir = nullptr;

QByteArray bytes(const uint8_t *data, size_t size)
{
    // Copies the input, so the readers get a zero-terminated buffer that does not depend on the
    // caller's memory.
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<int>(size));
}

// The input as a file in the temporary folder (one name per reader).
QString writeInput(const char *name, const QByteArray &content)
{
    // The name is fixed, so each input overwrites the last one of the same reader and the folder
    // does not grow with the number of inputs.
    const QString path = s_dir->filePath(QString::fromLatin1(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        abort();
    file.write(content);
    // Closed before the path is returned, so the reader that opens it finds the whole content on
    // disk.
    file.close();
    return path;
}

// Reduces a comparison result to -1, 0 or 1, so that 5 against -2 still counts as opposite:
// sign(5) is 1 - 0 = 1 and sign(-2) is 0 - 1 = -1.
int sign(int value)
{
    return (value > 0) - (value < 0);
}

void conditionEntry(const uint8_t *data, size_t size)
{
    // fromUtf8 replaces invalid sequences, so any bytes at all become a condition to parse.
    const QString condition = QString::fromUtf8(bytes(data, size));
    CConditionParser parser(condition);
    parser.parse();
    // The condition as a value quoted into another condition.
    CConditionParser(QStringLiteral("name = ") + CConditionParser::quoteValue(condition)).parse();
    // literalText only sees a value that splitTerm has filled in and isLiteral has accepted; the
    // order of the tests keeps that precondition.
    QString ident, op, value;
    if (CConditionParser::splitTerm(condition, &ident, &op, &value) && CConditionParser::isLiteral(value))
        CConditionParser::literalText(value);
}

// First byte: 0 generic XML, 1 typed XML; a parsed record is written back.
void xmlEntry(const uint8_t *data, size_t size)
{
    if (size == 0)
        return;
    const QString xml = QString::fromUtf8(bytes(data + 1, size - 1));
    // Only the lowest bit counts, so the characters '0' (0x30) and '1' (0x31) choose generic and
    // typed just as the bytes 0 and 1 do.
    const bool typed = data[0] & 1;
    HSharedPtr record = typed ? CHIntent::fromTypedXml(xml) : CHIntent::fromXml(xml);
    if (record) {
        record->toXml(true);
        record->toXml(false);
        record->toJson();
    }
}

void jsonEntry(const uint8_t *data, size_t size)
{
    // A null record means that the text was not accepted, which is a normal result; only a parsed
    // record is written out again.
    HSharedPtr record = CHIntent::fromJson(QString::fromUtf8(bytes(data, size)));
    if (record) {
        record->toJson();
        record->toXml(true);
    }
}

// Scans the same file twice, first component by component and then platform by platform with a
// second parser. The inner block destroys the first parser before the second one opens the file.
void xmlParseEntry(const uint8_t *data, size_t size)
{
    const QString path = writeInput("dependencies.xml", bytes(data, size));
    {
        CXmlParse parser(path);
        // Every call reads on or ends the scan; the guard only stops a fault.
        for (int guard = 0; parser.isParserValid() && !parser.isEndReached(); ++guard) {
            if (guard > 100000)
                abort();
            QString key;
            try {
                // The returned object is owned here and freed on each round. A thrown QString is
                // an accepted way for the scan to end, not a failure.
                std::unique_ptr<DependencyInfo> info(parser.nextComponent(key));
            } catch (const QString &) {
                break;
            }
        }
    }
    CXmlParse counter(path, true);
    for (int guard = 0; counter.isParserValid() && !counter.isPlatformEndReached(); ++guard) {
        if (guard > 100000)
            abort();
        // Declared outside the try block, because the list may already hold objects when the call
        // throws; both the catch path and the normal path free them.
        QString rom, product;
        QList<SOverrideProduct *> overrides;
        try {
            counter.readPlatformDependency(rom, product, overrides);
        } catch (const QString &) {
            qDeleteAll(overrides);
            break;
        }
        qDeleteAll(overrides);
    }
}

void capabilityEntry(const uint8_t *data, size_t size)
{
    const QByteArray text = bytes(data, size);
    for (const QByteArray &line : text.split('\n')) {
        // A new capability for each line, so nothing parsed from one line carries over to the
        // next.
        SCapability capability;
        parseCapabilityLine(line, QStringLiteral("x.src.rpm"), QStringLiteral("src.rpm"), capability);
    }
    // The same bytes, this time undivided, also go through the parser for DEB relation fields.
    parseDebRelationFields(text);
}

// First byte: the class; then "a\nb". compare(a, b) and compare(b, a) have
// opposite signs (0 and 0 for a match).
void versionEntry(const uint8_t *data, size_t size)
{
    static const char *const kClasses[] = {"CMajorMinorVersionID", "CDateVersionID", "CSCSIVersionID",
                                           "CLKVVersionID",        "CVEXAVersionID", "CFCHBAVersionID",
                                           "CRPMVersionID",        "CDEPOTVersionID"};
    if (size == 0)
        return;
    // The divisor has to match the number of classes in the table. A first byte of 10 gives 10 % 8
    // = 2, which is CSCSIVersionID.
    const QString className = QString::fromLatin1(kClasses[data[0] % 8]);
    const QString text = QString::fromUtf8(bytes(data + 1, size - 1));
    const int split = text.indexOf(QLatin1Char('\n'));
    // For "1.2\n1.3" the split is at 3, so first is "1.2" and second is "1.3". Without a newline
    // the whole text is first and second is empty, which tests a comparison with an empty version.
    const QString first = split < 0 ? text : text.left(split);
    const QString second = split < 0 ? QString() : text.mid(split + 1);
    std::unique_ptr<CVersionID> a(CVersionID::createVersionID(className, first));
    std::unique_ptr<CVersionID> b(CVersionID::createVersionID(className, second));
    // Each class in the table has to give an object for any text, however malformed; null counts
    // as a broken property.
    if (!a || !b)
        abort();
    for (bool withRevision : {false, true}) {
        if (sign(a->compare(b.get(), withRevision)) != -sign(b->compare(a.get(), withRevision)))
            abort();
    }
    // The results are not checked; these calls only have to return for any pair of versions.
    a->compareWithOperator(QStringLiteral("GTE"), b.get(), false);
    CVersionID::newest({a.get(), b.get()}, true);
}

// First byte: the record and root tags.
void recordReaderEntry(const uint8_t *data, size_t size)
{
    static const char *const kTags[][2] = {
        {"package", "metadata"}, {"product", "meta "}, {"component", "components"}};
    if (size == 0)
        return;
    const QString path = writeInput("records.xml", bytes(data + 1, size - 1));
    CXmlRecordReader reader(path);
    const auto &tags = kTags[data[0] % 3];
    // The tags are set before the first read, as they decide which elements the reader looks for.
    // A first byte of 4 gives 4 % 3 = 1, the "product" pair.
    reader.m_recordTag = QString::fromLatin1(tags[0]);
    reader.m_rootTag = QString::fromLatin1(tags[1]);
    for (int guard = 0; !reader.isAtEnd(); ++guard) {
        if (guard > 1000000)
            abort();
        const QString record = reader.readNextRecord();
        // An empty record does not end the loop; only isAtEnd() does, with the guard as the bound
        // on a reader that stops advancing.
        if (!record.isEmpty())
            reader.parseRecord(record);
    }
}

// First byte: 0 a keyed file, 1 a shell script.
void configFileEntry(const uint8_t *data, size_t size)
{
    if (size == 0)
        return;
    QString text = QString::fromUtf8(bytes(data + 1, size - 1));
    // The stream reads straight from text, which therefore has to outlive it and stay unchanged
    // meanwhile.
    QTextStream stream(&text, QIODevice::ReadOnly);
    CComponentConfigUtility utility;
    CComponentConfigUtility::KeyValuePairs pairs;
    if (data[0] & 1) {
        utility.readShellConfig(stream, pairs);
    } else {
        QStringList lines;
        // Pairs are taken from the lines only if readConfigLines reports success for the three
        // wanted keys.
        if (utility.readConfigLines(stream, lines, {QStringLiteral("a"), QStringLiteral("b"),
                                                    QStringLiteral("port")}))
            utility.getKeyValuePairs(lines, pairs);
    }
}

void runRecordEntry(const uint8_t *data, size_t size)
{
    static CRunRecord *writer = nullptr;
    // Counts inputs, not the lines within them. It restarts at 0 with the input that creates a
    // writer, so that writer serves 2001 inputs before the next one replaces it.
    static int lines = 0;
    // A fresh writer now and then keeps the record files small.
    if (!writer || ++lines > 2000) {
        // The old writer goes before its folder is removed, and the new one is created only
        // afterwards, so no writer is alive while its files are deleted. The folder is the root
        // prefix that initialize() sets.
        delete writer;
        QDir(s_dir->filePath(QStringLiteral("root"))).removeRecursively();
        writer = new CRunRecord(0);
        lines = 0;
    }
    const QByteArray text = bytes(data, size);
    for (const QByteArray &line : text.split('\n'))
        writer->logMessagetoFile(QString::fromUtf8(line));
}

// What the tar reader made of one stream.
struct STarRead {
    int outcome = 0;
    QString reason, name;
    qint64 size = 0;
    QByteArray written;
    bool operator!=(const STarRead &o) const
    {
        // Compares every field, so two reads that agree on the outcome but differ in reason or
        // content still count as different.
        return outcome != o.outcome || reason != o.reason || name != o.name || size != o.size
               || written != o.written;
    }
};

// The stream through the tar reader, in pieces whose sizes follow from
// `seed` (0: one piece), with the description or the firmware pattern.
STarRead readTar(const QByteArray &stream, quint32 seed, bool firmware)
{
    static const qint64 kLimit = 4096;
    const QString target = s_dir->filePath(QStringLiteral("tar-member.xml"));
    // Removes the member left by an earlier read, so that old content cannot pass for the result
    // of this one.
    QFile::remove(target);
    STarRead result;
    {
        // The inner block destroys the writer before the target is opened for reading below; its
        // results are copied out first.
        CTarMemberWriter writer(
            [firmware](const QString &base) {
                return CBaseLineObjectProcessor::isDebDescriptionName(base, firmware);
            },
            target, kLimit);
        const bool onePiece = seed == 0;
        bool wanted = true;
        for (int at = 0; at < stream.size() && wanted;) {
            // Steps a linear congruential generator, whose unsigned arithmetic wraps by
            // definition. Pieces are 1 to 1100 bytes, so each round advances and a piece may end
            // inside a 512-byte tar block or span several. A seed of 1 becomes 1103527590; shifted
            // right by 16 that is 16838, and 16838 % 1100 = 338 gives a piece of 339 bytes.
            seed = seed * 1103515245u + 12345u;
            const int piece = onePiece ? stream.size() : 1 + int((seed >> 16) % 1100);
            const int size = qMin(piece, stream.size() - at);
            wanted = writer.feed(stream.constData() + at, size);
            // Nothing more is wanted exactly when the outcome is known.
            if (wanted != (writer.outcome() == CTarMemberWriter::Reading))
                abort();
            at += size;
        }
        // Only a stream that ran out while the writer still wanted data needs finish() to settle
        // the outcome. An empty stream comes here directly, as the loop never runs.
        if (wanted)
            writer.finish();
        if (writer.outcome() == CTarMemberWriter::Reading)
            abort();
        result.outcome = writer.outcome();
        result.reason = writer.reason();
        result.name = writer.memberName();
        result.size = writer.memberSize();
    }
    if (result.outcome == CTarMemberWriter::Written) {
        QFile file(target);
        if (!file.open(QIODevice::ReadOnly))
            abort();
        result.written = file.readAll();
        // What is written is the member, whole, and within the limit.
        if (result.written.size() != result.size || result.size > kLimit || result.name.isEmpty())
            abort();
    }
    return result;
}

// The input is a tar stream. Read in one piece and in pieces of varying
// sizes, the reader comes to the same outcome, reason, member and content,
// for either pattern.
void tarEntry(const uint8_t *data, size_t size)
{
    const QByteArray stream = bytes(data, size);
    quint32 seed = 1;
    // The seed follows from the content alone, so a failing input is cut into the same pieces when
    // it is replayed. The cast to uchar gives the same value whether char is signed or not.
    for (char c : stream)
        seed = seed * 31u + uchar(c);
    for (bool firmware : {false, true}) {
        const STarRead whole = readTar(stream, 0, firmware);
        // Setting the lowest bit keeps the seed from being 0, which would select the single piece
        // and compare the stream with itself.
        if (readTar(stream, seed | 1u, firmware) != whole)
            abort();
    }
}

// The input is a DEB's control file. A refusal gives its reason; a file
// that is read prints each relation field on one line, in a form that reads
// back to the same line (dpkg-deb's form is its own fixed point).
void debControlEntry(const uint8_t *data, size_t size)
{
    CDebControlFile control;
    if (!control.read(bytes(data, size))) {
        if (control.refusal().isEmpty())
            abort();
        return;
    }
    // Walks the enumerators by number, so it relies on the relation fields lying without gaps
    // between Replaces and Enhances.
    for (int field = CDebControlFile::Replaces; field <= CDebControlFile::Enhances; ++field) {
        const auto relation = CDebControlFile::ERelation(field);
        const QByteArray value = control.printed({relation});
        if (!value.endsWith('\n') || value.count('\n') != 1)
            abort();
        // Unlike a single field, a list of two may print nothing at all; if it prints something,
        // the last line has to be complete.
        const QByteArray both = control.printed({relation, CDebControlFile::Depends});
        if (!both.isEmpty() && !both.endsWith('\n'))
            abort();
        // A bare newline stands for a field without a value, so there is nothing to read back.
        if (value == "\n")
            continue;
        // Builds the smallest control file around the value, whose own newline ends the last line.
        // The value "a, b\n" has to come back from it as exactly "a, b\n".
        CDebControlFile again;
        if (!again.read("Package: p\nVersion: 1\n" + CDebControlFile::fieldName(relation) + ": "
                        + value)
            || again.printed({relation}) != value)
            abort();
    }
}

// The null entry has to stay last, because loops over the table stop at the first null name.
const SEntry kEntries[] = {
    {"condition", conditionEntry},       {"xml", xmlEntry},
    {"json", jsonEntry},                 {"xmlparse", xmlParseEntry},
    {"capability", capabilityEntry},     {"versionid", versionEntry},
    {"recordreader", recordReaderEntry}, {"configfile", configFileEntry},
    {"runrecord", runRecordEntry},       {"tar", tarEntry},
    {"debcontrol", debControlEntry},
    {nullptr, nullptr},
};

} // namespace

// Each part is created only if it does not exist yet, so repeated calls keep the application
// object and the folder already in use.
void initialize()
{
    if (!QCoreApplication::instance()) {
        // Static, because QCoreApplication keeps references to argc and argv for as long as it
        // lives.
        static int argc = 1;
        static char name[] = "fwr_fuzz";
        static char *argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
    if (!s_dir) {
        s_dir = new QTemporaryDir();
        if (!s_dir->isValid())
            abort();
        std::atexit([] {
            delete s_dir;
            s_dir = nullptr;
        });
        // Keeps the run records inside the temporary folder. runRecordEntry clears this same
        // "root" folder, so the two names have to agree.
        const QString root = s_dir->filePath(QStringLiteral("root"));
        CRunRecord::setRootPrefix(root);
    }
}

// Looks the name up by exact, case-sensitive comparison. An unknown name aborts the process, so a
// caller never has to test the result.
EntryFunction entryFor(const char *name)
{
    for (const SEntry *entry = kEntries; entry->name; ++entry) {
        if (std::strcmp(entry->name, name) == 0)
            return entry->function;
    }
    abort();
}

// Hands out the table itself, which lives as long as the program; the caller must not free it.
const SEntry *entries()
{
    return kEntries;
}

} // namespace fwrfuzz
