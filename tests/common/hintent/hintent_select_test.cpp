/*
 * Checks CHIntent::select() and CHIntent::executeSql() against real rows: two CQComponent records,
 * x.rpm with two products and y.rpm with one, stored afresh for each test. Most tests go through
 * sel(), which fills in an empty group and order, and read the result with values() or the typed
 * getters. Item, group and order texts are passed as variables because select() may rewrite them
 * in place, and some tests check the rewritten text. Failure shows as an empty list with ok false,
 * while a search that merely finds nothing leaves ok true.
 */
#include "hintent_query_fixture.h"

#include <algorithm>

#include "common/hintent/conditionparser.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;
using qtest::CQComponent;
using qtest::CQProduct;
using qtest::QueryDb;

FWR_REGISTER_QUERY_TEST_CLASSES

namespace {

// Takes its own copy, so the caller's list keeps its order. Used where the select names no order
// and the rows or members may come in any sequence.
QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

class Select : public QueryDb
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the saves below need its database. A failed
        // ASSERT in SetUp makes googletest skip the test body, so no test runs on half the data.
        QueryDb::SetUp();
        m_x = saveWithProducts("x.rpm", "CX", {"Firmware", "Driver"});
        m_y = saveWithProducts("y.rpm", "CY", {"Software"});
        ASSERT_GT(m_x, 0);
        ASSERT_GT(m_y, 0);
    }

    // Returns the id that save() gives the component; SetUp takes zero or less as a failure.
    // Saving the component also stores its products, whose attachable_id then holds that id, which
    // the joins below rely on.
    static int saveWithProducts(const QString &fileName, const QString &id,
                                const QStringList &products)
    {
        CQComponent c;
        c.setString("component_file_name", fileName);
        c.setString("component_id", id);
        // The empty text in the middle must survive storing and loading: ItemsAliasesAndTypes
        // expects three entries back, not two.
        c.setStringList("tags", QStringList{"a", "", "b"});
        c.setDouble("score", 2.5);
        c.setBool("enabled", true);
        for (const QString &type : products) {
            CQProduct p;
            p.setString("product_typeInString", type);
            c.appendToHIntentList("products", &p, false);
        }
        return c.save();
    }

    // Runs a select with empty group and order and no limit.
    static HIntentList sel(QStringList &items, bool *ok, const QString &condition,
                           bool distinct = false, int offset = 0, int limit = -1)
    {
        // Named variables, not literals, because select() may write to both texts.
        QString groupBy, orderBy;
        return CHIntent::select(items, ok, condition, groupBy, orderBy, distinct, offset, limit);
    }

    static QStringList values(const HIntentList &list, const QString &member)
    {
        QStringList out;
        bool ok = false;
        for (const HSharedPtr &r : list)
            out.append(r->getString(member, &ok));
        return out;
    }

    // Row ids of the x.rpm and y.rpm components, compared with selected h_id values.
    int m_x = 0;
    int m_y = 0;
};

TEST_F(Select, JoinsTwoClassesByTheirCondition)
{
    QStringList items{"CQComponent.component_file_name", "CQProduct.product_typeInString"};
    bool ok = false;
    // In a condition, == compares two columns and = compares a column with a literal in braces.
    // x.rpm has two products, so the join gives two rows that repeat the file name.
    const HIntentList found =
        sel(items, &ok, "CQComponent.h_id == CQProduct.attachable_id AND "
                        "CQComponent.component_file_name = {x.rpm}");
    ASSERT_TRUE(ok);
    ASSERT_EQ(found.size(), 2);
    for (const HSharedPtr &r : found) {
        // Result rows are plain CHIntent records without active record, and they hold the selected
        // members only. An id that select() adds for its own use must not show up among them.
        EXPECT_EQ(r->className(), "CHIntent");
        EXPECT_FALSE(r->isActiveRecord());
        EXPECT_EQ(sorted(r->memberNames()),
                  (QStringList{"component_file_name", "product_typeInString"}));
        EXPECT_EQ(r->getString("component_file_name", &ok), "x.rpm");
    }
    EXPECT_EQ(sorted(values(found, "product_typeInString")), (QStringList{"Driver", "Firmware"}));

    // A class that only the condition names joins the FROM list.
    items = QStringList{"CQComponent.component_file_name"};
    const HIntentList only = sel(items, &ok, "CQProduct.product_typeInString = {Software} AND "
                                             "CQProduct.attachable_id == CQComponent.h_id");
    ASSERT_TRUE(ok);
    EXPECT_EQ(values(only, "component_file_name"), QStringList{"y.rpm"});

    // Without a condition: every row.
    EXPECT_EQ(sel(items, &ok, "").size(), 2);
    EXPECT_TRUE(ok);
}

TEST_F(Select, ItemsAliasesAndTypes)
{
    // The spaces around the dot are removed in the caller's list, as checked below, and the name
    // in parentheses becomes the member's name in the result.
    QStringList items{"CQComponent . component_id", "CQComponent.component_file_name(file)",
                      "CQComponent.tags", "CQComponent.score", "CQComponent.enabled",
                      "CQComponent.h_id"};
    bool ok = false;
    QString groupBy;
    // Ascending file names put x.rpm before y.rpm, which makes found.first() the CX record that
    // the checks below expect.
    QString orderBy = "CQComponent.component_file_name";
    const HIntentList found = CHIntent::select(items, &ok, "", groupBy, orderBy, false, 0, -1);
    ASSERT_TRUE(ok);
    EXPECT_EQ(items.first(), "CQComponent.component_id");
    // The order text comes back with the column name, which is the member name plus a type suffix,
    // whereas the items keep the plain Class.member form.
    EXPECT_EQ(orderBy, "CQComponent.component_file_name_h_STRING");
    ASSERT_EQ(found.size(), 2);
    const HSharedPtr r = found.first();
    EXPECT_EQ(r->getString("component_id", &ok), "CX");
    EXPECT_EQ(r->getString("file", &ok), "x.rpm");
    EXPECT_FALSE(r->hasMember("component_file_name"));
    EXPECT_EQ(r->getStringList("tags", &ok), (QStringList{"a", "", "b"}));
    EXPECT_DOUBLE_EQ(r->getDouble("score", &ok), 2.5);
    EXPECT_TRUE(r->getBool("enabled", &ok));
    EXPECT_EQ(r->memberType("h_id"), int(QVariant::LongLong));
    EXPECT_EQ(r->getInt("h_id", &ok), m_x);
}

// The id that the caller selects is not taken away by the row id of another
// selected class.
TEST_F(Select, SelectedIdSurvivesTheAutomaticIdsOfOtherClasses)
{
    QStringList items{"CQComponent.h_id", "CQProduct.product_typeInString"};
    bool ok = false;
    const HIntentList found = sel(items, &ok, "CQComponent.h_id == CQProduct.attachable_id AND "
                                              "CQProduct.product_typeInString = {Software}");
    ASSERT_TRUE(ok);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first()->getInt("h_id", &ok), m_y);
    EXPECT_TRUE(ok);
}

TEST_F(Select, WholeClassItemsLoadTheirChildren)
{
    // The star is replaced in this list by one Class.member entry for each member of the
    // prototype, so the list grows from one entry to as many as members has.
    QStringList items{"CQComponent.*"};
    bool ok = false;
    const HIntentList found = sel(items, &ok, "CQComponent.component_id = {CX}");
    ASSERT_TRUE(ok);
    ASSERT_EQ(found.size(), 1);
    const QStringList members = CHIntent::prototype("CQComponent")->memberNames();
    EXPECT_EQ(items.size(), members.size());
    EXPECT_FALSE(items.contains("CQComponent.*"));
    const HSharedPtr r = found.first();
    EXPECT_EQ(sorted(r->memberNames()), sorted(members));
    const HIntentList products = r->getHIntentList("products", &ok);
    // Both products arrive inside the one component record; unlike a join, loading children does
    // not multiply the parent row.
    ASSERT_EQ(products.size(), 2);
    QStringList types;
    for (const HSharedPtr &p : products)
        types.append(p->getString("product_typeInString", &ok));
    EXPECT_EQ(sorted(types), (QStringList{"Driver", "Firmware"}));

    // Link rows that cannot be read end the select: no record short of its
    // children is handed out.
    ASSERT_TRUE(run("ALTER TABLE CQComponent_polymorphic RENAME TO hidden_links"));
    QStringList unreadable{"CQComponent.products"};
    CaptureStdout();
    EXPECT_TRUE(sel(unreadable, &ok, "").isEmpty());
    // Ends the capture and drops the text. Googletest allows one capture of standard output at a
    // time, so it must end before another starts.
    GetCapturedStdout();
    EXPECT_FALSE(ok);
    // The old name must be back before the insert below, which writes to the link table under that
    // name.
    ASSERT_TRUE(run("ALTER TABLE hidden_links RENAME TO CQComponent_polymorphic"));

    // A link row to a class that nobody registered ends the select.
    ASSERT_TRUE(run(QString("INSERT INTO CQComponent_polymorphic (parent_id, child_id, "
                            "child_type, child_name) VALUES (%1, 1, 'CGone', 'products')")
                        .arg(m_x)));
    QStringList childItems{"CQComponent.products"};
    // The bad link belongs to x.rpm alone, yet y.rpm is not returned either: one child that cannot
    // be loaded empties the whole result.
    EXPECT_TRUE(sel(childItems, &ok, "").isEmpty());
    EXPECT_FALSE(ok);
}

// The row id selected under an alias still finds the children of its class.
TEST_F(Select, AliasedIdStillLoadsChildren)
{
    // Children are found through the parent's row id. Here the result holds that id only as cid,
    // so the lookup cannot depend on a member called h_id.
    QStringList items{"CQComponent.h_id(cid)", "CQComponent.products"};
    bool ok = false;
    const HIntentList found = sel(items, &ok, "CQComponent.component_id = {CX}");
    ASSERT_TRUE(ok);
    ASSERT_EQ(found.size(), 1);
    const HSharedPtr r = found.first();
    EXPECT_EQ(sorted(r->memberNames()), (QStringList{"cid", "products"}));
    EXPECT_EQ(r->getInt("cid", &ok), m_x);
    EXPECT_EQ(r->listCount("products"), 2);
}

TEST_F(Select, DistinctLimitAndOffset)
{
    // The fixture never sets rank, so its three products share one value and only their row ids
    // tell them apart.
    QStringList items{"CQProduct.rank"};
    bool ok = false;
    // Equal values of different rows stay apart: the row ids take part.
    EXPECT_EQ(sel(items, &ok, "", true).size(), 3);
    // With limit -1 the offset has no effect: skipping 5 of 3 rows would leave none, but all 3
    // come back.
    EXPECT_EQ(sel(items, &ok, "", false, 5, -1).size(), 3);
    EXPECT_EQ(sel(items, &ok, "", false, 0, 2).size(), 2);
    // With a limit the offset counts: 3 rows less 2 skipped leave 1, although the limit allows 10.
    EXPECT_EQ(sel(items, &ok, "", false, 2, 10).size(), 1);
    EXPECT_TRUE(ok);
}

TEST_F(Select, LiteralsAreBoundAsText)
{
    // Put between braces as it stands, this text would close the literal early and add a second
    // test that matches the CX component. quoteValue() has to keep it one value, so the first
    // search finds nothing and the later one finds just the record saved under this name.
    const QString hostile = "y.rpm} OR CQComponent.component_id = {CX";
    QStringList items{"CQComponent.component_file_name"};
    bool ok = false;
    EXPECT_TRUE(sel(items, &ok,
                    "CQComponent.component_file_name = " + CConditionParser::quoteValue(hostile))
                    .isEmpty());
    EXPECT_TRUE(ok);
    CQComponent c;
    c.setString("component_file_name", hostile);
    ASSERT_GT(c.save(), 0);
    const HIntentList found =
        sel(items, &ok, "CQComponent.component_file_name = " + CConditionParser::quoteValue(hostile));
    EXPECT_EQ(values(found, "component_file_name"), QStringList{hostile});
    // Apostrophes need no quoting inside braces: everything between them is one value, and no file
    // has that name.
    EXPECT_EQ(values(sel(items, &ok, "CQComponent.component_file_name = {x' OR 'a'='a}"),
                     "component_file_name"),
              QStringList());
}

TEST_F(Select, RefusedSelectsPrintWhy)
{
    // One refused call. The printed field is the exact text expected on standard output; empty
    // means that select() refuses without a message.
    struct Case {
        QStringList items;
        QString condition;
        QString groupBy;
        std::string printed;
    };
    // A name that cannot be resolved is reported, while an empty list, an item without a member, a
    // bad alias or a condition name without its class is refused silently. In the last case DESC
    // is read as part of the member name, so a group text takes no sort direction.
    const Case cases[] = {
        {{}, "", "", ""},
        {{"CQComponent"}, "", "", ""},
        {{"CQComponent.nope"}, "", "", "Variable nope not found in class CQComponent\n"},
        {{"CNoClass.x"}, "", "", "Class CNoClass not registered or doesn't exist\n"},
        {{"CNoClass.*"}, "", "", "Class CNoClass not registered or doesn't exist\n"},
        {{"CQComponent.component_id(bad;alias)"}, "", "", ""},
        {{"CQComponent.component_id"}, "CQComponent.component_id = = {x}", "",
         "Error parsing ident/value at CQComponent.component_id =\n"},
        {{"CQComponent.component_id"}, "component_id = {x}", "", ""},
        {{"CQComponent.component_id"}, "CQComponent.nope = {x}", "",
         "Variable nope not found in class CQComponent\n"},
        {{"CQComponent.component_id"}, "", "CQComponent.component_id DESC",
         "Variable component_id DESC not found in class CQComponent\n"},
    };
    for (const Case &c : cases) {
        QStringList items = c.items;
        QString groupBy = c.groupBy;
        QString orderBy;
        // Starts as true so that the check below proves select() itself cleared it.
        bool ok = true;
        CaptureStdout();
        const HIntentList found =
            CHIntent::select(items, &ok, c.condition, groupBy, orderBy, false, 0, -1);
        EXPECT_EQ(GetCapturedStdout(), c.printed) << c.items.join(",").toStdString();
        EXPECT_FALSE(ok) << c.items.join(",").toStdString();
        EXPECT_TRUE(found.isEmpty());
    }
}

TEST_F(Select, ExecuteSqlRewritesWholeNamesAndBindsValues)
{
    // The shorter class name comes first on purpose: it is also the beginning of CQComponentFile,
    // so matching by prefix would pick the wrong class.
    const HIntentList prototypes{CHIntent::prototype("CQComponent"),
                                 CHIntent::prototype("CQComponentFile")};
    const QString dangerous = "x'); DROP TABLE CQComponent; --";
    // A name between |$| marks becomes the bare column name, as INSERT column lists and SET
    // targets need; an unmarked Class.member keeps its class in front, as the UPDATE below shows.
    QString sql = "INSERT INTO CQComponentFile ( |$|CQComponentFile.component_id|$| , "
                  "|$|CQComponentFile.kind|$| ) VALUES ( ? , ? )";
    ASSERT_TRUE(CHIntent::executeSql(sql, prototypes, QStringList{"CX", dangerous}));
    EXPECT_EQ(sql, "INSERT INTO CQComponentFile ( component_id_h_STRING , kind_h_STRING ) "
                   "VALUES ( ? , ? )");

    // A class whose name begins with another prototype's is not taken for it.
    sql = "UPDATE CQComponentFile SET |$|CQComponentFile.kind|$| = ? WHERE "
          "CQComponentFile.component_id = ( SELECT CQComponent.component_id FROM CQComponent "
          "WHERE CQComponent.h_id = ? )";
    // The subquery turns m_x into CX, the component_id of the row inserted above, so exactly that
    // row becomes linked.
    ASSERT_TRUE(CHIntent::executeSql(sql, prototypes, QStringList{"linked", QString::number(m_x)}));
    EXPECT_EQ(sql, "UPDATE CQComponentFile SET kind_h_STRING = ? WHERE "
                   "CQComponentFile.component_id_h_STRING = ( SELECT "
                   "CQComponent.component_id_h_STRING FROM CQComponent WHERE "
                   "CQComponent.h_id_h_LONGLONG = ? )");
    EXPECT_EQ(scalar("SELECT count(*) FROM CQComponentFile WHERE kind_h_STRING = 'linked' AND "
                     "component_id_h_STRING = 'CX'"),
              1);
    // Both components are still there, so the DROP TABLE text was stored as a value and not run.
    EXPECT_EQ(rows("CQComponent"), 2);

    // A word with a comma attached is left alone, and the statement fails.
    sql = "UPDATE CQComponentFile SET |$|CQComponentFile.kind|$| = ? , CQComponentFile.kind, "
          "WHERE 1";
    CaptureStdout();
    EXPECT_FALSE(CHIntent::executeSql(sql, prototypes, QStringList{"z"}));
    GetCapturedStdout();
    // Names are recognised as whole words between spaces, which is why the statements above put
    // spaces around commas and parentheses.
    EXPECT_TRUE(sql.contains("CQComponentFile.kind,"));
}

} // namespace
