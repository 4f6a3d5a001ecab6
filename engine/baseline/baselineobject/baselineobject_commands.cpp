#include "engine/baseline/baselineobject/baselineobject.h"

#include <QMetaMethod>

#include "engine/global/global.h"
#include "engine/logger/logger.h"

void CBaseLineObject::receiveMessage(Command command)
{
    // A sender delivers one command over its connection (a finish command
    // excepted) and connects again for the next one.
    QObject *from = sender();
    if (command.code != kCmdFinish && from) {
        const int index = from->metaObject()->indexOfSignal(
            QMetaObject::normalizedSignature("messageToBaseline(Command)").constData());
        if (index >= 0) {
            // Every connection of that signal to this object: whichever way it
            // was made, the only slot it reaches here is this one.
            QObject::disconnect(from, from->metaObject()->method(index), this, QMetaMethod());
        }
    }
    FWR_LOG(m_logFile, 0,
            QStringLiteral("Received the command=%1 from baseline manager for baseline %2")
                .arg(QString::number(command.code), m_params.baselineId));
    m_commandQueue.append(command);
    processCommandQueue();
}

void CBaseLineObject::processCommandQueue()
{
    // Taken off before it is carried out: a command that fails or ends the
    // process is never carried out twice.
    while (!m_commandQueue.isEmpty())
        dispatchCommand(m_commandQueue.takeFirst());
}

void CBaseLineObject::dispatchCommand(const Command &command)
{
    switch (command.code) {
    case kCmdLoadSchedule:
        loadSchedule();
        checkSchedule();
        break;
    case kCmdResetSchedule:
        resetSchedule();
        break;
    case kCmdFinish:
        emitFinished();
        break;
    case kCmdStartInventory:
        startInventory();
        break;
    case kCmdAbort:
        abortInventory();
        break;
    default:
        break;
    }
}

void CBaseLineObject::SignatureProcessingDone()
{
    postTask(QObject::tr("Revalidation completed."), QObject::tr("Revalidation completed."));
    updateCommandStatus(QStringLiteral("inventory_completed"), QObject::tr("Revalidation completed."));
    m_keepBaselineRows = false;
    m_params.componentList = getComponentList();
    if (!m_params.baselineId.contains(QLatin1String("BP_PREREQ_"), Qt::CaseInsensitive))
        CGlobal::reportBaselineStatus(m_params.locationId, m_params.baselineId);
}
