/*
 * Checks how the payload paths listed in a component's metadata become "compInfo" child rows, with
 * a file name, a location and a full path below the working folder. filesXml builds the metadata,
 * populateComponentFiles turns it into rows, and the tests read back the rows, the component's own
 * columns and the log. Other tests call the name and path checks directly, or fill one row from a
 * real file on disk.
 */
#include <gtest/gtest.h>

#include "support/readerfixture.h"
#include "support/testutil.h"
#include "tables/componentfile.h"

namespace {

using fwrtest::ReaderTest;

// Component metadata whose "files" entry for `fileName` lists `payloads`.
HSharedPtr filesXml(const QString &fileName, const QStringList &payloads)
{
    // Payload names are escaped so that a character such as & or < cannot break the XML around
    // them.
    QString list;
    for (const QString &p : payloads)
        list += QStringLiteral("<file>%1</file>").arg(p.toHtmlEscaped());
    // The entry for other.rpm stands first, so the component's entry must be found by name and not
    // by position; /o.bin must never show up among the rows. Both arguments go into one arg()
    // call, which replaces them in a single pass, so a percent sign in the file name is not taken
    // for a place marker.
    return CHIntent::fromXml(
        QStringLiteral(
            "<cpq_package><files>"
            "<file><name>other.rpm</name><file_list><file>/o.bin</file></file_list></file>"
            "<file><name>%1</name><file_list>%2</file_list></file>"
            "</files></cpq_package>")
            .arg(fileName, list));
}

class ComponentFiles : public ReaderTest
{
};

TEST_F(ComponentFiles, PayloadPathsBecomeRowsUnderTheUnpackedPackage)
{
    struct Case {
        const char *payload;
        const char *fileName;        // null: no row
        const char *dir;             // below W/ID, "" for W/ID itself
        const char *packageLocation; // null: column untouched
    };
    // A path with the firmware word is split at its last slash and loses its leading one: the
    // first case gives u30.bin below W/ID/opt/pkg/zeph-firmware/sys. Other paths stay whole as the
    // file name, which is why /etc/x.bin is still absolute and refused while /u30-firmware.bin
    // gives a row.
    const Case cases[] = {
        {"/opt/pkg/zeph-firmware/sys/u30.bin", "u30.bin", "opt/pkg/zeph-firmware/sys",
         "opt/pkg/zeph-firmware/sys"},
        // Trailing slashes go before the first character does.
        {"/opt/pkg/zeph-firmware//u30.bin", "u30.bin", "opt/pkg/zeph-firmware",
         "opt/pkg/zeph-firmware"},
        {"/u30-firmware.bin", "u30-firmware.bin", "", ""},
        {"lib/u30.bin", "lib/u30.bin", "", nullptr},
        // The firmware word is case-sensitive: not split.
        {"Firmware/u30.bin", "Firmware/u30.bin", "", nullptr},
        {"tool/zephfwrcli", "tool/zephfwrcli", "", nullptr},
        // Paths that would lead out of the unpacked package.
        {"../x.bin", nullptr, nullptr, nullptr},
        {"/etc/x.bin", nullptr, nullptr, nullptr},
        {"a/../../x.bin", nullptr, nullptr, nullptr},
        {"/opt/zeph-firmware/../../../etc/x.bin", nullptr, nullptr, nullptr},
        {"zeph-firmware\\..\\..\\x.bin", nullptr, nullptr, nullptr},
    };
    CBaseLineObjectProcessorUtil util(readerParams());
    // The folder of the unpacked package is the file name without its extension, below the working
    // location.
    const QString base = readerParams().workingLocation + QStringLiteral("/fw-1.0");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.payload);
        auto comp = component(QStringLiteral("fw-1.0.rpm"));
        comp->setString(QStringLiteral("package_location"), QStringLiteral("untouched"));
        // The metadata spells the name in capitals, so this also needs a match that ignores case.
        // A refused payload path is not a failure: the call returns true for those cases as well.
        EXPECT_TRUE(util.populateComponentFiles(
            comp.get(), filesXml(QStringLiteral("FW-1.0.RPM"), {QString::fromUtf8(c.payload)})));
        const HIntentList rows = children(*comp, QStringLiteral("compInfo"));
        // Refusal leaves no row and no package location, only a log entry. The entry quotes the
        // payload, so one left by an earlier case cannot satisfy this check.
        if (!c.fileName) {
            EXPECT_TRUE(rows.isEmpty());
            EXPECT_EQ(text(*comp, QStringLiteral("package_location")), "untouched");
            EXPECT_TRUE(utilLog().contains(QStringLiteral("Refusing payload path [%1] of component "
                                                          "fw-1.0")
                                               .arg(QString::fromUtf8(c.payload))));
            continue;
        }
        ASSERT_EQ(rows.size(), 1);
        // An empty `dir` means the package folder itself, without a trailing slash. `dir` is null
        // only in the refused cases, which have left the loop body by now.
        const QString location = *c.dir ? base + QLatin1Char('/') + QString::fromUtf8(c.dir) : base;
        EXPECT_EQ(text(rows[0], QStringLiteral("file_name")), c.fileName);
        EXPECT_EQ(text(rows[0], QStringLiteral("location")), location);
        EXPECT_EQ(text(rows[0], QStringLiteral("filepath")),
                  location + QLatin1Char('/') + QString::fromUtf8(c.fileName));
        EXPECT_EQ(text(rows[0], QStringLiteral("virtualpath")), "/fw-1.0");
        EXPECT_EQ(text(rows[0], QStringLiteral("component_id")), "fw-1.0");
        // Null and "" differ here: lib/u30.bin leaves the column untouched, while
        // /u30-firmware.bin overwrites it with the empty text.
        EXPECT_EQ(text(*comp, QStringLiteral("package_location")),
                  c.packageLocation ? c.packageLocation : "untouched");
    }
}

TEST_F(ComponentFiles, BinaryPayloadNames)
{
    // Extensions are compared without regard to case. A zip counts when its name after the last
    // slash begins with "cp", and the zephfwrcli tool counts by name.
    for (const char *name : {"U30.BIN", "a.img", "b.cm", "c.vib", "d.vmfile", "e.vme", "f.hex",
                             "g.lpk", "h.ipe", "i.tars", "rom.signed.flash", "CP012345.ZIP",
                             "lib/cp012345.zip", "x/cp012345.tar.zip", "tool/ZephFwrCli.sh"})
        EXPECT_TRUE(CBaseLineObjectProcessorUtil::isBinaryPayloadFile(name)) << name;
    // Near misses: "cp" not at the start of the name, "cp" only as a folder, and a binary
    // extension that is not the last one.
    for (const char *name : {"notes.txt", "acp012345.zip", "cp/readme.txt", "a.bin.txt", ""})
        EXPECT_FALSE(CBaseLineObjectProcessorUtil::isBinaryPayloadFile(name)) << name;
}

TEST_F(ComponentFiles, FirmwareVibListKeepsOnlyVmfilesAndNonBinaryNamesAreSkipped)
{
    CBaseLineObjectProcessorUtil util(readerParams());
    auto comp = component(QStringLiteral("vm.zip"));
    // b.bin would pass the binary test, yet in this list only the vmfile may give a row.
    ASSERT_TRUE(util.populateComponentFiles(
        comp.get(), filesXml(QStringLiteral("vm.zip"),
                             {"esx-tools_VMw.zip", "a.vmfile", "b.bin", "notes.txt"})));
    EXPECT_TRUE(flag(*comp, QStringLiteral("isFirmware_VIB")));
    const HIntentList rows = children(*comp, QStringLiteral("compInfo"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(text(rows[0], QStringLiteral("file_name")), "a.vmfile");
    // Passed over before the binary test: no entry for any of them.
    EXPECT_FALSE(utilLog().contains(QStringLiteral("Skipping file tag")));

    // The contrast: without the flag the binary test decides, so u.bin gives the row and notes.txt
    // the log entry. It has to follow the check for an absent entry, because the log is kept
    // through the test.
    auto plain = component(QStringLiteral("p.rpm"));
    ASSERT_TRUE(util.populateComponentFiles(
        plain.get(), filesXml(QStringLiteral("p.rpm"), {"notes.txt", "u.bin"})));
    EXPECT_FALSE(flag(*plain, QStringLiteral("isFirmware_VIB")));
    EXPECT_EQ(children(*plain, QStringLiteral("compInfo")).size(), 1);
    EXPECT_TRUE(
        utilLog().contains(QStringLiteral("Skipping file tag [notes.txt] under file_list.")));
}

TEST_F(ComponentFiles, MissingElementsAreReportedAndLaterEntriesStillCount)
{
    CBaseLineObjectProcessorUtil util(readerParams());
    auto comp = component(QStringLiteral("c.rpm"));
    // No tree at all is not a failure, whereas a tree without "files", or "files" without a "file"
    // entry, is.
    EXPECT_TRUE(util.populateComponentFiles(comp.get(), HSharedPtr()));
    EXPECT_FALSE(util.populateComponentFiles(comp.get(), CHIntent::fromXml("<p><x a='1'/></p>")));
    EXPECT_FALSE(
        util.populateComponentFiles(comp.get(), CHIntent::fromXml("<p><files a='1'/></p>")));
    // The file itself is not described: no rows, no failure.
    EXPECT_TRUE(util.populateComponentFiles(comp.get(), filesXml("d.rpm", {"u.bin"})));
    // None of the four calls above may leave a row, so the count further down starts from zero.
    EXPECT_TRUE(children(*comp, QStringLiteral("compInfo")).isEmpty());

    // Two entries for the file: the first without file_list, the second with
    // a single payload; a third with an empty list.
    const HSharedPtr tree = CHIntent::fromXml(
        "<p><files>"
        "<file><name>c.rpm</name></file>"
        "<file><name>C.rpm</name><file_list><file>u1.bin</file></file_list></file>"
        "<file><name>c.rpm</name><file_list a='1'/></file>"
        "<file><name>c.rpm</name><file_list><file>u2.bin</file><file>u3.bin</file></file_list></"
        "file>"
        "</files></p>");
    // The result is false because of the first and third entries, although the other two still add
    // their rows.
    EXPECT_FALSE(util.populateComponentFiles(comp.get(), tree));
    const HIntentList rows = children(*comp, QStringLiteral("compInfo"));
    // One row from the second entry and two from the fourth, in document order: u1.bin, u2.bin,
    // u3.bin.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(text(rows[0], QStringLiteral("file_name")), "u1.bin");
    EXPECT_EQ(text(rows[2], QStringLiteral("file_name")), "u3.bin");
    // The first two messages stem from the failed calls at the top, the last two from the
    // incomplete entries of this tree.
    const QString log = utilLog();
    EXPECT_TRUE(log.contains("Could not find <files> tag information for the component c."));
    EXPECT_TRUE(log.contains("Could not find <file> tag information for the component c."));
    EXPECT_TRUE(log.contains("Could not find file_list tag information."));
    EXPECT_TRUE(log.contains("Could not find file tag information under file_list."));
}

TEST_F(ComponentFiles, FillComponentFilePathsTakesTheSizeFromDisk)
{
    CBaseLineObjectProcessorUtil util(readerParams());
    ASSERT_TRUE(fwrtest::writeFile(tmpPath("pkg/a.vib"), QByteArray(1234, 'x')));
    HSharedPtr row(new CComponentFile());
    row->setString("component_id", "pkg");
    row->setString("file_name", "a.vib");
    row->setString("location", tmpPath("pkg"));
    row->setString("virtualpath", "/kept");
    // With true the virtual path already in the row stays; the call with false below replaces it
    // by a slash and the component id.
    util.fillComponentFilePaths(row, true);
    EXPECT_EQ(text(row, "filepath"), tmpPath("pkg/a.vib"));
    EXPECT_EQ(number(row, "file_size"), 1234);
    EXPECT_EQ(text(row, "virtualpath"), "/kept");

    // A file that is not on disk sets the size to 0, so the 1234 of the earlier call does not
    // linger.
    row->setString("file_name", "gone.vib");
    util.fillComponentFilePaths(row, false);
    EXPECT_EQ(number(row, "file_size"), 0);
    EXPECT_EQ(text(row, "virtualpath"), "/pkg");
}

TEST_F(ComponentFiles, ConfinedRelativePaths)
{
    // Doubled slashes and single-dot sections are accepted inside a path, and "..a" is an ordinary
    // name: only a section that is exactly ".." counts as a step up.
    for (const char *path : {"a.vib", "vib20/a/a.vib", "a//b.vib", "./a.vib", "a/./b", "..a"})
        EXPECT_TRUE(CBaseLineObjectProcessorUtil::isConfinedRelativePath(path)) << path;
    // Any ".." section is refused, even in a/../x, which would end up inside again. Backslashes
    // are refused too, as are paths that name no file.
    for (const char *path :
         {"", ".", "/", "/etc/x", "../x", "a/../../x", "a/../x", "a/..", "a\\b", "..\\x", "//x"})
        EXPECT_FALSE(CBaseLineObjectProcessorUtil::isConfinedRelativePath(path)) << path;
}

} // namespace
