#ifndef FWR_COMMON_HINTENT_CONDITIONPARSER_H
#define FWR_COMMON_HINTENT_CONDITIONPARSER_H

#include <QChar>
#include <QString>

#include <exception>

// Thrown by the parser's own operations and caught by CConditionParser::parse.
// The text is read through m_message, never through what().
class CParserException : public std::exception
{
public:
    explicit CParserException(const QString &message);
    virtual ~CParserException();

    QString m_message;
};

// Checks a condition text against the condition grammar and rewrites it into
// the token form that the query builders of CHIntent turn into a WHERE clause.
//
// Grammar (blanks are spaces and tabs):
//   condition = { "(" | blank } term { ")" | blank } [ blank logop blank condition ]
//   term      = ident op value
//   ident     = one or more of a-z A-Z 0-9 . _
//   op        = < > = == <= >= != <> like (like in any letter case)
//   value     = "{" literal "}" | ident
//   logop     = AND | OR (any letter case)
// A braced value is a literal text, compared with the column as a bound
// statement parameter; an unbraced value names a second member.
//
// Token form: terms become ident|$|op|$|value with no blank inside; a literal
// is written between double quotes with each space as %20; the tokens "(",
// ")", "AND" and "OR" stand between single blanks.
//
// OUTSIDE VALUES IN CONDITIONS
// ----------------------------
// Inside a literal the characters "{" and "}" end or break the literal, and a
// typed "%20" is read as a blank. A value that comes from outside (file names,
// ids, texts of packages or of the database) must therefore never be pasted
// between braces by hand. Every caller writes such a value through
// CConditionParser::quoteValue, which returns the complete braced literal:
//
//   const QString condition = QStringLiteral("bundle_id = %1 AND location_id = %2")
//       .arg(CConditionParser::quoteValue(bundleId),
//            CConditionParser::quoteValue(locationId));
//
// Whatever the value holds (braces, quotes, blanks, "%20", AND/OR, SQL text,
// "%1" markers), the condition keeps its shape and the literal compares with
// exactly that text. Within a literal, "{{}", "{}}" and "{%}" stand for a
// literal "{", "}" and "%" (quoteValue writes them); the query builders read
// them back with CConditionParser::literalText. An empty value cannot be
// expressed: "{}" breaks the grammar and the condition selects nothing.
// With LIKE, the "%" and "_" of a quoted value still act as wildcards.
class CConditionParser
{
public:
    CConditionParser();
    explicit CConditionParser(const QString &condition);
    virtual ~CConditionParser();

    // The rewritten condition, or a null text when the condition breaks the
    // grammar (the parser's message is then printed on standard output).
    QString parse();

    // The braced literal that stands for value exactly (see above).
    static QString quoteValue(const QString &value);

    // Splits a term token into identifier, operator and value. The value is
    // everything after the second "|$|". False when the token has fewer parts.
    static bool splitTerm(const QString &token, QString *ident, QString *op, QString *value);
    // Whether a term value is a literal (written between double quotes).
    static bool isLiteral(const QString &value);
    // The text of a literal term value: the enclosing quotes removed, every
    // "%20" read as a blank and the escapes of quoteValue undone.
    static QString literalText(const QString &value);

private:
    QChar nextChar();
    QChar peekChar(int n) const;
    QChar currentChar() const;
    bool skipBlanks();

    bool parseOpenParen();
    bool parseCloseParen();
    void parseTerm();
    void parseIdent();
    bool matchIdentChars();
    void parseOperator();
    void parseValue();
    bool parseBracedValue();
    bool parseOpenBrace();
    bool parseCloseBrace();
    bool parseLogicalOperator();

    bool parseLess();
    bool parseGreater();
    bool parseEqual();
    bool parseLessEqual();
    bool parseGreaterEqual();
    bool parseNotEqual();
    bool parseLike();

    [[noreturn]] void fail(const char *text) const;

    int m_position;
    int m_depth;
    QString m_output;
    QString m_input;
};

#endif
