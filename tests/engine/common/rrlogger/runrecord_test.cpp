// The run-record writer's start-up, its files and its message table.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "engine/common/rrlogger/runrecord.h"
#include "engine/global/global.h"
#include "support/runrecordfixture.h"
#include "support/testutil.h"

using fwrtest::readFile;
using fwrtest::writeFile;

namespace {

// The comma operator runs the guard call and then yields true, so the call happens while the
// program's globals are initialised, before main starts a test. The variable exists to give the
// call that place.
const bool kGuarded = (fwrtest::guardMachineRunRecordFolders(), true);

// The date is month first: the clock cases below set QDate(2021, 3, 9) and expect the same
// 03-09-2021. The hour is on the 24-hour clock, so 14-05-07 here is the 02:05:07 pm of kStartLine.
const QString kRawName = QStringLiteral("fwr_execution_log_03-09-2021_14-05-07.raw");
const QByteArray kStartLine = "START|'FWR 12.4.0.\"20\".1f6f7c5.x64'|03-09-2021 02:05:07 pm'\r\n";
const QByteArray kReadme = "The directory /var/log/fwr/ supersedes this log folder location.";

// QDir::System is in the filter so that a link with a missing target is listed too, while hidden
// names are not asked for. Sorting makes the result comparable with a sorted expectation, and a
// folder that does not exist gives an empty list.
QStringList entries(const QString &dir)
{
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

class WriterStart : public fwrtest::RunRecordTest
{
};

TEST_F(WriterStart, FirstStartCreatesFoldersRawRecordWithStartLineAndReadme)
{
    // Without this precondition the isDir check after construction would prove nothing.
    ASSERT_FALSE(QFileInfo::exists(logDir()));
    CRunRecord writer(0);

    EXPECT_TRUE(QFileInfo(logDir()).isDir());
    EXPECT_EQ(writer.rawFilePath(), logFile(kRawName));
    // The writer is still alive here, so its start line must reach the file during construction
    // and not wait for the file to be closed.
    EXPECT_EQ(logBytes(kRawName), kStartLine);
    EXPECT_EQ(writer.startLine().toLatin1(), kStartLine);
    EXPECT_EQ(readFile(olderDir() + QStringLiteral("/README")), kReadme);
    // Codes run from 0 to 248 with 15, 20 and 33 left out: 249 - 3 = 246.
    EXPECT_EQ(writer.messageTable().size(), 246);
    EXPECT_TRUE(writer.hostAddress().isNull());
    EXPECT_EQ(log().count(QStringLiteral("[ERROR]")), 0) << log().toStdString();
}

TEST_F(WriterStart, StartLineUsesTwelveHourClockWithAmPm)
{
    struct Case {
        QTime time;
        const char *field;
    };
    // Midnight and noon are the edges of the 12-hour clock: 00:30 has to read 12:30 am and 12:00
    // has to read 12:00 pm, not hour 00.
    const Case cases[] = {
        {QTime(0, 30, 0), "03-09-2021 12:30:00 am'"},
        {QTime(9, 1, 2), "03-09-2021 09:01:02 am'"},
        {QTime(12, 0, 0), "03-09-2021 12:00:00 pm'"},
        {QTime(23, 59, 59), "03-09-2021 11:59:59 pm'"},
    };
    for (const Case &c : cases) {
        // The clock has to be set before the writer is built, because the start line and the file
        // name both take their time during construction.
        CRunRecord::setClock([&c] { return QDateTime(QDate(2021, 3, 9), c.time); });
        CRunRecord writer(0);
        // The time field has its closing quote only.
        const QStringList fields = writer.startLine().split(QLatin1Char('|'));
        // An ASSERT, because at(2) below needs three fields to exist.
        ASSERT_EQ(fields.size(), 3);
        EXPECT_EQ(fields.at(2), QString::fromLatin1(c.field) + QStringLiteral("\r\n"));
        // The file name keeps the 24-hour form, so 00:30:00 gives 00-30-00 where the start line
        // says 12:30:00 am. The check sits inside the loop because the next writer's start removes
        // earlier raw records.
        EXPECT_TRUE(QFileInfo::exists(logFile(QStringLiteral("fwr_execution_log_03-09-2021_")
                                              + c.time.toString(QStringLiteral("HH-mm-ss"))
                                              + QStringLiteral(".raw"))));
    }
}

TEST_F(WriterStart, RestartRemovesOnlyTheWritersOwnPlainFiles)
{
    ASSERT_TRUE(QDir().mkpath(logDir()));
    // Two kinds of name go: RunRecord followed directly by a host, in dotted, named or IPv6 form
    // with underscores, and the raw record of an earlier start.
    const QStringList removed = {
        QStringLiteral("RunRecord10_1_2_3"),
        QStringLiteral("RunRecordlocalhost"),
        QStringLiteral("RunRecordfe80_1%eth0"),
        QStringLiteral("fwr_execution_log_01-02-2020_10-00-00.raw"),
    };
    // Near misses, each off in its own way: another suffix, RunRecord not at the start, a dot
    // right after it, .raw not at the end, or .raw without the log prefix. The last one serves as
    // the target of the link below.
    const QStringList kept = {
        QStringLiteral("fwr_execution_log_01-02-2020_10-00-00.log"),
        QStringLiteral("FWR_Execution_Details_01-02-2020_10-00-00.xml"),
        QStringLiteral("MyRunRecord.txt"),
        QStringLiteral("RunRecord.bak"),
        QStringLiteral("notes.raw.txt"),
        QStringLiteral("backup.raw"),
        QStringLiteral("target"),
    };
    for (const QString &name : removed + kept)
        ASSERT_TRUE(writeFile(logFile(name), "old\n"));
    // A link named like a host record, pointing at a file of its own, and a
    // folder named like one.
    ASSERT_TRUE(QFile::link(logFile(QStringLiteral("target")), logFile(QStringLiteral("RunRecord10_9_9_9"))));
    ASSERT_TRUE(QDir().mkpath(logFile(QStringLiteral("RunRecordDir"))));
    // A matching name one level down shows that the clean-up does not descend into folders.
    ASSERT_TRUE(writeFile(logFile(QStringLiteral("RunRecordDir/RunRecord1_1_1_1")), "inside\n"));

    CRunRecord writer(0);

    QStringList expected = kept;
    // Besides the untouched entries, the start leaves its own raw record and a details file
    // stamped with the same time. The details file of the earlier run stays, unlike the earlier
    // raw record.
    expected << QStringLiteral("RunRecord10_9_9_9") << QStringLiteral("RunRecordDir") << kRawName
             << QStringLiteral("FWR_Execution_Details_03-09-2021_14-05-07.xml");
    expected.sort();
    // Comparing the whole listing catches a file wrongly deleted as well as one wrongly left or
    // added.
    EXPECT_EQ(entries(logDir()), expected);
    // Asks about the link itself. An existence check would follow it to the target and could not
    // tell the two apart.
    EXPECT_TRUE(QFileInfo(logFile(QStringLiteral("RunRecord10_9_9_9"))).isSymLink());
    EXPECT_EQ(logBytes(QStringLiteral("target")), QByteArray("old\n"));
    EXPECT_EQ(logBytes(QStringLiteral("RunRecordDir/RunRecord1_1_1_1")), QByteArray("inside\n"));
    EXPECT_EQ(logBytes(kRawName), kStartLine);
}

TEST_F(WriterStart, QxtModeLinksTheOlderLocationAndReplacesOnlyALink)
{
    // The mode is a global that the writer consults at start, so it is set before the first
    // construction and holds for the three starts in this test.
    CGlobal::bQXT_mode = true;
    {
        // The inner scope destroys the writer before the checks, so what they see is what remains
        // on disk after it.
        CRunRecord writer(0);
    }
    QFileInfo link(olderDir());
    ASSERT_TRUE(link.isSymLink());
    EXPECT_EQ(QFile::symLinkTarget(olderDir()), QFileInfo(logDir()).absoluteFilePath());
    // The path runs through the link into the log folder, so this also shows that no README was
    // put there.
    EXPECT_FALSE(QFileInfo::exists(olderDir() + QStringLiteral("/README")));

    // A second start finds its own link and puts it up again.
    ASSERT_TRUE(QFile::remove(olderDir()));
    // The link now points at a place this test does not create. A start that accepted whatever
    // link it found would leave this wrong target standing.
    ASSERT_TRUE(QFile::link(root() + QStringLiteral("/elsewhere"), olderDir()));
    {
        CRunRecord writer(0);
    }
    EXPECT_EQ(QFile::symLinkTarget(olderDir()), QFileInfo(logDir()).absoluteFilePath());
    EXPECT_FALSE(log().contains(QStringLiteral("Symbolic link")));

    // A real folder there is left as it is, and the failure is logged.
    ASSERT_TRUE(QFile::remove(olderDir()));
    // The file gives the real folder some content, so a start that cleared or replaced the folder
    // would be noticed below.
    ASSERT_TRUE(writeFile(olderDir() + QStringLiteral("/keep.log"), "mine\n"));
    {
        CRunRecord writer(0);
        // Failing to put up the link does not keep the raw record from being opened.
        EXPECT_FALSE(writer.rawFilePath().isEmpty());
    }
    EXPECT_FALSE(QFileInfo(olderDir()).isSymLink());
    EXPECT_EQ(readFile(olderDir() + QStringLiteral("/keep.log")), QByteArray("mine\n"));
    EXPECT_TRUE(log().contains(QStringLiteral("[ERROR]")));
    EXPECT_TRUE(log().contains(QStringLiteral("Symbolic link [%1] creation failed").arg(olderDir())));
}

TEST_F(WriterStart, MissingUserLogFolderLeavesTheWriterWithoutFilesAndSaysSo)
{
    // Names a folder that does not exist. The writer does not create it, which is what makes
    // opening the raw record fail.
    CGlobal::g_userLogDirPath = root() + QStringLiteral("/user/logs");
    CRunRecord writer(0);

    EXPECT_TRUE(writer.rawFilePath().isEmpty());
    EXPECT_TRUE(writer.messageTable().isEmpty());
    EXPECT_TRUE(QFileInfo(logDir()).isDir()) << "the default folder is created all the same";
    EXPECT_FALSE(QFileInfo::exists(CGlobal::g_userLogDirPath));
    // Kept as a snapshot: the last check compares the log with it to show that a dropped message
    // adds no further line.
    const QString text = log();
    EXPECT_TRUE(text.contains(QStringLiteral("[ERROR]")));
    // The two-argument arg fills both places in one pass, so a percent sign within the path could
    // not be taken for a place marker.
    EXPECT_TRUE(text.contains(QStringLiteral("CRunRecord::init raw record [%1/%2] could not be opened")
                                  .arg(CGlobal::g_userLogDirPath, kRawName)))
        << text.toStdString();

    // Messages are dropped without a word.
    writer.slot_log(CRunRecord::RR_GENERIC_L0_INFO, QStringLiteral("dropped"));
    EXPECT_EQ(entries(logDir()), QStringList());
    EXPECT_EQ(log(), text);
}

TEST_F(WriterStart, OnlyTypeZeroKeepsFilesAndTheTypeOnlyAddressIsNull)
{
    for (int type : {1, 2, 3, 7}) {
        CRunRecord writer(type);
        EXPECT_TRUE(writer.hostAddress().isNull()) << type;
        EXPECT_TRUE(writer.rawFilePath().isEmpty()) << type;
        EXPECT_TRUE(writer.messageTable().isEmpty()) << type;
    }
    // Covers the four writers above together: had one of them started files, the default folders
    // would now exist under the test root.
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/var")));

    // Type 0 by itself does not open files: the default constructor reports that type, yet it
    // leaves the path empty and the disk untouched.
    CRunRecord unstarted;
    EXPECT_EQ(unstarted.recordType(), 0);
    EXPECT_TRUE(unstarted.rawFilePath().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(root() + QStringLiteral("/var")));
}

TEST_F(WriterStart, ProcessEventsDeliversWhatIsPendingOnTheWritersThread)
{
    CRunRecord writer(1);
    bool delivered = false;
    // The queued connection is essential: the writer lives on the calling thread, so an automatic
    // one would run the lambda at once and delivered would already be true at the next check.
    QMetaObject::invokeMethod(&writer, [&delivered] { delivered = true; }, Qt::QueuedConnection);
    EXPECT_FALSE(delivered);
    writer.slot_processEvents();
    EXPECT_TRUE(delivered);
}

TEST_F(WriterStart, ForeignCharactersBecomeQuestionMarksInTheRawRecord)
{
    CRunRecord writer(0);
    // The record is Latin-1. The UTF-8 pair c3 a9 is one character that Latin-1 holds as e9, while
    // the two three-byte characters have no place in it and become one question mark each.
    writer.slot_log(CRunRecord::RR_GENERIC_L0_INFO, QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac \xe6\x97\xa5"));
    const QByteArray raw = logBytes(kRawName);
    EXPECT_TRUE(raw.endsWith("|0|0|caf\xe9 ? ?\n")) << raw.toStdString();
    // With no host address given, the message also goes to the record named for 0.0.0.0. Lines
    // there end in CR LF, while the raw record's message line ends in LF alone.
    EXPECT_TRUE(logBytes(QStringLiteral("RunRecord0_0_0_0")).endsWith("caf\xe9 ? ?\r\n"));
}

// ---- message table -------------------------------------------------------------------

struct Group {
    int level;
    int type;
    // Plain numbers, cast to MessageCode at lookup. A code may stand in one group only, and the
    // first code of each group is its generic one, 3 x level + type.
    QList<int> codes;
};

// Every entry by its level and type.
const QList<Group> kGroups = {
    {0, 0, {0, 9, 10, 11, 12, 13, 16, 18, 19, 21, 22, 26, 42, 44, 88, 94, 108, 111, 114, 120, 122, 124, 131,
            134, 137, 139, 142, 144, 145, 147, 150, 156, 160, 165, 167, 171, 172, 175, 176, 180, 185, 203, 210,
            211, 212, 213, 217, 235, 240, 241, 245, 247}},
    {0, 1, {1, 43, 236, 237, 238}},
    {0, 2, {2, 14, 17, 23, 24, 25, 27, 28, 29, 30, 31, 32, 34, 35, 36, 37, 38, 39, 40, 41, 99, 100, 102, 104,
            105, 106, 107, 138, 143, 146, 151, 170, 177, 182, 189, 190, 202, 234, 239, 242, 243, 244, 248}},
    {1, 0, {3, 45, 46, 47, 48, 49, 50, 51, 52, 55, 56, 97, 98, 103, 109, 112, 115, 117, 118, 119, 123, 126,
            127, 129, 133, 136, 141, 149, 181, 183, 184, 186, 188, 194, 196, 198, 200, 208, 220, 222, 224, 225,
            226, 228, 229, 232}},
    {1, 1, {4, 57, 110, 113, 116, 157, 195, 197, 199}},
    {1, 2, {5, 53, 54, 92, 93, 128, 130, 187, 204, 205, 206, 207, 209, 218, 221, 223, 227, 230, 231}},
    {2, 0, {6, 58, 59, 61, 63, 65, 66, 67, 68, 69, 72, 73, 74, 75, 76, 78, 79, 80, 81, 82, 83, 84, 85, 86,
            87, 89, 90, 91, 95, 96, 101, 121, 125, 132, 152, 154, 161, 166, 168, 173, 174, 178, 179, 191, 193,
            201, 214, 215, 216, 233}},
    {2, 1, {7, 153, 155, 158, 159, 192, 219}},
    {2, 2, {8, 60, 62, 64, 70, 71, 77, 135, 140, 148, 162, 163, 164, 169, 246}},
};

class MessageTable : public fwrtest::RunRecordTest
{
};

TEST_F(MessageTable, EveryEntryHasTheLevelAndTypeOfItsGroup)
{
    CRunRecord writer(0);
    const CRunRecord::MessageTable &table = writer.messageTable();

    // Guards the list itself: a code entered in two groups would otherwise be hard to spot.
    QSet<int> listed;
    for (const Group &g : kGroups) {
        for (int code : g.codes) {
            EXPECT_FALSE(listed.contains(code)) << code;
            listed.insert(code);
            const auto it = table.constFind(static_cast<CRunRecord::MessageCode>(code));
            // Stops the test here, since the iterator is dereferenced next and the end iterator
            // must not be.
            ASSERT_NE(it, table.constEnd()) << code;
            EXPECT_EQ(it->level, g.level) << code;
            EXPECT_EQ(it->type, g.type) << code;
            EXPECT_FALSE(it->text.isEmpty()) << code;
            EXPECT_FALSE(it->text.contains(QLatin1Char('\n'))) << code;
        }
    }
    EXPECT_EQ(listed.size(), 246);
    // Every listed code was found and both sides count 246, so the table holds nothing outside the
    // list.
    EXPECT_EQ(table.size(), 246);
    // The three gaps in the numbering, and the first number past the last code.
    for (int code : {15, 20, 33, 249})
        EXPECT_FALSE(table.contains(static_cast<CRunRecord::MessageCode>(code))) << code;

    // The generic codes: code = 3 x level + type, the whole message is %1.
    for (int code = 0; code <= 8; ++code) {
        const CRunRecord::messagestruct entry = table.value(static_cast<CRunRecord::MessageCode>(code));
        EXPECT_EQ(entry.text, QStringLiteral("%1")) << code;
        // Code 5, for example, has level 1 and type 2: 3 x 1 + 2 = 5.
        EXPECT_EQ(3 * entry.level + entry.type, code);
    }
}

TEST_F(MessageTable, TextsAreHeldWithBreakMarks)
{
    CRunRecord writer(0);
    // Refers to the writer's live table, so the entry replaced through addMessage further down is
    // visible here without fetching the table again.
    const CRunRecord::MessageTable &table = writer.messageTable();
    auto text = [&table](int code) { return table.value(static_cast<CRunRecord::MessageCode>(code)).text; };

    EXPECT_EQ(text(10), QStringLiteral("Server: %1<br>Current Directory: %2."));
    EXPECT_EQ(text(61), QStringLiteral("Repository %1: Add succeeded, get inventory started."));
    EXPECT_EQ(text(62), QStringLiteral("Repository %1: Inventory failed."));
    EXPECT_EQ(text(63), QStringLiteral("Repository %1: Inventory finished."));
    EXPECT_EQ(text(125), QStringLiteral("Temp Dir: %1<br>Caller Port: %2<br>Message Port: %3<br>Instance ID: "
                                        "%4<br>Is Remote: %5."));
    EXPECT_EQ(text(191), QStringLiteral("Session file name 'Session.xml'."));
    EXPECT_EQ(text(248), QStringLiteral("Failed to initialize Database. Please try the following steps to get "
                                        "around the problem.<br>1.Run cleancache and retry launching FWR.<br>"
                                        "2.Ensure the database file/debug directory has write permissions.<br>"
                                        "3.Re-extract the VFP ISO/FWR zip."));

    // A second entry under a code replaces the first.
    writer.addMessage(CRunRecord::RR_REPOSITORY_INVENTORY_FAILED, QStringLiteral("a\nb"), 1, 0);
    const CRunRecord::messagestruct replaced = table.value(CRunRecord::RR_REPOSITORY_INVENTORY_FAILED);
    EXPECT_EQ(replaced.text, QStringLiteral("a<br>b"));
    EXPECT_EQ(replaced.level, 1);
    EXPECT_EQ(replaced.type, 0);
    EXPECT_EQ(table.size(), 246);
}

} // namespace
