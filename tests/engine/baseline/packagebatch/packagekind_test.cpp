// The first-bytes check of a package file and the telling back of a run
// folder's link names in the tools' messages.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "engine/baseline/packagebatch/packagekind.h"
#include "support/testutil.h"

namespace {

TEST(PackageKind, FirstBytesOfTheKind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char *name;
        QByteArray content;
        bool rpm;
        const char *why;   // empty: taken
    } cases[] = {
        {"lead.rpm", QByteArray("\xed\xab\xee\xdb", 4) + "rest", true, ""},
        {"empty.rpm", "", true, "it is empty"},
        {"text.rpm", "not a package\n", true, "it has no RPM lead"},
        {"short.rpm", QByteArray("\xed\xab", 2), true, "it has no RPM lead"},
        {"deb.deb", "!<arch>\ndebian-binary   1672782968  0     0     100644  4         `\n", false, ""},
        {"gnu.deb", "!<arch>\ndebian-binary/  ", false, ""},
        {"empty.deb", "", false, "it is empty"},
        {"text.deb", "Package: text\n", false, "it is no ar archive"},
        {"plain-ar.deb", "!<arch>\ncontrol.tar.gz  ", false, "its first member is not debian-binary"},
        {"nul-padded.deb", QByteArray("!<arch>\ndebian-binary\0\0\0", 24), false,
         "its first member is not debian-binary"},
        {"rpm-as.deb", QByteArray("\xed\xab\xee\xdb", 4), false, "it is no ar archive"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        ASSERT_TRUE(fwrtest::writeFile(path, c.content));
        EXPECT_EQ(packagekind::mismatch(path, c.rpm), QLatin1String(c.why));
    }
    // A file that cannot be opened, or a FIFO in a package's place (never
    // waited on), is left to the tool, which says why.
    EXPECT_EQ(packagekind::mismatch(dir.filePath(QStringLiteral("missing.rpm")), true), QString());
    const QString fifo = dir.filePath(QStringLiteral("fifo.deb"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(packagekind::mismatch(fifo, false), QString());
    EXPECT_EQ(packagekind::refusal(QStringLiteral("a %1.deb"), false, QStringLiteral("it is empty")),
              QStringLiteral("Package a %1.deb is not a DEB package (it is empty)"));
}

TEST(PackageKind, LinkNamesBecomeThePackagesPaths)
{
    const QStringList paths{QStringLiteral("/b/zero.rpm"), QStringLiteral("/b/one ./p0.rpm"),
                            QStringLiteral("/b/%1 two.rpm")};
    const auto pathOf = [&](int position) {
        return position >= 0 && position < paths.size() ? paths.at(position) : QString();
    };
    const struct {
        QByteArray text;
        QByteArray told;
    } cases[] = {
        {"error: ./p0.rpm: bad", "error: /b/zero.rpm: bad"},
        // One pass: a path that holds a link name is not read again.
        {"./p1.rpm and ./p2.rpm", "/b/one ./p0.rpm and /b/%1 two.rpm"},
        {"'./p2.rpm' and ./p2.rpm", "'/b/%1 two.rpm' and /b/%1 two.rpm"},
        // Not a name of the run: no such position, a leading zero, another
        // extension, no digits.
        {"./p3.rpm ./p12.rpm ./p01.rpm ./p1.deb ./p.rpm ./p",
         "./p3.rpm ./p12.rpm ./p01.rpm ./p1.deb ./p.rpm ./p"},
        {"./p99999999999999999999.rpm", "./p99999999999999999999.rpm"},
        {"no names", "no names"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.constData());
        EXPECT_EQ(packagekind::withPackagePaths(c.text, ".rpm", pathOf), c.told);
    }
}

} // namespace
