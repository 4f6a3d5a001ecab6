// Required utilities and environment checks before the engine works on a
// host: the system directories on PATH, the command-line utilities, and the
// REST tool folder of an x64 installation.
#include "engine/global/global.h"

#include "engine/logger/logger.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdlib>

// A missing name is reported in the order of this list. The names awk and gawk are looked up
// separately, so a host needs both.
QStringList CGlobal::g_requiredUtilities = {
    QStringLiteral("sed"),    QStringLiteral("rpm"),       QStringLiteral("bash"),
    QStringLiteral("shutdown"), QStringLiteral("gawk"),    QStringLiteral("grep"),
    QStringLiteral("cat"),    QStringLiteral("nohup"),     QStringLiteral("dirname"),
    QStringLiteral("cut"),    QStringLiteral("ls"),        QStringLiteral("uname"),
    QStringLiteral("df"),     QStringLiteral("kill"),      QStringLiteral("lsmod"),
    QStringLiteral("lspci"),  QStringLiteral("dmidecode"), QStringLiteral("awk"),
    QStringLiteral("ps"),     QStringLiteral("unzip"),     QStringLiteral("strings"),
    QStringLiteral("mount")};

// Extends PATH first and looks the utilities up second, because the lookup reads the changed PATH.
// The change stays in the process environment after return and is inherited by child processes
// started later. errorMessage is written only when false is returned.
bool CGlobal::checkRequiredUtilities(QString &errorMessage)
{
    static const QStringList systemDirs = {
        QStringLiteral("/bin"),       QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/sbin"),
        QStringLiteral("/usr/local/bin"), QStringLiteral("/sbin"), QStringLiteral("/usr/sbin")};

    // The search path is the process's own PATH (what "echo $PATH" in a
    // child shell prints).
    const QString path = QString::fromLocal8Bit(qgetenv("PATH")).trimmed();
    // Entries are compared as exact text, so "/usr/bin/" does not count as "/usr/bin" and the
    // latter is added as well.
    const QStringList entries = path.split(QLatin1Char(':'));
    QStringList missingDirs;
    for (const QString &dir : systemDirs) {
        if (!entries.contains(dir))
            missingDirs << dir;
    }
    if (!missingDirs.isEmpty()) {
        const QString added = missingDirs.join(QLatin1Char(':'));
        // New directories go behind the existing ones, which keep their precedence:
        // "/usr/bin:/bin" becomes "/usr/bin:/bin:/usr/local/sbin:/usr/local/bin:/sbin:/usr/sbin".
        // An empty path gets no leading colon, since an empty PATH entry stands for the current
        // directory.
        const QString value = path.isEmpty() ? added : path + QLatin1Char(':') + added;
        if (!qputenv("PATH", value.toLocal8Bit()))
            FWR_LOG(g_gLogFilepath, 1,
                    QStringLiteral("WARNING: Failed to extend the system path setting to %1.").arg(added));
    }

    QStringList missing;
    // In this mode the list stays empty and the check succeeds, yet PATH has already been
    // extended.
    if (!g_tarselMode) {
        // Looked up on PATH directly, as "which" would.
        for (const QString &utility : g_requiredUtilities) {
            if (QStandardPaths::findExecutable(utility).isEmpty())
                missing << utility;
        }
    }
    if (missing.isEmpty())
        return true;
    // With rpm and lspci missing, the untranslated text reads: Error: Required utility(s) 'rpm,
    // lspci' was not found in the available path.
    errorMessage = QStringLiteral("%1 '%2' was not found in the available path.")
                       .arg(QCoreApplication::translate("CGlobal", "Error: ")
                                + QCoreApplication::translate("CGlobal", "Required utility(s)"),
                            missing.join(QStringLiteral(", ")));
    FWR_LOG(g_gLogFilepath, 2, errorMessage);
    return false;
}

bool CGlobal::checkEnvironment(QString &errorMessage)
{
    // The canonical path has symbolic links resolved and is empty for a directory that does not
    // exist, in which case the REST tool check is skipped.
    if (g_engineBinDir.canonicalPath().contains(QLatin1String("x64"), Qt::CaseInsensitive)
        && !checkRestToolDirectory(errorMessage))
        return false;
    // Offline mode leaves before checkRequiredUtilities, so PATH is not extended either.
    if (boffline_mode)
        return true;
    return checkRequiredUtilities(errorMessage);
}
