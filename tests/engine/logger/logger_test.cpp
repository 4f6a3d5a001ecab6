#include <gtest/gtest.h>

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <set>
#include <thread>
#include <vector>

#include "engine/baseline/runoutcome/runoutcome.h"
#include "engine/logger/logger.h"
#include "support/testutil.h"

namespace {

const QString kVersion = QStringLiteral("12.4.0.\"20\".1f6f7c5.x64");
const QString kTime = QStringLiteral("[A-Z][a-z]{2}-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d:\\d{3} [ap]m");

// Matches the prefix of a line entry with the given level text and file detail.
QRegularExpression linePrefix(const QString &level, const QString &fileDetail)
{
    return QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(level) + " :: "
                              + kTime + " :: \\[" + QRegularExpression::escape(fileDetail)
                              + "\\] :: ");
}

QStringList readLines(const QString &path)
{
    QStringList lines = QString::fromUtf8(fwrtest::readFile(path)).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Lines of a log file after its banner.
QStringList entryLines(const QString &path)
{
    return readLines(path).mid(5);
}

// Lines of a log file after its banner, broken as a viewer may break them: at
// every kind of line break.
QStringList viewerLines(const QString &path)
{
    QStringList lines = QString::fromUtf8(fwrtest::readFile(path))
                            .split(QRegularExpression(QStringLiteral(
                                "\\r\\n|[\\n\\r\\v\\f\\x{1c}-\\x{1e}\\x{85}\\x{2028}\\x{2029}]")));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.mid(5);
}

// The pieces from `from` on with the continuation mark before them.
QStringList continued(QStringList pieces, int from)
{
    for (int i = from; i < pieces.size(); ++i)
        pieces[i].prepend(QLatin1String(CLoggerPrivate::kContinuation));
    return pieces;
}

class LoggerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fwrtest::ensureApp();
        ASSERT_TRUE(m_dir.isValid());
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // An initialised asynchronous logger with the given layout and widths.
    std::unique_ptr<CLogger> makeLogger(int format = 3, int w0 = 33, int w1 = 90)
    {
        auto logger = std::make_unique<CLogger>(QStringLiteral("Global"), false);
        logger->setLogFormat(format);
        logger->setColumnWidth(0, w0);
        logger->setColumnWidth(1, w1);
        EXPECT_TRUE(logger->init());
        return logger;
    }

    QTemporaryDir m_dir;
};

TEST(LoggerTexts, LevelVersionAndTime)
{
    const std::vector<std::pair<int, QString>> levels = {
        {0, "[INFO]"}, {1, "[WARN]"}, {2, "[ERROR]"}, {3, "[DEBUG]"}, {4, "UNKNOWN"}, {7, "UNKNOWN"},
        {-1, "UNKNOWN"}};
    for (const auto &l : levels)
        EXPECT_EQ(CLogger::levelText(l.first), l.second) << l.first;
    EXPECT_EQ(CLogger::versionText(), kVersion);
    // Tests run with the C locale: English month names, am/pm in lower case.
    const QDate day(2026, 12, 16);
    EXPECT_EQ(CLogger::timeText(QDateTime(day, QTime(5, 17, 38, 123))), "Dec-16-2026 05:17:38:123 am");
    EXPECT_EQ(CLogger::timeText(QDateTime(day, QTime(17, 7, 8, 9))), "Dec-16-2026 05:07:08:009 pm");
    EXPECT_EQ(CLogger::timeText(QDateTime(day, QTime(0, 0, 0, 0))), "Dec-16-2026 12:00:00:000 am");
}

TEST_F(LoggerTest, BannerFramesTitleTimeAndVersion)
{
    struct Case {
        int w0, w1, width;
        QString title;
    };
    const QString longTitle(140, 'T');
    const std::vector<Case> cases = {
        {33, 90, 123, "Baseline Application log"},
        {30, 100, 130, "Baseline Application log"},
        {30, 100, 130, longTitle},
    };
    int n = 0;
    for (const Case &c : cases) {
        auto logger = makeLogger(3, c.w0, c.w1);
        const QString file = path(QStringLiteral("banner%1.log").arg(n++));
        ASSERT_TRUE(logger->addLogFile(file, c.title));
        logger->sync();
        const QStringList lines = readLines(file);
        ASSERT_EQ(lines.size(), 5) << c.width;
        const QString stars(c.width, '*');
        EXPECT_EQ(lines[0], stars);
        EXPECT_EQ(lines[4], stars);
        // A title longer than the frame makes its line longer; nothing is cut.
        EXPECT_EQ(lines[1], ("*          " + c.title).leftJustified(c.width - 1) + "*");
        EXPECT_TRUE(QRegularExpression("^\\*          " + kTime + " +\\*$").match(lines[2]).hasMatch())
            << lines[2].toStdString();
        EXPECT_EQ(lines[2].size(), c.width);
        EXPECT_EQ(lines[3], ("*          FWR Version: " + kVersion).leftJustified(c.width - 1) + "*");
    }
}

TEST_F(LoggerTest, LineAndBlockLayouts)
{
    const QString longMsg = QString("abcdefghij").repeated(60);
    ASSERT_EQ(longMsg.size(), 600);

    struct Case {
        const char *name;
        QString message;
        QStringList linePieces;  // expected line-layout pieces
        QStringList blockPieces; // expected block-layout pieces
    };
    QStringList six;
    for (int i = 0; i < 6; ++i)
        six << longMsg.mid(i * 100, 100);
    const std::vector<Case> cases = {
        {"two lines", "a\nb", {"a", "b"}, {"a", "b"}},
        {"600 chars", longMsg, {longMsg.left(250), longMsg.mid(250, 250), longMsg.mid(500)}, six},
        {"empty", "", {""}, {""}},
        {"blanks and CR", "   lead\r\n  x  ", {"lead", "x"}, {"lead", "x"}},
        {"trailing CR", "abc\r", {"abc"}, {"abc"}},
        {"blank at cut", QString(249, 'a') + "  b", {QString(249, 'a'), "b"}, {QString(100, 'a'), QString(100, 'a'), QString(49, 'a') + "  b"}},
    };

    for (int format : {3, 2, 0}) {
        auto logger = makeLogger(format);
        int n = 0;
        for (const Case &c : cases) {
            SCOPED_TRACE(QString("%1 layout %2").arg(c.name).arg(format).toStdString());
            const QString file = path(QStringLiteral("f%1_%2.log").arg(format).arg(n++));
            ASSERT_TRUE(logger->addLogFile(file, "t"));
            const int line = __LINE__ + 1;
            logger->log(file, 1, QByteArray(__FILE__), line, c.message);
            logger->sync();
            const QStringList lines = entryLines(file);
            const QString fileDetail = QString("logger_test.cpp:%1").arg(line);
            if (format == 2) {
                ASSERT_EQ(lines.size(), 2 + c.blockPieces.size());
                const QRegularExpression header("^\\[WARN\\] " + kTime + " "
                                                + QRegularExpression::escape(fileDetail)
                                                + "  Thread id: \\d+$");
                EXPECT_TRUE(header.match(lines[0]).hasMatch()) << lines[0].toStdString();
                EXPECT_EQ(lines[1], "-- Message --");
                // Every line of the message carries the continuation mark.
                EXPECT_EQ(lines.mid(2), continued(c.blockPieces, 0));
            } else {
                ASSERT_EQ(lines.size(), c.linePieces.size());
                const auto m = linePrefix("[WARN]", fileDetail).match(lines[0]);
                ASSERT_TRUE(m.hasMatch()) << lines[0].toStdString();
                QStringList pieces = lines;
                pieces[0] = lines[0].mid(m.capturedLength());
                // The lines after the first carry the continuation mark.
                EXPECT_EQ(pieces, continued(c.linePieces, 1));
            }
        }
    }
}

// What a message can hold that would start a line of the log of its own: every
// kind of line break, a wrap at the layout's width, control characters that
// redraw a terminal line, and texts long enough to flood the log.
TEST(LoggerMessageLines, BreaksControlsAndBounds)
{
    const QString forged = QStringLiteral("[ERROR] :: Jan-01-2030 00:00:00:000 am :: [forged.cpp:1] :: forged");
    struct Case {
        QString name;
        QString text;
        QStringList lines;
    };
    std::vector<Case> cases;
    const std::vector<std::pair<const char *, QString>> breaks = {
        {"LF", "\n"}, {"CR", "\r"}, {"CR LF", "\r\n"}, {"VT", "\v"}, {"FF", "\f"},
        {"FS", QString(QChar(0x1C))}, {"GS", QString(QChar(0x1D))}, {"RS", QString(QChar(0x1E))},
        {"NEL", QString(QChar(0x85))}, {"LS", QString(QChar(0x2028))}, {"PS", QString(QChar(0x2029))}};
    for (const auto &b : breaks)
        cases.push_back({b.first, "cp.deb" + b.second + forged, {"cp.deb", forged}});
    cases.push_back({"LF CR", "a\n\rb", {"a", "", "b"}});
    cases.push_back({"CR CR LF", "a\r\r\nb", {"a", "", "b"}});
    cases.push_back({"trailing break", "a\n", {"a", ""}});
    cases.push_back({"CR at the end", "a\r", {"a\r"}}); // trimmed off by the layouts
    cases.push_back({"empty", "", {""}});
    cases.push_back({"controls", QString::fromUtf8("a\x1b[1G\x08\tb") + QChar(0) + QChar(0x7F) + QChar(0x9B),
                     {"a\\x1B[1G\\x08\tb\\x00\\x7F\\x9B"}});

    const QString huge(1024 * 1024, 'n');
    cases.push_back({"1 MiB line", huge,
                     {QString(8192, 'n') + " ... [1040384 more characters left out]"}});
    const QString smiley = QString::fromUtf8("\xF0\x9F\x98\x80");
    cases.push_back({"surrogate pair at the cut", QString(8191, 'a') + smiley + "b",
                     {QString(8191, 'a') + " ... [3 more characters left out]"}});
    QStringList manyLines;
    for (int i = 0; i < CLoggerPrivate::kMaxMessageLines; ++i)
        manyLines << "l";
    cases.push_back({"5000 lines", QString("l\n").repeated(5000), manyLines + QStringList{"... [4001 more lines left out]"}});
    QStringList longLines;
    for (int i = 0; i < 8; ++i)
        longLines << QString(8000, 'w');
    cases.push_back({"80,000 characters", QString(8000, 'w').append('\n').repeated(10).chopped(1),
                     longLines + QStringList{QString(1536, 'w') + " ... [6464 more characters left out]",
                                             "... [1 more lines left out]"}});

    for (const Case &c : cases)
        EXPECT_EQ(CLoggerPrivate::messageLines(c.text), c.lines) << c.name.toStdString();
}

// The layouts wrap long lines at their width; a wrap moves a surrogate pair
// that would straddle it to the next piece whole, so no piece holds half of
// a character (each piece is written as UTF-8 on its own line).
TEST(LoggerMessageLines, WrapsKeepSurrogatePairsWhole)
{
    const QString smiley = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Case {
        const char *name;
        QString text;
        int width;
        QStringList pieces;
    };
    const std::vector<Case> cases = {
        {"pair across the line wrap", QString(249, 'a') + smiley + "b", 250,
         {QString(249, 'a'), smiley + "b"}},
        {"pair at the end of a piece", QString(248, 'a') + smiley + "b", 250,
         {QString(248, 'a') + smiley, "b"}},
        {"pair across the block wrap", QString(99, 'a') + smiley, 100, {QString(99, 'a'), smiley}},
        {"width of one", "a" + smiley + "b", 1, {"a", smiley, "b"}},
        {"pairs only", smiley.repeated(3), 3, {smiley, smiley, smiley}},
    };
    for (const Case &c : cases) {
        const QStringList pieces = CLoggerPrivate::splitMessage(c.text, c.width, false);
        EXPECT_EQ(pieces, c.pieces) << c.name;
        for (const QString &piece : pieces)
            EXPECT_EQ(QString::fromUtf8(piece.toUtf8()), piece) << c.name;
    }
    // The table layout wraps inside its frame the same way.
    for (const QString &row : CLoggerPrivate::splitMessage(QString(5, 'a') + smiley, 10, true))
        EXPECT_EQ(QString::fromUtf8(row.toUtf8()), row);
}

// A message that holds a forged entry: in every layout the forged text stays
// inside the entry, its first line as it always was.
TEST_F(LoggerTest, MessagesCannotStartEntries)
{
    const QString forged = QStringLiteral("[ERROR] :: Jan-01-2030 00:00:00:000 am :: [forged.cpp:1] :: forged");
    const QStringList messages = {
        "DEB package extraction successful: ./component.xml\n" + forged,
        "Processing component cp" + QString(QChar(0x2028)) + forged + "\r" + forged,
        QString(250, 'x') + forged, // the line layout wraps right before it
        QString(100, 'y') + forged, // the block layout wraps right before it
        forged,                     // a message that starts with outside text
        QString(1024 * 1024, 'n') + '\v' + forged};
    for (int format : {3, 2, 1}) {
        SCOPED_TRACE(format);
        auto logger = makeLogger(format, 30, 100);
        const QString file = path(QStringLiteral("forged%1.log").arg(format));
        ASSERT_TRUE(logger->addLogFile(file, "t"));
        for (const QString &m : messages)
            logger->log(file, 0, "x/extract.cpp", 7, m);
        logger->sync();
        const QStringList lines = viewerLines(file);
        // Nothing in the file reads as an entry but the six written.
        const QRegularExpression record(format == 2 ? "^\\[INFO\\] " + kTime + " extract\\.cpp:7  Thread id: \\d+$"
                                                    : "^\\[INFO\\] :: " + kTime + " :: \\[extract\\.cpp:7\\] :: ");
        int records = 0;
        for (const QString &l : lines) {
            if (format == 1) {
                EXPECT_TRUE(l.startsWith("| ") || l == QString(130, '=')) << l.toStdString();
                EXPECT_EQ(l.size(), 130);
                continue;
            }
            const bool isRecord = record.match(l).hasMatch();
            records += isRecord;
            EXPECT_TRUE(isRecord || l.startsWith(CLoggerPrivate::kContinuation) || l == "-- Message --")
                << l.toStdString();
        }
        if (format == 1) {
            EXPECT_EQ(lines.filter(QRegularExpression("^=+$")).size(), messages.size());
        } else {
            EXPECT_EQ(records, messages.size());
        }
        // The 1 MiB line takes 34 lines in the line layout, not 4,195.
        EXPECT_LT(lines.size(), 200);
        const QString text = lines.join('\n');
        EXPECT_TRUE(text.contains("more characters left out]"));
        if (format != 1) {
            EXPECT_TRUE(text.contains(QStringLiteral("\n") + CLoggerPrivate::kContinuation + forged));
        }
    }
}

TEST_F(LoggerTest, LevelsSourcePositionAndDebugSwitch)
{
    auto logger = makeLogger();
    const QString file = path("levels.log");
    ASSERT_TRUE(logger->addLogFile(file, "t"));
    // A compile-time path with a NUL inside: only the last path component
    // before the NUL is shown.
    const QByteArray src("../../engine/example\0junk/x.cpp", 31);
    logger->log(file, 0, src, 52, "Logger initialized");
    logger->log(file, 7, "a/b.cpp", 1, "odd level");
    logger->log(file, 3, "a/b.cpp", 2, "debug off");
    logger->setDebugEnabled(true);
    logger->log(file, 3, "a/b.cpp", 3, "debug on", 8);
    logger->sync();
    const QStringList lines = entryLines(file);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(linePrefix("[INFO]", "example:52").match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith("] :: Logger initialized"));
    EXPECT_TRUE(linePrefix("UNKNOWN", "b.cpp:1").match(lines[1]).hasMatch()) << lines[1].toStdString();
    EXPECT_TRUE(linePrefix("[DEBUG]", "b.cpp:3").match(lines[2]).hasMatch()) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].endsWith(":: debug on"));
}

TEST_F(LoggerTest, TableLayout)
{
    auto logger = makeLogger(1, 30, 100);
    const QString file = path("table.log");
    ASSERT_TRUE(logger->addLogFile(file, "t"));
    logger->log(file, 2, "x/table.cpp", 9, "hello");
    logger->sync();
    const QStringList lines = entryLines(file);
    ASSERT_GE(lines.size(), 5);
    for (const QString &l : lines)
        EXPECT_EQ(l.size(), 130) << l.toStdString();
    const auto cell = [](const QString &text, int w) { return "| " + text.leftJustified(w - 4) + " |"; };
    EXPECT_EQ(lines[0], cell("[ERROR]", 30) + cell("hello", 100));
    // The 27-character time stamp takes two rows, its last character on the second.
    const QString time = lines[1].mid(2, 26) + lines[2].mid(2, 1);
    EXPECT_TRUE(QRegularExpression("^" + kTime + "$").match(time).hasMatch()) << time.toStdString();
    EXPECT_EQ(lines[1].mid(30), cell("", 100));
    EXPECT_EQ(lines[3].left(30), cell("table.cpp:9", 30));
    EXPECT_TRUE(lines[4].startsWith("| Thread id: "));
    EXPECT_EQ(lines.last(), QString(130, '='));

    // A cell of width 4 or less has no room for text; the entry still ends.
    EXPECT_EQ(CLoggerPrivate::splitMessage("abc", 4, true).size(), 3);
    EXPECT_EQ(CLoggerPrivate::splitMessage("abc", 0, true).size(), 3);
    for (const auto &w : std::vector<std::pair<int, int>>{{4, 4}, {2, 90}, {33, 0}, {-5, -5}}) {
        auto narrow = makeLogger(1, w.first, w.second);
        const QString f = path(QString("narrow_%1_%2.log").arg(w.first).arg(w.second));
        ASSERT_TRUE(narrow->addLogFile(f, "t"));
        narrow->log(f, 0, "n.cpp", 1, "narrow");
        narrow->log(f, 0, "n.cpp", 2, "done");
        narrow->sync();
        const QString text = QString::fromUtf8(fwrtest::readFile(f));
        EXPECT_TRUE(text.endsWith(QString(qMax(0, w.first + w.second), '=') + "\n")) << w.first;
    }
}

TEST_F(LoggerTest, Registration)
{
    auto logger = makeLogger();
    const QString file = path("reg.log");
    const auto banners = [&] { return QString::fromUtf8(fwrtest::readFile(file)).count("FWR Version:"); };

    EXPECT_FALSE(logger->addLogFile("", "t"));
    EXPECT_FALSE(logger->addLogFile(path("missing/dir/x.log"), "t"));

    // Same path twice: refused, one banner.
    ASSERT_TRUE(logger->addLogFile(file, "t"));
    EXPECT_FALSE(logger->addLogFile(file, "t"));
    logger->log(file, 0, "r.cpp", 1, "first");
    logger->sync();
    EXPECT_EQ(banners(), 1);

    // Removed: entries are dropped; registered again: a second banner below.
    logger->removeLogFile(file);
    logger->log(file, 0, "r.cpp", 2, "dropped");
    EXPECT_TRUE(logger->addLogFile(file, "t"));
    logger->log(file, 0, "r.cpp", 3, "second");
    logger->sync();
    const QString text = QString::fromUtf8(fwrtest::readFile(file));
    EXPECT_EQ(banners(), 2);
    EXPECT_FALSE(text.contains("dropped"));
    EXPECT_LT(text.indexOf("first"), text.lastIndexOf("FWR Version:"));
    EXPECT_GT(text.indexOf("second"), text.lastIndexOf("FWR Version:"));

    // An id never registered leaves no trace anywhere.
    const QString other = path("never.log");
    logger->log(other, 2, "r.cpp", 4, "nowhere");
    logger->removeLogFile(other);
    logger->sync();
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_FALSE(QString::fromUtf8(fwrtest::readFile(file)).contains("nowhere"));
}

TEST_F(LoggerTest, NothingHappensBeforeInit)
{
    CLogger logger(QStringLiteral("Global"), false);
    const QString file = path("early.log");
    logger.log(file, 0, "e.cpp", 1, "early");
    EXPECT_FALSE(logger.addLogFile(file, "t"));
    logger.removeLogFile(file);
    logger.sync();
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(LoggerTest, SyncWaitsForEveryQueuedEntry)
{
    // The table layout makes the worker's share of each entry far larger than
    // the caller's, so entries pile up in its queue.
    auto logger = makeLogger(1);
    const QString file = path("many.log");
    ASSERT_TRUE(logger->addLogFile(file, "t"));
    const int count = 5000;
    const QString text(800, 'm');
    for (int i = 0; i < count; ++i)
        logger->log(file, 0, "m.cpp", i, text);
    logger->log(file, 0, "m.cpp", 0, "last");
    logger->sync();
    const QStringList lines = entryLines(file);
    EXPECT_EQ(lines.filter(QRegularExpression("^=+$")).size(), count + 1);
    EXPECT_TRUE(lines.mid(lines.size() - 6).join('\n').contains("| last "));
}

TEST_F(LoggerTest, EntriesFromSeveralThreads)
{
    for (bool synchronous : {false, true}) {
        SCOPED_TRACE(synchronous ? "synchronous" : "asynchronous");
        CLogger logger(QStringLiteral("Global"), synchronous);
        ASSERT_TRUE(logger.init());
        const QString file = path(synchronous ? "threads_sync.log" : "threads.log");
        ASSERT_TRUE(logger.addLogFile(file, "t"));
        const int threads = 8, perThread = 500;
        const QString pad(300, 'p'); // longer than one line piece
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                for (int i = 0; i < perThread; ++i)
                    logger.log(file, 1, "th.cpp", t, QString("%1-%2-%3").arg(t).arg(i).arg(pad));
            });
        for (auto &th : pool)
            th.join();
        // Synchronous: the entries of the other threads wait in this thread's
        // queue until sync delivers them.
        logger.sync();

        const QStringList lines = entryLines(file);
        ASSERT_EQ(lines.size(), 2 * threads * perThread);
        std::vector<int> next(threads, 0);
        const QRegularExpression first("^\\[WARN\\] :: " + kTime + " :: \\[th\\.cpp:(\\d)\\] :: (\\d)-(\\d+)-(p+)$");
        for (int i = 0; i < lines.size(); i += 2) {
            const auto m = first.match(lines[i]);
            ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
            const int t = m.captured(1).toInt();
            ASSERT_EQ(m.captured(2).toInt(), t);
            // Each thread's entries stay in the order it made them.
            EXPECT_EQ(m.captured(3).toInt(), next[t]++);
            EXPECT_EQ(m.captured(0).size(), lines[i].size());
            EXPECT_EQ(lines[i + 1], CLoggerPrivate::kContinuation
                                        + QString(m.captured(2).size() + m.captured(3).size() + 302 - 250, 'p'));
        }
        for (int t = 0; t < threads; ++t)
            EXPECT_EQ(next[t], perThread);
    }
}

// A log that cannot take its entries (a full file system; here the file size
// limit, which fails writes with EFBIG as a full disk fails them with
// ENOSPC): the logger goes on, says so once on standard error, tells the
// run's outcome once, and writes again once there is room.
TEST_F(LoggerTest, AFailedWriteIsToldOnceAndTheLoggerGoesOn)
{
    auto logger = makeLogger();
    const QString file = path("full.log");
    ASSERT_TRUE(logger->addLogFile(file, "t"));
    logger->sync();
    CRunOutcome::reset();

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit low = saved;
    low.rlim_cur = rlim_t(QFileInfo(file).size() + 200);
    testing::internal::CaptureStderr();
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
    for (int i = 0; i < 50; ++i)
        logger->log(file, 0, "f.cpp", i, QStringLiteral("entry %1 of a full log").arg(i));
    logger->sync();
    logger->log(file, 2, "f.cpp", 99, "lost");
    logger->sync();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    const QString errors = QString::fromStdString(testing::internal::GetCapturedStderr());

    EXPECT_EQ(errors.count("could not be written"), 1) << errors.toStdString();
    EXPECT_TRUE(errors.startsWith("[ERROR] The log " + file + " could not be written: "))
        << errors.toStdString();
    EXPECT_EQ(CRunOutcome::unstoredCount(), 1);
    EXPECT_EQ(CRunOutcome::firstUnstored(), file);
    EXPECT_LE(QFileInfo(file).size(), qint64(low.rlim_cur));

    logger->log(file, 0, "f.cpp", 100, "room again");
    logger->sync();
    EXPECT_TRUE(QString::fromUtf8(fwrtest::readFile(file)).contains("room again"));
    EXPECT_EQ(CRunOutcome::unstoredCount(), 1);
    CRunOutcome::reset();
}

} // namespace
