// Refusing a chosen commit on purpose: an SQL function that a test runs (or
// a trigger of the test calls) inside the transaction whose COMMIT is to
// fail.

#ifndef FWR_TESTS_SUPPORT_REFUSEDCOMMIT_H
#define FWR_TESTS_SUPPORT_REFUSEDCOMMIT_H

namespace fwrtest {

// Every database connection the process opens from now on has the SQL
// function fwr_refuse_commit(): the COMMIT that ends the transaction in
// which it ran fails, and the transaction is rolled back (a commit hook
// that refuses it). Call it before the connection pool opens its
// connections; installing it again changes nothing.
void installCommitRefusal();

} // namespace fwrtest

#endif
