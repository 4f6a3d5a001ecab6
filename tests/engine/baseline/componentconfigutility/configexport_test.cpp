// Exporting the stored configuration of a baseline's components: the files
// of each kind, the lists of export-all, the password switch, running the
// exported script, importing an export again, and hostile names, values and
// folders.

#include "engine/baseline/componentconfigutility/componentconfigutility.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "configfixture.h"

namespace {

using fwrtest::ConfigTest;
using fwrtest::ParamDef;
using fwrtest::readFile;

// Start of each README. The tests append the steps that belong to the kind of component.
const QByteArray kReadmeHead =
    "Step(s) to follow to apply configuration when deploying component outside of FWR\n"
    "===================================================================================\n"
    "\n";

// Fixture for exports: components and their "en" rows are put in the database, exported below a
// temporary folder, and compared by content and permission bits.
class ConfigExport : public ConfigTest
{
protected:
    // lstat reports on a link itself instead of its target. A path that cannot be read gives -1,
    // which matches no expected mode.
    static int mode(const QString &path)
    {
        struct stat st;
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777)
                                                                       : -1;
    }
    // A configurable component of the baseline with its "en" row.
    void addConfigurable(const QString &id, const QString &fileName, const QList<ParamDef> &defs)
    {
        // The component entry and the configuration row are separate, and an export needs both: a
        // component without the row is reported as not found.
        addComponent(id, fileName, true);
        addConfigRow(id, "en", definitions(defs), QString::fromLatin1(kKey), fileName);
    }
    // The folder holds exactly these files (temporary files included in
    // the listing), each owner-only, in an owner-only folder.
    void expectFolder(const QString &folder, const QMap<QString, QByteArray> &files) const
    {
        // The keys of the map are already sorted, and the listing is asked for by name, so both
        // sides put "README" before "compcfg.sh". Asking for hidden and system entries also brings
        // up leftover temporary files and dangling links.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
                  QStringList(files.keys()))
            << folder.toStdString();
        for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
            EXPECT_EQ(readFile(folder + "/" + it.key()), it.value()) << it.key().toStdString();
            EXPECT_EQ(mode(folder + "/" + it.key()), 0600) << it.key().toStdString();
        }
        EXPECT_EQ(mode(folder), 0700);
    }
    // "id@outcome" entries of a list, sorted.
    static QStringList entries(const QString &list)
    {
        // Sorting keeps the checks independent of the order in which export-all visits the
        // components.
        QStringList e = list.split(',', Qt::SkipEmptyParts);
        e.sort();
        return e;
    }
};

// Covers the kinds of output side by side. Plain parameters become a shell script, or a batch file
// for an .exe, while parameters marked "file_variable" become keyed configuration files. The
// README steps vary with the component as well.
TEST_F(ConfigExport, EveryKindOfExportAgainstExpectedFiles)
{
    // PASSWORD and TOKEN must be missing from the script: the password switch is empty in this
    // run, and TOKEN is stored encrypted. APP_NAME has no value but is still exported.
    addConfigurable("envrpm", "envrpm-1.0.x86_64.rpm",
                    {{"PORT", "8080"},
                     {"HOST", "db host"},
                     {"PASSWORD", "pw-1", "", "", false, /*password*/ true},
                     {"TOKEN", "Zm9vYmFy", "", "", /*encrypted*/ true},
                     {"APP_NAME", ""}});
    addPackage("envrpm", "envrpm-pkg");
    // The extension in capitals checks that the choice of a batch file ignores case.
    addConfigurable("envexe", "Setup.EXE", {{"PORT", "8080"}, {"RATE", "100%"}, {"EMPTY", ""}});
    addConfigurable("envdeb", "tool_1.0_amd64.deb", {{"PORT", "1"}});
    // Only the last part of a path names the output file, so "/opt/app/a.cfg" and "a.cfg" meet in
    // one a.cfg, with A1 before A2 although B1 stands between them. PORT has no file and is left
    // out once the component has file parameters.
    addConfigurable("files", "zephdvh-agent.rpm",
                    {{"A1", "1", "file_variable", "/opt/app/a.cfg"},
                     {"B1", "2", "file_variable", "b.cfg"},
                     {"A2", "3", "file_variable", "a.cfg"},
                     {"PORT", "not exported"}});
    addConfigurable("tdl", "TDL-net.rpm", {{"N1", "on", "file_variable", "net.dat"}});

    const QString dir = tmpPath("export");
    CComponentConfigUtility util(kKey);
    QString succeeded;
    QString failed;
    const HSharedPtr all = util.exportAllComponentConfiguration(dir, "", succeeded, failed);
    EXPECT_EQ(failed, "");
    EXPECT_EQ(entries(succeeded),
              (QStringList{"envdeb@" + dir + "/envdeb_conf/", "envexe@" + dir + "/envexe_conf/",
                           "envrpm@" + dir + "/envrpm_conf/", "files@" + dir + "/files_conf/",
                           "tdl@" + dir + "/tdl_conf/"}));
    bool ok = false;
    EXPECT_EQ(all->getHIntentList("component", &ok).size(), 5);

    // Options given to the script reach rpm through "$@", which stands ahead of the package name.
    // That is how the README can offer "./compcfg.sh --oldpackage" without a second script. The
    // last line has no newline, and the comparison is exact.
    expectFolder(dir + "/envrpm_conf",
                 {{"compcfg.sh", "#!/bin/bash\n"
                                 "export PORT=\"8080\"\n"
                                 "export HOST=\"db host\"\n"
                                 "export APP_NAME=\"\"\n"
                                 "rpm -Uvh \"$@\" \"envrpm-1.0.x86_64.rpm\""},
                  {"README",
                   kReadmeHead
                       + "1. Execute/source the configuration script (for envrpm-1.0.x86_64.rpm) "
                         "in shell prompt when upgrading the version of the component as shown "
                         "below\n"
                         "   # ./compcfg.sh\n"
                         "\n"
                         "   Execute/source the configuration script (for envrpm-1.0.x86_64.rpm) "
                         "in shell prompt when rewriting the same version of the component as "
                         "shown below\n"
                         "   # ./compcfg.sh --replacefiles --replacepkgs\n"
                         "\n"
                         "   Execute/source the configuration script (for envrpm-1.0.x86_64.rpm) "
                         "in shell prompt when using this component to downgrade from a higher "
                         "version as shown below\n"
                         "   # ./compcfg.sh --oldpackage"}});

    // %1 is the component's file name and %2 the generated script. The .exe and the .deb below
    // share this text.
    const QByteArray thirdBody =
        "1. Execute the component in command prompt when upgrading the version of the component "
        "as shown below\n"
        "   %1 /silent /config_file %2\n"
        "\n"
        "   Execute the component in command prompt when rewriting / downgrading the version of "
        "the component as shown below\n"
        "   %1 /silent /force /config_file %2";
    // A percent sign is doubled because a batch file would otherwise take it as the start of a
    // variable, so "100%" is written as "100%%". The quotes enclose the whole assignment and do
    // not become part of the value.
    expectFolder(dir + "/envexe_conf",
                 {{"compcfg.bat", "set \"PORT=8080\"\nset \"RATE=100%%\"\nset \"EMPTY=\"\n"},
                  {"README", kReadmeHead
                                 + QString::fromUtf8(thirdBody).arg("Setup.EXE", "compcfg.bat").toUtf8()}});
    expectFolder(dir + "/envdeb_conf",
                 {{"compcfg.sh", "#!/bin/bash\nexport PORT=\"1\"\n"
                                 "rpm -Uvh \"$@\" \"tool_1.0_amd64.deb\""},
                  {"README",
                   kReadmeHead
                       + QString::fromUtf8(thirdBody).arg("tool_1.0_amd64.deb", "compcfg.sh").toUtf8()}});

    const QString files = dir + "/files_conf";
    // Each value stands below a "[<NAME>]" header. The .out file lists the full path of each
    // configuration file, one to a line, and belongs to the exact set of files expected in the
    // folder.
    expectFolder(files,
                 {{"a.cfg", "[<A1>]\n1\n[<A2>]\n3\n"},
                  {"b.cfg", "[<B1>]\n2\n"},
                  {"zephfwr_cfg_files.out", (files + "/a.cfg\n" + files + "/b.cfg\n").toUtf8()},
                  {"README",
                   kReadmeHead
                       + "1. Copy the configuration file to below specified directory\n"
                         "   # cp <configFiles> /usr/local/zeph/\n"
                         "\n"
                         "2. Run the below command in shell prompt\n"
                         "   # export ZEPHDVHSILENT=YES\n"
                         "\n"
                         "3. Execute the rpm command in shell prompt when upgrading the version "
                         "of the component as shown below\n"
                         "   # rpm -Uvh zephdvh-agent.rpm\n"
                         "\n"
                         "   Execute the rpm command in shell prompt when rewriting the same "
                         "version of the component as shown below\n"
                         "   # rpm -Uvh --replacefiles --replacepkgs zephdvh-agent.rpm\n"
                         "\n"
                         "   Execute the rpm command in shell prompt when downgrading the version "
                         "of the component as shown below\n"
                         "   # rpm -Uvh --oldpackage zephdvh-agent.rpm"}});

    // For this component the configuration file is copied to a different directory and no variable
    // has to be exported, so the rpm command moves up to step 2.
    const QByteArray tdlReadme = readFile(dir + "/tdl_conf/README");
    EXPECT_TRUE(tdlReadme.contains("1. Copy the configuration file to below specified directory\n"
                                   "   # cp net.dat /usr/local/tdl/\n\n2. Execute the rpm"));
    EXPECT_TRUE(tdlReadme.endsWith("   # rpm -Uvh --oldpackage TDL-net.rpm"));

    // One component: the record and the outcome.
    bool success = false;
    // Starts with a marker, so the check below shows that a successful export replaces the
    // outcome.
    QString outcome = "given";
    // This exports into the folder that export-all has just filled, so existing files must not get
    // in the way.
    const HSharedPtr one =
        util.exportComponentConfiguration("envrpm", dir, "false", success, outcome);
    EXPECT_TRUE(success);
    EXPECT_EQ(outcome, dir + "/envrpm_conf/");
    EXPECT_EQ(text(one, "component_id"), "envrpm");
    EXPECT_EQ(text(one, "component_file_name"), "envrpm-1.0.x86_64.rpm");
    EXPECT_EQ(text(one, "package_name"), "envrpm-pkg");
    EXPECT_TRUE(flag(one, "isExportSuccess"));
    EXPECT_FALSE(flag(one, "isCompNotFound"));
    EXPECT_EQ(text(one, "status"),
              "Component configuration for envrpm exported successfully to " + outcome);
    // Parameter values must stay out of the log, ordinary ones as well as passwords.
    EXPECT_FALSE(configLog().contains("pw-1"));
    EXPECT_FALSE(configLog().contains("8080"));
}

// The switch is compared as a whole word without regard to case and without trimming, so " true"
// with its leading blank counts as off.
TEST_F(ConfigExport, PasswordFieldsOnlyWhenTheSwitchSaysTrue)
{
    // USER keeps something to export when the password is held back. With no parameter left the
    // export would fail.
    addConfigurable("c", "c.rpm",
                    {{"USER", "u"}, {"PASSWORD", "p", "", "", false, /*password*/ true}});
    const struct
    {
        QString passwordSwitch;
        bool exported;
    } cases[] = {{"true", true},   {"TRUE", true},  {"True", true}, {"false", false},
                 {"FALSE", false}, {"no", false},   {"0", false},   {"", false},
                 {"yes", false},   {" true", false}};
    CComponentConfigUtility util(kKey);
    for (const auto &c : cases) {
        bool success = false;
        QString outcome;
        // The cases share one folder, so "false" straight after "True" also checks that the old
        // script with the password in it is replaced.
        util.exportComponentConfiguration("c", tmpPath("pw"), c.passwordSwitch, success, outcome);
        ASSERT_TRUE(success) << c.passwordSwitch.toStdString();
        EXPECT_EQ(readFile(tmpPath("pw/c_conf/compcfg.sh")).contains("export PASSWORD=\"p\""),
                  c.exported)
            << "switch [" << c.passwordSwitch.toStdString() << "]";
    }
}

// Two components succeed and three fail, each for its own reason: no configuration row, no
// parameter that may be exported, and a document that cannot be parsed. One failure must not keep
// the others from being exported.
TEST_F(ConfigExport, FailuresAndTheListsOfExportAll)
{
    addConfigurable("ok", "ok.rpm", {{"PORT", "1"}});
    addComponent("missing", "missing.rpm", true);
    // The only parameter is encrypted and therefore skipped, which leaves nothing to write.
    addConfigurable("nothing", "nothing.rpm", {{"TOKEN", "x", "", "", true}});
    addComponent("unreadable", "u.rpm", true);
    addConfigRow("unreadable", "en", "not json");
    // No file name in the row: the component's own is taken.
    addComponent("noname", "fromcomponent.rpm", true);
    addConfigRow("noname", "en", definitions({{"PORT", "2"}}), QString::fromLatin1(kKey), "");

    // A trailing "/" on the export directory gives "//" before the folder.
    const QString dir = tmpPath("out") + "/";
    CComponentConfigUtility util(kKey);
    // The entry given beforehand must survive, because results are added to the caller's list
    // instead of replacing it.
    QString succeeded = "earlier@x";
    QString failed;
    const HSharedPtr all = util.exportAllComponentConfiguration(dir, "", succeeded, failed);
    EXPECT_EQ(entries(succeeded), (QStringList{"earlier@x", "noname@" + dir + "/noname_conf/",
                                               "ok@" + dir + "/ok_conf/"}));
    // "missing@" has nothing after the sign: without a row the outcome is not set, and the reason
    // appears only in the status of the record.
    EXPECT_EQ(entries(failed),
              (QStringList{"missing@",
                           "nothing@No configuration parameters available for nothing to export.",
                           "unreadable@Unable to export component configuration for unreadable."}));
    EXPECT_TRUE(readFile(dir + "/noname_conf/compcfg.sh").endsWith("\"fromcomponent.rpm\""));
    EXPECT_TRUE(configLog().contains("Could not load component configuration parameters for "
                                     "unreadable."));

    const HSharedPtr missing = componentResult(all, "missing");
    ASSERT_TRUE(missing);
    EXPECT_TRUE(flag(missing, "isCompNotFound"));
    EXPECT_FALSE(flag(missing, "isExportSuccess"));
    EXPECT_EQ(text(missing, "status"),
              "Unable to export component configuration as the component is not configurable or "
              "the component is not part of specified baseline.");
    // Fields that could not be determined are absent from the record, not present with an empty
    // text.
    EXPECT_FALSE(has(missing, "component_file_name"));
    EXPECT_FALSE(has(missing, "package_name"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/missing_conf"));

    // Without a row the outcome is left as given.
    bool success = true;
    QString outcome = "given";
    util.exportComponentConfiguration("missing", dir, "", success, outcome);
    EXPECT_FALSE(success);
    EXPECT_EQ(outcome, "given");
}

TEST_F(ConfigExport, SourcingTheScriptSetsTheStoredValuesAndRunsOnlyRpm)
{
    // V4 ends in a backslash, which would swallow the closing quote if it were not escaped. The
    // two names holding shell syntax cannot be quoted into an export line and have to be dropped,
    // while " V7 " becomes a valid name once trimmed.
    const QList<ParamDef> defs{
        {"V1", "$(touch pwned1)"},
        {"V2", "`touch pwned2`"},
        {"V3", "a; touch pwned3 && echo"},
        {"V4", "quote \" back \\ dollar $HOME pct %PATH% end\\"},
        {"V5", "cr\rlf\nend"},
        {"V6", ""},
        {"X;touch pwned4", "1"},
        {"$(touch pwned5)", "1"},
        {" V7 ", "trimmed name"},
    };
    // The file name ends up on the rpm line of the script, so it needs the same quoting as the
    // values.
    const QString fileName = "pkg $(touch pwned6) 'q'.rpm";
    addConfigurable("c", fileName, defs);

    const QString dir = tmpPath("export");
    bool success = false;
    QString outcome;
    CComponentConfigUtility(kKey).exportComponentConfiguration("c", dir, "", success, outcome);
    ASSERT_TRUE(success) << outcome.toStdString();
    // A bad name costs only that parameter. The export still succeeds, and the log says what was
    // left out.
    EXPECT_TRUE(configLog().contains("Parameter [X;touch pwned4] of c is not a valid variable "
                                     "name; it is left out of compcfg.sh."));

    const QString fakeBin = tmpPath("bin");
    // A child process sees only exported variables, so this also proves the export. ${V6+set}
    // prints "set" when V6 exists even with an empty value, which tells an empty variable from a
    // missing one.
    ASSERT_TRUE(fwrtest::writeFile(fakeBin + "/rpm",
                                   "#!/bin/sh\n"
                                   "for a in \"$@\"; do printf 'arg<%s>\\n' \"$a\"; done\n"
                                   "printf 'V1<%s>\\nV2<%s>\\nV3<%s>\\nV4<%s>\\nV5<%s>\\n'"
                                   " \"$V1\" \"$V2\" \"$V3\" \"$V4\" \"$V5\"\n"
                                   "printf 'V6<%s>%s\\nV7<%s>\\n' \"$V6\" \"${V6+set}\" \"$V7\"\n"));
    // Without the execute bit bash would pass over this file and go on searching PATH for another
    // rpm.
    ASSERT_TRUE(QFile::setPermissions(fakeBin + "/rpm", QFileDevice::ReadOwner
                                                            | QFileDevice::WriteOwner
                                                            | QFileDevice::ExeOwner));
    const QString folder = dir + "/c_conf";
    // The folder is the working directory, so "./compcfg.sh" resolves there. Words after the file
    // name become "$@" while it is sourced. HOME is set to a known path, so a "$HOME" expanded by
    // mistake would show up in V4.
    const fwrtest::ProcessResult run = fwrtest::runProcess(
        "bash", {"-c", "source ./compcfg.sh --replacefiles 'two words'"},
        {"PATH=" + fakeBin + ":" + qEnvironmentVariable("PATH"), "HOME=/home/nobody"}, folder);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // 'two words' arrives as a single argument, which holds only while "$@" stays quoted in the
    // script. The fixed -Uvh comes first and the package name last.
    EXPECT_EQ(run.out, "arg<-Uvh>\n"
                       "arg<--replacefiles>\n"
                       "arg<two words>\n"
                       "arg<pkg $(touch pwned6) 'q'.rpm>\n"
                       "V1<$(touch pwned1)>\n"
                       "V2<`touch pwned2`>\n"
                       "V3<a; touch pwned3 && echo>\n"
                       "V4<quote \" back \\ dollar $HOME pct %PATH% end\\>\n"
                       "V5<cr\rlf\nend>\n"
                       "V6<>set\n"
                       "V7<trimmed name>\n");
    EXPECT_EQ(run.err, "");
    // touch would create its file in the working directory. The two folders above it are searched
    // as well.
    for (const QString &where : {folder, dir, tmpPath("")})
        EXPECT_TRUE(QDir(where).entryList({"pwned*"}, QDir::AllEntries).isEmpty());

    // The README quotes the file name it shows; compcfg.sh needs none.
    const QByteArray readme = readFile(folder + "/README");
    EXPECT_TRUE(readme.contains("(for pkg $(touch pwned6) 'q'.rpm)"));
    EXPECT_TRUE(readme.contains("\n   # ./compcfg.sh --oldpackage"));
}

// Inside the quotes of a batch assignment a percent sign can be doubled, but a line break or a
// double quote would end the value early. A component with such a value is refused as a whole.
TEST_F(ConfigExport, BatchValuesThatCannotBeCarriedAreRefused)
{
    // "B;C" is not a valid variable name and is skipped, which does not make the export fail.
    addConfigurable("pct", "p.exe", {{"A", "50% & more ^ | < > !x!"}, {"B;C", "skipped"}});
    // A is fine and comes before the bad B, yet no partly filled batch file may remain.
    addConfigurable("cr", "c.exe", {{"A", "ok"}, {"B", "line\r\ncalc.exe"}});
    addConfigurable("quote", "q.exe", {{"A", "a\"&calc&\"b"}});
    addConfigurable("shell", "The Tool (x64).exe", {{"A", "1"}});
    CComponentConfigUtility util(kKey);
    bool success = false;
    QString outcome;

    util.exportComponentConfiguration("pct", tmpPath("e"), "", success, outcome);
    ASSERT_TRUE(success);
    // The other special characters stay as they are, since the quotes already keep them from being
    // interpreted.
    EXPECT_EQ(readFile(tmpPath("e/pct_conf/compcfg.bat")), "set \"A=50%% & more ^ | < > !x!\"\n");

    for (const QString id : {"cr", "quote"}) {
        util.exportComponentConfiguration(id, tmpPath("e"), "", success, outcome);
        EXPECT_FALSE(success) << id.toStdString();
        EXPECT_EQ(outcome, "Unable to export component configuration for " + id + ".");
        // The README goes missing together with the script, so no instructions point to a file
        // that was not made.
        EXPECT_FALSE(QFile::exists(tmpPath("e/" + id + "_conf/compcfg.bat")));
        EXPECT_FALSE(QFile::exists(tmpPath("e/" + id + "_conf/README")));
    }
    EXPECT_TRUE(configLog().contains("The value of [B] holds a line break or a double quote"));

    // Blanks and parentheses in the file name call for quotes in the README command, and for a
    // Windows component these are double quotes.
    util.exportComponentConfiguration("shell", tmpPath("e"), "", success, outcome);
    ASSERT_TRUE(success);
    EXPECT_TRUE(readFile(tmpPath("e/shell_conf/README"))
                    .contains("\n   \"The Tool (x64).exe\" /silent /config_file compcfg.bat\n"));
}

// Exports, changes the stored values, then imports the same folder. Writer and reader must agree
// on escaping in both the script and the keyed files for the first values to return.
TEST_F(ConfigExport, ImportingAnExportGivesTheSameValues)
{
    // The "\\n" in MOTD is a backslash followed by the letter n and must not come back as a line
    // break. SPACED checks that outer and inner blanks both survive.
    const QList<ParamDef> env{{"PORT", "8080"},
                              {"MOTD", "it's \"quoted\" $HOME `id` \\n 100% ; done"},
                              {"EMPTY", ""},
                              {"SPACED", "  inner  blanks  "}};
    // B runs over two lines, so the reader cannot stop at the first line below a header.
    const QList<ParamDef> keyed{{"A", "first", "file_variable", "app.cfg"},
                                {"B", "two\nlines", "file_variable", "app.cfg"}};
    addConfigurable("env", "env.rpm", env);
    addConfigurable("keyed", "keyed.rpm", keyed);

    const QString dir = tmpPath("roundtrip");
    CComponentConfigUtility util(kKey);
    QString succeeded;
    QString failed;
    util.exportAllComponentConfiguration(dir, "", succeeded, failed);
    ASSERT_EQ(failed, "");

    // Other values are stored meanwhile; importing the export brings the
    // exported ones back.
    const QHash<QString, QString> envBefore = storedValues("env", "en");
    const QHash<QString, QString> keyedBefore = storedValues("keyed", "en");
    for (const char *id : {"env", "keyed"}) {
        const HSharedPtr row = configRow(id, "en");
        bool ok = false;
        QString doc = row->getString("config_file_data", &ok);
        // The document is edited as text, and each replacement hits a value in only one of the two
        // components: "8080" and "inner" in env, "first" in keyed.
        doc.replace("8080", "1").replace("first", "other").replace("inner", "x");
        row->setString("config_file_data", doc);
        ASSERT_TRUE(row->update(true));
    }
    // Without a real change in between, the comparisons after the import would hold even if it did
    // nothing.
    ASSERT_NE(storedValues("env", "en"), envBefore);

    QString notFound;
    QString importFailed;
    QString imported;
    util.importComponentConfiguration(dir, notFound, importFailed, imported);
    // Names in this list are joined with a comma and a blank, unlike the lists of export-all,
    // which are split at the bare comma.
    EXPECT_EQ(imported, "env, keyed");
    EXPECT_EQ(importFailed, "");
    EXPECT_EQ(storedValues("env", "en"), envBefore);
    EXPECT_EQ(storedValues("keyed", "en"), keyedBefore);
    // Makes sure the blanks were there from the start, since two equally trimmed values would also
    // compare as equal.
    EXPECT_EQ(envBefore.value("SPACED"), "  inner  blanks  ");
}

// Puts obstacles in the way of an export: a file where a folder is needed, links, an id that
// contains a path, and names that need quoting. The checks cover what is reported and also what
// must not appear on disk.
TEST_F(ConfigExport, HostileIdsFoldersAndLinks)
{
    // A folder below a regular file cannot be made: mode bits do not
    // matter, so this holds when the tests run as root.
    ASSERT_TRUE(fwrtest::writeFile(tmpPath("plainfile"), "x"));
    addConfigurable("env", "env.rpm", {{"PORT", "1"}});
    addConfigurable("files", "files.rpm",
                    {{"A", "1", "file_variable", "a.cfg"}, {"B", "2", "file_variable", "b.cfg"}});
    CComponentConfigUtility util(kKey);
    // Starts as true, so the first failing export has to clear it.
    bool success = true;
    QString outcome;
    for (const QString id : {"env", "files"}) {
        const HSharedPtr r =
            util.exportComponentConfiguration(id, tmpPath("plainfile"), "", success, outcome);
        EXPECT_FALSE(success);
        EXPECT_EQ(outcome, "Unable to create directory for generating component configuration "
                           "files " + tmpPath("plainfile/") + id + "_conf.");
        EXPECT_EQ(text(r, "status"), outcome);
    }
    EXPECT_EQ(readFile(tmpPath("plainfile")), "x");

    // An export folder that is a link is not followed.
    const QString outside = tmpPath("outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QDir().mkpath(tmpPath("d")));
    // The link sits exactly where the export would make its folder. Following it would put the
    // script and the README into "outside".
    ASSERT_TRUE(QFile::link(outside, tmpPath("d/env_conf")));
    util.exportComponentConfiguration("env", tmpPath("d"), "", success, outcome);
    EXPECT_FALSE(success);
    EXPECT_TRUE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    // An id that is not one plain name makes no folder.
    addConfigRow("../escape", "en", definitions({{"PORT", "1"}}));
    util.exportComponentConfiguration("../escape", tmpPath("d"), "", success, outcome);
    EXPECT_FALSE(success);
    EXPECT_EQ(outcome, "Unable to export component configuration for ../escape.");
    EXPECT_FALSE(QFileInfo::exists(tmpPath("escape_conf")));

    // One configuration file that cannot be written fails the export; the
    // other is still written.
    const QString folder = tmpPath("e/files_conf");
    // A directory takes the place of a.cfg, so that file cannot be written, whatever rights the
    // tests run with.
    ASSERT_TRUE(QDir().mkpath(folder + "/a.cfg"));
    util.exportComponentConfiguration("files", tmpPath("e"), "", success, outcome);
    EXPECT_FALSE(success);
    EXPECT_EQ(outcome, "Unable to open component configuration file for edit " + folder
                           + "/a.cfg.");
    EXPECT_EQ(readFile(folder + "/b.cfg"), "[<B>]\n2\n");
    // The README is left out after a failed file, although b.cfg was written.
    EXPECT_FALSE(QFile::exists(folder + "/README"));

    // README commands quote the names they show.
    addConfigurable("quoted", "my pkg;$(id).rpm", {{"A", "1", "file_variable", "a b.cfg"}});
    util.exportComponentConfiguration("quoted", tmpPath("e"), "", success, outcome);
    ASSERT_TRUE(success);
    const QByteArray readme = readFile(tmpPath("e/quoted_conf/README"));
    EXPECT_TRUE(readme.contains("\n   # cp 'a b.cfg' /usr/local/zeph/\n"));
    EXPECT_TRUE(readme.contains("\n   # rpm -Uvh --replacefiles --replacepkgs 'my pkg;$(id).rpm'\n"));

    // A folder given earlier is made owner-only; a second export replaces
    // the script and the README and leaves other files.
    const QString envFolder = tmpPath("e/env_conf");
    ASSERT_TRUE(fwrtest::writeFile(envFolder + "/notes.txt", "mine"));
    // Loosened with chmod and not left to the process defaults, so that 0700 afterwards is clearly
    // the work of the export.
    ASSERT_TRUE(::chmod(QFile::encodeName(envFolder).constData(), 0755) == 0);
    // The link points to a file that does not exist. Writing through it would create "victim", so
    // the export has to replace the link itself with a regular file.
    ASSERT_TRUE(QFile::link(tmpPath("outside/victim"), envFolder + "/README"));
    util.exportComponentConfiguration("env", tmpPath("e"), "", success, outcome);
    ASSERT_TRUE(success);
    EXPECT_EQ(mode(envFolder), 0700);
    // The first run met a link and this one meets a regular README and script, so both kinds of
    // replacement are covered.
    util.exportComponentConfiguration("env", tmpPath("e"), "", success, outcome);
    ASSERT_TRUE(success);
    // The exact listing shows that no temporary file stays behind and that notes.txt is kept.
    EXPECT_EQ(QDir(envFolder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
              (QStringList{"README", "compcfg.sh", "notes.txt"}));
    EXPECT_FALSE(QFileInfo(envFolder + "/README").isSymLink());
    EXPECT_FALSE(QFile::exists(tmpPath("outside/victim")));
    EXPECT_EQ(readFile(envFolder + "/notes.txt"), "mine");
}

} // namespace
