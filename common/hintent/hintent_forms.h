#ifndef FWR_COMMON_HINTENT_HINTENT_FORMS_H
#define FWR_COMMON_HINTENT_HINTENT_FORMS_H

// Helpers shared by the XML, typed XML and JSON forms of records. Internal to
// common/hintent, except that the DOM reader of the XML serialisation helpers
// (engine/common/serialize_xml) applies the same document limits and checks.

#include <QString>
#include <QVariant>
#include <QXmlStreamReader>

#include <cstdio>

#include "common/hintent/hintent.h"

namespace hintentforms {

// Documents come from packages and repository metadata, so every reader
// bounds what it accepts: nesting deeper than this many elements or values
// is refused (the readers recurse once per level), and so is a document
// larger than the size limit (bytes of a file or device, characters of a text).
constexpr int kMaxDepth = 256;
constexpr qint64 kMaxDocumentSize = 64 * 1024 * 1024;

inline QString tooDeepMessage()
{
    return QStringLiteral("Document nesting exceeds %1 levels").arg(kMaxDepth);
}

inline QString tooLargeMessage()
{
    return QStringLiteral("Document exceeds the size limit of %1").arg(kMaxDocumentSize);
}

// The one message of the XML readers, on standard output.
inline void reportXmlError(const QString &text)
{
    std::printf("Error message during xml reading is : %s \n", text.toLatin1().constData());
    std::fflush(stdout);
}

// True, with the message, for an XML document over the size limit.
inline bool xmlTooLarge(qint64 size)
{
    if (size <= kMaxDocumentSize)
        return false;
    reportXmlError(tooLargeMessage());
    return true;
}

// Whether a member is written by the generic XML and the JSON writers: an
// invalid or null variant, and an empty text, count as no value.
inline bool hasWrittenValue(const QVariant *value)
{
    if (!value || !value->isValid() || value->isNull())
        return false;
    if (value->userType() == QMetaType::QString && value->toString().isEmpty())
        return false;
    return true;
}

// General notation with six significant digits, as %g gives it.
inline QString formatDouble(double value)
{
    return QString::number(value, 'g', 6);
}

inline bool parseWholeNumber(const QString &text, qlonglong *value)
{
    bool ok = false;
    const qlonglong parsed = text.toLongLong(&ok, 10);
    if (ok)
        *value = parsed;
    return ok;
}

inline bool parseNumber(const QString &text, double *value)
{
    bool ok = false;
    const double parsed = text.toDouble(&ok);
    if (ok)
        *value = parsed;
    return ok;
}

// True for a whole decimal number of 1 or more and for "true" in any case.
inline bool parseBoolText(const QString &text)
{
    qlonglong number = 0;
    if (parseWholeNumber(text, &number))
        return number >= 1;
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// Appends to a list member in place (the variant is the record's own and
// unshared, so this does not copy the list).
template <typename L, typename V>
void appendInPlace(QVariant *member, const V &item)
{
    static_cast<L *>(member->data())->append(item);
}

// Attaches one element that an XML reader has finished to its parent under
// the given name: a new member when the parent has none of that name,
// otherwise the member grows into a list (text-only elements into a
// StringList, records into an HIntentList). A member of any other type stays
// as it is. Defined in hintent_xml.cpp.
void attachElement(CHIntent *parent, const QString &name, const HSharedPtr &record,
                   const QString &text);

// The record of a root element without child elements: an "anonymous"
// record that holds the element's text under its name.
inline HSharedPtr anonymousRecord(const QString &elementName, const QString &text)
{
    const HSharedPtr record(new CHIntent(QStringLiteral("anonymous")));
    record->setString(elementName, text);
    return record;
}

// Moves the reader past what stands before its document (up to and
// including the start of the document, or up to an invalid token).
inline void skipToDocumentStart(QXmlStreamReader &reader)
{
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartDocument || token == QXmlStreamReader::Invalid)
            break;
    }
}

// Moves the reader onto the next start tag (the root element's, for a reader
// standing at the start of its document), past the XML
// declaration and any comments, processing instructions, white space or
// document type declaration in front of it. A document type declaration
// that declares entities is refused: an internal entity referenced many times
// multiplies the document's text without bound. Returns false with the
// reader in its error state when no root element can be reached.
inline bool advanceToRootElement(QXmlStreamReader &reader)
{
    while (!reader.hasError()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement)
            return true;
        if (token == QXmlStreamReader::DTD && !reader.entityDeclarations().isEmpty()) {
            reader.raiseError(QStringLiteral("Entity declarations are not accepted"));
            return false;
        }
        if (token == QXmlStreamReader::Invalid)
            return false;
        if (token == QXmlStreamReader::EndDocument) {
            reader.raiseError(QStringLiteral("Document has no root element"));
            return false;
        }
    }
    return false;
}

} // namespace hintentforms

#endif
