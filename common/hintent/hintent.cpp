/*
 * Implements a record as a hash from member name to a heap-allocated QVariant, plus a list that
 * remembers the order in which names were added. Setters, list edits and copying change both
 * through a few shared helpers, and getters look the variant up, check its type and report through
 * ok. Child records sit in shared pointers inside variants; they are cloned on the way in and
 * carry a plain back pointer to the record that holds them. Type checks compare against meta type
 * ids kept in static members, so those ids must be registered before a record is used. Every name
 * in the order list must have an entry in the hash, because copying walks the list and
 * dereferences what it finds.
 */
#include "common/hintent/hintent.h"

#include <cmath>
#include <limits>

namespace {

const QString kHId = QStringLiteral("h_id");
const QString kAttachableId = QStringLiteral("attachable_id");
const QString kAttachableType = QStringLiteral("attachable_type");
const QString kCreatedAt = QStringLiteral("created_at");
const QString kUpdateAt = QStringLiteral("update_at");
const QString kSkuNumber = QStringLiteral("skunumber");

// Lets callers pass a null ok when they do not need the outcome.
inline void setOk(bool *ok, bool value)
{
    if (ok)
        *ok = value;
}

// A double truncated toward zero; values outside the 64-bit range are held at
// its ends and NaN gives 0, where a plain cast would be undefined.
qlonglong truncateToLongLong(double value)
{
    if (std::isnan(value))
        return 0;
    // The literal has no exact double and rounds up to 2^63, so this test also catches 2^63
    // itself, which is one more than the type can hold. The next smaller double, 2^63 - 1024,
    // passes and is cast normally.
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<qlonglong>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<qlonglong>::min();
    return static_cast<qlonglong>(value);
}

} // namespace

// ---------------------------------------------------------------------------
// Construction, copying, destruction
// ---------------------------------------------------------------------------

CHIntent::CHIntent()
    : mp_parent(nullptr), m_className(QStringLiteral("CHIntent")), m_activeRecord(false)
{
    // An id of 0 means the value types are not registered yet. Doing it in the constructor covers
    // prototypes built by static objects before main() runs. With ids still 0, a missing member,
    // whose memberType() is also 0, would look like a child member.
    if (m_boollist_id == 0)
        registerMetaTypes();
}

CHIntent::CHIntent(const QString &className)
    : mp_parent(nullptr), m_className(className), m_activeRecord(false)
{
    if (m_boollist_id == 0)
        registerMetaTypes();
}

// Delegates to the default constructor so that the type ids exist before copyFrom() compares
// against them.
CHIntent::CHIntent(const CHIntent &other) : CHIntent()
{
    m_className.clear();
    copyFrom(other);
}

CHIntent &CHIntent::operator=(const CHIntent &other)
{
    if (&other == this)
        return *this;
    // Old members go first, so copyFrom() finds an empty record and the result holds exactly the
    // other's members instead of a merge of both.
    clear();
    copyFrom(other);
    return *this;
}

CHIntent::~CHIntent()
{
    // Besides freeing the variants, this resets the back pointer of children that someone else
    // still holds, so they do not point at a destroyed record.
    clear();
}

// attachClone() copies children through this virtual call. A derived class has to override it, or
// its children would be stored as plain CHIntent objects.
CHIntent *CHIntent::clone() const
{
    return new CHIntent(*this);
}

CHIntent *CHIntent::create() const
{
    return new CHIntent();
}

void CHIntent::userHook1() {}
void CHIntent::userHook2() {}
void CHIntent::userHook3() {}
bool CHIntent::userCheck1() { return true; }
bool CHIntent::userCheck2() { return true; }

// ---------------------------------------------------------------------------
// Identity and standard members
// ---------------------------------------------------------------------------

QString CHIntent::className() const { return m_className; }
void CHIntent::setClassName(const QString &name) { m_className = name; }
CHIntent *CHIntent::parent() const { return mp_parent; }
// Sets the back pointer only; the record is not added to the parent's members and gains no owner
// by it.
void CHIntent::setParent(CHIntent *parent) { mp_parent = parent; }
QStringList CHIntent::uniqueKeys() const { return m_uniqueKeys; }
bool CHIntent::isActiveRecord() const { return m_activeRecord; }

// The member must already exist, so keys are declared after the members they name. Lists and
// children are refused, as is a name given before.
bool CHIntent::addUniqueKey(const QString &name)
{
    const QVariant *value = member(name);
    if (!value || m_uniqueKeys.contains(name, Qt::CaseSensitive))
        return false;
    const int type = value->userType();
    if (type == QMetaType::QStringList || type == m_intlist_id || type == m_doublelist_id
        || type == m_boollist_id || type == m_hsharedptr_id || type == m_hintentlist_id)
        return false;
    m_uniqueKeys.append(name);
    return true;
}

bool CHIntent::addLookupIndex(const QString &name)
{
    return addLookupIndex(QStringList{name});
}

// Checks all names before storing anything, so a refused call leaves the indexes as they were. The
// order of names counts: {a, b} is kept as "a,b" and {b, a} as the separate entry "b,a".
bool CHIntent::addLookupIndex(const QStringList &names)
{
    if (names.isEmpty())
        return false;
    for (const QString &name : names) {
        const QVariant *value = member(name);
        // A comma inside a name would make the joined entry ambiguous: "a,b" could then be one
        // member or two.
        if (!value || name.contains(QLatin1Char(',')))
            return false;
        const int type = value->userType();
        if (type == m_hsharedptr_id || type == m_hintentlist_id)
            return false;
    }
    const QString entry = names.join(QLatin1Char(','));
    if (m_lookupIndexes.contains(entry, Qt::CaseSensitive))
        return false;
    m_lookupIndexes.append(entry);
    return true;
}

QStringList CHIntent::lookupIndexes() const { return m_lookupIndexes; }

// The flag set here is what attachClone() and resetIdsRecursive() test before they reset standard
// members; records without it keep their values.
void CHIntent::enableActiveRecord()
{
    resetStandardMembers();
    m_activeRecord = true;
}

// Creates the members when they are absent and overwrites them otherwise, with -1 marking a record
// that has not been stored. The sku member is reset too, although it is not in
// standardMemberNames(), so removeStandardMembers() leaves it in place.
void CHIntent::resetStandardMembers()
{
    setInt(kHId, -1);
    setInt(kAttachableId, -1);
    setString(kAttachableType, QString(""));
    setString(kCreatedAt, QString(""));
    setString(kUpdateAt, QString(""));
    setString(kSkuNumber, QString(""));
}

void CHIntent::removeStandardMembers()
{
    for (const QString &name : standardMemberNames())
        removeMember(name);
}

const QStringList &CHIntent::standardMemberNames()
{
    static const QStringList names{kHId, kAttachableId, kAttachableType, kCreatedAt, kUpdateAt};
    return names;
}

// ---------------------------------------------------------------------------
// Member storage
// ---------------------------------------------------------------------------

void CHIntent::freeValue(QVariant *value)
{
    if (!value)
        return;
    // Children are shared: a holder may keep one after this record lets it
    // go, so the child is released, never emptied, and stops pointing here.
    const int type = value->userType();
    if (type == m_hsharedptr_id) {
        const HSharedPtr child = value->value<HSharedPtr>();
        // The child may have been given another parent in the meantime; only a back pointer that
        // still leads here is cleared.
        if (child && child->mp_parent == this)
            child->mp_parent = nullptr;
    } else if (type == m_hintentlist_id) {
        const HIntentList children = value->value<HIntentList>();
        for (const HSharedPtr &child : children) {
            if (child && child->mp_parent == this)
                child->mp_parent = nullptr;
        }
    }
    delete value;
}

// Takes ownership of value. A replaced member keeps its place in the order list; only a new name
// is appended.
void CHIntent::putMember(const QString &name, QVariant *value)
{
    auto it = m_members.find(name);
    if (it != m_members.end()) {
        QVariant *old = it.value();
        // The new variant is in place before the old one is freed. Freeing may drop the last
        // reference to a child and run its destructor, and by then the hash no longer holds the
        // dying variant.
        it.value() = value;
        freeValue(old);
    } else {
        m_members.insert(name, value);
        m_memberOrder.append(name);
    }
}

// The pointer stays valid while plain setters and list edits change the member, since they assign
// into the same variant. It dangles once the member is removed, the record is cleared, or
// putMember() replaces the variant.
QVariant *CHIntent::member(const QString &name) const
{
    if (name.isEmpty() || m_members.isEmpty())
        return nullptr;
    return m_members.value(name, nullptr);
}

int CHIntent::memberType(const QString &name) const
{
    const QVariant *value = member(name);
    return value ? value->userType() : 0;
}

bool CHIntent::hasMember(const QString &name) const
{
    return member(name) != nullptr;
}

QStringList CHIntent::memberNames() const
{
    return m_memberOrder;
}

// The name leaves both the hash and the order list before the variant is freed, so the two agree
// when a child's destructor runs.
bool CHIntent::removeMember(const QString &name)
{
    if (name.isEmpty())
        return false;
    auto it = m_members.find(name);
    if (it == m_members.end())
        return false;
    QVariant *value = it.value();
    m_members.erase(it);
    m_memberOrder.removeOne(name);
    freeValue(value);
    return true;
}

int CHIntent::listCount(const QString &name) const
{
    const QVariant *value = member(name);
    if (!value)
        return -1;
    const int type = value->userType();
    if (type == QMetaType::QStringList)
        return value->toStringList().size();
    if (type == m_intlist_id)
        return value->value<IntList>().size();
    if (type == m_doublelist_id)
        return value->value<DoubleList>().size();
    if (type == m_boollist_id)
        return value->value<BoolList>().size();
    if (type == m_hintentlist_id)
        return value->value<HIntentList>().size();
    return -1;
}

// ---------------------------------------------------------------------------
// Plain getters
// ---------------------------------------------------------------------------

QString CHIntent::getString(const QString &name, bool *ok) const
{
    const QVariant *value = member(name);
    if (value && value->canConvert(QMetaType::QString)) {
        setOk(ok, true);
        return value->toString();
    }
    setOk(ok, false);
    return QString();
}

// ok tells whether the member's type can be converted, not whether its text is a number: a string
// member holding "abc" gives 0 with ok true.
qlonglong CHIntent::getLongLong(const QString &name, bool *ok) const
{
    const QVariant *value = member(name);
    if (value && value->canConvert(QMetaType::LongLong)) {
        setOk(ok, true);
        return value->toLongLong();
    }
    setOk(ok, false);
    return kMissingLongLong;
}

int CHIntent::getInt(const QString &name, bool *ok) const
{
    bool found = false;
    const qlonglong value = getLongLong(name, &found);
    setOk(ok, found);
    if (!found)
        return static_cast<int>(kMissingLongLong);
    // Keeps the low 32 bits of a larger value instead of clamping it: 4294967297 (2^32 + 1) comes
    // back as 1. Going through unsigned types keeps the steps up to the last cast well defined.
    return static_cast<int>(static_cast<quint32>(static_cast<quint64>(value)));
}

double CHIntent::getDouble(const QString &name, bool *ok) const
{
    const QVariant *value = member(name);
    if (value && value->canConvert(QMetaType::Double)) {
        setOk(ok, true);
        return value->toDouble();
    }
    setOk(ok, false);
    return kMissingDouble;
}

bool CHIntent::getBool(const QString &name, bool *ok) const
{
    const QVariant *value = member(name);
    if (value && value->canConvert(QMetaType::Bool)) {
        setOk(ok, true);
        return value->toBool();
    }
    setOk(ok, false);
    return false;
}

// Requires a real string list; a plain string member is refused instead of being turned into a
// list of one.
QStringList CHIntent::getStringList(const QString &name, bool *ok) const
{
    const QVariant *value = member(name);
    if (value && value->userType() == QMetaType::QStringList) {
        setOk(ok, true);
        return value->toStringList();
    }
    setOk(ok, false);
    return QStringList();
}

// ---------------------------------------------------------------------------
// List and child getters
// ---------------------------------------------------------------------------

namespace {

// Compares type ids for equality, so no QVariant conversion takes place: an IntList member is not
// readable as a DoubleList.
template <typename T>
T exactValue(const QVariant *value, int typeId, bool *ok)
{
    if (value && value->userType() == typeId) {
        setOk(ok, true);
        return value->value<T>();
    }
    setOk(ok, false);
    return T();
}

template <typename L, typename D>
D listItem(const QVariant *value, int typeId, qint64 index, bool *ok, const D &missing)
{
    if (value && value->userType() == typeId && index >= 0) {
        const L list = value->value<L>();
        // The range is checked on the 64-bit index before it is narrowed to int. Narrowed first,
        // an index of 4294967296 would become 0 and return the first item.
        if (index < list.size()) {
            setOk(ok, true);
            return list.at(static_cast<int>(index));
        }
    }
    setOk(ok, false);
    return missing;
}

} // namespace

IntList CHIntent::getIntList(const QString &name, bool *ok) const
{
    return exactValue<IntList>(member(name), m_intlist_id, ok);
}

DoubleList CHIntent::getDoubleList(const QString &name, bool *ok) const
{
    return exactValue<DoubleList>(member(name), m_doublelist_id, ok);
}

BoolList CHIntent::getBoolList(const QString &name, bool *ok) const
{
    return exactValue<BoolList>(member(name), m_boollist_id, ok);
}

// The list is a copy but its pointers are shared, so changing a child changes the one stored here,
// while adding to or removing from the returned list does not affect the member.
HIntentList CHIntent::getHIntentList(const QString &name, bool *ok) const
{
    return exactValue<HIntentList>(member(name), m_hintentlist_id, ok);
}

// ok is true for a member of the right type even when it holds a null pointer, so the pointer
// needs its own test.
HSharedPtr CHIntent::getHSharedPtr(const QString &name, bool *ok) const
{
    return exactValue<HSharedPtr>(member(name), m_hsharedptr_id, ok);
}

// Gives both kinds of child member the same list form. An empty HIntentList still returns true,
// unlike an HSharedPtr member without a child. On false, *children is left untouched.
bool CHIntent::heldChildren(const QString &name, HIntentList *children) const
{
    const int type = memberType(name);
    bool ok = false;
    if (type == m_hsharedptr_id) {
        const HSharedPtr child = getHSharedPtr(name, &ok);
        if (child.isNull())
            return false;
        *children = HIntentList{child};
        return true;
    }
    if (type == m_hintentlist_id) {
        *children = getHIntentList(name, &ok);
        return true;
    }
    return false;
}

// A missing item gives an empty text that is not null, whereas getString() returns a null text for
// a missing member.
QString CHIntent::getStringListItem(const QString &name, qint64 index, bool *ok) const
{
    return listItem<QStringList, QString>(member(name), QMetaType::QStringList, index, ok,
                                          QString(""));
}

// The default here is -32768, not the one getLongLong() uses. A stored -32768 looks the same, so
// only ok tells them apart.
qlonglong CHIntent::getIntListItem(const QString &name, qint64 index, bool *ok) const
{
    return listItem<IntList, qlonglong>(member(name), m_intlist_id, index, ok,
                                        kMissingIntListItem);
}

double CHIntent::getDoubleListItem(const QString &name, qint64 index, bool *ok) const
{
    return listItem<DoubleList, double>(member(name), m_doublelist_id, index, ok,
                                        kMissingDouble);
}

bool CHIntent::getBoolListItem(const QString &name, qint64 index, bool *ok) const
{
    return listItem<BoolList, bool>(member(name), m_boollist_id, index, ok, false);
}

HSharedPtr CHIntent::getHIntentListItem(const QString &name, qint64 index, bool *ok) const
{
    return listItem<HIntentList, HSharedPtr>(member(name), m_hintentlist_id, index, ok,
                                             HSharedPtr());
}

// ---------------------------------------------------------------------------
// Setters
// ---------------------------------------------------------------------------

namespace {

// Steps 1 to 3 of the setter rule for one type: 1 stored, 0 refused, -1 the
// member exists with another type (the caller decides).
int storeSameType(QHash<QString, QVariant *> &members, QStringList &order, const QString &name,
                  int typeId, const QVariant &value, QVariant **existing)
{
    *existing = nullptr;
    if (name.isEmpty())
        return 0;
    auto it = members.find(name);
    if (it == members.end()) {
        members.insert(name, new QVariant(value));
        order.append(name);
        return 1;
    }
    if (it.value()->userType() == typeId) {
        *it.value() = value;
        return 1;
    }
    *existing = it.value();
    // *existing is non-null only together with this result, which is why callers may dereference
    // it after ruling out 0 and 1.
    return -1;
}

} // namespace

bool CHIntent::setString(const QString &name, const QString &value)
{
    QVariant *existing;
    return storeSameType(m_members, m_memberOrder, name, QMetaType::QString, QVariant(value), &existing) == 1;
}

bool CHIntent::setString(const QString &name, const char *value)
{
    return setString(name, value ? QString::fromUtf8(value) : QString());
}

// Passes the length along, so zero bytes inside the text do not end it early.
bool CHIntent::setString(const QString &name, const std::string &value)
{
    return setString(name, QString::fromUtf8(value.data(), static_cast<int>(value.size())));
}

bool CHIntent::setLongLong(const QString &name, qlonglong value)
{
    QVariant *existing;
    const int r = storeSameType(m_members, m_memberOrder, name, QMetaType::LongLong, QVariant(value), &existing);
    if (r >= 0)
        return r == 1;
    // The member keeps its Double type. Integers beyond 2^53 may be rounded on the way:
    // 9007199254740993 is stored as 9007199254740992. The nested call finds a matching type, so
    // the two setters cannot call each other endlessly.
    if (existing->userType() == QMetaType::Double)
        return setDouble(name, static_cast<double>(value));
    return false;
}

bool CHIntent::setInt(const QString &name, int value)
{
    return setLongLong(name, static_cast<qlonglong>(value));
}

bool CHIntent::setDouble(const QString &name, double value)
{
    QVariant *existing;
    const int r = storeSameType(m_members, m_memberOrder, name, QMetaType::Double, QVariant(value), &existing);
    if (r >= 0)
        return r == 1;
    // The member stays an integer: 2.9 is stored as 2 and -2.9 as -2.
    if (existing->userType() == QMetaType::LongLong)
        return setLongLong(name, truncateToLongLong(value));
    return false;
}

bool CHIntent::setBool(const QString &name, bool value)
{
    QVariant *existing;
    return storeSameType(m_members, m_memberOrder, name, QMetaType::Bool, QVariant(value), &existing) == 1;
}

bool CHIntent::setStringList(const QString &name, const QStringList &value)
{
    QVariant *existing;
    return storeSameType(m_members, m_memberOrder, name, QMetaType::QStringList, QVariant(value), &existing)
           == 1;
}

bool CHIntent::setIntList(const QString &name, const IntList &value)
{
    QVariant *existing;
    return storeSameType(m_members, m_memberOrder, name, m_intlist_id, QVariant::fromValue(value), &existing)
           == 1;
}

bool CHIntent::setDoubleList(const QString &name, const DoubleList &value)
{
    QVariant *existing;
    return storeSameType(m_members, m_memberOrder, name, m_doublelist_id, QVariant::fromValue(value), &existing)
           == 1;
}

bool CHIntent::setBoolList(const QString &name, const BoolList &value)
{
    QVariant *existing;
    return storeSameType(m_members, m_memberOrder, name, m_boollist_id, QVariant::fromValue(value), &existing)
           == 1;
}

// ---------------------------------------------------------------------------
// Appending and removing list items
// ---------------------------------------------------------------------------

namespace {

// QVariant hands out the list by value, so the change is made on a copy and written back. The
// member must already exist as this list type; appending never creates it.
template <typename L, typename V>
bool appendItem(QVariant *member, int typeId, const V &item)
{
    if (!member || member->userType() != typeId)
        return false;
    L list = member->value<L>();
    list.append(item);
    member->setValue(list);
    return true;
}

// Does not check the type itself. The caller must have matched L to the member's type, as
// removeListItem() does; otherwise value<L>() could yield an empty or converted list.
template <typename L>
bool removeItem(QVariant *member, qint64 index)
{
    L list = member->value<L>();
    if (index < 0 || index >= list.size())
        return false;
    list.removeAt(static_cast<int>(index));
    member->setValue(list);
    return true;
}

} // namespace

bool CHIntent::appendToStringList(const QString &name, const QString &value)
{
    return appendItem<QStringList>(member(name), QMetaType::QStringList, value);
}

bool CHIntent::appendToIntList(const QString &name, qlonglong value)
{
    return appendItem<IntList>(member(name), m_intlist_id, value);
}

bool CHIntent::appendToDoubleList(const QString &name, double value)
{
    return appendItem<DoubleList>(member(name), m_doublelist_id, value);
}

bool CHIntent::appendToBoolList(const QString &name, bool value)
{
    return appendItem<BoolList>(member(name), m_boollist_id, value);
}

bool CHIntent::removeListItem(const QString &name, qint64 index)
{
    QVariant *value = member(name);
    if (!value)
        return false;
    const int type = value->userType();
    if (type == QMetaType::QStringList)
        return removeItem<QStringList>(value, index);
    if (type == m_intlist_id)
        return removeItem<IntList>(value, index);
    if (type == m_doublelist_id)
        return removeItem<DoubleList>(value, index);
    if (type == m_boollist_id)
        return removeItem<BoolList>(value, index);
    // Child lists do not go through removeItem() because the removed child's back pointer has to
    // be cleared as well; another holder may keep that child alive.
    if (type == m_hintentlist_id) {
        HIntentList list = value->value<HIntentList>();
        if (index < 0 || index >= list.size())
            return false;
        const HSharedPtr child = list.takeAt(static_cast<int>(index));
        if (child && child->mp_parent == this)
            child->mp_parent = nullptr;
        value->setValue(list);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Children
// ---------------------------------------------------------------------------

HSharedPtr CHIntent::attachClone(const CHIntent *child, bool resetIds)
{
    CHIntent *copy = child->clone();
    if (!copy)
        return HSharedPtr();
    // Resets only the clone itself; records below it keep their ids. Use resetIdsRecursive() to
    // reset a whole subtree.
    if (resetIds && copy->m_activeRecord)
        copy->resetStandardMembers();
    // Copying also copies the source's parent pointer, so it has to be redirected to this record.
    copy->mp_parent = this;
    return HSharedPtr(copy);
}

bool CHIntent::setHSharedPtr(const QString &name, const HSharedPtr &child, bool resetIds)
{
    return setHSharedPtr(name, child.data(), resetIds);
}

bool CHIntent::setHSharedPtr(const QString &name, CHIntent *child, bool resetIds)
{
    if (name.isEmpty() || !child)
        return false;
    const QVariant *existing = member(name);
    if (existing && existing->userType() != m_hsharedptr_id)
        return false;
    // The clone is made before putMember() releases the old child, so passing the child that is
    // already stored under this name works.
    const HSharedPtr copy = attachClone(child, resetIds);
    if (!copy)
        return false;
    putMember(name, new QVariant(QVariant::fromValue(copy)));
    return true;
}

// Null entries are skipped, so the stored list can be shorter than the given one: {a, null, b} is
// stored as two children. An empty list still creates the member, which appendToHIntentList()
// needs.
bool CHIntent::setHIntentList(const QString &name, const HIntentList &children, bool resetIds)
{
    if (name.isEmpty())
        return false;
    const QVariant *existing = member(name);
    if (existing && existing->userType() != m_hintentlist_id)
        return false;
    HIntentList copies;
    copies.reserve(children.size());
    for (const HSharedPtr &child : children) {
        if (!child)
            continue;
        const HSharedPtr copy = attachClone(child.data(), resetIds);
        if (copy)
            copies.append(copy);
    }
    putMember(name, new QVariant(QVariant::fromValue(copies)));
    return true;
}

bool CHIntent::appendToHIntentList(const QString &name, const HSharedPtr &child, bool resetIds)
{
    return appendToHIntentList(name, child.data(), resetIds);
}

bool CHIntent::appendToHIntentList(const QString &name, CHIntent *child, bool resetIds)
{
    if (!child)
        return false;
    QVariant *value = member(name);
    if (!value || value->userType() != m_hintentlist_id)
        return false;
    // Cloning comes before the list is read and written back, so a failed clone leaves the member
    // unchanged.
    const HSharedPtr copy = attachClone(child, resetIds);
    if (!copy)
        return false;
    HIntentList list = value->value<HIntentList>();
    list.append(copy);
    value->setValue(list);
    return true;
}

// ---------------------------------------------------------------------------
// Whole record
// ---------------------------------------------------------------------------

void CHIntent::clear()
{
    // Unique keys, lookup indexes and the active record flag are not touched here; in an
    // assignment copyFrom() overwrites them afterwards.
    m_className = QString("");
    mp_parent = nullptr;
    // Children are released, not emptied: another holder may still own them.
    const QHash<QString, QVariant *> members = m_members;
    // The record is emptied before any variant is freed; the local copy of the hash keeps the
    // pointers. Destructors that run during the loop therefore find no half-freed members here.
    m_members.clear();
    m_memberOrder.clear();
    for (QVariant *value : members)
        freeValue(value);
}

// Merges into a record that already has members: copying {b, c} into {a, b} gives the order a, b,
// c, with b taken from the other. Plain values are copied, and children are cloned with their ids
// kept, so the two records share no child.
void CHIntent::copyFrom(const CHIntent &other)
{
    if (&other == this)
        return;
    // The copy names the same parent, but that parent does not hold it. attachClone() replaces
    // this pointer when the copy is stored as a child.
    mp_parent = other.mp_parent;
    m_className = other.m_className;
    m_activeRecord = other.m_activeRecord;
    m_uniqueKeys = other.m_uniqueKeys;
    m_lookupIndexes = other.m_lookupIndexes;
    // Members are copied in the other record's order; an empty record takes
    // the other's list of names as it is.
    const bool shareOrder = m_members.isEmpty();
    if (shareOrder)
        m_memberOrder = other.m_memberOrder;
    for (const QString &name : other.m_memberOrder) {
        const QVariant *value = other.m_members.value(name);
        const int type = value->userType();
        QVariant *copied = nullptr;
        if (type == m_hsharedptr_id) {
            const HSharedPtr child = value->value<HSharedPtr>();
            // A null child stays a null pointer in the copy, so the member and its type survive.
            // In a child list, null entries are dropped instead.
            const HSharedPtr copy = child ? attachClone(child.data(), false) : HSharedPtr();
            copied = new QVariant(QVariant::fromValue(copy));
        } else if (type == m_hintentlist_id) {
            const HIntentList children = value->value<HIntentList>();
            HIntentList copies;
            copies.reserve(children.size());
            for (const HSharedPtr &child : children) {
                if (child)
                    copies.append(attachClone(child.data(), false));
            }
            copied = new QVariant(QVariant::fromValue(copies));
        } else {
            copied = new QVariant(*value);
        }
        // The order list already holds every name in this case; putMember() would append each one
        // a second time.
        if (shareOrder)
            m_members.insert(name, copied);
        else
            putMember(name, copied);
    }
}

// Resets the records below first, then this one. Records without the active record flag keep their
// values, but their children are still visited.
void CHIntent::resetIdsRecursive()
{
    for (QVariant *value : qAsConst(m_members)) {
        const int type = value->userType();
        if (type == m_hsharedptr_id) {
            const HSharedPtr child = value->value<HSharedPtr>();
            if (child)
                child->resetIdsRecursive();
        } else if (type == m_hintentlist_id) {
            const HIntentList children = value->value<HIntentList>();
            for (const HSharedPtr &child : children) {
                if (child)
                    child->resetIdsRecursive();
            }
        }
    }
    // Has to follow the loop: resetting may insert standard members that are absent, and inserting
    // into the hash while walking it would invalidate the iterator.
    if (m_activeRecord)
        resetStandardMembers();
}
