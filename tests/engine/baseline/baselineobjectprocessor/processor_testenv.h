#ifndef FWR_TESTS_ENGINE_BASELINE_BASELINEOBJECTPROCESSOR_PROCESSOR_TESTENV_H
#define FWR_TESTS_ENGINE_BASELINE_BASELINEOBJECTPROCESSOR_PROCESSOR_TESTENV_H

// Shared set-up of the inventory processor tests: the reader fixture (engine
// temp folder, baseline log, fresh database) with a bundle folder, a working
// folder and an empty "application" folder that is the process's current
// folder while a test runs, and processors built on those folders.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <memory>
#include <ostream>

#include "engine/baseline/baselineobjectprocessor/baselineobjectprocessor.h"
#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "engine/global/global.h"
#include <QTemporaryDir>

#include "support/packagebuild.h"
#include "support/readerfixture.h"
#include "support/testutil.h"

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace proctest {

// Opens the processor's protected state to the tests.
class TestProcessor : public CBaseLineObjectProcessor
{
public:
    using CBaseLineObjectProcessor::CBaseLineObjectProcessor;
    using CBaseLineObjectProcessor::m_manifestFound;
};

class ProcessorTest : public fwrtest::ReaderTest
{
protected:
    void SetUp() override
    {
        fwrtest::ReaderTest::SetUp();
        fwrtest::ensureApp();
        m_bundle = tmpPath(QStringLiteral("bundle"));
        m_work = tmpPath(QStringLiteral("work"));
        m_app = tmpPath(QStringLiteral("app"));
        ASSERT_TRUE(QDir().mkpath(m_bundle) && QDir().mkpath(m_app));
        m_savedCwd = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_app));
    }
    void TearDown() override
    {
        QDir::setCurrent(m_savedCwd);
        fwrtest::ReaderTest::TearDown();
    }

    std::unique_ptr<TestProcessor> processor(const QStringList &components = {},
                                             const QString &baselineId = QStringLiteral("BL1"))
    {
        SBaseLineParams p = params(QStringLiteral("remote_only"), baselineId);
        p.bundleLocation = m_bundle;
        p.workingLocation = m_work;
        p.componentList = components;
        auto made = std::make_unique<TestProcessor>(p);
        // The pass alone: its end signal does not complete the run here.
        QObject::disconnect(made.get(), &CBaseLineObjectProcessor::inventoryfinished, made.get(),
                            &CBaseLineObjectProcessor::inventoryComplete);
        return made;
    }

    void addToBundle(const QString &name, const QByteArray &data)
    {
        ASSERT_TRUE(fwrtest::writeFile(m_bundle + QLatin1Char('/') + name, data));
    }

    // Every entry below a folder (hidden ones included), relative to it.
    static QStringList entriesBelow(const QString &dir)
    {
        QStringList out;
        const QDir root(dir);
        const QFileInfoList list = root.entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo &info : list) {
            out << info.fileName();
            if (info.isDir() && !info.isSymLink())
                for (const QString &sub : entriesBelow(info.absoluteFilePath()))
                    out << info.fileName() + QLatin1Char('/') + sub;
        }
        out.sort();
        return out;
    }

    // Whether a line of the baseline log holds the level tag and the text.
    bool logged(const char *level, const QString &text) const
    {
        const QString tag = QStringLiteral("[%1]").arg(QLatin1String(level));
        for (const QString &line : utilLog().split(QLatin1Char('\n')))
            if (line.contains(tag) && line.contains(text))
                return true;
        return false;
    }

    static HSharedPtr storedComponent(const QString &fileName)
    {
        bool ok = false;
        return CHIntent::findOne(QStringLiteral("CComponent"), &ok,
                                 QStringLiteral("component_file_name"), fileName);
    }

    QString m_bundle;
    QString m_work;
    QString m_app;
    QString m_savedCwd;
};

// A component.xml as packages carry it: meta, product, product_version.
inline QByteArray componentXml(const QString &productName, const QString &version)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<meta version=\"1.0\">\n"
                          "  <product id=\"P-%1\">\n"
                          "    <product_version>\n"
                          "      <id product=\"P-%1\" version=\"%2\"/>\n"
                          "      <name><name_xlate lang=\"en\">%1</name_xlate></name>\n"
                          "      <version value=\"%2\" revision=\"A\" type_of_change=\"1\"/>\n"
                          "    </product_version>\n"
                          "  </product>\n"
                          "</meta>\n")
        .arg(productName, version)
        .toUtf8();
}

// The packages of the processor tests, built once per test program with
// rpmbuild and dpkg-deb; empty (and a test failure) when a build fails.
struct TestPackages
{
    QByteArray rpm;     // package zephdrv, product "Zeph Driver"
    QByteArray decoy;   // package decoy, product "Decoy"
    QByteArray deb;     // package zeph-deb, product "Zeph Deb"
};
inline const TestPackages &testPackages()
{
    static QTemporaryDir root;
    static const TestPackages packages = [] {
        TestPackages built;
        const QString dir = root.path();
        built.rpm = fwrtest::buildRpm(
            dir, QStringLiteral("drv"), "Name: zephdrv\nVersion: 2.0\nRelease: 1\n",
            {{QStringLiteral("usr/share/fleetwright/zephdrv/component.xml"),
              componentXml(QStringLiteral("Zeph Driver"), QStringLiteral("2.0"))}});
        built.decoy = fwrtest::buildRpm(
            dir, QStringLiteral("decoy"), "Name: decoy\nVersion: 9\nRelease: 9\n",
            {{QStringLiteral("usr/share/fleetwright/decoy/component.xml"),
              componentXml(QStringLiteral("Decoy"), QStringLiteral("9"))}});
        built.deb = fwrtest::buildDeb(
            dir, QStringLiteral("deb"),
            "Package: zeph-deb\nVersion: 3.1-2\nArchitecture: all\n"
            "Maintainer: Test <test@example.invalid>\nDescription: test\n",
            {{QStringLiteral("usr/share/fleetwright/zeph-deb/component.xml"),
              componentXml(QStringLiteral("Zeph Deb"), QStringLiteral("3.1"))}});
        return built;
    }();
    return packages;
}

} // namespace proctest

#endif
