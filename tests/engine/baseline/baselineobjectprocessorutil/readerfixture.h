#ifndef FWR_TESTS_BASELINEOBJECTPROCESSORUTIL_READERFIXTURE_H
#define FWR_TESTS_BASELINEOBJECTPROCESSORUTIL_READERFIXTURE_H

// A processor utility of one remote_only run on a real database in a
// temporary folder, its baseline log registered with the test logger, and
// helpers to build component records and metadata trees.

#include <memory>

#include <QDir>

#include "common/hintent/dbconnectionpool.h"
#include "common/hintent/hintent.h"
#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/common/device_family_map/devicefamilymap.h"
#include "engine/global/global.h"
#include "support/templogger.h"
#include "tables/component.h"
#include "tables/swkey.h"

namespace fwrtest {

class ReaderTest : public LoggedTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(m_log.dir()).mkpath(QStringLiteral("baseline")));
        m_savedTmpDir = CGlobal::g_engineTmpDir;
        CGlobal::g_engineTmpDir = QDir(m_log.dir());
        ASSERT_FALSE(m_log.addLog(QStringLiteral("baseline/baseline_app.log"),
                                  QStringLiteral("Baseline Application log"))
                         .isEmpty());
        CDBConnectionPool::getInstance()->reset();
        CDBConnectionPool::getInstance()->setDatabase(tmpPath(QStringLiteral("engine.db")));
        ASSERT_TRUE(CHIntent::createTables());
        delete CDeviceFamilyMap::mp_instance.exchange(nullptr);
        CDeviceFamilyMap::m_familyIndex = 0;

        SBaseLineParams params;
        params.baselineId = QStringLiteral("BL1");
        params.locationId = QStringLiteral("LOC1");
        params.locationType = QStringLiteral("remote_only");
        params.bundleLocation = m_log.dir();
        params.workingLocation = m_log.dir();
        m_util.reset(new CBaseLineObjectProcessorUtil(params));
    }

    void TearDown() override
    {
        m_util.reset();
        delete CDeviceFamilyMap::mp_instance.exchange(nullptr);
        CDBConnectionPool::getInstance()->reset();
        CGlobal::g_engineTmpDir = m_savedTmpDir;
    }

    QString baselineLog() const { return log(QStringLiteral("baseline/baseline_app.log")); }

    // A new component record as the saving routine starts it.
    static std::unique_ptr<CComponent> component(const QString &fileName)
    {
        std::unique_ptr<CComponent> c(new CComponent());
        c->setString(QStringLiteral("component_file_name"), fileName);
        c->setString(QStringLiteral("component_id"), CGlobal::removeExtension(fileName));
        return c;
    }

    static void addSwKey(CHIntent &component, const QString &name, const QString &path)
    {
        CSWKey key;
        key.setString(QStringLiteral("sw_key_name"), name);
        key.setString(QStringLiteral("sw_key_expected_path"), path);
        component.appendToHIntentList(QStringLiteral("component_sw_key"), &key, true);
    }

    // The metadata tree of a component XML text; fails the test when null.
    static HSharedPtr tree(const char *xml)
    {
        const HSharedPtr root = CHIntent::fromXml(QString::fromUtf8(xml));
        EXPECT_TRUE(root) << xml;
        return root;
    }

    // Saves the component with its children and loads its stored row back.
    static HSharedPtr saveAndReload(CHIntent &component)
    {
        EXPECT_GT(component.save(-1, QString()), 0);
        bool ok = false;
        bool found = false;
        const QString fileName = component.getString(QStringLiteral("component_file_name"), &ok);
        const HSharedPtr stored = CHIntent::findOne(QStringLiteral("CComponent"), &found,
                                                    QStringLiteral("component_file_name"),
                                                    fileName);
        EXPECT_TRUE(stored) << fileName.toStdString();
        return stored;
    }

    static QString str(const HSharedPtr &record, const char *member)
    {
        bool ok = false;
        return record ? record->getString(QLatin1String(member), &ok) : QString();
    }
    static qlonglong num(const HSharedPtr &record, const char *member)
    {
        bool ok = false;
        return record ? record->getLongLong(QLatin1String(member), &ok) : -999999;
    }
    static HIntentList list(const CHIntent &record, const char *member)
    {
        bool ok = false;
        return record.getHIntentList(QLatin1String(member), &ok);
    }
    static HIntentList list(const HSharedPtr &record, const char *member)
    {
        return record ? list(*record, member) : HIntentList();
    }

    std::unique_ptr<CBaseLineObjectProcessorUtil> m_util;

private:
    QDir m_savedTmpDir;
};

} // namespace fwrtest

#endif
