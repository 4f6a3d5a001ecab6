// The final execution log: the raw record's end line and the host text
// records joined under a header.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "engine/common/rrlogger/runrecord.h"
#include "engine/global/global.h"
#include "support/runrecordfixture.h"
#include "support/testutil.h"

using fwrtest::readFile;

namespace {

// Run during initialisation for the side effect of the call, ahead of the tests below.
const bool kGuarded = (fwrtest::guardMachineRunRecordFolders(), true);

const QString kRawName = QStringLiteral("fwr_execution_log_03-09-2021_14-05-07.raw");
const QString kFinalName = QStringLiteral("fwr_execution_log_03-09-2021_14-05-07.log");
// Bars split this line into three fields. The final log takes the second for its "Build:" line and
// the third for its "Time:" line, with the quotes as they stand, which explains the single quote
// after "pm" in the expected header.
const QByteArray kStartLine = "START|'FWR 12.4.0.\"20\".1f6f7c5.x64'|03-09-2021 02:05:07 pm'\r\n";
const QByteArray kEndLine = "END|'03-09-2021 02:05:07 pm'\r\n";

QByteArray stars(int n)
{
    return QByteArray(n, '*');
}

// The content goes in byte for byte and no line break is added after it, so the closing banner
// follows its last byte directly.
QByteArray section(const QByteArray &start, const QByteArray &end, const QByteArray &content)
{
    return stars(25) + start + stars(25) + "\r\n\r\n" + content + stars(25) + end + stars(25) + "\r\n\r\n";
}

class FinalLog : public fwrtest::RunRecordTest
{
protected:
    // A level 0 message passes the default limit, so it reaches the host text records from which
    // the final log is made.
    static CRunRecord::MessageCode info() { return CRunRecord::RR_GENERIC_L0_INFO; }
};

TEST_F(FinalLog, HeaderThenHostSectionsInKeyOrderThenTheRecordsAreGone)
{
    CRunRecord writer(0);
    writer.slot_log(info(), QHostAddress(QStringLiteral("10.1.2.3")), QStringLiteral("from ten"));
    writer.slot_log(info(), QHostAddress(QStringLiteral("127.0.0.1")), QStringLiteral("from loopback"));
    writer.slot_log(info(), QStringLiteral("repo"), QStringLiteral("from a repository"));

    // A host record of more than two pieces, every byte value in it.
    QByteArray large;
    // Produces 250000 bytes that cycle through 0 to 255, including zero bytes and line breaks.
    // Copying in text form or stopping at a zero byte would change them.
    for (int i = 0; large.size() < 250000; ++i)
        large.append(char(i % 256));
    {
        // Appending keeps the line the writer has already put there, and leaving out the Text flag
        // prevents any translation of line breaks.
        QFile host(logFile(QStringLiteral("RunRecord10_1_2_3")));
        ASSERT_TRUE(host.open(QIODevice::Append));
        ASSERT_EQ(host.write(large), large.size());
    }
    // The three records have to be read now, because closing deletes them once they are joined.
    const QByteArray ten = logBytes(QStringLiteral("RunRecord10_1_2_3"));
    const QByteArray loopback = logBytes(QStringLiteral("RunRecord127_0_0_1"));
    const QByteArray local = logBytes(QStringLiteral("RunRecordlocalhost"));
    ASSERT_GT(ten.size(), 200000);
    ASSERT_TRUE(ten.contains("from ten"));
    ASSERT_TRUE(local.contains("from a repository"));

    writer.slot_close();

    // Sections follow the record keys: 10_1_2_3, 127_0_0_1, localhost. The loopback address gets
    // the title "Local Host", and its end banner carries three more stars than the others, 28
    // after the text in place of 25.
    const QByteArray expected =
        stars(75) + "\r\n\r\n" + QByteArray(21, ' ') + "FWR Execution Log\r\n\r\n"
        + "Build: 'FWR 12.4.0.\"20\".1f6f7c5.x64'\r\n"
        + "Time:  03-09-2021 02:05:07 pm'\r\n\r\n\r\n" + stars(75) + "\r\n\r\n"
        + section("10.1.2.3 Messages Start", "10.1.2.3 Messages End", ten)
        + section("Local Host Messages Start", "Local Host Messages End***", loopback)
        + section("localhost Messages Start", "localhost Messages End", local);
    const QByteArray finalLog = logBytes(kFinalName);
    EXPECT_EQ(finalLog.size(), expected.size());
    // Compared as a plain truth value, so a failure does not print a quarter of a million bytes;
    // the size check before it gives a first hint.
    EXPECT_TRUE(finalLog == expected);

    const QByteArray raw = logBytes(kRawName);
    EXPECT_TRUE(raw.startsWith(kStartLine));
    EXPECT_TRUE(raw.endsWith(kEndLine));
    EXPECT_TRUE(writer.rawFilePath().isEmpty());
    EXPECT_TRUE(writer.messageTable().isEmpty());
    for (const char *name : {"RunRecord10_1_2_3", "RunRecord127_0_0_1", "RunRecordlocalhost"})
        EXPECT_FALSE(QFileInfo::exists(logFile(QString::fromLatin1(name)))) << name;

    // A second close and later messages change nothing.
    writer.slot_log(info(), QHostAddress(QStringLiteral("10.1.2.3")), QStringLiteral("late"));
    writer.slot_close();
    EXPECT_TRUE(logBytes(kFinalName) == expected);
    EXPECT_EQ(logBytes(kRawName), raw);
    EXPECT_FALSE(QFileInfo::exists(logFile(QStringLiteral("RunRecord10_1_2_3"))));
    EXPECT_EQ(log().count(QStringLiteral("[ERROR]")), 0) << log().toStdString();
}

TEST_F(FinalLog, MessagesOfTheNullOwnAddressHaveTheirOwnSection)
{
    CRunRecord writer(0);
    writer.slot_log(info(), QStringLiteral("own"));
    writer.slot_close();
    const QByteArray finalLog = logBytes(kFinalName);
    EXPECT_TRUE(finalLog.contains(stars(25) + "0.0.0.0 Messages Start" + stars(25)));
    EXPECT_TRUE(finalLog.contains(stars(25) + "0.0.0.0 Messages End" + stars(25)));
}

TEST_F(FinalLog, AnOlderFinalLogOfTheSameNameIsWrittenAnew)
{
    ASSERT_TRUE(QDir().mkpath(logDir()));
    ASSERT_TRUE(fwrtest::writeFile(logFile(kFinalName), QByteArray(5000, 'x')));
    CRunRecord writer(0);
    // No message was sent, so the new log is just a header, far shorter than the 5000 bytes
    // already there; any remainder of them would show.
    writer.slot_close();
    const QByteArray finalLog = logBytes(kFinalName);
    EXPECT_TRUE(finalLog.startsWith(stars(75)));
    EXPECT_FALSE(finalLog.contains("xxxx"));
}

TEST_F(FinalLog, WithoutARawRecordNothingIsWritten)
{
    CGlobal::g_userLogDirPath = root() + QStringLiteral("/user/logs");
    CRunRecord writer(0);
    ASSERT_TRUE(writer.rawFilePath().isEmpty());
    // The folder is made only after the writer has started without one. From here on files could
    // be created, so an empty folder shows that the missing raw record is what stops the final
    // log.
    ASSERT_TRUE(QDir().mkpath(CGlobal::g_userLogDirPath));
    writer.createFinallog();
    EXPECT_TRUE(QDir(CGlobal::g_userLogDirPath).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(logDir()).entryList(QDir::Files).isEmpty());
}

TEST_F(FinalLog, QxtLinkAtTheOlderLocationPointsAtTheRealLogFolder)
{
    CGlobal::bQXT_mode = true;
    CGlobal::g_userLogDirPath = root() + QStringLiteral("/user/logs");
    ASSERT_TRUE(QDir().mkpath(CGlobal::g_userLogDirPath));
    ASSERT_TRUE(QDir().mkpath(logDir()));   // where the older location's link leads
    CRunRecord writer(0);
    writer.slot_close();

    const QString finalPath = CGlobal::g_userLogDirPath + QLatin1Char('/') + kFinalName;
    ASSERT_TRUE(QFileInfo::exists(finalPath));
    const QString link = CRunRecord::finalLogLinkPath(kFinalName);
    // The link's name is the final log's name with "zeph" put in front, inside the older folder.
    EXPECT_EQ(link, olderDir() + QStringLiteral("/zeph") + kFinalName);
    const QFileInfo info(link);
    ASSERT_TRUE(info.isSymLink());
    EXPECT_EQ(info.symLinkTarget(), QFileInfo(finalPath).absoluteFilePath());
    EXPECT_EQ(readFile(link), readFile(finalPath)) << "the link resolves to the final log";
}

} // namespace
