// Mapping of record classes onto tables: column names and types, creation of
// the tables with their unique index and link table, and the upgrade of a
// table that an older build created.

#include "common/hintent/hintent.h"
#include "common/hintent/hintent_internal.h"

#include <cstdio>

namespace {

// The column tag of a member type; empty for a type that has no column.
QString tagOfType(int type)
{
    switch (type) {
    case QVariant::LongLong:
        return QStringLiteral("LONGLONG");
    case QVariant::Bool:
        return QStringLiteral("BOOL");
    case QVariant::Double:
        return QStringLiteral("DOUBLE");
    case QVariant::String:
        return QStringLiteral("STRING");
    case QVariant::StringList:
        return QStringLiteral("STRINGLIST");
    default:
        break;
    }
    // An invalid QVariant has type 0. Answering it before the comparisons below keeps it from
    // matching a class id that might itself still be 0.
    if (type == 0)
        return QString();
    if (type == CHIntent::m_hsharedptr_id)
        return QStringLiteral("HINTENT");
    if (type == CHIntent::m_intlist_id)
        return QStringLiteral("INTLIST");
    if (type == CHIntent::m_doublelist_id)
        return QStringLiteral("DOUBLELIST");
    if (type == CHIntent::m_boollist_id)
        return QStringLiteral("BOOLLIST");
    if (type == CHIntent::m_hintentlist_id)
        return QStringLiteral("HINTENTLIST");
    // Types outside this list, QVariant::Int among them, get no tag and therefore no column name,
    // so an integer member has to be held as LongLong to be stored.
    return QString();
}

// An identifier as a quoted SQL name, for names that come from outside.
QString quotedName(const QString &name)
{
    QString quoted = name;
    // SQL writes a double quote inside a quoted name as two, so a"b becomes "a""b" and cannot end
    // the name early.
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

// Joins member name and type tag, so a LongLong member age maps to age_h_LONGLONG and h_id to
// h_id_h_LONGLONG, the name the UPDATE text spells out in its WHERE clause. A passed value decides
// the type in place of the stored member. The result is empty when there is no value or its type
// has no tag. Changing a tag would cut existing tables off from their columns.
QString CHIntent::columnName(const QString &memberName, const QVariant *value) const
{
    const QVariant *v = value ? value : member(memberName);
    if (!v)
        return QString();
    const QString tag = tagOfType(v->userType());
    if (tag.isEmpty())
        return QString();
    return memberName + QLatin1String("_h_") + tag;
}

QString CHIntent::lookupIndexName(const QString &table, const QString &memberName)
{
    return table + QLatin1Char('_') + memberName + QLatin1String("_index");
}

// Gives the declared SQL type, which is coarser than the tag: lists, strings and child members all
// become TEXT, and only the tag in the column name still tells them apart. An unknown member
// yields an empty type.
QString CHIntent::sqlColumnType(const QString &memberName, const QVariant *value) const
{
    const QVariant *v = value ? value : member(memberName);
    QString type;
    if (v) {
        const int t = v->userType();
        // INTEGER PRIMARY KEY makes h_id the table's rowid in SQLite, which is why an insert can
        // read its new id from last_insert_rowid().
        if (t == QVariant::LongLong)
            type = memberName == QLatin1String("h_id")
                       ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                       : QStringLiteral("INTEGER");
        else if (t == QVariant::Bool)
            type = QStringLiteral("VARCHAR(6)");
        else if (t == QVariant::Double)
            type = QStringLiteral("DOUBLE");
        else if (!tagOfType(t).isEmpty())
            type = QStringLiteral("TEXT");
    }
    // NOT NULL is more than a constraint here: syncTable reads it back from the table to learn
    // which unique keys the existing index already covers.
    if (m_uniqueKeys.contains(memberName))
        type += QLatin1String(" NOT NULL");
    return type;
}

// The inverse of tagOfType, ignoring case and surrounding blanks; a new member type has to be
// added to both, or syncTable reports a mismatch for its columns. An unknown or empty tag gives 0.
int CHIntent::typeFromTag(const QString &tag)
{
    const QString t = tag.trimmed().toUpper();
    if (t == QLatin1String("LONGLONG"))
        return QVariant::LongLong;
    if (t == QLatin1String("BOOL"))
        return QVariant::Bool;
    if (t == QLatin1String("DOUBLE"))
        return QVariant::Double;
    if (t == QLatin1String("STRING"))
        return QVariant::String;
    if (t == QLatin1String("HINTENT"))
        return m_hsharedptr_id;
    if (t == QLatin1String("STRINGLIST"))
        return QVariant::StringList;
    if (t == QLatin1String("INTLIST"))
        return m_intlist_id;
    if (t == QLatin1String("DOUBLELIST"))
        return m_doublelist_id;
    if (t == QLatin1String("BOOLLIST"))
        return m_boollist_id;
    if (t == QLatin1String("HINTENTLIST"))
        return m_hintentlist_id;
    return 0;
}

// Creates or upgrades the table of each registered active record class and stops at the first
// failure. Each table has its own transaction, so those finished before the failure stay. With no
// registry there is nothing to do, which counts as success.
bool CHIntent::createTables()
{
    if (!mp_registeredClasses)
        return true;
    for (auto it = mp_registeredClasses->constBegin(); it != mp_registeredClasses->constEnd();
         ++it) {
        const HSharedPtr &proto = it.value();
        if (proto.isNull() || !proto->isActiveRecord())
            continue;
        if (!proto->createTable()) {
            if (hintentdb::reportsFailures())
                printf("Error creating table for class %s\n",
                       proto->className().toLatin1().constData());
            return false;
        }
    }
    return true;
}

// Runs the upgrade check, the table, its link table and the indexes in one transaction, so that a
// failure part way leaves no half-built schema. It can be repeated on an existing table: syncTable
// then adds what is missing and the later statements use IF NOT EXISTS.
bool CHIntent::createTable()
{
    CDBConnectionPool *pool = CDBConnectionPool::getInstance();
    DBConnectionPtr connection = pool->getConnection();
    if (connection.isNull())
        return false;
    // On every failure below the connection is dropped, not given back:
    // closing it ends whatever is left of the transaction.
    if (!beginOrCommit(connection, true))
        return false;

    // 0 means no table was found and it is created below, 1 that an upgrade statement failed, 2
    // that the table exists and has been gone through.
    const int state = syncTable(connection);
    if (state == 1) {
        rollback(connection);
        return false;
    }
    const QString &table = m_className;
    if (state == 0) {
        QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (").arg(table);
        const QStringList members = memberNames();
        for (const QString &name : members) {
            sql += columnName(name) + QLatin1Char(' ') + sqlColumnType(name, member(name)) +
                   QLatin1Char(',');
        }
        // The unique index lists its columns in the order the class gives its
        // keys, so that the index is the same on every run.
        QStringList keyColumns;
        // A key that is not a member has no column name and would leave an empty entry in the
        // index list.
        for (const QString &key : m_uniqueKeys) {
            if (hasMember(key))
                keyColumns.append(columnName(key));
        }
        sql.chop(1);
        sql += QLatin1Char(')');
        if (!executeStatement(connection, sql, true))
            return false;
        if (!keyColumns.isEmpty()) {
            const QString index = QStringLiteral("CREATE UNIQUE INDEX %1_index ON %2 (")
                                      .arg(table, table) +
                                  keyColumns.join(QLatin1Char(',')) + QLatin1Char(')');
            if (!executeStatement(connection, index, true))
                return false;
        }
    }

    // The link table and its indexes. They are created for a table that
    // already exists too: an older database may have the class table alone.
    const QStringList linkStatements = {
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1_polymorphic ( h_id INTEGER PRIMARY KEY "
                       "AUTOINCREMENT,parent_id INTEGER NOT NULL,child_id INTEGER NOT "
                       "NULL,child_type TEXT NOT NULL,child_name TEXT NOT NULL)")
            .arg(table),
        QStringLiteral("CREATE INDEX IF NOT EXISTS %1_index_ONE ON %3_polymorphic ( parent_id "
                       ",child_name)")
            .arg(table, table),
        QStringLiteral("CREATE INDEX IF NOT EXISTS %1_index_TWO ON %3_polymorphic ( parent_id )")
            .arg(table, table),
        QStringLiteral("CREATE INDEX IF NOT EXISTS %1_index_THREE ON %3_polymorphic ( parent_id "
                       ",child_id,child_type)")
            .arg(table, table),
    };
    // QString::arg with two arguments fills the two lowest-numbered markers in order, so %3 in the
    // index texts takes the second argument although there is no %2.
    for (const QString &sql : linkStatements) {
        if (!executeStatement(connection, sql, true))
            return false;
    }

    // Plain indexes on the class's look-up members; created on an older
    // table too (its missing columns were added above).
    for (const QString &entry : m_lookupIndexes) {
        const QStringList names = entry.split(QLatin1Char(','));
        QStringList columns;
        for (const QString &name : names) {
            if (hasMember(name))
                columns.append(columnName(name));
        }
        // An entry naming an unknown member is skipped whole, since an index on the remaining
        // columns would carry a misleading name. An entry "name,city" for table T becomes
        // T_name_city_index over both columns in that order.
        if (columns.size() != names.size())
            continue;
        const QString sql =
            QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                .arg(lookupIndexName(table, names.join(QLatin1Char('_'))), table,
                     columns.join(QLatin1Char(',')));
        if (!executeStatement(connection, sql, true))
            return false;
    }

    if (!beginOrCommit(connection, false))
        return false;
    // Given back only after the commit, so that the next user of the connection does not start
    // inside this transaction.
    pool->releaseConnection(connection, false);
    // Statements prepared before may stand on the table as it was.
    CDBConnection::invalidateStatementCaches();
    return true;
}

// Compares the stored columns with the class's members, adds the missing ones and rebuilds the
// unique index when a key is new. It opens no transaction itself: the caller must hold one, and
// roll back on 1, because the index may already have been dropped by then.
int CHIntent::syncTable(DBConnectionPtr &connection)
{
    if (connection.isNull())
        return 0;
    const QString &table = m_className;
    CDBStatement *pragma =
        connection->createStatement(QStringLiteral("pragma table_info( %1 )").arg(table));
    if (!pragma)
        return 0;
    if (!pragma->execute() || pragma->columnCount() == 0) {
        connection->releaseStatement(pragma);
        return 0;
    }

    // Both lists start full and are struck off as columns are read; what is left after the loop is
    // what the table lacks.
    QStringList missing = memberNames();
    QStringList keysWithoutNotNull = m_uniqueKeys;
    QStringList notNullColumns;

    int nameColumn = -1;
    int notNullColumn = -1;
    for (int c = 0; c < pragma->columnCount(); ++c) {
        const QString name = pragma->columnName(c);
        if (name == QLatin1String("name"))
            nameColumn = c;
        else if (name == QLatin1String("notnull"))
            notNullColumn = c;
    }

    // The body runs before the first next() because execute() is expected to have left the
    // statement on the first row.
    do {
        bool ok = false;
        const QString column = pragma->columnText(nameColumn, &ok);
        const bool notNull = pragma->columnInt(notNullColumn, &ok) != 0;
        // h_id_h_LONGLONG splits into h_id and LONGLONG. Only the first two parts are used, so a
        // member name must not itself contain _h_.
        const QStringList parts = column.split(QStringLiteral("_h_"));
        const QString memberName = parts.value(0);
        const QString tag = parts.value(1);
        if (missing.contains(memberName)) {
            missing.removeAll(memberName);
            // A changed type is only printed: the column keeps its old name and tag, and the
            // upgrade goes on.
            if (typeFromTag(tag) != memberType(memberName)) {
                printf("Error %s data mismatch for variable %s got %s type from table\n",
                       table.toLatin1().constData(), memberName.toLatin1().constData(),
                       tag.toLatin1().constData());
            }
        }
        // Keys are matched by member name, while the full column name is kept for building the
        // index again.
        if (notNull) {
            keysWithoutNotNull.removeAll(memberName);
            notNullColumns.append(column);
        }
    } while (pragma->next());

    // Columns of members that are new to the class. Other programs of the
    // engine add them the same way, so the default stays 0 for every type.
    for (const QString &name : missing) {
        if (!hasMember(name))
            continue;
        // SQLite refuses to add a NOT NULL column without a non-null default, and sqlColumnType
        // adds NOT NULL for a unique key, so the DEFAULT clause is needed here. Existing rows read
        // 0 in the new column.
        const QString sql = QStringLiteral("ALTER TABLE ") + table +
                            QStringLiteral(" ADD COLUMN ") + columnName(name) +
                            QLatin1Char(' ') + sqlColumnType(name, member(name)) +
                            QStringLiteral(" DEFAULT ") + QStringLiteral("0");
        if (!executeStatement(connection, sql, false)) {
            connection->releaseStatement(pragma);
            return 1;
        }
    }

    // For keys name and city on a table where only name is NOT NULL, city is left over, and the
    // index becomes (city_h_STRING, name_h_STRING) if both are strings.
    if (!keysWithoutNotNull.isEmpty()) {
        // A key without a NOT NULL column is new to the table: the unique
        // index is built again over it and every NOT NULL column.
        if (!executeStatement(connection,
                              QStringLiteral("DROP INDEX IF EXISTS %1_index").arg(table), false)) {
            connection->releaseStatement(pragma);
            return 1;
        }
        QString sql =
            QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1_index ON %2 (").arg(table, table);
        for (const QString &key : keysWithoutNotNull) {
            if (hasMember(key))
                sql += columnName(key) + QLatin1Char(',');
        }
        for (const QString &column : notNullColumns)
            sql += column + QLatin1Char(',');
        sql.chop(1);
        sql += QLatin1Char(')');
        if (!executeStatement(connection, sql, false)) {
            connection->releaseStatement(pragma);
            return 1;
        }
    }
    connection->releaseStatement(pragma);
    return 2;
}

// Appends one Class.member entry for each member of the registered prototype, such as T.h_id.
// Entries already in items are kept, and on failure nothing is added.
bool CHIntent::expandClassItem(const QString &className, QStringList &items)
{
    const HSharedPtr proto = prototype(className);
    if (proto.isNull()) {
        printf("Class %s not registered or doesn't exist\n", className.toLatin1().constData());
        return false;
    }
    if (!proto->isActiveRecord()) {
        printf("Class %s is not an active record enabled class\n",
               className.toLatin1().constData());
        return false;
    }
    for (const QString &name : proto->memberNames())
        items.append(className + QLatin1Char('.') + name);
    return true;
}

// Drops the named table alone; its _polymorphic link table stays. Without IF EXISTS, a table that
// is not there makes the call fail.
bool CHIntent::dropTable(const QString &table)
{
    CDBConnectionPool *pool = CDBConnectionPool::getInstance();
    DBConnectionPtr connection = pool->getConnection();
    if (connection.isNull())
        return false;
    // The name may come from a maintenance command line: it is quoted.
    CDBStatement *statement =
        connection->createStatement(QStringLiteral("DROP TABLE %1").arg(quotedName(table)));
    if (!statement)
        return false;
    const bool ok = statement->execute();
    // The error is reported while the statement is still held, before it goes back to the
    // connection.
    if (!ok)
        statement->reportError(table);
    connection->releaseStatement(statement);
    pool->releaseConnection(connection, false);
    CDBConnection::invalidateStatementCaches();
    return ok;
}
