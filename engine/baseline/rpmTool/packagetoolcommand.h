#ifndef FWR_ENGINE_BASELINE_RPMTOOL_PACKAGETOOLCOMMAND_H
#define FWR_ENGINE_BASELINE_RPMTOOL_PACKAGETOOLCOMMAND_H

#include <QString>
#include <QTemporaryDir>

// Shell lines of the package tools (rpm, rpm2cpio, dpkg-deb) whose work does
// not depend on the machine they run on.
namespace packagetool {

// The threads a package tool may decompress with. dpkg-deb decodes an xz
// member with a thread per block up to the processor count, each with its
// own dictionary, block buffers and allocator arena, so its memory would
// otherwise grow with the number of processors past the tools' memory
// limit: an `xz -9 -T0` member of full 192 MiB blocks takes 396 MiB of
// address space with one thread, 788 MiB with two. rpm2cpio and rpm decode
// xz and zstd payloads in one thread whatever the machine.
constexpr int kDecompressionThreads = 1;

// The most a file written by a package query may hold (ulimit -f), and the
// most a DEB's control member may hold, as a stream and in each of its
// files once unpacked, for a field query to read it: the XML input limit,
// 64 MiB. A control member is a few KiB (the md5sums of the largest
// packages a few MiB).
qint64 queryFileLimit();

// "DPKG_DEB_THREADS_MAX=<kDecompressionThreads>": the entry of every
// dpkg-deb's environment that bounds its threads. dpkg-deb reads it as it
// reads its --threads-max option (since dpkg 1.21.9); an older one, which
// refuses that option, ignores the variable.
QString dpkgDebThreadsVariable();

// "DPKG_DEB_THREADS_MAX=<kDecompressionThreads> dpkg-deb": how every
// dpkg-deb command of a shell line starts. The assignment belongs to the
// command, so it reaches dpkg-deb in a pipeline or a command substitution
// as well; a line that execs the command runs it through env
// ("exec env " + dpkgDeb() + ...), since an assignment before exec is not
// sure to be exported.
QString dpkgDeb();

// The ERROR of a DEB (named package) whose field query passed the limit.
QString controlLimitMessage(const QString &package);
// The ERROR of a package (named) whose tools printed more than the package
// queries' file limit for one query: the package's own failure.
QString outputLimitMessage(const QString &package);

// Removes a folder that tools wrote (folders without write permission
// included: the owner gets full access to each first; links are removed,
// never followed); true when it is gone.
bool removeToolFolder(const QString &path);

// A fresh folder (from a QTemporaryDir template) for the temporary files
// of tool commands; removed with removeToolFolder, whatever they left.
class CToolFolder
{
public:
    explicit CToolFolder(const QString &pathTemplate) : m_dir(pathTemplate)
    {
        m_dir.setAutoRemove(false);
    }
    ~CToolFolder()
    {
        if (m_dir.isValid())
            removeToolFolder(m_dir.path());
    }
    CToolFolder(const CToolFolder &) = delete;
    CToolFolder &operator=(const CToolFolder &) = delete;
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    // Why the folder could not be made (the system's text).
    QString errorString() const { return m_dir.errorString(); }

private:
    QTemporaryDir m_dir;
};

} // namespace packagetool

#endif
