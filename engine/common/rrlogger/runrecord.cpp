/*
 * Prepares a run-record writer for work and releases what it holds. Two constructors end in
 * init(), which for record type 0 clears leftovers from the log directory, sets up the older log
 * location, opens the raw record and writes its start line, then starts the execution-details
 * document and fills the message table. The folder paths and timestamps behind these steps come
 * from a root prefix and a clock that all writers of the process share under one mutex. Both must
 * therefore be set before a type 0 writer is constructed.
 */
#include "engine/common/rrlogger/runrecord.h"

#include "common/hintent/hintent.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QThread>

namespace {

// Guards the root prefix, its flag and the clock, which are process-wide and can be reached from
// several threads.
QMutex s_staticsMutex;
QString s_rootPrefix;
bool s_rootPrefixSet = false;
CRunRecord::Clock s_clock;

// Names this writer gives its own files: the host text records
// ("RunRecord" + host key; keys never hold a ".") and the raw records.
const QRegularExpression kHostRecordName(QStringLiteral("^RunRecord[0-9A-Za-z_:%\\-]+$"));
// Anchored at both ends and tied to ".raw", so a final execution log, which ends in ".log",
// survives the clean-up at the next start.
const QRegularExpression kRawRecordName(
    QStringLiteral("^fwr_execution_log_\\d{2}-\\d{2}-\\d{4}_\\d{2}-\\d{2}-\\d{2}\\.raw$"));

} // namespace

// ---- construction -------------------------------------------------------------

CRunRecord::CRunRecord() : QObject(nullptr), m_executionDetails(new CHIntent()) {}

CRunRecord::CRunRecord(int recordType, QIODevice *channel, const QHostAddress &address)
    : QObject(nullptr), m_channel(channel), m_recordType(recordType), m_hostAddress(address),
      m_executionDetails(new CHIntent())
{
    init();
}

CRunRecord::CRunRecord(int recordType)
    : QObject(nullptr), m_recordType(recordType), m_executionDetails(new CHIntent())
{
    if (recordType == 0 || recordType == 2 || recordType == 3)
        m_hostAddress.setAddress(QStringLiteral("localhost"));
    else
        m_hostAddress.clear();
    init();
}

// Only releases: the files stay on disk, and no final execution log is written here.
CRunRecord::~CRunRecord()
{
    if (m_executionDetailsFile) {
        m_executionDetailsFile->close();
        delete m_executionDetailsFile;
        m_executionDetailsFile = nullptr;
    }
    delete m_rawFile;
    m_rawFile = nullptr;
    qDeleteAll(m_textFiles);
    m_textFiles.clear();
    delete m_executionDetails;
    m_executionDetails = nullptr;
}

// ---- fixed folders and clock -----------------------------------------------------

QString CRunRecord::rootPrefix()
{
    QString prefix;
    {
        QMutexLocker lock(&s_staticsMutex);
        // Until a prefix is set, the environment is read again on each call, so a changed variable
        // takes effect at once.
        prefix = s_rootPrefixSet ? s_rootPrefix : QString::fromLocal8Bit(qgetenv("FWR_LOG_ROOT"));
    }
    // The folder paths begin with "/", so trailing slashes go: "/tmp/t//" becomes "/tmp/t", and
    // "/" alone becomes empty, the machine's root.
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    return prefix;
}

void CRunRecord::setRootPrefix(const QString &prefix)
{
    QMutexLocker lock(&s_staticsMutex);
    s_rootPrefix = prefix;
    s_rootPrefixSet = !prefix.isEmpty();
}

QString CRunRecord::defaultLogDirPath()
{
    return rootPrefix() + QStringLiteral("/var/log/fwr/");
}

QString CRunRecord::olderLogDirPath()
{
    return rootPrefix() + QStringLiteral("/var/zeph/log");
}

QString CRunRecord::readmeText()
{
    // The text names the folder as the machine knows it, whatever the root.
    return QStringLiteral("The directory %1 supersedes this log folder location.")
        .arg(QStringLiteral("/var/log/fwr/"));
}

void CRunRecord::setClock(const Clock &clock)
{
    QMutexLocker lock(&s_staticsMutex);
    s_clock = clock;
}

QDateTime CRunRecord::currentDateTime()
{
    Clock clock;
    {
        QMutexLocker lock(&s_staticsMutex);
        // The clock is copied under the lock and called after it is released. The mutex is not
        // recursive, so a clock that itself used setClock() or rootPrefix() would otherwise
        // deadlock.
        clock = s_clock;
    }
    return clock ? clock() : QDateTime::currentDateTime();
}

// ---- start-up ------------------------------------------------------------------

void CRunRecord::init()
{
    // Queued signals can carry these types only once they are registered. This precedes the type
    // test so that forwarding writers get it too.
    qRegisterMetaType<CRunRecord::MessageCode>("CRunRecord::MessageCode");
    qRegisterMetaType<QHostAddress>("QHostAddress");
    qRegisterMetaType<CRunRecord::executionType>("CRunRecord::executionType");

    // A forwarding writer keeps no files.
    if (m_recordType != 0)
        return;

    // Must come before openRawRecord(): the new raw record matches the same name pattern and would
    // be deleted.
    removeOldRecordFiles();

    if (!getLogDirectory().exists())
        QDir().mkpath(defaultLogDirPath());

    prepareOlderLogLocation();

    // On failure the start line stays empty and the message table unfilled.
    if (!openRawRecord())
        return;

    m_startLine = QStringLiteral("START|'FWR %1'|%2'\r\n")
                      .arg(CLogger::versionText(),
                           QLocale::c().toString(currentDateTime(), QStringLiteral("MM-dd-yyyy hh:mm:ss ap")));
    if (m_rawFile->write(m_startLine.toLatin1()) == -1)
        FWR_LOG(CGlobal::g_gLogFilepath, 2,
                QStringLiteral("CRunRecord::init message [%1] send failed").arg(m_startLine));
    else
        m_rawFile->flush();

    createExecutionDetailsXML();

    initEngineMessages();
    initAgentMessages();
}

bool CRunRecord::openRawRecord()
{
    // Without an am/pm mark "hh" counts 24 hours, whereas the start line counts 12: at 14:05:09 on
    // 7 March 2024 the name holds "03-07-2024_14-05-09" and the line "03-07-2024 02:05:09 pm". The
    // C locale keeps both independent of the machine's language.
    const QString name = QStringLiteral("fwr_execution_log_")
                         + QLocale::c().toString(currentDateTime(), QStringLiteral("MM-dd-yyyy_hh-mm-ss"))
                         + QStringLiteral(".raw");
    m_rawFile = new QFile(getLogDirectory().filePath(name));
    if (m_rawFile->open(QIODevice::ReadWrite))
        return true;

    // Without its raw record the writer drops every message; say so once.
    FWR_LOG(CGlobal::g_gLogFilepath, 2,
            QStringLiteral("CRunRecord::init raw record [%1] could not be opened: %2")
                .arg(m_rawFile->fileName(), m_rawFile->errorString()));
    delete m_rawFile;
    m_rawFile = nullptr;
    return false;
}

void CRunRecord::prepareOlderLogLocation()
{
    const QString olderPath = olderLogDirPath();

    if (CGlobal::bQXT_mode) {
        const QFileInfo parent(QFileInfo(olderPath).path());
        if (!parent.exists())
            QDir().mkpath(parent.filePath());
        // Only a link is replaced; a real folder or file there stays.
        const QFileInfo existing(olderPath);
        // isSymLink() also recognises a link whose target is gone. The old link has to go first,
        // since QFile::link() does not overwrite an existing name.
        if (existing.isSymLink())
            QFile::remove(olderPath);
        if (!QFile::link(defaultLogDirPath(), olderPath))
            FWR_LOG(CGlobal::g_gLogFilepath, 2, QStringLiteral("Symbolic link [%1] creation failed").arg(olderPath));
        return;
    }

    if (!QFileInfo::exists(olderPath))
        QDir().mkpath(olderPath);
    // Tested again because mkpath() may have failed; without the folder there is no place for a
    // README.
    if (!QFileInfo::exists(olderPath))
        return;

    QFile readme(olderPath + QStringLiteral("/README"));
    // ReadWrite does not truncate; writing starts at offset 0, so a later start puts the same
    // fixed text over itself.
    if (!readme.open(QIODevice::ReadWrite))
        return;
    const QString text = readmeText();
    if (readme.write(text.toLatin1()) == -1)
        FWR_LOG(CGlobal::g_gLogFilepath, 2, QStringLiteral("Readmefile filewrite [%1] send failed").arg(text));
    else
        readme.flush();
}

QDir CRunRecord::getLogDirectory() const
{
    if (!CGlobal::g_userLogDirPath.isEmpty())
        return QDir(CGlobal::g_userLogDirPath);
    return QDir(defaultLogDirPath());
}

void CRunRecord::removeOldRecordFiles()
{
    const QDir dir = getLogDirectory();
    if (!dir.exists())
        return;

    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                              QDir::Unsorted);
    QStringList names = entries.filter(kHostRecordName);
    names += entries.filter(kRawRecordName);
    for (const QString &name : qAsConst(names)) {
        // isFile() follows links and is true for a link to a plain file, hence the separate link
        // test.
        const QFileInfo info(dir.filePath(name));
        // Links and folders are never the writer's own.
        if (info.isSymLink() || !info.isFile())
            continue;
        QFile::remove(info.filePath());
    }
}

QString CRunRecord::rawFilePath() const
{
    return m_rawFile ? m_rawFile->fileName() : QString();
}

// ---- small operations ------------------------------------------------------------

void CRunRecord::setLogLevel(int level)
{
    // Relaxed order is enough: the level is a single value, and no other data is published through
    // it.
    m_logLevel.storeRelaxed(level);
}

int CRunRecord::logLevel() const
{
    return m_logLevel.loadRelaxed();
}

QString CRunRecord::joinList(const QStringList &list, const QString &separator)
{
    return list.join(separator);
}

void CRunRecord::slot_processEvents()
{
    // Null while the writer's thread has no dispatcher, for instance before it is started; the
    // call then does nothing.
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread());
    if (dispatcher)
        dispatcher->processEvents(QEventLoop::AllEvents);
}
