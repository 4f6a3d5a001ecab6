/*
 * Builds the argument lists for queries about one package, runs them through the rpm or deb
 * runner, and turns the header output into a record. The header query depends on the tag list, so
 * queryTags or setTagList has to fill that first; the other queries need only a package name. The
 * format builder and the line parser share one tag table and the "TAG:value" line form, so a
 * change to one must be matched in the other. The version comparison at the end stands on its own.
 */
#include "engine/baseline/rpmScanner/packagescanner.h"

#include "engine/baseline/debTool/debtool.h"
#include "engine/baseline/rpmTool/rpmtool.h"
#include "engine/global/global.h"

namespace {

// Header tags in the order of the query format and of the line matching.
const char *const kHeaderTags[] = {"FILENAMES", "VENDOR",    "OS",   "ARCH",    "LICENSE",
                                   "SUMMARY",   "SOURCERPM", "NAME", "SIZE",    "BUILDTIME",
                                   "RELEASE",   "VERSION",   "DESCRIPTION"};

// Gives the field that takes a tag's value unchanged. FILENAMES, SIZE and DESCRIPTION have none
// here and give nullptr, so the parser must handle them before it dereferences the result; a new
// plain tag in the table needs a case here too.
QString *memberOf(SRpmPackageInfo &info, const QString &tag)
{
    if (tag == QLatin1String("VENDOR"))
        return &info.vendor;
    if (tag == QLatin1String("OS"))
        return &info.os;
    if (tag == QLatin1String("ARCH"))
        return &info.arch;
    if (tag == QLatin1String("LICENSE"))
        return &info.license;
    if (tag == QLatin1String("SUMMARY"))
        return &info.summary;
    if (tag == QLatin1String("SOURCERPM"))
        return &info.sourceRpm;
    if (tag == QLatin1String("NAME"))
        return &info.name;
    if (tag == QLatin1String("BUILDTIME"))
        return &info.buildTime;
    if (tag == QLatin1String("RELEASE"))
        return &info.release;
    if (tag == QLatin1String("VERSION"))
        return &info.version;
    return nullptr;
}

} // namespace

CPackageScanner::CPackageScanner(eTool tool, bool isPackageFile, const QString &package)
    : tool(tool), isPackageFile(isPackageFile), package(package)
{
}

void CPackageScanner::setTagList(const QStringList &tags)
{
    if (!tags.isEmpty())
        tagList = tags;
}

// The options come first and the subject last, since nothing after "--" is read as an option.
// Errors of the runner pass through as RException.
QStringList CPackageScanner::run(const QStringList &options) const
{
    QStringList arguments = options;
    QString input;
    if (isPackageFile) {
        arguments << QStringLiteral("-");
        input = package;
    } else {
        arguments << QStringLiteral("--") << package;
    }
    // A runner per query, with the tool path as it is now.
    if (tool == eDebTool) {
        CDebTool runner(CGlobal::g_debpath);
        return runner.runCommand(arguments, input);
    }
    CRpmTool runner(CGlobal::g_rpmpath);
    return runner.runCommand(arguments, input);
}

QStringList CPackageScanner::queryTags(const QString &newPackage)
{
    // Cleared before the query, so that a run that throws leaves no tags of the previous package
    // behind. Whether the subject is a file or an installed package stays as constructed.
    tagList.clear();
    package = newPackage;
    if (package.isEmpty())
        return QStringList();
    tagList = run({QStringLiteral("--querytags")});
    return tagList;
}

QStringList CPackageScanner::getScripts()
{
    if (package.isEmpty())
        return QStringList();
    return run({isPackageFile ? QStringLiteral("-qp") : QStringLiteral("-q"),
                QStringLiteral("--scripts"), QStringLiteral("--nosignature")});
}

QStringList CPackageScanner::getRequires()
{
    if (package.isEmpty())
        return QStringList();
    return run({isPackageFile ? QStringLiteral("-qpR") : QStringLiteral("-qR")});
}

QStringList CPackageScanner::getFileList()
{
    if (package.isEmpty())
        return QStringList();
    return run({isPackageFile ? QStringLiteral("-qpl") : QStringLiteral("-ql")});
}

QString CPackageScanner::getChangeLog()
{
    if (package.isEmpty())
        return QString();
    try {
        // The runner drops empty lines, so this is the first line with text; value(0) gives an
        // empty string when there is none.
        return run({isPackageFile ? QStringLiteral("-qp") : QStringLiteral("-q"),
                    QStringLiteral("--changelog")})
            .value(0);
    } catch (const RException &) {
        return QString();
    }
}

QString CPackageScanner::headerQueryFormat(const QStringList &tags)
{
    // The table, not the caller's list, sets the order, and unknown tags drop out. For
    // {"buildtime", "name"} the result is "NAME:%{NAME}\nBUILDTIME:%{BUILDTIME:date}\n", where
    // each \n is still a backslash and an n for the tool to interpret.
    QString format;
    for (const char *tag : kHeaderTags) {
        const QString name = QLatin1String(tag);
        if (!tags.contains(name, Qt::CaseInsensitive))
            continue;
        // Every file name on a line of its own (a plain %{FILENAMES} would
        // give the first one only).
        if (name == QLatin1String("FILENAMES")) {
            format += QStringLiteral("[FILENAMES:%{FILENAMES}\\n]");
            continue;
        }
        format += name + QStringLiteral(":%{") + name;
        if (name == QLatin1String("BUILDTIME"))
            format += QStringLiteral(":date");
        format += QStringLiteral("}\\n");
    }
    return format;
}

SRpmPackageInfo CPackageScanner::getPackageInfo()
{
    if (package.isEmpty() || tagList.isEmpty())
        return SRpmPackageInfo();
    const QString format = headerQueryFormat(tagList);
    // Tags may be set yet none of them be in the table; there is then nothing to ask the tool for.
    if (format.isEmpty())
        return SRpmPackageInfo();
    try {
        return parsePackageInfo(run({isPackageFile ? QStringLiteral("-qp") : QStringLiteral("-q"),
                                     QStringLiteral("--qf"), format}));
    } catch (const RException &) {
        return SRpmPackageInfo();
    }
}

SRpmPackageInfo CPackageScanner::parsePackageInfo(const QStringList &lines)
{
    SRpmPackageInfo info;
    // DESCRIPTION is last in the query format, so lines without a tag after it are taken as more
    // of its text.
    bool inDescription = false;
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        QString tag;
        for (const char *candidate : kHeaderTags) {
            if (line.startsWith(QLatin1String(candidate) + QLatin1Char(':'))) {
                tag = QLatin1String(candidate);
                break;
            }
        }
        if (tag.isEmpty()) {
            // Line breaks in the description become single blanks. Before the description, a line
            // without a known tag is dropped.
            if (inDescription)
                info.description += QLatin1Char(' ') + line;
            continue;
        }
        const QString start = tag + QLatin1Char(':');
        const QString value = line.mid(line.lastIndexOf(start) + start.size());
        if (tag == QLatin1String("FILENAMES")) {
            info.files.append(value);
        } else if (tag == QLatin1String("SIZE")) {
            if (!value.isEmpty())
                info.size = value + QStringLiteral(" bytes");
        } else if (tag == QLatin1String("DESCRIPTION")) {
            info.description = value;
            inDescription = true;
        } else {
            *memberOf(info, tag) = value;
        }
    }
    // The release is left out: foo, 1.2 and x86_64 give "foo-1.2-x86_64". If one of the three is
    // missing, the full name stays empty.
    if (!info.name.isEmpty() && !info.version.isEmpty() && !info.arch.isEmpty())
        info.fullName = info.name + QLatin1Char('-') + info.version + QLatin1Char('-') + info.arch;
    return info;
}

int compareVersionStrings(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return 0;
    const QByteArray left = a.toLatin1();
    const QByteArray right = b.toLatin1();
    if (left == right)
        return 0;

    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const char *one = left.constData();
    const char *two = right.constData();
    const char *oneEnd = one + left.size();
    const char *twoEnd = two + right.size();

    // Each round skips separators, cuts one segment from both texts and returns at the first
    // difference. "1.10" against "1.9" finds 1 equal to 1, then 10 above 9, and gives 1.
    while (one < oneEnd && two < twoEnd) {
        while (one < oneEnd && !isDigit(*one) && !isLetter(*one))
            ++one;
        while (two < twoEnd && !isDigit(*two) && !isLetter(*two))
            ++two;
        // The kind of segment follows the first text alone.
        const bool numeric = one < oneEnd && isDigit(*one);
        auto segmentEnd = [&](const char *p, const char *end) {
            while (p < end && (numeric ? isDigit(*p) : isLetter(*p)))
                ++p;
            return p;
        };
        const char *oneSegEnd = segmentEnd(one, oneEnd);
        const char *twoSegEnd = segmentEnd(two, twoEnd);
        if (oneSegEnd == one || twoSegEnd == two)
            return -1;

        const QByteArray segOne(one, int(oneSegEnd - one));
        const QByteArray segTwo(two, int(twoSegEnd - two));
        int order = 0;
        if (numeric) {
            auto stripZeros = [](const QByteArray &s) {
                int i = 0;
                while (i < s.size() && s.at(i) == '0')
                    ++i;
                return s.mid(i);
            };
            const QByteArray n1 = stripZeros(segOne);
            const QByteArray n2 = stripZeros(segTwo);
            // With leading zeros gone, the longer run of digits is the larger number, and equal
            // lengths compare correctly byte by byte. No conversion to an integer takes place, so
            // long runs such as date stamps cannot overflow. "01" and "1" come out equal.
            if (n1.size() != n2.size())
                order = n1.size() > n2.size() ? 1 : -1;
            else
                order = qstrcmp(n1, n2);
        } else {
            order = qstrcmp(segOne, segTwo);
        }
        // qstrcmp promises only a sign, so the result is brought to -1 or 1.
        if (order != 0)
            return order < 0 ? -1 : 1;
        one = oneSegEnd;
        two = twoSegEnd;
    }
    // All compared segments were equal, so the text with something left is the higher one: "1.0"
    // against "1" gives 1.
    if (one >= oneEnd && two >= twoEnd)
        return 0;
    return one >= oneEnd ? -1 : 1;
}
