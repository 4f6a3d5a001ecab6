// Transactions, single statements and the link rows that tie a parent record
// to its children.

#include "common/hintent/hintent.h"

#include <cstdio>

#include <sqlite3.h>

namespace {

// Prepares, binds (every value as UTF-8 text, in order) and runs one statement
// that returns no rows. A failed statement is reported with the class name.
bool runStatement(DBConnectionPtr &connection, const QString &sql, const QStringList &values,
                  const QString &reportName)
{
    CDBStatement *statement = connection->createStatement(sql);
    if (!statement)
        return false;
    bool ok = true;
    for (int i = 0; ok && i < values.size(); ++i) {
        const QByteArray text = values.at(i).toUtf8();
        ok = statement->bindText(i + 1, text.constData(), text.size());
    }
    if (ok)
        ok = statement->execute();
    if (!ok)
        statement->reportError(reportName);
    connection->releaseStatement(statement);
    return ok;
}

} // namespace

bool CHIntent::beginOrCommit(DBConnectionPtr &connection, bool begin)
{
    if (connection.isNull())
        return false;
    return runStatement(connection,
                        begin ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("COMMIT"),
                        QStringList(), m_className);
}

bool CHIntent::rollback(DBConnectionPtr &connection)
{
    if (connection.isNull())
        return false;
    return runStatement(connection, QStringLiteral("ROLLBACK"), QStringList(), m_className);
}

bool CHIntent::executeStatement(DBConnectionPtr &connection, const QString &sql,
                                bool rollbackOnFailure)
{
    return executeBound(connection, sql, QStringList(), rollbackOnFailure);
}

bool CHIntent::executeBound(DBConnectionPtr &connection, const QString &sql,
                            const QStringList &values, bool rollbackOnFailure)
{
    if (connection.isNull() || sql.isEmpty())
        return false;
    if (runStatement(connection, sql, values, m_className))
        return true;
    if (rollbackOnFailure)
        rollback(connection);
    return false;
}

HLinkMap CHIntent::loadChildLinks(DBConnectionPtr &connection, const QString &memberName,
                                  const QString &className, int parentId)
{
    HLinkMap links;
    if (className.isEmpty() || parentId <= 0 || connection.isNull())
        return links;

    QString sql = QStringLiteral("SELECT child_id , child_type, child_name FROM  %1_polymorphic "
                                 "WHERE parent_id='%2'")
                      .arg(className)
                      .arg(parentId);
    if (!memberName.isEmpty())
        sql += QStringLiteral(" AND child_name = ?");

    CDBStatement *statement = connection->createStatement(sql);
    if (!statement)
        return links;
    bool ok = true;
    if (!memberName.isEmpty()) {
        const QByteArray name = memberName.toUtf8();
        ok = statement->bindText(1, name.constData(), name.size());
    }
    if (ok)
        ok = statement->execute();
    if (!ok) {
        statement->reportError(m_className);
        connection->releaseStatement(statement);
        return links;
    }

    if (statement->columnCount() > 0) {
        // Columns are read by name; anything but the id and the type is the
        // member name.
        int idColumn = -1;
        int typeColumn = -1;
        int nameColumn = -1;
        for (int c = 0; c < statement->columnCount(); ++c) {
            const QString name = statement->columnName(c);
            if (name == QLatin1String("child_id"))
                idColumn = c;
            else if (name == QLatin1String("child_type"))
                typeColumn = c;
            else
                nameColumn = c;
        }
        do {
            bool okId = false, okType = false, okName = false;
            const int childId = statement->columnInt(idColumn, &okId);
            const QString childType = statement->columnText(typeColumn, &okType);
            const QString childName = statement->columnText(nameColumn, &okName);
            if (childId != 0 && !childType.isEmpty() && !childName.isEmpty())
                links.insert(childId, childType + QLatin1String("_h_") + childName);
        } while (statement->next());
    }
    connection->releaseStatement(statement);
    return links;
}

bool CHIntent::deleteChild(DBConnectionPtr &connection, int childId, const QString &childType,
                           const QString &childName, int parentId, const QString &parentClass)
{
    Q_UNUSED(childName);
    if (connection.isNull())
        return false;

    // Depth first: everything linked below the child goes before the child.
    const HLinkMap grandChildren = loadChildLinks(connection, QString(), childType, childId);
    for (auto it = grandChildren.constBegin(); it != grandChildren.constEnd(); ++it) {
        const QStringList parts = it.value().split(QStringLiteral("_h_"));
        const QString type = parts.value(0);
        const QString member = parts.value(1);
        if (!deleteChild(connection, it.key(), type, member, childId, childType))
            return false;
    }

    if (!executeStatement(connection,
                          QStringLiteral("DELETE  FROM %1 WHERE h_id_h_LONGLONG='%2'")
                              .arg(childType)
                              .arg(childId),
                          false))
        return false;

    return executeBound(connection,
                        QStringLiteral("DELETE FROM %1_polymorphic WHERE parent_id='%2' AND "
                                       "child_id='%3' AND child_type = ?")
                            .arg(parentClass)
                            .arg(parentId)
                            .arg(childId),
                        QStringList() << childType, false);
}

bool CHIntent::inTransaction(const DBConnectionPtr &connection)
{
    if (connection.isNull() || !connection->handle())
        return false;
    return sqlite3_get_autocommit(connection->handle()) == 0;
}
