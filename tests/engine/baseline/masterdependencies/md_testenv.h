#ifndef FWR_TESTS_ENGINE_BASELINE_MASTERDEPENDENCIES_MD_TESTENV_H
#define FWR_TESTS_ENGINE_BASELINE_MASTERDEPENDENCIES_MD_TESTENV_H

// Shared set-up of the master dependency tests: a process-wide logger with
// its worker thread, and per test a temporary engine temp directory and a
// temporary working directory (the rule files are looked up relative to the
// working directory).

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "support/testutil.h"

#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace mdtest {

inline QString fixture(const QString &name)
{
    return QStringLiteral(FWR_TEST_DATA_DIR "/masterdependencies/") + name;
}

inline void ensureLogger()
{
    fwrtest::ensureApp();
    static CLogger *logger = nullptr;
    if (!logger) {
        logger = new CLogger(QStringLiteral("General"), false);
        logger->init();
        fwrtest::shutDownAtEnd(logger);
    }
    CGlobal::gp_logger = logger;
}

class Env
{
public:
    Env()
    {
        ensureLogger();
        m_oldCwd = QDir::currentPath();
        QDir(m_tmp.path()).mkpath(QStringLiteral("fwr"));
        QDir(m_tmp.path()).mkpath(QStringLiteral("work"));
        CGlobal::g_engineTmpDir = QDir(m_tmp.path() + QStringLiteral("/fwr"));
        CGlobal::boffline_mode = false;
        QDir::setCurrent(workDir());
    }
    ~Env()
    {
        QDir::setCurrent(m_oldCwd);
        CGlobal::boffline_mode = false;
    }
    Env(const Env &) = delete;
    Env &operator=(const Env &) = delete;

    QString tmpDir() const { return m_tmp.path() + QStringLiteral("/fwr"); }
    QString workDir() const { return m_tmp.path() + QStringLiteral("/work"); }

    // Copies a fixture into the working directory under the given name.
    bool place(const QString &fixtureName, const QString &asName) const
    {
        return QFile::copy(fixture(fixtureName), workDir() + QLatin1Char('/') + asName);
    }
    bool write(const QString &name, const QByteArray &data) const
    {
        return fwrtest::writeFile(workDir() + QLatin1Char('/') + name, data);
    }

    // Contents of a log file of the engine temp directory, once every entry
    // logged so far is written.
    QString log(const QString &name) const
    {
        CGlobal::gp_logger->sync();
        return QString::fromUtf8(fwrtest::readFile(tmpDir() + QLatin1Char('/') + name));
    }

    // The messages of the log's entries, in order.
    QStringList messages(const QString &name) const
    {
        QStringList result;
        const QStringList lines = log(name).split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            const int source = line.indexOf(QStringLiteral(" :: ["));
            const int at = source < 0 ? -1 : line.indexOf(QStringLiteral("] :: "), source);
            if (line.startsWith(QLatin1Char('[')) && at > 0)
                result << line.mid(at + 5);
        }
        return result;
    }

private:
    QTemporaryDir m_tmp;
    QString m_oldCwd;
};

} // namespace mdtest

#endif
