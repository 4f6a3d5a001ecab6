// The REST tool folder beside the executable and the libcrypt link the
// management processor's REST tool needs on newer Red Hat systems. The link is
// made and removed by small scripts written into a fresh owner-only folder;
// the link folder reaches them as their first argument, never as script text.
#include "engine/global/global.h"

#include "engine/logger/logger.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <functional>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString CGlobal::g_hostRootPrefix;

namespace {

const int kScriptTimeoutMs = 300000;
const char *const kRestFolderName = "rest";

QString restToolDirectory()
{
    return CGlobal::g_engineBinDir.canonicalPath() + QLatin1Char('/')
           + QLatin1String(kRestFolderName);
}

// A host path as the scripts name it: behind the host root prefix, which is
// empty outside the tests.
QString hostPath(const QString &path)
{
    if (CGlobal::g_hostRootPrefix.isEmpty())
        return path;
    return CGlobal::shellQuote(CGlobal::g_hostRootPrefix) + path;
}

// Lines 1 to 14, shared by both scripts.
QStringList commonScriptHead()
{
    const QString redhat = hostPath(QStringLiteral("/etc/redhat-release"));
    const QString osRelease = hostPath(QStringLiteral("/etc/os-release"));
    return {QStringLiteral("#!/bin/sh"),
            QStringLiteral("RESULT=1"),
            QStringLiteral("IS_RHEL=0"),
            QStringLiteral("if [ -f %1 ] && grep -Eq \"Red Hat Enterprise Linux release (9|10)\" %1; then")
                .arg(redhat),
            QStringLiteral("   IS_RHEL=1"),
            QStringLiteral("elif [ -f %1 ]; then").arg(osRelease),
            QStringLiteral("   . %1").arg(osRelease),
            QStringLiteral("   if echo \"$PRETTY_NAME\" | grep -Eq \"Red Hat Enterprise Linux (9|10)\"; then"),
            QStringLiteral("      IS_RHEL=1"),
            QStringLiteral("   fi"),
            QStringLiteral("fi"),
            QStringLiteral("if [ \"$IS_RHEL\" -eq 1 ]; then"),
            QStringLiteral("  LIBCRYPT2_PATH=$(find %1 %2 -name libcrypt.so.2 2>/dev/null | head -n 1)")
                .arg(hostPath(QStringLiteral("/lib64")), hostPath(QStringLiteral("/usr/lib64"))),
            QStringLiteral("  if [ -n \"$LIBCRYPT2_PATH\" ]; then")};
}

// Writes the script into a fresh 0700 folder under the temp directory.
// Returns its path, or an empty text (the error logged) when it could not be
// written whole.
QString writeScript(const QString &fileName, const QStringList &lines, const QString &createdText,
                    const QString &failedText)
{
    const QString tmp = CGlobal::g_engineTmpDir.canonicalPath();
    QByteArray folderTemplate = QFile::encodeName(tmp + QStringLiteral("/symlink.XXXXXX"));
    const bool haveFolder = !tmp.isEmpty() && ::mkdtemp(folderTemplate.data()) != nullptr;
    const QString folder = QFile::decodeName(folderTemplate);
    const QString path = folder + QLatin1Char('/') + fileName;
    FWR_LOG(CGlobal::g_gLogFilepath, 0, createdText.arg(QFileInfo(path).absoluteFilePath()));

    const int fd = haveFolder ? ::open(QFile::encodeName(path).constData(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700)
                              : -1;
    bool written = false;
    if (fd >= 0) {
        QFile file;
        if (file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            const QByteArray text = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
            written = file.write(text) == text.size() && file.flush();
            file.close();
        } else {
            ::close(fd);
        }
    }
    if (!written) {
        FWR_LOG(CGlobal::g_gLogFilepath, 2, failedText);
        if (haveFolder) {
            QFile::remove(path);
            QDir().rmdir(folder);
        }
        return QString();
    }
    // Created with mode 0700; made sure of in case the umask took bits away.
    if (QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                        | QFileDevice::ExeOwner))
        FWR_LOG(CGlobal::g_gLogFilepath, 0,
                QStringLiteral("Successfully executed the command to change permission of file : %1")
                    .arg(path));
    return path;
}

void deleteScript(const QString &script)
{
    if (QFile::remove(script))
        FWR_LOG(CGlobal::g_gLogFilepath, 0, QStringLiteral("Suceesfully deleted the file: %1").arg(script));
    QDir().rmdir(QFileInfo(script).absolutePath());
}

// Runs a script with the link folder as its one argument.
bool runScript(const QString &script, const QString &linkFolder, int &exitCode)
{
    QByteArray output;
    return CGlobal::execCmdWithExitcode(CGlobal::shellQuote(script) + QStringLiteral(" ")
                                            + CGlobal::shellQuote(linkFolder),
                                        output, exitCode, QString(), kScriptTimeoutMs);
}

// One level of the local folder: made (0700) when absent, then accepted only
// as a real directory (no link) of this user.
bool ensureOwnDirectory(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// Chooses the link folder, writes a script with `write`, runs it with the
// folder as its argument, reports through `done` (ran to its end, exit code)
// and deletes it. Nothing runs when the folder is refused or the script could
// not be written.
void runLinkScript(const QString &introText, QString (*write)(const QString &),
                   const std::function<void(bool, int)> &done)
{
    const QString folder = CGlobal::chooseLibcryptLinkFolder();
    if (folder.isEmpty())
        return;
    FWR_LOG(CGlobal::g_gLogFilepath, 0, introText.arg(folder));
    const QString script = write(folder);
    if (script.isEmpty())
        return;
    int exitCode = -1;
    const bool finished = runScript(script, folder, exitCode);
    done(finished, exitCode);
    deleteScript(script);
}

} // namespace

QString CGlobal::localRestToolDirectory()
{
    return systemTempBase() + QStringLiteral("localfwr/x64/") + QLatin1String(kRestFolderName);
}

bool CGlobal::checkRestToolDirectory(QString &errorMessage)
{
    if (g_isServiceOnlyMode) {
        FWR_LOG(g_gLogFilepath, 0,
                QStringLiteral("FWR is running in serviceonly mode, hence skipping RestTool directory check."));
        return true;
    }
    const QString folder = restToolDirectory();
    if (!QFileInfo(folder).isDir()) {
        errorMessage = QStringLiteral("%1 folder was not found in the path - %2")
                           .arg(QLatin1String(kRestFolderName), g_engineBinDir.canonicalPath());
        return false;
    }
    for (const char *name : {"vexarest", "vexarest_ptrm.so"}) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(name);
        if (!QFileInfo::exists(path)) {
            errorMessage = QStringLiteral("rest file - %1 is not present ").arg(path);
            return false;
        }
    }
    return true;
}

QString CGlobal::chooseLibcryptLinkFolder()
{
    // The writability test uses a file name of its own, so that an existing
    // "testFile" is never emptied or removed.
    QTemporaryFile probe(g_engineBinDir.absolutePath() + QStringLiteral("/testFile.XXXXXX"));
    if (probe.open()) {
        FWR_LOG(g_gLogFilepath, 0,
                QStringLiteral("Test file created successfully. FWR is running locally (not mounted). "
                               "Removing the test file. isMounted=%1")
                    .arg(QStringLiteral("0")));
        probe.close();
        probe.remove();
        return restToolDirectory();
    }
    FWR_LOG(g_gLogFilepath, 0,
            QStringLiteral("Cannot create the file, FWR is running in mounted location. Setting "
                           "mounted to true"));
    // The local folder lies in the shared temp base: every level must be a
    // directory of this user, not a link, before the folder is used.
    const QString base = systemTempBase();
    const QString local = localRestToolDirectory();
    for (const QString &level : {base + QStringLiteral("localfwr"), base + QStringLiteral("localfwr/x64"), local}) {
        if (!ensureOwnDirectory(level)) {
            FWR_LOG(g_gLogFilepath, 2,
                    QStringLiteral("The local REST tool folder %1 is a link, not a folder, or belongs "
                                   "to another user; the libcrypt link is not handled.")
                        .arg(level));
            return QString();
        }
    }
    if (::chmod(QFile::encodeName(local).constData(), 0700) != 0)
        return QString();
    return local;
}

QString CGlobal::writeCreateSymlinkScript(const QString &linkFolder)
{
    Q_UNUSED(linkFolder); // passed to the script as "$1" when it runs
    QStringList lines = commonScriptHead();
    lines << QStringLiteral("    LIB_DIR=$(dirname \"$LIBCRYPT2_PATH\")")
          << QStringLiteral("    REST_DIR=\"$1\"")
          << QStringLiteral("    if [ ! -e \"$LIB_DIR/libcrypt.so.1\" ] && [ ! -e \"$REST_DIR/libcrypt.so.1\" ]; then")
          << QStringLiteral("      if ln -s \"$LIBCRYPT2_PATH\" \"$REST_DIR/libcrypt.so.1\" ; then")
          << QStringLiteral("      RESULT=0")
          << QStringLiteral("      else")
          << QStringLiteral("      RESULT=1")
          << QStringLiteral("    fi")
          << QStringLiteral("    else")
          << QStringLiteral("      RESULT=2")
          << QStringLiteral("    fi")
          << QStringLiteral("  fi")
          << QStringLiteral("fi")
          << QStringLiteral("exit $RESULT");
    return writeScript(QStringLiteral("create_symlink.sh"), lines,
                       QStringLiteral("Symlink creation script for libcrypt created at: %1"),
                       QStringLiteral("Creation of symbolic link file failed"));
}

QString CGlobal::writeRemoveSymlinkScript(const QString &linkFolder)
{
    Q_UNUSED(linkFolder); // passed to the script as "$1" when it runs
    QStringList lines = commonScriptHead();
    lines << QStringLiteral("     REST_DIR=\"$1\"")
          << QStringLiteral("    if [ -L \"$REST_DIR/libcrypt.so.1\" ]; then")
          << QStringLiteral("      rm -f \"$REST_DIR/libcrypt.so.1\"")
          << QStringLiteral("    fi")
          << QStringLiteral("  fi")
          << QStringLiteral("fi");
    return writeScript(QStringLiteral("remove_symlink.sh"), lines,
                       QStringLiteral("Symlink removal script for libcrypt created at: %1"),
                       QStringLiteral("Creation of removal symbolic link file failed"));
}

void CGlobal::createLibcryptSymlink()
{
    runLinkScript(QStringLiteral("Creating the symbolic link for libcrypt in: %1"),
                  &CGlobal::writeCreateSymlinkScript, [](bool finished, int exitCode) {
                      if (finished)
                          g_VexaRestSymLinkReturnCode = exitCode;
                      FWR_LOG(g_gLogFilepath, 0, QStringLiteral("Symbolic link script exit code: %1")
                                                     .arg(g_VexaRestSymLinkReturnCode));
                  });
}

void CGlobal::removeLibcryptSymlink()
{
    if (g_VexaRestSymLinkReturnCode != 0) {
        FWR_LOG(g_gLogFilepath, 1,
                QStringLiteral("Symbolic link for libcrypt.so.2 was not created by this process hence "
                               "do not delete the link"));
        return;
    }
    runLinkScript(QStringLiteral("Removing libcrypt symbolic link in : %1"),
                  &CGlobal::writeRemoveSymlinkScript, [](bool finished, int exitCode) {
                      if (finished)
                          FWR_LOG(g_gLogFilepath, 0,
                                  QStringLiteral("Remove Symbolic link script completed with exit code: %1")
                                      .arg(exitCode));
                  });
}
