#include <QCoreApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>

#include "blproc/blproc.h"
#include "blproc/runlimits.h"
#include "blproc/stopsignal.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"

int main(int argc, char *argv[])
{
    // Before any other thread exists, so that every thread has them blocked.
    CStopSignal::blockSignals();
    // A write past the file-size limit (RLIMIT_FSIZE) fails with EFBIG, as a
    // full file system fails it, and the run reports it; it does not end the
    // process by SIGXFSZ. The commands inherit it ignored (their shells
    // ignore it as well) and keep their own lower bound.
    std::signal(SIGXFSZ, SIG_IGN);
    // Qt's own event dispatcher: one wake-up descriptor an event loop, which
    // the run's descriptors are counted with (CRunLimits).
    qputenv("QT_NO_GLIB", "1");
    QString cannotRun;
    if (!CRunLimits::prepare(&cannotRun)) {
        std::fprintf(stderr, "[ERROR] The worker does not run: %s.\n",
                     cannotRun.toLocal8Bit().constData());
        std::fflush(stderr);
        return 0;
    }
    // It takes the environment's locale (setlocale(LC_ALL, "")), the one the
    // package tools run in, from which the tar reader learns which bytes
    // stand for themselves.
    QCoreApplication *app = new QCoreApplication(argc, argv);

    if (argc <= 3) {
        CGlobal::printToStdout(QStringLiteral("\nThe number of arguments passed is not sufficient.\n"));
        CGlobal::printToStdout(QStringLiteral("Usage: %1 <DB_File path> <Location_id> <Baseline_id> \n")
                                   .arg(QString::fromUtf8(argv[0])));
        delete app;
        return 1;
    }

    // The processes that the package tools leave when their commands are
    // stopped come to this process, which reaps them, whatever its PID.
    CGlobal::becomeChildReaper();
    CBlProc controller(argv);
    // Without the thread that takes the stop signals a stop could not end
    // the run's commands and folders: the run does no work then.
    if (!CStopSignal::start([&controller](int signal) { controller.stopOnSignal(signal); }))
        CGlobal::noteStartProblem(
            QStringLiteral("the stop signals (SIGTERM, SIGINT, SIGHUP) cannot be taken: %1")
                .arg(CStopSignal::startProblem()));
    QTimer::singleShot(0, &controller, SLOT(slot_start()));
    // The run ends the process itself; should the loop ever return, the
    // process ends as every run does, never while a stop is under way.
    CGlobal::endProcess(app->exec());
}
