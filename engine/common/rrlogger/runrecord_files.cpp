/*
 * Takes a finished record line, resolves its code through the message table and writes the outcome
 * to the raw record and to a text record per host. logMessagetoFile parses the line, lets
 * alignArguments fit the arguments to the markers and passes the filled text to
 * createRespectiveTextFile. The table must be filled beforehand, since a line with an unknown code
 * is reported and dropped. Text records are opened on first use and stay open in m_textFiles.
 * While m_rawFile is null, lines are ignored.
 */
#include "engine/common/rrlogger/runrecord.h"

#include "engine/global/global.h"
#include "engine/logger/logger.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>

// The raw record gets one machine-readable line per message:
//   <line timestamp>|<write timestamp>|<record type>|<origin>|<type>|<level>|<text>
// and the host text record of the message's origin one readable line.

namespace {

const int kMaxMarker = 99;
const QString kNone = QStringLiteral("<none>");

// "[Information]", "[Warning]    ", "[Error]      ": the bracketed word
// takes 13 characters.
QString typeColumn(int type)
{
    const QString word = QLatin1Char('[') + CRunRecord::messageTypeText(type) + QLatin1Char(']');
    // messageTypeText gives an empty word for an unknown type, so the column is then a bare "[]"
    // without padding.
    if (type < 0 || type > 2)
        return word;
    return word.leftJustified(13, QLatin1Char(' '));
}

} // namespace

QString CRunRecord::messageTypeText(int type)
{
    switch (type) {
    case 0:
        return QStringLiteral("Information");
    case 1:
        return QStringLiteral("Warning");
    case 2:
        return QStringLiteral("Error");
    default:
        return QString();
    }
}

QString CRunRecord::alignArguments(QString text, QStringList &fields) const
{
    // Counting starts at %1 and stops at the first gap, so a text with %1 and %3 has one marker by
    // this count.
    int markers = 0;
    while (markers < kMaxMarker && text.contains(QLatin1Char('%') + QString::number(markers + 1)))
        ++markers;

    // The first five fields are fixed: "log", code, record type, origin and timestamp. What
    // follows are the arguments.
    const int args = fields.size() - 5;
    if (args < markers) {
        // Marker by marker, so that "%1" never eats the start of "%10".
        static const QRegularExpression marker(QStringLiteral("%([0-9][0-9]?)"));
        QString marked;
        int done = 0;
        QRegularExpressionMatchIterator found = marker.globalMatch(text);
        while (found.hasNext()) {
            const QRegularExpressionMatch match = found.next();
            const int k = match.captured(1).toInt();
            // With two markers and one argument, %1 is left for fillMarkers and %2 becomes kNone.
            // A number above the marker count is ordinary text and stays.
            if (k <= args || k > markers)
                continue;
            marked += text.midRef(done, match.capturedStart() - done);
            marked += kNone;
            done = match.capturedEnd();
        }
        marked += text.midRef(done);
        text = marked;
    } else {
        // Surplus arguments are cut from the caller's own list, because fields is passed by
        // reference.
        while (fields.size() - 5 > markers)
            fields.removeLast();
    }
    return text;
}

void CRunRecord::logMessagetoFile(const QString &line)
{
    if (!m_rawFile)
        return;

    QString clean = line;
    clean.remove(QLatin1Char('\n'));
    // An empty argument list leaves a bare "|" at the end of the line, which SkipEmptyParts drops.
    // An empty argument is still a pair of quotes, so it keeps its place.
    QStringList fields = clean.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    if (fields.size() < 5) {
        FWR_LOG(CGlobal::g_gLogFilepath, 2, QStringLiteral("Log Message parse Error"));
        return;
    }

    bool numeric = false;
    int code = fields.at(1).toInt(&numeric);
    // An unreadable code falls back to 0, whose text is the first argument itself.
    if (!numeric)
        code = 0;
    const auto entry = m_messageTable.constFind(static_cast<MessageCode>(code));
    if (entry == m_messageTable.constEnd()) {
        FWR_LOG(CGlobal::g_gLogFilepath, 2,
                QStringLiteral("The Log Message code Enum %1 is not defined in the table. Msg %2")
                    .arg(QString::number(code), clean));
        return;
    }

    // Has to run before the loop below, since it may shorten fields.
    QString text = alignArguments(entry->text, fields);
    QStringList args;
    // This takes off the enclosing quotes. A quote within an argument arrives as its escape mark
    // and is put back in createRespectiveTextFile.
    for (int i = 5; i < fields.size(); ++i)
        args << QString(fields.at(i)).remove(QLatin1Char('\''));
    text = CGlobal::fillMarkers(text, args);

    // Taken once, so that the raw record and the text record show the same write time.
    const QString written = recordTimestamp();
    const QString rawLine = QStringList{fields.at(4), written, fields.at(2), fields.at(3),
                                        QString::number(entry->type), QString::number(entry->level), text}
                                .join(QLatin1Char('|'))
                            + QLatin1Char('\n');
    if (m_rawFile->write(rawLine.toLatin1()) == -1)
        FWR_LOG(CGlobal::g_gLogFilepath, 2,
                QStringLiteral("CRunRecord::logMessagetoFile message [%1] send failed").arg(rawLine));
    else
        m_rawFile->flush();

    createRespectiveTextFile(written, fields.at(3), text, entry->type, entry->level);
}

void CRunRecord::createRespectiveTextFile(const QString &writeTimestamp, const QString &origin,
                                          const QString &text, int type, int level)
{
    // The level filters the text records alone; the raw record already has the message by now.
    if (level > logLevel())
        return;

    QString source = origin;
    source.remove(QLatin1Char('\''));
    // The split is at the first colon, so the colons of an IPv6 address stay in the second part.
    const int colon = source.indexOf(QLatin1Char(':'));
    const QString prefix = colon < 0 ? source : source.left(colon);
    const QString rest = colon < 0 ? QString() : source.mid(colon + 1);

    QString host;
    QString label;
    if (prefix == QLatin1String("IP")) {
        host = rest;
    } else {
        // An origin that is not an address goes to the localhost record, and its name becomes the
        // label in braces.
        host = QStringLiteral("localhost");
        label = rest;
        label.replace(QLatin1String("<pipe>"), QLatin1String("|"));
        label.replace(QLatin1String("<br>"), QLatin1String(" "));
    }
    host.replace(QLatin1String("::"), QLatin1String("_"));
    host.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString key = QStringLiteral("RunRecord") + host;

    QFile *file = m_textFiles.value(key);
    if (!file) {
        const QDir dir = getLogDirectory();
        if (!dir.exists())
            return;
        // The file enters m_textFiles after a successful open, and createFinallog deletes it
        // later. A failed open stores nothing, so the next message for this host tries again.
        file = new QFile(dir.filePath(key));
        // A record left from an earlier run is written anew, not over in part.
        if (!file->open(QIODevice::ReadWrite | QIODevice::Truncate)) {
            delete file;
            return;
        }
        m_textFiles.insert(key, file);
    }

    // Cut by position from MMddyyyy-HHmmss: month at 0, day at 2, year at 4, the dash at 8, hour
    // at 9. A new format in recordTimestamp needs new positions here.
    const QDate date(writeTimestamp.mid(4, 4).toInt(), writeTimestamp.mid(0, 2).toInt(),
                     writeTimestamp.mid(2, 2).toInt());
    const QTime time(writeTimestamp.mid(9, 2).toInt(), writeTimestamp.mid(11, 2).toInt(),
                     writeTimestamp.mid(13, 2).toInt());
    const QLocale locale = QLocale::c();
    QString head = typeColumn(type) + QLatin1Char(' ') + locale.toString(date, QLocale::ShortFormat)
                   + QLatin1Char(' ') + locale.toString(time, QLocale::ShortFormat);
    if (label.isEmpty())
        head += QStringLiteral(" -- ");
    else
        head += QLatin1Char('{') + label + QStringLiteral("} -- ");

    QString body = text;
    body.remove(QLatin1Char('\n'));
    body.replace(QLatin1String("<q>"), QLatin1String("'"));
    body.replace(QLatin1String("<pipe>"), QLatin1String("|"));
    // Further lines are indented by the width of the head, so that they stand under the start of
    // the text.
    if (type >= 0 && type <= 2)
        body.replace(QLatin1String("<br>"), QStringLiteral("\r\n") + QString(head.size(), QLatin1Char(' ')));

    const QString textLine = head + body + QStringLiteral("\r\n");
    if (file->write(textLine.toLatin1()) == -1)
        FWR_LOG(CGlobal::g_gLogFilepath, 2,
                QStringLiteral("CRunRecord::createRespectiveTextFile message [%1] send failed").arg(textLine));
    else
        file->flush();
}
