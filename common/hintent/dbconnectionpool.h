#ifndef FWR_COMMON_HINTENT_DBCONNECTIONPOOL_H
#define FWR_COMMON_HINTENT_DBCONNECTIONPOOL_H

#include <QList>
#include <QMutex>
#include <QSharedPointer>
#include <QString>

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

    QString databasePath() const;
    bool walEnabled() const;

private:
    CDBConnectionPool(const CDBConnectionPool &) = delete;
    CDBConnectionPool &operator=(const CDBConnectionPool &) = delete;

    QList<DBConnectionPtr> m_freeConnections;
    QString m_path;
    bool m_walEnabled;
    QMutex m_mutex;
};

#endif
