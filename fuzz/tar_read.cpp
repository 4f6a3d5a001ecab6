// tar_read: the DEB extraction's tar reader (CTarMemberWriter) over many
// archives in one process, for the differential check against GNU tar
// (scripts/tar-differential.py).
//
//     tar_read [--limit BYTES] [ARCHIVE ...]
//
// Reads the archives named (or, without any, one path a line from standard
// input) with the description pattern of the worker (a base name starting
// with "component.xml", any case) and prints a line per archive:
//
//     <archive> TAB <outcome> TAB <member path in hex> TAB <SHA-256 of what was written> TAB <reason>
//
// outcome: written, toolarge, notfound, refused or writefailed; "-" for the
// fields that do not apply.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <iostream>
#include <string>

#include "engine/baseline/baselineobjectprocessor/baselineobjectprocessor.h"
#include "engine/baseline/baselineobjectprocessor/tarmemberwriter.h"

namespace {

const char *outcomeText(CTarMemberWriter::EOutcome outcome)
{
    switch (outcome) {
    case CTarMemberWriter::Written:
        return "written";
    case CTarMemberWriter::TooLarge:
        return "toolarge";
    case CTarMemberWriter::NotFound:
        return "notfound";
    case CTarMemberWriter::Refused:
        return "refused";
    case CTarMemberWriter::WriteFailed:
        return "writefailed";
    case CTarMemberWriter::Reading:
        break;
    }
    return "reading";
}

void readOne(const QString &archive, const QString &target, qint64 limit)
{
    QFile::remove(target);
    QFile in(archive);
    std::string line = archive.toStdString() + '\t';
    if (!in.open(QIODevice::ReadOnly)) {
        std::cout << line << "unreadable\t-\t-\t-\n";
        return;
    }
    CTarMemberWriter writer(
        [](const QString &base) { return CBaseLineObjectProcessor::isDebDescriptionName(base, false); },
        target, limit);
    static char buffer[1 << 16];
    bool wanted = true;
    while (wanted) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n <= 0)
            break;
        wanted = writer.feed(buffer, n);
    }
    if (wanted)
        writer.finish();
    line += outcomeText(writer.outcome());
    line += '\t';
    line += writer.memberPath().isEmpty() ? std::string("-")
                                          : writer.memberPath().toHex().toStdString();
    line += '\t';
    if (writer.outcome() == CTarMemberWriter::Written) {
        QFile out(target);
        if (out.open(QIODevice::ReadOnly))
            line += QCryptographicHash::hash(out.readAll(), QCryptographicHash::Sha256)
                        .toHex()
                        .toStdString();
        else
            line += "unreadable";
    } else {
        line += '-';
    }
    line += '\t';
    QString reason = writer.reason();
    reason.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    line += reason.isEmpty() ? std::string("-") : reason.toStdString();
    std::cout << line << '\n';
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    qint64 limit = 64 * 1024;
    if (args.size() >= 2 && args.first() == QLatin1String("--limit")) {
        limit = args.at(1).toLongLong();
        args = args.mid(2);
    }
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::cerr << "tar_read: no temporary folder\n";
        return 2;
    }
    const QString target = dir.filePath(QStringLiteral("description.xml"));
    std::ios::sync_with_stdio(false);
    if (!args.isEmpty()) {
        for (const QString &archive : args)
            readOne(archive, target, limit);
    } else {
        std::string path;
        while (std::getline(std::cin, path))
            if (!path.empty())
                readOne(QString::fromStdString(path), target, limit);
    }
    std::cout.flush();
    return 0;
}
