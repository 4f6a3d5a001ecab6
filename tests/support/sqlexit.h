// Ending a test's child process at an exact point of its database work: an
// SQL function that a trigger of the test calls.

#ifndef FWR_TESTS_SUPPORT_SQLEXIT_H
#define FWR_TESTS_SUPPORT_SQLEXIT_H

#include <QByteArray>
#include <QString>

namespace fwrtest {

// The status the child ends with when the function runs.
constexpr int kSqlExitStatus = 77;

// Every database connection the process opens from now on has the SQL
// function fwr_end_process(), which ends the process at once (_exit, no
// clean-up, as a kill would) with kSqlExitStatus. Call it before the
// connection pool opens its connections.
void installSqlExit();

// For a child test: the connection pool starts again on the database file,
// every connection with fwr_end_process().
void useDatabaseWithSqlExit(const QByteArray &dbPath);

// Runs this test program again with only the named test, the variable set
// to the value; true when the child ended through fwr_end_process().
// Its output goes to *output.
bool runChildUntilSqlExit(const QString &testName, const QString &variable, const QString &value,
                          QString *output);

} // namespace fwrtest

#endif
