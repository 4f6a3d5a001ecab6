#include "common/hintent/dbconnectionpool.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include "common/hintent/hintent_txscope.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

namespace {

// Runs a statement that must succeed; with readBack, its first row's first
// column (when it gave a row) must equal expected, compared in lower case.
bool runPragma(CDBConnection &connection, const QString &sql, const QString &expected,
               bool readBack)
{
    CDBStatement *statement = connection.createStatement(sql);
    if (!statement)
        return false;
    bool ok = statement->execute();
    if (ok && readBack && statement->columnCount() > 0) {
        bool read = false;
        const QString value = statement->columnText(0, &read);
        ok = read && value.toLower() == expected;
    }
    connection.releaseStatement(statement);
    return ok;
}

// The path the pool opens its connections on: a relative path is anchored
// at the current folder now, so that a later change of the current folder
// neither moves new connections to another file nor hides that idle ones
// are open on this one. SQLite's own names (empty, ":memory:") stay.
QString anchoredPath(const QString &path)
{
    if (path.isEmpty() || path == QLatin1String(":memory:") || !QFileInfo(path).isRelative())
        return path;
    return QFileInfo(path).absoluteFilePath();
}

// Whether two anchored paths name the same database file: the same text,
// or (through links or other spellings) the same file on disk.
bool sameDatabaseFile(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    if (a.isEmpty() || b.isEmpty())
        return false;
    struct stat sa;
    struct stat sb;
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0
           && ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev
           && sa.st_ino == sb.st_ino;
}

// Connections closed for the end of the process. They are never destroyed: a
// closed connection that is destroyed says "Database not yet initialized".
// (Reachable from here, so no leak checker counts them.)
QList<DBConnectionPtr> &keptAtExit()
{
    static QList<DBConnectionPtr> *kept = new QList<DBConnectionPtr>;
    return *kept;
}

// Lent entries beyond this many are pruned of connections that no longer
// exist (a borrower may drop a connection without giving it back).
constexpr int kLentPruneSize = 32;

} // namespace

CDBConnectionPool *CDBConnectionPool::getInstance()
{
    static CDBConnectionPool connpoolObj;
    return &connpoolObj;
}

CDBConnectionPool::CDBConnectionPool() : m_walEnabled(false) {}

CDBConnectionPool::~CDBConnectionPool() = default;

void CDBConnectionPool::setDatabase(const QString &path)
{
    // On a switch to another file the idle connections, open on the earlier
    // one, are closed before enableWal borrows: a later borrower would read
    // and write the old database. Connections borrowed now are closed when
    // they come back (see releaseConnection). The same file again, under
    // whatever name, keeps them and the name they were opened with.
    const QString anchored = anchoredPath(path);
    QList<DBConnectionPtr> earlier;
    {
        QMutexLocker lock(&m_mutex);
        CDBConnection::invalidateStatementCaches();
        if (!sameDatabaseFile(anchored, m_path)) {
            earlier.swap(m_freeConnections);
            m_path = anchored;
        }
    }
    for (DBConnectionPtr &connection : earlier)
        connection->close();
    earlier.clear();
    m_walEnabled = enableWal();
    if (!m_walEnabled) {
        printf("Failed to enable WAL journal mode\n");
        fflush(stdout);
    }
}

bool CDBConnectionPool::enableWal()
{
    DBConnectionPtr connection = getConnection();
    if (!connection)
        return false;
    // This connection is not given back: it is closed when it goes out of
    // scope. The journal mode stays with the database file.
    return runPragma(*connection, QStringLiteral("PRAGMA journal_mode = WAL"), QString(), false)
           && runPragma(*connection, QStringLiteral("PRAGMA journal_mode"),
                        QStringLiteral("wal"), true)
           && runPragma(*connection, QStringLiteral("PRAGMA cache_size = 10000"), QString(),
                        false)
           && runPragma(*connection, QStringLiteral("PRAGMA cache_size"),
                        QStringLiteral("10000"), true);
}

DBConnectionPtr CDBConnectionPool::getConnection()
{
    // Inside a transaction scope the thread's operations share its connection.
    const DBConnectionPtr scoped = CHIntentTxScope::scopedConnection(this);
    if (scoped)
        return scoped;
    QMutexLocker lock(&m_mutex);
    DBConnectionPtr connection;
    if (m_freeConnections.isEmpty()) {
        connection = DBConnectionPtr(new CDBConnection(m_path));
        connection->open();
    } else {
        connection = m_freeConnections.takeFirst();
    }
    if (m_lent.size() >= kLentPruneSize) {
        for (int i = m_lent.size() - 1; i >= 0; --i) {
            if (m_lent.at(i).connection.isNull())
                m_lent.removeAt(i);
        }
    }
    SLent lent;
    lent.connection = connection.toWeakRef();
    lent.raw = connection.data();
    lent.thread = ::pthread_self();
    m_lent.append(lent);
    return connection;
}

void CDBConnectionPool::releaseConnection(DBConnectionPtr &connection, bool discard)
{
    // The scope gives its connection back when it ends.
    if (CHIntentTxScope::isScoped(connection))
        return;
    QMutexLocker lock(&m_mutex);
    for (int i = 0; connection && i < m_lent.size(); ++i) {
        if (m_lent.at(i).raw == connection.data()) {
            m_lent.removeAt(i);
            break;
        }
    }
    if (discard)
        return;
    // A connection given back twice would be handed to two borrowers.
    // Statements still registered on it are finalised; the statements its
    // cache keeps prepared stay for the next borrower.
    if (!connection || m_freeConnections.contains(connection))
        return;
    // Borrowed before the pool moved to another file: it is not pooled again.
    if (connection->databasePath() != m_path) {
        connection->close();
        return;
    }
    connection->finalizeStatements();
    m_freeConnections.append(connection);
}

void CDBConnectionPool::closeAllConnections()
{
    QMutexLocker lock(&m_mutex);
    while (!m_freeConnections.isEmpty()) {
        DBConnectionPtr connection = m_freeConnections.takeFirst();
        connection->close();
    }
}

bool CDBConnectionPool::closeForExit(int waitMs)
{
    QString path;
    {
        QMutexLocker lock(&m_mutex);
        path = m_path;
    }
    // Opened first and closed last, on this thread: while it is open no
    // other connection's close is the database's last one, so the
    // checkpoint of a last close never runs on a thread that the end of the
    // process could cut short.
    DBConnectionPtr last;
    if (!path.isEmpty() && path != QLatin1String(":memory:")) {
        last = DBConnectionPtr(new CDBConnection(path));
        if (last->open())
            sqlite3_exec(last->handle(), "PRAGMA schema_version", nullptr, nullptr, nullptr);
    }

    // Other threads give their connections back within an operation.
    const pthread_t self = ::pthread_self();
    const auto othersHold = [this, self] {
        QMutexLocker lock(&m_mutex);
        for (const SLent &entry : qAsConst(m_lent)) {
            if (!::pthread_equal(entry.thread, self) && !entry.connection.isNull())
                return true;
        }
        return false;
    };
    QElapsedTimer waited;
    waited.start();
    while (othersHold() && waited.elapsed() < waitMs)
        ::usleep(2000);

    QList<DBConnectionPtr> closing;
    bool othersLeft = false;
    {
        QMutexLocker lock(&m_mutex);
        closing.swap(m_freeConnections);
        for (int i = m_lent.size() - 1; i >= 0; --i) {
            const DBConnectionPtr connection = m_lent.at(i).connection.toStrongRef();
            if (!connection) {
                m_lent.removeAt(i);
            } else if (::pthread_equal(m_lent.at(i).thread, self)) {
                closing.append(connection);
                m_lent.removeAt(i);
            } else if (connection->isOpen()) {
                othersLeft = true;
            }
        }
    }
    bool closed = true;
    for (const DBConnectionPtr &connection : qAsConst(closing))
        closed = connection->closeAtExit() && closed;
    if (last && last->isOpen()) {
        // The committed rows reach the database file now, also when this is
        // not the last close (a connection still lent here, or one of
        // another process): a passive checkpoint waits for no one.
        sqlite3_wal_checkpoint_v2(last->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                  nullptr);
        closed = last->closeAtExit() && closed;
        closing.append(last);
    }
    {
        QMutexLocker lock(&m_mutex);
        keptAtExit().append(closing);
    }
    return closed && !othersLeft;
}

void CDBConnectionPool::reset()
{
    QList<DBConnectionPtr> dropped;
    {
        QMutexLocker lock(&m_mutex);
        m_path = QString("");
        CDBConnection::invalidateStatementCaches();
        m_walEnabled = false;
        dropped.swap(m_freeConnections);
    }
}

QString CDBConnectionPool::databasePath() const { return m_path; }
bool CDBConnectionPool::walEnabled() const { return m_walEnabled; }
