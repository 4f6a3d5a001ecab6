// Record lines, forwarding over a channel, and what the writer of type 0 makes
// of them: the raw record and the host text records.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QLocale>

#include "engine/common/rrlogger/runrecord.h"
#include "engine/global/global.h"
#include "support/runrecordfixture.h"
#include "support/testutil.h"

using fwrtest::writeFile;

namespace {

// Called before main for its side effect, ahead of the fixtures that start writers.
const bool kGuarded = (fwrtest::guardMachineRunRecordFolders(), true);

using Code = CRunRecord::MessageCode;

// Lets tests name a code by its number, including numbers such as 20 and 249 for which the message
// table has no entry.
Code code(int value)
{
    return static_cast<Code>(value);
}

// ---- record lines ---------------------------------------------------------------------

class RecordLines : public fwrtest::RunRecordTest
{
};

TEST_F(RecordLines, LinesFollowTheGrammar)
{
    const QHostAddress null;
    const QHostAddress host(QStringLiteral("10.1.2.3"));
    // Building a line needs no files, so neither writer is started. The writer's type becomes the
    // third field of the line, 0 or 2 here.
    CRunRecord typeZero; // not started: no files
    CRunRecord typeTwo(2);

    struct Case {
        const char *what;
        QString line;
        const char *expected;
    };
    // A line consists of log, code, type, origin and time, then the quoted arguments. A null text
    // adds nothing after the time, an empty list leaves a bare bar, and a list with one empty text
    // gives a pair of quotes. In arguments a quote, line feed and bar turn into <q>, <br> and
    // <pipe>, so they cannot be taken for the line's own separators, while a carriage return
    // passes through. A repository origin has its bar replaced but keeps its quote.
    const Case cases[] = {
        {"code only, null own address", typeZero.buildRecordLine(code(5), null, QString()),
         "log|5|0|'IP:0.0.0.0'|03092021-140507\n"},
        {"list from a host, type 2",
         typeTwo.buildRecordLine(code(248), host, QStringList{QStringLiteral("a"), QStringLiteral("b")}),
         "log|248|2|'IP:10.1.2.3'|03092021-140507|'a'|'b'\n"},
        {"one text", typeZero.buildRecordLine(code(9), host, QStringLiteral("x y")),
         "log|9|0|'IP:10.1.2.3'|03092021-140507|'x y'\n"},
        {"empty list", typeZero.buildRecordLine(code(9), host, QStringList()),
         "log|9|0|'IP:10.1.2.3'|03092021-140507|\n"},
        {"one empty element", typeZero.buildRecordLine(code(9), host, QStringList{QString()}),
         "log|9|0|'IP:10.1.2.3'|03092021-140507|''\n"},
        {"quote", typeZero.buildRecordLine(code(9), host, QStringLiteral("a'b")),
         "log|9|0|'IP:10.1.2.3'|03092021-140507|'a<q>b'\n"},
        {"two lines", typeZero.buildRecordLine(code(9), host, QStringLiteral("a\nb")),
         "log|9|0|'IP:10.1.2.3'|03092021-140507|'a<br>b'\n"},
        {"bar and carriage return",
         typeZero.buildRecordLine(code(9), host, QStringList{QStringLiteral("a|b"), QStringLiteral("c\rd")}),
         "log|9|0|'IP:10.1.2.3'|03092021-140507|'a<pipe>b'|'c\rd'\n"},
        {"repository with a quote", typeZero.buildRecordLine(code(61), QStringLiteral("ftp://o'neil/r"), QString()),
         "log|61|0|'RP:ftp://o'neil/r'|03092021-140507\n"},
        {"repository with a bar",
         typeZero.buildRecordLine(code(61), QStringLiteral("r|s"), QStringList{QStringLiteral("t")}),
         "log|61|0|'RP:r<pipe>s'|03092021-140507|'t'\n"},
        {"IPv6 host", typeZero.buildRecordLine(code(9), QHostAddress(QStringLiteral("fe80:0:0::1")), QString()),
         "log|9|0|'IP:fe80::1'|03092021-140507\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.line.toStdString(), std::string(c.expected)) << c.what;
}

TEST_F(RecordLines, TimestampIsMonthDayYearDashHourMinuteSecond)
{
    EXPECT_EQ(CRunRecord::recordTimestamp(), fixedStamp());
    // With day 31 and month 12 the two cannot be swapped unnoticed, and the 9 seconds show that
    // fields are padded to two digits.
    CRunRecord::setClock([] { return QDateTime(QDate(2030, 12, 31), QTime(23, 0, 9)); });
    EXPECT_EQ(CRunRecord::recordTimestamp(), QStringLiteral("12312030-230009"));
}

// ---- forwarding -------------------------------------------------------------------------

class Forwarding : public fwrtest::RunRecordTest
{
};

TEST_F(Forwarding, LinesWaitForChannelAndAddressAndAreSentOnce)
{
    // With neither channel nor own address the writer can only queue its lines.
    CRunRecord writer(2, nullptr, QHostAddress());
    QBuffer channel;
    ASSERT_TRUE(channel.open(QIODevice::ReadWrite));

    // Built while the own address is null; the address in the argument and the
    // longer address 10.0.0.0 are not the origin.
    writer.slot_log(code(9), QStringLiteral("from 0.0.0.0 and 10.0.0.0"));
    writer.slot_log(code(13), QHostAddress(QStringLiteral("10.0.0.0")));
    // Overloads that log nothing.
    writer.slot_log(code(13), QHostAddress(), QStringLiteral("x"));
    writer.slot_log(code(61), QString(), QStringLiteral("x"));
    // Four calls, two lines: a null host and an empty repository name queue nothing.
    ASSERT_EQ(writer.pendingLines().size(), 2);

    writer.setChannel(&channel);
    EXPECT_TRUE(channel.data().isEmpty()) << "no own address yet";

    // Supplies the last missing piece. The waiting lines go out in the order they were logged, and
    // the null origin is replaced by the address now known.
    writer.setHostAddress(QHostAddress(QStringLiteral("192.168.1.5")));
    const QByteArray sent = "log|9|2|'IP:192.168.1.5'|03092021-140507|'from 0.0.0.0 and 10.0.0.0'\n"
                            "log|13|2|'IP:10.0.0.0'|03092021-140507\n";
    EXPECT_EQ(channel.data().toStdString(), sent.toStdString());
    EXPECT_TRUE(writer.pendingLines().isEmpty());

    // Setting channel or address again sends nothing twice.
    writer.setChannel(&channel);
    writer.setHostAddress(QHostAddress(QStringLiteral("192.168.1.5")));
    EXPECT_EQ(channel.data(), sent);

    // From now on lines go straight out, as Latin-1 bytes.
    writer.slot_log(code(0), QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac"));
    // The letter é fits into Latin-1 as the byte E9. The euro sign has no place in that character
    // set and is sent as a question mark.
    EXPECT_EQ(channel.data(), sent + "log|0|2|'IP:192.168.1.5'|03092021-140507|'caf\xe9 ?'\n");
    EXPECT_FALSE(log().contains(QStringLiteral("[ERROR]")));
}

TEST_F(Forwarding, FailedWriteIsLoggedAndTheLineNotHeldBack)
{
    // The buffer is never opened, so writing to it fails, though the writer has both a channel and
    // an address and therefore tries to send at once.
    QBuffer closed;
    CRunRecord writer(3, &closed, QHostAddress(QStringLiteral("10.1.2.3")));
    writer.slot_log(code(0), QStringLiteral("lost"));
    // A line that could not be written is given up and not queued again; the error log is where
    // its text can still be found.
    EXPECT_TRUE(writer.pendingLines().isEmpty());
    EXPECT_TRUE(log().contains(QStringLiteral("[ERROR]")));
    EXPECT_TRUE(log().contains(
        QStringLiteral("CRunRecord::forwardLogMessage message [log|0|3|'IP:10.1.2.3'|03092021-140507|'lost'")));
}

// ---- raw record and host text records ----------------------------------------------------------

class HostRecords : public fwrtest::RunRecordTest
{
protected:
    void SetUp() override
    {
        fwrtest::RunRecordTest::SetUp();
        m_writer.reset(new CRunRecord(0));
        ASSERT_FALSE(m_writer->rawFilePath().isEmpty());
        // Measured after the writer has put down its start line, so raw() can leave that line out
        // and tests compare only what they logged themselves.
        m_start = logBytes(m_rawName).size();
    }
    void TearDown() override
    {
        m_writer.reset();
        fwrtest::RunRecordTest::TearDown();
    }

    // Raw record lines written after the start line.
    QByteArray raw() const { return logBytes(m_rawName).mid(m_start); }
    QByteArray hostRecord(const QString &key) const { return logBytes(QStringLiteral("RunRecord") + key); }
    // The date and time columns of a host text record line.
    static QByteArray when()
    {
        const QLocale c = QLocale::c();
        return (c.toString(QDate(2021, 3, 9), QLocale::ShortFormat) + QLatin1Char(' ')
                + c.toString(QTime(14, 5, 7), QLocale::ShortFormat))
            .toLatin1();
    }

    std::unique_ptr<CRunRecord> m_writer;
    const QString m_rawName = QStringLiteral("fwr_execution_log_03-09-2021_14-05-07.raw");
    int m_start = 0;
};

TEST_F(HostRecords, EachOriginHasItsOwnRecord)
{
    const QHostAddress host(QStringLiteral("10.1.2.3"));
    m_writer->slot_log(code(1), host, QStringLiteral("disk low"));       // level 0 warning
    m_writer->slot_log(code(0), QStringLiteral("own"));                  // own address still null
    m_writer->slot_log(code(0), QStringLiteral("R'1"), QStringLiteral("repo says")); // repository
    m_writer->slot_log(code(13), QHostAddress(QStringLiteral("127.0.0.1")));

    EXPECT_EQ(raw().toStdString(), std::string("03092021-140507|03092021-140507|0|'IP:10.1.2.3'|1|0|disk low\n"
                                               "03092021-140507|03092021-140507|0|'IP:0.0.0.0'|0|0|own\n"
                                               "03092021-140507|03092021-140507|0|'RP:R'1'|0|0|repo says\n"
                                               "03092021-140507|03092021-140507|0|'IP:127.0.0.1'|0|0|"
                                               "Host <none>: Discovery complete.\n"));
    // The labels are padded to 14 characters, which lines up the dates: "[Warning]" is followed by
    // five blanks and "[Information]" by one.
    EXPECT_EQ(hostRecord(QStringLiteral("10_1_2_3")), "[Warning]     " + when() + " -- disk low\r\n");
    EXPECT_EQ(hostRecord(QStringLiteral("0_0_0_0")), "[Information] " + when() + " -- own\r\n");
    // Messages from a repository share the localhost record and name their source in braces. The
    // quote of R'1 is dropped there, while the raw record keeps it.
    EXPECT_EQ(hostRecord(QStringLiteral("localhost")), "[Information] " + when() + "{R1} -- repo says\r\n");
    EXPECT_EQ(hostRecord(QStringLiteral("127_0_0_1")),
              "[Information] " + when() + " -- Host <none>: Discovery complete.\r\n");
    EXPECT_FALSE(log().contains(QStringLiteral("[ERROR]")));
}

TEST_F(HostRecords, LevelLimitKeepsDetailedMessagesInTheRawRecordOnly)
{
    const QHostAddress host(QStringLiteral("10.1.2.3"));
    m_writer->slot_log(code(62), host, QStringLiteral("R")); // level 2 error
    m_writer->slot_log(code(4), host, QStringLiteral("w"));  // level 1 warning
    EXPECT_EQ(raw().count('\n'), 2);
    // Neither message was within the default limit, so the host's file was not even created.
    EXPECT_FALSE(QFile::exists(logFile(QStringLiteral("RunRecord10_1_2_3"))));

    m_writer->setLogLevel(2);
    m_writer->slot_log(code(62), host, QStringLiteral("R"));
    // Compared with the whole file: raising the limit applies from then on, and the two messages
    // held back earlier are not added later.
    EXPECT_EQ(hostRecord(QStringLiteral("10_1_2_3")),
              "[Error]       " + when() + " -- Repository R: Inventory failed.\r\n");
}

TEST_F(HostRecords, ArgumentsFillTheMarkers)
{
    const QHostAddress host(QStringLiteral("10.1.2.3"));
    m_writer->setLogLevel(2);
    // These three texts have marker numbers that start high or leave gaps. They are set up as
    // level 0 information, like code 0.
    m_writer->addMessage(code(15), QStringLiteral("A %1 B %3"), 0, 0);
    m_writer->addMessage(code(16), QStringLiteral("A %1 B %10"), 0, 0);
    m_writer->addMessage(code(17), QStringLiteral("A %10"), 0, 0);

    struct Case {
        const char *what;
        Code code;
        QStringList args;
        const char *text;
    };
    // The first argument goes to the lowest marker, whatever its number, and filling ends at the
    // first gap. "A %1 B %3" with x, y and z therefore gives "A x B %3": there is no marker 2, so
    // %3 stays even though a third argument exists. Markers that arrive inside an argument, such
    // as the %20 in an address, are ordinary text and are not filled by later arguments.
    const Case cases[] = {
        {"surplus argument dropped", code(62), {QStringLiteral("X"), QStringLiteral("Y")},
         "Repository X: Inventory failed."},
        {"missing argument", code(62), {}, "Repository <none>: Inventory failed."},
        {"gap in the markers", code(15), {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")},
         "A x B %3"},
        {"an argument's own marker is not filled", code(222),
         {QStringLiteral("http://h/a%20b"), QStringLiteral("/tmp/x")},
         "Install client downloading file from http://h/a%20b to /tmp/x."},
        {"quotes kept as marks", code(0), {QStringLiteral("it's")}, "it<q>s"},
        {"a bar stays one argument", code(81), {QStringLiteral("a|b"), QStringLiteral("p"), QStringLiteral("3")},
         "Host a<pipe>b: p process closed with exit code 3."},
        {"markers inside arguments", code(81),
         {QStringLiteral("h%2"), QStringLiteral("/opt/p%1%2"), QStringLiteral("3")},
         "Host h%2: /opt/p%1%2 process closed with exit code 3."},
        // "%10" is marker 10, never "%1" followed by "0".
        {"%10 without its argument", code(16), {QStringLiteral("x")}, "A x B %10"},
        {"%10 and a missing argument", code(16), {}, "A <none> B %10"},
        {"%10 as the lowest marker", code(17), {QStringLiteral("x")}, "A x"},
        {"%10 alone without arguments", code(17), {}, "A %10"},
    };
    for (const Case &c : cases) {
        // The record grows from case to case, so the length before the call marks where this
        // case's line begins.
        const int before = raw().size();
        m_writer->slot_log(c.code, host, c.args);
        const QByteArray line = raw().mid(before);
        // The bar in front makes the comparison cover the complete text field; without it a wrong
        // text with the right ending would pass.
        EXPECT_TRUE(line.endsWith(QByteArray("|") + c.text + "\n")) << c.what << ": " << line.toStdString();
    }
    // The raw record keeps the marks <q> and <pipe>, whereas the host text record, meant for
    // reading, shows the characters themselves again.
    const QByteArray text = hostRecord(QStringLiteral("10_1_2_3"));
    EXPECT_TRUE(text.contains(" -- it's\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(" -- Host a|b: p process closed with exit code 3.\r\n")) << text.toStdString();
}

TEST_F(HostRecords, BreaksContinueUnderTheText)
{
    m_writer->slot_log(code(2), QHostAddress(QStringLiteral("10.1.2.3")), QStringLiteral("a\nb"));
    // The raw record keeps one message on one line, so the break stays a mark in it.
    EXPECT_TRUE(raw().endsWith("|2|0|a<br>b\n"));
    // The second line is indented by exactly the length of this head, label, date, time and dashes
    // included, so that b stands under a.
    const QByteArray head = "[Error]       " + when() + " -- ";
    EXPECT_EQ(hostRecord(QStringLiteral("10_1_2_3")), head + "a\r\n" + QByteArray(head.size(), ' ') + "b\r\n");
}

TEST_F(HostRecords, BadLinesReachNeitherFile)
{
    // This line ends after the origin. With the time field missing it cannot be parsed, and it is
    // reported instead of recorded.
    m_writer->logMessagetoFile(QStringLiteral("log|0|0|'IP:1.2.3.4'\n"));
    m_writer->slot_log(code(20), QStringLiteral("x"));
    m_writer->slot_log(code(249), QStringLiteral("x"));
    EXPECT_TRUE(raw().isEmpty());
    const QString text = log();
    EXPECT_TRUE(text.contains(QStringLiteral("Log Message parse Error")));
    EXPECT_TRUE(text.contains(QStringLiteral("The Log Message code Enum 20 is not defined in the table. Msg "
                                             "log|20|0|'IP:0.0.0.0'|03092021-140507|'x'")));
    EXPECT_TRUE(text.contains(QStringLiteral("The Log Message code Enum 249 is not defined in the table.")));

    // A code field that is no number reads as code 0.
    m_writer->logMessagetoFile(QStringLiteral("log|abc|0|'IP:1.2.3.4'|03092021-140507|'z'\n"));
    // Code 0 is a known message that takes its text from the argument, which is why the line is
    // recorded with severity 0 and level 0 and not refused like code 20.
    EXPECT_EQ(raw(), QByteArray("03092021-140507|03092021-140507|0|'IP:1.2.3.4'|0|0|z\n"));
}

TEST_F(HostRecords, AHostRecordIsWrittenAnew)
{
    // A file of that name that appeared after start-up is not written over
    // in part.
    ASSERT_TRUE(writeFile(logFile(QStringLiteral("RunRecord10_1_2_3")), QByteArray(500, 'x')));
    m_writer->slot_log(code(0), QHostAddress(QStringLiteral("10.1.2.3")), QStringLiteral("fresh"));
    // The old content is longer than the new line, so comparing the complete file would reveal any
    // x left behind it or kept in front of it.
    EXPECT_EQ(hostRecord(QStringLiteral("10_1_2_3")), "[Information] " + when() + " -- fresh\r\n");
}

} // namespace
