/*
 * Most tests plant the tool's output with put("out"), run a scanner query and then compare the
 * arguments and standard input that the fake tool recorded. A package file reaches the tool as
 * bytes on standard input, with "-" in place of its name, while an installed package is named
 * after "--". A scanner keeps its package and tag list between queries and queryTags replaces
 * both, so the order of calls within a test matters. The last test needs no tool and parses given
 * lines.
 */
#include <gtest/gtest.h>

#include "../rpmTool/packagetool_fixture.h"
#include "engine/baseline/debScanner/debscanner.h"
#include "engine/baseline/rException/rexception.h"
#include "engine/baseline/rpmScanner/rpmscanner.h"

// What the scanners hand the tool and how they read its answers, with a fake
// tool on PATH.

namespace {

using fwrtest::FakeToolTest;

// Only RException is caught; another exception would escape and fail the test. The fixed text for
// no throw cannot be mistaken for an empty message.
QString thrownMessage(const std::function<void()> &run)
{
    try {
        run();
    } catch (const RException &e) {
        return e.getMessage();
    }
    return QStringLiteral("<nothing thrown>");
}

} // namespace

TEST_F(FakeToolTest, QueriesOfAPackageFilePassItOnStandardInput)
{
    // The quote, semicolon, $(x), space and brackets would each mean something to a shell or a
    // file pattern. None of them may show up in the arguments.
    const QString package = path("it's a;$(x) [1].rpm");
    put("it's a;$(x) [1].rpm", "rpm bytes");
    put("out", "line\n");
    CRpmScanner scanner(true, package);

    const struct {
        std::function<void()> query;
        QStringList arguments;
    } cases[] = {
        {[&] { scanner.getRequires(); }, {"-qpR", "-"}},
        {[&] { scanner.getFileList(); }, {"-qpl", "-"}},
        {[&] { scanner.getScripts(); }, {"-qp", "--scripts", "--nosignature", "-"}},
        {[&] { scanner.getChangeLog(); }, {"-qp", "--changelog", "-"}},
        {[&] { scanner.queryTags(package); }, {"--querytags", "-"}},
    };
    for (const auto &c : cases) {
        // Without this, a query that feeds nothing to the tool would still pass on the bytes
        // recorded for the one before.
        QFile::remove(path("stdin"));
        c.query();
        EXPECT_EQ(args(), c.arguments);
        EXPECT_EQ(stdinSeen(), QByteArray("rpm bytes"));
    }
    // queryTags ran last and turned the planted output into the tag list; the final newline adds
    // no empty tag.
    EXPECT_EQ(scanner.getTagList(), QStringList{"line"});
}

TEST_F(FakeToolTest, QueriesOfAnInstalledPackageNameItAfterTheOptions)
{
    // The name starts with a dash and holds a space: it must follow "--" so that it is not read as
    // options, and it must stay one argument.
    CRpmScanner scanner(false, QStringLiteral("-rf pkg"));
    scanner.getRequires();
    EXPECT_EQ(args(), (QStringList{"-qR", "--", "-rf pkg"}));
    scanner.getFileList();
    EXPECT_EQ(args(), (QStringList{"-ql", "--", "-rf pkg"}));
    scanner.getScripts();
    EXPECT_EQ(args(), (QStringList{"-q", "--scripts", "--nosignature", "--", "-rf pkg"}));
    scanner.getChangeLog();
    EXPECT_EQ(args(), (QStringList{"-q", "--changelog", "--", "-rf pkg"}));

    // The header query: the format is one argument, tags in their fixed
    // order whatever the list's order or case; a tag the list lacks
    // (RELEASE here) is left out.
    const QString format = QStringLiteral("ARCH:%{ARCH}\\nNAME:%{NAME}\\nVERSION:%{VERSION}\\n");
    for (const QStringList &tags : {QStringList{"ARCH", "NAME", "VERSION"}, QStringList{"version", "name", "arch"}}) {
        scanner.setTagList(tags);
        scanner.getPackageInfo();
        EXPECT_EQ(args(), (QStringList{"-q", "--qf", format, "--", "-rf pkg"}));
    }
    // FILENAMES has one value per file, so its part stands in square brackets, which make rpm
    // repeat it for each value. BUILDTIME is asked for as a date.
    scanner.setTagList({"FILENAMES", "BUILDTIME", "size", "release"});
    scanner.getPackageInfo();
    // Index 2 is the format, after -q and --qf; value() gives an empty string if the list is
    // shorter, so the check fails without a crash.
    EXPECT_EQ(args().value(2),
              QStringLiteral("[FILENAMES:%{FILENAMES}\\n]SIZE:%{SIZE}\\nBUILDTIME:%{BUILDTIME:date}\\n"
                             "RELEASE:%{RELEASE}\\n"));
}

TEST_F(FakeToolTest, EmptyPackageAndTagListRunNothing)
{
    CRpmScanner scanner(true, QStringLiteral("x.rpm"));
    scanner.setTagList({"NAME"});
    // An empty package name clears the package and the tag list set just before, which leaves the
    // queries below nothing to ask about.
    EXPECT_TRUE(scanner.queryTags(QString()).isEmpty());
    EXPECT_TRUE(scanner.getPackage().isEmpty());
    EXPECT_TRUE(scanner.getTagList().isEmpty());
    EXPECT_TRUE(scanner.getRequires().isEmpty());
    EXPECT_TRUE(scanner.getFileList().isEmpty());
    EXPECT_TRUE(scanner.getScripts().isEmpty());
    EXPECT_TRUE(scanner.getChangeLog().isEmpty());
    EXPECT_TRUE(scanner.getPackageInfo().name.isEmpty());

    // The reverse case: a package is set, but without tags there is no header to query.
    CRpmScanner noTags(false, QStringLiteral("pkg"));
    EXPECT_TRUE(noTags.getPackageInfo().name.isEmpty());
    noTags.setTagList({"NAME"});
    noTags.setTagList({});   // keeps the earlier list
    EXPECT_EQ(noTags.getTagList(), QStringList{"NAME"});
    // Stands last so that it covers both scanners: the tool has not been started once.
    EXPECT_EQ(args(), QStringList{"<none>"});
}

TEST_F(FakeToolTest, MissingToolThrowsExceptFromChangeLogAndHeaderQuery)
{
    CGlobal::g_rpmpath = path("bin/none");
    CRpmScanner scanner(false, QStringLiteral("pkg"));
    scanner.setTagList({"NAME"});
    const QString missing = "Cannot find the rpm tool '" + path("bin/none") + "'!";
    EXPECT_EQ(thrownMessage([&] { scanner.getRequires(); }), missing);
    EXPECT_EQ(thrownMessage([&] { scanner.getFileList(); }), missing);
    EXPECT_EQ(thrownMessage([&] { scanner.getScripts(); }), missing);
    EXPECT_EQ(thrownMessage([&] { scanner.queryTags(QStringLiteral("other")); }), missing);
    // queryTags had already taken the new package and emptied the tag list when it threw.
    EXPECT_EQ(scanner.getPackage(), QStringLiteral("other"));
    EXPECT_TRUE(scanner.getTagList().isEmpty());
    EXPECT_TRUE(scanner.getChangeLog().isEmpty());
    // The tags are set again because an empty list alone would give an empty result and hide what
    // the missing tool does.
    scanner.setTagList({"NAME"});
    EXPECT_TRUE(scanner.getPackageInfo().name.isEmpty());

    // The tool path is read at each query.
    CGlobal::g_rpmpath = QStringLiteral("fakerpm");
    put("out", "NAME:found\n");
    EXPECT_EQ(scanner.getPackageInfo().name, QStringLiteral("found"));
}

TEST_F(FakeToolTest, DebScannerWithoutToolPathFailsAndWithOneHandsTheSameOptions)
{
    // No deb tool path is set yet, hence the empty quotes in the message. The tag list is filled
    // so that the empty header result comes from the missing path.
    CDebScanner scanner(false, QStringLiteral("pkg"));
    scanner.setTagList({"NAME"});
    EXPECT_EQ(thrownMessage([&] { scanner.getRequires(); }), QStringLiteral("Cannot find the deb tool ''!"));
    EXPECT_TRUE(scanner.getChangeLog().isEmpty());
    EXPECT_TRUE(scanner.getPackageInfo().name.isEmpty());
    EXPECT_EQ(args(), QStringList{"<none>"});

    CGlobal::g_debpath = QStringLiteral("fakedeb");
    put("out", "NAME:deb\n");
    const SDebPackageInfo info = scanner.getPackageInfo();
    EXPECT_EQ(info.name, QStringLiteral("deb"));
    EXPECT_EQ(args(), (QStringList{"-q", "--qf", "NAME:%{NAME}\\n", "--", "pkg"}));
}

TEST(PackageInfo, ReadsTheHeaderQueryLines)
{
    // fullName needs name, version and arch, so the second row leaves it empty. An empty SIZE
    // gives no "bytes" text, whereas an empty FILENAMES line still adds an entry. When SUMMARY:
    // occurs twice in one line, the text after the second one counts.
    struct {
        QStringList lines;
        QString name, version, arch, fullName, description, size, summary;
        QStringList files;
    } cases[] = {
        {{"NAME:foo", "VERSION:1.2", "ARCH:x86_64"}, "foo", "1.2", "x86_64", "foo-1.2-x86_64", "", "", "", {}},
        {{"NAME:foo", "VERSION:1.2"}, "foo", "1.2", "", "", "", "", "", {}},
        // Lines without a known start after DESCRIPTION continue it, also
        // after a later known line; before it they are ignored.
        {{"stray", "DESCRIPTION:first", "second", "NAME:bar", "third"}, "bar", "", "", "", "first second third", "", "", {}},
        {{"SIZE:1024"}, "", "", "", "", "", "1024 bytes", "", {}},
        {{"SIZE:", "FILENAMES:", "FILENAMES:/a"}, "", "", "", "", "", "", "", {"", "/a"}},
        {{"SUMMARY:a SUMMARY:b"}, "", "", "", "", "", "", "b", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lines.join(QLatin1Char('|')).toStdString());
        const SRpmPackageInfo info = CPackageScanner::parsePackageInfo(c.lines);
        EXPECT_EQ(info.name, c.name);
        EXPECT_EQ(info.version, c.version);
        EXPECT_EQ(info.arch, c.arch);
        EXPECT_EQ(info.fullName, c.fullName);
        EXPECT_EQ(info.description, c.description);
        EXPECT_EQ(info.size, c.size);
        EXPECT_EQ(info.summary, c.summary);
        EXPECT_EQ(info.files, c.files);
    }
}
