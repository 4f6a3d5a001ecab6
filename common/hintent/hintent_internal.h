#ifndef FWR_COMMON_HINTENT_HINTENT_INTERNAL_H
#define FWR_COMMON_HINTENT_HINTENT_INTERNAL_H

// Helpers shared by the statement runners of the record layer. Internal to
// common/hintent; nothing outside the record layer includes this header.

#include "common/hintent/hintent.h"

struct sqlite3_stmt;

namespace hintentdb {

// The first step of a statement. While another connection holds the database
// (busy or locked) the step is tried again after a random pause of up to a
// quarter second, for at most CDBStatement::busyWaitLimit() milliseconds.
// Returns the library's result code of the last try.
int firstStep(sqlite3_stmt *statement);

// A statement with its values bound in order as text (see
// CHIntent::createBoundStatement), on a connection borrowed from the pool
// for as long as this object lives. The statement and then the connection
// go back when it goes.
class CPooledStatement
{
public:
    CPooledStatement(const QString &sql, const QStringList &values);
    ~CPooledStatement();

    // Executes the statement. False when there is none or the execution
    // failed; a failed execution is reported.
    bool execute();
    CDBStatement *statement() const { return mp_statement; }
    DBConnectionPtr &connection() { return m_connection; }

private:
    CPooledStatement(const CPooledStatement &) = delete;
    CPooledStatement &operator=(const CPooledStatement &) = delete;

    CDBConnectionPool *mp_pool;
    DBConnectionPtr m_connection;
    CDBStatement *mp_statement;
};

} // namespace hintentdb

#endif
