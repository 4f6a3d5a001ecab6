// What is logged once the process is stopping (CGlobal::requestStop): the
// stopping thread's entries are written, every other thread's are left out,
// since what those threads would report is the stop's doing. (Its own test
// program: the stop lasts for the rest of the process.)
#include <gtest/gtest.h>

#include <thread>

#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "support/templogger.h"
#include "support/testutil.h"

namespace {

class StopLog : public fwrtest::LoggedTest
{
};

TEST_F(StopLog, OnlyTheStoppingThreadIsLoggedOnceTheStopHasBegun)
{
    fwrtest::ensureApp();
    const auto fromAnotherThread = [](const QString &text) {
        bool quietened = false;
        std::thread other([&] {
            quietened = CGlobal::logQuietenedByStop();
            FWR_LOG(CGlobal::g_gLogFilepath, 2, text);
            FWR_LOG8(CGlobal::g_gLogFilepath, 1, text);
        });
        other.join();
        return quietened;
    };

    EXPECT_FALSE(fromAnotherThread(QStringLiteral("before the stop")));
    ASSERT_TRUE(CGlobal::requestStop());
    EXPECT_FALSE(CGlobal::requestStop());
    EXPECT_FALSE(CGlobal::logQuietenedByStop());
    EXPECT_TRUE(fromAnotherThread(QStringLiteral("a package failed after the stop")));
    FWR_LOG(CGlobal::g_gLogFilepath, 2, QStringLiteral("the stop itself"));

    const QString text = log();
    EXPECT_EQ(text.count(QStringLiteral("before the stop")), 2) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("after the stop"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("the stop itself"))) << text.toStdString();
}

} // namespace
