// File information and checksums: the description of a component's own
// package file (sizes, digests, version, download addresses) becomes
// CComponentFileInfo rows under comp_fileInfo, and md5_cksum is filled from
// the metadata or computed from the package file.

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QSettings>

#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "tables/componentfileinfo.h"

namespace {

// fwr.ini key of the maker's FTP download host that getFtpFileUrl looks for;
// empty (no host) unless set.
const char *const kFtpDownloadHostKey = "FTP/download_host";

QString ftpDownloadHost()
{
    if (!CGlobal::gp_engineConfig)
        return QString();
    return CGlobal::gp_engineConfig->value(QLatin1String(kFtpDownloadHostKey)).toString().trimmed();
}

} // namespace

void CBaseLineObjectProcessorUtil::populateFileInfo(CHIntent *component, const HSharedPtr &xmlRoot)
{
    if (!component)
        return;
    bool ok = false;
    const HSharedPtr files =
        xmlRoot ? xmlRoot->getHSharedPtr(QStringLiteral("files"), &ok) : HSharedPtr();
    if (!files) {
        populateMd5Checksum(component);
        return;
    }

    const QString componentFileName =
        component->getString(QStringLiteral("component_file_name"), &ok);
    files->convertToList(QStringLiteral("file"));
    HIntentList rows;
    for (const HSharedPtr &file : files->getHIntentList(QStringLiteral("file"), &ok)) {
        if (!file)
            continue;
        QString name = file->getString(QStringLiteral("name"), &ok);
        if (name.isEmpty())
            name = file->getString(QStringLiteral("file__value"), &ok);
        if (name.compare(componentFileName, Qt::CaseInsensitive) != 0)
            continue;

        HSharedPtr row(new CComponentFileInfo());
        row->setString(QStringLiteral("file_name"), name);
        // A byte count of any size; a missing or unreadable one is 0.
        const qlonglong bytes = file->getLongLong(QStringLiteral("bytes__attr"), &ok);
        row->setLongLong(QStringLiteral("file_size"), ok ? bytes : 0);
        row->setString(QStringLiteral("file_size_in_mb"),
                       file->getString(QStringLiteral("size__attr"), &ok));
        const QString md5 = file->getString(QStringLiteral("md5sum__attr"), &ok);
        row->setString(QStringLiteral("md5sum"), md5);
        row->setString(QStringLiteral("sha1sum"),
                       file->getString(QStringLiteral("sha1sum__attr"), &ok));
        row->setString(QStringLiteral("file_version"),
                       file->getString(QStringLiteral("version__attr"), &ok));
        row->setString(QStringLiteral("file_release"),
                       file->getString(QStringLiteral("release__attr"), &ok));
        if (!md5.isEmpty())
            component->setString(QStringLiteral("md5_cksum"), md5);
        else
            populateMd5Checksum(component);

        QStringList ids;
        QStringList urls;
        file->convertToList(QStringLiteral("url"));
        for (const HSharedPtr &url : file->getHIntentList(QStringLiteral("url"), &ok)) {
            if (!url)
                continue;
            ids.append(url->getString(QStringLiteral("id__attr"), &ok));
            urls.append(url->getString(QStringLiteral("url__value"), &ok));
        }
        row->setStringList(QStringLiteral("id_list"), ids);
        row->setStringList(QStringLiteral("url_list"), urls);
        rows.append(row);
    }
    if (rows.isEmpty()) {
        // The metadata describes other files only: the digest comes from the
        // package file itself.
        populateMd5Checksum(component);
        return;
    }
    component->setHIntentList(QStringLiteral("comp_fileInfo"), rows, true);
}

void CBaseLineObjectProcessorUtil::populateMd5Checksum(CHIntent *component)
{
    if (!component)
        return;
    bool ok = false;
    const QString name = component->getString(QStringLiteral("component_file_name"), &ok);
    const QString path = m_params.bundleLocation + QLatin1Char('/') + name;
    // Only a regular file of the bundle is read: a FIFO or device of that
    // name would block or never end, a link out of the folder is not ours.
    QString digest;
    if (QFileInfo(path).isFile() && !isNoPackageFile(m_params.bundleLocation, name))
        digest =
            QString::fromLatin1(CGlobal::getFileChecksum(path, QCryptographicHash::Md5).toHex());
    component->setString(QStringLiteral("md5_cksum"), digest);
    FWR_LOG8(m_logFile, 3, QStringLiteral("Calculating MD5 from fileChecksum Algorithm"));
}

QString CBaseLineObjectProcessorUtil::getFtpFileUrl(const HSharedPtr &fileRecord) const
{
    if (!fileRecord)
        return QString();
    const QString host = ftpDownloadHost();
    bool ok = false;
    fileRecord->convertToList(QStringLiteral("url"));
    for (const HSharedPtr &url : fileRecord->getHIntentList(QStringLiteral("url"), &ok)) {
        if (!url
            || !url->getString(QStringLiteral("id__attr"), &ok).contains(host, Qt::CaseInsensitive))
            continue;
        QString address = url->getString(QStringLiteral("url__value"), &ok);
        // Only the plain web root of the host becomes its FTP root; an https
        // address, or any address when no host is set, stays as it is.
        if (!host.isEmpty())
            address.replace(QStringLiteral("http://%1/").arg(host),
                            QStringLiteral("ftp://%1:21/").arg(host));
        return address;
    }
    return QString();
}
