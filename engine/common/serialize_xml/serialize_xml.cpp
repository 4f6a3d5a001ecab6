/*
 * Turns XML bytes into a Qt DOM tree, reads single values out of it, and adds elements and
 * attributes to it. A read by tag name goes through an element search, takes the found element's
 * text and, for numbers and booleans, converts it; a failure at any step is reported and answered
 * with false or a null node. Writing runs the other way: the document creates an element, the
 * element is hung into the tree, and a text or CDATA node is put inside it. No state is kept
 * between calls, so everything lives in the document and the out parameters the caller passes.
 */
#include "engine/common/serialize_xml/serialize_xml.h"

#include <QXmlStreamReader>

#include "common/hintent/hintent_forms.h"

SSerializeXMLEntry::SSerializeXMLEntry()
    : size(8), target(nullptr), typeName(QStringLiteral("UNKNWON"))
{
}

namespace {

// The value of the node's first child: the text of a text or CDATA node, an
// empty text for any other kind or when there is no child.
QString firstChildValue(const QDomNode &node)
{
    // Looking no further than the first child means mixed content is cut short: <a>x<b/>y</a>
    // gives "x", and <a><b/>x</a> gives an empty text because the first child is an element.
    const QDomNode child = node.firstChild();
    if (child.isText() || child.isCDATASection())
        return child.nodeValue();
    return QString();
}

// Reads the text of a tag for the typed readers; false (reported) when the
// tag is missing.
bool typedTagText(const QDomElement &parent, const QString &tag, QString &text,
                  const char *missingDetail)
{
    // The QString overload has already reported the miss when it returns false; the second report
    // below adds which type was being read.
    if (SerializeXMLFindTagData(parent, tag, text))
        return true;
    SerializeXMLReportNotFound(QLatin1String(missingDetail), parent, tag);
    return false;
}

// Whole decimal number in the unsigned 32-bit range.
bool toUnsigned32(const QString &text, quint32 &value)
{
    // A minus sign after optional blanks refuses the text before any conversion, so "-0" is turned
    // down just like "-1".
    if (text.trimmed().startsWith(QLatin1Char('-')))
        return false;
    bool ok = false;
    // Parsing in 64 bits lets the range be tested before narrowing: "4294967295" is accepted,
    // while "4294967296" parses but is refused instead of wrapping to 0. On refusal value is left
    // untouched.
    const qulonglong parsed = text.toULongLong(&ok, 10);
    if (!ok || parsed > 0xFFFFFFFFull)
        return false;
    value = quint32(parsed);
    return true;
}

// Only the two words count, in any letter case. Nothing is trimmed and digits are not understood,
// so " true" and "1" are both refused, and value then keeps what it held.
bool toBoolean(const QString &text, bool &value)
{
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        value = true;
        return true;
    }
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        value = false;
        return true;
    }
    return false;
}

// Adds an element holding one text or CDATA node.
QDomElement addValueNode(QDomDocument &document, QDomElement &parent, const QString &tag,
                         const QString &value, bool cdata)
{
    // SerializeXMLAddNode hands back the new element even when it could not be appended, so a
    // non-null result does not prove success. Comparing the parent node catches that case and
    // returns before a value is created for it.
    QDomElement element = SerializeXMLAddNode(document, parent, tag);
    if (element.isNull() || element.parentNode() != parent)
        return element;
    // Both branches are turned into QDomNode so that the conditional has one type and the code
    // below can treat text and CDATA alike.
    const QDomNode valueNode = cdata ? QDomNode(document.createCDATASection(value))
                                     : QDomNode(document.createTextNode(value));
    // The element is already in the tree at this point, so this failure leaves it there without a
    // value and still returns it.
    if (valueNode.isNull()) {
        SerializeXMLReportError(
            cdata ? QStringLiteral("SerializeXMLAddCData: Failed to create CData node for <%1>.").arg(tag)
                  : QStringLiteral("SerializeXMLAddData: Failed to create text node for <%1>.").arg(tag));
        return element;
    }
    // The two-argument form of arg fills both places in one pass, so a value that itself contains
    // "%2" is not expanded again.
    if (element.appendChild(valueNode).isNull())
        SerializeXMLReportError(
            (cdata ? QStringLiteral("SerializeXMLAddCData: Failed to append CData text<%1> into tag<%2>.")
                   : QStringLiteral("SerializeXMLAddData: Failed to append text<%1> into tag<%2>."))
                .arg(value, tag));
    return element;
}

} // namespace

// ---------------------------------------------------------------------------
// Documents
// ---------------------------------------------------------------------------

bool SerializeXMLParseDocument(const QByteArray &xml, QDomDocument &document)
{
    using namespace hintentforms;
    // The size test comes before any parsing, so an oversized input costs nothing more. A document
    // of exactly kMaxDocumentSize bytes still passes. Every refusal before setContent leaves the
    // caller's document as it was.
    if (xml.size() > kMaxDocumentSize) {
        SerializeXMLReportError(tooLargeMessage());
        return false;
    }
    // A first pass with the stream reader refuses what the DOM would expand
    // or recurse on: entity declarations and too deep nesting.
    QXmlStreamReader reader(xml);
    if (!advanceToRootElement(reader)) {
        SerializeXMLReportError(reader.errorString());
        return false;
    }
    // The root counts as level 1 because the loop only sees the tokens that follow it.
    int depth = 1;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // The && makes depth grow on start elements only, and the matching end element takes it
        // back, so siblings do not add up. With a limit of 3, <a><b><c/></b></a> passes and one
        // more level inside c is refused.
        if (token == QXmlStreamReader::StartElement && ++depth > kMaxDepth) {
            SerializeXMLReportError(tooDeepMessage());
            return false;
        }
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    // atEnd() also turns true when the reader hits an error, so leaving the loop does not yet mean
    // the input was well formed.
    if (reader.hasError()) {
        SerializeXMLReportError(reader.errorString());
        return false;
    }
    QString error;
    // The DOM parser starts again from the first byte; nothing from the stream pass is reused
    // beyond the fact that it succeeded.
    if (!document.setContent(xml, &error)) {
        SerializeXMLReportError(error);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Error reporting
// ---------------------------------------------------------------------------

void SerializeXMLReportError(const QString &message)
{
    // With the text dropped here, a caller learns of a failure only from the return value, the out
    // parameter or a thrown QString. Several reports for one miss along a call chain are therefore
    // harmless.
    Q_UNUSED(message);
}

// Picks the sentence by what is known, then puts the detail on a second line. Tag "Size", node
// "Package" and detail "x" give "Failed to find <Size> in Node<Package>." followed by "x". A null
// node is tested first because it has no name to print.
void SerializeXMLReportNotFound(const QString &detail, const QDomNode &node, const QString &tag)
{
    const QString name = tag.isEmpty() ? QStringLiteral("Empty String") : tag;
    QString message;
    if (node.isNull())
        message = QStringLiteral("The specified target node is NULL while try to find <%1> in it.").arg(name);
    else if (detail.isEmpty())
        message = QStringLiteral("There is no <%1> in Node<%2>.").arg(name, node.nodeName());
    else
        message = QStringLiteral("Failed to find <%1> in Node<%2>.").arg(name, node.nodeName());
    if (!detail.isEmpty())
        message += QLatin1Char('\n') + detail;
    SerializeXMLReportError(message);
}

// ---------------------------------------------------------------------------
// Finding elements
// ---------------------------------------------------------------------------

QDomNodeList SerializeXMLFindNodeList(const QDomElement &parent, const QString &tag)
{
    // Only a null parent is reported. A parent without matches gives an empty list silently, so
    // the caller has to test for that.
    if (parent.isNull()) {
        SerializeXMLReportError(
            QStringLiteral("SerializeXMLFindNodeList: the parent node of tag <%1> is empty.").arg(tag));
        return QDomNodeList();
    }
    // Qt keeps these lists live: adding or removing matching elements while walking the list by
    // index shifts the positions.
    return parent.elementsByTagName(tag);
}

namespace {

// The one element of the list; null (reported) when there is none; throws
// the text when there are several.
QDomElement onlyElement(const QDomNode &start, const QDomNodeList &list, const QString &tag,
                        const QString &multipleText)
{
    // A start without children is told apart from a missing tag only in the message; both give a
    // null element.
    if (start.isNull() || !start.hasChildNodes()) {
        SerializeXMLReportError(QStringLiteral("SerializeXMLFindNode: Parent tag is empty."));
        return QDomElement();
    }
    if (list.isEmpty()) {
        SerializeXMLReportError(QStringLiteral("SerializeXMLFindNode: Required tag %1 not found").arg(tag));
        return QDomElement();
    }
    // Matches at any depth count, so <r><a/><b><a/></b></r> searched for "a" has two and throws.
    // The text is thrown by value as a QString, which is the type a handler must name.
    if (list.size() > 1)
        throw multipleText;
    return list.at(0).toElement();
}

} // namespace

// A search from the document takes in the root element, which a search starting at the root
// element itself leaves out.
QDomElement SerializeXMLFindNode(const QDomDocument &document, const QString &tag)
{
    return onlyElement(document, document.elementsByTagName(tag), tag,
                       QStringLiteral("SerializeXMLFindNode(QDomDocument, QString): Multiple elements\n"));
}

QDomElement SerializeXMLFindNode(const QDomElement &parent, const QString &tag)
{
    return onlyElement(parent, parent.elementsByTagName(tag), tag,
                       QStringLiteral("SerializeXMLFindNode(QDomElement, %1): Multiple elements\n").arg(tag));
}

// Unlike the two-argument searches, this one never throws for duplicates: the parent's name picks
// among them and the first fit wins.
QDomElement SerializeXMLFindNode(const QDomElement &start, const QString &tag,
                                 const QString &parentName)
{
    const QDomNodeList list = start.elementsByTagName(tag);
    if (list.isEmpty()) {
        SerializeXMLReportError(QStringLiteral("SerializeXMLFindNode: Required tag %1 not found").arg(tag));
        return QDomElement();
    }
    // Only the immediate parent is compared. In <r><x><id/></x><y><id/></y></r>, asking for "id"
    // under "y" skips the first id, whose parent is x, and returns the second.
    for (int i = 0; i < list.size(); ++i) {
        const QDomNode node = list.at(i);
        if (node.parentNode().nodeName() == parentName)
            return node.toElement();
    }
    // Reached when the tag exists but sits under other parents, which the message keeps apart from
    // a tag that is absent.
    SerializeXMLReportError(
        QStringLiteral("SerializeXMLFindNode: Required tag %1 found while its parent node is not %2.")
            .arg(tag, parentName));
    return QDomElement();
}

QDomNode FindDomNode(const QDomElement &parent, const QString &tag)
{
    if (parent.isNull()) {
        SerializeXMLReportError(QStringLiteral("FindDomNode: node<%1>'s Parent node is empty.").arg(tag));
        return QDomNode();
    }
    // The search covers all depths in document order, so a nested element can win over a direct
    // child: <r><a><id>1</id></a><id>2</id></r> gives the id holding 1. The text readers that call
    // this inherit that choice.
    const QDomNodeList list = parent.elementsByTagName(tag);
    if (list.isEmpty()) {
        SerializeXMLReportError(QStringLiteral("FindTextNode: Required tag %1 not found").arg(tag));
        return QDomNode();
    }
    // Several matches are only a warning here, and the first is still returned, where
    // SerializeXMLFindNode with the same arguments would throw.
    if (list.size() > 1)
        SerializeXMLReportError(QStringLiteral("Warning: FindTextNode: Tag %1 has multiple elements").arg(tag));
    return list.at(0);
}

bool SerializeXMLHasChild(const QDomElement &element, const QString &tag)
{
    // firstChildElement with an empty name returns the first child element whatever it is called,
    // so an empty tag has to be refused here or it would match anything.
    if (element.isNull() || tag.isEmpty())
        return false;
    return !element.firstChildElement(tag).isNull();
}

// ---------------------------------------------------------------------------
// Reading texts
// ---------------------------------------------------------------------------

bool SerializeXMLFindTagData(const QDomNode &node, QString &out)
{
    // A null node leaves out unchanged, while the overload that searches for a tag clears it.
    if (node.isNull()) {
        SerializeXMLReportError(QStringLiteral("SerializeXMLFindTagData: The node is NULL."));
        return false;
    }
    out = firstChildValue(node);
    return true;
}

bool SerializeXMLFindTagData(const QDomElement &parent, const QString &tag, QString &out)
{
    // Success means the tag exists, not that it holds text: <a/> gives true with an empty text. A
    // missing tag clears out, so no earlier value survives.
    const QDomNode node = FindDomNode(parent, tag);
    if (node.isNull()) {
        out.clear();
        SerializeXMLReportError(QStringLiteral("SerializeXMLFindTagData: Required tag %1 not found").arg(tag));
        return false;
    }
    out = firstChildValue(node);
    return true;
}

bool SerializeXMLFindTagData(const QDomElement &parent, const QString &tag, QByteArray &out)
{
    const QDomNode node = FindDomNode(parent, tag);
    if (node.isNull()) {
        SerializeXMLReportNotFound(
            QStringLiteral("SerializeXMLFindTagData: Required tag %1 not found").arg(tag), parent, tag);
        return false;
    }
    // Bytes are added behind what out already holds: "ab" with <t>cd</t> becomes "abcd". A caller
    // that reuses the array must clear it first, and a miss or an empty tag leaves it as it was.
    if (node.hasChildNodes())
        out += firstChildValue(node).toUtf8();
    return true;
}

bool SerializeXMLFindTagData(const QDomElement &parent, const QString &tag, QStringList &out)
{
    if (parent.isNull()) {
        SerializeXMLReportError(QStringLiteral("SerializeXMLFindTagData: Parent node is NULL."));
        return false;
    }
    const QDomNodeList list = parent.elementsByTagName(tag);
    if (list.isEmpty()) {
        SerializeXMLReportError(QStringLiteral("SerializeXMLFindTagData: Required tag %1 not found").arg(tag));
        return false;
    }
    // An element without text still adds an empty entry, so entries keep step with the elements:
    // <n>a</n><n/><n>b</n> appends "a", "" and "b". Earlier entries in out stay.
    for (int i = 0; i < list.size(); ++i)
        out.append(firstChildValue(list.at(i)));
    return true;
}

bool SerializeXMLFindNodeElementTagData(const QDomElement &parent, const QString &tag, QString &out)
{
    const QDomNode node = FindDomNode(parent, tag);
    if (node.isNull()) {
        out.clear();
        SerializeXMLReportNotFound(QStringLiteral("SerializeXMLFindNodeElementTagData: Failed to get tag data."),
                                   parent, tag);
        return false;
    }
    // text() joins the text of all nested elements too, so <a>x<b>y</b>z</a> gives "xyz", where
    // the other readers stop at "x".
    out = node.toElement().text();
    return true;
}

bool SerializeXMLFindChildTagData(const QDomElement &start, const QString &tag,
                                  const QString &parentName, QString &out)
{
    // The three-argument search is used, so duplicates are settled by the parent's name and
    // nothing is thrown.
    const QDomElement element = SerializeXMLFindNode(start, tag, parentName);
    if (element.isNull()) {
        out.clear();
        SerializeXMLReportError(QStringLiteral("No tag<%1> under defined parentnode<%2> under element<%3>.")
                                    .arg(tag, parentName, start.nodeName()));
        return false;
    }
    out = firstChildValue(element);
    return true;
}

bool SerializeXMLFindChildTagData(const QDomElement &start, const QString &tag,
                                  const QString &parentName, int &out)
{
    // This overload has no default parameter; out is 0 after every failure, so only the return
    // value tells a stored 0 from a miss.
    out = 0;
    QString text;
    if (!SerializeXMLFindChildTagData(start, tag, parentName, text)) {
        SerializeXMLReportError(QStringLiteral("No tag<%1> under defined parentnode<%2> under element<%3>.")
                                    .arg(tag, parentName, start.nodeName()));
        return false;
    }
    bool ok = false;
    // Empty text, trailing letters and numbers outside the int range, such as "2147483648", all
    // clear ok.
    const int value = text.toInt(&ok, 10);
    if (!ok) {
        SerializeXMLReportError(QStringLiteral("Found tag %1, but int value is %2").arg(tag, text));
        return false;
    }
    out = value;
    return true;
}

// ---------------------------------------------------------------------------
// Typed values of a tag
// ---------------------------------------------------------------------------

namespace {

// The typed readers: out is the default unless the tag's text converts.
template <typename T, typename Convert>
bool readTypedTag(const QDomElement &parent, const QString &tag, T &out, T defaultValue,
                  const char *missingDetail, const char *badValueText, Convert convert)
{
    // The default arrives by value, so a caller may pass the same variable as out and as default
    // to keep its present value when the read fails.
    out = defaultValue;
    QString text;
    if (!typedTagText(parent, tag, text, missingDetail))
        return false;
    // Converters may write to their target even when they fail, as toLongLong does by returning 0.
    // Converting into a local keeps the default in out until the text is known to be good.
    T value{};
    if (!convert(text, value)) {
        SerializeXMLReportError(QLatin1String(badValueText).arg(tag, text));
        return false;
    }
    out = value;
    return true;
}

} // namespace

bool SerializeXMLFindTagData(const QDomElement &parent, const QString &tag, qint64 &out,
                             qint64 defaultValue)
{
    // The lambda matches the converter shape readTypedTag expects: fill the reference, return
    // whether the whole text was a number. "12x" fails and leaves the default.
    return readTypedTag(parent, tag, out, defaultValue,
                        "Failed to get long long type tag value from node.",
                        "Found tag %1, but  long long value is %2",
                        [](const QString &text, qint64 &value) {
                            bool ok = false;
                            value = text.toLongLong(&ok, 10);
                            return ok;
                        });
}

bool SerializeXMLFindTagData(const QDomElement &parent, const QString &tag, quint32 &out,
                             quint32 defaultValue)
{
    // toUnsigned32 does its own sign and range checks, so "-1" and "4294967296" both end in the
    // default.
    return readTypedTag(parent, tag, out, defaultValue,
                        "Failed to get unsigned int type tag value from node.",
                        "Found tag %1, but unsigned int value is %2", toUnsigned32);
}

bool SerializeXMLFindTagData(const QDomElement &parent, const QString &tag, qint32 &out,
                             qint32 defaultValue)
{
    return readTypedTag(parent, tag, out, defaultValue, "Failed to get int type tag value from node.",
                        "Found tag %1, but int value is %2", [](const QString &text, qint32 &value) {
                            bool ok = false;
                            value = text.toInt(&ok, 10);
                            return ok;
                        });
}

// Not a boolean: the default, and a failure like every other reader.
bool SerializeXMLFindTagData(const QDomElement &parent, const QString &tag, bool &out,
                             bool defaultValue)
{
    return readTypedTag(parent, tag, out, defaultValue, "Failed to get bool type tag value from node.",
                        "Found tag %1, but boolean value is %2", toBoolean);
}

// ---------------------------------------------------------------------------
// Attributes
// ---------------------------------------------------------------------------

bool SerializeXMLFindAttribute(const QDomElement &element, const QString &name, QString &out)
{
    // hasAttribute is needed because attribute() gives an empty text for a missing name as well;
    // with the test, name="" succeeds with an empty text and only real absence fails.
    if (element.isNull() || !element.hasAttribute(name)) {
        out.clear();
        SerializeXMLReportNotFound(QStringLiteral("Failed to get string type attribute from node."), element,
                                   name);
        return false;
    }
    out = element.attribute(name);
    return true;
}

bool SerializeXMLFindAttribute(const QDomElement &element, const QString &name, bool &out,
                               bool defaultValue)
{
    out = defaultValue;
    QString text;
    if (!SerializeXMLFindAttribute(element, name, text))
        return false;
    bool value = false;
    // Uses the same word test as the tag reader, so attributes and tags accept the same spellings.
    // A refused text leaves out at the default set above.
    if (!toBoolean(text, value)) {
        SerializeXMLReportNotFound(QStringLiteral("Found attribute %1, but boolean value is %2").arg(name, text),
                                   element, name);
        return false;
    }
    out = value;
    return true;
}

bool SerializeXMLFindAttribute(const QDomElement &element, const QString &name, int &out,
                               int defaultValue)
{
    out = defaultValue;
    QString text;
    if (!SerializeXMLFindAttribute(element, name, text))
        return false;
    bool ok = false;
    // toInt returns 0 on failure, so its result stays in a local and reaches out only after ok is
    // checked.
    const int value = text.toInt(&ok, 10);
    if (!ok) {
        SerializeXMLReportNotFound(QStringLiteral("Found attribute %1, but int value is %2").arg(name, text),
                                   element, name);
        return false;
    }
    out = value;
    return true;
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

namespace {

// Appends a new element to the parent, or to the document itself when
// there is no parent (the document may only come to life on creating it).
QDomElement appendNewElement(QDomDocument &document, QDomElement *parent, const QString &tag)
{
    // The document creates the element, but it belongs to no place in the tree until the append
    // below.
    QDomElement element = document.createElement(tag);
    if (element.isNull()) {
        SerializeXMLReportError(QStringLiteral("SerializeXMLAddNode: Failed to create node<%1>.").arg(tag));
        return element;
    }
    const QDomNode appended = parent ? parent->appendChild(element) : document.appendChild(element);
    // A failed append still returns the non-null, unattached element; a caller that must know
    // compares its parentNode, as addValueNode does.
    if (appended.isNull())
        SerializeXMLReportError(QStringLiteral("SerializeXMLAddNode: Failed to append node<%1>.").arg(tag));
    return element;
}

} // namespace

QDomElement SerializeXMLAddNode(QDomDocument &document, const QString &tag)
{
    return appendNewElement(document, nullptr, tag);
}

QDomElement SerializeXMLAddNode(QDomDocument &document, QDomElement &parent, const QString &tag)
{
    // The address is never a null pointer, even for a null QDomElement. Such a parent therefore
    // makes the append fail; it does not put the element at document level.
    return appendNewElement(document, &parent, tag);
}

QDomElement SerializeXMLAddData(QDomDocument &document, QDomElement &parent, const QString &tag,
                                const QString &value)
{
    // The value goes in as plain characters; Qt escapes "<" and "&" when the document is saved, so
    // callers must not escape them beforehand.
    return addValueNode(document, parent, tag, value, false);
}

QDomElement SerializeXMLAddData(QDomDocument &document, QDomElement &parent, const QString &tag,
                                qint64 value)
{
    // Numbers are written in base 10 without grouping, the form the typed readers parse.
    return addValueNode(document, parent, tag, QString::number(value), false);
}

QDomElement SerializeXMLAddData(QDomDocument &document, QDomElement &parent, const QString &tag,
                                quint32 value)
{
    return addValueNode(document, parent, tag, QString::number(value), false);
}

QDomElement SerializeXMLAddData(QDomDocument &document, QDomElement &parent, const QString &tag,
                                qint32 value)
{
    return addValueNode(document, parent, tag, QString::number(value), false);
}

QDomElement SerializeXMLAddData(QDomDocument &document, QDomElement &parent, const QString &tag,
                                bool value)
{
    // These spellings are two that toBoolean accepts, so a written flag reads back.
    return addValueNode(document, parent, tag,
                        value ? QStringLiteral("true") : QStringLiteral("false"), false);
}

QDomElement SerializeXMLAddCData(QDomDocument &document, QDomElement &parent, const QString &tag,
                                 const QString &value)
{
    // The DOM writes a CDATA section as it stands, so "]]>" inside one would
    // end it early and leave malformed XML.
    const bool cdata = !value.contains(QLatin1String("]]>"));
    // Switching to a text node is invisible to the readers, because firstChildValue takes the text
    // of either kind.
    return addValueNode(document, parent, tag, value, cdata);
}

QDomElement SerializeXMLAddCData(QDomDocument &document, QDomElement &parent, const QString &tag,
                                 const QByteArray &value)
{
    // XML cannot hold the character U+0000, so the value ends before it: the bytes "ab", zero,
    // "cd" are written as "ab". Without a zero byte the whole array is used.
    const int zero = value.indexOf('\0');
    return SerializeXMLAddCData(document, parent, tag,
                                QString::fromUtf8(zero < 0 ? value : value.left(zero)));
}

void SerializeXMLSetAttribute(QDomElement &element, const QString &name, const QString &value)
{
    // A null element is skipped without a report. An attribute that already has this name gets the
    // new value.
    if (!element.isNull())
        element.setAttribute(name, value);
}

void SerializeXMLSetAttribute(QDomElement &element, const QString &name, int value)
{
    if (!element.isNull())
        element.setAttribute(name, QString::number(value));
}
