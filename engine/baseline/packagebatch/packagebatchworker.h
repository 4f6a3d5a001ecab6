#ifndef FWR_ENGINE_BASELINE_PACKAGEBATCH_PACKAGEBATCHWORKER_H
#define FWR_ENGINE_BASELINE_PACKAGEBATCH_PACKAGEBATCHWORKER_H

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "engine/baseline/baselineobject/baselineparams.h"
#include "engine/baseline/capabilities/capability.h"

// One block of a batch dump: the line after "***" (the package's name,
// version, release and architecture) and the capability lines up to the
// next "***".
struct SDumpBlock
{
    QString header;
    QList<QByteArray> lines;
};

// What the RPM and the DEB batch workers share: the package files of the
// baseline that have no dependency rows yet, queried with the package tool in
// batches of ten, and one stand-alone row per capability (component file
// name set, attachable id -1) for the linking to attach to its component.
//
// A run owns a folder in the working location: the batch's package files are
// linked into it under plain generated names (p<position>.rpm), so the tool
// never sees the real names (rpm expands glob characters in them, quoted or
// not) and names in its error output are its own; the dumps live there too,
// and the folder goes at the end of the run. The tool's error output is
// appended to the run's error files in the working location, which stay;
// there and in the log the link names are given back as the packages' paths.
//
// Output is matched to files by identity: rpm prints one "***" block per
// package it read and none for one it could not, so a batch's blocks are
// taken in order only when they are exactly one per file that rpm did not
// name in an error; otherwise each file is queried alone. A DEB is read
// with one dpkg-deb run (CDebFieldQuery), its Provides, Depends and
// Pre-Depends at once; Depends and Pre-Depends are both prerequisites. A
// file missing from the bundle folder is not queried
// (CBaseLineObjectProcessorUtil::isMissingFromBundle reports it), nor is
// one whose first bytes are not those of its kind (an ERROR). A package
// that cannot be read (not a package, a control member past the package
// queries' file limit, a control file that dpkg-deb refuses) gets no rows
// and is no failure of the batch; a query whose tool does not run, does not
// finish or fails without naming a package of the query is one. Messages of
// a tool's failure end with the start of its error output
// (CGlobal::toolErrorStart). A query's output past the package queries'
// file limit is its packages' own failure: a batch's is queried file by
// file, and a file whose output alone passes it gets an ERROR naming it and
// no rows. A dump is written by the worker itself from the tool's pipe
// (CGlobal::execCmdIntoFile): a dump, an error file, the run folder or a
// link that cannot be written whole (a full file system, told by the error
// number of the write) fails the batch and the run (CRunOutcome), with an
// ERROR naming the file and the system's text; it is never read as packages
// without capabilities. So does a query that cannot be started (no
// descriptor or process left, the run folder gone), with an ERROR saying
// what could not be made and why.
class CPackageBatchWorker : public QObject
{
public:
    static const int kBatchSize = 10;

    ~CPackageBatchWorker() override;

    // The file names that the run queries, in comp_list order, each once.
    QStringList pendingFiles() const;
    bool hasFailed() const { return m_failed; }

    // 2 when the line contains ".so", otherwise 1 when it contains "/",
    // otherwise 3 (both tests with case).
    static int getRequirementType(const QString &line);
    // The other platform's path form: every ":" removed, "/cygdrive/" in
    // front; stored back into the argument and returned.
    static QString toCygdrivePath(QString &path);
    // A stand-alone CDevice row for a "pci:" device alias of a package;
    // none for an alias that matches every device of a vendor.
    void saveDeviceFromModalias(const QString &fileName, QString &alias);
    // The blocks of a batch dump; lines before the first "***" are dropped
    // with a WARN. False, logged and the run's outcome told, when the dump
    // cannot be opened. The dump is removed either way.
    bool readCapabilityDump(const QString &dumpPath, QList<SDumpBlock> &blocks);

protected:
    enum class Tool { Rpm, Deb };

    CPackageBatchWorker(Tool tool, const SBaseLineParams &params, const QString &logFile);

    // The whole run; ends with reportDone() (no failure) and reportFinished().
    void run();
    // The pending files from the baseline's comp_list.
    void collectFiles();

    virtual void reportDone() = 0;
    virtual void reportFailed() = 0;
    virtual void reportFinished() = 0;

private:
    struct SPendingFile
    {
        QString name;
        bool provides;        // has no provides rows yet
        bool prerequisites;   // has no prerequisite rows yet
    };
    struct SToolRun
    {
        bool finished = false;
        int exitCode = -1;
        QString errorText;
        // A file of the worker's own (the dump, the error file) that could
        // not be written whole, and the system's text for why.
        QString unwrittenFile;
        QString writeError;
        // Why the tool could not be started (CGlobal::lastCommandStartProblem).
        QString startProblem;
        // Its output passed the package queries' file limit (and was cut).
        bool tooLarge = false;
    };

    void fail();
    QString message(const QString &text) const;   // "RPMPROCESSING---" + text
    // ": " and the start of the last query's error output; empty when it
    // printed none. Ends the message of a batch whose query failed.
    QString queryErrors() const;
    bool prepareRunFolder();
    // The run folder or a link in it could not be made: ERROR with the
    // system's text, the run's outcome told, the run failed.
    void runFolderFailed(const QString &path, const QString &problem);
    void processBatches();
    void issueCommands(int batchStart);
    bool queryBatch(bool provides, const QList<int> &positions, const QString &dumpPath,
                    QList<SCapability> &capabilities);
    bool queryRpm(bool provides, const QList<int> &positions, const QString &dumpPath,
                  QList<SCapability> &capabilities);
    bool queryDeb(bool provides, int position, QList<SCapability> &capabilities);
    SToolRun runQuery(const QString &command, const QString &dumpPath, const QString &errorPath);
    // Each file queried alone; a file whose output passes the limit gets an
    // ERROR and no rows.
    bool queryEachAlone(bool provides, const QString &prefix, const QList<int> &positions,
                        const QString &dumpPath, QList<SCapability> &capabilities);
    // ERROR that the query could not be started (problem: what could not be
    // made, and why), the run's outcome told; false.
    bool notStarted(const QString &problem, const QString &command);
    // Keeps the first file of the run that could not be written (problem
    // not empty).
    void noteUnwritten(SToolRun &run, const QString &file, const QString &problem) const;
    // ERROR naming the file and the system's text, and the run's outcome
    // told that the batch is not stored; false.
    bool ownFileNotWritten(const QString &file, const QString &problem);
    // Also notes the start of the query's error output (queryErrors).
    bool toolFailed(const SToolRun &run, const QList<int> &positions);
    // Logs that a dump could not be read; false.
    bool extractFailed(bool provides);
    bool namesFile(const QString &text, int position) const;
    void appendBlock(const SDumpBlock &block, int position, QList<SCapability> &capabilities) const;
    // False (logged, failed) when the dump's rows could not be saved.
    bool writeRows(bool provides, const QString &dumpPath, const QList<SCapability> &capabilities);
    // Logs that a dump's rows are not stored.
    void rowsNotSaved(bool provides, int count, const QString &dumpPath);
    QString linkPath(int position) const;
    // The link as the tools are given it: relative to the run folder.
    QString linkName(int position) const;
    QString dumpPath(bool provides, int batchStart) const;
    // The tool's text with the run folder's link names replaced by the
    // packages' paths in the bundle folder.
    QByteArray withPackagePaths(const QByteArray &text) const;
    // True, with an ERROR naming the package, when its first bytes are not
    // those of the worker's kind: no tool reads it.
    bool isOtherKind(const QString &fileName) const;
    QString errorPath(bool provides) const;

    const Tool m_tool;
    bool m_failed = false;
    QList<SPendingFile> m_pending;
    SBaseLineParams m_params;
    QString m_logFile;
    QString m_runFolder;   // empty until the run has one
    // The start of the last query's error output (CGlobal::toolErrorStart).
    QString m_queryErrors;
    // The relation fields of the current batch's DEB files by position.
    QHash<int, QHash<QString, QByteArray>> m_debFields;
};

#endif
