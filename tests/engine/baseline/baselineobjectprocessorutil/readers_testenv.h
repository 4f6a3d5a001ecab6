#ifndef FWR_TESTS_ENGINE_BASELINE_BASELINEOBJECTPROCESSORUTIL_READERS_TESTENV_H
#define FWR_TESTS_ENGINE_BASELINE_BASELINEOBJECTPROCESSORUTIL_READERS_TESTENV_H

// Shared set-up of the component reader tests: a temporary engine temp
// directory whose baseline log is registered with a temporary logger, a
// utility built on it, component records and metadata trees from XML text,
// and a temporary database for round trips.

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "common/hintent/dbconnectionpool.h"
#include "common/hintent/hintent.h"
#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/global/global.h"
#include "support/templogger.h"
#include "tables/component.h"

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace readertest {

class ReaderTest : public fwrtest::LoggedTest
{
protected:
    ReaderTest()
    {
        m_previousTmpDir = CGlobal::g_engineTmpDir;
        QDir(m_log.dir()).mkpath(QStringLiteral("baseline"));
        CGlobal::g_engineTmpDir = QDir(m_log.dir());
        m_logPath = m_log.addLog(QStringLiteral("baseline/baseline_app.log"),
                                 QStringLiteral("Baseline Application log"));
        EXPECT_FALSE(m_logPath.isEmpty());
        m_util.reset(new CBaseLineObjectProcessorUtil());
        EXPECT_EQ(m_util->m_logFile, m_logPath);
    }
    ~ReaderTest() override { CGlobal::g_engineTmpDir = m_previousTmpDir; }

    QString baselineLog() const { return log(QStringLiteral("baseline/baseline_app.log")); }

    // A component record as the saving routine starts it.
    static std::unique_ptr<CComponent> component(const QString &fileName)
    {
        std::unique_ptr<CComponent> record(new CComponent());
        record->setString(QStringLiteral("component_file_name"), fileName);
        record->setString(QStringLiteral("component_id"), CGlobal::removeExtension(fileName));
        return record;
    }

    // The metadata tree of a component XML document.
    static HSharedPtr tree(const QString &xml)
    {
        const HSharedPtr root = CHIntent::fromXml(xml);
        EXPECT_TRUE(root) << "not a metadata tree: " << xml.toStdString();
        return root;
    }

    static QString str(const HSharedPtr &record, const char *member)
    {
        bool ok = false;
        return record ? record->getString(QLatin1String(member), &ok) : QStringLiteral("<null>");
    }
    static QString str(const CHIntent &record, const char *member)
    {
        bool ok = false;
        return record.getString(QLatin1String(member), &ok);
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
    QString m_logPath;
    QDir m_previousTmpDir;
};

// A fresh engine database in a temporary folder for the life of the object.
class TempDatabase
{
public:
    TempDatabase()
    {
        EXPECT_TRUE(m_dir.isValid());
        CDBConnectionPool::getInstance()->reset();
        CDBConnectionPool::getInstance()->setDatabase(m_dir.filePath(QStringLiteral("engine.pdb")));
        EXPECT_TRUE(CHIntent::createTables());
    }
    ~TempDatabase() { CDBConnectionPool::getInstance()->reset(); }
    TempDatabase(const TempDatabase &) = delete;
    TempDatabase &operator=(const TempDatabase &) = delete;

private:
    QTemporaryDir m_dir;
};

} // namespace readertest

#endif
