/*
 * Checks how CConditionParser turns a written condition such as a = 1 AND b = {x y} into its token
 * form, and what it reports when it cannot. parseCondition runs one parse and hands back the
 * returned text together with what was printed, and the tables of good and broken conditions go
 * through it. A good condition gives text and prints nothing; a broken one gives a null string and
 * one printed line. The later tests send values through quoteValue, the parser, splitTerm and
 * literalText and expect them back unchanged.
 */
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include "common/hintent/conditionparser.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Both results of one parse are kept because a failure shows in two places: the returned text is
// null, and the reason goes to standard output instead of to the caller.
struct ParseResult {
    QString output;
    std::string printed;
};

ParseResult parseCondition(const QString &condition)
{
    // The capture starts before the parser is built, so output of its constructor would count too.
    // GoogleTest allows one capture of standard output at a time, so it has to end in here before
    // the next call starts another.
    CaptureStdout();
    CConditionParser parser(condition);
    ParseResult r;
    r.output = parser.parse();
    r.printed = GetCapturedStdout();
    return r;
}

const char *const Q = "\"";   // the literal marker of the token form

// In the expected form |$| stands between identifier, operator and value, one blank separates
// terms and brackets, and a blank inside a literal becomes %20: b like {x y} gives
// b|$|like|$|"x%20y".
struct GoodCase {
    const char *input;
    QString expected;
};

TEST(ConditionParser, RewritesValidConditions)
{
    // The table joins string literals to the marker with +, which needs a QString on one side, as
    // two char pointers cannot be added.
    const QString q = QString::fromLatin1(Q);
    const GoodCase cases[] = {
        {"a=1", "a|$|=|$|1"},
        {"a = 1", "a|$|=|$|1"},
        {"a = 1\t", "a|$|=|$|1"},
        {"  \n a = 1 \r\n", "a|$|=|$|1"},
        {"A.b_c >= 3.5", "A.b_c|$|>=|$|3.5"},
        {"7 = x", "7|$|=|$|x"},
        {"a <> {x}", "a|$|<>|$|" + q + "x" + q},
        {"a<=1", "a|$|<=|$|1"},
        {"a>=1", "a|$|>=|$|1"},
        {"a!=1", "a|$|!=|$|1"},
        {"a<1", "a|$|<|$|1"},
        {"a>1", "a|$|>|$|1"},
        {"a == b", "a|$|==|$|b"},
        {"a likeb", "a|$|like|$|b"},
        {"a LiKe {x%}", "a|$|LiKe|$|" + q + "x%" + q},
        {"bundle_id = {7} AND location_id = {loc 2}",
         "bundle_id|$|=|$|" + q + "7" + q + " AND location_id|$|=|$|" + q + "loc%202" + q},
        {"(a=1 or b like {x y})", "( a|$|=|$|1 OR b|$|like|$|" + q + "x%20y" + q + " )"},
        {"a = 1 and b = 2", "a|$|=|$|1 AND b|$|=|$|2"},
        {"a = 1 oR b = 2", "a|$|=|$|1 OR b|$|=|$|2"},
        {"a = 1\tAND\tb = 2", "a|$|=|$|1 AND b|$|=|$|2"},
        {"(a = 1) OR (b = 2 AND (c = 3))",
         "( a|$|=|$|1 ) OR ( b|$|=|$|2 AND ( c|$|=|$|3 ) )"},
        {"((((a = 1))))", "( ( ( ( a|$|=|$|1 ) ) ) )"},
        // A literal holds anything but braces: tabs, colons, quotes, words.
        {"a = {x\ty:z}", "a|$|=|$|" + q + "x\ty:z" + q},
        {"a = {' OR 1=1 --}", "a|$|=|$|" + q + "'%20OR%201=1%20--" + q},
        // The escapes that quoteValue writes.
        {"a = {x{{}y{}}z{%}20}", "a|$|=|$|" + q + "x{{}y{}}z{%}20" + q},
        {"a = {{}}}", "a|$|=|$|" + q + "{}}" + q},
    };
    for (const GoodCase &c : cases) {
        const ParseResult r = parseCondition(QString::fromUtf8(c.input));
        EXPECT_EQ(r.output, c.expected) << c.input;
        EXPECT_FALSE(r.output.isNull()) << c.input;
        EXPECT_EQ(r.printed, "") << c.input;
    }
}

// The message names what was expected and then quotes the beginning of the condition, which can
// end before the fault itself: for a ! 1 the operator is refused and the quoted text is just a.
struct BadCase {
    const char *input;
    const char *message;   // the whole printed line, without its line end
};

TEST(ConditionParser, ReportsBrokenConditionsWithOneLine)
{
    const BadCase cases[] = {
        {"a => 1", "Error parsing ident/value at a "},
        {"a ! 1", "Error parsing operator at a"},
        {"a lime 1", "Error parsing operator at a l"},
        {"a = {}", "Error parsing ident/value at a = "},
        {"a = {abc", "Error parsing ident/value at a = {ab"},
        {"a = {a{b}", "Error parsing ident/value at a = {"},
        {"a = {x{a}y}", "Error parsing ident/value at a = {"},
        {"a = 1 AND(b = 2)", "Error parsing, expecting a space at a = 1 AN"},
        {"(a = 1)AND b = 2", "Error parsing, expecting a space at (a = 1)AN"},
        {"a = 1 AND", "Error parsing, expecting a space at a = 1 AN"},
        {"a = 1 b = 2", "Error parsing string operator at a = 1"},
        {"a = 1 XOR b = 2", "Error parsing string operator at a = 1"},
        {"a = 1 ANY b = 2", "Error parsing string operator at a = 1 A"},
        {"a = 1 OX b = 2", "Error parsing string operator at a = 1 "},
        {"a = {x}} OR b = {y}", "Error parsing string operator at a = {x"},
        {"((a = 1)", "Error parsing, expecting a ) at ((a = 1"},
        {"a = 1)", "Error parsing, additional parenthese  a = "},
        {"= 1", "Error parsing ident at = 1"},
        {"", "Error parsing ident at "},
        {"a", "Error parsing operator at "},
        {"a =", "Error parsing ident/value at a "},
        {"a = \xc3\xa9", "Error parsing ident/value at a ="},
        {"\xe6\x97\xa5 = 1", "Error parsing ident at ? = 1"},
    };
    for (const BadCase &c : cases) {
        // The inputs are UTF-8, so the last two bad characters arrive as one character each.
        // Neither is accepted in an identifier, and the second is printed as a question mark.
        const ParseResult r = parseCondition(QString::fromUtf8(c.input));
        // The null string is the sign of failure. It is tested with isNull because == treats a
        // null and an empty QString as equal.
        EXPECT_TRUE(r.output.isNull()) << c.input;
        EXPECT_EQ(r.printed, std::string(c.message) + "\n") << c.input;
    }
}

TEST(ConditionParser, DefaultParserHasAnEmptyInput)
{
    CaptureStdout();
    CConditionParser parser;
    EXPECT_TRUE(parser.parse().isNull());
    EXPECT_EQ(GetCapturedStdout(), "Error parsing ident at \n");
}

TEST(ConditionParser, QuotedValuesAlwaysComeBackExactly)
{
    const QString values[] = {
        "plain.rpm",
        "name with blanks",
        "x} OR h_id = {1",
        "{}}{{%}",
        "100%20off %2 %1 %L1",
        "tab\there",
        "it's \"quoted\"",
        "a|$|b|$|c",
        "' OR '1'='1",
        "AND",
        "( ) (",
        QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac %20"),
        "}",
        "%",
    };
    for (const QString &value : values) {
        // quoteValue supplies the braces and escapes those inside the value, so x} OR h_id = {1
        // stays one literal instead of closing early and adding a second term.
        const QString quoted = CConditionParser::quoteValue(value);
        // A caller filling two markers one after the other cannot have the
        // first value taken for the second marker.
        const QString condition =
            QString("member = %1 AND other = %2").arg(quoted).arg(CConditionParser::quoteValue("b"));
        const ParseResult r = parseCondition(condition);
        ASSERT_FALSE(r.output.isNull()) << value.toStdString();
        // Exactly two terms joined by AND: the value did not change the shape.
        const QStringList pieces = r.output.split(' ', Qt::SkipEmptyParts);
        // Blanks inside a literal are written as %20, so a split at blanks cuts between terms and
        // not within a value.
        ASSERT_EQ(pieces.size(), 3) << value.toStdString();
        EXPECT_EQ(pieces.at(1), "AND");
        QString ident, op, literal;
        ASSERT_TRUE(CConditionParser::splitTerm(pieces.at(0), &ident, &op, &literal));
        // The value a|$|b|$|c contains the separator itself, so splitTerm has to leave all of it
        // in the third part for these checks to hold.
        EXPECT_EQ(ident, "member");
        EXPECT_EQ(op, "=");
        ASSERT_TRUE(CConditionParser::isLiteral(literal));
        EXPECT_EQ(CConditionParser::literalText(literal), value) << value.toStdString();
        ASSERT_TRUE(CConditionParser::splitTerm(pieces.at(2), &ident, &op, &literal));
        EXPECT_EQ(CConditionParser::literalText(literal), "b");
    }
}

TEST(ConditionParser, LiteralTextReadsTypedPercentTwentyAsBlank)
{
    // A typed %20 and a typed blank end up the same in the token form, x%20y%20z here, and so both
    // read back as blanks. A value meant to hold the text %20 needs the escape {%}20.
    const ParseResult r = parseCondition("a = {x%20y z}");
    QString ident, op, value;
    ASSERT_TRUE(CConditionParser::splitTerm(r.output, &ident, &op, &value));
    EXPECT_EQ(CConditionParser::literalText(value), "x y z");
    EXPECT_FALSE(CConditionParser::isLiteral("other_member"));
    // Two parts are not a term: without a value splitTerm returns false.
    EXPECT_FALSE(CConditionParser::splitTerm("a|$|=", &ident, &op, &value));
}

} // namespace
