// Loading a stored record from its row and its children from the link rows.

#include "common/hintent/hintent.h"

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

int CHIntent::loadRecord(DBConnectionPtr &connection)
{
    if (connection.isNull())
        return 0;

    bool ok = false;
    const int id = getInt(QStringLiteral("h_id"), &ok);

    CDBStatement *statement = connection->createStatement(
        QStringLiteral("SELECT * FROM %1 WHERE h_id_h_LONGLONG  = '%2'").arg(m_className).arg(id));
    if (!statement)
        return 0;
    if (!statement->execute()) {
        statement->reportError(QString());
        connection->releaseStatement(statement);
        return 0;
    }
    if (statement->columnCount() == 0) {
        connection->releaseStatement(statement);
        return 0;
    }

    // Column layout: the member and the tag of every column, once.
    struct SColumn
    {
        QString member;
        QString tag;
    };
    QVector<SColumn> columns;
    const int columnCount = statement->columnCount();
    columns.reserve(columnCount);
    for (int c = 0; c < columnCount; ++c) {
        const QString name = statement->columnName(c);
        const int at = name.indexOf(QLatin1String("_h_"));
        if (at < 0) {
            columns.append(SColumn());
            continue;
        }
        const int tagEnd = name.indexOf(QLatin1String("_h_"), at + 3);
        columns.append(SColumn{name.left(at),
                               name.mid(at + 3, tagEnd < 0 ? -1 : tagEnd - at - 3)});
    }

    do {
        for (int c = 0; c < columnCount; ++c) {
            const SColumn &column = columns.at(c);
            if (column.member.isEmpty() || !hasMember(column.member))
                continue;
            const QString &name = column.member;
            const QString &tag = column.tag;
            bool colOk = false;
            if (tag == QLatin1String("LONGLONG")) {
                setLongLong(name, statement->columnInt64(c, &colOk));
            } else if (tag == QLatin1String("DOUBLE")) {
                setDouble(name, statement->columnDouble(c, &colOk));
            } else if (tag == QLatin1String("BOOL")) {
                setBool(name, statement->columnText(c, &colOk) == QLatin1String("TRUE"));
            } else if (tag == QLatin1String("STRING")) {
                setString(name, statement->columnText(c, &colOk));
            } else if (tag == QLatin1String("STRINGLIST")) {
                setStringList(name, splitList(statement->columnText(c, &colOk)));
            } else if (tag == QLatin1String("INTLIST")) {
                IntList items;
                for (const QString &item : splitList(statement->columnText(c, &colOk)))
                    items.append(item.toLongLong());
                setIntList(name, items);
            } else if (tag == QLatin1String("DOUBLELIST")) {
                DoubleList items;
                for (const QString &item : splitList(statement->columnText(c, &colOk)))
                    items.append(item.toDouble());
                setDoubleList(name, items);
            } else if (tag == QLatin1String("BOOLLIST")) {
                BoolList items;
                for (const QString &item : splitList(statement->columnText(c, &colOk)))
                    items.append(item.toLongLong() != 0);
                setBoolList(name, items);
            } else if (tag == QLatin1String("HINTENT")) {
                std::unique_ptr<CHIntent> child(
                    createObject(statement->columnText(c, &colOk), false));
                if (child)
                    setHSharedPtr(name, child.get(), false);
            } else if (tag == QLatin1String("HINTENTLIST")) {
                setHIntentList(name, HIntentList(), false);
            }
        }
    } while (statement->next());
    connection->releaseStatement(statement);

    const HLinkMap links = loadChildLinks(connection, QString(), m_className, id);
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
            child->loadRecord(connection);
        } else if (type == m_hintentlist_id) {
            std::unique_ptr<CHIntent> child(createObject(childClass, false));
            if (!child || child->className() != childClass)
                return 0;
            child->setInt(QStringLiteral("h_id"), it.key());
            child->loadRecord(connection);
            appendToHIntentList(memberName, child.get(), false);
        }
    }
    return id;
}
