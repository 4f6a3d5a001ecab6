#ifndef FWR_COMMON_HINTENT_DBCONNECTION_H
#define FWR_COMMON_HINTENT_DBCONNECTION_H

#include <QHash>
#include <QMutex>
#include <QString>

#include <memory>

#include "common/hintent/dbstatement.h"

struct sqlite3;
struct sqlite3_stmt;

// One SQLite handle on the engine database with the statements prepared on it.
// Every message goes to standard output; nothing throws.
class CDBConnection
{
public:
    explicit CDBConnection(const QString &path);
    CDBConnection();
    virtual ~CDBConnection();

    bool open();
    bool isOpen() const;
    sqlite3 *handle() const;
    QString databasePath() const;
    void setDatabasePath(const QString &path);

    // The statement stays owned by the connection until releaseStatement,
    // finalizeStatements or close. Null when the connection is closed.
    CDBStatement *createStatement(const QString &sql);
    // As createStatement, but the statement is taken from the cache of
    // prepared statements when one of this text is idle there, and goes back
    // into it (reset, without bindings) when it is released.
    CDBStatement *createCachedStatement(const QString &sql);
    bool releaseStatement(CDBStatement *&statement);

    // Statements of the record layer kept prepared on this connection, keyed
    // by SQL text, so that each text is parsed once per connection. A taken
    // statement belongs to its taker until it is kept again; keepStatement
    // resets it and clears its bindings (an open read ends there), or
    // finalises it when the cache already holds that text or is full. Every
    // cached statement is finalised when the connection closes, and the
    // whole cache when the schema generation moved on (see
    // invalidateStatementCaches). The connection belongs to one thread while
    // it is borrowed; the cache is used by that thread only.
    struct SCachedStatement
    {
        sqlite3_stmt *handle = nullptr;
        std::shared_ptr<void> layout;   // what a user worked out from the statement
        int reprepares = 0;             // the statement's re-prepare count for layout
    };
    bool takeStatement(const QString &sql, SCachedStatement *entry);
    void keepStatement(const QString &sql, SCachedStatement &entry);
    void dropCachedStatements();
    int cachedStatementCount() const;
    // After a change of the schema through this process (a table created,
    // upgraded or dropped, another database file): every connection
    // finalises its cached statements before it takes the next one.
    static void invalidateStatementCaches();
    // Transactions that wrote to the write-ahead log, on every connection of
    // the process so far (each one a sync of the log); a transaction that
    // changed nothing is not counted.
    static quint64 commitCount();

    void shrinkMemory();
    void finalizeStatements();
    bool close();
    // close for the end of the process, when no statement of this connection
    // is used again: every statement prepared on it, those that its users
    // still hold included, is finalised first, so that the handle closes
    // (and a last connection checkpoints the write-ahead log). Prints
    // nothing; false when the handle could not be closed.
    bool closeAtExit();
    int backupTo(const QString &file);
    void printSqliteStatus();
    void printDbStatus();

private:
    CDBConnection(const CDBConnection &) = delete;
    CDBConnection &operator=(const CDBConnection &) = delete;

    void deleteAllStatements();
    bool readyForStatements() const;
    CDBStatement *registerStatement(const QString &sql);

    QString m_path;
    sqlite3 *mp_handle;
    QHash<int, CDBStatement *> m_statements;
    QHash<QString, SCachedStatement> m_cache;
    quint64 m_cacheGeneration;
    int m_lastStatementId;
    int m_state;
    QMutex m_mutex;
};

#endif
