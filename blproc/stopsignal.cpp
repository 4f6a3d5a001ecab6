/*
 * Turns SIGTERM, SIGINT and SIGHUP into one orderly stop that runs on an ordinary thread, not in a
 * signal handler. The signals are blocked first, so that they stay pending until a dedicated
 * thread collects them with sigwaitinfo. That thread passes the first one through a pipe to the
 * application's event loop and, if no stop begins there in time, runs the stop function itself. A
 * second thread ends the process if the stop takes too long.
 */
#include "blproc/stopsignal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "engine/global/global.h"

namespace {

int s_pipe[2] = {-1, -1};
QString s_startProblem;
CStopSignal::StopFunction s_stop;
std::atomic<int> s_signal{0};

sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

// Runs the stop on this thread when no other thread has begun it.
void stopHere(int signal)
{
    if (CGlobal::requestStop())
        s_stop(signal);
}

// The bound of the whole stop: whatever holds it up (a log file on a disk
// that hangs, say), the commands are killed and the process ends.
void endAfterBound(int signal)
{
    ::usleep(useconds_t(CStopSignal::kStopBoundMs) * 1000);
    std::fprintf(stderr, "blproc: the stop on %s did not end within %d ms; ending now\n",
                 CStopSignal::signalName(signal).toUtf8().constData(),
                 CStopSignal::kStopBoundMs);
    std::fflush(stderr);
    CGlobal::endCommandGroups(0);
    // _Exit runs no exit handlers or static destructors, which could hang on whatever held up the
    // stop. SIGTERM (15) gives status 143.
    std::_Exit(128 + signal);
}

void takeSignals()
{
    const sigset_t set = stopSignals();
    for (;;) {
        siginfo_t info;
        const int signal = ::sigwaitinfo(&set, &info);
        if (signal < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        int none = 0;
        // Only the first signal starts a stop: with SIGTERM taken, s_signal stays 15 and a later
        // SIGINT is consumed here without effect.
        if (!s_signal.compare_exchange_strong(none, signal))
            continue;
        // Started before the hand-over, so that the bound covers the wait for the event loop too.
        try {
            std::thread(endAfterBound, signal).detach();
        } catch (...) {
            // Without the bound the stop still runs; it has bounds of its own.
        }
        const char byte = char(signal);
        while (::write(s_pipe[1], &byte, 1) < 0 && errno == EINTR) {
        }
        QElapsedTimer waited;
        waited.start();
        // An event loop busy in a long call never reads the pipe; after kHandOverMs this thread
        // stops waiting for it.
        while (!CGlobal::stopRequested() && waited.elapsed() < CStopSignal::kHandOverMs)
            ::usleep(10000);
        stopHere(signal);
    }
}

} // namespace

void CStopSignal::blockSignals()
{
    // Threads inherit this mask from their creator, so a thread made earlier could still take a
    // signal with its default action and end the process.
    const sigset_t set = stopSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool CStopSignal::start(StopFunction stop)
{
    if (s_pipe[0] >= 0) {
        s_startProblem = QStringLiteral("they are taken already");
        return false;
    }
    if (::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        s_startProblem = QStringLiteral("their pipe could not be made: %1").arg(qt_error_string(errno));
        return false;
    }
    // Set before the notifier and the thread exist, as both call it without a lock.
    s_stop = std::move(stop);
    auto *notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier](int fd) {
        char byte = 0;
        if (::read(fd, &byte, 1) != 1)
            return;
        notifier->setEnabled(false);
        stopHere(static_cast<unsigned char>(byte));
    });
    try {
        std::thread(takeSignals).detach();
    } catch (const std::system_error &error) {
        s_startProblem = QStringLiteral("their thread could not be made: %1")
                             .arg(qt_error_string(error.code().value()));
        return false;
    } catch (...) {
        s_startProblem = QStringLiteral("their thread could not be made");
        return false;
    }
    return true;
}

QString CStopSignal::startProblem()
{
    return s_startProblem;
}

QString CStopSignal::signalName(int signal)
{
    switch (signal) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("signal %1").arg(signal);
    }
}
