#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"

#include <QMap>
#include <QRegularExpression>
#include <QTemporaryFile>

#include "engine/baseline/debTool/debfieldquery.h"
#include "engine/baseline/rpmTool/packagetoolcommand.h"
#include "engine/baseline/runfolders/runfolders.h"
#include "engine/baseline/runoutcome/runoutcome.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "tables/device.h"
#include "tables/rpmcapabilities.h"
#include "tables/swkey.h"

// Provides, prerequisites, device aliases and firmware software keys of one
// RPM or DEB package, read with the package tools into the component record.

namespace {

// A package tool gets this long per command before it is killed.
const int kCapabilityCommandTimeoutMs = 5 * 60 * 1000;

// How many package reads of this thread found a file of their own that
// could not be written (CBaseLineObjectProcessorUtil::unwrittenPackageReads).
thread_local int t_unwrittenReads = 0;

// The reading could not write a file or folder of its own: the package was
// not read, for no fault of its own, and the run cannot end as complete.
// False.
bool readingNotWritten(const QString &what)
{
    ++t_unwrittenReads;
    CRunOutcome::noteUnstored(what);
    return false;
}

// A file of the reading's own that could not be written: the ERROR naming it
// and the system's text. False.
bool dumpNotWritten(const QString &logFile, const QString &file, const QString &problem)
{
    FWR_LOG(logFile, 2,
            QStringLiteral("GenerateCapabiltyList Error:  %1 could not be written: %2")
                .arg(file, problem));
    return readingNotWritten(file);
}

bool isPlainPathComponent(const QString &text)
{
    return !text.isEmpty() && text != QLatin1String(".") && text != QLatin1String("..") &&
           !text.contains(QLatin1Char('/')) && !text.contains(QChar(0));
}

// The pattern of the package tools' folder (their TMPDIR) in the run's own
// folder of the working location.
QString toolFolderPattern(const QString &own, const SBaseLineParams &params)
{
    return own + QStringLiteral("/%1_%2tooltmp.XXXXXX").arg(params.locationId, params.baselineId);
}

// A capability command that failed or did not finish, with the start of its
// error output or its time limit. One that could not be started is the
// failure of the worker's environment (no descriptor or process left, its
// folder gone), never the package's: the reading is not whole, and the run
// cannot end as complete. False.
bool commandFailed(const QString &logFile, const QString &command, bool finished, int exitCode,
                   const QByteArray &errorOutput)
{
    const QString startProblem = finished ? QString() : CGlobal::lastCommandStartProblem();
    if (!startProblem.isEmpty()) {
        FWR_LOG(logFile, 2,
                CGlobal::fillMarkers(QStringLiteral("GenerateCapabiltyList Error:  the command "
                                                    "could not be started: %1: %2"),
                                     {startProblem, command}));
        return readingNotWritten(command);
    }
    const QString text = QStringLiteral("Error: Failed to execute %1").arg(command);
    FWR_LOG(logFile, 2, QStringLiteral("GenerateCapabiltyList Error:  %1").arg(text));
    if (finished)
        FWR_LOG(logFile, 2,
                QStringLiteral("GenerateCapabiltyList exit status %1: %2")
                    .arg(QString::number(exitCode), CGlobal::toolErrorStart(errorOutput)));
    else if (CGlobal::lastCommandEnd() == CGlobal::eCommandTimedOut)
        FWR_LOG(logFile, 2,
                QStringLiteral("GenerateCapabiltyList: the command did not finish within %1 s")
                    .arg(kCapabilityCommandTimeoutMs / 1000));
    return false;
}

// Runs the commands in order, each one's standard output appended to a dump
// file made for this call, written by this process from the pipe it reads
// with every write checked (the commands' error output comes back through
// the runner and is logged when a command fails), and hands back the dump's
// text. What the commands print together may hold at most the package
// queries' file limit: more is the package's own failure (an ERROR naming
// `package` and the limit), which the error number of a failed write tells
// from a dump that could not be written (a full file system, a limit on the
// worker): that is no package without capabilities, the reading fails and
// the run cannot end as complete. The dump is created empty and
// exclusively, so neither an earlier run's leftover nor a concurrent call
// can mix into it, and it is removed on every way out. The commands run in
// a folder of their own, which is their TMPDIR, and no file they write may
// pass the package queries' file limit.
bool runCommandsIntoDump(const SBaseLineParams &params, const QString &logFile,
                         const QString &package, const QStringList &commands, QByteArray &dump)
{
    if (commands.isEmpty()) {
        FWR_LOG(logFile, 2, QStringLiteral("Error: commandList is empty"));
        return false;
    }
    FWR_LOG(logFile, 3, QStringLiteral("GenerateCapabiltyList() called"));

    const QString dumpTemplate = params.workingLocation + QStringLiteral("/%1_%2zephdump.XXXXXX.out")
                                                              .arg(params.locationId,
                                                                   params.baselineId);
    if (params.workingLocation.isEmpty() || !isPlainPathComponent(params.locationId) ||
        !isPlainPathComponent(params.baselineId)) {
        FWR_LOG(logFile, 2,
                QStringLiteral("Error: Unable to open file %1 (location id and baseline id must "
                               "be plain file names, the working location must be set)")
                    .arg(dumpTemplate));
        return false;
    }

    // The dump and the tools' folder lie in the run's own folder of the
    // working location.
    const QString own = CRunFolders::folderIn(params.workingLocation);
    if (own.isEmpty()) {
        FWR_LOG(logFile, 2, QStringLiteral("Error: Unable to open file %1").arg(dumpTemplate));
        return false;
    }
    QTemporaryFile file(own + dumpTemplate.mid(params.workingLocation.size()));
    file.setAutoRemove(true);
    if (!file.open()) {
        FWR_LOG(logFile, 2,
                QStringLiteral("Error: Unable to open file %1: %2")
                    .arg(dumpTemplate, file.errorString()));
        return readingNotWritten(dumpTemplate);
    }
    const QString dumpPath = file.fileName();
    const packagetool::CToolFolder folder(toolFolderPattern(own, params));
    if (!folder.isValid()) {
        FWR_LOG(logFile, 2,
                QStringLiteral("Error: Unable to create a folder for the package tools in %1: %2")
                    .arg(params.workingLocation, folder.errorString()));
        return readingNotWritten(params.workingLocation);
    }

    const qint64 limit = packagetool::queryFileLimit();
    qint64 written = 0;   // what the earlier commands wrote
    for (const QString &command : commands) {
        FWR_LOG(logFile, 3, QStringLiteral("GenerateCapabiltyList Command = %1").arg(command));
        QByteArray errorOutput;
        int exitCode = -1;
        CGlobal::SFileOutput output;
        const bool finished = CGlobal::execCmdIntoFile(
            CGlobal::withTempDir(folder.path(), command), file.handle(), limit - written, output,
            errorOutput, exitCode, folder.path(), kCapabilityCommandTimeoutMs, limit,
            CGlobal::kPackageToolMemoryLimit);
        written += output.written;
        if (output.writeError != 0)
            return dumpNotWritten(logFile, dumpPath, qt_error_string(output.writeError));
        if (output.tooLarge) {
            FWR_LOG(logFile, 2, packagetool::outputLimitMessage(package));
            return false;
        }
        if (!finished || exitCode != 0)
            return commandFailed(logFile, command, finished, exitCode, errorOutput);
    }
    // The writes went straight to the descriptor: the file reads them from
    // its start.
    if (!file.seek(0)) {
        FWR_LOG(logFile, 2, QStringLiteral("Error: Unable to open file %1").arg(dumpPath));
        return false;
    }
    dump = file.readAll();
    if (dump.size() != written)
        return dumpNotWritten(logFile, dumpPath,
                              QStringLiteral("it holds %1 of the %2 bytes written to it")
                                  .arg(QString::number(dump.size()), QString::number(written)));
    return true;
}

// The PCI aliases named by modalias(...) texts, e.g. "modalias(pci:v...)" or
// "modalias(kernel-default:pci:v...)", from "pci:" on; each alias once.
QStringList pciAliases(const QStringList &texts)
{
    static const QRegularExpression modalias(QStringLiteral("modalias\\(([^()\\s]*)\\)"),
                                             QRegularExpression::CaseInsensitiveOption);
    QStringList aliases;
    for (const QString &text : texts) {
        QRegularExpressionMatchIterator it = modalias.globalMatch(text);
        while (it.hasNext()) {
            const QString inner = it.next().captured(1);
            const int at = inner.indexOf(QLatin1String("pci:"), 0, Qt::CaseInsensitive);
            if (at < 0)
                continue;
            const QString alias = QStringLiteral("pci:") + inner.mid(at + 4);
            if (!aliases.contains(alias))
                aliases << alias;
        }
    }
    return aliases;
}

// The modalias search over every printable text of a package file. grep's
// "no match" (1) is an empty answer, not a failure; a missing strings tool is.
QString modaliasSearchCommand(const QString &quotedPath)
{
    return QStringLiteral("command -v strings >/dev/null 2>&1 || exit 127\n"
                          "strings -a -- %1 | grep -i -e modalias\n"
                          "test $? -le 1")
        .arg(quotedPath);
}

QString memberText(const CHIntent *record, const QString &member)
{
    bool ok = false;
    return record->getString(member, &ok);
}

void appendDevice(CHIntent *component, const HSharedPtr &device)
{
    component->appendToHIntentList(QStringLiteral("supported_devices"), device, true);
}

enum class PackageKind { Rpm, Deb };

} // namespace

int CBaseLineObjectProcessorUtil::unwrittenPackageReads()
{
    return t_unwrittenReads;
}

bool CBaseLineObjectProcessorUtil::GenerateCapabiltyList(QStringList commandList,
                                                         QList<SCapability> &capabilities)
{
    return generateCapabilityList(commandList.value(0), commandList, capabilities);
}

bool CBaseLineObjectProcessorUtil::generateCapabilityList(const QString &package,
                                                         const QStringList &commandList,
                                                         QList<SCapability> &capabilities)
{
    QByteArray dump;
    if (!runCommandsIntoDump(m_params, m_logFile, package, commandList, dump))
        return false;

    const QString source = commandList.first();
    for (const QByteArray &line : dump.split('\n')) {
        SCapability capability;
        if (!parseCapabilityLine(line, source, QStringLiteral("src.rpm"), capability))
            continue;
        if (capability.type == QLatin1String("package"))
            FWR_LOG(m_logFile, 3,
                    QStringLiteral("Name:[%1] Version:[%2] Operator:[%3]")
                        .arg(capability.name, capability.version, capability.compareType));
        capabilities << capability;
    }
    FWR_LOG(m_logFile, 3, QStringLiteral("GenerateCapabiltyList() End"));
    return true;
}

void CBaseLineObjectProcessorUtil::populateRpmDependencies(CHIntent *component,
                                                           const QString &kind,
                                                           const SCapability &capability)
{
    if (!component)
        return;
    const bool provides = kind.contains(QLatin1String("provides"), Qt::CaseInsensitive);
    HSharedPtr child(provides ? static_cast<CHIntent *>(new CRPMProvides())
                              : static_cast<CHIntent *>(new CRPMPrereq()));
    child->setString(QStringLiteral("component_file_name"),
                     capability.componentFileName.isEmpty()
                         ? memberText(component, QStringLiteral("component_file_name"))
                         : capability.componentFileName);
    child->setString(QStringLiteral("szDepName"), capability.name);
    child->setString(QStringLiteral("szType"), capability.type);
    child->setString(QStringLiteral("szVersion"), capability.version);
    child->setString(QStringLiteral("szCompareType"), capability.compareType);
    component->appendToHIntentList(provides ? QStringLiteral("rpm_provides")
                                            : QStringLiteral("rpm_prereq"),
                                   child, true);
}

namespace {

// What one package contributes to its component record; shared by the RPM
// and DEB readers once their tools have answered.
void applyCapabilities(CBaseLineObjectProcessorUtil &util, CHIntent *component,
                       const QString &listType, bool providesList, bool devicesFromProvides,
                       const QList<SCapability> &capabilities, const QStringList &searchLines)
{
    const QString logFile = util.logFile();
    const QString componentFile = memberText(component, QStringLiteral("component_file_name"));
    QMap<QString, QString> swKeys;   // key -> type; a later capability replaces the type
    bool hasSwKeys = false;
    QStringList providedAliasTexts;

    for (const SCapability &capability : capabilities) {
        const QString &name = capability.name;
        const bool pci = name.contains(QLatin1String("pci:"), Qt::CaseInsensitive);
        if (pci && !providesList) {
            HSharedPtr device(new CDevice());
            if (CGlobal::parsePciModalias(componentFile, name, device))
                appendDevice(component, device);
        } else if (!name.contains(QLatin1String("modalias"), Qt::CaseInsensitive) &&
                   name.startsWith(QLatin1String("firmware(")) && !pci) {
            QString rest = name;
            rest.remove(QStringLiteral("firmware(zeph:"), Qt::CaseInsensitive);
            const int close = rest.indexOf(QLatin1Char(')'));
            if (close >= 0)
                rest = rest.left(close);
            const QStringList parts = rest.split(QLatin1Char(':'), Qt::KeepEmptyParts);
            if (parts.size() >= 2) {
                const QString upper = parts.at(0).toUpper();
                QString key;
                QString type;
                bool keyed = true;
                if (upper == QLatin1String("SAS") || upper == QLatin1String("SATA")) {
                    key = parts.at(1);
                    type = upper;
                } else if (upper == QLatin1String("SWITCH") || upper == QLatin1String("SD")) {
                    // The key is the third part; without one there is no key.
                    keyed = parts.size() >= 3;
                    if (keyed) {
                        key = parts.at(2);
                        type = parts.at(0) + QLatin1Char(':') + parts.at(1);
                    }
                } else {
                    // An empty first part ("firmware(zeph::E1)") is a key
                    // of the empty type, with the expected path "firmware:".
                    key = parts.at(1);
                    type = parts.at(0);
                }
                if (keyed) {
                    swKeys.insert(key, type);
                    hasSwKeys = true;
                }
            }
        } else if (devicesFromProvides && pci) {
            providedAliasTexts << name;
        }
        util.populateRpmDependencies(component, listType, capability);
    }

    // Devices of a driver that declares its PCI aliases (provides list with
    // the modalias search): from its modalias(pci:...) provides and the
    // modalias texts the search found; the search's lines are no provides.
    if (devicesFromProvides) {
        for (const QString &alias : pciAliases(providedAliasTexts + searchLines)) {
            HSharedPtr device(new CDevice());
            if (CGlobal::parsePciModalias(componentFile, alias, device))
                appendDevice(component, device);
        }
    }

    if (!hasSwKeys)
        return;
    component->removeListItem(QStringLiteral("component_sw_key"), 0);
    const QString componentId = memberText(component, QStringLiteral("component_id"));
    for (auto it = swKeys.constBegin(); it != swKeys.constEnd(); ++it) {
        const QString &key = it.key();
        const QString &type = it.value();
        HSharedPtr swKey(new CSWKey());
        swKey->setString(QStringLiteral("sw_key_name"), key);
        const bool set = swKey->setString(
            QStringLiteral("sw_key_expected_path"),
            type.contains(QLatin1String("firmware"), Qt::CaseInsensitive)
                ? type
                : QStringLiteral("firmware:") + type);
        FWR_LOG(logFile, 3,
                QStringLiteral("SW_key is updated for %1. addModifyMember return status is %2")
                    .arg(componentId, QString::number(set ? 1 : 0)));
        component->appendToHIntentList(QStringLiteral("component_sw_key"), swKey, true);

        if (type.contains(QLatin1String("lkv"), Qt::CaseInsensitive))
            continue;
        const bool sasOrSata = type == QLatin1String("SAS") || type == QLatin1String("SATA");
        HSharedPtr device(new CDevice());
        device->setString(QStringLiteral("vendor"), key);
        if (sasOrSata) {
            device->setString(QStringLiteral("component_file_name"), componentFile);
            device->setString(QStringLiteral("device_type"), type);
        } else {
            device->setString(QStringLiteral("device_type"), QStringLiteral("firmware:") + type);
        }
        appendDevice(component, device);
        if (sasOrSata) {
            HSharedPtr firmwareDevice(new CDevice());
            firmwareDevice->setString(QStringLiteral("device_type"),
                                      QStringLiteral("firmware:") + type);
            firmwareDevice->setString(QStringLiteral("vendor"), key);
            appendDevice(component, firmwareDevice);
        }
    }
}

} // namespace

namespace {

// The DEB twin of GenerateCapabiltyList: one field query (CDebFieldQuery)
// of the package at packagePath, run in a folder of its own (its TMPDIR).
bool generateDebCapabilityList(const CBaseLineObjectProcessorUtil &util, const QString &fileName,
                               const QString &packagePath,
                               const QList<CDebControlFile::ERelation> &fields,
                               QList<SCapability> &capabilities)
{
    const SBaseLineParams &params = util.params();
    const QString logFile = util.logFile();
    FWR_LOG(logFile, 3, QStringLiteral("GenerateCapabiltyList() called"));
    if (params.workingLocation.isEmpty() || !isPlainPathComponent(params.locationId)
        || !isPlainPathComponent(params.baselineId)) {
        FWR_LOG(logFile, 2,
                QStringLiteral("Error: Unable to create a folder for the package tools (location "
                               "id and baseline id must be plain file names, the working location "
                               "must be set)"));
        return false;
    }
    // The tools' folder lies in the run's own folder of the working location.
    const QString own = CRunFolders::folderIn(params.workingLocation);
    const auto noFolder = [&] {
        FWR_LOG(logFile, 2,
                QStringLiteral("Error: Unable to create a folder for the package tools in %1")
                    .arg(params.workingLocation));
        return false;
    };
    if (own.isEmpty())
        return noFolder();
    const packagetool::CToolFolder folder(toolFolderPattern(own, params));
    if (!folder.isValid()) {
        FWR_LOG(logFile, 2,
                QStringLiteral("Error: Unable to create a folder for the package tools in %1: %2")
                    .arg(params.workingLocation, folder.errorString()));
        return readingNotWritten(params.workingLocation);
    }
    CDebFieldQuery query(packagePath, fields);
    FWR_LOG(logFile, 3, QStringLiteral("GenerateCapabiltyList Command = %1").arg(query.command()));
    switch (query.run(folder.path(), kCapabilityCommandTimeoutMs)) {
    case CDebFieldQuery::Read:
        break;
    case CDebFieldQuery::ControlTooLarge:
        FWR_LOG(logFile, 2, packagetool::controlLimitMessage(fileName));
        return false;
    case CDebFieldQuery::Refused:
        FWR_LOG(logFile, 2,
                QStringLiteral("GenerateCapabiltyList Error:  %1")
                    .arg(CGlobal::toolErrorStart(query.errorText())));
        return false;
    case CDebFieldQuery::ToolFailed:
        return commandFailed(logFile, query.command(), query.finished(), query.exitCode(),
                             query.errorText());
    }
    capabilities << parseDebRelationFields(query.output());
    FWR_LOG(logFile, 3, QStringLiteral("GenerateCapabiltyList() End"));
    return true;
}

// The modalias search's lines, for devices only.
bool runModaliasSearch(const CBaseLineObjectProcessorUtil &util, const QString &fileName,
                       const QString &quotedPath, QStringList &lines)
{
    QByteArray dump;
    if (!runCommandsIntoDump(util.params(), util.logFile(), fileName,
                             QStringList{modaliasSearchCommand(quotedPath)}, dump))
        return false;
    for (const QByteArray &line : dump.split('\n')) {
        const int nul = line.indexOf('\0');
        const QString text = QString::fromUtf8(nul < 0 ? line : line.left(nul)).trimmed();
        if (!text.isEmpty())
            lines << text;
    }
    FWR_LOG(util.logFile(), 3, QStringLiteral("GenerateCapabiltyList() End"));
    return true;
}

bool readPackage(CBaseLineObjectProcessorUtil &util, PackageKind kind, CHIntent *component,
                 const QString &fileName, const QString &listType)
{
    const QString logFile = util.logFile();
    if (CBaseLineObjectProcessorUtil::isMissingFromBundle(util.params(), logFile, fileName))
        return false;
    if (CBaseLineObjectProcessorUtil::isNoPackageFile(util.params().bundleLocation, fileName)) {
        FWR_LOG(logFile, 2,
                QStringLiteral("%1 is not a regular file of the bundle folder; its %2 are not read")
                    .arg(fileName, listType));
        return false;
    }
    const QString packagePath = util.params().bundleLocation + QLatin1Char('/') + fileName;
    const QString quoted = CGlobal::shellQuote(packagePath);
    const bool providesList = listType.contains(QLatin1String("provides"), Qt::CaseInsensitive);
    const bool rpm = kind == PackageKind::Rpm;

    // rpm expands glob characters of file arguments itself, quoted or not:
    // it reads the one package from standard input instead.
    const QString command = providesList ? QStringLiteral("rpm -qp --provides - < %1").arg(quoted)
                                         : QStringLiteral("rpm -qpR - < %1").arg(quoted);
    const QList<CDebControlFile::ERelation> debFields =
        providesList ? QList<CDebControlFile::ERelation>{CDebControlFile::Provides}
                     : QList<CDebControlFile::ERelation>{CDebControlFile::Depends,
                                                         CDebControlFile::PreDepends};
    const bool search =
        providesList && (!rpm || fileName.contains(QLatin1String("SLES"), Qt::CaseInsensitive));
    if (rpm && search)
        FWR_LOG(logFile, 0,
                QStringLiteral("CBaseLineObjectProcessorUtil::parseRpmPrereqProvides for %1")
                    .arg(fileName));
    FWR_LOG(logFile, 3, QStringLiteral("Reading %1 from [%2]").arg(listType, packagePath));

    QList<SCapability> capabilities;
    QStringList searchLines;
    const bool answered =
        (rpm ? util.generateCapabilityList(fileName, QStringList{command}, capabilities)
             : generateDebCapabilityList(util, fileName, packagePath, debFields, capabilities)) &&
        (!search || runModaliasSearch(util, fileName, quoted, searchLines));
    if (!answered) {
        FWR_LOG(logFile, 2,
                (rpm ? QStringLiteral("Unable to extract RPM %1")
                     : QStringLiteral("Unable to extract DEB %1"))
                    .arg(listType));
        FWR_LOG(logFile, 2, QStringLiteral("Error: %1").arg(QString()));
        return false;
    }
    applyCapabilities(util, component, listType, providesList, search, capabilities, searchLines);
    return true;
}

} // namespace

bool CBaseLineObjectProcessorUtil::parseRpmPrereqProvides(CHIntent *component,
                                                          const QString &fileName,
                                                          const QString &listType)
{
    return component && readPackage(*this, PackageKind::Rpm, component, fileName, listType);
}

bool CBaseLineObjectProcessorUtil::parseDebPrereqProvides(CHIntent *component,
                                                          const QString &fileName,
                                                          const QString &listType)
{
    return component && readPackage(*this, PackageKind::Deb, component, fileName, listType);
}

void CBaseLineObjectProcessorUtil::parseSlesComponentProvides()
{
    // A copy taken under the list's lock: the workers may still append to it.
    const QStringList slesComponentList = slesComponents();
    for (const QString &name : slesComponentList) {
        if (!name.contains(QLatin1String("SLES"), Qt::CaseInsensitive))
            continue;
        bool ok = false;
        const HSharedPtr component = CHIntent::findOne(QStringLiteral("CComponent"), &ok,
                                                       QStringLiteral("component_file_name"), name);
        if (!component)
            continue;
        parseRpmPrereqProvides(component.data(), name, QStringLiteral("provides"));
        component->save(-1, QString());
    }
}
