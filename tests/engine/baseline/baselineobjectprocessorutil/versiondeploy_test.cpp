/*
 * Hands small XML trees to the component utility and compares the fields it writes into a
 * component record, together with its log entries. The version cases vary the utility's version
 * map, the root version element and the revision history, so that the order of precedence shows in
 * the stored text. The deployment cases vary the stated install time and check when an estimate is
 * stored beside it. Records are built fresh for each call, while the utility object and its log
 * are shared by the calls of one test.
 */
#include <gtest/gtest.h>

#include "readers_testenv.h"

// Version of a component (manifest version map, version element, first
// revision) and its package schema version and deployment time.

namespace {

class VersionDeploy : public readertest::ReaderTest
{
protected:
    // Builds a history whose first entry is r1/v1, the second r2/v2 and so on. The readers take
    // the first entry as the current revision, so with count 2 the current one is r1 and the
    // previous one r2. A count of 0 would give an empty history element.
    static QString revisions(int count)
    {
        QString xml = QStringLiteral("<revision_history>");
        for (int i = 0; i < count; ++i)
            xml += QStringLiteral("<revision><version value=\"r%1\" revision=\"v%1\"/></revision>")
                       .arg(i + 1);
        return xml + QStringLiteral("</revision_history>");
    }
};

// One row of the version table: the XML placed inside dlx_package, and the three texts expected in
// the record afterwards. An empty expected text stands for a field that is unset or set to
// nothing.
struct SVersionCase
{
    const char *name;
    QString body;
    // When true, the map holds 7.0 for comp-1 before the call.
    bool mapped;
    const char *version;
    const char *revision;
    const char *previous;
};

// The three sources compete only for component_version. In the first row the map says 7.0, the
// element 9.9 and the history r1, and 7.0 is stored, yet revision v1 and previous version r2 still
// come from the history. A version element without a value also beats the history: the result is
// empty, not r1.
TEST_F(VersionDeploy, VersionComesFromTheMapThenVersionThenFirstRevision)
{
    const SVersionCase cases[] = {
        {"map wins over version", revisions(2) + "<version value=\"9.9\"/>", true, "7.0", "v1",
         "r2"},
        {"version element over revision", revisions(2) + "<version value=\"9.9\"/>", false,
         "9.9", "v1", "r2"},
        {"version without value", revisions(1) + "<version type_of_change=\"1\"/>", false, "",
         "v1", ""},
        {"first revision", revisions(3), false, "r1", "v1", "r2"},
        {"single revision keeps previous default", revisions(1), false, "r1", "v1", ""},
        {"empty revision_history", "<revision_history/>", false, "", "", ""},
        {"nothing", "", false, "", "", ""},
    };
    for (const SVersionCase &c : cases) {
        // The utility object outlives a row, so an entry left by the mapped row would override the
        // version element in the rows after it.
        m_util->m_componentVersionHash.clear();
        if (c.mapped)
            m_util->m_componentVersionHash.insert(QStringLiteral("comp-1"), QStringLiteral("7.0"));
        // The map key comp-1 has to equal the component id, which is the file name without its
        // extension.
        auto component = this->component(QStringLiteral("comp-1.zip"));
        m_util->populateVersionFromMeta(
            component.get(), tree(QStringLiteral("<dlx_package>%1</dlx_package>").arg(c.body)));
        EXPECT_EQ(text(*component, QStringLiteral("component_version")), QLatin1String(c.version))
            << c.name;
        EXPECT_EQ(text(*component, QStringLiteral("revision")), QLatin1String(c.revision))
            << c.name;
        EXPECT_EQ(text(*component, QStringLiteral("previous_version")), QLatin1String(c.previous))
            << c.name;
    }
    // Written by the one mapped row. The two spaces before "with" are part of the message.
    EXPECT_TRUE(hasEntry(baselineLog(), "INFO",
                         QStringLiteral("META populateVersionInfo RPM component comp-1  with "
                                        "version [7.0]")));
}

TEST_F(VersionDeploy, MissingComponentIdIsLogged)
{
    auto component = this->component(QStringLiteral("x.zip"));
    // An empty id leaves nothing to look up in the map. The version element is still read, so the
    // test expects both the stored version and the error entry.
    component->setString(QStringLiteral("component_id"), QString());
    m_util->populateVersionFromMeta(component.get(), tree(QStringLiteral("<d><version value=\"1\"/></d>")));
    EXPECT_EQ(text(*component, QStringLiteral("component_version")), QStringLiteral("1"));
    EXPECT_TRUE(hasEntry(baselineLog(), "ERROR", QStringLiteral("Unable to read the component")));
}

// One row of the deployment table, with the expected numbers and the log entry that tells the
// different ways to reach a zero time apart.
struct SDeployCase
{
    const char *name;
    const char *body;   // children of dlx_package
    qlonglong deployment;
    // Whether an estimate of 15 is expected; otherwise the field has to read as 0.
    bool estimated;
    const char *logLevel;
    const char *logText;
};

// A stated time above zero is the one case without an estimate. The number is stored even when it
// is not usable as a time: -5 stays -5 and the estimate is added. Text such as 12a is not cut down
// to 12; it gives 0, an error entry and the estimate.
TEST_F(VersionDeploy, DeploymentTimeOrTheEstimate)
{
    const SDeployCase cases[] = {
        {"positive", "<installation><install><per_device_install_time_seconds>120"
                     "</per_device_install_time_seconds></install></installation>",
         120, false, "INFO", "f.rpm: \"<per_device_install_time_seconds> : 120\""},
        {"zero", "<installation><install><per_device_install_time_seconds>0"
                 "</per_device_install_time_seconds></install></installation>",
         0, true, "INFO", "f.rpm: \"<per_device_install_time_seconds> : 0\""},
        {"no number", "<installation><install><per_device_install_time_seconds>12a"
                      "</per_device_install_time_seconds></install></installation>",
         0, true, "ERROR",
         "f.rpm: \"<per_device_install_time_seconds> : 12a\" could not be converted"},
        {"negative", "<installation><install><per_device_install_time_seconds>-5"
                     "</per_device_install_time_seconds></install></installation>",
         -5, true, "INFO", "f.rpm: \"<per_device_install_time_seconds> : -5\""},
        {"install without the time",
         "<installation><install><reboot_required value=\"no\"/></install></installation>", 0,
         true, "INFO",
         "f.rpm: \"<per_device_install_time_seconds>\" not found in component xml"},
        {"no installation", "", 0, true, "INFO",
         "f.rpm: \"<per_device_install_time_seconds> : 0\""},
    };
    for (const SDeployCase &c : cases) {
        auto component = this->component(QStringLiteral("f.rpm"));
        // The estimate of 15 is expected for a component whose key path is software:rpm, so the
        // record needs this child before the call.
        addChild(*component, QStringLiteral("component_sw_key"), QStringLiteral("CSWKey"),
                 {{QStringLiteral("sw_key_name"), QString()},
                  {QStringLiteral("sw_key_expected_path"), QStringLiteral("software:rpm")}});
        m_util->populateDeploymentTime(
            component.get(),
            tree(QStringLiteral("<dlx_package version=\"2.1\">%1</dlx_package>")
                     .arg(QLatin1String(c.body))));
        bool ok = false;
        EXPECT_EQ(component->getLongLong(QStringLiteral("deployment_time"), &ok), c.deployment)
            << c.name;
        EXPECT_EQ(component->getLongLong(QStringLiteral("estimated_deploy_time"), &ok),
                  c.estimated ? 15 : 0)
            << c.name;
        EXPECT_EQ(text(*component, QStringLiteral("package_schema_version")), QStringLiteral("2.1"))
            << c.name;
        EXPECT_TRUE(hasEntry(baselineLog(), c.logLevel, QLatin1String(c.logText))) << c.name;
    }
}

// The estimate does not depend on the XML. A tree without a version attribute leaves the schema
// version empty, and a null tree still yields 15.
TEST_F(VersionDeploy, WithoutSchemaVersionOrTreeOnlyTheEstimateIsSet)
{
    auto component = this->component(QStringLiteral("f.rpm"));
    addChild(*component, QStringLiteral("component_sw_key"), QStringLiteral("CSWKey"),
             {{QStringLiteral("sw_key_expected_path"), QStringLiteral("software:rpm")}});
    m_util->populateDeploymentTime(component.get(), tree(QStringLiteral("<dlx_package/>")));
    EXPECT_EQ(text(*component, QStringLiteral("package_schema_version")), QString());
    bool ok = false;
    EXPECT_EQ(component->getLongLong(QStringLiteral("estimated_deploy_time"), &ok), 15);

    auto second = this->component(QStringLiteral("g.rpm"));
    addChild(*second, QStringLiteral("component_sw_key"), QStringLiteral("CSWKey"),
             {{QStringLiteral("sw_key_expected_path"), QStringLiteral("software:rpm")}});
    m_util->populateDeploymentTime(second.get(), HSharedPtr());
    EXPECT_EQ(second->getLongLong(QStringLiteral("estimated_deploy_time"), &ok), 15);
    // With a null tree no install time is looked up, so no entry about that element may name
    // g.rpm. The second file name keeps this check apart from the entries of f.rpm.
    EXPECT_FALSE(baselineLog().contains(QStringLiteral("g.rpm: \"<per_device")));
}

} // namespace
