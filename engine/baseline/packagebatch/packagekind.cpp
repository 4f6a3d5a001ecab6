/*
 * Judges by its first bytes whether a file is the expected kind of package, words the refusal, and
 * turns numbered link names in tool output back into paths. A reason from the first check fits the
 * brackets of the refusal text; an empty one means there is nothing to refuse. The path
 * replacement works on bytes and shares no state with the other two.
 */
#include "engine/baseline/packagebatch/packagekind.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>

namespace packagekind {

QString mismatch(const QString &path, bool rpm)
{
    // Opened without waiting: a FIFO put in the package's place is no file
    // to read here, and the reading below never blocks on one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QString();
    struct stat st;
    QFile file;
    // The type is asked of the open descriptor, not of the path, so the file checked is the file
    // read even if the path is replaced in between.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QString();
    }
    const QByteArray head = file.read(8 + 16);
    if (head.isEmpty())
        return QStringLiteral("it is empty");
    if (rpm) {
        static const char lead[] = {'\xed', '\xab', '\xee', '\xdb'};
        return head.startsWith(QByteArray(lead, 4)) ? QString()
                                                    : QStringLiteral("it has no RPM lead");
    }
    if (!head.startsWith("!<arch>\n"))
        return QStringLiteral("it is no ar archive");
    // The first member's name, padded with blanks, "/" ending it in the GNU form.
    QByteArray name = head.mid(8, 16);
    // Blanks go first because the slash stands before them: "debian-binary/  " and "debian-binary
    // " both become "debian-binary".
    while (name.endsWith(' '))
        name.chop(1);
    if (name.endsWith('/'))
        name.chop(1);
    return name == "debian-binary" ? QString()
                                   : QStringLiteral("its first member is not debian-binary");
}

QString refusal(const QString &fileName, bool rpm, const QString &why)
{
    // One arg() call fills all places together; chained calls would also replace a "%2" that is
    // part of the file name.
    return QStringLiteral("Package %1 is not %2 package (%3)")
        .arg(fileName, rpm ? QStringLiteral("an RPM") : QStringLiteral("a DEB"), why);
}

QByteArray withPackagePaths(const QByteArray &text, const QByteArray &extension,
                            const std::function<QString(int)> &pathOf)
{
    static const QByteArray start("./p");
    QByteArray out;
    int done = 0;
    int at = text.indexOf(start);
    while (at >= 0) {
        int end = at + start.size();
        qint64 position = 0;
        // Stopping once the value passes the int maximum keeps the qint64 from overflowing on a
        // long run of digits.
        while (end < text.size() && text.at(end) >= '0' && text.at(end) <= '9'
               && position <= std::numeric_limits<int>::max()) {
            position = position * 10 + (text.at(end) - '0');
            ++end;
        }
        // The run's names are written without leading zeros.
        const int first = at + start.size();
        // "./p0" and "./p12" count as positions; "./p" without digits, "./p007" and numbers beyond
        // int do not.
        const bool digits = end > first && position <= std::numeric_limits<int>::max()
                            && (text.at(first) != '0' || end == first + 1);
        QString path;
        if (digits && text.mid(end, extension.size()) == extension)
            path = pathOf(int(position));
        if (path.isEmpty()) {
            at = text.indexOf(start, at + 1);
            continue;
        }
        end += extension.size();
        // In "see ./p3.rpm: bad" this copies "see ", then the path; done moves to 12, just behind
        // the extension, where copying and searching go on.
        out += text.mid(done, at - done);
        out += QFile::encodeName(path);
        done = end;
        at = text.indexOf(start, end);
    }
    if (done == 0)
        return text;
    out += text.mid(done);
    return out;
}

} // namespace packagekind
