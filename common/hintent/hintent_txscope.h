#ifndef FWR_COMMON_HINTENT_HINTENT_TXSCOPE_H
#define FWR_COMMON_HINTENT_HINTENT_TXSCOPE_H

#include "common/hintent/dbconnectionpool.h"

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
class CHIntentTxScope
{
public:
    CHIntentTxScope();
    ~CHIntentTxScope();

    // Whether the transaction (or savepoint) was begun and is not ended yet.
    bool isOpen() const;
    // Ends the scope with its work written. False (and everything rolled
    // back) when the scope is not open, a savepoint inside it could not be
    // undone, or the commit failed.
    bool commit();
    // Ends the scope with its work undone.
    void rollback();

    // ---- hooks of the record layer ---------------------------------------
    // The connection of the calling thread's open scope on pool; null when
    // there is none.
    static DBConnectionPtr scopedConnection(const CDBConnectionPool *pool);
    // Whether connection is the calling thread's scoped connection.
    static bool isScoped(const DBConnectionPtr &connection);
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
