/*
 * Checks how the file entries of a package's metadata become comp_fileInfo rows, where the
 * component's MD5 digest comes from, and which download address is picked. populateFileInfo keeps
 * the entries that name the component's file and takes the digest they state; without one, the
 * digest is computed from the package in the bundle location. Packages are written there as real
 * files, and the expected digest comes from the md5sum tool, independent of the code under test.
 * The address test points the global engine configuration at a temporary one and must put the old
 * pointer back.
 */
#include <gtest/gtest.h>

#include <QSettings>

#include "support/readerfixture.h"
#include "support/testutil.h"

namespace {

using fwrtest::ReaderTest;

class FileInfo : public ReaderTest
{
protected:
    // Writes the package file into the bundle location; its md5sum digest.
    QString writePackage(const QString &name, const QByteArray &content)
    {
        // The same location is given to the utility object through readerParams, so it finds the
        // file by the component's name.
        const QString path = readerParams().bundleLocation + "/" + name;
        EXPECT_TRUE(fwrtest::writeFile(path, content));
        // The "--" ends the options, so that a path starting with a dash is still read as a path.
        const fwrtest::ProcessResult r = fwrtest::runProcess("md5sum", {"--", path});
        EXPECT_EQ(r.exitCode, 0);
        // md5sum prints the digest, blanks and the path; the first field is the digest.
        return QString::fromLatin1(r.out).section(' ', 0, 0);
    }
};

TEST_F(FileInfo, MatchingEntriesBecomeRowsWithTheirAttributesAndAddresses)
{
    const HSharedPtr tree = CHIntent::fromXml(
        "<cpq_package><files>"
        "<file bytes='1' md5sum='ffff'><name>other.rpm</name></file>"
        // Name in the element's own text, any letter case.
        "<file bytes='5000000000' size='12.07' md5sum='0A1B2C3D4E5F60718293A4B5C6D7E8F9' "
        "sha1sum='s1' version='1.2' release='3'>FW-1.0.RPM"
        "<url id='web'>http://downloads.example/fw-1.0.rpm</url>"
        "<url id='ftp'></url>"
        "</file>"
        "</files></cpq_package>");
    auto comp = component("fw-1.0.rpm");
    CBaseLineObjectProcessorUtil util(readerParams());
    util.populateFileInfo(comp.get(), tree);

    const HIntentList rows = children(*comp, "comp_fileInfo");
    // Of the two entries other.rpm is left out. The match ignores letter case, but the row keeps
    // the spelling of the entry, not that of the component.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(text(rows[0], "file_name"), "FW-1.0.RPM");
    EXPECT_EQ(number(rows[0], "file_size"), 5000000000LL); // no 32-bit wrap
    // The attribute "bytes" feeds file_size, while "size" feeds this column and stays text, so
    // 12.07 is not rounded.
    EXPECT_EQ(text(rows[0], "file_size_in_mb"), "12.07");
    EXPECT_EQ(text(rows[0], "md5sum"), "0A1B2C3D4E5F60718293A4B5C6D7E8F9");
    EXPECT_EQ(text(rows[0], "sha1sum"), "s1");
    EXPECT_EQ(text(rows[0], "file_version"), "1.2");
    EXPECT_EQ(text(rows[0], "file_release"), "3");
    bool ok = false;
    // The two lists run in parallel. The empty ftp address is kept as "", because dropping it
    // would shift later addresses against their ids.
    EXPECT_EQ(rows[0]->getStringList("id_list", &ok), QStringList({"web", "ftp"}));
    EXPECT_EQ(rows[0]->getStringList("url_list", &ok),
              QStringList({"http://downloads.example/fw-1.0.rpm", ""}));
    // Stated digests are taken unchanged.
    EXPECT_EQ(text(*comp, "md5_cksum"), "0A1B2C3D4E5F60718293A4B5C6D7E8F9");
}

TEST_F(FileInfo, DigestIsComputedWhenTheMetadataStatesNone)
{
    const QString digest = writePackage("fw-1.0.rpm", QByteArray("package body\n").repeated(1000));
    // A failed md5sum run would give an empty digest, and the comparisons below could then pass
    // with nothing computed.
    ASSERT_EQ(digest.size(), 32);
    CBaseLineObjectProcessorUtil util(readerParams());

    struct Case {
        const char *what;
        const char *xml;
        int rows;
    };
    const Case cases[] = {
        {"no files element", "<p><x a='1'/></p>", 0},
        {"files name other packages only",
         "<p><files><file md5sum='ffff'><name>x.rpm</name></file></files></p>", 0},
        // The second entry decides: it states no digest.
        {"two matching entries",
         "<p><files><file md5sum='ffff'><name>fw-1.0.rpm</name></file>"
         "<file><name>fw-1.0.rpm</name></file></files></p>",
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto comp = component("fw-1.0.rpm");
        util.populateFileInfo(comp.get(), CHIntent::fromXml(c.xml));
        EXPECT_EQ(text(*comp, "md5_cksum"), digest);
        EXPECT_EQ(children(*comp, "comp_fileInfo").size(), c.rows);
    }
    // A missing size reads as 0.
    auto comp = component("fw-1.0.rpm");
    util.populateFileInfo(
        comp.get(),
        CHIntent::fromXml("<p><files><file><name>fw-1.0.rpm</name></file></files></p>"));
    // value(0) gives a default pointer when the list is empty, where an index would be out of
    // range.
    EXPECT_EQ(number(children(*comp, "comp_fileInfo").value(0), "file_size"), 0);
    EXPECT_TRUE(utilLog().contains("Calculating MD5 from fileChecksum Algorithm"));

    // No package file, or something that is not a regular file: empty.
    auto missing = component("gone.rpm");
    // An old value is planted to show that a file which cannot be read clears the column and does
    // not leave it alone.
    missing->setString("md5_cksum", "stale");
    util.populateMd5Checksum(missing.get());
    EXPECT_EQ(text(*missing, "md5_cksum"), "");
    // Opening a FIFO for reading normally blocks until a writer opens it, and none does here, so
    // the file type has to be checked before opening.
    ASSERT_EQ(
        fwrtest::runProcess("mkfifo", {"--", readerParams().bundleLocation + "/pipe.rpm"}).exitCode,
        0);
    auto fifo = component("pipe.rpm");
    util.populateMd5Checksum(fifo.get()); // returns instead of waiting on the pipe
    EXPECT_EQ(text(*fifo, "md5_cksum"), "");
}

TEST_F(FileInfo, FtpAddressNeedsTheConfiguredHostAndNeverTakesHttps)
{
    const HSharedPtr file = CHIntent::fromXml(
        "<file name='x'>"
        "<url id='mirror'>http://mirror.example/x.rpm</url>"
        "<url id='Downloads.Maker.Example'>https://downloads.maker.example/pub/x.rpm</url>"
        "<url id='downloads.maker.example-http'>http://downloads.maker.example/pub/x.rpm</url>"
        "</file>");
    CBaseLineObjectProcessorUtil util(readerParams());
    EXPECT_EQ(util.getFtpFileUrl(HSharedPtr()), "");

    // The temporary settings live on this function's stack, so the global pointer must be put back
    // before they go.
    QSettings *saved = CGlobal::gp_engineConfig;
    QSettings ini(tmpPath("fwr.ini"), QSettings::IniFormat);
    CGlobal::gp_engineConfig = &ini;
    // No host set: the first address, as it is.
    EXPECT_EQ(util.getFtpFileUrl(file), "http://mirror.example/x.rpm");

    // The utility object was built before this value was set, so the host is read when the address
    // is asked for. Ids are compared without regard to case: "Downloads.Maker.Example" is found
    // before the "-http" entry.
    ini.setValue("FTP/download_host", "downloads.maker.example");
    // The first entry of the host is an https address: left as it is.
    EXPECT_EQ(util.getFtpFileUrl(file), "https://downloads.maker.example/pub/x.rpm");
    const HSharedPtr plain = CHIntent::fromXml(
        "<file name='x'><url "
        "id='downloads.maker.example'>http://downloads.maker.example/pub/x.rpm</url>"
        "<url id='downloads.maker.example'>http://downloads.maker.example/second.rpm</url></file>");
    // The scheme becomes ftp, port 21 is written out and the path stays. Two entries have the host
    // as id, and the first one is used.
    EXPECT_EQ(util.getFtpFileUrl(plain), "ftp://downloads.maker.example:21/pub/x.rpm");
    const HSharedPtr none =
        CHIntent::fromXml("<file name='x'><url id='other'>http://o/x</url></file>");
    // With a host set there is no fallback to the first address; that happens only while no host
    // is configured.
    EXPECT_EQ(util.getFtpFileUrl(none), "");
    // Reached even after a failed check, since EXPECT does not leave the function. An ASSERT above
    // would skip this line and leave the pointer on destroyed settings.
    CGlobal::gp_engineConfig = saved;
}

} // namespace
