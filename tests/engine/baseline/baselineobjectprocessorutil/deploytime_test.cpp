/*
 * Checks how the installation time of a component is chosen in seconds, first on the estimate
 * table alone, then through the utility object that writes it to estimated_deploy_time. The table
 * is asked with a name, a software key, an operating system and a component id. A name held by one
 * row decides by itself, a request without a name goes by its key, and rows that share a name are
 * walked until one fits. A request that fits no row gives 60. The fixture tests add software keys
 * and systems to a component before asking, because the utility takes its question from them.
 */
#include <gtest/gtest.h>

#include "engine/baseline/baselineobjectprocessorutil/baselinedeploytimeestimate.h"
#include "savedreaderfixture.h"
#include "tables/operatingsystem.h"

namespace {

struct SLookupCase
{
    const char *name;
    const char *swKey;
    int seconds;
};

// Lookups over the table's product rows.
TEST(DeployTimeTable, ProductRowsAnswerByNameThenKeyThenWalk)
{
    // A table built without arguments already holds the product rows, so nothing has to be added
    // before asking.
    const CBaselineDeployTimeEstimate table;
    // An unmatched name is not rescued by its key: "Tape" with firmware:tape gives 60 where "tape"
    // gives 240. A shared name is stricter than a single one: "tape" answers 240 for any key, but
    // "tolva" with firmware:other gives 60.
    const SLookupCase cases[] = {
        {"tape", "firmware:tape", 240},
        {"tape", "firmware:anything", 240},        // the name alone decides
        {"", "firmware:nic", 45},                  // the row without a name
        {"nic", "firmware:nic", 450},
        {"", "firmware:system", 50},
        {"osn", "", 600},
        {"unknown", "firmware:unknown", 60},       // neither name nor key known
        {"", "", 60},
        {"Tape", "firmware:tape", 60},             // name lookup is exact
        {"", "FIRMWARE:NIC", 60},                  // key lookup is exact
        {"", "firmware", 600},
        {"", "firmware:switch:cisco", 1800},
        {"", "software:rpm", 15},
        {"", "driver:vmware:zip", 30},
        {"", "software:vmware:zip", 30},
        {"qlogic", "", 10},
        {"", "firmware:sas", 600},
        // Two rows named "tolva": the walk picks the row of the key, ignoring case.
        {"tolva", "firmware:tolva6gb", 300},
        {"tolva", "FIRMWARE:TOLVA6GB", 300},
        {"tolva", "firmware:tolva", 300},
        {"tolva", "firmware:other", 60},
    };
    for (const SLookupCase &c : cases) {
        EXPECT_EQ(table.getEstimatedDeployTime(QLatin1String(c.name), QLatin1String(c.swKey),
                                               QString(), QString()),
                  c.seconds)
            << c.name << " / " << c.swKey;
    }
}

TEST(DeployTimeTable, WalkOverRowsSharingANameHonoursComponentIdAndOsKind)
{
    // The braces hold the operating system kind, name, key, component id and seconds, then a last
    // text that these checks do not depend on. Seconds are passed as text, which is why "abc" can
    // be stored at all.
    CBaselineDeployTimeEstimate table;
    // Inserted in this order; the walk visits the last inserted first.
    table.addEstimateRecord({"", "probe", "firmware:probe", "", "200", "port"});
    table.addEstimateRecord({"", "probe", "firmware:probe", "cp001", "100", "port"});
    table.addEstimateRecord({"windows", "probe", "firmware:probe", "", "300", "port"});
    // Visited first because it was added last, but its key differs, so 900 must not come back for
    // firmware:probe.
    table.addEstimateRecord({"", "probe", "firmware:other", "", "900", "port"});
    // Kept rows answer 0 as 60: no number, zero seconds.
    table.addEstimateRecord({"", "zero", "", "", "0", ""});
    table.addEstimateRecord({"", "junk", "", "", "abc", ""});
    table.addEstimateRecord({"", "", "", "", "999", ""});   // no key: dropped

    // With the system "linux" and the id "CP001" the walk passes the 900 row for its key and the
    // windows row for its kind, then stops at 100. Visiting in insertion order would meet the
    // plain row first and give 200.
    auto ask = [&table](const char *os, const char *id) {
        return table.getEstimatedDeployTime(QStringLiteral("probe"),
                                            QStringLiteral("firmware:probe"),
                                            QLatin1String(os), QLatin1String(id));
    };
    EXPECT_EQ(ask("WINDOWS", ""), 300);   // the kind decides, ignoring case
    EXPECT_EQ(ask("linux", "CP001"), 100);   // the id decides, ignoring case
    EXPECT_EQ(ask("linux", "cp002"), 200);   // only the plain row gives seconds
    EXPECT_EQ(table.getEstimatedDeployTime(QStringLiteral("zero"), QString(), QString(),
                                           QString()),
              60);
    EXPECT_EQ(table.getEstimatedDeployTime(QStringLiteral("junk"), QString(), QString(),
                                           QString()),
              60);
    // Seven records were added and the one without name and key was dropped, which leaves six. The
    // count is taken against a new table, so changes to the product rows do not break it.
    EXPECT_EQ(table.size(), CBaselineDeployTimeEstimate().size() + 6);
}

class DeployTimeTest : public fwrtest::SavedReaderTest
{
protected:
    // Only the name is filled in, so the kind used for the lookup has to be worked out from that
    // text.
    static void addOs(CHIntent &component, const QString &name)
    {
        COperatingSystem os;
        os.setString(QStringLiteral("operating_system_name"), name);
        component.appendToHIntentList(QStringLiteral("oses"), &os, true);
    }
};

TEST_F(DeployTimeTest, LastSoftwareKeyDecidesAndIsStored)
{
    auto c = component(QStringLiteral("cp001.exe"));
    addSwKey(*c, QStringLiteral("tape"), QStringLiteral("firmware:tape"));
    addSwKey(*c, QStringLiteral("nic"), QStringLiteral("firmware:nic"));
    // Alone, the keys would give 240, 450 and 45. The stored 45 shows that the last one replaces
    // the others, with no sum or maximum taken.
    addSwKey(*c, QString(), QStringLiteral("firmware:nic"));
    m_util->populateEstimatedDeployTime(c.get());
    const HSharedPtr stored = saveAndReload(*c);
    EXPECT_EQ(number(stored, "estimated_deploy_time"), 45);

    // Without software keys the column keeps its default.
    auto bare = component(QStringLiteral("cp002.exe"));
    m_util->populateEstimatedDeployTime(bare.get());
    // 0 and not 60: the table's fallback applies to a lookup that finds nothing, and without keys
    // no answer is stored.
    EXPECT_EQ(number(saveAndReload(*bare), "estimated_deploy_time"), 0);
}

TEST_F(DeployTimeTest, OperatingSystemKindComesFromTheComponentsSystems)
{
    // The three rows differ only in system kind and seconds, so nothing but the kind can choose
    // between them.
    m_util->mp_deployTimeEstimate->addEstimateRecord(
        {"windows", "probe", "firmware:probe", "", "120", "port"});
    m_util->mp_deployTimeEstimate->addEstimateRecord(
        {"linux", "probe", "firmware:probe", "", "130", "port"});
    m_util->mp_deployTimeEstimate->addEstimateRecord(
        {"VMware", "probe", "firmware:probe", "", "140", "port"});
    struct { const char *os; qlonglong seconds; } cases[] = {
        {"Microsoft Windows Server 2019", 120},
        {"Red Hat Enterprise Linux 9", 130},
        {"VMware ESXi 8.0", 140},
        {"", 60},
    };
    for (const auto &cs : cases) {
        auto c = component(QStringLiteral("cp003.exe"));
        // The empty case adds no system at all. None of the three rows fits then, and the answer
        // is the fallback of 60.
        if (*cs.os)
            addOs(*c, QLatin1String(cs.os));
        addSwKey(*c, QStringLiteral("probe"), QStringLiteral("firmware:probe"));
        m_util->populateEstimatedDeployTime(c.get());
        bool ok = false;
        EXPECT_EQ(c->getLongLong(QStringLiteral("estimated_deploy_time"), &ok), cs.seconds)
            << cs.os;
    }
}

} // namespace
