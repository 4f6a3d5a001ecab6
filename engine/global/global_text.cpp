// Small conversions of texts: module aliases, requirement kinds, GUIDs,
// status words, sizes, dates, and the host addresses of this machine.
#include "engine/global/global.h"

#include "common/hintent/hintent.h"
#include "engine/logger/logger.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <clocale>
#include <ctime>
#include <cwchar>
#include <locale.h>
#include <netdb.h>
#include <sys/socket.h>
#include <vector>

namespace {

// Cuts one field of a module alias off its front: the text before tag (all of
// it when the tag does not occur). The field's value is "*" when it holds a
// wildcard, else the field without its first skip characters.
QString cutAliasField(QString &alias, const QString &tag, int skip)
{
    // The tag itself stays at the front of alias, so the next field begins with its own letters
    // and skip has to count them. With tag "d" and skip 5, "v00008086d00001572" gives "8086" and
    // leaves "d00001572". The search is case-sensitive, so an upper-case D among the digits does
    // not end the field.
    const int at = alias.indexOf(tag);
    const QString field = at < 0 ? alias : alias.left(at);
    alias.remove(0, field.length());
    if (field.contains(QLatin1Char('*')))
        return QStringLiteral("*");
    return field.mid(skip);
}

// The word at index of a list of words; empty when index lies outside it.
template <int N>
QString wordAt(const char *const (&words)[N], int index)
{
    return index >= 0 && index < N ? QString::fromLatin1(words[index]) : QString();
}

// Parses text as an IP address into address and gives its protocol;
// UnknownNetworkLayerProtocol when the text is none.
QAbstractSocket::NetworkLayerProtocol parseAddress(const QString &text, QHostAddress &address)
{
    if (text.isEmpty() || !address.setAddress(text))
        return QAbstractSocket::UnknownNetworkLayerProtocol;
    return address.protocol();
}

// The address texts of every interface that is up, in the order the system
// lists interfaces and their addresses.
QStringList upInterfaceAddresses()
{
    // A link-local IPv6 text can carry a scope after '%'; callers that do not want those filter on
    // that character.
    QStringList texts;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        if (!(interface.flags() & QNetworkInterface::IsUp))
            continue;
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries)
            texts.append(entry.ip().toString());
    }
    return texts;
}

} // namespace

// Splits a PCI alias into its four identifiers and stores them in record. False means only that
// the alias is a generic one to be dropped; a null record just skips the storing and still gives
// true.
bool CGlobal::parsePciModalias(const QString &componentFileName, QString modalias,
                               const QSharedPointer<CHIntent> &record)
{
    if (modalias.contains(QLatin1String("d*sv*sd*"))) {
        FWR_LOG(g_gLogFilepath, 0,
                QStringLiteral("Removing modalias %1 from %2 that is applied generically.")
                    .arg(modalias, componentFileName));
        return false;
    }

    // Of several aliases in one text only the first "pci:" entry is used, up to the next marker.
    // Text with "pci" but no "pci:" is cleared, which makes all four identifiers empty. Text
    // without "pci" is taken as a bare alias.
    if (modalias.contains(QLatin1String("pci"))) {
        const QString marker = QStringLiteral("pci:");
        const int first = modalias.indexOf(marker);
        if (first < 0) {
            modalias.clear();
        } else {
            const int start = first + marker.length();
            const int next = modalias.indexOf(marker, start);
            modalias = next < 0 ? modalias.mid(start) : modalias.mid(start, next - start);
        }
    }

    // v<8 digits>d<8 digits>sv<8 digits>sd<8 digits>bc...: the identifiers
    // are the last four digits of each field.
    const QString vendor = cutAliasField(modalias, QStringLiteral("d"), 5);
    // These cuts must run in field order, since each one shortens modalias for the next. The skip
    // is 5 after the one-letter "d" and 6 after "sv" and "sd": the letters plus four leading
    // digits.
    const QString device = cutAliasField(modalias, QStringLiteral("sv"), 5);
    const QString subVendor = cutAliasField(modalias, QStringLiteral("sd"), 6);
    const QString subDevice = cutAliasField(modalias, QStringLiteral("bc"), 6);

    if (record) {
        record->setString(QStringLiteral("component_file_name"), componentFileName);
        record->setString(QStringLiteral("vendor"), vendor);
        record->setString(QStringLiteral("device"), device);
        record->setString(QStringLiteral("sub_vendor"), subVendor);
        record->setString(QStringLiteral("sub_device"), subDevice);
        record->setString(QStringLiteral("device_type"), QStringLiteral("pci"));
    }
    return true;
}

int CGlobal::getRequirementType(const QString &name, QString &kind)
{
    // Tested before the slash, so a library given with its path, such as "/usr/lib/libx.so.1",
    // counts as a library and not as a file.
    if (name.contains(QLatin1String(".so"))) {
        kind = QStringLiteral("library");
        return 2;
    }
    if (name.contains(QLatin1Char('/'))) {
        kind = QStringLiteral("file");
        return 1;
    }
    kind = QStringLiteral("package");
    return 3;
}

// Reverses the bytes of the first three groups and leaves the last two in order, as the
// mixed-endian GUID form needs. "12345678-1234-5678-..." becomes "78563412-3412-7856-...". The
// result has dashes and upper-case letters even when the input had neither.
QString CGlobal::swapGuidByteOrder(QString guid)
{
    const QChar dash(QLatin1Char('-'));
    if (!guid.contains(dash)) {
        const QStringList pieces{guid.mid(0, 8), guid.mid(8, 4), guid.mid(12, 4),
                                 guid.mid(16, 4), guid.mid(20)};
        guid = pieces.join(dash);
    }

    QStringList pieces = guid.split(dash, Qt::KeepEmptyParts);
    for (int i = 0; i < 3 && i < pieces.size(); ++i) {
        bool ok = false;
        quint32 value = pieces.at(i).toUInt(&ok, 16);
        // A group that is no hexadecimal number, or is too big for 32 bits, becomes zeros instead
        // of failing the call.
        if (!ok)
            value = 0;
        const QString swapped =
            QStringLiteral("%1").arg(qbswap(value), 8, 16, QLatin1Char('0'));
        // A four-digit group is swapped as a 32-bit value, which moves its bytes to the top: 1234
        // turns into 34120000, and the left four digits are the answer.
        pieces[i] = i == 0 ? swapped : swapped.left(4);
    }
    return pieces.join(dash).toUpper();
}

// Reads the GUID's bytes as characters, from the fourth byte of the swapped form on.
// "41000000-4342-..." swaps to "00000041-4243-...", loses its first six digits and begins with
// "ABC".
QString CGlobal::getGuidText(const QString &guid)
{
    QString digits = swapGuidByteOrder(guid);
    digits.remove(QLatin1Char('-'));
    digits.remove(0, 6);

    QString result;
    for (int i = 0; i < digits.length(); i += 2) {
        bool ok = false;
        const uint value = digits.mid(i, 2).toUInt(&ok, 16);
        if (!ok)
            break;   // the rest is no hexadecimal text
        // Zero bytes are skipped only ahead of the first character; later ones go into the text as
        // null characters.
        if (value == 0 && result.isEmpty())
            continue;
        result.append(QChar(value));
    }
    return result;
}

QString CGlobal::getCriticalityText(int criticality)
{
    static const char *const words[] = {"Optional", "Recommended", "Critical"};
    return wordAt(words, criticality);
}

QString CGlobal::getUpdateStatusText(int status)
{
    static const char *const words[] = {"ReadyToUpdate", "NoUpdatedNeeded",
                                        "FailedDependencies", "NeedsConfiguration"};
    return wordAt(words, status);
}

// Status 0 with criticality 2 gives "ReadyToUpdate,Critical" and a line break. A number out of
// range leaves its word empty, but the comma and the break remain.
QString CGlobal::getUpdateStatusLine(int status, int criticality)
{
    return getUpdateStatusText(status) + QLatin1Char(',') + getCriticalityText(criticality)
        + QLatin1Char('\n');
}

// Gives -1 for an empty location, 1 for FTP, 2 for HTTP, 3 for HTTPS, 4 for a path that starts
// with two backslashes, and 0 for everything else, such as a local path.
int CGlobal::getLocationProtocol(const QString &location)
{
    if (location.isEmpty())
        return -1;
    if (location.startsWith(QLatin1String("http://"), Qt::CaseInsensitive))
        return 2;
    if (location.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return 3;
    if (location.startsWith(QLatin1String("\\\\")))
        return 4;
    if (location.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive))
        return 1;
    return 0;
}

// The caller's text is turned to upper case as a side effect. Blanks are not trimmed, so " yes" is
// false.
bool CGlobal::textToBool(QString &text)
{
    if (text.isEmpty())
        return false;
    text = text.toUpper();
    return text == QLatin1String("TRUE") || text == QLatin1String("YES")
        || text == QLatin1String("1");
}

QString CGlobal::getSizeText(qint64 size)
{
    static const char *const units[] = {"Bytes", "KB", "MB", "GB"};
    const int lastUnit = 3;
    float value = static_cast<float>(size);
    int unit = 0;
    // The comparison is strict: 1024 stays "1024.00Bytes", while 1536 becomes "1.50KB". Values
    // past the last unit keep growing in GB, and negative sizes stay in Bytes.
    while (value > 1024.0f && unit < lastUnit) {
        value *= 1.0f / 1024.0f;
        ++unit;
    }
    return QString::number(static_cast<double>(value), 'f', 2) + QLatin1String(units[unit]);
}

// Replaces a version that holds a date in parentheses by that date, year first: "A01 (03/15/2010)"
// becomes "2010.03.15". The argument is changed in place and also returned. Without parentheses,
// or with fewer than three parts between slashes, it stays as it was.
QString CGlobal::convertDateToVersion(QString &version)
{
    if (version.contains(QLatin1Char('(')) && version.contains(QLatin1Char(')'))) {
        QString date = version.mid(version.lastIndexOf(QLatin1Char('(')) + 1);
        date.remove(QLatin1Char(')'));
        const QStringList parts = date.split(QLatin1Char('/'), Qt::KeepEmptyParts);
        if (parts.size() < 3) {
            FWR_LOG(g_gLogFilepath, 0,
                    QStringLiteral("Invalid Date %1, Returning previous version").arg(version));
        } else {
            version = QStringLiteral("%1.%2.%3").arg(parts.at(2), parts.at(0), parts.at(1));
        }
    }
    return version;
}

QString CGlobal::getHttpReasonPhrase(int code)
{
    switch (code) {
    case 100: return QStringLiteral("Continue");
    case 101: return QStringLiteral("Switching Protocols");
    case 200: return QStringLiteral("OK");
    case 201: return QStringLiteral("Created");
    case 202: return QStringLiteral("Accepted");
    case 203: return QStringLiteral("Non-Authoritative Information");
    case 204: return QStringLiteral("No Content");
    case 205: return QStringLiteral("Reset Content");
    case 206: return QStringLiteral("Partial Content");
    case 300: return QStringLiteral("Multiple Choices");
    case 301: return QStringLiteral("Moved Permanently");
    case 302: return QStringLiteral("Found");
    case 303: return QStringLiteral("See Other");
    case 304: return QStringLiteral("Not Modified");
    case 305: return QStringLiteral("Use Proxy");
    case 307: return QStringLiteral("Temporary Redirect");
    case 400: return QStringLiteral("Bad Request");
    case 401: return QStringLiteral("Unauthorized");
    case 402: return QStringLiteral("Payment Required");
    case 403: return QStringLiteral("Forbidden");
    case 404: return QStringLiteral("Not Found");
    case 405: return QStringLiteral("Method Not Allowed");
    case 406: return QStringLiteral("Not Acceptable");
    case 407: return QStringLiteral("Proxy Authentication Required");
    case 408: return QStringLiteral("Request Time-out");
    case 409: return QStringLiteral("Conflict");
    case 410: return QStringLiteral("Gone");
    case 411: return QStringLiteral("Length Required");
    case 412: return QStringLiteral("Precondition Failed");
    case 413: return QStringLiteral("Request Entity Too Large");
    case 414: return QStringLiteral("Request-URI Too Large");
    case 415: return QStringLiteral("Unsupported Media Type");
    case 416: return QStringLiteral("Requested range not satisfiable");
    case 417: return QStringLiteral("Expectation Failed");
    case 500: return QStringLiteral("Internal Server Error");
    case 501: return QStringLiteral("Not Implemented");
    case 502: return QStringLiteral("Bad Gateway");
    case 503: return QStringLiteral("Service Unavailable");
    case 504: return QStringLiteral("Gateway Time-out");
    case 505: return QStringLiteral("HTTP Version not supported");
    default: return QStringLiteral("Unknown");
    }
}

// Gives 'a' to 'f' for 10 to 15 and runs on past them, so 16 gives 'g'; callers must keep the
// value below 16 to get a hexadecimal digit. Negative input gives -1.
int CGlobal::hexDigitChar(int value)
{
    if (value < 0)
        return -1;
    if (value < 10)
        return '0' + value;
    // No upper bound; computed without signed overflow for huge values.
    return static_cast<int>(static_cast<unsigned int>(value) - 10u + 'a');
}

bool CGlobal::checkCodeAndLevel(int level, int code)
{
    return (code == 1001 || code == 1002) && level > 4;
}

// The pattern may match anywhere in the text unless it carries its own anchors. An invalid pattern
// counts as no match.
bool CGlobal::matchesRegExp(const QString &text, const QString &pattern)
{
    const QRegularExpression expression(pattern);
    if (!expression.isValid())
        return false;
    return expression.match(text).hasMatch();
}

QString &CGlobal::removeControlCharacters(QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : qAsConst(text)) {
        const ushort code = c.unicode();
        // Backspace, tab, line feed, vertical tab and carriage return are kept; form feed, the
        // null character and DEL are among those removed. Codes from 0x80 up pass through.
        const bool control = (code < 0x20 && !(code >= 0x08 && code <= 0x0B) && code != 0x0D)
            || code == 0x7F;
        if (!control)
            kept.append(c);
    }
    text = kept;
    return text;
}

// Condenses a tool's error output to one line: the first non-blank lines, trimmed and joined by "
// | ", with " ..." at the end when something was left out. Three limits apply in turn, on bytes
// read, lines kept and characters joined; the closing dots come on top of the last.
QString CGlobal::toolErrorStart(const QByteArray &errorOutput)
{
    const QByteArray start = errorOutput.left(kErrorStartBytes);
    QStringList kept;
    bool more = errorOutput.size() > start.size();
    // The logger's own split: a break it would start a line at ends a line
    // here, and controls are written as it writes them.
    for (const QByteArray &raw : start.split('\n')) {
        for (const QString &line : CLoggerPrivate::messageLines(QString::fromUtf8(raw.constData(), raw.size()))) {
            const QString text = line.trimmed();
            if (text.isEmpty())
                continue;
            // With the lines full, the scan goes on until another non-blank line turns up.
            // Trailing blank lines alone therefore do not bring the dots.
            if (kept.size() == kToolErrorLines) {
                more = true;
                break;
            }
            kept << text;
        }
        // The break above leaves only the inner loop. This one ends the outer loop too, also when
        // the byte limit had already set more.
        if (more && kept.size() == kToolErrorLines)
            break;
    }
    QString joined = kept.join(QStringLiteral(" | "));
    if (joined.size() > kToolErrorChars) {
        int keep = kToolErrorChars;
        // Cutting after a high surrogate would leave half a character, so that half is dropped as
        // well.
        if (joined.at(keep - 1).isHighSurrogate())
            --keep;
        joined.truncate(keep);
        more = true;
    }
    if (more && !joined.isEmpty())
        joined += QStringLiteral(" ...");
    return joined;
}

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The number (1 to 99) of the marker that starts at i, with its length in
// characters; 0 when no marker starts there.
int markerAt(const QString &text, int i, int &length)
{
    length = 0;
    if (text.at(i) != QLatin1Char('%') || i + 1 >= text.size() || !isAsciiDigit(text.at(i + 1)))
        return 0;
    int number = text.at(i + 1).unicode() - '0';
    int size = 2;
    // Takes a second digit whenever there is one: "%123" is marker 12 followed by a plain "3", and
    // "%05" is marker 5 with length 3. "%0" and "%00" are no markers.
    if (i + 2 < text.size() && isAsciiDigit(text.at(i + 2))) {
        number = number * 10 + (text.at(i + 2).unicode() - '0');
        size = 3;
    }
    if (number == 0)
        return 0;
    length = size;
    return number;
}

} // namespace

// Fills markers by rank, as QString::arg does: the lowest number present gets the first argument,
// whatever that number is. "%3 of %1" with "a" and "b" gives "b of a". Repeated markers get the
// same argument, surplus arguments are ignored, and markers without an argument stay in the text.
QString CGlobal::fillMarkers(const QString &text, const QStringList &args)
{
    if (args.isEmpty())
        return text;
    QList<int> numbers;
    for (int i = 0; i < text.size(); ++i) {
        int length = 0;
        const int number = markerAt(text, i, length);
        if (number == 0)
            continue;
        if (!numbers.contains(number))
            numbers << number;
        // The loop adds one itself, so this moves to just behind the marker.
        i += length - 1;
    }
    std::sort(numbers.begin(), numbers.end());
    QHash<int, int> argumentOf;
    for (int k = 0; k < numbers.size() && k < args.size(); ++k)
        argumentOf.insert(numbers.at(k), k);

    // The result is built in one pass over the original text, so a "%1" inside an argument is
    // copied as it is and not filled in turn.
    QString result;
    result.reserve(text.size());
    for (int i = 0; i < text.size();) {
        int length = 0;
        const int number = markerAt(text, i, length);
        const auto found = number == 0 ? argumentOf.constEnd() : argumentOf.constFind(number);
        if (found != argumentOf.constEnd()) {
            result += args.at(found.value());
            i += length;
        } else {
            result += text.at(i);
            ++i;
        }
    }
    return result;
}

QString CGlobal::getTimeZoneName()
{
    // The environment's locale is taken for this thread only and the
    // thread's previous locale restored afterwards.
    locale_t own = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
    // newlocale fails when the environment names a locale that is not installed; the "C" locale
    // then stands in.
    if (own == static_cast<locale_t>(nullptr))
        own = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    locale_t previous = static_cast<locale_t>(nullptr);
    if (own != static_cast<locale_t>(nullptr))
        previous = uselocale(own);

    const time_t now = ::time(nullptr);
    struct tm local;
    QString name;
    if (localtime_r(&now, &local)) {
        wchar_t buffer[1024];
        // wcsftime gives 0 when the name does not fit, which leaves an empty name.
        const size_t length = wcsftime(buffer, sizeof(buffer) / sizeof(buffer[0]), L"%Z", &local);
        name = QString::fromWCharArray(buffer, static_cast<int>(length));
    }

    if (own != static_cast<locale_t>(nullptr)) {
        // The thread must be switched back before own is freed, because a locale still in use may
        // not be released.
        uselocale(previous);
        freelocale(own);
    }
    return name;
}

// Puts an IPv6 address in brackets, so that its colons are not confused with the one before a
// port. Addresses come back in Qt's own spelling, "fe80:0:0:0:0:0:0:1" as "[fe80::1]"; text that
// is no address, such as a host name, is returned unchanged.
QString CGlobal::formatHostForUrl(const QString &address)
{
    QHostAddress host;
    switch (parseAddress(address, host)) {
    case QAbstractSocket::IPv4Protocol:
        return host.toString();
    case QAbstractSocket::IPv6Protocol:
        return QStringLiteral("[%1]").arg(host.toString());
    default:
        return address;
    }
}

QString CGlobal::getFirstAddressPart(const QString &address)
{
    QHostAddress host;
    switch (parseAddress(address, host)) {
    case QAbstractSocket::IPv4Protocol:
        return address.section(QLatin1Char('.'), 0, 0);
    case QAbstractSocket::IPv6Protocol:
        return address.section(QLatin1Char(':'), 0, 0);
    default:
        return address;
    }
}

// Writes out a "::" only at the end of the address: "fe80::" becomes "fe80:0:0:0:0:0:0:0". A "::"
// elsewhere is left alone.
QString CGlobal::expandIpv6Address(const QString &address)
{
    if (!address.endsWith(QLatin1String("::")))
        return address;
    QString expanded = address.left(address.length() - 2);
    while (expanded.count(QLatin1Char(':')) + 1 < 8)
        expanded.append(QLatin1String(":0"));
    return expanded;
}

// The order matters: a closing bracket would hide the trailing "::" from expandIpv6Address(),
// which also counts colons and so has to run before they become dots. "[fe80::]" ends as
// "fe80.0.0.0.0.0.0.0". The argument is changed too.
QString CGlobal::addressToFileName(QString &address)
{
    address.remove(QLatin1Char('['));
    address.remove(QLatin1Char(']'));
    address = expandIpv6Address(address);
    address.replace(QLatin1Char(':'), QLatin1Char('.'));
    return address;
}

QStringList CGlobal::resolveHostNames(const QString &address)
{
    // Text that does not start with a digit is taken for a name and returned as the only entry; so
    // is an empty text. Whatever starts with a digit must be a dotted IPv4 address, or the list
    // comes back empty.
    if (address.isEmpty() || !address.at(0).isDigit())
        return QStringList{address};

    struct in_addr ipv4;
    const QByteArray latin = address.toLatin1();
    if (inet_pton(AF_INET, latin.constData(), &ipv4) != 1) {
        FWR_LOG(g_gLogFilepath, 0, QStringLiteral("Convert ip failed on %1").arg(address));
        return QStringList();
    }

    // The re-entrant look-up keeps its results in a buffer of this call.
    std::vector<char> buffer(1024);
    struct hostent entry;
    struct hostent *found = nullptr;
    int lookupError = 0;
    int rc = 0;
    // ERANGE means the buffer was too small, so it doubles from 1024 bytes and the look-up is
    // repeated, the last time with 1 MiB.
    while ((rc = gethostbyaddr_r(&ipv4, sizeof(ipv4), AF_INET, &entry, buffer.data(),
                                 buffer.size(), &found, &lookupError))
               == ERANGE
           && buffer.size() < 1024 * 1024)
        buffer.resize(buffer.size() * 2);
    // A return code of 0 does not mean a hit: an address without an entry can leave found null.
    if (rc != 0 || !found || !found->h_name) {
        FWR_LOG(g_gLogFilepath, 0, QStringLiteral("Could not resolve %1").arg(address));
        return QStringList();
    }

    // The entry's strings lie in buffer, so they are copied into the list before it goes out of
    // scope. The official name comes first, then the aliases.
    QStringList names{QString::fromLocal8Bit(found->h_name)};
    for (char **alias = found->h_aliases; alias && *alias; ++alias)
        names.append(QString::fromLocal8Bit(*alias));
    return names;
}

// Lists IPv4 addresses before IPv6 ones. Prepending reverses the IPv4 order: A, B and ::1 from the
// system give B, A, ::1. The list is never empty; with no interface up it is "localhost" and
// "::1".
QStringList CGlobal::getLocalIpAddresses()
{
    const QString ipv6Loopback = QStringLiteral("::1");
    QStringList addresses;
    bool loopbackSeen = false;
    const QStringList texts = upInterfaceAddresses();
    for (const QString &text : texts) {
        if (text == ipv6Loopback) {
            addresses.append(text);
            loopbackSeen = true;
        } else if (text.contains(QLatin1Char(':'))) {
            addresses.append(text);
        } else {
            addresses.prepend(text);
        }
    }
    if (addresses.isEmpty())
        addresses.append(QStringLiteral("localhost"));
    if (!loopbackSeen)
        addresses.append(ipv6Loopback);
    return addresses;
}

// Sorts the addresses into four groups and joins them as IPv4, "localhost", IPv6, "::1". Addresses
// with a scope are left out. Each 127.x address becomes its own "localhost" entry, so that word
// can occur more than once; without loopback the result may be empty.
QStringList CGlobal::getLocalAddresses(bool excludeLoopback)
{
    QStringList ipv4;
    QStringList loopback;
    QStringList ipv6;
    QStringList ipv6Loopback;
    const QStringList addresses = getLocalIpAddresses();
    for (const QString &address : addresses) {
        if (address.contains(QLatin1Char('%')))
            continue;
        if (address.startsWith(QLatin1String("127.")) || address == QLatin1String("localhost"))
            loopback.append(QStringLiteral("localhost"));
        else if (!address.contains(QLatin1Char(':')))
            ipv4.append(address);
        else if (address == QLatin1String("::1"))
            ipv6Loopback.append(address);
        else
            ipv6.append(address);
    }
    if (excludeLoopback)
        return ipv4 + ipv6;
    return ipv4 + loopback + ipv6 + ipv6Loopback;
}

QStringList CGlobal::getLocalIpv6Addresses()
{
    QStringList addresses;
    const QStringList texts = upInterfaceAddresses();
    for (const QString &text : texts) {
        const QString lower = text.toLower();
        // Loopback is skipped here and added once after the loop, so "::1" is the last entry
        // whether or not the system listed it.
        if (text == QLatin1String("0:0:0:0:0:0:0:1") || text == QLatin1String("::1")
            || lower == QLatin1String("fe80:0:0:0:0:0:0:1") || lower == QLatin1String("fe80::1"))
            continue;
        if (text.contains(QLatin1Char(':')) && !text.contains(QLatin1Char('%')))
            addresses.append(text);
    }
    addresses.append(QStringLiteral("::1"));
    return addresses;
}
