#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>

#include "engine/baseline/debTool/debfieldquery.h"
#include "support/packagebuild.h"
#include "support/tarbuild.h"
#include "support/tarread.h"
#include "support/testutil.h"

// The DEB field query against the real `dpkg-deb -f`: DEBs built here byte
// by byte (dpkg-deb --build refuses most of these control files), each read
// by both for the field lists the workers ask for.

namespace {

using ERelation = CDebControlFile::ERelation;

// A literal with the NULs it holds.
template <size_t N>
QByteArray bytes(const char (&text)[N])
{
    return QByteArray(text, int(N - 1));
}

const QList<QList<ERelation>> kFieldLists = {
    {CDebControlFile::Provides, CDebControlFile::Depends, CDebControlFile::PreDepends},
    {CDebControlFile::Provides},
    {CDebControlFile::Depends, CDebControlFile::PreDepends},
};

QStringList namesOf(const QList<ERelation> &fields)
{
    QStringList names;
    for (ERelation field : fields)
        names << QString::fromLatin1(CDebControlFile::fieldName(field));
    return names;
}

QByteArray debWithControlMember(const QByteArray &entries)
{
    return fwrtest::debOfMembers("control.tar", entries + fwrtest::tarEnd(), "data.tar",
                                 fwrtest::tarEnd());
}

QByteArray debWithControl(const QByteArray &control)
{
    return debWithControlMember(fwrtest::tarEntry("./control", '0', control));
}

class DebFieldQuery : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString put(const QByteArray &deb)
    {
        const QString path = m_dir.path() + QStringLiteral("/p%1.deb").arg(++m_count);
        EXPECT_TRUE(fwrtest::writeFile(path, deb));
        return path;
    }
    fwrtest::ProcessResult dpkgDeb(const QString &deb, const QList<ERelation> &fields,
                                   const QString &tmp = {})
    {
        QStringList env{QStringLiteral("LC_ALL=C")};
        if (!tmp.isEmpty())
            env << QStringLiteral("TMPDIR=") + tmp;
        return fwrtest::runProcess(QStringLiteral("dpkg-deb"),
                                   QStringList{QStringLiteral("-f"), deb} + namesOf(fields), env,
                                   m_dir.path(), 30000);
    }
    // Reads the DEB both ways for every field list: dpkg-deb succeeds
    // exactly where the query reads the fields, with the same output.
    void expectAsDpkgDeb(const QByteArray &deb)
    {
        const QString path = put(deb);
        for (const QList<ERelation> &fields : kFieldLists) {
            SCOPED_TRACE(namesOf(fields).join(QLatin1Char(' ')).toStdString());
            const fwrtest::ProcessResult real = dpkgDeb(path, fields);
            ASSERT_TRUE(real.finished);
            CDebFieldQuery query(path, fields);
            const CDebFieldQuery::EOutcome outcome = query.run(m_dir.path(), 30000);
            if (real.exitCode == 0) {
                EXPECT_EQ(outcome, CDebFieldQuery::Read) << query.reason().toStdString();
                EXPECT_EQ(query.output(), real.out);
            } else {
                EXPECT_EQ(outcome, CDebFieldQuery::Refused) << real.err.toStdString();
                EXPECT_TRUE(query.output().isEmpty());
            }
        }
    }

    // A control member whose "control" gives "right\n" for Depends, and
    // whether dpkg-deb -f fails on it for some user.
    struct MemberCase
    {
        const char *what;
        QByteArray entries;
        bool refused;
        // tar fails only where the file system gives the folder the number
        // of the stand-in file it removed (most do), which tar takes for
        // the stand-in still there: dpkg-deb's answer is not compared.
        bool whereReused = false;
        // Refused by the query's grammar alone, which is narrower than tar
        // (the README's refusals): dpkg-deb -f reads it for every user.
        bool onlyHere = false;
    };
    void expectEveryUserAgrees(const std::vector<MemberCase> &cases);

    QTemporaryDir m_dir;
    int m_count = 0;
};

// The unprivileged user dpkg-deb -f runs as beside root: "nobody", or one
// made for the tests where the system has none; false when there is none.
bool otherUser(uid_t &uid, gid_t &gid)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (const char *name : {"nobody", "fwrtest"}) {
            if (const passwd *entry = ::getpwnam(name)) {
                uid = entry->pw_uid;
                gid = entry->pw_gid;
                return uid != 0;
            }
        }
        fwrtest::runProcess(QStringLiteral("useradd"),
                            {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                             QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"),
                             QStringLiteral("fwrtest")});
    }
    return false;
}

// Each member is read by dpkg-deb -f as this user and, run as root, as an
// unprivileged user too (devices and modes differ; without root the second
// run is impossible and left out with a note), and by the query: it reads
// the fields exactly where every one of them does, with the same output,
// and refuses the member (no rows) where any of them prints nothing.
void DebFieldQuery::expectEveryUserAgrees(const std::vector<MemberCase> &cases)
{
    const QList<ERelation> depends{CDebControlFile::Depends};
    const bool asRoot = ::geteuid() == 0;
    uid_t uid = 0;
    gid_t gid = 0;
    if (!asRoot)
        std::cout << "[ NOTE     ] not root: dpkg-deb -f runs as this user only\n";
    else
        ASSERT_TRUE(otherUser(uid, gid)) << "no unprivileged user, and useradd made none";
    // The other user reads the packages from a folder of its own.
    const QString shared = m_dir.filePath(QStringLiteral("shared%1").arg(++m_count));
    ASSERT_TRUE(QDir().mkpath(shared + QStringLiteral("/tmp")));
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                            | QFile::ExeOther);
    QFile::setPermissions(shared, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                      | QFile::ReadOther | QFile::ExeOther);
    ASSERT_EQ(::chmod(QFile::encodeName(shared + QStringLiteral("/tmp")).constData(), 01777), 0);
    int n = 0;
    for (const MemberCase &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = shared + QStringLiteral("/c%1.deb").arg(++n);
        ASSERT_TRUE(fwrtest::writeFile(path, debWithControlMember(c.entries)));
        const fwrtest::ProcessResult real = dpkgDeb(path, depends, shared + QStringLiteral("/tmp"));
        ASSERT_TRUE(real.finished);
        bool failed = real.exitCode != 0;
        if (asRoot) {
            const fwrtest::ProcessResult other = fwrtest::runProcess(
                QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(gid),
                 QStringLiteral("--clear-groups"), QStringLiteral("dpkg-deb"), QStringLiteral("-f"),
                 path, QStringLiteral("Depends")},
                {QStringLiteral("LC_ALL=C"), QStringLiteral("TMPDIR=") + shared + QStringLiteral("/tmp")},
                shared, 30000);
            ASSERT_TRUE(other.finished);
            // Where the file system decides (whereReused), one may fail and
            // the other read.
            if (other.exitCode == 0 && real.exitCode == 0) {
                EXPECT_EQ(other.out, real.out);
            }
            failed = failed || other.exitCode != 0;
        }
        if (c.onlyHere) {
            EXPECT_FALSE(failed) << real.err.toStdString();
        } else if (!c.whereReused) {
            EXPECT_EQ(failed, c.refused) << real.err.toStdString();
        }
        CDebFieldQuery query(path, depends);
        const CDebFieldQuery::EOutcome outcome = query.run(m_dir.path(), 30000);
        if (c.refused) {
            EXPECT_EQ(outcome, CDebFieldQuery::Refused);
            EXPECT_TRUE(query.output().isEmpty());
            EXPECT_TRUE(query.errorText().startsWith(path.toUtf8() + ": its control archive "))
                << query.errorText().constData();
        } else {
            EXPECT_EQ(outcome, CDebFieldQuery::Read) << query.reason().toStdString();
            EXPECT_EQ(query.output(), QByteArray("right\n"));
            EXPECT_EQ(real.out, QByteArray("right\n"));
        }
    }
    // What a failed dpkg-deb leaves (folders of mode 0 among it) goes with
    // the test's folder, for this user too.
    fwrtest::runProcess(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+rwX"),
                                                  QStringLiteral("--"), shared});
}

const QByteArray kHead = "Package: zeph\nVersion: 1.0-1\nArchitecture: all\n"
                         "Maintainer: Test <test@example.invalid>\nDescription: test\n";

// How dpkg-deb reads and prints control files, and which it refuses: every
// case once through both, for each field list of the workers.
TEST_F(DebFieldQuery, ReadsEveryControlFileAsDpkgDebFDoes)
{
    struct Case
    {
        const char *what;
        QByteArray control;
    };
    const Case cases[] = {
        // What is printed.
        {"plain fields", kHead + "Depends: a (>= 1.0), b | c (<< 2:3-4)\nProvides: v (= 1)\n"
                                 "Pre-Depends: libc6 (>= 2.36)\n"},
        {"no relations", kHead},
        {"one of the fields", kHead + "Pre-Depends: dpkg\n"},
        {"empty values", kHead + "Depends:\nProvides:  \nPre-Depends: x\n"},
        {"names in any case", "PACKAGE: Zeph\nversion: 1\ndepends: Foo, BAR:Any\n"
                              "pRoViDeS: Cap\n"},
        {"spacing normalised", kHead + "Depends:a(>=1)|b,c ( = 2 ) | d:any(<<3),\te\t(\t>=\t4\t)\n"},
        {"old and implicit relations", kHead + "Depends: a (> 1), b (< 2), c (1.0), d (<=3)\n"},
        {"epochs", kHead + "Depends: a (>= 0:1.0-1), b (= 1:2:3), c (= 0:2:3), d (= +01:5), "
                           "e (= -0:1)\n"},
        {"continuation lines", kHead + "Depends: a,\n b (>= 1),\n\tc,\n\x0b" "d\n"},
        {"value on the next line", kHead + "Depends:\n a\n"},
        {"provides with a range", kHead + "Provides: a (>> 1)\n"},
        {"odd names and architectures", kHead + "Depends: a.b+c-d_e:Foo-1, 0z\n"},
        {"CR LF lines", "Package: zeph\r\nVersion: 1\r\nDepends: a,\r\n b\r\n"},
        {"blank lines around", "\n\n\x1a\n" + kHead + "Depends: a\n\n\n"},
        {"one last byte dropped", kHead + "Depends: a\n\nx"},
        {"a last byte after a value", kHead + "Depends: a\nx"},
        {"a NUL ends a value", kHead + bytes("Depends: a\0b, c\nProvides: p\0q\n")},
        {"Description with dots", kHead.left(kHead.indexOf("Description")) +
                                      "Description: d\n .\n more\n .\nDepends: a\n"},
        {"fields of every kind", kHead + "Essential: YES\nProtected: no\nPriority: OPTIONAL \n"
                                         "Class: whatever you like\nMulti-Arch: Foreign\n"
                                         "Conffiles:\n /etc/ab 0123 obsolete\n ./x/y 4 "
                                         "remove-on-upgrade\nFilename: a b\nSize: 1 2\n"
                                         "Revision: 3\nRecommended: r\nOptional: o\n"
                                         "Installed-Size: lots\nX-Zeph: 1\nBreaks: q (<< 1)\n"},
        {"an architecture dpkg warns about", "Package: zeph\nVersion: 1\nArchitecture: a_b\n"
                                             "Depends: a\n"},
        {"version with a vertical tab", "Package: zeph\nVersion: \x0b" "1:2\nDepends: a\n"},
        {"Latin-1 and UTF-8 bytes", kHead + "X-Note: J\xf6rg \xc3\xa9t\xc3\xa9\nDepends: a\n"},
        {"long line", kHead + "Depends: " + QByteArray("a").repeated(1) +
                          QByteArray(", pkg-with-a-long-name").repeated(4000) + "\n"},
        // What is refused.
        {"empty file", ""},
        {"line ends only", "\n\n"},
        {"no final newline", kHead + "Depends: abc"},
        {"one byte without newline", kHead + "Depends: a"},
        {"last field empty at the end", kHead + "Depends: a\nX-Last:\n"},
        {"comment line", "# comment\n" + kHead},
        {"second stanza", kHead + "\nPackage: other\n"},
        {"second stanza after 0x1A", kHead + "\x1aProvides: b\n"},
        {"blank line in a value", kHead + "Depends: a,\n \n b\n"},
        {"CR LF blank line", "Package: zeph\r\nVersion: 1\r\n\r\nDepends: a\r\n"},
        {"form feed line", kHead + "Depends: a\n\x0c\nProvides: b\n"},
        {"duplicate field", kHead + "Depends: a\ndepends: b\n"},
        {"duplicate own field", kHead + "X-Foo: a\nx-foo: b\n"},
        {"own field after a NUL name", kHead + bytes("Xab\0c: 1\nxab: 2\n")},
        {"one-letter field", kHead + "X: a\n"},
        {"empty field name", kHead + ": a\n"},
        {"field name with a hyphen first", kHead + "-X: a\n"},
        {"newline in a field name", kHead + "Depends \n: a\n"},
        {"field name at the end", kHead + "Depends"},
        {"0x1A in a value", kHead + "Depends: a\x1a\n"},
        {"no Package", "Version: 1\nDepends: a\n"},
        {"empty Package", "Package:\nVersion: 1\n"},
        {"bad Package", "Package: -zeph\nVersion: 1\n"},
        {"no Version", "Package: zeph\nDepends: a\n"},
        {"bad Version", "Package: zeph\nVersion: a1\n"},
        {"Version with embedded spaces", "Package: zeph\nVersion: 1 2\n"},
        {"big epoch", "Package: zeph\nVersion: 99999999999:1\n"},
        {"Status", kHead + "Status: install ok installed\n"},
        {"empty Status", kHead + "Status:\nDepends: a\n"},
        {"Config-Version", kHead + "Config-Version: 1\n"},
        {"Triggers-Awaited", kHead + "Triggers-Awaited: x\n"},
        {"bad boolean", kHead + "Essential: yess\n"},
        {"bad Multi-Arch", kHead + "Multi-Arch: maybe\n"},
        {"Multi-Arch same for all", kHead + "Multi-Arch: same\n"},
        {"Multi-Arch same without architecture", "Package: zeph\nVersion: 1\nMulti-Arch: same\n"},
        {"priority with more", kHead + "Priority: extras\n"},
        {"Conffiles on one line", kHead + "Conffiles: /etc/a abc\n"},
        {"Conffiles name of one byte", kHead + "Conffiles:\n a 12\n"},
        {"Conffiles root", kHead + "Conffiles:\n ./ 12\n"},
        {"empty Filename", kHead + "Filename:\nDepends: a\n"},
        {"Size and Filename differ", kHead + "Filename: a b\nSize: 1\n"},
        {"alternatives in Provides", kHead + "Provides: a | b\n"},
        {"alternatives in Conflicts", kHead + "Conflicts: a | b\n"},
        {"architecture restriction", kHead + "Depends: a [amd64]\n"},
        {"build profile", kHead + "Depends: a <!nocheck>\n"},
        {"trailing comma", kHead + "Depends: a,\n"},
        {"double comma", kHead + "Depends: a,,b\n"},
        {"bad package name", kHead + "Depends: -a\n"},
        {"non-ASCII package name", kHead + "Depends: a\xc3\xa9\n"},
        {"bad architecture", kHead + "Depends: a:_x\n"},
        {"empty architecture", kHead + "Depends: a: (>= 1)\n"},
        {"bad relation", kHead + "Depends: a (><1)\n"},
        {"empty version", kHead + "Depends: a (>= )\n"},
        {"unterminated version", kHead + "Depends: a (>= 1\n"},
        {"two versions", kHead + "Depends: a (>= 1 2)\n"},
        {"version without digit", kHead + "Depends: a (>= x1)\n"},
        {"version with a tilde first", kHead + "Depends: a (>=~1)\n"},
        {"revision empty", kHead + "Depends: a (= 1-)\n"},
        {"epoch not a number", kHead + "Depends: a (= 1-2:3)\n"},
        {"nothing after the epoch", kHead + "Depends: a (= 1:)\n"},
        {"negative epoch", kHead + "Depends: a (= -1:2)\n"},
        {"bad character in a version", kHead + "Depends: a (= 1_2)\n"},
        {"CR inside a name", kHead + "Depends: a\rb\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        expectAsDpkgDeb(debWithControl(c.control));
    }
}

// The control member's shapes: the top-level "control" is read with or
// without "./", beside other files; a member whose "control" is no regular
// file of the top folder, or not there, is refused. dpkg-deb refuses those
// too, or reads through a link what another file (or one outside) holds,
// or waits for ever on a FIFO.
TEST_F(DebFieldQuery, TakesTheTopLevelControlFileAndNothingElse)
{
    const QByteArray mine = "Package: mine\nVersion: 1\nDepends: right\n";
    const QByteArray other = "Package: other\nVersion: 2\nDepends: wrong\n";
    const QList<ERelation> depends{CDebControlFile::Depends};
    struct Case
    {
        const char *what;
        QByteArray entries;
        bool read;
    };
    const Case cases[] = {
        {"./control", fwrtest::tarEntry("./control", '0', mine), true},
        {"control", fwrtest::tarEntry("control", '0', mine), true},
        {"beside others", fwrtest::tarEntry("./", '5') + fwrtest::tarEntry("./md5sums", '0', other)
                              + fwrtest::tarEntry("./control", '0', mine)
                              + fwrtest::tarEntry("./postinst", '0', "#!/bin/sh\n"),
         true},
        {"one in a folder first", fwrtest::tarEntry("./x/", '5')
                                      + fwrtest::tarEntry("./x/control", '0', other)
                                      + fwrtest::tarEntry("./control", '0', mine),
         true},
        {"in a folder only", fwrtest::tarEntry("./x/", '5')
                                 + fwrtest::tarEntry("./x/control", '0', mine),
         false},
        {"missing", fwrtest::tarEntry("./md5sums", '0', mine), false},
        {"empty member", QByteArray(), false},
        {"a folder", fwrtest::tarEntry("./control/", '5'), false},
        {"a link to another file", fwrtest::tarEntry("./md5sums", '0', other)
                                       + fwrtest::tarEntry("./control", '2', {}, "md5sums"),
         false},
        {"a link out", fwrtest::tarEntry("./control", '2', {}, "/etc/hostname"), false},
        {"a hard link", fwrtest::tarEntry("./md5sums", '0', other)
                            + fwrtest::tarEntry("./control", '1', {}, "./md5sums"),
         false},
        {"a FIFO", fwrtest::tarEntry("./control", '6'), false},
        {"twice", fwrtest::tarEntry("./control", '0', other)
                      + fwrtest::tarEntry("./control", '0', mine),
         false},
        {"a file below it", fwrtest::tarEntry("./control", '0', mine)
                                + fwrtest::tarEntry("./control/x", '0', other),
         false},
        {"absolute name", fwrtest::tarEntry("/control", '0', mine), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = put(debWithControlMember(c.entries));
        CDebFieldQuery query(path, depends);
        const CDebFieldQuery::EOutcome outcome = query.run(m_dir.path(), 30000);
        if (c.read) {
            EXPECT_EQ(outcome, CDebFieldQuery::Read) << query.reason().toStdString();
            EXPECT_EQ(query.output(), QByteArray("right\n"));
            const fwrtest::ProcessResult real = dpkgDeb(path, depends);
            EXPECT_EQ(real.exitCode, 0);
            EXPECT_EQ(real.out, QByteArray("right\n"));
        } else {
            EXPECT_EQ(outcome, CDebFieldQuery::Refused);
            EXPECT_TRUE(query.errorText().startsWith(path.toUtf8() + ": its control "))
                << query.errorText().constData();
        }
    }
}

namespace {

// An entry with the permission bits of its mode field given.
QByteArray withMode(const QByteArray &name, char type, int mode, const QByteArray &data = {})
{
    fwrtest::TarHeader h;
    h.name = name;
    h.type = type;
    h.size = type == '0' ? data.size() : 0;
    h.raw = {{100, QByteArray::number(mode, 8).rightJustified(7, '0') + QByteArray(1, '\0')}};
    return fwrtest::tarHeader(h) + (type == '0' ? fwrtest::tarPadded(data) : QByteArray());
}

// A character device of the numbers 1, 3 (0, 0 is a whiteout, which any
// user can make).
QByteArray device(const QByteArray &name)
{
    fwrtest::TarHeader h;
    h.name = name;
    h.type = '3';
    h.raw = {{329, QByteArray("0000001\0", 8)}, {337, QByteArray("0000003\0", 8)}};
    return fwrtest::tarHeader(h);
}

} // namespace

// Where GNU tar fails on any entry of the control member, dpkg-deb -f exits
// 2 and prints nothing: the query refuses the member, whichever entry it
// is. Each case is read by dpkg-deb -f too (expectEveryUserAgrees()).
TEST_F(DebFieldQuery, RefusesAControlMemberWhereverTarFails)
{
    using fwrtest::tarEntry;
    const QByteArray mine = "Package: mine\nVersion: 1\nDepends: right\n";
    const QByteArray control = tarEntry("./control", '0', mine);
    const QByteArray file = tarEntry("./a", '0', "a\n");
    const auto hard = [](const QByteArray &name, const QByteArray &target) {
        return tarEntry(name, '1', {}, target);
    };
    const auto link = [](const QByteArray &name, const QByteArray &target) {
        return tarEntry(name, '2', {}, target);
    };
    const auto folder = [](const QByteArray &name) { return tarEntry(name, '5'); };
    const std::vector<MemberCase> cases = {
        // Hard links: to an earlier entry that is no folder only.
        {"a hard link to a missing target", control + hard("./h", "./none"), true},
        {"a hard link to a later entry", control + hard("./h", "./a") + file, true},
        {"a hard link to itself", control + hard("./h", "./h"), true},
        {"a hard link to a folder", folder("./d/") + control + hard("./h", "./d"), true},
        {"a hard link to an implied folder", tarEntry("./d/x", '0', "x") + control + hard("./h", "./d"),
         true},
        {"a hard link before the control file", hard("./h", "./control") + control, true},
        {"a hard link to a file", control + file + hard("./h", "./a"), false},
        {"a hard link to itself once it is a file", control + file + hard("./a", "./a"), false},
        {"a hard link to a hard link", control + file + hard("./b", "./a") + hard("./c", "./b"), false},
        {"a hard link to a dangling link", control + link("./s", "none") + hard("./h", "./s"), false},
        {"a hard link to a FIFO", control + tarEntry("./p", '6') + hard("./h", "./p"), false},
        // Below what is no folder.
        {"a file below a file", control + file + tarEntry("./a/b", '0', "b\n"), true},
        {"a folder below a file", control + file + folder("./a/b/"), true},
        {"a file below a hard link", control + file + hard("./h", "./a") + tarEntry("./h/x", '0', "x"),
         true},
        {"a file below a FIFO", control + tarEntry("./p", '6') + tarEntry("./p/x", '0', "x"), true},
        // In place of what is there.
        {"a file over a folder that holds a file",
         control + tarEntry("./d/x", '0', "x") + tarEntry("./d", '0', "d"), true},
        {"a file over a folder that holds a folder", control + folder("./d/") + folder("./d/e/")
                                                         + tarEntry("./d", '0', "d"),
         true},
        {"a hard link over a folder that holds a file",
         control + file + tarEntry("./d/x", '0', "x") + hard("./d", "./a"), true},
        {"a link over a folder that holds a file",
         control + tarEntry("./d/x", '0', "x") + link("./d", "control"), true},
        {"a FIFO over a folder that holds a file",
         control + tarEntry("./d/x", '0', "x") + tarEntry("./d", '6'), true},
        {"a file over an empty folder", control + folder("./d/") + tarEntry("./d", '0', "d"), false},
        {"a folder over a file", control + file + folder("./a/") + tarEntry("./a/x", '0', "x"), false},
        {"a file over a file", control + file + file, false},
        {"a folder over a link made at the end", control + link("./l", "/etc") + folder("./l/"), true,
         true},
        {"a folder over a link through \"..\"", control + link("./l", "../x") + folder("./l/"), true,
         true},
        {"a folder over a hard link to a link made at the end",
         control + link("./l", "/etc") + hard("./m", "./l") + folder("./m/"), true, true},
        {"a file over a link made at the end", control + link("./l", "/etc/hostname")
                                                   + tarEntry("./l", '0', "l"),
         false},
        // The top folder.
        {"a hard link in place of the top folder", control + hard(".", "./control"), true},
        {"a link in place of the top folder", control + link(".", "x"), true},
        {"a FIFO in place of the top folder", control + tarEntry(".", '6'), true},
        {"the top folder under every name", folder("./") + control + folder(".") + folder("/"), false},
        // What only root can do.
        {"a device", control + device("./dev"), true},
        {"a control file its owner cannot read", withMode("./control", '0', 0044, mine), true},
        {"a control file only its owner can read", withMode("./control", '0', 0400, mine), false},
        {"a top folder its owner cannot search", withMode("./", '5', 0600) + control, true},
        {"a top folder its owner can only search", withMode("./", '5', 0100) + control, false},
        {"a folder of mode 0 with a file in it",
         withMode("./d/", '5', 0) + tarEntry("./d/x", '0', "x") + control, false},
        // tar sets a folder's mode once an entry outside it comes; then
        // only root gets into it without the owner's search and write bits.
        {"a folder of mode 0 left, then a file in it",
         withMode("./d/", '5', 0) + control + tarEntry("./d/x", '0', "x"), true},
        {"a folder its owner cannot write, left, then a folder below it",
         withMode("./d/", '5', 0555) + control + folder("./d/e/"), true},
        {"a folder its owner cannot search, left, then a link in it",
         withMode("./d/", '5', 0600) + control + link("./d/s", "x"), true},
        {"a folder its owner can search and write, left, then a file in it",
         withMode("./d/", '5', 0300) + control + tarEntry("./d/x", '0', "x"), false},
        {"a hard link into a folder of mode 0 left",
         withMode("./d/", '5', 0) + tarEntry("./d/x", '0', "x") + control + hard("./h", "./d/x"), true},
        {"a folder of mode 0 left through a folder in it",
         withMode("./d/", '5', 0) + folder("./d/e/") + tarEntry("./d/e/x", '0', "x") + control
             + tarEntry("./d/e/y", '0', "y"),
         true},
        {"a folder of mode 0 given again with a mode, then a file in it",
         withMode("./d/", '5', 0) + control + folder("./d/") + tarEntry("./d/x", '0', "x"), true},
        {"a folder of mode 0 left by the top folder", withMode("./d/", '5', 0) + folder("./")
                                                           + tarEntry("./d/x", '0', "x") + control,
         true},
        {"a folder of mode 0 in which a hard link is made to a file outside",
         control + file + withMode("./d/", '5', 0) + hard("./d/h", "./a"), false},
        {"a folder of mode 0 over which a file is put", withMode("./d/", '5', 0) + control
                                                            + tarEntry("./d", '0', "d"),
         false},
    };
    expectEveryUserAgrees(cases);
}

namespace {

// A header of the type with the data (its size in the header), the mode
// and the owner field given.
QByteArray typed(const QByteArray &name, char type, const QByteArray &data = {}, int mode = 0644,
                 const QByteArray &owner = {})
{
    fwrtest::TarHeader h;
    h.name = name;
    h.type = type;
    h.size = data.size();
    h.raw = {{100, QByteArray::number(mode, 8).rightJustified(7, '0') + QByteArray(1, '\0')}};
    if (!owner.isEmpty())
        h.raw.append({108, owner});
    return fwrtest::tarHeader(h) + fwrtest::tarPadded(data);
}

// An owner field in base-256, as GNU tar writes an id its octal digits
// cannot hold.
QByteArray base256Id(quint64 id)
{
    QByteArray field(8, '\0');
    field[0] = char(0x80);
    for (int i = 7; i > 0; --i, id >>= 8)
        field[i] = char(id & 0xff);
    return field;
}

} // namespace

// The records of pax headers that GNU tar's decoders reject (uid and gid
// outside 0..4294967295 or no number, a time that is no number or outside
// 64 bits), of the entry's own header or of a global one before it, make tar
// exit 2 whichever entry they are for, and dpkg-deb -f print nothing: the
// query refuses the member. So does a symbolic link target tar cannot
// create. What tar takes (leading zeros, a NUL after the digits, what
// follows a time), the entry types it unpacks as others and the hard link
// targets it strips are read as dpkg-deb -f reads them. Each case is read by
// dpkg-deb -f as root and as an unprivileged user.
TEST_F(DebFieldQuery, RefusesAControlMemberWhereverTarRejectsARecord)
{
    using fwrtest::gnuLongName;
    using fwrtest::paxHeader;
    using fwrtest::paxRecord;
    using fwrtest::tarEntry;
    const QByteArray mine = "Package: mine\nVersion: 1\nDepends: right\n";
    const QByteArray other = "Package: other\nVersion: 2\nDepends: wrong\n";
    const QByteArray control = tarEntry("./control", '0', mine);
    const auto pax = [&](const QByteArray &key, const QByteArray &value) {
        return paxHeader(paxRecord(key, value)) + control;
    };
    const auto global = [](const QByteArray &key, const QByteArray &value) {
        return paxHeader(paxRecord(key, value), 'g');
    };
    const auto link = [](const QByteArray &name, const QByteArray &target) {
        return tarEntry(name, '2', {}, target);
    };
    const auto hard = [](const QByteArray &name, const QByteArray &target) {
        return tarEntry(name, '1', {}, target);
    };
    const QByteArray longTarget(4096, 't');
    const QByteArray longestTarget = QByteArray("t/").repeated(2047) + 't';   // 4,095 bytes
    const std::vector<MemberCase> cases = {
        // Ids: "Extended header uid=4294967296 is out of range", "Malformed
        // extended header: invalid gid=abc".
        {"uid past 32 bits", pax("uid", "4294967296"), true},
        {"uid -1", pax("uid", "-1"), true},
        {"uid far past 64 bits", pax("uid", "99999999999999999999999"), true},
        {"gid no number", pax("gid", "abc"), true},
        {"gid empty", pax("gid", ""), true},
        {"uid with a sign", pax("uid", "+5"), true},
        {"uid with a blank after it", pax("uid", "5 "), true},
        {"uid with a fraction", pax("uid", "1.5"), true},
        {"uid 4294967295", pax("uid", "4294967295"), false},
        {"gid with leading zeros", pax("gid", "007"), false},
        {"uid -0", pax("uid", "-0"), false},
        {"uid up to a NUL", pax("uid", QByteArray("5\0x", 3)), false},
        // Times: -2^63 .. 2^63-1, from digits.
        {"mtime no number", pax("mtime", "abc"), true},
        {"mtime empty", pax("mtime", ""), true},
        {"mtime a fraction alone", pax("mtime", ".5"), true},
        {"mtime with a sign", pax("mtime", "+1"), true},
        {"mtime past 64 bits", pax("mtime", "18446744073709551616"), true},
        {"mtime 2^63", pax("mtime", "9223372036854775808"), true},
        {"atime below -2^63", pax("atime", "-9223372036854775809"), true},
        {"ctime a fraction below -2^63", pax("ctime", "-9223372036854775808.5"), true},
        {"atime past 64 bits with more after it", pax("atime", "99999999999999999999x"), true},
        {"mtime 2^63-1", pax("mtime", "9223372036854775807"), false},
        {"ctime -2^63 with a zero fraction", pax("ctime", "-9223372036854775808.000"), false},
        {"mtime with more after it", pax("mtime", "1.5x"), false},
        {"atime of two fractions", pax("atime", "1.2.3"), false},
        {"mtime negative with a fraction", pax("mtime", "-0.5"), false},
        // On any entry, and from a global header for every later one.
        {"on a later entry", control + paxHeader(paxRecord("uid", "abc")) + tarEntry("./a", '0', "a"),
         true},
        {"on the top folder", paxHeader(paxRecord("gid", "-1")) + tarEntry("./", '5') + control, true},
        {"on a link", control + paxHeader(paxRecord("mtime", "x")) + link("./l", "control"), true},
        {"global before the entries", global("uid", "abc") + control, true},
        {"global after a good one", global("uid", "5") + global("mtime", "abc") + control, true},
        {"global after every entry", control + global("uid", "abc"), false},
        {"global that a later one replaces", global("uid", "abc") + global("uid", "5") + control,
         false},
        {"records tar does not check", pax("comment", "\xff") + global("uname", "\xff\xfe"), false},
        // Owners in the header: as GNU tar writes an id past its octal
        // digits (dpkg-deb --build of files owned by 1234567890), and past
        // 32 bits ("Archive value 4294967296 is out of uid_t range").
        {"a base-256 owner", typed("./control", '0', mine, 0644, base256Id(1234567890)), false},
        {"a base-256 owner past 32 bits", typed("./control", '0', mine, 0644, base256Id(1ULL << 32)),
         true},
        {"a base-256 owner its octal digits hold", typed("./control", '0', mine, 0644, base256Id(5)),
         true, false, true},
        // Link targets: bounded as names are ("Cannot create symlink ...:
        // File name too long").
        {"a long link name of 4,096 bytes", control + gnuLongName(longTarget, 'K') + link("./l", "x"),
         true},
        {"a pax linkpath of 4,096 bytes",
         control + paxHeader(paxRecord("linkpath", longTarget)) + link("./l", "x"), true},
        {"a long link name of 4,095 bytes",
         control + gnuLongName(longestTarget, 'K') + link("./l", "x"), false},
        {"a pax linkpath of 4,095 bytes with a part of 300",
         control + paxHeader(paxRecord("linkpath", QByteArray(300, 'p') + QByteArray(3795, 'q')))
             + link("./l", "x"),
         false},
        {"a pax linkpath of the control file", pax("linkpath", "md5sums"), false},
        {"a long link name of the control file", gnuLongName("md5sums", 'K') + control, false},
        {"a pax linkpath of a folder", control + paxHeader(paxRecord("linkpath", "x"))
                                           + tarEntry("./d/", '5'),
         false},
        // Types as tar unpacks them: contiguous and unknown ones as regular
        // files, a dump folder as a folder, a volume label as nothing; a
        // multi-volume part fails.
        {"a contiguous file", control + typed("./a", '7', "a\n"), false},
        {"a control file of an unknown type", typed("./control", 'A', mine), false},
        {"files of unknown types", control + typed("./a", 'A', "a\n") + typed("./b", 'z', "b\n")
                                       + typed("./c", '\x80', "c\n"),
         false},
        {"an unknown type below a file", control + tarEntry("./a", '0', "a") + typed("./a/b", 'N'),
         true},
        {"a dump folder with a file in it", control + typed("./d", 'D', "Yx\n", 0755)
                                                 + tarEntry("./d/x", '0', "x"),
         false},
        {"a dump folder named control", typed("./control", 'D', {}, 0755), true},
        {"a volume label", typed("./v", 'V', "label") + control, false},
        {"a volume label below a file", control + tarEntry("./a", '0', "a") + typed("./a/v", 'V'),
         false},
        {"a volume label named control", typed("./control", 'V', mine), true},
        {"a multi-volume part", control + typed("./a", 'M', "a\n"), true},
        {"a Solaris extended header", control + typed("./a", 'X', "a\n"), true, false, true},
        // Hard link targets without their leading part up to the last "..".
        {"a hard link to ./x/../md5sums", tarEntry("./md5sums", '0', other) + control
                                              + hard("./h", "./x/../md5sums"),
         false},
        {"a hard link to ../control", control + hard("./h", "../control"), false},
        {"a hard link to a/../b/../control", control + hard("./h", "a/../b/../control"), false},
        {"a hard link to x/..//control", control + hard("./h", "x/..//control"), false},
        {"a hard link to x/.., the top folder", control + hard("./h", "x/.."), true},
        {"a hard link through .. to a later file",
         control + hard("./h", "./x/../a") + tarEntry("./a", '0', "a"), true},
        {"a hard link through .. to a link, then a file below it",
         control + link("./s", "/tmp") + hard("./h", "q/../s") + tarEntry("./h/x", '0', "x"), true},
        {"a control file that is a hard link through ..",
         tarEntry("./md5sums", '0', mine) + hard("./control", "./x/../md5sums"), true, false, true},
    };
    expectEveryUserAgrees(cases);
}

// Names of the control member that tar converts by the locale: a pax name
// outside ASCII is refused, so that no locale can make dpkg-deb -f read
// another control file or fail. Each case gives another answer from
// dpkg-deb -f in an 8-bit locale than in C.UTF-8.
TEST_F(DebFieldQuery, RefusesControlMemberNamesThatTheLocaleDecides)
{
    using fwrtest::paxHeader;
    using fwrtest::paxRecord;
    using fwrtest::tarEntry;
    const QString locales = m_dir.filePath(QStringLiteral("locales"));
    ASSERT_TRUE(fwrtest::makeTarLocales(locales));
    const QByteArray mine = "Package: mine\nVersion: 1\nDepends: right\n";
    const QByteArray other = "Package: other\nVersion: 2\nDepends: wrong\n";
    const QByteArray control = tarEntry("./control", '0', mine);
    const auto pax = [](const QByteArray &path, char type, const QByteArray &data) {
        return paxHeader(paxRecord("path", path)) + tarEntry("./x", type, data);
    };
    const QByteArray hook = "\xe1\xba\xb2";   // 0x02 in VISCII
    const QByteArray e = "\xc3\xa9";          // 0xe9 in ISO-8859-1
    const QByteArray yen = "\xc2\xa5";        // "\\" in SHIFT_JIS
    const QByteArray won = "\xe2\x82\xa9";    // "\\" in JOHAB
    struct Case
    {
        const char *what;
        QByteArray entries;
        const char *locale;
    };
    const Case cases[] = {
        {"the control file written again through a link", control + tarEntry("\x02", '2', {}, ".")
                                                              + pax(hook + "/control", '0', other),
         "vi_VN.VISCII"},
        {"an entry below a file in the locale",
         control + tarEntry("\x02", '0', "x") + pax(hook + "/x", '0', "x"), "vi_VN.VISCII"},
        {"an entry over a folder that holds one in the locale",
         control + tarEntry("\x02/x", '0', "x") + pax(hook, '0', "y"), "vi_VN.VISCII"},
        {"a hard link whose target is there in the locale only",
         control + tarEntry("\xe9", '0', "x")
             + paxHeader(paxRecord("linkpath", e)) + tarEntry("./h", '1', {}, "x"),
         "en_US.ISO-8859-1"},
        {"the control file written again through a link of \\", control + tarEntry("\\", '2', {}, ".")
                                                                 + pax(yen + "/control", '0', other),
         "ja_JP.SJIS"},
        {"an entry below a file of \\ in the locale",
         control + tarEntry("\\", '0', "x") + pax(won + "/x", '0', "x"), "ko_KR.JOHAB"},
    };
    const QList<ERelation> depends{CDebControlFile::Depends};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = put(debWithControlMember(c.entries));
        CDebFieldQuery query(path, depends);
        EXPECT_EQ(query.run(m_dir.path(), 30000), CDebFieldQuery::Refused);
        EXPECT_TRUE(query.reason().contains(QStringLiteral("a pax name outside ASCII")))
            << query.reason().toStdString();
        if (!fwrtest::tarLocales().contains(QLatin1String(c.locale)))
            continue;
        const auto read = [&](const QString &locale) {
            return fwrtest::runProcess(QStringLiteral("dpkg-deb"),
                                       {QStringLiteral("-f"), path, QStringLiteral("Depends")},
                                       {QStringLiteral("LC_ALL=") + locale,
                                        QStringLiteral("LOCPATH=") + locales},
                                       m_dir.path(), 30000);
        };
        const fwrtest::ProcessResult plain = read(QStringLiteral("C.UTF-8"));
        const fwrtest::ProcessResult local = read(QLatin1String(c.locale));
        EXPECT_TRUE(plain.exitCode != local.exitCode || plain.out != local.out)
            << plain.out.constData() << " / " << local.out.constData();
    }
}

// dpkg-deb's own failures come back as its own, with its error output.
TEST_F(DebFieldQuery, WhatDpkgDebCannotReadIsItsFailure)
{
    for (const QByteArray &deb : {QByteArray(), QByteArray("!<arch>\nbroken"),
                                  QByteArray("not a package at all")}) {
        const QString path = put(deb);
        CDebFieldQuery query(path, {CDebControlFile::Depends});
        EXPECT_EQ(query.run(m_dir.path(), 30000), CDebFieldQuery::ToolFailed);
        EXPECT_TRUE(query.finished());
        EXPECT_NE(query.exitCode(), 0);
        EXPECT_TRUE(query.toolError().contains(path.toUtf8())) << query.toolError().constData();
    }
    CDebFieldQuery missing(m_dir.path() + QStringLiteral("/none.deb"), {CDebControlFile::Depends});
    EXPECT_EQ(missing.run(m_dir.path(), 30000), CDebFieldQuery::ToolFailed);
    EXPECT_EQ(missing.command(),
              QStringLiteral("DPKG_DEB_THREADS_MAX=1 dpkg-deb --ctrl-tarfile -- '%1/none.deb'")
                  .arg(m_dir.path()));
}

} // namespace
