// deb_fields: the DEB field query of the package workers (CDebFieldQuery:
// one dpkg-deb --ctrl-tarfile, the tar reader, the control file read as
// dpkg-deb -f reads it) over many DEBs in one process, for the comparison
// with `dpkg-deb -f` (scripts/deb-fields-compare.py).
//
//     deb_fields [DEB ...]
//
// Reads the DEBs named (or, without any, one path a line from standard
// input) for each field list the workers ask for and prints a line each:
//
//     <DEB> TAB <fields> TAB <outcome> TAB <output in hex> TAB <reason>
//
// fields: "Provides,Depends,Pre-Depends", "Provides" or "Depends,Pre-Depends";
// outcome: read, toolfailed (with dpkg-deb's exit code), toolarge or
// refused; "-" for the fields that do not apply.
#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <iostream>
#include <string>

#include "engine/baseline/debTool/debfieldquery.h"

namespace {

using ERelation = CDebControlFile::ERelation;

std::string oneLine(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.isEmpty() ? std::string("-") : text.toStdString();
}

void readOne(const QString &deb, const QString &folder)
{
    static const QList<QList<ERelation>> lists = {
        {CDebControlFile::Provides, CDebControlFile::Depends, CDebControlFile::PreDepends},
        {CDebControlFile::Provides},
        {CDebControlFile::Depends, CDebControlFile::PreDepends},
    };
    for (const QList<ERelation> &fields : lists) {
        QStringList names;
        for (ERelation field : fields)
            names << QString::fromLatin1(CDebControlFile::fieldName(field));
        // The query runs in a folder of its own: the DEB by its full path.
        CDebFieldQuery query(QFileInfo(deb).absoluteFilePath(), fields);
        std::string line = deb.toStdString() + '\t' + names.join(QLatin1Char(',')).toStdString()
                           + '\t';
        switch (query.run(folder, 60000)) {
        case CDebFieldQuery::Read:
            line += "read\t" + query.output().toHex().toStdString() + "\t-";
            break;
        case CDebFieldQuery::ToolFailed:
            line += "toolfailed\t-\t" + oneLine(QStringLiteral("exit %1: %2")
                                                    .arg(QString::number(query.exitCode()),
                                                         QString::fromUtf8(query.toolError())));
            break;
        case CDebFieldQuery::ControlTooLarge:
            line += "toolarge\t-\t-";
            break;
        case CDebFieldQuery::Refused:
            line += "refused\t-\t" + oneLine(query.reason());
            break;
        }
        std::cout << line << '\n';
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::cerr << "deb_fields: no temporary folder\n";
        return 2;
    }
    std::ios::sync_with_stdio(false);
    if (!args.isEmpty()) {
        for (const QString &deb : args)
            readOne(deb, dir.path());
    } else {
        std::string path;
        while (std::getline(std::cin, path))
            if (!path.empty())
                readOne(QString::fromStdString(path), dir.path());
    }
    std::cout.flush();
    return 0;
}
