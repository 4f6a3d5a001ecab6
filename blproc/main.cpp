#include <QCoreApplication>
#include <QTimer>

#include "blproc/blproc.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"

int main(int argc, char *argv[])
{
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
    QTimer::singleShot(0, &controller, SLOT(slot_start()));
    const int status = app->exec();
    if (CGlobal::gp_logger)
        CGlobal::gp_logger->sync();
    return status;
}
