#ifndef FWR_ENGINE_BASELINE_XMLRECORDREADER_XMLRECORDREADER_H
#define FWR_ENGINE_BASELINE_XMLRECORDREADER_XMLRECORDREADER_H

#include <QByteArray>
#include <QString>

#include "common/hintent/hintent.h"

class QFile;

// Reads a large XML file one record element at a time without loading the
// whole document (repository metadata "primary.xml", the manifest's product
// files). The reading goes by lines, not by a full XML parse: it relies on
// the root's start tag, each record's start tag and each record's end tag
// standing on lines of their own.
//
// A record is the text from the line that holds "<" + record tag up to the
// line that holds "</" + record tag + ">", its lines joined without line
// breaks. When the root's start line declares a namespace ("xmlns"), each
// record is wrapped in that line and the root's end tag, so that prefixed
// names resolve; parseRecord() takes the record element out of the wrapping
// again.
//
// A record is never gathered past the XML input limit of the record layer
// (CHIntent::xmlInputLimit()): a record without its end line ends the reading
// there with an ERROR entry instead of growing with the rest of the file.
// A record whose bytes are not UTF-8 is skipped with an ERROR entry (empty
// text), as is one that parseRecord() cannot read as XML.
//
// One reader reads its file once, on one thread at a time; it has no locks.
class CXmlRecordReader
{
public:
    // Opens the file read-only (regular files only). Test isOpened() before
    // reading: a reader whose file could not be opened is at its end at once.
    explicit CXmlRecordReader(const QString &filePath);
    ~CXmlRecordReader();
    CXmlRecordReader(const CXmlRecordReader &) = delete;
    CXmlRecordReader &operator=(const CXmlRecordReader &) = delete;

    // The next record, or an empty text when there is none right now. Callers
    // skip empty texts and stop once isAtEnd() is true; every call either
    // returns a record, reads at least one line or ends the reading, so such
    // a loop ends. Without a record tag nothing is read and the reader ends.
    QString readNextRecord();

    // The record element of a text that readNextRecord() gave, as a record
    // tree (CHIntent::fromXml): for a wrapped record the child of the root
    // named by the record tag, else the parsed element itself. Null for an
    // empty or malformed text (an ERROR entry), or a wrapping without the
    // record element.
    HSharedPtr parseRecord(const QString &recordText) const;
    // The tag of the record element that parseRecord() takes out of a text
    // readNextRecord() gave: the record tag for a wrapped record, else empty.
    QString wrappedRecordTag(const QString &recordText) const;

    bool isOpened() const { return m_opened; }
    // True once the file has no more text, the root's end tag was read, the
    // file could not be opened or the reading was stopped.
    bool isAtEnd() const { return m_atEnd; }
    // True once the root's end tag was read (or the file could not be opened).
    bool isClosed() const { return m_closed; }
    bool isNamespacedRoot() const { return m_namespacedRoot; }
    QString filePath() const { return m_filePath; }
    // The root's start line when it declared a namespace; empty otherwise.
    QString rootStartLine() const { return QString::fromUtf8(m_rootStartLine); }

    // Set by the caller before the first read and used exactly as set,
    // blanks included: the root tag "meta " (with its blank) matches a
    // "<meta " start tag but not "<metadata".
    QString m_recordTag;
    QString m_rootTag;
    // Where the reader's own errors go; the main log unless the caller sets
    // another (the baseline workers set their run's log).
    QString m_logFile;

private:
    enum class LineRead { Line, End, TooLong };
    LineRead readLine(QByteArray *line, qint64 budget);
    void stop();
    void logError(const QString &message) const;
    QString recordText(const QByteArray &bytes) const;

    QString m_filePath;
    QFile *mp_file = nullptr;            // owned
    QByteArray m_rootStartLine;          // kept when it declared a namespace
    bool m_atEnd = false;
    bool m_closed = false;
    bool m_opened = false;
    bool m_namespacedRoot = false;
    QByteArray m_line;                   // reused line buffer
};

#endif
