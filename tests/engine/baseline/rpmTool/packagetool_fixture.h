#ifndef FWR_TESTS_ENGINE_BASELINE_RPMTOOL_PACKAGETOOL_FIXTURE_H
#define FWR_TESTS_ENGINE_BASELINE_RPMTOOL_PACKAGETOOL_FIXTURE_H

// A fake package tool on PATH that records its arguments and standard input
// and prints canned output, in a temporary folder that is also the engine
// temp directory's base.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "engine/global/global.h"
#include "support/testutil.h"

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace fwrtest {

class FakeToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ensureApp();
        ASSERT_TRUE(m_tmp.isValid());
        m_savedTmp = CGlobal::g_engineTmpDir;
        m_savedRpm = CGlobal::g_rpmpath;
        m_savedDeb = CGlobal::g_debpath;
        m_savedPath = qgetenv("PATH");
        ASSERT_TRUE(QDir().mkpath(path("fwr/baseline")));
        ASSERT_TRUE(QDir().mkpath(path("bin")));
        CGlobal::g_engineTmpDir = QDir(path("fwr"));
        qputenv("PATH", path("bin").toLocal8Bit() + ':' + m_savedPath);
        writeTool(QStringLiteral("fakerpm"));
        writeTool(QStringLiteral("fakedeb"));
        CGlobal::g_rpmpath = QStringLiteral("fakerpm");
        CGlobal::g_debpath = QString();
    }
    void TearDown() override
    {
        CGlobal::g_engineTmpDir = m_savedTmp;
        CGlobal::g_rpmpath = m_savedRpm;
        CGlobal::g_debpath = m_savedDeb;
        qputenv("PATH", m_savedPath);
    }

    QString path(const QString &rel) const { return m_tmp.path() + QLatin1Char('/') + rel; }

    // A tool in bin/ that records its arguments (one per line) and standard
    // input, prints the file "out" and the file "err" (on standard error)
    // and exits with the number in the file "status".
    void writeTool(const QString &name, const QByteArray &extra = QByteArray())
    {
        const QByteArray dir = CGlobal::shellQuote(m_tmp.path()).toUtf8();
        const QByteArray script = "#!/bin/sh\n"
                                  "d=" + dir + "\n"
                                  "printf '%s\\n' \"$@\" > \"$d/args\"\n"
                                  "cat > \"$d/stdin\"\n" + extra +
                                  "[ -f \"$d/out\" ] && cat \"$d/out\"\n"
                                  "[ -f \"$d/err\" ] && cat \"$d/err\" >&2\n"
                                  "[ -f \"$d/status\" ] && exit $(cat \"$d/status\")\n"
                                  "exit 0\n";
        const QString file = path(QStringLiteral("bin/") + name);
        ASSERT_TRUE(writeFile(file, script));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void put(const QString &rel, const QByteArray &data) { ASSERT_TRUE(writeFile(path(rel), data)); }
    // The arguments of the last run; "<none>" when the tool did not run.
    QStringList args() const
    {
        if (!QFile::exists(path("args")))
            return {QStringLiteral("<none>")};
        QStringList lines = QString::fromUtf8(readFile(path("args"))).split(QLatin1Char('\n'));
        lines.removeLast();
        return lines;
    }
    QByteArray stdinSeen() const { return readFile(path("stdin")); }
    // Names in the baseline folder.
    QStringList baselineFiles() const { return QDir(path("fwr/baseline")).entryList(QDir::Files); }

    QTemporaryDir m_tmp;
    QDir m_savedTmp;
    QString m_savedRpm;
    QString m_savedDeb;
    QByteArray m_savedPath;
};

} // namespace fwrtest

#endif
