// A test base for the batch package workers: the processor utility's test
// base plus a bundle folder, a working location, the baseline's row and
// helpers to read the rows the workers write and to put fake tools first on
// PATH.

#ifndef FWR_TESTS_SUPPORT_PACKAGEWORKERFIXTURE_H
#define FWR_TESTS_SUPPORT_PACKAGEWORKERFIXTURE_H

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <ostream>

#include "common/hintent/hintent.h"
#include "support/testutil.h"
#include "support/utilfixture.h"

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace fwrtest {

class PackageWorkerTest : public UtilTest
{
protected:
    void SetUp() override
    {
        UtilTest::SetUp();
        m_bundle = tmpPath(QStringLiteral("bundle"));
        m_work = tmpPath(QStringLiteral("work"));
        ASSERT_TRUE(QDir().mkpath(m_bundle));
        ASSERT_TRUE(QDir().mkpath(m_work));
        m_savedPath = qgetenv("PATH");
    }
    void TearDown() override
    {
        qputenv("PATH", m_savedPath);
        UtilTest::TearDown();
    }

    // A case of a table gets a database, bundle and working location of its
    // own, the real tools, and caseLog() from here on.
    void freshCase(const QString &tag)
    {
        CDBConnectionPool::getInstance()->reset();
        ASSERT_TRUE(QDir().mkpath(tmpPath(tag)));
        CDBConnectionPool::getInstance()->setDatabase(tmpPath(tag + QStringLiteral("/engine.db")));
        ASSERT_TRUE(CHIntent::createTables());
        m_bundle = tmpPath(tag + QStringLiteral("/bundle"));
        m_work = tmpPath(tag + QStringLiteral("/work"));
        ASSERT_TRUE(QDir().mkpath(m_bundle));
        ASSERT_TRUE(QDir().mkpath(m_work));
        qputenv("PATH", m_savedPath);
        m_locationId = QStringLiteral("3");
        m_logStart = utilLog().size();
    }
    QString caseLog() const { return utilLog().mid(m_logStart); }

    SBaseLineParams workerParams() const
    {
        SBaseLineParams p = params(QStringLiteral("remote_only"), QStringLiteral("12"),
                                   m_locationId);
        p.bundleLocation = m_bundle;
        p.workingLocation = m_work;
        return p;
    }
    QString workerLog() const
    {
        return CGlobal::g_engineTmpDir.absolutePath() + QStringLiteral("/baseline/baseline_app.log");
    }

    // The baseline's CBaseLineData row with its component list (of the
    // fixture's ids unless given).
    void addBaseline(const QStringList &compList, const QString &baselineId = QStringLiteral("12"),
                     const QString &locationId = QString()) const
    {
        std::unique_ptr<CHIntent> row(CHIntent::createObject(QStringLiteral("CBaseLineData"), false));
        row->setString(QStringLiteral("bundle_id"), baselineId);
        row->setString(QStringLiteral("location_id"),
                       locationId.isEmpty() ? m_locationId : locationId);
        row->setStringList(QStringLiteral("comp_list"), compList);
        ASSERT_GT(row->save(-1, QString()), 0);
    }

    // A stand-alone capability row.
    static void addRow(const QString &className, const QString &file, const QString &name)
    {
        std::unique_ptr<CHIntent> row(CHIntent::createObject(className, false));
        row->setString(QStringLiteral("component_file_name"), file);
        row->setString(QStringLiteral("szDepName"), name);
        ASSERT_GT(row->save(-1, QString()), 0);
    }

    // "file|name|type|version|operator" of every row of a capability table, sorted.
    static QStringList rowsOf(const QString &className)
    {
        bool ok = false;
        QStringList out;
        for (const HSharedPtr &row : CHIntent::findAll(className, &ok)) {
            QStringList values;
            for (const char *member : {"component_file_name", "szDepName", "szType", "szVersion",
                                       "szCompareType"})
                values << row->getString(QLatin1String(member), &ok);
            EXPECT_EQ(row->getInt(QStringLiteral("attachable_id"), &ok), -1);
            out << values.join(QLatin1Char('|'));
        }
        out.sort();
        return out;
    }

    QStringList workFiles() const
    {
        QStringList files = QDir(m_work).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        files.sort();
        return files;
    }

    // Puts an executable script of this name first on PATH (for this test).
    void fakeTool(const QString &name, const QByteArray &script)
    {
        const QString bin = m_work + QStringLiteral(".fakebin");
        const QString path = bin + QLatin1Char('/') + name;
        ASSERT_TRUE(writeFile(path, "#!/bin/sh\n" + script));
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("PATH", bin.toUtf8() + ':' + m_savedPath);
    }

    QString m_bundle;
    QString m_work;
    QByteArray m_savedPath;
    QString m_locationId = QStringLiteral("3");   // the baseline's location
    int m_logStart = 0;
};

} // namespace fwrtest

#endif
