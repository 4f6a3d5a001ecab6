#include "engine/common/rrlogger/runrecord.h"

#include "engine/global/global.h"
#include "engine/logger/logger.h"

#include <QFile>
#include <QLocale>

// The final execution log: at the end of a run the raw record gets its end
// line and the host text records are joined, in key order, into one readable
// file with a header that names the build and the start time.

namespace {

const qint64 kPieceSize = 100000;
const QString kCrLf = QStringLiteral("\r\n");
const QString kLocalHostKey = QStringLiteral("RunRecord127_0_0_1");

QString stars(int count)
{
    return QString(count, QLatin1Char('*'));
}

QString sectionTitle(const QString &key, bool start)
{
    if (key == kLocalHostKey)
        return start ? QStringLiteral("Local Host Messages Start") : QStringLiteral("Local Host Messages End***");
    QString host = key.mid(QStringLiteral("RunRecord").size());
    host.replace(QLatin1Char('_'), QLatin1Char('.'));
    return host + (start ? QStringLiteral(" Messages Start") : QStringLiteral(" Messages End"));
}

QString marker(const QString &key, bool start)
{
    return stars(25) + sectionTitle(key, start) + stars(25) + kCrLf + kCrLf;
}

} // namespace

QString CRunRecord::finalLogLinkPath(const QString &fileName)
{
    return olderLogDirPath() + QStringLiteral("/zeph") + fileName;
}

void CRunRecord::slot_close()
{
    createFinallog();
}

void CRunRecord::createFinallog()
{
    if (!m_rawFile)
        return;

    const auto writeText = [](QFile &file, const QString &text) {
        if (file.write(text.toLatin1()) == -1)
            FWR_LOG(CGlobal::g_gLogFilepath, 2,
                    QStringLiteral("CRunRecord::createFinallog message [%1] send failed").arg(text));
        else
            file.flush();
    };

    // 1. The raw record ends; from now on every message is dropped.
    const QString endLine = QStringLiteral("END|'")
                            + QLocale::c().toString(currentDateTime(), QStringLiteral("MM-dd-yyyy hh:mm:ss ap"))
                            + QStringLiteral("'\r\n");
    writeText(*m_rawFile, endLine);
    m_rawFile->close();
    delete m_rawFile;
    m_rawFile = nullptr;
    m_messageTable.clear();

    // 2. The final log beside the raw record.
    const QDir dir = getLogDirectory();
    if (!dir.exists())
        return;
    const QString name = QStringLiteral("fwr_execution_log_")
                         + QLocale::c().toString(currentDateTime(), QStringLiteral("MM-dd-yyyy_hh-mm-ss"))
                         + QStringLiteral(".log");
    const QString path = dir.absoluteFilePath(name);
    if (CGlobal::bQXT_mode)
        QFile::link(path, finalLogLinkPath(name));   // a failure is of no consequence

    QFile finalLog(path);
    // A final log left under the same name is written anew, not over in part.
    if (!finalLog.open(QIODevice::ReadWrite | QIODevice::Truncate))
        return;

    const QStringList fields = m_startLine.split(QLatin1Char('|'));
    const QString build = fields.value(1);
    const QString time = fields.value(2);
    writeText(finalLog, stars(75) + kCrLf + kCrLf + QString(21, QLatin1Char(' ')) + QStringLiteral("FWR Execution Log")
                            + kCrLf + kCrLf + QStringLiteral("Build: ") + build + kCrLf + QStringLiteral("Time:  ")
                            + time + kCrLf + kCrLf + stars(75) + kCrLf + kCrLf);

    // 3. One section per host text record, in key order; each record goes.
    for (auto it = m_textFiles.begin(); it != m_textFiles.end(); it = m_textFiles.erase(it)) {
        QFile *file = it.value();
        file->seek(0);
        writeText(finalLog, marker(it.key(), true));
        for (;;) {
            const QByteArray piece = file->read(kPieceSize);
            if (piece.isEmpty())
                break;
            if (finalLog.write(piece) == -1)
                FWR_LOG(CGlobal::g_gLogFilepath, 2,
                        QStringLiteral("CRunRecord::createFinallog message [%1] send failed")
                            .arg(QString::fromLatin1(piece)));
            else
                finalLog.flush();
        }
        writeText(finalLog, marker(it.key(), false));
        file->remove();
        delete file;
    }
    finalLog.close();
}
