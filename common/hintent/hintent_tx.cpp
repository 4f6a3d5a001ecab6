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
    // The pointer itself is used unchecked; beginOrCommit, rollback and executeBound each test
    // isNull before they call.
    if (!connection->isOpen()) {
        printf("ERROR :: Database not yet initialized");
        return false;
    }
    CHIntent::CTreeStatement statement(connection, sql);
    bool ok = true;
    // SQLite counts parameters from 1, the list from 0. The first failed bind ends the loop.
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

// Opens or commits a transaction in one of two ways. Inside a CHIntentTxScope the step is passed
// on to nestedStep, for SQLite refuses a BEGIN within an open transaction. Without a scope the SQL
// command is run directly. rollback makes the same choice.
bool CHIntent::beginOrCommit(DBConnectionPtr &connection, bool begin)
{
    if (connection.isNull())
        return false;
    // A scope of this thread that waits for its first write begins here.
    if (begin && !CHIntentTxScope::beforeWrite(connection))
        return false;
    if (CHIntentTxScope::isScoped(connection))
        return CHIntentTxScope::nestedStep(connection, begin ? CHIntentTxScope::Step::Begin
                                                             : CHIntentTxScope::Step::Commit);
    // IMMEDIATE takes the write lock at once, so a competing writer is met here and not halfway
    // through the changes.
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

// Runs one statement without rows, its values bound as text in order. rollbackOnFailure asks for
// the transaction to be undone, not just this statement, so a step within a longer operation, such
// as deleteChild, passes false and leaves that to its caller. The result of the rollback is not
// looked at: the answer is false either way.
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

// Reads the link rows of one parent from the _polymorphic table of its class into a map from child
// id to type_h_name, for example from 7 to Author_h_writer. With a member name only the children
// of that member come back; with an empty one all of them do, which deleteChild relies on. *ok,
// when given, tells an empty map from a failed read.
HLinkMap CHIntent::loadChildLinks(DBConnectionPtr &connection, const QString &memberName,
                                  const QString &className, int parentId, bool *ok)
{
    HLinkMap links;
    if (ok)
        *ok = true;
    // Without a class, a positive parent id or a connection nothing is looked up: the map is empty
    // and *ok stays true.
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
    // step is called even after a failed bind: it then executes nothing and returns false, and the
    // test below catches the failure.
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
            // Incomplete link rows are skipped. A NULL id reads as 0, a NULL type or name as an
            // empty text.
            if (childId != 0 && !childType.isEmpty() && !childName.isEmpty())
                links.insert(childId, childType + QLatin1String("_h_") + childName);
        } while (statement.step());
        // step returns false at the end and on an error alike. After an error the map holds only
        // part of the links, and *ok false tells the caller so.
        if (statement.failed()) {
            statement.report(m_className);
            if (ok)
                *ok = false;
        }
    }
    return links;
}

// Deletes one child with everything below it, then the link row that ties it to its parent. It
// calls itself through deleteLinkedChildren, and a child without links ends the descent. No
// transaction is begun or rolled back here: after false, rows deleted so far stay deleted unless
// the caller undoes them with a transaction of its own.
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

    // The ids are bound (as the texts they were written as before), so that
    // one prepared statement serves every row of a table.
    if (!executeBound(connection,
                      QStringLiteral("DELETE  FROM %1 WHERE h_id_h_LONGLONG=?")
                          .arg(sqlTableName(childType)),
                      QStringList(QString::number(childId)), false))
        return false;

    // The type is part of the match because ids are row ids within one class table: two children
    // of different classes can have the same id.
    return executeBound(connection,
                        QStringLiteral("DELETE FROM %1 WHERE parent_id=? AND "
                                       "child_id=? AND child_type = ?")
                            .arg(sqlTableName(parentClass + QLatin1String("_polymorphic"))),
                        {QString::number(parentId), QString::number(childId), childType},
                        false);
}

bool CHIntent::deleteLinkedChildren(DBConnectionPtr &connection, const HLinkMap &links,
                                    int parentId, const QString &parentClass)
{
    for (auto it = links.constBegin(); it != links.constEnd(); ++it) {
        // Author_h_writer splits into Author and writer; value gives an empty string for a part
        // that is not there.
        const QStringList parts = it.value().split(QStringLiteral("_h_"));
        if (!deleteChild(connection, it.key(), parts.value(0), parts.value(1), parentId,
                         parentClass))
            return false;
    }
    return true;
}

// SQLite turns autocommit off while a transaction is open, so 0 means inside one. The answer comes
// from the connection itself, so it holds whoever began the transaction, and also after an error
// that made SQLite roll back on its own.
bool CHIntent::inTransaction(const DBConnectionPtr &connection)
{
    if (connection.isNull() || !connection->handle())
        return false;
    return sqlite3_get_autocommit(connection->handle()) == 0;
}

// ---- statements kept prepared on the connection ----------------------------

CHIntent::CTreeStatement::CTreeStatement(DBConnectionPtr &connection, const QString &sql)
    : m_sql(sql), mp_connection(nullptr), m_resultCode(SQLITE_OK), m_stepped(false)
{
    // Without an open connection SQLITE_MISUSE makes later binds and steps fail, and mp_connection
    // stays null so that the destructor hands nothing back.
    sqlite3 *handle = connection.isNull() ? nullptr : connection->handle();
    if (!handle || !connection->isOpen()) {
        printf("ERROR :: Database not yet initialized");
        m_resultCode = SQLITE_MISUSE;
        return;
    }
    // A plain pointer without ownership: the connection has to outlive this object, whose
    // destructor gives the statement back to it.
    mp_connection = connection.data();
    // A statement of this text that is in use (a caller further up still
    // reads it) is not in the cache: a second one is prepared then.
    if (mp_connection->takeStatement(sql, &m_entry))
        return;
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    m_resultCode = sqlite3_prepare_v2(handle, text.constData(), text.size() + 1, &statement,
                                      nullptr);
    if (m_resultCode != SQLITE_OK || !statement) {
        if (m_resultCode == SQLITE_OK)
            m_resultCode = SQLITE_ERROR;   // an empty text
        // The message is taken now: no statement remains to ask later, and the next call on the
        // handle may overwrite it.
        m_error = sqlite3_errmsg(handle);
        hintentdb::noteFailure(m_resultCode, handle);
        sqlite3_finalize(statement);
        mp_connection = nullptr;
        return;
    }
    m_entry.handle = statement;
}

CHIntent::CTreeStatement::~CTreeStatement()
{
    // The members, m_buffers among them, are destroyed after this body, so the bound texts still
    // exist while the statement is handed back.
    if (mp_connection)
        mp_connection->keepStatement(m_sql, m_entry);
    else if (m_entry.handle)
        sqlite3_finalize(m_entry.handle);
}

// Returns what setLayout stored with this statement, or null if it may be out of date. SQLite
// prepares a statement anew after a schema change and counts that: a layout stored at count 0 and
// asked for at count 1 is withheld, and the caller has to build another. The last argument 0 reads
// the counter without resetting it.
std::shared_ptr<void> CHIntent::CTreeStatement::layout() const
{
    if (!m_entry.handle || !m_entry.layout)
        return nullptr;
    if (sqlite3_stmt_status(m_entry.handle, SQLITE_STMTSTATUS_REPREPARE, 0) != m_entry.reprepares)
        return nullptr;
    return m_entry.layout;
}

// The layout sits in m_entry beside the current counter, so it goes back to the connection
// together with the statement.
void CHIntent::CTreeStatement::setLayout(std::shared_ptr<void> layout)
{
    if (!m_entry.handle)
        return;
    m_entry.layout = std::move(layout);
    m_entry.reprepares = sqlite3_stmt_status(m_entry.handle, SQLITE_STMTSTATUS_REPREPARE, 0);
}

// Lends the bytes of the column without a copy. The pointer belongs to SQLite and is valid at most
// until the next step or the return of the statement. A NULL column gives a null pointer and 0
// bytes.
const char *CHIntent::CTreeStatement::columnUtf8(int column, int *bytes) const
{
    *bytes = 0;
    if (!m_entry.handle || m_resultCode != SQLITE_ROW)
        return nullptr;
    // The text is fetched before its size: fetching may convert the value, and only then does the
    // byte count fit the UTF-8 form.
    const char *text =
        reinterpret_cast<const char *>(sqlite3_column_text(m_entry.handle, column));
    *bytes = sqlite3_column_bytes(m_entry.handle, column);
    return text;
}

bool CHIntent::CTreeStatement::isValid() const
{
    return m_entry.handle != nullptr;
}

int CHIntent::CTreeStatement::parameterIndex(const QString &name) const
{
    if (!m_entry.handle)
        return 0;
    return sqlite3_bind_parameter_index(m_entry.handle,
                                        name.toUtf8().constData());
}

bool CHIntent::CTreeStatement::bindText(int index, const QString &text)
{
    // After a failed bind further ones are refused, so the first error code is kept. After a step
    // they are refused too, since SQLite takes no values for a running statement.
    if (!m_entry.handle || m_resultCode != SQLITE_OK || m_stepped)
        return false;
    if (text.isEmpty()) {
        // A null text is bound as an empty one, as its UTF-8 form is.
        m_resultCode = sqlite3_bind_text(m_entry.handle, index, "", 0, SQLITE_STATIC);
        return m_resultCode == SQLITE_OK;
    }
    // The UTF-8 form is kept here until the statement goes back, so that the
    // library need not copy it.
    m_buffers.append(text.toUtf8());
    // A growing list may move its QByteArray objects, but not the heap data they point to, so
    // pointers bound earlier stay good.
    const QByteArray &bytes = m_buffers.constLast();
    m_resultCode = sqlite3_bind_text(m_entry.handle, index, bytes.constData(), bytes.size(),
                                     SQLITE_STATIC);
    return m_resultCode == SQLITE_OK;
}

// Nothing is copied here: the caller's text must live until the statement is done with it. SQLite
// reads the bytes as UTF-8, which matches Latin-1 only for codes below 128.
bool CHIntent::CTreeStatement::bindLatin1(int index, const char *text, int length)
{
    if (!m_entry.handle || m_resultCode != SQLITE_OK || m_stepped)
        return false;
    m_resultCode = sqlite3_bind_text(m_entry.handle, index, text, length, SQLITE_STATIC);
    return m_resultCode == SQLITE_OK;
}

bool CHIntent::CTreeStatement::bindInt64(int index, qint64 value)
{
    if (!m_entry.handle || m_resultCode != SQLITE_OK || m_stepped)
        return false;
    m_resultCode = sqlite3_bind_int64(m_entry.handle, index, value);
    return m_resultCode == SQLITE_OK;
}

bool CHIntent::CTreeStatement::bindDouble(int index, double value)
{
    if (!m_entry.handle || m_resultCode != SQLITE_OK || m_stepped)
        return false;
    m_resultCode = sqlite3_bind_double(m_entry.handle, index, value);
    return m_resultCode == SQLITE_OK;
}

// Runs the statement or moves to its next row; true only when a row is there. Called again after
// the last row or an error, it returns false without touching the statement, as m_resultCode is
// then neither OK nor ROW.
bool CHIntent::CTreeStatement::step()
{
    sqlite3_stmt *statement = m_entry.handle;
    if (!statement || (m_resultCode != SQLITE_OK && m_resultCode != SQLITE_ROW)) {
        // A failed prepare or bind is reported at the first attempt only; m_stepped keeps later
        // calls quiet.
        if (!m_stepped) {
            if (hintentdb::reportsFailures()) {
                printf("Error while executing the statement  %d :: %s\n", m_resultCode,
                       statement ? sqlite3_errmsg(sqlite3_db_handle(statement))
                                 : m_error.constData());
                fflush(stdout);
            }
            m_stepped = true;
        }
        return false;
    }
    // Has to be read before the flag changes, or the waiting firstStep would not be chosen.
    const bool first = !m_stepped;
    m_stepped = true;
    // Another connection holds the database: the first step waits for it,
    // as every statement of the layer does, up to the layer's common limit.
    m_resultCode = first ? hintentdb::firstStep(statement) : hintentdb::nextStep(statement);
    if (m_resultCode == SQLITE_ROW)
        return true;
    if (m_resultCode == SQLITE_DONE)
        return false;
    if (hintentdb::reportsFailures()) {
        printf("Error while executing the statement  %d :: %s\n", m_resultCode,
               hintentdb::stepErrorText(statement, m_resultCode));
        fflush(stdout);
    }
    return false;
}

bool CHIntent::CTreeStatement::failed() const
{
    return m_resultCode != SQLITE_OK && m_resultCode != SQLITE_ROW &&
           m_resultCode != SQLITE_DONE;
}

void CHIntent::CTreeStatement::report(const QString &className) const
{
    if (!hintentdb::reportsFailures())
        return;
    sqlite3_stmt *statement = m_entry.handle;
    printf("%s Error %d :: %s\n", className.toLatin1().constData(), m_resultCode,
           statement ? hintentdb::stepErrorText(statement, m_resultCode) : m_error.constData());
    fflush(stdout);
}

// Gives 0 unless a row is current, so a loop over the columns does nothing then.
int CHIntent::CTreeStatement::columnCount() const
{
    if (!m_entry.handle || m_resultCode != SQLITE_ROW)
        return 0;
    return sqlite3_data_count(m_entry.handle);
}

QString CHIntent::CTreeStatement::columnName(int column) const
{
    if (!m_entry.handle)
        return QString();
    const char *name = sqlite3_column_name(m_entry.handle, column);
    return name ? QString::fromUtf8(name) : QString();
}

QString CHIntent::CTreeStatement::columnText(int column) const
{
    sqlite3_stmt *statement = m_entry.handle;
    if (!statement || m_resultCode != SQLITE_ROW)
        return QString();
    // The text comes before its size, as in columnUtf8. A NULL column gives an empty string.
    const char *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

// 0 can also mean a NULL column or no current row; loadChildLinks takes it as no child.
qint64 CHIntent::CTreeStatement::columnInt64(int column) const
{
    if (!m_entry.handle || m_resultCode != SQLITE_ROW)
        return 0;
    return sqlite3_column_int64(m_entry.handle, column);
}

// As with columnInt64, 0.0 can also mean NULL or no current row.
double CHIntent::CTreeStatement::columnDouble(int column) const
{
    if (!m_entry.handle || m_resultCode != SQLITE_ROW)
        return 0.0;
    return sqlite3_column_double(m_entry.handle, column);
}
