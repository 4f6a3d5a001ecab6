// Checks of a whole engine database file from the outside, through the
// repository's scripts (the same ones the end-to-end scripts use).

#ifndef FWR_TESTS_SUPPORT_DBCHECK_H
#define FWR_TESTS_SUPPORT_DBCHECK_H

#include <QString>

namespace fwrtest {

// The repository's folder (scripts/ lives there).
QString sourceDir();

// What scripts/consistency.sh reports for the database: empty when it holds
// no partial record tree; else one line per violation (or why it could not
// check).
QString consistencyViolations(const QString &dbPath);

} // namespace fwrtest

#endif
