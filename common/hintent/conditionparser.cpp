/*
 * Rewrites a condition text into blank-separated tokens, with static helpers that write values
 * into a condition and read them back out of the tokens. parse() drives a hand-written reader
 * whose methods look ahead with peekChar, consume with nextChar and append what they accept to
 * m_output, so position, nesting depth and output advance together. Nothing is ever un-read: a
 * mismatch either leaves the input untouched for the next alternative or ends in fail(), whose
 * exception parse() turns into a null result. quoteValue serves before parsing; splitTerm,
 * isLiteral and literalText work on the result.
 */
#include "common/hintent/conditionparser.h"

#include <cstdio>

namespace {

// Neither "|" nor "$" can occur in an identifier or operator, so the first two separators of a
// term token are the ones parseTerm wrote.
const QString kTermSeparator = QStringLiteral("|$|");

// ASCII only, and a digit may come first, so an unbraced number such as 3.5 passes as a value
// while -3 does not.
bool isIdentChar(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
           u == '.' || u == '_';
}

// The characters that quoteValue escapes inside a literal as "{" c "}".
bool isEscapable(QChar c)
{
    return c == QLatin1Char('{') || c == QLatin1Char('}') || c == QLatin1Char('%');
}

} // namespace

CParserException::CParserException(const QString &message) : m_message(message) {}

CParserException::~CParserException() {}

CConditionParser::CConditionParser() : m_position(-1), m_depth(0), m_output(), m_input("") {}

// Trimming matters for the output too: a trailing blank would count as the blank before a logical
// operator and leave the result ending in a space.
CConditionParser::CConditionParser(const QString &condition)
    : m_position(-1), m_depth(0), m_output(), m_input(condition.trimmed())
{
}

CConditionParser::~CConditionParser() {}

// Example: "(a = {x y}) and b > 3" becomes ( a|$|=|$|"x%20y" ) AND b|$|>|$|3. The position is
// never rewound, so an object yields its result once; a second call after a success finds no
// identifier and returns null.
QString CConditionParser::parse()
{
    try {
        for (;;) {
            // Opening parentheses and blanks before the term.
            for (;;) {
                const bool paren = parseOpenParen();
                const bool blanks = skipBlanks();
                if (!paren && !blanks)
                    break;
            }
            parseTerm();
            // Closing parentheses and blanks after it.
            bool blanksBefore = false;
            for (;;) {
                const bool paren = parseCloseParen();
                const bool blanks = skipBlanks();
                if (!paren && !blanks)
                    break;
                // Only the last round that consumed something counts, so the blank must stand
                // directly before the operator: "(a = b) and" passes, "(a = b )and" does not.
                blanksBefore = blanks;
            }
            if (blanksBefore)
                m_output += QLatin1Char(' ');
            // False here means the end of the input; any other text that is not AND or OR has
            // already thrown.
            if (parseLogicalOperator()) {
                if (blanksBefore && skipBlanks()) {
                    m_output += QLatin1Char(' ');
                    continue;
                }
                fail("Error parsing, expecting a space at ");
            }
            // Depth is carried across the logical operators, so a parenthesis opened before one
            // term may close after a later one; only here must the count be back at zero.
            if (m_depth != 0)
                fail("Error parsing, expecting a ) at ");
            return m_output;
        }
    } catch (const CParserException &error) {
        printf("%s\n", error.m_message.toLatin1().constData());
        fflush(stdout);
        m_output = QString();
        return QString();
    }
}

// Example: 5%{a becomes {5{%}{{}a}. Escaping "%" keeps a "%20" in the value from being read back
// as a blank.
QString CConditionParser::quoteValue(const QString &value)
{
    QString quoted;
    quoted.reserve(value.size() + 8);
    quoted += QLatin1Char('{');
    for (const QChar c : value) {
        if (isEscapable(c)) {
            quoted += QLatin1Char('{');
            quoted += c;
            quoted += QLatin1Char('}');
        } else {
            quoted += c;
        }
    }
    quoted += QLatin1Char('}');
    return quoted;
}

// The value may itself contain the separator, as only the first two are looked for. On false the
// three results are left unwritten.
bool CConditionParser::splitTerm(const QString &token, QString *ident, QString *op,
                                 QString *value)
{
    const int first = token.indexOf(kTermSeparator);
    if (first < 0)
        return false;
    const int second = token.indexOf(kTermSeparator, first + kTermSeparator.size());
    if (second < 0)
        return false;
    *ident = token.left(first);
    *op = token.mid(first + kTermSeparator.size(), second - first - kTermSeparator.size());
    *value = token.mid(second + kTermSeparator.size());
    return true;
}

// The opening quote decides alone, since an unbraced value holds only identifier characters.
bool CConditionParser::isLiteral(const QString &value)
{
    return value.startsWith(QLatin1Char('"'));
}

QString CConditionParser::literalText(const QString &value)
{
    // Exactly one character is cut from each end, so quotes within the literal survive; a text too
    // short to hold both quotes gives an empty one.
    const QString inner = value.size() >= 2 ? value.mid(1, value.size() - 2) : QString("");
    QString text;
    text.reserve(inner.size());
    const int n = inner.size();
    for (int i = 0; i < n;) {
        // One pass from left to right that never rescans its own output: {%}20 gives "%" and then
        // plain "20", not a blank.
        if (inner.at(i) == QLatin1Char('{') && i + 2 < n && isEscapable(inner.at(i + 1)) &&
            inner.at(i + 2) == QLatin1Char('}')) {
            text += inner.at(i + 1);
            i += 3;
        } else if (inner.midRef(i, 3) == QLatin1String("%20")) {
            text += QLatin1Char(' ');
            i += 3;
        } else {
            text += inner.at(i);
            ++i;
        }
    }
    return text;
}

// ---- character primitives ------------------------------------------------

QChar CConditionParser::nextChar()
{
    // m_position is the index of the last character consumed, -1 at first. At the end it stays
    // put, so repeated calls cannot run past the input.
    if (m_position + 1 < m_input.size()) {
        ++m_position;
        return m_input.at(m_position);
    }
    return QChar(0);
}

QChar CConditionParser::peekChar(int n) const
{
    const int index = m_position + n;
    if (index >= 0 && index < m_input.size())
        return m_input.at(index);
    return QChar(0);
}

QChar CConditionParser::currentChar() const
{
    if (m_position >= 0 && m_position < m_input.size())
        return m_input.at(m_position);
    return QChar(0);
}

// Blanks are dropped, not copied; callers write the blanks of the output themselves. A line break
// inside the condition is not a blank and fails as unexpected text.
bool CConditionParser::skipBlanks()
{
    bool consumed = false;
    while (peekChar(1) == QLatin1Char(' ') || peekChar(1) == QLatin1Char('\t')) {
        nextChar();
        consumed = true;
    }
    return consumed;
}

void CConditionParser::fail(const char *text) const
{
    // The input up to, not including, the last character consumed; the
    // whole input while nothing has been consumed (left(-1)).
    throw CParserException(QString::fromLatin1(text) + m_input.left(m_position));
}

// ---- structure -----------------------------------------------------------

bool CConditionParser::parseOpenParen()
{
    if (peekChar(1) != QLatin1Char('('))
        return false;
    nextChar();
    m_output += QLatin1String("( ");
    ++m_depth;
    return true;
}

bool CConditionParser::parseCloseParen()
{
    if (peekChar(1) != QLatin1Char(')'))
        return false;
    m_output += QLatin1String(" )");
    --m_depth;
    // Checked before the parenthesis is consumed; the " )" already appended does no harm because
    // parse() discards the output on failure.
    if (m_depth < 0)
        fail("Error parsing, additional parenthese  ");
    nextChar();
    return true;
}

// Blanks around the operator are optional, except before "like", whose letters the greedy
// identifier would otherwise swallow.
void CConditionParser::parseTerm()
{
    skipBlanks();
    parseIdent();
    skipBlanks();
    m_output += kTermSeparator;
    parseOperator();
    m_output += kTermSeparator;
    skipBlanks();
    parseValue();
}

void CConditionParser::parseIdent()
{
    if (!matchIdentChars())
        fail("Error parsing ident at ");
}

bool CConditionParser::matchIdentChars()
{
    bool consumed = false;
    while (isIdentChar(peekChar(1))) {
        m_output += nextChar();
        consumed = true;
    }
    return consumed;
}

void CConditionParser::parseOperator()
{
    // The order is free for the symbols because parseLess and parseGreater refuse the longer
    // operators. parseLike must stay last: it consumes letters while matching, and a partial match
    // has to lead straight to fail().
    if (parseLess() || parseGreater() || parseEqual() || parseLessEqual() ||
        parseGreaterEqual() || parseNotEqual() || parseLike())
        return;
    fail("Error parsing operator at ");
}

void CConditionParser::parseValue()
{
    // A broken literal returns false with its "{" already consumed, yet cannot pass as an
    // identifier: reading stopped at a brace or the end of the input, so matchIdentChars finds
    // nothing and fail() follows.
    if (parseBracedValue())
        return;
    if (matchIdentChars())
        return;
    fail("Error parsing ident/value at ");
}

bool CConditionParser::parseBracedValue()
{
    if (!parseOpenBrace())
        return false;
    bool consumed = false;
    for (;;) {
        const QChar c = peekChar(1);
        // A null character alone does not mean the end, as the text may contain one; the position
        // decides.
        if (c.isNull() && m_position + 1 >= m_input.size())
            break;
        if (c == QLatin1Char('{')) {
            // "{" x "}" with x one of "{", "}", "%": that character, taken
            // literally (written by quoteValue).
            if (isEscapable(peekChar(2)) && peekChar(3) == QLatin1Char('}')) {
                nextChar();
                const QChar escaped = nextChar();
                nextChar();
                // The escape is copied whole, not resolved, so that literalText can still tell an
                // escaped "%" from the start of a "%20".
                m_output += QLatin1Char('{');
                m_output += escaped;
                m_output += QLatin1Char('}');
                consumed = true;
                continue;
            }
            // A "{" that starts no escape ends the reading, and parseCloseBrace then refuses it.
            break;
        }
        if (c == QLatin1Char('}'))
            break;
        nextChar();
        // Keeps the token free of spaces, which separate tokens in the output.
        if (c == QLatin1Char(' '))
            m_output += QLatin1String("%20");
        else
            m_output += c;
        consumed = true;
    }
    if (!consumed)
        return false;
    return parseCloseBrace();
}

bool CConditionParser::parseOpenBrace()
{
    if (peekChar(1) != QLatin1Char('{'))
        return false;
    nextChar();
    m_output += QLatin1Char('"');
    return true;
}

bool CConditionParser::parseCloseBrace()
{
    if (peekChar(1) != QLatin1Char('}'))
        return false;
    nextChar();
    m_output += QLatin1Char('"');
    return true;
}

// Written in capitals whatever the input's case. It does not check what follows the word; parse()
// demands the blank, which is what rejects "andb".
bool CConditionParser::parseLogicalOperator()
{
    const QChar c = peekChar(1);
    if (c.isNull() && m_position + 1 >= m_input.size())
        return false;
    if (c == QLatin1Char('A') || c == QLatin1Char('a')) {
        m_output += nextChar().toUpper();
        const QChar n = peekChar(1);
        if (n != QLatin1Char('N') && n != QLatin1Char('n'))
            fail("Error parsing string operator at ");
        m_output += nextChar().toUpper();
        const QChar d = peekChar(1);
        if (d != QLatin1Char('D') && d != QLatin1Char('d'))
            fail("Error parsing string operator at ");
        m_output += nextChar().toUpper();
        return true;
    }
    if (c == QLatin1Char('O') || c == QLatin1Char('o')) {
        m_output += nextChar().toUpper();
        const QChar r = peekChar(1);
        if (r != QLatin1Char('R') && r != QLatin1Char('r'))
            fail("Error parsing string operator at ");
        m_output += nextChar().toUpper();
        return true;
    }
    fail("Error parsing string operator at ");
}

// ---- operators, in the order in which they are tried ---------------------

bool CConditionParser::parseLess()
{
    if (peekChar(1) != QLatin1Char('<') || peekChar(2) == QLatin1Char('=') ||
        peekChar(2) == QLatin1Char('>'))
        return false;
    nextChar();
    m_output += QLatin1Char('<');
    return true;
}

bool CConditionParser::parseGreater()
{
    if (peekChar(1) != QLatin1Char('>') || peekChar(2) == QLatin1Char('='))
        return false;
    nextChar();
    m_output += QLatin1Char('>');
    return true;
}

// "=" and "==" are both accepted and kept as typed.
bool CConditionParser::parseEqual()
{
    if (peekChar(1) != QLatin1Char('='))
        return false;
    nextChar();
    m_output += QLatin1Char('=');
    if (peekChar(1) == QLatin1Char('=')) {
        nextChar();
        m_output += QLatin1Char('=');
    }
    return true;
}

bool CConditionParser::parseLessEqual()
{
    if (peekChar(1) != QLatin1Char('<') || peekChar(2) != QLatin1Char('='))
        return false;
    nextChar();
    nextChar();
    m_output += QLatin1String("<=");
    return true;
}

bool CConditionParser::parseGreaterEqual()
{
    if (peekChar(1) != QLatin1Char('>') || peekChar(2) != QLatin1Char('='))
        return false;
    nextChar();
    nextChar();
    m_output += QLatin1String(">=");
    return true;
}

bool CConditionParser::parseNotEqual()
{
    const QChar first = peekChar(1);
    const QChar second = peekChar(2);
    if (!((first == QLatin1Char('!') && second == QLatin1Char('=')) ||
          (first == QLatin1Char('<') && second == QLatin1Char('>'))))
        return false;
    m_output += nextChar();
    m_output += nextChar();
    return true;
}

// Unlike AND and OR, the word keeps the letter case of the input.
bool CConditionParser::parseLike()
{
    static const char kLetters[] = "like";
    for (int i = 0; i < 4; ++i) {
        if (peekChar(1).toLower() != QLatin1Char(kLetters[i]))
            return false;
        m_output += nextChar();
    }
    return true;
}
