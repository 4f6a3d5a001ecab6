// A worker run end to end in a temporary folder of its own: the test
// packages in a bundle folder, the baseline's rows in a fresh database, the
// worker started as the engine starts it, and the rows and the log it left
// read back as the engine reads them.

#ifndef FWR_TESTS_BLPROC_WORKER_RUN_FIXTURE_H
#define FWR_TESTS_BLPROC_WORKER_RUN_FIXTURE_H

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "blproc/baseline_rows.h"
#include "common/hintent/dbconnectionpool.h"
#include "engine/baseline/baselineobjectprocessor/processor_testenv.h"
#include "support/testutil.h"

namespace fwrtest {

class WorkerRunFixture : public testing::Test
{
protected:
    static constexpr const char *kRpm = "zephdrv-2.0-1.noarch.rpm";
    static constexpr const char *kDeb = "zeph-deb_3.1-2_all.deb";

    void SetUp() override
    {
        ensureApp();
        ASSERT_TRUE(m_dir.isValid());
        const proctest::TestPackages &p = proctest::testPackages();
        ASSERT_FALSE(p.rpm.isEmpty() || p.deb.isEmpty());
        m_root = m_dir.filePath(QStringLiteral("root"));
        m_base = m_dir.filePath(QStringLiteral("tmpbase"));
        m_bundle = m_dir.filePath(QStringLiteral("repo/demo"));
        m_work = m_dir.filePath(QStringLiteral("work"));
        m_db = m_dir.filePath(QStringLiteral("db/engine.db"));
        ASSERT_TRUE(QDir().mkpath(m_root) && QDir().mkpath(m_base) && QDir().mkpath(m_bundle)
                    && QDir().mkpath(m_dir.filePath(QStringLiteral("db"))));
        ASSERT_TRUE(writeFile(m_bundle + QLatin1Char('/') + kRpm, p.rpm));
        ASSERT_TRUE(writeFile(m_bundle + QLatin1Char('/') + kDeb, p.deb));
    }
    void TearDown() override { CDBConnectionPool::getInstance()->reset(); }

    // A fresh database with the baseline's rows of the given files, and an
    // empty log and working folder; with a manifest (no primary.xml) the
    // package-tool workers read the packages, without one each package is
    // read as its component is saved.
    void freshRun(const QStringList &files, bool manifest)
    {
        CDBConnectionPool::getInstance()->reset();
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(m_db + QLatin1String(suffix));
        QFile::remove(logPath());
        ASSERT_TRUE(QDir(m_work).removeRecursively() && QDir().mkpath(m_work));
        CDBConnectionPool::getInstance()->setDatabase(m_db);
        ASSERT_TRUE(CHIntent::createTables());
        ASSERT_TRUE(saveRemoteOnlyRows(m_bundle, m_work, files));
        if (manifest) {
            QByteArray meta = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<meta version=\"1.0\">\n";
            for (const QString &file : files)
                meta += QStringLiteral("  <product id=\"P-%1\">\n    <product_version>\n"
                                       "      <id product=\"P-%1\" version=\"1.0\"/>\n"
                                       "      <name><name_xlate lang=\"en\">%1</name_xlate></name>\n"
                                       "      <version value=\"1.0\" revision=\"A\" "
                                       "type_of_change=\"1\"/>\n"
                                       "      <files><file version=\"1.0\" release=\"1\"><name>%1"
                                       "</name></file></files>\n"
                                       "    </product_version>\n  </product>\n")
                            .arg(file)
                            .toUtf8();
            meta += "</meta>\n";
            ASSERT_TRUE(writeFile(m_work + QStringLiteral("/meta-ja.xml"), meta));
        }
        CDBConnectionPool::getInstance()->closeAllConnections();
    }

    // Runs the worker for LOC1/BL1, under the wrapper command when one is
    // given (its program first), with entries added to its environment.
    ProcessResult runWorker(const QStringList &wrapper, const QStringList &extraEnv = {},
                            int timeoutMs = 120000)
    {
        CDBConnectionPool::getInstance()->closeAllConnections();
        const QStringList env = QStringList{QStringLiteral("FWR_ROOT=") + m_root,
                                            QStringLiteral("FWR_TEMP_BASE=") + m_base}
                                + extraEnv;
        const QStringList args{m_db, QStringLiteral("LOC1"), QStringLiteral("BL1")};
        if (wrapper.isEmpty())
            return runProcess(FWR_BLPROC_PATH, args, env, QString(), timeoutMs);
        return runProcess(wrapper.first(),
                          wrapper.mid(1) + QStringList(QStringLiteral(FWR_BLPROC_PATH)) + args, env,
                          QString(), timeoutMs);
    }

    // The run's rows as the engine reads them, read after the worker ended.
    QString status(const char *member)
    {
        CDBConnectionPool::getInstance()->reset();
        CDBConnectionPool::getInstance()->setDatabase(m_db);
        bool ok = false;
        return text(CHIntent::findOne(QStringLiteral("CStatus"), &ok, QStringLiteral("object_id"),
                                      QStringLiteral("LOC1/BL1")),
                    member);
    }
    QString baselineStatus()
    {
        CDBConnectionPool::getInstance()->reset();
        CDBConnectionPool::getInstance()->setDatabase(m_db);
        return text(baselineRow(), "status");
    }
    QString logPath() const { return m_base + QStringLiteral("/fwr/baseline/baseline_app.log"); }
    QString log() const { return QString::fromUtf8(readFile(logPath())); }
    bool logged(const char *level, const QString &text) const
    {
        for (const QString &line : log().split(QLatin1Char('\n')))
            if (line.contains(QStringLiteral("[%1]").arg(QLatin1String(level))) && line.contains(text))
                return true;
        return false;
    }

    QTemporaryDir m_dir;
    QString m_root, m_base, m_bundle, m_work, m_db;
};

} // namespace fwrtest

#endif
