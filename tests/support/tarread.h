// Reading a tar stream with the DEB extraction's reader as the worker does
// (the worker's description test, the member written to a file), and
// looking at what `tar -x` left, for the tests of the reader.

#ifndef FWR_TESTS_SUPPORT_TARREAD_H
#define FWR_TESTS_SUPPORT_TARREAD_H

#include <QByteArray>
#include <QString>

#include <ostream>

#include "engine/baseline/baselineobjectprocessor/tarmemberwriter.h"

namespace fwrtest {

// What the reader made of a stream: the outcome, the reason of a refusal,
// the member's name and path and, when written, its content.
struct TarRead
{
    CTarMemberWriter::EOutcome outcome = CTarMemberWriter::Reading;
    QString reason, name;
    QByteArray path, content;

    bool operator==(const TarRead &o) const
    {
        return outcome == o.outcome && reason == o.reason && name == o.name && path == o.path
               && content == o.content;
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

// The content of the regular file at path below root, reached through
// folders only; false when there is none.
bool regularFileAt(const QByteArray &root, const QByteArray &path, QByteArray &content);

} // namespace fwrtest

#endif
