// Loading a stored record from its row and its children from the link rows.

#include "common/hintent/hintent.h"

#include <cstdio>
#include <memory>

#include <QVector>

namespace {

const QString kListSeparator = QStringLiteral("|$|");

QStringList splitList(const QString &text)
{
    if (text.isEmpty())
        return QStringList();
    return text.split(kListSeparator);   // empty items kept
}

} // namespace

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
        HIntentList children = value->value<HIntentList>();
        child->setParent(this);
        children.append(HSharedPtr(child.release()));
        value->setValue(children);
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
    CStatementScope scope(connection);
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
        // the class within an operation.
        CTreeStatement statement(
            connection, QStringLiteral("SELECT * FROM %1 WHERE h_id_h_LONGLONG  = ?").arg(m_className));
        statement.bindInt64(1, id);
        bool onRow = statement.step();
        if (statement.failed()) {
            statement.report(QString());
            return 0;
        }
        if (!onRow)
            return 0;

        // Column layout: the member and the tag of every column, once.
        struct SColumn
        {
            QString member;
            QString tag;
        };
        QVector<SColumn> columns;
        const int columnCount = statement.columnCount();
        columns.reserve(columnCount);
        for (int c = 0; c < columnCount; ++c) {
            const QString name = statement.columnName(c);
            const int at = name.indexOf(QLatin1String("_h_"));
            if (at < 0) {
                columns.append(SColumn());
                continue;
            }
            const int tagEnd = name.indexOf(QLatin1String("_h_"), at + 3);
            columns.append(SColumn{name.left(at),
                                   name.mid(at + 3, tagEnd < 0 ? -1 : tagEnd - at - 3)});
        }

        while (onRow) {
            for (int c = 0; c < columnCount; ++c) {
                const SColumn &column = columns.at(c);
                if (column.member.isEmpty() || !hasMember(column.member))
                    continue;
                const QString &name = column.member;
                const QString &tag = column.tag;
                if (tag == QLatin1String("LONGLONG")) {
                    setLongLong(name, statement.columnInt64(c));
                } else if (tag == QLatin1String("DOUBLE")) {
                    setDouble(name, statement.columnDouble(c));
                } else if (tag == QLatin1String("BOOL")) {
                    setBool(name, statement.columnText(c) == QLatin1String("TRUE"));
                } else if (tag == QLatin1String("STRING")) {
                    setString(name, statement.columnText(c));
                } else if (tag == QLatin1String("STRINGLIST")) {
                    setStringList(name, splitList(statement.columnText(c)));
                } else if (tag == QLatin1String("INTLIST")) {
                    IntList items;
                    for (const QString &item : splitList(statement.columnText(c)))
                        items.append(item.toLongLong());
                    setIntList(name, items);
                } else if (tag == QLatin1String("DOUBLELIST")) {
                    DoubleList items;
                    for (const QString &item : splitList(statement.columnText(c)))
                        items.append(item.toDouble());
                    setDoubleList(name, items);
                } else if (tag == QLatin1String("BOOLLIST")) {
                    BoolList items;
                    for (const QString &item : splitList(statement.columnText(c)))
                        items.append(item.toLongLong() != 0);
                    setBoolList(name, items);
                } else if (tag == QLatin1String("HINTENT")) {
                    std::unique_ptr<CHIntent> child(createObject(statement.columnText(c), false));
                    if (child)
                        adoptLoadedChild(name, child.release(), false);
                } else if (tag == QLatin1String("HINTENTLIST")) {
                    setHIntentList(name, HIntentList(), false);
                }
            }
            onRow = statement.step();
        }
    }   // the row statement goes back to the scope before the children

    // Link rows that cannot be read fail the load: the record would otherwise
    // come back without its children as if it had none.
    bool linksOk = false;
    const HLinkMap links = loadChildLinks(connection, QString(), m_className, id, &linksOk);
    if (!linksOk)
        return 0;
    for (auto it = links.constBegin(); it != links.constEnd(); ++it) {
        const QStringList parts = it.value().split(QStringLiteral("_h_"));
        const QString childClass = parts.value(0);
        const QString memberName = parts.value(1);
        if (!hasMember(memberName))
            continue;
        const int type = memberType(memberName);
        if (type == m_hsharedptr_id) {
            const HSharedPtr child = getHSharedPtr(memberName, &ok);
            if (child.isNull())
                continue;
            child->setInt(QStringLiteral("h_id"), it.key());
            child->loadTree(connection);
        } else if (type == m_hintentlist_id) {
            std::unique_ptr<CHIntent> child(createObject(childClass, false));
            if (!child || child->className() != childClass)
                return 0;
            child->setInt(QStringLiteral("h_id"), it.key());
            child->loadTree(connection);
            adoptLoadedChild(memberName, child.release(), true);
        }
    }
    return id;
}
