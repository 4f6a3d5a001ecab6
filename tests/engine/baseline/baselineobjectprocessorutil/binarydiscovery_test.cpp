/*
 * Builds small unpacked folders on disk, describes a component by its key paths, and checks which
 * files discovery lists, renames, writes or removes. The fixture makes a new util for each test;
 * unpacked() lays out the files and firmware() builds the intent that selects the patterns. Some
 * tests call getBinaryComponents for the bare names, others populateBinaryComponentFiles for the
 * rows added to the intent and the removal that follows. Discovery changes the folder it reads, so
 * a test that reuses one folder for several calls depends on their order.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "readers_testenv.h"
#include "support/testutil.h"

// Binary firmware discovery over unpacked trees of each kind of firmware
// payload, and the limits of what it may rename and remove.

namespace {

class BinaryDiscovery : public readertest::ReaderTest
{
protected:
    void SetUp() override
    {
        readertest::ReaderTest::SetUp();
        // Keeps its trailing slash: folder names are appended to it directly, and the location
        // expected in a row is built from it.
        m_base = tmpPath(QStringLiteral("fwr/baseline/"));
        SBaseLineParams p = readerParams();
        ASSERT_TRUE(QDir().mkpath(p.workingLocation));
        m_util.reset(new CBaseLineObjectProcessorUtil(p));
    }

    // An unpacked folder under the base with the given files (a name ending
    // in "/" is a sub-folder).
    QDir unpacked(const QString &folder, const QStringList &entries)
    {
        // The checks in this helper are EXPECT and not ASSERT because gtest's ASSERT macros return
        // without a value, which a function returning QDir cannot do. Files hold the single byte
        // "x"; the file_size of 1 expected in a row further down rests on that.
        const QString path = m_base + folder;
        EXPECT_TRUE(QDir().mkpath(path));
        for (const QString &entry : entries) {
            if (entry.endsWith(QLatin1Char('/')))
                EXPECT_TRUE(QDir().mkpath(path + QLatin1Char('/') + entry));
            else
                EXPECT_TRUE(fwrtest::writeFile(path + QLatin1Char('/') + entry, "x"));
        }
        return QDir(path);
    }

    // Adds one component_sw_key child for each key path, all with the same key name. The name
    // matters only where a test passes one, as the System ROM case does to pick files by it.
    static std::unique_ptr<CHIntent> firmware(const QString &fileName, const QStringList &keyPaths,
                                              const QString &keyName = QStringLiteral("k"))
    {
        auto c = component(fileName);
        for (const QString &path : keyPaths)
            addChild(*c, QStringLiteral("component_sw_key"), QStringLiteral("CSWKey"),
                     {{QStringLiteral("sw_key_name"), keyName},
                      {QStringLiteral("sw_key_expected_path"), path}});
        return c;
    }

    // Takes a copy and sorts it, so that the tests compare which names were found and do not
    // depend on the order of the listing.
    static QStringList sorted(QStringList names)
    {
        names.sort();
        return names;
    }

    QString m_base;
};

TEST_F(BinaryDiscovery, SwitchFirmwareListsFilesByMakerAndNeverFolders)
{
    // One file for each maker's pattern, one that fits neither, and a folder: the "other" case
    // returns all three files, so it is the one that shows "images" being left out.
    const QDir dir = unpacked(QStringLiteral("sw"), {QStringLiteral("a.bin"), QStringLiteral("hs_1"),
                                                     QStringLiteral("readme.txt"),
                                                     QStringLiteral("images/")});
    const struct {
        const char *path;
        QStringList expected;
    } cases[] = {
        {"firmware:switch:cisco", {QStringLiteral("a.bin")}},
        {"firmware:switch:qlogic", {QStringLiteral("hs_1")}},
        {"firmware:switch:other",
         {QStringLiteral("a.bin"), QStringLiteral("hs_1"), QStringLiteral("readme.txt")}},
        // Switch wins over Tessark.
        {"firmware:switch:cisco|firmware:tessark", {QStringLiteral("a.bin")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        // The "|" separates key paths of one component: the last case becomes two keys, and its
        // result without hs_1 or readme.txt shows that the switch key decides.
        auto fw = firmware(QStringLiteral("sw.exe"), QString::fromLatin1(c.path).split('|'));
        EXPECT_EQ(sorted(m_util->getBinaryComponents(dir, fw.get())), c.expected);
    }
}

TEST_F(BinaryDiscovery, TessarkRenamesBinariesAndWritesATruncatedVersionFile)
{
    const QDir dir = unpacked(QStringLiteral("cart"),
                              {QStringLiteral("fw1"), QStringLiteral("fw2.img"),
                               QStringLiteral("notes.TXT"), QStringLiteral("image.ipe"),
                               QStringLiteral("held.img"), QStringLiteral("held.img.bin/")});
    // A version file of an earlier run, longer than the new line.
    ASSERT_TRUE(fwrtest::writeFile(dir.filePath(QStringLiteral("cartfw_2.10.cm")),
                                   QByteArray(300, 'z')));
    // The version file's name joins the file name up to its first dot with the component version:
    // "cartfw.1.2.exe" and "2.10" give "cartfw_2.10.cm". The 1.2 in the file name plays no part.
    auto fw = firmware(QStringLiteral("cartfw.1.2.exe"), {QStringLiteral("firmware:tessark")});
    fw->setString(QStringLiteral("component_version"), QStringLiteral("2.10"));

    // Of the planted files, fw2.img gains ".bin" and image.ipe keeps its name, while fw1 and
    // notes.TXT are not listed. The folder held.img.bin occupies the name held.img would get, so
    // that file is still returned, under its old name.
    const QStringList found = m_util->getBinaryComponents(dir, fw.get());
    // A name that cannot be renamed (the new name is taken) stays as it is.
    EXPECT_EQ(sorted(found), sorted({QStringLiteral("cartfw_2.10.cm"),
                                     QStringLiteral("fw2.img.bin"), QStringLiteral("held.img"),
                                     QStringLiteral("image.ipe")}));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("fw2.img.bin"))).isFile());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("held.img"))).isFile());
    // The whole content is compared, so any "z" left over from the 300 byte file would fail here.
    EXPECT_EQ(QString::fromLatin1(fwrtest::readFile(dir.filePath(QStringLiteral("cartfw_2.10.cm")))),
              QStringLiteral("Echo The last successful FWR update of this system was to "
                             "version 2.10 on %1")
                  .arg(QDate::currentDate().toString()));

    // MCP switch: the "switch_" file; a link planted under that name is not
    // written through.
    const QString outside = tmpPath(QStringLiteral("outside.txt"));
    ASSERT_TRUE(fwrtest::writeFile(outside, "keep"));
    ASSERT_TRUE(QFile::link(outside, dir.filePath(QStringLiteral("switch_cartfw_2.10.cm"))));
    auto mcp = firmware(QStringLiteral("cartfw.1.2.exe"), {QStringLiteral("firmware:mcp_switch")});
    mcp->setString(QStringLiteral("component_version"), QStringLiteral("2.10"));
    // The returned names are of no interest here; the call is made for its attempt to write the
    // version file, which must end in a warning and leave the link's target as it was.
    m_util->getBinaryComponents(dir, mcp.get());
    EXPECT_EQ(fwrtest::readFile(outside), QByteArray("keep"));
    EXPECT_TRUE(hasEntry(baselineLog(), "WARN",
                         QStringLiteral("Cannot create the Tessark component version file")));
}

TEST_F(BinaryDiscovery, TypeCSystemRomAndGenericPatterns)
{
    const QDir dir = unpacked(QStringLiteral("rom"),
                              {QStringLiteral("DLXU46_2.bin"), QStringLiteral("dlxu46.flash"),
                               QStringLiteral("x.signed.flash"), QStringLiteral("other.bin"),
                               QStringLiteral("pack.ZIP"), QStringLiteral("ZephfwrCli-1.2.sh"),
                               QStringLiteral("readme.txt"), QStringLiteral("dir.bin/")});
    auto typeC = firmware(QStringLiteral("c.fwpkg"), {QStringLiteral("firmware:nic")});
    typeC->setBool(QStringLiteral("isTypeC"), true);
    // Type C takes only the zip from this folder, leaving even the .bin files, and matches the
    // extension without regard to case.
    EXPECT_EQ(m_util->getBinaryComponents(dir, typeC.get()), QStringList{QStringLiteral("pack.ZIP")});

    // The key name has spaces around it and is in lower case, yet it finds both DLXU46_2.bin and
    // dlxu46.flash: it is trimmed and compared without case. x.signed.flash is listed although its
    // name lacks "u46", while other.bin is not.
    auto rom = firmware(QStringLiteral("rom.fpexe"), {QStringLiteral("firmware:system")},
                        QStringLiteral(" u46 "));
    EXPECT_EQ(sorted(m_util->getBinaryComponents(dir, rom.get())),
              sorted({QStringLiteral("DLXU46_2.bin"), QStringLiteral("dlxu46.flash"),
                      QStringLiteral("x.signed.flash")}));

    // A zipped System ROM takes the generic patterns; a folder is no binary.
    auto zipped = firmware(QStringLiteral("rom.zip"), {QStringLiteral("firmware:system")});
    EXPECT_EQ(sorted(m_util->getBinaryComponents(dir, zipped.get())),
              sorted({QStringLiteral("DLXU46_2.bin"), QStringLiteral("ZephfwrCli-1.2.sh"),
                      QStringLiteral("other.bin")}));
    // The logged name ends at the first dot, so "ZephfwrCli-1.2.sh" appears as "ZephfwrCli-1".
    EXPECT_TRUE(hasEntry(baselineLog(), "INFO", QStringLiteral("Binary component found [ZephfwrCli-1]")));

    auto vmware = firmware(QStringLiteral("v.zip"), {QStringLiteral("driver:vmware:zip")});
    // Even with pack.ZIP and the .bin files still in the folder, this kind of component yields
    // nothing.
    EXPECT_TRUE(m_util->getBinaryComponents(dir, vmware.get()).isEmpty());
}

TEST_F(BinaryDiscovery, RowsOfTheUnpackedFolderAndItsRemoval)
{
    unpacked(QStringLiteral("esx"), {QStringLiteral("esx_VMw.zip"), QStringLiteral("a.vmfile"),
                                     QStringLiteral("b.bin")});
    auto fw = firmware(QStringLiteral("ESX.fwpkg"), {QStringLiteral("firmware:nic")});
    // Two spellings are passed to tell the arguments apart: the row's location carries "esx", its
    // virtual path "ESX". The final true keeps the folder.
    m_util->populateBinaryComponentFiles(fw.get(), QStringLiteral("ESX"), QStringLiteral("esx"),
                                         true);
    const HIntentList rows = children(*fw, QStringLiteral("compInfo"));
    // Three files give one row: the .vmfile is listed alone, though a .bin counts for the same key
    // path in the cp1 case below.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(text(rows.first(), QStringLiteral("file_name")), QStringLiteral("a.vmfile"));
    EXPECT_EQ(text(rows.first(), QStringLiteral("location")), m_base + QStringLiteral("esx/"));
    EXPECT_EQ(text(rows.first(), QStringLiteral("virtualpath")), QStringLiteral("/ESX"));
    EXPECT_EQ(number(rows.first(), QStringLiteral("file_size")), 1);
    EXPECT_TRUE(flag(*fw, QStringLiteral("isFirmware_VIB")));
    EXPECT_TRUE(QDir(m_base + QStringLiteral("esx")).exists());

    // Without keeping it, the folder named after the component id goes, and
    // the unpacked component's .xml in the working location too.
    unpacked(QStringLiteral("cp1"), {QStringLiteral("fw.bin")});
    const QString metaXml = readerParams().workingLocation + QStringLiteral("/cp1.xml");
    ASSERT_TRUE(fwrtest::writeFile(metaXml, "<x/>"));
    auto cp = firmware(QStringLiteral("cp1.exe"), {QStringLiteral("firmware:nic")});
    m_util->populateBinaryComponentFiles(cp.get(), QStringLiteral("cp1"), QStringLiteral("cp1"),
                                         false);
    // The row outlives the folder, so after a removing call its location names a folder that is no
    // longer there.
    EXPECT_EQ(children(*cp, QStringLiteral("compInfo")).size(), 1);
    EXPECT_FALSE(QDir(m_base + QStringLiteral("cp1")).exists());
    EXPECT_FALSE(QFileInfo::exists(metaXml));

    // Switch firmware other than an .exe keeps its folder.
    unpacked(QStringLiteral("sw1"), {QStringLiteral("a.bin")});
    auto sw = firmware(QStringLiteral("sw1.zip"), {QStringLiteral("firmware:switch:cisco")});
    m_util->populateBinaryComponentFiles(sw.get(), QStringLiteral("sw1"), QStringLiteral("sw1"),
                                         false);
    EXPECT_TRUE(QDir(m_base + QStringLiteral("sw1")).exists());
}

TEST_F(BinaryDiscovery, NamesLeavingTheUnpackedFolderRemoveNothing)
{
    unpacked(QStringLiteral("keep"), {QStringLiteral("fw.bin")});
    const QString sibling = tmpPath(QStringLiteral("b/fw.bin"));
    ASSERT_TRUE(QDir().mkpath(tmpPath(QStringLiteral("b"))));
    ASSERT_TRUE(fwrtest::writeFile(sibling, "x"));
    // Taken before the loop because discovery must leave the process's current folder alone; a
    // change would shift what relative paths mean for the code that runs next.
    const QString cwd = QDir::currentPath();

    // Joined to the base, "." and "" stand for the base itself, and ".." and "keep/../.." for its
    // parent. Removing either would take keep/fw.bin along, which is why that file is checked
    // after each case.
    const struct {
        const char *fileName;
        const char *folder;
    } cases[] = {{"..rpm", "."}, {"x.rpm", "a/../../b"}, {"x.rpm", ".."}, {"x.rpm", ""},
                 {"x.rpm", "keep/../.."}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        auto fw = firmware(QLatin1String(c.fileName), {QStringLiteral("firmware:nic")});
        // The folder name stands for the component id too, which names the
        // folder that is removed.
        m_util->populateBinaryComponentFiles(fw.get(), QLatin1String(c.folder),
                                             QLatin1String(c.folder), false);
        EXPECT_TRUE(children(*fw, QStringLiteral("compInfo")).isEmpty());
        EXPECT_TRUE(QFileInfo(m_base + QStringLiteral("keep/fw.bin")).isFile());
        EXPECT_TRUE(QFileInfo(sibling).isFile());
        EXPECT_EQ(QDir::currentPath(), cwd);
    }
}

TEST_F(BinaryDiscovery, FindsTheFolderOfTheFirstBinary)
{
    unpacked(QStringLiteral("pkg/a/b"), {QStringLiteral("x.BIN")});
    unpacked(QStringLiteral("pkg/docs"), {QStringLiteral("readme.txt")});
    // Passed as a variable because the call changes it: the trailing slash is gone afterwards. The
    // result is the part below that path with a leading slash, so the two joined give the folder
    // of x.BIN, whose extension matches in upper case too.
    QString path = m_base + QStringLiteral("pkg/");
    EXPECT_EQ(m_util->findBinaryFileDir(path), QStringLiteral("/a/b"));
    EXPECT_EQ(path, m_base + QStringLiteral("pkg"));
    QString docs = m_base + QStringLiteral("pkg/docs");
    // No binary below the path gives an empty string. QString's comparison treats null and empty
    // as equal, so this does not tell which of them is returned.
    EXPECT_EQ(m_util->findBinaryFileDir(docs), QString());
}

} // namespace
