/*
 * Hands a launch status to other processes through one shared memory segment with a fixed key.
 * attachSharedMemory() has to succeed first; writeLaunchStatus() then serialises the status and
 * copies it in under the segment's lock, and detachSharedMemory() lets go of the segment. All
 * three work on the static g_sharedMemory, and their failures go to the main log or, without a
 * logger, are printed.
 */
#include "engine/global/global.h"

#include "engine/logger/logger.h"

#include <QBuffer>
#include <QDataStream>
#include <QObject>

#include <algorithm>
#include <cstring>

namespace {

const char *const kSourceName = "../../engine/global";
const char *const kSharedMemoryKey = "fwr_share_mem_binary_and_engine";

// Logs to the main log, or prints when no logger exists yet.
void report(int level, int line, const QString &message)
{
    if (CGlobal::gp_logger)
        CGlobal::gp_logger->log(CGlobal::g_gLogFilepath, level, QByteArray(kSourceName), line, message);
    else
        CGlobal::printToStdout(message);
}

} // namespace

bool CGlobal::attachSharedMemory()
{
    g_sharedMemory.setKey(QString::fromLatin1(kSharedMemoryKey));
    if (g_sharedMemory.attach(QSharedMemory::ReadWrite))
        return true;
    report(3, __LINE__,
           QObject::tr("Warning: Cannot attach this process to the shared memory (%1)").arg(g_sharedMemory.errorString()));
    return false;
}

bool CGlobal::writeLaunchStatus(qint32 status, QString &message)
{
    QBuffer buffer;
    bool written = false;
    if (!buffer.open(QBuffer::ReadWrite)) {
        report(3, __LINE__, QStringLiteral("Not able to open stream for shared memory."));
    } else {
        QDataStream out(&buffer);
        // The stream order is the layout a reader must follow: a 32-bit 1, the status, then the
        // message.
        out << qint32(1) << status << message;
        // Without an attached segment there is nothing to copy into.
        if (!g_sharedMemory.isAttached() || !g_sharedMemory.lock()) {
            report(3, __LINE__, QStringLiteral("Not able to get the lock of the shared memory."));
        } else {
            // A record longer than the segment is cut to fit, and the write still counts as done.
            const int size = std::min(g_sharedMemory.size(), static_cast<int>(buffer.size()));
            if (size > 0)
                std::memcpy(g_sharedMemory.data(), buffer.data().constData(), static_cast<size_t>(size));
            g_sharedMemory.unlock();
            written = true;
        }
    }
    if (written)
        return true;
    // On failure the caller's message is overwritten with this warning; on success it keeps its
    // text.
    message = QObject::tr("Warning: Not able to write the launch status to the shared memory.");
    report(1, __LINE__, message);
    return false;
}

void CGlobal::detachSharedMemory()
{
    if (g_sharedMemory.isAttached() && !g_sharedMemory.detach())
        report(3, __LINE__,
               QStringLiteral("Could not detach FWR engine from shared memory. Either the segment does not "
                              "exist or it is locked by another process."));
}
