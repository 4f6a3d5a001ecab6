#include "support/tarread.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QList>

#include <sys/stat.h>

#include "engine/baseline/baselineobjectprocessor/baselineobjectprocessor.h"
#include "support/testutil.h"

namespace fwrtest {

std::ostream &operator<<(std::ostream &out, const TarRead &r)
{
    return out << "outcome " << int(r.outcome) << " [" << r.reason.toStdString() << "] "
               << r.name.toStdString() << " " << r.content.left(60).toStdString();
}

bool isTarDescription(const QString &base)
{
    return CBaseLineObjectProcessor::isDebDescriptionName(base, false);
}

TarRead readTar(const QByteArray &stream, const QString &target, int piece, qint64 limit)
{
    CTarMemberWriter writer(isTarDescription, target, limit);
    const int step = piece > 0 ? piece : qMax(1, stream.size());
    bool wanted = true;
    for (int at = 0; at < stream.size() && wanted; at += step)
        wanted = writer.feed(stream.constData() + at, qMin(step, stream.size() - at));
    if (wanted)
        writer.finish();
    EXPECT_NE(writer.outcome(), CTarMemberWriter::Reading);
    TarRead r;
    r.outcome = writer.outcome();
    r.reason = writer.reason();
    r.name = writer.memberName();
    r.path = writer.memberPath();
    if (r.outcome == CTarMemberWriter::Written) {
        r.content = readFile(target);
        EXPECT_EQ(r.content.size(), writer.memberSize());
    }
    return r;
}

bool regularFileAt(const QByteArray &root, const QByteArray &path, QByteArray &content)
{
    QByteArray at = root;
    const QList<QByteArray> parts = path.split('/');
    for (int i = 0; i < parts.size(); ++i) {
        at += '/' + parts.at(i);
        struct stat st;
        if (::lstat(at.constData(), &st) != 0)
            return false;
        if (i + 1 < parts.size() ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
            return false;
    }
    QFile file(QFile::decodeName(at));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    content = file.readAll();
    return true;
}

} // namespace fwrtest
