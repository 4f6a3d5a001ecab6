/*
 * Exercises the static file and path helpers of CGlobal on a real file system: searching,
 * checksums, removal, copying, write probes, free space and text files. A TEST_F lays out small
 * trees with write() and link() below the fixture's log folder, calls a helper on them, then
 * judges the return value, what is left on disk and often the log text. Many trees hold links that
 * lead elsewhere, with a file at the far end that must stay unread or unchanged. Some expected
 * values come from system tools such as md5sum, run by sh() through CGlobal's own command runner.
 */
#include <gtest/gtest.h>

#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "support/templogger.h"
#include "support/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextCodec>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Relative names are resolved below m_log.dir(), so the trees of one test are siblings in one
// folder. That is why a link in tree/a can reach the tree "outside" by "../../outside".
class FileUtilTest : public fwrtest::LoggedTest
{
protected:
    QString path(const QString &rel) const { return m_log.dir() + "/" + rel; }
    // The one-byte default serves tests that care only whether a file exists. ASSERT_TRUE leaves
    // this helper alone, not the calling test, so after a failed write the test goes on and its
    // later checks may fail too.
    void write(const QString &rel, const QByteArray &data = "x")
    {
        ASSERT_TRUE(fwrtest::writeFile(path(rel), data)) << qPrintable(rel);
    }
    // The target goes to QFile::link as given, so it may be absolute, relative to the link's
    // folder, or missing altogether. The link's parent folder has to be made first, because
    // creating a link does not create it.
    void link(const QString &target, const QString &rel)
    {
        QDir().mkpath(QFileInfo(path(rel)).absolutePath());
        ASSERT_TRUE(QFile::link(target, path(rel))) << qPrintable(rel);
    }
    // Runs a shell line through the command runner; fails the test on error.
    QByteArray sh(const QString &command)
    {
        QByteArray out;
        // Starts at a non-zero value, so a runner that returns without setting the exit code fails
        // the check below as well.
        int code = -1;
        // The ASSERT_ macros need a function returning void; with EXPECT_ a failed command is
        // reported and whatever output was caught is still returned.
        EXPECT_TRUE(CGlobal::execCmdWithExitcode(command, out, code, QString(), 120000));
        EXPECT_EQ(code, 0) << qPrintable(command) << "\n" << out.constData();
        return out;
    }

};

} // namespace

TEST_F(FileUtilTest, FindFileWalksHiddenFilesAndStaysInsideTheTree)
{
    write("outside/secret.xml");
    write("outside/dir/comp-out.xml");
    write("tree/a/x.txt");
    write("tree/b/comp.xml");
    // The leading dot is part of the name: the prefix ".comp" finds this file, while "comp" must
    // not.
    write("tree/.hidden/.comp.xml");
    // A folder whose name fits both the prefix "comp" and the suffix ".xml"; it would be a second
    // candidate if folders counted as matches.
    QDir().mkpath(path("tree/c/compdir.xml"));
    link(path("outside/secret.xml"), "tree/a/secret.xml");
    // Relative to tree/a this resolves to outside/secret.xml, the same file as the absolute link
    // above, so the search has to resolve a target before it can tell whether it lies inside.
    link("../../outside/secret.xml", "tree/a/relsecret.xml");
    link(path("outside/dir"), "tree/linkdir");
    link("../a/x.txt", "tree/b/inner.txt");
    link(path("tree/nothing"), "tree/a/broken.xml");

    const QString tree = path("tree");
    EXPECT_EQ(CGlobal::findFileByPrefixAndSuffix(tree, "COMP", ".XML"), path("tree/b/comp.xml"));
    // A start folder with a final "/" must not put a double slash into the result.
    EXPECT_EQ(CGlobal::findFileByPrefixAndSuffix(tree + "/", "comp.", ".xml"),
              path("tree/b/comp.xml"));
    EXPECT_EQ(CGlobal::findFileByPrefix(tree, ".comp"), path("tree/.hidden/.comp.xml"));
    // Comparing with QString() accepts a null and an empty string alike, so these checks do not
    // tell the two apart.
    EXPECT_EQ(CGlobal::findFileByPrefix(tree, "compdir"), QString());
    EXPECT_EQ(CGlobal::findFileByPrefix(tree, "nomatch"), QString());
    // Links: one that stays inside is a file like any other; one that leads
    // out of the tree, a broken one and a linked directory are not.
    EXPECT_EQ(CGlobal::findFileByPrefix(tree, "inner"), path("tree/b/inner.txt"));
    EXPECT_EQ(CGlobal::findFileByPrefix(tree, "secret"), QString());
    EXPECT_EQ(CGlobal::findFileByPrefix(tree, "relsecret"), QString());
    EXPECT_EQ(CGlobal::findFileByPrefix(tree, "comp-out"), QString());
    EXPECT_EQ(CGlobal::findFileByPrefix(tree, "broken"), QString());
    EXPECT_EQ(CGlobal::findFileByPrefix(path("missing"), "comp"), QString());
}

TEST_F(FileUtilTest, FindFileReturnsTheEntryItChecked)
{
    // A file whose name only differs by blanks from a link out of the tree:
    // the search must hand back the file, never the link.
    write("outside/secret.xml", "secret");
    // Counts up to 8 (four blanks, each at both ends). A folder of its own for each round keeps
    // the file of an earlier round from matching.
    int n = 0;
    for (const QString blank : {" ", "\t", "\n", "\r\n"}) {
        for (bool leading : {false, true}) {
            // Taken literally, " manifest.xml" does not begin with "manifest" and "manifest.xml "
            // does not end in ".xml". The search therefore has to match with outer blanks ignored
            // and yet return the name with its blanks; returning the trimmed name would give the
            // path of the link made below.
            const QString name = leading ? blank + "manifest.xml" : "manifest.xml" + blank;
            SCOPED_TRACE(name.toStdString());
            const QString dir = QStringLiteral("tree%1").arg(++n);
            write(dir + "/" + name, "own");
            link(path("outside/secret.xml"), dir + "/manifest.xml");
            const QString found = CGlobal::findFileByPrefixAndSuffix(path(dir), "manifest", ".xml");
            EXPECT_EQ(found, path(dir + "/" + name));
            // The contents show which entry the path really opens: through the link this would
            // read "secret".
            EXPECT_EQ(fwrtest::readFile(found), QByteArray("own"));
            EXPECT_EQ(CGlobal::findFileByPrefix(path(dir), "manifest"), path(dir + "/" + name));
        }
    }
}

// Builds a real package, unpacks it and searches the result, so rpmbuild, rpm2cpio, cpio and
// md5sum must be installed. The source and the spec have to be in place before the build, and the
// package before the extraction.
TEST_F(FileUtilTest, FindFileInsideAnUnpackedRpm)
{
    write("rpm/SOURCES/component.xml",
          "<?xml version=\"1.0\"?>\n<cpq_package><name>fwrtest</name></cpq_package>\n");
    // %{_sourcedir} is by default SOURCES below _topdir, so moving _topdir to this tree makes the
    // cp line find the component.xml written above.
    write("rpm/fwrtest.spec",
          "Name: fwrtest\nVersion: 1.0\nRelease: 1\nSummary: test package\nLicense: MIT\n"
          "BuildArch: noarch\n%description\ntest package\n%prep\n%build\n%install\n"
          "mkdir -p %{buildroot}/opt/fwr/fwrtest\n"
          "cp %{_sourcedir}/component.xml %{buildroot}/opt/fwr/fwrtest/component.xml\n"
          "%files\n/opt/fwr/fwrtest/component.xml\n");
    QDir().mkpath(path("rpm/tmp"));
    const QString top = path("rpm");
    // Redirecting both _topdir and _tmppath keeps the build's files in the scratch folder. The
    // output is thrown away, so a failed build shows up only as a non-zero exit code and as a
    // missing package in the check that follows.
    sh("rpmbuild -bb --quiet --define " + CGlobal::shellQuote("_topdir " + top)
       + " --define " + CGlobal::shellQuote("_tmppath " + top + "/tmp") + " -- "
       + CGlobal::shellQuote(top + "/fwrtest.spec") + " >/dev/null 2>&1");
    // rpmbuild composes the name as name-version-release.arch, here from Name fwrtest, Version
    // 1.0, Release 1 and BuildArch noarch in the spec.
    const QString rpm = top + "/RPMS/noarch/fwrtest-1.0-1.noarch.rpm";
    ASSERT_TRUE(QFile::exists(rpm));

    // Unquoted, the shell would split this name at the blanks and expand $x; shellQuote has to
    // keep it one literal word.
    const QString extract = path("extract dir $x");
    QDir().mkpath(extract);
    // cpio unpacks relative to the current folder, hence the cd. In a plain pipeline the exit code
    // is that of the last command, so sh() sees the result of cpio and not that of rpm2cpio.
    sh("cd -- " + CGlobal::shellQuote(extract) + " && rpm2cpio " + CGlobal::shellQuote(rpm)
       + " | cpio -idm --quiet");
    const QString found = CGlobal::findFileByPrefix(extract, "component.xml");
    EXPECT_EQ(found, extract + "/opt/fwr/fwrtest/component.xml");
    EXPECT_EQ(fwrtest::readFile(found), fwrtest::readFile(path("rpm/SOURCES/component.xml")));

    // The checksum of the package equals md5sum's.
    const QByteArray md5 = sh("md5sum -- " + CGlobal::shellQuote(rpm)).split(' ').first();
    // md5sum prints the digest in lower-case hex, then a blank and the name. The part before the
    // first blank is the digest, and toHex() gives lower case too, so the two compare byte for
    // byte.
    EXPECT_EQ(CGlobal::getFileChecksum(rpm, QCryptographicHash::Md5).toHex(), md5);
}

TEST_F(FileUtilTest, ChecksumOfFiles)
{
    QByteArray data;
    // 7 and 256 share no factor, so each run of 256 bytes holds every byte value once, zero
    // included. The 100000 bytes make 390 such runs and 160 bytes more, which would expose reading
    // that stops at a zero byte.
    for (int i = 0; i < 100000; ++i)
        data.append(char(i * 7));
    write("data.bin", data);
    // An empty file has a digest of its own; the empty result is kept for a file that cannot be
    // read, as the last check shows.
    write("empty.bin", "");
    for (const char *name : {"data.bin", "empty.bin"}) {
        const QByteArray md5 = sh("md5sum -- " + CGlobal::shellQuote(path(name))).split(' ').first();
        EXPECT_EQ(CGlobal::getFileChecksum(path(name), QCryptographicHash::Md5).toHex(), md5);
    }
    // A second algorithm, checked against Qt's hash of the same bytes in memory, shows that the
    // algorithm argument takes effect.
    EXPECT_EQ(CGlobal::getFileChecksum(path("data.bin"), QCryptographicHash::Sha256),
              QCryptographicHash::hash(data, QCryptographicHash::Sha256));
    EXPECT_TRUE(CGlobal::getFileChecksum(path("missing"), QCryptographicHash::Md5).isEmpty());
}

TEST_F(FileUtilTest, RemoveDirRecursivelyRemovesLinksNotTargets)
{
    write("keep/file.txt");
    write("keep/sub/.hidden");
    write("doomed/.hidden");
    write("doomed/a/b/c.txt");
    write("doomed/a/.h/d.txt");
    link(path("keep"), "doomed/a/dirlink");
    link(path("keep/file.txt"), "doomed/filelink");
    link(path("nothing"), "doomed/a/broken");
    // A FIFO is neither a plain file nor a folder nor a link, and QDir lists it only when asked
    // for QDir::System. A removal that overlooks it finds the folder not empty at the end and
    // fails. Opening it for reading would wait for a writer.
    ASSERT_EQ(::mkfifo(path("doomed/fifo").toUtf8().constData(), 0600), 0);

    EXPECT_TRUE(CGlobal::removeDirRecursively(QDir(path("doomed"))));
    EXPECT_FALSE(QFileInfo(path("doomed")).exists());
    EXPECT_TRUE(QFile::exists(path("keep/file.txt")));
    EXPECT_TRUE(QFile::exists(path("keep/sub/.hidden")));

    // A directory object with name filters still loses everything.
    write("filtered/a.txt");
    write("filtered/b.xml");
    // This object lists a.txt but not b.xml. If the removal used the caller's filter, b.xml would
    // stay and the folder could not be removed.
    QDir filtered(path("filtered"), "*.txt");
    EXPECT_TRUE(CGlobal::removeDirRecursively(filtered));
    EXPECT_FALSE(QFileInfo(path("filtered")).exists());

    // Handed a link to a directory, it removes the link alone.
    link(path("keep"), "toplink");
    // A QDir on this path lists the contents of "keep", so the link has to be recognised before
    // anything is listed or deleted.
    EXPECT_TRUE(CGlobal::removeDirRecursively(QDir(path("toplink"))));
    EXPECT_FALSE(QFileInfo(path("toplink")).isSymLink());
    EXPECT_TRUE(QFile::exists(path("keep/sub/.hidden")));

    // A directory that cannot be emptied gives false (not shown as root,
    // whom permissions do not stop).
    if (::geteuid() != 0) {
        write("locked/inner/f.txt");
        // Deleting f.txt needs write permission on the folder that holds it. Reading and entering
        // stay allowed, so the file can be found but not removed.
        QFile::setPermissions(path("locked/inner"), QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_FALSE(CGlobal::removeDirRecursively(QDir(path("locked"))));
        EXPECT_TRUE(QFile::exists(path("locked/inner/f.txt")));
        // While the write bit is missing, this user cannot delete the scratch folder either.
        QFile::setPermissions(path("locked/inner"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

// The first argument is a package file name and decides whether anything is removed at all; the
// second names the folder to remove, relative to the base in the third. Only a real folder below
// the base may go, not the base itself.
TEST_F(FileUtilTest, RemoveComponentExtractDirStaysBelowItsBase)
{
    write("victim/precious.txt");
    write("base/cp001/sub/f.xml");
    write("base/cp002/f.xml");
    write("base/cp003/f.xml");
    link(path("victim"), "base/linked");
    const QString base = path("base");

    // "cp001/../../victim" starts inside the base and ends at its sibling, just as "../victim"
    // does. An empty name, "." and "/" put after the base mean the base itself, ".." the folder
    // above it, and "linked" is a link in the base. The files checked below would vanish if one of
    // them were taken.
    for (const char *name : {"../victim", "cp001/../../victim", "", ".", "..", "/", "linked"})
        CGlobal::removeComponentExtractDir("cp001.rpm", name, base);
    EXPECT_TRUE(QFile::exists(path("victim/precious.txt")));
    EXPECT_TRUE(QFileInfo(path("base/linked")).isSymLink());
    EXPECT_TRUE(QFile::exists(path("base/cp001/sub/f.xml")));
    EXPECT_TRUE(log().contains("Refused to remove"));

    // cp002 is a valid folder below the base, but readme.txt is no package name, so nothing
    // happens.
    CGlobal::removeComponentExtractDir("readme.txt", "cp002", base);
    EXPECT_TRUE(QFile::exists(path("base/cp002/f.xml")));
    // The three calls vary what must not matter: the case of the extension, a final "/" on the
    // base, and "./" or a final "/" round the folder name.
    CGlobal::removeComponentExtractDir("CP001.RPM", "cp001", base);
    CGlobal::removeComponentExtractDir("x.fwpkg", "cp002", base + "/");
    CGlobal::removeComponentExtractDir("x.Deb", "./cp003/", base);
    EXPECT_FALSE(QFileInfo(path("base/cp001")).exists());
    EXPECT_FALSE(QFileInfo(path("base/cp002")).exists());
    EXPECT_FALSE(QFileInfo(path("base/cp003")).exists());
    EXPECT_TRUE(QFileInfo(path("base")).isDir());
}

// Cleaning up a name textually is not enough here: "viaLink/dir" looks as if it lay below the base
// but ends in victim/dir. Each step between the base and the folder has to be tested for a link.
TEST_F(FileUtilTest, RemoveComponentExtractDirRefusesLinksOnTheWay)
{
    write("victim/dir/precious.txt");
    write("victim/other.txt");
    write("base/real/dir/f.xml");
    link(path("victim"), "base/viaLink");
    link(path("victim/dir"), "base/real/linkedDir");
    const QString base = path("base");

    // Cleaned step by step, the last name goes from real/linkedDir back to real, on to real/dir,
    // back to the base and then to viaLink/dir, so it must be refused for the same link as the
    // first.
    for (const char *name : {"viaLink/dir", "viaLink/dir/", "./viaLink/dir", "real/linkedDir",
                             "real/linkedDir/../dir/../../viaLink/dir"})
        CGlobal::removeComponentExtractDir("cp001.rpm", name, base);
    EXPECT_TRUE(QFile::exists(path("victim/dir/precious.txt")));
    EXPECT_TRUE(QFileInfo(path("base/viaLink")).isSymLink());
    EXPECT_TRUE(QFileInfo(path("base/real/linkedDir")).isSymLink());
    // The message gives the folder that was asked for first, then the link on its way that stopped
    // the removal.
    EXPECT_TRUE(log().contains("Refused to remove " + path("base/viaLink/dir") + ": "
                               + path("base/viaLink") + " is a symbolic link"));

    // A real nested folder is still removed.
    CGlobal::removeComponentExtractDir("cp001.rpm", "real/dir", base);
    EXPECT_FALSE(QFileInfo::exists(path("base/real/dir")));
    EXPECT_TRUE(QFile::exists(path("victim/dir/precious.txt")));
}

// A link met in the source or in the target is skipped with a log entry, and the rest is still
// copied: plain.txt and sub2 arrive although secret.txt, outdir and sub are passed over.
TEST_F(FileUtilTest, CopyDirectoryFollowsNoLinkOnEitherSide)
{
    write("outside/secret.txt", "secret");
    write("elsewhere/keep.txt", "keep");
    write("src/plain.txt", "plain");
    write("src/sub/inner.txt", "inner");
    write("src/sub2/x.txt", "x");
    link(path("outside/secret.txt"), "src/secret.txt");
    link(path("outside"), "src/outdir");
    // Planted in the target: a folder link where a sub-folder goes, and the
    // whole target of a second copy.
    link(path("elsewhere"), "dst/sub");
    link(path("elsewhere"), "dst2");

    CGlobal::copyDirectory(path("src"), path("dst"));
    EXPECT_EQ(fwrtest::readFile(path("dst/plain.txt")), QByteArray("plain"));
    EXPECT_EQ(fwrtest::readFile(path("dst/sub2/x.txt")), QByteArray("x"));
    EXPECT_FALSE(QFileInfo::exists(path("dst/secret.txt")));
    // exists() follows links and is false for one that leads nowhere, so the link itself is looked
    // for as well.
    EXPECT_FALSE(QFileInfo(path("dst/secret.txt")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(path("dst/outdir")));
    // dst/sub leads to "elsewhere", so a copy that followed it would have put inner.txt there.
    EXPECT_FALSE(QFileInfo::exists(path("elsewhere/inner.txt")));
    EXPECT_TRUE(log().contains("Not copying " + path("src/secret.txt") + ": it is a symbolic link"));
    EXPECT_TRUE(log().contains("Not copying into " + path("dst/sub") + ": it is a symbolic link"));

    CGlobal::copyDirectory(path("src"), path("dst2"));
    EXPECT_FALSE(QFileInfo::exists(path("elsewhere/plain.txt")));
    // Listing the whole folder catches visible files of any name, not just plain.txt.
    EXPECT_EQ(QDir(path("elsewhere")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"keep.txt"});
}

TEST_F(FileUtilTest, CopyAndListDirectories)
{
    write("src/a.txt", "new a");
    write("src/.hidden", "h");
    write("src/sub/b.txt", "b");
    write("src/sub/deeper/c.txt", "c");
    // Points back to the top of the source; a copy that followed it would go round
    // src/sub/loop/sub/loop without end.
    link(path("src"), "src/sub/loop");
    write("dst/a.txt", "old a");

    CGlobal::copyDirectory(path("src"), path("dst"));
    // A file that the target already has is kept, not overwritten, and a hidden source file is
    // left out.
    EXPECT_EQ(fwrtest::readFile(path("dst/a.txt")), QByteArray("old a"));
    EXPECT_FALSE(QFileInfo::exists(path("dst/.hidden")));
    EXPECT_EQ(fwrtest::readFile(path("dst/sub/b.txt")), QByteArray("b"));
    EXPECT_EQ(fwrtest::readFile(path("dst/sub/deeper/c.txt")), QByteArray("c"));
    EXPECT_FALSE(QFileInfo::exists(path("dst/sub/loop")));
    EXPECT_TRUE(log().contains("Not copying " + path("src/sub/loop") + ": it is a symbolic link"));
    EXPECT_FALSE(log().contains("[ERROR]"));

    // Contents tests.
    QDir dst(path("dst"));
    // With true as the last argument the question is whether the folder is empty, with false
    // whether an entry fits the filters. So dst, which holds a.txt, gives false here and true for
    // "*.TXT" on the next line.
    EXPECT_FALSE(CGlobal::checkDirectoryContents(dst, QStringList(), true));
    EXPECT_TRUE(CGlobal::checkDirectoryContents(dst, QStringList() << "*.TXT", false));
    // The filters stay set on the caller's QDir, so a later listing through the same object shows
    // matching entries only.
    EXPECT_EQ(dst.nameFilters(), QStringList() << "*.TXT");
    QDir sub(path("dst/sub"));
    EXPECT_FALSE(CGlobal::checkDirectoryContents(sub, QStringList() << "*.xml", false));
    QDir().mkpath(path("empty"));
    QDir empty(path("empty"));
    EXPECT_TRUE(CGlobal::checkDirectoryContents(empty, QStringList(), true));
    write("empty/.only-hidden");
    // Hidden files count as contents here, although copyDirectory leaves them out.
    EXPECT_FALSE(CGlobal::checkDirectoryContents(empty, QStringList(), true));

    // Sizes: the filter holds at the first level only; the total is added to.
    write("size/a.bin", QByteArray(100, 'a'));
    write("size/b.txt", QByteArray(10, 'b'));
    write("size/sub/c.bin", QByteArray(1000, 'c'));
    write("size/sub/d.txt", QByteArray(7, 'd'));
    link(path("size"), "size/sub/loop");
    qint64 total = 5;
    // Starting from 5, only the 100 bytes of a.bin are added, which gives 105. b.txt does not fit
    // the filter, nor does the name "sub", and the 1000 bytes of sub/c.bin are not counted.
    CGlobal::getDirectorySize(path("size"), QStringList() << "*.bin", total);
    EXPECT_EQ(total, 105);
    total = 0;
    CGlobal::getDirectorySize(path("size/sub"), QStringList(), total);
    // The two files make 1000 + 7 = 1007 bytes; the lower bound leaves open what the entry "loop"
    // adds. Following that link without a stop would keep the call from returning.
    EXPECT_GE(total, 1007);
    CGlobal::getDirectorySize(path("nosuch"), QStringList(), total);
    EXPECT_TRUE(log().contains("The directory " + path("nosuch") + " doesn't exists."));

    // Removing files by filter.
    write("rm/a.log");
    write("rm/b.LOG");
    write("rm/c.txt");
    CGlobal::removeFilesInDirectory(path("rm"), QStringList() << "*.log");
    EXPECT_FALSE(QFile::exists(path("rm/a.log")));
    EXPECT_FALSE(QFile::exists(path("rm/b.LOG")));
    EXPECT_TRUE(QFile::exists(path("rm/c.txt")));
    EXPECT_TRUE(log().contains("File " + path("rm/a.log") + " removed successfully"));
    CGlobal::removeFilesInDirectory(path("rm/none"), QStringList());
    EXPECT_TRUE(log().contains("Directory " + path("rm/none") + " does not exists"));
}

// Why a folder takes no file of the process's own, in the system's words;
// the probe leaves nothing behind.
TEST_F(FileUtilTest, DirectoryWriteProblemGivesTheReason)
{
    // A file that is there beforehand lets the listings below show both that the probe removed its
    // own file and that it left others alone.
    write("folder/kept");
    write("plainfile");
    EXPECT_EQ(CGlobal::directoryWriteProblem(path("folder")), QString());
    EXPECT_EQ(QDir(path("folder")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"kept"});
    // These are the C library's texts for ENOENT and ENOTDIR, so the checks rely on messages that
    // are not translated.
    EXPECT_EQ(CGlobal::directoryWriteProblem(path("nosuch")), QString("No such file or directory"));
    EXPECT_EQ(CGlobal::directoryWriteProblem(path("plainfile")), QString("Not a directory"));

    // Root writes anywhere but into an immutable folder.
    const fwrtest::ImmutableFolder immutable(path("folder"));
    // Where the folder cannot be made immutable the rest is skipped, with why() as the reason; the
    // checks above have run by then.
    if (!immutable.isSet())
        GTEST_SKIP() << immutable.why().toStdString();
    EXPECT_EQ(CGlobal::directoryWriteProblem(path("folder")), QString("Operation not permitted"));
    EXPECT_EQ(QDir(path("folder")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"kept"});
}

TEST_F(FileUtilTest, CreateAndProbeDirectories)
{
    // createPaths reports to the log whose path it is given, so its message is looked for in
    // other.log and not in the main log.
    const QString other = m_log.addLog("other.log", "Other");
    ASSERT_FALSE(other.isEmpty());
    EXPECT_TRUE(CGlobal::createPaths(QStringList() << path("p/q/r") << path("p/s"), other));
    EXPECT_TRUE(QDir(path("p/q/r")).exists());
    write("plainfile");
    // "plainfile" is a file, so nothing can be created below it. The work stops at that first
    // failure, which is why "never" is not made.
    EXPECT_FALSE(CGlobal::createPaths(
        QStringList() << path("plainfile/sub") << path("never"), other));
    EXPECT_FALSE(QDir(path("never")).exists());
    EXPECT_TRUE(log("other.log").contains(
        QString("Failed to create the %1 path").arg(path("plainfile/sub"))));

    EXPECT_TRUE(CGlobal::isDirectoryWritable(path("p")));
    EXPECT_FALSE(QFileInfo::exists(path("p/_temp")));
    // The write probe uses the name "_temp" in the folder it tests: it leaves none behind, and it
    // answers false when one is there already.
    QDir().mkpath(path("p/_temp"));
    EXPECT_FALSE(CGlobal::isDirectoryWritable(path("p")));
    EXPECT_FALSE(CGlobal::isDirectoryWritable(path("nosuch")));

    write("bundle/prerequisite/x");
    write("bundle2/x");
    EXPECT_EQ(CGlobal::getPrerequisiteLocation(path("bundle")), path("bundle/prerequisite"));
    // bundle2 has no prerequisite folder, so the fallback path comes back; nothing has created
    // that one either, so a result does not mean that the folder exists.
    EXPECT_EQ(CGlobal::getPrerequisiteLocation(path("bundle2")), m_log.dir() + "/prerequisite");

    write("loc/system/VFP1", "a\nPACKAGESDIR=/x\n");
    write("loc2/system/HTC.dat", "nothing\n");
    write("loc2/system/other.txt", "PACKAGESDIR\n");
    EXPECT_TRUE(CGlobal::hasPackagesDirEntry(path("loc")));
    // The text does occur in loc2, but in other.txt, which is not among the files looked at;
    // HTC.dat does not hold it.
    EXPECT_FALSE(CGlobal::hasPackagesDirEntry(path("loc2")));
}

TEST_F(FileUtilTest, FreeDiskSpaceQuotesThePath)
{
    qint64 free = -1;
    EXPECT_TRUE(CGlobal::getFreeDiskSpace(m_log.dir(), free));
    EXPECT_GT(free, 0);

    // A fake df records its arguments and reports 1000 blocks.
    write("bin/df", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$FWR_DF_ARGS\"\n"
                    "echo 'Filesystem 1024-blocks Used Available Capacity Mounted on'\n"
                    "echo '/dev/fake 5000 4000 1000 80% /'\n");
    QFile::setPermissions(path("bin/df"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The environment belongs to the whole process, so the old PATH is kept and put back at the
    // end. The scratch bin folder goes in front, so that its df is found before the real one.
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", path("bin").toUtf8() + ":" + oldPath);
    qputenv("FWR_DF_ARGS", path("df.args").toUtf8());
    const QString odd = path("a b'$(touch pwned);`x`");
    EXPECT_TRUE(CGlobal::getFreeDiskSpace(odd, free));
    // The figure is the fourth column of the second line, 1000 blocks of 1024 bytes, so 1000 *
    // 1024 = 1024000 bytes.
    EXPECT_EQ(free, 1024000);
    // The fake df wrote one argument to a line. Exactly "-P", "--" and the odd name in one piece
    // shows that the shell neither split the name nor ran anything inside it.
    EXPECT_EQ(QString::fromUtf8(fwrtest::readFile(path("df.args"))),
              QString("-P\n--\n") + odd + "\n");
    EXPECT_FALSE(QFile::exists(path("pwned")));

    write("bin/df", "#!/bin/sh\necho header\necho 'x y z lots'\n");
    // The fourth word is "lots", which is no number: the call fails and sets the result to 0
    // instead of leaving the 1024000 from before.
    EXPECT_FALSE(CGlobal::getFreeDiskSpace(m_log.dir(), free));
    EXPECT_EQ(free, 0);
    EXPECT_TRUE(log().contains("Error: Unable to convert Free Disk space: lots."));
    qputenv("PATH", oldPath);
    qunsetenv("FWR_DF_ARGS");
}

TEST_F(FileUtilTest, TextFiles)
{
    write("key.txt", "Other=1\nKey=Value=third\n");
    // The key is found without regard to case, and the value ends at the next "=", so
    // "Key=Value=third" gives "Value". Reading uses the file up: it is deleted whether the key was
    // found or not, so a second key cannot be read from it.
    EXPECT_EQ(CGlobal::readValueFromKeyFile(path("key.txt"), "key"), QString("Value"));
    EXPECT_FALSE(QFile::exists(path("key.txt")));
    write("key.txt", "Key=Value\n");
    EXPECT_TRUE(CGlobal::readValueFromKeyFile(path("key.txt"), "missing").isNull());
    EXPECT_FALSE(QFile::exists(path("key.txt")));
    EXPECT_TRUE(CGlobal::readValueFromKeyFile(path("key.txt"), "key").isNull());

    write("sums.md5", "d41d8cd98f00b204e9800998ecf8427e   empty.bin\n"
                      "  0cc175b9c0f1b6a831c399e269772661 \t A.BIN  \n");
    // The name is compared without regard to case, and blanks or tabs round the words do not
    // count. The second line fits "a.bin" through A.BIN, and its first word is returned.
    EXPECT_EQ(CGlobal::findFirstWordOfLine(path("sums.md5"), "a.bin", QString()),
              QString("0cc175b9c0f1b6a831c399e269772661"));
    EXPECT_EQ(CGlobal::findFirstWordOfLine(path("sums.md5"), "zzz", QString()), QString());
    // An empty search word finds nothing, rather than matching the first line.
    EXPECT_EQ(CGlobal::findFirstWordOfLine(path("sums.md5"), "", QString()), QString());
    EXPECT_EQ(CGlobal::findFirstWordOfLine(path("nosuch"), "x", m_log.logPath()), QString());
    EXPECT_TRUE(log().contains(QString("Failed to open the %1 file.").arg(path("nosuch"))));

    EXPECT_TRUE(CGlobal::appendTextToFile(QString::fromUtf8("über"), path("app.txt")));
    // The text ends at the first null character, so only "x" is added.
    EXPECT_TRUE(CGlobal::appendTextToFile(QString("x") + QChar(0) + "dropped", path("app.txt")));
    // The literal is cut in two because "b" and "e" are hex digits: written in one piece, the
    // escape \xbc would swallow them.
    EXPECT_EQ(fwrtest::readFile(path("app.txt")), QByteArray("\xc3\xbc" "berx"));
    EXPECT_FALSE(CGlobal::appendTextToFile("x", path("no/dir/f")));
    // A write that fails is a failure (a full device), and no link is
    // written through.
    EXPECT_FALSE(CGlobal::appendTextToFile("x", "/dev/full"));
    // /dev/full can be opened, but writing to it fails. With buffered output the error may show
    // only on flushing, so a successful open or write call is not enough. This function returns
    // the reason as text, and empty text means success, unlike the bool of appendTextToFile.
    EXPECT_EQ(CGlobal::appendToOwnFile("/dev/full", "x"), QString("No space left on device"));
    EXPECT_EQ(CGlobal::appendToOwnFile(path("app.txt"), "y"), QString());
    EXPECT_EQ(fwrtest::readFile(path("app.txt")), QByteArray("\xc3\xbc" "berxy"));
    ASSERT_TRUE(QFile::link(path("app.txt"), path("app.link")));
    EXPECT_FALSE(CGlobal::appendToOwnFile(path("app.link"), "z").isEmpty());
    EXPECT_EQ(fwrtest::readFile(path("app.txt")), QByteArray("\xc3\xbc" "berxy"));

    write("utf8.log", "caf\xc3\xa9\n");
    EXPECT_EQ(CGlobal::readLogFileText(path("utf8.log")), QString::fromUtf8("café\n"));
    QTextCodec *sjis = QTextCodec::codecForName("Shift-JIS");
    ASSERT_NE(sjis, nullptr);
    const QString japanese = QString::fromUtf8("インベントリ完了");
    write("sjis.log", sjis->fromUnicode(japanese));
    // The bytes are tried as UTF-8 first. Only when they are not valid UTF-8, as here, does
    // Shift-JIS get its turn, with a log entry.
    EXPECT_EQ(CGlobal::readLogFileText(path("sjis.log")), japanese);
    EXPECT_TRUE(log().contains("Invalid characters in component logs, testing for Shift-JIS."));
    EXPECT_EQ(CGlobal::readLogFileText(path("nosuch")), QString());

    write("with space.txt");
    QString quoted = "\"" + path("with space.txt") + "\"";
    // The argument is changed in place: the quotes round the path are stripped from the caller's
    // string too. A missing file counts as success, an empty name as failure.
    EXPECT_TRUE(CGlobal::removeFileIfExists(quoted));
    EXPECT_EQ(quoted, path("with space.txt"));
    EXPECT_FALSE(QFile::exists(path("with space.txt")));
    QString missing = path("nosuch");
    EXPECT_TRUE(CGlobal::removeFileIfExists(missing));
    QString empty;
    EXPECT_FALSE(CGlobal::removeFileIfExists(empty));
}

TEST(FileNames, PathNameHelpers)
{
    // Only the last extension is cut off, so "archive.tar.gz" keeps its ".tar".
    EXPECT_EQ(CGlobal::removeExtension("archive.tar.gz"), QString("archive.tar"));
    EXPECT_EQ(CGlobal::removeExtension("noext"), QString("noext"));
    EXPECT_EQ(CGlobal::getFileBaseName("/a/b/c.rpm"), QString("c"));
    EXPECT_EQ(CGlobal::getFileName("/a/b/c.rpm"), QString("c.rpm"));
    EXPECT_EQ(CGlobal::getFileName("c.rpm"), QString("c.rpm"));
    EXPECT_EQ(CGlobal::getFileName("/a/b/"), QString(""));

    QString text = "a b";
    EXPECT_EQ(CGlobal::quoteIfContainsSpace(text), QString("\"a b\""));
    // Both the argument and the result change, and existing quotes are not noticed: the text still
    // holds a blank, so a second call adds another pair.
    EXPECT_EQ(CGlobal::quoteIfContainsSpace(text), QString("\"\"a b\"\""));
    EXPECT_EQ(text, QString("\"\"a b\"\""));
    QString noBlank = "ab";
    EXPECT_EQ(CGlobal::quoteIfContainsSpace(noBlank), QString("ab"));
    QString quotedNoBlank = "\"ab\"";
    // Without a blank inside, the quotes are left on, the counterpart of not quoting "ab" above.
    EXPECT_EQ(CGlobal::unquoteIfContainsSpace(quotedNoBlank), QString("\"ab\""));
    QString quoted = "\"a b\"";
    EXPECT_EQ(CGlobal::unquoteIfContainsSpace(quoted), QString("a b"));
    EXPECT_EQ(quoted, QString("a b"));

    struct Name {
        const char *name;
        bool component;
    };
    // Endings are compared without regard to case. The pairs CP001.EXE and x.exe, and cp1.zip and
    // a.zip, show that these two endings count only with a leading "cp", while .rpm, .deb and
    // .fwpkg need no such prefix. The prefix alone does not do, as cp.txt shows.
    for (const Name &n : {Name{"CP001.EXE", true}, Name{"x.exe", false}, Name{"x.DEB", true},
                          Name{"cp1.fpexe", true}, Name{"cp1.zip", true}, Name{"a.zip", false},
                          Name{"a.Rpm", true}, Name{"a.fwpkg", true}, Name{"cp.txt", false}})
        EXPECT_EQ(CGlobal::isComponentFileName(n.name), n.component) << n.name;

    // Separators of both kinds and letter case are dropped before comparing: "a/b" becomes "ab",
    // and "/Opt/X/" and "\opt\x" both become "optx".
    EXPECT_TRUE(CGlobal::isSamePath("a/b", "ab"));
    EXPECT_TRUE(CGlobal::isSamePath("/Opt/X/", "\\opt\\x"));
    EXPECT_FALSE(CGlobal::isSamePath("/opt/x", "/opt/y"));
}
