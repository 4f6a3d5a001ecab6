/*
 * Checks the two ways in which VIB files of a VMware component become compInfo rows: from the
 * metadata tree of a component, and from the vmware.xml of an unpacked bundle. Most tests start
 * from a fixture file, change a piece of its text where a fault is wanted, run the utility and
 * then compare the rows and the log. The expected paths are derived from the working location or
 * the bundle folder, since a row holds the relative, virtual and absolute form of the same place.
 * One test also saves the record and reads a row back from the database.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "support/readerfixture.h"
#include "support/testutil.h"

namespace {

using fwrtest::ReaderTest;

// FWR_TEST_DATA_DIR has to be a string literal, because it is joined with the text after it at
// compile time.
QString fixture(const char *name)
{
    return QString::fromUtf8(fwrtest::readFile(
        QStringLiteral(FWR_TEST_DATA_DIR "/baselineobjectprocessorutil/") + name));
}

class VibMetaData : public ReaderTest
{
protected:
    // Reads the VibMetaData fixture into the component.
    bool read(CHIntent *comp)
    {
        CBaseLineObjectProcessorUtil util(readerParams());
        return util.populateVibMetaData(comp, CHIntent::fromXml(fixture("vibmetadata.xml")));
    }
};

// The first VIB lies in a subfolder, the second directly in the component folder, which shows how
// the paths are put together: the virtual path is a slash, the component id and the folder part of
// the relative path, if there is one.
TEST_F(VibMetaData, EveryVibWithItsFileGivesARow)
{
    auto comp = component("net-drv-1.0.zip");
    ASSERT_TRUE(read(comp.get()));
    const HIntentList rows = children(*comp, "compInfo");
    ASSERT_EQ(rows.size(), 2);
    const QString root = readerParams().workingLocation + "/net-drv-1.0";

    EXPECT_EQ(text(rows[0], "vib_name"), "net-drv");
    EXPECT_EQ(text(rows[0], "vib_version"), "1.0.0-1OEM.700");
    EXPECT_EQ(text(rows[0], "relative_path"), "vib20/net-drv/net-drv.vib");
    EXPECT_EQ(text(rows[0], "component_id"), "net-drv-1.0");
    EXPECT_EQ(text(rows[0], "virtualpath"), "/net-drv-1.0/vib20/net-drv");
    EXPECT_EQ(text(rows[0], "file_name"), "net-drv.vib");
    EXPECT_EQ(text(rows[0], "filepath"), root + "/vib20/net-drv/net-drv.vib");
    EXPECT_EQ(text(rows[0], "location"), root + "/vib20/net-drv");
    // Above 4 GiB, kept exactly.
    EXPECT_EQ(text(rows[0], "packed_size"), "5000000000");
    // 5000000000 is more than 4294967296, the number of values 32 bits can hold, so a narrower
    // type on the way would change it.
    EXPECT_EQ(number(rows[0], "file_size"), 5000000000LL);
    EXPECT_EQ(text(rows[0], "checksum"), "8f2c");
    EXPECT_EQ(text(rows[0], "checksum_type"), "sha-256");

    EXPECT_EQ(text(rows[1], "virtualpath"), "/net-drv-1.0");
    EXPECT_EQ(text(rows[1], "location"), root);
    // The size text is kept as it stands, but "12 KB" is not a number, so the numeric file size
    // becomes 0. This is not logged as an error.
    EXPECT_EQ(text(rows[1], "packed_size"), "12 KB");
    EXPECT_EQ(number(rows[1], "file_size"), 0);
    EXPECT_FALSE(utilLog().contains("[ERROR]"));

    // The 64-bit size survives the database.
    CBaseLineObjectProcessorUtil util(readerParams());
    // Saving has to succeed before the lookup below, which reads the row back by its VIB name
    // instead of using the record in memory.
    ASSERT_GT(util.savetodb(comp.get()), 0);
    bool ok = false;
    const HSharedPtr stored = CHIntent::findOne("CComponentFile", &ok, "vib_name", "net-drv");
    ASSERT_TRUE(stored);
    EXPECT_EQ(number(stored, "file_size"), 5000000000LL);
    EXPECT_EQ(text(stored, "checksum"), "8f2c");
}

// The file path is a plain concatenation that keeps "/./" and the double slash of the working
// location. The location is made absolute against the current folder and cleaned, so "rel/./work/"
// becomes "rel/work" below it.
TEST_F(VibMetaData, RelativeWorkingLocationGivesACleanAbsoluteLocation)
{
    auto comp = component("net-drv-1.0.zip");
    CBaseLineObjectProcessorUtil util([this] {
        SBaseLineParams p = readerParams();
        p.workingLocation = "rel/./work/";
        return p;
    }());
    ASSERT_TRUE(
        util.populateVibMetaData(comp.get(), CHIntent::fromXml(fixture("vibmetadata.xml"))));
    const HIntentList rows = children(*comp, "compInfo");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(text(rows[0], "filepath"), "rel/./work//net-drv-1.0/vib20/net-drv/net-drv.vib");
    EXPECT_EQ(text(rows[0], "location"),
              QDir::currentPath() + "/rel/work/net-drv-1.0/vib20/net-drv");
}

// A false result does not mean that nothing was written. With the checksum type removed both rows
// are there, and with one VIB refused the other still gives its row; the count in each case
// records this.
TEST_F(VibMetaData, AnyMissingMemberMakesTheResultFalse)
{
    // An edit of the fixture text, from one string to another, with the rows still expected and a
    // part of the log entry it causes. An empty target removes the text.
    struct Case {
        const char *what;
        const char *from;
        const char *to;
        int rows;
        const char *entry;
    };
    const char *okEntry = "ok value = [0]. Some tag reading error occurred.";
    // The path vib20/../../net-drv.vib goes one folder down and two up, so it would end above the
    // component folder. It is refused like the absolute path, and the second VIB remains as the
    // one row.
    const Case cases[] = {
        // Not only the last one: a VIB without its file anywhere in the walk.
        {"first vib without vibFile", "<vibFile>\n              <relativePath>vib20",
         "<x a='1'/><vibFileX>\n              <relativePath>vib20", 1, okEntry},
        {"checksum type missing in the first vib", "<checksumType>sha-256</checksumType>", "", 2,
         okEntry},
        {"no checksum",
         "<checksum>\n                <checksumType>sha-1</checksumType>\n"
         "                <checksum>ab12</checksum>\n              </checksum>",
         "", 2, "checksum tag not found for component net-drv-1.0.zip."},
        {"no bulletin", "<bulletin>", "<bulletinX>", 0, okEntry},
        {"hostile path", "vib20/net-drv/net-drv.vib", "vib20/../../net-drv.vib", 1,
         "Refusing VIB path [vib20/../../net-drv.vib] of component net-drv-1.0.zip"},
        {"absolute path", "vib20/net-drv/net-drv.vib", "/etc/net-drv.vib", 1,
         "Refusing VIB path [/etc/net-drv.vib]"},
        {"wrong type", "type=\"vibmetadata\"", "type=\"LinkvaneMetaData\"", 0,
         "Type attribute not VibMetaData for net-drv-1.0.zip."},
        {"no metadataResponse", "<metadataResponse>", "<metadataResponseX>", 0,
         "metadataResponse tag not found for component net-drv-1.0.zip."},
        {"no file_details", "<file_details type", "<file_detailsX type", 0,
         "file_details tag not found for component net-drv-1.0.zip."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto comp = component("net-drv-1.0.zip");
        QString to = c.to;
        QString from = c.from;
        QString xml = fixture("vibmetadata.xml");
        // Renamed opening tags need their closing tags renamed too.
        for (const char *tag : {"vibFile", "bulletin", "metadataResponse", "file_details"}) {
            // The closing tag is changed first, while the original opening text can still be
            // found. The search starts at that opening text, so the closing tag that belongs to it
            // is hit and the document stays well formed.
            if (to.contains(QString(tag) + "X")) {
                const int open = xml.indexOf(from);
                const int close = xml.indexOf(QString("</%1>").arg(tag), open);
                ASSERT_GE(close, 0);
                xml.replace(close, QString("</%1>").arg(tag).size(), QString("</%1X>").arg(tag));
            }
        }
        // Guards against a fixture whose layout has changed: without a match the replacement would
        // do nothing and the case would test the unedited XML.
        ASSERT_TRUE(xml.contains(from));
        xml.replace(from, to);
        CBaseLineObjectProcessorUtil util(readerParams());
        // Several cases expect the same entry, so only the part of the log added by this call is
        // searched.
        const int logged = utilLog().size();
        EXPECT_FALSE(util.populateVibMetaData(comp.get(), CHIntent::fromXml(xml)));
        EXPECT_EQ(children(*comp, "compInfo").size(), c.rows);
        const QString entries = utilLog().mid(logged);
        EXPECT_TRUE(entries.contains(c.entry)) << qPrintable(entries);
    }

    auto comp = component("net-drv-1.0.zip");
    CBaseLineObjectProcessorUtil util(readerParams());
    EXPECT_FALSE(util.populateVibMetaData(comp.get(), HSharedPtr()));
    EXPECT_TRUE(utilLog().contains("xmlHintent is null for component net-drv-1.0.zip."));
}

class VmwareXml : public ReaderTest
{
protected:
    // The folder of an unpacked bundle, with a closing slash. The slash matters, because the
    // expected paths and log messages contain this text unchanged.
    QString bundleDir(const QString &bundle) const
    {
        return QDir(tmpPath("fwr")).absolutePath() + "/baseline/" + bundle + "/";
    }
};

// Only b.vib exists on disk, yet a.vib gets its row too, so a row depends on the XML and not on
// the file being there. The id in the rows is the bundle name B, not the name of the component
// file.
TEST_F(VmwareXml, BundleFileGivesRowsBelowTheUnpackedBundle)
{
    const QString dir = bundleDir("B");
    ASSERT_TRUE(fwrtest::writeFile(dir + "vmware.xml", fixture("vmware.xml").toUtf8()));
    ASSERT_TRUE(fwrtest::writeFile(dir + "b.vib", QByteArray(10, 'b')));
    auto comp = component("bundle.zip");
    CBaseLineObjectProcessorUtil util(readerParams());
    util.populateVibFilesFromVmwareXml(comp.get(), "B");

    const HIntentList rows = children(*comp, "compInfo");
    ASSERT_EQ(rows.size(), 2); // the VIB without its file gives no row
    EXPECT_EQ(text(rows[0], "component_id"), "B");
    EXPECT_EQ(text(rows[0], "location"), dir + "vib20/a");
    EXPECT_EQ(text(rows[0], "filepath"), dir + "vib20/a/a.vib");
    EXPECT_EQ(text(rows[0], "virtualpath"), "/B/vib20/a");
    EXPECT_EQ(text(rows[0], "vib_name"), "a");
    EXPECT_EQ(text(rows[0], "vib_version"), "2.0");
    // This is 2 to the power of 32, the first size that no longer fits in 32 unsigned bits.
    EXPECT_EQ(number(rows[0], "file_size"), 4294967296LL);
    EXPECT_EQ(text(rows[0], "checksum_type"), "sha-256");
    // The stated size replaces the size on disk.
    EXPECT_EQ(text(rows[1], "location"), dir);
    // The folder already ends in a slash and another one is added before a file that has no
    // subfolder, hence the double slash.
    EXPECT_EQ(text(rows[1], "filepath"), dir + "/b.vib");
    EXPECT_EQ(text(rows[1], "virtualpath"), "/B");
    // The file written above has 10 bytes, the XML states 77.
    EXPECT_EQ(number(rows[1], "file_size"), 77);
    EXPECT_EQ(text(rows[1], "checksum"), "");
    EXPECT_TRUE(utilLog().contains("checksum tag not found for component bundle."));
}

// The steps share one component, so a row written by an earlier step would still be counted later.
// The count has to stay 0 until the last step, which adds exactly one.
TEST_F(VmwareXml, RefusalsAndMissingFilesWriteNothing)
{
    CBaseLineObjectProcessorUtil util(readerParams());
    auto comp = component("bundle.zip");
    const auto compInfoCount = [&] { return children(*comp, "compInfo").size(); };

    util.populateVibFilesFromVmwareXml(comp.get(), "missing");
    EXPECT_TRUE(
        utilLog().contains(QString("vmware.xml not found in %1 dir.").arg(bundleDir("missing"))));

    // The tags are left open, so the file exists but cannot be parsed, which is a different
    // message from a missing file.
    ASSERT_TRUE(fwrtest::writeFile(bundleDir("bad") + "vmware.xml", "<bulletins><bulletin>"));
    util.populateVibFilesFromVmwareXml(comp.get(), "bad");
    EXPECT_TRUE(utilLog().contains(
        QString("Could not read vmware.xml in HIntent for %1").arg(bundleDir("bad"))));

    // A planted vmware.xml outside the bundle folder is never read.
    ASSERT_TRUE(fwrtest::writeFile(tmpPath("fwr/vmware.xml"), fixture("vmware.xml").toUtf8()));
    // Joined to the baseline folder, both ".." and "../baseline/.." lead to the folder of the
    // planted file, which would give rows if it were read. The absolute and the empty name do not
    // name a bundle folder either.
    for (const char *name : {"..", "../baseline/..", "/etc", ""})
        util.populateVibFilesFromVmwareXml(comp.get(), name);
    EXPECT_EQ(compInfoCount(), 0);
    EXPECT_TRUE(utilLog().contains("Refusing bundle name [..]"));

    // Two vibLists in one bulletin stop the walk before anything is written.
    QString two = fixture("vmware.xml");
    // Joins the two bulletins of the fixture into one with two lists. The search text must match
    // the fixture's line breaks and indentation; if it did not, the unedited file would give rows
    // and the count below would fail.
    two.replace("</vibList>\n  </bulletin>\n  <bulletin>\n    <id>B2</id>\n    <vibList>",
                "</vibList><vibList>");
    ASSERT_TRUE(fwrtest::writeFile(bundleDir("two") + "vmware.xml", two.toUtf8()));
    util.populateVibFilesFromVmwareXml(comp.get(), "two");
    EXPECT_EQ(compInfoCount(), 0);
    EXPECT_TRUE(
        utilLog().contains(QString("vibList is empty for %1 and could result in deploy failure")
                               .arg(bundleDir("two"))));

    // A hostile VIB path drops that VIB only.
    QString hostile = fixture("vmware.xml");
    hostile.replace("vib20/a/a.vib", "../../../etc/a.vib");
    ASSERT_TRUE(fwrtest::writeFile(bundleDir("h") + "vmware.xml", hostile.toUtf8()));
    util.populateVibFilesFromVmwareXml(comp.get(), "h");
    // The path of a.vib climbs out of the bundle folder, so the one row left has to be b.vib.
    ASSERT_EQ(compInfoCount(), 1);
    EXPECT_EQ(text(children(*comp, "compInfo")[0], "file_name"), "b.vib");
    EXPECT_TRUE(utilLog().contains("Refusing VIB path [../../../etc/a.vib] of bundle h"));
}

} // namespace
