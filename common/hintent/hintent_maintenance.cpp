// Maintenance of the engine database by table name: listing tables, emptying
// columns and dropping tables with their link tables.

#include "common/hintent/hintent.h"

#include <cstdio>

namespace {

// SQL identifier quoting: an inner quote is doubled, so a"b comes out as "a""b". Names cannot be
// bound as statement parameters, which is why they are quoted into the text.
QString quotedName(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Removes the first entry equal to name (case-sensitive).
void removeFirst(QStringList &list, const QString &name)
{
    const int at = list.indexOf(name);
    if (at >= 0)
        list.removeAt(at);
}

} // namespace

QStringList CHIntent::listTables()
{
    QStringList tables;
    CDBConnectionPool *pool = CDBConnectionPool::getInstance();
    DBConnectionPtr connection = pool->getConnection();
    if (connection.isNull())
        return tables;
    CDBStatement *statement = connection->createStatement(
        QStringLiteral("SELECT Name FROM sqlite_master WHERE type = '%1'")
            .arg(QStringLiteral("table")));
    if (!statement)
        return tables;
    if (!statement->execute()) {
        statement->reportError(QStringLiteral("sqlite_master"));
    } else if (statement->columnCount() > 0) {
        do {
            for (int c = 0; c < statement->columnCount(); ++c) {
                if (statement->columnName(c) != QLatin1String("name"))
                    continue;
                bool ok = false;
                tables.append(statement->columnText(c, &ok));
            }
        } while (statement->next());
    }
    connection->releaseStatement(statement);
    pool->releaseConnection(connection, false);
    return tables;
}

// Sets the given columns to the empty text in every row of the table. The table's own column list
// is read first, and only names found there enter the single UPDATE; other names are ignored as
// long as one matches.
bool CHIntent::resetColumns(const QString &table, const QStringList &columns)
{
    CDBConnectionPool *pool = CDBConnectionPool::getInstance();
    DBConnectionPtr connection = pool->getConnection();
    if (connection.isNull() || !connection->isOpen())
        return false;

    CDBStatement *pragma = connection->createStatement(
        QStringLiteral("pragma table_info( %1 )").arg(quotedName(table)));
    if (!pragma) {
        pool->releaseConnection(connection, false);
        return false;
    }
    if (!pragma->execute() || pragma->columnCount() == 0) {
        connection->releaseStatement(pragma);
        pool->releaseConnection(connection, false);
        return false;
    }

    QString sql = QStringLiteral("UPDATE %1 SET ").arg(quotedName(table));
    int nameColumn = -1;
    for (int c = 0; c < pragma->columnCount(); ++c) {
        if (pragma->columnName(c) == QLatin1String("name"))
            nameColumn = c;
    }
    do {
        bool ok = false;
        const QString column = pragma->columnText(nameColumn, &ok);
        // Matched with case, unlike the table name in runMaintenanceCommand: Id does not match a
        // column id.
        if (!column.isEmpty() && columns.contains(column))
            sql += quotedName(column) + QStringLiteral("='', ");
    } while (pragma->next());
    connection->releaseStatement(pragma);

    // With no matching column the text ends in "SET " and fails to run.
    const int lastComma = sql.lastIndexOf(QLatin1Char(','));
    // Each column adds a trailing comma, so the last one is turned into the end of the statement:
    // "a"='', "b"='', becomes "a"='', "b"='';
    if (lastComma >= 0)
        sql.replace(lastComma, 1, QLatin1Char(';'));

    CDBStatement *statement = connection->createStatement(sql);
    const bool ok = statement && statement->execute();
    if (statement)
        connection->releaseStatement(statement);
    pool->releaseConnection(connection, false);
    return ok;
}

// Each argument is either a table name, which drops the table, or table:column,column, which
// empties those columns. Arguments run in order and the first failure ends the run; what earlier
// ones changed is not undone here.
bool CHIntent::runMaintenanceCommand(const QStringList &arguments)
{
    QStringList tables = listTables();
    if (arguments.isEmpty())
        return true;

    for (const QString &argument : arguments) {
        const QStringList parts = argument.split(QLatin1Char(':'));
        QString table;
        QStringList columns;
        if (parts.size() == 1) {
            table = parts.at(0);
        } else if (parts.size() == 2) {
            table = parts.at(0);
            // Empty parts are skipped, so "t:" and "t:," both leave columns empty and the table is
            // dropped, just as for plain "t".
            if (!parts.at(1).isEmpty())
                columns = parts.at(1).split(QLatin1Char(','), Qt::SkipEmptyParts);
        }

        // Also catches an argument with two or more colons: neither branch above took it, so table
        // is still empty.
        if (table.isEmpty()) {
            printf("%s\n", "Table name is not provided in the commandline");
            return false;
        }
        // SQLite compares table names without regard to case, so the check does too.
        if (!tables.contains(table, Qt::CaseInsensitive)) {
            printf("%s\n", QStringLiteral("%1 table is not present in the DB")
                               .arg(table)
                               .toLocal8Bit()
                               .constData());
            return false;
        }
        const bool ok = columns.isEmpty() ? dropTable(table) : resetColumns(table, columns);
        if (!ok) {
            printf("Failed to reset column or drop the table : %s \n",
                   table.toLocal8Bit().constData());
            return false;
        }
        removeFirst(tables, table);
    }
    return true;
}

// Drops each table together with its link table. Unlike runMaintenanceCommand it goes on after a
// failure, and returns false if any name was missing or any drop failed.
bool CHIntent::dropTables(const QStringList &names)
{
    QStringList tables = listTables();
    bool result = true;
    for (const QString &name : names) {
        if (!tables.contains(name, Qt::CaseInsensitive)) {
            printf("Unable to find the table %s for dropping\n", name.toLocal8Bit().constData());
            result = false;
            continue;
        }
        if (!dropTable(name)) {
            printf("Failed to drop the table : %s \n", name.toLocal8Bit().constData());
            result = false;
            continue;
        }
        removeFirst(tables, name);
        // The suffix is the one readLinks uses for the links of a class. A table without a link
        // table is no failure, and the link table is tried only once the main one is gone.
        const QString linkTable = name + QStringLiteral("_polymorphic");
        if (tables.contains(linkTable, Qt::CaseInsensitive)) {
            if (dropTable(linkTable)) {
                removeFirst(tables, linkTable);
            } else {
                printf("Failed to drop the table : %s \n", linkTable.toLocal8Bit().constData());
                result = false;
            }
        }
    }
    return result;
}
