/*
 * Reshapes the members of an intent in memory: a member can change its plain type, a single value
 * can become a one-element list, and members can be copied from one intent to another. Conversions
 * look the member up by name and store the new value under the same name. Copying dispatches on
 * the source member's type and goes through the matching getter and setter pair. Nested children
 * are reached by following a list of names from one intent to the next.
 */
#include "common/hintent/hintent.h"

// Returns true without touching the member if it already has the target type, even one outside the
// four plain types. The conversions follow QVariant and their success is not checked: the text
// "42" becomes the number 42, while "abc" becomes 0 and the call still returns true.
bool CHIntent::convertMember(const QString &name, int targetType)
{
    QVariant *value = member(name);
    if (!value)
        return false;
    const int type = value->type();
    if (type == targetType)
        return true;

    auto plain = [](int t) {
        return t == QVariant::Bool || t == QVariant::LongLong || t == QVariant::Double
               || t == QVariant::String;
    };
    if (!plain(type) || !plain(targetType))
        return false;

    QVariant converted;
    switch (targetType) {
    case QVariant::Bool:
        converted = QVariant(value->toBool());
        break;
    case QVariant::LongLong:
        converted = QVariant(value->toLongLong());
        break;
    case QVariant::Double:
        converted = QVariant(value->toDouble());
        break;
    // Only String arrives here, because the check above has refused every target that is not
    // plain.
    default:
        converted = QVariant(value->toString());
        break;
    }
    // The member keeps its place among the others.
    putMember(name, new QVariant(converted));
    return true;
}

// Returns false and leaves the member as it is when it is missing, already a list or of an
// unsupported type. Each branch copies the content out before removeMember, since value must not
// be read afterwards. A double 2.5 ends up as the list {2.5}.
bool CHIntent::convertToList(const QString &name)
{
    QVariant *value = member(name);
    if (!value)
        return false;
    const int type = value->userType();
    if (type == QMetaType::QStringList || type == m_intlist_id || type == m_doublelist_id
        || type == m_boollist_id || type == m_hintentlist_id)
        return false;

    if (type == m_hsharedptr_id) {
        // Keep the child alive while the member is replaced.
        const HSharedPtr child = value->value<HSharedPtr>();
        HIntentList list;
        // A null child gives an empty list, not a list holding a null entry.
        if (child)
            list.append(child);
        removeMember(name);
        return setHIntentList(name, list, false);
    }
    switch (type) {
    case QMetaType::Double: {
        const double v = value->toDouble();
        removeMember(name);
        return setDoubleList(name, DoubleList{v});
    }
    case QMetaType::QString: {
        const QString v = value->toString();
        removeMember(name);
        return setStringList(name, QStringList{v});
    }
    case QMetaType::LongLong: {
        const qlonglong v = value->toLongLong();
        removeMember(name);
        return setIntList(name, IntList{v});
    }
    case QMetaType::Bool: {
        const bool v = value->toBool();
        removeMember(name);
        return setBoolList(name, BoolList{v});
    }
    default:
        return false;
    }
}

// The result tells whether a name passed the filters, not whether a setter succeeded.
bool CHIntent::copyMembersFrom(const HSharedPtr &from, const HSharedPtr &to,
                               const QStringList &excluded)
{
    if (!from || !to)
        return false;
    const QStringList &standard = standardMemberNames();
    bool any = false;
    const QStringList names = from->memberNames();
    for (const QString &name : names) {
        // Standard and excluded names must match exactly, but "__attr" matches anywhere, so
        // "size__attr" is skipped too.
        if (standard.contains(name, Qt::CaseSensitive)
            || name.contains(QLatin1String("__attr"), Qt::CaseSensitive)
            || excluded.contains(name, Qt::CaseSensitive))
            continue;
        any = true;
        bool ok = false;
        const int type = from->memberType(name);
        // Here continue moves on to the next name, while break leads to the id comparisons below.
        switch (type) {
        case QMetaType::Bool:
            to->setBool(name, from->getBool(name, &ok));
            continue;
        case QMetaType::LongLong:
            to->setLongLong(name, from->getLongLong(name, &ok));
            continue;
        case QMetaType::Double:
            to->setDouble(name, from->getDouble(name, &ok));
            continue;
        case QMetaType::QString:
            to->setString(name, from->getString(name, &ok));
            continue;
        case QMetaType::QStringList:
            to->setStringList(name, from->getStringList(name, &ok));
            continue;
        default:
            break;
        }
        if (type == m_intlist_id)
            to->setIntList(name, from->getIntList(name, &ok));
        else if (type == m_doublelist_id)
            to->setDoubleList(name, from->getDoubleList(name, &ok));
        else if (type == m_boollist_id)
            to->setBoolList(name, from->getBoolList(name, &ok));
        else if (type == m_hintentlist_id)
            to->setHIntentList(name, from->getHIntentList(name, &ok), true);
        else if (type == m_hsharedptr_id)
            to->setHSharedPtr(name, from->getHSharedPtr(name, &ok), true);
    }
    return any;
}

bool CHIntent::copyMembersTo(const HSharedPtr &to, const QStringList &excluded) const
{
    if (!to)
        return false;
    // The source is held by the caller; the pointer below does not own it.
    const HSharedPtr self(const_cast<CHIntent *>(this), [](CHIntent *) {});
    // The empty deleter lets self go out of scope here without destroying this object.
    return copyMembersFrom(self, to, excluded);
}

// For {"a", "b"} this takes child a of this intent, then child b of a. A null step ends the walk
// and is returned, as null is for an empty path.
HSharedPtr CHIntent::childByPath(const QStringList &path) const
{
    if (path.isEmpty())
        return HSharedPtr();
    bool ok = false;
    HSharedPtr current = getHSharedPtr(path.first(), &ok);
    for (int i = 1; current && i < path.size(); ++i)
        current = current->getHSharedPtr(path.at(i), &ok);
    return current;
}
