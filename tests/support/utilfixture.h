// A test base for the processor utility: an engine temp directory with the
// baseline log registered, a fresh database with every table, and helpers to
// build utilities and component records.

#ifndef FWR_TESTS_SUPPORT_UTILFIXTURE_H
#define FWR_TESTS_SUPPORT_UTILFIXTURE_H

#include <QDir>
#include <QString>
#include <QStringList>

#include <memory>

#include <sqlite3.h>

#include "common/hintent/dbconnectionpool.h"
#include "common/hintent/hintent.h"
#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/baseline/runoutcome/runoutcome.h"
#include "engine/global/global.h"
#include "support/templogger.h"

namespace fwrtest {

class UtilTest : public LoggedTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_log.isValid());
        m_savedTmp = CGlobal::g_engineTmpDir;
        CGlobal::g_engineTmpDir = QDir(tmpPath(QStringLiteral("fwr")));
        ASSERT_TRUE(QDir().mkpath(tmpPath(QStringLiteral("fwr/baseline"))));
        ASSERT_FALSE(m_log.addLog(QStringLiteral("fwr/baseline/baseline_app.log"),
                                  QStringLiteral("Baseline Application log"))
                         .isEmpty());
        CDBConnectionPool::getInstance()->reset();
        CDBConnectionPool::getInstance()->setDatabase(tmpPath(QStringLiteral("engine.db")));
        ASSERT_TRUE(CHIntent::createTables());
        // What an earlier test left unstored is not this test's.
        CRunOutcome::reset();
    }
    void TearDown() override
    {
        CDBConnectionPool::getInstance()->reset();
        CGlobal::g_engineTmpDir = m_savedTmp;
    }

    // The text of the utility's log so far.
    QString utilLog() const { return log(QStringLiteral("fwr/baseline/baseline_app.log")); }

    static SBaseLineParams params(const QString &type = QStringLiteral("remote_only"),
                                  const QString &baselineId = QStringLiteral("BL1"),
                                  const QString &locationId = QStringLiteral("LOC1"))
    {
        SBaseLineParams p;
        p.baselineId = baselineId;
        p.locationId = locationId;
        p.locationType = type;
        return p;
    }

    // A CComponent record for a file; component_id is the name without its
    // extension.
    static std::unique_ptr<CHIntent> component(const QString &fileName)
    {
        std::unique_ptr<CHIntent> c(CHIntent::createObject(QStringLiteral("CComponent"), false));
        c->setString(QStringLiteral("component_file_name"), fileName);
        c->setString(QStringLiteral("component_id"), CGlobal::removeExtension(fileName));
        return c;
    }

    // Appends a child of a class with text members to a list member.
    static void addChild(CHIntent &parent, const QString &member, const QString &className,
                         const QList<QPair<QString, QString>> &texts)
    {
        std::unique_ptr<CHIntent> child(CHIntent::createObject(className, false));
        for (const auto &t : texts)
            child->setString(t.first, t.second);
        parent.appendToHIntentList(member, child.get(), true);
    }

    static int rowCount(const QString &className) { return CHIntent::count(className); }

    // Runs one statement on the database file beside the pool.
    void rawSql(const QString &sql) const
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(tmpPath("engine.db").toUtf8().constData(), &db), SQLITE_OK);
        char *err = nullptr;
        const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
        EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
    }

    QDir m_savedTmp;
};

} // namespace fwrtest

#endif
