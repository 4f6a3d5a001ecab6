#ifndef FWR_COMMON_HINTENT_HINTENT_TXSCOPE_H
#define FWR_COMMON_HINTENT_HINTENT_TXSCOPE_H

#include "common/hintent/dbconnectionpool.h"

#include <functional>

// One transaction over several record operations of the calling thread.
//
// Each operation of the record layer borrows a pooled connection of its own,
// so finders, deletes and saves called one after the other never share a
// transaction. While a scope is open, every connection the calling thread
// borrows from the pool is the scope's one, inside "BEGIN IMMEDIATE"; other
// threads borrow as usual and wait for its write lock.
//
//   CHIntentTxScope tx;
//   if (!tx.isOpen()) ...                       // no transaction could be begun
//   ... CHIntent::findBy, deleteBy, save, update ...
//   if (!tx.commit()) ...                       // rolled back, nothing written
//
// Whatever is not committed when the scope goes is rolled back. An operation
// that opens a transaction of its own runs in a savepoint of the scope: its
// rollback undoes only its own work, and its commit leaves the work to the
// scope. A scope opened inside another scope of the same thread is a
// savepoint of the outer one.
//
// Records saved inside a scope that is rolled back keep the ids their
// inserts gave them; reload them rather than store them again.
//
// A scope opened with Start::AtFirstWrite takes no lock until the thread
// first writes: reads before that borrow pooled connections as usual, and
// the first operation that opens a transaction (an insert, store or delete,
// or an inner scope) begins the scope's transaction on its connection. A
// unit of work whose reading takes long holds the write lock only from its
// first write on; a scope that never writes ends without a commit.
class CHIntentTxScope
{
public:
    enum class Start { Now, AtFirstWrite };
    explicit CHIntentTxScope(Start start = Start::Now);
    ~CHIntentTxScope();

    // Whether the scope is open: begun (or waiting for the first write) and
    // not ended yet.
    bool isOpen() const;
    // Whether the scope's transaction (or savepoint) has been begun; a scope
    // waiting for its first write has not.
    bool hasBegun() const;
    // A scope waiting for its first write begins its transaction now (takes
    // the write lock), so that what is read next is read under it. True
    // when the scope's transaction has begun.
    bool beginNow();
    // Ends the scope with its work written. False (and everything rolled
    // back) when the scope is not open, a savepoint inside it could not be
    // undone, or the commit failed.
    bool commit();
    // Ends the scope with its work undone.
    void rollback();

    // Registers undo with the calling thread's transaction: it runs (on this
    // thread, after the database's rollback) when the work done so far in the
    // innermost open savepoint, or in the transaction, is undone; it is
    // dropped when that work is committed. Memory that mirrors rows written
    // in the transaction forgets them with it. Without a begun transaction
    // the work is committed already and undo is dropped.
    static void onUndo(std::function<void()> undo);
    // Registers done with the calling thread's transaction: it runs (on this
    // thread, after the database's COMMIT) once the work done so far is
    // committed, and is dropped when that work is undone. Without a begun
    // transaction the work is committed already and done runs at once.
    static void onCommit(std::function<void()> done);

    // ---- hooks of the record layer ---------------------------------------
    // The connection of the calling thread's open scope on pool; null when
    // there is none.
    static DBConnectionPtr scopedConnection(const CDBConnectionPool *pool);
    // Whether connection is the calling thread's scoped connection.
    static bool isScoped(const DBConnectionPtr &connection);
    // An operation is about to open a transaction on connection: a scope of
    // the calling thread that waits for its first write begins on it. False
    // when that beginning failed (the operation fails then).
    static bool beforeWrite(const DBConnectionPtr &connection);
    // A transaction step of an operation on the scoped connection, run as a
    // savepoint. False when the statement failed.
    enum class Step { Begin, Commit, Rollback };
    static bool nestedStep(const DBConnectionPtr &connection, Step step);

private:
    CHIntentTxScope(const CHIntentTxScope &) = delete;
    CHIntentTxScope &operator=(const CHIntentTxScope &) = delete;

    void end(bool write);

    bool m_open = false;
    bool m_outermost = false;
    bool m_committed = false;
    int m_depth = 0;   // savepoints below this scope when it began (nested scopes)
};

#endif
