// Reading a tar stream with the DEB extraction's reader as the worker does
// (the worker's description test, the member written to a file), and
// looking at what `tar -x` left, for the tests of the reader.

#ifndef FWR_TESTS_SUPPORT_TARREAD_H
#define FWR_TESTS_SUPPORT_TARREAD_H

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <ostream>

#include "engine/baseline/baselineobjectprocessor/tarmemberwriter.h"
#include "support/testutil.h"

namespace fwrtest {

// What the reader made of a stream: the outcome, the reason of a refusal,
// the member's name and path and, when written, its content and the
// SHA-256 of it (in hex; only that from readTarsIn()).
struct TarRead
{
    CTarMemberWriter::EOutcome outcome = CTarMemberWriter::Reading;
    QString reason, name;
    QByteArray path, content, digest;

    bool operator==(const TarRead &o) const
    {
        return outcome == o.outcome && reason == o.reason && name == o.name && path == o.path
               && content == o.content && digest == o.digest;
    }
};

std::ostream &operator<<(std::ostream &out, const TarRead &r);

// The worker's test of a DEB's description name (not a firmware package).
bool isTarDescription(const QString &base);

// The stream through the reader in pieces of `piece` bytes (0: one piece),
// the member written to target (which must not exist); the reader comes to
// an outcome, and a member written has the size it was found with.
TarRead readTar(const QByteArray &stream, const QString &target, int piece = 0,
                qint64 limit = 64 * 1024);

// The archives through the reader in a process of its own (tar_read) in
// the locale (with LOCPATH locPath), which decides which bytes stand for
// themselves, as the worker reads in the locale it runs in; one result for
// each archive, or none when the reader fails.
QList<TarRead> readTarsIn(const QStringList &archives, const QString &locale,
                          const QString &locPath);

// The content of the regular file at path below root, reached through
// folders only; false when there is none.
bool regularFileAt(const QByteArray &root, const QByteArray &path, QByteArray &content);

// The regular files named like the description that tar left below root.
QStringList descriptionsLeft(const QString &root);

// The locales GNU tar is run in: C.UTF-8, C, en_US.ISO-8859-1 and
// ru_RU.KOI8-R, and vi_VN.VISCII, vi_VN.TCVN5712-1, ja_JP.SJIS and
// ko_KR.JOHAB where their charmaps are installed (tarLocalesLeftOut() has
// those that are not); those of a character set makeTarLocales() builds
// with localedef into a folder (for LOCPATH), saying which it leaves out;
// false when they cannot be built.
QStringList tarLocales();
QStringList tarLocalesLeftOut();
bool makeTarLocales(const QString &folder);

// GNU tar extracting the archive into root as dpkg-deb -x runs it: from a
// pipe, without taking the owners, in the locale (with LOCPATH locPath).
ProcessResult tarFromPipe(const QString &archive, const QString &root, const QString &locale,
                          const QString &locPath);

// The path as GNU tar converts a pax path from UTF-8 to the locale's
// character set (with iconv): where every character has a form there; else
// the same.
QByteArray convertedForLocale(const QByteArray &path, const QString &locale);

// Whether what the reader made of a stream agrees with what tar left below
// root in the locale: refused (or too large) always; a description written
// is the regular file tar left at its path (or at the path converted for
// the locale, as tar converts a pax path); none found means tar left none.
testing::AssertionResult agreesWithTar(const TarRead &r, const QString &root,
                                       const QString &locale);

} // namespace fwrtest

#endif
