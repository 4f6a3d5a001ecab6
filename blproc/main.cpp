#include <QCoreApplication>
#include <QTimer>

#include "blproc/blproc.h"
#include "blproc/stopsignal.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"

int main(int argc, char *argv[])
{
    // Before any other thread exists, so that every thread has them blocked.
    CStopSignal::blockSignals();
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
    CStopSignal::start([&controller](int signal) { controller.stopOnSignal(signal); });
    QTimer::singleShot(0, &controller, SLOT(slot_start()));
    // The run ends the process itself; should the loop ever return, the
    // process ends as every run does, never while a stop is under way.
    CGlobal::endProcess(app->exec());
}
