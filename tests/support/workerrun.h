// Runs a package worker the way the inventory pipeline does: moved to a
// QThread of its own, its run slot started by the thread, its signals
// received on the test's thread in the order they came.

#ifndef FWR_TESTS_SUPPORT_WORKERRUN_H
#define FWR_TESTS_SUPPORT_WORKERRUN_H

#include <QEventLoop>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include "support/testutil.h"

namespace fwrtest {

// "done", "failed" and "finished" in the order the worker sent them; the
// worker is deleted once the thread has ended. A run that has not sent
// finished() within timeoutMs ends the wait with "timeout".
template <class Worker>
QStringList runWorker(Worker *worker, void (Worker::*run)(), void (Worker::*done)(),
                      void (Worker::*failed)(), int timeoutMs = 120000)
{
    ensureApp();
    QStringList signalsSeen;
    QEventLoop loop;
    QObject receiver;   // lives on this thread: the worker's signals arrive queued
    QThread thread;
    QObject::connect(&thread, &QThread::started, worker, run);
    QObject::connect(worker, done, &receiver, [&] { signalsSeen << QStringLiteral("done"); });
    QObject::connect(worker, failed, &receiver, [&] { signalsSeen << QStringLiteral("failed"); });
    QObject::connect(worker, &Worker::finished, &receiver, [&] {
        signalsSeen << QStringLiteral("finished");
        loop.quit();
    });
    QObject::connect(worker, &Worker::finished, &thread, &QThread::quit);
    worker->moveToThread(&thread);
    QTimer::singleShot(timeoutMs, &loop, [&] {
        signalsSeen << QStringLiteral("timeout");
        loop.quit();
    });
    thread.start(QThread::InheritPriority);
    loop.exec();
    thread.quit();
    thread.wait();
    delete worker;
    return signalsSeen;
}

} // namespace fwrtest

#endif
