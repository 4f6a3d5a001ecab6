/*
 * Pins down what CGlobal's helpers for text, numbers, GUIDs and host addresses return, edge cases
 * included. Tables of inputs and expected results are looped over, and the failing input or case
 * name is attached to the message. Tests that read log() run on the logging fixture, and the log
 * keeps growing within one test, so the order of its checks matters. Some helpers change their
 * argument in place; those tests pass a named variable and check it as well as the return value.
 * Results that depend on the machine, such as its addresses, are checked by their form and order
 * instead of by exact text.
 */
#include <gtest/gtest.h>

#include "common/hintent/hintent.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "support/templogger.h"
#include "support/testutil.h"

#include <climits>

namespace {

// A synchronous logger writing the main log into a temp folder.
using TextUtilTest = fwrtest::LoggedTest;

// Each case gets a fresh record, so a member set by an earlier case cannot satisfy a later one.
HSharedPtr newRecord()
{
    return HSharedPtr(new CHIntent(QStringLiteral("CDevice")));
}

// Reads a member so that an absent one shows as "<missing>". Cases that expect "" therefore prove
// that the member was set to an empty text, not left out.
QString member(const HSharedPtr &record, const char *name)
{
    bool ok = false;
    const QString value = record->getString(QLatin1String(name), &ok);
    return ok ? value : QStringLiteral("<missing>");
}

TEST_F(TextUtilTest, PciModaliasFillsTheDeviceRecord)
{
    struct Case {
        const char *alias;
        const char *vendor, *device, *subVendor, *subDevice;
    };
    // Of the eight digits after "v", "d", "sv" and "sd" the last four are kept: "v00008086" gives
    // "8086". A "*" is passed on as it stands.
    const Case cases[] = {
        {"pci:v00008086d000010D3sv00008086sd0000A01Fbc02sc00i00", "8086", "10D3", "8086", "A01F"},
        {"pci:v00008086d000010D3sv*sd*bc*sc*i*", "8086", "10D3", "*", "*"},
        // Only the part between the first and the next "pci:" counts.
        {"pci:v000014E4d00001657sv0000103Csd000022BEbc*pci:v00001111d00002222",
         "14E4", "1657", "103C", "22BE"},
        // Missing fields are whatever the cutting leaves.
        {"pci:v00008086d000010D3", "8086", "10D3", "", ""},
        // "pci" without "pci:" leaves nothing to read.
        {"pcixv00008086d000010D3", "", "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.alias);
        HSharedPtr record = newRecord();
        // The result is true even for the "pcix" alias, which yields four empty fields: true means
        // the alias was not refused as generic, not that it could be read.
        EXPECT_TRUE(CGlobal::parsePciModalias("net.rpm", c.alias, record));
        EXPECT_EQ(member(record, "vendor"), c.vendor);
        EXPECT_EQ(member(record, "device"), c.device);
        EXPECT_EQ(member(record, "sub_vendor"), c.subVendor);
        EXPECT_EQ(member(record, "sub_device"), c.subDevice);
        EXPECT_EQ(member(record, "device_type"), "pci");
        EXPECT_EQ(member(record, "component_file_name"), "net.rpm");
    }
    // A null record is allowed: the alias is still judged, with nowhere to store its fields.
    EXPECT_TRUE(CGlobal::parsePciModalias(
        "net.rpm", "pci:v00008086d000010D3sv00008086sd0000A01Fbc02sc00i00", HSharedPtr()));
}

// An alias with "*" as its device is refused, even where the vendor is given, as in "v00008086d*".
// Wildcards in the sub-vendor and sub-device alone are accepted, as the test before this one
// shows.
TEST_F(TextUtilTest, GenericPciModaliasIsRefusedAndLogged)
{
    HSharedPtr record = newRecord();
    EXPECT_FALSE(CGlobal::parsePciModalias("net.rpm", "pci:v*d*sv*sd*bc02sc00i*", record));
    // A refusal leaves the record without a single member, not even the "device_type" that
    // accepted aliases set.
    EXPECT_TRUE(record->memberNames().isEmpty());
    EXPECT_FALSE(CGlobal::parsePciModalias("x.rpm", "pci:v00008086d*sv*sd*bc*", HSharedPtr()));
    const QString text = log();
    // One entry for each of the two refusals; the one with a null record is logged too.
    EXPECT_EQ(text.count("that is applied generically."), 2);
    EXPECT_TRUE(text.contains("[INFO]"));
    EXPECT_TRUE(text.contains(
        "Removing modalias pci:v*d*sv*sd*bc02sc00i* from net.rpm that is applied generically."));
}

TEST(TextUtil, RequirementType)
{
    struct Case {
        const char *name;
        int type;
        const char *kind;
    };
    // The library test wins over the file test: "/usr/lib64/libz.so.1" starts with a slash but is
    // type 2. It is case-sensitive, so "LIBFOO.SO" falls through to package, as does an empty
    // name.
    const Case cases[] = {
        {"libc.so.6", 2, "library"},     {"/usr/bin/perl", 1, "file"},
        {"perl", 3, "package"},          {"/usr/lib64/libz.so.1", 2, "library"},
        {"LIBFOO.SO", 3, "package"},     {"", 3, "package"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The starting value shows that the out parameter is overwritten in each case, also for
        // the empty name.
        QString kind = "untouched";
        EXPECT_EQ(CGlobal::getRequirementType(c.name, kind), c.type);
        EXPECT_EQ(kind, c.kind);
    }
}

// Swapping reverses the bytes within the first three groups (00112233 becomes 33221100, 4455
// becomes 5544) and keeps the order of the last two. The text conversion undoes this before
// reading characters: 41000000 becomes 00 00 00 41, whose zeros are skipped to leave "A", then
// 4342 gives "BC", 4544 gives "DE", and 4647 is read as it stands, "FG".
TEST(TextUtil, GuidByteOrderAndText)
{
    const QString swapped = "33221100-5544-7766-8899-AABBCCDDEEFF";
    EXPECT_EQ(CGlobal::swapGuidByteOrder("00112233-4455-6677-8899-aabbccddeeff"), swapped);
    // Dashes are optional in the input; the output has them either way, with upper-case digits.
    EXPECT_EQ(CGlobal::swapGuidByteOrder("00112233445566778899aabbccddeeff"), swapped);
    // Groups that are no hexadecimal number read as 0.
    EXPECT_EQ(CGlobal::swapGuidByteOrder("zz-4455-6677-8899-aabbccddeeff"),
              "00000000-5544-7766-8899-AABBCCDDEEFF");

    // The text starts with the original first byte; leading zero bytes are
    // skipped.
    EXPECT_EQ(CGlobal::getGuidText("41000000-4342-4544-4647-48494A4B4C4D"), "ABCDEFGHIJKLM");
    // Fourteen zero bytes are skipped before 41 42.
    EXPECT_EQ(CGlobal::getGuidText("00000000-0000-0000-0000-000000004142"), "AB");
    // A piece that is no hexadecimal text ends the conversion.
    EXPECT_EQ(CGlobal::getGuidText("41000000-4342-4544-4647-4849zz4B4C4D"), "ABCDEFGHI");
}

TEST(TextUtil, StatusAndCriticalityWords)
{
    // Both arrays need five elements for the loop below. The empty texts at the end stand for
    // codes past the last known word: 3 and 4 here, 4 for the status.
    const char *criticality[] = {"Optional", "Recommended", "Critical", "", ""};
    const char *status[] = {"ReadyToUpdate", "NoUpdatedNeeded", "FailedDependencies",
                            "NeedsConfiguration", ""};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(CGlobal::getCriticalityText(i), criticality[i]) << i;
        EXPECT_EQ(CGlobal::getUpdateStatusText(i), status[i]) << i;
    }
    EXPECT_EQ(CGlobal::getCriticalityText(-1), "");
    EXPECT_EQ(CGlobal::getUpdateStatusText(-1), "");
    // The status comes first, then the criticality: 0 is "ReadyToUpdate" and 2 is "Critical".
    // Unknown codes leave their field empty but keep the comma and the line end.
    EXPECT_EQ(CGlobal::getUpdateStatusLine(0, 2), "ReadyToUpdate,Critical\n");
    EXPECT_EQ(CGlobal::getUpdateStatusLine(7, 7), ",\n");
}

TEST(TextUtil, LocationProtocol)
{
    struct Case {
        const char *location;
        int protocol;
    };
    // An empty location gives -1, apart from the 0 given to text with no known prefix. The prefix
    // must be complete: "http:/host" lacks a slash and counts as 0. Case does not matter.
    const Case cases[] = {
        {"", -1},
        {"http://host/repo", 2},
        {"HTTP://host/repo", 2},
        {"https://host/repo", 3},
        {"HTTPS://host/repo", 3},
        {"\\\\server\\share", 4},
        {"ftp://host/repo", 1},
        {"FtP://host/repo", 1},
        {"/var/repo", 0},
        {"http:/host", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CGlobal::getLocationProtocol(c.location), c.protocol) << c.location;
}

// The argument is upper-cased whatever the result, so a caller that needs the original spelling
// must keep a copy. Blanks are not trimmed: " TRUE" is false.
TEST(TextUtil, TextToBoolUpperCasesInPlace)
{
    struct Case {
        const char *text;
        bool result;
        const char *after;
    };
    const Case cases[] = {
        {"", false, ""},          {"true", true, "TRUE"},   {"yes", true, "YES"},
        {"1", true, "1"},         {"TrUe", true, "TRUE"},   {"false", false, "FALSE"},
        {"no", false, "NO"},      {"0", false, "0"},        {"2", false, "2"},
        {" TRUE", false, " TRUE"}, {"on", false, "ON"},
    };
    for (const Case &c : cases) {
        QString text = c.text;
        EXPECT_EQ(CGlobal::textToBool(text), c.result) << c.text;
        EXPECT_EQ(text, c.after);
    }
}

TEST(TextUtil, SizeText)
{
    // The 64-bit constant keeps the products in the table, up to 5 * 1024 GB, from overflowing
    // int.
    const qint64 gb = Q_INT64_C(1024) * 1024 * 1024;
    struct Case {
        qint64 size;
        const char *text;
    };
    // A size moves to the next unit only above 1024, not at it: 1024 stays "1024.00Bytes", while
    // 1025 / 1024 is shown as "1.00KB". GB is the largest unit here, so 5 * 1024 GB reads
    // "5120.00GB".
    const Case cases[] = {
        {0, "0.00Bytes"},        {512, "512.00Bytes"},       {1024, "1024.00Bytes"},
        {1025, "1.00KB"},        {1536, "1.50KB"},           {1048576, "1024.00KB"},
        {1048577, "1.00MB"},     {gb + gb / 2, "1.50GB"},    {1024 * gb, "1024.00GB"},
        {5 * 1024 * gb, "5120.00GB"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CGlobal::getSizeText(c.size), c.text) << c.size;
}

TEST_F(TextUtilTest, DateInVersionText)
{
    struct Case {
        const char *version;
        const char *result;
    };
    // Month/day/year in parentheses becomes year.month.day and replaces the whole text. With two
    // groups the later one counts, and pieces after the third are ignored. Text without a closed
    // pair of parentheses comes back unchanged.
    const Case cases[] = {
        {"2.10 (05/21/2019)", "2019.05.21"},
        {"(1/2/3)(05/21/2019)", "2019.05.21"},
        {"1.2.3", "1.2.3"},
        {"1.2 (beta", "1.2 (beta"},
        {"v (05/21/2019/7)", "2019.05.21"},
    };
    for (const Case &c : cases) {
        QString version = c.version;
        EXPECT_EQ(CGlobal::convertDateToVersion(version), c.result) << c.version;
        EXPECT_EQ(version, c.result);
    }
    // Has to come before the year-only case, which adds this very message to the same log.
    EXPECT_FALSE(log().contains("Invalid Date"));

    // Closed parentheses without a full date: the text stays as it was, but unlike "1.2.3" this is
    // logged.
    QString yearOnly = "2.10 (2019)";
    EXPECT_EQ(CGlobal::convertDateToVersion(yearOnly), "2.10 (2019)");
    EXPECT_EQ(yearOnly, "2.10 (2019)");
    EXPECT_TRUE(log().contains("Invalid Date 2.10 (2019), Returning previous version"));
}

TEST(TextUtil, HttpReasonPhrase)
{
    struct Case {
        int code;
        const char *phrase;
    };
    // The phrases are compared exactly, including spellings such as "Request Time-out". Codes
    // without a phrase, 306 and 418 among them, give "Unknown" and not an empty text.
    const Case cases[] = {
        {100, "Continue"},
        {200, "OK"},
        {203, "Non-Authoritative Information"},
        {206, "Partial Content"},
        {305, "Use Proxy"},
        {306, "Unknown"},
        {307, "Temporary Redirect"},
        {408, "Request Time-out"},
        {414, "Request-URI Too Large"},
        {416, "Requested range not satisfiable"},
        {417, "Expectation Failed"},
        {418, "Unknown"},
        {504, "Gateway Time-out"},
        {505, "HTTP Version not supported"},
        {0, "Unknown"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CGlobal::getHttpReasonPhrase(c.code), c.phrase) << c.code;
}

TEST(TextUtil, SmallNumberTests)
{
    EXPECT_EQ(CGlobal::hexDigitChar(0), '0');
    EXPECT_EQ(CGlobal::hexDigitChar(9), '9');
    EXPECT_EQ(CGlobal::hexDigitChar(10), 'a');
    EXPECT_EQ(CGlobal::hexDigitChar(15), 'f');
    // Values above 15 simply run on from 'a': 16 is six letters further, 'g'. Negative values give
    // -1.
    EXPECT_EQ(CGlobal::hexDigitChar(16), 'g');
    EXPECT_EQ(CGlobal::hexDigitChar(-1), -1);
    EXPECT_EQ(CGlobal::hexDigitChar(INT_MIN), -1);
    CGlobal::hexDigitChar(INT_MAX);   // no upper bound, and no overflow trap

    // Both arguments must qualify: 4 fails with the 1001 that passes with 5, and 5 fails with
    // 1003.
    EXPECT_TRUE(CGlobal::checkCodeAndLevel(5, 1001));
    EXPECT_TRUE(CGlobal::checkCodeAndLevel(9, 1002));
    EXPECT_FALSE(CGlobal::checkCodeAndLevel(4, 1001));
    EXPECT_FALSE(CGlobal::checkCodeAndLevel(5, 1003));

    // The pattern may match anywhere in the text, as "5.14" does here, unless it is anchored
    // itself. Case counts.
    EXPECT_TRUE(CGlobal::matchesRegExp("kernel-5.14", "\\d+\\.\\d+"));
    EXPECT_FALSE(CGlobal::matchesRegExp("ABC", "b"));
    EXPECT_FALSE(CGlobal::matchesRegExp("abc", "^b"));
    EXPECT_FALSE(CGlobal::matchesRegExp("(", "("));   // an invalid pattern matches nothing
}

TEST(TextUtil, RemoveControlCharacters)
{
    QString text;
    for (ushort c = 0; c < 0x20; ++c)
        text.append(QChar(c));
    // The literal is split because "\x7fb" would be read as one longer hexadecimal escape.
    text.append(QStringLiteral("a\x7f" "b\u00e9"));
    QString &same = CGlobal::removeControlCharacters(text);
    EXPECT_EQ(&same, &text);
    // Backspace, tab, line feed, vertical tab and carriage return survive; the form feed, the
    // other codes below 0x20 and DEL are dropped. Characters beyond ASCII stay.
    EXPECT_EQ(text, QStringLiteral("\b\t\n\x0b\rab\u00e9"));
}

// The start of a tool's error output as a log line carries it: the first
// lines with text, on one line, bounded; no break of any kind a log reader
// breaks on survives, so the output cannot start an entry of its own.
TEST(TextUtil, ToolErrorStartIsFewLinesOnOneLine)
{
    const QByteArray forged = "[ERROR] :: Jan-01-2030 00:00:00:000 am :: [forged.cpp:1] :: forged";
    const QString longLine(400, QLatin1Char('x'));
    // At most three lines with text are kept, joined by " | ", and " ..." marks that something was
    // cut. In "other breaks" the vertical tab, the form feed and the UTF-8 form of U+0085 make
    // four lines, so "d" goes. The NUL is appended as a counted byte because a C string would end
    // at it. In "past the bytes read" blanks fill the part that is looked at, so "late" is never
    // seen.
    const struct {
        const char *name;
        QByteArray output;
        QString start;
    } cases[] = {
        {"nothing", "", ""},
        {"blanks and empty lines", "  \n\n\t\r\n", ""},
        {"one line, trimmed", "  error: open of p0.rpm failed: No such file or directory\n",
         "error: open of p0.rpm failed: No such file or directory"},
        {"lines joined, empty ones dropped", "a\r\n\nb\rc\n", "a | b | c"},
        {"a forged entry after a break stays inside", "tool failed\n" + forged,
         "tool failed | " + QString::fromLatin1(forged)},
        {"other breaks", QByteArray("a\x0b" "b\x0c" "c") + "\xc2\x85" "d", "a | b | c ..."},
        {"beyond the first lines", "1\n2\n3\n4\n", "1 | 2 | 3 ..."},
        {"controls written out", QByteArray("bell\x07 nul", 9) + QByteArray(1, '\0') + "x",
         QStringLiteral("bell\\x07 nul\\x00x")},
        {"one long line", longLine.toLatin1(),
         QString(CGlobal::kToolErrorChars, QLatin1Char('x')) + QStringLiteral(" ...")},
        {"past the bytes read", QByteArray(CGlobal::kErrorStartBytes, ' ') + "late", ""},
        {"invalid UTF-8", "caf\xe9\n", QStringLiteral("caf\ufffd")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString start = CGlobal::toolErrorStart(c.output);
        EXPECT_EQ(start, c.start);
        // The 4 is the length of " ...", which is added on top of the limit.
        EXPECT_LE(start.size(), CGlobal::kToolErrorChars + 4);
        // The logger's own splitting must agree that this is a single line.
        EXPECT_EQ(CLoggerPrivate::messageLines(start).size(), 1);
    }
}

TEST(TextUtil, FillMarkersInOnePass)
{
    // Arguments go to the distinct markers in ascending number, not to the marker of the same
    // number: in "%10 %2" the 2 takes "x" and the 10 takes "y". A marker has at most two digits,
    // so "%123" is marker 12 followed by a "3".
    const struct {
        const char *text;
        QStringList args;
        const char *filled;
    } cases[] = {
        // Markers an argument brings in are never filled.
        {"%1 failed with %2: %3", {"/tmp/p%1%2.rpm", "5", "out %3"}, "/tmp/p%1%2.rpm failed with 5: out %3"},
        {"%1 %2", {"a%2", "b%1"}, "a%2 b%1"},
        // Lowest marker first, wherever it stands; repeats get the same text.
        {"%2 then %1", {"x", "y"}, "y then x"},
        {"%1%1 %3", {"a", "b"}, "aa b"},
        // Two digits are one marker: "%10" is never "%1" and a "0".
        {"A %1 B %10", {"x"}, "A x B %10"},
        {"A %1 B %10", {"x", "y"}, "A x B y"},
        {"%10 %2", {"x", "y"}, "y x"},
        {"%123", {"x"}, "x3"},
        // No marker, no argument, or more arguments than markers.
        {"100% %0 %a", {"x"}, "100% %0 %a"},
        {"%1 %2", {}, "%1 %2"},
        {"%1", {"a", "b"}, "a"},
        {"%%1%", {"x"}, "%x%"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CGlobal::fillMarkers(QString::fromUtf8(c.text), c.args), QString::fromUtf8(c.filled)) << c.text;
    // Marker-free arguments give what chained QString::arg calls give.
    const QString text = QStringLiteral("Host %2: %1 closed with %3 (%1)");
    // Both sides give "Host h: p closed with 3 (p)". The equality holds because no argument
    // contains a marker; a chained call would fill one that an earlier argument brought in.
    EXPECT_EQ(CGlobal::fillMarkers(text, {"p", "h", "3"}), text.arg("p").arg("h").arg("3"));
}

TEST(TextUtil, TimeZoneNameFollowsTheEnvironment)
{
    // CTest runs the tests with TZ=UTC.
    if (qgetenv("TZ") == "UTC")
        EXPECT_EQ(CGlobal::getTimeZoneName(), "UTC");
    else
        EXPECT_FALSE(CGlobal::getTimeZoneName().isEmpty());
}

TEST(TextUtil, HostAddressTexts)
{
    struct Case {
        const char *address;
        const char *url, *first;
    };
    // The URL form puts IPv6 addresses in brackets, shortened and in lower case. The first part is
    // cut from the text as written, so "::1" gives "" but its long form "0". Host names are not
    // cut at their dots.
    const Case cases[] = {
        {"", "", ""},
        {"127.0.0.1", "127.0.0.1", "127"},
        {"::1", "[::1]", ""},
        {"0:0:0:0:0:0:0:1", "[::1]", "0"},
        {"FE80::1", "[fe80::1]", "FE80"},
        {"localhost", "localhost", "localhost"},
        {"build.example.org", "build.example.org", "build.example.org"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CGlobal::formatHostForUrl(c.address), c.url) << c.address;
        EXPECT_EQ(CGlobal::getFirstAddressPart(c.address), c.first) << c.address;
    }

    // A "::" is filled up to eight groups only at the end of the address: "fe80:1::" has two
    // groups and gets six zeros, "fe80::1" is left alone. With eight groups already there, the
    // "::" is just dropped.
    EXPECT_EQ(CGlobal::expandIpv6Address("fe80::"), "fe80:0:0:0:0:0:0:0");
    EXPECT_EQ(CGlobal::expandIpv6Address("fe80:1::"), "fe80:1:0:0:0:0:0:0");
    EXPECT_EQ(CGlobal::expandIpv6Address("fe80::1"), "fe80::1");
    EXPECT_EQ(CGlobal::expandIpv6Address("1:2:3:4:5:6:7:8::"), "1:2:3:4:5:6:7:8");

    // Brackets are removed, a trailing "::" is expanded and colons become dots, all in the
    // caller's string. "[::1]" has no trailing "::", so its two colons turn into "..1".
    QString address = "[fe80::]";
    EXPECT_EQ(CGlobal::addressToFileName(address), "fe80.0.0.0.0.0.0.0");
    EXPECT_EQ(address, "fe80.0.0.0.0.0.0.0");
    address = "[::1]";
    EXPECT_EQ(CGlobal::addressToFileName(address), "..1");
    address = "127.0.0.1";
    EXPECT_EQ(CGlobal::addressToFileName(address), "127.0.0.1");
}

TEST_F(TextUtilTest, ResolveHostNamesOnLoopback)
{
    // An empty name gives a list with one empty text, not an empty list. "localhost", being no
    // numeric address, is likewise handed back as it is.
    EXPECT_EQ(CGlobal::resolveHostNames(""), QStringList{""});
    EXPECT_EQ(CGlobal::resolveHostNames("localhost"), QStringList{"localhost"});

    // An empty list is the sign of failure, so callers must check before taking the first name.
    EXPECT_TRUE(CGlobal::resolveHostNames("300.1.1.1").isEmpty());
    EXPECT_TRUE(CGlobal::resolveHostNames("1::1").isEmpty());
    EXPECT_TRUE(log().contains("Convert ip failed on 300.1.1.1"));

    // The name found for the loopback address depends on the machine, so it need only be
    // non-empty.
    const QStringList names = CGlobal::resolveHostNames("127.0.0.1");
    ASSERT_FALSE(names.isEmpty());
    EXPECT_FALSE(names.first().isEmpty());
}

TEST(TextUtil, LocalAddresses)
{
    fwrtest::ensureApp();
    const QStringList all = CGlobal::getLocalIpAddresses();
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(all.count("::1"), 1);
    // IPv4 addresses come first.
    bool seenIpv6 = false;
    // Once an address with a colon has been seen, any later one without a colon breaks the order.
    for (const QString &a : all) {
        if (a.contains(':'))
            seenIpv6 = true;
        else
            EXPECT_FALSE(seenIpv6) << a.toStdString();
    }

    // With false the loopback is included, but as "localhost" and a final "::1"; no "127." address
    // appears. No entry carries a "%" scope suffix, as in "fe80::1%eth0".
    const QStringList withLoopback = CGlobal::getLocalAddresses(false);
    EXPECT_TRUE(withLoopback.contains("localhost"));
    EXPECT_EQ(withLoopback.last(), "::1");
    for (const QString &a : withLoopback) {
        EXPECT_FALSE(a.contains('%'));
        EXPECT_FALSE(a.startsWith("127."));
    }
    const QStringList withoutLoopback = CGlobal::getLocalAddresses(true);
    EXPECT_FALSE(withoutLoopback.contains("localhost"));
    EXPECT_FALSE(withoutLoopback.contains("::1"));
    // Leaving out the loopback may only remove entries, never add any.
    for (const QString &a : withoutLoopback)
        EXPECT_TRUE(withLoopback.contains(a)) << a.toStdString();

    const QStringList ipv6 = CGlobal::getLocalIpv6Addresses();
    // Stops the test here if the list is empty, since last() needs an element.
    ASSERT_FALSE(ipv6.isEmpty());
    EXPECT_EQ(ipv6.last(), "::1");
    EXPECT_EQ(ipv6.count("::1"), 1);
    for (const QString &a : ipv6) {
        EXPECT_TRUE(a.contains(':'));
        EXPECT_FALSE(a.contains('%'));
    }
}

} // namespace
