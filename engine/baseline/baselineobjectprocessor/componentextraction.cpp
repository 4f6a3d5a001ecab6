// Taking a package's component.xml out of an RPM (rpm, rpm2cpio, cpio) or a
// DEB (7-Zip) and reading it into a record tree.
//
// Every package is unpacked into a fresh folder of its own inside the run's
// working folder, which is the commands' working directory and is removed
// with everything in it afterwards: nothing lands in the process's current
// folder, and a package never sees what another one left behind.
#include "engine/baseline/baselineobjectprocessor/baselineobjectprocessor.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"

namespace {

const int kCommandTimeoutMs = 300000;
const char kMemberDir[] = "./usr/share/fleetwright/";

// A folder of one package's extraction, below the working folder; removed
// with its contents when the object goes.
class CExtractionFolder
{
public:
    CExtractionFolder(const QString &workingLocation, const QString &logFile,
                      const QString &fileName)
        : m_logFile(logFile), m_fileName(fileName)
    {
        if (workingLocation.isEmpty())
            return;
        const QString base = QDir(workingLocation).absolutePath();
        if (!QDir().mkpath(base))
            return;
        m_dir.reset(new QTemporaryDir(base + QStringLiteral("/extract-XXXXXX")));
        m_dir->setAutoRemove(false);
        if (!m_dir->isValid())
            m_dir.reset();
    }
    ~CExtractionFolder()
    {
        if (!m_dir)
            return;
        const QString path = m_dir->path();
        makeRemovable(path);
        if (!CGlobal::removeDirRecursively(QDir(path)))
            FWR_LOG8(m_logFile, 2,
                     QStringLiteral("Failed to delete extracted directories with component.xml "
                                    "for the component %1.")
                         .arg(m_fileName));
    }
    CExtractionFolder(const CExtractionFolder &) = delete;
    CExtractionFolder &operator=(const CExtractionFolder &) = delete;

    bool isValid() const { return m_dir != nullptr; }
    QString path() const { return m_dir ? m_dir->path() : QString(); }

    // Whether path names a regular file inside this folder, reached without
    // a link on the way.
    bool holdsPlainFile(const QString &path) const
    {
        const QFileInfo info(path);
        if (!info.exists() || info.isSymLink() || !info.isFile())
            return false;
        const QString root = QFileInfo(this->path()).canonicalFilePath();
        return !root.isEmpty()
               && info.canonicalFilePath() == QDir::cleanPath(info.absoluteFilePath())
               && info.canonicalFilePath().startsWith(root + QLatin1Char('/'));
    }

private:
    // Packages may carry folders without write permission; give the owner
    // full access to every folder below (links are not followed).
    static void makeRemovable(const QString &path)
    {
        const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        QFile::setPermissions(path, QFile::permissions(path) | owner);
        QDirIterator it(path, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString dir = it.next();
            if (!QFileInfo(dir).isSymLink())
                QFile::setPermissions(dir, QFile::permissions(dir) | owner);
        }
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_logFile;
    QString m_fileName;
};

// The package's path in the bundle folder; empty for a name that is not a
// plain file name there.
QString packagePath(const CBaseLineObjectProcessorUtil &util, const QString &fileName)
{
    if (!CBaseLineObjectProcessorUtil::isPlainFileName(fileName))
        return QString();
    return QDir(util.params().bundleLocation).absolutePath() + QLatin1Char('/') + fileName;
}

// The package's path and a fresh extraction folder for it; null, logged,
// when the name is not a plain file name or no folder can be made.
std::unique_ptr<CExtractionFolder> prepareExtraction(const CBaseLineObjectProcessorUtil &util,
                                                     const QString &logFile,
                                                     const QString &fileName, QString &package)
{
    package = packagePath(util, fileName);
    if (package.isEmpty()) {
        FWR_LOG8(logFile, 1,
                 QStringLiteral("Component name [%1] is not a plain file name; it is not extracted")
                     .arg(fileName));
        return nullptr;
    }
    if (CBaseLineObjectProcessorUtil::isNoPackageFile(util.params().bundleLocation, fileName)) {
        FWR_LOG8(logFile, 1,
                 QStringLiteral("Component %1 is not a regular file of the bundle folder; it is "
                                "not extracted")
                     .arg(fileName));
        package.clear();
        return nullptr;
    }
    auto folder = std::make_unique<CExtractionFolder>(util.workingLocation(), logFile, fileName);
    if (!folder->isValid()) {
        FWR_LOG8(logFile, 2,
                 QStringLiteral("No extraction folder for the component %1 in %2")
                     .arg(fileName, util.workingLocation()));
        return nullptr;
    }
    return folder;
}

bool runCommand(const QString &command, const QString &workingDir, QByteArray &output,
                int &exitCode)
{
    output.clear();
    exitCode = -1;
    return CGlobal::execCmdWithExitcode(command, output, exitCode, workingDir, kCommandTimeoutMs,
                                        QStringList(), false);
}

// 7-Zip: 0 success, 1 warnings only; 2 and above a fatal error, a broken
// command line, a refused password or a stop.
bool sevenZipSucceeded(bool finished, int exitCode)
{
    return finished && (exitCode == 0 || exitCode == 1);
}

} // namespace

QString CBaseLineObjectProcessor::sevenZipProgram()
{
    return CGlobal::g_7zippath + QStringLiteral("/7zzs");
}

bool CBaseLineObjectProcessor::isPlainPackageName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._+~-]+$"));
    return name != QLatin1String(".") && name != QLatin1String("..")
           && plain.match(name).hasMatch();
}

HSharedPtr CBaseLineObjectProcessor::extractRpmComponentXml(const QString &fileName)
{
    QString package;
    std::unique_ptr<CExtractionFolder> folderPtr =
        prepareExtraction(*m_util, m_logFile, fileName, package);
    if (!folderPtr)
        return HSharedPtr();
    const CExtractionFolder &folder = *folderPtr;

    // One name query; rpm reads the package from standard input, because it
    // expands glob characters in file arguments even when they are quoted.
    const QString query = QStringLiteral("rpm -qp --qf '%{NAME}' - < ") + CGlobal::shellQuote(package);
    QByteArray output;
    int exitCode = -1;
    if (!runCommand(query, folder.path(), output, exitCode)) {
        FWR_LOG8(m_logFile, 1,
                 QStringLiteral("Command verification [%1] failed due to timeout").arg(query));
        return HSharedPtr();
    }
    if (exitCode != 0) {
        FWR_LOG8(m_logFile, 1, QStringLiteral("Command [%1] did not succeed").arg(query));
        return HSharedPtr();
    }
    const QString name = QString::fromUtf8(output).trimmed();
    if (!isPlainPackageName(name)) {
        FWR_LOG8(m_logFile, 1,
                 QStringLiteral("Package name [%1] of %2 is not a plain name; nothing is extracted")
                     .arg(name, fileName));
        return HSharedPtr();
    }

    const QString member = QLatin1String(kMemberDir) + name + QStringLiteral("/component.xml");
    const QString extract = QStringLiteral("rpm2cpio - < ") + CGlobal::shellQuote(package)
                            + QStringLiteral(" | cpio -idmv --no-absolute-filenames -- ")
                            + CGlobal::shellQuote(member);
    if (!runCommand(extract, folder.path(), output, exitCode)) {
        FWR_LOG8(m_logFile, 1,
                 QStringLiteral("Command verification [%1] failed due to timeout").arg(extract));
        return HSharedPtr();
    }
    if (exitCode != 0) {
        FWR_LOG8(m_logFile, 1,
                 QStringLiteral("Command [%1] did not succeed.Command execution completed with "
                                "exit code [%2]")
                     .arg(extract, QString::number(exitCode)));
        return HSharedPtr();
    }
    FWR_LOG8(m_logFile, 0, QStringLiteral("Command [%1] excecuted successfully").arg(extract));
    const QString xmlPath = QDir::cleanPath(folder.path() + QLatin1Char('/') + member);
    if (!folder.holdsPlainFile(xmlPath))
        return HSharedPtr();
    return CHIntent::fromXmlFile(xmlPath);
}

HSharedPtr CBaseLineObjectProcessor::extractDebComponentXml(const QString &fileName)
{
    QString package;
    std::unique_ptr<CExtractionFolder> folderPtr =
        prepareExtraction(*m_util, m_logFile, fileName, package);
    if (!folderPtr)
        return HSharedPtr();
    const CExtractionFolder &folder = *folderPtr;
    const QString program = CGlobal::shellQuote(sevenZipProgram());
    // -spd: names are names, not wildcards; -y: no overwrite questions. The
    // commands run in the extraction folder and name their output folders
    // relative to it: 7-Zip replaces a "*" in an -o path with the archive's
    // name, so the working location's path never goes into one.
    const QString archive = program + QStringLiteral(" x -y -spd -o. -- ")
                            + CGlobal::shellQuote(package);
    QByteArray output;
    int exitCode = -1;
    const bool archiveFinished = runCommand(archive, folder.path(), output, exitCode);
    if (!archiveFinished) {
        FWR_LOG8(m_logFile, 1,
                 QStringLiteral("DEB package extraction command [%1] failed.").arg(archive));
        return HSharedPtr();
    }
    if (!sevenZipSucceeded(archiveFinished, exitCode)) {
        FWR_LOG8(m_logFile, 1,
                 QStringLiteral("DEB package extraction failed = [%1] with %2 and output - %3")
                     .arg(archive, QString::number(exitCode), QString::fromUtf8(output)));
        return HSharedPtr();
    }
    FWR_LOG8(m_logFile, 0,
             QStringLiteral("DEB package extraction successful = [%1] with %2 and output - %3")
                 .arg(archive, QString::number(exitCode), QString::fromUtf8(output)));

    const QString data = program + QStringLiteral(" x -y -spd -odata -- data.tar");
    const bool dataFinished = runCommand(data, folder.path(), output, exitCode);
    if (sevenZipSucceeded(dataFinished, exitCode))
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("Data Extraction successful = [%1] with %2 and output - %3")
                     .arg(data, QString::number(dataFinished ? 1 : 0), QString::fromUtf8(output)));
    else
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("Data Extraction failed = [%1] with %2 and output - %3")
                     .arg(data, QString::number(dataFinished ? 1 : 0), QString::fromUtf8(output)));

    // Only this package's own folder is searched.
    const QString found =
        fileName.startsWith(QLatin1String("firmware"), Qt::CaseInsensitive)
            ? CGlobal::findFileByPrefixAndSuffix(folder.path(), QStringLiteral("CP"),
                                                 QStringLiteral(".xml"))
            : CGlobal::findFileByPrefix(folder.path(), QStringLiteral("component.xml"));
    HSharedPtr tree;
    if (!found.isEmpty())
        tree = CHIntent::fromXmlFile(found);
    if (!tree)
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("Component XML file is not found in the DEB package %1.").arg(fileName));
    else
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("Component XML file is found in the DEB package %1.").arg(fileName));
    return tree;
}

HSharedPtr CBaseLineObjectProcessor::productVersionOf(const HSharedPtr &tree,
                                                      const QString &fileName,
                                                      bool *productFound) const
{
    if (productFound)
        *productFound = false;
    if (!tree)
        return HSharedPtr();
    bool ok = false;
    // The document element is the tree itself: a meta root is the start of
    // the walk, any other root may hold a meta member.
    const HSharedPtr meta = tree->className() == QLatin1String("meta")
                                ? tree
                                : tree->getHSharedPtr(QStringLiteral("meta"), &ok);
    if (!meta) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("<meta> element is missing from component.xml for the component %1.")
                     .arg(fileName));
        return HSharedPtr();
    }
    const HSharedPtr product = meta->getHSharedPtr(QStringLiteral("product"), &ok);
    if (!product) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("<product> element is missing from component.xml for the component %1.")
                     .arg(fileName));
        return HSharedPtr();
    }
    if (productFound)
        *productFound = true;
    const HSharedPtr productVersion = product->getHSharedPtr(QStringLiteral("product_version"), &ok);
    if (!productVersion)
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("<product_version> element is missing from component.xml for the "
                                "component %1.")
                     .arg(fileName));
    return productVersion;
}
