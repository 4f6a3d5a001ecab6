/*
 * Runs the category, division and disk-space parts of a component's XML through the populate
 * methods of m_util and checks the child rows or the column they leave on the component. Each
 * table case gets a component of its own and a freshly parsed tree, and rows are compared as
 * "key/language/value" texts. A null tree is tried for each method as well, and there the result
 * is read after a save and reload, so it must also survive storage.
 */
#include <gtest/gtest.h>

#include "savedreaderfixture.h"

namespace {

class CategoriesTest : public fwrtest::SavedReaderTest
{
protected:
    // "key/language/value" of each row of the list.
    static QStringList rowsOf(const HIntentList &rows)
    {
        // List comparison is sensitive to order, so expected rows must stand in the order in which
        // the component holds its children.
        QStringList result;
        for (const HSharedPtr &row : rows)
            result << text(row, "key") + QLatin1Char('/') + text(row, "language")
                          + QLatin1Char('/') + text(row, "value");
        return result;
    }
};

TEST_F(CategoriesTest, CategoryRowsAndTheDefaultRow)
{
    // The key, language and value that a component without a usable category receives, so it still
    // ends up with exactly one category row.
    const QStringList defaultRow{QStringLiteral("7800032/en/Software - Others")};
    // A category gives one row per translation, all sharing its key: key 12 with "en" and "ja"
    // yields 12/en/Network and 12/ja/Netto.
    struct { const char *xml; QStringList rows; } cases[] = {
        {R"(<cp><category key="12">
              <category_xlate lang="en">Network</category_xlate>
              <category_xlate lang="ja">Netto</category_xlate></category></cp>)",
         {"12/en/Network", "12/ja/Netto"}},
        {R"(<cp><category key="12"><category_xlate lang="en">Network</category_xlate></category></cp>)",
         {"12/en/Network"}},
        // A key and no translations: no row at all, no default either.
        {R"(<cp><category key="12"/></cp>)", {}},
        // No category, or a category given twice (a list): the default row.
        {R"(<cp><other a="1"/></cp>)", defaultRow},
        {R"(<cp><category key="1"><category_xlate lang="en">A</category_xlate></category>
              <category key="2"><category_xlate lang="en">B</category_xlate></category></cp>)",
         defaultRow},
        // A category element without attributes or children is a text: missing.
        {R"(<cp><category>Network</category><other a="1"/></cp>)", defaultRow},
    };
    for (const auto &cs : cases) {
        // A component per case keeps the rows of one case out of the count of the next.
        auto c = component(QStringLiteral("cp400.exe"));
        m_util->populateCategories(c.get(), tree(cs.xml));
        EXPECT_EQ(rowsOf(children(*c, "component_category")), cs.rows) << cs.xml;
    }
    // A null tree counts as a missing category, not as an empty one, so the default row is
    // expected here too.
    auto none = component(QStringLiteral("cp401.exe"));
    m_util->populateCategories(none.get(), HSharedPtr());
    EXPECT_EQ(rowsOf(children(saveAndReload(*none), "component_category")), defaultRow);
}

TEST_F(CategoriesTest, DivisionRowsAndTheDefaultRow)
{
    const QStringList defaultRow{QStringLiteral("68/en/ServerOptions")};
    // Rows follow the divisions first and the translations second, so two divisions with two
    // languages give four rows. A divisions element that is present but holds no translations
    // gives no row; only a missing element brings the default.
    struct { const char *xml; QStringList rows; } cases[] = {
        {R"(<cp><divisions>
              <division key="1"><division_xlate lang="en">One</division_xlate><division_xlate lang="ja">Ichi</division_xlate></division>
              <division key="2"><division_xlate lang="en">Two</division_xlate><division_xlate lang="ja">Ni</division_xlate></division>
            </divisions></cp>)",
         {"1/en/One", "1/ja/Ichi", "2/en/Two", "2/ja/Ni"}},
        {R"(<cp><divisions><division key="3"><division_xlate lang="en">Three</division_xlate></division></divisions></cp>)",
         {"3/en/Three"}},
        {R"(<cp><divisions><division key="3"/></divisions></cp>)", {}},
        {R"(<cp><divisions a="1"/></cp>)", {}},
        {R"(<cp><other a="1"/></cp>)", defaultRow},
    };
    for (const auto &cs : cases) {
        auto c = component(QStringLiteral("cp410.exe"));
        m_util->populateDivisions(c.get(), tree(cs.xml));
        EXPECT_EQ(rowsOf(children(*c, "component_division")), cs.rows) << cs.xml;
    }
    auto none = component(QStringLiteral("cp411.exe"));
    // As with categories, a null tree leads to the default row, read back from storage.
    m_util->populateDivisions(none.get(), HSharedPtr());
    EXPECT_EQ(rowsOf(children(saveAndReload(*none), "component_division")), defaultRow);
}

TEST_F(CategoriesTest, RequiredDiskSpace)
{
    // `value` is the column after the call, and `logged` tells whether the case adds one entry to
    // the log.
    struct { const char *xml; const char *value; bool logged; } cases[] = {
        {R"(<cp><prerequisites><required_diskspace size_kb="20480"/></prerequisites></cp>)",
         "20480", false},
        // Another attribute and no size_kb: the empty text, no entry.
        {R"(<cp><prerequisites><required_diskspace unit="kb"/></prerequisites></cp>)", "",
         false},
        // Missing, given twice, or a bare element: the entry, the value unchanged.
        {R"(<cp><prerequisites><other a="1"/></prerequisites></cp>)", "unchanged", true},
        {R"(<cp><prerequisites><required_diskspace size_kb="1"/><required_diskspace size_kb="2"/></prerequisites></cp>)",
         "unchanged", true},
        {R"(<cp><prerequisites><required_diskspace/><other a="1"/></prerequisites></cp>)",
         "unchanged", true},
        // No prerequisites: nothing, silently.
        {R"(<cp><other a="1"/></cp>)", "unchanged", false},
    };
    const QString entry =
        QStringLiteral("cp420.exe: \"<required_diskspace>\" not found in component xml");
    // The log is not emptied between cases and all of them use one file name, so the expected
    // count is a running total: 0, 0, 1, 2, 3, 3 over the six cases.
    int entries = 0;
    for (const auto &cs : cases) {
        auto c = component(QStringLiteral("cp420.exe"));
        // Presetting the column separates "not touched" from "set to the empty text", which the
        // case with only a unit attribute expects.
        c->setString(QStringLiteral("required_disk_space_kb"), QStringLiteral("unchanged"));
        m_util->populateRequiredDiskSpace(c.get(), tree(cs.xml));
        bool ok = false;
        EXPECT_EQ(c->getString(QStringLiteral("required_disk_space_kb"), &ok),
                  QLatin1String(cs.value))
            << cs.xml;
        entries += cs.logged ? 1 : 0;
        EXPECT_EQ(utilLog().count(entry), entries) << cs.xml;
    }
    EXPECT_TRUE(utilLog().contains(QStringLiteral("[INFO]")));

    // A null tree changes nothing; the stored value is the text as written.
    auto c = component(QStringLiteral("cp421.exe"));
    // The null call goes first on the same component, which must remain usable for the real tree
    // that follows.
    m_util->populateRequiredDiskSpace(c.get(), HSharedPtr());
    m_util->populateRequiredDiskSpace(
        c.get(), tree(R"(<cp><prerequisites><required_diskspace size_kb=" 2048 "/></prerequisites></cp>)"));
    // The blanks around 2048 come back from the database too: the size is kept as text and is
    // neither trimmed nor turned into a number.
    EXPECT_EQ(text(saveAndReload(*c), "required_disk_space_kb"), QStringLiteral(" 2048 "));
}

} // namespace
