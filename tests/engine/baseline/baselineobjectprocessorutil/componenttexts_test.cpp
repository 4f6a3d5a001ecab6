/*
 * Checks how component XML becomes child records: populateCompTextInfo appends a text record to
 * compTexts, and populateRevisionHistory then hangs the revisions, with their language rows, below
 * it. The text step has to come first, because without a text record the revision step does
 * nothing. Chinese texts can also come from maps on the utility, one keyed by file name and one by
 * "product:version"; a manifest's revision history, keyed the same way as the latter, replaces the
 * component's own. The tests fill these maps on m_util, read small XML trees and compare the
 * resulting records, the last one after a save and a load.
 */
#include "readers_testenv.h"

#include <algorithm>

#include "tables/componenttext.h"
#include "tables/revision.h"

// Component texts and the revision history below them, read from component
// XML into a component record.

namespace {

using readertest::ReaderTest;

class ComponentTexts : public ReaderTest
{
protected:
    // The name_xlate records, collected as the saving routine collects them.
    static HIntentList names(const HSharedPtr &root)
    {
        // XML without a name element passes through here too, so the result may be an empty list.
        // The flag is not looked at, since a missing name is a valid input.
        bool ok = false;
        return CBaseLineObjectProcessorUtil::childRecords(
            root->getHSharedPtr(QStringLiteral("name"), &ok), QStringLiteral("name_xlate"));
    }

    // Runs the text reader and gives the one text record it appended.
    HSharedPtr readTexts(CHIntent &record, const QString &xml)
    {
        const HSharedPtr root = tree(xml);
        // Callers that use the returned record assert it first, so a null pointer ends the test
        // before it is used.
        if (!root)
            return HSharedPtr();
        m_util->populateCompTextInfo(&record, root, names(root));
        // Expects a fresh record: a second call on the same one would append another text record
        // and miss the count of 1. value(0) gives a null pointer for an empty list, where indexing
        // would go out of range.
        const HIntentList texts = children(record, "compTexts");
        EXPECT_EQ(texts.size(), 1);
        return texts.value(0);
    }
};

TEST_F(ComponentTexts, EveryTextByLanguageWithCategoryAndProduct)
{
    auto record = component(QStringLiteral("cp01.fwpkg"));
    // The XML sets several traps at once: two English names, a language code in capitals, and
    // Chinese texts although langlist names just en and ja.
    const HSharedPtr textRow = readTexts(*record, QStringLiteral(R"(
<cpq_package>
  <id product="P-100" version="2.10"/>
  <name>
    <name_xlate lang="en">NIC firmware</name_xlate>
    <name_xlate lang="JA">NIC-ja</name_xlate>
    <name_xlate lang="en">second English name</name_xlate>
    <name_xlate lang="cn">NIC-cn</name_xlate>
  </name>
  <languages langlist="en,ja"/>
  <alt_name>
    <alt_name_xlate lang="en">alt</alt_name_xlate>
    <alt_name_xlate lang="ja">alt-ja</alt_name_xlate>
    <alt_name_xlate lang="cn">alt-cn</alt_name_xlate>
  </alt_name>
  <description><description_xlate lang="en">desc</description_xlate></description>
  <installation_notes>
    <installation_notes_xlate lang="en"><installation_notes_xlate_part>notes</installation_notes_xlate_part></installation_notes_xlate>
    <installation_notes_xlate lang="ja"><installation_notes_xlate_part>notes-ja</installation_notes_xlate_part></installation_notes_xlate>
  </installation_notes>
  <category key="cat-7"/>
</cpq_package>)"));
    ASSERT_TRUE(textRow);
    EXPECT_EQ(textRow->className(), QStringLiteral("CComponentText"));
    EXPECT_EQ(textRow->parent(), record.get());
    // Both ids are the file name without its extension, so cp01.fwpkg gives cp01.
    EXPECT_EQ(text(textRow, "component_text_id"), QStringLiteral("cp01"));
    EXPECT_EQ(text(textRow, "component_id"), QStringLiteral("cp01"));
    EXPECT_EQ(text(textRow, "name"), QStringLiteral("NIC firmware"));   // first "en" wins
    EXPECT_EQ(text(textRow, "name_ja"), QStringLiteral("NIC-ja"));      // "JA" matches "ja"
    EXPECT_EQ(text(textRow, "name_cn"), QStringLiteral("NIC-cn"));
    EXPECT_EQ(text(textRow, "alt_name"), QStringLiteral("alt"));
    EXPECT_EQ(text(textRow, "alt_name_ja"), QStringLiteral("alt-ja"));
    EXPECT_EQ(text(textRow, "alt_name_cn"), QStringLiteral("alt-cn"));
    EXPECT_EQ(text(textRow, "description"), QStringLiteral("desc"));   // a single entry
    // QString() compares equal to an empty string, so this holds whether the field is unset or set
    // to an empty text.
    EXPECT_EQ(text(textRow, "description_ja"), QString());
    EXPECT_EQ(text(textRow, "installation_notes"), QStringLiteral("notes"));
    EXPECT_EQ(text(textRow, "installation_notes_ja"), QStringLiteral("notes-ja"));
    EXPECT_EQ(text(textRow, "category_key"), QStringLiteral("cat-7"));
    // The list is taken from langlist, and cn is added at the end because Chinese texts were
    // found: "en,ja" becomes "en,ja,cn".
    EXPECT_EQ(text(textRow, "lang"), QStringLiteral("en,ja,cn"));
    // The product identity goes to the component record, not to the text record.
    EXPECT_EQ(text(*record, "product_id"), QStringLiteral("P-100"));
    EXPECT_EQ(text(*record, "product_version"), QStringLiteral("2.10"));
    // Reading the texts creates no revisions; that is left to populateRevisionHistory.
    EXPECT_TRUE(children(textRow, "revision_history").isEmpty());
    EXPECT_TRUE(baselineLog().indexOf(QStringLiteral("cp01")) < 0) << "the XML reader logs nothing";
}

TEST_F(ComponentTexts, LanguageListAndChineseTexts)
{
    struct Case {
        const char *what;
        const char *elements;   // inside the root, beside an English name
        bool inTranslationMap;  // with four empty texts
        const char *lang;
        const char *nameCn;
    };
    // A Chinese text from the XML, or a mere entry in the translation map, adds cn to the list.
    // The search for an existing cn ignores case and looks inside the whole string, so "EN,CN" and
    // "en,xcnx" both stay as they are, the latter even though the Chinese name is stored. Without
    // a languages element the list starts empty, and cn stands alone with no comma before it.
    const Case cases[] = {
        {"no Chinese anywhere", R"(<languages langlist="en,ja"/>)", false, "en,ja", ""},
        {"a Chinese name", R"(<languages langlist="en,ja"/><name><name_xlate lang="cn">n-cn</name_xlate></name>)",
         false, "en,ja,cn", "n-cn"},
        {"map entry with empty texts", R"(<languages langlist="en,ja"/>)", true, "en,ja,cn", ""},
        {"map entry hides the component's Chinese name",
         R"(<languages langlist="en"/><name><name_xlate lang="cn">n-cn</name_xlate></name>)", true,
         "en,cn", ""},
        {"cn already listed in capitals", R"(<languages langlist="EN,CN"/><description><description_xlate lang="cn">d</description_xlate></description>)",
         false, "EN,CN", ""},
        {"cn inside another code", R"(<languages langlist="en,xcnx"/><name><name_xlate lang="cn">n</name_xlate></name>)",
         false, "en,xcnx", "n"},
        {"no languages element, Chinese notes",
         R"(<installation_notes><installation_notes_xlate lang="CN"><installation_notes_xlate_part>x</installation_notes_xlate_part></installation_notes_xlate></installation_notes>)",
         false, "cn", ""},
        {"no languages element, no Chinese", "", false, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one utility and one file name, so a map entry left by an earlier row
        // would change the later ones.
        m_util->m_compTranslationHash.clear();
        // The entry's texts are all empty. Its presence alone decides: cn is added to the list,
        // and the component's own Chinese name is hidden by the empty one.
        if (c.inTranslationMap)
            m_util->m_compTranslationHash.insert(QStringLiteral("cp02.exe"), SCompTranslationInfo());
        auto record = component(QStringLiteral("cp02.exe"));
        // The x element gives the root a child even when the row adds no elements.
        const HSharedPtr textRow = readTexts(
            *record, QStringLiteral("<pkg><x a=\"1\"/>%1</pkg>").arg(QLatin1String(c.elements)));
        ASSERT_TRUE(textRow);
        EXPECT_EQ(text(textRow, "lang"), QLatin1String(c.lang));
        EXPECT_EQ(text(textRow, "name_cn"), QLatin1String(c.nameCn));
    }
}

TEST_F(ComponentTexts, TranslationMapGivesTheChineseTextsAndAltNamesNeedLanguages)
{
    SCompTranslationInfo info;
    info.name = QStringLiteral("map name");
    info.altName = QStringLiteral("map alt");
    info.description = QStringLiteral("map desc");
    info.installationNotes = QStringLiteral("map notes");
    // The key is the full file name with its extension, unlike the component id, which drops it.
    m_util->m_compTranslationHash.insert(QStringLiteral("cp03.zip"), info);
    // The map is keyed by the exact file name.
    m_util->m_compTranslationHash.insert(QStringLiteral("CP04.ZIP"), info);

    auto record = component(QStringLiteral("cp03.zip"));
    // There is no languages element, and the Chinese alternative name and description differ from
    // those in the map, so the source of each stored text can be told.
    const QString xml = QStringLiteral(R"(
<pkg>
  <alt_name><alt_name_xlate lang="en">alt</alt_name_xlate><alt_name_xlate lang="cn">alt-cn</alt_name_xlate></alt_name>
  <description><description_xlate lang="cn">own desc</description_xlate></description>
</pkg>)");
    HSharedPtr textRow = readTexts(*record, xml);
    ASSERT_TRUE(textRow);
    // The map supplies texts the XML lacks, such as the name and the notes, and also wins where
    // the XML has its own: "map desc" replaces "own desc".
    EXPECT_EQ(text(textRow, "name_cn"), QStringLiteral("map name"));
    EXPECT_EQ(text(textRow, "alt_name_cn"), QStringLiteral("map alt"));
    EXPECT_EQ(text(textRow, "description_cn"), QStringLiteral("map desc"));
    EXPECT_EQ(text(textRow, "installation_notes_cn"), QStringLiteral("map notes"));
    // The alternative names in the XML are read only when a languages element exists, so "alt" is
    // dropped. The map's alternative name does not depend on that element and is stored.
    EXPECT_EQ(text(textRow, "alt_name"), QString()) << "no languages element";
    EXPECT_EQ(text(textRow, "alt_name_ja"), QString());
    EXPECT_EQ(text(textRow, "lang"), QStringLiteral("cn"));

    // The map holds CP04.ZIP, which does not match cp04.zip, so the component's own texts are
    // used.
    auto other = component(QStringLiteral("cp04.zip"));
    textRow = readTexts(*other, xml);
    ASSERT_TRUE(textRow);
    EXPECT_EQ(text(textRow, "description_cn"), QStringLiteral("own desc"));
    EXPECT_EQ(text(textRow, "alt_name_cn"), QString()) << "the alt-name list needs languages";
}

TEST_F(ComponentTexts, ProductIdentityFallsBackToTheFileName)
{
    struct Case {
        const char *id;
        const char *product;
        const char *version;
    };
    // The fallback covers both fields together: without a product attribute the version also
    // becomes the file name, although version="1.0" is there. An attribute that is present but
    // empty is no reason to fall back, so the last row keeps an empty version.
    const Case cases[] = {
        {R"(<id product="P1" version="1.0"/>)", "P1", "1.0"},
        {R"(<id version="1.0" other="x"/>)", "cp05.rpm", "cp05.rpm"},
        {"", "cp05.rpm", "cp05.rpm"},
        {R"(<id product="P1" version=""/>)", "P1", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        auto record = component(QStringLiteral("cp05.rpm"));
        readTexts(*record, QStringLiteral("<pkg><x a=\"1\"/>%1</pkg>").arg(QLatin1String(c.id)));
        EXPECT_EQ(text(*record, "product_id"), QLatin1String(c.product));
        EXPECT_EQ(text(*record, "product_version"), QLatin1String(c.version));
    }
}

TEST_F(ComponentTexts, EachCallAppendsOneTextRecord)
{
    auto record = component(QStringLiteral("cp06.exe"));
    // Neither the XML nor the name list holds a text, and a record is still appended. Since the
    // calls do not replace an earlier record, a caller must run this once per component.
    const HSharedPtr root = tree(QStringLiteral("<pkg><x a=\"1\"/></pkg>"));
    m_util->populateCompTextInfo(record.get(), root, HIntentList());
    m_util->populateCompTextInfo(record.get(), root, HIntentList());
    EXPECT_EQ(children(*record, "compTexts").size(), 2);
}

// ---- revision history --------------------------------------------------

class RevisionRows : public ComponentTexts
{
protected:
    // Texts and revisions of one component XML; the first text record.
    HSharedPtr readRevisions(CHIntent &record, const QString &xml)
    {
        const HSharedPtr root = tree(xml);
        if (!root)
            return HSharedPtr();
        m_util->populateCompTextInfo(&record, root, names(root));
        // The revisions are stored below the text record, so this call depends on the one before
        // it.
        m_util->populateRevisionHistory(&record, root);
        return children(record, "compTexts").value(0);
    }

    // "language|fixes|enhancement" of each language row of a revision.
    static QStringList langRows(const HSharedPtr &revision)
    {
        // An empty field keeps its separator, so "de||e-de" means a German row with an enhancement
        // and no fixes.
        QStringList rows;
        for (const HSharedPtr &row : children(revision, "revision_description"))
            rows << QStringList{text(row, "language"), text(row, "fixes"), text(row, "enhancement")}
                        .join(QLatin1Char('|'));
        return rows;
    }
};

TEST_F(RevisionRows, LanguageRowsComeFixesFirstThenChineseThenEnhancementsOnly)
{
    // The key selects the list for the product and version, and within it the entry whose own
    // version equals that of the revision. Here 2.0 gives fix-cn and enh-cn, and the 1.9 entry
    // must leave no trace.
    m_util->m_compRevTranslationHash.insert(
        QStringLiteral("P1:2.0"), {SCompRevTranslationInfo{QStringLiteral("1.9"), "old", "old"},
                                   SCompRevTranslationInfo{QStringLiteral("2.0"), "fix-cn", "enh-cn"}});
    auto record = component(QStringLiteral("cp10.fwpkg"));
    const HSharedPtr textRow = readRevisions(*record, QStringLiteral(R"(
<pkg>
  <id product="P1" version="2.0"/>
  <revision_history>
    <revision>
      <version value="2.0" revision="B" type_of_change="2"/>
      <revision_enhancements_xlate lang="ja"><revision_enhancements_xlate_part>e-ja</revision_enhancements_xlate_part></revision_enhancements_xlate>
      <revision_enhancements_xlate lang="de"><revision_enhancements_xlate_part>e-de</revision_enhancements_xlate_part></revision_enhancements_xlate>
      <revision_enhancements_xlate lang="en"><revision_enhancements_xlate_part>first</revision_enhancements_xlate_part></revision_enhancements_xlate>
      <revision_enhancements_xlate lang="en"><revision_enhancements_xlate_part>e-en</revision_enhancements_xlate_part></revision_enhancements_xlate>
      <revision_fixes_xlate lang="en"><revision_fixes_xlate_part>f-en</revision_fixes_xlate_part></revision_fixes_xlate>
      <revision_fixes_xlate lang="ja"><revision_fixes_xlate_part>f-ja</revision_fixes_xlate_part></revision_fixes_xlate>
    </revision>
  </revision_history>
</pkg>)"));
    const HIntentList revisions = children(textRow, "revision_history");
    ASSERT_EQ(revisions.size(), 1);
    EXPECT_EQ(revisions[0]->className(), QStringLiteral("CRevision"));
    EXPECT_EQ(text(revisions[0], "version"), QStringLiteral("2.0"));
    EXPECT_EQ(text(revisions[0], "revision"), QStringLiteral("B"));
    bool ok = false;
    EXPECT_EQ(revisions[0]->getInt(QStringLiteral("type_of_change"), &ok), 2);
    // Languages with fixes come first in document order, each joined with its enhancement; then
    // the translated cn row; then de, which has an enhancement alone. For a repeated language the
    // last enhancement wins, so en has "e-en" and not "first", the opposite of the names, where
    // the first one wins.
    EXPECT_EQ(langRows(revisions[0]),
              QStringList({"en|f-en|e-en", "ja|f-ja|e-ja", "cn|fix-cn|enh-cn", "de||e-de"}));
    // The component record takes over the revision letter as well.
    EXPECT_EQ(text(*record, "revision"), QStringLiteral("B"));
}

TEST_F(RevisionRows, ChineseRowCases)
{
    struct Case {
        const char *what;
        const char *entries;
        const char *cnFixes;
        const char *cnEnhancements;
        QStringList rows;
    };
    // Chinese fixes in the XML suppress the translated row whatever the case of the code, so t-f
    // and t-e do not appear. Joining fixes and enhancements does compare case, which is why CN and
    // cn end up as two rows. A translation needs just one filled text to give a row, but an empty
    // one gives none. Parts are joined without a separator: the space in "one two" comes from the
    // first part.
    const Case cases[] = {
        {"fixes in CN: kept as written, no translated row, cn enhancement on its own",
         R"(<revision_fixes_xlate lang="CN"><revision_fixes_xlate_part>f</revision_fixes_xlate_part></revision_fixes_xlate>
            <revision_enhancements_xlate lang="cn"><revision_enhancements_xlate_part>e</revision_enhancements_xlate_part></revision_enhancements_xlate>)",
         "t-f", "t-e", {"CN|f|", "cn||e"}},
        {"no fixes and an empty translation: no cn row",
         R"(<revision_enhancements_xlate lang="en"><revision_enhancements_xlate_part>e</revision_enhancements_xlate_part></revision_enhancements_xlate>)",
         "", "", {"en||e"}},
        {"no entries, translated fixes only", "", "t-f", "", {"cn|t-f|"}},
        {"a text in several parts is joined",
         R"(<revision_fixes_xlate lang="en"><revision_fixes_xlate_part>one </revision_fixes_xlate_part><revision_fixes_xlate_part>two</revision_fixes_xlate_part></revision_fixes_xlate>)",
         "", "", {"en|one two|"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The key is the same for all rows, so each insert replaces the translation of the row
        // before.
        m_util->m_compRevTranslationHash.insert(
            QStringLiteral("P2:1.0"),
            {SCompRevTranslationInfo{QStringLiteral("1.0"), QLatin1String(c.cnFixes),
                                     QLatin1String(c.cnEnhancements)}});
        auto record = component(QStringLiteral("cp11.exe"));
        const HSharedPtr textRow = readRevisions(
            *record, QStringLiteral(R"(<pkg><id product="P2" version="1.0"/><revision_history><revision>
                <version value="1.0" revision="1"/>%1</revision></revision_history></pkg>)")
                         .arg(QLatin1String(c.entries)));
        const HIntentList revisions = children(textRow, "revision_history");
        ASSERT_EQ(revisions.size(), 1);
        EXPECT_EQ(langRows(revisions[0]), c.rows);
    }
}

TEST_F(RevisionRows, RevisionsInDocumentOrderAndTypeOfChangeNumbers)
{
    auto record = component(QStringLiteral("cp12.exe"));
    // A value set beforehand shows whether the component's revision is overwritten.
    record->setString(QStringLiteral("revision"), "kept");
    const HSharedPtr textRow = readRevisions(*record, QStringLiteral(R"(
<pkg>
  <revision_history>
    <revision><version value="3.0" revision="C" type_of_change="1"/></revision>
    <revision><version value="2.0" type_of_change="x2"/></revision>
    <revision><version value="1.0" revision="A" type_of_change="99999999999"/></revision>
    <revision><other a="1"/></revision>
  </revision_history>
</pkg>)"));
    const HIntentList revisions = children(textRow, "revision_history");
    ASSERT_EQ(revisions.size(), 4);
    QStringList seen;
    bool ok = false;
    for (const HSharedPtr &revision : revisions)
        seen << QStringLiteral("%1/%2/%3")
                    .arg(text(revision, "version"), text(revision, "revision"))
                    .arg(revision->getInt(QStringLiteral("type_of_change"), &ok));
    // A revision is created for every element, even the last one, which has no version element. A
    // type of change that is missing, not a number ("x2") or too large for a 32-bit int
    // (99999999999 against 2147483647) reads as 0.
    EXPECT_EQ(seen, QStringList({"3.0/C/1", "2.0//0", "1.0/A/0", "//0"}));
    // The first revision in the document sets the component's value, replacing "kept"; the later
    // ones, with A or no letter, do not change it.
    EXPECT_EQ(text(*record, "revision"), QStringLiteral("C"));
}

TEST_F(RevisionRows, ManifestHistoryWinsOverTheComponentsOwn)
{
    const HSharedPtr manifest = tree(QStringLiteral(R"(
<revision_history>
  <revision><version value="5.0" revision="M"/></revision>
</revision_history>)"));
    // The key is made of the product and version in the component's id element, here P3 and 5.0.
    m_util->m_revisionHistoryHash.insert(QStringLiteral("P3:5.0"), manifest);
    auto record = component(QStringLiteral("cp13.exe"));
    const HSharedPtr textRow = readRevisions(*record, QStringLiteral(R"(
<pkg>
  <id product="P3" version="5.0"/>
  <revision_history>
    <revision><version value="own-1" revision="X"/></revision>
    <revision><version value="own-2" revision="Y"/></revision>
  </revision_history>
</pkg>)"));
    const HIntentList revisions = children(textRow, "revision_history");
    // The two histories are not merged: the component has two revisions of its own, and just the
    // one from the manifest is left.
    ASSERT_EQ(revisions.size(), 1);
    EXPECT_EQ(text(revisions[0], "version"), QStringLiteral("5.0"));
    EXPECT_EQ(text(*record, "revision"), QStringLiteral("M"));
    // The shared manifest record is read as it is, not rewritten.
    EXPECT_EQ(manifest->listCount(QStringLiteral("revision")), -1);
}

TEST_F(RevisionRows, NothingWithoutTextRecordOrHistory)
{
    // This record never went through populateCompTextInfo, so it has no text record to hold
    // revisions. The history in the XML is then ignored: no text record is created, and the
    // component's revision stays empty too.
    auto bare = component(QStringLiteral("cp14.exe"));
    const HSharedPtr withHistory = tree(QStringLiteral(
        R"(<pkg><revision_history><revision><version value="1"/></revision></revision_history></pkg>)"));
    m_util->populateRevisionHistory(bare.get(), withHistory);
    EXPECT_TRUE(children(*bare, "compTexts").isEmpty());
    EXPECT_EQ(text(*bare, "revision"), QString());

    auto record = component(QStringLiteral("cp15.exe"));
    // The opposite case: the text record is there, but neither the XML nor the manifest map has a
    // history for it.
    const HSharedPtr textRow = readRevisions(
        *record, QStringLiteral(R"(<pkg><id product="P9" version="1"/></pkg>)"));
    ASSERT_TRUE(textRow);
    EXPECT_TRUE(children(textRow, "revision_history").isEmpty());
}

TEST_F(RevisionRows, TextsAndRevisionsSurviveASaveAndLoad)
{
    // Only the fixes are translated, so the cn row is expected with an empty enhancement.
    m_util->m_compRevTranslationHash.insert(
        QStringLiteral("P4:2.0"), {SCompRevTranslationInfo{QStringLiteral("2.0"), "f-cn", ""}});
    auto record = component(QStringLiteral("cp16.fwpkg"));
    readRevisions(*record, QStringLiteral(R"(
<pkg>
  <id product="P4" version="2.0"/>
  <name><name_xlate lang="en">Tool</name_xlate></name>
  <languages langlist="en"/>
  <revision_history>
    <revision>
      <version value="2.0" revision="1" type_of_change="1"/>
      <revision_fixes_xlate lang="en"><revision_fixes_xlate_part>f2</revision_fixes_xlate_part></revision_fixes_xlate>
    </revision>
    <revision><version value="1.0" revision="0"/></revision>
  </revision_history>
</pkg>)"));
    // Everything below reads from the database, so a failed save ends the test here.
    ASSERT_GT(m_util->savetodb(record.get()), 0);

    // The row is loaded afresh by file name, so the checks do not see the record built in memory.
    const HSharedPtr row = stored(QStringLiteral("cp16.fwpkg"));
    ASSERT_TRUE(row);
    EXPECT_EQ(text(row, "product_id"), QStringLiteral("P4"));
    EXPECT_EQ(text(row, "revision"), QStringLiteral("1"));
    const HIntentList texts = children(row, "compTexts");
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(text(texts[0], "name"), QStringLiteral("Tool"));
    EXPECT_EQ(text(texts[0], "lang"), QStringLiteral("en"));
    // Loaded child lists follow no order; rows were inserted in document order.
    HIntentList revisions = children(texts[0], "revision_history");
    ASSERT_EQ(revisions.size(), 2);
    // Ids grow in the order of insertion, so sorting by h_id brings back the document order, with
    // 2.0 before 1.0.
    std::sort(revisions.begin(), revisions.end(), [](const HSharedPtr &a, const HSharedPtr &b) {
        bool ok = false;
        return a->getInt(QStringLiteral("h_id"), &ok) < b->getInt(QStringLiteral("h_id"), &ok);
    });
    EXPECT_EQ(text(revisions[0], "version"), QStringLiteral("2.0"));
    EXPECT_EQ(text(revisions[1], "version"), QStringLiteral("1.0"));
    QStringList rows = langRows(revisions[0]);
    // The language rows have lost their order as well. Sorting the joined strings puts cn before
    // en, whichever was loaded first.
    rows.sort();
    EXPECT_EQ(rows, QStringList({"cn|f-cn|", "en|f2|"}));
    // Revision 1.0 has no entries of its own, and the translation applies to version 2.0, so it
    // gets no cn row either.
    EXPECT_TRUE(langRows(revisions[1]).isEmpty());
}

} // namespace
