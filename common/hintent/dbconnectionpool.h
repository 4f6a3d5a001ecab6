#ifndef FWR_COMMON_HINTENT_DBCONNECTIONPOOL_H
#define FWR_COMMON_HINTENT_DBCONNECTIONPOOL_H

#include <QList>
#include <QMutex>
#include <QSharedPointer>
#include <QString>
#include <QWeakPointer>

#include <pthread.h>

#include "common/hintent/dbconnection.h"

typedef QSharedPointer<CDBConnection> DBConnectionPtr;

// The process-wide pool of connections on the engine database.
//
// Every operation borrows a connection for its own work and gives it back:
//   DBConnectionPtr conn = CDBConnectionPool::getInstance()->getConnection();
//   CDBStatement *st = conn->createStatement(sql);  // null: treat as failure
//   ... bind, execute, next, reportError ...
//   conn->releaseStatement(st);
//   CDBConnectionPool::getInstance()->releaseConnection(conn, false);
class CDBConnectionPool
{
public:
    static CDBConnectionPool *getInstance();

    CDBConnectionPool();
    virtual ~CDBConnectionPool();

    // A relative path is taken as relative to the current folder at this
    // call, and connections are opened on it as an absolute path. Another
    // file closes the idle connections on the old one; a connection borrowed
    // before is closed when it is given back. Only connections on the
    // current path are pooled. The same file again (the same text, or
    // another name of the same file on disk) keeps them.
    void setDatabase(const QString &path);
    bool enableWal();
    DBConnectionPtr getConnection();
    void releaseConnection(DBConnectionPtr &connection, bool discard);
    void closeAllConnections();
    void reset();
    // The end of the process: closes every connection of the pool that no
    // other thread holds, so that the database file alone holds every
    // committed row once no other process has the database open (the last
    // connection to close checkpoints the write-ahead log and removes it).
    // Connections lent to other threads are waited for, up to waitMs; one
    // still lent then is left as it is (its thread may still use it), and
    // the committed rows are copied into the database file all the same, as
    // far as that thread's open read lets them (a passive checkpoint).
    // Connections lent to the calling thread are closed with every statement
    // on them: the caller never comes back to them. Nothing waits for a lock
    // of the database. Closed connections are kept (not destroyed) for the
    // rest of the process. True when no connection of the pool is left open.
    bool closeForExit(int waitMs);

    QString databasePath() const;
    bool walEnabled() const;

private:
    CDBConnectionPool(const CDBConnectionPool &) = delete;
    CDBConnectionPool &operator=(const CDBConnectionPool &) = delete;

    // A connection handed out by getConnection and not given back yet, with
    // the thread it was handed to.
    struct SLent
    {
        QWeakPointer<CDBConnection> connection;
        CDBConnection *raw = nullptr;
        pthread_t thread;
    };
    QList<DBConnectionPtr> m_freeConnections;
    QList<SLent> m_lent;
    QString m_path;
    bool m_walEnabled;
    QMutex m_mutex;
};

#endif
