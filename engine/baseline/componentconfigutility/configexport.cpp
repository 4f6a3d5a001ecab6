// Exporting the stored configuration of a baseline's components into a
// folder per component ("<export dir>/<component id>_conf"): configuration
// files generated from the file variables, or an environment script, and a
// README with the commands that apply them outside the engine.
//
// Every file is owner-only and written through a temporary file renamed
// into place; the folder is owner-only. Stored names and values are outside
// data: the script sets variables of plain names only and carries each value
// so that running it executes nothing but the install line.

#include "engine/baseline/componentconfigutility/componentconfigutility.h"

#include <QFileInfo>
#include <QObject>
#include <QRegularExpression>

#include <memory>
#include <new>

#include <sys/stat.h>

#include "engine/common/componentconfiginfo/componentconfiginfo.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"

namespace {

const char kFolderSuffix[] = "_conf";
// Stands in a README command where one configuration file name would go. exportModel uses it when
// writeConfigFileList gives back an empty name, and both quoting helpers below let it through
// unquoted so that the reader sees it as a blank to fill in.
const char kListPlaceholder[] = "<configFiles>";

// Gives a text field of a record, never a null string: a null result becomes an empty one. The ok
// flag is not examined, so callers test the text itself with isEmpty, as exportModel does for the
// file name.
QString textOf(const CHIntent &record, const char *member)
{
    bool ok = false;
    const QString text = record.getString(QString::fromLatin1(member), &ok);
    return text.isNull() ? QStringLiteral("") : text;
}

// A component id that is one plain file name part: not empty, no "/", no
// NUL.
bool isPlainId(const QString &id)
{
    return !id.isEmpty() && !id.contains(QLatin1Char('/')) && !id.contains(QChar(0));
}

// True for an ASCII letter or underscore followed by letters, digits or underscores: "DB_HOST2"
// passes, "2HOST", "DB-HOST" and an empty name do not. \A and \z tie the match to the whole text;
// a closing "$" would also accept a name that ends in a line break.
bool isVariableName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("\\A[A-Za-z_][A-Za-z0-9_]*\\z"));
    return re.match(name).hasMatch();
}

// A double-quoted shell word that the shell reads back as exactly value:
// backslash, double quote, dollar sign and backquote are escaped.
QString doubleQuotedWord(const QString &value)
{
    // For example the value a"$b becomes "a\"\$b" with the outer quotes included. An empty value
    // gives "", which still sets the variable. unquoteShellWord drops the same four backslashes
    // when such a script is imported again, so the two sets of characters must stay equal.
    QString word = QStringLiteral("\"");
    for (const QChar c : value) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"') || c == QLatin1Char('$')
            || c == QLatin1Char('`'))
            word += QLatin1Char('\\');
        word += c;
    }
    return word + QLatin1Char('"');
}

// A file name as a README command shows it: plain names as they are, any
// other quoted for the shell.
QString shellWord(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("\\A[A-Za-z0-9_./:@+,=-]+\\z"));
    // The placeholder is tested first because "<" and ">" are outside the plain set and would
    // otherwise get it quoted. An empty name does not match either, since the pattern needs at
    // least one character, and goes to shellQuote.
    if (name == QLatin1String(kListPlaceholder) || plain.match(name).hasMatch())
        return name;
    return CGlobal::shellQuote(name);
}

// The same for the Windows command prompt: other names between double
// quotes (which a Windows file name cannot hold).
QString commandPromptWord(const QString &name)
{
    // Differs from the plain set of shellWord by the backslash, which is a path separator here, so
    // "conf\a.cfg" stays bare while "my setup.exe" gets quotes for its blank.
    static const QRegularExpression plain(QStringLiteral("\\A[A-Za-z0-9_./:\\\\@+,=-]+\\z"));
    if (name == QLatin1String(kListPlaceholder) || plain.match(name).hasMatch())
        return name;
    QString inner = name;
    // A double quote inside the name would close the quoting early, so it is dropped and not
    // escaped.
    inner.remove(QLatin1Char('"'));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

bool endsWithIgnoringCase(const QString &text, const char *suffix)
{
    return text.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

// Builds the README text from the two names alone, with no file access. The endings pick one of
// three texts: an rpm with a ".sh" script, an rpm with a configuration file to copy, or a program
// that takes its configuration file on the command line.
QString readmeText(const QString &fileName, const QString &configName)
{
    // Without a slash lastIndexOf gives -1, so mid starts at 0 and the whole name is kept;
    // "a/b/site.conf" gives "site.conf".
    const QString lastPart = configName.mid(configName.lastIndexOf(QLatin1Char('/')) + 1);
    QStringList lines{
        QStringLiteral("Step(s) to follow to apply configuration when deploying component "
                       "outside of FWR"),
        QString(83, QLatin1Char('=')), QString()};

    // This test must come before the plain ".rpm" one, which would match these packages too and
    // tell the user to copy the script instead of running it.
    if (endsWithIgnoringCase(fileName, ".rpm") && endsWithIgnoringCase(lastPart, ".sh")) {
        // The three commands differ only in the options after the script name. The script from
        // writeEnvironmentScript hands its arguments to rpm, so "./compcfg.sh --oldpackage"
        // becomes a downgrade.
        const QString script = QStringLiteral("   # ./") + shellWord(configName);
        const QString source =
            QStringLiteral("Execute/source the configuration script (for %1) in shell prompt ")
                .arg(fileName);
        lines << QStringLiteral("1. ") + source
                     + QStringLiteral("when upgrading the version of the component as shown "
                                      "below")
              << script << QString()
              << QStringLiteral("   ") + source
                     + QStringLiteral("when rewriting the same version of the component as "
                                      "shown below")
              << script + QStringLiteral(" --replacefiles --replacepkgs") << QString()
              << QStringLiteral("   ") + source
                     + QStringLiteral("when using this component to downgrade from a higher "
                                      "version as shown below")
              << script + QStringLiteral(" --oldpackage");
    } else if (endsWithIgnoringCase(fileName, ".rpm")) {
        const QString package = shellWord(fileName);
        // The start of the package name chooses the directory, whatever its case: "TDL-1.rpm"
        // gives /usr/local/tdl/, and names without that prefix give /usr/local/zeph/.
        const QString target = fileName.startsWith(QLatin1String("tdl"), Qt::CaseInsensitive)
                                   ? QStringLiteral("/usr/local/tdl/")
                                   : QStringLiteral("/usr/local/zeph/");
        // Counts the printed steps, since the export step is optional: the rpm step is number 3
        // for names containing "zephdvh" and number 2 for others.
        int step = 1;
        lines << QStringLiteral("%1. Copy the configuration file to below specified directory")
                     .arg(step++)
              << QStringLiteral("   # cp ") + shellWord(lastPart) + QLatin1Char(' ') + target
              << QString();
        if (fileName.contains(QLatin1String("zephdvh"), Qt::CaseInsensitive))
            lines << QStringLiteral("%1. Run the below command in shell prompt").arg(step++)
                  << QStringLiteral("   # export ZEPHDVHSILENT=YES") << QString();
        lines << QStringLiteral("%1. Execute the rpm command in shell prompt when upgrading the "
                                "version of the component as shown below")
                     .arg(step)
              << QStringLiteral("   # rpm -Uvh ") + package << QString()
              << QStringLiteral("   Execute the rpm command in shell prompt when rewriting the "
                                "same version of the component as shown below")
              << QStringLiteral("   # rpm -Uvh --replacefiles --replacepkgs ") + package
              << QString()
              << QStringLiteral("   Execute the rpm command in shell prompt when downgrading the "
                                "version of the component as shown below")
              << QStringLiteral("   # rpm -Uvh --oldpackage ") + package;
    } else {
        // File names that do not end in ".rpm" arrive here. Only ".exe" gets the quoting rules of
        // the Windows command prompt; other names are quoted for a Unix shell.
        const bool windows = endsWithIgnoringCase(fileName, ".exe");
        const QString program = windows ? commandPromptWord(fileName) : shellWord(fileName);
        const QString config = windows ? commandPromptWord(configName) : shellWord(configName);
        lines << QStringLiteral("1. Execute the component in command prompt when upgrading the "
                                "version of the component as shown below")
              << QStringLiteral("   ") + program + QStringLiteral(" /silent /config_file ") + config
              << QString()
              << QStringLiteral("   Execute the component in command prompt when rewriting / "
                                "downgrading the version of the component as shown below")
              << QStringLiteral("   ") + program + QStringLiteral(" /silent /force /config_file ")
                     + config;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Failure is only logged: there is no result to test, so exportModel still reports success when
// the configuration was written but the README was not.
void CComponentConfigUtility::createReadmeFile(const QString &exportFolder,
                                               const QString &componentFileName,
                                               const QString &configName)
{
    QString reason;
    if (!CComponentConfigInfo::writeFileInside(
            exportFolder, exportFolder + QStringLiteral("/README"),
            readmeText(componentFileName, configName).toUtf8(), &reason)) {
        FWR_LOG(m_logFile, 1,
                QStringLiteral("Failed to open the file for write operation. Could not create "
                               "README file under %1 directory.")
                    .arg(exportFolder));
        FWR_LOG(m_logFile, 1, QStringLiteral("Reason: %1.").arg(reason));
    }
}

bool CComponentConfigUtility::prepareExportFolder(const QString &folder, QString &status)
{
    // The folder is made here or is a real folder of this user: a link in
    // its place is not followed.
    struct stat existing;
    // lstat describes the entry itself where stat would describe the target of a link. When
    // nothing exists yet lstat fails, isLink is false and the folder is created below.
    const bool isLink = ::lstat(QFile::encodeName(folder).constData(), &existing) == 0
                        && S_ISLNK(existing.st_mode);
    // The order matters: a link is refused before anything is created, and the permissions are
    // restricted only once createDirectory has succeeded. If a step fails, the later ones do not
    // run and the export of this component ends with status set.
    if (isLink || !CComponentConfigInfo::createDirectory(folder)
        || !CComponentConfigInfo::restrictFolder(folder)) {
        status = QStringLiteral("Unable to create directory for generating component "
                                "configuration files %1.")
                     .arg(folder);
        FWR_LOG(m_logFile, 2, status);
        return false;
    }
    return true;
}

// Puts the whole script together in memory before touching the disk, so a value that a batch file
// cannot carry fails the export without leaving a folder behind. scriptName is set at the start,
// also for calls that later fail; status is set on each failing path.
bool CComponentConfigUtility::writeEnvironmentScript(
    const QString &componentId, const QString &folder, const QString &componentFileName,
    const QList<QPair<QString, QString>> &environment, QString &scriptName, QString &status)
{
    // The ending of the component file decides the format, in any case: "SETUP.EXE" gets
    // compcfg.bat, and other names get the bash script.
    const bool batch = endsWithIgnoringCase(componentFileName, ".exe");
    scriptName = batch ? QStringLiteral("compcfg.bat") : QStringLiteral("compcfg.sh");

    QString script = batch ? QString() : QStringLiteral("#!/bin/bash\n");
    for (const auto &variable : environment) {
        // Blanks around a stored name are removed before the check, so " DB_HOST " is exported as
        // DB_HOST, while a blank inside the name makes it invalid.
        const QString name = variable.first.trimmed();
        if (!isVariableName(name)) {
            FWR_LOG(m_logFile, 1,
                    QStringLiteral("Parameter [%1] of %2 is not a valid variable name; it is left "
                                   "out of %3.")
                        .arg(variable.first, componentId, scriptName));
            // A bad name loses only this one variable and the export goes on, unlike a value that
            // a batch file cannot carry, which ends it.
            continue;
        }
        if (!batch) {
            script += QStringLiteral("export ") + name + QLatin1Char('=')
                      + doubleQuotedWord(variable.second) + QLatin1Char('\n');
            continue;
        }
        // "set" takes the rest of its line: a line break would start a new
        // command and a double quote would end the quoting.
        QString value = variable.second;
        if (value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n'))
            || value.contains(QLatin1Char('"'))) {
            // The caller's status stays general; the log gives the reason and names the variable,
            // but does not show its value.
            status = QStringLiteral("Unable to export component configuration for %1.")
                         .arg(componentId);
            FWR_LOG(m_logFile, 2,
                    QStringLiteral("The value of [%1] holds a line break or a double quote, which "
                                   "compcfg.bat cannot carry.")
                        .arg(name));
            return false;
        }
        // In a batch file "%%" stands for one percent sign, while a single one could start a
        // variable reference: "50%" is written as "50%%". The quotes around the whole assignment
        // in the next statement keep characters such as "&" part of the value and are not stored
        // in it.
        value.replace(QLatin1Char('%'), QStringLiteral("%%"));
        script += QStringLiteral("set \"") + name + QLatin1Char('=') + value
                  + QStringLiteral("\"\n");
    }
    // "$@" passes on the script's own arguments as separate words, which is how the README's
    // --replacefiles and --oldpackage reach rpm. When a script is imported, readShellConfig
    // accepts a line starting with "rpm -Uvh" as valid, so changing this start would make exported
    // scripts fail there. The batch file has no install line; its README command names it after
    // /config_file.
    if (!batch)
        script += QStringLiteral("rpm -Uvh \"$@\" ") + doubleQuotedWord(componentFileName);

    if (!prepareExportFolder(folder, status))
        return false;
    const QString scriptPath = folder + QLatin1Char('/') + scriptName;
    QString reason;
    if (!CComponentConfigInfo::writeFileInside(folder, scriptPath, script.toUtf8(), &reason)) {
        status = QStringLiteral("Unable to open component configuration file for edit %1.")
                     .arg(scriptPath);
        FWR_LOG(m_logFile, 2, status);
        FWR_LOG(m_logFile, 2, QStringLiteral("Reason: %1.").arg(reason));
        return false;
    }
    return true;
}

// Exports one component in one of two forms: with file variables it generates configuration files,
// otherwise it writes an environment script. The parameters must be loaded first, as both forms
// draw on the model. Each return of false leaves a message in status, which the caller reports.
bool CComponentConfigUtility::exportModel(CComponentConfigInfo &model,
                                          const QString &componentId, const QString &folder,
                                          const QString &rowFileName,
                                          const QString &definitions, bool withPasswords,
                                          QString &status)
{
    if (!model.loadParameters(definitions, withPasswords)) {
        status =
            QStringLiteral("Unable to export component configuration for %1.").arg(componentId);
        FWR_LOG(m_logFile, 2,
                QStringLiteral("Could not load component configuration parameters for %1.")
                    .arg(componentId));
        return false;
    }

    if (model.hasFileVariables()) {
        if (!prepareExportFolder(folder, status))
            return false;
        // Two failures lead to the shared error handling below: generation returning false, and
        // generation succeeding with a failed file count above zero. The count is read only after
        // writeConfigFileList has run.
        if (model.generateConfigFiles()) {
            QString configName = model.writeConfigFileList();
            // One file that could not be written fails the export.
            if (model.failedFileCount() == 0) {
                if (configName.isEmpty())
                    configName = QLatin1String(kListPlaceholder);
                createReadmeFile(folder, rowFileName, configName);
                return true;
            }
        }
        // The model's own message is preferred; the general text is used only when it has none, so
        // status is not left empty.
        status = model.lastError().isEmpty()
                     ? QStringLiteral("Unable to export component configuration for %1.")
                           .arg(componentId)
                     : model.lastError();
        FWR_LOG(m_logFile, 2, status);
        return false;
    }

    CComponentConfigInfo::EnvironmentList environment;
    if (!model.getEnvironmentList(environment)) {
        status = QStringLiteral("No configuration parameters available for %1 to export.")
                     .arg(componentId);
        FWR_LOG(m_logFile, 2,
                QStringLiteral("No configuration (environment) parameters available for %1.")
                    .arg(componentId));
        return false;
    }
    // The script needs a file name, both to choose its format and for the rpm line. The name from
    // the configuration row is used first, and the CComponent record is looked up only when that
    // is empty.
    QString fileName = rowFileName;
    if (fileName.isEmpty()) {
        bool ok = false;
        const HSharedPtr component = CHIntent::findOne(
            QStringLiteral("CComponent"), &ok, QStringLiteral("component_id"), componentId);
        if (component)
            fileName = textOf(*component, "component_file_name");
    }
    if (fileName.isEmpty()) {
        status =
            QStringLiteral("Unable to export component configuration for %1.").arg(componentId);
        FWR_LOG(m_logFile, 2, QStringLiteral("Unable to get the filename from the component id."));
        return false;
    }
    QString scriptName;
    if (!writeEnvironmentScript(componentId, folder, fileName, environment, scriptName, status))
        return false;
    createReadmeFile(folder, fileName, scriptName);
    return true;
}

// Exports one component and reports it twice: in the returned record, and through success and
// outcome. The outcome is the folder path on success and the error text on failure; it is not
// written when no row is found. The record carries component_id in each case, but the file and
// package names only when a row exists.
HSharedPtr CComponentConfigUtility::exportComponentConfiguration(const QString &componentId,
                                                                 const QString &exportDir,
                                                                 const QString &passwordSwitch,
                                                                 bool &success, QString &outcome)
{
    QString status = QStringLiteral("");
    const HSharedPtr row = findConfigRow(componentId);
    HSharedPtr result(new CHIntent());
    result->setString(QStringLiteral("component_id"), componentId);
    // Set before any check, so a missing row, an unusable id and a failed allocation all report
    // failure without setting it again.
    success = false;
    bool notFound = false;

    if (!row) {
        status = QObject::tr("Unable to export component configuration as the component is not "
                             "configurable or the component is not part of specified baseline.");
        FWR_LOG(m_logFile, 1, status);
        notFound = true;
    } else {
        const QString rowFileName = textOf(*row, "component_file_name");
        result->setString(QStringLiteral("component_file_name"), rowFileName);
        result->setString(QStringLiteral("package_name"), getPackageName(componentId));
        // For the directory "/tmp/out" and the id "C12" this gives "/tmp/out/C12_conf". The path
        // is only text at this point; the id is checked below before the model receives it.
        QString folder = exportDir + QLatin1Char('/') + componentId + QLatin1String(kFolderSuffix);
        // Password fields only when asked for.
        const bool withPasswords =
            passwordSwitch.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;

        // A slash in the id would make the folder path lead somewhere other than directly below
        // exportDir, so such an id fails here, before a model exists or a folder is made.
        if (!isPlainId(componentId)) {
            status = QStringLiteral("Unable to export component configuration for %1.")
                         .arg(componentId);
            FWR_LOG(m_logFile, 2,
                    QStringLiteral("The component id [%1] is not a plain name; no export folder "
                                   "is made from it.")
                        .arg(componentId));
        } else {
            // The nothrow form gives null instead of throwing, which makes the test below
            // meaningful. The pointer frees the model at the end of this block, whether or not the
            // export worked.
            const std::unique_ptr<CComponentConfigInfo> model(new (std::nothrow)
                                                                  CComponentConfigInfo(folder));
            if (!model) {
                FWR_LOG(m_logFile, 1,
                        QStringLiteral("Failed to allocate memory for CComponentConfigInfo"));
                status = QObject::tr("Unable to allocate memory to read component configuration");
            } else {
                success = exportModel(*model, componentId, folder, rowFileName,
                                      textOf(*row, "config_file_data"), withPasswords, status);
            }
        }
        if (success) {
            if (!folder.endsWith(QLatin1Char('/')))
                folder += QLatin1Char('/');
            // The caller gets the path with a closing slash, such as "/tmp/out/C12_conf/", and the
            // same form appears in the status text.
            outcome = folder;
            status = QObject::tr("Component configuration for %1 exported successfully to %2")
                         .arg(componentId, folder);
        } else {
            outcome = status;
        }
    }

    result->setBool(QStringLiteral("isExportSuccess"), success);
    result->setString(QStringLiteral("status"), status);
    // Tells a component without a configuration row apart from one whose export was tried and
    // failed; isExportSuccess is false for both.
    result->setBool(QStringLiteral("isCompNotFound"), notFound);
    return result;
}

// Exports the configurable components one after another; a failure is recorded and the loop goes
// on. The texts in successList and failureList are appended to, not cleared, so entries the caller
// already holds stay in front.
HSharedPtr CComponentConfigUtility::exportAllComponentConfiguration(const QString &exportDir,
                                                                    const QString &passwordSwitch,
                                                                    QString &successList,
                                                                    QString &failureList)
{
    HSharedPtr result(new CHIntent());
    // The list is created empty first, so the result has a "component" member even when there is
    // nothing to export.
    result->setHIntentList(QStringLiteral("component"), HIntentList(), true);
    for (const HSharedPtr &component : getConfigurableComponents()) {
        if (!component)
            continue;
        const QString componentId = textOf(*component, "component_id");
        bool success = false;
        QString outcome = QStringLiteral("");
        const HSharedPtr exported =
            exportComponentConfiguration(componentId, exportDir, passwordSwitch, success, outcome);
        // Each component goes into exactly one list as "<id>@<outcome>", with a comma between
        // entries: two successes give "A@/out/A_conf/,B@/out/B_conf/". In the failure list the
        // part after "@" is the error text.
        QString &list = success ? successList : failureList;
        if (!list.isEmpty())
            list += QLatin1Char(',');
        list += componentId + QLatin1Char('@') + outcome;
        result->appendToHIntentList(QStringLiteral("component"), exported, true);
    }
    return result;
}
