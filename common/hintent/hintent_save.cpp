// Saving records: validation against the registered prototype, inserting a
// new record tree, rewriting a stored one and reconciling its children with
// their link rows.

#include "common/hintent/hintent.h"

#include <cstdio>
#include <cxxabi.h>
#include <cstdlib>
#include <limits>
#include <memory>
#include <typeinfo>

#include <QDateTime>
#include <QLocale>
#include <QSet>
#include <QVector>

#include <sqlite3.h>

#include "engine/global/global.h"
#include "engine/logger/logger.h"

namespace {

const QString kListSeparator = QStringLiteral("|$|");

// Ids that inserts gave to records while the current transaction was open,
// with the id each record had before, so that a rollback can take them back.
struct SAssignedId
{
    CHIntent *record;
    int previousId;
};
thread_local QVector<SAssignedId> *tl_assignedIds = nullptr;
// Set while saveRows holds its transaction: the top-level inserts join it.
thread_local bool tl_inRowBatch = false;

// Set up by the operation that opens a transaction. A record whose insert was
// rolled back must read as never stored again, or a later save would take it
// for a stored row.
class CIdJournal
{
public:
    explicit CIdJournal(bool active) : m_active(active), mp_outer(tl_assignedIds)
    {
        if (m_active)
            tl_assignedIds = &m_ids;
    }
    ~CIdJournal()
    {
        if (m_active)
            tl_assignedIds = mp_outer;
    }
    void restore()
    {
        for (int i = m_ids.size() - 1; i >= 0; --i)
            m_ids[i].record->setInt(QStringLiteral("h_id"), m_ids[i].previousId);
        m_ids.clear();
    }

private:
    CIdJournal(const CIdJournal &) = delete;
    CIdJournal &operator=(const CIdJournal &) = delete;

    bool m_active;
    QVector<SAssignedId> *mp_outer;
    QVector<SAssignedId> m_ids;
};

void noteAssignedId(CHIntent *record, int previousId)
{
    if (tl_assignedIds)
        tl_assignedIds->append(SAssignedId{record, previousId});
}

// The transaction of one insert or store of a record tree, when the call owns
// one: begun here, and on failure rolled back together with the ids that its
// inserts gave out. A call that owns none leaves both to its caller.
class CSaveTransaction
{
public:
    CSaveTransaction(CHIntent *record, DBConnectionPtr &connection, bool owned)
        : mp_record(record), m_connection(connection), m_owned(owned), m_journal(owned)
    {
    }
    bool begin() { return !m_owned || mp_record->beginOrCommit(m_connection, true); }
    // Always 0, the failed call's result.
    int fail()
    {
        if (m_owned) {
            mp_record->rollback(m_connection);
            m_journal.restore();
        }
        return 0;
    }
    bool commit()
    {
        if (!m_owned || mp_record->beginOrCommit(m_connection, false))
            return true;
        m_journal.restore();
        return false;
    }

private:
    CHIntent *mp_record;
    DBConnectionPtr &m_connection;
    bool m_owned;
    CIdJournal m_journal;
};

QString runtimeClassName(const CHIntent *record)
{
    const char *mangled = typeid(*record).name();
    int status = 0;
    char *demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
    std::free(demangled);
    return name;
}

bool bindUtf8(CDBStatement *statement, int index, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return statement->bindText(index, bytes.constData(), bytes.size());
}

// What saving a record of one class needs, worked out once for the order and
// types of the members it was made for: the INSERT text, the UPDATE texts by
// the set of members that carry a value, and where the child members stand.
struct SUpdateText
{
    QString sql;             // ... WHERE h_id_h_LONGLONG=? (the id is the last parameter)
    QVector<int> members;    // positions of the assigned members, in parameter order
};

struct SSaveLayout
{
    QStringList order;       // the member names, in the record's order
    QVector<int> types;      // their types
    QString insertSql;
    QVector<int> inserted;   // positions of the inserted members, in parameter order
    QVector<int> children;   // positions of the HSharedPtr and HIntentList members
    QHash<QByteArray, SUpdateText> updates;
};

SSaveLayout *buildSaveLayout(const CHIntent &record, const QStringList &order,
                             const QVector<int> &types)
{
    SSaveLayout *layout = new SSaveLayout;
    layout->order = order;
    layout->types = types;
    QStringList members;
    for (int i = 0; i < order.size(); ++i) {
        if (types.at(i) == CHIntent::m_hsharedptr_id || types.at(i) == CHIntent::m_hintentlist_id)
            layout->children.append(i);
        if (order.at(i) == QLatin1String("h_id"))
            continue;
        layout->inserted.append(i);
        members.append(order.at(i));
    }
    const QStringList parameters = CHIntent::parameterNames(members);
    QString columns;
    QString values;
    for (int i = 0; i < members.size(); ++i) {
        columns += record.columnName(members.at(i));
        columns += QLatin1Char(',');
        values += parameters.at(i);
        values += QLatin1Char(',');
    }
    columns.chop(1);
    values.chop(1);
    layout->insertSql =
        QStringLiteral("INSERT INTO %1 (%2) VALUES(%3);").arg(record.className(), columns, values);
    return layout;
}

// The layout for the record, taken from this thread's cache when the record
// has the members, in the order and of the types, that it was made for.
// values receives each member's value in the record's order.
std::shared_ptr<SSaveLayout> saveLayout(const CHIntent &record,
                                        QVector<const QVariant *> *values)
{
    thread_local QHash<QString, std::shared_ptr<SSaveLayout>> layouts;
    const QStringList order = record.memberNames();
    values->resize(order.size());
    QVector<int> types(order.size());
    for (int i = 0; i < order.size(); ++i) {
        const QVariant *value = record.member(order.at(i));
        (*values)[i] = value;
        types[i] = value ? value->userType() : 0;
    }
    std::shared_ptr<SSaveLayout> &layout = layouts[record.className()];
    if (!layout || layout->types != types || layout->order != order)
        layout.reset(buildSaveLayout(record, order, types));
    return layout;
}

// The UPDATE of the members that carry a value (h_id included, a member
// named "id" never), by the set of those members.
SUpdateText updateText(const CHIntent &record, SSaveLayout &layout,
                       const QVector<const QVariant *> &values)
{
    QByteArray mask(values.size(), '0');
    for (int i = 0; i < values.size(); ++i) {
        if (values.at(i) && !values.at(i)->isNull() && layout.order.at(i) != QLatin1String("id"))
            mask[i] = '1';
    }
    auto found = layout.updates.constFind(mask);
    if (found != layout.updates.constEnd())
        return found.value();

    SUpdateText text;
    QStringList members;
    for (int i = 0; i < mask.size(); ++i) {
        if (mask.at(i) == '1') {
            text.members.append(i);
            members.append(layout.order.at(i));
        }
    }
    const QStringList parameters = CHIntent::parameterNames(members);
    QString assignments;
    for (int i = 0; i < members.size(); ++i) {
        assignments += record.columnName(members.at(i));
        assignments += QLatin1Char('=');
        assignments += parameters.at(i);
        assignments += QLatin1Char(',');
    }
    assignments.chop(1);
    text.sql = QStringLiteral("UPDATE %1 SET <replace> WHERE h_id_h_LONGLONG=?").arg(record.className());
    text.sql.replace(QStringLiteral("<replace>"), assignments);
    if (layout.updates.size() < 256)
        layout.updates.insert(mask, text);
    return text;
}

// Runs an INSERT or UPDATE of the record's row with the members at the given
// positions bound to parameters 1, 2, ... (their names are distinct, so they
// are numbered in the order they appear) and, when id is given, the id after
// them; a failure is reported with the record's class.
bool runMemberStatement(DBConnectionPtr &connection, const QString &sql, const CHIntent &record,
                        const QVector<int> &positions, const QVector<const QVariant *> &values,
                        const qint64 *id)
{
    CHIntent::CTreeStatement statement(connection, sql);
    bool bound = true;
    int index = 1;
    for (int i = 0; bound && i < positions.size(); ++i, ++index)
        bound = statement.bindMemberValue(index, values.at(positions.at(i)));
    if (bound && id)
        bound = statement.bindInt64(index, *id);
    if (bound)
        statement.step();
    if (!bound || statement.failed()) {
        statement.report(record.className());
        return false;
    }
    return true;
}

} // namespace

QStringList CHIntent::parameterNames(const QStringList &members)
{
    // Records of one class mostly list their members in the same order.
    thread_local QHash<QString, QStringList> known;
    const QString key = members.join(QLatin1Char(','));
    const auto found = known.constFind(key);
    if (found != known.constEnd())
        return found.value();

    QStringList names;
    names.reserve(members.size());
    QSet<QString> used;
    for (const QString &memberName : members) {
        QString base = memberName;
        base.remove(QLatin1Char('_'));
        if (base.isEmpty())
            base = QStringLiteral("m");
        base.prepend(QLatin1Char(':'));
        // A stripped name holds no underscore, so a suffix after one cannot
        // meet another member's name.
        QString name = base;
        for (int n = 2; used.contains(name); ++n)
            name = base + QLatin1Char('_') + QString::number(n);
        used.insert(name);
        names.append(name);
    }
    if (known.size() < 4096)
        known.insert(key, names);
    return names;
}

QString CHIntent::timeStamp()
{
    // Converting to local time and formatting are the costly part: the text
    // is made once per second and its milliseconds are written in; records
    // saved in the same millisecond share the whole text.
    thread_local qint64 lastMsecs = -1;
    thread_local qint64 lastSecond = std::numeric_limits<qint64>::min();
    thread_local QString secondText;   // the text of the second's first millisecond
    thread_local int digitsAt = 0;      // where its milliseconds stand
    thread_local QString lastText;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now == lastMsecs)
        return lastText;
    const qint64 second = now >= 0 ? now / 1000 : (now - 999) / 1000;
    if (second != lastSecond) {
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(second * 1000);
        const QLocale locale = QLocale::system();
        secondText = locale.toString(at, QStringLiteral("MMM-dd-yyyy hh:mm:ss:zzz ap"));
        digitsAt = secondText.size() - locale.toString(at, QStringLiteral(" ap")).size() - 3;
        lastSecond = second;
    }
    lastText = secondText;
    const int millisecond = static_cast<int>(now - second * 1000);
    if (digitsAt >= 0) {
        lastText[digitsAt] = QLatin1Char(static_cast<char>('0' + millisecond / 100));
        lastText[digitsAt + 1] = QLatin1Char(static_cast<char>('0' + millisecond / 10 % 10));
        lastText[digitsAt + 2] = QLatin1Char(static_cast<char>('0' + millisecond % 10));
    } else {
        lastText = QLocale::system().toString(QDateTime::fromMSecsSinceEpoch(now),
                                              QStringLiteral("MMM-dd-yyyy hh:mm:ss:zzz ap"));
    }
    lastMsecs = now;
    return lastText;
}

bool CHIntent::validateForSave()
{
    const QByteArray ownName = m_className.toLatin1();
    const HSharedPtr proto = prototype(m_className);
    if (proto.isNull()) {
        printf("Save failed : class %s is not registered with CHIntent\n", ownName.constData());
        return false;
    }
    if (proto->className() != m_className && proto->isActiveRecord() == m_activeRecord) {
        printf("Save failed : Original class name %s is different from the registered class "
               "name %s\n",
               proto->className().toLatin1().constData(), ownName.constData());
        return false;
    }

    const QStringList protoNames = proto->memberNames();
    const QStringList names = memberNames();
    if (protoNames.isEmpty())
        return names.isEmpty();
    if (protoNames.size() != names.size()) {
        FWR_LOG(QStringLiteral("database.log"), 2,
                QStringLiteral("Save failed : Original registered members list:\n %1 \n Current "
                               "saving members list: \n %2 \n")
                    .arg(protoNames.join(QStringLiteral("\n")), names.join(QStringLiteral("\n"))));
        return false;
    }

    for (const QString &name : protoNames) {
        const QVariant *value = member(name);
        if (!value) {
            printf("Save failed : %s registered member %s type is different from the saving "
                   "member type\n",
                   ownName.constData(), name.toLatin1().constData());
            return false;
        }
        const int type = value->userType();
        if (type == m_hintentlist_id) {
            const HIntentList children = value->value<HIntentList>();
            const CHIntent *first = nullptr;
            for (int i = 0; i < children.size(); ++i) {
                CHIntent *child = children.at(i).data();
                if (!child)
                    continue;
                if (!first)
                    first = child;
                if (child->validateForSave())
                    continue;
                if (typeid(*child) != typeid(*first)) {
                    printf("Save failed : HIntent array %s has mismatched objects. Array start "
                           "with = %s got one %s at index %d\n",
                           name.toLatin1().constData(),
                           runtimeClassName(first).toLatin1().constData(),
                           runtimeClassName(child).toLatin1().constData(), i);
                    return false;
                }
            }
        } else if (type == m_hsharedptr_id) {
            const HSharedPtr child = value->value<HSharedPtr>();
            if (child && !child->validateForSave())
                return false;
        }
    }
    return true;
}

int CHIntent::save(int attachableId, const QString &attachableType)
{
    if (!validateForSave())
        return 0;

    bool ok = false;
    const int id = getInt(QStringLiteral("h_id"), &ok);
    if (ok && id != -1)
        return update(true) == 0 ? 0 : getInt(QStringLiteral("h_id"), &ok);

    CDBConnectionPool *pool = CDBConnectionPool::getInstance();
    DBConnectionPtr connection = pool->getConnection();
    const int result = insert(connection, attachableId, attachableType);
    pool->releaseConnection(connection, false);
    return result;
}

bool CHIntent::saveRows(const HIntentList &records)
{
    if (records.isEmpty())
        return true;
    for (const HSharedPtr &record : records) {
        bool ok = false;
        if (record.isNull() || record->getInt(QStringLiteral("h_id"), &ok) != -1 ||
            !record->validateForSave())
            return false;
    }

    CDBConnectionPool *pool = CDBConnectionPool::getInstance();
    DBConnectionPtr connection = pool->getConnection();
    bool saved = false;
    if (!connection.isNull()) {
        CHIntent *first = records.first().data();
        CSaveTransaction transaction(first, connection, true);
        if (transaction.begin()) {
            tl_inRowBatch = true;
            saved = true;
            for (const HSharedPtr &record : records) {
                if (record->insert(connection, -1, QString()) <= 0) {
                    saved = false;
                    break;
                }
            }
            tl_inRowBatch = false;
            saved = saved ? transaction.commit() : (transaction.fail(), false);
        }
    }
    pool->releaseConnection(connection, false);
    return saved;
}

int CHIntent::update(bool write)
{
    if (!validateForSave())
        return 0;

    bool ok = false;
    const int id = getInt(QStringLiteral("h_id"), &ok);
    if (ok && id == -1)
        return write ? save(-1, QString()) : 0;

    CDBConnectionPool *pool = CDBConnectionPool::getInstance();
    DBConnectionPtr connection = pool->getConnection();
    const int result = storeOrLoad(connection, write, true);
    pool->releaseConnection(connection, false);
    return result;
}

int CHIntent::storeOrLoad(DBConnectionPtr &connection, bool write, bool ownTransaction)
{
    return write ? storeRecord(connection, ownTransaction) : loadRecord(connection);
}

int CHIntent::insert(DBConnectionPtr &connection, int attachableId, const QString &attachableType)
{
    if (connection.isNull())
        return 0;

    // A record tree is written whole or not at all: a top-level insert, or
    // any insert that finds no transaction open, runs in its own.
    CSaveTransaction transaction(this, connection,
                                 (attachableType.isEmpty() && !tl_inRowBatch) ||
                                     !inTransaction(connection));
    if (!transaction.begin())
        return 0;

    setInt(QStringLiteral("attachable_id"), attachableId);
    setString(QStringLiteral("attachable_type"), attachableType);
    setString(QStringLiteral("created_at"), timeStamp());
    setString(QStringLiteral("update_at"), timeStamp());

    QVector<const QVariant *> values;
    // Held here: a child of the same class with other members may replace
    // the cached layout while this record's children are stored.
    const std::shared_ptr<SSaveLayout> held = saveLayout(*this, &values);
    const SSaveLayout &layout = *held;
    if (!runMemberStatement(connection, layout.insertSql, *this, layout.inserted, values,
                            nullptr))
        return transaction.fail();

    // The new row id, read on this connection.
    int newId = 0;
    {
        CTreeStatement statement(connection, QStringLiteral("SELECT last_insert_rowid()"));
        const bool onRow = statement.step();
        if (statement.failed()) {
            statement.report(m_className);
            return transaction.fail();
        }
        if (onRow)
            newId = static_cast<int>(statement.columnInt64(0));
    }
    if (newId <= 0)
        return transaction.fail();
    bool ok = false;
    const int previousId = getInt(QStringLiteral("h_id"), &ok);
    setInt(QStringLiteral("h_id"), newId);
    noteAssignedId(this, ok ? previousId : -1);

    for (const int position : layout.children) {
        const QString &name = layout.order.at(position);
        const int type = layout.types.at(position);
        if (type == m_hsharedptr_id) {
            if (!insertChildLink(connection, getHSharedPtr(name, &ok), m_className, newId, name))
                return transaction.fail();
        } else if (type == m_hintentlist_id) {
            const int count = listCount(name);
            for (int i = 0; i < count; ++i) {
                if (!insertChildLink(connection, getHIntentListItem(name, i, &ok), m_className,
                                     newId, name))
                    return transaction.fail();
            }
        }
    }

    if (!transaction.commit())
        return 0;
    return newId;
}

bool CHIntent::insertChildLink(DBConnectionPtr &connection, const HSharedPtr &child,
                               const QString &parentClass, int parentId,
                               const QString &memberName)
{
    if (child.isNull())
        return false;

    bool ok = false;
    const int id = child->getInt(QStringLiteral("h_id"), &ok);
    int childId = 0;
    if (ok && id == -1) {
        childId = child->insert(connection, parentId, parentClass);
    } else {
        child->setInt(QStringLiteral("attachable_id"), parentId);
        child->setString(QStringLiteral("attachable_type"), parentClass);
        childId = child->storeRecord(connection, false);
    }
    if (childId <= 0)
        return false;

    // The ids are bound like the texts, so that one prepared statement serves
    // every link row of the parent class within an operation.
    CTreeStatement statement(connection,
                             QStringLiteral("INSERT INTO %1_polymorphic (parent_id, child_id, "
                                            "child_type, child_name) VALUES(?,?,?,?)")
                                 .arg(parentClass));
    const bool bound = statement.bindInt64(1, parentId) && statement.bindInt64(2, childId) &&
                       statement.bindText(3, child->className()) &&
                       statement.bindText(4, memberName);
    statement.step();   // after a failed bind: prints the execution error
    if (!bound || statement.failed()) {
        statement.report(m_className);
        return false;
    }
    return true;
}

int CHIntent::storeRecord(DBConnectionPtr &connection, bool ownTransaction)
{
    if (connection.isNull())
        return 0;

    CSaveTransaction transaction(this, connection,
                                 ownTransaction || !inTransaction(connection));
    if (!transaction.begin())
        return 0;

    setString(QStringLiteral("update_at"), timeStamp());
    bool ok = false;
    const int id = getInt(QStringLiteral("h_id"), &ok);

    QVector<const QVariant *> values;
    const std::shared_ptr<SSaveLayout> held = saveLayout(*this, &values);
    const SSaveLayout &layout = *held;
    const SUpdateText update = updateText(*this, *held, values);
    const qint64 boundId = id;
    if (!runMemberStatement(connection, update.sql, *this, update.members, values, &boundId))
        return transaction.fail();
    // A rewrite that met no row stored nothing: the row is gone (or was never
    // committed), and reporting success would lose the record silently.
    if (sqlite3_changes(connection->handle()) == 0) {
        printf("Save failed : %s has no stored row with h_id %d\n",
               m_className.toLatin1().constData(), id);
        return transaction.fail();
    }

    // Bring the children in line with the link rows. Any child that cannot be
    // stored fails the whole store, so that the owner rolls the tree back.
    for (const int position : layout.children) {
        const QString &name = layout.order.at(position);
        HIntentList children;
        if (!heldChildren(name, &children))
            continue;

        // Link rows that cannot be read would make every stored child look
        // unlinked (a second link row each) and keep vanished children.
        bool linksOk = false;
        HLinkMap links = loadChildLinks(connection, name, m_className, id, &linksOk);
        if (!linksOk)
            return transaction.fail();
        for (const HSharedPtr &child : children) {
            if (child.isNull())
                continue;
            bool idOk = false;
            const int childId = child->getInt(QStringLiteral("h_id"), &idOk);
            const QString key = child->className() + QLatin1String("_h_") + name;
            bool stored = true;
            if (idOk && childId == -1) {
                stored = insertChildLink(connection, child, m_className, id, name);
            } else if (links.contains(childId, key)) {
                stored = child->storeRecord(connection, false) > 0;
                links.remove(childId, key);
            } else if (idOk) {
                stored = insertChildLink(connection, child, m_className, id, name);
            }
            if (!stored)
                return transaction.fail();
        }

        // What the link table still names is a child the record no longer has.
        if (!deleteLinkedChildren(connection, links, id, m_className))
            return transaction.fail();
    }

    if (!transaction.commit())
        return 0;
    return id;
}

namespace {

// The form in which a member value is stored: an integer, a double or a text.
enum EBoundKind { NotBindable, BoundInteger, BoundDouble, BoundText };

EBoundKind boundValue(const QVariant *v, qint64 *integer, double *number, QString *text)
{
    const int type = v->userType();
    switch (type) {
    case QVariant::LongLong:
        *integer = v->toLongLong();
        return BoundInteger;
    case QVariant::Double:
        *number = v->toDouble();
        return BoundDouble;
    case QVariant::Bool:
        *text = v->toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        return BoundText;
    case QVariant::String:
        *text = v->toString();
        return BoundText;
    case QVariant::StringList:
        *text = v->toStringList().join(kListSeparator);
        return BoundText;
    default:
        break;
    }

    text->clear();
    if (type == CHIntent::m_intlist_id) {
        const IntList items = v->value<IntList>();
        for (int i = 0; i < items.size(); ++i) {
            if (i)
                *text += kListSeparator;
            *text += QString::number(items.at(i));
        }
    } else if (type == CHIntent::m_doublelist_id) {
        const DoubleList items = v->value<DoubleList>();
        for (int i = 0; i < items.size(); ++i) {
            if (i)
                *text += kListSeparator;
            *text += QString::number(items.at(i), 'g', 6);
        }
    } else if (type == CHIntent::m_boollist_id) {
        const BoolList items = v->value<BoolList>();
        for (int i = 0; i < items.size(); ++i) {
            if (i)
                *text += kListSeparator;
            *text += items.at(i) ? QLatin1Char('1') : QLatin1Char('0');
        }
    } else if (type == CHIntent::m_hsharedptr_id) {
        const HSharedPtr child = v->value<HSharedPtr>();
        if (child)
            *text = child->className();
    } else if (type == CHIntent::m_hintentlist_id) {
        // The class of the first child names the list's class.
        const HIntentList children = v->value<HIntentList>();
        if (!children.isEmpty() && children.first())
            *text = children.first()->className();
    } else {
        return NotBindable;
    }
    return BoundText;
}

} // namespace

bool CHIntent::bindMember(const QString &memberName, int parameterIndex,
                          CDBStatement *statement, QVariant *value)
{
    const QVariant *v = value ? value : member(memberName);
    if (!statement || !v)
        return false;
    qint64 integer = 0;
    double number = 0.0;
    QString text;
    switch (boundValue(v, &integer, &number, &text)) {
    case BoundInteger:
        return statement->bindInt64(parameterIndex, integer);
    case BoundDouble:
        return statement->bindDouble(parameterIndex, number);
    case BoundText:
        return bindUtf8(statement, parameterIndex, text);
    default:
        return false;
    }
}

bool CHIntent::CTreeStatement::bindMemberValue(int index, const QVariant *value)
{
    if (!value)
        return false;
    // The common kinds directly, without an intermediate copy.
    switch (value->userType()) {
    case QVariant::String:
        return bindText(index, *static_cast<const QString *>(value->constData()));
    case QVariant::Bool:
        return *static_cast<const bool *>(value->constData()) ? bindLatin1(index, "TRUE", 4)
                                                              : bindLatin1(index, "FALSE", 5);
    case QVariant::LongLong:
        return bindInt64(index, *static_cast<const qlonglong *>(value->constData()));
    default:
        break;
    }
    qint64 integer = 0;
    double number = 0.0;
    QString text;
    switch (boundValue(value, &integer, &number, &text)) {
    case BoundInteger:
        return bindInt64(index, integer);
    case BoundDouble:
        return bindDouble(index, number);
    case BoundText:
        return bindText(index, text);
    default:
        return false;
    }
}
