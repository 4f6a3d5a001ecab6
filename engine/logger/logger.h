#ifndef FWR_ENGINE_LOGGER_LOGGER_H
#define FWR_ENGINE_LOGGER_LOGGER_H

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>

class QFile;
class QThread;
class CLoggerPrivate;

// Front end of the logger. Callers on any thread hand entries to it; the
// worker (CLoggerPrivate), normally on a thread of its own, owns the open log
// files and writes the entries.
class CLogger : public QObject
{
    Q_OBJECT
public:
    enum Level { Info = 0, Warn = 1, Error = 2, Debug = 3 };

    CLogger(const QString &name, bool synchronous);
    CLogger();
    CLogger(const CLogger &other);
    CLogger &operator=(const CLogger &other);
    ~CLogger() override;

    bool init();
    void log(const QString &logFile, int level, const QByteArray &sourceFile, int line,
             const QString &message, int vytLog = 0);
    bool addLogFile(const QString &path, const QString &title);
    void removeLogFile(const QString &path);

    // Returns once every entry handed to the logger before the call is on
    // disk (it waits for the worker to drain its queue). A synchronous logger
    // waits only when called on the thread that ran init().
    void sync();
    // Writes every entry handed over so far, closes the files and ends the
    // worker thread (waiting for it); later entries are dropped.
    void shutdown();
    void sync(const QString &, int, const QString &, int, int);

    void setDebugEnabled(bool enabled);
    bool isDebugEnabled() const;
    void setLogFormat(int format);
    int logFormat() const;
    void setColumnWidth(int index, int width);
    int columnWidth(int index) const;
    bool disconnectWorker();

    QString name() const { return m_name; }

    static QString levelText(int level);
    static QString versionText();
    static QString timeText(const QDateTime &time);

Q_SIGNALS:
    void postToWorker(const QString &filenameid, const QString &type, const QDateTime &time,
                      const QString &fileDetail, const QString &threadDetail,
                      const QString &Message, int vytLog = 0);
    void postRemoveLog(const QString &filepath);
    void postAddLog(const QString &, const QString &, QFile *);
    void closeWorker();

private:
    static void prepareSharedQtData();
    void drainWorker();

    CLoggerPrivate *mp_worker = nullptr;
    QThread *mp_thread = nullptr;
    QString m_name;
    int m_synchronous = 0;
    int m_logFormat = 3;
    int m_columnWidth[2] = {33, 90};
    bool m_debugEnabled = false;
    mutable QRecursiveMutex m_mutex;
};

// Worker of the logger: owns every registered log file and writes entries.
class CLoggerPrivate : public QObject
{
    Q_OBJECT
public:
    CLoggerPrivate();
    CLoggerPrivate(const CLoggerPrivate &other);
    CLoggerPrivate &operator=(const CLoggerPrivate &other);
    ~CLoggerPrivate() override;

    // Every line of an entry that a message's text could start (in the line
    // layout the lines after the first, in the block layout every line of the
    // message) begins with this mark, so that no text handed to the logger (a
    // package's file or member name, a path, a tool's output) can write a line
    // that reads as an entry of its own.
    static constexpr const char *kContinuation = "  | ";
    // Bounds of what one message writes: the characters of one of its lines,
    // of all its lines together, and the number of its lines. Past a bound
    // the rest is left out and a note says how much.
    static constexpr int kMaxLineChars = 8192;
    static constexpr int kMaxMessageChars = 65536;
    static constexpr int kMaxMessageLines = 1000;

    // The lines of a message: split at every kind of line break that a
    // reader or viewer of the log may break on (\n, \r, \r\n taken as one,
    // \v, \f, the separators \x1c to \x1e, NEL, U+2028 and U+2029; a \r
    // that ends the text is left to the trimming), other control characters
    // written as \xHH, and the bounds above applied.
    static QStringList messageLines(const QString &text);
    static QStringList splitMessage(const QString &text, int width, bool tableMode);

    bool hasFile(const QString &id) const;

public Q_SLOTS:
    void slot_logMessage(const QString &filenameid, const QString &type, const QDateTime &time,
                         const QString &fileDetail, const QString &threadDetail,
                         const QString &Message, int vytLog = 0);
    void slot_addFile(const QString &logid, const QString &title, QFile *file);
    void slot_removeFile(const QString &filepath);
    void slot_close();
    void slot_processEvents();

private:
    friend class CLogger;
    void writeLineEntry(QFile *file, const QString &type, const QDateTime &time,
                        const QString &fileDetail, const QString &threadDetail,
                        const QString &message);
    void writeBlockEntry(QFile *file, const QString &type, const QDateTime &time,
                         const QString &fileDetail, const QString &threadDetail,
                         const QString &message);
    void writeTableEntry(QFile *file, const QString &type, const QDateTime &time,
                         const QString &fileDetail, const QString &threadDetail,
                         const QString &message);

    QHash<QString, QFile *> m_files;
    int m_columnWidth[2] = {33, 90};
    int m_logFormat = 3;
    mutable QMutex m_mutex;
};

#endif
