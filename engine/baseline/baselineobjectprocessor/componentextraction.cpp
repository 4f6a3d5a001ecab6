// Taking a package's component.xml out of an RPM (rpm, rpm2cpio, cpio) or a
// DEB (dpkg-deb) and reading it into a record tree.
//
// Every package is unpacked into a fresh folder of its own inside the run's
// working folder, which is the commands' working directory and is removed
// with everything in it afterwards: nothing lands in the process's current
// folder, and a package never sees what another one left behind.
// It is also the commands' TMPDIR, and dpkg-deb decompresses with a fixed
// number of threads, so that its memory does not grow with the machine's
// processors.
//
// What an extraction writes is bounded, whatever the package holds: one
// description file of at most the XML input limit (and for an RPM the few
// folders of its member path).
// - A package whose first bytes are not those of its kind (the RPM lead; an
//   ar archive with debian-binary first) is refused before any tool reads it.
// - RPM: the member's size is read from the header (file sizes beside file
//   names) and a member over the limit is not extracted; cpio prints that
//   one member on its standard output and writes nothing itself, and this
//   process writes what it prints into one file of the folder, counting it
//   against the limit, so that a payload that does not match its header
//   cannot write more either, and a write that fails is told by its error
//   number.
// - DEB: dpkg-deb streams the data member's tar to this process, which reads
//   it as GNU tar does (CTarMemberWriter), skips every entry but the first
//   description file and writes that one only, after checking its size in
//   the entry's header; a stream it cannot read as GNU tar does is refused.
#include "engine/baseline/baselineobjectprocessor/baselineobjectprocessor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

#include "engine/baseline/baselineobjectprocessor/tarmemberwriter.h"
#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/packagebatch/packagekind.h"
#include "engine/baseline/rpmTool/packagetoolcommand.h"
#include "engine/baseline/runfolders/runfolders.h"
#include "engine/baseline/runoutcome/runoutcome.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"

namespace {

const int kCommandTimeoutMs = 300000;
const char kMemberDir[] = "./usr/share/fleetwright/";

// The most a description file may hold: the XML reader's input limit.
qint64 descriptionLimit()
{
    return CHIntent::xmlInputLimit();
}

// Whether path names a regular file below root (a canonical folder path)
// that is reached without a link on the way: relative to root, its path
// holds no "." or ".." and no link, so its canonical form is itself.
bool isPlainFileBelow(const QString &root, const QString &relative)
{
    if (root.isEmpty() || relative.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(relative);
    if (clean.startsWith(QLatin1Char('/')) || clean == QLatin1String("..")
        || clean.startsWith(QLatin1String("../")))
        return false;
    const QString path = root + QLatin1Char('/') + clean;
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return QFileInfo(path).canonicalFilePath() == path;
}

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
        // In the run's own folder of the working location.
        const QString own = CRunFolders::folderIn(base);
        if (own.isEmpty())
            return;
        m_dir.reset(new QTemporaryDir(own + QStringLiteral("/extract-XXXXXX")));
        m_dir->setAutoRemove(false);
        if (!m_dir->isValid()) {
            m_error = m_dir->errorString();
            m_dir.reset();
            return;
        }
        // The working location, or a folder above it, may be a link: paths
        // inside are compared within the folder's canonical form.
        m_canonical = QFileInfo(m_dir->path()).canonicalFilePath();
    }
    ~CExtractionFolder()
    {
        if (!m_dir)
            return;
        const QString path = m_dir->path();
        // Packages may carry folders without write permission.
        if (!packagetool::removeToolFolder(path))
            FWR_LOG8(m_logFile, 2,
                     QStringLiteral("Failed to delete extracted directories with component.xml "
                                    "for the component %1.")
                         .arg(m_fileName));
    }
    CExtractionFolder(const CExtractionFolder &) = delete;
    CExtractionFolder &operator=(const CExtractionFolder &) = delete;

    bool isValid() const { return m_dir != nullptr && !m_canonical.isEmpty(); }
    // The system's text for why the folder could not be made; empty when it
    // was, or when nothing was written (no working location, no run folder).
    QString error() const { return m_error; }
    // The folder's canonical path (no link in it).
    QString path() const { return m_canonical; }

    // Whether relative (to this folder) names a regular file inside it,
    // reached without a link on the way.
    bool holdsPlainFile(const QString &relative) const
    {
        return isPlainFileBelow(m_canonical, relative);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_canonical;
    QString m_error;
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
    if (CBaseLineObjectProcessorUtil::isMissingFromBundle(util.params(), logFile, fileName)) {
        package.clear();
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
        if (folder->error().isEmpty()) {
            FWR_LOG8(logFile, 2,
                     QStringLiteral("No extraction folder for the component %1 in %2")
                         .arg(fileName, util.workingLocation()));
        } else {
            // A folder that could not be written: the component is not
            // stored, and the run is not complete.
            FWR_LOG8(logFile, 2,
                     QStringLiteral("No extraction folder for the component %1 in %2: %3")
                         .arg(fileName, util.workingLocation(), folder->error()));
            CRunOutcome::noteUnstored(util.workingLocation());
        }
        return nullptr;
    }
    return folder;
}

// A tool of the extraction that could not be started (no descriptor or
// process left, its working folder gone) is the failure of the worker's
// environment, never the package's: an ERROR saying so and why, and the
// component is not stored, so that the run cannot end as complete.
void toolNotStarted(const QString &logFile, const QString &fileName, const QString &command,
                    const QString &problem)
{
    FWR_LOG8(logFile, 2,
             CGlobal::fillMarkers(QStringLiteral("Package %1 is not extracted: its command could "
                                                 "not be started: %2: %3"),
                                  {fileName, problem, command}));
    CRunOutcome::noteUnstored(command);
}

// True, with toolNotStarted's ERROR, when the last command of this thread
// did not finish because it could not be started.
bool wasNotStarted(const QString &logFile, const QString &fileName, const QString &command)
{
    if (CGlobal::lastCommandEnd() != CGlobal::eCommandNotStarted)
        return false;
    toolNotStarted(logFile, fileName, command, CGlobal::lastCommandStartProblem());
    return true;
}

// The description file of a package could not be written (a full file
// system, a quota, an I/O error, a limit on this process): the component is
// not stored, and the run is not complete.
void descriptionNotWritten(const QString &logFile, const QString &member, const QString &fileName,
                           const QString &file, const QString &problem)
{
    FWR_LOG8(logFile, 2,
             QStringLiteral("The %1 of package %2 could not be written to %3: %4")
                 .arg(member, fileName, file, problem));
    CRunOutcome::noteUnstored(file);
}

// The member path of a package's description, "./usr/share/fleetwright/"
// <name> "/component.xml".
QString descriptionMember(const QString &name)
{
    return QLatin1String(kMemberDir) + name + QStringLiteral("/component.xml");
}

// Reads the output of the RPM size query as it comes: its first line is the
// package's name, every further line "<mode> <size> <path>". Keeps the name,
// the largest size given for the description member and whether every
// line of it gives a regular file, nothing else: a line is held
// only while it may still be the one that names the member, so a header whose
// file list expands to gigabytes of output costs no memory here. A line may
// come split across pieces.
class CMemberSizeScan
{
public:
    // Takes the next piece; false once nothing more is wanted (a name line
    // that is too long or not a plain name).
    bool feed(const char *data, qint64 size)
    {
        while (size > 0) {
            const char *end = static_cast<const char *>(std::memchr(data, '\n', size_t(size)));
            const qint64 length = end ? end - data : size;
            if (!m_skipping) {
                if (m_line.size() + length > lineLimit()) {
                    if (!m_haveName) {
                        // No name: the start of the line is kept for the message only.
                        m_line.append(data, int(qMin<qint64>(length, kNameLimit - m_line.size())));
                        m_name = QString::fromUtf8(m_line);
                        m_line.clear();
                        m_skipping = true;
                        return false;
                    }
                    m_skipping = true;
                    m_line.clear();
                } else {
                    m_line.append(data, int(length));
                }
            }
            if (!end)
                return true;
            const bool wanted = m_skipping || takeLine();
            m_skipping = false;
            m_line.clear();
            if (!wanted)
                return false;
            data += length + 1;
            size -= length + 1;
        }
        return true;
    }
    // At the end of the output (not after a refusal): its last line, when it
    // has no line end.
    void finish()
    {
        if (!m_skipping && !m_line.isEmpty())
            takeLine();
        m_line.clear();
    }

    // The name line as read: whole when hasName(), else the start of one too
    // long to be a name (or nothing).
    bool hasName() const { return m_haveName; }
    QString name() const { return m_name; }
    // The largest size the header gives for the member; -1 when it lists none.
    qint64 size() const { return m_size; }
    // Whether every line of the member gives it a regular file's mode.
    bool isRegular() const { return m_regular; }

private:
    static const int kNameLimit = 4096;

    qint64 lineLimit() const { return m_haveName ? 48 + m_headerPath.size() : kNameLimit; }

    bool takeLine()
    {
        if (!m_haveName) {
            m_name = QString::fromUtf8(m_line).trimmed();
            m_haveName = true;
            if (!CBaseLineObjectProcessor::isPlainPackageName(m_name))
                return false;
            m_headerPath = descriptionMember(m_name).mid(1).toUtf8();
            return true;
        }
        const int modeEnd = m_line.indexOf(' ');
        const int blank = modeEnd < 0 ? -1 : m_line.indexOf(' ', modeEnd + 1);
        if (modeEnd <= 0 || blank <= modeEnd + 1 || m_line.mid(blank + 1) != m_headerPath)
            return true;
        bool ok = false;
        const qint64 listed = m_line.mid(modeEnd + 1, blank - modeEnd - 1).toLongLong(&ok);
        m_size = qMax(m_size, ok && listed >= 0 ? listed : std::numeric_limits<qint64>::max());
        const qint64 mode = m_line.left(modeEnd).toLongLong(&ok);
        if (!ok || (mode & S_IFMT) != S_IFREG)
            m_regular = false;
        return true;
    }

    QByteArray m_line;
    bool m_skipping = false;
    bool m_haveName = false;
    QString m_name;
    QByteArray m_headerPath;
    qint64 m_size = -1;
    bool m_regular = true;
};

// Makes the folders of the description member of package `name` below
// folder (a fresh one of this process's own) and the member's file there,
// empty and exclusively, never through a link; its descriptor, or -1 with
// the system's text in problem.
int createMemberFile(const QString &folder, const QString &name, const QString &file,
                     QString &problem)
{
    QString path = folder;
    for (const QString &part : {QStringLiteral("usr"), QStringLiteral("share"),
                                QStringLiteral("fleetwright"), name}) {
        path += QLatin1Char('/') + part;
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) {
            problem = qt_error_string(errno);
            return -1;
        }
    }
    const int fd = ::open(QFile::encodeName(file).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        problem = qt_error_string(errno);
    return fd;
}

// True, with an ERROR naming the package, when the package's first bytes are
// not those of the kind its name says.
bool isOtherKind(const QString &logFile, const QString &fileName, const QString &package,
                 bool rpm)
{
    const QString mismatch = packagekind::mismatch(package, rpm);
    if (mismatch.isEmpty())
        return false;
    FWR_LOG8(logFile, 2,
             packagekind::refusal(fileName, rpm, mismatch) + QStringLiteral("; it is not extracted."));
    return true;
}

} // namespace

bool CBaseLineObjectProcessor::isDebDescriptionName(const QString &baseName, bool firmware)
{
    if (firmware)
        return baseName.startsWith(QLatin1String("CP"), Qt::CaseInsensitive)
               && baseName.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive);
    return baseName.startsWith(QLatin1String("component.xml"), Qt::CaseInsensitive);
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
    const qint64 limit = descriptionLimit();
    if (isOtherKind(m_logFile, fileName, package, true))
        return HSharedPtr();

    // The name and every file's mode, size and path from the header, one query;
    // rpm reads the package from standard input, because it expands glob
    // characters in file arguments even when they are quoted. A size comes
    // before its path, so that a path holding a line break cannot hide the
    // size of a later line. The output is read as it comes and only the
    // member's lines are kept: a small header can list a file name of 64 KiB
    // thousands of times. rpm builds its whole answer in memory first; one
    // past the tools' memory limit fails.
    const QString query = QStringLiteral("rpm -qp --qf '%{NAME}\\n[%{FILEMODES} %{LONGFILESIZES} "
                                         "%{FILENAMES}\\n]' - < ")
                          + CGlobal::shellQuote(package);
    CMemberSizeScan scan;
    int exitCode = -1;
    bool stopped = false;
    QByteArray errors;
    if (!CGlobal::execCmdStreaming(
            CGlobal::withTempDir(folder.path(), QStringLiteral("exec ") + query),
            [&scan](const char *data, qint64 size) { return scan.feed(data, size); }, exitCode,
            stopped, folder.path(), kCommandTimeoutMs, limit, CGlobal::kPackageToolMemoryLimit,
            &errors)) {
        if (!wasNotStarted(m_logFile, fileName, query))
            FWR_LOG8(m_logFile, 1,
                     QStringLiteral("Command verification [%1] failed due to timeout").arg(query));
        return HSharedPtr();
    }
    scan.finish();
    const QString name = scan.name();
    if (!stopped && exitCode != 0) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("Package %1 is refused: its header query [%2] did not succeed "
                                "(exit code %3; the package tools may take at most %4 bytes of "
                                "memory): %5")
                     .arg(fileName, query, QString::number(exitCode),
                          QString::number(CGlobal::kPackageToolMemoryLimit),
                          CGlobal::toolErrorStart(errors)));
        return HSharedPtr();
    }
    if (!scan.hasName() || !isPlainPackageName(name)) {
        FWR_LOG8(m_logFile, 1,
                 QStringLiteral("Package name [%1] of %2 is not a plain name; nothing is extracted")
                     .arg(name, fileName));
        return HSharedPtr();
    }
    const QString member = descriptionMember(name);
    const qint64 size = scan.size();
    if (size < 0) {
        FWR_LOG8(m_logFile, 1,
                 QStringLiteral("Package %1 lists no %2; no component XML is extracted.")
                     .arg(fileName, member));
        return HSharedPtr();
    }
    if (size > limit) {
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("Package %1 is refused: its %2 has %3 bytes, more than the XML "
                                "input limit of %4 bytes.")
                     .arg(fileName, member, QString::number(size), QString::number(limit)));
        return HSharedPtr();
    }

    // cpio prints the one member and writes nothing (no file, no folder):
    // this process writes what it prints into the member's path below the
    // folder, a file it makes itself, every write checked and counted.
    const QString extract = QStringLiteral("rpm2cpio - < ") + CGlobal::shellQuote(package)
                            + QStringLiteral(" | cpio -i --to-stdout --no-absolute-filenames -- ")
                            + CGlobal::shellQuote(member);
    const QString written = QDir::cleanPath(folder.path() + QLatin1Char('/') + member);
    QString problem;
    const int fd = createMemberFile(folder.path(), name, written, problem);
    if (fd < 0) {
        if (!QFileInfo(folder.path()).isDir())
            toolNotStarted(m_logFile, fileName, extract,
                           CGlobal::fillMarkers(QStringLiteral("its working folder %1 is gone: %2"),
                                                {folder.path(), problem}));
        else
            descriptionNotWritten(m_logFile, member, fileName, written, problem);
        return HSharedPtr();
    }
    CGlobal::SFileOutput output;
    const bool finished = CGlobal::execCmdIntoFile(
        CGlobal::withTempDir(folder.path(), extract), fd, limit, output, errors, exitCode,
        folder.path(), kCommandTimeoutMs, limit, CGlobal::kPackageToolMemoryLimit);
    const int closed = ::close(fd) == 0 ? 0 : errno;
    if (output.writeError != 0 || (closed != 0 && !output.tooLarge)) {
        descriptionNotWritten(m_logFile, member, fileName, written,
                              qt_error_string(output.writeError != 0 ? output.writeError : closed));
        return HSharedPtr();
    }
    if (output.tooLarge) {
        // A payload whose member is larger than its header says.
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("Package %1 is refused: its %2 is larger than the XML input "
                                "limit of %3 bytes, although its header gives %4 bytes.")
                     .arg(fileName, member, QString::number(limit), QString::number(size)));
        return HSharedPtr();
    }
    if (!finished) {
        // Output past the runner's bound is logged by the runner as that.
        if (!wasNotStarted(m_logFile, fileName, extract)
            && CGlobal::lastCommandEnd() == CGlobal::eCommandTimedOut)
            FWR_LOG8(m_logFile, 1,
                     QStringLiteral("Command verification [%1] failed due to timeout").arg(extract));
        return HSharedPtr();
    }
    if (exitCode != 0) {
        // The start of the tools' error output, when they printed any,
        // follows the exit code.
        const QString toolErrors = CGlobal::toolErrorStart(errors);
        FWR_LOG8(m_logFile, 1,
                 QStringLiteral("Command [%1] did not succeed.Command execution completed "
                                "with exit code [%2]%3")
                     .arg(extract, QString::number(exitCode),
                          toolErrors.isEmpty() ? QString() : QStringLiteral(": ") + toolErrors));
        return HSharedPtr();
    }
    FWR_LOG8(m_logFile, 0, QStringLiteral("Command [%1] excecuted successfully").arg(extract));
    // A member the header gives as a link (cpio prints nothing for it) is
    // no description.
    if (!scan.isRegular() || !folder.holdsPlainFile(member)) {
        FWR_LOG8(m_logFile, 1,
                 QStringLiteral("The %1 extracted from package %2 is not a regular file of its "
                                "extraction folder; it is not read.")
                     .arg(member, fileName));
        return HSharedPtr();
    }
    QString reason;
    const HSharedPtr tree =
        CHIntent::fromXmlFile(folder.path() + QLatin1Char('/') + member, false, &reason);
    if (!tree)
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("Component XML file of the RPM package %1 cannot be read. %2: %3")
                     .arg(fileName, member, reason));
    return tree;
}

HSharedPtr CBaseLineObjectProcessor::extractDebComponentXml(const QString &fileName)
{
    QString package;
    std::unique_ptr<CExtractionFolder> folderPtr =
        prepareExtraction(*m_util, m_logFile, fileName, package);
    if (!folderPtr)
        return HSharedPtr();
    const CExtractionFolder &folder = *folderPtr;
    const qint64 limit = descriptionLimit();
    if (isOtherKind(m_logFile, fileName, package, false))
        return HSharedPtr();

    // The description: the first file of the data member whose name starts
    // with "component.xml", or for a firmware package with "CP" and ends with
    // ".xml" (any case). dpkg-deb hands over the data member's tar as it
    // unpacks it; only the description is written, to one file, and the rest
    // of the stream is read to its end, so that what is kept is what
    // `dpkg-deb -x` unpacks at that path, or the package is refused.
    const bool firmware = fileName.startsWith(QLatin1String("firmware"), Qt::CaseInsensitive);
    const auto matches = [firmware](const QString &base) {
        return isDebDescriptionName(base, firmware);
    };
    const QString target = QStringLiteral("description.xml");
    CTarMemberWriter writer(matches, folder.path() + QLatin1Char('/') + target, limit);
    const QString command = packagetool::dpkgDeb() + QStringLiteral(" --fsys-tarfile -- ")
                            + CGlobal::shellQuote(package);
    int exitCode = -1;
    bool stopped = false;
    QByteArray errors;
    // The shell becomes dpkg-deb (env passes its environment on and becomes
    // it in turn): a stop kills it and its helpers, and leaves no shell
    // between them and this process.
    const bool finished = CGlobal::execCmdStreaming(
        CGlobal::withTempDir(folder.path(), QStringLiteral("exec env ") + command),
        [&writer](const char *data, qint64 size) { return writer.feed(data, size); }, exitCode,
        stopped, folder.path(), kCommandTimeoutMs, limit, CGlobal::kPackageToolMemoryLimit,
        &errors);
    if (!finished) {
        if (!wasNotStarted(m_logFile, fileName, command))
            FWR_LOG8(m_logFile, 1,
                     QStringLiteral("DEB package extraction command [%1] failed.").arg(command));
        return HSharedPtr();
    }
    // A stream the reader did not stop was read to its end; dpkg-deb's own
    // failure (a damaged package) counts before what the reader made of it.
    if (!stopped) {
        writer.finish();
        if (exitCode != 0) {
            FWR_LOG8(m_logFile, 1,
                     QStringLiteral("DEB package extraction failed = [%1] with %2 and output - %3")
                         .arg(command, QString::number(exitCode), CGlobal::toolErrorStart(errors)));
            return HSharedPtr();
        }
    }
    const CTarMemberWriter::EOutcome outcome = writer.outcome();
    switch (outcome) {
    case CTarMemberWriter::TooLarge:
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("Package %1 is refused: its %2 has %3 bytes, more than the XML "
                                "input limit of %4 bytes.")
                     .arg(fileName, writer.memberName(), QString::number(writer.memberSize()),
                          QString::number(limit)));
        return HSharedPtr();
    case CTarMemberWriter::Refused:
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("Package %1 is refused: its data archive cannot be read as tar "
                                "reads it (%2).")
                     .arg(fileName, writer.reason()));
        return HSharedPtr();
    case CTarMemberWriter::WriteFailed:
        descriptionNotWritten(m_logFile, writer.memberName(), fileName,
                              folder.path() + QLatin1Char('/') + target, writer.reason());
        return HSharedPtr();
    default:
        break;
    }
    if (outcome == CTarMemberWriter::Written)
        FWR_LOG8(m_logFile, 0,
                 QStringLiteral("DEB package extraction successful = [%1] with %2 and output - %3")
                     .arg(command, QString::number(0), writer.memberName()));

    HSharedPtr tree;
    QString reason;
    if (outcome == CTarMemberWriter::Written && folder.holdsPlainFile(target))
        tree = CHIntent::fromXmlFile(folder.path() + QLatin1Char('/') + target, false, &reason);
    if (!tree && reason.isEmpty())
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("Component XML file is not found in the DEB package %1.").arg(fileName));
    else if (!tree)
        // The file is there, but is no description that can be read.
        FWR_LOG8(m_logFile, 2,
                 QStringLiteral("Component XML file is not found in the DEB package %1. %2 cannot "
                                "be read: %3")
                     .arg(fileName, writer.memberName(), reason));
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
