/*
 * A parent test runs its own program again as a child, where a trigger can call an SQL function
 * that ends the process in the middle of a statement. The exit status tells the parent whether
 * that point was reached.
 */
#include "support/sqlexit.h"

#include <QFileInfo>

#include <sqlite3.h>
#include <unistd.h>

#include "common/hintent/dbconnectionpool.h"
#include "support/testutil.h"

namespace {

void endProcessNow(sqlite3_context *, int, sqlite3_value **)
{
    _exit(fwrtest::kSqlExitStatus);
}

int addEndFunction(sqlite3 *db, const char **, const struct sqlite3_api_routines *)
{
    return sqlite3_create_function(db, "fwr_end_process", 0, SQLITE_UTF8, nullptr, endProcessNow,
                                   nullptr, nullptr);
}

} // namespace

namespace fwrtest {

void installSqlExit()
{
    sqlite3_auto_extension(reinterpret_cast<void (*)()>(addEndFunction));
}

void useDatabaseWithSqlExit(const QByteArray &dbPath)
{
    // The order matters: an auto extension reaches connections opened after it is registered, so
    // the pool is reset first and given its database last.
    CDBConnectionPool::getInstance()->reset();
    installSqlExit();
    CDBConnectionPool::getInstance()->setDatabase(QString::fromUtf8(dbPath));
}

bool runChildUntilSqlExit(const QString &testName, const QString &variable, const QString &value,
                          QString *output)
{
    const ProcessResult r = runProcess(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(),
                                       {QStringLiteral("--gtest_filter=") + testName},
                                       {variable + QLatin1Char('=') + value});
    if (output)
        *output = QString::fromUtf8(r.out + r.err);
    // A child that ends normally, say with status 0 because no trigger fired, gives false.
    return r.finished && r.exitCode == kSqlExitStatus;
}

} // namespace fwrtest
