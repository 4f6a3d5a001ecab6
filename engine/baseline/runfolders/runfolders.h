#ifndef FWR_ENGINE_BASELINE_RUNFOLDERS_RUNFOLDERS_H
#define FWR_ENGINE_BASELINE_RUNFOLDERS_RUNFOLDERS_H

#include <QString>
#include <QStringList>

// The folders of a run: every temporary folder and file that a run of the
// worker makes (package links and dumps of the batch workers, extraction
// folders, the package tools' temporary folders, capability dumps) lies in
// a folder of the run's own in each place where it makes them (the working
// location, the "baseline" folder of the engine temp directory), named
//
//   <location id>_<baseline id>_run.XXXXXX
//
// (ids with "/", "%" or control characters percent-encoded). Each holds a
// file ".lock" on which the run keeps an flock for its whole life, so that
// the folder shows whether its run is alive: the kernel lets go of the lock
// when the process ends, however it ends. A run removes its folders when it
// ends or is stopped; a run that was killed leaves them, and the next run of
// the same location and baseline removes them at its start (removeStale).
// A folder whose lock another process holds is never touched.
//
// Until a run is named (setRun), folders are made in the place itself, as
// programs and tests that are no run of the worker make them.
//
// Making a folder is safe against a removal by another run at the same time:
// the lock file is created exclusively after the folder, and the lock taken
// is kept only when the file is still the folder's afterwards; otherwise the
// folder is made anew. A removal takes the lock first (creating the file
// when it is missing: a folder without one is a run's that died before it
// had one, or one being made, whose maker then starts again) and removes the
// folder while it holds it.
class CRunFolders
{
public:
    // Names the run; called once, before any folder is made.
    static void setRun(const QString &locationId, const QString &baselineId);
    static bool isNamed();

    // The folder in which the run makes its temporary folders and files in
    // `place` (an existing folder): the run's own there, made and locked on
    // first use; the place itself while no run is named. Empty when it
    // cannot be made, and once the run's folders have been removed (the run
    // ends or is stopping).
    static QString folderIn(const QString &place);

    // Removes, in place, the folders of earlier runs of this location and
    // baseline whose process is gone; folders whose lock is held stay. Links
    // are never followed. The removed folders' paths.
    static QStringList removeStale(const QString &place);

    // Removes every folder of this run, with whatever is in it, and refuses
    // to make new ones from then on. False when one could not be removed.
    static bool removeAll();

    // The name of the run's folders in any place without the random part
    // ("<location>_<baseline>_run.").
    static QString namePrefix(const QString &locationId, const QString &baselineId);
};

#endif
