// scripts/consistency.sh on a database written by the processor utility: a
// whole tree passes; every kind of partial tree is reported.
#include <gtest/gtest.h>

#include "support/dbcheck.h"
#include "support/utilfixture.h"

namespace {

// Stores one component with a software key and an operating system as children, then runs the
// consistency check on the database file. The tree is saved anew before each test, and
// violations() returns the report, which is empty for a whole tree.
class Consistency : public fwrtest::UtilTest
{
protected:
    void SetUp() override
    {
        UtilTest::SetUp();
        CBaseLineObjectProcessorUtil util(params());
        auto c = component("zeph-agent-1.0-1.noarch.rpm");
        addChild(*c, "component_sw_key", "CSWKey", {{"sw_key_expected_path", "software:rpm"}});
        addChild(*c, "oses", "COperatingSystem", {{"operating_system_name", "linux"}});
        ASSERT_GT(util.savetodb(c.get()), 0);
        // The tests copy, remove and replace engine.db as a plain file, so the pool's connections
        // are closed first.
        CDBConnectionPool::getInstance()->closeAllConnections();
    }
    QString violations() const { return fwrtest::consistencyViolations(tmpPath("engine.db")); }
};

TEST_F(Consistency, WholeTreePasses)
{
    EXPECT_EQ(violations(), QString());
}

TEST_F(Consistency, PartialTreesAreReported)
{
    // Each entry pairs one damaging statement with a piece of the report it must cause. The id 1
    // in the texts is that of the first row in a fresh table.
    const struct {
        const char *damage;
        const char *reported;
    } cases[] = {
        {"DELETE FROM CSWKey", "child CSWKey 1 missing"},
        {"DELETE FROM CComponent", "parent CComponent 1 missing"},
        {"DELETE FROM CComponent_polymorphic WHERE child_type = 'COperatingSystem'",
         "COperatingSystem 1: no link row to CComponent 1"},
        {"DELETE FROM CBaseLineComponentXRef", "without cross-reference row"},
        {"UPDATE CComponent_polymorphic SET child_type = 'CNoSuchTable' WHERE child_type = 'CSWKey'",
         "unknown table CNoSuchTable"},
    };
    const QString db = tmpPath("engine.db");
    const QString saved = tmpPath("whole.db");
    ASSERT_TRUE(QFile::copy(db, saved));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.damage);
        // QFile::copy does not overwrite, so the damaged file goes first; every case then starts
        // from the whole tree.
        QFile::remove(db);
        ASSERT_TRUE(QFile::copy(saved, db));
        rawSql(QString::fromUtf8(c.damage));
        EXPECT_TRUE(violations().contains(QString::fromUtf8(c.reported))) << violations().toStdString();
    }
}

TEST_F(Consistency, UnreadableDatabaseIsNotConsistent)
{
    // An empty report means consistent, so a database that cannot be read must give some text.
    EXPECT_FALSE(fwrtest::consistencyViolations(tmpPath("missing.db")).isEmpty());
}

} // namespace
