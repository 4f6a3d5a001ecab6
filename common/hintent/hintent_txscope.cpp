// A transaction shared by the record operations of one thread.

#include "common/hintent/hintent_txscope.h"

#include <QList>
#include <QStringList>

#include <utility>

#include <sqlite3.h>

namespace {

// What runs when the work registered with it is undone, or committed.
struct SUndo
{
    int level;   // open savepoints when it was registered
    std::function<void()> undo;
    std::function<void()> commit;
};

struct SThreadScope
{
    CDBConnectionPool *pool = nullptr;
    DBConnectionPtr connection;   // null while the scope waits for its first write
    QStringList savepoints;       // open savepoints, innermost last
    int counter = 0;
    bool broken = false;          // a savepoint could not be undone, or the transaction
                                  // could not be begun: commit is refused
    QList<SUndo> undos;           // in the order registered (undos and commit actions)
};

thread_local SThreadScope *tl_scope = nullptr;

// Runs one statement that returns no rows; a failure is printed by the
// statement.
bool run(CDBConnection &connection, const QString &sql)
{
    CDBStatement *statement = connection.createStatement(sql);
    if (!statement)
        return false;
    const bool ok = statement->execute();
    connection.releaseStatement(statement);
    return ok;
}

// Runs, newest first, the undos registered at level or deeper; the commit
// actions of that work are dropped.
void runUndos(SThreadScope &scope, int level)
{
    QList<std::function<void()>> due;
    for (int i = scope.undos.size() - 1; i >= 0; --i) {
        if (scope.undos.at(i).level >= level) {
            const SUndo taken = scope.undos.takeAt(i);
            if (taken.undo)
                due.append(taken.undo);
        }
    }
    for (const std::function<void()> &undo : due)
        undo();
}

// Begins the transaction of a scope that waits for its first write, on the
// given connection (an operation's, which becomes the scope's) or on one of
// its own. A failure makes the scope refuse its commit.
bool beginWaiting(SThreadScope &scope, DBConnectionPtr connection)
{
    if (!scope.connection.isNull())
        return true;
    const bool own = connection.isNull();
    if (own)
        connection = scope.pool->getConnection();
    if (connection.isNull() || !connection->isOpen()
        || !run(*connection, QStringLiteral("BEGIN IMMEDIATE"))) {
        scope.broken = true;
        if (own && !connection.isNull())
            scope.pool->releaseConnection(connection, false);
        return false;
    }
    scope.connection = connection;
    return true;
}

bool beginSavepoint(SThreadScope &scope)
{
    const QString name = QStringLiteral("hintent_sp%1").arg(++scope.counter);
    if (!run(*scope.connection, QStringLiteral("SAVEPOINT ") + name))
        return false;
    scope.savepoints.append(name);
    return true;
}

// Ends the innermost savepoint, keeping or undoing its work.
bool endSavepoint(SThreadScope &scope, bool write)
{
    if (scope.savepoints.isEmpty())
        return false;
    const int level = scope.savepoints.size();
    const QString name = scope.savepoints.takeLast();
    bool ok = true;
    if (!write)
        ok = run(*scope.connection, QStringLiteral("ROLLBACK TO ") + name);
    ok = run(*scope.connection, QStringLiteral("RELEASE ") + name) && ok;
    if (!ok)
        scope.broken = true;
    if (write) {
        // Kept: its undos now belong to the level around it.
        for (SUndo &undo : scope.undos) {
            if (undo.level >= level)
                undo.level = level - 1;
        }
    } else {
        runUndos(scope, level);
    }
    return ok;
}

} // namespace

CHIntentTxScope::CHIntentTxScope(Start start)
{
    if (tl_scope) {
        // Inside another scope of this thread: a savepoint of it (which is
        // a write: a scope waiting for one begins now).
        if (!beginWaiting(*tl_scope, DBConnectionPtr()))
            return;
        m_depth = tl_scope->savepoints.size();
        m_open = beginSavepoint(*tl_scope);
        return;
    }
    CDBConnectionPool *pool = CDBConnectionPool::getInstance();
    if (start == Start::AtFirstWrite) {
        tl_scope = new SThreadScope;
        tl_scope->pool = pool;
        m_open = true;
        m_outermost = true;
        return;
    }
    DBConnectionPtr connection = pool->getConnection();
    if (connection.isNull())
        return;
    if (!connection->isOpen() || !run(*connection, QStringLiteral("BEGIN IMMEDIATE"))) {
        pool->releaseConnection(connection, false);
        return;
    }
    tl_scope = new SThreadScope;
    tl_scope->pool = pool;
    tl_scope->connection = connection;
    m_open = true;
    m_outermost = true;
}

CHIntentTxScope::~CHIntentTxScope()
{
    if (m_open)
        end(false);
}

bool CHIntentTxScope::isOpen() const
{
    return m_open;
}

bool CHIntentTxScope::hasBegun() const
{
    return m_open && tl_scope && !tl_scope->connection.isNull();
}

bool CHIntentTxScope::beginNow()
{
    if (!m_open || !tl_scope)
        return false;
    return beginWaiting(*tl_scope, DBConnectionPtr());
}

bool CHIntentTxScope::commit()
{
    if (!m_open)
        return false;
    const bool broken = tl_scope->broken;
    end(!broken);
    return !broken && m_committed;
}

void CHIntentTxScope::rollback()
{
    if (m_open)
        end(false);
}

void CHIntentTxScope::end(bool write)
{
    m_open = false;
    m_committed = false;
    SThreadScope &scope = *tl_scope;

    if (!m_outermost) {
        // Savepoints that operations left open above this scope's own one
        // are undone with it.
        while (scope.savepoints.size() > m_depth + 1) {
            endSavepoint(scope, false);
            write = false;
        }
        m_committed = endSavepoint(scope, write) && write;
        return;
    }

    DBConnectionPtr connection = scope.connection;
    CDBConnectionPool *pool = scope.pool;
    QList<SUndo> actions;
    if (connection.isNull()) {
        // Never begun: nothing was written.
        m_committed = write;
    } else {
        // An operation that left its savepoint open did not finish: nothing
        // of the scope is written then.
        if (write && scope.savepoints.isEmpty())
            m_committed = run(*connection, QStringLiteral("COMMIT"));
        if (!m_committed)
            run(*connection, QStringLiteral("ROLLBACK"));
        actions.swap(scope.undos);
    }
    delete tl_scope;
    tl_scope = nullptr;
    if (!connection.isNull()) {
        // A connection still inside a transaction must not serve anyone else.
        const bool stuck =
            connection->handle() && sqlite3_get_autocommit(connection->handle()) == 0;
        pool->releaseConnection(connection, stuck);
    }
    if (m_committed) {
        for (const SUndo &action : qAsConst(actions)) {
            if (action.commit)
                action.commit();
        }
    } else {
        for (int i = actions.size() - 1; i >= 0; --i) {
            if (actions.at(i).undo)
                actions.at(i).undo();
        }
    }
}

void CHIntentTxScope::onUndo(std::function<void()> undo)
{
    if (!undo || !tl_scope || tl_scope->connection.isNull())
        return;
    tl_scope->undos.append(
        SUndo{static_cast<int>(tl_scope->savepoints.size()), std::move(undo), nullptr});
}

void CHIntentTxScope::onCommit(std::function<void()> done)
{
    if (!done)
        return;
    if (!tl_scope || tl_scope->connection.isNull()) {
        done();
        return;
    }
    tl_scope->undos.append(
        SUndo{static_cast<int>(tl_scope->savepoints.size()), nullptr, std::move(done)});
}

bool CHIntentTxScope::beforeWrite(const DBConnectionPtr &connection)
{
    if (!tl_scope || !tl_scope->connection.isNull() || connection.isNull())
        return true;
    return beginWaiting(*tl_scope, connection);
}

DBConnectionPtr CHIntentTxScope::scopedConnection(const CDBConnectionPool *pool)
{
    if (tl_scope && tl_scope->pool == pool)
        return tl_scope->connection;
    return DBConnectionPtr();
}

bool CHIntentTxScope::isScoped(const DBConnectionPtr &connection)
{
    return tl_scope && !connection.isNull() && connection == tl_scope->connection;
}

bool CHIntentTxScope::nestedStep(const DBConnectionPtr &connection, Step step)
{
    if (!isScoped(connection))
        return false;
    SThreadScope &scope = *tl_scope;
    switch (step) {
    case Step::Begin:
        return beginSavepoint(scope);
    case Step::Commit:
        // An end without its beginning has nothing of its own to keep.
        return scope.savepoints.isEmpty() || endSavepoint(scope, true);
    case Step::Rollback:
        // One without its beginning can only mean the whole transaction.
        if (scope.savepoints.isEmpty()) {
            scope.broken = true;
            return true;
        }
        return endSavepoint(scope, false);
    }
    return false;
}
