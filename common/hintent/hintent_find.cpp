// Finders: id queries built on a class's table and the records loaded from
// the ids they return.

#include "common/hintent/conditionparser.h"
#include "common/hintent/hintent.h"
#include "common/hintent/hintent_internal.h"

#include <sqlite3.h>

using hintentdb::CPooledStatement;

namespace {

// The SQL text needs this column name, while setInt and the orderBy arguments take the member name
// h_id below, so the two constants are not interchangeable.
const QString kIdColumn = QStringLiteral("h_id_h_LONGLONG");
const QString kHId = QStringLiteral("h_id");

// SQLite reads the two-number form as offset first, then count: offset 20 with limit 10 gives "
// LIMIT 20 , 10", which skips twenty rows and returns at most ten. Both numbers are ints formatted
// here, so they go into the text instead of being bound.
QString limitClause(int offset, int limit)
{
    if (offset != 0)
        return QStringLiteral(" LIMIT %1 , %2").arg(offset).arg(limit);
    return QStringLiteral(" LIMIT %1 ").arg(limit);
}

// The id comes first in both variants because the runners read it as column 0. The finders below
// all ask for the short form.
QString selectList(bool withAttachable)
{
    return withAttachable
               ? QStringLiteral("SELECT h_id_h_LONGLONG,attachable_type_h_STRING,"
                                "attachable_id_h_LONGLONG FROM ")
               : QStringLiteral("SELECT h_id_h_LONGLONG FROM ");
}

// True when a statement whose rows were read to the end finished cleanly;
// false when stepping to a later row failed.
bool finishedCleanly(const CDBStatement *statement)
{
    return statement->resultCode() == SQLITE_DONE;
}

} // namespace

// The initialisers depend on one another in the order the members are declared in the class: the
// pool lends the connection, and the connection makes the statement. Reordering those declarations
// would use a member before it is set. With a null connection the statement is null too, which
// execute() turns into false.
hintentdb::CPooledStatement::CPooledStatement(const QString &sql, const QStringList &values)
    : mp_pool(CDBConnectionPool::getInstance()),
      m_connection(mp_pool->getConnection()),
      mp_statement(CHIntent::createBoundStatement(m_connection, sql, values, true))
{
}

hintentdb::CPooledStatement::~CPooledStatement()
{
    // The statement goes back through the connection that made it, so this must happen before the
    // connection returns to the pool. A non-null statement implies a non-null connection, since
    // createBoundStatement() gives none without one.
    if (mp_statement)
        m_connection->releaseStatement(mp_statement);
    mp_pool->releaseConnection(m_connection, false);
}

bool hintentdb::CPooledStatement::execute()
{
    if (!mp_statement)
        return false;
    if (mp_statement->execute())
        return true;
    mp_statement->reportError(QString());
    return false;
}

CDBStatement *CHIntent::createBoundStatement(DBConnectionPtr &connection, const QString &sql,
                                             const QStringList &values, bool cached)
{
    if (connection.isNull())
        return nullptr;
    CDBStatement *statement =
        cached ? connection->createCachedStatement(sql) : connection->createStatement(sql);
    if (!statement)
        return nullptr;
    for (int i = 0; i < values.size(); ++i) {
        // The length passed on is that of the UTF-8 bytes, not of the characters: "é" counts as 2.
        // SQLite numbers its parameters from 1, hence i + 1 for the value at index i.
        const QByteArray text = values.at(i).toUtf8();
        if (!statement->bindText(i + 1, text.constData(), text.size()))
            break;
    }
    return statement;
}

// Table names cannot be bound as parameters, so the name is made fit to stand in the SQL text.
// ASCII letters, digits and underscores pass unchanged unless a digit leads; anything else, the
// empty name included, is put in double quotes with inner quotes doubled. So my-class becomes
// "my-class" and a"b becomes "a""b".
QString CHIntent::sqlTableName(const QString &name)
{
    bool plain = !name.isEmpty() && !name.at(0).isDigit();
    for (const QChar c : name) {
        const ushort u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
              u == '_')) {
            plain = false;
            break;
        }
    }
    if (plain)
        return name;
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// ---- builders --------------------------------------------------------------

QString CHIntent::orderByClause(const QString &orderBy, bool ascending) const
{
    QString column;
    // The caller's orderBy text is only used to look up a member and is never copied into the SQL.
    // A name that is empty, unknown or without a column falls back to sorting by id instead of
    // failing the query.
    if (!orderBy.isEmpty() && member(orderBy))
        column = columnName(orderBy);
    if (column.isEmpty())
        column = kIdColumn;
    return QStringLiteral(" ORDER BY %1 %2")
        .arg(column, ascending ? QStringLiteral("ASC") : QStringLiteral("DESC"));
}

// Builds the single-member query as SQL plus the values to bind, without touching the database. A
// query with empty sql means it could not be built; the runners answer that with *ok left false,
// so callers need no check of their own.
SIdQuery CHIntent::buildIdQuery(const QString &memberName, const QStringList &values,
                                int offset, int limit, const QString &orderBy, bool ascending,
                                bool withAttachable, bool inList) const
{
    SIdQuery query;
    if (!member(memberName))
        return query;
    const QString column = columnName(memberName);
    if (column.isEmpty())
        return query;

    QString sql = selectList(withAttachable) + sqlTableName(m_className) +
                  QLatin1String(" WHERE ") + column;
    if (inList) {
        // An empty list counts as one empty text.
        const QStringList bound = values.isEmpty() ? QStringList(QString("")) : values;
        QStringList marks;
        // One mark per bound value keeps the parameter count equal to query.values: three values
        // give " IN (?,?,?)".
        for (int i = 0; i < bound.size(); ++i)
            marks.append(QStringLiteral("?"));
        sql += QLatin1String(" IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        query.values = bound;
    } else {
        sql += QLatin1String(" = ?");
        // Only the first value takes part in an equality query; further ones are ignored.
        query.values = QStringList(values.isEmpty() ? QString("") : values.first());
    }
    sql += orderByClause(orderBy, ascending) + limitClause(offset, limit);
    query.sql = sql;
    return query;
}

// Joins member and value pairs, matched by index, with AND. Lists of different length give no
// query. A pair with an unknown member or an empty value is dropped, which widens the result:
// members a, b, c with values "1", "", "3" search on a and c alone, binding "1" and "3".
SIdQuery CHIntent::buildIdQueryForLists(const QStringList &members, const QStringList &values,
                                        int offset, int limit, const QString &orderBy,
                                        bool ascending, bool withAttachable) const
{
    SIdQuery query;
    if (members.isEmpty() || values.isEmpty() || members.size() != values.size())
        return query;

    QStringList terms;
    QStringList bound;
    for (int i = 0; i < members.size(); ++i) {
        if (!member(members.at(i)) || values.at(i).isEmpty())
            continue;
        const QString column = columnName(members.at(i));
        if (column.isEmpty())
            continue;
        // Term and value are appended together, after all the skips, so the n-th "?" always
        // belongs to the n-th bound value.
        terms.append(column + QLatin1String(" = ?"));
        bound.append(values.at(i));
    }
    // Every pair skipped: no query, never a statement without its WHERE terms.
    if (terms.isEmpty())
        return query;

    query.sql = selectList(withAttachable) + sqlTableName(m_className) +
                QLatin1String(" WHERE ") + terms.join(QLatin1String(" AND ")) +
                orderByClause(orderBy, ascending) + limitClause(offset, limit);
    query.values = bound;
    return query;
}

SIdQuery CHIntent::buildConditionQuery(const QString &condition, int offset, int limit,
                                       const QString &orderBy, bool ascending) const
{
    SIdQuery query;
    if (condition.isEmpty())
        return query;
    CConditionParser parser(condition);
    const QString parsed = parser.parse();
    if (parsed.isEmpty())
        return query;

    QString where;
    QStringList bound;
    // An empty column for an unknown name makes appendConditionSql() stop and return false, so a
    // condition naming a member this class lacks gives no query at all.
    const auto memberColumn = [this](const QString &name) {
        return member(name) ? columnName(name) : QString();
    };
    // At this point where and bound may hold the terms written before the failing one. They are
    // dropped and an empty query is returned, so half a condition is never run.
    if (!hintentdb::appendConditionSql(parsed, memberColumn, &where, &bound))
        return SIdQuery();

    query.sql = QLatin1String("SELECT h_id_h_LONGLONG FROM ") + sqlTableName(m_className) +
                QLatin1String(" WHERE ") + where + orderByClause(orderBy, ascending) +
                limitClause(offset, limit);
    query.values = bound;
    return query;
}

// ---- runners ---------------------------------------------------------------

HIntentList CHIntent::loadByIds(const SIdQuery &query, const QString &className, bool *ok)
{
    *ok = false;
    HIntentList result;
    // Empty sql is how the builders report failure. Returning here leaves *ok false, which callers
    // can tell from a search that ran and matched nothing.
    if (query.sql.isEmpty())
        return result;

    // This object holds the connection until the function returns. The records below load over the
    // same connection while the id statement is still being stepped, so it must outlive the loop.
    CPooledStatement run(query.sql, query.values);
    if (!run.execute())
        return result;

    CDBStatement *statement = run.statement();
    bool failed = false;
    // No columns after a successful execute is taken as no rows: the loop is skipped and an empty
    // list is returned with *ok true.
    if (statement->columnCount() > 0) {
        // The body runs before the first next() because execute() already stands on the first row;
        // calling next() first would lose it.
        do {
            if (statement->columnCount() < 1)
                break;
            bool idOk = false;
            const int id = statement->columnInt(0, &idOk);
            // Each row gets its own object, since the list keeps them all.
            HSharedPtr record(createObject(className, false));
            if (!idOk || record.isNull()) {
                failed = true;
                break;
            }
            // The id is the only value set on the new record, so it has to be there before
            // storeOrLoad() is called to read the rest.
            record->setInt(kHId, id);
            // A record that cannot be read is never handed out as if it were.
            if (record->storeOrLoad(run.connection(), false, false) <= 0) {
                failed = true;
                break;
            }
            result.append(record);
        } while (statement->next());
        // next() returns false both at the end of the rows and on an error, so the result code has
        // to tell them apart. Without this check a list cut short would pass as complete.
        if (!failed && !finishedCleanly(statement)) {
            statement->reportError(QString());
            failed = true;
        }
    }

    // The result is all or nothing: if the third of three records fails to load, the two already
    // read are discarded and *ok stays false.
    if (failed)
        return HIntentList();
    *ok = true;
    return result;
}

// Fills the record the caller supplies and returns that same object. A null result has two
// meanings: with *ok true nothing matched, with *ok false the query or the load failed. Only the
// first row is read, so callers build their query with a limit of 1.
HSharedPtr CHIntent::loadById(HSharedPtr record, const SIdQuery &query, bool *ok)
{
    *ok = false;
    if (record.isNull() || query.sql.isEmpty())
        return HSharedPtr();

    CPooledStatement run(query.sql, query.values);
    if (!run.execute())
        return HSharedPtr();

    HSharedPtr found;
    bool failed = false;
    if (run.statement()->columnCount() > 0) {
        bool idOk = false;
        const int id = run.statement()->columnInt(0, &idOk);
        if (idOk) {
            record->setInt(kHId, id);
            if (record->storeOrLoad(run.connection(), false, false) > 0)
                found = record;
            else
                failed = true;
        } else {
            failed = true;
        }
    }

    if (failed)
        return HSharedPtr();
    *ok = true;
    return found;
}

// Answers whether the query gives a row, without reading its value or loading a record. *ok says
// that the query ran; the return value is only meaningful when it is true.
bool CHIntent::scalarQuery(const SIdQuery &query, bool *ok)
{
    *ok = false;
    if (query.sql.isEmpty())
        return false;

    CPooledStatement run(query.sql, query.values);
    if (!run.execute())
        return false;
    *ok = true;
    return run.statement()->columnCount() >= 1;
}

// ---- finders ---------------------------------------------------------------

HIntentList CHIntent::findAll(const QString &className, bool *ok, int offset, int limit,
                              const QString &orderBy, bool ascending)
{
    *ok = false;
    if (!isRegistered(className))
        return HIntentList();
    // The prototype serves only to resolve member names to columns; the records returned are
    // created separately in loadByIds().
    const HSharedPtr proto = prototype(className);
    if (proto.isNull())
        return HIntentList();

    SIdQuery query;
    // There is no WHERE part and nothing to bind, so the text is put together here instead of in a
    // builder. Each later arg() fills the lowest marker left, so offset must come before limit.
    if (offset != 0)
        query.sql = QStringLiteral("SELECT h_id_h_LONGLONG FROM %1 %2 LIMIT %3, %4")
                        .arg(sqlTableName(className), proto->orderByClause(orderBy, ascending))
                        .arg(offset)
                        .arg(limit);
    else
        query.sql = QStringLiteral("SELECT h_id_h_LONGLONG FROM %1 %2 LIMIT %3")
                        .arg(sqlTableName(className), proto->orderByClause(orderBy, ascending))
                        .arg(limit);
    return loadByIds(query, className, ok);
}

HIntentList CHIntent::findBy(const QString &className, bool *ok, const QString &member,
                             const QString &value, int offset, int limit,
                             const QString &orderBy, bool ascending)
{
    *ok = false;
    // An empty value is refused, not searched for, and leaves *ok false.
    if (!isRegistered(className) || member.isEmpty() || value.isEmpty())
        return HIntentList();
    const HSharedPtr proto = prototype(className);
    if (proto.isNull())
        return HIntentList();
    const SIdQuery query = proto->buildIdQuery(member, QStringList(value), offset, limit,
                                               orderBy, ascending, false, false);
    return loadByIds(query, className, ok);
}

HIntentList CHIntent::findBy(const QString &className, bool *ok, const QStringList &members,
                             const QStringList &values, int offset, int limit,
                             const QString &orderBy, bool ascending)
{
    *ok = false;
    if (!isRegistered(className) || members.isEmpty() || values.isEmpty())
        return HIntentList();
    const HSharedPtr proto = prototype(className);
    if (proto.isNull())
        return HIntentList();
    // Lists of unequal length, or ones whose pairs are all dropped, come back as an empty query
    // and so end as a failure, not as an empty match.
    const SIdQuery query = proto->buildIdQueryForLists(members, values, offset, limit, orderBy,
                                                       ascending, false);
    return loadByIds(query, className, ok);
}

HIntentList CHIntent::findIn(const QString &className, bool *ok, const QString &member,
                             const QStringList &values, int offset, int limit,
                             const QString &orderBy, bool ascending)
{
    *ok = false;
    // An empty list is refused here, so the builder's substitute of one empty text is not reached
    // from this finder. Empty entries inside a longer list are bound like the others, unlike in
    // findBy().
    if (!isRegistered(className) || member.isEmpty() || values.isEmpty())
        return HIntentList();
    const HSharedPtr proto = prototype(className);
    if (proto.isNull())
        return HIntentList();
    const SIdQuery query =
        proto->buildIdQuery(member, values, offset, limit, orderBy, ascending, false, true);
    return loadByIds(query, className, ok);
}

HIntentList CHIntent::findWhere(const QString &className, bool *ok, const QString &condition,
                                int offset, int limit, const QString &orderBy, bool ascending)
{
    *ok = false;
    if (!isRegistered(className) || condition.isEmpty())
        return HIntentList();
    const HSharedPtr proto = prototype(className);
    if (proto.isNull())
        return HIntentList();
    const SIdQuery query = proto->buildConditionQuery(condition, offset, limit, orderBy, ascending);
    return loadByIds(query, className, ok);
}

HSharedPtr CHIntent::findOne(const QString &className, bool *ok, const QString &member,
                             const QString &value)
{
    *ok = false;
    if (!isRegistered(className) || member.isEmpty() || value.isEmpty())
        return HSharedPtr();
    // One new object does both jobs: its members resolve the columns for the query, and loadById()
    // then fills it and hands it to the caller. That is why createObject() is used and not the
    // prototype.
    HSharedPtr record(createObject(className, false));
    if (record.isNull())
        return HSharedPtr();
    // Sorting by h_id upwards with a limit of 1 makes the choice repeatable when several rows
    // match: of ids 7 and 12, the record with 7 is returned.
    const SIdQuery query =
        record->buildIdQuery(member, QStringList(value), 0, 1, kHId, true, false, false);
    return loadById(record, query, ok);
}

HSharedPtr CHIntent::findOne(const QString &className, bool *ok, const QStringList &members,
                             const QStringList &values)
{
    *ok = false;
    if (!isRegistered(className) || members.isEmpty() || values.isEmpty())
        return HSharedPtr();
    HSharedPtr record(createObject(className, false));
    if (record.isNull())
        return HSharedPtr();
    const SIdQuery query = record->buildIdQueryForLists(members, values, 0, 1, kHId, true, false);
    return loadById(record, query, ok);
}

HSharedPtr CHIntent::findOneWhere(const QString &className, bool *ok, const QString &condition)
{
    *ok = false;
    if (!isRegistered(className) || condition.isEmpty())
        return HSharedPtr();
    HSharedPtr record(createObject(className, false));
    if (record.isNull())
        return HSharedPtr();
    const SIdQuery query = record->buildConditionQuery(condition, 0, 1, kHId, true);
    return loadById(record, query, ok);
}

bool CHIntent::exists(const QString &className, bool *ok, const QString &member,
                      const QString &value)
{
    *ok = false;
    if (!isRegistered(className) || member.isEmpty() || value.isEmpty())
        return false;
    const HSharedPtr proto = prototype(className);
    if (proto.isNull())
        return false;
    // The prototype is enough here because no record is filled; scalarQuery() only looks for a
    // first row.
    const SIdQuery query =
        proto->buildIdQuery(member, QStringList(value), 0, 1, kHId, true, false, false);
    return scalarQuery(query, ok);
}

bool CHIntent::exists(const QString &className, bool *ok, const QStringList &members,
                      const QStringList &values)
{
    *ok = false;
    if (!isRegistered(className) || members.isEmpty() || values.isEmpty())
        return false;
    const HSharedPtr proto = prototype(className);
    if (proto.isNull())
        return false;
    const SIdQuery query = proto->buildIdQueryForLists(members, values, 0, 1, kHId, true, false);
    return scalarQuery(query, ok);
}

// Returns -1 for any failure, so 0 reliably means an empty table. There is no ok flag to consult,
// and callers must test for the negative value before using the number.
int CHIntent::count(const QString &className)
{
    if (className.isEmpty() || prototype(className).isNull())
        return -1;

    CPooledStatement run(QStringLiteral("SELECT Count(*) FROM %1").arg(sqlTableName(className)),
                         QStringList());
    if (!run.execute() || run.statement()->columnCount() != 1)
        return -1;
    bool colOk = false;
    const int n = run.statement()->columnInt(0, &colOk);
    return colOk ? n : -1;
}
