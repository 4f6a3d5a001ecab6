#include "engine/common/rrlogger/rrlogger.h"

#include <QMutexLocker>

CRRLogger::CRRLogger() : QObject(nullptr), m_name(QStringLiteral("General")) {}

CRRLogger::~CRRLogger() = default;

void CRRLogger::log(int messageCode, const QStringList &args)
{
    QMutexLocker lock(&m_mutex);
    if (m_runRecord)
        Q_EMIT postToRunRecord(messageCode, args);
}

void CRRLogger::log(int messageCode, const QString &arg1, const QString &arg2)
{
    log(messageCode, QStringList{arg1, arg2});
}
