// Package-signing keys with the real gpg (its home in the test folder, keys
// made on the spot) and the real rpm behind wrappers first on PATH that point
// it at a database in the test folder. The host's rpm database and keyring
// are never used: every test first proves that rpm and rpmkeys resolve into
// the wrappers.
#include "engine/global/global.h"

#include "support/templogger.h"
#include "support/testutil.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Checks how CGlobal reads, trusts, imports and looks up package-signing keys. KeysTest uses real
// gpg and rpm: the suite setup makes two keys, their fingerprints and two packages once, and each
// test then gets an empty rpm database of its own behind wrapper scripts. KeyMessagesTest puts one
// script in the place of rpm, rpmkeys and gpg and steers it by files in a state folder, to check
// log texts and failure paths. PATH and the list of trusted fingerprints belong to the whole
// process, so both fixtures restore them after each test.
QTemporaryDir *s_suiteDir = nullptr;
// Filled once by SetUpTestSuite, and left empty when gpg could make no key.
QString s_fingerprint1, s_fingerprint2;

// Usable only between SetUpTestSuite and TearDownTestSuite, while s_suiteDir points to a folder.
QString suitePath(const QString &rel) { return s_suiteDir->path() + "/" + rel; }

// The text is parsed by a shell, so callers pass file paths through CGlobal::shellQuote first.
fwrtest::ProcessResult sh(const QString &command)
{
    return fwrtest::runProcess("sh", {"-c", command});
}

// The fingerprint gpg gives in its machine-readable listing, grouped by four.
QString gpgFingerprint(const QString &keyFile)
{
    // --show-keys lists the file's keys without importing them into the keyring.
    const auto run = sh("gpg --batch --with-colons --show-keys -- " + CGlobal::shellQuote(keyFile));
    for (const QByteArray &line : run.out.split('\n')) {
        if (line.startsWith("fpr:")) {
            // The fingerprint is the tenth colon-separated field, hence index 9. The first fpr
            // record belongs to the primary key, and the function returns at that one.
            const QString hex = QString::fromLatin1(line.split(':').value(9));
            QStringList groups;
            // Forty digits give ten groups and nine spaces, 49 characters in all; SetUp tests for
            // that length.
            for (int i = 0; i < 40; i += 4)
                groups << hex.mid(i, 4);
            return groups.join(' ');
        }
    }
    return QString();
}

class KeysTest : public fwrtest::LoggedTest
{
protected:
    // Runs once before the first test, since making keys is slow. The commands' results are not
    // checked here: a missing key shows up in SetUp, a missing signed package in the test that
    // needs it.
    static void SetUpTestSuite()
    {
        s_suiteDir = new QTemporaryDir;
        const QString home = suitePath("gnupg");
        QDir().mkpath(home);
        // gpg complains about a home folder that others can enter.
        QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Child processes inherit this, so the gpg that CGlobal or rpmsign starts uses the same
        // home.
        qputenv("GNUPGHOME", home.toLocal8Bit());
        // Batch mode with an empty passphrase keeps gpg from asking for one. A key made for
        // signing only gets no subkey, so its listing has a single fingerprint.
        for (const char *name : {"Fleetwright Test Key", "Other Test Key"})
            sh(QString("gpg --batch --passphrase '' --quick-gen-key '%1' rsa2048 sign never").arg(name));
        // The space in the file name makes any command that forgets to quote it fail.
        sh("gpg --batch --armor --export 'Fleetwright Test Key' > " + CGlobal::shellQuote(suitePath("key one.asc")));
        sh("gpg --batch --armor --export 'Other Test Key' > " + CGlobal::shellQuote(suitePath("other.asc")));
        // Key one comes first in the joined file, and a later test relies on that order.
        sh("cat " + CGlobal::shellQuote(suitePath("key one.asc")) + " "
           + CGlobal::shellQuote(suitePath("other.asc")) + " > " + CGlobal::shellQuote(suitePath("both.asc")));
        s_fingerprint1 = gpgFingerprint(suitePath("key one.asc"));
        s_fingerprint2 = gpgFingerprint(suitePath("other.asc"));

        // An unsigned package and a copy signed with the first key.
        const QString top = suitePath("rpmtop");
        QDir().mkpath(top + "/tmp");
        // The noarch setting fixes the path of the built package whatever the machine. The %files
        // section, though empty, is needed for rpmbuild to write a binary package at all.
        fwrtest::writeFile(top + "/k.spec", "Name: fwrkeytest\nVersion: 1.0\nRelease: 1\nSummary: t\n"
                                            "License: MIT\nBuildArch: noarch\n%description\nt\n%files\n");
        sh("rpmbuild -bb --quiet --define " + CGlobal::shellQuote("_topdir " + top) + " --define "
           + CGlobal::shellQuote("_tmppath " + top + "/tmp") + " -- " + CGlobal::shellQuote(top + "/k.spec")
           + " >/dev/null 2>&1");
        const QString built = top + "/RPMS/noarch/fwrkeytest-1.0-1.noarch.rpm";
        // Brackets, star and space in these names would be expanded or split by a shell if left
        // unquoted.
        QFile::copy(built, suitePath("unsigned [1].rpm"));
        QFile::copy(built, suitePath("signed *.rpm"));
        // rpmsign changes the package in place, which is why it works on a copy and the other copy
        // stays unsigned. Input comes from /dev/null so that it cannot wait for a terminal.
        sh("rpmsign --addsign --define '_gpg_name Fleetwright Test Key' --define '__gpg "
           + QStandardPaths::findExecutable("gpg") + "' -- " + CGlobal::shellQuote(suitePath("signed *.rpm"))
           + " </dev/null >/dev/null 2>&1");
    }
    static void TearDownTestSuite()
    {
        // The agent gpg started for the test's home ends with it.
        sh("gpgconf --kill gpg-agent");
        // Must follow the kill, because gpgconf finds the agent through this home.
        qunsetenv("GNUPGHOME");
        delete s_suiteDir;
        s_suiteDir = nullptr;
    }

    void SetUp() override
    {
        ASSERT_EQ(s_fingerprint1.size(), 49) << "no test key could be made";
        m_path = qgetenv("PATH");
        m_trusted = CGlobal::g_trustedKeyFingerprints;
        const QString bin = tmpPath("wrappers");
        const QString db = tmpPath("rpmdb");
        QDir().mkpath(bin);
        QDir().mkpath(db);
        for (const QString &tool : {QString("rpm"), QString("rpmkeys")}) {
            // Looked up while PATH is still the old one; later the search would find the wrapper,
            // which would then start itself without end.
            const QString real = QStandardPaths::findExecutable(tool);
            ASSERT_FALSE(real.isEmpty());
            // exec hands the tool's exit status and standard input straight through, and the
            // quoted "$@" keeps arguments with spaces whole. The added --dbpath sends reads and
            // imports to the test's own database.
            ASSERT_TRUE(fwrtest::writeFile(bin + "/" + tool, "#!/bin/sh\nexec " + CGlobal::shellQuote(real).toUtf8()
                                                                  + " --dbpath " + CGlobal::shellQuote(db).toUtf8()
                                                                  + " \"$@\"\n"));
            QFile::setPermissions(bin + "/" + tool, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        qputenv("PATH", (bin + ":").toLocal8Bit() + m_path);
        // A fatal failure here keeps the test body, and with it any import, from running.
        for (const QString &tool : {QString("rpm"), QString("rpmkeys")})
            ASSERT_EQ(sh("command -v " + tool).out.trimmed(), (bin + "/" + tool).toLocal8Bit())
                << tool.toStdString() << " does not resolve into the wrapper";
    }
    void TearDown() override
    {
        qputenv("PATH", m_path);
        CGlobal::g_trustedKeyFingerprints = m_trusted;
    }

    QByteArray m_path;
    QStringList m_trusted;
};

TEST_F(KeysTest, FingerprintsAreParsedAsFortyHexDigits)
{
    const QString hex = "F37E A9D4 FA8A B65B DEFC CB6D 8BF3 5C00 06EA 7036";
    // Accepted input is brought to one form: upper case, ten groups, single spaces, with a
    // trailing carriage return or text after a second equals sign dropped. The "703" ending makes
    // 39 digits and "70366" makes 41, so both give an empty result, as do letters beyond F and a
    // line without the label.
    const struct {
        QString line;
        QString fingerprint;
    } cases[] = {
        {"      Key fingerprint = F37E A9D4 FA8A B65B DEFC  CB6D 8BF3 5C00 06EA 7036", hex},
        {"Key fingerprint = f37ea9d4fa8ab65bdefccb6d8bf35c0006ea7036\r", hex},
        {"Key fingerprint = F37E A9D4 FA8A B65B DEFC CB6D 8BF3 5C00 06EA 7036 = tail", hex},
        {"Key fingerprint = F37E A9D4 FA8A B65B DEFC CB6D 8BF3 5C00 06EA 703", ""},
        {"Key fingerprint = F37E A9D4 FA8A B65B DEFC CB6D 8BF3 5C00 06EA 70366", ""},
        {"Key fingerprint = ZZZZ ZZZZ ZZZZ ZZZZ ZZZZ ZZZZ ZZZZ ZZZZ ZZZZ ZZZZ", ""},
        {"Key fingerprint = abc def ghi jkl mno pqr stu vwx yz0 123 456 789 0ab", ""},
        {"F37E A9D4 FA8A B65B DEFC CB6D 8BF3 5C00 06EA 7036", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CGlobal::parseKeyFingerprint(c.line), c.fingerprint) << c.line.toStdString();
}

TEST_F(KeysTest, FingerprintsOfKeyFilesFromRealGpg)
{
    EXPECT_EQ(CGlobal::getPublicKeyFileFingerprint(suitePath("key one.asc")), s_fingerprint1);
    // The list keeps the order of the keys in the file; the singular form, tested next, gives its
    // first entry.
    EXPECT_EQ(CGlobal::getPublicKeyFileFingerprints(suitePath("both.asc")),
              QStringList({s_fingerprint1, s_fingerprint2}));
    EXPECT_EQ(CGlobal::getPublicKeyFileFingerprint(suitePath("both.asc")), s_fingerprint1);
    EXPECT_EQ(CGlobal::getPublicKeyFileFingerprint(suitePath("missing.asc")), "");
    EXPECT_TRUE(log().contains("The key file " + suitePath("missing.asc") + " does not exist."));
}

TEST_F(KeysTest, OnlyTrustedKeysAreImportedAndFoundAgain)
{
    // The old entry shows that a query which finds nothing empties the list, whereas a refused
    // name, further down, leaves it alone.
    QStringList keys = {"earlier"};
    EXPECT_TRUE(CGlobal::getInstalledPublicKeyFingerprints().isEmpty());
    EXPECT_TRUE(log().contains(" No keys were found installed on the system, FWR will import the keys"));
    // 1 is rpm's own exit status for a package that is not installed, handed on unchanged.
    EXPECT_EQ(CGlobal::checkInstalledPublicKeys("gpg-pubkey-*", keys), 1);
    EXPECT_TRUE(keys.isEmpty());

    // Not on the list: not imported.
    CGlobal::g_trustedKeyFingerprints = QStringList{QString(s_fingerprint1).remove(' ').toLower()};
    EXPECT_EQ(CGlobal::importPublicKey(suitePath("other.asc")), 21);
    // One trusted key does not carry the file: it also holds the second key, which is not on the
    // list, so the whole import is refused.
    EXPECT_EQ(CGlobal::importPublicKey(suitePath("both.asc")), 21);
    // Still nothing installed, so the refusals came before rpm could store a key.
    EXPECT_EQ(CGlobal::checkInstalledPublicKeys("gpg-pubkey-*", keys), 1);
    EXPECT_EQ(CGlobal::importPublicKey(suitePath("missing.asc")), 5001);

    // The trusted entry is lower case without spaces while gpg's is grouped upper case, so the
    // comparison has to ignore both differences.
    EXPECT_EQ(CGlobal::importPublicKey(suitePath("key one.asc")), 0);
    EXPECT_TRUE(log().contains("Successfully imported public key " + CGlobal::shellQuote(suitePath("key one.asc"))));
    EXPECT_EQ(CGlobal::getInstalledPublicKeyFingerprints(), QStringList{s_fingerprint1});
    // Fatal, like the size check after it, because keys[0] is read below.
    ASSERT_EQ(CGlobal::checkInstalledPublicKeys("gpg-pubkey-*", keys), 0);
    ASSERT_EQ(keys.size(), 1);
    // rpm names the key package after the last eight digits of the fingerprint. The last nine
    // characters, such as "06EA 7036", include one space and become "06ea7036"; the release that
    // follows is not compared.
    EXPECT_TRUE(keys[0].startsWith("gpg-pubkey-" + s_fingerprint1.right(9).remove(' ').toLower()));
    EXPECT_EQ(CGlobal::getInstalledPublicKeyFingerprint(keys[0]), s_fingerprint1);

    // Refused names run nothing and leave the caller's list.
    for (const QString &bad : {QString("GPG-PUBKEY-1"), QString("gpg-pubkey"), QString("; rm x")}) {
        QStringList kept = {"kept"};
        EXPECT_EQ(CGlobal::checkInstalledPublicKeys(bad, kept), 21);
        EXPECT_EQ(kept, QStringList{"kept"});
        EXPECT_EQ(CGlobal::getInstalledPublicKeyFingerprint(bad), "");
    }
}

TEST_F(KeysTest, SigningKeyIsGivenOnlyForAVerifiedPackage)
{
    const QString signedRpm = suitePath("signed *.rpm");
    ASSERT_TRUE(QFile::exists(signedRpm));
    // The key is not installed: the signature cannot be verified.
    EXPECT_EQ(CGlobal::getRpmPackageSigningKeyId(signedRpm), "");
    // The package is fed in on standard input, so rpmkeys never gets to see the star in its name
    // as a pattern.
    EXPECT_TRUE(log().contains("The command rpmkeys --checksig - < " + CGlobal::shellQuote(signedRpm)
                               + " failed with error code 1."));

    CGlobal::g_trustedKeyFingerprints = QStringList{s_fingerprint1};
    ASSERT_EQ(CGlobal::importPublicKey(suitePath("key one.asc")), 0);
    // The key ID is the last 16 digits of the fingerprint: one ending in "8BF3 5C00 06EA 7036"
    // gives "8bf35c0006ea7036".
    EXPECT_EQ(CGlobal::getRpmPackageSigningKeyId(signedRpm), QString(s_fingerprint1).remove(' ').right(16).toLower());
    // Having a trusted key installed does not help a package that carries no signature.
    EXPECT_EQ(CGlobal::getRpmPackageSigningKeyId(suitePath("unsigned [1].rpm")), "");
    EXPECT_EQ(CGlobal::getRpmPackageSigningKeyId(suitePath("missing.rpm")), "");
    EXPECT_TRUE(log().contains("The rpm file " + suitePath("missing.rpm") + " does not exist"));
}

// Stand-ins for rpm, rpmkeys and gpg first on PATH: each records its name and
// arguments, one a line, reads its standard input, prints a text with markers
// of its own (without end when <state>/<tool>.flood exists) and exits with
// the status in <state>/<tool>.exit (5 without one).
const char kFakeKeyTool[] = R"SH(#!/bin/sh
tool=$(basename "$0")
printf '%s\n' "@@$tool" "$@" >> "$FAKE_STATE/calls"
cat > /dev/null
[ -f "$FAKE_STATE/$tool.flood" ] && exec yes "$tool floods"
if [ -f "$FAKE_STATE/$tool.out" ]; then cat "$FAKE_STATE/$tool.out"; else echo "$tool says %1 and %2"; fi
code=5
[ -f "$FAKE_STATE/$tool.exit" ] && code=$(cat "$FAKE_STATE/$tool.exit")
exit "$code"
)SH";

// Runs CGlobal against a script with a fixed answer, so that failures and output can be chosen
// exactly. By default each tool exits with 5 and prints a line containing %1 and %2; files in
// m_state change that for one tool at a time.
class KeyMessagesTest : public fwrtest::LoggedTest
{
protected:
    void SetUp() override
    {
        m_path = qgetenv("PATH");
        m_trusted = CGlobal::g_trustedKeyFingerprints;
        m_state = tmpPath("state");
        const QString bin = tmpPath("fakebin");
        ASSERT_TRUE(QDir().mkpath(m_state));
        ASSERT_TRUE(QDir().mkpath(bin));
        for (const QString &tool : kTools) {
            ASSERT_TRUE(fwrtest::writeFile(bin + "/" + tool, kFakeKeyTool));
            QFile::setPermissions(bin + "/" + tool, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        // The script itself needs basename, cat and yes, which come from the old PATH behind the
        // new folder.
        qputenv("PATH", (bin + ":").toLocal8Bit() + m_path);
        qputenv("FAKE_STATE", m_state.toLocal8Bit());
        for (const QString &tool : kTools)
            ASSERT_EQ(sh("command -v " + tool).out.trimmed(), (bin + "/" + tool).toLocal8Bit())
                << tool.toStdString() << " does not resolve into the stand-in";
    }
    void TearDown() override
    {
        qputenv("PATH", m_path);
        qunsetenv("FAKE_STATE");
        CGlobal::g_trustedKeyFingerprints = m_trusted;
    }
    // Replaces the script's default status of 5 for this one tool until the file is rewritten or
    // the test ends.
    void exitWith(const QString &tool, int code)
    {
        ASSERT_TRUE(fwrtest::writeFile(m_state + "/" + tool + ".exit", QByteArray::number(code)));
    }
    // gpg reads one key, and that key's fingerprint is trusted.
    void trustTheKeyGpgReads()
    {
        const QString hex = "F37E A9D4 FA8A B65B DEFC CB6D 8BF3 5C00 06EA 7036";
        // Takes the place of gpg's default text with a line that the fingerprint parser accepts;
        // otherwise an import would be refused before it reached rpm.
        ASSERT_TRUE(fwrtest::writeFile(m_state + "/gpg.out", ("Key fingerprint = " + hex + "\n").toUtf8()));
        exitWith("gpg", 0);
        CGlobal::g_trustedKeyFingerprints = QStringList{hex};
    }
    // The recorded runs, each as its tool's name followed by its arguments.
    QList<QStringList> calls() const
    {
        QList<QStringList> runs;
        // A line starting with "@@" opens a new run and the lines after it are its arguments:
        // "@@rpm", "-q", "--", "x" become one list of four. Empty arguments are dropped.
        for (const QString &line : QString::fromUtf8(fwrtest::readFile(m_state + "/calls")).split('\n')) {
            if (line.startsWith("@@"))
                runs << QStringList{line.mid(2)};
            else if (!runs.isEmpty() && !line.isEmpty())
                runs.last() << line;
        }
        return runs;
    }

    const QStringList kTools = {"rpm", "rpmkeys", "gpg"};
    QByteArray m_path;
    QStringList m_trusted;
    QString m_state;
};

// Markers inside a key name, a file path or a tool's output are text like any
// other: every message shows the status and the output where they belong.
TEST_F(KeyMessagesTest, MarkersInNamesPathsAndOutputStayAsWritten)
{
    // QString::arg() fills %1 and %2, so a message built by chained calls would put the status or
    // output into the name instead of its own place.
    const QString name = "gpg-pubkey-%1x%2";
    QStringList keys{"earlier"};
    EXPECT_EQ(CGlobal::checkInstalledPublicKeys(name, keys), 5);
    EXPECT_TRUE(keys.isEmpty());
    // The name arrives as one bare argument, while the log shows it quoted as the shell was given
    // it. The "--" keeps a name from being read as an option.
    EXPECT_EQ(calls(), (QList<QStringList>{{"rpm", "-q", "--", name}}));
    EXPECT_TRUE(log().contains("Command [rpm -q -- 'gpg-pubkey-%1x%2'] is executed."));
    EXPECT_TRUE(log().contains("Command rpm -q -- 'gpg-pubkey-%1x%2' failed with error code 5\n")) << qPrintable(log());

    // The failure helper behind the fingerprint listings.
    EXPECT_EQ(CGlobal::getInstalledPublicKeyFingerprint(name), "");
    // The output shown is that of gpg, the last command of the pipe.
    EXPECT_TRUE(log().contains("The command [rpm -qi -- 'gpg-pubkey-%1x%2' | gpg --keyid-format long "
                               "--with-fingerprint] returned with error 5. Command output: gpg says %1 and %2\n"));
    const QString keyFile = tmpPath("k%1%2.asc");
    // The file has to exist, or the call would end at the missing-file message without running
    // gpg.
    ASSERT_TRUE(fwrtest::writeFile(keyFile, "key"));
    EXPECT_EQ(CGlobal::getPublicKeyFileFingerprint(keyFile), "");
    EXPECT_TRUE(log().contains("The command [gpg --keyid-format long --with-fingerprint -- "
                               + CGlobal::shellQuote(keyFile)
                               + "] returned with error 5. Command output: gpg says %1 and %2\n"));

    // Both commands of the signing-key look-up.
    const QString package = tmpPath("p%1%2.rpm");
    ASSERT_TRUE(fwrtest::writeFile(package, "rpm"));
    EXPECT_EQ(CGlobal::getRpmPackageSigningKeyId(package), "");
    EXPECT_TRUE(log().contains("The command rpmkeys --checksig - < " + CGlobal::shellQuote(package)
                               + " failed with error code 5. Command output: rpmkeys says %1 and %2\n"));
    // With rpmkeys succeeding, the look-up goes on to its second command, rpm -qpi, which still
    // exits with 5.
    exitWith("rpmkeys", 0);
    EXPECT_EQ(CGlobal::getRpmPackageSigningKeyId(package), "");
    EXPECT_TRUE(log().contains("The command rpm -qpi - < " + CGlobal::shellQuote(package)
                               + " failed with error code 5. Command output: rpm says %1 and %2\n"));
}

TEST_F(KeyMessagesTest, AFailedImportNamesItsCommandAndStatus)
{
    // The key is imported from a private copy under the temp folder.
    trustTheKeyGpgReads();
    const QString keyFile = tmpPath("k%1%2.asc");
    ASSERT_TRUE(fwrtest::writeFile(keyFile, "key"));
    const QString temp = tmpPath("t%1%2");
    ASSERT_TRUE(QDir().mkpath(temp));
    const QByteArray savedTemp = qgetenv("TMPDIR");
    // The temp folder's own name holds markers too, so they appear in the path of the copy that
    // the command names.
    qputenv("TMPDIR", temp.toLocal8Bit());
    const int result = CGlobal::importPublicKey(keyFile);
    // Restored before any check, since a fatal one would leave the test at once. A null value
    // means the variable was not set, so it is removed and not set to an empty text.
    if (savedTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTemp);
    EXPECT_EQ(result, 5);
    const QString text = log();
    // The name of the folder made under temp is not known beforehand, so the message is matched by
    // its beginning here and by its end below.
    const int at = text.indexOf("Failed to import the public keys using command=[rpm --import - < '" + temp + "/");
    ASSERT_GE(at, 0) << qPrintable(text);
    // Cuts the text at the line's end, so that the ending is compared with this message and not
    // with the rest of the log.
    EXPECT_TRUE(text.mid(at, text.indexOf('\n', at) - at).endsWith("/key.asc', error code: 5"))
        << qPrintable(text.mid(at));
}

// A command stopped at the runners' output bound is logged as that (the
// runner's ERROR), never as a time-out of the operation.
TEST_F(KeyMessagesTest, OutputPastTheBoundIsNoTimeout)
{
    // Without a trusted key the import would be refused early and never run the flooding rpm.
    trustTheKeyGpgReads();
    const QString keyFile = tmpPath("k.asc");
    const QString package = tmpPath("p.rpm");
    ASSERT_TRUE(fwrtest::writeFile(keyFile, "key") && fwrtest::writeFile(package, "rpm"));
    for (const char *tool : {"rpm", "rpmkeys"})
        ASSERT_TRUE(fwrtest::writeFile(m_state + "/" + tool + ".flood", ""));

    EXPECT_EQ(CGlobal::getInstalledPublicKeyFingerprints(), QStringList());
    QStringList keys;
    EXPECT_NE(CGlobal::checkInstalledPublicKeys("gpg-pubkey-1", keys), 0);
    EXPECT_NE(CGlobal::importPublicKey(keyFile), 0);
    EXPECT_EQ(CGlobal::getRpmPackageSigningKeyId(package), "");   // rpmkeys --checksig
    // The script looks for the flood file before it reads its exit status, so the file must go
    // before rpmkeys can succeed and rpm -qpi gets its turn.
    ASSERT_TRUE(QFile::remove(m_state + "/rpmkeys.flood"));
    exitWith("rpmkeys", 0);
    EXPECT_EQ(CGlobal::getRpmPackageSigningKeyId(package), "");   // rpm -qpi

    const QString text = log();
    // One message for each of the five calls above: four stopped in rpm and one in rpmkeys. The
    // limit comes from the constant, so the test follows when it changes.
    EXPECT_EQ(text.count(QStringLiteral("was stopped: its output passed the limit of %1 bytes.")
                             .arg(CGlobal::kCommandOutputLimit)),
              5)
        << qPrintable(text);
    EXPECT_FALSE(text.contains("timeout", Qt::CaseInsensitive)) << qPrintable(text);
    EXPECT_FALSE(text.contains("timed out", Qt::CaseInsensitive)) << qPrintable(text);
}

} // namespace
