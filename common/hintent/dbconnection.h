#ifndef FWR_COMMON_HINTENT_DBCONNECTION_H
#define FWR_COMMON_HINTENT_DBCONNECTION_H

#include <QHash>
#include <QMutex>
#include <QString>

#include "common/hintent/dbstatement.h"

struct sqlite3;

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
    bool releaseStatement(CDBStatement *&statement);

    void shrinkMemory();
    void finalizeStatements();
    bool close();
    int backupTo(const QString &file);
    void printSqliteStatus();
    void printDbStatus();

private:
    CDBConnection(const CDBConnection &) = delete;
    CDBConnection &operator=(const CDBConnection &) = delete;

    void deleteAllStatements();

    QString m_path;
    sqlite3 *mp_handle;
    QHash<int, CDBStatement *> m_statements;
    int m_lastStatementId;
    int m_state;
    QMutex m_mutex;
};

#endif
