#ifndef FWR_TESTS_BASELINEOBJECTPROCESSORUTIL_READERFIXTURE_H
#define FWR_TESTS_BASELINEOBJECTPROCESSORUTIL_READERFIXTURE_H

// The component readers' test base: a processor utility of one remote_only
// run over the utility test base, a device-family map that starts empty, and
// helpers to read metadata trees and stored rows.

#include <memory>

#include "engine/common/device_family_map/devicefamilymap.h"
#include "support/utilfixture.h"

namespace fwrtest {

class ReaderTest : public UtilTest
{
protected:
    void SetUp() override
    {
        UtilTest::SetUp();
        delete CDeviceFamilyMap::mp_instance.exchange(nullptr);
        CDeviceFamilyMap::m_familyIndex = 0;
        m_util.reset(new CBaseLineObjectProcessorUtil(params()));
    }

    void TearDown() override
    {
        m_util.reset();
        delete CDeviceFamilyMap::mp_instance.exchange(nullptr);
        UtilTest::TearDown();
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
        bool ok = false;
        const QString fileName = component.getString(QStringLiteral("component_file_name"), &ok);
        const HSharedPtr stored = CHIntent::findOne(
            QStringLiteral("CComponent"), &ok, QStringLiteral("component_file_name"), fileName);
        EXPECT_TRUE(stored) << fileName.toStdString();
        return stored;
    }

    static QString str(const HSharedPtr &record, const char *member)
    {
        bool ok = false;
        return record ? record->getString(QLatin1String(member), &ok) : QString();
    }
    static qlonglong num(const HSharedPtr &record, const char *member)
    {
        bool ok = false;
        return record ? record->getLongLong(QLatin1String(member), &ok) : -999999;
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
};

} // namespace fwrtest

#endif
