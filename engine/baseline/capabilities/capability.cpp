/*
 * Turns text printed by package tools into SCapability records. parseCapabilityLine takes one
 * line, drops those that give no capability, lets CGlobal::getRequirementType pick out libraries
 * and files, and splits the rest at an operator. parseDebRelationFields first gathers field values
 * from the lines, then cuts them into single alternatives for parseDebAlternative. Both paths
 * build their package records through packageCapability.
 */
#include "engine/baseline/capabilities/capability.h"

#include <QRegularExpression>

#include "engine/global/global.h"

namespace {

struct SOperator
{
    const char *text;
    const char *compareType;
};

// Operators of a tool line, in the order they are looked for: the first one
// that occurs anywhere in the line splits it.
const SOperator kLineOperators[] = {
    {">=", "GTE"}, {"<=", "LTE"}, {">", "GT"}, {"<", "LT"}, {"=", "EQ"},
};

// Operators of a DEB relation, longest first; ">" and "<" are the old
// spellings of ">=" and "<=".
const SOperator kDebOperators[] = {
    {">=", "GTE"}, {"<=", "LTE"}, {">>", "GT"}, {"<<", "LT"},
    {"=", "EQ"},   {">", "GTE"},  {"<", "LTE"},
};

QString decodeLine(const QByteArray &line)
{
    const int nul = line.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? line : line.left(nul)).trimmed();
}

SCapability packageCapability(const QString &name, const QString &version,
                              const QString &compareType)
{
    SCapability capability;
    capability.name = name;
    capability.type = QStringLiteral("package");
    capability.version = version;
    capability.compareType = compareType;
    return capability;
}

// One alternative of a DEB relation: "name[:arch] [(op version)] [[archs]] [<profiles>]".
bool parseDebAlternative(QString entry, SCapability &capability)
{
    // The closing bracket is optional, so an unclosed restriction is dropped up to the end of the
    // entry.
    static const QRegularExpression restrictions(QStringLiteral("\\[[^\\]]*\\]?|<[^>]*>?"));
    const int open = entry.indexOf(QLatin1Char('('));
    QString constraint;
    if (open >= 0) {
        const int close = entry.indexOf(QLatin1Char(')'), open);
        constraint = (close < 0 ? entry.mid(open + 1) : entry.mid(open + 1, close - open - 1))
                         .trimmed();
        // The constraint has to leave the entry before the restrictions are removed: in "foo (<<
        // 2.0)" the pattern would take "<< 2.0)" for a build profile.
        entry = entry.left(open) + (close < 0 ? QString() : entry.mid(close + 1));
    }
    entry.remove(restrictions);
    const QString name = entry.simplified();
    if (name.isEmpty())
        return false;

    // Only the start of the constraint is tested, so the two-character operators must come first:
    // ">" tried on ">= 3.6" would leave the version "= 3.6". "python3:any (>= 3.6) [amd64]" gives
    // the name "python3:any", version "3.6" and GTE.
    for (const SOperator &op : kDebOperators) {
        const QLatin1String text(op.text);
        if (constraint.startsWith(text)) {
            const QString version = constraint.mid(text.size()).trimmed();
            capability = packageCapability(name, version.isEmpty() ? QStringLiteral("*") : version,
                                           QLatin1String(op.compareType));
            return true;
        }
    }
    // Reached without a constraint, and also when the constraint starts with no listed operator;
    // its text is then dropped.
    capability = packageCapability(name, QStringLiteral("*"), QStringLiteral("NA"));
    return true;
}

} // namespace

bool parseCapabilityLine(const QByteArray &line, const QString &sourceText,
                         const QString &sourceMarker, SCapability &capability)
{
    const QString text = decodeLine(line);
    // Both tests are case-sensitive, so "Kernel" passes here and can only be dropped by the next
    // check.
    if (text.isEmpty() || text.contains(QLatin1String("none")) ||
        text == QLatin1String("kernel"))
        return false;
    // An empty marker must be ruled out first: contains() is true for an empty string, so every
    // line naming a kernel would be dropped.
    if (!sourceMarker.isEmpty() && sourceText.contains(sourceMarker, Qt::CaseInsensitive) &&
        text.contains(QLatin1String("kernel"), Qt::CaseInsensitive))
        return false;

    SCapability result;
    QString kind;
    const int code = CGlobal::getRequirementType(text, kind);
    // Code 2 marks a library and 1 a file; any other code falls through to the package split. The
    // text written to kind is not used.
    if (code == 2 || code == 1) {
        result.name = text;
        result.type = code == 2 ? QStringLiteral("library") : QStringLiteral("file");
        result.version = QStringLiteral("*");
        result.compareType = QStringLiteral("NA");
        capability = result;
        return true;
    }

    // Table order decides, not position in the line. "foo >= 1.2" splits at index 4 into "foo" and
    // "1.2"; with ">" tried first the version would be "= 1.2".
    for (const SOperator &op : kLineOperators) {
        const QLatin1String opText(op.text);
        const int at = text.indexOf(opText);
        if (at < 0)
            continue;
        capability = packageCapability(text.left(at).trimmed(),
                                       text.mid(at + opText.size()).trimmed(),
                                       QLatin1String(op.compareType));
        return true;
    }
    capability = packageCapability(text, QStringLiteral("*"), QStringLiteral("NA"));
    return true;
}

QList<SCapability> parseDebRelationFields(const QByteArray &text)
{
    // "Depends: a, b" starts a field; a value line of a single field never
    // has a blank right after a colon ("foo:any" is a name).
    static const QRegularExpression fieldHeader(QStringLiteral("^[A-Za-z][A-Za-z0-9-]*:(\\s|$)"));

    QStringList values;
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromUtf8(raw);
        if (line.trimmed().isEmpty())
            continue;
        // Taken from the untrimmed line, so indented text that looks like a header still continues
        // the field before it. at(0) exists because blank lines were skipped.
        const bool continuation = line.at(0).isSpace();
        const QRegularExpressionMatch header = fieldHeader.match(line);
        // For "Depends: a, b" the header match covers 9 characters and leaves "a, b". Other lines
        // join the last value after a space, which keeps neighbouring words apart, or open the
        // first value if there is none.
        if (!continuation && header.hasMatch())
            values << line.mid(header.capturedLength());
        else if (values.isEmpty())
            values << line;
        else
            values.last() += QLatin1Char(' ') + line;
    }

    QList<SCapability> capabilities;
    for (const QString &value : values) {
        // "a | b, c" gives three capabilities in that order; that a and b were alternatives is not
        // recorded. Empty pieces, as after a trailing comma, are refused by parseDebAlternative.
        for (const QString &relation : value.split(QLatin1Char(','))) {
            for (const QString &alternative : relation.split(QLatin1Char('|'))) {
                SCapability capability;
                if (parseDebAlternative(alternative, capability))
                    capabilities << capability;
            }
        }
    }
    return capabilities;
}
