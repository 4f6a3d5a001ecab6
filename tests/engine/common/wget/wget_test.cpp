// The wget downloader against a stand-in wget first on PATH that records
// its arguments, the startup file it is given, and acts on the URL: one
// holding "fail" exits with 8 and writes nothing, "partial" writes part of
// the file named after -O and exits with 4, "empty" leaves it empty and exits
// with 4 (as wget does when it cannot connect), "sleep" writes part of it and
// outlives any limit, any other writes it whole.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include "engine/common/wget/wget.h"
#include "engine/global/global.h"
#include "support/templogger.h"
#include "support/testutil.h"

namespace {

const char kFakeWget[] = R"SH(#!/bin/sh
log="$FAKE_WGET_LOG"
echo "@@ARGV" >> "$log"
for a in "$@"; do printf '%s\n' "$a" >> "$log"; done
for a in "$@"; do
  case "$a" in
    --config=*) f="${a#--config=}"; d="$(dirname "$f")"
       cat "$f" >> "$log.config"
       echo "$(stat -c '%a' "$f") $(stat -c '%a' "$d") $d" >> "$log.modes" ;;
  esac
done
eval "url=\${$#}"
out=""
prev=""
for a in "$@"; do [ "$prev" = "-O" ] && out="$a"; prev="$a"; done
case "$url" in
  *sleep*) [ -n "$out" ] && printf 'da' > "$out"; sleep 60 ;;
  *partial*) printf 'da' > "$out"; exit 4 ;;
  *empty*) : > "$out"; exit 4 ;;
  *fail*) exit 8 ;;
esac
[ -n "$out" ] && printf 'data' > "$out"
exit 0
)SH";

QList<int> g_waits;
void recordWait(int msecs)
{
    g_waits << msecs;
}

class WgetTest : public fwrtest::LoggedTest
{
protected:
    void SetUp() override
    {
        fwrtest::ensureApp();
        m_bin = tmpPath(QStringLiteral("bin"));
        ASSERT_TRUE(QDir().mkpath(m_bin));
        const QString wget = m_bin + QStringLiteral("/wget");
        ASSERT_TRUE(fwrtest::writeFile(wget, kFakeWget));
        QFile::setPermissions(wget, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                        | QFileDevice::ExeOwner);
        m_record = tmpPath(QStringLiteral("argv.log"));
        m_savedPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_bin) + ':' + m_savedPath);
        qputenv("FAKE_WGET_LOG", QFile::encodeName(m_record));
        g_waits.clear();
        wgetSetWaitFunction(&recordWait);
        m_savedCwd = QDir::currentPath();
    }
    void TearDown() override
    {
        EXPECT_EQ(QDir::currentPath(), m_savedCwd);
        wgetSetWaitFunction(nullptr);
        qputenv("PATH", m_savedPath);
        qunsetenv("FAKE_WGET_LOG");
    }

    // The argument lists of every run, in order.
    QList<QStringList> runs() const
    {
        QList<QStringList> out;
        const QString text = QString::fromUtf8(fwrtest::readFile(m_record));
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            if (line == QLatin1String("@@ARGV"))
                out << QStringList();
            else if (!out.isEmpty() && !line.isEmpty())
                out.last() << line;
        }
        return out;
    }
    QString side(const char *suffix) const
    {
        return QString::fromUtf8(fwrtest::readFile(m_record + QLatin1String(suffix)));
    }

    QString m_bin;
    QString m_record;
    QByteArray m_savedPath;
    QString m_savedCwd;
};

TEST_F(WgetTest, FetchesExactlyTheNamedFileWithTheUrlAsOperand)
{
    // Blanks, quotes and "$" in folder and URL reach wget unchanged.
    const QString dir = tmpPath(QStringLiteral("it's $HOME dir"));
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString url = QStringLiteral("http://127.0.0.1/a b/it's$x/meta-ja.xml");
    EXPECT_TRUE(wgetRunDownload(url, dir, QString(), 5000));
    const QList<QStringList> all = runs();
    ASSERT_EQ(all.size(), 1);
    const QStringList argv = all.first();
    const int o = argv.indexOf(QStringLiteral("-O"));
    ASSERT_GE(o, 0);
    EXPECT_EQ(argv.value(o + 1), dir + QStringLiteral("/meta-ja.xml"));
    EXPECT_EQ(argv.value(argv.size() - 2), QStringLiteral("--"));
    EXPECT_EQ(argv.last(), url);
    EXPECT_FALSE(argv.contains(QStringLiteral("-r")));
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/meta-ja.xml")));

    // The accept pattern must match the named file.
    EXPECT_TRUE(wgetRunDownload(url, dir, QStringLiteral("*.xml"), 5000));
    EXPECT_FALSE(wgetRunDownload(url, dir, QStringLiteral(".rpm,*.deb"), 5000));
    EXPECT_EQ(runs().size(), 2);
}

TEST_F(WgetTest, RefusedUrlsNeverRunWget)
{
    const QString dir = tmpPath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(dir));
    for (const char *url : {"", "-O/etc/passwd", "--execute=x http://h/f", "file:///etc/passwd",
                            "gopher://h/f", "http:///f"}) {
        EXPECT_FALSE(wgetRunDownload(QString::fromLatin1(url), dir, QString(), 5000)) << url;
        EXPECT_FALSE(wgetUrlExists(QString::fromLatin1(url))) << url;
    }
    // A download names a file: a URL ending in a folder names none.
    for (const char *url : {"http://h/", "http://h/d/..", "http://h/d/."})
        EXPECT_FALSE(wgetRunDownload(QString::fromLatin1(url), dir, QString(), 5000)) << url;
    EXPECT_FALSE(wgetRunDownload(QStringLiteral("http://h/f.xml"), QString(), QString(), 5000));
    EXPECT_FALSE(QFileInfo::exists(m_record));
    // Names of a list are single plain names.
    EXPECT_FALSE(wgetDownloadFiles(QStringLiteral("http://h/m"), dir,
                                   {QStringLiteral("../etc/x")}));
    EXPECT_FALSE(QFileInfo::exists(m_record));
    EXPECT_TRUE(wgetDownloadFiles(QStringLiteral("http://h/m"), dir, {}));
}

TEST_F(WgetTest, CredentialsGoThroughAPrivateStartupFile)
{
    const QString dir = tmpPath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(dir));
    // The URL is checked once the credentials are off it: QUrl refuses a raw
    // "@" in the password, which the startup file carries to wget.
    struct Case {
        const char *url;
        const char *plain;    // what wget gets as its operand
        const char *config;   // the startup file
    };
    const Case cases[] = {
        {"ftp://joe:s3cr%40t@127.0.0.1/pub/system.xml", "ftp://127.0.0.1/pub/system.xml",
         "user = joe\npassword = s3cr@t\n"},
        {"http://u:p@ss@[::1]:8080/f.xml", "http://[::1]:8080/f.xml", "user = u\npassword = p@ss\n"},
    };
    QString configs;
    for (const Case &c : cases) {
        EXPECT_TRUE(wgetDownloadFile(QString::fromLatin1(c.url), dir, QString(), 5000)) << c.url;
        EXPECT_TRUE(wgetUrlExists(QString::fromLatin1(c.url))) << c.url;
        configs += QString::fromLatin1(c.config).repeated(2);
    }
    EXPECT_EQ(fwrtest::readFile(dir + QStringLiteral("/f.xml")), QByteArray("data"));

    const QList<QStringList> all = runs();
    ASSERT_EQ(all.size(), 4);
    for (int i = 0; i < all.size(); ++i) {
        const QString line = all.at(i).join(QLatin1Char(' '));
        EXPECT_FALSE(line.contains(QLatin1String("s3cr")) || line.contains(QLatin1String("p@ss")))
            << qPrintable(line);
        EXPECT_EQ(all.at(i).last(), QString::fromLatin1(cases[i / 2].plain));
        EXPECT_TRUE(all.at(i).first().startsWith(QLatin1String("--config=")));
        EXPECT_EQ(all.at(i).contains(QStringLiteral("--spider")), i % 2 == 1);
    }
    EXPECT_EQ(side(".config"), configs);
    // File 0600 in a folder 0700, and the folder is gone afterwards.
    for (const QString &line : side(".modes").split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(QLatin1Char(' '));
        EXPECT_EQ(parts.value(0), QStringLiteral("600"));
        EXPECT_EQ(parts.value(1), QStringLiteral("700"));
        EXPECT_FALSE(QFileInfo::exists(parts.value(2)));
    }
    const QString text = log();
    EXPECT_FALSE(text.contains(QLatin1String("s3cr")) || text.contains(QLatin1String("p@ss")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("Downloading file: ftp://")));
    EXPECT_TRUE(text.contains(QLatin1String("exec command: wget --config=")));
}

TEST_F(WgetTest, PasswordsWithRawDelimitersAreMaskedInEveryLine)
{
    const QString dir = tmpPath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(dir));
    // "wgetuser:pa" is no valid host and port: refused, but the attempts are
    // logged.
    EXPECT_FALSE(wgetDownloadFile(QStringLiteral("https://wgetuser:pa?ss@127.0.0.1/x.xml"), dir,
                                  QString(), 5000));
    EXPECT_TRUE(runs().isEmpty());
    // wget parses this one as host "wgetuser", port 8, path "/p": it runs
    // with the URL on its command line.
    const QString url = QStringLiteral("http://wgetuser:8/p?ss@127.0.0.1/x.xml");
    EXPECT_TRUE(wgetDownloadFile(url, dir, QString(), 5000));
    ASSERT_EQ(runs().size(), 1);
    EXPECT_EQ(runs().first().last(), url);

    const QString text = log();
    for (const char *secret : {"wgetuser", "pa?ss", "8/p?ss"})
        EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret << "\n" << qPrintable(text);
    EXPECT_TRUE(text.contains(
        QLatin1String("Downloading file: https://<********>127.0.0.1/x.xml, Count :1")));
    EXPECT_TRUE(text.contains(
        QLatin1String("Downloading file: http://<********>127.0.0.1/x.xml, Count :1")));
    EXPECT_TRUE(text.contains(QLatin1String("-- 'http://<********>127.0.0.1/x.xml'")))
        << qPrintable(text);
}

TEST_F(WgetTest, ThreeAttemptsWithGrowingWaitsThenFailure)
{
    const QString dir = tmpPath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(dir));
    const QString url = QStringLiteral("http://127.0.0.1/fail/primary.xml");
    EXPECT_FALSE(wgetDownloadFile(url, dir, QString(), 5000));
    EXPECT_EQ(runs().size(), 3);
    EXPECT_EQ(g_waits, (QList<int>{0, 10000, 20000}));
    const QString text = log();
    EXPECT_TRUE(text.contains(QStringLiteral("Downloading file: %1, Count :1").arg(url)));
    EXPECT_TRUE(text.contains(QStringLiteral("Retrying download file: %1, Count :2").arg(url)));
    EXPECT_TRUE(text.contains(QStringLiteral("Retrying download file: %1, Count :3").arg(url)));
    EXPECT_EQ(text.count(QStringLiteral("Download failed for file: %1").arg(url)), 3);
}

TEST_F(WgetTest, MarkersInTheUrlStayInTheMessages)
{
    const QString dir = tmpPath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(dir));
    // Percent-encoded URLs are full of "%2..." sequences.
    const QString url = QStringLiteral("http://127.0.0.1/fail/a%2Cb%1.xml");
    EXPECT_FALSE(wgetDownloadFile(url, dir, QString(), 5000));
    const QString text = log();
    EXPECT_TRUE(text.contains(url + QStringLiteral(", Count :1\n"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(url + QStringLiteral(", Count :2\n")));
    EXPECT_TRUE(text.contains(url + QStringLiteral(", Count :3\n")));
}

TEST_F(WgetTest, ListStopsAtTheFirstFailure)
{
    const QString dir = tmpPath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(dir));
    EXPECT_FALSE(wgetDownloadFiles(QStringLiteral("http://127.0.0.1/m"), dir,
                                   {QStringLiteral("a.xml"), QStringLiteral("fail.xml"),
                                    QStringLiteral("c.xml")}));
    const QList<QStringList> all = runs();
    ASSERT_EQ(all.size(), 4);   // a once, fail three times, c never
    EXPECT_EQ(all.first().last(), QStringLiteral("http://127.0.0.1/m/a.xml"));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(all.at(i).last(), QStringLiteral("http://127.0.0.1/m/fail.xml"));
    EXPECT_TRUE(log().contains(QLatin1String("The download failed for url: http://127.0.0.1/m/fail.xml")));
}

TEST_F(WgetTest, ProbeGoesByExitStatusAndRunsAreBounded)
{
    // The stand-in prints nothing: exit status 0 alone means the URL answers.
    EXPECT_TRUE(wgetUrlExists(QStringLiteral("https://127.0.0.1/m/prerequisite_meta.xml")));
    EXPECT_FALSE(wgetUrlExists(QStringLiteral("https://127.0.0.1/fail/prerequisite_meta.xml")));

    const QString dir = tmpPath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(dir));
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(wgetRunDownload(QStringLiteral("http://127.0.0.1/sleep/x.xml"), dir, QString(), 300));
    EXPECT_LT(timer.elapsed(), 30000);
}

TEST_F(WgetTest, AFailedDownloadLeavesNoFileAtItsTarget)
{
    const QString dir = tmpPath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(dir));
    const char *failures[] = {"http://127.0.0.1/partial/a.xml", "http://127.0.0.1/empty/a.xml",
                              "http://127.0.0.1/sleep/a.xml"};
    for (const char *url : failures) {
        const QString target = dir + QStringLiteral("/a.xml");
        // Fresh target, and one an earlier download left.
        for (const bool earlier : {false, true}) {
            if (earlier) {
                ASSERT_TRUE(fwrtest::writeFile(target, "earlier"));
            }
            EXPECT_FALSE(wgetRunDownload(QString::fromLatin1(url), dir, QString(), 2000)) << url;
            EXPECT_FALSE(QFileInfo::exists(target)) << url << " earlier " << earlier;
        }
    }

    // A run that did not write the target leaves what was there; the other
    // files of the folder are never touched.
    ASSERT_TRUE(fwrtest::writeFile(dir + QStringLiteral("/f.xml"), "kept"));
    ASSERT_TRUE(fwrtest::writeFile(dir + QStringLiteral("/other.xml"), "other"));
    EXPECT_FALSE(wgetRunDownload(QStringLiteral("http://127.0.0.1/fail/f.xml"), dir, QString(),
                                 2000));
    EXPECT_EQ(fwrtest::readFile(dir + QStringLiteral("/f.xml")), QByteArray("kept"));
    EXPECT_FALSE(wgetDownloadFiles(QStringLiteral("http://127.0.0.1/partial"), dir,
                                   {QStringLiteral("b.xml")}));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/b.xml")));
    EXPECT_EQ(fwrtest::readFile(dir + QStringLiteral("/other.xml")), QByteArray("other"));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{QStringLiteral("f.xml"), QStringLiteral("other.xml")}));

    // A link at the target is not the download's to remove.
    ASSERT_TRUE(QFile::link(dir + QStringLiteral("/other.xml"), dir + QStringLiteral("/l.xml")));
    EXPECT_FALSE(wgetRunDownload(QStringLiteral("http://127.0.0.1/empty/l.xml"), dir, QString(),
                                 2000));
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/l.xml")).isSymLink());

    // A successful download stays.
    EXPECT_TRUE(wgetRunDownload(QStringLiteral("http://127.0.0.1/ok/a.xml"), dir, QString(), 2000));
    EXPECT_EQ(fwrtest::readFile(dir + QStringLiteral("/a.xml")), QByteArray("data"));
}

TEST_F(WgetTest, AnAtSignOrColonInThePathIsNoCredential)
{
    const QString dir = tmpPath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(dir));
    // Taken for credentials, this would become user "127.0.0.1/a" and host "evil".
    const QString url = QStringLiteral("http://127.0.0.1/a:b@evil/f.xml");
    EXPECT_TRUE(wgetRunDownload(url, dir, QString(), 5000));
    const QList<QStringList> all = runs();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.first().last(), url);
    EXPECT_FALSE(all.first().first().startsWith(QLatin1String("--config=")));
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/f.xml")));
}

} // namespace
