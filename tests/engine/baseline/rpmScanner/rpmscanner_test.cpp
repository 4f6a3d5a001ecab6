/*
 * Builds a small noarch package with rpmbuild, reads it back through CRpmScanner, and checks
 * compareVersionStrings against a table. The package's spec text fixes the expected values, so a
 * change there must be carried into the first test. The fixture leaves two files in one temporary
 * folder, the real package and a text file with a similar name, and each scanner test opens one of
 * them. The comparison test needs neither rpm nor the fixture.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "../rpmTool/packagetool_fixture.h"
#include "engine/baseline/rpmScanner/rpmscanner.h"

// The RPM scanner with the real rpm on a package built here with rpmbuild,
// and the version comparison.

namespace {

// The two installed files hold "a" and "bb" plus a newline each, 2 + 3 bytes, which is where the
// expected size of "5 bytes" comes from. The newest changelog entry stands first, as rpmbuild
// wants them in descending date order.
const char kSpec[] = "Name: zephscan\nVersion: 2.5\nRelease: 7\nSummary: scanner test\n"
                     "License: MIT\nVendor: Zeph Labs\nBuildArch: noarch\n"
                     "Requires: /bin/sh\nRequires: libzeph >= 1.4\n"
                     "%description\nFirst line.\nSecond line.\n"
                     "%install\nmkdir -p %{buildroot}/opt/zeph\n"
                     "echo a > %{buildroot}/opt/zeph/a.txt\necho bb > %{buildroot}/opt/zeph/b.txt\n"
                     "%post\necho installed\n"
                     "%files\n/opt/zeph/a.txt\n/opt/zeph/b.txt\n"
                     "%changelog\n* Mon Jan 01 2024 Tester <t@example.invalid> - 2.5-7\n- Second\n"
                     "* Sun Dec 31 2023 Tester <t@example.invalid> - 2.5-6\n- First\n";

class RealRpmTest : public fwrtest::FakeToolTest
{
protected:
    void SetUp() override
    {
        // The base must run first: it saves the global tool paths for TearDown and sets g_rpmpath
        // to the fake tool, which the next line replaces.
        FakeToolTest::SetUp();
        CGlobal::g_rpmpath = QStringLiteral("/usr/bin/rpm");
        const QString top = path("top");
        ASSERT_TRUE(fwrtest::writeFile(top + "/p.spec", kSpec));
        // Setting _topdir keeps rpmbuild's whole tree inside the temporary folder instead of the
        // user's home.
        const fwrtest::ProcessResult r = fwrtest::runProcess(
            QStringLiteral("rpmbuild"), {"--quiet", "--define", "_topdir " + top, "-bb", top + "/p.spec"});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // A name rpm would take for a glob, an option or shell syntax; a
        // file that the glob would match lies beside it.
        m_package = path("it's a;$(x) [1] -v.rpm");
        ASSERT_TRUE(QFile::copy(top + "/RPMS/noarch/zephscan-2.5-7.noarch.rpm", m_package));
        ASSERT_TRUE(fwrtest::writeFile(path("it's a;$(x) 1 -v.rpm"), "not a package"));
    }
    QString m_package;
};

} // namespace

TEST_F(RealRpmTest, ReadsHeaderRequiresFilesAndChangeLog)
{
    CRpmScanner scanner(true, m_package);
    const QStringList tags = scanner.queryTags(m_package);
    EXPECT_TRUE(tags.contains(QStringLiteral("NAME")));
    EXPECT_TRUE(tags.contains(QStringLiteral("FILENAMES")));

    const SRpmPackageInfo info = scanner.getPackageInfo();
    EXPECT_EQ(info.name, QStringLiteral("zephscan"));
    EXPECT_EQ(info.version, QStringLiteral("2.5"));
    EXPECT_EQ(info.release, QStringLiteral("7"));
    EXPECT_EQ(info.arch, QStringLiteral("noarch"));
    // The full name is name, version and architecture; the release 7 is not in it.
    EXPECT_EQ(info.fullName, QStringLiteral("zephscan-2.5-noarch"));
    EXPECT_EQ(info.summary, QStringLiteral("scanner test"));
    EXPECT_EQ(info.license, QStringLiteral("MIT"));
    EXPECT_EQ(info.vendor, QStringLiteral("Zeph Labs"));
    EXPECT_EQ(info.sourceRpm, QStringLiteral("zephscan-2.5-7.src.rpm"));
    // The line break between the two description lines comes back as one space.
    EXPECT_EQ(info.description, QStringLiteral("First line. Second line."));
    EXPECT_EQ(info.size, QStringLiteral("5 bytes"));
    EXPECT_EQ(info.files, (QStringList{"/opt/zeph/a.txt", "/opt/zeph/b.txt"}));
    // The build time differs on each run, so only its presence is checked.
    EXPECT_FALSE(info.buildTime.isEmpty());

    // rpmbuild adds rpmlib(...) requirements of its own, so the list is searched rather than
    // compared whole.
    const QStringList requires = scanner.getRequires();
    EXPECT_TRUE(requires.contains(QStringLiteral("/bin/sh")));
    EXPECT_TRUE(requires.contains(QStringLiteral("libzeph >= 1.4")));
    EXPECT_EQ(scanner.getFileList(), (QStringList{"/opt/zeph/a.txt", "/opt/zeph/b.txt"}));
    // Only the heading of the newest entry is returned, without its "- Second" text or the older
    // entry.
    EXPECT_EQ(scanner.getChangeLog(),
              QStringLiteral("* Mon Jan 01 2024 Tester <t@example.invalid> - 2.5-7"));
    EXPECT_TRUE(scanner.getScripts().contains(QStringLiteral("echo installed")));
    EXPECT_FALSE(QFile::exists(path("x")));
}

TEST_F(RealRpmTest, AFileThatIsNoPackageGivesEmptyResults)
{
    CRpmScanner scanner(true, path("it's a;$(x) 1 -v.rpm"));
    scanner.setTagList({"NAME", "VERSION"});
    EXPECT_TRUE(scanner.getRequires().isEmpty());
    EXPECT_TRUE(scanner.getPackageInfo().name.isEmpty());
    EXPECT_TRUE(scanner.getChangeLog().isEmpty());
    // rpm's complaint went to the warning log.
    EXPECT_EQ(baselineFiles().size(), 1);
}

TEST(CompareVersionStrings, Table)
{
    // Digit runs compare as numbers, so 10 beats 9 and 007 equals 7, while letters compare with
    // case. An empty side gives 0. A number against a letter gives -1 in both directions, so the
    // function is no strict ordering to sort by.
    const struct {
        const char *a;
        const char *b;
        int result;
    } cases[] = {
        {"1.10", "1.9", 1},   {"1.01", "1.1", 0},    {"1_0", "1.0", 0},     {"1.0a", "1.0b", -1},
        {"2.0", "2.0.0", -1}, {"2.0.0", "2.0", 1},   {"1.0", "1.0.", -1},   {"1.0.", "1.0", 1},
        {"1a", "1", 1},       {"1", "a", -1},        {"a", "1", -1},        {"1.0.0", "1.0.a", -1},
        {"1.0.a", "1.0.0", -1}, {"1.", "1-", -1},    {"abc", "ABC", 1},     {"", "5", 0},
        {"5", "", 0},         {"1.2.3", "1.2.3", 0}, {"10", "9", 1},        {"007", "7", 0},
        {"1.0", "1.00000000000000000000001", -1},    {"2.0-rc1", "2.0-rc2", -1},
        {"\xc3\xa9" "1", "\xc3\xa9" "2", -1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(compareVersionStrings(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.result)
            << c.a << " vs " << c.b;
    }
}
