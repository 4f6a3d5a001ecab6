// Deleting stored records with everything linked below them: a record that
// removes itself, and the rows that an id query selects.

#include "common/hintent/hintent.h"

#include <QVector>

#include <sqlite3.h>

namespace {

const QString kHId = QStringLiteral("h_id");
const QString kAttachableId = QStringLiteral("attachable_id");
const QString kAttachableType = QStringLiteral("attachable_type");
const QString kKeySeparator = QStringLiteral("_h_");

// One row selected by an id query.
struct SDeleteRow
{
    int id;
    int parentId;
    QString parentClass;
};

// The ids are bound (as the texts they were written as before), so that one
// prepared statement serves every row of a table.

QString deleteRowSql(const QString &table)
{
    return QStringLiteral("DELETE FROM %1 WHERE h_id_h_LONGLONG=?")
        .arg(CHIntent::sqlTableName(table));
}

QString deleteOwnLinksSql(const QString &table)
{
    return QStringLiteral("DELETE FROM %1 WHERE parent_id=?")
        .arg(CHIntent::sqlTableName(table + QLatin1String("_polymorphic")));
}

// The link row of (table, id) in its parent's link table.
QString deleteParentLinkSql(const QString &parentClass)
{
    return QStringLiteral("DELETE FROM %1 WHERE parent_id=? AND child_id=? AND "
                          "child_type = ?")
        .arg(CHIntent::sqlTableName(parentClass + QLatin1String("_polymorphic")));
}

} // namespace

bool CHIntent::remove()
{
    CDBConnectionPool *pool = CDBConnectionPool::getInstance();
    DBConnectionPtr connection = pool->getConnection();
    if (connection.isNull())
        return false;
    const bool result = deleteRecursive(connection, true);
    pool->releaseConnection(connection, false);
    return result;
}

bool CHIntent::deleteRecursive(DBConnectionPtr &connection, bool ownTransaction)
{
    if (connection.isNull())
        return false;
    if (ownTransaction && !beginOrCommit(connection, true))
        return false;

    bool ok = false;
    int id = getInt(kHId, &ok);
    if (!ok)
        id = -1;

    // Probe: deletes nothing, fails when the table is missing or read-only.
    if (!executeStatement(connection,
                          QStringLiteral("DELETE FROM %1 WHERE 0").arg(sqlTableName(m_className)),
                          ownTransaction))
        return false;

    HLinkMap links;
    if (id > 0) {
        bool linksOk = false;
        links = loadChildLinks(connection, QString(), m_className, id, &linksOk);
        if (!linksOk) {
            if (ownTransaction)
                rollback(connection);
            return false;
        }
    }

    // Children held in memory, each with its own subtree.
    const QStringList names = memberNames();
    for (const QString &name : names) {
        HIntentList children;
        if (!heldChildren(name, &children))
            continue;
        for (const HSharedPtr &child : children) {
            if (child.isNull())
                continue;
            const QString key = child->className() + kKeySeparator + name;
            bool idOk = false;
            const int childId = child->getInt(kHId, &idOk);
            if (!idOk || childId <= 0)
                continue;
            if (!child->deleteRecursive(connection, false)) {
                // Only the call that opened the transaction ends it.
                if (ownTransaction)
                    rollback(connection);
                return false;
            }
            links.remove(childId, key);
        }
    }

    // Children that only the database knows of.
    if (!deleteLinkedChildren(connection, links, id, m_className)) {
        // A subtree that cannot be deleted fails the whole removal, at any
        // depth: nothing is committed half deleted.
        if (ownTransaction)
            rollback(connection);
        return false;
    }

    if (id > 0) {
        const QString parentClass = getString(kAttachableType, &ok);
        bool parentOk = false;
        const int parentId = getInt(kAttachableId, &parentOk);
        if (!parentClass.isEmpty() && parentOk && parentId != -1) {
            if (!executeBound(connection, deleteParentLinkSql(parentClass),
                              {QString::number(parentId), QString::number(id), m_className},
                              ownTransaction))
                return false;
        }
        if (!executeBound(connection, deleteOwnLinksSql(m_className),
                          QStringList(QString::number(id)), ownTransaction))
            return false;
        if (!executeBound(connection, deleteRowSql(m_className),
                          QStringList(QString::number(id)), ownTransaction))
            return false;
    }

    resetStandardMembers();

    if (ownTransaction)
        return beginOrCommit(connection, false);
    return true;
}

bool CHIntent::deleteQueryRows(DBConnectionPtr &connection, const SIdQuery &idQuery)
{
    CDBStatement *statement = createBoundStatement(connection, idQuery.sql, idQuery.values);
    if (!statement)
        return false;
    if (!beginOrCommit(connection, true)) {
        connection->releaseStatement(statement);
        return false;
    }
    if (!statement->execute()) {
        statement->reportError(QString());
        connection->releaseStatement(statement);
        rollback(connection);
        return false;
    }

    // All matching rows are read before any is deleted, so that the deletes
    // never run under the open query (whose rows they may change).
    QVector<SDeleteRow> rows;
    const bool matched = statement->columnCount() > 0;
    if (matched) {
        int idColumn = -1;
        int parentIdColumn = -1;
        int parentClassColumn = -1;
        for (int c = 0; c < statement->columnCount(); ++c) {
            const QString name = statement->columnName(c);
            if (name.contains(QLatin1String("h_id")))
                idColumn = c;
            else if (name.contains(QLatin1String("attachable_id")))
                parentIdColumn = c;
            else if (name.contains(QLatin1String("attachable_type")))
                parentClassColumn = c;
        }
        do {
            SDeleteRow row{-1, -1, QString("")};
            bool colOk = false;
            if (idColumn >= 0) {
                const int id = statement->columnInt(idColumn, &colOk);
                if (colOk)
                    row.id = id;
            }
            if (parentIdColumn >= 0) {
                const int parentId = statement->columnInt(parentIdColumn, &colOk);
                if (colOk)
                    row.parentId = parentId;
            }
            if (parentClassColumn >= 0) {
                const QString parentClass = statement->columnText(parentClassColumn, &colOk);
                if (colOk)
                    row.parentClass = parentClass;
            }
            if (row.id > 0)
                rows.append(row);
        } while (statement->next());
        if (statement->resultCode() != SQLITE_DONE) {
            // Reading the rows broke off: delete none rather than some.
            statement->reportError(QString());
            connection->releaseStatement(statement);
            rollback(connection);
            return false;
        }
    }
    connection->releaseStatement(statement);

    // No row at all: nothing matched. Rows without a usable id are passed
    // over; the call then commits and succeeds without deleting anything.
    if (!matched) {
        beginOrCommit(connection, false);
        return false;
    }

    for (const SDeleteRow &row : rows) {
        bool linksOk = false;
        const HLinkMap links =
            loadChildLinks(connection, QString(), m_className, row.id, &linksOk);
        if (!linksOk) {
            rollback(connection);
            return false;
        }
        if (!deleteLinkedChildren(connection, links, row.id, m_className)) {
            rollback(connection);
            return false;
        }
        if (!row.parentClass.isEmpty() && row.parentId != -1) {
            if (!executeBound(connection, deleteParentLinkSql(row.parentClass),
                              {QString::number(row.parentId), QString::number(row.id),
                               m_className},
                              true))
                return false;
        }
        if (!executeBound(connection, deleteOwnLinksSql(m_className),
                          QStringList(QString::number(row.id)), true))
            return false;
        if (!executeBound(connection, deleteRowSql(m_className),
                          QStringList(QString::number(row.id)), true))
            return false;
    }
    return beginOrCommit(connection, false);
}

bool CHIntent::deleteByIdQuery(const HSharedPtr &prototype, const SIdQuery &idQuery)
{
    if (idQuery.sql.isEmpty() || prototype.isNull())
        return false;
    CDBConnectionPool *pool = CDBConnectionPool::getInstance();
    DBConnectionPtr connection = pool->getConnection();
    if (connection.isNull())
        return false;
    bool result = false;
    if (connection->isOpen())
        result = prototype->deleteQueryRows(connection, idQuery);
    pool->releaseConnection(connection, false);
    return result;
}

// The static deletes remove every matching row: their id queries carry no
// limit (-1).

bool CHIntent::deleteBy(const QString &className, const QString &member, const QString &value)
{
    const HSharedPtr proto = prototype(className);
    if (proto.isNull())
        return false;
    const SIdQuery query = proto->buildIdQuery(member, QStringList(value), 0, -1, kHId, true,
                                               true, false);
    return deleteByIdQuery(proto, query);
}

bool CHIntent::deleteBy(const QString &className, const QStringList &members,
                        const QStringList &values)
{
    const HSharedPtr proto = prototype(className);
    if (proto.isNull())
        return false;
    const SIdQuery query = proto->buildIdQueryForLists(members, values, 0, -1, kHId, true, true);
    return deleteByIdQuery(proto, query);
}

bool CHIntent::deleteIn(const QString &className, const QString &member,
                        const QStringList &values)
{
    const HSharedPtr proto = prototype(className);
    if (proto.isNull())
        return false;
    const SIdQuery query = proto->buildIdQuery(member, values, 0, -1, kHId, true, true, true);
    return deleteByIdQuery(proto, query);
}

bool CHIntent::deleteAll(const QString &className)
{
    const HSharedPtr proto = prototype(className);
    if (proto.isNull())
        return false;
    // The parent columns are selected too, so that the link rows that point
    // to the deleted rows from their parents go with them.
    SIdQuery query;
    query.sql = QStringLiteral("SELECT h_id_h_LONGLONG,attachable_type_h_STRING,"
                               "attachable_id_h_LONGLONG FROM %1")
                    .arg(sqlTableName(className));
    return deleteByIdQuery(proto, query);
}
