/*
 * Checks the builders that turn a manifest's XML files into lookup maps: Chinese component texts,
 * revision histories, servers per product, and the device names stored in the database. One test
 * reads a complete sample manifest after a real search for it; the others set the utility's path
 * members directly and so pass over the search. Results are read from the public hashes and flags,
 * from the rows of CStorageDeviceInfoTable and from the log. The last tests cover two static
 * helpers, one that derives a device id from a string and one that picks a value by language.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "support/testutil.h"
#include "support/utilfixture.h"

namespace {

using fwrtest::UtilTest;

// FWR_TEST_DATA_DIR has to be defined by the build as a string literal, because it is joined with
// the folder name at compile time.
const QString kSample = QStringLiteral(FWR_TEST_DATA_DIR "/manifestmaps/sample");

class ManifestMaps : public UtilTest
{
protected:
    // A utility whose manifest lies in the sample folder (a "remote_only"
    // location's manifest is its working location).
    std::unique_ptr<CBaseLineObjectProcessorUtil> sampleUtil()
    {
        // Just the working location is set here; the location type comes from the defaults of
        // params().
        SBaseLineParams p = params();
        p.workingLocation = kSample;
        auto util = std::make_unique<CBaseLineObjectProcessorUtil>(p);
        // EXPECT and not ASSERT, because a function that returns a value cannot use the ASSERT
        // macros. A failed search therefore shows up here, and the test still goes on with the
        // utility.
        EXPECT_TRUE(util->locateManifestFiles(false));
        return util;
    }

    // The manifest step's map builders, in the pipeline's order.
    static void buildMaps(CBaseLineObjectProcessorUtil &util)
    {
        // Each builder reads the path members for its own files, so those have to be set before
        // this call, by the search or by the test. The sample test calls the builders one by one
        // instead, to count the commits of the last step alone.
        util.populateCompTranslationMap();
        util.populateRevisionHistoryMap();
        util.populateProductSystemMap();
        util.populateDeviceIdProductNameMap();
    }

    QString file(const QString &name, const QByteArray &content)
    {
        const QString path = tmpPath(name);
        EXPECT_TRUE(fwrtest::writeFile(path, content));
        return path;
    }

    // Stored (device_id, product_name) pairs.
    static QSet<QPair<QString, QString>> deviceRows()
    {
        bool ok = false;
        // Being a set, this hides a pair that is stored twice. The sample test therefore compares
        // the row count as well.
        QSet<QPair<QString, QString>> rows;
        for (const HSharedPtr &row : CHIntent::findAll(QStringLiteral("CStorageDeviceInfoTable"), &ok))
            rows.insert({row->getString(QStringLiteral("device_id"), &ok),
                         row->getString(QStringLiteral("product_name"), &ok)});
        return rows;
    }
};

// The log line that holds a text; empty when none does.
QString lineWith(const QString &log, const QString &text)
{
    // Gives back the whole line and not just a yes or no, so that a caller can also check the
    // level at its start.
    for (const QString &line : log.split('\n'))
        if (line.contains(text))
            return line;
    return QString();
}

} // namespace

// The whole sample manifest, as a run reads it, and the same again in a
// second run: the maps come out equal and no device row is added twice.
TEST_F(ManifestMaps, SampleManifestTwice)
{
    const QSet<QPair<QString, QString>> expectedRows = {
        {"12", "Disk A"}, {"3", "Disk B"}, {"14", "Disk C"}, {"X_5_6", "Disk D"}};

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        // A new utility for each run, so its maps start out empty; only the database carries over
        // from the first run to the second.
        auto util = sampleUtil();
        util->populateCompTranslationMap();
        util->populateRevisionHistoryMap();
        util->populateProductSystemMap();
        // The device file's rows are stored in one commit (none when every
        // pair is stored already).
        const quint64 commitsBefore = CDBConnection::commitCount();
        util->populateDeviceIdProductNameMap();
        EXPECT_EQ(CDBConnection::commitCount() - commitsBefore, run == 1 ? 1u : 0u);

        // Chinese texts per file; P2 lists shared.rpm after P1, so its texts win.
        const auto &texts = util->m_compTranslationHash;
        // Hash order is not defined, so the keys are compared as a set.
        EXPECT_EQ(QSet<QString>(texts.keyBegin(), texts.keyEnd()),
                  (QSet<QString>{"shared.rpm", "fw-b.fwpkg", "fw-c.exe"}));
        const SCompTranslationInfo b = texts.value("fw-b.fwpkg");
        EXPECT_EQ(b.name, QString::fromUtf8("网卡固件"));   // first of "CN", "cn"
        EXPECT_EQ(b.altName, QString::fromUtf8("别名"));
        EXPECT_EQ(b.description, QString::fromUtf8("描述"));
        EXPECT_EQ(b.installationNotes, QString::fromUtf8("安装说明"));
        ASSERT_TRUE(b.componentConfig);   // a prefixed element: needs the root's namespaces
        EXPECT_EQ(b.componentConfig, texts.value("fw-c.exe").componentConfig);
        EXPECT_EQ(texts.value("shared.rpm").name, QString::fromUtf8("第二"));
        EXPECT_TRUE(texts.value("shared.rpm").description.isEmpty());
        EXPECT_FALSE(texts.value("shared.rpm").componentConfig);

        // Revision histories: the later P1:1.0 wins, keys keep their blanks,
        // entries without a version are left out.
        const auto &history = util->m_revisionHistoryHash;
        // Keys are product, colon, version, with nothing trimmed: product "P 3" with version "
        // 2.0" gives "P 3: 2.0".
        EXPECT_EQ(QSet<QString>(history.keyBegin(), history.keyEnd()),
                  (QSet<QString>{"P1:1.0", "P 3: 2.0"}));
        bool ok = false;
        EXPECT_EQ(history.value("P1:1.0")->getHIntentList("revision", &ok).size(), 2);

        // Chinese revision texts.
        const auto &revisions = util->m_compRevTranslationHash;
        // P5:1.0 has a key but no revisions. The check for an empty list further down could not
        // show that by itself, since value() also returns an empty list for an unknown key.
        EXPECT_EQ(QSet<QString>(revisions.keyBegin(), revisions.keyEnd()),
                  (QSet<QString>{"P1:1.0", "P2:2.0", "P5:1.0"}));
        const QList<SCompRevTranslationInfo> p1 = revisions.value("P1:1.0");
        // Has to stop the test on a wrong size, because the entries are accessed by index below.
        ASSERT_EQ(p1.size(), 2);
        EXPECT_EQ(p1[0].version, "1.0");
        EXPECT_EQ(p1[0].enhancements, QString::fromUtf8("增强"));
        EXPECT_EQ(p1[0].fixes, QString::fromUtf8("修复"));
        EXPECT_TRUE(p1[1].version.isEmpty());
        EXPECT_TRUE(p1[1].fixes.isEmpty());   // two parts are not joined
        ASSERT_EQ(revisions.value("P2:2.0").size(), 1);
        EXPECT_EQ(revisions.value("P2:2.0")[0].version, "2.0");
        EXPECT_TRUE(revisions.value("P5:1.0").isEmpty());

        // Servers per product from the plain system file (C locale): names
        // trimmed, kept once, case counts.
        EXPECT_EQ(util->m_productSystemHash.size(), 2);
        // Names differing only in case are two servers, and the list keeps a fixed order that the
        // comparison relies on.
        EXPECT_EQ(util->m_productSystemHash.value("P1"), (QStringList{"Server A", "server a"}));
        EXPECT_EQ(util->m_productSystemHash.value("P2"), QStringList{"Server A"});
        // Both flags stay false because the system file gave at least one product with a server.
        // The test for unusable files expects both to be true.
        EXPECT_FALSE(util->m_filterInternalError);
        EXPECT_FALSE(util->m_disableHardwareFilter);

        EXPECT_EQ(deviceRows(), expectedRows);
        // Still four after the second run; the set compared above would look the same with
        // duplicated rows.
        EXPECT_EQ(rowCount("CStorageDeviceInfoTable"), 4);
    }

    const QString log = utilLog();
    for (const char *line : {"Server B server has a empty product ID",
                             "Server C server has empty product list",
                             "system.xml file has an empty server name",
                             "Disk E product has empty device list",
                             "Done populating the DeviceID-ProductName map",
                             "Entries in the map = [3]",
                             "populateCompRevTranslationMap::Product_VERSION tags count = [4]",
                             "Done populating the revision_history map"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line;
    EXPECT_FALSE(log.contains("[ERROR]"));
}

// Documents with one element of each repeated kind read like those with many.
TEST_F(ManifestMaps, SingleElementDocuments)
{
    // No search is made for this utility. Its path members are filled by hand below, one small
    // document for each builder.
    auto util = std::make_unique<CBaseLineObjectProcessorUtil>(params());
    // The XML entity decodes to "A_7&B_8". Two parts give the two numbers joined, so the stored id
    // is "78".
    util->m_deviceFilePath = file("device.xml",
        "<d><devices><device><name><name_xlate lang=\"en\">Only</name_xlate></name>"
        "<deviceidstring>A_7&amp;B_8</deviceidstring></device></devices></d>\n");
    util->m_systemFilePath = file("system.xml",
        "<s><systems><system><name><name_xlate lang=\"en\">Solo</name_xlate></name>"
        "<product_version><id product=\"P1\"/></product_version></system></systems></s>\n");
    // Both revision files name the same product and version, so the history and its Chinese texts
    // end up under the same key, "P1:1".
    util->m_revisionHistoryFilePath = file("revision_history-ja.xml",
        "<r><revision_history><product_version><id product=\"P1\" version=\"1\"/>"
        "<revision_history><revision><version value=\"1\"/></revision></revision_history>"
        "</product_version></revision_history></r>\n");
    util->m_revisionHistoryCnFilePath = file("revision_history-cn.xml",
        "<r><revision_history><product_version><id product=\"P1\" version=\"1\"/>"
        "<revision_history><revision><version value=\"1\"/><revision_fixes_xlate lang=\"cn\">"
        "<revision_fixes_xlate_part>F</revision_fixes_xlate_part></revision_fixes_xlate>"
        "</revision></revision_history></product_version></revision_history></r>\n");
    // A plain root, a one-line product, and a root end tag followed by more
    // lines: the loop ends there.
    util->m_metaCnFilePath = file("meta-cn.xml",
        "<meta version=\"1\">\n"
        "<product><product_version><name><name_xlate lang=\"cn\">N</name_xlate></name>"
        "<files><file><name>one.rpm</name></file></files></product_version></product>\n"
        "</meta >\n<product><product_version><files><file><name>late.rpm</name></file>"
        "</files></product_version></product>\n");

    buildMaps(*util);

    EXPECT_EQ(deviceRows(), (QSet<QPair<QString, QString>>{{"78", "Only"}}));
    EXPECT_EQ(util->m_productSystemHash.value("P1"), QStringList{"Solo"});
    EXPECT_FALSE(util->m_filterInternalError);
    EXPECT_FALSE(util->m_disableHardwareFilter);
    EXPECT_TRUE(util->m_revisionHistoryHash.contains("P1:1"));
    ASSERT_EQ(util->m_compRevTranslationHash.value("P1:1").size(), 1);
    EXPECT_EQ(util->m_compRevTranslationHash.value("P1:1")[0].fixes, "F");
    // late.rpm stands after the end tag of the root and must not appear. That end tag is written
    // with a blank before its bracket and still has to be recognised.
    EXPECT_EQ(util->m_compTranslationHash.keys(), QStringList{"one.rpm"});
    EXPECT_EQ(util->m_compTranslationHash.value("one.rpm").name, "N");
}

// Files that cannot be used: each is logged, the device reader writes no
// row, the system reader switches the server-type filter off and names the
// run by location and baseline.
TEST_F(ManifestMaps, UnusableDeviceAndSystemFiles)
{
    struct Case
    {
        const char *title;
        QByteArray content;   // empty: no file recorded; "-": a path that does not exist
        const char *deviceLog;
        const char *systemLog;
    };
    // One document serves both readers, so it holds a devices part and a systems part side by
    // side. The cases go one step deeper each time: no path, no file, broken XML, no container, an
    // empty container, and finally entries that yield nothing.
    const Case cases[] = {
        {"no file", "", ":: The device xml file does not exists.",
         "The system xml file does not exist. Custom baseline based on Server type will be "
         "disabled for the baseline LOC1/BL1."},
        {"unreadable", "-", "Error in reading the device file",
         "Error in reading the system.xml file. Custom baseline based on Server type will be "
         "disabled for the baseline LOC1/BL1."},
        {"not XML", "<a><b></a>", "Error in reading the device file",
         "Error in reading the system.xml file."},
        {"no container", "<a><other x=\"1\"/></a>", "file not processed by HIntent for devices tag",
         "system.xml file not processed by HIntent for systems tag. Custom baseline"},
        {"empty container", "<a><devices x=\"1\"/><systems x=\"1\"/></a>",
         "file not processed by HIntent for device tag",
         "system.xml file not processed by HIntent for system tag. Custom baseline"},
        {"nothing usable", "<a><devices><device><name>n</name></device></devices>"
                           "<systems><system><name><name_xlate lang=\"en\">S</name_xlate></name>"
                           "</system></systems></a>",
         "Done populating the DeviceID-ProductName map",
         "Product-System map is empty after reading system xml file."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        // The log is kept over all cases, so only the text added from here on is searched.
        // Otherwise the read error of the "unreadable" case would also satisfy the "not XML" case.
        const int logged = utilLog().size();
        auto util = std::make_unique<CBaseLineObjectProcessorUtil>(params());
        if (c.content == "-") {
            util->m_deviceFilePath = util->m_systemFilePath = tmpPath("missing.xml");
        } else if (!c.content.isEmpty()) {
            util->m_deviceFilePath = util->m_systemFilePath = file("doc.xml", c.content);
        }
        util->populateDeviceIdProductNameMap();
        util->populateProductSystemMap();
        // No case may store a row, so the table has to be empty after each of them, including the
        // one whose device entry has neither a translated name nor an id string.
        EXPECT_EQ(rowCount("CStorageDeviceInfoTable"), 0);
        EXPECT_TRUE(util->m_productSystemHash.isEmpty());
        // An empty product map is enough to set both flags: in the last case the file itself is
        // read without trouble, but its system lists no product.
        EXPECT_TRUE(util->m_filterInternalError);
        EXPECT_TRUE(util->m_disableHardwareFilter);
        const QString log = utilLog().mid(logged);
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.deviceLog))) << c.deviceLog;
        // lineWith() returns an empty string when no line matches, so this fails both for an
        // absent message and for one logged at another level.
        EXPECT_TRUE(lineWith(log, QString::fromUtf8(c.systemLog)).startsWith("[WARN]"))
            << c.systemLog;
    }
}

// An unreadable Chinese revision file loses only the Chinese texts; without
// the Japanese file nothing is read at all.
TEST_F(ManifestMaps, RevisionFilesMissingOrUnreadable)
{
    const QString ja = kSample + "/revision_history-ja.xml";
    const QString cn = kSample + "/revision_history-cn.xml";
    // Both elements are left open, so the document cannot be parsed. The next file is well-formed
    // but has no revision_history element.
    const QString broken = file("broken-cn.xml", "<r><revision_history>");
    const QString noHistory = file("other-cn.xml", "<r><other x=\"1\"/></r>");
    struct Case
    {
        const char *title;
        QString ja, cn;
        // Expected sizes of m_revisionHistoryHash and m_compRevTranslationHash, in this order.
        int revisionKeys, translationKeys;
        QStringList logged;
    };
    // The Japanese file decides whether anything is read: without it both maps stay empty even
    // with a good Chinese file. The 2 stands for the sample's keys "P1:1.0" and "P 3: 2.0", which
    // have to survive each kind of trouble with the Chinese file.
    const Case cases[] = {
        {"no Japanese file", "", cn, 0, 0, {"The revision_history file does not exists."}},
        {"unreadable Japanese file", broken, cn, 0, 0,
         {"Error in reading the revision_history file " + broken}},
        {"unreadable Chinese file", ja, broken, 2, 0,
         {"Error in reading the revision_history file " + broken,
          "Done populating the revision_history map"}},
        {"Chinese file without revision_history", ja, noHistory, 2, 0,
         {noHistory + " file not processed by HIntent for revision_history tag",
          "The revision pointer is invalid."}},
        {"no Chinese file", ja, "", 2, 0, {"Done populating the revision_history map"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        const int logged = utilLog().size();
        CBaseLineObjectProcessorUtil util(params());
        util.m_revisionHistoryFilePath = c.ja;
        util.m_revisionHistoryCnFilePath = c.cn;
        util.populateRevisionHistoryMap();
        EXPECT_EQ(util.m_revisionHistoryHash.size(), c.revisionKeys);
        EXPECT_EQ(util.m_compRevTranslationHash.size(), c.translationKeys);
        const QString log = utilLog().mid(logged);
        for (const QString &line : c.logged)
            EXPECT_TRUE(log.contains(line)) << line.toStdString();
        // This case passes a good Chinese file as well, so a single log line shows that the reader
        // stopped before getting to it.
        if (c.ja.isEmpty()) {   // nothing else is read or logged
            EXPECT_EQ(log.count('\n'), 1) << log.toStdString();
        }
    }
}

// A null record keeps what the translation map holds; a record without
// product versions empties it.
TEST_F(ManifestMaps, RevisionTranslationRecordWithoutEntries)
{
    CBaseLineObjectProcessorUtil util(params());
    // A made-up entry that is in neither record, so its presence afterwards tells whether the map
    // was emptied.
    util.m_compRevTranslationHash.insert("K:1", {});
    util.populateCompRevTranslationMap(HSharedPtr());
    EXPECT_TRUE(util.m_compRevTranslationHash.contains("K:1"));
    util.populateCompRevTranslationMap(CHIntent::fromXml("<revision_history x=\"1\"/>"));
    EXPECT_TRUE(util.m_compRevTranslationHash.isEmpty());
    EXPECT_TRUE(utilLog().contains(" file not processed by HIntent for product_version tag"));
}

TEST_F(ManifestMaps, TranslationFileMissing)
{
    CBaseLineObjectProcessorUtil util(params());
    // Also a made-up entry: when the Chinese meta file cannot be read, the map has to stay as it
    // was. No search was made, so the path is empty and the message shows empty brackets.
    util.m_compTranslationHash.insert("kept.rpm", SCompTranslationInfo());
    util.populateCompTranslationMap();
    EXPECT_EQ(util.m_compTranslationHash.keys(), QStringList{"kept.rpm"});
    EXPECT_TRUE(utilLog().contains("[ERROR]"));
    EXPECT_TRUE(utilLog().contains("Could not read the xml []"));
}

TEST_F(ManifestMaps, DeviceIdFromString)
{
    // The string is split at "&", and the piece after the first underscore of a part counts. Two
    // parts join the first and second number, three give the third alone, four join the first and
    // fourth: "A_1&B_2&C_3&D_4" gives "14". In "X_5_6&Y_7" the 6 is dropped, giving "57". A part
    // without an underscore adds nothing, empty parts still count as parts, and a string without
    // "&" is returned whole.
    const QPair<const char *, const char *> cases[] = {
        {"A_1&B_2", "12"},       {"A_1&B_2&C_3", "3"}, {"A_1&B_2&C_3&D_4", "14"},
        {"X_5_6&Y_7", "57"},     {"Q_1_2", "Q_1_2"},   {"A&B_2", "2"},
        {"&&C_9", "9"},          {"noscore", "noscore"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CBaseLineObjectProcessorUtil::deviceIdFromString(c.first), c.second) << c.first;
}

// The JSON form's picker: the last matching entry decides.
TEST_F(ManifestMaps, ValueForLangTakesTheLastMatch)
{
    const HSharedPtr doc = CHIntent::fromJson(
        R"({"Name":[{"Lang":"cn","Value":"first"},{"Lang":"en","Value":"e"},)"
        R"({"Lang":"CN","Value":"second"}]})");
    // Has to stop the test when the text did not parse, because doc is dereferenced right after.
    ASSERT_TRUE(doc);
    bool ok = false;
    const HIntentList names = doc->getHIntentList("Name", &ok);
    // Language codes are compared without regard to case, so "cn" matches the first and third
    // entries and the third one wins. This differs from the XML texts in the sample test, where
    // the first match is taken. A language with no entry gives an empty string.
    EXPECT_EQ(CBaseLineObjectProcessorUtil::getValueForLang(names, "cn"), "second");
    EXPECT_EQ(CBaseLineObjectProcessorUtil::getValueForLang(names, "EN"), "e");
    EXPECT_EQ(CBaseLineObjectProcessorUtil::getValueForLang(names, "ja"), "");
}
