#ifndef FWR_ENGINE_COMMON_SERIALIZE_XML_SERIALIZE_XML_H
#define FWR_ENGINE_COMMON_SERIALIZE_XML_SERIALIZE_XML_H

// Reading and writing records as XML one field at a time, on documents of
// the Qt DOM. Every miss goes to one error hook (SerializeXMLReportError) and
// is answered with a null handle, an empty text, the default or false. The
// only exception: SerializeXMLFindNode with a document or an element throws
// a QString when more than one element matches; its callers catch it.
//
// Tag names are compared with regard to case. "The elements named T below
// X" are every element at any depth below X (X itself not included) whose
// tag name is T, in document order.

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QDomNode>
#include <QString>
#include <QStringList>

// A field description; nothing reads it.
struct SSerializeXMLEntry {
    SSerializeXMLEntry();

    QString name;
    qint32 size;
    QString tag;
    void *target;
    QString typeName;
    QString comment;
};

// ---- documents -------------------------------------------------------------

// Parses a document from bytes. A document that declares entities, nests
// deeper than the record readers accept, or is larger than they accept is
// refused (false, reported); so is malformed XML.
bool SerializeXMLParseDocument(const QByteArray &xml, QDomDocument &document);

// ---- error reporting -------------------------------------------------------

// Receives every failure message of this module and discards it.
void SerializeXMLReportError(const QString &message);
// Composes the message for a value not found under node (tag empty: "Empty
// String") and hands it to SerializeXMLReportError.
void SerializeXMLReportNotFound(const QString &detail, const QDomNode &node, const QString &tag);

// ---- finding elements ------------------------------------------------------

QDomNodeList SerializeXMLFindNodeList(const QDomElement &parent, const QString &tag);
// The one element named tag; null when there is none. Throws a QString
// ("SerializeXMLFindNode(QDomDocument, QString): Multiple elements\n" or
// "SerializeXMLFindNode(QDomElement, <tag>): Multiple elements\n") when
// there are several.
QDomElement SerializeXMLFindNode(const QDomDocument &document, const QString &tag);
QDomElement SerializeXMLFindNode(const QDomElement &parent, const QString &tag);
// The first element named tag below start whose parent's node name is
// parentName.
QDomElement SerializeXMLFindNode(const QDomElement &start, const QString &tag,
                                 const QString &parentName);
// The first node named tag below parent (several: reported, first given).
QDomNode FindDomNode(const QDomElement &parent, const QString &tag);
// Whether element has a direct child element named tag.
bool SerializeXMLHasChild(const QDomElement &element, const QString &tag);

// ---- reading texts ---------------------------------------------------------

bool SerializeXMLFindTagData(const QDomNode &node, QString &out);
bool SerializeXMLFindTagData(const QDomElement &parent, const QString &tag, QString &out);
// Appends the value's UTF-8 bytes to out.
bool SerializeXMLFindTagData(const QDomElement &parent, const QString &tag, QByteArray &out);
// Appends one text per element named tag below parent.
bool SerializeXMLFindTagData(const QDomElement &parent, const QString &tag, QStringList &out);
bool SerializeXMLFindNodeElementTagData(const QDomElement &parent, const QString &tag,
                                        QString &out);
bool SerializeXMLFindChildTagData(const QDomElement &start, const QString &tag,
                                  const QString &parentName, QString &out);
bool SerializeXMLFindChildTagData(const QDomElement &start, const QString &tag,
                                  const QString &parentName, int &out);

// ---- typed values of a tag (out = the default when missing or not convertible)

bool SerializeXMLFindTagData(const QDomElement &parent, const QString &tag, qint64 &out,
                             qint64 defaultValue);
bool SerializeXMLFindTagData(const QDomElement &parent, const QString &tag, quint32 &out,
                             quint32 defaultValue);
bool SerializeXMLFindTagData(const QDomElement &parent, const QString &tag, qint32 &out,
                             qint32 defaultValue);
// "true" or "false" in any case; anything else gives the default and false.
bool SerializeXMLFindTagData(const QDomElement &parent, const QString &tag, bool &out,
                             bool defaultValue);

// ---- attributes ------------------------------------------------------------

bool SerializeXMLFindAttribute(const QDomElement &element, const QString &name, QString &out);
bool SerializeXMLFindAttribute(const QDomElement &element, const QString &name, bool &out,
                               bool defaultValue);
bool SerializeXMLFindAttribute(const QDomElement &element, const QString &name, int &out,
                               int defaultValue);

// ---- writing ---------------------------------------------------------------

QDomElement SerializeXMLAddNode(QDomDocument &document, const QString &tag);
QDomElement SerializeXMLAddNode(QDomDocument &document, QDomElement &parent, const QString &tag);
QDomElement SerializeXMLAddData(QDomDocument &document, QDomElement &parent, const QString &tag,
                                const QString &value);
QDomElement SerializeXMLAddData(QDomDocument &document, QDomElement &parent, const QString &tag,
                                qint64 value);
QDomElement SerializeXMLAddData(QDomDocument &document, QDomElement &parent, const QString &tag,
                                quint32 value);
QDomElement SerializeXMLAddData(QDomDocument &document, QDomElement &parent, const QString &tag,
                                qint32 value);
QDomElement SerializeXMLAddData(QDomDocument &document, QDomElement &parent, const QString &tag,
                                bool value);
// A literal text is a text (it would otherwise be taken for a boolean).
inline QDomElement SerializeXMLAddData(QDomDocument &document, QDomElement &parent,
                                       const QString &tag, const char *value)
{
    return SerializeXMLAddData(document, parent, tag, QString::fromUtf8(value));
}
// A value holding "]]>" (which no CDATA section can hold) is written as a
// text node instead; it reads back the same.
QDomElement SerializeXMLAddCData(QDomDocument &document, QDomElement &parent, const QString &tag,
                                 const QString &value);
// The bytes up to the first zero byte, read as UTF-8.
QDomElement SerializeXMLAddCData(QDomDocument &document, QDomElement &parent, const QString &tag,
                                 const QByteArray &value);
void SerializeXMLSetAttribute(QDomElement &element, const QString &name, const QString &value);
void SerializeXMLSetAttribute(QDomElement &element, const QString &name, int value);

#endif
