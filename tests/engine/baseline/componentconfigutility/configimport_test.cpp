// Importing a folder of component configuration folders.

#include "engine/baseline/componentconfigutility/componentconfigutility.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "configfixture.h"

namespace {

using fwrtest::ConfigTest;

using ConfigImport = ConfigTest;

// Runs folder imports against real files and database rows. Each test stores configuration rows,
// writes folders named after a component id plus "_conf", imports the parent directory or a single
// folder, and then compares the three name lists, the result records and the log with the values
// read back from the database. The rows have to be there before the import, because a folder whose
// component has no row counts as not found. Reading the values back shows whether a reported
// failure really left the row alone.
TEST_F(ConfigImport, FoldersOfAnImportDirectoryAndTheirOutcomes)
{
    // The fixture has set "en" and restores the saved language in TearDown. With "ja" the lookup
    // has two steps, first the ja row and then the "en" row, and the rows below cover a hit on
    // each step and a miss on both.
    CGlobal::g_osLanguage = "ja";
    const QString doc = document({{"PORT", "80"}, {"HOST", "old-host"}});
    addConfigRow("good", "ja", doc);
    addConfigRow("good", "en", doc);   // the ja row is the one written
    addConfigRow("enonly", "en", doc);
    addConfigRow("two", "ja", doc);
    addConfigRow("empty", "ja", doc);
    // The id itself contains "_conf", so only the final suffix of the folder a_conf_b_conf may be
    // cut off. Cutting at the first one would look for a component "a", which has no row here.
    addConfigRow("a_conf_b", "ja", doc);
    addConfigRow("X", "ja", doc);
    addPackage("good", "good-pkg");

    putFile("imp/good_conf/settings.cfg", "[<PORT>]\ns3cr3t-port\n");
    // The header is lower case while the stored document says HOST. The value must arrive under
    // the stored spelling, without a second parameter "host" being added.
    putFile("imp/enonly_conf/v.dat", "[<host>]\nen-host\n");
    // Two files: B.sh comes last without regard to case and is read as a
    // shell script; a.cfg is ignored.
    putFile("imp/two_conf/a.cfg", "[<PORT>]\nfrom-cfg\n");
    putFile("imp/two_conf/B.sh", "#!/bin/bash\nexport PORT=\"from-sh\"\n");
    putFile("imp/two_conf/.hidden.cfg", "[<PORT>]\nfrom-hidden\n");   // not seen
    ASSERT_TRUE(QDir().mkpath(tmpPath("imp/empty_conf")));
    // The folder and its row both exist, but a .txt file does not count as configuration. The
    // outcome is therefore "failed" and not "not found".
    putFile("imp/empty_conf/readme.txt", "[<PORT>]\n1\n");
    putFile("imp/ghost_conf/g.cfg", "[<PORT>]\n1\n");
    // X has a row, so this folder would be imported if the suffix were matched without regard to
    // case. The value 80 checked at the end shows that it was passed over.
    putFile("imp/X_CONF/x.cfg", "[<PORT>]\n1\n");
    putFile("imp/.hidden_conf/h.cfg", "[<PORT>]\n1\n");
    putFile("imp/a_conf_b_conf/ab.cfg", "[<PORT>]\nab-port\n");
    putFile("imp/plain.cfg", "[<PORT>]\n1\n");

    CComponentConfigUtility util(kKey);
    QString notFound = "earlier";
    QString failed;
    QString imported;
    const HSharedPtr result =
        util.importComponentConfiguration(tmpPath("imp"), notFound, failed, imported);
    ASSERT_TRUE(result);

    EXPECT_EQ(imported, "a_conf_b, enonly, good, two");
    EXPECT_EQ(failed, "empty");
    EXPECT_EQ(notFound, "earlier, ghost");   // appended to, never cleared

    bool ok = false;
    QStringList order;
    for (const HSharedPtr &r : result->getHIntentList("component", &ok))
        order.append(text(r, "component_id"));
    // The import directory has nine entries but gives six records: X_CONF, .hidden_conf and
    // plain.cfg leave no trace in the result. The records follow the folder names in sorted order.
    EXPECT_EQ(order, QStringList({"a_conf_b", "empty", "enonly", "ghost", "good", "two"}));

    const QString imp = tmpPath("imp");
    const struct {
        const char *id;
        bool success;
        bool notFoundFlag;
        QString status;
    } outcomes[] = {
        {"good", true, false,
         QString("component configuration for good imported successfully from location %1/good_conf/").arg(imp)},
        {"empty", false, false,
         QString("Folder path %1/empty_conf/ does not contain valid component configuration.").arg(imp)},
        {"ghost", false, true,
         "Unable to locate matching component ID [ghost] for importing component configuration."},
    };
    for (const auto &o : outcomes) {
        SCOPED_TRACE(o.id);
        const HSharedPtr r = componentResult(result, o.id);
        ASSERT_TRUE(r);
        // The two flags together give three outcomes: imported is true/false, failed is
        // false/false and not found is false/true. A failed folder can only be told from a missing
        // component by the second flag.
        EXPECT_EQ(flag(r, "isImportSuccess"), o.success);
        EXPECT_EQ(flag(r, "isCompNotFound"), o.notFoundFlag);
        EXPECT_EQ(text(r, "status"), o.status);
    }
    const HSharedPtr good = componentResult(result, "good");
    EXPECT_EQ(text(good, "package_name"), "good-pkg");
    EXPECT_EQ(text(good, "component_file_name"), "good.rpm");
    EXPECT_EQ(text(componentResult(result, "two"), "package_name"), "");
    // Without a row the record lacks the package name member altogether, which an empty text would
    // not prove, so the member itself is asked for.
    EXPECT_FALSE(componentResult(result, "ghost")->hasMember("package_name"));

    // Stored values: only the named parameter changes, in the row of the
    // process language, or of "en" when there is none.
    bool configured = false;
    EXPECT_EQ(storedValues("good", "ja", &configured),
              (QHash<QString, QString>{{"PORT", "s3cr3t-port"}, {"HOST", "old-host"}}));
    EXPECT_TRUE(configured);
    // storedValues writes the flag only when it finds a row. For a missing row the result of the
    // previous call would remain in the variable, so every call that passes it here names a row
    // that exists.
    EXPECT_EQ(storedValues("good", "en", &configured).value("PORT"), "80");
    EXPECT_FALSE(configured);
    EXPECT_EQ(storedValues("enonly", "en").value("HOST"), "en-host");
    // By character code "B" (66) comes before "a" (97), so a case-sensitive order would put a.cfg
    // last and store "from-cfg" here.
    EXPECT_EQ(storedValues("two", "ja").value("PORT"), "from-sh");
    EXPECT_EQ(storedValues("a_conf_b", "ja").value("PORT"), "ab-port");
    EXPECT_EQ(storedValues("empty", "ja", &configured).value("PORT"), "80");
    EXPECT_FALSE(configured);
    EXPECT_EQ(storedValues("X", "ja").value("PORT"), "80");

    const QString log = configLog();
    EXPECT_TRUE(log.contains("saveCfgData is trying with DEFAULT Locale for enonly as ja does not exists"));
    // Not found means that both lookups missed: the "en" row is tried and logged for ghost too
    // before the import gives up on it.
    EXPECT_TRUE(log.contains("saveCfgData is trying with DEFAULT Locale for ghost as ja does not exists"));
    EXPECT_FALSE(log.contains("DEFAULT Locale for good"));
    EXPECT_TRUE(log.contains(QString("[WARN]")));
    EXPECT_TRUE(log.contains(QString("Folder %1/two_conf holds more than one component configuration "
                                     "file; B.sh is imported and these are ignored: a.cfg")
                                 .arg(imp)));
    EXPECT_TRUE(log.contains("Successfully saved the component configuration in the database for good."));
    // Values are never logged.
    for (const char *value : {"s3cr3t-port", "en-host", "from-sh", "ab-port", "from-cfg"})
        EXPECT_FALSE(log.contains(value)) << value;
}

TEST_F(ConfigImport, LanguageEnNeedsNoFallback)
{
    // The process language is "en" here, which is itself the fallback, so one miss is final. A row
    // in another language is not used in its place.
    addConfigRow("jaonly", "ja", document({{"PORT", "80"}}));
    putFile("imp/jaonly_conf/c.cfg", "[<PORT>]\n81\n");
    CComponentConfigUtility util(kKey);
    QString notFound, failed, imported;
    util.importComponentConfiguration(tmpPath("imp"), notFound, failed, imported);
    EXPECT_EQ(notFound, "jaonly");
    EXPECT_FALSE(configLog().contains("DEFAULT Locale"));
}

TEST_F(ConfigImport, EmptyOrMissingDirectoryGivesNoFolders)
{
    // A good folder in the working directory is not read for an empty path.
    addConfigRow("cwd", "en", document({{"PORT", "80"}}));
    putFile("work/cwd_conf/c.cfg", "[<PORT>]\n81\n");
    // Qt takes an empty directory name as the working directory, so the test moves to a place
    // where that mistake would find a valid folder. The setting belongs to the whole process and
    // is put back for the tests that follow.
    const QString savedCwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(tmpPath("work")));

    CComponentConfigUtility util(kKey);
    for (const QString &dir : {QString(), QString(""), tmpPath("missing")}) {
        QString notFound, failed, imported;
        const HSharedPtr result = util.importComponentConfiguration(dir, notFound, failed, imported);
        ASSERT_TRUE(result);
        // A null, an empty and a missing path all give a result record with no entries, not a null
        // result, so a caller can read the list without a special case.
        EXPECT_EQ(result->listCount("component"), 0);
        EXPECT_TRUE(notFound.isEmpty() && failed.isEmpty() && imported.isEmpty());
    }
    bool isImportSuccess = false, isCompNotFound = false;
    QString status;
    util.importComponentFolder("cwd", QString(), isImportSuccess, isCompNotFound, status);
    EXPECT_TRUE(isCompNotFound);
    QDir::setCurrent(savedCwd);
    EXPECT_EQ(storedValues("cwd", "en").value("PORT"), "80");
}

TEST_F(ConfigImport, FolderFoundInsideTheGivenPath)
{
    addConfigRow("inner", "en", document({{"PORT", "80"}}));
    putFile("imp/inner_conf/c.cfg", "[<PORT>]\n81\n");
    CComponentConfigUtility util(kKey);
    bool isImportSuccess = false, isCompNotFound = false;
    QString status;
    util.importComponentFolder("inner", tmpPath("imp"), isImportSuccess, isCompNotFound, status);
    EXPECT_TRUE(isImportSuccess) << status.toStdString();
    // A folder whose name only differs in case is not the component's.
    util.importComponentFolder("INNER", tmpPath("imp"), isImportSuccess, isCompNotFound, status);
    EXPECT_TRUE(isCompNotFound);
    // This status differs from the one for a component without a row, although both set
    // isCompNotFound. The text is what tells a missing folder from a missing row.
    EXPECT_EQ(status, "Did not find component configuration directory INNER_conf in the specified directory.");
}

TEST_F(ConfigImport, OnlyRegularFilesThatAreNotLinksAreConfigurationFiles)
{
    addConfigRow("links", "en", document({{"PORT", "80"}}));
    // The link's target is a valid file for this component. If any route followed the link, the
    // stored 80 would turn into 99.
    const QString target = putFile("elsewhere/real.cfg", "[<PORT>]\n99\n");
    ASSERT_TRUE(QDir().mkpath(tmpPath("imp/links_conf")));
    ASSERT_TRUE(QFile::link(target, tmpPath("imp/links_conf/link.cfg")));
    // Opening a FIFO for reading normally waits until a writer appears, and none ever does here. A
    // reader that opened it like a plain file would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(tmpPath("imp/links_conf/pipe.dat").toUtf8().constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(tmpPath("imp/links_conf/dir.cfg")));

    CComponentConfigUtility util(kKey);
    QString notFound, failed, imported;
    const HSharedPtr result = util.importComponentConfiguration(tmpPath("imp"), notFound, failed, imported);
    // All three entries have names that would pass as configuration files, yet none is a regular
    // file. The folder is thus treated like one without any configuration.
    EXPECT_EQ(failed, "links");
    EXPECT_EQ(storedValues("links", "en").value("PORT"), "80");

    // Asked directly, the reader refuses a link and a FIFO without blocking.
    for (const char *name : {"links_conf/link.cfg", "links_conf/pipe.dat"}) {
        EXPECT_FALSE(util.importConfigFile("links", tmpPath("imp/") + name, {"port"})) << name;
        EXPECT_TRUE(configLog().contains(QString("Unable to open component configuration file %1")
                                           .arg(tmpPath("imp/") + name)));
    }
}

TEST_F(ConfigImport, ComponentFoldersThatAreLinksAreNotFollowed)
{
    const QString doc = document({{"PORT", "80"}});
    addConfigRow("linked", "en", doc);
    addConfigRow("real", "en", doc);
    const QString outside = tmpPath("outside/linked_conf");
    putFile("outside/linked_conf/settings.cfg", "[<PORT>]\n99\n");
    // Below the link's target, where a path through the link read as a
    // parent would find it.
    putFile("outside/linked_conf/linked_conf/settings.cfg", "[<PORT>]\n98\n");
    ASSERT_TRUE(QDir().mkpath(tmpPath("imp")));
    ASSERT_TRUE(QFile::link(outside, tmpPath("imp/linked_conf")));
    putFile("imp/real_conf/settings.cfg", "[<PORT>]\n81\n");

    CComponentConfigUtility util(kKey);
    QString notFound, failed, imported;
    const HSharedPtr result =
        util.importComponentConfiguration(tmpPath("imp"), notFound, failed, imported);
    ASSERT_TRUE(result);
    // Skipped: in no list and no folder result; the real folder beside it is imported.
    EXPECT_EQ(imported, "real");
    EXPECT_EQ(failed, "");
    EXPECT_EQ(notFound, "");
    bool ok = false;
    EXPECT_EQ(result->getHIntentList("component", &ok).size(), 1);
    EXPECT_EQ(storedValues("linked", "en").value("PORT"), "80");
    EXPECT_EQ(storedValues("real", "en").value("PORT"), "81");
    const QString warning = "[WARN]";
    const QString text = "Not importing " + tmpPath("imp/linked_conf") + ": it is a symbolic link";
    EXPECT_EQ(configLog().count(text), 1) << configLog().toStdString();
    // The level is checked on the very line that holds the message, since a "[WARN]" elsewhere in
    // the log would satisfy a search of the whole text.
    for (const QString &line : configLog().split('\n')) {
        if (line.contains(text)) {
            EXPECT_TRUE(line.contains(warning)) << line.toStdString();
        }
    }

    // Asked for the one folder, by its own path (also with a final "/" or
    // "/.") or inside its parent: not found, and not read.
    for (const QString &path : {tmpPath("imp/linked_conf"), tmpPath("imp"), tmpPath("imp/linked_conf/"),
                                tmpPath("imp/linked_conf/.")}) {
        // Both flags start with the opposite of the expected value, so the checks pass only if the
        // call sets them itself.
        bool isImportSuccess = true;
        bool isCompNotFound = false;
        QString status;
        // With a final "/" or "/." the system resolves the link and reports the real directory
        // behind it. The link can only be noticed once that ending is removed from the path.
        util.importComponentFolder("linked", path, isImportSuccess, isCompNotFound, status);
        EXPECT_FALSE(isImportSuccess) << path.toStdString();
        EXPECT_TRUE(isCompNotFound) << path.toStdString();
        EXPECT_EQ(status, "Did not find component configuration directory linked_conf in the "
                          "specified directory.");
    }
    // One line comes from the import of the whole directory and one from each of the four paths
    // above: 1 + 4 = 5.
    EXPECT_EQ(configLog().count(text), 5);
    // A wrong value would show the route taken: 99 comes from the link's own target, 98 from the
    // folder nested below it.
    EXPECT_EQ(storedValues("linked", "en").value("PORT"), "80");

    // A real folder named with a final "/" is the folder itself.
    bool isImportSuccess = false;
    bool isCompNotFound = false;
    QString status;
    util.importComponentFolder("real", tmpPath("imp/real_conf/"), isImportSuccess, isCompNotFound, status);
    EXPECT_TRUE(isImportSuccess) << status.toStdString();
    EXPECT_FALSE(isCompNotFound);
    EXPECT_EQ(status, "component configuration for real imported successfully from location "
                          + tmpPath("imp/real_conf/"));
}

TEST_F(ConfigImport, FailureReasonOfOneFolderIsNotReportedForTheNext)
{
    const QString doc = document({{"PORT", "80"}});
    addConfigRow("a", "en", doc);
    addConfigRow("b", "en", doc);
    addConfigRow("c", "en", doc);
    // The trigger aborts updates of component a alone, so its file is read normally and the
    // failure comes from the save. The WHEN clause leaves b and c to fail earlier, for their
    // unknown names.
    rawSql("CREATE TRIGGER refuse BEFORE UPDATE ON CComponentConfigInfoTable "
           "WHEN NEW.component_id = 'a' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    putFile("imp/a_conf/a.cfg", "[<PORT>]\n81\n");
    putFile("imp/b_conf/b.cfg", "[<UNKNOWN>]\n81\n");   // fails before any save
    putFile("imp/c_conf/c.cfg", "[<UNKNOWN_TOO>]\n81\n");

    CComponentConfigUtility util(kKey);
    QString notFound, failed, imported;
    const HSharedPtr result = util.importComponentConfiguration(tmpPath("imp"), notFound, failed, imported);
    // One utility object handles the folders in the order a, b, c. A failure reason still held
    // from a would therefore appear in the status of b.
    EXPECT_EQ(failed, "a, b, c");
    bool ok = false;
    const HIntentList folders = result->getHIntentList("component", &ok);
    ASSERT_EQ(folders.size(), 3);
    EXPECT_EQ(text(folders[0], "status"), "Failed to save the component configuration in the database for a.");
    // b never reached a save, so its status is the general text with the folder's location and not
    // the database message given for a.
    EXPECT_EQ(text(folders[1], "status"),
              QString("Unable to import component configuration for b from location %1/b_conf/")
                  .arg(tmpPath("imp")));
    EXPECT_EQ(storedValues("a", "en").value("PORT"), "80");
    EXPECT_TRUE(configLog().contains("[ERROR]"));   // "Parameter name is empty"
}

} // namespace
