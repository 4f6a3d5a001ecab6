// The general select over several classes and raw statements written with
// Class.member names.

#include "common/hintent/conditionparser.h"
#include "common/hintent/hintent.h"
#include "common/hintent/hintent_internal.h"

#include <cstdio>
#include <memory>

#include <QVector>

#include <sqlite3.h>

namespace {

// Each selected column carries its own description in its SQL alias, class___name_h_tag, which
// select writes into the statement and takes apart again when it reads the rows.
// Book.h_id_h_LONGLONG selected as key gets the alias Book___key_h_LONGLONG. Writer and reader
// share these constants, so a change to a separator has to suit both.
const QString kClassSeparator = QStringLiteral("___");
const QString kTagSeparator = QStringLiteral("_h_");
const QString kOrigin = QStringLiteral("_orig_");
const QString kIdColumnSuffix = QStringLiteral("h_id_h_LONGLONG");
const QString kOtherClasses = QStringLiteral("<otherclassesincondition>");
const QString kListSeparator = QStringLiteral("|$|");

// Blanks go from the whole text, not just its ends: "Book . title ( t )" becomes "Book.title(t)".
QString withoutBlanks(QString text)
{
    text.remove(QLatin1Char(' '));
    text.remove(QLatin1Char('\t'));
    return text;
}

// An alias is written into the statement as part of a column alias: plain
// identifier characters only.
bool isPlainName(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
              u == '_'))
            return false;
    }
    return true;
}

QString classOfColumn(const QString &column)
{
    // Without a dot indexOf gives -1 and left returns the whole text, so the empty column of an
    // unresolved name gives an empty class.
    return column.left(column.indexOf(QLatin1Char('.')));
}

QStringList splitList(const QString &text)
{
    // split would turn an empty text into a list with one empty item.
    if (text.isEmpty())
        return QStringList();
    return text.split(kListSeparator);   // empty items kept
}

// A child member of the result record still to be filled from link rows.
struct SChildMember
{
    QString className;   // the selected class that holds the children
    QString source;      // its member whose link rows name them
};

} // namespace

// Turns Class.member into Class.column through the registered prototype of the class; Class.*
// keeps its star. The result goes straight into SQL text, so the class name and, but for the star,
// the column are taken from the prototype and not from the caller's string. An empty result stands
// for every kind of failure, and callers test for it.
QString CHIntent::resolveSelectItem(const QString &item)
{
    const QStringList parts = item.split(QLatin1Char('.'));
    if (parts.size() != 2)
        return QString();
    const QString &className = parts.at(0);
    const QString &memberName = parts.at(1);
    const HSharedPtr proto = prototype(className);
    if (proto.isNull()) {
        printf("Class %s not registered or doesn't exist\n", className.toLatin1().constData());
        fflush(stdout);
        return QString();
    }
    if (!proto->isActiveRecord()) {
        printf("Class %s is not an active record enabled class\n",
               className.toLatin1().constData());
        fflush(stdout);
        return QString();
    }
    QString column;
    if (memberName == QLatin1String("*")) {
        column = QStringLiteral("*");
    } else {
        column = proto->columnName(memberName);
        if (column.isEmpty()) {
            printf("Variable %s not found in class %s\n", memberName.toLatin1().constData(),
                   className.toLatin1().constData());
            fflush(stdout);
            return QString();
        }
    }
    return proto->className() + QLatin1Char('.') + column;
}

// Builds one SELECT from the items, runs it on a pooled connection and makes one CHIntent record
// per row; child members are then loaded through the link rows on the same connection. items,
// groupBy and orderBy are rewritten in the caller's variables. *ok turns true only at the very
// end, so each early return hands back an empty list with *ok false.
HIntentList CHIntent::select(QStringList &items, bool *ok, const QString &condition,
                             QString &groupBy, QString &orderBy, bool distinct, int offset,
                             int limit)
{
    *ok = false;
    if (items.isEmpty())
        return HIntentList();

    // An empty condition means no WHERE at all, while a condition that parses to nothing is an
    // error; otherwise a mistyped filter would select every row.
    QString parsed;
    if (!condition.isEmpty()) {
        CConditionParser parser(condition);
        parsed = parser.parse();
        if (parsed.isEmpty())
            return HIntentList();
    }

    // Class.* items become one item per member of the class.
    for (bool again = true; again;) {
        // An expansion changes the list under the index, so the scan starts over until a pass
        // expands nothing.
        again = false;
        for (int i = 0; i < items.size(); ++i) {
            const QString item = withoutBlanks(items.at(i));
            items[i] = item;
            if (!item.contains(QLatin1Char('.')))
                return HIntentList();
            QString head = item;
            if (item.contains(QLatin1Char('(')) && item.contains(QLatin1Char(')')))
                head = item.left(item.indexOf(QLatin1Char('(')));
            const QStringList parts = head.split(QLatin1Char('.'));
            if (parts.size() < 2 || parts.at(1) != QLatin1String("*"))
                continue;
            const QString className = parts.at(0);
            if (className.isEmpty())
                continue;
            // The star item has to leave the list, or the next pass would expand it again without
            // end.
            items.removeAt(i);
            if (!expandClassItem(className, items))
                return HIntentList();
            again = true;
            break;
        }
    }

    QString sql = QStringLiteral("SELECT ");
    if (distinct)
        sql += QLatin1String("DISTINCT ");

    QStringList classes;                  // named by the items, in first-seen order
    QHash<QString, int> rowIds;           // class -> its row id in the current row
    QStringList autoIds;                  // Class.h_id_h_LONGLONG columns added by us
    for (const QString &rawItem : items) {
        QString item = withoutBlanks(rawItem);
        if (!item.contains(QLatin1Char('.')))
            return HIntentList();
        QString column;
        QString alias;
        if (item.contains(QLatin1Char('(')) && item.contains(QLatin1Char(')'))) {
            // Book.title(t) loses its closing parenthesis, then splits at the opening one into
            // Book.title and the alias t.
            item.remove(QLatin1Char(')'));
            const int open = item.indexOf(QLatin1Char('('));
            alias = item.mid(open + 1);
            column = resolveSelectItem(item.left(open));
            // The alias goes into the SQL text as it stands, hence the check; an unresolved column
            // is left to the test below.
            if (!column.isEmpty() && !isPlainName(alias))
                return HIntentList();
        } else {
            column = resolveSelectItem(item);
            alias = item.mid(item.indexOf(QLatin1Char('.')) + 1);
        }
        if (column.isEmpty() || alias.isEmpty())
            return HIntentList();

        const int tagAt = column.lastIndexOf(kTagSeparator);
        QString tag = tagAt < 0 ? QString("") : column.mid(tagAt + kTagSeparator.size());
        const QString className = classOfColumn(column);
        if (tag.contains(QLatin1String("HINTENT"))) {
            // Link rows are found by the member name, not by the alias, so the name rides along in
            // the tag. For Book.part_h_HINTENT dot is 4 and tagAt 9: mid(5, 4) gives part, and the
            // tag becomes HINTENT_orig_part.
            const int dot = column.indexOf(QLatin1Char('.'));
            tag += kOrigin + column.mid(dot + 1, tagAt - dot - 1);
        }
        // Selected as p, that column is written as Book.part_h_HINTENT AS
        // Book___p_h_HINTENT_orig_part with a comma; the last comma is chopped once the list is
        // complete.
        sql += column + QLatin1String(" AS ") + className + kClassSeparator + alias +
               kTagSeparator + tag + QLatin1Char(',');

        // Each class brings its row id into the statement at its first item, because children are
        // looked up by the id of their parent row.
        const QString idColumn = className + QLatin1Char('.') + kIdColumnSuffix;
        if (!classes.contains(className)) {
            classes.append(className);
            rowIds.insert(className, 0);
            autoIds.append(idColumn);
        }
        // The caller's own h_id column serves as the row id only under its
        // own name: the reader takes a row id from a member named h_id, so an
        // h_id selected under an alias still needs the automatic column, or
        // the children of that class would never be loaded.
        if (column == idColumn && alias == QLatin1String("h_id"))
            autoIds.removeAll(idColumn);
    }
    for (const QString &idColumn : autoIds) {
        QString aliasText = idColumn;
        aliasText.replace(QLatin1Char('.'), kClassSeparator);
        sql += idColumn + QLatin1String(" AS ") + aliasText + QLatin1Char(',');
    }
    sql.chop(1);

    // Tables are joined by commas alone: with two classes and no condition tying them together,
    // each row of one is paired with each row of the other.
    sql += QLatin1String(" FROM ") + classes.join(QLatin1Char(',')) + kOtherClasses;

    QStringList bound;
    QStringList conditionClasses;
    if (!parsed.isEmpty()) {
        sql += QLatin1String(" WHERE ");
        // Classes the condition names beyond the selected ones join the FROM
        // list, in first-seen order.
        const auto conditionColumn = [&](const QString &name) {
            const QString column = resolveSelectItem(name);
            const QString termClass = classOfColumn(column);
            if (!column.isEmpty() && !classes.contains(termClass) &&
                !conditionClasses.contains(termClass))
                conditionClasses.append(termClass);
            return column;
        };
        if (!hintentdb::appendConditionSql(parsed, conditionColumn, &sql, &bound))
            return HIntentList();
    }
    // The further tables are known only now that the condition is translated. With Author named by
    // the condition alone, FROM Book and the mark become FROM Book,Author; with no further class
    // the mark just vanishes.
    sql.replace(kOtherClasses, conditionClasses.isEmpty()
                                   ? QString("")
                                   : QLatin1Char(',') + conditionClasses.join(QLatin1Char(',')));

    if (!groupBy.isEmpty()) {
        groupBy = resolveSelectItem(groupBy);
        if (groupBy.isEmpty())
            return HIntentList();
        sql += QLatin1String(" GROUP BY ") + groupBy;
    }
    if (!orderBy.isEmpty()) {
        orderBy = resolveSelectItem(orderBy);
        if (orderBy.isEmpty())
            return HIntentList();
        sql += QLatin1String(" ORDER BY ") + orderBy;
    }
    // A limit of -1 means no limit, and the offset is then ignored. Offset 20 with limit 10 gives
    // LIMIT 20 , 10, a form in which SQLite reads the first number as the offset.
    if (limit != -1) {
        if (offset == 0)
            sql += QStringLiteral(" LIMIT %1").arg(limit);
        else
            sql += QStringLiteral(" LIMIT %1 , %2").arg(offset).arg(limit);
    }

    hintentdb::CPooledStatement run(sql, bound);
    if (!run.execute())
        return HIntentList();

    CDBStatement *statement = run.statement();
    DBConnectionPtr &connection = run.connection();
    HIntentList result;
    bool failed = false;
    if (statement->columnCount() > 0) {
        do {
            HSharedPtr record(createObject(QStringLiteral("CHIntent"), true));
            // Child members are only noted during the column pass. Their row id may stand in a
            // later column, as the automatic ids come last in the statement, so links are loaded
            // once the whole row is read.
            QHash<QString, SChildMember> childMembers;
            const int columnCount = statement->columnCount();
            for (int c = 0; c < columnCount; ++c) {
                const QString name = statement->columnName(c);
                // Takes the alias apart again: Book___p_h_HINTENT_orig_part gives class Book,
                // member p, type tag HINTENT and source part. A column without both separators is
                // passed over.
                const int classEnd = name.indexOf(kClassSeparator);
                if (classEnd < 0)
                    continue;
                const QString className = name.left(classEnd);
                const QString rest = name.mid(classEnd + kClassSeparator.size());
                const int tagAt = rest.indexOf(kTagSeparator);
                if (tagAt < 0)
                    continue;
                const QString memberName = rest.left(tagAt);
                const QString tag = rest.mid(tagAt + kTagSeparator.size());
                QString typeTag = tag;
                QString source;
                const int originAt = tag.indexOf(kOrigin);
                if (originAt >= 0) {
                    typeTag = tag.left(originAt);
                    source = tag.mid(originAt + kOrigin.size());
                }
                const int type = typeFromTag(typeTag);
                bool colOk = false;
                if (type == QVariant::LongLong) {
                    const qint64 value = statement->columnInt64(c, &colOk);
                    // The id is noted even when the column is then kept out of the record, for the
                    // child loading below depends on it.
                    if (memberName.contains(QLatin1String("h_id")) && rowIds.contains(className))
                        rowIds[className] = static_cast<int>(value);
                    // The row ids added for child loading are not part of the
                    // result (nor do they overwrite a member of that name).
                    if (!autoIds.contains(className + QLatin1Char('.') + memberName +
                                          kTagSeparator + tag))
                        record->setLongLong(memberName, value);
                } else if (type == QVariant::Bool) {
                    // A bool is stored as text: TRUE is true, and whatever else, an empty text
                    // included, is false.
                    record->setBool(memberName,
                                    statement->columnText(c, &colOk) == QLatin1String("TRUE"));
                } else if (type == QVariant::Double) {
                    record->setDouble(memberName, statement->columnDouble(c, &colOk));
                } else if (type == QVariant::String) {
                    record->setString(memberName, statement->columnText(c, &colOk));
                } else if (type == QVariant::StringList) {
                    record->setStringList(memberName, splitList(statement->columnText(c, &colOk)));
                } else if (type == m_intlist_id) {
                    IntList values;
                    // An item that is not a number becomes 0 and keeps its place in the list.
                    for (const QString &part : splitList(statement->columnText(c, &colOk)))
                        values.append(part.toLongLong());
                    record->setIntList(memberName, values);
                } else if (type == m_doublelist_id) {
                    DoubleList values;
                    for (const QString &part : splitList(statement->columnText(c, &colOk)))
                        values.append(part.toDouble());
                    record->setDoubleList(memberName, values);
                } else if (type == m_boollist_id) {
                    BoolList values;
                    // Items of a bool list are read as numbers, unlike the single bool above: 0 is
                    // false, other numbers are true.
                    for (const QString &part : splitList(statement->columnText(c, &colOk)))
                        values.append(part.toLongLong() != 0);
                    record->setBoolList(memberName, values);
                } else if (type == m_hsharedptr_id) {
                    // The column holds the class name of the child. An empty object of that class
                    // fills the member until the link rows supply the real one; the unique_ptr
                    // still owns the object made here and frees it at the end of the block.
                    std::unique_ptr<CHIntent> child(
                        createObject(statement->columnText(c, &colOk), true));
                    if (child)
                        record->setHSharedPtr(memberName, child.get(), true);
                    childMembers.insert(memberName, SChildMember{className, source});
                } else if (type == m_hintentlist_id) {
                    // The empty list gives the member its type, which decides below how children
                    // are added, and stays as the value when there are none.
                    record->setHIntentList(memberName, HIntentList(), false);
                    childMembers.insert(memberName, SChildMember{className, source});
                }
            }

            for (auto it = childMembers.constBegin(); it != childMembers.constEnd() && !failed;
                 ++it) {
                const QString &memberName = it.key();
                const HSharedPtr proto = prototype(it.value().className);
                if (proto.isNull()) {
                    failed = true;
                    break;
                }
                // Links are asked for by the real member name, so an aliased member still finds
                // its children. A row id of 0 yields no links and no error.
                bool linksOk = false;
                const HLinkMap links = proto->loadChildLinks(
                    connection, it.value().source, it.value().className,
                    rowIds.value(it.value().className), &linksOk);
                // Link rows that cannot be read would leave the member
                // silently short of children.
                if (!linksOk) {
                    failed = true;
                    break;
                }
                for (auto link = links.constBegin(); link != links.constEnd(); ++link) {
                    const QString childClass =
                        link.value().left(link.value().indexOf(kTagSeparator));
                    std::unique_ptr<CHIntent> child(createObject(childClass, false));
                    // A class that cannot be created fails the whole select, unlike a child that
                    // cannot be loaded, which is only skipped.
                    if (!child) {
                        failed = true;
                        break;
                    }
                    // The new child is blank, so its id has to be set before storeOrLoad can look
                    // for its row.
                    child->setInt(QStringLiteral("h_id"), link.key());
                    // A child that cannot be read is left out of its member.
                    if (child->storeOrLoad(connection, false, false) <= 0)
                        continue;
                    const int memberTypeId = record->memberType(memberName);
                    if (memberTypeId == m_hsharedptr_id)
                        record->setHSharedPtr(memberName, child.get(), false);
                    else if (memberTypeId == m_hintentlist_id)
                        record->appendToHIntentList(memberName, child.get(), false);
                }
            }
            if (failed)
                break;
            result.append(record);
        } while (statement->next());
        // next gives false both at the end of the rows and on an error; only the result code tells
        // them apart.
        if (!failed && statement->resultCode() != SQLITE_DONE) {
            // The rows broke off: no shortened result is handed out.
            statement->reportError(QString());
            failed = true;
        }
    }

    // Rows already collected are dropped as well. An empty list with *ok true therefore means that
    // nothing matched.
    if (failed)
        return HIntentList();
    *ok = true;
    return result;
}

// Translates Class.member words of a raw statement into column names, binds the values and runs
// it. Only words standing between spaces are seen: Book.h_id becomes Book.h_id_h_LONGLONG, while
// in "(Book.h_id" the class part reads "(Book" and the word stays as it is. sql is changed for the
// caller even if the statement then fails.
bool CHIntent::executeSql(QString &sql, HIntentList prototypes, const QStringList &values)
{
    QStringList words = sql.split(QLatin1Char(' '));   // empty words kept
    // Marks words already translated, so that a second prototype of the same class does not look
    // up a finished column name as if it were a member.
    QVector<bool> rewritten(words.size(), false);
    for (const HSharedPtr &proto : prototypes) {
        if (proto.isNull())
            continue;
        const QString className = proto->className();
        for (int i = 0; i < words.size(); ++i) {
            if (rewritten.at(i))
                continue;
            QString word = words.at(i);
            // |$|Class.member|$| stands for the bare column.
            bool bare = false;
            // The length must exceed 6, two marks of 3 characters, so that a lone |$|, which both
            // starts and ends with the mark, is not cut.
            if (word.size() > 2 * kListSeparator.size() && word.startsWith(kListSeparator) &&
                word.endsWith(kListSeparator)) {
                word = word.mid(kListSeparator.size(), word.size() - 2 * kListSeparator.size());
                bare = true;
            }
            // Only a whole Class.member word of this very class.
            const QStringList parts = word.split(QLatin1Char('.'));
            // The class is matched without regard to case, but the word is rebuilt with the
            // prototype's own spelling.
            if (parts.size() != 2 || parts.at(1).isEmpty() ||
                parts.at(0).compare(className, Qt::CaseInsensitive) != 0)
                continue;
            const QString column = proto->columnName(parts.at(1));
            if (column.isEmpty())
                continue;
            words[i] = bare ? column : className + QLatin1Char('.') + column;
            rewritten[i] = true;
        }
    }
    // The split kept empty words, so runs of spaces come out as they went in, also inside quoted
    // text.
    sql = words.join(QLatin1Char(' '));

    CDBConnectionPool *pool = CDBConnectionPool::getInstance();
    DBConnectionPtr connection = pool->getConnection();
    if (connection.isNull())
        return false;
    // Once a connection has been obtained, each exit gives it back to the pool, the failing ones
    // included.
    if (!connection->isOpen()) {
        pool->releaseConnection(connection, false);
        return false;
    }
    CDBStatement *statement = createBoundStatement(connection, sql, values);
    if (!statement) {
        pool->releaseConnection(connection, false);
        return false;
    }
    const bool result = statement->execute();
    // The error is read from the statement, so it is reported before the statement is released,
    // and the statement goes back before its connection.
    if (!result)
        statement->reportError(QString());
    connection->releaseStatement(statement);
    pool->releaseConnection(connection, false);
    return result;
}
