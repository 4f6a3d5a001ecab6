/*
 * Runs the repository's consistency script on a database file and folds its exit code and output
 * into one string.
 */
#include "support/dbcheck.h"

#include "support/testutil.h"

namespace fwrtest {

QString sourceDir()
{
    return QStringLiteral(FWR_SOURCE_DIR);
}

QString consistencyViolations(const QString &dbPath)
{
    const ProcessResult r = runProcess(QStringLiteral("bash"),
                                       {sourceDir() + QStringLiteral("/scripts/consistency.sh"), dbPath});
    if (!r.finished)
        return QStringLiteral("consistency.sh did not finish");
    if (r.exitCode == 0)
        return QString();
    const QString out = QString::fromUtf8(r.out + r.err);
    // A failing script that printed nothing must still give text, because empty means no
    // violation.
    return out.isEmpty() ? QStringLiteral("consistency.sh exit %1").arg(r.exitCode) : out;
}

} // namespace fwrtest
