// Package-signing keys: fingerprints of the keys in the rpm database and in
// key files, import of trusted key files, look-up of installed keys, and the
// signing key of a package whose signature rpm has verified.
#include "engine/global/global.h"

#include "engine/logger/logger.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

// Trust list that isTrusted searches for importPublicKey. Entries may be spaced or lower case,
// since both sides are compacted before comparing, but each has to hold the full 40 digits to
// match. While the list is empty, no key file is imported.
QStringList CGlobal::g_trustedKeyFingerprints;

namespace {

const int kFingerprintTimeoutMs = 100000;
const int kRpmTimeoutMs = 300000;
// The trailing dash is part of the check: "gpg-pubkey-" followed by anything passes, a bare
// "gpg-pubkey" is refused.
const QString kKeyPrefix = QStringLiteral("gpg-pubkey-");
// Used in two forms: after a pipe, where gpg reads rpm's output, and with " -- file" appended,
// where it reads a key file.
const QString kGpgListing = QStringLiteral("gpg --keyid-format long --with-fingerprint");

// Decodes command output as UTF-8 up to the first NUL byte, so whatever follows a NUL reaches
// neither the parsers nor the log.
QString outputText(const QByteArray &output)
{
    const int nul = output.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? output : output.left(nul));
}

// Runs a command line; logs a time-out or a failure with the operation's
// texts (output past the runner's bound is logged by the runner as that).
// True, with the output text, only for exit status 0.
bool runKeyCommand(const QString &command, int timeoutMs, QString &output, int &exitCode,
                   const QString &timeoutText, const QString &failureText)
{
    QByteArray bytes;
    // Reset so that a caller reusing its variable cannot mistake the status of an earlier command
    // for this one.
    exitCode = -1;
    if (!CGlobal::execCmdWithExitcode(command, bytes, exitCode, QString(), timeoutMs)) {
        if (CGlobal::lastCommandTimedOut())
            FWR_LOG(CGlobal::g_gLogFilepath, 2, timeoutText);
        return false;
    }
    // Set before the status check, so the caller gets the text of a failed command too. When the
    // command did not finish, output keeps its former content.
    output = outputText(bytes);
    if (exitCode != 0) {
        // The three values go in through one arg() call, which substitutes them in a single pass;
        // a "%1" inside the command or its output is therefore not taken for a placeholder.
        FWR_LOG(CGlobal::g_gLogFilepath, 2, failureText.arg(command, QString::number(exitCode), output));
        return false;
    }
    return true;
}

// Every fingerprint of a gpg listing, in output order; firstOnly stops at
// the first one.
QStringList fingerprintsOf(const QString &output, bool firstOnly)
{
    // Each line yields at most one fingerprint, and lines that hold none are skipped. Duplicates
    // are kept.
    QStringList result;
    for (const QString &piece : output.split(QLatin1Char('\n'))) {
        const QString fingerprint = CGlobal::parseKeyFingerprint(piece);
        if (fingerprint.isEmpty())
            continue;
        result << fingerprint;
        if (firstOnly)
            break;
    }
    return result;
}

// Runs a "... | gpg" or "gpg ... file" listing and returns its fingerprints.
QStringList runFingerprintListing(const QString &command, bool firstOnly)
{
    QString output;
    int exitCode = -1;
    if (!runKeyCommand(command, kFingerprintTimeoutMs, output, exitCode,
                       QStringLiteral("Command execution [%1] failed due to timeout").arg(command),
                       QStringLiteral("The command [%1] returned with error %2. Command output: %3")))
        return QStringList();
    // Empty output after exit status 0 is logged but is no failure of its own: parsing it simply
    // gives an empty list, the same result as a failed command.
    if (output.isEmpty())
        FWR_LOG(CGlobal::g_gLogFilepath, 2,
                QStringLiteral("The command [%1] returned with no output.").arg(command));
    return fingerprintsOf(output, firstOnly);
}

// Comparison form of a fingerprint: whitespace removed, letters in upper case. "abcd 12ef" and
// "ABCD12EF" both become "ABCD12EF".
QString compactFingerprint(const QString &fingerprint)
{
    QString compact = fingerprint;
    compact.remove(QRegularExpression(QStringLiteral("\\s")));
    return compact.toUpper();
}

// Compares whole compacted fingerprints, so a shortened key id on the trust list does not match a
// full fingerprint.
bool isTrusted(const QString &fingerprint)
{
    const QString compact = compactFingerprint(fingerprint);
    for (const QString &trusted : CGlobal::g_trustedKeyFingerprints) {
        if (compactFingerprint(trusted) == compact)
            return true;
    }
    return false;
}

} // namespace

// Turns a line such as "Key fingerprint = 0123 4567 ..." into the spaced upper-case form. A line
// without "=", or whose value is not exactly 40 hex digits once whitespace is gone, gives an empty
// string, which fingerprintsOf takes as "no fingerprint here".
QString CGlobal::parseKeyFingerprint(const QString &line)
{
    const int equals = line.indexOf(QLatin1Char('='));
    if (equals < 0)
        return QString();
    // Keeps the text between the first "=" and a possible second one.
    QString value = line.mid(equals + 1).section(QLatin1Char('='), 0, 0);
    value.remove(QRegularExpression(QStringLiteral("\\s")));
    static const QRegularExpression hex40(QStringLiteral("^[0-9A-Fa-f]{40}$"));
    if (!hex40.match(value).hasMatch())
        return QString();
    // Written as gpg prints it: ten groups of four upper-case digits.
    value = value.toUpper();
    QStringList groups;
    // i runs 0, 4, ... 36, which gives ten groups and, with nine spaces, a text of 49 characters.
    for (int i = 0; i < 40; i += 4)
        groups << value.mid(i, 4);
    return groups.join(QLatin1Char(' '));
}

// Runs the rpm query twice: first alone, to learn from its exit status whether there are keys,
// then piped into gpg for the fingerprints. A shell normally reports the status of the last
// command in a pipe, so the piped run alone would not show that rpm found nothing.
QStringList CGlobal::getInstalledPublicKeyFingerprints()
{
    const QString query = QStringLiteral("rpm -qi gpg-pubkey");
    QByteArray bytes;
    int exitCode = -1;
    if (!execCmdWithExitcode(query, bytes, exitCode, QString(), kFingerprintTimeoutMs)) {
        if (lastCommandTimedOut())
            FWR_LOG(g_gLogFilepath, 2,
                    QStringLiteral("Command execution [%1] failed due to timeout").arg(query));
        return QStringList();
    }
    // Having no key installed is an expected state here, so it is logged at level 0, unlike the
    // level 2 used for the time-out.
    if (exitCode != 0) {
        FWR_LOG(g_gLogFilepath, 0,
                QStringLiteral("The command [%1] returned with error %2. Command output: %3.")
                    .arg(query, QString::number(exitCode), outputText(bytes)));
        FWR_LOG(g_gLogFilepath, 0,
                QStringLiteral(" No keys were found installed on the system, FWR will import the keys"));
        return QStringList();
    }
    return runFingerprintListing(query + QStringLiteral(" | ") + kGpgListing, false);
}

// Gives the first fingerprint listed for one installed key. value(0) turns an empty list into an
// empty string, so a refused name, a failed command and a listing without fingerprints look the
// same to the caller.
QString CGlobal::getInstalledPublicKeyFingerprint(const QString &keyName)
{
    if (!keyName.startsWith(kKeyPrefix)) {
        FWR_LOG(g_gLogFilepath, 2, QStringLiteral("Invalid key %1 provided").arg(keyName));
        return QString();
    }
    // The "--" ends rpm's options and shellQuote keeps the name a single shell word.
    return runFingerprintListing(QStringLiteral("rpm -qi -- ") + shellQuote(keyName)
                                     + QStringLiteral(" | ") + kGpgListing,
                                 true)
        .value(0);
}

QStringList CGlobal::getPublicKeyFileFingerprints(const QString &keyFile)
{
    if (!QFileInfo(keyFile).isFile()) {
        FWR_LOG(g_gLogFilepath, 2, QStringLiteral("The key file %1 does not exist.").arg(keyFile));
        return QStringList();
    }
    return runFingerprintListing(kGpgListing + QStringLiteral(" -- ") + shellQuote(keyFile), false);
}

// For a file with several keys this reports just the first; importPublicKey uses the list form
// because it has to judge each of them.
QString CGlobal::getPublicKeyFileFingerprint(const QString &keyFile)
{
    return getPublicKeyFileFingerprints(keyFile).value(0);
}

// Returns 0 on success, an HC_ code when the file cannot be copied, is refused or the import does
// not run to its end, and otherwise rpm's own exit code. The private copy lives in a
// QTemporaryDir, which removes it when the function returns.
int CGlobal::importPublicKey(const QString &keyFile)
{
    QFile source(keyFile);
    if (!QFileInfo(keyFile).isFile() || !source.open(QIODevice::ReadOnly)) {
        FWR_LOG(g_gLogFilepath, 2, QStringLiteral("The key file %1 does not exist.").arg(keyFile));
        return CHCode::HC_FILE_OPEN_FAILED;
    }
    // The key is checked and imported from one private copy, so that the
    // file cannot change between the two.
    QTemporaryDir privateDir;
    const QString copy = privateDir.path() + QStringLiteral("/key.asc");
    QFile target(copy);
    if (!privateDir.isValid() || !target.open(QIODevice::WriteOnly)
        || target.write(source.readAll()) < 0 || !target.flush()) {
        FWR_LOG(g_gLogFilepath, 2, QStringLiteral("The key file %1 does not exist.").arg(keyFile));
        return CHCode::HC_FILE_OPEN_FAILED;
    }
    // Closed before gpg and rpm open the copy by its path.
    target.close();
    const QStringList fingerprints = getPublicKeyFileFingerprints(copy);
    QStringList untrusted;
    // The file is accepted or refused as a whole, because rpm would import each key in it: with
    // two trusted keys and one unknown key, nothing is imported.
    for (const QString &fingerprint : fingerprints) {
        if (!isTrusted(fingerprint))
            untrusted << fingerprint;
    }
    // A file in which no fingerprint was found is refused too; without the isEmpty() test it would
    // pass, having no untrusted key. The logged key list is then empty.
    if (fingerprints.isEmpty() || !untrusted.isEmpty()) {
        FWR_LOG(g_gLogFilepath, 2,
                QStringLiteral("The key file %1 is not imported: its keys [%2] are not on the list of "
                               "trusted fingerprints")
                    .arg(keyFile, untrusted.join(QStringLiteral(", "))));
        return CHCode::HC_INVALID_VALUE;
    }
    const QString command = QStringLiteral("rpm --import - < ") + shellQuote(copy);
    QByteArray bytes;
    int exitCode = -1;
    if (!execCmdWithExitcode(command, bytes, exitCode, QString(), kRpmTimeoutMs)) {
        if (lastCommandTimedOut())
            FWR_LOG(g_gLogFilepath, 2, QStringLiteral("Failed to import public key due to timeout"));
        return CHCode::HC_OPERATION_TIMEOUT;
    }
    if (exitCode != 0) {
        FWR_LOG(g_gLogFilepath, 1,
                QStringLiteral("Failed to import the public keys using command=[%1, error code: %2")
                    .arg(command, QString::number(exitCode)));
        return exitCode;
    }
    FWR_LOG(g_gLogFilepath, 0, QStringLiteral("Successfully imported public key %1").arg(shellQuote(keyFile)));
    return 0;
}

// Returns 0 with the matching package names in keys, 1 when rpm reports no match, or another code
// on failure. An invalid pattern returns before keys is cleared, so the list then keeps its old
// content; on the other paths it holds only results of this call.
int CGlobal::checkInstalledPublicKeys(const QString &keyPattern, QStringList &keys)
{
    if (!keyPattern.startsWith(kKeyPrefix)) {
        FWR_LOG(g_gLogFilepath, 2, QStringLiteral("Invalid key pattern input string %1").arg(keyPattern));
        return CHCode::HC_INVALID_VALUE;
    }
    keys.clear();
    const QString command = QStringLiteral("rpm -q -- ") + shellQuote(keyPattern);
    QByteArray bytes;
    int exitCode = -1;
    const bool finished = execCmdWithExitcode(command, bytes, exitCode, QString(), kRpmTimeoutMs);
    FWR_LOG(g_gLogFilepath, 0, QStringLiteral("Command [%1] is executed.").arg(command));
    if (!finished) {
        if (lastCommandTimedOut())
            FWR_LOG(g_gLogFilepath, 2, QStringLiteral("Command %1 timed out").arg(command));
        return CHCode::HC_OPERATION_TIMEOUT;
    }
    if (exitCode == 0) {
        FWR_LOG(g_gLogFilepath, 0,
                QStringLiteral("Public keys with pattern %1 already installed").arg(keyPattern));
        // rpm prints one package per line; skipping empty parts drops the piece after the final
        // line break, which would otherwise become an empty key name.
        for (const QString &piece : outputText(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            keys << piece.trimmed();
        return 0;
    }
    if (exitCode == 1) {
        FWR_LOG(g_gLogFilepath, 0, QStringLiteral("No public keys with pattern %1 installed").arg(keyPattern));
        return 1;
    }
    FWR_LOG(g_gLogFilepath, 0,
            QStringLiteral("Command %1 failed with error code %2").arg(command, QString::number(exitCode)));
    return exitCode;
}

// Works in two steps: rpmkeys has to accept the package with exit status 0 before rpm is asked for
// the package information from which the key id is read. An empty result stands for a failed step
// as well as for a package whose information names no key id.
QString CGlobal::getRpmPackageSigningKeyId(const QString &packageFile)
{
    if (!QFileInfo(packageFile).isFile()) {
        FWR_LOG(g_gLogFilepath, 2, QStringLiteral("The rpm file %1 does not exist").arg(packageFile));
        return QString();
    }
    const QString quoted = shellQuote(packageFile);
    // rpm expands glob characters even in a quoted file name: the package
    // comes on standard input.
    const QString verify = QStringLiteral("rpmkeys --checksig - < ") + quoted;
    QString output;
    int exitCode = -1;
    if (!runKeyCommand(verify, kRpmTimeoutMs, output, exitCode,
                       QStringLiteral("Signature verification for %1 failed due to timeout").arg(quoted),
                       QStringLiteral("The command %1 failed with error code %2. Command output: %3")))
        return QString();

    const QString command = QStringLiteral("rpm -qpi - < ") + quoted;
    FWR_LOG(g_gLogFilepath, 0,
            QStringLiteral(" starting execCmdWithExitcode() RPM component [%1].").arg(command));
    QByteArray bytes;
    const bool finished = execCmdWithExitcode(command, bytes, exitCode, QString(), kRpmTimeoutMs);
    FWR_LOG(g_gLogFilepath, 0, QStringLiteral("Command [%1] is executed.").arg(command));
    if (!finished) {
        if (lastCommandTimedOut())
            FWR_LOG(g_gLogFilepath, 2,
                    QStringLiteral("Signature verification for %1 failed due to timeout")
                        .arg(quoted));
        return QString();
    }
    output = outputText(bytes);
    if (exitCode != 0) {
        FWR_LOG(g_gLogFilepath, 2, QStringLiteral("The command %1 failed with error code %2. Command output: %3")
                                       .arg(command, QString::number(exitCode), output));
        return QString();
    }
    if (output.isEmpty())
        FWR_LOG(g_gLogFilepath, 2, QStringLiteral("The command [%1] returned with no output.").arg(command));
    const QStringList pieces = output.split(QLatin1Char('\n'));
    const QString keyId = QStringLiteral("Key ID");
    for (int i = 0; i < pieces.size(); ++i) {
        // simplified() collapses rpm's column padding, so "Signature   : ..." becomes "Signature :
        // ..." and matches the search text below.
        const QString line = pieces.at(i).simplified();
        if (!line.contains(QLatin1String("Signature :"), Qt::CaseInsensitive))
            continue;
        // The id is the last word: "Signature : RSA/SHA256, Key ID 0123456789abcdef" gives
        // "0123456789abcdef".
        if (line.contains(keyId, Qt::CaseInsensitive))
            return line.section(QLatin1Char(' '), -1);
        // The key id may also stand on the line after the "Signature :" label; the bound keeps a
        // label on the last line from reading past the list.
        if (i + 1 < pieces.size()) {
            const QString next = pieces.at(i + 1).simplified();
            if (next.contains(keyId, Qt::CaseInsensitive))
                return next.section(QLatin1Char(' '), -1);
        }
    }
    return QString();
}
