// A "fwr" folder in the shared temp base that belongs to another user is not
// used: someone else could read or replace what the worker writes there.
// The setup changes process-wide state, so it runs in a child process (this
// same test binary started with FWR_OWNER_CHILD_OUT set).

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "support/testutil.h"

namespace {

const char *const kChildOutVar = "FWR_OWNER_CHILD_OUT";

} // namespace

TEST(SettingsOwnerChild, Run)
{
    const QString out = qEnvironmentVariable(kChildOutVar);
    if (out.isEmpty())
        GTEST_SKIP() << "runs only as the child of a settings test";
    fwrtest::ensureApp();
    CGlobal::setAppSettings();
    if (CGlobal::gp_logger)
        CGlobal::gp_logger->sync();
    fwrtest::writeFile(out, "logger=" + QByteArray(CGlobal::gp_logger ? "1" : "0") + "\n");
    std::fflush(stdout);
    std::exit(0);
}

TEST(SettingsOwner, FwrFolderOfAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can give a folder to another user";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.filePath("base");
    const QString root = dir.filePath("root");
    const QString fwr = base + "/fwr";
    ASSERT_TRUE(QDir().mkpath(fwr));
    ASSERT_TRUE(QDir().mkpath(root));
    // Open to everybody, so that nothing but the owner check keeps the worker out.
    ASSERT_EQ(::chmod(QFile::encodeName(fwr).constData(), 0777), 0);
    ASSERT_EQ(::chown(QFile::encodeName(fwr).constData(), 65534, 65534), 0);

    const QString outFile = dir.filePath("child.out");
    const auto r = fwrtest::runProcess(QFileInfo("/proc/self/exe").canonicalFilePath(),
                                       {"--gtest_filter=SettingsOwnerChild.Run"},
                                       {QString(kChildOutVar) + "=" + outFile,
                                        "FWR_TEMP_BASE=" + base + "/", "FWR_ROOT=" + root,
                                        "FWR_ARCH=", "TMPDIR=" + dir.path()});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.out.constData();
    const QString printed = QString::fromUtf8(r.out);
    EXPECT_TRUE(printed.contains("ERROR :: " + fwr + " is a symbolic link or belongs to another user; "
                                                     "not using it\n"))
        << printed.toStdString();
    EXPECT_TRUE(printed.contains("ERROR :: Failed to set temp directory.\n"));
    EXPECT_EQ(fwrtest::readFile(outFile), "logger=0\n");
    // Nothing was written into the other user's folder, and no instance file.
    EXPECT_TRUE(QDir(fwr).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(base + "/instance#"));
}
