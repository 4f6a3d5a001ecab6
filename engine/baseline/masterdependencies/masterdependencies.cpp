/*
 * Loads dependency rules from XML files in the working directory into one process-wide hash, and
 * answers lookups from it. populateMasterDependencies() has to run before the lookups, which find
 * nothing in an empty store. Each parsed entry goes one of two ways: rules for the current online
 * or offline mode are kept and owned here, the others leave only their name and type behind.
 */
#include "engine/baseline/masterdependencies/masterdependencies.h"

#include <QDir>

#include <cstdio>
#include <cstdlib>

#include "engine/baseline/xmlparse/xmlparse.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"

CMasterDependencies *CMasterDependencies::mdProcessor = nullptr;

// The log path is fixed here, so CGlobal::g_engineTmpDir must be set before the first
// getInstance().
CMasterDependencies::CMasterDependencies()
    : logFilePath(CGlobal::g_engineTmpDir.absolutePath() + QStringLiteral("/dependency.log"))
{
}

// Frees every stored rule, so pointers from getDependencyInfo() end here. Resetting the static
// pointer lets a later getInstance() build a new store.
CMasterDependencies::~CMasterDependencies()
{
    qDeleteAll(dependencyInfoHash);
    dependencyInfoHash.clear();
    skippedComponentMap.clear();
    if (mdProcessor == this)
        mdProcessor = nullptr;
}

CMasterDependencies *CMasterDependencies::getInstance()
{
    if (!mdProcessor)
        mdProcessor = new CMasterDependencies;
    return mdProcessor;
}

void CMasterDependencies::populateMasterDependencies()
{
    // The main file goes first: on a shared key the file parsed later wins, so the additional
    // files can override it.
    QStringList files;
    files << QStringLiteral("./masterdependency.xml");
    findAdditionalFiles(files);

    for (const QString &file : qAsConst(files)) {
        FWR_LOG(logFilePath, 0,
                QStringLiteral("Populating master dependency structure for the %1").arg(file));
        parseFile(file);
        FWR_LOG(logFilePath, 0, QStringLiteral("Finished processing file %1").arg(file));
    }
}

void CMasterDependencies::findAdditionalFiles(QStringList &files) const
{
    // Only regular files are rule files: a directory, a symbolic link or a
    // special file whose name merely fits the pattern is left alone.
    const QDir dir = QDir::current();
    // The underscore in the pattern keeps masterdependency.xml itself out, so it is not parsed
    // twice.
    const QStringList names =
        dir.entryList(QStringList() << QStringLiteral("masterdependency_*.xml"),
                      QDir::Files | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names) {
        FWR_LOG(logFilePath, 0, QStringLiteral("Found additional master_dependencies file %1").arg(name));
        files << name;
    }
}

void CMasterDependencies::parseFile(const QString &path)
{
    try {
        CXmlParse parser(path, false);
        if (!parser.isParserValid()) {
            FWR_LOG(logFilePath, 0, QStringLiteral("Not a valid master dependency file %1").arg(path));
            return;
        }
        while (!parser.isEndReached()) {
            QString key;
            DependencyInfo *info = parser.nextComponent(key);
            // A null entry is passed over; the loop ends only when the parser reports its end.
            if (!info)
                continue;

            FWR_LOG(logFilePath, 0, QStringLiteral("Done with the component %1").arg(key));

            // An entry is left out only when its mode names the opposite of the current one; an
            // empty or other mode text applies to both. With boffline_mode false, an "Offline"
            // entry keyed "Fan:RPM" is deleted and recorded as "fan" with type "rpm". A key
            // without a colon gets an empty type.
            const QString mode = info->installationMode.toUpper();
            if ((mode == QLatin1String("OFFLINE") && !CGlobal::boffline_mode)
                || (mode == QLatin1String("ONLINE") && CGlobal::boffline_mode)) {
                const int colon = key.indexOf(QLatin1Char(':'));
                const QString name = colon < 0 ? key : key.left(colon);
                const QString type = colon < 0 ? QString() : key.mid(colon + 1);
                skippedComponentMap.insert(name.toLower(), type.toLower());
                delete info;
                continue;
            }

            const QString lowerKey = key.toLower();
            // The replaced rule is freed after the insert, since the hash does not own its
            // pointers. The comparison avoids freeing the entry just stored.
            DependencyInfo *previous = dependencyInfoHash.value(lowerKey, nullptr);
            dependencyInfoHash.insert(lowerKey, info);
            if (previous && previous != info)
                delete previous;
        }
    } catch (const QString &error) {
        FWR_LOG(logFilePath, 0, QStringLiteral("Not a valid master dependency file %1").arg(path));
        FWR_LOG(logFilePath, 0, QStringLiteral("The error message thrown is %1").arg(error));
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        // The entries above reach the disk before the process ends.
        CGlobal::endProcess(kParseFailureExitStatus);
    }
}

DependencyInfo *CMasterDependencies::getDependencyInfo(const QString &key) const
{
    return dependencyInfoHash.value(key.toLower(), nullptr);
}

bool CMasterDependencies::isSkippedComponent(const QString &name) const
{
    // Tests the name without its type, so one left-out type is enough for true even if another
    // type of that name is stored.
    return skippedComponentMap.contains(name.toLower());
}

QStringList CMasterDependencies::skippedComponentTypes(const QString &name) const
{
    return skippedComponentMap.values(name.toLower());
}
