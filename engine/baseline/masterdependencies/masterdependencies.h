#ifndef FWR_ENGINE_BASELINE_MASTERDEPENDENCIES_MASTERDEPENDENCIES_H
#define FWR_ENGINE_BASELINE_MASTERDEPENDENCIES_MASTERDEPENDENCIES_H

#include <QHash>
#include <QMultiMap>
#include <QString>
#include <QStringList>

#include "engine/baseline/xmlparse/dependencyinfo.h"

// Process-wide store of the master dependency rules, keyed by component
// ("name:type", lower case). Filled once at start-up on the main thread,
// only read afterwards (no lock).
class CMasterDependencies
{
public:
    // Exit status of the process after a master dependency file that is
    // malformed inside a component.
    static constexpr int kParseFailureExitStatus = 2;

    static CMasterDependencies *getInstance();
    ~CMasterDependencies();
    CMasterDependencies(const CMasterDependencies &) = delete;
    CMasterDependencies &operator=(const CMasterDependencies &) = delete;

    // Reads "./masterdependency.xml" and every "masterdependency_*.xml" of
    // the working directory. A file that is malformed inside a component
    // ends the process with kParseFailureExitStatus once the log entries are
    // on disk.
    void populateMasterDependencies();

    // The entry stored under the key (any letter case), or null. The entry
    // stays owned by the store.
    DependencyInfo *getDependencyInfo(const QString &key) const;

    bool isSkippedComponent(const QString &name) const;
    // Types recorded for a left-out component, the most recent first.
    QStringList skippedComponentTypes(const QString &name) const;

    // Appends the further master dependency files of the working directory
    // (regular files only, sorted by name without regard to case).
    void findAdditionalFiles(QStringList &files) const;
    // Reads one file into the store.
    void parseFile(const QString &path);

    QString getLogFilePath() const { return logFilePath; }

private:
    CMasterDependencies();

    QHash<QString, DependencyInfo *> dependencyInfoHash;
    QMultiMap<QString, QString> skippedComponentMap;
    QString logFilePath;

    static CMasterDependencies *mdProcessor;
};

#endif
