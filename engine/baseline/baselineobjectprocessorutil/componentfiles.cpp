// Component files: the payload files a package names in its metadata become
// CComponentFile rows under the component's compInfo, with the paths they
// take once the package is unpacked under the working location.

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"

#include <QDir>
#include <QFileInfo>

#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "tables/componentfile.h"

namespace {

// Built on the first call and then shared by reference. The last entry has no leading dot, so
// "a-signed.flash" matches as well as "a.signed.flash".
const QStringList &binaryPayloadSuffixes()
{
    static const QStringList suffixes{
        QStringLiteral(".bin"),  QStringLiteral(".img"),        QStringLiteral(".cm"),
        QStringLiteral(".vib"),  QStringLiteral(".vmfile"),     QStringLiteral(".vme"),
        QStringLiteral(".hex"),  QStringLiteral(".lpk"),        QStringLiteral(".ipe"),
        QStringLiteral(".tars"), QStringLiteral("signed.flash")};
    return suffixes;
}

} // namespace

bool CBaseLineObjectProcessorUtil::isConfinedRelativePath(const QString &path)
{
    // A path from metadata that is joined to a folder of ours must name
    // something inside that folder: relative, no parent step, no backslash
    // (another system's separator), and not the folder itself.
    if (path.isEmpty() || path.contains(QLatin1Char('\\')))
        return false;
    // Whole path segments are compared: "a..b/c" passes, while "a/../b" is refused even though it
    // would end up inside the folder.
    if (path.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return false;
    // Cleaning folds "." steps and doubled slashes, so other spellings of the folder itself or of
    // an absolute path are caught by the comparisons below.
    const QString cleaned = QDir::cleanPath(path);
    return !cleaned.isEmpty() && cleaned != QLatin1String(".")
           && !cleaned.startsWith(QLatin1Char('/'));
}

// The location given in the parameters wins; the engine's temporary folder is used only when that
// one is empty.
QString CBaseLineObjectProcessorUtil::workingLocation() const
{
    if (!m_params.workingLocation.isEmpty())
        return m_params.workingLocation;
    return CGlobal::g_engineTmpDir.absolutePath();
}

// A name qualifies by any one of three tests: a known suffix, the tool name anywhere in the path,
// or a cp .zip file. Case is ignored in all of them.
bool CBaseLineObjectProcessorUtil::isBinaryPayloadFile(const QString &name)
{
    for (const QString &suffix : binaryPayloadSuffixes())
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    if (name.contains(QLatin1String("zephfwrcli"), Qt::CaseInsensitive))
        return true;
    // Only the last path segment counts here, so "fw/cp012.zip" is tested as "cp012.zip". Without
    // a slash lastIndexOf gives -1 and the whole name is kept.
    const QString last = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    return last.startsWith(QLatin1String("cp"), Qt::CaseInsensitive)
           && last.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
}

// One name ending in _VMw.zip is enough. The flag is only ever set to true here, not cleared, and
// a null component still gets the answer without the flag being stored.
bool CBaseLineObjectProcessorUtil::markFirmwareVib(CHIntent *component,
                                                   const QStringList &payloadNames)
{
    for (const QString &name : payloadNames) {
        if (name.endsWith(QLatin1String("_VMw.zip"), Qt::CaseInsensitive)) {
            if (component)
                component->setBool(QStringLiteral("isFirmware_VIB"), true);
            return true;
        }
    }
    return false;
}

// Needs location and file_name on the row, and component_id too unless keepVirtualPath is set,
// because the paths are put together from them.
void CBaseLineObjectProcessorUtil::fillComponentFilePaths(const HSharedPtr &file,
                                                          bool keepVirtualPath)
{
    if (!file)
        return;
    bool ok = false;
    if (!keepVirtualPath)
        file->setString(QStringLiteral("virtualpath"),
                        QLatin1Char('/') + file->getString(QStringLiteral("component_id"), &ok));
    const QString filePath = file->getString(QStringLiteral("location"), &ok) + QLatin1Char('/')
                             + file->getString(QStringLiteral("file_name"), &ok);
    file->setString(QStringLiteral("filepath"), filePath);
    const QFileInfo info(filePath);
    // A file that is not on disk is recorded with size 0, which cannot be told apart from an empty
    // file.
    file->setLongLong(QStringLiteral("file_size"), info.exists() ? info.size() : 0);
}

// Returns false when the files, file or file_list information is missing or empty. Null arguments,
// no record with the component's name, and payloads that are skipped or refused all leave the
// result true. A bad record does not stop the loop, so rows from other records can still be stored
// along with a false result.
bool CBaseLineObjectProcessorUtil::populateComponentFiles(CHIntent *component,
                                                          const HSharedPtr &xmlRoot)
{
    if (!component || !xmlRoot)
        return true;
    bool ok = false;
    bool result = true;
    const QString componentId = component->getString(QStringLiteral("component_id"), &ok);

    const HSharedPtr files = xmlRoot->getHSharedPtr(QStringLiteral("files"), &ok);
    if (!files) {
        FWR_LOG8(m_logFile, 1,
                 QStringLiteral("Could not find <files> tag information for the component %1.")
                     .arg(componentId));
        return false;
    }
    // The member is converted first because the next step reads it as a list of records.
    files->convertToList(QStringLiteral("file"));
    const HIntentList fileRecords = files->getHIntentList(QStringLiteral("file"), &ok);
    if (fileRecords.isEmpty()) {
        FWR_LOG8(m_logFile, 1,
                 QStringLiteral("Could not find <file> tag information for the component %1.")
                     .arg(componentId));
        return false;
    }

    const QString componentFileName =
        component->getString(QStringLiteral("component_file_name"), &ok);
    const QString working = workingLocation();
    // Declared outside the loop, so rows add up over all matching records, and each store of
    // compInfo hands over everything gathered so far.
    HIntentList rows;
    for (const HSharedPtr &fileRecord : fileRecords) {
        if (!fileRecord)
            continue;
        // Metadata may describe several files; only records named like this component's own file,
        // ignoring case, are used.
        if (fileRecord->getString(QStringLiteral("name"), &ok)
                .compare(componentFileName, Qt::CaseInsensitive)
            != 0)
            continue;
        const HSharedPtr fileList = fileRecord->getHSharedPtr(QStringLiteral("file_list"), &ok);
        if (!fileList) {
            FWR_LOG8(m_logFile, 1, QStringLiteral("Could not find file_list tag information."));
            result = false;
            continue;
        }
        fileList->convertToList(QStringLiteral("file"));
        const QStringList payloads = fileList->getStringList(QStringLiteral("file"), &ok);
        if (payloads.isEmpty()) {
            FWR_LOG8(m_logFile, 1,
                     QStringLiteral("Could not find file tag information under file_list."));
            result = false;
            continue;
        }
        // Decided over the whole list before the loop, since the _VMw.zip entry may come after the
        // files it affects. With "a.vmfile", "b.bin" and "c_VMw.zip", only "a.vmfile" gets a row.
        const bool firmwareVib = markFirmwareVib(component, payloads);

        for (const QString &payload : payloads) {
            const QString id = component->getString(QStringLiteral("component_id"), &ok);
            if (firmwareVib && !payload.endsWith(QLatin1String(".vmfile"), Qt::CaseInsensitive))
                continue;
            if (!isBinaryPayloadFile(payload)) {
                FWR_LOG8(m_logFile, 0,
                         QStringLiteral("Skipping file tag [%1] under file_list.").arg(payload));
                continue;
            }
            // A firmware payload keeps its directory inside the package, made
            // relative to the unpacking root; any other keeps its whole text.
            QString dir;
            QString name = payload;
            const int slash = payload.lastIndexOf(QLatin1Char('/'));
            const bool split = payload.contains(QLatin1String("firmware")) && slash >= 0;
            // Example: "/usr/lib/firmware/x/fw.bin" gives the name "fw.bin" and the dir
            // "usr/lib/firmware/x".
            if (split) {
                name = payload.mid(slash + 1);
                dir = payload.left(slash);
                // A doubled slash before the file name would otherwise remain at the end of dir.
                // For "/firmware.bin" dir is empty from the start, and the file belongs directly
                // in the component's folder.
                while (dir.endsWith(QLatin1Char('/')))
                    dir.chop(1);
                dir.remove(0, 1);
            }
            // Checked after the split, on the very strings that are joined to the working
            // location. An empty dir is fine, as it means the component's own folder. A payload
            // that was not split is checked whole, so "/opt/x.bin" is refused as absolute while
            // "sub/x.bin" passes.
            const bool confined =
                isConfinedRelativePath(name) && (dir.isEmpty() || isConfinedRelativePath(dir));
            if (!confined) {
                FWR_LOG8(m_logFile, 1,
                         QStringLiteral("Refusing payload path [%1] of component %2: it leads "
                                        "out of the unpacked package.")
                             .arg(payload, id));
                continue;
            }
            // Stays behind the check, so that a refused path cannot reach package_location. With
            // several firmware payloads the last accepted one decides the value.
            if (split)
                component->setString(QStringLiteral("package_location"), dir);

            // With working "/tmp/w", id "cp01" and dir "usr/lib/firmware", the location is
            // "/tmp/w/cp01/usr/lib/firmware", and filepath adds "/" and the name.
            const QString base = working + QLatin1Char('/') + id;
            const QString location = dir.isEmpty() ? base : base + QLatin1Char('/') + dir;
            HSharedPtr row(new CComponentFile());
            row->setString(QStringLiteral("file_name"), name);
            row->setString(QStringLiteral("virtualpath"), QLatin1Char('/') + id);
            row->setString(QStringLiteral("filepath"), location + QLatin1Char('/') + name);
            row->setString(QStringLiteral("location"), location);
            row->setString(QStringLiteral("component_id"), id);
            rows.append(row);
        }
        // Without rows compInfo is left untouched rather than replaced by an empty list.
        if (!rows.isEmpty())
            component->setHIntentList(QStringLiteral("compInfo"), rows, true);
    }
    return result;
}
