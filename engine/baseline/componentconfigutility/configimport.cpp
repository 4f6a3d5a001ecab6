// Importing a folder of component configuration folders: one folder per
// component, named after the component id followed by "_conf".

#include "engine/baseline/componentconfigutility/componentconfigutility.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>

#include <algorithm>

#include "engine/global/global.h"
#include "engine/logger/logger.h"

namespace {

const char kFolderSuffix[] = "_conf";

// Names compared without regard to case; names equal that way keep a fixed
// order by plain comparison.
bool lessIgnoringCase(const QString &a, const QString &b)
{
    const int folded = a.compare(b, Qt::CaseInsensitive);
    // Without the plain comparison, names that differ only in case would count as equal, and
    // std::sort, which is not stable, could leave them in either order. "A_conf" and "a_conf" fold
    // to 0 here, then "A" < "a" puts the upper-case one first on each run.
    return folded != 0 ? folded < 0 : a < b;
}

// The non-hidden sub-folders of a folder, ordered without regard to case.
// An empty path names no folder (to Qt it would be the working directory).
QStringList subfolderNames(const QString &path)
{
    if (path.isEmpty())
        return QStringList();
    // Links to folders are listed too, because NoSymLinks is not among the filters. The callers
    // therefore test a name with isLinkedFolder before they use it.
    QStringList names = QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end(), lessIgnoringCase);
    return names;
}

void appendToList(QString &list, const QString &componentId)
{
    if (!list.isEmpty())
        list += QStringLiteral(", ");
    list += componentId;
}

// A component folder that is a link could lead the import anywhere: it is
// skipped with a warning, as a linked file is when a folder is copied.
bool isLinkedFolder(const QString &path, const QString &logFile)
{
    // QFileInfo::isSymLink looks at the path itself and not at its target, so the path must come
    // without a final "/".
    if (!QFileInfo(path).isSymLink())
        return false;
    FWR_LOG(logFile, 1, QStringLiteral("Not importing %1: it is a symbolic link").arg(path));
    return true;
}

QString withTrailingSlash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

} // namespace

// Cuts the suffix by length: "abc_conf" has 8 characters and the suffix 5, so the left 3, "abc",
// remain. The match is case-sensitive, and a name without the suffix comes back unchanged.
QString CComponentConfigUtility::componentIdOfFolder(const QString &folderName)
{
    const QString suffix = QString::fromLatin1(kFolderSuffix);
    return folderName.endsWith(suffix) ? folderName.left(folderName.size() - suffix.size())
                                       : folderName;
}

// Runs importComponentFolder on each "_conf" sub-folder in sorted order and gathers its records
// under "component". The three text lists are appended to and not cleared, so whatever the caller
// passes in stays at the front. A linked folder leaves only a log line: it enters none of the
// lists and gets no record.
HSharedPtr CComponentConfigUtility::importComponentConfiguration(const QString &importDir,
                                                                 QString &notFound,
                                                                 QString &failed,
                                                                 QString &imported)
{
    HSharedPtr result(new CHIntent());
    result->setHIntentList(QStringLiteral("component"), HIntentList(), true);

    QString status;
    for (const QString &name : subfolderNames(importDir)) {
        if (!name.endsWith(QLatin1String(kFolderSuffix)))
            continue;
        const QString path = QDir(importDir).filePath(name);
        if (isLinkedFolder(path, m_logFile))
            continue;
        const QString componentId = componentIdOfFolder(name);
        // Both flags start as false for each folder, because importComponentFolder sets
        // isCompNotFound to true where it applies and does not put it back to false.
        bool isImportSuccess = false;
        bool isCompNotFound = false;
        const HSharedPtr folderResult =
            importComponentFolder(componentId, path, isImportSuccess, isCompNotFound, status);
        if (isImportSuccess)
            appendToList(imported, componentId);
        else if (isCompNotFound)
            appendToList(notFound, componentId);
        else
            appendToList(failed, componentId);
        // Failed and unmatched folders get a record as well, so the result tells the status of
        // each folder that was tried.
        result->appendToHIntentList(QStringLiteral("component"), folderResult, true);
    }
    return result;
}

// Imports one component. folderPath may be the component's own folder or the folder that holds it:
// for id "db", "/in/db_conf" is used directly, while "/in" is searched for a sub-folder "db_conf".
// The outcome goes both into the reference parameters and into the returned record. Callers must
// pass isCompNotFound as false, since the success and failed-file paths leave it untouched.
HSharedPtr CComponentConfigUtility::importComponentFolder(const QString &componentId,
                                                          const QString &folderPath,
                                                          bool &isImportSuccess,
                                                          bool &isCompNotFound, QString &status)
{
    const QString wanted = componentId + QLatin1String(kFolderSuffix);
    // A final "/" (or "/.") would have the link test look through a linked
    // component folder and the path read as its parent.
    const QString cleanPath = folderPath.isEmpty() ? folderPath : QDir::cleanPath(folderPath);
    QString folder;
    if (!cleanPath.isEmpty() && cleanPath.endsWith(wanted)) {
        FWR_LOG(m_logFile, 1, QStringLiteral("Folder Path = %1").arg(folderPath));
        // A linked folder leaves the variable empty, so it ends in the "did not find" branch below
        // and no file is read through the link.
        if (!isLinkedFolder(cleanPath, m_logFile))
            folder = cleanPath;
    } else {
        for (const QString &name : subfolderNames(cleanPath)) {
            if (name == wanted) {
                const QString path = QDir(cleanPath).filePath(name);
                if (!isLinkedFolder(path, m_logFile))
                    folder = path;
                // Only one entry can equal the wanted name, so the search stops here even when
                // that entry was a link.
                break;
            }
        }
    }

    HSharedPtr record(new CHIntent());
    const HSharedPtr row = findConfigRow(componentId);

    // A missing folder is reported ahead of a missing database row. Both count as not found,
    // whereas the failures further down leave isCompNotFound alone, and
    // importComponentConfiguration then lists the component as failed.
    if (folder.isEmpty()) {
        status = QObject::tr("Did not find component configuration directory %1 in the "
                             "specified directory.")
                     .arg(wanted);
        FWR_LOG(m_logFile, 1, status);
        isCompNotFound = true;
        isImportSuccess = false;
    } else if (!row) {
        status = QObject::tr("Unable to locate matching component ID [%1] for importing "
                             "component configuration.")
                     .arg(componentId);
        FWR_LOG(m_logFile, 1, status);
        isCompNotFound = true;
        isImportSuccess = false;
    } else {
        bool ok = false;
        QHash<QString, QString> storedValues;
        // The result is not tested: a document that cannot be parsed leaves the hash empty, and so
        // the name list. Parameters marked as encrypted are missing from the hash too, and
        // therefore from the names given to importConfigFile.
        getParameterValues(row->getString(QStringLiteral("config_file_data"), &ok), storedValues);
        QStringList parameterNames;
        for (auto it = storedValues.constBegin(); it != storedValues.constEnd(); ++it)
            parameterNames.append(it.key().toLower());

        const QString location = withTrailingSlash(folder);
        record->setString(QStringLiteral("component_file_name"),
                          row->getString(QStringLiteral("component_file_name"), &ok));
        record->setString(QStringLiteral("package_name"), getPackageName(componentId));

        const QDir dir(folder);
        QMap<QString, QString> files;
        getConfigFiles(dir.absolutePath(), dir.dirName(), files);
        if (files.isEmpty()) {
            status = QObject::tr("Folder path %1 does not contain valid component "
                                 "configuration.")
                         .arg(location);
            FWR_LOG(m_logFile, 1, status);
            isImportSuccess = false;
        } else {
            // A reason left by an earlier folder must not be reported for
            // this one when its file fails before it reaches the save.
            m_lastError.clear();
            // getConfigFiles inserts one entry at most and the map is not empty here, so the first
            // entry is the only one. Its key is the component id taken from the folder name, its
            // value the path of the file.
            const auto file = files.constBegin();
            isImportSuccess = importConfigFile(file.key(), file.value(), parameterNames);
            if (isImportSuccess) {
                status = QObject::tr("component configuration for %1 imported successfully "
                                     "from location %2")
                             .arg(componentId, location);
                FWR_LOG(m_logFile, 0, status);
            } else {
                // A reason recorded in m_lastError, as saveCfgData does, is more exact than the
                // general text and takes its place.
                status = !m_lastError.isEmpty()
                             ? m_lastError
                             : QObject::tr("Unable to import component configuration for %1 "
                                           "from location %2")
                                   .arg(componentId, location);
                FWR_LOG(m_logFile, 1, status);
            }
        }
    }

    // These four members are set on every path, while "component_file_name" and "package_name" are
    // there only when both the folder and the row were found.
    record->setString(QStringLiteral("component_id"), componentId);
    record->setBool(QStringLiteral("isImportSuccess"), isImportSuccess);
    record->setString(QStringLiteral("status"), status);
    record->setBool(QStringLiteral("isCompNotFound"), isCompNotFound);
    return record;
}

// Picks the one file to import from a component folder and adds it to files under the component
// id. When nothing matches, files stays as it was, which importComponentFolder reads as a folder
// without valid configuration.
void CComponentConfigUtility::getConfigFiles(const QString &absFolderPath,
                                             const QString &folderName,
                                             QMap<QString, QString> &files)
{
    // QDir would take an empty path for the working directory and offer files from there.
    if (absFolderPath.isEmpty())
        return;
    // Name filters match without regard to case; hidden files, links and
    // anything that is not a regular file are left out.
    const QDir dir(absFolderPath);
    QStringList names;
    for (const QFileInfo &info :
         dir.entryInfoList(QStringList{QStringLiteral("*.sh"), QStringLiteral("*.cfg"),
                                       QStringLiteral("*.dat")},
                           QDir::Files | QDir::NoSymLinks)) {
        if (info.isFile() && !info.isSymLink())
            names.append(info.fileName());
    }
    if (names.isEmpty())
        return;
    std::sort(names.begin(), names.end(), lessIgnoringCase);

    // The last name in the order wins: of "a.cfg", "B.sh" and "c.dat", "c.dat" is imported and the
    // other two are named in the warning. takeLast needs a list that is not empty, so the test
    // above must stay ahead of it.
    const QString chosen = names.takeLast();
    files.insert(componentIdOfFolder(folderName), dir.filePath(chosen));
    if (!names.isEmpty())
        FWR_LOG(m_logFile, 1,
                QStringLiteral("Folder %1 holds more than one component configuration file; "
                               "%2 is imported and these are ignored: %3")
                    .arg(absFolderPath, chosen, names.join(QStringLiteral(", "))));
}
