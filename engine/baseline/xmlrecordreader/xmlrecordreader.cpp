#include "engine/baseline/xmlrecordreader/xmlrecordreader.h"

#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

#include <string_view>

#include "engine/global/global.h"
#include "engine/logger/logger.h"

namespace {

// Bytes asked of the file per read while a line is gathered.
constexpr int kChunkSize = 16 * 1024;

// Position of text in line at or after from, or -1. (The library's search
// looks for the first character with memchr, several times faster here than
// QByteArray::indexOf, which matters on files of millions of lines.)
int find(const QByteArray &line, const QByteArray &text, int from = 0)
{
    const std::string_view haystack(line.constData(), size_t(line.size()));
    const size_t at = haystack.find(std::string_view(text.constData(), size_t(text.size())),
                                    size_t(from));
    return at == std::string_view::npos ? -1 : int(at);
}

bool contains(const QByteArray &line, const QByteArray &text)
{
    return find(line, text) >= 0;
}

} // namespace

CXmlRecordReader::CXmlRecordReader(const QString &filePath)
    : m_logFile(CGlobal::g_gLogFilepath), m_filePath(filePath), mp_file(new QFile(filePath))
{
    // Regular files only: opening a FIFO would wait for a writer.
    const QFileInfo info(filePath);
    m_opened = info.isFile() && mp_file->open(QIODevice::ReadOnly);
    if (!m_opened) {
        m_atEnd = true;
        m_closed = true;
        return;
    }
    // Keeps the buffer's capacity across lines (see readLine).
    m_line.reserve(kChunkSize);
    // A byte-order mark is no text of the first line (a root start line
    // kept with it would not parse).
    if (mp_file->peek(3) == QByteArray("\xEF\xBB\xBF", 3))
        mp_file->read(3);
}

CXmlRecordReader::~CXmlRecordReader()
{
    if (mp_file) {
        mp_file->close();
        delete mp_file;
        mp_file = nullptr;
    }
}

QString CXmlRecordReader::readNextRecord()
{
    if (!m_opened || m_atEnd || m_closed)
        return QString();
    if (m_recordTag.isEmpty()) {
        // Nothing could ever match; refuse rather than hand out empty texts
        // to a loop that waits for the end of the file.
        logError(QStringLiteral("No record tag is set for the xml [%1]; it is not read")
                     .arg(m_filePath));
        stop();
        return QString();
    }

    const QByteArray tag = m_recordTag.toUtf8();
    const QByteArray recordStart = "<" + tag;
    const QByteArray recordEnd = "</" + tag + ">";
    // Without a root tag there are no root lines ("<" alone would take
    // every element line for one).
    const bool hasRoot = !m_rootTag.isEmpty();
    const QByteArray root = m_rootTag.toUtf8();
    const QByteArray rootStart = "<" + root;
    const QByteArray rootEnd = "</" + root + ">";
    const qint64 limit = CHIntent::xmlInputLimit();

    QByteArray result;
    bool inRecord = false;
    bool wrapped = false;
    auto finished = [&]() {
        if (wrapped)
            result.append(rootEnd);
        return recordText(result);
    };

    for (;;) {
        if (mp_file->atEnd()) {
            m_atEnd = true;
            return recordText(result);
        }
        // Room left for this line: the record with its wrapping stays within
        // what the XML reader accepts.
        qint64 budget = limit - result.size();
        if (m_namespacedRoot)
            budget -= rootEnd.size() + (wrapped ? 0 : m_rootStartLine.size());
        const LineRead read = readLine(&m_line, budget);
        if (read == LineRead::End) {
            m_atEnd = true;
            return recordText(result);
        }
        if (read == LineRead::TooLong) {
            logError(QStringLiteral("A record of the xml [%1] is longer than the XML input "
                                    "limit of %2 bytes; the rest of the file is not read")
                         .arg(m_filePath, QString::number(limit)));
            stop();
            return QString();
        }
        const QByteArray &line = m_line;

        const int startAt = find(line, recordStart);
        if (startAt >= 0) {
            if (m_namespacedRoot && !wrapped) {
                result.prepend(m_rootStartLine);
                wrapped = true;
            }
            result.append(line);
            inRecord = true;
            // A record written on one line ends on it. (A longer element
            // name that begins with the record tag, e.g. <packager> inside a
            // package, never holds the record's end tag.)
            if (find(line, recordEnd, startAt + recordStart.size()) >= 0)
                return finished();
            continue;
        }
        if (contains(line, recordEnd)) {
            result.append(line);
            return finished();
        }
        if (hasRoot && contains(line, rootEnd)) {
            m_closed = true;
            m_atEnd = true;
            return recordText(result);
        }
        if (hasRoot && contains(line, rootStart)) {
            if (contains(line, QByteArrayLiteral("xmlns"))) {
                m_namespacedRoot = true;
                m_rootStartLine = line;
            }
            continue;
        }
        if (inRecord)
            result.append(line);
    }
}

// The text of a record's bytes; empty, with an ERROR entry, when they are
// not UTF-8 (the text would hold replacement characters in place of what
// the file says).
QString CXmlRecordReader::recordText(const QByteArray &bytes) const
{
    QTextCodec::ConverterState state;
    const QString text =
        QTextCodec::codecForMib(106)->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars > 0 || state.remainingChars > 0) {
        logError(QStringLiteral("A %1 record of the xml [%2] is not valid UTF-8; it is skipped")
                     .arg(m_recordTag.trimmed(), m_filePath));
        return QString();
    }
    return text;
}

HSharedPtr CXmlRecordReader::parseRecord(const QString &recordText) const
{
    if (recordText.isEmpty())
        return HSharedPtr();
    const HSharedPtr parsed = CHIntent::fromXml(recordText);
    if (!parsed) {
        logError(QStringLiteral("A %1 record of the xml [%2] could not be read as XML; it is "
                                "skipped")
                     .arg(m_recordTag.trimmed(), m_filePath));
        return HSharedPtr();
    }
    const QString tag = wrappedRecordTag(recordText);
    if (tag.isEmpty())
        return parsed;
    bool found = false;
    const HSharedPtr record = parsed->getHSharedPtr(tag, &found);
    return found ? record : HSharedPtr();
}

QString CXmlRecordReader::wrappedRecordTag(const QString &recordText) const
{
    const bool wrapped = m_namespacedRoot && !m_rootStartLine.isEmpty()
                         && recordText.startsWith(QString::fromUtf8(m_rootStartLine));
    return wrapped ? m_recordTag.trimmed() : QString();
}

// Reads one line without its line end ("\n" or "\r\n") into *line. A line
// longer than budget bytes is not gathered past the budget (TooLong); End
// when nothing could be read.
CXmlRecordReader::LineRead CXmlRecordReader::readLine(QByteArray *line, qint64 budget)
{
    line->resize(0);
    char chunk[kChunkSize];
    bool any = false;
    for (;;) {
        const qint64 n = mp_file->readLine(chunk, sizeof chunk);
        if (n <= 0)
            break;
        any = true;
        line->append(chunk, int(n));
        if (chunk[n - 1] == '\n')
            break;
        // Two bytes of slack for a line end still to come.
        if (line->size() > budget + 2)
            return LineRead::TooLong;
    }
    if (!any)
        return LineRead::End;
    if (line->endsWith('\n'))
        line->chop(1);
    if (line->endsWith('\r'))
        line->chop(1);
    return line->size() > budget ? LineRead::TooLong : LineRead::Line;
}

// Ends the reading for good: later calls return empty texts at once.
void CXmlRecordReader::stop()
{
    m_atEnd = true;
    m_closed = true;
}

void CXmlRecordReader::logError(const QString &message) const
{
    if (CGlobal::gp_logger)
        CGlobal::gp_logger->log(m_logFile, CLogger::Error, QByteArray(__FILE__), __LINE__,
                                message);
}
