// JSON form of records: a record and its children as one JSON object (text
// built by hand), and JSON objects read into records through jsoncpp.

#include "common/hintent/hintent.h"
#include "common/hintent/hintent_forms.h"

#include <json/json.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

using namespace hintentforms;

namespace {

QString jsonBool(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Adds the surrounding quotes; escapeJsonString handles only the text between them, so its result
// alone is not yet a JSON string.
QString jsonString(const QString &text)
{
    return QLatin1Char('"') + CHIntent::escapeJsonString(text) + QLatin1Char('"');
}

QString fromUtf8(const std::string &text)
{
    // The size is passed along because a JSON text may hold an escaped NUL; reading up to the
    // first zero byte would cut the string there.
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

void reportJsonError(const QString &text)
{
    std::printf("Error message during json reading is : %s \n", text.toLatin1().constData());
    std::fflush(stdout);
}

// The value of one array item as a signed 32-bit integer, as the library
// converts it (fractions cut towards zero, true 1, false 0). False for an
// item the library cannot convert (a nested array, a number outside the
// 32-bit range): its conversion would throw, so the item is left out.
bool arrayItemAsInt(const Json::Value &item, int *value)
{
    if (item.isBool()) {
        *value = item.asBool() ? 1 : 0;
        return true;
    }
    // isInt also accepts a real without a fraction, so 3.0 ends here as 3 and the remaining reals
    // go on to the check below.
    if (item.isInt()) {
        *value = item.asInt();
        return true;
    }
    if (item.type() == Json::realValue) {
        const double number = item.asDouble();
        // Casting a double outside the int range is undefined, so the range is checked first. With
        // the upper bound exclusive, 2147483647.5 still passes and is cut to 2147483647, while
        // 2147483648.0 is refused; NaN fails both comparisons.
        if (number >= -2147483648.0 && number < 2147483648.0) {
            *value = static_cast<int>(number);
            return true;
        }
    }
    return false;
}

// Builds the record for one JSON object and calls itself for nested objects, with the member name
// as class name and a depth one higher. tooDeep is shared by the whole recursion: once a level
// sets it, the levels above stop and return null too, so no half-read tree gets out. Null also
// comes back for a value that is no object and for a class createObject cannot make.
HSharedPtr readJsonObject(const Json::Value &value, const QString &className, int depth,
                          bool *tooDeep)
{
    if (value.isNull() || !value.isObject())
        return HSharedPtr();
    // The root has depth 0, so kMaxDepth nested levels of records are accepted and the next one is
    // refused.
    if (depth >= kMaxDepth) {
        *tooDeep = true;
        return HSharedPtr();
    }
    HSharedPtr record(CHIntent::createObject(className, true));
    if (!record)
        return HSharedPtr();

    // Keys in ascending byte order, as the library lists them.
    for (const std::string &key : value.getMemberNames()) {
        if (*tooDeep)
            break;
        const Json::Value &item = value[key];
        const QString name = fromUtf8(key);
        switch (item.type()) {
        // The setter depends on the range: 5 goes in as int, 3000000000 fits only unsigned and
        // goes in as long long, and -3000000000 or 5000000000 fits neither and becomes a double,
        // which holds all whole numbers exactly only up to 2^53.
        case Json::intValue:
        case Json::uintValue:
            // Checked before converting: the library throws for a value
            // outside the range asked for.
            if (item.isInt())
                record->setInt(name, item.asInt());
            else if (item.isUInt())
                record->setLongLong(name, static_cast<qlonglong>(item.asUInt()));
            else
                record->setDouble(name, item.asDouble());
            break;
        case Json::realValue:
            record->setDouble(name, item.asDouble());
            break;
        case Json::stringValue:
            record->setString(name, fromUtf8(item.asString()));
            break;
        case Json::booleanValue:
            record->setBool(name, item.asBool());
            break;
        case Json::objectValue: {
            const HSharedPtr child = readJsonObject(item, name, depth + 1, tooDeep);
            if (child)
                record->adoptChild(name, child);
            break;
        }
        case Json::arrayValue: {
            HIntentList children;
            QStringList texts;
            IntList numbers;
            for (Json::ArrayIndex i = 0; i < item.size() && !*tooDeep; ++i) {
                const Json::Value &element = item[i];
                // A null item comes here too: readJsonObject returns null for it, so it is dropped
                // instead of reaching the number branch.
                if (element.isObject() || element.isNull()) {
                    const HSharedPtr child = readJsonObject(element, name, depth + 1, tooDeep);
                    if (child)
                        children.append(child);
                } else if (element.isString()) {
                    texts.append(fromUtf8(element.asString()));
                } else {
                    int number = 0;
                    if (arrayItemAsInt(element, &number))
                        numbers.append(number);
                }
            }
            // An array may mix kinds, but the member gets one. Children win only when they
            // outnumber the texts; otherwise any number beats the texts. Two objects and one text
            // give the two children, one object and one text give the text list, and ["a","b",7]
            // gives only [7]. An empty array sets an empty string list.
            if (children.size() > texts.size())
                record->adoptChildren(name, children);
            else if (numbers.isEmpty())
                record->setStringList(name, texts);
            else
                record->setIntList(name, numbers);
            break;
        }
        case Json::nullValue:
            break;
        }
    }
    // Needed besides the check in the loop, since the last key may be the one that hit the limit.
    if (*tooDeep)
        return HSharedPtr();
    return record;
}

} // namespace

QString CHIntent::toJson() const
{
    return toJsonValue();
}

QString CHIntent::toJson(JsonEmptyTexts emptyTexts) const
{
    return toJsonValue(emptyTexts);
}

// Writes the members in m_memberOrder, leaving out the standard ones, and calls itself for
// children, so emptyTexts applies to the whole tree. Each value becomes finished JSON text first
// and is joined with its name at the end of the loop.
QString CHIntent::toJsonValue(JsonEmptyTexts emptyTexts) const
{
    const bool keepEmptyTexts = emptyTexts == JsonEmptyTexts::Keep;
    const QStringList &standard = standardMemberNames();
    QStringList entries;
    for (const QString &name : m_memberOrder) {
        const QVariant *value = m_members.value(name);
        if (standard.contains(name, Qt::CaseSensitive))
            continue;
        // Keep lets only valid QString members past hasWrittenValue; members of other types still
        // have to pass it.
        const bool keptEmptyText = keepEmptyTexts && value && value->isValid()
                                   && value->userType() == QMetaType::QString;
        if (!keptEmptyText && !hasWrittenValue(value))
            continue;
        const int type = value->userType();
        QString text;
        if (type == QMetaType::Bool) {
            text = jsonBool(value->toBool());
        } else if (type == QMetaType::LongLong) {
            text = QString::number(value->toLongLong());
        } else if (type == QMetaType::Double) {
            text = formatDouble(value->toDouble());
        } else if (type == QMetaType::QString) {
            text = jsonString(value->toString());
        } else if (type == QMetaType::QStringList) {
            QStringList items;
            for (const QString &item : value->toStringList())
                items.append(jsonString(item));
            text = QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
        } else if (type == m_intlist_id) {
            QStringList items;
            for (qlonglong item : value->value<IntList>())
                items.append(QString::number(item));
            text = QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
        } else if (type == m_doublelist_id) {
            QStringList items;
            for (double item : value->value<DoubleList>())
                items.append(formatDouble(item));
            text = QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
        } else if (type == m_boollist_id) {
            QStringList items;
            for (bool item : value->value<BoolList>())
                items.append(jsonBool(item));
            text = QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
        } else if (type == m_hintentlist_id) {
            QStringList items;
            // A null child is skipped, so the array can be shorter than the list.
            for (const HSharedPtr &child : value->value<HIntentList>()) {
                if (child)
                    items.append(child->toJsonValue(emptyTexts));
            }
            text = QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
        } else if (type == m_hsharedptr_id) {
            const HSharedPtr child = value->value<HSharedPtr>();
            if (!child)
                continue;
            text = child->toJsonValue(emptyTexts);
        } else {
            continue;
        }
        // The name is escaped like any string: a key holding a quote or a
        // backslash would otherwise end the text as invalid JSON.
        entries.append(jsonString(name) + QLatin1Char(':') + text);
    }
    return QLatin1Char('{') + entries.join(QLatin1Char(',')) + QLatin1Char('}');
}

QString CHIntent::escapeJsonString(QString text)
{
    // Backslashes go first. Done after the quotes, the backslash that escapes a quote would itself
    // be doubled, and the quote would end the string early.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('"'), QLatin1String("\\\""));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    text.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    text.replace(QChar(0x08), QLatin1String("\\b"));
    text.replace(QChar(0x0c), QLatin1String("\\f"));
    // The remaining control characters may not stand raw in a JSON string.
    for (int i = 0; i < text.size(); ++i) {
        const ushort code = text.at(i).unicode();
        if (code < 0x20) {
            const QString escaped =
                QStringLiteral("\\u%1").arg(code, 4, 16, QLatin1Char('0'));
            text.replace(i, 1, escaped);
            i += escaped.size() - 1;
        }
    }
    return text;
}

HSharedPtr CHIntent::fromJson(const QString &json)
{
    if (json.isEmpty())
        return HSharedPtr();
    if (json.size() > kMaxDocumentSize) {
        reportJsonError(tooLargeMessage());
        return HSharedPtr();
    }
    const QByteArray utf8 = json.toUtf8();
    // The text must be one whole document: nothing but blanks (or comments)
    // may follow it. A NUL can never be part of JSON text, and the parser
    // would take it for the end of the input.
    if (utf8.contains('\0'))
        return HSharedPtr();
    Json::Value root;
    try {
        Json::CharReaderBuilder builder;
        builder["collectComments"] = false;
        builder["failIfExtra"] = true;
        builder["allowTrailingCommas"] = false;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        // No error text is asked for: malformed input returns null silently, while an exception is
        // reported below.
        if (!reader->parse(utf8.constData(), utf8.constData() + utf8.size(), &root, nullptr))
            return HSharedPtr();
    } catch (const std::exception &e) {
        // The parser throws on nesting beyond its own stack limit.
        reportJsonError(QString::fromUtf8(e.what()));
        return HSharedPtr();
    }
    // A root of {} counts as no record, although a nested {} can become a child.
    if (!root.isObject() || root.empty())
        return HSharedPtr();
    bool tooDeep = false;
    const HSharedPtr result = readJsonObject(root, QStringLiteral("anonymous"), 0, &tooDeep);
    if (tooDeep) {
        reportJsonError(tooDeepMessage());
        return HSharedPtr();
    }
    return result;
}

// Entry point for an already parsed value. Unlike fromJson it reports nothing: the depth limit and
// an exception from the library both end as null.
HSharedPtr CHIntent::fromJsonValue(const Json::Value &value, const QString &className)
{
    bool tooDeep = false;
    try {
        return readJsonObject(value, className, 0, &tooDeep);
    } catch (const std::exception &) {
        return HSharedPtr();
    }
}
