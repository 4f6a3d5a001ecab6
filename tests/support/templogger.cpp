/*
 * Swaps the process-wide logger and main log path for ones in a temporary folder and puts the old
 * values back on destruction. The constructor touches the globals only after the logger is fully
 * set up, so a null m_logger marks a set-up that failed and left them alone. Both log() readers
 * sync the logger before they read its file.
 */
#include "support/templogger.h"

#include <QFileInfo>

#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "support/testutil.h"

namespace fwrtest {

TempLogger::TempLogger()
{
    ensureApp();
    if (!m_tmp.isValid())
        return;
    m_root = QFileInfo(m_tmp.path()).canonicalFilePath();
    m_logPath = m_root + QStringLiteral("/engine.log");
    auto *logger = new CLogger(QStringLiteral("Global"), true);
    if (!logger->init() || !logger->addLogFile(m_logPath, QStringLiteral("Engine log"))) {
        delete logger;
        return;
    }
    logger->setDebugEnabled(true);
    m_logger = logger;
    mp_previousLogger = CGlobal::gp_logger;
    m_previousLogPath = CGlobal::g_gLogFilepath;
    CGlobal::gp_logger = m_logger;
    CGlobal::g_gLogFilepath = m_logPath;
}

TempLogger::~TempLogger()
{
    // Each global is put back only while it still holds this object's value, so a replacement
    // installed meanwhile stays.
    if (m_logger && CGlobal::gp_logger == m_logger)
        CGlobal::gp_logger = mp_previousLogger;
    if (m_logger && CGlobal::g_gLogFilepath == m_logPath)
        CGlobal::g_gLogFilepath = m_previousLogPath;
    delete m_logger;
}

QString TempLogger::log() const
{
    if (m_logger)
        m_logger->sync();
    return QString::fromUtf8(readFile(m_logPath));
}

QString TempLogger::addLog(const QString &fileName, const QString &title)
{
    const QString path = m_root + QLatin1Char('/') + fileName;
    if (!m_logger || !m_logger->addLogFile(path, title))
        return QString();
    return path;
}

QString TempLogger::log(const QString &fileName) const
{
    if (m_logger)
        m_logger->sync();
    return QString::fromUtf8(readFile(m_root + QLatin1Char('/') + fileName));
}

} // namespace fwrtest
