// Table classes and a fixture on a real SQLite file for the finder, delete and
// select tests. Included by exactly one source file of each test executable.

#ifndef FWR_TESTS_COMMON_HINTENT_QUERY_FIXTURE_H
#define FWR_TESTS_COMMON_HINTENT_QUERY_FIXTURE_H

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "common/hintent/dbconnectionpool.h"
#include "common/hintent/hintent.h"

namespace qtest {

// Leaf records: a part of a file.
class CQPart : public CHIntentInheritor
{
public:
    // Sets the same class name that the registration macro passes for this class; keep the two in
    // step when renaming.
    CQPart()
    {
        setClassName("CQPart");
        setString("label", "");
        enableActiveRecord();
    }
    CQPart(const CQPart &other) : CHIntentInheritor(other) {}
    // clone copies the record with its members and id, whereas create returns one with default
    // values only.
    CHIntent *clone() const override { return new CQPart(*this); }
    CHIntent *create() const override { return new CQPart(); }
};

// A file of a component, with parts below it.
class CQFile : public CHIntentInheritor
{
public:
    // Setting parts to an empty list declares the member. Without it, appendToHIntentList in
    // saveComponent would be refused, because appending never creates a member.
    CQFile()
    {
        setClassName("CQFile");
        setString("name", "");
        setInt("size", 0);
        setHIntentList("parts", HIntentList(), true);
        enableActiveRecord();
    }
    CQFile(const CQFile &other) : CHIntentInheritor(other) {}
    CHIntent *clone() const override { return new CQFile(*this); }
    CHIntent *create() const override { return new CQFile(); }
};

// Holds a string and a number without children. CQComponent has a list for it, which saveComponent
// leaves empty, so tests that need products add them themselves.
class CQProduct : public CHIntentInheritor
{
public:
    CQProduct()
    {
        setClassName("CQProduct");
        setString("product_typeInString", "");
        setInt("rank", 0);
        enableActiveRecord();
    }
    CQProduct(const CQProduct &other) : CHIntentInheritor(other) {}
    CHIntent *clone() const override { return new CQProduct(*this); }
    CHIntent *create() const override { return new CQProduct(); }
};

// Root of the test tree, with a string, integer, double, bool, string list and child list member,
// so a query can be tried against each kind of column.
class CQComponent : public CHIntentInheritor
{
public:
    CQComponent()
    {
        setClassName("CQComponent");
        setString("component_file_name", "");
        setString("component_id", "");
        setString("location_id", "");
        setInt("version", 0);
        setDouble("score", 0.0);
        setBool("enabled", false);
        setStringList("tags", QStringList());
        setHIntentList("files", HIntentList(), true);
        // A second child list next to files gives one parent children of two different classes.
        setHIntentList("products", HIntentList(), true);
        enableActiveRecord();
    }
    CQComponent(const CQComponent &other) : CHIntentInheritor(other) {}
    CHIntent *clone() const override { return new CQComponent(*this); }
    CHIntent *create() const override { return new CQComponent(); }
};

// A class whose name begins with another class's name.
class CQComponentFile : public CHIntentInheritor
{
public:
    // Shares the member name component_id with CQComponent as well, so a statement that mixed up
    // the two class names would still find a matching column.
    CQComponentFile()
    {
        setClassName("CQComponentFile");
        setString("component_id", "");
        setString("kind", "");
        enableActiveRecord();
    }
    CQComponentFile(const CQComponentFile &other) : CHIntentInheritor(other) {}
    CHIntent *clone() const override { return new CQComponentFile(*this); }
    CHIntent *create() const override { return new CQComponentFile(); }
};

// A fresh database with every test class's table.
class QueryDb : public testing::Test
{
protected:
    // The connection pool is shared between tests, so it is reset before it is given the new file.
    // The database must be set before createTables, and the tables must exist before a test saves
    // anything.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        CDBConnectionPool *pool = CDBConnectionPool::getInstance();
        pool->reset();
        // Keeps whatever the setup prints out of the test output. The capture has to end before a
        // test starts its own, since GoogleTest allows only one at a time.
        testing::internal::CaptureStdout();
        pool->setDatabase(dir.filePath("engine.pdb"));
        ASSERT_TRUE(CHIntent::createTables());
        testing::internal::GetCapturedStdout();
    }
    // Runs before the fixture object is destroyed, so the pool is reset while the temporary
    // directory still exists.
    void TearDown() override { CDBConnectionPool::getInstance()->reset(); }

    // One value of a statement's first row and column; -1 on failure.
    static qint64 scalar(const QString &sql)
    {
        // Borrows a connection for one statement. The result is read only if the statement was
        // created, ran and has a column; otherwise ok stays false and -1 is returned. A stored -1
        // looks the same as a failure.
        CDBConnectionPool *pool = CDBConnectionPool::getInstance();
        DBConnectionPtr c = pool->getConnection();
        CDBStatement *st = c->createStatement(sql);
        qint64 v = -1;
        bool ok = false;
        if (st && st->execute() && st->columnCount() > 0)
            v = st->columnInt64(0, &ok);
        // The statement goes back to its connection first, while this function still holds that
        // connection.
        c->releaseStatement(st);
        pool->releaseConnection(c, false);
        return ok ? v : -1;
    }

    // For statements whose result does not matter: true means that the statement was created and
    // executed, not that it changed a row.
    static bool run(const QString &sql)
    {
        CDBConnectionPool *pool = CDBConnectionPool::getInstance();
        DBConnectionPtr c = pool->getConnection();
        CDBStatement *st = c->createStatement(sql);
        const bool ok = st && st->execute();
        c->releaseStatement(st);
        pool->releaseConnection(c, false);
        return ok;
    }

    // An empty table gives 0 and a failed statement -1, so a missing table is not mistaken for an
    // empty one. The name is put into the SQL as it stands.
    static qint64 rows(const QString &table) { return scalar("SELECT count(*) FROM " + table); }

    // A component with two files of two parts each, saved; its h_id.
    static int saveComponent(const QString &fileName, const QString &componentId,
                             int version = 0, int files = 2)
    {
        // With the defaults this saves seven records: one component, two files and four parts. For
        // the file name "a" the files are called a.f0 and a.f1, and each has parts p0 and p1.
        CQComponent c;
        c.setString("component_file_name", fileName);
        c.setString("component_id", componentId);
        c.setInt("version", version);
        for (int f = 0; f < files; ++f) {
            // The file and its parts are locals that end with each turn, which works because
            // appending stores clones. A file therefore needs its parts before it is appended to
            // the component; parts added later would not reach the stored clone.
            CQFile file;
            file.setString("name", QString("%1.f%2").arg(fileName).arg(f));
            for (int p = 0; p < 2; ++p) {
                CQPart part;
                part.setString("label", QString("p%1").arg(p));
                file.appendToHIntentList("parts", &part, false);
            }
            c.appendToHIntentList("files", &file, false);
        }
        return c.save();
    }

    // GoogleTest creates a new fixture object for each test, so every test gets its own directory,
    // removed again along with the object.
    QTemporaryDir dir;
};

} // namespace qtest

// Expand this at namespace scope, so that the static helpers register the classes before the tests
// run. A new table class for this fixture needs its own line here.
#define FWR_REGISTER_QUERY_TEST_CLASSES                                                      \
    static CRegisterHelper<qtest::CQPart> s_registerCQPart(QStringLiteral("CQPart"));         \
    static CRegisterHelper<qtest::CQFile> s_registerCQFile(QStringLiteral("CQFile"));         \
    static CRegisterHelper<qtest::CQProduct> s_registerCQProduct(QStringLiteral("CQProduct")); \
    static CRegisterHelper<qtest::CQComponent> s_registerCQComponent(                         \
        QStringLiteral("CQComponent"));                                                       \
    static CRegisterHelper<qtest::CQComponentFile> s_registerCQComponentFile(                 \
        QStringLiteral("CQComponentFile"));

#endif
