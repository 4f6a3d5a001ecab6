// Loading a stored record from its row and its children from the link rows.

#include "common/hintent/hintent.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include <QPair>
#include <QVector>

namespace {

const QString kListSeparator = QStringLiteral("|$|");

QStringList splitList(const QString &text)
{
    if (text.isEmpty())
        return QStringList();
    return text.split(kListSeparator);   // empty items kept
}

// The column tags as small numbers, so that loading a column is one switch.
enum EColumnTag {
    NoTag,
    LongLongTag,
    DoubleTag,
    BoolTag,
    StringTag,
    StringListTag,
    IntListTag,
    DoubleListTag,
    BoolListTag,
    HIntentTag,
    HIntentListTag
};

struct SColumn
{
    QString member;
    int tag = NoTag;
};
typedef QVector<SColumn> SColumnLayout;

// The member and tag a column name "member_h_TAG" stands for; NoTag for a
// column that names no member or an unknown tag.
SColumn columnOf(const QString &name)
{
    SColumn column;
    const int at = name.indexOf(QLatin1String("_h_"));
    if (at < 0)
        return column;
    const int tagEnd = name.indexOf(QLatin1String("_h_"), at + 3);
    const QString tag = name.mid(at + 3, tagEnd < 0 ? -1 : tagEnd - at - 3);
    static const QHash<QString, int> tags{
        {QStringLiteral("LONGLONG"), LongLongTag},     {QStringLiteral("DOUBLE"), DoubleTag},
        {QStringLiteral("BOOL"), BoolTag},             {QStringLiteral("STRING"), StringTag},
        {QStringLiteral("STRINGLIST"), StringListTag}, {QStringLiteral("INTLIST"), IntListTag},
        {QStringLiteral("DOUBLELIST"), DoubleListTag}, {QStringLiteral("BOOLLIST"), BoolListTag},
        {QStringLiteral("HINTENT"), HIntentTag},       {QStringLiteral("HINTENTLIST"), HIntentListTag}};
    column.tag = tags.value(tag, NoTag);
    column.member = name.left(at);
    if (column.member.isEmpty())
        column.tag = NoTag;
    return column;
}

// The row select of a class, built once per class and thread.
QString rowSelectSql(const QString &className)
{
    thread_local QHash<QString, QString> texts;
    auto it = texts.constFind(className);
    if (it != texts.constEnd())
        return it.value();
    const QString sql =
        QStringLiteral("SELECT * FROM %1 WHERE h_id_h_LONGLONG  = ?").arg(className);
    if (texts.size() < 4096)
        texts.insert(className, sql);
    return sql;
}

} // namespace

// The link rows below this record as loadChildLinks reads them (same
// statement, same rows kept), without joining type and member into one text.
bool CHIntent::readLinks(DBConnectionPtr &connection, int parentId, QVector<SLink> *links)
{
    if (m_className.isEmpty() || parentId <= 0)
        return true;
    thread_local QHash<QString, QString> texts;
    auto it = texts.constFind(m_className);
    if (it == texts.constEnd()) {
        const QString sql = QStringLiteral("SELECT child_id , child_type, child_name FROM  %1 "
                                           "WHERE parent_id=?1")
                                .arg(sqlTableName(m_className + QLatin1String("_polymorphic")));
        if (texts.size() >= 4096)
            texts.clear();
        it = texts.insert(m_className, sql);
    }
    CTreeStatement statement(connection, it.value());
    const bool bound = statement.bindInt64(1, parentId);
    bool onRow = statement.step();
    if (!bound || statement.failed()) {
        statement.report(m_className);
        return false;
    }
    // Rows below one parent mostly repeat the class and the member: the texts
    // of the row before are shared then.
    QString type;
    QString member;
    // (ASCII only: any other byte makes a new text.)
    auto sameText = [](const QString &text, const char *bytes, int size) {
        if (text.size() != size || !bytes)
            return false;
        for (int i = 0; i < size; ++i) {
            const uchar byte = static_cast<uchar>(bytes[i]);
            if (byte >= 0x80 || text.at(i).unicode() != byte)
                return false;
        }
        return true;
    };
    while (onRow) {
        SLink link;
        link.id = static_cast<int>(statement.columnInt64(0));
        int size = 0;
        const char *bytes = statement.columnUtf8(1, &size);
        if (!sameText(type, bytes, size))
            type = QString::fromUtf8(bytes, size);
        link.type = type;
        bytes = statement.columnUtf8(2, &size);
        if (!sameText(member, bytes, size))
            member = QString::fromUtf8(bytes, size);
        link.member = member;
        if (link.id != 0 && !link.type.isEmpty() && !link.member.isEmpty())
            links->append(link);
        onRow = statement.step();
    }
    if (statement.failed()) {
        statement.report(m_className);
        return false;
    }
    return true;
}

// One column of the current row into its member. A member of the type the
// tag names is written in place; any other goes through the setter, whose
// rules decide (a LongLong column into a Double member, a refusal).
void CHIntent::loadColumn(const CTreeStatement &statement, int c, const void *columnInfo,
                          QVariant *value)
{
    const SColumn &column = *static_cast<const SColumn *>(columnInfo);
    const QString &name = column.member;
    const int type = value->userType();
    switch (column.tag) {
    case LongLongTag:
        if (type == QMetaType::LongLong)
            value->setValue(static_cast<qlonglong>(statement.columnInt64(c)));
        else
            setLongLong(name, statement.columnInt64(c));
        break;
    case DoubleTag:
        if (type == QMetaType::Double)
            value->setValue(statement.columnDouble(c));
        else
            setDouble(name, statement.columnDouble(c));
        break;
    case BoolTag: {
        int bytes = 0;
        const char *text = statement.columnUtf8(c, &bytes);
        const bool flag = bytes == 4 && text && qstrncmp(text, "TRUE", 4) == 0;
        if (type == QMetaType::Bool)
            value->setValue(flag);
        else
            setBool(name, flag);
        break;
    }
    case StringTag: {
        int bytes = 0;
        const char *text = statement.columnUtf8(c, &bytes);
        if (type == QMetaType::QString) {
            // Most texts are empty, as the member already is: nothing to do.
            const QString *current = static_cast<const QString *>(value->constData());
            if (bytes == 0 && text && current->isEmpty() && !current->isNull())
                break;
            value->setValue(QString::fromUtf8(text, bytes));
        } else {
            setString(name, QString::fromUtf8(text, bytes));
        }
        break;
    }
    case StringListTag:
        setStringList(name, splitList(statement.columnText(c)));
        break;
    case IntListTag: {
        IntList items;
        for (const QString &item : splitList(statement.columnText(c)))
            items.append(item.toLongLong());
        setIntList(name, items);
        break;
    }
    case DoubleListTag: {
        DoubleList items;
        for (const QString &item : splitList(statement.columnText(c)))
            items.append(item.toDouble());
        setDoubleList(name, items);
        break;
    }
    case BoolListTag: {
        BoolList items;
        for (const QString &item : splitList(statement.columnText(c)))
            items.append(item.toLongLong() != 0);
        setBoolList(name, items);
        break;
    }
    case HIntentTag: {
        std::unique_ptr<CHIntent> child(createObject(statement.columnText(c), false));
        if (child)
            adoptLoadedChild(name, child.release(), false);
        break;
    }
    case HIntentListTag:
        setHIntentList(name, HIntentList(), false);
        break;
    default:
        break;
    }
}

bool CHIntent::adoptLoadedChild(const QString &memberName, CHIntent *record, bool append)
{
    std::unique_ptr<CHIntent> child(record);
    // A freshly created record that nobody else holds is stored as it is; a
    // clone of it would be the same record at the cost of a deep copy.
    QVariant *value = member(memberName);
    if (!value || !child)
        return false;
    const int type = value->userType();
    if (append && type == m_hintentlist_id) {
        // Appended in place: a copy of the list per child would copy every
        // earlier child's pointer again.
        child->setParent(this);
        static_cast<HIntentList *>(value->data())->append(HSharedPtr(child.release()));
        return true;
    }
    if (!append && type == m_hsharedptr_id) {
        child->setParent(this);
        value->setValue(HSharedPtr(child.release()));
        return true;
    }
    return false;
}

int CHIntent::loadRecord(DBConnectionPtr &connection)
{
    if (connection.isNull())
        return 0;
    // A record tree is read in one read transaction: it sees one state of the
    // database, and the rows are not locked and unlocked one by one.
    if (inTransaction(connection))
        return loadTree(connection);
    if (!executeStatement(connection, QStringLiteral("BEGIN"), false))
        return 0;
    const int result = loadTree(connection);
    executeStatement(connection, QStringLiteral("COMMIT"), false);
    return result;
}

int CHIntent::loadTree(DBConnectionPtr &connection)
{

    bool ok = false;
    const int id = getInt(QStringLiteral("h_id"), &ok);

    if (!connection->isOpen()) {
        printf("ERROR :: Database not yet initialized");
        return 0;
    }
    {
        // The id is bound, so that one prepared statement serves every record of
        // the class on the connection.
        CTreeStatement statement(connection, rowSelectSql(m_className));
        statement.bindInt64(1, id);
        bool onRow = statement.step();
        if (statement.failed()) {
            statement.report(QString());
            return 0;
        }
        if (!onRow)
            return 0;

        // The member and the tag of every column, worked out once per prepared
        // statement and kept with it in the connection's cache.
        std::shared_ptr<const SColumnLayout> layout =
            std::static_pointer_cast<const SColumnLayout>(statement.layout());
        if (!layout) {
            auto built = std::make_shared<SColumnLayout>();
            const int columnCount = statement.columnCount();
            built->reserve(columnCount);
            for (int c = 0; c < columnCount; ++c)
                built->append(columnOf(statement.columnName(c)));
            layout = built;
            statement.setLayout(std::const_pointer_cast<SColumnLayout>(layout));
        }

        while (onRow) {
            const int columnCount = layout->size();
            for (int c = 0; c < columnCount; ++c) {
                const SColumn &column = layout->at(c);
                if (column.tag == NoTag)
                    continue;
                QVariant *value = m_members.value(column.member, nullptr);
                if (!value)
                    continue;
                loadColumn(statement, c, &column, value);
            }
            onRow = statement.step();
        }
    }   // the row statement goes back to the cache before the children

    // Link rows that cannot be read fail the load: the record would otherwise
    // come back without its children as if it had none.
    QVector<SLink> links;
    if (!readLinks(connection, id, &links))
        return 0;
    // Children come in the order they were stored: ascending child id.
    std::sort(links.begin(), links.end());
    for (const SLink &link : qAsConst(links)) {
        QVariant *value = m_members.value(link.member, nullptr);
        if (!value)
            continue;
        const int type = value->userType();
        if (type == m_hsharedptr_id) {
            const HSharedPtr child = value->value<HSharedPtr>();
            if (child.isNull())
                continue;
            child->setInt(QStringLiteral("h_id"), link.id);
            child->loadTree(connection);
        } else if (type == m_hintentlist_id) {
            std::unique_ptr<CHIntent> child(createObject(link.type, false));
            if (!child || child->className() != link.type)
                return 0;
            child->setInt(QStringLiteral("h_id"), link.id);
            child->loadTree(connection);
            adoptLoadedChild(link.member, child.release(), true);
        }
    }
    return id;
}
