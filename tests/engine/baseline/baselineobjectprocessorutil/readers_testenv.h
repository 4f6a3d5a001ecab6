#ifndef FWR_TESTS_ENGINE_BASELINE_BASELINEOBJECTPROCESSORUTIL_READERS_TESTENV_H
#define FWR_TESTS_ENGINE_BASELINE_BASELINEOBJECTPROCESSORUTIL_READERS_TESTENV_H

// Shared set-up of the text, version and key reader tests: the reader test
// base with a utility of a "remote_only" run, metadata trees from XML text,
// log entries by level and stored components.

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "common/hintent/hintent.h"
#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "support/readerfixture.h"
#include "support/testutil.h"

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace readertest {

class ReaderTest : public fwrtest::ReaderTest
{
protected:
    void SetUp() override
    {
        fwrtest::ReaderTest::SetUp();
        m_util.reset(new CBaseLineObjectProcessorUtil(params()));
    }
    void TearDown() override
    {
        m_util.reset();
        fwrtest::ReaderTest::TearDown();
    }

    QString baselineLog() const { return utilLog(); }
    // Whether a line of the given log text holds the level tag ("WARN") and the text.
    static bool hasEntry(const QString &logText, const char *level, const QString &text)
    {
        const QString tag = QStringLiteral("[%1]").arg(QLatin1String(level));
        for (const QString &line : logText.split(QLatin1Char('\n'))) {
            if (line.contains(tag) && line.contains(text))
                return true;
        }
        return false;
    }

    // The metadata tree of a component XML document.
    static HSharedPtr tree(const QString &xml)
    {
        const HSharedPtr root = CHIntent::fromXml(xml);
        EXPECT_TRUE(root) << "not a metadata tree: " << xml.toStdString();
        return root;
    }

    using fwrtest::ReaderTest::children;
    static HIntentList children(const HSharedPtr &record, const QString &member)
    {
        return record ? children(*record, member) : HIntentList();
    }

    // The stored component of a file, loaded with its children.
    static HSharedPtr stored(const QString &fileName)
    {
        bool ok = false;
        return CHIntent::findOne(QStringLiteral("CComponent"), &ok,
                                 QStringLiteral("component_file_name"), fileName);
    }

    // A utility of a remote_only run at location 7 with a working location
    // of its own, which holds the manifest's meta files when withManifest is
    // set; the bundle location is the reader one unless one is given.
    std::unique_ptr<CBaseLineObjectProcessorUtil> runUtil(bool withManifest,
                                                          const QString &baselineId,
                                                          const QString &bundle = QString())
    {
        SBaseLineParams p = readerParams();
        p.baselineId = baselineId;
        p.locationId = QStringLiteral("7");
        if (!bundle.isEmpty())
            p.bundleLocation = bundle;
        p.workingLocation = tmpPath(QStringLiteral("work-%1").arg(++m_runs));
        EXPECT_TRUE(QDir().mkpath(p.workingLocation));
        if (withManifest) {
            for (const char *meta : {"/meta-ja.xml", "/prerequisite_meta.xml"})
                EXPECT_TRUE(fwrtest::writeFile(p.workingLocation + QLatin1String(meta), "<m/>"));
        }
        return std::make_unique<CBaseLineObjectProcessorUtil>(p);
    }

    std::unique_ptr<CBaseLineObjectProcessorUtil> m_util;
    int m_runs = 0;
};

} // namespace readertest

#endif
