#ifndef FWR_ENGINE_GLOBAL_CONSTANTS_H
#define FWR_ENGINE_GLOBAL_CONSTANTS_H

// Named constants shared by the engine's source files.
//
// Every constant has internal linkage: each source file that includes this
// header holds its own copy, built during that file's static initialisation
// and destroyed at exit.
//
// The engine-wide header (engine/global/engine_constants.h) starts with these
// same constants plus the engine delimiter; include that one instead where the
// delimiter is needed.

#include <QString>
#include <QStringList>

namespace {

// RAID driver packages that need special handling.
const QStringList RAID_DRIVER_PACKAGE_NAMES = {
    QStringLiteral("megasas2.sys"),
    QStringLiteral("megaraid_sas"),
    QStringLiteral("kmod-megaraid_sas"),
    QStringLiteral("lsi-megaraid_sas-kmp-default"),
    QStringLiteral("lsi-megaraid_sas-kmp-xen"),
    QStringLiteral("lsi-mr3"),
};

// Configuration-file and management-processor credential arguments, in the
// slash form and the double-dash form.
const QString CONFIG_FILE_ARG = QStringLiteral("/config_file");
const QString BMC_USER_ARG = QStringLiteral("/bmcuser");
const QString BMC_PASSWORD_ARG = QStringLiteral("/bmcpw");
const QString BMC_USER_OPTION = QStringLiteral("--bmcuser");
const QString BMC_PASSWORD_OPTION = QStringLiteral("--bmcpw");

#ifdef FWR_ENGINE_WIDE_CONSTANTS
// Separator of the fields that the engine packs into one text.
const QString ENGINE_DELIMITER = QStringLiteral("ZEPHFWRDELIMITER");
#define FWR_CONSTANTS_HAVE_ENGINE_DELIMITER
#endif

// Markers of private-key files: the SSH1 private-key file title, the opening
// lines of PEM private-key blocks, and the header fields of an encrypted PEM
// block.
const QString SSH1_PRIVATE_KEY_MARKER = QStringLiteral("SSH PRIVATE KEY FILE FORMAT 1.1");
const QString RSA_PRIVATE_KEY_MARKER = QStringLiteral("-----BEGIN RSA PRIVATE KEY-----");
const QString DSA_PRIVATE_KEY_MARKER = QStringLiteral("-----BEGIN DSA PRIVATE KEY-----");
const QString OPENSSH_PRIVATE_KEY_MARKER = QStringLiteral("-----BEGIN OPENSSH PRIVATE KEY-----");
const QString PEM_PROC_TYPE_FIELD = QStringLiteral("Proc-Type:");
const QString PEM_DEK_INFO_FIELD = QStringLiteral("DEK-Info:");

} // namespace

#endif
