#ifndef FWR_ENGINE_BASELINE_RUNFOLDERS_RUNFOLDERS_H
#define FWR_ENGINE_BASELINE_RUNFOLDERS_RUNFOLDERS_H

#include <QByteArray>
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
// (in each id "/", "_", "%" and control characters percent-encoded, so that
// no two pairs of ids share the form). Each holds a regular file ".lock" on
// which the run keeps an flock for its whole life, so that the folder shows
// whether its run is alive: the kernel lets go of the lock when the process
// ends, however it ends. A run removes its folders when it ends or is
// stopped; a run that was killed leaves them, and the next run of the same
// location and baseline removes them at its start (removeStale). A folder
// whose lock another process holds, or that has no ".lock" of the worker's
// (a folder being made, or anybody else's of the same form), is never
// touched.
//
// Until a run is named (setRun), folders are made in the place itself, as
// programs and tests that are no run of the worker make them.
//
// Making a folder is safe against a removal by another run at the same time:
// the lock file is created exclusively after the folder, and the lock taken
// is kept only when the file is still at the folder's name afterwards;
// otherwise the folder is made anew. A removal of a dead run's folder takes
// its lock, makes sure that the ".lock" in the folder is the file it locked,
// and then claims the folder by renaming it to
//
//   <location id>_<baseline id>_removing.XXXXXX
//
// which no run's folder is named as, before it empties it; the lock file
// goes last. A remover that dies leaves a folder of that name with its lock
// file, which the next run removes under the same rule. The emptying lists
// each folder afresh on every pass, stays on the folder's file system and
// mount (a mount point inside is neither entered nor removed) and never
// follows a link.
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
    // baseline whose process is gone; folders whose lock is held stay. The
    // removed folders' paths (as the dead run named them); in `kept` the
    // paths of those claimed but not emptied (a mount point or an entry that
    // cannot be removed is in them), which the next run tries again.
    static QStringList removeStale(const QString &place, QStringList *kept = nullptr);

    // Removes every folder of this run, with whatever is in it, and refuses
    // to make new ones from then on. False when one could not be removed.
    static bool removeAll();

    // The name of the run's folders in any place without the random part
    // ("<location>_<baseline>_run.").
    static QString namePrefix(const QString &locationId, const QString &baselineId);

    // The steps of making and removing a folder at which an observer set
    // with setStepObserver is called, with the path concerned: tests use it
    // to act between two steps. No observer is set in a run.
    enum class Step {
        FolderMade,      // a run's folder made, its ".lock" not yet
        LockFileMade,    // its ".lock" made, not yet locked
        FolderClaimed,   // a dead run's folder locked and renamed, not yet emptied
        EntryFound       // an entry of a folder being emptied looked at, not yet removed
    };
    using StepObserver = void (*)(Step step, const QByteArray &path);
    static void setStepObserver(StepObserver observer);
};

#endif
