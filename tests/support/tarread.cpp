/*
 * Compares what the member writer makes of a tar stream with what the tar program leaves on disk.
 * A stream is read in this process or, for a chosen locale, by a helper program; tar unpacks the
 * same archive under that locale, and agreesWithTar() checks the result against the unpacked tree.
 * The locales must be built with makeTarLocales() first, and their folder is passed on as LOCPATH.
 * Paths are handled as bytes where they may not be valid UTF-8.
 */
#include "support/tarread.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QMap>
#include <QTextCodec>

#include <iconv.h>
#include <iostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/baseline/baselineobjectprocessor/baselineobjectprocessor.h"
#include "support/testutil.h"

namespace fwrtest {

std::ostream &operator<<(std::ostream &out, const TarRead &r)
{
    return out << "outcome " << int(r.outcome) << " [" << r.reason.toStdString() << "] "
               << r.name.toStdString() << " " << r.content.left(60).toStdString();
}

bool isTarDescription(const QString &base)
{
    return CBaseLineObjectProcessor::isDebDescriptionName(base, false);
}

TarRead readTar(const QByteArray &stream, const QString &target, int piece, qint64 limit)
{
    CTarMemberWriter writer(isTarDescription, target, limit);
    // A positive piece cuts the stream at places unrelated to its blocks, to exercise the writer's
    // buffering: 1300 bytes in pieces of 500 arrive as 500, 500 and 300. Zero or less feeds
    // everything at once.
    const int step = piece > 0 ? piece : qMax(1, stream.size());
    bool wanted = true;
    for (int at = 0; at < stream.size() && wanted; at += step)
        wanted = writer.feed(stream.constData() + at, qMin(step, stream.size() - at));
    // When feed() has returned false the writer wants no more, so the end of the stream is
    // announced only if it was still reading.
    if (wanted)
        writer.finish();
    EXPECT_NE(writer.outcome(), CTarMemberWriter::Reading);
    TarRead r;
    r.outcome = writer.outcome();
    r.reason = writer.reason();
    r.name = writer.memberName();
    r.path = writer.memberPath();
    // The target is read back only for a written member; otherwise content and digest are left
    // unset.
    if (r.outcome == CTarMemberWriter::Written) {
        r.content = readFile(target);
        r.digest = QCryptographicHash::hash(r.content, QCryptographicHash::Sha256).toHex();
        EXPECT_EQ(r.content.size(), writer.memberSize());
    }
    return r;
}

QList<TarRead> readTarsIn(const QStringList &archives, const QString &locale,
                          const QString &locPath)
{
    // The locale is set through the environment of a separate process, so this program's own
    // locale stays as it is.
    const ProcessResult run = runProcess(QStringLiteral(FWR_TAR_READ_PATH), archives,
                                         {QStringLiteral("LC_ALL=") + locale,
                                          QStringLiteral("LOCPATH=") + locPath});
    // The output ends with a newline, so split() yields one empty piece too many; mid() drops it.
    const QList<QByteArray> lines = run.out.split('\n').mid(0, archives.size());
    // Results are matched to archives by position, so a missing or extra line makes the whole run
    // unusable.
    if (run.exitCode != 0 || run.out.count('\n') != archives.size()) {
        ADD_FAILURE() << "tar_read in " << locale.toStdString() << ": " << run.err.toStdString();
        return {};
    }
    const QMap<QByteArray, CTarMemberWriter::EOutcome> outcomes = {
        {"written", CTarMemberWriter::Written},     {"toolarge", CTarMemberWriter::TooLarge},
        {"notfound", CTarMemberWriter::NotFound},   {"refused", CTarMemberWriter::Refused},
        {"writefailed", CTarMemberWriter::WriteFailed}};
    QList<TarRead> reads;
    for (const QByteArray &line : lines) {
        // <archive> TAB <outcome> TAB <path in hex> TAB <SHA-256> TAB <reason>
        const QList<QByteArray> fields = line.split('\t');
        EXPECT_EQ(fields.size(), 5) << line.toStdString();
        TarRead r;
        // A malformed line still adds an entry, which keeps later results beside their archives.
        if (fields.size() == 5) {
            // An unknown word maps to Reading, which agreesWithTar() reports as a failure.
            r.outcome = outcomes.value(fields.at(1), CTarMemberWriter::Reading);
            r.path = fields.at(2) == "-" ? QByteArray() : QByteArray::fromHex(fields.at(2));
            r.digest = fields.at(3) == "-" ? QByteArray() : fields.at(3);
            r.reason = fields.at(4) == "-" ? QString() : QString::fromUtf8(fields.at(4));
        }
        reads << r;
    }
    return reads;
}

bool regularFileAt(const QByteArray &root, const QByteArray &path, QByteArray &content)
{
    QByteArray at = root;
    const QList<QByteArray> parts = path.split('/');
    // Each step is checked with lstat, so a link on the way is not followed. For "a/b", "a" must
    // be a real folder and "b" a regular file; a link in either place gives false.
    for (int i = 0; i < parts.size(); ++i) {
        at += '/' + parts.at(i);
        struct stat st;
        if (::lstat(at.constData(), &st) != 0)
            return false;
        if (i + 1 < parts.size() ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
            return false;
    }
    // By its bytes: a name that is no UTF-8 has no QString of its own.
    const int fd = ::open(at.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    content.clear();
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, int(n));
    ::close(fd);
    // Zero is the end of the file. A read error leaves -1 and gives false, though content may then
    // hold the first part.
    return n == 0;
}

QStringList descriptionsLeft(const QString &root)
{
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden
                              | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st;
        // The iterator also lists links and folders; lstat narrows them to regular files, so a
        // link with a description's name does not count.
        if (isTarDescription(it.fileName()) && ::lstat(QFile::encodeName(path).constData(), &st) == 0
            && S_ISREG(st.st_mode))
            found << path.mid(root.size() + 1);
    }
    return found;
}

namespace {

// The locales of a character set and their charmaps, the first two always
// built, the others where glibc's charmap is installed.
const struct
{
    const char *locale, *charset;
} kCharsetLocales[] = {{"en_US.ISO-8859-1", "ISO-8859-1"}, {"ru_RU.KOI8-R", "KOI8-R"},
                       {"vi_VN.VISCII", "VISCII"},         {"vi_VN.TCVN5712-1", "TCVN5712-1"},
                       {"ja_JP.SJIS", "SHIFT_JIS"},        {"ko_KR.JOHAB", "JOHAB"}};
// These are listed without looking for their charmaps, so a missing one makes localedef fail the
// test instead of being skipped.
const int kRequiredCharsetLocales = 2;

QString charsetOf(const QString &locale)
{
    // Some locale names spell the set differently from its charmap, as SJIS for SHIFT_JIS. A
    // locale outside the table gives what follows its dot, or its whole name when it has none.
    for (const auto &known : kCharsetLocales)
        if (locale == QLatin1String(known.locale))
            return QLatin1String(known.charset);
    return locale.mid(locale.indexOf(QLatin1Char('.')) + 1);
}

bool charmapInstalled(const QString &locale)
{
    const QString charset = charsetOf(locale);
    const QString maps = QStringLiteral("/usr/share/i18n/charmaps/");
    return QFile::exists(maps + charset + QStringLiteral(".gz")) || QFile::exists(maps + charset);
}

} // namespace

QStringList tarLocales()
{
    // These two must stay first: makeTarLocales() passes over them by position and builds the
    // rest.
    QStringList locales{QStringLiteral("C.UTF-8"), QStringLiteral("C")};
    for (int i = 0; i < int(sizeof kCharsetLocales / sizeof *kCharsetLocales); ++i) {
        const QString locale = QLatin1String(kCharsetLocales[i].locale);
        if (i < kRequiredCharsetLocales || charmapInstalled(locale))
            locales << locale;
    }
    return locales;
}

QStringList tarLocalesLeftOut()
{
    QStringList left;
    for (const auto &known : kCharsetLocales)
        if (!tarLocales().contains(QLatin1String(known.locale)))
            left << QLatin1String(known.locale);
    return left;
}

bool makeTarLocales(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    for (const QString &locale : tarLocales().mid(2)) {
        // "en_US.ISO-8859-1" splits into the source "en_US" and its charmap; the result is stored
        // under the full name, where LOCPATH finds it.
        const int dot = locale.indexOf(QLatin1Char('.'));
        // SHIFT_JIS and JOHAB put other characters on bytes of ASCII, which
        // localedef warns of.
        const ProcessResult made = runProcess(
            QStringLiteral("localedef"),
            {QStringLiteral("--no-warnings=ascii"), QStringLiteral("-i"), locale.left(dot),
             QStringLiteral("-f"), charsetOf(locale), folder + QLatin1Char('/') + locale});
        if (made.exitCode != 0) {
            ADD_FAILURE() << "localedef " << locale.toStdString() << ": " << made.err.toStdString();
            return false;
        }
    }
    for (const QString &locale : tarLocalesLeftOut())
        std::cout << "[  SKIPPED ] tar in " << locale.toStdString()
                  << ": its charmap is not installed in /usr/share/i18n/charmaps" << std::endl;
    return true;
}

ProcessResult tarFromPipe(const QString &archive, const QString &root, const QString &locale,
                          const QString &locPath)
{
    // Through a pipe tar cannot seek in the archive. The second "sh" fills $0, so archive and root
    // become $1 and $2 and need no quoting of their own. The empty TAR_OPTIONS keeps options of
    // the caller's environment out, and the exit status is that of tar, the last command of the
    // pipe.
    return runProcess(QStringLiteral("sh"),
                      {QStringLiteral("-c"),
                       QStringLiteral("cat -- \"$1\" | tar -x -p --no-same-owner -f - "
                                      "--warning=no-timestamp -C \"$2\""),
                       QStringLiteral("sh"), archive, root},
                      {QStringLiteral("LC_ALL=") + locale, QStringLiteral("LOCPATH=") + locPath,
                       QStringLiteral("TAR_OPTIONS=")});
}

namespace {

bool isUtf8Text(const QByteArray &text)
{
    QTextCodec::ConverterState state;
    QTextCodec::codecForName("UTF-8")->toUnicode(text.constData(), text.size(), &state);
    // Both counts are needed: a sequence cut off at the end, such as a lone 0xC3, is not invalid
    // but remaining.
    return state.invalidChars == 0 && state.remainingChars == 0;
}

} // namespace

QByteArray convertedForLocale(const QByteArray &path, const QString &locale)
{
    const int dot = locale.indexOf(QLatin1Char('.'));
    // Without a dot, as in "C", no character set is named; such paths, those for UTF-8 locales and
    // those that are no UTF-8 text keep their bytes.
    if (dot < 0 || locale.endsWith(QLatin1String(".UTF-8")) || !isUtf8Text(path))
        return path;
    // As tar converts: with iconv, and only where every character has a
    // form there (iconv counts none converted otherwise).
    const QByteArray charset = charsetOf(locale).toLatin1();
    const iconv_t cd = iconv_open(charset.constData(), "UTF-8");
    if (cd == iconv_t(-1)) {
        ADD_FAILURE() << "iconv cannot convert to " << charset.constData();
        return path;
    }
    // With its NUL, as tar converts a C string: TCVN5712-1 holds a last
    // letter back until it knows that no combining mark follows.
    QByteArray in = path + '\0';
    // Four bytes for each input byte and some to spare, so the output is not expected to run out
    // of room.
    QByteArray out(path.size() * 4 + 16, '\0');
    char *inPtr = in.data(), *outPtr = out.data();
    size_t inLeft = size_t(in.size()), outLeft = size_t(out.size());
    const size_t changed = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // iconv returns the number of characters it could only approximate, or -1 on an error. Either
    // is nonzero here, and the path then stays unconverted.
    if (changed != 0 || inLeft != 0)
        return path;
    // The converted NUL was written too; taking one off removes it from the name.
    out.truncate(int(outPtr - out.data()) - 1);
    return out;
}

testing::AssertionResult agreesWithTar(const TarRead &r, const QString &root,
                                       const QString &locale)
{
    switch (r.outcome) {
    // These outcomes make no claim about the unpacked tree, so whatever tar left agrees with them.
    case CTarMemberWriter::Refused:
    case CTarMemberWriter::TooLarge:
        return testing::AssertionSuccess();
    case CTarMemberWriter::Written: {
        const QByteArray base = QFile::encodeName(root);
        QByteArray left;
        const auto same = [&r](const QByteArray &content) {
            return QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex() == r.digest;
        };
        // Tar may have kept the member's bytes or converted them, so both spellings are tried. The
        // digest is compared, not the content, because readTarsIn() fills in no content.
        if ((regularFileAt(base, r.path, left) && same(left))
            || (regularFileAt(base, convertedForLocale(r.path, locale), left) && same(left)))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "in " << locale.toStdString() << " tar leaves no regular file of the content "
               << "stored at " << r.path.toStdString();
    }
    case CTarMemberWriter::NotFound: {
        // Finding nothing is right only if no description lies anywhere under the root, whatever
        // its folder.
        const QStringList left = descriptionsLeft(root);
        if (left.isEmpty())
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "in " << locale.toStdString()
                                           << " tar leaves a description: "
                                           << left.join(QLatin1Char(' ')).toStdString();
    }
    // Reading and WriteFailed end here: neither is a result that could be compared with tar.
    default:
        return testing::AssertionFailure() << "outcome " << int(r.outcome) << ": "
                                           << r.reason.toStdString();
    }
}

} // namespace fwrtest
