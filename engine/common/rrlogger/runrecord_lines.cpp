/*
 * Turns each slot_log call for a message into one text line and sends it on its way. The
 * buildRecordLine overloads join the prefix and the escaped arguments, and forwardLogMessage then
 * writes the line to the process's own files, sends it down the channel or holds it back. Lines
 * are held in m_pendingLines until both the channel and the own address are known. setChannel and
 * setHostAddress may come in either order, as both try to send what is waiting.
 */
#include "engine/common/rrlogger/runrecord.h"

#include "engine/global/global.h"
#include "engine/logger/logger.h"

#include <QAbstractSocket>
#include <QFileDevice>
#include <QIODevice>
#include <QLocale>

// A record line: "log|<code>|<record type>|'<origin>'|<timestamp>" followed by
// the arguments, each between single quotes, and a line feed. The reading
// side splits at "|", so no argument may carry a bare "|" or line feed.

namespace {

// Marks an address that is not known yet; withOwnAddress looks for exactly this text.
const QString kNullAddress = QStringLiteral("0.0.0.0");

// Escapes an argument: ' -> <q>, line feed -> <br>, | -> <pipe>.
QString escapeArgument(QString text)
{
    // No mark contains a character that is itself escaped, so the order of the three steps does
    // not matter and nothing is escaped twice.
    text.replace(QLatin1Char('\''), QLatin1String("<q>"));
    text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    text.replace(QLatin1Char('|'), QLatin1String("<pipe>"));
    return text;
}

// A repository keeps its single quotes (the reader drops them), but a "|" or a
// line feed would split the line.
QString escapeRepository(QString repository)
{
    repository.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    repository.replace(QLatin1Char('|'), QLatin1String("<pipe>"));
    return repository;
}

QString addressText(const QHostAddress &host)
{
    return host.isNull() ? kNullAddress : host.toString();
}

QString linePrefix(int code, int recordType, const QString &origin)
{
    // All four texts go in through one arg() call, so a "%1" inside an origin is not taken for a
    // marker.
    return QStringLiteral("log|%1|%2|'%3'|%4")
        .arg(QString::number(code), QString::number(recordType), origin, CRunRecord::recordTimestamp());
}

QString withText(QString line, const QString &text)
{
    // An empty text adds no argument at all. If the message has a marker, the reading side then
    // shows kNone there.
    if (!text.isEmpty())
        line += QStringLiteral("|'") + escapeArgument(text) + QLatin1Char('\'');
    return line + QLatin1Char('\n');
}

QString withList(QString line, const QStringList &texts)
{
    QStringList quoted;
    quoted.reserve(texts.size());
    // Here an empty text still gets its pair of quotes, so the arguments after it keep their
    // numbers.
    for (const QString &text : texts)
        quoted << QLatin1Char('\'') + escapeArgument(text) + QLatin1Char('\'');
    return line + QLatin1Char('|') + quoted.join(QLatin1Char('|')) + QLatin1Char('\n');
}

// The line with its origin field put to the given address when the line was
// built while the own address was still null; any other line unchanged.
QString withOwnAddress(const QString &line, const QHostAddress &address)
{
    const QString nullOrigin = QStringLiteral("'IP:") + kNullAddress + QLatin1Char('\'');
    int start = 0;
    // Steps past three bars, after "log", the code and the record type, so that start stands on
    // the first character of the origin.
    for (int field = 0; field < 3; ++field) {
        start = line.indexOf(QLatin1Char('|'), start);
        if (start < 0)
            return line;
        ++start;
    }
    const int end = line.indexOf(QLatin1Char('|'), start);
    // The whole field is compared, quotes included, so a repository or another address is left
    // alone.
    if (end < 0 || line.midRef(start, end - start) != nullOrigin)
        return line;
    QString result = line;
    result.replace(start, end - start, QStringLiteral("'IP:") + address.toString() + QLatin1Char('\''));
    return result;
}

} // namespace

QString CRunRecord::recordTimestamp()
{
    // The result is 15 characters wide with a 24-hour clock; createRespectiveTextFile relies on
    // these positions.
    return QLocale::c().toString(currentDateTime(), QStringLiteral("MMddyyyy-HHmmss"));
}

QString CRunRecord::buildRecordLine(MessageCode code, const QHostAddress &host, const QString &text) const
{
    return withText(linePrefix(code, m_recordType, QStringLiteral("IP:") + addressText(host)), text);
}

QString CRunRecord::buildRecordLine(MessageCode code, const QHostAddress &host, const QStringList &texts) const
{
    return withList(linePrefix(code, m_recordType, QStringLiteral("IP:") + addressText(host)), texts);
}

QString CRunRecord::buildRecordLine(MessageCode code, const QString &repository, const QString &text) const
{
    return withText(linePrefix(code, m_recordType, QStringLiteral("RP:") + escapeRepository(repository)), text);
}

QString CRunRecord::buildRecordLine(MessageCode code, const QString &repository, const QStringList &texts) const
{
    return withList(linePrefix(code, m_recordType, QStringLiteral("RP:") + escapeRepository(repository)), texts);
}

// ---- slots ---------------------------------------------------------------------

void CRunRecord::slot_log(CRunRecord::MessageCode code)
{
    // The own address may still be null here. The line then carries kNullAddress until
    // sendPendingLines puts the real one in.
    forwardLogMessage(buildRecordLine(code, m_hostAddress, QString()));
}

void CRunRecord::slot_log(CRunRecord::MessageCode code, QString text)
{
    forwardLogMessage(buildRecordLine(code, m_hostAddress, text));
}

void CRunRecord::slot_log(CRunRecord::MessageCode code, QStringList texts)
{
    forwardLogMessage(buildRecordLine(code, m_hostAddress, texts));
}

void CRunRecord::slot_log(CRunRecord::MessageCode code, QHostAddress host)
{
    // A null host named by the caller drops the message. No later step could fill it in, as
    // withOwnAddress would put the own address there.
    if (!host.isNull())
        forwardLogMessage(buildRecordLine(code, host, QString()));
}

void CRunRecord::slot_log(CRunRecord::MessageCode code, QHostAddress host, QString text)
{
    if (!host.isNull())
        forwardLogMessage(buildRecordLine(code, host, text));
}

void CRunRecord::slot_log(CRunRecord::MessageCode code, QHostAddress host, QStringList texts)
{
    if (!host.isNull())
        forwardLogMessage(buildRecordLine(code, host, texts));
}

void CRunRecord::slot_log(CRunRecord::MessageCode code, QString repository, QString text)
{
    // Without a repository there is no origin to name, so the message is dropped.
    if (!repository.isEmpty())
        forwardLogMessage(buildRecordLine(code, repository, text));
}

void CRunRecord::slot_log(CRunRecord::MessageCode code, QString repository, QStringList texts)
{
    if (!repository.isEmpty())
        forwardLogMessage(buildRecordLine(code, repository, texts));
}

// ---- forwarding -------------------------------------------------------------------

void CRunRecord::forwardLogMessage(const QString &line)
{
    // Record type 0 writes the files itself and needs neither channel nor address.
    if (m_recordType == 0) {
        logMessagetoFile(line);
        return;
    }
    if (!m_channel || m_hostAddress.isNull()) {
        m_pendingLines << line;
        return;
    }
    // A line whose write fails is reported and not queued again.
    if (m_channel->write(line.toLatin1()) == -1) {
        FWR_LOG(CGlobal::g_gLogFilepath, 2,
                QStringLiteral("CRunRecord::forwardLogMessage message [%1] send failed").arg(line));
        return;
    }
    // QIODevice has no flush() of its own, hence the casts. Other kinds of device are written to
    // without one.
    if (auto *socket = qobject_cast<QAbstractSocket *>(m_channel))
        socket->flush();
    else if (auto *file = qobject_cast<QFileDevice *>(m_channel))
        file->flush();
}

void CRunRecord::sendPendingLines()
{
    if (!m_channel || m_hostAddress.isNull())
        return;
    // Each held-back line is sent once.
    const QStringList lines = m_pendingLines;
    // Emptied before the loop, so that a line held back again by forwardLogMessage would land in a
    // fresh list and not be lost.
    m_pendingLines.clear();
    for (const QString &line : lines)
        forwardLogMessage(withOwnAddress(line, m_hostAddress));
}

void CRunRecord::setChannel(QIODevice *channel)
{
    // If the address is still null, the lines go on waiting and setHostAddress sends them.
    m_channel = channel;
    sendPendingLines();
}

void CRunRecord::setHostAddress(const QHostAddress &address)
{
    // Set before sending, because withOwnAddress puts this value into the waiting lines.
    m_hostAddress = address;
    sendPendingLines();
}
