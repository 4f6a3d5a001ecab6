/*
 * Keeps run-record tests away from the real machine. Each test gets a temporary root, a fixed
 * clock and cleared global settings, which TearDown undoes. Separately, a global environment turns
 * the machine's own folders into text before the first test and again after the last, and compares
 * the two.
 */
#include "support/runrecordfixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include "engine/global/global.h"
#include "support/testutil.h"

namespace fwrtest {

namespace {

const char *const kMachineFolders[] = {"/var/log/fwr", "/var/zeph"};

QString describeEntry(const QFileInfo &info)
{
    // Tested first because isDir() and exists() follow links: a link to a folder would pass for a
    // folder, and a dangling one for nothing at all.
    if (info.isSymLink())
        return QStringLiteral("link -> %1").arg(info.symLinkTarget());
    if (info.isDir())
        return QStringLiteral("dir %1").arg(info.lastModified().toMSecsSinceEpoch());
    if (info.exists())
        return QStringLiteral("file %1 %2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
    return QStringLiteral("absent");
}

QString describeMachineFolders()
{
    QString text;
    for (const char *folder : kMachineFolders)
        text += describeTree(QString::fromLatin1(folder));
    return text;
}

class MachineFoldersGuard : public ::testing::Environment
{
public:
    void SetUp() override { m_before = describeMachineFolders(); }
    void TearDown() override
    {
        EXPECT_EQ(describeMachineFolders().toStdString(), m_before.toStdString())
            << "the machine's run-record folders changed";
    }

private:
    QString m_before;
};

} // namespace

QString describeTree(const QString &path)
{
    const QFileInfo top(path);
    QString text = path + QStringLiteral(": ") + describeEntry(top) + QLatin1Char('\n');
    // A link at the top gets its one line and is not walked, so changes behind it do not show.
    if (!top.isDir() || top.isSymLink())
        return text;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QStringList lines;
    while (it.hasNext()) {
        it.next();
        lines << it.filePath() + QStringLiteral(": ") + describeEntry(it.fileInfo());
    }
    // QDirIterator promises no order; without sorting, an unchanged tree could give two different
    // texts.
    lines.sort();
    return text + lines.join(QLatin1Char('\n'));
}

void guardMachineRunRecordFolders()
{
    static bool registered = false;
    if (!registered) {
        // GoogleTest takes ownership of the environment and deletes it. A second registration
        // would only repeat the comparison.
        registered = true;
        ::testing::AddGlobalTestEnvironment(new MachineFoldersGuard);
    }
}

void RunRecordTest::SetUp()
{
    ASSERT_TRUE(m_log.isValid());
    m_root = tmpPath(QStringLiteral("root"));
    ASSERT_TRUE(QDir().mkpath(m_root));
    CRunRecord::setRootPrefix(m_root);
    CRunRecord::setClock([] { return fixedTime(); });
    // The globals outlive the test, so their values are kept before being overwritten; TearDown
    // writes them back.
    m_savedUserLogDir = CGlobal::g_userLogDirPath;
    m_savedQxt = CGlobal::bQXT_mode;
    CGlobal::g_userLogDirPath.clear();
    CGlobal::bQXT_mode = false;
}

void RunRecordTest::TearDown()
{
    CRunRecord::setRootPrefix(QString());
    CRunRecord::setClock(CRunRecord::Clock());
    CGlobal::g_userLogDirPath = m_savedUserLogDir;
    CGlobal::bQXT_mode = m_savedQxt;
}

QByteArray RunRecordTest::logBytes(const QString &name) const
{
    return readFile(logFile(name));
}

} // namespace fwrtest
