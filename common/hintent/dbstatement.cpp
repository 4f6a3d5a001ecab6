#include "common/hintent/dbstatement.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <ctime>

#include <sqlite3.h>

#include "common/hintent/dbconnection.h"
#include "common/hintent/hintent_internal.h"
#include "engine/global/global.h"

namespace {

// A busy or locked database is waited for, but not for ever: another process
// that never lets go of its lock must not stall this one without end.
std::atomic<int> g_busyWaitLimitMs{30 * 60 * 1000};

std::atomic<bool> g_writesRefused{false};
thread_local CDBStatement::SFailure tl_firstFailure;
const char kWritesRefusedText[] = "the process is stopping: nothing more is written";

// Whether the statement would change the database, or end a transaction
// with its changes kept (SQLite counts COMMIT, END and RELEASE as read-only
// statements: they only decide when changes last).
bool changesDatabase(sqlite3_stmt *statement)
{
    if (!sqlite3_stmt_readonly(statement))
        return true;
    const char *sql = sqlite3_sql(statement);
    if (!sql)
        return false;
    while (*sql == ' ' || *sql == '\t' || *sql == '\n' || *sql == '\r')
        ++sql;
    for (const char *word : {"COMMIT", "END", "RELEASE"}) {
        const size_t length = std::strlen(word);
        if (sqlite3_strnicmp(sql, word, int(length)) == 0
            && !std::isalnum(static_cast<unsigned char>(sql[length])) && sql[length] != '_')
            return true;
    }
    return false;
}

void sleepMs(int ms)
{
    struct timespec ts;
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    while (nanosleep(&ts, &ts) != 0) {
    }
}

// A pause between two tries on a busy database, in slices, so that a stop
// (refuseWrites) ends the wait within a slice rather than a whole pause.
void pauseUnlessRefused(int ms)
{
    const int kSliceMs = 5;
    while (ms > 0 && !g_writesRefused.load()) {
        const int slice = qMin(ms, kSliceMs);
        sleepMs(slice);
        ms -= slice;
    }
}

} // namespace

const char *hintentdb::stepErrorText(sqlite3_stmt *statement, int resultCode)
{
    if (resultCode == SQLITE_INTERRUPT && g_writesRefused.load())
        return kWritesRefusedText;
    return statement ? sqlite3_errmsg(sqlite3_db_handle(statement)) : sqlite3_errstr(resultCode);
}

void hintentdb::noteFailure(int resultCode, const char *message)
{
    if (resultCode == SQLITE_OK || resultCode == SQLITE_ROW || resultCode == SQLITE_DONE)
        return;
    // A stop ends waits and refuses writes: what fails then is the stop's.
    if (g_writesRefused.load() || tl_firstFailure.code != 0)
        return;
    tl_firstFailure.code = resultCode;
    tl_firstFailure.message =
        QString::fromUtf8(message ? message : sqlite3_errstr(resultCode));
}

namespace {

// The error number of a file of the database that the file-size limit
// stopped (EFBIG), and that file: the write-ahead log (or rollback journal)
// or the database file, as their last failed system calls tell; SQLite
// keeps no error number of its own for a failed commit. 0 otherwise.
int fileSizeLimitStopped(sqlite3 *db, QString *file)
{
    const char *main = sqlite3_db_filename(db, "main");
    const QString mainName = QString::fromUtf8(main && *main ? main : "in memory");
    sqlite3_file *journal = nullptr;
    int error = 0;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &journal) == SQLITE_OK
        && journal && journal->pMethods && journal->pMethods->xFileControl
        && journal->pMethods->xFileControl(journal, SQLITE_FCNTL_LAST_ERRNO, &error) == SQLITE_OK
        && error == EFBIG) {
        const char *wal = main && *main ? sqlite3_filename_wal(main) : nullptr;
        *file = wal && *wal ? QString::fromUtf8(wal)
                            : QStringLiteral("the journal of %1").arg(mainName);
        return error;
    }
    error = 0;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_LAST_ERRNO, &error) == SQLITE_OK
        && error == EFBIG) {
        *file = mainName;
        return error;
    }
    if (sqlite3_system_errno(db) == EFBIG) {
        *file = QStringLiteral("%1 (or its write-ahead log)").arg(mainName);
        return EFBIG;
    }
    return 0;
}

} // namespace

void hintentdb::noteFailure(int resultCode, sqlite3 *db)
{
    if (resultCode == SQLITE_OK || resultCode == SQLITE_ROW || resultCode == SQLITE_DONE)
        return;
    if (!db) {
        noteFailure(resultCode, sqlite3_errstr(resultCode));
        return;
    }
    // Told by the system's error number, whatever SQLite's words: a write
    // past the file-size limit fails with EFBIG (SIGXFSZ is ignored), which
    // SQLite reports as an I/O error of a write.
    const int primary = sqlite3_extended_errcode(db) & 0xff;
    QString file;
    if ((primary == SQLITE_IOERR || primary == SQLITE_FULL) && fileSizeLimitStopped(db, &file)) {
        const QString text = QStringLiteral("%1, writing the database file %2: %3")
                                 .arg(QString::fromUtf8(sqlite3_errmsg(db)), file,
                                      CGlobal::writeErrorText(EFBIG));
        noteFailure(resultCode, text.toUtf8().constData());
        return;
    }
    noteFailure(resultCode, sqlite3_errmsg(db));
}

namespace {

int noted(sqlite3_stmt *statement, int resultCode)
{
    if (resultCode != SQLITE_ROW && resultCode != SQLITE_DONE && resultCode != SQLITE_OK)
        hintentdb::noteFailure(resultCode, sqlite3_db_handle(statement));
    return resultCode;
}

} // namespace

int hintentdb::nextStep(sqlite3_stmt *statement)
{
    return noted(statement, sqlite3_step(statement));
}

CDBStatement::SFailure CDBStatement::firstFailure()
{
    return tl_firstFailure;
}

void CDBStatement::clearFailure()
{
    tl_firstFailure = SFailure();
}

void CDBStatement::restoreFailure(const SFailure &failure)
{
    tl_firstFailure = failure;
}

int hintentdb::firstStep(sqlite3_stmt *statement)
{
    if (g_writesRefused.load() && changesDatabase(statement))
        return SQLITE_INTERRUPT;
    int resultCode = sqlite3_step(statement);
    if (resultCode != SQLITE_BUSY && resultCode != SQLITE_LOCKED)
        return noted(statement, resultCode);
    QElapsedTimer waited;
    waited.start();
    // The worker's own threads hold their write locks for milliseconds: the
    // first retries come soon, later ones back off (doubling, with jitter, up
    // to a quarter of a second) so that a long hold by another process is
    // not polled hard.
    unsigned int backOffMs = 1;
    while (resultCode == SQLITE_BUSY || resultCode == SQLITE_LOCKED) {
        const int limit = g_busyWaitLimitMs.load();
        if ((limit >= 0 && waited.elapsed() >= limit) || g_writesRefused.load())
            break;
        pauseUnlessRefused(
            static_cast<int>(backOffMs / 2 + QRandomGenerator::global()->bounded(backOffMs / 2 + 1)));
        backOffMs = qMin(backOffMs * 2, 250u);
        resultCode = sqlite3_step(statement);
    }
    return noted(statement, resultCode);
}

CDBStatement::CDBStatement(const QString &sql, CDBConnection *connection)
    : m_sql(sql.toUtf8()),
      mp_handle(nullptr),
      mp_connection(connection),
      m_id(0),
      m_resultCode(0),
      m_columnCount(0),
      mp_tail(nullptr)
{
}

CDBStatement::CDBStatement()
    : mp_handle(nullptr),
      mp_connection(nullptr),
      m_id(0),
      m_resultCode(0),
      m_columnCount(0),
      mp_tail(nullptr)
{
}

CDBStatement::~CDBStatement()
{
    if (mp_handle)
        sqlite3_finalize(mp_handle);
    mp_handle = nullptr;
}

void CDBStatement::setBusyWaitLimit(int milliseconds)
{
    g_busyWaitLimitMs = milliseconds;
}

int CDBStatement::busyWaitLimit()
{
    return g_busyWaitLimitMs;
}

void CDBStatement::refuseWrites()
{
    g_writesRefused = true;
}

bool CDBStatement::writesRefused()
{
    return g_writesRefused.load();
}

const char *CDBStatement::connectionErrmsg() const
{
    if (m_resultCode == SQLITE_INTERRUPT && g_writesRefused.load())
        return kWritesRefusedText;
    sqlite3 *db = mp_connection ? mp_connection->handle() : nullptr;
    if (!db)
        return sqlite3_errstr(m_resultCode);
    return sqlite3_errmsg(db);
}

bool CDBStatement::prepare()
{
    sqlite3 *db = mp_connection ? mp_connection->handle() : nullptr;
    if (!db) {
        m_resultCode = SQLITE_MISUSE;
        return false;
    }
    // The length includes the terminating zero byte.
    m_resultCode = sqlite3_prepare_v2(db, m_sql.constData(), m_sql.size() + 1, &mp_handle,
                                      &mp_tail);
    hintentdb::noteFailure(m_resultCode, db);
    return m_resultCode == SQLITE_OK;
}

bool CDBStatement::execute()
{
    if (m_resultCode != SQLITE_OK || !mp_handle) {
        if (hintentdb::reportsFailures()) {
            printf("Error while executing the statement  %d :: %s\n", m_resultCode,
                   connectionErrmsg());
            fflush(stdout);
        }
        return false;
    }
    m_resultCode = hintentdb::firstStep(mp_handle);
    if (m_resultCode == SQLITE_OK || m_resultCode == SQLITE_DONE) {
        m_columnCount = 0;
        return true;
    }
    if (m_resultCode == SQLITE_ROW) {
        m_columnCount = sqlite3_data_count(mp_handle);
        return true;
    }
    if (hintentdb::reportsFailures()) {
        printf("Error while executing the statement  %d :: %s\n", m_resultCode,
               connectionErrmsg());
        fflush(stdout);
    }
    return false;
}

bool CDBStatement::next()
{
    if (m_resultCode != SQLITE_OK && m_resultCode != SQLITE_ROW)
        return false;
    if (!mp_handle)
        return false;
    m_resultCode = hintentdb::nextStep(mp_handle);
    if (m_resultCode == SQLITE_ROW) {
        m_columnCount = sqlite3_data_count(mp_handle);
        return true;
    }
    m_columnCount = 0;
    if (m_resultCode == SQLITE_DONE)
        return false;
    if (hintentdb::reportsFailures()) {
        printf("Failed getting the next row %d :: %s\n", m_resultCode, connectionErrmsg());
        fflush(stdout);
    }
    return false;
}

int CDBStatement::columnCount() const { return m_columnCount; }
int CDBStatement::resultCode() const { return m_resultCode; }
int CDBStatement::id() const { return m_id; }

bool CDBStatement::bindText(int index, const char *data, int length)
{
    if (!bindable())
        return false;
    m_resultCode = sqlite3_bind_text(mp_handle, index, data, length, SQLITE_TRANSIENT);
    return m_resultCode == SQLITE_OK;
}

bool CDBStatement::bindBlob(int index, const void *data, int length)
{
    if (!bindable())
        return false;
    m_resultCode = sqlite3_bind_blob(mp_handle, index, data, length, SQLITE_TRANSIENT);
    return m_resultCode == SQLITE_OK;
}

bool CDBStatement::bindDouble(int index, double value)
{
    if (!bindable())
        return false;
    m_resultCode = sqlite3_bind_double(mp_handle, index, value);
    return m_resultCode == SQLITE_OK;
}

bool CDBStatement::bindInt64(int index, qint64 value)
{
    if (!bindable())
        return false;
    m_resultCode = sqlite3_bind_int64(mp_handle, index, static_cast<sqlite3_int64>(value));
    return m_resultCode == SQLITE_OK;
}

bool CDBStatement::bindInt(int index, int value)
{
    if (!bindable())
        return false;
    m_resultCode = sqlite3_bind_int(mp_handle, index, value);
    return m_resultCode == SQLITE_OK;
}

// A statement takes parameters until a prepare, bind or step has failed or it
// has been stepped. Text with no statement in it prepares to no handle; the
// library refuses a bind on that as a misuse, and so does this.
bool CDBStatement::bindable()
{
    if (m_resultCode != SQLITE_OK)
        return false;
    if (!mp_handle) {
        m_resultCode = SQLITE_MISUSE;
        return false;
    }
    return true;
}

int CDBStatement::parameterIndex(const QString &name) const
{
    if (m_resultCode != SQLITE_OK || !mp_handle)
        return 0;
    return sqlite3_bind_parameter_index(mp_handle, name.toUtf8().constData());
}

bool CDBStatement::onRow(int column) const
{
    return m_resultCode == SQLITE_ROW && mp_handle && column >= 0 && column < m_columnCount;
}

QString CDBStatement::columnText(int column, bool *ok) const
{
    if (!onRow(column)) {
        if (ok)
            *ok = false;
        return QString("");
    }
    if (ok)
        *ok = true;
    const unsigned char *text = sqlite3_column_text(mp_handle, column);
    const int bytes = sqlite3_column_bytes(mp_handle, column);
    if (!text)
        return QString("");
    return QString::fromUtf8(reinterpret_cast<const char *>(text), bytes);
}

qint64 CDBStatement::columnInt64(int column, bool *ok) const
{
    const bool on = onRow(column);
    if (ok)
        *ok = on;
    return on ? static_cast<qint64>(sqlite3_column_int64(mp_handle, column)) : 0;
}

int CDBStatement::columnInt(int column, bool *ok) const
{
    const bool on = onRow(column);
    if (ok)
        *ok = on;
    return on ? sqlite3_column_int(mp_handle, column) : 0;
}

double CDBStatement::columnDouble(int column, bool *ok) const
{
    const bool on = onRow(column);
    if (ok)
        *ok = on;
    return on ? sqlite3_column_double(mp_handle, column) : 0.0;
}

QByteArray CDBStatement::columnBlob(int column, bool *ok) const
{
    const bool on = onRow(column);
    if (ok)
        *ok = on;
    if (!on)
        return QByteArray();
    const void *data = sqlite3_column_blob(mp_handle, column);
    const int bytes = sqlite3_column_bytes(mp_handle, column);
    if (!data || bytes <= 0)
        return QByteArray();
    return QByteArray(static_cast<const char *>(data), bytes);
}

int CDBStatement::columnType(int column) const
{
    if (!onRow(column))
        return 0;
    return sqlite3_column_type(mp_handle, column);
}

QString CDBStatement::columnName(int column) const
{
    if (!onRow(column))
        return QString("");
    const char *name = sqlite3_column_name(mp_handle, column);
    return name ? QString::fromUtf8(name) : QString("");
}

QString CDBStatement::errorMessage() const
{
    return QString::fromUtf8(connectionErrmsg());
}

void CDBStatement::reportError(const QString &className) const
{
    if (!hintentdb::reportsFailures())
        return;
    printf("%s Error %d :: %s\n", className.toLatin1().constData(), m_resultCode,
           connectionErrmsg());
    fflush(stdout);
}
