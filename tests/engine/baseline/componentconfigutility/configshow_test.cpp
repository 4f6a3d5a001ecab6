// Showing the stored configuration of a baseline's components.

#include "engine/baseline/componentconfigutility/componentconfigutility.h"

#include <QDir>

#include <gtest/gtest.h>

#include "configfixture.h"

namespace {

using fwrtest::ConfigTest;
using fwrtest::ParamDef;

// Checks what the utility reports about stored configuration, from the choice of a baseline's
// configurable components, through the show record of one or all of them, to the file text built
// from file parameters. The tests insert component, configuration and package rows first and then
// query through a utility bound to one baseline key. The helpers turn result records into string
// lists, so one comparison covers content and order. A record without a parameter list gives a
// marker entry, which keeps it apart from a component that has nothing to show.
class ConfigShow : public ConfigTest
{
protected:
    // The component ids of a list, in its order, or sorted (the query has
    // no order of its own).
    static QStringList ids(const HIntentList &list, bool sorted = false)
    {
        QStringList out;
        for (const HSharedPtr &r : list)
            out << text(r, "component_id");
        if (sorted)
            out.sort();
        return out;
    }
    // name=value of every shown parameter, in the order shown.
    static QStringList shownParameters(const HSharedPtr &shown)
    {
        bool ok = false;
        const HSharedPtr parameters = shown->getHSharedPtr("parameters", &ok);
        QStringList out;
        if (!parameters)
            return QStringList{"<no parameters>"};
        for (const HSharedPtr &p : parameters->getHIntentList("parameter", &ok))
            out << text(p, "name__attr") + "=" + text(p, "value__attr");
        return out;
    }
};

TEST_F(ConfigShow, ConfigurableComponentsOfOneBaseline)
{
    addComponent("a", "a.rpm", true);
    addComponent("b", "b.exe", true);
    // Each of the next rows misses one condition: c needs no configuration, d has another bundle
    // and e another location. Both parts of the key have to match.
    addComponent("c", "c.rpm", false);
    addComponent("d", "d.rpm", true, "LOC1/BL2");
    addComponent("e", "e.rpm", true, "LOC2/BL1");
    // addComponent splits at the first "/", so this row would answer the key "LOC1/BL1/x" if the
    // utility split it the same way. The empty result for that key further down shows that it does
    // not.
    addComponent("f", "f.rpm", true, "LOC1/BL1/x");   // bundle id "BL1/x"

    CComponentConfigUtility util(kKey);
    const HIntentList found = util.getConfigurableComponents();
    EXPECT_EQ(ids(found, true), (QStringList{"a", "b"}));
    ASSERT_EQ(found.size(), 2);
    // The query may return either order. If "b" is at index 1 the second record is taken,
    // otherwise the first.
    const HSharedPtr b = ids(found).indexOf("b") == 1 ? found[1] : found[0];
    EXPECT_EQ(text(b, "component_file_name"), "b.exe");
    EXPECT_EQ(text(b, "short_package_name"), "b-short");

    // Ids are compared as they are, whatever they hold; a key with a third
    // part ("/" inside an id) and an empty key name no baseline.
    const QString hostile = "L{1} AND %1 \"q' OR 1=1 %20";
    addComponent("h", "h.rpm", true, hostile + "/B}{%");
    EXPECT_EQ(ids(CComponentConfigUtility(hostile + "/B}{%").getConfigurableComponents()),
              QStringList{"h"});
    EXPECT_TRUE(CComponentConfigUtility("LOC1/BL1/x").getConfigurableComponents().isEmpty());
    EXPECT_TRUE(CComponentConfigUtility("LOC1/").getConfigurableComponents().isEmpty());
    CComponentConfigUtility keyless;
    EXPECT_EQ(keyless.baselineKey(), "");
    EXPECT_TRUE(keyless.getConfigurableComponents().isEmpty());
    bool ok = false;
    EXPECT_TRUE(keyless.showAllComponentConfiguration()->getHIntentList("component", &ok).isEmpty());
    EXPECT_TRUE(CComponentConfigUtility("LOC9/BL9").getConfigurableComponents().isEmpty());
}

TEST_F(ConfigShow, ShowRecordsOfComponents)
{
    addComponent("a", "a.rpm", true);
    addComponent("b", "b.rpm", true);
    addComponent("none", "none.rpm", true);
    addComponent("jaonly", "jaonly.rpm", true);
    addConfigRow("a", "en",
                 definitions({{"PORT", "80"},
                              {"KEY", "c2VjcmV0", "", "", /*encrypted*/ true},
                              {"LOST", "", "", "", false, false, /*noOutput*/ true},
                              {"HOST", "h1"},
                              {"APP", "x", "file_variable", "app.cfg"}}));
    addPackage("a", "a-pkg");
    // addConfigRow does not set is_configured, so the saved row is fetched again and updated to
    // give the show record a true value.
    const HSharedPtr rowA = configRow("a", "en");
    ASSERT_TRUE(rowA);
    rowA->setBool("is_configured", true);
    ASSERT_TRUE(rowA->update(true));
    addConfigRow("b", "en", definitions({{"ENC", "x", "", "", true}}));
    addConfigRow("jaonly", "ja", definitions({{"PORT", "1"}}));

    // Every shown parameter with its value, encrypted ones left out.
    CComponentConfigUtility util(kKey);
    const HSharedPtr a = util.showComponentConfiguration("a");
    EXPECT_EQ(text(a, "component_id"), "a");
    // Five definitions give three entries: KEY is encrypted and LOST has no output. The others
    // come sorted by name, not in the defined order PORT, HOST, APP.
    EXPECT_EQ(shownParameters(a), (QStringList{"APP=x", "HOST=h1", "PORT=80"}));
    EXPECT_EQ(text(a, "package_name"), "a-pkg");
    EXPECT_EQ(text(a, "component_file_name"), "a.rpm");
    bool ok = false;
    EXPECT_TRUE(a->getBool("is_configured", &ok));
    EXPECT_FALSE(a->getBool("isCompNotFound", &ok));
    // ok tells a missing member from one that is false. A found component has no isCompNotFound at
    // all, while is_configured of b below is present and false.
    EXPECT_FALSE(ok);

    // Nothing to show still gives the row's members.
    const HSharedPtr b = util.showComponentConfiguration("b");
    EXPECT_EQ(shownParameters(b), QStringList());
    EXPECT_EQ(text(b, "package_name"), "");
    EXPECT_FALSE(b->getBool("is_configured", &ok));
    EXPECT_TRUE(ok);

    // Only an "en" row is shown, whatever the process language.
    CGlobal::g_osLanguage = "ja";
    for (const QString id : {"none", "jaonly"}) {
        const HSharedPtr missing = util.showComponentConfiguration(id);
        EXPECT_EQ(text(missing, "component_id"), id);
        EXPECT_TRUE(missing->getBool("isCompNotFound", &ok));
        EXPECT_EQ(text(missing, "status"), "Unable to show component configuration as the "
                                           "component is not part of specified baseline");
        EXPECT_EQ(shownParameters(missing), QStringList{"<no parameters>"});
        missing->getString("package_name", &ok);
        EXPECT_FALSE(ok);
    }

    const HSharedPtr all = util.showAllComponentConfiguration();
    const HIntentList shown = all->getHIntentList("component", &ok);
    EXPECT_EQ(ids(shown), ids(util.getConfigurableComponents()));   // in the query's order
    // A component without an "en" row is not dropped but keeps its place with a not-found record,
    // so four configurable components give four records.
    EXPECT_EQ(ids(shown, true), (QStringList{"a", "b", "jaonly", "none"}));
    const HSharedPtr shownA = shown.value(ids(shown).indexOf("a"));
    EXPECT_EQ(shownParameters(shownA), (QStringList{"APP=x", "HOST=h1", "PORT=80"}));
    EXPECT_TRUE(shown.value(ids(shown).indexOf("none"))->getBool("isCompNotFound", &ok));
}

TEST_F(ConfigShow, ConfigurationFileOfAComponent)
{
    addConfigRow("files", "en",
                 definitions({{"B", "2", "file_variable", "b.cfg"},
                              {"A", "1", "file_variable", "etc/a.cfg"},
                              {"PW", "pw-value", "file_variable", "b.cfg", false, true}}));
    addConfigRow("envonly", "en", definitions({{"PORT", "1"}}));
    addConfigRow("broken", "en", "not json");

    // ja falls back to the "en" row, with one warning.
    CGlobal::g_osLanguage = "ja";
    CComponentConfigUtility util(kKey);
    // The caller supplies the record and the call fills it in, which is why the failing calls
    // below can be checked for leaving theirs unchanged.
    HSharedPtr record(new CHIntent());
    ASSERT_TRUE(util.getComponentConfigFile("files", "work", record));
    EXPECT_EQ(text(record, "Type"), "File");
    const QString out = CGlobal::g_engineTmpDir.absolutePath() + "/work/files/";
    EXPECT_EQ(text(record, "FileName"), out + "/b.cfg");
    // Parameters are grouped by file, not listed as defined (B, A, PW): b.cfg gives B and PW, then
    // etc/a.cfg gives A. FileName names only the first of the two files.
    EXPECT_EQ(text(record, "Content"), "[<B>]\n2\n[<PW>]\npw-value\n[<A>]\n1\n");
    EXPECT_EQ(configLog().count("getNodeCfgInfoTablePtr is trying with DEFAULT Locale for files "
                                "as ja does not exists"),
              1);
    EXPECT_FALSE(QFile::exists(out));   // shown, not written

    // Environment parameters only, an unreadable definition or no row:
    // false and the record untouched.
    HSharedPtr untouched(new CHIntent());
    untouched->setString("Content", "kept");
    EXPECT_FALSE(util.getComponentConfigFile("envonly", "work", untouched));
    EXPECT_FALSE(util.getComponentConfigFile("broken", "work", untouched));
    EXPECT_TRUE(configLog().contains("Could not load component configuration parameters for "
                                     "broken."));
    // The row lookup does regard case, so "EN" misses the "en" row. The fallback is skipped
    // because the language already counts as "en", and the call fails although a row exists.
    CGlobal::g_osLanguage = "EN";   // no second fetch for "EN"
    EXPECT_FALSE(util.getComponentConfigFile("files", "work", untouched));
    // The three lines come from the "ja" calls for files, envonly and broken; the "EN" call adds
    // none.
    EXPECT_EQ(configLog().count("DEFAULT Locale"), 3);
    EXPECT_TRUE(configLog().contains("Unable to get component configuration for [files] from "
                                     "database"));
    bool ok = false;
    EXPECT_EQ(untouched->getString("Content", &ok), "kept");
    untouched->getString("Type", &ok);
    EXPECT_FALSE(ok);
}

} // namespace
