#include "engine/common/wget/wget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include "engine/global/global.h"
#include "engine/logger/logger.h"

namespace {

WgetWaitFunction g_waitFunction = nullptr;

const int kListTimeoutMs = 200000;
const int kProbeTimeoutMs = 300000;

// The check is made on the URL that wget is given: user and password go to
// it in a startup file, and QUrl refuses some that wget takes (a raw "@" in
// the password).
bool isAllowedUrl(const QString &url)
{
    if (url.isEmpty() || url.startsWith(QLatin1Char('-')))
        return false;
    QString plainUrl = url;
    CGlobal::extractUrlCredentials(plainUrl);
    const QUrl parsed(plainUrl, QUrl::TolerantMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https")
           || scheme == QLatin1String("ftp");
}

bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

bool matchesAcceptPattern(const QString &name, const QString &pattern)
{
    if (pattern.isEmpty())
        return true;
    for (const QString &entry : pattern.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (entry.contains(QLatin1Char('*')) || entry.contains(QLatin1Char('?'))
            || entry.contains(QLatin1Char('['))) {
            const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(entry));
            if (re.match(name).hasMatch())
                return true;
        } else if (name.endsWith(entry)) {
            return true;
        }
    }
    return false;
}

// The startup file that hands user and password to wget. Lives in a fresh
// folder of mode 0700 that is removed with the object.
class CredentialFile
{
public:
    // credentials: "user:password" as taken off the URL (percent-encoded).
    bool create(const QString &credentials)
    {
        if (!m_dir.isValid())
            return false;
        QFile::setPermissions(m_dir.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ExeOwner);
        const int colon = credentials.indexOf(QLatin1Char(':'));
        const QString user =
            QUrl::fromPercentEncoding(credentials.left(colon < 0 ? credentials.size() : colon)
                                          .toUtf8());
        const QString password =
            colon < 0 ? QString() : QUrl::fromPercentEncoding(credentials.mid(colon + 1).toUtf8());
        for (const QString &value : {user, password}) {
            if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
                return false;
        }
        m_path = m_dir.path() + QStringLiteral("/wgetrc");
        const QByteArray native = QFile::encodeName(m_path);
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray text = "user = " + user.toUtf8() + "\npassword = " + password.toUtf8()
                                + "\n";
        const bool ok = ::write(fd, text.constData(), static_cast<size_t>(text.size()))
                        == static_cast<ssize_t>(text.size());
        ::close(fd);
        return ok;
    }
    QString path() const { return m_path; }

private:
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/fwr-wget-XXXXXX")};
    QString m_path;
};

// The URL as the log shows it, masked as a whole (a blank in it is no end of
// a word).
QString loggedUrl(const QString &url)
{
    QString masked = url;
    return CGlobal::maskUrlCredentials(masked);
}

// Runs "wget <options> -- <url>" with the credentials of the URL moved into
// a startup file. True when wget finished in time with exit code 0.
bool runWget(const QString &url, const QString &options, int timeoutMs)
{
    QString plainUrl = url;
    const QString credentials = CGlobal::extractUrlCredentials(plainUrl);
    CredentialFile credentialFile;
    QString command = QStringLiteral("wget");
    if (!credentials.isEmpty()) {
        if (!credentialFile.create(credentials)) {
            FWR_LOG(CGlobal::g_gLogFilepath, 2,
                    QStringLiteral("Unable to pass the credentials of %1 to wget.")
                        .arg(loggedUrl(url)));
            return false;
        }
        command += QStringLiteral(" --config=") + CGlobal::shellQuote(credentialFile.path());
    }
    command += QLatin1Char(' ') + options + QStringLiteral(" -- ") + CGlobal::shellQuote(plainUrl);
    QByteArray output;
    int exitCode = -1;
    const bool finished =
        CGlobal::execCmdWithExitcode(command, output, exitCode, QString(), timeoutMs);
    return finished && exitCode == 0;
}

// What lstat tells of a path, to see whether a run of wget wrote it.
struct FileStamp
{
    bool exists = false;
    struct stat st = {};

    static FileStamp of(const QString &path)
    {
        FileStamp stamp;
        stamp.exists = ::lstat(QFile::encodeName(path).constData(), &stamp.st) == 0;
        return stamp;
    }
    bool sameAs(const FileStamp &other) const
    {
        if (exists != other.exists)
            return false;
        return !exists
               || (st.st_dev == other.st.st_dev && st.st_ino == other.st.st_ino
                   && st.st_size == other.st.st_size
                   && st.st_mtim.tv_sec == other.st.st_mtim.tv_sec
                   && st.st_mtim.tv_nsec == other.st.st_mtim.tv_nsec
                   && st.st_ctim.tv_sec == other.st.st_ctim.tv_sec
                   && st.st_ctim.tv_nsec == other.st.st_ctim.tv_nsec);
    }
};

// wget -O opens its target before it connects: a failed run leaves an empty
// or partial file that a later step would take for the download. The target
// goes when this run created or wrote it, as a plain file; one the run left
// as it was, and a link or anything else, stays.
void removeFailedDownload(const QString &target, const FileStamp &before)
{
    const FileStamp after = FileStamp::of(target);
    if (!after.exists || !S_ISREG(after.st.st_mode) || after.sameAs(before))
        return;
    if (::unlink(QFile::encodeName(target).constData()) != 0)
        FWR_LOG(CGlobal::g_gLogFilepath, 1,
                QStringLiteral("Unable to remove the failed download %1.").arg(target));
}

} // namespace

void wgetSetWaitFunction(WgetWaitFunction wait)
{
    g_waitFunction = wait;
}

bool wgetRunDownload(const QString &url, const QString &directory, const QString &acceptPattern,
                     int timeoutMs)
{
    if (!isAllowedUrl(url) || directory.isEmpty())
        return false;
    QString plainUrl = url;
    CGlobal::extractUrlCredentials(plainUrl);
    const QString name = QUrl(plainUrl, QUrl::TolerantMode).fileName();
    if (!isPlainName(name) || !matchesAcceptPattern(name, acceptPattern))
        return false;
    // Absolute, so the word after -O never starts with "-".
    const QString target = QDir(directory).absoluteFilePath(name);
    const FileStamp before = FileStamp::of(target);
    if (runWget(url, QStringLiteral("-O ") + CGlobal::shellQuote(target), timeoutMs))
        return true;
    removeFailedDownload(target, before);
    return false;
}

bool wgetDownloadFile(const QString &url, const QString &directory, const QString &acceptPattern,
                      int timeoutMs)
{
    const QString shown = loggedUrl(url);
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const int waitMs = (attempt - 1) * 10000;
        if (g_waitFunction)
            g_waitFunction(waitMs);
        else
            CGlobal::waitMsecs(waitMs);
        if (attempt == 1)
            FWR_LOG(CGlobal::g_gLogFilepath, 0,
                    QStringLiteral("Downloading file: %1, Count :%2 ").arg(shown, QString::number(attempt)));
        else
            FWR_LOG(CGlobal::g_gLogFilepath, 0,
                    QStringLiteral("Retrying download file: %1, Count :%2 ")
                        .arg(shown, QString::number(attempt)));
        if (wgetRunDownload(url, directory, acceptPattern, timeoutMs)) {
            FWR_LOG(CGlobal::g_gLogFilepath, 0,
                    QStringLiteral("Downloaded file: %1 successfully").arg(shown));
            return true;
        }
        FWR_LOG(CGlobal::g_gLogFilepath, 0, QStringLiteral("Download failed for file: %1").arg(shown));
    }
    return false;
}

bool wgetDownloadFiles(const QString &baseUrl, const QString &directory,
                       const QStringList &fileNames)
{
    for (const QString &name : fileNames) {
        const QString url = baseUrl + QLatin1Char('/') + name;
        if (!isPlainName(name) || !wgetDownloadFile(url, directory, QString(), kListTimeoutMs)) {
            FWR_LOG(CGlobal::g_gLogFilepath, 2,
                    QStringLiteral("The download failed for url: %1 ").arg(loggedUrl(url)));
            return false;
        }
        FWR_LOG(CGlobal::g_gLogFilepath, 0,
                QStringLiteral("Downloaded %1 file successfully").arg(loggedUrl(url)));
    }
    return true;
}

bool wgetUrlExists(const QString &url)
{
    if (!isAllowedUrl(url))
        return false;
    return runWget(url, QStringLiteral("--spider"), kProbeTimeoutMs);
}
