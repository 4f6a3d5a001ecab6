#include "support/tarread.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>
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
    const int step = piece > 0 ? piece : qMax(1, stream.size());
    bool wanted = true;
    for (int at = 0; at < stream.size() && wanted; at += step)
        wanted = writer.feed(stream.constData() + at, qMin(step, stream.size() - at));
    if (wanted)
        writer.finish();
    EXPECT_NE(writer.outcome(), CTarMemberWriter::Reading);
    TarRead r;
    r.outcome = writer.outcome();
    r.reason = writer.reason();
    r.name = writer.memberName();
    r.path = writer.memberPath();
    if (r.outcome == CTarMemberWriter::Written) {
        r.content = readFile(target);
        EXPECT_EQ(r.content.size(), writer.memberSize());
    }
    return r;
}

bool regularFileAt(const QByteArray &root, const QByteArray &path, QByteArray &content)
{
    QByteArray at = root;
    const QList<QByteArray> parts = path.split('/');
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
        if (isTarDescription(it.fileName()) && ::lstat(QFile::encodeName(path).constData(), &st) == 0
            && S_ISREG(st.st_mode))
            found << path.mid(root.size() + 1);
    }
    return found;
}

namespace {

// The 8-bit locales, the first two always built, the others where glibc's
// charmap is installed.
const char *const kEightBitLocales[] = {"en_US.ISO-8859-1", "ru_RU.KOI8-R", "vi_VN.VISCII",
                                        "vi_VN.TCVN5712-1"};
const int kRequiredEightBit = 2;

bool charmapInstalled(const QString &locale)
{
    const QString charset = locale.mid(locale.indexOf(QLatin1Char('.')) + 1);
    const QString maps = QStringLiteral("/usr/share/i18n/charmaps/");
    return QFile::exists(maps + charset + QStringLiteral(".gz")) || QFile::exists(maps + charset);
}

} // namespace

QStringList tarLocales()
{
    QStringList locales{QStringLiteral("C.UTF-8"), QStringLiteral("C")};
    for (int i = 0; i < int(sizeof kEightBitLocales / sizeof *kEightBitLocales); ++i) {
        const QString locale = QLatin1String(kEightBitLocales[i]);
        if (i < kRequiredEightBit || charmapInstalled(locale))
            locales << locale;
    }
    return locales;
}

QStringList tarLocalesLeftOut()
{
    QStringList left;
    for (const char *name : kEightBitLocales)
        if (!tarLocales().contains(QLatin1String(name)))
            left << QLatin1String(name);
    return left;
}

bool makeTarLocales(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    for (const QString &locale : tarLocales().mid(2)) {
        const int dot = locale.indexOf(QLatin1Char('.'));
        const ProcessResult made = runProcess(
            QStringLiteral("localedef"), {QStringLiteral("-i"), locale.left(dot), QStringLiteral("-f"),
                                          locale.mid(dot + 1), folder + QLatin1Char('/') + locale});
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
    return state.invalidChars == 0 && state.remainingChars == 0;
}

} // namespace

QByteArray convertedForLocale(const QByteArray &path, const QString &locale)
{
    const int dot = locale.indexOf(QLatin1Char('.'));
    if (dot < 0 || locale.endsWith(QLatin1String(".UTF-8")) || !isUtf8Text(path))
        return path;
    // As tar converts: with iconv, and only where every character has a
    // form there (iconv counts none converted otherwise).
    const QByteArray charset = locale.mid(dot + 1).toLatin1();
    const iconv_t cd = iconv_open(charset.constData(), "UTF-8");
    if (cd == iconv_t(-1)) {
        ADD_FAILURE() << "iconv cannot convert to " << charset.constData();
        return path;
    }
    // With its NUL, as tar converts a C string: TCVN5712-1 holds a last
    // letter back until it knows that no combining mark follows.
    QByteArray in = path + '\0';
    QByteArray out(path.size() * 4 + 16, '\0');
    char *inPtr = in.data(), *outPtr = out.data();
    size_t inLeft = size_t(in.size()), outLeft = size_t(out.size());
    const size_t changed = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (changed != 0 || inLeft != 0)
        return path;
    out.truncate(int(outPtr - out.data()) - 1);
    return out;
}

testing::AssertionResult agreesWithTar(const TarRead &r, const QString &root,
                                       const QString &locale)
{
    switch (r.outcome) {
    case CTarMemberWriter::Refused:
    case CTarMemberWriter::TooLarge:
        return testing::AssertionSuccess();
    case CTarMemberWriter::Written: {
        const QByteArray base = QFile::encodeName(root);
        QByteArray left;
        if ((regularFileAt(base, r.path, left) && left == r.content)
            || (regularFileAt(base, convertedForLocale(r.path, locale), left) && left == r.content))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "in " << locale.toStdString() << " tar leaves no regular file of the content "
               << "stored at " << r.path.toStdString();
    }
    case CTarMemberWriter::NotFound: {
        const QStringList left = descriptionsLeft(root);
        if (left.isEmpty())
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "in " << locale.toStdString()
                                           << " tar leaves a description: "
                                           << left.join(QLatin1Char(' ')).toStdString();
    }
    default:
        return testing::AssertionFailure() << "outcome " << int(r.outcome) << ": "
                                           << r.reason.toStdString();
    }
}

} // namespace fwrtest
