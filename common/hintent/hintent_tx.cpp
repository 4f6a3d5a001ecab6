// Transactions, single statements and the link rows that tie a parent record
// to its children.

#include "common/hintent/hintent.h"
#include "common/hintent/hintent_internal.h"
#include "common/hintent/hintent_txscope.h"

#include <cstdio>

#include <sqlite3.h>

namespace {

// Prepares (or takes from the open scope), binds (every value as UTF-8 text,
// in order) and runs one statement that returns no rows. A failed statement
// is reported with the class name.
bool runStatement(DBConnectionPtr &connection, const QString &sql, const QStringList &values,
                  const QString &reportName)
{
    if (!connection->isOpen()) {
        printf("ERROR :: Database not yet initialized");
        return false;
    }
    CHIntent::CTreeStatement statement(connection, sql);
    bool ok = true;
    for (int i = 0; ok && i < values.size(); ++i)
        ok = statement.bindText(i + 1, values.at(i));
    if (ok) {
        statement.step();
        ok = !statement.failed();
    } else {
        statement.step();   // prints the execution error, as for a failed bind
    }
    if (!ok)
        statement.report(reportName);
    return ok;
}

} // namespace

bool CHIntent::beginOrCommit(DBConnectionPtr &connection, bool begin)
{
    if (connection.isNull())
        return false;
    if (CHIntentTxScope::isScoped(connection))
        return CHIntentTxScope::nestedStep(connection, begin ? CHIntentTxScope::Step::Begin
                                                             : CHIntentTxScope::Step::Commit);
    return runStatement(connection,
                        begin ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("COMMIT"),
                        QStringList(), m_className);
}

bool CHIntent::rollback(DBConnectionPtr &connection)
{
    if (connection.isNull())
        return false;
    if (CHIntentTxScope::isScoped(connection))
        return CHIntentTxScope::nestedStep(connection, CHIntentTxScope::Step::Rollback);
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
                                  const QString &className, int parentId, bool *ok)
{
    HLinkMap links;
    if (ok)
        *ok = true;
    if (className.isEmpty() || parentId <= 0 || connection.isNull())
        return links;
    if (!connection->isOpen()) {
        printf("ERROR :: Database not yet initialized");
        if (ok)
            *ok = false;
        return links;
    }

    // The parent id is a parameter too, so that one prepared statement
    // serves every parent of the class within an operation.
    QString sql = QStringLiteral("SELECT child_id , child_type, child_name FROM  %1 "
                                 "WHERE parent_id=?1")
                      .arg(sqlTableName(className + QLatin1String("_polymorphic")));
    if (!memberName.isEmpty())
        sql += QStringLiteral(" AND child_name = ?2");

    CTreeStatement statement(connection, sql);
    bool bound = statement.bindInt64(1, parentId);
    if (bound && !memberName.isEmpty())
        bound = statement.bindText(2, memberName);
    bool onRow = statement.step();
    if (!bound || statement.failed()) {
        statement.report(m_className);
        if (ok)
            *ok = false;
        return links;
    }
    if (onRow) {
        // Columns are read by name; anything but the id and the type is the
        // member name.
        int idColumn = -1;
        int typeColumn = -1;
        int nameColumn = -1;
        for (int c = 0; c < statement.columnCount(); ++c) {
            const QString name = statement.columnName(c);
            if (name == QLatin1String("child_id"))
                idColumn = c;
            else if (name == QLatin1String("child_type"))
                typeColumn = c;
            else
                nameColumn = c;
        }
        do {
            const int childId = static_cast<int>(statement.columnInt64(idColumn));
            const QString childType = statement.columnText(typeColumn);
            const QString childName = statement.columnText(nameColumn);
            if (childId != 0 && !childType.isEmpty() && !childName.isEmpty())
                links.insert(childId, childType + QLatin1String("_h_") + childName);
        } while (statement.step());
        if (statement.failed()) {
            statement.report(m_className);
            if (ok)
                *ok = false;
        }
    }
    return links;
}

bool CHIntent::deleteChild(DBConnectionPtr &connection, int childId, const QString &childType,
                           const QString &childName, int parentId, const QString &parentClass)
{
    Q_UNUSED(childName);
    if (connection.isNull())
        return false;

    // Depth first: everything linked below the child goes before the child.
    bool linksOk = false;
    const HLinkMap grandChildren =
        loadChildLinks(connection, QString(), childType, childId, &linksOk);
    if (!linksOk)
        return false;   // children that cannot be listed would be orphaned
    if (!deleteLinkedChildren(connection, grandChildren, childId, childType))
        return false;

    if (!executeStatement(connection,
                          QStringLiteral("DELETE  FROM %1 WHERE h_id_h_LONGLONG='%2'")
                              .arg(sqlTableName(childType), QString::number(childId)),
                          false))
        return false;

    return executeBound(connection,
                        QStringLiteral("DELETE FROM %1 WHERE parent_id='%2' AND "
                                       "child_id='%3' AND child_type = ?")
                            .arg(sqlTableName(parentClass + QLatin1String("_polymorphic")),
                                 QString::number(parentId), QString::number(childId)),
                        QStringList() << childType, false);
}

bool CHIntent::deleteLinkedChildren(DBConnectionPtr &connection, const HLinkMap &links,
                                    int parentId, const QString &parentClass)
{
    for (auto it = links.constBegin(); it != links.constEnd(); ++it) {
        const QStringList parts = it.value().split(QStringLiteral("_h_"));
        if (!deleteChild(connection, it.key(), parts.value(0), parts.value(1), parentId,
                         parentClass))
            return false;
    }
    return true;
}

bool CHIntent::inTransaction(const DBConnectionPtr &connection)
{
    if (connection.isNull() || !connection->handle())
        return false;
    return sqlite3_get_autocommit(connection->handle()) == 0;
}

// ---- statement reuse within one operation ----------------------------------

namespace {

struct SStatementCache
{
    sqlite3 *handle = nullptr;
    QHash<QString, sqlite3_stmt *> idle;   // prepared, not in use
};

thread_local SStatementCache *tl_cache = nullptr;

} // namespace

CHIntent::CStatementScope::CStatementScope(const DBConnectionPtr &connection)
    : mp_cache(nullptr), mp_outer(nullptr)
{
    sqlite3 *handle = connection.isNull() ? nullptr : connection->handle();
    if (!handle || (tl_cache && tl_cache->handle == handle))
        return;
    SStatementCache *cache = new SStatementCache;
    cache->handle = handle;
    mp_outer = tl_cache;
    mp_cache = cache;
    tl_cache = cache;
}

CHIntent::CStatementScope::~CStatementScope()
{
    SStatementCache *cache = static_cast<SStatementCache *>(mp_cache);
    if (!cache)
        return;
    for (sqlite3_stmt *statement : qAsConst(cache->idle))
        sqlite3_finalize(statement);
    tl_cache = static_cast<SStatementCache *>(mp_outer);
    delete cache;
}

CHIntent::CTreeStatement::CTreeStatement(DBConnectionPtr &connection, const QString &sql)
    : m_sql(sql), mp_statement(nullptr), mp_cache(nullptr), m_resultCode(SQLITE_OK),
      m_stepped(false)
{
    sqlite3 *handle = connection.isNull() ? nullptr : connection->handle();
    if (!handle || !connection->isOpen()) {
        printf("ERROR :: Database not yet initialized");
        m_resultCode = SQLITE_MISUSE;
        return;
    }
    SStatementCache *cache = (tl_cache && tl_cache->handle == handle) ? tl_cache : nullptr;
    if (cache) {
        // A statement of this text that is in use (a caller further up still
        // reads it) is not in the idle set: a second one is prepared then.
        sqlite3_stmt *statement = cache->idle.take(sql);
        if (statement) {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
            mp_statement = statement;
            mp_cache = cache;
            return;
        }
    }
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    m_resultCode = sqlite3_prepare_v2(handle, text.constData(), text.size() + 1, &statement,
                                      nullptr);
    if (m_resultCode != SQLITE_OK || !statement) {
        if (m_resultCode == SQLITE_OK)
            m_resultCode = SQLITE_ERROR;   // an empty text
        m_error = sqlite3_errmsg(handle);
        sqlite3_finalize(statement);
        return;
    }
    mp_statement = statement;
    mp_cache = cache;
}

CHIntent::CTreeStatement::~CTreeStatement()
{
    sqlite3_stmt *statement = static_cast<sqlite3_stmt *>(mp_statement);
    if (!statement)
        return;
    SStatementCache *cache = static_cast<SStatementCache *>(mp_cache);
    // The scope may have closed meanwhile only if the statement outlived it,
    // which the layer never does; a statement whose text is already idle
    // again (a nested twin) is simply finalised.
    if (cache && cache == tl_cache) {
        if (!cache->idle.contains(m_sql)) {
            sqlite3_reset(statement);
            cache->idle.insert(m_sql, statement);
            return;
        }
    }
    sqlite3_finalize(statement);
}

bool CHIntent::CTreeStatement::isValid() const
{
    return mp_statement != nullptr;
}

int CHIntent::CTreeStatement::parameterIndex(const QString &name) const
{
    if (!mp_statement)
        return 0;
    return sqlite3_bind_parameter_index(static_cast<sqlite3_stmt *>(mp_statement),
                                        name.toUtf8().constData());
}

bool CHIntent::CTreeStatement::bindText(int index, const QString &text)
{
    if (!mp_statement || m_resultCode != SQLITE_OK || m_stepped)
        return false;
    const QByteArray bytes = text.toUtf8();
    m_resultCode = sqlite3_bind_text(static_cast<sqlite3_stmt *>(mp_statement), index,
                                     bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
    return m_resultCode == SQLITE_OK;
}

bool CHIntent::CTreeStatement::bindInt64(int index, qint64 value)
{
    if (!mp_statement || m_resultCode != SQLITE_OK || m_stepped)
        return false;
    m_resultCode = sqlite3_bind_int64(static_cast<sqlite3_stmt *>(mp_statement), index, value);
    return m_resultCode == SQLITE_OK;
}

bool CHIntent::CTreeStatement::bindDouble(int index, double value)
{
    if (!mp_statement || m_resultCode != SQLITE_OK || m_stepped)
        return false;
    m_resultCode = sqlite3_bind_double(static_cast<sqlite3_stmt *>(mp_statement), index, value);
    return m_resultCode == SQLITE_OK;
}

bool CHIntent::CTreeStatement::step()
{
    sqlite3_stmt *statement = static_cast<sqlite3_stmt *>(mp_statement);
    if (!statement || (m_resultCode != SQLITE_OK && m_resultCode != SQLITE_ROW)) {
        if (!m_stepped) {
            printf("Error while executing the statement  %d :: %s\n", m_resultCode,
                   statement ? sqlite3_errmsg(sqlite3_db_handle(statement))
                             : m_error.constData());
            fflush(stdout);
            m_stepped = true;
        }
        return false;
    }
    const bool first = !m_stepped;
    m_stepped = true;
    // Another connection holds the database: the first step waits for it,
    // as every statement of the layer does, up to the layer's common limit.
    m_resultCode = first ? hintentdb::firstStep(statement) : sqlite3_step(statement);
    if (m_resultCode == SQLITE_ROW)
        return true;
    if (m_resultCode == SQLITE_DONE)
        return false;
    printf("Error while executing the statement  %d :: %s\n", m_resultCode,
           sqlite3_errmsg(sqlite3_db_handle(statement)));
    fflush(stdout);
    return false;
}

bool CHIntent::CTreeStatement::failed() const
{
    return m_resultCode != SQLITE_OK && m_resultCode != SQLITE_ROW &&
           m_resultCode != SQLITE_DONE;
}

void CHIntent::CTreeStatement::report(const QString &className) const
{
    sqlite3_stmt *statement = static_cast<sqlite3_stmt *>(mp_statement);
    printf("%s Error %d :: %s\n", className.toLatin1().constData(), m_resultCode,
           statement ? sqlite3_errmsg(sqlite3_db_handle(statement)) : m_error.constData());
    fflush(stdout);
}

int CHIntent::CTreeStatement::columnCount() const
{
    if (!mp_statement || m_resultCode != SQLITE_ROW)
        return 0;
    return sqlite3_data_count(static_cast<sqlite3_stmt *>(mp_statement));
}

QString CHIntent::CTreeStatement::columnName(int column) const
{
    if (!mp_statement)
        return QString();
    const char *name = sqlite3_column_name(static_cast<sqlite3_stmt *>(mp_statement), column);
    return name ? QString::fromUtf8(name) : QString();
}

QString CHIntent::CTreeStatement::columnText(int column) const
{
    sqlite3_stmt *statement = static_cast<sqlite3_stmt *>(mp_statement);
    if (!statement || m_resultCode != SQLITE_ROW)
        return QString();
    const char *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

qint64 CHIntent::CTreeStatement::columnInt64(int column) const
{
    if (!mp_statement || m_resultCode != SQLITE_ROW)
        return 0;
    return sqlite3_column_int64(static_cast<sqlite3_stmt *>(mp_statement), column);
}

double CHIntent::CTreeStatement::columnDouble(int column) const
{
    if (!mp_statement || m_resultCode != SQLITE_ROW)
        return 0.0;
    return sqlite3_column_double(static_cast<sqlite3_stmt *>(mp_statement), column);
}
