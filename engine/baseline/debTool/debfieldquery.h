#ifndef FWR_ENGINE_BASELINE_DEBTOOL_DEBFIELDQUERY_H
#define FWR_ENGINE_BASELINE_DEBTOOL_DEBFIELDQUERY_H

#include <QByteArray>
#include <QList>
#include <QString>

#include "engine/baseline/debTool/debcontrolfile.h"

// The relation fields of one DEB with one tool run: dpkg-deb hands over the
// package's control member as a tar stream (--ctrl-tarfile), which is read
// as it comes, never written, by the tar reader; its top-level file
// "control" ("./control" or "control") is kept in memory and read as
// dpkg-deb -f reads it (CDebControlFile), so that the answer is what
// `dpkg-deb -f <package> <fields>` prints.
//
// The control member is bounded as before: a stream of more than the
// package queries' file limit is stopped there, and a file of it that
// would hold more once unpacked (a sparse one) is not read either; both
// are the control-limit refusal. dpkg-deb unpacked the member with GNU tar
// into a folder and read "control" there; here the member is read within
// the tar reader's grammar, and a control file that is anything but one
// regular file of the top folder (a link to another file or to one outside,
// a folder, a FIFO, which dpkg-deb would wait on for ever) is refused. So
// is a member with any entry on which tar fails (dpkg-deb then exits 2 and
// prints nothing): a hard link whose target is no earlier file, an entry
// below one that is no folder, one in place of a folder that holds entries
// (CTarMemberWriter::EveryEntry has the whole list).
class CDebFieldQuery
{
public:
    enum EOutcome {
        Read,             // the fields are read: output()
        ToolFailed,       // dpkg-deb did not run, did not finish or failed: finished(), exitCode(), toolError()
        ControlTooLarge,  // the control member passes the limit
        Refused           // dpkg-deb handed the member over, but it is not read: reason()
    };

    // package: the DEB as the tool is given it (a path, or a name relative
    // to the folder the query runs in).
    CDebFieldQuery(const QString &package, const QList<CDebControlFile::ERelation> &fields);

    // The command that is run, as the log gives it (the shell that runs it
    // exports the thread bound and becomes dpkg-deb).
    QString command() const;
    // Runs the query in folder (its working folder and TMPDIR), under the
    // package tools' memory and file limits, for at most timeoutMs.
    EOutcome run(const QString &folder, int timeoutMs);

    EOutcome outcome() const { return m_outcome; }
    QByteArray output() const { return m_output; }
    bool finished() const { return m_finished; }
    int exitCode() const { return m_exitCode; }
    // The start of dpkg-deb's standard error.
    QByteArray toolError() const { return m_toolError; }
    // Why the member was not read (Refused).
    QString reason() const { return m_reason; }
    // What the query has to say on the package's error output: dpkg-deb's
    // own, and for a refusal or the control limit the package followed by
    // the reason.
    QByteArray errorText() const;

private:
    QString m_package;
    QList<CDebControlFile::ERelation> m_fields;
    EOutcome m_outcome = ToolFailed;
    QByteArray m_output;
    bool m_finished = false;
    int m_exitCode = -1;
    QByteArray m_toolError;
    QString m_reason;
};

#endif
