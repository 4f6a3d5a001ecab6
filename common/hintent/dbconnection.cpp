#include "common/hintent/dbconnection.h"

#include <QFile>
#include <QMutexLocker>

#include <atomic>
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include <sqlite3.h>

#include "common/hintent/hintent_internal.h"

namespace {

const char *const kSqliteStatusLabels[10] = {
    "Memory used",   "Pagecache used",   "Pagecache overflow", "Scratch used",
    "Scratch overflow", "Malloc size",   "Parser stack",       "Pagecache size",
    "Scratch size",  "Malloc count"};

const char *const kDbStatusLabels[10] = {
    "Lookaside used",      "Cache used",          "Schema overflow", "Statements used",
    "Lookaside hit",       "Lookaside miss size", "Lookaside miss full", "Cache hit",
    "Cache miss",          "Cache write"};

// Statements cached on a connection beyond this many are finalised after use.
constexpr int kMaxCachedStatements = 512;

std::atomic<quint64> g_schemaGeneration{0};
std::atomic<quint64> g_commits{0};

// Pages of write-ahead log after which a commit checkpoints it into the
// database file (SQLite's default is 1000). A checkpoint costs two syncs (the
// log, then the database file); the worker writes in bursts of many small
// transactions, and at the default every twentieth or so of them paid for
// one. At this size the log grows to about 40 MB before it is checkpointed;
// its contents are as durable as before, and a page written by several
// transactions reaches the database file once.
constexpr int kWalAutoCheckpointPages = 10000;

// Called after every commit that wrote pages to the write-ahead log: counts
// it, and checkpoints the log once it has grown past the limit (what
// SQLite's own automatic checkpoint does, which this hook replaces).
int afterWalCommit(void *, sqlite3 *db, const char *name, int frames)
{
    g_commits.fetch_add(1, std::memory_order_relaxed);
    if (frames >= kWalAutoCheckpointPages)
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

// Process-wide settings that SQLite takes only before it is first used,
// made once before the first connection opens. The statement journal of a
// write transaction (the pages a statement or an open savepoint changed, to
// undo them) is held in memory: SQLite's default keeps only 64 KiB there
// and opened a file of the temporary folder for every larger one, which a
// component's save (a savepoint over its whole tree, about 200 KB) or a
// batch of capability rows was. A journal holds each page the transaction
// changes at most once per open savepoint, and one connection writes at a
// time: at most the pages of the largest write transaction the process
// makes. (A bound of the in-memory part, past which SQLite would spill to
// a file, is not used: SQLite 3.40 fails the statement with SQLITE_FULL
// when a journal spills from a bound of 256 KiB or more.)
void configureSqlite()
{
    static const int configured = sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, -1);
    Q_UNUSED(configured);
}

} // namespace

CDBConnection::CDBConnection(const QString &path)
    : m_path(path), mp_handle(nullptr), m_cacheGeneration(g_schemaGeneration.load()),
      m_lastStatementId(0), m_state(-1)
{
}

CDBConnection::CDBConnection()
    : mp_handle(nullptr), m_cacheGeneration(g_schemaGeneration.load()), m_lastStatementId(0),
      m_state(-1)
{
}

CDBConnection::~CDBConnection()
{
    shrinkMemory();
    close();
}

bool CDBConnection::open()
{
    if (m_path.isEmpty())
        return false;
    if (m_state != -1)
        return false;

    configureSqlite();
    const QByteArray file = m_path.toUtf8();
    m_state = sqlite3_open_v2(file.constData(), &mp_handle,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                              nullptr);
    if (m_state == SQLITE_OK) {
        sqlite3_wal_hook(mp_handle, afterWalCommit, nullptr);
        const int rc = chmod(file.constData(), S_IRUSR | S_IWUSR);
        if (rc != 0) {
            printf("Failed to change permissions on zephfwr.pdb to read-only. error: %d", rc);
            fflush(stdout);
        }
        // The write-ahead log and its index hold the same data as the
        // database file and get the same mode. SQLite gives new ones the
        // database file's mode; ones left from before are changed here.
        for (const char *suffix : {"-wal", "-shm"}) {
            const QByteArray side = file + suffix;
            if (QFile::exists(QString::fromUtf8(side)))
                chmod(side.constData(), S_IRUSR | S_IWUSR);
        }
        return true;
    }
    const char *message = mp_handle ? sqlite3_errmsg(mp_handle) : sqlite3_errstr(m_state);
    printf("ERROR %d :: %s\n", m_state, message);
    fflush(stdout);
    // The file that cannot be opened is the first failure of what needed it.
    hintentdb::noteFailure(m_state, message);
    return false;
}

bool CDBConnection::isOpen() const { return m_state != -1; }
quint64 CDBConnection::commitCount() { return g_commits.load(std::memory_order_relaxed); }
sqlite3 *CDBConnection::handle() const { return mp_handle; }
QString CDBConnection::databasePath() const { return m_path; }
void CDBConnection::setDatabasePath(const QString &path) { m_path = path; }

bool CDBConnection::readyForStatements() const
{
    if (m_state != -1)
        return true;
    printf("ERROR :: Database not yet initialized");
    fflush(stdout);
    return false;
}

// Called with m_mutex held.
CDBStatement *CDBConnection::registerStatement(const QString &sql)
{
    CDBStatement *statement = new CDBStatement(sql, this);
    ++m_lastStatementId;
    statement->m_id = m_lastStatementId;
    CDBStatement *earlier = m_statements.value(m_lastStatementId, nullptr);
    m_statements.insert(m_lastStatementId, statement);
    delete earlier;   // only after the id counter has wrapped round
    return statement;
}

CDBStatement *CDBConnection::createStatement(const QString &sql)
{
    if (!readyForStatements())
        return nullptr;
    QMutexLocker lock(&m_mutex);
    CDBStatement *statement = registerStatement(sql);
    statement->prepare();
    return statement;
}

CDBStatement *CDBConnection::createCachedStatement(const QString &sql)
{
    if (!readyForStatements())
        return nullptr;
    SCachedStatement entry;
    if (!takeStatement(sql, &entry)) {
        CDBStatement *statement = createStatement(sql);
        if (statement) {
            statement->m_cacheKey = sql;
            statement->m_cached = true;
        }
        return statement;
    }
    QMutexLocker lock(&m_mutex);
    CDBStatement *statement = registerStatement(sql);
    statement->mp_handle = entry.handle;
    statement->m_resultCode = SQLITE_OK;
    statement->m_cacheKey = sql;
    statement->m_cached = true;
    statement->m_layout = std::move(entry.layout);
    statement->m_reprepares = entry.reprepares;
    return statement;
}

bool CDBConnection::releaseStatement(CDBStatement *&statement)
{
    QMutexLocker lock(&m_mutex);
    if (!statement || m_state == -1) {
        printf("ERROR :: Database not yet initialized");
        fflush(stdout);
        return false;
    }
    auto it = m_statements.find(statement->m_id);
    if (it == m_statements.end() || it.value() != statement)
        return false;
    m_statements.erase(it);
    if (statement->m_cached && statement->mp_handle) {
        SCachedStatement entry;
        entry.handle = statement->mp_handle;
        entry.layout = std::move(statement->m_layout);
        entry.reprepares = statement->m_reprepares;
        statement->mp_handle = nullptr;
        keepStatement(statement->m_cacheKey, entry);
    }
    delete statement;
    statement = nullptr;
    return true;
}

void CDBConnection::invalidateStatementCaches()
{
    ++g_schemaGeneration;
}

bool CDBConnection::takeStatement(const QString &sql, SCachedStatement *entry)
{
    const quint64 generation = g_schemaGeneration.load();
    if (generation != m_cacheGeneration) {
        dropCachedStatements();
        m_cacheGeneration = generation;
        return false;
    }
    auto it = m_cache.find(sql);
    if (it == m_cache.end())
        return false;
    *entry = it.value();
    m_cache.erase(it);
    return true;
}

void CDBConnection::keepStatement(const QString &sql, SCachedStatement &entry)
{
    sqlite3_stmt *statement = entry.handle;
    entry.handle = nullptr;
    if (!statement)
        return;
    // A statement stands reset and without bindings whenever it is idle: a
    // half-read select ends its read here, a busy or failed step is cleared.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (m_state == -1 || sqlite3_db_handle(statement) != mp_handle ||
        m_cacheGeneration != g_schemaGeneration.load() || m_cache.contains(sql) ||
        m_cache.size() >= kMaxCachedStatements) {
        sqlite3_finalize(statement);
        return;
    }
    SCachedStatement kept;
    kept.handle = statement;
    kept.layout = std::move(entry.layout);
    kept.reprepares = entry.reprepares;
    m_cache.insert(sql, kept);
}

void CDBConnection::dropCachedStatements()
{
    for (const SCachedStatement &entry : qAsConst(m_cache))
        sqlite3_finalize(entry.handle);
    m_cache.clear();
}

int CDBConnection::cachedStatementCount() const
{
    return m_cache.size();
}

void CDBConnection::shrinkMemory()
{
    CDBStatement *statement = createStatement(QStringLiteral("PRAGMA shrink_memory"));
    if (!statement)
        return;
    if (!statement->execute()) {
        printf("Warning :: Failed to shrink memory");
        fflush(stdout);
    }
    releaseStatement(statement);
}

void CDBConnection::deleteAllStatements()
{
    const QHash<int, CDBStatement *> statements = m_statements;
    m_statements.clear();
    qDeleteAll(statements);
}

void CDBConnection::finalizeStatements()
{
    if (m_state == -1)
        return;
    deleteAllStatements();
}

bool CDBConnection::close()
{
    if (m_state == -1)
        return true;
    deleteAllStatements();
    dropCachedStatements();
    const int rc = sqlite3_close(mp_handle);
    if (rc == SQLITE_OK) {
        mp_handle = nullptr;
        m_state = -1;
        return true;
    }
    if (rc == SQLITE_BUSY) {
        printf("Warning :: Sqlite database at %s is busy. Please try again.\n",
               m_path.toLatin1().constData());
    } else {
        printf("ERROR %d :: %s\n", rc, sqlite3_errmsg(mp_handle));
    }
    fflush(stdout);
    return false;
}

bool CDBConnection::closeAtExit()
{
    QMutexLocker lock(&m_mutex);
    if (m_state == -1)
        return true;
    deleteAllStatements();
    dropCachedStatements();
    while (sqlite3_stmt *statement = sqlite3_next_stmt(mp_handle, nullptr))
        sqlite3_finalize(statement);
    if (sqlite3_close(mp_handle) != SQLITE_OK)
        return false;
    mp_handle = nullptr;
    m_state = -1;
    return true;
}

int CDBConnection::backupTo(const QString &file)
{
    if (file.isEmpty())
        return SQLITE_ERROR;
    sqlite3 *target = nullptr;
    int rc = sqlite3_open_v2(file.toUtf8().constData(), &target,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(target);
        return rc;
    }
    if (mp_handle) {
        if (sqlite3_backup *backup = sqlite3_backup_init(target, "main", mp_handle, "main")) {
            sqlite3_backup_step(backup, -1);
            sqlite3_backup_finish(backup);
        }
    }
    rc = sqlite3_errcode(target);
    sqlite3_close(target);
    return rc;
}

void CDBConnection::printSqliteStatus()
{
    printf("SQLlite usage statistics\n");
    printf("%s\n", std::string(27, '-').c_str());
    for (int op = 0; op < 10; ++op) {
        int current = 0;
        int highwater = 0;
        sqlite3_status(op, &current, &highwater, 0);
        printf("%s :: pCurrent=%d , Max reached = %d\n", kSqliteStatusLabels[op], current,
               highwater);
    }
    fflush(stdout);
}

void CDBConnection::printDbStatus()
{
    if (m_state == -1) {
        printf("Database not yet initialized");
        fflush(stdout);
        return;
    }
    printf("Database usage statistics for file %s\n", m_path.toLatin1().constData());
    printf("%s\n", std::string(41, '-').c_str());
    for (int op = 0; op < 10; ++op) {
        int current = 0;
        int highwater = 0;
        sqlite3_db_status(mp_handle, op, &current, &highwater, 0);
        printf("%s :: pCurrent=%d , Max reached = %d\n", kDbStatusLabels[op], current,
               highwater);
    }
    fflush(stdout);
}
