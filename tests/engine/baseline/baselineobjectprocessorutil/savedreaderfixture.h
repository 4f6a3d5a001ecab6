#ifndef FWR_TESTS_BASELINEOBJECTPROCESSORUTIL_SAVEDREADERFIXTURE_H
#define FWR_TESTS_BASELINEOBJECTPROCESSORUTIL_SAVEDREADERFIXTURE_H

// The reader test base with a utility of one remote_only run, a device-family
// map that starts empty, metadata trees from XML text and a save through
// savetodb that loads the stored row back.

#include <memory>

#include "engine/common/device_family_map/devicefamilymap.h"
#include "support/readerfixture.h"

namespace fwrtest {

class SavedReaderTest : public ReaderTest
{
protected:
    void SetUp() override
    {
        ReaderTest::SetUp();
        delete CDeviceFamilyMap::mp_instance.exchange(nullptr);
        CDeviceFamilyMap::m_familyIndex = 0;
        m_util.reset(new CBaseLineObjectProcessorUtil(readerParams()));
    }

    void TearDown() override
    {
        m_util.reset();
        delete CDeviceFamilyMap::mp_instance.exchange(nullptr);
        ReaderTest::TearDown();
    }

    static void addSwKey(CHIntent &component, const QString &name, const QString &path)
    {
        addChild(component, QStringLiteral("component_sw_key"), QStringLiteral("CSWKey"),
                 {{QStringLiteral("sw_key_name"), name},
                  {QStringLiteral("sw_key_expected_path"), path}});
    }

    // The metadata tree of a component XML text; fails the test when null.
    static HSharedPtr tree(const char *xml)
    {
        const HSharedPtr root = CHIntent::fromXml(QString::fromUtf8(xml));
        EXPECT_TRUE(root) << xml;
        return root;
    }

    // Saves the component through the utility and loads its stored row back.
    HSharedPtr saveAndReload(CHIntent &component)
    {
        EXPECT_GT(m_util->savetodb(&component), 0);
        const QString fileName = text(component, QStringLiteral("component_file_name"));
        bool ok = false;
        const HSharedPtr stored = CHIntent::findOne(
            QStringLiteral("CComponent"), &ok, QStringLiteral("component_file_name"), fileName);
        EXPECT_TRUE(stored) << fileName.toStdString();
        return stored;
    }

    static HIntentList children(const HSharedPtr &record, const QString &member)
    {
        return record ? ReaderTest::children(*record, member) : HIntentList();
    }
    using ReaderTest::children;

    std::unique_ptr<CBaseLineObjectProcessorUtil> m_util;
};

} // namespace fwrtest

#endif
