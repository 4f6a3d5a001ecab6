#ifndef FWR_COMMON_HINTENT_HINTENT_INTERNAL_H
#define FWR_COMMON_HINTENT_HINTENT_INTERNAL_H

// Helpers shared by the statement runners of the record layer. Internal to
// common/hintent; nothing outside the record layer includes this header.

#include "common/hintent/conditionparser.h"
#include "common/hintent/hintent.h"

struct sqlite3;
struct sqlite3_stmt;

namespace hintentdb {

// Appends a condition as CConditionParser::parse gives it to *sql: the
// logical words and parentheses as they stand, each term as "column op
// right". resolveColumn(name) gives the column of an identifier, empty when
// there is none; the right side of a term is a "?" parameter for a literal,
// whose text is appended to *bound, else the column of the identifier. False
// at the first term that cannot be written (the left side is resolved first,
// and nothing more once it fails).
template <typename Resolve>
bool appendConditionSql(const QString &parsed, Resolve resolveColumn, QString *sql,
                        QStringList *bound)
{
    const QStringList pieces = parsed.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        if (piece == QLatin1String("AND") || piece == QLatin1String("OR") ||
            piece == QLatin1String("(") || piece == QLatin1String(")")) {
            *sql += QLatin1Char(' ') + piece + QLatin1Char(' ');
            continue;
        }
        QString ident, op, value;
        if (!CConditionParser::splitTerm(piece, &ident, &op, &value))
            return false;
        const QString left = resolveColumn(ident);
        if (left.isEmpty())
            return false;
        QString right;
        if (CConditionParser::isLiteral(value)) {
            right = QStringLiteral("?");
            bound->append(CConditionParser::literalText(value));
        } else {
            right = resolveColumn(value);
        }
        if (right.isEmpty())
            return false;
        *sql += left + QLatin1Char(' ') + op + QLatin1Char(' ') + right;
    }
    return true;
}

// The first step of a statement. While another connection holds the database
// (busy or locked) the step is tried again after a random pause of up to a
// quarter second, for at most CDBStatement::busyWaitLimit() milliseconds.
// Returns the library's result code of the last try.
// A statement that would write is refused, without a step, once the
// process takes no more changes (CDBStatement::refuseWrites).
int firstStep(sqlite3_stmt *statement);

// Later steps of a statement (the rows after the first).
int nextStep(sqlite3_stmt *statement);

// Keeps a failed prepare or step as the calling thread's first failure
// (CDBStatement::firstFailure) unless it has one; result codes that are no
// failure are ignored.
void noteFailure(int resultCode, const char *message);
// The same with the connection's message; a write that a file-size limit
// stopped (an I/O error whose system error is EFBIG) names the database
// file and the limit.
void noteFailure(int resultCode, sqlite3 *db);

// The text for a failed step of the statement: the connection's message, or
// that the process takes no more changes when that refused it.
const char *stepErrorText(sqlite3_stmt *statement, int resultCode);

// Whether a failed statement is printed: not once the process is stopping
// (CDBStatement::refuseWrites). What fails from then on (a refused write, a
// wait for the database cut short) is the stop's doing, which the process
// reports itself; the callers still get the failure and its text.
inline bool reportsFailures()
{
    return !CDBStatement::writesRefused();
}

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
