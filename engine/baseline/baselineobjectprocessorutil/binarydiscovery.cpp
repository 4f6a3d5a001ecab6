// Binary firmware discovery: the files to flash of a component unpacked into
// a folder of its own become its CComponentFile rows; cartridge-server and
// MCP-switch firmware get a version file; the unpacked folder is removed
// afterwards unless it is kept.
//
// Folder names come from file names and must be one plain name: "..rpm"
// would otherwise name the base folder itself. Only regular files directly
// inside the unpacked folder are listed, renamed or written (links are not
// followed), and the process's current directory is never changed.

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/baselineobjectprocessorutil/readertree.h"

#include <QDate>
#include <QDirIterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "tables/component.h"
#include "tables/componentfile.h"

using namespace fwrreaders;

namespace {

// QDir::Files without QDir::System leaves out FIFOs, sockets and devices, and without QDir::Hidden
// it leaves out names such as ".fw.bin". findBinaryFileDir sets its own filter, which does include
// hidden files.
const QDir::Filters kRegularFiles = QDir::Files | QDir::NoSymLinks;

// A view of the record as a CComponent for the classification tests; a
// record of another class is tested on a copy of the members they read.
class CComponentView
{
public:
    // dynamic_cast gives null both for a null record and for one of another class. The body then
    // tells the two apart, and a real CComponent is used directly without any copying.
    explicit CComponentView(CHIntent *record)
        : m_component(dynamic_cast<const CComponent *>(record))
    {
        if (m_component || !record)
            return;
        // Only these two members reach the probe. A classification test that starts to read a
        // further member needs it copied here too, or it would see that member unset for records
        // of other classes.
        m_probe.setHIntentList(QStringLiteral("component_sw_key"),
                               childList(record, "component_sw_key"), false);
        bool ok = false;
        m_probe.setBool(QStringLiteral("isTypeC"), record->getBool(QStringLiteral("isTypeC"), &ok));
        m_component = &m_probe;
    }
    // The result is never null: for a null record the tests run on the untouched probe, so callers
    // need no check before using the arrow.
    const CComponent *operator->() const { return m_component ? m_component : &m_probe; }

private:
    // May point at m_probe inside the same object, so a view is meant to be used where it is built
    // and not copied.
    const CComponent *m_component = nullptr;
    CComponent m_probe;
};

// Whether path names a regular file (not a link, not a folder).
bool isRegularFile(const QString &path)
{
    struct stat st;
    // lstat describes the entry itself, so a link to a regular file gives false, as does a path
    // that does not exist.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool endsWithAny(const QString &name, std::initializer_list<const char *> suffixes)
{
    for (const char *suffix : suffixes) {
        if (name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

// Lists the binaries, turns them into compInfo rows, runs the steps that may still need the
// unpacked files, and removes the folder last. A folder name that is refused leaves the binary
// list empty, but the component still gets its compInfo list and the later steps still run.
void CBaseLineObjectProcessorUtil::populateBinaryComponentFiles(CHIntent *component,
                                                                const QString &componentId,
                                                                const QString &folderName,
                                                                bool keepExtractedFolder)
{
    if (!component)
        return;
    const QString base = CGlobal::g_engineTmpDir.absolutePath() + QStringLiteral("/baseline/");
    const QString dirPath = base + folderName + QLatin1Char('/');
    QStringList binaries;
    if (isPlainFileName(folderName))
        binaries = getBinaryComponents(QDir(dirPath), component);
    else
        FWR_LOG8(m_logFile, 1,
                 QStringLiteral("Refusing the extracted folder [%1] of component %2: it is not "
                                "one plain folder name.")
                     .arg(folderName, componentId));

    // When this is true, only the .vmfile names become rows. With "a.vmfile" and "a.bin" listed,
    // the component gets one row, for "a.vmfile".
    const bool vib = markFirmwareVib(component, binaries);
    HIntentList rows;
    for (const QString &name : binaries) {
        if (vib && !name.endsWith(QLatin1String(".vmfile"), Qt::CaseInsensitive))
            continue;
        HSharedPtr row(new CComponentFile());
        row->setString(QStringLiteral("file_name"), name);
        row->setString(QStringLiteral("component_id"), componentId);
        row->setString(QStringLiteral("location"), dirPath);
        // A folder named after the component, in whatever letter case, needs no virtualpath. Any
        // other folder name is recorded in the row before the paths are filled in, with the flag
        // set to true.
        if (folderName.compare(componentId, Qt::CaseInsensitive) == 0) {
            fillComponentFilePaths(row, false);
        } else {
            row->setString(QStringLiteral("virtualpath"), folderName);
            fillComponentFilePaths(row, true);
        }
        rows.append(row);
    }
    component->setHIntentList(QStringLiteral("compInfo"), rows, true);

    // This is given the folder path, so it has to stay ahead of the cleanup below.
    if (CComponentView(component)->isLinkvaneFirmware())
        populateSubVersionsFromPackageDesc(component, dirPath);
    populateProductInfo(component);
    if (!keepExtractedFolder)
        cleanupExtractedFolder(component, text(component, "component_file_name"), componentId,
                               base);
}

// The first kind that matches decides which files are listed, so the order of the tests matters.
// VMware drivers and software report no binaries. Switch, Tessark, MCP switch and type C
// components each have their own lister, and the general name patterns serve the rest. dir is
// taken by value because the listers change its filters, which must not reach the caller's object.
QStringList CBaseLineObjectProcessorUtil::getBinaryComponents(QDir dir, CHIntent *component)
{
    QStringList binaries;
    if (!component)
        return binaries;
    const CComponentView view(component);
    const HIntentList keys = childList(component, "component_sw_key");
    if (view->isVmwareDriverComponent() || view->isVmwareSoftwareComponent())
        return binaries;
    if (CComponent::isSwitchFirmwareKeyList(keys)) {
        getSwitchBinaries(dir, component, binaries);
        return binaries;
    }
    if (CComponent::isTessarkFirmwareKeyList(keys)) {
        getTessarkBinaries(dir, component, binaries, 1);
        return binaries;
    }
    if (CComponent::isMcpSwitchFirmwareKeyList(keys)) {
        getTessarkBinaries(dir, component, binaries, 2);
        return binaries;
    }
    if (view->isTypeC()) {
        getTypeCBinaries(dir, binaries);
        return binaries;
    }
    if (CComponent::containsSwKeyExpectedPath(
            keys, {QStringLiteral("firmware:system"), QStringLiteral("firmware:bios")})) {
        // Only the text after the last dot counts: "rom.zip" has the suffix "zip" and goes on to
        // the general patterns, while "rom.zip.exe" has "exe" and uses the ROM lister. A name
        // without a dot has an empty suffix and uses the ROM lister as well.
        const QString fileName = text(component, "component_file_name");
        const int dot = fileName.lastIndexOf(QLatin1Char('.'));
        const QString suffix = dot < 0 ? QString() : fileName.mid(dot + 1);
        if (!suffix.contains(QLatin1String("zip"), Qt::CaseInsensitive)) {
            getSystemRomBinaries(dir, component, binaries);
            return binaries;
        }
    }

    if (!dir.exists())
        return binaries;
    dir.setFilter(kRegularFiles);
    dir.setSorting(QDir::Name);
    // QDir matches these without regard to case unless QDir::CaseSensitive is set, and a file that
    // meets several patterns is listed once. Among zip files only those ending in "_VMw.zip"
    // qualify.
    dir.setNameFilters({QStringLiteral("*.img"), QStringLiteral("*.IMG"), QStringLiteral("*.bin"),
                        QStringLiteral("*.BIN"), QStringLiteral("*.ipe"),
                        QStringLiteral("ZephfwrCli*"), QStringLiteral("zephfwrcli*"),
                        QStringLiteral("*.hex"), QStringLiteral("*.HEX"), QStringLiteral("*.vme"),
                        QStringLiteral("*.VME"), QStringLiteral("*.vmfile"),
                        QStringLiteral("*.tars"), QStringLiteral("*_VMw.zip")});
    for (const QFileInfo &entry : dir.entryInfoList()) {
        // baseName stops at the first dot, so "fw.1.2.bin" is logged as "fw", while the full file
        // name is what gets returned.
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("Binary component found [%1]").arg(entry.baseName()));
        binaries.append(entry.fileName());
    }
    return binaries;
}

// The list is assigned, not appended to, so anything the caller had in it is replaced. A missing
// folder gives an empty list.
void CBaseLineObjectProcessorUtil::getTypeCBinaries(QDir &dir, QStringList &binaries)
{
    dir.setNameFilters({QStringLiteral("*.zip"), QStringLiteral("*.ZIP")});
    dir.setFilter(kRegularFiles);
    binaries = dir.entryList();
}

void CBaseLineObjectProcessorUtil::getSwitchBinaries(QDir &dir, CHIntent *component,
                                                     QStringList &binaries)
{
    // The subtype narrows the name patterns: 9 takes "*.bin" and 10 takes names starting with
    // "HS_". For other values no name filter is set, and QDir then accepts every name.
    const int subtype = CComponent::getSwitchSubtype(childList(component, "component_sw_key"));
    if (subtype == 9)
        dir.setNameFilters({QStringLiteral("*.bin")});
    else if (subtype == 10)
        dir.setNameFilters({QStringLiteral("HS_*")});
    // Other switches list every file of the folder: a folder is no binary
    // to flash, so sub-folders are not reported.
    dir.setFilter(kRegularFiles);
    binaries = dir.entryList();
}

void CBaseLineObjectProcessorUtil::getSystemRomBinaries(QDir &dir, CHIntent *component,
                                                        QStringList &binaries)
{
    dir.setFilter(kRegularFiles);
    dir.setSorting(QDir::Name);
    QStringList patterns;
    // Each key adds its own DLX patterns. The key name " u30 " is trimmed and gives "DLXU30*.*"
    // and "dlxu30*.*", which match "dlxu30_1.rom" but not "dlxu30", as a dot is required. The
    // signed flash patterns are repeated for every key without listing a file twice.
    for (const HSharedPtr &key : childList(component, "component_sw_key")) {
        const QString name = text(key, "sw_key_name").trimmed();
        patterns << QStringLiteral("DLX") + name.toUpper() + QStringLiteral("*.*")
                 << QStringLiteral("dlx") + name.toLower() + QStringLiteral("*.*")
                 << QStringLiteral("*.signed.flash") << QStringLiteral("*.SIGNED.FLASH");
    }
    dir.setNameFilters(patterns);
    for (const QString &name : dir.entryList()) {
        FWR_LOG8(m_logFile, 3, QStringLiteral("Adding system ROM binary file [%1]").arg(name));
        binaries.append(name);
    }
}

// Lists the files to flash, skipping documents and giving ".bin" to names without a known firmware
// suffix. kind 2 stands for MCP switch firmware and kind 1 for Tessark firmware; it affects only
// the name of the version file.
void CBaseLineObjectProcessorUtil::getTessarkBinaries(QDir &dir, CHIntent *component,
                                                      QStringList &binaries, int kind)
{
    dir.setFilter(kRegularFiles);
    dir.setSorting(QDir::Name);
    // The pattern asks for a dot, so a file named "firmware" is neither listed nor renamed.
    dir.setNameFilters({QStringLiteral("*.*")});
    // Written before the folder is listed, so that the version file is itself returned as a
    // binary. Its .cm suffix is one of those that are not renamed. If it cannot be created, the
    // listing goes on without it.
    createTessarkVersionFile(dir, component, kind);
    for (const QFileInfo &entry : dir.entryInfoList()) {
        QString name = entry.fileName();
        if (endsWithAny(name, {".xml", ".txt", ".html", ".htm", ".doc", ".docx"}))
            continue;
        // "image.rom" becomes "image.rom.bin": the suffix is added, not exchanged. The loop runs
        // over a list taken beforehand, so a renamed file is not visited a second time.
        if (!endsWithAny(name, {".bin", ".cm", ".ipe"})) {
            // The listed name is kept when the file cannot be renamed (or a
            // file of the new name is in the way).
            const QString renamed = name + QStringLiteral(".bin");
            // rename() silently replaces an existing target, hence the test for the new name
            // first. If "image.rom.bin" is already there, both files stay and are reported under
            // their own names.
            if (!QFileInfo::exists(dir.filePath(renamed))
                && ::rename(QFile::encodeName(dir.filePath(name)).constData(),
                            QFile::encodeName(dir.filePath(renamed)).constData())
                       == 0)
                name = renamed;
        }
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("Tessark Binary component found [%1]").arg(entry.baseName()));
        binaries.append(name);
    }
}

void CBaseLineObjectProcessorUtil::createTessarkVersionFile(QDir &dir, CHIntent *component,
                                                            int kind)
{
    const QString version = text(component, "component_version");
    // Everything from the first dot on is dropped. The file name "abc.1.zip" with version "3.10"
    // gives "abc_3.10.cm", or "switch_abc_3.10.cm" for kind 2.
    const QString baseName = text(component, "component_file_name").section(QLatin1Char('.'), 0, 0);
    const QString fileName = (kind == 2 ? QStringLiteral("switch_") : QString()) + baseName
                             + QLatin1Char('_') + version + QStringLiteral(".cm");
    const QString path = dir.filePath(fileName);
    const QString line =
        QStringLiteral("Echo The last successful FWR update of this system was to version %1 on %2")
            .arg(version, QDate::currentDate().toString());

    // One plain name in the folder, opened without following a link and
    // emptied before the line is written.
    int fd = -1;
    // O_NOFOLLOW makes the open fail when the last part of the path is a link, and O_NONBLOCK
    // keeps it from waiting on a special file. O_TRUNC is not used: the file is emptied only after
    // fstat has shown it to be a regular one.
    if (isPlainFileName(fileName) && dir.exists())
        fd = ::open(QFile::encodeName(path).constData(),
                    O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        // Sends a refused file through the same failure branch as a failed open, with its
        // descriptor already closed.
        fd = -1;
    }
    if (fd < 0) {
        FWR_LOG8(m_logFile, 1,
                 QStringLiteral("Cannot create the Tessark component version file %1").arg(path));
        return;
    }
    FWR_LOG8(m_logFile, 0,
             QStringLiteral("Successfully created the Tessark component version file %1").arg(path));
    const QByteArray content = line.toLatin1();
    qint64 written = 0;
    // write() may take fewer bytes than asked, so each round continues after the bytes already
    // stored. An error or a count of 0 ends the loop instead of repeating it forever.
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + written, content.size() - written);
        if (n <= 0)
            break;
        written += n;
    }
    ::close(fd);
}

// Removes what unpacking left behind. Unless the engine runs offline, switch, Tessark and MCP
// switch firmware keeps its folder, except when the package is an .exe. The XML file in the
// working location is dealt with in both cases, but a folder name that is refused stops the whole
// cleanup.
void CBaseLineObjectProcessorUtil::cleanupExtractedFolder(CHIntent *component,
                                                          const QString &fileName,
                                                          const QString &folderName,
                                                          const QString &baseDir)
{
    if (!component)
        return;
    if (!isPlainFileName(folderName)) {
        FWR_LOG8(m_logFile, 1,
                 QStringLiteral("Not removing the extracted folder [%1] of %2: it is not one "
                                "plain folder name.")
                     .arg(folderName, fileName));
        return;
    }
    const CComponentView view(component);
    const bool deviceFirmware =
        view->isSwitchFirmware() || view->isTessarkFirmware() || view->isMcpSwitchFirmware();
    if (!CGlobal::boffline_mode && deviceFirmware
        && !fileName.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("Keeping the extracted folder %1 for device component %2.")
                     .arg(folderName, fileName));
    else
        CGlobal::removeComponentExtractDir(fileName, folderName, baseDir);
    removeExtractedMetaXml(fileName, folderName);
}

void CBaseLineObjectProcessorUtil::removeExtractedMetaXml(const QString &fileName,
                                                          const QString &folderName)
{
    if (!fileName.endsWith(QLatin1String(".exe")) && !fileName.endsWith(QLatin1String(".zip")))
        return;
    const QString name = folderName + QStringLiteral(".xml");
    if (!isPlainFileName(folderName) || !isPlainFileName(name))
        return;
    // The XML is looked for in the working location, not inside the unpacked folder, so removing
    // that folder does not cover it.
    const QString path = QDir(m_params.workingLocation).filePath(name);
    // Only the regular file itself: a link or folder of that name stays.
    if (isRegularFile(path))
        QFile::remove(path);
}

// Returns the folder of the first binary found, as the part below path: for "/tmp/x/" and a file
// "/tmp/x/sub/fw.bin" the result is "/sub". A binary directly in the folder gives an empty string,
// the same as no binary at all. The caller's path is changed as well, losing one trailing slash
// and the backslashes before spaces.
QString CBaseLineObjectProcessorUtil::findBinaryFileDir(QString &path)
{
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    path.replace(QStringLiteral("\\ "), QStringLiteral(" "));
    // QDirIterator promises no order, so with binaries in several sub-folders any of their folders
    // may be returned. Links to folders are not entered, as FollowSymlinks is not set.
    QDirIterator walk(QDir(path).absolutePath(), QDir::Files | QDir::NoSymLinks | QDir::Hidden,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        walk.next();
        const QFileInfo entry = walk.fileInfo();
        if (!isRegularFile(entry.filePath()))
            continue;
        // Trimming lets a name with trailing blanks, such as "fw.bin ", still match by its suffix.
        const QString name = entry.fileName().trimmed();
        if (endsWithAny(name, {".img", ".bin", ".ipe", "ZephfwrCli", ".hex", ".vme",
                               ".signed.flash", ".zip", ".tars"})
            || name.startsWith(QLatin1String("dlx"), Qt::CaseInsensitive)) {
            QString dir = entry.absolutePath();
            dir.remove(path, Qt::CaseInsensitive);
            return dir;
        }
    }
    // No binary below the folder.
    return QString();
}
