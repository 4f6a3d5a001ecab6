#ifndef FWR_COMMON_HINTENT_DBSTATEMENT_H
#define FWR_COMMON_HINTENT_DBSTATEMENT_H

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>

struct sqlite3_stmt;
class CDBConnection;

// One prepared statement on a connection. Statements are created only through
// CDBConnection::createStatement and stay owned by their connection.
//
// Usage: bind (before the first step), execute(); when columnCount() > 0 the
// first row is current; then while next() read the following rows. A
// statement is executed once only.
class CDBStatement
{
public:
    CDBStatement(const QString &sql, CDBConnection *connection);
    CDBStatement();
    ~CDBStatement();

    bool prepare();
    bool execute();
    bool next();

    int columnCount() const;
    int resultCode() const;
    int id() const;

    // Binders: false, doing nothing, once an earlier prepare, bind or step
    // has failed or the statement has been stepped. Indexes start at 1.
    bool bindText(int index, const char *data, int length);
    bool bindBlob(int index, const void *data, int length);
    bool bindDouble(int index, double value);
    bool bindInt64(int index, qint64 value);
    bool bindInt(int index, int value);
    int parameterIndex(const QString &name) const;

    // Getters: *ok is true only while the statement stands on a row and the
    // column is in range; otherwise *ok is false and the result is empty/0.
    QString columnText(int column, bool *ok) const;
    qint64 columnInt64(int column, bool *ok) const;
    int columnInt(int column, bool *ok) const;
    double columnDouble(int column, bool *ok) const;
    QByteArray columnBlob(int column, bool *ok) const;
    int columnType(int column) const;
    QString columnName(int column) const;

    QString errorMessage() const;
    void reportError(const QString &className) const;

    // How long execute() keeps retrying on a busy or locked database, in
    // milliseconds (a negative value: without end). Process-wide.
    static void setBusyWaitLimit(int milliseconds);
    static int busyWaitLimit();

    // From this call on, for the rest of the process, the database takes no
    // more changes: a statement that would write (and a COMMIT or RELEASE,
    // which would make earlier writes of a transaction last) fails with
    // SQLITE_INTERRUPT without being run, and a wait for a busy database
    // ends at once. An open transaction is left to its ROLLBACK, or to the
    // end of the process, which discards it.
    static void refuseWrites();
    static bool writesRefused();

    // The first failure of the database on the calling thread since it was
    // last cleared: the library's result code and message for a database
    // file that could not be opened or a statement that could not be
    // prepared or stepped (COMMIT, RELEASE and ROLLBACK included), the cause
    // of what failed after it. A statement refused
    // because the process takes no more changes is no failure of the
    // database and is not kept. A caller clears it before a unit of work and
    // looks at it afterwards, to tell the database's refusal (corrupt, full,
    // I/O, a constraint, locked past the wait) from reasons of its own.
    struct SFailure
    {
        int code = 0;   // 0: none since the last clear
        QString message;
    };
    static SFailure firstFailure();
    static void clearFailure();
    // Makes failure the thread's first one again (a caller that looked at a
    // unit of work of its own puts back what was there before it).
    static void restoreFailure(const SFailure &failure);

private:
    friend class CDBConnection;

    bool bindable();
    bool onRow(int column) const;
    const char *connectionErrmsg() const;

    QByteArray m_sql;
    // Set for a statement of CDBConnection::createCachedStatement: its handle
    // goes back to the connection's cache (under this text, with what a
    // cached user worked out from it) when it is released.
    QString m_cacheKey;
    bool m_cached = false;
    std::shared_ptr<void> m_layout;
    int m_reprepares = 0;
    sqlite3_stmt *mp_handle;
    CDBConnection *mp_connection;
    int m_id;
    int m_resultCode;
    int m_columnCount;
    const char *mp_tail;
};

#endif
