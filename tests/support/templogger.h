#ifndef FWR_TESTS_SUPPORT_TEMPLOGGER_H
#define FWR_TESTS_SUPPORT_TEMPLOGGER_H

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class CLogger;

namespace fwrtest {

// A synchronous "Global" logger, debug entries on, whose main log lies in a
// temporary folder; installed as CGlobal::gp_logger / g_gLogFilepath for the
// life of the object, after which both get back the values they had before.
class TempLogger
{
public:
    TempLogger();
    ~TempLogger();
    TempLogger(const TempLogger &) = delete;
    TempLogger &operator=(const TempLogger &) = delete;

    bool isValid() const { return m_logger != nullptr; }
    // The folder the log lies in (canonical path), free for the test's own files.
    QString dir() const { return m_root; }
    QString logPath() const { return m_logPath; }
    CLogger *logger() const { return m_logger; }
    // The main log's text, once every entry logged so far is written.
    QString log() const;
    // Adds a further log file of this name in dir() to the logger; its path,
    // or an empty text when it cannot be added.
    QString addLog(const QString &fileName, const QString &title);
    // The text of the log file of this name in dir(), once every entry logged
    // so far is written.
    QString log(const QString &fileName) const;

private:
    QTemporaryDir m_tmp;
    QString m_root;
    QString m_logPath;
    CLogger *m_logger = nullptr;
    CLogger *mp_previousLogger = nullptr;
    QString m_previousLogPath;
};

// Test base that sets up a TempLogger per test; a logger that cannot be set
// up fails the test.
class LoggedTest : public ::testing::Test
{
protected:
    LoggedTest() { EXPECT_TRUE(m_log.isValid()) << "no temporary main log"; }

    QString log() const { return m_log.log(); }
    QString log(const QString &fileName) const { return m_log.log(fileName); }
    QString tmpPath(const QString &rel) const { return m_log.dir() + QLatin1Char('/') + rel; }

    TempLogger m_log;
};

} // namespace fwrtest

#endif
