/*
 * Builds record trees three levels deep for tests to save through the connection pool, and gives
 * them a separate SQLite connection to look at or change the stored tables. makeTree() only fills
 * records in memory; the test saves them. HIntentDbTest must have run SetUp before either route is
 * used, since that sets the file path for both. It creates no tables itself, which a derived
 * fixture can do with CHIntent::createTables(). StdoutCapture keeps the messages of expected
 * failures out of the test output.
 */
#ifndef FWR_TESTS_COMMON_HINTENT_TREE_FIXTURE_H
#define FWR_TESTS_COMMON_HINTENT_TREE_FIXTURE_H

// A parent / child / grandchild set of table classes and a fixture that puts
// the connection pool on a fresh SQLite file. Each test source that includes
// this header registers the classes once (the static helpers below live in an
// anonymous namespace, so every test executable gets its own).

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

#include <sqlite3.h>

#include "common/hintent/hintent.h"

// Readable texts in test failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
// The list a, b prints as ["a", "b"]. An empty list prints as [""], the same as a list holding one
// empty text.
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(QStringLiteral("\", \"")).prepend('"').append('"').toStdString()
        << ']';
}

namespace {

// Lowest level of the tree. Like the other classes here it has no fields of its own: the values
// sit in the base class, so the copy constructor just passes the other object on. clone() gives a
// new record with the same values, create() one with the defaults.
class CTreeGrandChild : public CHIntentInheritor
{
public:
    CTreeGrandChild()
    {
        setClassName("CTreeGrandChild");
        setString("value", "");
        setInt("weight", 0);
        enableActiveRecord();
    }
    CTreeGrandChild(const CTreeGrandChild &other) : CHIntentInheritor(other) {}
    CHIntent *clone() const override { return new CTreeGrandChild(*this); }
    CHIntent *create() const override { return new CTreeGrandChild(); }
};

class CTreeChild : public CHIntentInheritor
{
public:
    CTreeChild()
    {
        setClassName("CTreeChild");
        setString("label", "");
        // makeTree() stores the child's index here, so a test can tell from the loaded records
        // whether the order was kept.
        setInt("position", 0);
        setHIntentList("grandchildren", HIntentList(), true);
        enableActiveRecord();
    }
    CTreeChild(const CTreeChild &other) : CHIntentInheritor(other) {}
    CHIntent *clone() const override { return new CTreeChild(*this); }
    CHIntent *create() const override { return new CTreeChild(); }
};

class CTreeNote : public CHIntentInheritor
{
public:
    CTreeNote()
    {
        setClassName("CTreeNote");
        setString("text", "");
        enableActiveRecord();
    }
    CTreeNote(const CTreeNote &other) : CHIntentInheritor(other) {}
    CHIntent *clone() const override { return new CTreeNote(*this); }
    CHIntent *create() const override { return new CTreeNote(); }
};

// Top of the tree, with members of many kinds: single values, lists of values, one nested record
// and a list of child records.
class CTreeParent : public CHIntentInheritor
{
public:
    CTreeParent()
    {
        setClassName("CTreeParent");
        // The order of these calls matters to tests: member names and table columns follow it,
        // with h_id and the other record columns after them. The setter used also decides the type
        // suffix of the column, as in name_h_STRING.
        setString("name", "");
        setString("sw_key", "");
        setString("swkey", "");   // differs from sw_key only in the underscore
        setInt("count", 0);
        setDouble("ratio", 0.0);
        setBool("enabled", false);
        setStringList("tags", QStringList());
        setIntList("numbers", IntList());
        setDoubleList("measures", DoubleList());
        setBoolList("switches", BoolList());
        CTreeNote note;
        setHSharedPtr("note", &note, true);
        setHIntentList("children", HIntentList(), true);
        // A second parent with the same name is refused by save(), so trees stored in one database
        // need different names.
        addUniqueKey("name");
        enableActiveRecord();
    }
    CTreeParent(const CTreeParent &other) : CHIntentInheritor(other) {}
    CHIntent *clone() const override { return new CTreeParent(*this); }
    CHIntent *create() const override { return new CTreeParent(); }
};

// These objects register the classes before main() runs. Each text repeats the name given to
// setClassName(), and lookups such as CHIntent::prototype() use it.
CRegisterHelper<CTreeGrandChild> s_registerTreeGrandChild(QStringLiteral("CTreeGrandChild"));
CRegisterHelper<CTreeChild> s_registerTreeChild(QStringLiteral("CTreeChild"));
CRegisterHelper<CTreeNote> s_registerTreeNote(QStringLiteral("CTreeNote"));
CRegisterHelper<CTreeParent> s_registerTreeParent(QStringLiteral("CTreeParent"));

// A parent with `children` children, each with `grandChildren` grandchildren.
inline HSharedPtr makeTree(const QString &name, int children, int grandChildren)
{
    // makeTree("a", 2, 1) gives children a/c0 and a/c1 with grandchildren a/c0/g0 and a/c1/g0. A
    // count of zero leaves that list empty.
    HSharedPtr parent(new CTreeParent());
    parent->setString("name", name);
    for (int c = 0; c < children; ++c) {
        CTreeChild child;
        child.setString("label", QStringLiteral("%1/c%2").arg(name).arg(c));
        child.setInt("position", c);
        for (int g = 0; g < grandChildren; ++g) {
            CTreeGrandChild grandChild;
            grandChild.setString("value", QStringLiteral("%1/c%2/g%3").arg(name).arg(c).arg(g));
            grandChild.setInt("weight", g);
            child.appendToHIntentList("grandchildren", &grandChild, true);
        }
        parent->appendToHIntentList("children", &child, true);
    }
    return parent;
}

// Captures what is written to standard output between construction and take().
class StdoutCapture
{
public:
    StdoutCapture()
    {
        // Text already waiting in the buffer belongs to the real output; without this flush it
        // would end up in the temporary file.
        fflush(stdout);
        m_file = tmpfile();
        m_saved = dup(fileno(stdout));
        dup2(fileno(m_file), fileno(stdout));
    }
    // Restores standard output even when a failed ASSERT leaves the scope early.
    ~StdoutCapture() { take(); }
    // The first call ends the capture and a null m_file marks that; later calls, the destructor's
    // included, return the kept text.
    QString take()
    {
        if (!m_file)
            return m_text;
        // Has to come before the switch back, or text still buffered would go to the real output
        // and be missing from the result.
        fflush(stdout);
        dup2(m_saved, fileno(stdout));
        close(m_saved);
        rewind(m_file);
        QByteArray bytes;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, m_file)) > 0)
            bytes.append(buffer, static_cast<int>(n));
        fclose(m_file);
        m_file = nullptr;
        // Decoded in one go after the loop, since a UTF-8 character may be split between two
        // 4096-byte reads.
        m_text = QString::fromUtf8(bytes);
        return m_text;
    }

private:
    FILE *m_file = nullptr;
    int m_saved = -1;
    QString m_text;
};

// The pool on a new database file in a temporary folder, and plain SQL on a
// connection of the test's own.
class HIntentDbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("engine.db"));
        // The pool is one object shared by all tests in the program, so it is reset here before it
        // gets the new path, and again in TearDown before m_dir removes the folder.
        CDBConnectionPool::getInstance()->reset();
        CDBConnectionPool::getInstance()->setDatabase(m_path);
    }
    void TearDown() override
    {
        if (m_db)
            sqlite3_close(m_db);
        CDBConnectionPool::getInstance()->reset();
    }

    // Opened on first use and kept until TearDown. Being separate from the pool, it sees only what
    // the pool's connections have committed.
    sqlite3 *db()
    {
        if (!m_db)
            sqlite3_open(m_path.toUtf8().constData(), &m_db);
        return m_db;
    }

    // Every row of a query, its columns joined by "|"; rows in query order.
    QStringList rows(const QString &sql)
    {
        QStringList result;
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db(), sql.toUtf8().constData(), -1, &statement, nullptr) !=
            SQLITE_OK) {
            ADD_FAILURE() << "cannot prepare " << sql.toStdString() << ": " << sqlite3_errmsg(db());
            return result;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList columns;
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                const unsigned char *text = sqlite3_column_text(statement, c);
                // SQL NULL comes back as a null pointer and is shown as the word NULL, which keeps
                // it apart from an empty text.
                columns << (text ? QString::fromUtf8(reinterpret_cast<const char *>(text))
                                 : QStringLiteral("NULL"));
            }
            result << columns.join(QLatin1Char('|'));
        }
        // An unfinished statement could hold a read open and would make sqlite3_close() refuse to
        // close the connection.
        sqlite3_finalize(statement);
        return result;
    }
    // First row only, with all its columns joined. Without a row it is an empty text, which
    // count() turns into 0.
    QString value(const QString &sql) { return rows(sql).value(0); }
    int count(const QString &table)
    {
        return value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    }
    // Accepts several statements separated by semicolons, whereas rows() runs only the first. A
    // failure is recorded but does not stop the test.
    void exec(const QString &sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(db(), sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK)
            ADD_FAILURE() << sql.toStdString() << ": " << (error ? error : "");
        sqlite3_free(error);
    }
    // The schema as sqlite_master has it, for before/after comparisons.
    QStringList schema()
    {
        return rows(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name"));
    }

    QTemporaryDir m_dir;
    QString m_path;
    sqlite3 *m_db = nullptr;
};

} // namespace

#endif
