/*
 * One flag per connection ties an SQL function to the connection's commit and rollback hooks. The
 * function raises the flag, the next COMMIT reads and lowers it and is refused, and a rollback
 * lowers it too. An auto extension attaches all of this to a connection as it opens.
 */
#include "support/refusedcommit.h"

#include <sqlite3.h>

namespace {

// Per connection: whether its open transaction is to be refused.
struct SRefusal
{
    bool pending = false;
};

void refuseCommit(sqlite3_context *context, int, sqlite3_value **)
{
    static_cast<SRefusal *>(sqlite3_user_data(context))->pending = true;
}

int commitHook(void *data)
{
    SRefusal *refusal = static_cast<SRefusal *>(data);
    const bool refuse = refusal->pending;
    // Lowered before the answer goes back, so one mark refuses one commit.
    refusal->pending = false;
    return refuse ? 1 : 0;
}

void rollbackHook(void *data)
{
    static_cast<SRefusal *>(data)->pending = false;
}

void freeRefusal(void *data)
{
    delete static_cast<SRefusal *>(data);
}

int addRefusal(sqlite3 *db, const char **, const struct sqlite3_api_routines *)
{
    SRefusal *refusal = new SRefusal;
    // The function owns the state; it goes when the connection closes.
    const int rc = sqlite3_create_function_v2(db, "fwr_refuse_commit", 0, SQLITE_UTF8, refusal,
                                              refuseCommit, nullptr, nullptr, freeRefusal);
    // On failure sqlite3_create_function_v2 has already run freeRefusal, so deleting the state
    // here would free it twice.
    if (rc != SQLITE_OK)
        return rc;
    sqlite3_commit_hook(db, commitHook, refusal);
    sqlite3_rollback_hook(db, rollbackHook, refusal);
    return SQLITE_OK;
}

} // namespace

namespace fwrtest {

void installCommitRefusal()
{
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(addRefusal));
}

} // namespace fwrtest
