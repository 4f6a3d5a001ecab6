// The utility itself and the stored configuration: reading stored values,
// merging new values into a stored document, saving it, package names and
// task rows.

#include "engine/baseline/componentconfigutility/componentconfigutility.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include "configfixture.h"
#include "engine/common/componentconfiginfo/componentconfiginfo.h"

namespace {

using fwrtest::ConfigTest;

// Adds nothing to the fixture: it gives these tests a suite name of their own, while the helpers
// for rows, documents and logs come from ConfigTest.
class StoredConfig : public ConfigTest
{
};

TEST_F(StoredConfig, UtilityMembersAndAnUnregisteredLog)
{
    CComponentConfigUtility util("L/B");
    EXPECT_EQ(util.baselineKey(), "L/B");
    EXPECT_TRUE(util.lastError().isEmpty());
    EXPECT_EQ(util.logFile(), tmpPath("fwr/baseline/baseline.log"));

    // Entries for a log file nobody registered are dropped without a file.
    CGlobal::g_engineTmpDir = QDir(tmpPath("other"));
    // Built only after g_engineTmpDir has moved to "other", so this object's log belongs under a
    // folder for which no log was registered. The first object was built before the move and has
    // its log under "fwr".
    CComponentConfigUtility unregistered("L/B");
    // Two files share one folder, yet the result below is a single "x": the folder name without
    // "_conf", listed once rather than once per file.
    putFile("other/imp/x_conf/a.cfg", "");
    putFile("other/imp/x_conf/b.cfg", "");
    QString notFound, failed, imported;
    unregistered.importComponentConfiguration(tmpPath("other/imp"), notFound, failed, imported);
    EXPECT_EQ(notFound, "x");
    // Without this call the check below could pass merely because the entries were still waiting
    // to be written.
    log();   // every entry so far written
    EXPECT_FALSE(QFileInfo::exists(tmpPath("other/baseline/baseline.log")));
}

TEST_F(StoredConfig, StoredValues)
{
    CComponentConfigUtility util(kKey);
    // The hash starts with an entry the document lacks. A successful read replaces the contents
    // instead of adding to them, so "stale" has to be gone afterwards.
    QHash<QString, QString> values{{"stale", "x"}};
    // A single object, an encrypted parameter, one without output, and a
    // name given twice (the later one wins).
    EXPECT_TRUE(util.getParameterValues(document({{"A", "1"}}, true), values));
    EXPECT_EQ(values, (QHash<QString, QString>{{"A", "1"}}));
    EXPECT_TRUE(util.getParameterValues(
        "{\"parameter\":[{\"name__attr\":\"S\",\"output\":{\"value__attr\":\"p\",\"encrypt__attr\":\"1\"}},"
        "{\"name__attr\":\"N\"},{\"name__attr\":\"A\",\"output\":{\"value__attr\":\"1\"}},"
        "{\"name__attr\":\"A\",\"output\":{\"value__attr\":\"2\"}}]}",
        values));
    EXPECT_EQ(values, (QHash<QString, QString>{{"A", "2"}}));
    // Input without a usable parameter list returns false and leaves the hash alone: the one entry
    // still there is A=2 from the read above.
    for (const char *bad : {"", "not json", "{}", "[1]"}) {
        EXPECT_FALSE(util.getParameterValues(bad, values)) << bad;
        EXPECT_EQ(values.size(), 1) << bad;
    }
    // Here the document is valid but its only parameter is encrypted. The result is false as well,
    // but this time the hash is emptied, so false alone doesn't tell a caller whether the old
    // values survived.
    EXPECT_FALSE(util.getParameterValues(document({{"S", "p", true}}), values));
    EXPECT_TRUE(values.isEmpty());
}

TEST_F(StoredConfig, MergingNewValues)
{
    QHash<QString, QString> newValues;
    // Names are trimmed and upper-cased before they become keys, so " port " and "PORT" collide.
    // The first value, 1, stays, the reverse of getParameterValues(), where the later duplicate
    // wins.
    EXPECT_TRUE(CComponentConfigInfo::getParamValueHash(
        "{\"param\":[{\"name__attr\":\" port \",\"value__attr\":\"1\"},"
        "{\"name__attr\":\"PORT\",\"value__attr\":\"2\"}]}",
        newValues));
    EXPECT_EQ(newValues, (QHash<QString, QString>{{"PORT", "1"}}));   // the first one wins

    const QString stored = document({{" Port ", "80"}, {"Key", "k", true}, {"Other", "o"}});
    // The cases cover a match despite blanks and case (" Port " takes 81), a match on the
    // encrypted "Key", which keeps "k", and a name the document lacks. Only the first counts as a
    // change.
    const struct {
        const char *newValues;
        bool changed;
        const char *port;
        const char *key;
    } cases[] = {
        {"{\"param\":{\"name__attr\":\"PORT\",\"value__attr\":\"81\"}}", true, "81", "k"},
        {"{\"param\":[{\"name__attr\":\"key\",\"value__attr\":\"new\"}]}", false, "80", "k"},
        {"{\"param\":[{\"name__attr\":\"nope\",\"value__attr\":\"1\"}]}", false, "80", "k"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.newValues);
        QString output;
        EXPECT_EQ(CComponentConfigInfo::updateParameterValues(c.newValues, stored, output), c.changed);
        // The output is parsed for the unchanged cases too: false with two valid inputs still
        // delivers the whole document.
        const Json::Value doc = fwrtest::parseJson(output);
        EXPECT_EQ(doc["parameter"][0]["output"]["value__attr"].asString(), c.port);
        EXPECT_EQ(doc["parameter"][1]["output"]["value__attr"].asString(), c.key);
        EXPECT_EQ(doc["parameter"][2]["output"]["value__attr"].asString(), "o");
    }
    QString untouched = "before";
    // When either input can't be parsed, the output argument isn't written at all, unlike a merge
    // that merely changes nothing.
    EXPECT_FALSE(CComponentConfigInfo::updateParameterValues("bad", stored, untouched));
    EXPECT_FALSE(CComponentConfigInfo::updateParameterValues(
        "{\"param\":{\"name__attr\":\"PORT\",\"value__attr\":\"81\"}}", "bad", untouched));
    EXPECT_EQ(untouched, "before");
}

TEST_F(StoredConfig, SavedDocumentKeepsEveryMember)
{
    // Empty values and other empty members at several levels.
    const QString stored = QStringLiteral(
        "{\"version__attr\":\"\",\"parameter\":["
        "{\"name__attr\":\"A\",\"description\":\"\",\"choices\":[],"
        "\"requirements\":{\"input_requirements\":{\"password_field\":{\"value__attr\":\"\"}}},"
        "\"output\":{\"value__attr\":\"\",\"filename__attr\":\"\",\"type__attr\":\"env\"}},"
        "{\"name__attr\":\"B\",\"output\":{\"value__attr\":\"\",\"encrypt__attr\":\"\"}}]}");
    addConfigRow("c", "en", stored);
    CComponentConfigUtility util(kKey);
    bool ok = false;
    util.saveCfgData("c", "{\"param\":[{\"name__attr\":\"A\",\"value__attr\":\"set\"}]}", ok);
    ASSERT_TRUE(ok);

    // The expectation is the stored document with one value replaced, compared as parsed JSON, so
    // spacing and member order don't matter but a dropped empty member does. B's empty
    // encrypt__attr must not count as encryption, since B is still expected among the stored
    // values.
    Json::Value expected = fwrtest::parseJson(stored);
    expected["parameter"][0]["output"]["value__attr"] = "set";
    bool found = false;
    const HSharedPtr row = configRow("c", "en");
    EXPECT_EQ(fwrtest::parseJson(row->getString("config_file_data", &found)), expected);
    EXPECT_TRUE(row->getBool("is_configured", &found));
    // The stored values still name both parameters.
    EXPECT_EQ(storedValues("c", "en"), (QHash<QString, QString>{{"A", "set"}, {"B", ""}}));
}

TEST_F(StoredConfig, SaveFindsTheRowAndReportsFailures)
{
    // Component "c" has no "ja" row, so saving it must fall back to the "en" one, while "d" is
    // found directly.
    CGlobal::g_osLanguage = "ja";
    addConfigRow("c", "en", document({{"A", "0"}}));
    // Same component and language under another baseline: a save that ignored the baseline key
    // could change this row.
    addConfigRow("c", "en", document({{"A", "0"}}), "OTHER/BL");
    addConfigRow("d", "ja", document({{"A", "0"}}));
    CComponentConfigUtility util(kKey);
    const QString newValues = "{\"param\":[{\"name__attr\":\"A\",\"value__attr\":\"1\"}]}";

    bool ok = false;
    util.saveCfgData("c", newValues, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(storedValues("c", "en").value("A"), "1");   // through the fallback
    bool found = false;
    EXPECT_EQ(CHIntent::findOne("CComponentConfigInfoTable", &found, QStringList{"baseline_id"},
                                QStringList{"OTHER/BL"})
                  ->getString("config_file_data", &found),
              document({{"A", "0"}}));
    EXPECT_TRUE(configLog().contains("saveCfgData is trying with DEFAULT Locale for c as ja does not exists"));
    EXPECT_TRUE(configLog().contains("Successfully saved the component configuration in the database for c."));

    ok = false;
    util.saveCfgData("missing", newValues, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(util.lastError(),
              "Unable to locate matching component ID [missing] for importing component configuration.");

    // The trigger aborts updates but not reads, so the row for "d" is still found and the failure
    // comes from the write itself. It has to follow the successful save of "c", which it would
    // block too.
    rawSql("CREATE TRIGGER refuse BEFORE UPDATE ON CComponentConfigInfoTable "
           "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    util.saveCfgData("d", newValues, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(util.lastError(), "Failed to save the component configuration in the database for d.");
    EXPECT_EQ(storedValues("d", "ja").value("A"), "0");
    // Starts as true so that the false expected below can only come from the row.
    bool configured = true;
    storedValues("d", "ja", &configured);
    EXPECT_FALSE(configured);
}

TEST_F(StoredConfig, PackageNamesAndTaskRows)
{
    addPackage("p", "pkg-name");
    CComponentConfigUtility util(kKey);
    EXPECT_EQ(util.getPackageName("p"), "pkg-name");
    EXPECT_EQ(util.getPackageName("none"), "");

    EXPECT_TRUE(util.addTaskEntry("res", "status text", "state text", "S1", 8));
    bool ok = false;
    const HSharedPtr task = CHIntent::findOne("CTasks", &ok, "task_resource", "res");
    // Stops the test here if no row was found, because the lines below dereference the pointer.
    ASSERT_TRUE(task);
    EXPECT_EQ(task->getString("task_status", &ok), "status text");
    EXPECT_EQ(task->getString("task_state", &ok), "state text");
    EXPECT_EQ(task->getString("session_id", &ok), "S1");
    EXPECT_EQ(task->getLongLong("task_criticality", &ok), 8);
}

} // namespace
