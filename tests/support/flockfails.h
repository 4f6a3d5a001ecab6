// The environment that makes flock() fail on the run folders' lock files in
// a process started with it (the preloaded flock_fails_shim).

#ifndef FWR_TESTS_SUPPORT_FLOCKFAILS_H
#define FWR_TESTS_SUPPORT_FLOCKFAILS_H

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

namespace fwrtest {

// "LD_PRELOAD=..." and "FLOCK_FAILS_WITH=<error>"; empty when the shim was
// not built. Under AddressSanitizer its runtime must come first among the
// loaded libraries: the one this process has is preloaded before the shim.
inline QStringList flockFailsEnvironment(int error)
{
    const QString shim = QStringLiteral(FWR_FLOCK_FAILS_SHIM);
    if (!QFile::exists(shim))
        return {};
    QString preload = shim;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (maps.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : maps.readAll().split('\n')) {
            const int path = line.indexOf('/');
            if (path >= 0 && line.contains("/libasan.so")) {
                preload = QString::fromLocal8Bit(line.mid(path)) + QLatin1Char(':') + shim;
                break;
            }
        }
    }
    return {QStringLiteral("LD_PRELOAD=") + preload,
            QStringLiteral("FLOCK_FAILS_WITH=") + QString::number(error)};
}

} // namespace fwrtest

#endif
