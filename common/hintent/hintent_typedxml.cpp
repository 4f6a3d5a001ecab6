// Typed XML form of records: every member is written with its name and type
// so that the document reads back into the same classes and member types.
// Also the reader of plain element documents into registered classes.

#include "common/hintent/hintent.h"
#include "common/hintent/hintent_forms.h"

#include <QIODevice>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

using namespace hintentforms;

namespace {

// The name that writeTyped gives object elements and that readTypedObject compares against
// exactly, case included. Documents already stored depend on it.
const QString kObjectElement = QStringLiteral("CHIntent");
const QString kMemberElement = QStringLiteral("Member");

// Declared ahead because the readers call each other: an object reads its members through
// readTypedItems and readTypedChild, and those come back here for nested objects. Depth grows by
// one for each nested object, not for each member element.
HSharedPtr readTypedObject(QXmlStreamReader &reader, const QString &name, bool *error, int depth);

// Reads the items of one list member; the reader stands on the member's
// start tag and ends on its end tag.
void readTypedItems(QXmlStreamReader &reader, const QString &type, const QString &memberName,
                    const HSharedPtr &record, bool *error, int depth)
{
    // An object list and a list of plain values are read differently. In the first, unknown
    // elements are looked through and children are read recursively; in the second, each item is
    // one element holding only text.
    const bool children = type == QLatin1String("HIntentList");
    QStringList texts;
    IntList numbers;
    DoubleList doubles;
    BoolList booleans;
    HIntentList records;

    int openOther = 0;   // looked-through elements still open (object lists only)
    for (;;) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // The break leads to the storing code below, so the items read before the error still
        // reach the record. The caller learns of the failure from the error flag and from the
        // reader, which stays in its error state.
        if (token == QXmlStreamReader::Invalid || reader.hasError()) {
            *error = true;
            break;
        }
        // Closes a looked-through element, not the member. With a group element around one object,
        // openOther goes to 1 at the group's start tag, the object is read to its own end, the
        // group's end tag brings it back to 0, and the next end tag is the member's.
        if (token == QXmlStreamReader::EndElement && openOther > 0) {
            --openOther;
            continue;
        }
        if (token == QXmlStreamReader::EndElement || token == QXmlStreamReader::EndDocument)
            break;   // the member's own end tag: every other item is read to its end
        if (token != QXmlStreamReader::StartElement)
            continue;

        const QString item = reader.name().toString();
        if (children) {
            if (item.compare(QLatin1String("chintent"), Qt::CaseInsensitive) == 0) {
                // The call consumes the object up to its end tag, so openOther is not touched. A
                // null result (a null object or one whose class could not be created) is left out,
                // which makes the list shorter than the number of elements in the document.
                const HSharedPtr child = readTypedObject(reader, item, error, depth + 1);
                if (child)
                    records.append(child);
            } else {
                // Any other element is dropped but looked through: object
                // elements inside it are items all the same.
                ++openOther;
            }
            continue;
        }

        // Read before the item's name is looked at, so that an item of an unexpected name is
        // consumed to its end tag too and then simply dropped. An element nested inside the item
        // raises a reader error, which ends the whole read.
        const QString text = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (reader.hasError())
            continue;   // reported at the top of the loop
        if (type == QLatin1String("StringList")
            && item.compare(QLatin1String("string"), Qt::CaseInsensitive) == 0) {
            texts.append(text);
        } else if (type == QLatin1String("IntList")
                   && item.compare(QLatin1String("qlonglong"), Qt::CaseInsensitive) == 0) {
            qlonglong number = 0;
            // Text that is no number is dropped rather than stored as zero, so later items move
            // up: with 1, x, 3 the list becomes 1, 3.
            if (parseWholeNumber(text, &number))
                numbers.append(number);
        } else if (type == QLatin1String("DoubleList")
                   && item.compare(QLatin1String("double"), Qt::CaseInsensitive) == 0) {
            double number = 0;
            if (parseNumber(text, &number))
                doubles.append(number);
        } else if (type == QLatin1String("BoolList")
                   && item.compare(QLatin1String("bool"), Qt::CaseInsensitive) == 0) {
            booleans.append(parseBoolText(text));
        }
    }

    // The list is stored even when no item was read, so an empty list member is set as an empty
    // list. A type that is none of these stores nothing, which can happen when readTypedList is
    // called with another type.
    if (type == QLatin1String("StringList"))
        record->setStringList(memberName, texts);
    else if (type == QLatin1String("IntList"))
        record->setIntList(memberName, numbers);
    else if (type == QLatin1String("DoubleList"))
        record->setDoubleList(memberName, doubles);
    else if (type == QLatin1String("BoolList"))
        record->setBoolList(memberName, booleans);
    else if (children)
        record->adoptChildren(memberName, records);
}

// Reads the child object of an HSharedPtr member; the reader stands on the
// member's start tag and ends on its end tag. An empty member (a null child)
// stores nothing.
void readTypedChild(QXmlStreamReader &reader, const QString &memberName,
                    const HSharedPtr &record, bool *error, int depth)
{
    bool childRead = false;
    for (;;) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // The error flag is not set here. The reader keeps its error, so the loop of
        // readTypedObject that called this sees it on its next token, reports it and sets the
        // flag.
        if (token == QXmlStreamReader::Invalid || reader.hasError())
            return;   // reported by the caller
        if (token == QXmlStreamReader::EndElement || token == QXmlStreamReader::EndDocument)
            return;
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (childRead) {
            reader.skipCurrentElement();   // only one child per member
            continue;
        }
        // Set before the child is read, so the first element counts even when it yields nothing: a
        // null object followed by a real one leaves the member unset.
        childRead = true;
        // Whatever its element is called, the one element inside the member
        // is read as the child object.
        const HSharedPtr child = readTypedObject(reader, kObjectElement, error, depth + 1);
        if (child)
            record->adoptChild(memberName, child);
    }
}

// Stores the text of a single-valued member under the type named in the document. A number that
// does not parse, or a type not listed here, leaves the member as createObject made it; there is
// no error in either case.
void storeTypedValue(const HSharedPtr &record, const QString &type, const QString &memberName,
                     const QString &text)
{
    if (type == QLatin1String("Bool")) {
        record->setBool(memberName, parseBoolText(text));
    } else if (type == QLatin1String("Double")) {
        double number = 0;
        if (parseNumber(text, &number))
            record->setDouble(memberName, number);
    } else if (type == QLatin1String("LongLong")) {
        qlonglong number = 0;
        if (parseWholeNumber(text, &number))
            record->setLongLong(memberName, number);
    } else if (type == QLatin1String("String")) {
        record->setString(memberName, text);
    }
}

// Reads one object; the reader stands on its start tag, or an empty name first moves it to the
// root element. On a normal return it stands on the object's end tag, so the caller's loop goes on
// with what follows. A null result alone is no failure: only the error flag tells a broken
// document from an object that was passed over.
HSharedPtr readTypedObject(QXmlStreamReader &reader, const QString &name, bool *error, int depth)
{
    if (name.isEmpty() && !advanceToRootElement(reader)) {
        reportXmlError(reader.errorString());
        *error = true;
        return HSharedPtr();
    }
    // The outermost object has depth 0, so objects at depths 0 to kMaxDepth - 1 are read. The
    // error is raised on the shared reader, not just returned, so that every enclosing loop stops
    // at its next check and the recursion unwinds.
    if (depth >= kMaxDepth) {
        reader.raiseError(tooDeepMessage());
        reportXmlError(reader.errorString());
        *error = true;
        return HSharedPtr();
    }

    // A name given by the caller stands for the element's own.
    const QString elementName = name.isEmpty() ? reader.name().toString() : name;
    const QXmlStreamAttributes attributes = reader.attributes();
    // Kept apart from the class name because a missing CType and an explicit "NULL" are treated
    // differently: the explicit one is skipped as a null object below, while the missing one goes
    // on to createObject with the name "NULL".
    const bool hasType = attributes.hasAttribute(QLatin1String("CType"));
    const QString className =
        hasType ? attributes.value(QLatin1String("CType")).toString() : QStringLiteral("NULL");

    // A null object, or an element that is no object element: nothing to
    // read it into, so it is passed over whole.
    if ((hasType && className == QLatin1String("NULL")) || elementName != kObjectElement) {
        // Skipping leaves the reader on this element's end tag, which keeps the caller's count of
        // open elements right.
        reader.skipCurrentElement();
        if (reader.hasError()) {
            reportXmlError(reader.errorString());
            *error = true;
        }
        return HSharedPtr();
    }

    HSharedPtr record(CHIntent::createObject(className, true));
    // No object for this class name: its element is passed over with everything in it and the
    // error flag is left alone, so the rest of the document is still read.
    if (!record) {
        reader.skipCurrentElement();
        return HSharedPtr();
    }

    // Elements that are neither members nor objects are looked through: the
    // members inside them still count. openOther counts those still open.
    int openOther = 0;
    for (;;) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // The record is still returned with the members read so far; callers must look at the
        // error flag to know that it is incomplete.
        if (token == QXmlStreamReader::Invalid || reader.hasError()) {
            reportXmlError(reader.errorString());
            *error = true;
            break;
        }
        if (token == QXmlStreamReader::EndElement) {
            if (openOther == 0)
                break;   // this object's own end tag
            --openOther;
            continue;
        }
        if (token == QXmlStreamReader::EndDocument)
            break;
        if (token != QXmlStreamReader::StartElement)
            continue;

        const QString element = reader.name().toString();
        const QXmlStreamAttributes memberAttributes = reader.attributes();
        const QString type = memberAttributes.hasAttribute(QLatin1String("Type"))
                                 ? memberAttributes.value(QLatin1String("Type")).toString()
                                 : QString();
        const QString memberName = memberAttributes.hasAttribute(QLatin1String("Name"))
                                       ? memberAttributes.value(QLatin1String("Name")).toString()
                                       : QString();

        // For a child object the Type attribute alone decides, whatever the element is called. The
        // other types count only on a Member element.
        if (type == QLatin1String("CHIntent")) {
            readTypedChild(reader, memberName, record, error, depth);
        } else if (element == kMemberElement
                   && (type == QLatin1String("StringList") || type == QLatin1String("HIntentList")
                       || type == QLatin1String("IntList") || type == QLatin1String("DoubleList")
                       || type == QLatin1String("BoolList"))) {
            readTypedItems(reader, type, memberName, record, error, depth);
        } else if (element == kMemberElement) {
            // A single value may hold only text: a nested element raises a reader error, which the
            // top of the loop reports on the next pass.
            const QString text =
                reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            if (!reader.hasError())
                storeTypedValue(record, type, memberName, text);
        } else {
            // Only this branch counts, because the branches above read their element through its
            // end tag. A Member inside a wrapper element is therefore stored on this record as if
            // the wrapper were not there.
            ++openOther;
        }
    }
    return record;
}

// Writes the record as one object element and calls itself for child records. The Type strings and
// the item element names must stay in step with those that readTypedObject, readTypedItems and
// storeTypedValue compare; a name changed only here makes the value vanish silently on reading.
void writeTyped(const CHIntent &record, QXmlStreamWriter &writer)
{
    writer.writeStartElement(kObjectElement);
    writer.writeAttribute(QStringLiteral("CType"), record.className());

    for (const QString &name : record.memberNames()) {
        // A member without a valid value is left out of the document, so reading it back leaves
        // that member as createObject made it.
        const QVariant *value = record.member(name);
        if (!value || !value->isValid())
            continue;
        writer.writeStartElement(kMemberElement);
        writer.writeAttribute(QStringLiteral("Name"), name);
        // Each branch writes the Type attribute before any content, since the stream writer
        // accepts attributes only directly after the start tag.
        const int type = value->userType();
        if (type == QMetaType::LongLong) {
            writer.writeAttribute(QStringLiteral("Type"), QStringLiteral("LongLong"));
            writer.writeCharacters(QString::number(value->toLongLong()));
        } else if (type == QMetaType::Bool) {
            writer.writeAttribute(QStringLiteral("Type"), QStringLiteral("Bool"));
            writer.writeCharacters(value->toBool() ? QStringLiteral("True")
                                                   : QStringLiteral("False"));
        } else if (type == QMetaType::Double) {
            writer.writeAttribute(QStringLiteral("Type"), QStringLiteral("Double"));
            writer.writeCharacters(formatDouble(value->toDouble()));
        } else if (type == QMetaType::QString) {
            writer.writeAttribute(QStringLiteral("Type"), QStringLiteral("String"));
            // CDATA keeps characters such as < and & as they are. Qt splits a text containing the
            // closing sequence of a CDATA section over two sections, and readElementText joins
            // them again.
            writer.writeCDATA(value->toString());
        } else if (type == QMetaType::QStringList) {
            writer.writeAttribute(QStringLiteral("Type"), QStringLiteral("StringList"));
            for (const QString &item : value->toStringList()) {
                writer.writeStartElement(QStringLiteral("string"));
                writer.writeCDATA(item);
                writer.writeEndElement();
            }
        } else if (type == CHIntent::m_intlist_id) {
            writer.writeAttribute(QStringLiteral("Type"), QStringLiteral("IntList"));
            for (qlonglong item : value->value<IntList>())
                writer.writeTextElement(QStringLiteral("qlonglong"), QString::number(item));
        } else if (type == CHIntent::m_doublelist_id) {
            writer.writeAttribute(QStringLiteral("Type"), QStringLiteral("DoubleList"));
            for (double item : value->value<DoubleList>())
                writer.writeTextElement(QStringLiteral("double"), formatDouble(item));
        } else if (type == CHIntent::m_boollist_id) {
            writer.writeAttribute(QStringLiteral("Type"), QStringLiteral("BoolList"));
            for (bool item : value->value<BoolList>())
                writer.writeTextElement(QStringLiteral("bool"), item ? QStringLiteral("true")
                                                                     : QStringLiteral("false"));
        } else if (type == CHIntent::m_hintentlist_id) {
            writer.writeAttribute(QStringLiteral("Type"), QStringLiteral("HIntentList"));
            // Null entries are skipped, so a list of three with one null reads back as two.
            for (const HSharedPtr &child : value->value<HIntentList>()) {
                if (child)
                    writeTyped(*child, writer);
            }
        } else if (type == CHIntent::m_hsharedptr_id) {
            writer.writeAttribute(QStringLiteral("Type"), QStringLiteral("CHIntent"));
            // A null child still leaves an empty member element with its name and type, from which
            // readTypedChild stores nothing.
            const HSharedPtr child = value->value<HSharedPtr>();
            if (child)
                writeTyped(*child, writer);
        }
        // A value of a type not handled above ends as a Member with a name but no Type; the reader
        // takes its text and storeTypedValue ignores it.
        writer.writeEndElement();
    }

    writer.writeEndElement();
}

// Plain elements read into registered classes: a child element sets the
// declared member of its name from its text; text and child members grow as
// in the generic form.
void attachRegistered(CHIntent *parent, const QString &name, const HSharedPtr &record,
                      const QString &text)
{
    // The type of the value the parent already holds decides how the text is read; a name it does
    // not hold counts as unknown and goes to attachElement. For the list types, this pointer is
    // what the item is appended through.
    QVariant *existing = parent->member(name);
    const int type = existing ? existing->userType() : int(QMetaType::UnknownType);
    qlonglong whole = 0;
    double number = 0;
    if (type == QMetaType::Bool) {
        parent->setBool(name, parseBoolText(text));
    } else if (type == QMetaType::Double) {
        if (parseNumber(text, &number))
            parent->setDouble(name, number);
    } else if (type == QMetaType::LongLong) {
        if (parseWholeNumber(text, &whole))
            parent->setLongLong(name, whole);
    } else if (type == CHIntent::m_intlist_id) {
        // Repeated elements add up here: 1 and then 2 appends both, while a repeated single-valued
        // member keeps the last text that parsed.
        if (parseWholeNumber(text, &whole))
            appendInPlace<IntList>(existing, whole);
    } else if (type == CHIntent::m_boollist_id) {
        appendInPlace<BoolList>(existing, parseBoolText(text));
    } else if (type == CHIntent::m_doublelist_id) {
        if (parseNumber(text, &number))
            appendInPlace<DoubleList>(existing, number);
    } else {
        // Only this branch passes on the child record. In the branches above, an element that had
        // children of its own contributes just its text.
        attachElement(parent, name, record, text);
    }
}

// Reads one element and, at its end tag, attaches it to the parent. An element becomes a record
// only when its first child element starts; until then it is a leaf whose text is all that counts.
// The reader stands on the element's start tag, or an empty name first moves it to the root.
HSharedPtr readRegisteredElement(QXmlStreamReader &reader, const QString &name,
                                 const HSharedPtr &parent, bool *error, int depth)
{
    QString elementName = name;
    if (elementName.isEmpty()) {
        if (!advanceToRootElement(reader)) {
            *error = true;
            return HSharedPtr();
        }
        elementName = reader.name().toString();
    }

    HSharedPtr record;
    QString text;
    for (;;) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::Invalid || reader.hasError()) {
            *error = true;
            break;
        }
        if (token == QXmlStreamReader::StartElement) {
            if (!record) {
                // Created this late so that leaf elements need no registered class: their names
                // are members of the parent, not classes.
                record = HSharedPtr(CHIntent::createObject(elementName, true));
                if (!record) {
                    // Unlike the typed form, where an unknown class is skipped, this fails the
                    // whole document. The continue returns to the top of the loop, where the
                    // raised error sets the flag.
                    reader.raiseError(QStringLiteral("No record for element %1").arg(elementName));
                    continue;
                }
            }
            if (depth + 1 >= kMaxDepth) {
                reader.raiseError(tooDeepMessage());
                continue;
            }
            // The result is not needed: the call attaches the child to record itself when it meets
            // the child's end tag, and leaves the reader there.
            readRegisteredElement(reader, reader.name().toString(), record, error, depth + 1);
        } else if (token == QXmlStreamReader::Characters) {
            // Each piece replaces the one before, so text x, a child element and then text y leave
            // y. White space after the last child is a piece as well and replaces earlier text.
            text = reader.text().toString();   // the last piece counts
        } else if (token == QXmlStreamReader::EndElement) {
            // Attaching waits for the end tag, so an element cut off by an error never reaches its
            // parent. The outermost element may have no parent and is only returned.
            if (parent)
                attachRegistered(parent.data(), elementName, record, text);
            break;
        } else if (token == QXmlStreamReader::EndDocument) {
            break;
        }
    }

    // A root that holds only text never created a record, so one is made from its name and text.
    // An element with a parent has already delivered its text above and returns null here.
    if (!parent && !elementName.isEmpty() && !record && !*error)
        record = anonymousRecord(elementName, text);
    return record;
}

} // namespace

void CHIntent::toTypedXml(QXmlStreamWriter &writer) const
{
    writeTyped(*this, writer);
}

HSharedPtr CHIntent::readTypedXml(QXmlStreamReader &reader, const QString &name, bool *error)
{
    // Stands in when the caller passes no flag, because the readers write through the pointer
    // without checking it.
    bool localError = false;
    if (!error)
        error = &localError;
    return readTypedObject(reader, name, error, 0);
}

// The reader must stand on the member's start tag, and ends on its end tag when the list was read
// without error. Objects in the list are counted from depth 1, whatever surrounds the member.
void CHIntent::readTypedList(QXmlStreamReader &reader, const QString &type,
                             const QString &elementName, const QString &memberName,
                             HSharedPtr record, bool *error)
{
    Q_UNUSED(elementName);   // nesting is counted, so the member's end tag needs no name
    bool localError = false;
    if (!error)
        error = &localError;
    // Returns before reading, so the reader has not moved and still stands on the start tag.
    if (!record)
        return;
    readTypedItems(reader, type, memberName, record, error, 0);
}

HSharedPtr CHIntent::fromXml(QIODevice *device)
{
    if (!device || device->size() == 0 || xmlTooLarge(device->size()))
        return HSharedPtr();
    QXmlStreamReader reader(device);
    return fromXmlReader(reader, false, false);
}

HSharedPtr CHIntent::fromTypedXml(const QString &xml)
{
    // Text of nothing but white space gives null without starting a parser. The size here counts
    // QString's 16-bit units, while fromXml passes the device's size in bytes.
    if (xml.trimmed().isEmpty() || xmlTooLarge(xml.size()))
        return HSharedPtr();
    QXmlStreamReader reader(xml);
    return fromXmlReader(reader, false, false);
}

HSharedPtr CHIntent::fromRegisteredXml(const QString &xml)
{
    if (xml.isEmpty() || xml.size() > kMaxDocumentSize)
        return HSharedPtr();
    QXmlStreamReader reader(xml);
    skipToDocumentStart(reader);
    bool error = false;
    // The empty name makes the reader look for the root element, and the null parent means that
    // the root record is returned instead of attached.
    const HSharedPtr result = readRegisteredXml(reader, QString(), HSharedPtr(), &error);
    // All or nothing: a record that was partly filled before the error is discarded here, although
    // readRegisteredXml itself may return one.
    if (error)
        return HSharedPtr();
    return result;
}

HSharedPtr CHIntent::readRegisteredXml(QXmlStreamReader &reader, const QString &name,
                                       HSharedPtr parent, bool *error)
{
    bool localError = false;
    if (!error)
        error = &localError;
    return readRegisteredElement(reader, name, parent, error, 0);
}
