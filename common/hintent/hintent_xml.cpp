// Generic XML form of records: any XML document becomes a tree of plain
// records (attributes as "<name>__attr", the text of an element with
// attributes as "<element>__value", repeated elements as lists), and records
// are written back the same way. Shared entry points of the typed form too.

#include "common/hintent/hintent.h"
#include "common/hintent/hintent_forms.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

using namespace hintentforms;

// The first element of a name is stored as a single record or string, the second turns that member
// into a list, and later ones are appended. Three texts "x", "y" and "z" under one name give the
// string "x", then the list {x, y}, then {x, y, z}. The form already stored picks the branch.
void hintentforms::attachElement(CHIntent *parent, const QString &name, const HSharedPtr &record,
                                 const QString &text)
{
    QVariant *existing = parent->member(name);
    if (!existing) {
        // A null record means the element had neither attributes nor children; it becomes a string
        // member, with an empty text for an empty element.
        if (record)
            parent->adoptChild(name, record);
        else
            parent->setString(name, text);
        return;
    }
    const int type = existing->userType();
    if (type == QMetaType::QString) {
        // The old text is copied out before the removal, since existing points at the member being
        // removed.
        const QStringList items{existing->toString(), text};
        parent->removeMember(name);
        parent->setStringList(name, items);
    } else if (type == QMetaType::QStringList) {
        // existing points at the stored value itself, so the append needs no second store.
        appendInPlace<QStringList>(existing, text);
    } else if (type == CHIntent::m_hsharedptr_id) {
        HIntentList items;
        const HSharedPtr old = existing->value<HSharedPtr>();
        if (old)
            items.append(old);
        if (record)
            items.append(record);
        // adoptChildren refuses a name whose member is not already a record list, so the single
        // record has to go first; items still holds it meanwhile.
        parent->removeMember(name);
        parent->adoptChildren(name, items);
    } else if (type == CHIntent::m_hintentlist_id) {
        if (record)
            parent->adoptIntoList(name, record);
    }
}

namespace {

// These suffixes are all that tells the writer an attribute or an element's own text from a child
// element. They are looked for anywhere in a name, not just at its end.
const QString kAttrSuffix = QStringLiteral("__attr");
const QString kValueSuffix = QStringLiteral("__value");

// With a name given, the reader must stand on that element's start tag; an empty name moves it to
// the document element first. Reading <a x="1">t</a> yields a record with x__attr = "1" and
// a__value = "t". A child hands its result to the parent itself, so the returned pointer matters
// only for the outermost call.
HSharedPtr readGenericElement(QXmlStreamReader &reader, const QString &name,
                              const HSharedPtr &parent, bool *error, const QString &prefix,
                              bool withPrefix, int depth)
{
    QString elementName = name;
    if (elementName.isEmpty()) {
        if (!advanceToRootElement(reader)) {
            reportXmlError(reader.errorString());
            *error = true;
            return HSharedPtr();
        }
        elementName = reader.name().toString();
    }

    HSharedPtr record;
    QString text;
    // Taken before the loop, because the first readNext leaves the start tag and its attributes
    // behind.
    const QXmlStreamAttributes attributes = reader.attributes();

    for (;;) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // An error raised in a child stays in the reader, so each enclosing call stops here as
        // well and the recursion unwinds. The partly filled record is still returned; the error
        // flag tells the caller to drop it.
        if (token == QXmlStreamReader::Invalid || reader.hasError()) {
            reportXmlError(reader.errorString());
            *error = true;
            break;
        }
        if (token == QXmlStreamReader::StartElement) {
            const QString childName = reader.name().toString();
            const QString childPrefix = reader.prefix().toString();
            if (!record)
                record = HSharedPtr(new CHIntent(elementName));
            // Bounds the recursion. The document element has depth 0, so with a limit of 3 it, its
            // children and its grandchildren are read and a fourth level raises the error.
            if (depth + 1 >= kMaxDepth) {
                reader.raiseError(tooDeepMessage());
                continue;   // reported above on the next round
            }
            // The child reads up to and including its own end tag and
            // attaches itself to this record.
            readGenericElement(reader, childName, record, error, childPrefix, withPrefix,
                               depth + 1);
        } else if (token == QXmlStreamReader::Characters) {
            // One text can arrive in several pieces, for example around a child element or a CDATA
            // section, so the pieces are joined.
            text += reader.text();
        } else if (token == QXmlStreamReader::EndElement) {
            QString fullName = elementName;
            if (withPrefix && !prefix.isEmpty())
                fullName = prefix + QLatin1Char(':') + elementName;
            if (!attributes.isEmpty()) {
                if (!record)
                    record = HSharedPtr(new CHIntent(fullName));
                for (const QXmlStreamAttribute &attribute : attributes)
                    record->setString(attribute.name().toString() + kAttrSuffix,
                                      attribute.value().toString());
                // Text is kept in a record only beside attributes; an element with children but no
                // attributes has no __value member.
                if (!text.isEmpty())
                    record->setString(fullName + kValueSuffix, text);
            }
            // Attaching waits for the end tag, so the parent receives a finished record, and
            // repeated elements join their list in document order.
            if (parent)
                attachElement(parent.data(), fullName, record, text);
            break;
        } else if (token == QXmlStreamReader::EndDocument) {
            break;   // not reached in a well-formed document
        }
        // Comments, processing instructions and entity references: ignored.
    }

    // Only the outermost element can need this: a child with text alone is already a string in its
    // parent.
    if (!parent && !elementName.isEmpty() && !record && !*error)
        record = anonymousRecord(elementName, text);
    return record;
}

// Writes one record as an element and calls itself for child records, passing the member name as
// the element name. An empty elementName falls back to the record's class name.
void writeGeneric(const CHIntent &record, QXmlStreamWriter &writer, const QString &elementName,
                  CHIntent::XmlEmptyTexts emptyTexts)
{
    const bool keepEmptyTexts = emptyTexts == CHIntent::XmlEmptyTexts::Keep;
    writer.writeStartElement(elementName.isEmpty() ? record.className() : elementName);
    // Must directly follow the start element, since the stream writer takes attributes only before
    // any content.
    record.writeXmlAttributes(writer);

    const QStringList &standard = CHIntent::standardMemberNames();
    for (const QString &name : record.memberNames()) {
        if (standard.contains(name, Qt::CaseSensitive) || name.contains(kAttrSuffix))
            continue;
        const QVariant *value = record.member(name);
        // In Keep mode a string member skips the hasWrittenValue test, so an empty text still gets
        // its element. The other types are tested in both modes.
        const bool keptEmptyText = keepEmptyTexts && value && value->isValid()
                                   && value->userType() == QMetaType::QString;
        if (!keptEmptyText && !hasWrittenValue(value))
            continue;
        const int type = value->userType();
        if (type == QMetaType::LongLong) {
            writer.writeTextElement(name, QString::number(value->toLongLong()));
        } else if (type == QMetaType::Bool) {
            writer.writeTextElement(name, value->toBool() ? QStringLiteral("true")
                                                          : QStringLiteral("false"));
        } else if (type == QMetaType::Double) {
            writer.writeTextElement(name, formatDouble(value->toDouble()));
        } else if (type == QMetaType::QString) {
            // A __value member is the text of the element now open, so it is written as bare
            // characters without a tag of its own.
            if (name.contains(kValueSuffix))
                writer.writeCharacters(value->toString());
            else
                writer.writeTextElement(name, value->toString());
        } else if (type == QMetaType::QStringList) {
            // Lists are written as repeated elements without any mark of being a list. Read back
            // generically, a list of one item becomes a plain member, and an empty list leaves no
            // trace.
            for (const QString &item : value->toStringList()) {
                writer.writeStartElement(name);
                writer.writeCDATA(item);
                writer.writeEndElement();
            }
        } else if (type == CHIntent::m_intlist_id) {
            for (qlonglong item : value->value<IntList>())
                writer.writeTextElement(name, QString::number(item));
        } else if (type == CHIntent::m_doublelist_id) {
            for (double item : value->value<DoubleList>())
                writer.writeTextElement(name, formatDouble(item));
        } else if (type == CHIntent::m_boollist_id) {
            for (bool item : value->value<BoolList>())
                writer.writeTextElement(name, item ? QStringLiteral("true")
                                                   : QStringLiteral("false"));
        } else if (type == CHIntent::m_hintentlist_id) {
            for (const HSharedPtr &child : value->value<HIntentList>()) {
                if (child)
                    writeGeneric(*child, writer, name, emptyTexts);
            }
        } else if (type == CHIntent::m_hsharedptr_id) {
            const HSharedPtr child = value->value<HSharedPtr>();
            if (child)
                writeGeneric(*child, writer, name, emptyTexts);
        }
    }

    writer.writeEndElement();
}

} // namespace

// ---------------------------------------------------------------------------
// Attaching records built by the readers
// ---------------------------------------------------------------------------

bool CHIntent::adoptChild(const QString &name, const HSharedPtr &child)
{
    // Replaces a record already stored under the name, but refuses when the member holds any other
    // type, so a record cannot overwrite a text or a list.
    if (name.isEmpty() || !child)
        return false;
    const QVariant *existing = member(name);
    if (existing && existing->userType() != m_hsharedptr_id)
        return false;
    putMember(name, new QVariant(QVariant::fromValue(child)));
    child->setParent(this);
    return true;
}

// Null entries are dropped, so {a, null, b} is stored as {a, b}. An empty list is stored too, not
// refused.
bool CHIntent::adoptChildren(const QString &name, const HIntentList &children)
{
    if (name.isEmpty())
        return false;
    const QVariant *existing = member(name);
    if (existing && existing->userType() != m_hintentlist_id)
        return false;
    HIntentList kept;
    kept.reserve(children.size());
    for (const HSharedPtr &child : children) {
        if (child)
            kept.append(child);
    }
    putMember(name, new QVariant(QVariant::fromValue(kept)));
    // Set after storing: replacing a member releases its old children, and
    // the new list may hold one of them again.
    for (const HSharedPtr &child : kept)
        child->setParent(this);
    return true;
}

// Extends a list that already exists and never creates one; attachElement builds the list with
// adoptChildren at the second element.
bool CHIntent::adoptIntoList(const QString &name, const HSharedPtr &child)
{
    if (!child)
        return false;
    QVariant *value = member(name);
    if (!value || value->userType() != m_hintentlist_id)
        return false;
    appendInPlace<HIntentList>(value, child);
    child->setParent(this);
    return true;
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

QString CHIntent::toXml(bool generic) const
{
    return toXml(generic, XmlEmptyTexts::Omit);
}

// emptyTexts affects the generic form only; the typed writer does not receive it.
QString CHIntent::toXml(bool generic, XmlEmptyTexts emptyTexts) const
{
    QString result;
    QXmlStreamWriter writer(&result);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(2);
    if (generic)
        toGenericXml(writer, QString(), emptyTexts);
    else
        toTypedXml(writer);
    return result;
}

void CHIntent::toGenericXml(QXmlStreamWriter &writer, const QString &elementName,
                            XmlEmptyTexts emptyTexts) const
{
    writeGeneric(*this, writer, elementName, emptyTexts);
}

// Goes through m_memberOrder, so the attributes come out in the order kept there. The suffix is
// cut off: id__attr = "5" is written as id="5".
void CHIntent::writeXmlAttributes(QXmlStreamWriter &writer) const
{
    for (const QString &name : m_memberOrder) {
        const QVariant *value = m_members.value(name);
        if (!name.contains(kAttrSuffix) || !value)
            continue;
        QString attributeName = name;
        attributeName.remove(kAttrSuffix);
        writer.writeAttribute(attributeName, value->toString());
    }
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

HSharedPtr CHIntent::fromXml(const QString &xml)
{
    // The size is tested before any parsing, here in characters of the string, whereas fromXmlFile
    // tests the bytes of the file.
    if (xml.isEmpty() || xmlTooLarge(xml.size()))
        return HSharedPtr();
    QXmlStreamReader reader(xml);
    return fromXmlReader(reader, true, false);
}

qint64 CHIntent::xmlInputLimit()
{
    return kMaxDocumentSize;
}

HSharedPtr CHIntent::fromXmlFile(const QString &path, bool withPrefix, QString *reason)
{
    // Cleared first, so that a null result with an empty reason means an empty path or no regular
    // file there; the later failures fill it in.
    if (reason)
        reason->clear();
    if (path.isEmpty())
        return HSharedPtr();
    const QFileInfo info(path);
    // Only regular files: a directory, a pipe or a device is no document.
    if (!info.exists() || !info.isFile())
        return HSharedPtr();
    if (xmlTooLarge(info.size())) {
        if (reason)
            *reason = tooLargeMessage();
        return HSharedPtr();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (reason)
            *reason = file.errorString();
        return HSharedPtr();
    }
    QXmlStreamReader reader(&file);
    const HSharedPtr result = fromXmlReader(reader, true, withPrefix);
    file.close();
    // The reader keeps its error after the file is closed. A null result without a reader error
    // means the document was parsed but gave no record.
    if (!result && reason) {
        *reason = reader.hasError()
                      ? QStringLiteral("%1 (line %2)")
                            .arg(reader.errorString(), QString::number(reader.lineNumber()))
                      : QStringLiteral("its document element holds no elements or attributes");
    }
    return result;
}

HSharedPtr CHIntent::fromXmlReader(QXmlStreamReader &reader, bool generic, bool withPrefix)
{
    skipToDocumentStart(reader);
    bool error = false;
    HSharedPtr result;
    if (generic)
        result = readGenericXml(reader, QString(), HSharedPtr(), &error, QString(), withPrefix);
    else
        result = readTypedXml(reader, QString(), &error);
    // The tree may be half built at this point; dropping it means callers get a complete document
    // or null.
    if (error)
        return HSharedPtr();
    return result;
}

HSharedPtr CHIntent::readGenericXml(QXmlStreamReader &reader, const QString &name,
                                    HSharedPtr parent, bool *error, const QString &prefix,
                                    bool withPrefix)
{
    bool localError = false;
    // readGenericElement writes through error without testing it, so a caller that passes null
    // gets a local flag instead.
    if (!error)
        error = &localError;
    return readGenericElement(reader, name, parent, error, prefix, withPrefix, 0);
}
