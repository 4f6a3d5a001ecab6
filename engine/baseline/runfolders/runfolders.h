#ifndef FWR_ENGINE_BASELINE_RUNFOLDERS_RUNFOLDERS_H
#define FWR_ENGINE_BASELINE_RUNFOLDERS_RUNFOLDERS_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// The folders of a run: every temporary folder and file that a run of the
// worker makes (package links and dumps of the batch workers, extraction
// folders, the package tools' temporary folders, capability dumps) lies in
// a folder of the run's own in each place where it makes them (the working
// location, the "baseline" folder of the engine temp directory), named
//
//   <location id>_<baseline id>_run.XXXXXX
//
// (in each id "/", "_", "%", "~" and control characters percent-encoded,
// an id of more than 100 bytes cut and ended by "~" and a hash of the whole,
// so that no two pairs of ids share the form and no pair's form starts
// another's). Each holds a regular file ".lock" on which the run keeps an
// flock for its whole life, so that the folder shows whether its run is
// alive: the kernel lets go of the lock when the process ends, however it
// ends. A run removes its folders when it ends or is stopped; a run that was
// killed leaves them, and the next run of the same location and baseline
// removes them at its start (removeStale). A folder whose lock another
// process holds, or whose lock cannot be taken at all, or that has no
// ".lock" of the worker's (a folder being made, or anybody else's of the
// same form), is never touched.
//
// The lock file is made under another name and locked before it is put in
// place as ".lock", so a ".lock" is never found unlocked while its run
// lives. Where flock fails for any reason but a holder (a file system whose
// locks do not work, or not for this host), the run's folder there is made
// and kept without ".lock": no removal takes it, its own run removes it at
// its end, and one that a killed run leaves stays.
//
// Until a run is named (setRun), folders are made in the place itself, as
// programs and tests that are no run of the worker make them.
//
// Making a folder is safe against a removal by another run at the same time:
// until its locked ".lock" is in place the folder has none, and no removal
// takes it; the folder is kept only when it is still at its name afterwards,
// otherwise it is made anew. A removal of a dead run's folder takes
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

    // A folder whose lock could not be taken for a reason other than a
    // holder (the errno of flock): file locks do not work where it lies.
    struct SUnlockable
    {
        QString folder;
        int error;
    };

    // Removes, in place, the folders of earlier runs of this location and
    // baseline whose process is gone; folders whose lock is held stay. The
    // removed folders' paths (as the dead run named them); in `kept` the
    // paths of those claimed but not emptied (a mount point or an entry that
    // cannot be removed is in them), which the next run tries again; in
    // `unlockable` those whose lock could not be taken at all, which stay.
    static QStringList removeStale(const QString &place, QStringList *kept = nullptr,
                                   QVector<SUnlockable> *unlockable = nullptr);

    // Removes every folder of this run, with whatever is in it, and refuses
    // to make new ones from then on. False when one could not be removed.
    static bool removeAll();

    // The name of the run's folders in any place without the random part
    // ("<location>_<baseline>_run.").
    static QString namePrefix(const QString &locationId, const QString &baselineId);

    // The two ids as one part of a file name, encoded as in the folders'
    // names ("<location>_<baseline>"): other files of a run in a shared
    // place are named by it.
    static QString idsName(const QString &locationId, const QString &baselineId);

    // Called, outside any lock of this class, once for each place where the
    // run's folder was made without a lock because flock failed there:
    // the place, the folder and flock's errno. Set before the run makes
    // folders.
    using UnlockedObserver = void (*)(const QString &place, const QString &folder, int error);
    static void setUnlockedObserver(UnlockedObserver observer);

    // The steps of making and removing a folder at which an observer set
    // with setStepObserver is called, with the path concerned: tests use it
    // to act between two steps. No observer is set in a run.
    enum class Step {
        FolderMade,      // a run's folder made, its ".lock" not yet
        LockFileMade,    // its lock file made, not yet locked nor put in place
        FolderClaimed,   // a dead run's folder locked and renamed, not yet emptied
        EntryFound       // an entry of a folder being emptied looked at, not yet removed
    };
    using StepObserver = void (*)(Step step, const QByteArray &path);
    static void setStepObserver(StepObserver observer);
};

#endif
