#ifndef FWR_TESTS_ENGINE_BASELINE_BASELINEOBJECTPROCESSORUTIL_READERS_TESTENV_H
#define FWR_TESTS_ENGINE_BASELINE_BASELINEOBJECTPROCESSORUTIL_READERS_TESTENV_H

// Shared set-up of the text, version and key reader tests: the reader test
// base with a utility of a "remote_only" run, metadata trees from XML text,
// log entries by level and stored components.

#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "common/hintent/hintent.h"
#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"
#include "support/readerfixture.h"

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

    std::unique_ptr<CBaseLineObjectProcessorUtil> m_util;
};

} // namespace readertest

#endif
