// A test base for the component metadata readers of the processor utility:
// an engine temp directory whose baseline log is registered with the
// logger, a fresh database with every table, and helpers to build component
// records and metadata trees.

#ifndef FWR_TESTS_SUPPORT_READERFIXTURE_H
#define FWR_TESTS_SUPPORT_READERFIXTURE_H

#include <QDir>
#include <QString>

#include <memory>

#include "common/hintent/dbconnectionpool.h"
#include "common/hintent/hintent.h"
#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/global/global.h"
#include "support/templogger.h"

namespace fwrtest {

class ReaderTest : public LoggedTest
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
    }
    void TearDown() override
    {
        CDBConnectionPool::getInstance()->reset();
        CGlobal::g_engineTmpDir = m_savedTmp;
    }

    QString utilLog() const { return log(QStringLiteral("fwr/baseline/baseline_app.log")); }

    // Parameters with a working location and a bundle location in the
    // temporary folder.
    SBaseLineParams params() const
    {
        SBaseLineParams p;
        p.baselineId = QStringLiteral("BL1");
        p.locationId = QStringLiteral("LOC1");
        p.locationType = QStringLiteral("remote_only");
        p.workingLocation = tmpPath(QStringLiteral("work"));
        p.bundleLocation = tmpPath(QStringLiteral("bundle"));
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

    static HIntentList children(const CHIntent &record, const QString &member)
    {
        bool ok = false;
        return record.getHIntentList(member, &ok);
    }
    static QString text(const HSharedPtr &record, const QString &member)
    {
        bool ok = false;
        return record ? record->getString(member, &ok) : QString();
    }
    static QString text(const CHIntent &record, const QString &member)
    {
        bool ok = false;
        return record.getString(member, &ok);
    }
    static qlonglong number(const HSharedPtr &record, const QString &member)
    {
        bool ok = false;
        return record ? record->getLongLong(member, &ok) : 0;
    }
    static bool flag(const HSharedPtr &record, const QString &member)
    {
        bool ok = false;
        return record && record->getBool(member, &ok);
    }
    static bool flag(const CHIntent &record, const QString &member)
    {
        bool ok = false;
        return record.getBool(member, &ok);
    }

    QDir m_savedTmp;
};

} // namespace fwrtest

#endif
