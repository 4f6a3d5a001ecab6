#include "engine/logger/logger.h"

#include "engine/baseline/runoutcome/runoutcome.h"
#include "engine/global/global.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QLoggingCategory>
#include <QDateTime>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef FWR_BUILD_NUMBER
#define FWR_BUILD_NUMBER 20
#endif
#define FWR_STR2(x) #x
#define FWR_STR(x) FWR_STR2(x)

namespace {
const char *const kTimeFormat = "MMM-dd-yyyy hh:mm:ss:zzz ap";
const char *const kBannerLine = "*          %1";
// Properties of a log file: its path, and whether a write to it has failed.
const char kPathProperty[] = "fwrLogPath";
const char kWriteFailedProperty[] = "fwrWriteFailed";

// Opens a log file for appending, creating it when missing. A link at the
// path is never followed (a planted link cannot point the entries at another
// file), and only a regular file is taken (a FIFO cannot block the logger).
QFile *openLogFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)
        || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return nullptr;
    }
    auto *file = new QFile(path);
    if (!file->open(fd, QIODevice::Append | QIODevice::Text | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        delete file;
        return nullptr;
    }
    file->setProperty(kPathProperty, path);
    return file;
}

// A log entry that could not be written (disk full, I/O error): said once
// per file on standard error, the only place left to say it, and the run's
// outcome told, since a run whose log is incomplete is not a complete run.
// The logger goes on: the next entry simply tries again.
void noteWriteFailure(QFile *file, const QString &problem)
{
    if (file->property(kWriteFailedProperty).toBool())
        return;
    file->setProperty(kWriteFailedProperty, true);
    const QString path = file->property(kPathProperty).toString();
    const QByteArray line = QStringLiteral("[ERROR] The log %1 could not be written: %2; "
                                           "later entries of it may be missing\n")
                                .arg(path, problem)
                                .toLocal8Bit();
    const ssize_t ignored = ::write(STDERR_FILENO, line.constData(), size_t(line.size()));
    (void)ignored;
    CRunOutcome::noteUnstored(path);
}

// Writes the whole buffer (the file is unbuffered: straight to its
// descriptor, going on after a short write); a failed write (disk full) is
// noted once, the next entry tries again.
void writeAll(QFile *file, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    const QString problem = CGlobal::writeWhole(file->handle(), bytes.constData(), bytes.size());
    if (!problem.isEmpty())
        noteWriteFailure(file, problem);
}

// A character that ends a line for some reader or viewer of the log.
bool isLineBreak(ushort c)
{
    return c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || (c >= 0x1C && c <= 0x1E)
           || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Any other control character (a tab stays): written as \xHH, so that no
// escape sequence or backspace can redraw a line in a terminal.
bool isOtherControl(ushort c)
{
    return ((c < 0x20 && c != '\t') || (c >= 0x7F && c <= 0x9F)) && !isLineBreak(c);
}

QString escapeControls(const QStringRef &text)
{
    if (std::none_of(text.cbegin(), text.cend(), [](QChar ch) { return isOtherControl(ch.unicode()); }))
        return text.toString();
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        if (isOtherControl(ch.unicode()))
            out += QStringLiteral("\\x")
                   + QString::number(ch.unicode(), 16).rightJustified(2, QLatin1Char('0')).toUpper();
        else
            out += ch;
    }
    return out;
}

// Whether a line of the message ends at `at`. A carriage return that ends
// the text starts no line: it goes with the white space trimmed off the end.
bool breaksAt(const QString &text, int at)
{
    return isLineBreak(text.at(at).unicode())
           && !(at + 1 == text.size() && text.at(at) == QLatin1Char('\r'));
}

// Where the break at `at` ends (a CR LF pair is one break).
int afterBreak(const QString &text, int at)
{
    return at + ((text.at(at) == QLatin1Char('\r') && at + 1 < text.size()
                  && text.at(at + 1) == QLatin1Char('\n'))
                     ? 2
                     : 1);
}
} // namespace

// ---------------------------------------------------------------------------
// CLogger
// ---------------------------------------------------------------------------

CLogger::CLogger(const QString &name, bool synchronous)
    : m_name(name), m_synchronous(synchronous ? 1 : 0)
{
}

CLogger::CLogger() : CLogger(QStringLiteral("General"), false) {}

CLogger::CLogger(const CLogger &other)
    : QObject(),
      m_name(other.m_name),
      m_synchronous(other.m_synchronous),
      m_logFormat(other.m_logFormat),
      m_debugEnabled(other.m_debugEnabled)
{
    m_columnWidth[0] = other.m_columnWidth[0];
    m_columnWidth[1] = other.m_columnWidth[1];
}

CLogger &CLogger::operator=(const CLogger &other)
{
    if (this == &other)
        return *this;
    m_name = other.m_name;
    m_synchronous = other.m_synchronous;
    m_debugEnabled = other.m_debugEnabled;
    QMutexLocker lock(&m_mutex);
    if (mp_worker)
        Q_EMIT closeWorker();
    mp_worker = nullptr;
    mp_thread = nullptr;
    return *this;
}

CLogger::~CLogger()
{
    QMutexLocker lock(&m_mutex);
    if (mp_worker) {
        if (mp_thread && mp_thread->isRunning()) {
            // The worker closes its files and deletes itself on its own thread;
            // its destruction ends the thread, which then deletes itself.
            Q_EMIT closeWorker();
        } else {
            // No running thread to hand the work to: close here.
            disconnect(this, nullptr, mp_worker, nullptr);
            mp_worker->slot_close();
        }
    }
    mp_worker = nullptr;
    mp_thread = nullptr;
}

void CLogger::prepareSharedQtData()
{
    (void)QLocale::system().toString(QDateTime::currentDateTime(), QString::fromLatin1(kTimeFormat));
    (void)QLocale().name();
    (void)QLoggingCategory::defaultCategory();
}

bool CLogger::init()
{
    QMutexLocker lock(&m_mutex);
    auto *worker = new (std::nothrow) CLoggerPrivate();
    if (!worker)
        return false;
    worker->m_columnWidth[0] = m_columnWidth[0];
    worker->m_columnWidth[1] = m_columnWidth[1];
    worker->m_logFormat = m_logFormat;

    QThread *thread = nullptr;
    if (!m_synchronous) {
        // Qt 5 sets up its locale and logging-category data lazily, without a
        // lock, on first use; the worker formats times through the system
        // locale while this thread may reach the same data (file names,
        // warnings). Settle it here, before a second thread exists, or the two
        // first uses race and corrupt the heap.
        prepareSharedQtData();
        thread = new (std::nothrow) QThread();
        if (!thread) {
            delete worker;
            return false;
        }
        thread->setObjectName(m_name + QStringLiteral(" logger"));
        // Started before the worker moves to it: a thread that cannot be
        // made (a limit of processes) leaves the worker on this thread,
        // which then writes the entries itself, and the run is not started.
        QString problem;
        if (CGlobal::startThread(thread, &problem)) {
            worker->moveToThread(thread);
        } else {
            delete thread;
            thread = nullptr;
            CGlobal::noteStartProblem(
                QStringLiteral("the thread of the logger %1 could not be made: %2")
                    .arg(m_name, problem));
        }
    }

    connect(this, &CLogger::postAddLog, worker, &CLoggerPrivate::slot_addFile);
    connect(this, &CLogger::postRemoveLog, worker, &CLoggerPrivate::slot_removeFile);
    connect(this, &CLogger::postToWorker, worker, &CLoggerPrivate::slot_logMessage);
    connect(this, &CLogger::closeWorker, worker, &CLoggerPrivate::slot_close);

    mp_worker = worker;
    if (thread) {
        connect(worker, &QObject::destroyed, thread, &QThread::quit);
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        mp_thread = thread;
    }
    return true;
}

QString CLogger::levelText(int level)
{
    switch (level) {
    case 0:
        return QStringLiteral("[INFO]");
    case 1:
        return QStringLiteral("[WARN]");
    case 2:
        return QStringLiteral("[ERROR]");
    case 3:
        return QStringLiteral("[DEBUG]");
    default:
        return QStringLiteral("UNKNOWN");
    }
}

QString CLogger::versionText()
{
    return QStringLiteral("12.4.0.\"" FWR_STR(FWR_BUILD_NUMBER) "\".1f6f7c5.x64");
}

QString CLogger::timeText(const QDateTime &time)
{
    // Entries carry the time in UTC (see log()); it is written as local time.
    return QLocale::system().toString(time.toLocalTime(), QString::fromLatin1(kTimeFormat));
}

void CLogger::log(const QString &logFile, int level, const QByteArray &sourceFile, int line,
                  const QString &message, int vytLog)
{
    if (level == 3 && !m_debugEnabled)
        return;
    QMutexLocker lock(&m_mutex);
    if (!mp_worker)
        return;
    const QString threadDetail =
        QStringLiteral("Thread id: %1").arg(static_cast<qulonglong>(pthread_self()));
    const int nul = sourceFile.indexOf('\0');
    QString source = QString::fromUtf8(nul >= 0 ? sourceFile.left(nul) : sourceFile);
    source = source.mid(source.lastIndexOf(QLatin1Char('/')) + 1);
    const QString fileDetail = QStringLiteral("%1:%2").arg(source, QString::number(line));
    // The time in UTC: the local time of every entry (the time zone looked up
    // again each time) is the writer's work, not the caller's.
    Q_EMIT postToWorker(logFile, levelText(level), QDateTime::currentDateTimeUtc(), fileDetail,
                        threadDetail, message, vytLog);
}

bool CLogger::addLogFile(const QString &path, const QString &title)
{
    if (path.isEmpty())
        return false;
    QMutexLocker lock(&m_mutex);
    if (!mp_worker)
        return false;
    // Let registrations and removals already on their way reach the worker
    // first, so that the duplicate test sees them (a path removed just before
    // can be registered again; a path added just before is refused).
    drainWorker();
    if (mp_worker->hasFile(path))
        return false;
    QFile *file = openLogFile(path);
    if (!file)
        return false;
    if (mp_thread)
        file->moveToThread(mp_thread);
    Q_EMIT postAddLog(path, title, file);
    return true;
}

void CLogger::removeLogFile(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    Q_EMIT postRemoveLog(path);
}

void CLogger::sync()
{
    QMutexLocker lock(&m_mutex);
    drainWorker();
}

void CLogger::shutdown()
{
    QMutexLocker lock(&m_mutex);
    drainWorker();
    if (!mp_worker)
        return;
    QThread *const thread = mp_thread;
    if (!thread || !thread->isRunning()) {
        disconnect(this, nullptr, mp_worker, nullptr);
        mp_worker->slot_close();
    } else {
        // The worker's own thread cannot wait for itself to end.
        if (QThread::currentThread() == thread)
            return;
        // Close the files on the worker's thread, then end that thread and
        // wait for it: the process may end right after this returns, and a
        // thread still running while the statics are destroyed can crash it.
        disconnect(this, nullptr, mp_worker, nullptr);
        QMetaObject::invokeMethod(mp_worker, &CLoggerPrivate::slot_close,
                                  Qt::BlockingQueuedConnection);
        disconnect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->quit();
        thread->wait();
        delete thread;
    }
    mp_worker = nullptr;
    mp_thread = nullptr;
}

void CLogger::drainWorker()
{
    // Called with m_mutex held, so no other thread can hand on an entry while
    // we wait; the worker itself never takes m_mutex.
    if (!mp_worker)
        return;
    QThread *const current = QThread::currentThread();
    if (current == mp_worker->thread()) {
        // Entries from other threads wait in this thread's event queue (the
        // worker's own thread, or the init thread when synchronous): deliver
        // them now.
        QCoreApplication::sendPostedEvents(mp_worker, QEvent::MetaCall);
        return;
    }
    if (mp_thread && mp_thread->isRunning()) {
        // Queued behind every entry, registration and removal emitted before
        // this call: once it has run, those are done and the entries flushed.
        QMetaObject::invokeMethod(mp_worker, [] {}, Qt::BlockingQueuedConnection);
    }
    // Synchronous logger called from a thread other than the one that owns the
    // worker: that thread may itself be waiting for us, so blocking here could
    // hang the process; entries from this thread are queued there in order.
}

void CLogger::sync(const QString &, int, const QString &, int, int)
{
    sync();
}

void CLogger::setDebugEnabled(bool enabled) { m_debugEnabled = enabled; }
bool CLogger::isDebugEnabled() const { return m_debugEnabled; }
void CLogger::setLogFormat(int format) { m_logFormat = format; }
int CLogger::logFormat() const { return m_logFormat; }

void CLogger::setColumnWidth(int index, int width)
{
    if (index == 0 || index == 1)
        m_columnWidth[index] = width;
}

int CLogger::columnWidth(int index) const
{
    return (index == 0 || index == 1) ? m_columnWidth[index] : 0;
}

bool CLogger::disconnectWorker()
{
    QMutexLocker lock(&m_mutex);
    if (!mp_worker)
        return false;
    return disconnect(this, &CLogger::postToWorker, mp_worker, &CLoggerPrivate::slot_logMessage);
}

// ---------------------------------------------------------------------------
// CLoggerPrivate
// ---------------------------------------------------------------------------

CLoggerPrivate::CLoggerPrivate() = default;

CLoggerPrivate::CLoggerPrivate(const CLoggerPrivate &other) : QObject(), m_logFormat(other.m_logFormat)
{
    m_columnWidth[0] = other.m_columnWidth[0];
    m_columnWidth[1] = other.m_columnWidth[1];
}

CLoggerPrivate &CLoggerPrivate::operator=(const CLoggerPrivate &other)
{
    m_columnWidth[0] = other.m_columnWidth[0];
    m_columnWidth[1] = other.m_columnWidth[1];
    m_logFormat = other.m_logFormat;
    return *this;
}

CLoggerPrivate::~CLoggerPrivate()
{
    QMutexLocker lock(&m_mutex);
    for (QFile *f : qAsConst(m_files)) {
        f->close();
        delete f;
    }
    m_files.clear();
}

bool CLoggerPrivate::hasFile(const QString &id) const
{
    QMutexLocker lock(&m_mutex);
    return m_files.contains(id);
}

QStringList CLoggerPrivate::messageLines(const QString &text)
{
    QStringList lines;
    const int size = text.size();
    int kept = 0;
    int at = 0;
    for (;;) {
        int end = at;
        while (end < size && !breaksAt(text, end))
            ++end;
        if (lines.size() == kMaxMessageLines || kept >= kMaxMessageChars) {
            int left = 1;
            for (int i = at; i < size;) {
                if (breaksAt(text, i)) {
                    i = afterBreak(text, i);
                    ++left;
                } else {
                    ++i;
                }
            }
            lines << QStringLiteral("... [%1 more lines left out]").arg(left);
            break;
        }
        const int length = end - at;
        int keep = qMin(length, qMin(kMaxLineChars, kMaxMessageChars - kept));
        // Never cut between the two halves of a surrogate pair.
        if (keep < length && keep > 0 && text.at(at + keep - 1).isHighSurrogate())
            --keep;
        QString line = escapeControls(text.midRef(at, keep));
        if (keep < length)
            line += QStringLiteral(" ... [%1 more characters left out]").arg(length - keep);
        lines << line;
        kept += keep;
        if (end == size)
            break;
        at = afterBreak(text, end);
    }
    return lines;
}

QStringList CLoggerPrivate::splitMessage(const QString &text, int width, bool tableMode)
{
    QStringList pieces;
    // A table cell needs room for its frame; widths of 4 or less still take
    // one character per piece so that every entry ends.
    const int textWidth = tableMode ? qMax(1, width - 4) : qMax(1, width);
    const QStringList parts = messageLines(text);
    for (const QString &part : parts) {
        QString rest = part;
        do {
            // A wrap never falls between the two halves of a surrogate pair:
            // the pair moves to the next piece (a width of one takes it whole).
            int take = qMin(textWidth, rest.size());
            if (take < rest.size() && rest.at(take - 1).isHighSurrogate()
                && rest.at(take).isLowSurrogate())
                take = take > 1 ? take - 1 : take + 1;
            const QString piece = rest.left(take).trimmed();
            if (tableMode)
                pieces << QStringLiteral("| ") + piece.leftJustified(textWidth, QLatin1Char(' '))
                              + QStringLiteral(" |");
            else
                pieces << piece;
            rest = rest.mid(take);
        } while (!rest.isEmpty());
    }
    return pieces;
}

void CLoggerPrivate::slot_logMessage(const QString &filenameid, const QString &type,
                                     const QDateTime &time, const QString &fileDetail,
                                     const QString &threadDetail, const QString &Message, int)
{
    QFile *file = m_files.value(filenameid, nullptr);
    if (!file)
        return;
    if (m_logFormat == 1)
        writeTableEntry(file, type, time, fileDetail, threadDetail, Message);
    else if (m_logFormat == 2)
        writeBlockEntry(file, type, time, fileDetail, threadDetail, Message);
    else
        writeLineEntry(file, type, time, fileDetail, threadDetail, Message);
}

void CLoggerPrivate::slot_addFile(const QString &logid, const QString &title, QFile *file)
{
    if (m_files.contains(logid)) {
        delete file;
        return;
    }
    if (logid.isEmpty() || !file)
        return;
    const int w = m_columnWidth[0] + m_columnWidth[1];
    const QString stars(qMax(0, w), QLatin1Char('*'));
    auto framed = [w](const QString &value) {
        return QString::fromLatin1(kBannerLine).arg(value).leftJustified(qMax(0, w - 1), QLatin1Char(' '))
               + QLatin1Char('*');
    };
    QString banner;
    banner += stars + QLatin1Char('\n');
    banner += framed(title) + QLatin1Char('\n');
    banner += framed(CLogger::timeText(QDateTime::currentDateTime())) + QLatin1Char('\n');
    banner += QString::fromLatin1("*          FWR Version: %1")
                  .arg(CLogger::versionText())
                  .leftJustified(qMax(0, w - 1), QLatin1Char(' '))
              + QLatin1Char('*') + QLatin1Char('\n');
    banner += stars + QLatin1Char('\n');
    writeAll(file, banner);
    QMutexLocker lock(&m_mutex);
    m_files.insert(logid, file);
}

void CLoggerPrivate::slot_removeFile(const QString &filepath)
{
    QMutexLocker lock(&m_mutex);
    QFile *file = m_files.take(filepath);
    if (!file)
        return;
    file->close();
    delete file;
}

void CLoggerPrivate::slot_close()
{
    {
        QMutexLocker lock(&m_mutex);
        for (QFile *f : qAsConst(m_files)) {
            f->close();
            delete f;
        }
        m_files.clear();
    }
    deleteLater();
}

void CLoggerPrivate::slot_processEvents()
{
    QThread *t = thread();
    if (!t)
        return;
    if (QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance(t))
        d->processEvents(QEventLoop::AllEvents);
}

void CLoggerPrivate::writeLineEntry(QFile *file, const QString &type, const QDateTime &time,
                                    const QString &fileDetail, const QString &,
                                    const QString &message)
{
    const QString prefix = type + QStringLiteral(" :: ") + CLogger::timeText(time)
                           + QStringLiteral(" :: [") + fileDetail + QStringLiteral("] :: ");
    const QStringList pieces = splitMessage(message, 250, false);
    QString entry = prefix;
    for (int i = 0; i < pieces.size(); ++i)
        entry += (i ? QLatin1String(kContinuation) + pieces.at(i) : pieces.at(i)) + QLatin1Char('\n');
    writeAll(file, entry);
    file->flush();
}

void CLoggerPrivate::writeBlockEntry(QFile *file, const QString &type, const QDateTime &time,
                                     const QString &fileDetail, const QString &threadDetail,
                                     const QString &message)
{
    writeAll(file, type + QLatin1Char(' ') + CLogger::timeText(time) + QLatin1Char(' ') + fileDetail
                       + QStringLiteral("  ") + threadDetail + QLatin1Char('\n'));
    writeAll(file, QStringLiteral("-- Message --\n"));
    for (const QString &p : splitMessage(message, 100, false))
        writeAll(file, QLatin1String(kContinuation) + p + QLatin1Char('\n'));
    file->flush();
}

void CLoggerPrivate::writeTableEntry(QFile *file, const QString &type, const QDateTime &time,
                                     const QString &fileDetail, const QString &threadDetail,
                                     const QString &message)
{
    const int w0 = m_columnWidth[0];
    const int w1 = m_columnWidth[1];
    QStringList col0 = splitMessage(type, w0, true);
    col0 += splitMessage(CLogger::timeText(time), w0, true);
    col0 += splitMessage(fileDetail, w0, true);
    col0 += splitMessage(threadDetail, w0, true);
    const QStringList col1 = splitMessage(message, w1, true);
    const QString empty0 = QStringLiteral("| ") + QString(qMax(1, w0 - 4), QLatin1Char(' ')) + QStringLiteral(" |");
    const QString empty1 = QStringLiteral("| ") + QString(qMax(1, w1 - 4), QLatin1Char(' ')) + QStringLiteral(" |");
    const int rows = qMax(col0.size(), col1.size());
    for (int i = 0; i < rows; ++i) {
        const QString row = (i < col0.size() ? col0.at(i) : empty0) + (i < col1.size() ? col1.at(i) : empty1);
        writeAll(file, row + QLatin1Char('\n'));
    }
    writeAll(file, QString(qMax(0, w0 + w1), QLatin1Char('=')) + QLatin1Char('\n'));
    file->flush();
}
