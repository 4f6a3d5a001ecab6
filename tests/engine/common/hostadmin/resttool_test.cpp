// REST tool folder check and the libcrypt link scripts, run by the real sh in
// test folders. The host's release files and library folders are replaced by
// a folder of the test through the host root prefix.
#include "engine/global/global.h"

#include "support/templogger.h"
#include "support/testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// Points the process-wide CGlobal settings at folders of the test and puts the saved values back
// afterwards. Without that, a later test in the same process would work with folders of this one.
class RestToolTest : public fwrtest::LoggedTest
{
protected:
    void SetUp() override
    {
        m_bin = CGlobal::g_engineBinDir;
        m_tmp = CGlobal::g_engineTmpDir;
        m_code = CGlobal::g_VexaRestSymLinkReturnCode;
        m_serviceOnly = CGlobal::g_isServiceOnlyMode;
        // -1 means that no script has reported a result yet, so a test can tell a script that did
        // not run from one that returned 0, 1 or 2.
        CGlobal::g_VexaRestSymLinkReturnCode = -1;
        // A folder name the shell would act on if it ever reached a script's text.
        useBin(tmpPath("bin dir'$(touch PWNED)"));
        ASSERT_TRUE(QDir().mkpath(tmpPath("fwr")));
        CGlobal::g_engineTmpDir = QDir(tmpPath("fwr"));
        CGlobal::setSystemTempBase(tmpPath("base"));
        ASSERT_TRUE(QDir().mkpath(tmpPath("base")));
    }
    void TearDown() override
    {
        CGlobal::g_engineBinDir = m_bin;
        CGlobal::g_engineTmpDir = m_tmp;
        CGlobal::g_VexaRestSymLinkReturnCode = m_code;
        CGlobal::g_isServiceOnlyMode = m_serviceOnly;
        CGlobal::g_hostRootPrefix.clear();
        CGlobal::setSystemTempBase(QString());
        // No script and no folder of one is left behind, nothing was injected.
        EXPECT_TRUE(QDir(tmpPath("fwr")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
        EXPECT_FALSE(QFile::exists(tmpPath("PWNED")));
    }
    // Makes dir the engine's executable directory, with a rest folder in it. The folder is created
    // first because canonicalPath() is empty for a path that does not exist; the canonical form is
    // needed since expected messages and link targets are compared as text.
    void useBin(const QString &dir)
    {
        QDir().mkpath(dir + "/rest");
        CGlobal::g_engineBinDir = QDir(dir);
        m_rest = QDir(dir).canonicalPath() + "/rest";
    }
    // A host root that looks like Red Hat Enterprise Linux 9 with libcrypt.so.2.
    QString redHatRoot()
    {
        // The library lies only in usr/lib64 while lib64 stays empty, so the link's target shows
        // which folder was picked. The caller still has to store the returned path in
        // g_hostRootPrefix.
        const QString root = tmpPath("host root");
        EXPECT_TRUE(fwrtest::writeFile(root + "/etc/os-release",
                                       "PRETTY_NAME=\"Red Hat Enterprise Linux 9.4 (Plow)\"\n"));
        EXPECT_TRUE(fwrtest::writeFile(root + "/usr/lib64/libcrypt.so.2", "lib"));
        QDir().mkpath(root + "/lib64");
        return root;
    }

    QDir m_bin, m_tmp;
    qint32 m_code = -1;
    bool m_serviceOnly = false;
    // Canonical path of the rest folder below the current executable directory, set by useBin.
    QString m_rest;
};

// The message is an output that changes only on failure, hence the marker texts "before" and
// "kept". Service-only mode passes even without the folder; otherwise the folder is checked first
// and the files in it after that.
TEST_F(RestToolTest, PresenceCheck)
{
    QString message = "before";
    CGlobal::g_isServiceOnlyMode = true;
    QDir(m_rest).removeRecursively();
    EXPECT_TRUE(CGlobal::checkRestToolDirectory(message));
    EXPECT_EQ(message, "before");
    CGlobal::g_isServiceOnlyMode = false;

    EXPECT_FALSE(CGlobal::checkRestToolDirectory(message));
    EXPECT_EQ(message, "rest folder was not found in the path - " + CGlobal::g_engineBinDir.canonicalPath());
    QDir().mkpath(m_rest);
    ASSERT_TRUE(fwrtest::writeFile(m_rest + "/vexarest_ptrm.so", ""));
    EXPECT_FALSE(CGlobal::checkRestToolDirectory(message));
    EXPECT_EQ(message, "rest file - " + m_rest + "/vexarest is not present ");
    // An empty file is enough: the check asks for presence, not content.
    ASSERT_TRUE(fwrtest::writeFile(m_rest + "/vexarest", ""));
    message = "kept";
    EXPECT_TRUE(CGlobal::checkRestToolDirectory(message));
    EXPECT_EQ(message, "kept");
}

TEST_F(RestToolTest, ScriptsMatchTheirGoldenFilesInAPrivateFolder)
{
    // Both writers are static and share one signature, so a function pointer lets the same checks
    // run on each.
    struct Case {
        QString (*write)(const QString &);
        const char *golden;
    };
    const Case cases[] = {{&CGlobal::writeCreateSymlinkScript, "create_symlink.sh"},
                          {&CGlobal::writeRemoveSymlinkScript, "remove_symlink.sh"}};
    for (const Case &c : cases) {
        const QString script = c.write(m_rest);
        ASSERT_FALSE(script.isEmpty());
        EXPECT_EQ(QFileInfo(script).fileName(), c.golden);
        EXPECT_EQ(fwrtest::readFile(script),
                  fwrtest::readFile(QString(FWR_TEST_DATA_DIR) + "/hostadmin/" + c.golden));
        struct stat st {};
        // lstat does not follow links, so a link in place of the folder or script would show its
        // own mode and fail the comparison.
        ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(script).absolutePath()).constData(), &st), 0);
        // The mask 07777 includes the setuid, setgid and sticky bits, so 0700 means full access
        // for the owner and nothing else at all.
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        ASSERT_EQ(::lstat(QFile::encodeName(script).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        // section() drops the last part of the path, as /t/fwr/abc becomes /t/fwr. The script thus
        // lies in a folder of its own directly below the engine's temp directory.
        EXPECT_EQ(QFileInfo(script).absolutePath().section('/', 0, -2), QDir(tmpPath("fwr")).canonicalPath());
        // The writer leaves its folder to the caller, and TearDown expects the temp directory to
        // be empty.
        QDir(QFileInfo(script).absolutePath()).removeRecursively();
    }
    // An unwritable temp directory: no script, nothing to run.
    CGlobal::g_engineTmpDir = QDir(tmpPath("no such dir"));
    EXPECT_TRUE(CGlobal::writeCreateSymlinkScript(m_rest).isEmpty());
    EXPECT_TRUE(log().contains("Creation of symbolic link file failed"));
    CGlobal::g_engineTmpDir = QDir(tmpPath("fwr"));
}

// The host root prefix stays empty here, so the script reads the release files of the machine
// itself. The expected exit code 1 therefore depends on the system the test runs on.
TEST_F(RestToolTest, OnThisSystemTheCreateScriptExitsOneAndRemoveOnlyWarns)
{
    ASSERT_TRUE(fwrtest::writeFile(CGlobal::g_engineBinDir.absolutePath() + "/testFile", "keep"));
    CGlobal::createLibcryptSymlink();
    EXPECT_EQ(CGlobal::g_VexaRestSymLinkReturnCode, 1);
    // QDir::System also lists broken links, which would otherwise go unnoticed.
    EXPECT_TRUE(QDir(m_rest).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).isEmpty());
    // The writability test leaves an existing testFile as it was.
    EXPECT_EQ(fwrtest::readFile(CGlobal::g_engineBinDir.absolutePath() + "/testFile"), "keep");
    EXPECT_TRUE(log().contains("Symbolic link script exit code: 1"));

    // With code 1 this process has made no link, so removal ends with the warning and does not get
    // as far as its script.
    CGlobal::removeLibcryptSymlink();
    EXPECT_TRUE(log().contains("Symbolic link for libcrypt.so.2 was not created by this process hence do "
                               "not delete the link"));
    EXPECT_FALSE(log().contains("Removing libcrypt symbolic link"));
}

// The return code doubles as the record of ownership: 0 says this process made the link, 2 that it
// was already there. Removal acts on 0 and leaves the link alone on 2.
TEST_F(RestToolTest, LinkIsMadeFoundAgainAndRemovedOnlyByItsMaker)
{
    const QString root = redHatRoot();
    CGlobal::g_hostRootPrefix = root;
    const QString link = m_rest + "/libcrypt.so.1";

    CGlobal::createLibcryptSymlink();
    EXPECT_EQ(CGlobal::g_VexaRestSymLinkReturnCode, 0);
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), QDir(root).canonicalPath() + "/usr/lib64/libcrypt.so.2");

    // A second create finds the link: 2, after which remove leaves it.
    CGlobal::createLibcryptSymlink();
    EXPECT_EQ(CGlobal::g_VexaRestSymLinkReturnCode, 2);
    CGlobal::removeLibcryptSymlink();
    EXPECT_TRUE(QFileInfo(link).isSymLink());

    // Sets the code by hand to play the maker again, since the second create has overwritten the
    // first result.
    CGlobal::g_VexaRestSymLinkReturnCode = 0;
    CGlobal::removeLibcryptSymlink();
    // exists() follows a link and is false when its target is missing, so isSymLink() is needed to
    // notice a dangling one.
    EXPECT_FALSE(QFileInfo::exists(link) || QFileInfo(link).isSymLink());
    EXPECT_TRUE(log().contains("Remove Symbolic link script completed with exit code: 0"));

    // A regular file of that name is never removed.
    ASSERT_TRUE(fwrtest::writeFile(link, "mine"));
    CGlobal::removeLibcryptSymlink();
    EXPECT_EQ(fwrtest::readFile(link), "mine");
}

TEST_F(RestToolTest, MountedInstallationUsesTheLocalFolderOnlyWhenItIsSafe)
{
    CGlobal::g_hostRootPrefix = redHatRoot();
    // An executable directory that cannot take a file: the local folder.
    CGlobal::g_engineBinDir = QDir(tmpPath("not a folder/x64"));
    // The local path repeats the executable directory's last part, x64, below localfwr in the
    // system temp base.
    const QString local = tmpPath("base/localfwr/x64/rest");

    // A planted link in the shared base is refused; nothing runs.
    ASSERT_TRUE(QDir().mkpath(tmpPath("elsewhere")));
    ASSERT_TRUE(QFile::link(tmpPath("elsewhere"), tmpPath("base/localfwr")));
    CGlobal::createLibcryptSymlink();
    // Still the -1 from SetUp: no script has set a result, and the next line shows that nothing
    // was created through the link.
    EXPECT_EQ(CGlobal::g_VexaRestSymLinkReturnCode, -1);
    EXPECT_TRUE(QDir(tmpPath("elsewhere")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_TRUE(log().contains("Cannot create the file, FWR is running in mounted location."));

    // Removing a link by its path deletes the link itself and leaves the folder it points to.
    ASSERT_TRUE(QFile::remove(tmpPath("base/localfwr")));
    ASSERT_TRUE(QDir().mkpath(local));
    // chmod sets the mode regardless of the umask. The folder starts out writable for everyone, so
    // the 0700 found below must come from the create call.
    ASSERT_EQ(::chmod(QFile::encodeName(local).constData(), 0777), 0);
    CGlobal::createLibcryptSymlink();
    EXPECT_EQ(CGlobal::g_VexaRestSymLinkReturnCode, 0);
    EXPECT_TRUE(QFileInfo(local + "/libcrypt.so.1").isSymLink());
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(local).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    // The code is 0 again, and removal has to find the link in the local folder rather than below
    // the executable directory.
    CGlobal::removeLibcryptSymlink();
    EXPECT_FALSE(QFileInfo(local + "/libcrypt.so.1").isSymLink());
}

} // namespace
