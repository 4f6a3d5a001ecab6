// A baseline object's surroundings for its tests: a database, an engine temp
// directory and an application directory in a temporary folder, with the
// baseline log registered with the test logger.

#ifndef FWR_TESTS_ENGINE_BASELINE_BASELINEOBJECT_FIXTURE_H
#define FWR_TESTS_ENGINE_BASELINE_BASELINEOBJECT_FIXTURE_H

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

#include "blproc/baseline_rows.h"
#include "common/hintent/dbconnectionpool.h"
#include "engine/baseline/baselineobject/baselineobject.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "support/templogger.h"
#include "support/testutil.h"

namespace fwrtest {

// A database, an engine temp directory and an application directory in a
// temporary folder, with the baseline log registered with the test logger.
class BaselineObject : public LoggedTest
{
protected:
    // The old directories are saved before the globals are replaced, because TearDown puts back
    // what these two members hold. The folders are created before the log file is registered,
    // since the log lives in fwr/baseline.
    void SetUp() override
    {
        ASSERT_TRUE(m_log.isValid());
        m_savedTmp = CGlobal::g_engineTmpDir;
        m_savedApp = CGlobal::g_engineAppDir;
        CGlobal::g_engineTmpDir = QDir(tmpPath(QStringLiteral("fwr")));
        CGlobal::g_engineAppDir = QDir(tmpPath(QStringLiteral("app")));
        ASSERT_TRUE(QDir().mkpath(tmpPath(QStringLiteral("fwr/baseline"))));
        ASSERT_TRUE(QDir().mkpath(tmpPath(QStringLiteral("app"))));
        m_baselineLog = tmpPath(QStringLiteral("fwr/baseline/baseline_app.log"));
        ASSERT_TRUE(m_log.logger()->addLogFile(m_baselineLog, QStringLiteral("Baseline Application log")));
        openDatabase(QStringLiteral("engine.db"));
    }
    // An empty Clock takes away whatever clock a test installed. The schedule tests install one
    // that captures the test instance, so it must not outlive that test.
    void TearDown() override
    {
        CDBConnectionPool::getInstance()->reset();
        CBaseLineObject::setClock(CBaseLineObject::Clock());
        CGlobal::g_engineTmpDir = m_savedTmp;
        CGlobal::g_engineAppDir = m_savedApp;
    }

    // Tests that loop over cases call this again with a new file name, so row counts and lookups
    // in one case never see rows of the case before. The pool is reset first so that no connection
    // to the previous file stays in use.
    void openDatabase(const QString &name)
    {
        CDBConnectionPool::getInstance()->reset();
        CDBConnectionPool::getInstance()->setDatabase(tmpPath(name));
        ASSERT_TRUE(CHIntent::createTables());
    }

    // The logger is synced before the file is read, so lines logged just before the call are in
    // the returned text.
    QString baselineLog() const
    {
        m_log.logger()->sync();
        return QString::fromUtf8(readFile(m_baselineLog));
    }

    // An empty id becomes the file name without its extension, so own.x.rpm is stored under own.x.
    // Passing ids allows several rows for one file name.
    static bool saveComponent(const QString &fileName, const QStringList &osNames,
                              const QString &id)
    {
        std::unique_ptr<CHIntent> c(CHIntent::createObject(QStringLiteral("CComponent"), false));
        c->setString(QStringLiteral("component_file_name"), fileName);
        c->setString(QStringLiteral("component_id"), id.isEmpty() ? CGlobal::removeExtension(fileName) : id);
        for (const QString &name : osNames) {
            std::unique_ptr<CHIntent> os(CHIntent::createObject(QStringLiteral("COperatingSystem"), false));
            os->setString(QStringLiteral("operating_system_name"), name);
            c->appendToHIntentList(QStringLiteral("oses"), os.get(), true);
        }
        return c->save(-1, QString()) > 0;
    }

    // The component id is the name without its extension, not the file name; callers strip it
    // themselves.
    static bool saveXRef(const QString &bundleId, const QString &componentId,
                         const QString &locationId = QStringLiteral("LOC1"))
    {
        std::unique_ptr<CHIntent> x(CHIntent::createObject(QStringLiteral("CBaseLineComponentXRef"), false));
        x->setString(QStringLiteral("bundle_id"), bundleId);
        x->setString(QStringLiteral("location_id"), locationId);
        x->setString(QStringLiteral("component_id"), componentId);
        return x->save(-1, QString()) > 0;
    }

    static int rowCount(const char *className)
    {
        return CHIntent::count(QString::fromLatin1(className));
    }

    // Status rows are keyed by location and baseline joined with a slash; a location's own row has
    // just the location id.
    static HSharedPtr statusRow(const QString &objectId = QStringLiteral("LOC1/BL1"))
    {
        bool ok = false;
        return CHIntent::findOne(QStringLiteral("CStatus"), &ok, QStringLiteral("object_id"), objectId);
    }

    QDir m_savedTmp;
    QDir m_savedApp;
    QString m_baselineLog;
};

} // namespace fwrtest

#endif
