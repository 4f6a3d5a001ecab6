// Reading one component configuration file into new values: a shell script
// of export lines ("*.sh"), or a keyed file of "[<name>]" headers each
// followed by its value lines.

#include "engine/baseline/componentconfigutility/componentconfigutility.h"

#include <QFile>
#include <QObject>
#include <QTextCodec>
#include <QTextStream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/global/global.h"
#include "engine/logger/logger.h"

namespace {

const char kOpen[] = "[<";
const char kClose[] = ">]";
const char kExport[] = "export";

// Opens a configuration file for reading. Only a regular file reached
// without following a link is opened: a link is not followed, and a FIFO
// or device is refused before a read could block on it.
bool openRegularFile(const QString &path, QFile &file)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool isHeaderLine(const QString &line)
{
    return line.startsWith(QLatin1String(kOpen)) && line.endsWith(QLatin1String(kClose));
}

bool isCommentLine(const QString &line)
{
    return line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1String("//"));
}

// A value as the shell reads a double-quoted word: a backslash before a
// backslash, a double quote, a dollar sign or a backquote gives that
// character alone; other double quotes are removed; everything else stays.
QString unquoteShellWord(const QString &word)
{
    QString value;
    value.reserve(word.size());
    for (int i = 0; i < word.size(); ++i) {
        const QChar c = word.at(i);
        if (c == QLatin1Char('\\') && i + 1 < word.size()) {
            const QChar next = word.at(i + 1);
            if (next == QLatin1Char('\\') || next == QLatin1Char('"') || next == QLatin1Char('$')
                || next == QLatin1Char('`')) {
                value.append(next);
                ++i;
                continue;
            }
        }
        if (c == QLatin1Char('"'))
            continue;
        value.append(c);
    }
    return value;
}

} // namespace

QString CComponentConfigUtility::normalizeLine(const QString &line)
{
    if (line.isNull())
        return line;
    QString normalized = line.trimmed();
    normalized.replace(QLatin1Char('\t'), QLatin1Char(' '));
    normalized = normalized.trimmed();
    // Never null: only the end of the stream gives a null line.
    return normalized.isNull() ? QStringLiteral("") : normalized;
}

QString CComponentConfigUtility::stripMarkers(const QString &line, const QString &open,
                                              const QString &close)
{
    // Both positions are taken in the line as given; the later piece is cut
    // first so that the earlier position still holds.
    const int closeAt = line.lastIndexOf(close);
    const int openAt = line.indexOf(open);
    QString name = line;
    if (closeAt >= 0 && openAt >= 0 && closeAt > openAt) {
        name.remove(closeAt, close.size());
        name.remove(openAt, open.size());
    } else if (closeAt >= 0 && openAt >= 0 && openAt > closeAt) {
        name.remove(openAt, open.size());
        name.remove(closeAt, close.size());
    } else if (closeAt >= 0) {
        name.remove(closeAt, close.size());
    } else if (openAt >= 0) {
        name.remove(openAt, open.size());
    }
    return name.trimmed();
}

bool CComponentConfigUtility::isKnownParameter(const QString &line, const QString &open,
                                               const QString &close,
                                               const QStringList &parameterNames)
{
    const QString name = stripMarkers(line, open, close);
    if (name.isEmpty())
        return false;
    return parameterNames.contains(name.toLower(), Qt::CaseSensitive);
}

bool CComponentConfigUtility::readShellConfig(QTextStream &stream, KeyValuePairs &pairs)
{
    int total = 0;
    int valid = 0;
    for (QString line = normalizeLine(stream.readLine()); !line.isNull();
         line = normalizeLine(stream.readLine())) {
        if (line.isEmpty())
            continue;
        ++total;
        if (line.startsWith(QLatin1String("#!"))
            || line.startsWith(QLatin1String("rpm -Uvh"), Qt::CaseInsensitive)) {
            ++valid;
            continue;
        }
        if (!line.startsWith(QLatin1String(kExport), Qt::CaseInsensitive))
            continue;
        const QStringList pieces = line.split(QLatin1Char('='), Qt::KeepEmptyParts);
        if (pieces.size() != 2)
            continue;
        ++valid;
        if (pieces.at(1).isEmpty())
            continue;
        // Only the leading keyword goes; the blank after it stays with the
        // name, and "export" elsewhere in a name is part of the name.
        pairs.append(qMakePair(pieces.at(0).mid(int(sizeof(kExport)) - 1),
                               unquoteShellWord(pieces.at(1))));
    }
    FWR_LOG(m_logFile, 0,
            QStringLiteral("Valid configuration lines = [%1] Total lines = [%2]")
                .arg(valid)
                .arg(total));
    return valid == total;
}

bool CComponentConfigUtility::readConfigLines(QTextStream &stream, QStringList &lines,
                                              const QStringList &parameterNames)
{
    const QString open = QString::fromLatin1(kOpen);
    const QString close = QString::fromLatin1(kClose);
    bool headerSeen = false;
    bool valueSeen = false;
    bool failed = false;
    // Every line is examined, the last one included.
    for (QString line = normalizeLine(stream.readLine()); !line.isNull();
         line = normalizeLine(stream.readLine())) {
        if (line.isEmpty() || isCommentLine(line))
            continue;
        const bool header = isHeaderLine(line);
        if (!headerSeen) {
            if (!header) {
                // Values before any header: the file is read no further.
                lines.append(line);
                return true;
            }
            if (!isKnownParameter(line, open, close, parameterNames)) {
                failed = true;
                break;
            }
            headerSeen = true;
            valueSeen = false;
            lines.append(line);
        } else if (header) {
            if (!isKnownParameter(line, open, close, parameterNames)) {
                failed = true;
                break;
            }
            // A header directly after another drops the one without a value.
            if (valueSeen)
                valueSeen = false;
            else
                lines.removeLast();
            lines.append(line);
        } else if (!valueSeen) {
            valueSeen = true;
            lines.append(line);
        } else if (line.startsWith(open) || line.endsWith(close)) {
            lines.clear();
            failed = true;
            break;
        } else {
            lines.append(line);
        }
    }
    if (failed) {
        FWR_LOG(m_logFile, 2, QStringLiteral("Parameter name is empty"));
        return false;
    }
    return true;
}

void CComponentConfigUtility::getKeyValuePairs(const QStringList &lines, KeyValuePairs &pairs)
{
    const QString open = QString::fromLatin1(kOpen);
    const QString close = QString::fromLatin1(kClose);
    QString name;
    QStringList values;
    const auto closeParameter = [&]() {
        if (!name.isEmpty())
            pairs.append(qMakePair(name, values.join(QLatin1Char('\n'))));
        name.clear();
        values.clear();
    };
    for (const QString &line : lines) {
        if (isHeaderLine(line)) {
            closeParameter();
            name = stripMarkers(line, open, close);
        } else {
            values.append(line);
        }
    }
    closeParameter();
}

HSharedPtr CComponentConfigUtility::createConfigData(const KeyValuePairs &pairs)
{
    HSharedPtr root(new CHIntent(QStringLiteral("tesk")));
    HSharedPtr data(new CHIntent());
    data->setHIntentList(QStringLiteral("param"), HIntentList(), true);
    for (const auto &pair : pairs) {
        CHIntent param;
        param.setString(QStringLiteral("name__attr"), pair.first);
        param.setString(QStringLiteral("value__attr"), pair.second);
        data->appendToHIntentList(QStringLiteral("param"), &param, true);
    }
    root->setHSharedPtr(QStringLiteral("config_file_data"), data, true);
    return root;
}

bool CComponentConfigUtility::importConfigFile(const QString &componentId,
                                               const QString &filePath,
                                               const QStringList &parameterNames)
{
    QFile file;
    if (!openRegularFile(filePath, file)) {
        FWR_LOG(m_logFile, 1,
                QObject::tr("Unable to open component configuration file %1").arg(filePath));
        return false;
    }
    QTextStream stream(&file);
    stream.setCodec(QTextCodec::codecForName("UTF-8"));

    KeyValuePairs pairs;
    if (filePath.endsWith(QLatin1String(".sh"))) {
        if (!readShellConfig(stream, pairs))
            pairs.clear();
    } else {
        QStringList lines;
        if (!readConfigLines(stream, lines, parameterNames) || lines.isEmpty()) {
            FWR_LOG(m_logFile, 1, QObject::tr("No configurable parameter found in config file"));
            return false;
        }
        getKeyValuePairs(lines, pairs);
    }
    file.close();
    if (pairs.isEmpty()) {
        FWR_LOG(m_logFile, 1,
                QObject::tr("Unable to prepare the key-value pairs from the parameter list"));
        return false;
    }

    const HSharedPtr root = createConfigData(pairs);
    if (!root) {
        FWR_LOG(m_logFile, 1, QObject::tr("Unable to allocate memory for 'config_file_data'."));
        return false;
    }
    bool ok = false;
    const HSharedPtr data = root->getHSharedPtr(QStringLiteral("config_file_data"), &ok);
    if (!data) {
        FWR_LOG(m_logFile, 1, QObject::tr("'config_file_data' is missing in the payload."));
        return false;
    }
    data->convertToList(QStringLiteral("param"));
    if (data->getHIntentList(QStringLiteral("param"), &ok).isEmpty())
        return false;

    // Empty values stay in the document handed to the save.
    bool saved = false;
    saveCfgData(componentId, data->toJson(CHIntent::JsonEmptyTexts::Keep), saved);
    return saved;
}
