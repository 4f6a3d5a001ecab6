// The run-record front end: its writer on a thread of its own, the order of
// messages, closing by assignment, destruction and the joined thread.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QThread>

#include <memory>
#include <thread>

#include "engine/common/rrlogger/rrlogger.h"
#include "engine/global/global.h"
#include "support/runrecordfixture.h"
#include "support/testutil.h"

namespace {

// The comma expression runs the guard call for its side effect while this file's constants are
// initialised, so it happens before main starts and before a test here can build a front end. The
// constant itself just ends up true.
const bool kGuarded = (fwrtest::guardMachineRunRecordFolders(), true);

// The stamp in these names is month first: 9 March 2021, 14:05:07. It is the same moment that the
// record's end line shows as 02:05:07 pm, so the names only match while the clock stands at that
// time.
const QString kRawName = QStringLiteral("fwr_execution_log_03-09-2021_14-05-07.raw");
const QString kFinalName = QStringLiteral("fwr_execution_log_03-09-2021_14-05-07.log");
const QString kDocName = QStringLiteral("FWR_Execution_Details_03-09-2021_14-05-07.xml");
const CRunRecord::MessageCode kInfo = CRunRecord::RR_GENERIC_L0_INFO;

// Linux lists one directory per thread of the process under /proc/self/task, so the number of
// entries is the number of live threads.
int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// The number of threads once an ended thread has left the process.
bool threadCountBecomes(int expected)
{
    // A joined thread can stay listed under /proc for a moment, so the count is polled for up to
    // ten seconds instead of being read once. The final return reads it again, so a change during
    // the last sleep still counts.
    QDeadlineTimer deadline(10000);
    while (threadCount() != expected && !deadline.hasExpired())
        QThread::msleep(5);
    return threadCount() == expected;
}

class FrontEnd : public fwrtest::RunRecordTest
{
protected:
    void SetUp() override
    {
        RunRecordTest::SetUp();
        // Taken before the test creates a front end. Tests compare against this number, plus one
        // while a writer runs, so threads that libraries started earlier do not disturb them.
        m_threads = threadCount();
    }
    QByteArray raw() const { return logBytes(kRawName); }
    int m_threads = 0;
};

TEST_F(FrontEnd, NeverInitialisedAcceptsEveryCallAndRecordsNothing)
{
    CRRLogger logger;
    EXPECT_EQ(logger.name(), QStringLiteral("General"));
    EXPECT_EQ(logger.flag(), 0);
    int emitted = 0;
    // These lambdas have no context object, so they run directly inside the emitting call and the
    // counter is up to date as soon as each call returns. The signal postToRunRecord has two
    // overloads, hence qOverload.
    QObject::connect(&logger, &CRRLogger::closeRunRecord, [&emitted] { ++emitted; });
    QObject::connect(&logger, qOverload<CRunRecord::MessageCode, QString>(&CRRLogger::postToRunRecord),
                     [&emitted] { ++emitted; });
    QObject::connect(&logger, qOverload<CRunRecord::executionType, HSharedPtr>(&CRRLogger::postToRunRecord),
                     [&emitted] { ++emitted; });

    const QHostAddress host(QStringLiteral("10.0.0.1"));
    logger.log(kInfo, QStringLiteral("a"));
    logger.log(kInfo, QStringList{QStringLiteral("a")});
    logger.log(kInfo, host);
    logger.log(kInfo, host, QStringLiteral("a"));
    logger.log(kInfo, host, QStringList{QStringLiteral("a")});
    logger.log(kInfo, QStringLiteral("repo"), QStringLiteral("a"));
    logger.log(kInfo, QStringLiteral("repo"), QStringList{QStringLiteral("a")});
    logger.log(CRunRecord::NODE_RESULT, HSharedPtr(new CHIntent()));
    logger.log(CRunRecord::NODE_RESULT, QStringLiteral("n"), QString());
    logger.setLogLevel(2);
    logger.writeFinalLog();
    logger.disconnectMessageSignals();
    // Assignment closes a running record, so it must also stay silent when the left side never had
    // a writer.
    logger = CRRLogger();

    EXPECT_EQ(emitted, 0);
    EXPECT_FALSE(logger.hasRunRecord());
    EXPECT_FALSE(QFileInfo::exists(logDir()));
    EXPECT_EQ(CGlobal::gp_rrLogger, nullptr);
}

TEST_F(FrontEnd, MessagesOfTwoThreadsKeepTheirOrderAndAssignmentClosesAndJoins)
{
    CRRLogger logger;
    ASSERT_TRUE(logger.init());
    EXPECT_FALSE(logger.init()) << "one writer per front end";
    // The writer prepared its files before init returned.
    EXPECT_EQ(raw().left(6), QByteArray("START|"));
    EXPECT_TRUE(QFileInfo::exists(logFile(kDocName)));
    // Exactly one extra thread, although init was called twice: the refused second call must not
    // leave a thread behind.
    EXPECT_TRUE(threadCountBecomes(m_threads + 1));

    const int count = 200;
    // Both threads log through the same front end. Thread A sends A-0 to A-199 and thread B sends
    // B-0 to B-199.
    const auto send = [&logger](char prefix) {
        for (int i = 0; i < count; ++i)
            logger.log(kInfo, QStringList{QStringLiteral("%1-%2").arg(QLatin1Char(prefix)).arg(i)});
    };
    std::thread a(send, 'A');
    std::thread b(send, 'B');
    a.join();
    b.join();

    logger = CRRLogger();   // closes the run record: final log, writer and thread gone
    EXPECT_FALSE(logger.hasRunRecord());
    ASSERT_TRUE(QFileInfo::exists(logFile(kFinalName))) << "written before the assignment returned";
    const QByteArray record = raw();
    EXPECT_TRUE(record.endsWith("END|'03-09-2021 02:05:07 pm'\r\n"));
    // Only the order within one thread is fixed; how A and B interleave is left open. The bar and
    // the line break in the search text keep A-1 from matching inside A-10. A missing message
    // gives -1, which is never greater than last, so loss fails the same check as a wrong order.
    for (char prefix : {'A', 'B'}) {
        int last = -1;
        for (int i = 0; i < count; ++i) {
            const int at = record.indexOf(QStringLiteral("|%1-%2\n").arg(QLatin1Char(prefix)).arg(i).toLatin1());
            ASSERT_GT(at, last) << prefix << "-" << i;
            last = at;
        }
    }
    EXPECT_TRUE(threadCountBecomes(m_threads));

    // With the writer gone the message has nowhere to go, so the raw record must stay byte for
    // byte the same.
    logger.log(kInfo, QStringList{QStringLiteral("after")});
    EXPECT_EQ(raw(), record);
    EXPECT_EQ(log().count(QStringLiteral("[ERROR]")), 0) << log().toStdString();
}

TEST_F(FrontEnd, DestroyingEndsTheWriterAfterItsMessagesWithoutAFinalLog)
{
    auto logger = std::make_unique<CRRLogger>();
    ASSERT_TRUE(logger->init());
    for (int i = 0; i < 50; ++i)
        logger->log(kInfo, QStringList{QStringLiteral("m%1").arg(i)});
    // The files are read straight after this call with no waiting, so the destructor itself has to
    // let the writer finish its queue and end.
    logger.reset();

    const QByteArray record = raw();
    EXPECT_TRUE(record.contains("|m49\n")) << "queued messages are handled before the writer goes";
    EXPECT_FALSE(record.contains("END|"));
    EXPECT_FALSE(QFileInfo::exists(logFile(kFinalName)));
    EXPECT_TRUE(threadCountBecomes(m_threads));
}

TEST_F(FrontEnd, CopyHasNameAndFlagButNoWriter)
{
    CRRLogger logger;
    ASSERT_TRUE(logger.init());
    // The copy takes over name and flag but gets no writer, so what is logged through it is
    // dropped and the original remains the only owner of the record.
    CRRLogger copy(logger);
    EXPECT_EQ(copy.name(), QStringLiteral("General"));
    EXPECT_FALSE(copy.hasRunRecord());
    copy.log(kInfo, QStringList{QStringLiteral("through the copy")});

    logger = logger;   // assigning a front end to itself keeps its writer
    ASSERT_TRUE(logger.hasRunRecord());
    logger.log(kInfo, QStringList{QStringLiteral("through the original")});
    // Also serves as the waiting point: once it returns, the message logged just before is in the
    // raw record and can be checked.
    logger.writeFinalLog();

    const QByteArray record = raw();
    EXPECT_TRUE(record.contains("through the original"));
    EXPECT_FALSE(record.contains("through the copy"));
}

TEST_F(FrontEnd, FinalLogWaitsForQueuedMessagesAndTheLevelReachesTheWriter)
{
    CRRLogger logger;
    ASSERT_TRUE(logger.init());
    const QHostAddress host(QStringLiteral("10.1.2.3"));
    logger.log(kInfo, host, QStringLiteral("plain"));
    // Level 2 messages reach the host text records only above the default limit.
    logger.setLogLevel(2);
    // One hundred messages are queued right before the final log is requested. Finding the last
    // one, detail 99, in it shows that the request did not overtake them.
    for (int i = 0; i < 100; ++i)
        logger.log(CRunRecord::RR_GENERIC_L2_INFO, host, QStringLiteral("detail %1").arg(i));
    logger.writeFinalLog();

    // Nothing is left to wait for: the call ran behind every message.
    const QByteArray finalLog = logBytes(kFinalName);
    EXPECT_TRUE(finalLog.contains("10.1.2.3 Messages Start"));
    EXPECT_TRUE(finalLog.contains("plain"));
    EXPECT_TRUE(finalLog.contains("detail 99"));
    // The start line has the same ending, but messages follow it, so here only the end line can
    // produce this tail.
    EXPECT_TRUE(raw().endsWith("pm'\r\n"));
}

TEST_F(FrontEnd, ExecutionEntriesStillArriveWhenMessagesAreDisconnected)
{
    CRRLogger logger;
    ASSERT_TRUE(logger.init());
    logger.disconnectMessageSignals();
    logger.log(kInfo, QStringList{QStringLiteral("dropped")});
    HSharedPtr node(new CHIntent());
    node->setString(QStringLiteral("name"), QStringLiteral("Node1"));
    logger.log(CRunRecord::NODE_RESULT, node);
    node->setString(QStringLiteral("name"), QStringLiteral("Node2"));
    logger.log(CRunRecord::NODE_RESULT, node);
    // The removal names the first node in another case. Node1 goes and Node2 is the single entry
    // left.
    logger.log(CRunRecord::NODE_RESULT, QStringLiteral("NODE1"), QString());
    logger = CRRLogger();

    EXPECT_FALSE(raw().contains("dropped"));
    // The final log exists because disconnecting the messages leaves the closing path connected.
    EXPECT_TRUE(QFileInfo::exists(logFile(kFinalName)));
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(logBytes(kDocName)));
    const QDomElement nodes = doc.documentElement().firstChildElement(QStringLiteral("noderesults"));
    ASSERT_EQ(nodes.elementsByTagName(QStringLiteral("node")).size(), 1);
    EXPECT_EQ(nodes.firstChildElement(QStringLiteral("node")).firstChildElement(QStringLiteral("name")).text(),
              QStringLiteral("Node2"));
}

} // namespace

int main(int argc, char **argv)
{
    // The Qt application object has to exist before the tests run threads and queued calls, and it
    // outlives them because it is destroyed only after RUN_ALL_TESTS returns.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
