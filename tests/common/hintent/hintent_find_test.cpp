/*
 * Saves CQComponent records, looks them up through CHIntent's static finders and checks which
 * records come back, in what order and with what ok flag. The flag carries the main distinction:
 * an empty list or null pointer with ok true means that nothing matched, with ok false that the
 * request was refused or its query or load failed. Searches go by member and value, by parallel
 * lists of both, or by a condition text whose literals stand in braces. The last test reads the
 * SQL and the bound values from a prototype without running them.
 */
#include "hintent_query_fixture.h"

#include "common/hintent/conditionparser.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;
using qtest::CQComponent;
using qtest::QueryDb;

FWR_REGISTER_QUERY_TEST_CLASSES

namespace {

// Keeps the order of the result, so comparing with a literal list checks sorting as well as
// content. The ok flag of the single reads is not looked at; a failed read would show up as a
// wrong name.
QStringList fileNames(const HIntentList &list)
{
    QStringList names;
    bool ok = false;
    for (const HSharedPtr &r : list)
        names.append(r->getString("component_file_name", &ok));
    return names;
}

// Like fileNames, it keeps the result order, so {a, c} and {c, a} are different outcomes.
QList<int> ids(const HIntentList &list)
{
    QList<int> out;
    bool ok = false;
    for (const HSharedPtr &r : list)
        out.append(r->getInt("h_id", &ok));
    return out;
}

class Find : public QueryDb
{
};

TEST_F(Find, FindByReturnsWholeRecordsInIdOrder)
{
    const int a = saveComponent("a.rpm", "C1", 7);
    // This record lies between the two C1 records, so the expected {a, c} shows that the filter
    // skips a row in the middle and not merely the last one.
    const int b = saveComponent("b.rpm", "C2", 8);
    const int c = saveComponent("c.rpm", "C1", 9);
    // The order checks below depend on ids growing with each save, so this is asserted before
    // anything is searched.
    ASSERT_GT(a, 0);
    ASSERT_LT(a, b);
    ASSERT_LT(b, c);

    bool ok = false;
    HIntentList found = CHIntent::findBy("CQComponent", &ok, "component_id", "C1");
    ASSERT_TRUE(ok);
    // The outer parentheses are needed: without them the preprocessor would split the braced list
    // at its comma and hand the macro too many arguments.
    EXPECT_EQ(ids(found), (QList<int>{a, c}));

    // The records are of the class, read from their rows with their subtrees.
    const HSharedPtr first = found.first();
    EXPECT_EQ(first->className(), "CQComponent");
    EXPECT_EQ(first->getString("component_file_name", &ok), "a.rpm");
    EXPECT_EQ(first->getLongLong("version", &ok), 7);
    // saveComponent was called without its fourth argument here, which gives two files with two
    // parts each. Tests that pass 0 store components without files.
    const HIntentList files = first->getHIntentList("files", &ok);
    ASSERT_EQ(files.size(), 2);
    for (const HSharedPtr &file : files)
        EXPECT_EQ(file->listCount("parts"), 2);

    // Descending, an unknown order member (falls back to h_id), paging.
    found = CHIntent::findBy("CQComponent", &ok, "component_id", "C1", 0, 9999, "h_id", false);
    EXPECT_EQ(ids(found), (QList<int>{c, a}));
    found = CHIntent::findAll("CQComponent", &ok, 0, 9999, "no_such_member", true);
    EXPECT_EQ(ids(found), (QList<int>{a, b, c}));
    found = CHIntent::findAll("CQComponent", &ok, 0, 9999, "component_file_name", false);
    EXPECT_EQ(fileNames(found), (QStringList{"c.rpm", "b.rpm", "a.rpm"}));
    // The first number is the offset and the second the row limit: of a, b, c, one row is skipped
    // and one taken, which leaves b.
    found = CHIntent::findAll("CQComponent", &ok, 1, 1);
    EXPECT_EQ(ids(found), (QList<int>{b}));
    // A limit of -1 cuts nothing off, so the three stored records come back.
    found = CHIntent::findAll("CQComponent", &ok, 0, -1);
    EXPECT_EQ(found.size(), 3);

    // A text value compares with an integer column by SQLite's rules.
    found = CHIntent::findBy("CQComponent", &ok, "version", "8");
    EXPECT_EQ(ids(found), (QList<int>{b}));

    // No match: empty with ok true.
    found = CHIntent::findBy("CQComponent", &ok, "component_id", "C9");
    EXPECT_TRUE(ok);
    EXPECT_TRUE(found.isEmpty());
}

TEST_F(Find, RefusedArgumentsGiveOkFalse)
{
    // One matching record is stored so that an empty result below cannot be explained by an empty
    // table.
    saveComponent("a.rpm", "C1");
    // The flag is set to true before the finder calls here, so a false afterwards must have been
    // written by the call itself.
    bool ok = true;
    EXPECT_TRUE(CHIntent::findBy("CNotRegistered", &ok, "component_id", "C1").isEmpty());
    EXPECT_FALSE(ok);
    ok = true;
    // A single empty value is refused instead of being searched for as an empty text. The list
    // form treats it differently and skips the pair.
    EXPECT_TRUE(CHIntent::findBy("CQComponent", &ok, "component_id", "").isEmpty());
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_TRUE(CHIntent::findBy("CQComponent", &ok, "no_member", "C1").isEmpty());
    EXPECT_FALSE(ok);
    ok = true;
    // Members and values are paired by position, so two members with one value are refused as a
    // whole; the complete first pair is not used on its own.
    EXPECT_TRUE(CHIntent::findBy("CQComponent", &ok, QStringList{"component_id", "version"},
                                 QStringList{"C1"})
                    .isEmpty());
    EXPECT_FALSE(ok);
    // Every pair skipped: no query at all.
    ok = true;
    // The first pair falls out for its empty value, the second because x is no member. With no
    // condition left, a query would have nothing to narrow the table by.
    EXPECT_TRUE(CHIntent::findBy("CQComponent", &ok, QStringList{"component_id", "x"},
                                 QStringList{"", "1"})
                    .isEmpty());
    EXPECT_FALSE(ok);
    ok = true;
    // An empty value list is refused as well, not answered as a search that matches nothing.
    EXPECT_TRUE(CHIntent::findIn("CQComponent", &ok, "component_id", QStringList()).isEmpty());
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_TRUE(CHIntent::findOne("CNotRegistered", &ok, "a", "b").isNull());
    EXPECT_FALSE(ok);
    // count takes no ok flag, so -1 stands for failure and stays distinct from the 0 of an empty
    // table.
    EXPECT_EQ(CHIntent::count("CNotRegistered"), -1);
}

TEST_F(Find, ListFormSkipsEmptyValuesAndUnknownMembers)
{
    // The second record shares only the component id with this one and the third only the file
    // name, so finding exactly this one shows that the pairs are joined with AND.
    const int a = saveComponent("a.rpm", "C1", 1);
    saveComponent("b.rpm", "C1", 2);
    saveComponent("a.rpm", "C2", 3);
    bool ok = false;
    HIntentList found = CHIntent::findBy("CQComponent", &ok,
                                         QStringList{"component_file_name", "component_id"},
                                         QStringList{"a.rpm", "C1"});
    EXPECT_EQ(ids(found), (QList<int>{a}));
    // The empty version value drops its pair, and component_id = C1 alone then matches the first
    // two records.
    found = CHIntent::findBy("CQComponent", &ok, QStringList{"component_id", "version"},
                             QStringList{"C1", ""});
    EXPECT_EQ(found.size(), 2);
    // An unknown member is dropped without failing the call as long as a usable pair remains; here
    // C2 still selects the third record.
    found = CHIntent::findBy("CQComponent", &ok, QStringList{"component_id", "x"},
                             QStringList{"C2", "whatever"});
    EXPECT_TRUE(ok);
    EXPECT_EQ(fileNames(found), QStringList{"a.rpm"});
}

// Values that look like SQL or like the condition language are plain text.
TEST_F(Find, HostileValuesAreMatchedLiterally)
{
    // The samples carry marks that mean something to some layer on the way: SQL quotes, the braces
    // and %20 of the condition language, the |$| list separator and the %1 markers of
    // QString::arg.
    const QStringList hostile = {
        "it's.rpm",
        "x' OR '1'='1",
        "x} OR component_id = {C1",
        "{braces}.rpm",
        "name with blanks OR more.rpm",
        "100%20off.rpm",
        "a|$|b.rpm",
        "%1 %2.rpm",
    };
    // Filled in the order of the names, so stored.at(i) is the id of hostile.at(i).
    QList<int> stored;
    for (const QString &name : hostile)
        stored.append(saveComponent(name, "C1", 0, 0));
    // Has the same component id as the samples, so a value that broke out of its literal would
    // bring in additional records.
    saveComponent("plain.rpm", "C1", 0, 0);

    for (int i = 0; i < hostile.size(); ++i) {
        const QString &name = hostile.at(i);
        SCOPED_TRACE(name.toStdString());
        bool ok = false;
        EXPECT_EQ(ids(CHIntent::findBy("CQComponent", &ok, "component_file_name", name)),
                  QList<int>{stored.at(i)});
        EXPECT_TRUE(ok);
        EXPECT_EQ(ids(CHIntent::findIn("CQComponent", &ok, "component_file_name",
                                       QStringList{name, "absent, 'x'"})),
                  QList<int>{stored.at(i)});
        // The arg() calls are chained, so a marker left in the first inserted value would be
        // filled by the second call. For "%1 %2.rpm" to survive, quoteValue must return a text
        // without such markers.
        const QString condition =
            QString("component_file_name = %1 AND component_id = %2")
                .arg(CConditionParser::quoteValue(name))
                .arg(CConditionParser::quoteValue("C1"));
        EXPECT_EQ(ids(CHIntent::findWhere("CQComponent", &ok, condition)),
                  QList<int>{stored.at(i)});
        EXPECT_TRUE(ok);
        const HSharedPtr one = CHIntent::findOneWhere("CQComponent", &ok, condition);
        ASSERT_FALSE(one.isNull());
        EXPECT_EQ(one->getString("component_file_name", &ok), name);
        EXPECT_TRUE(CHIntent::exists("CQComponent", &ok, "component_file_name", name));
    }
    bool ok = false;
    // This name was not stored. Read as SQL its tail would be true for each row and return the
    // nine records; as plain text it matches none, and ok stays true.
    EXPECT_TRUE(CHIntent::findBy("CQComponent", &ok, "component_file_name", "x' OR 'a'='a")
                    .isEmpty());
    EXPECT_TRUE(ok);
}

TEST_F(Find, ConditionsCompareLiteralsAndMembers)
{
    CQComponent c;
    // File name and component id are equal on purpose: this is the only record that a comparison
    // of the two members can match.
    c.setString("component_file_name", "same");
    c.setString("component_id", "same");
    c.setString("location_id", "loc 2");
    c.setInt("version", 7);
    const int same = c.save();
    // Shares version 7 with the first record, so in the first condition the location has to tell
    // them apart.
    const int other = saveComponent("a.rpm", "C1", 7, 0);
    ASSERT_GT(same, 0);

    bool ok = false;
    // A blank inside a literal, and a typed %20 read as a blank.
    EXPECT_EQ(ids(CHIntent::findWhere("CQComponent", &ok,
                                      "version = {7} AND location_id = {loc 2}")),
              QList<int>{same});
    EXPECT_EQ(ids(CHIntent::findWhere("CQComponent", &ok, "location_id = {loc%202}")),
              QList<int>{same});
    // An unbraced value names a second member.
    EXPECT_EQ(ids(CHIntent::findWhere("CQComponent", &ok, "component_file_name == component_id")),
              QList<int>{same});
    // Both records satisfy the version range, and component_id = {x} matches none. The lower-case
    // "or" is accepted like the upper-case form.
    EXPECT_EQ(ids(CHIntent::findWhere("CQComponent", &ok,
                                      "(version >= {7} AND version < {8}) or component_id = {x}")),
              (QList<int>{same, other}));
    EXPECT_EQ(ids(CHIntent::findWhere("CQComponent", &ok, "component_file_name like {a.%}")),
              QList<int>{other});

    // A class-qualified identifier names no member: no query.
    ok = true;
    EXPECT_TRUE(CHIntent::findWhere("CQComponent", &ok, "CQComponent.version = {7}").isEmpty());
    EXPECT_FALSE(ok);

    // A broken condition prints the parser's line.
    CaptureStdout();
    ok = true;
    // XOR is not accepted as a joining word. The printed line quotes the condition only up to the
    // point before it.
    EXPECT_TRUE(CHIntent::findWhere("CQComponent", &ok, "version = 1 XOR b = 2").isEmpty());
    EXPECT_EQ(GetCapturedStdout(), "Error parsing string operator at version = 1\n");
    EXPECT_FALSE(ok);

    // Nothing matches: null with ok true.
    ok = false;
    EXPECT_TRUE(CHIntent::findOneWhere("CQComponent", &ok, "version = {99}").isNull());
    EXPECT_TRUE(ok);
}

TEST_F(Find, SingleFindersExistsAndCount)
{
    const int a = saveComponent("a.rpm", "C1", 0, 0);
    saveComponent("b.rpm", "C1", 0, 0);
    bool ok = false;
    const HSharedPtr one = CHIntent::findOne("CQComponent", &ok, "component_id", "C1");
    ASSERT_TRUE(ok);
    ASSERT_FALSE(one.isNull());
    // Two records have C1; the one with the lower id is returned.
    EXPECT_EQ(one->getInt("h_id", &ok), a);
    // The first C1 record is a.rpm, so getting b.rpm shows that the second pair is applied too.
    const HSharedPtr pair = CHIntent::findOne("CQComponent", &ok,
                                              QStringList{"component_id", "component_file_name"},
                                              QStringList{"C1", "b.rpm"});
    ASSERT_FALSE(pair.isNull());
    EXPECT_EQ(pair->getString("component_file_name", &ok), "b.rpm");
    EXPECT_TRUE(CHIntent::findOne("CQComponent", &ok, "component_id", "none").isNull());
    EXPECT_TRUE(ok);

    EXPECT_TRUE(CHIntent::exists("CQComponent", &ok, "component_id", "C1"));
    EXPECT_TRUE(ok);
    EXPECT_FALSE(CHIntent::exists("CQComponent", &ok, "component_id", "none"));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(CHIntent::exists("CQComponent", &ok, QStringList{"component_id"},
                                 QStringList{"C1"}));
    EXPECT_EQ(CHIntent::count("CQComponent"), 2);
    EXPECT_EQ(CHIntent::count("CQFile"), 0);

    // A failing statement (the table is gone): false with ok false.
    ASSERT_TRUE(run("DROP TABLE CQComponent"));
    CaptureStdout();
    EXPECT_FALSE(CHIntent::exists("CQComponent", &ok, "component_id", "C1"));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(CHIntent::findAll("CQComponent", &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_EQ(CHIntent::count("CQComponent"), -1);
    const std::string printed = GetCapturedStdout();
    EXPECT_NE(printed.find(" Error 1 :: no such table: CQComponent"), std::string::npos);
}

// A query that breaks off after its first row is a failure, not a short list.
TEST_F(Find, QueryFailingPartWayReportsFailure)
{
    saveComponent("a.rpm", "C1", 0, 0);
    saveComponent("b.rpm", "C1", 0, 0);
    saveComponent("c.rpm", "C1", 0, 0);
    SIdQuery query;
    // abs() of the smallest integer raises an overflow error at the second row.
    query.sql = "SELECT h_id_h_LONGLONG FROM CQComponent WHERE CASE WHEN h_id_h_LONGLONG > ? "
                "THEN abs(-9223372036854775807 - 1) ELSE 1 END ORDER BY h_id_h_LONGLONG";
    // Binds the lowest id. With ids 1, 2 and 3, row 1 fails 1 > 1 and takes the ELSE branch, while
    // row 2 meets 2 > 1 and runs into the overflow.
    query.values = QStringList{QString::number(scalar("SELECT min(h_id_h_LONGLONG) FROM CQComponent"))};
    bool ok = true;
    CaptureStdout();
    const HIntentList found = CHIntent::loadByIds(query, "CQComponent", &ok);
    const std::string printed = GetCapturedStdout();
    EXPECT_FALSE(ok);
    // The record already found before the error is not handed out either.
    EXPECT_TRUE(found.isEmpty());
    EXPECT_NE(printed.find("Failed getting the next row"), std::string::npos);
}

// A record whose own load fails is never returned as if it had been read.
TEST_F(Find, RecordThatCannotBeLoadedIsNotReturned)
{
    const int a = saveComponent("a.rpm", "C1", 0, 1);
    saveComponent("b.rpm", "C1", 0, 1);
    // A link row of the first component that names a class nobody registered.
    ASSERT_TRUE(run(QString("INSERT INTO CQComponent_polymorphic (parent_id, child_id, "
                            "child_type, child_name) VALUES (%1, 1, 'CGone', 'files')")
                        .arg(a)));
    bool ok = true;
    // One record that cannot be loaded empties the whole list, although b.rpm matches as well and
    // is intact.
    EXPECT_TRUE(CHIntent::findBy("CQComponent", &ok, "component_id", "C1").isEmpty());
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_TRUE(CHIntent::findOne("CQComponent", &ok, "component_file_name", "a.rpm").isNull());
    EXPECT_FALSE(ok);
    // The other record still loads on its own.
    const HSharedPtr b = CHIntent::findOne("CQComponent", &ok, "component_file_name", "b.rpm");
    EXPECT_TRUE(ok);
    EXPECT_FALSE(b.isNull());
}

TEST_F(Find, IdQueryBuildersWriteTheirClauses)
{
    const HSharedPtr proto = CHIntent::prototype("CQComponent");
    ASSERT_FALSE(proto.isNull());
    SIdQuery q = proto->buildIdQuery("component_id", QStringList{"x"}, 0, 9999, "h_id", true,
                                     false, false);
    // One value gives a plain comparison, and an offset of 0 is left out of the LIMIT clause. The
    // trailing blank belongs to the expected text.
    EXPECT_EQ(q.sql, "SELECT h_id_h_LONGLONG FROM CQComponent WHERE component_id_h_STRING = ? "
                     "ORDER BY h_id_h_LONGLONG ASC LIMIT 9999 ");
    EXPECT_EQ(q.values, QStringList{"x"});
    // With both last flags true the statement also selects the two attachable columns and uses IN
    // with one placeholder per value. "LIMIT 5 , 10" skips five rows and returns at most ten.
    q = proto->buildIdQuery("component_id", QStringList{"a", "b"}, 5, 10, "version", false,
                            true, true);
    EXPECT_EQ(q.sql, "SELECT h_id_h_LONGLONG,attachable_type_h_STRING,attachable_id_h_LONGLONG "
                     "FROM CQComponent WHERE component_id_h_STRING IN (?,?) ORDER BY "
                     "version_h_LONGLONG DESC LIMIT 5 , 10");
    EXPECT_EQ(q.values, (QStringList{"a", "b"}));
    // Members become column names with their type suffix, and braced literals become placeholders
    // whose values follow in reading order, without the braces.
    q = proto->buildConditionQuery("version = {7} AND location_id = {loc 2}", 0, 1, "h_id", true);
    EXPECT_EQ(q.sql, "SELECT h_id_h_LONGLONG FROM CQComponent WHERE version_h_LONGLONG = ? AND "
                     "location_id_h_STRING = ? ORDER BY h_id_h_LONGLONG ASC LIMIT 1 ");
    EXPECT_EQ(q.values, (QStringList{"7", "loc 2"}));
    // An unknown member is reported by an empty statement, so a caller has to check sql before
    // running it.
    EXPECT_TRUE(proto->buildIdQuery("nope", QStringList{"x"}, 0, 1, "h_id", true, false, false)
                    .sql.isEmpty());
}

} // namespace
