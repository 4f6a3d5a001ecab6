// A test base for the run-record writer: its fixed folders under a temporary
// root, a fixed clock, and a check that the machine's own run-record folders
// are the same after the test program as before it.

#ifndef FWR_TESTS_SUPPORT_RUNRECORDFIXTURE_H
#define FWR_TESTS_SUPPORT_RUNRECORDFIXTURE_H

#include <QDateTime>
#include <QString>

#include "engine/common/rrlogger/runrecord.h"
#include "support/templogger.h"

namespace fwrtest {

// Registers (once per program) a global test environment that records the
// machine's "/var/log/fwr" and "/var/zeph" before the tests and fails the
// program when they differ afterwards.
void guardMachineRunRecordFolders();

// A description of what lies at a path: kind, link target, and for folders
// every entry below with its kind, size and modification time.
QString describeTree(const QString &path);

class RunRecordTest : public LoggedTest
{
protected:
    // 9 March 2021, 14:05:07 local time.
    static QDateTime fixedTime() { return QDateTime(QDate(2021, 3, 9), QTime(14, 5, 7)); }
    static QString fixedStamp() { return QStringLiteral("03092021-140507"); }

    void SetUp() override;
    void TearDown() override;

    // The temporary root and the writer's folders under it.
    QString root() const { return m_root; }
    QString logDir() const { return m_root + QStringLiteral("/var/log/fwr"); }
    QString olderDir() const { return m_root + QStringLiteral("/var/zeph/log"); }
    QString logFile(const QString &name) const { return logDir() + QLatin1Char('/') + name; }
    // Bytes of a file in the log folder.
    QByteArray logBytes(const QString &name) const;

private:
    QString m_root;
    QString m_savedUserLogDir;
    bool m_savedQxt = false;
};

} // namespace fwrtest

#endif
