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

QTemporaryDir *s_suiteDir = nullptr;
QString s_fingerprint1, s_fingerprint2;

QString suitePath(const QString &rel) { return s_suiteDir->path() + "/" + rel; }

fwrtest::ProcessResult sh(const QString &command)
{
    return fwrtest::runProcess("sh", {"-c", command});
}

// The fingerprint gpg gives in its machine-readable listing, grouped by four.
QString gpgFingerprint(const QString &keyFile)
{
    const auto run = sh("gpg --batch --with-colons --show-keys -- " + CGlobal::shellQuote(keyFile));
    for (const QByteArray &line : run.out.split('\n')) {
        if (line.startsWith("fpr:")) {
            const QString hex = QString::fromLatin1(line.split(':').value(9));
            QStringList groups;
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
    static void SetUpTestSuite()
    {
        s_suiteDir = new QTemporaryDir;
        const QString home = suitePath("gnupg");
        QDir().mkpath(home);
        QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("GNUPGHOME", home.toLocal8Bit());
        for (const char *name : {"Fleetwright Test Key", "Other Test Key"})
            sh(QString("gpg --batch --passphrase '' --quick-gen-key '%1' rsa2048 sign never").arg(name));
        sh("gpg --batch --armor --export 'Fleetwright Test Key' > " + CGlobal::shellQuote(suitePath("key one.asc")));
        sh("gpg --batch --armor --export 'Other Test Key' > " + CGlobal::shellQuote(suitePath("other.asc")));
        sh("cat " + CGlobal::shellQuote(suitePath("key one.asc")) + " "
           + CGlobal::shellQuote(suitePath("other.asc")) + " > " + CGlobal::shellQuote(suitePath("both.asc")));
        s_fingerprint1 = gpgFingerprint(suitePath("key one.asc"));
        s_fingerprint2 = gpgFingerprint(suitePath("other.asc"));

        // An unsigned package and a copy signed with the first key.
        const QString top = suitePath("rpmtop");
        QDir().mkpath(top + "/tmp");
        fwrtest::writeFile(top + "/k.spec", "Name: fwrkeytest\nVersion: 1.0\nRelease: 1\nSummary: t\n"
                                            "License: MIT\nBuildArch: noarch\n%description\nt\n%files\n");
        sh("rpmbuild -bb --quiet --define " + CGlobal::shellQuote("_topdir " + top) + " --define "
           + CGlobal::shellQuote("_tmppath " + top + "/tmp") + " -- " + CGlobal::shellQuote(top + "/k.spec")
           + " >/dev/null 2>&1");
        const QString built = top + "/RPMS/noarch/fwrkeytest-1.0-1.noarch.rpm";
        QFile::copy(built, suitePath("unsigned [1].rpm"));
        QFile::copy(built, suitePath("signed *.rpm"));
        sh("rpmsign --addsign --define '_gpg_name Fleetwright Test Key' --define '__gpg "
           + QStandardPaths::findExecutable("gpg") + "' -- " + CGlobal::shellQuote(suitePath("signed *.rpm"))
           + " </dev/null >/dev/null 2>&1");
    }
    static void TearDownTestSuite()
    {
        // The agent gpg started for the test's home ends with it.
        sh("gpgconf --kill gpg-agent");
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
            const QString real = QStandardPaths::findExecutable(tool);
            ASSERT_FALSE(real.isEmpty());
            ASSERT_TRUE(fwrtest::writeFile(bin + "/" + tool, "#!/bin/sh\nexec " + CGlobal::shellQuote(real).toUtf8()
                                                                  + " --dbpath " + CGlobal::shellQuote(db).toUtf8()
                                                                  + " \"$@\"\n"));
            QFile::setPermissions(bin + "/" + tool, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        qputenv("PATH", (bin + ":").toLocal8Bit() + m_path);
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
    EXPECT_EQ(CGlobal::getPublicKeyFileFingerprints(suitePath("both.asc")),
              QStringList({s_fingerprint1, s_fingerprint2}));
    EXPECT_EQ(CGlobal::getPublicKeyFileFingerprint(suitePath("both.asc")), s_fingerprint1);
    EXPECT_EQ(CGlobal::getPublicKeyFileFingerprint(suitePath("missing.asc")), "");
    EXPECT_TRUE(log().contains("The key file " + suitePath("missing.asc") + " does not exist."));
}

TEST_F(KeysTest, OnlyTrustedKeysAreImportedAndFoundAgain)
{
    QStringList keys = {"earlier"};
    EXPECT_TRUE(CGlobal::getInstalledPublicKeyFingerprints().isEmpty());
    EXPECT_TRUE(log().contains(" No keys were found installed on the system, FWR will import the keys"));
    EXPECT_EQ(CGlobal::checkInstalledPublicKeys("gpg-pubkey-*", keys), 1);
    EXPECT_TRUE(keys.isEmpty());

    // Not on the list: not imported.
    CGlobal::g_trustedKeyFingerprints = QStringList{QString(s_fingerprint1).remove(' ').toLower()};
    EXPECT_EQ(CGlobal::importPublicKey(suitePath("other.asc")), 21);
    EXPECT_EQ(CGlobal::importPublicKey(suitePath("both.asc")), 21);
    EXPECT_EQ(CGlobal::checkInstalledPublicKeys("gpg-pubkey-*", keys), 1);
    EXPECT_EQ(CGlobal::importPublicKey(suitePath("missing.asc")), 5001);

    EXPECT_EQ(CGlobal::importPublicKey(suitePath("key one.asc")), 0);
    EXPECT_TRUE(log().contains("Successfully imported public key " + CGlobal::shellQuote(suitePath("key one.asc"))));
    EXPECT_EQ(CGlobal::getInstalledPublicKeyFingerprints(), QStringList{s_fingerprint1});
    ASSERT_EQ(CGlobal::checkInstalledPublicKeys("gpg-pubkey-*", keys), 0);
    ASSERT_EQ(keys.size(), 1);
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
    EXPECT_TRUE(log().contains("The command rpmkeys --checksig - < " + CGlobal::shellQuote(signedRpm)
                               + " failed with error code 1."));

    CGlobal::g_trustedKeyFingerprints = QStringList{s_fingerprint1};
    ASSERT_EQ(CGlobal::importPublicKey(suitePath("key one.asc")), 0);
    EXPECT_EQ(CGlobal::getRpmPackageSigningKeyId(signedRpm), QString(s_fingerprint1).remove(' ').right(16).toLower());
    EXPECT_EQ(CGlobal::getRpmPackageSigningKeyId(suitePath("unsigned [1].rpm")), "");
    EXPECT_EQ(CGlobal::getRpmPackageSigningKeyId(suitePath("missing.rpm")), "");
    EXPECT_TRUE(log().contains("The rpm file " + suitePath("missing.rpm") + " does not exist"));
}

} // namespace
