// The configuration-parameter model: loading definitions, filing file
// variables, generating configuration files, the list file and the
// environment of a component.

#include "engine/common/componentconfiginfo/componentconfiginfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "engine/baseline/componentconfigutility/configfixture.h"

namespace {

using fwrtest::ConfigTest;
using fwrtest::ParamDef;
using fwrtest::readFile;

// Adds path and mode helpers to ConfigTest. The tests follow the order a model is used in:
// loadParameters() fills params() and files the file variables by path, generateConfigFiles()
// writes those files, and writeConfigFileList() then reports the paths of that generation.
class ConfigModel : public ConfigTest
{
protected:
    // Has no slash at its end, so the expected paths below add their own.
    QString engineTmp() const { return CGlobal::g_engineTmpDir.absolutePath(); }

    static QStringList names(const CComponentConfigInfo &model)
    {
        QStringList n;
        for (const CComponentConfigParam *p : model.params())
            n << p->getName();
        return n;
    }
    // Uses lstat so that a symbolic link is judged by itself and not by its target. The mask drops
    // the file type and keeps the permission bits; -1 stands for a path that can't be examined and
    // equals no real mode.
    static int mode(const QString &path)
    {
        struct stat st;
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777)
                                                                       : -1;
    }
};

TEST_F(ConfigModel, DefinitionsThatLoadNothing)
{
    // Covers a null text, text that is no JSON, an object without content and an array where an
    // object is needed.
    for (const QString &text : {QString(), QString("not json"), QString("{}"), QString("[1,2]")}) {
        CComponentConfigInfo model;
        EXPECT_FALSE(model.loadParameters(text)) << text.toStdString();
        EXPECT_TRUE(model.params().isEmpty());
        EXPECT_FALSE(model.hasFileVariables());
    }
    // A document without "parameter" reads, but loads nothing.
    CComponentConfigInfo model;
    EXPECT_FALSE(model.loadParameters("{\"other\":1}"));
    const QString logText = configLog();
    // Four loads in the loop plus the one above make 5, so the opening log line is written once
    // per load even when nothing is loaded.
    EXPECT_EQ(logText.count("Loading Component Parameters"), 5);
    EXPECT_FALSE(logText.contains("Added configuration param"));
}

TEST_F(ConfigModel, ParametersOutputsPasswordFieldsAndFlags)
{
    // One object, not an array, is one parameter.
    CComponentConfigInfo single;
    // The second argument makes the helper write the parameter as a bare object.
    EXPECT_TRUE(single.loadParameters(definitions({{"ONLY", "1"}}, true)));
    EXPECT_EQ(names(single), QStringList{"ONLY"});

    // The values stand in the order name, value, type, file name, encrypted, password, no output.
    // The type is matched without regard to case, as FILEVAR and NOFILE show.
    const QString defs = definitions({
        {"PLAIN", "v1"},
        {"SECRET", "pw-Secret-7", "", "", false, /*password*/ true},
        {"NOOUT", "", "", "", false, false, /*noOutput*/ true},
        {"FILEVAR", "fv", "FILE_VARIABLE", "app.cfg"},
        {"ENC", "Zm9vYmFy", "", "", /*encrypted*/ true},
        {"NOFILE", "nf", "file_variable", ""},
    });
    CComponentConfigInfo withPasswords(tmpPath("out"));
    ASSERT_TRUE(withPasswords.loadParameters(defs));   // included after construction
    // Six definitions give five parameters: NOOUT has no output data and is dropped with an error,
    // while the load as a whole still succeeds. The indexes used below count without it, so p[2]
    // is FILEVAR and p[4] is NOFILE.
    EXPECT_EQ(names(withPasswords), (QStringList{"PLAIN", "SECRET", "FILEVAR", "ENC", "NOFILE"}));
    EXPECT_TRUE(configLog().contains("[ERROR]"));
    EXPECT_TRUE(configLog().contains("output data is not available. So, it will be ignored."));

    const QList<CComponentConfigParam *> &p = withPasswords.params();
    EXPECT_FALSE(p[0]->isFileVariable());
    EXPECT_TRUE(p[2]->isFileVariable());
    EXPECT_EQ(p[2]->getFileName(), "app.cfg");
    EXPECT_TRUE(p[3]->isEncrypted());
    EXPECT_EQ(p[3]->getValue(), "Zm9vYmFy");   // carried as stored
    EXPECT_TRUE(p[4]->isFileVariable());   // without a file name it files nothing
    EXPECT_TRUE(withPasswords.hasFileVariables());
    // The map is keyed by target path. NOFILE counts as a file variable but has no entry here.
    EXPECT_EQ(withPasswords.fileVariables().keys(), QStringList{tmpPath("out") + "/app.cfg"});

    CComponentConfigInfo withoutPasswords(tmpPath("out"));
    // The second argument leaves out password parameters at load time, and the model remembers the
    // choice for includePasswordFields().
    ASSERT_TRUE(withoutPasswords.loadParameters(defs, false));
    EXPECT_FALSE(names(withoutPasswords).contains("SECRET"));
    EXPECT_FALSE(withoutPasswords.includePasswordFields());

    // Only "1" marks encryption; the word true does not.
    CComponentConfigInfo word;
    ASSERT_TRUE(word.loadParameters(
        "{\"parameter\":{\"name__attr\":\"X\",\"output\":{\"encrypt__attr\":\"true\"}}}"));
    EXPECT_FALSE(word.params().first()->isEncrypted());
    EXPECT_EQ(word.params().first()->getValue(), "");
    // A separate check is needed because a null QString also compares equal to "". A missing value
    // must come back empty but not null.
    EXPECT_FALSE(word.params().first()->getValue().isNull());

    // Values never reach the log.
    EXPECT_FALSE(configLog().contains("Zm9vYmFy"));
    EXPECT_FALSE(configLog().contains("pw-Secret-7"));
}

TEST_F(ConfigModel, FilingPathsOfTheThreeModels)
{
    // The constructor used decides the output directory: no argument gives the baseline folder,
    // one argument is the directory itself, and two arguments such as ("cp1", "w") give w/cp1
    // under the engine's temporary directory.
    CComponentConfigInfo plain;
    EXPECT_EQ(plain.outputDir(), engineTmp() + "/baseline/");
    EXPECT_EQ(plain.logFile(), engineTmp() + "/baseline/baseline.log");

    // On an output directory every name is cut to its last part.
    CComponentConfigInfo flat("/x/out");
    // Name and value are trimmed when filed. Each variable adds two entries to its file, the
    // marker "[<A>]" and the value "1".
    flat.addFileVariable("app.cfg", " A ", " 1 ");
    flat.addFileVariable("etc/app.cfg", "B", "2");
    // The last part of "dir/" is empty, so the variable is filed under the output directory's own
    // path.
    flat.addFileVariable("dir/", "C", "3");
    EXPECT_EQ(flat.fileVariables().keys(), (QStringList{"/x/out/", "/x/out/app.cfg"}));
    EXPECT_EQ(flat.fileVariables().value("/x/out/app.cfg"),
              (QStringList{"[<A>]", "1", "[<B>]", "2"}));

    CComponentConfigInfo work("cp1", "w");
    EXPECT_EQ(work.outputDir(), engineTmp() + "/w/cp1/");
    work.addFileVariable("app.cfg", "A", "1");
    work.addFileVariable("etc/app.cfg", "B", "2");
    work.addFileVariable("", "C", "3");
    // A bare name is joined to the output directory with a further slash, hence the "//" in the
    // key. A name that holds a slash stays as given, and an empty name files nothing.
    EXPECT_EQ(work.fileVariables().keys(),
              (QStringList{engineTmp() + "/w/cp1//app.cfg", "etc/app.cfg"}));

    // Three variables of one file give six lines in load order; a reload
    // adds to what was filed.
    CComponentConfigInfo model(tmpPath("o"));
    const QString defs = definitions({{"A", "1", "file_variable", "f.cfg"},
                                      {"B", "2", "file_variable", "f.cfg"},
                                      {"C", "3", "file_variable", "f.cfg"}});
    ASSERT_TRUE(model.loadParameters(defs));
    EXPECT_EQ(model.fileVariables().value(tmpPath("o") + "/f.cfg"),
              (QStringList{"[<A>]", "1", "[<B>]", "2", "[<C>]", "3"}));
    ASSERT_TRUE(model.loadParameters(defs));
    // The parameter list starts anew with each load and stays at 3, whereas the filed lines go
    // from 6 to 12. Loading one model twice therefore doubles the lines of its files.
    EXPECT_EQ(model.params().size(), 3);
    EXPECT_EQ(model.fileVariables().value(tmpPath("o") + "/f.cfg").size(), 12);
}

TEST_F(ConfigModel, GeneratedFilesListFileAndEnvironment)
{
    const QString out = tmpPath("export/X_conf");
    // A1 and A2 name different paths, but both are cut to a.cfg and share that file in load order.
    // PORT appears twice to show how the environment list and the hash treat duplicates.
    const QString defs = definitions({
        {"B1", "b-one", "file_variable", "b.cfg"},
        {"A1", " a-one ", "file_variable", "/etc/app/a.cfg"},
        {"PORT", "8080"},
        {"PASSWORD", "secret", "", "", false, /*password*/ true},
        {"TOKEN", "Zm9vYmFy", "", "", /*encrypted*/ true},
        {"LOST", "", "", "", false, false, /*noOutput*/ true},
        {"A2", "multi\nline", "file_variable", "a.cfg"},
        {"PORT", "9090"},
    });
    CComponentConfigInfo model(out);
    ASSERT_TRUE(model.loadParameters(defs, false));

    ASSERT_TRUE(model.generateConfigFiles());
    // Paths come in ascending order, not load order: b.cfg is defined first but listed second.
    EXPECT_EQ(model.generatedFiles(), (QStringList{out + "/a.cfg", out + "/b.cfg"}));
    EXPECT_EQ(model.failedFileCount(), 0);
    // The output directory is created with access for its owner only.
    EXPECT_EQ(mode(out), 0700);

    // An older file at a configuration path is replaced, and a link there
    // is replaced, not followed.
    ASSERT_TRUE(fwrtest::writeFile(out + "/a.cfg", "old content that is longer than the new\n"));
    ASSERT_TRUE(fwrtest::writeFile(tmpPath("victim"), "untouched"));
    // QFile::link() does not replace an existing file, so the generated one has to go first.
    ASSERT_TRUE(QFile::remove(out + "/b.cfg"));
    ASSERT_TRUE(QFile::link(tmpPath("victim"), out + "/b.cfg"));
    ASSERT_TRUE(model.generateConfigFiles());
    // The spaces around " a-one " are gone, while the line end inside A2's value is written as it
    // is and makes two lines.
    EXPECT_EQ(readFile(out + "/a.cfg"), "[<A1>]\na-one\n[<A2>]\nmulti\nline\n");
    EXPECT_EQ(readFile(out + "/b.cfg"), "[<B1>]\nb-one\n");
    EXPECT_FALSE(QFileInfo(out + "/b.cfg").isSymLink());
    EXPECT_EQ(readFile(tmpPath("victim")), "untouched");
    EXPECT_EQ(mode(out + "/a.cfg"), 0600);
    EXPECT_EQ(mode(out + "/b.cfg"), 0600);
    // Hidden files are listed too, so a leftover temporary file would show up. The list file is
    // not there yet, because only writeConfigFileList() writes it.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.cfg", "b.cfg"}));
    EXPECT_TRUE(configLog().contains("Generated configuration file " + out + "/a.cfg"));

    // Two files: the list file names them and the result is empty; a second
    // generation lists them once again, not twice.
    const QByteArray list = (out + "/a.cfg\n" + out + "/b.cfg\n").toUtf8();
    // With more than one file the caller gets an empty string and has to read the paths from the
    // list file.
    EXPECT_EQ(model.writeConfigFileList(), "");
    EXPECT_EQ(readFile(out + "/zephfwr_cfg_files.out"), list);
    ASSERT_TRUE(model.generateConfigFiles());
    EXPECT_EQ(model.writeConfigFileList(), "");
    EXPECT_EQ(readFile(out + "/zephfwr_cfg_files.out"), list);
    EXPECT_EQ(mode(out + "/zephfwr_cfg_files.out"), 0600);

    // The stale entry shows that the caller's list is emptied before it is filled; the hash below
    // is treated the same way.
    CComponentConfigInfo::EnvironmentList environment{{"stale", "x"}};
    ASSERT_TRUE(model.getEnvironmentList(environment));
    // The list keeps both PORT entries in load order, while the hash has one slot per name and
    // ends with the later value, 9090. TOKEN, which is marked encrypted, and the file variables
    // are in neither.
    EXPECT_EQ(environment,
              (CComponentConfigInfo::EnvironmentList{{"PORT", "8080"}, {"PORT", "9090"}}));
    QHash<QString, QString> hash{{"stale", "x"}};
    model.getEnvironmentHash(hash);
    EXPECT_EQ(hash, (QHash<QString, QString>{{"PORT", "9090"}}));
    EXPECT_TRUE(configLog().contains("Ignoring TOKEN as it is a file variable"));
    EXPECT_TRUE(configLog().contains("Added  PORT to envirnonment list"));
    EXPECT_TRUE(configLog().contains("Added  PORT to envirnonment hash"));

    // A list file that cannot be written fails the generation.
    ASSERT_TRUE(QFile::remove(out + "/zephfwr_cfg_files.out"));
    // A directory at the list file's path can't be opened for writing, whatever the user's rights,
    // so this also works for root.
    ASSERT_TRUE(QDir().mkpath(out + "/zephfwr_cfg_files.out"));
    ASSERT_TRUE(model.generateConfigFiles());
    // The empty result is the same as after a success with several files. Only failedFileCount()
    // and lastError() tell the two apart.
    EXPECT_EQ(model.writeConfigFileList(), "");
    EXPECT_EQ(model.failedFileCount(), 1);
    EXPECT_EQ(model.lastError(), "Unable to open component configuration file for edit " + out
                                     + "/zephfwr_cfg_files.out.");

    // One path: its name is the result and no list file is written.
    const QString single = tmpPath("single");
    CComponentConfigInfo one(single);
    ASSERT_TRUE(one.loadParameters(definitions({{"A", "1", "file_variable", "only.cfg"}})));
    ASSERT_TRUE(one.generateConfigFiles());
    EXPECT_EQ(one.writeConfigFileList(), single + "/only.cfg");
    EXPECT_FALSE(QFile::exists(single + "/zephfwr_cfg_files.out"));

    // Without file variables nothing is written or deleted.
    CComponentConfigInfo none(tmpPath("none"));
    ASSERT_TRUE(none.loadParameters(definitions({{"PORT", "1"}})));
    // False here means there was nothing to write, not that a write failed; the output directory
    // isn't even created.
    EXPECT_FALSE(none.generateConfigFiles());
    EXPECT_EQ(none.writeConfigFileList(), "");
    EXPECT_FALSE(QFile::exists(tmpPath("none")));
    CComponentConfigInfo::EnvironmentList empty;
    CComponentConfigInfo fileOnly(tmpPath("fo"));
    ASSERT_TRUE(fileOnly.loadParameters(definitions({{"A", "1", "file_variable", "a.cfg"}})));
    // Returns false when no parameter qualifies for the environment.
    EXPECT_FALSE(fileOnly.getEnvironmentList(empty));
}

TEST_F(ConfigModel, FilesAreWrittenOnlyInsideTheOutputDirectory)
{
    const QString outside = tmpPath("outside");
    ASSERT_TRUE(QDir().mkpath(outside));

    // A model with a work folder keeps names with "/" as they are; such a
    // name is written only when it lies inside the output directory.
    CComponentConfigInfo work("cp1", "w");
    // This path ends with a slash, so names are appended to it directly below.
    const QString out = work.outputDir();
    ASSERT_TRUE(QDir().mkpath(out));
    // A link inside the output directory that leads out of it: D and E look as if they were inside
    // and are not.
    ASSERT_TRUE(QFile::link(outside, out + "link"));
    // Comparing path text would not be enough. C begins with the output directory, yet
    // "sub/../../escape2.cfg" climbs from w/cp1/sub to w. E also needs a new folder behind the
    // link, so the check has to come before folders are made.
    const QString defs = definitions({
        {"A", "1", "file_variable", "../escape.cfg"},
        {"B", "2", "file_variable", outside + "/evil.cfg"},
        {"C", "3", "file_variable", out + "sub/../../escape2.cfg"},
        {"D", "4", "file_variable", out + "link/planted.cfg"},
        {"E", "5", "file_variable", out + "link/new/planted.cfg"},
        {"F", "6", "file_variable", "inside.cfg"},
        {"G", "7", "file_variable", out + "deeper/ok.cfg"},
    });
    ASSERT_TRUE(work.loadParameters(defs));
    // True as soon as one file is written. Of the seven, F and G pass and the other five are
    // counted as failed, so a caller has to look at failedFileCount() as well.
    EXPECT_TRUE(work.generateConfigFiles());
    EXPECT_EQ(work.generatedFiles(), (QStringList{out + "/inside.cfg", out + "deeper/ok.cfg"}));
    EXPECT_EQ(work.failedFileCount(), 5);
    EXPECT_EQ(readFile(out + "deeper/ok.cfg"), "[<G>]\n7\n");
    // Folders are listed as well as files, so a "new" folder made through the link would be
    // noticed.
    EXPECT_TRUE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_FALSE(QFile::exists(CGlobal::g_engineTmpDir.absolutePath() + "/w/escape2.cfg"));
    EXPECT_FALSE(QFile::exists(QDir::current().absoluteFilePath("../escape.cfg")));
    EXPECT_TRUE(configLog().contains("Refused to write component configuration file ../escape.cfg"));

    // On an output directory names are cut to their last part and stay
    // inside; "." and ".." name no file there.
    const QString flatOut = tmpPath("flat");
    CComponentConfigInfo flat(flatOut);
    // The last parts are x, evil.cfg, ".." and ".", so two files are written and two are counted
    // as failed.
    ASSERT_TRUE(flat.loadParameters(definitions({
        {"A", "1", "file_variable", "../x"},
        {"B", "2", "file_variable", "/etc/evil.cfg"},
        {"C", "3", "file_variable", ".."},
        {"D", "4", "file_variable", "."},
    })));
    EXPECT_TRUE(flat.generateConfigFiles());
    EXPECT_EQ(flat.generatedFiles(), (QStringList{flatOut + "/evil.cfg", flatOut + "/x"}));
    EXPECT_EQ(flat.failedFileCount(), 2);
    EXPECT_EQ(readFile(flatOut + "/x"), "[<A>]\n1\n");
    // This is where "../x" would land if it were resolved against the output directory instead of
    // being cut.
    EXPECT_FALSE(QFile::exists(tmpPath("x")));
}

TEST_F(ConfigModel, AFolderThatCannotBeCreatedFailsThatFileOnly)
{
    // A regular file where a folder is needed: mode bits do not matter, so
    // this holds for root as well.
    ASSERT_TRUE(fwrtest::writeFile(tmpPath("blocker"), "file"));
    CComponentConfigInfo blocked(tmpPath("blocker/X_conf"));
    ASSERT_TRUE(blocked.loadParameters(definitions({{"A", "1", "file_variable", "a.cfg"}})));
    // The model's only file failed, so the result is false; the second model below returns true
    // because b.cfg is still written.
    EXPECT_FALSE(blocked.generateConfigFiles());
    const QString expected = "Unable to create directory for generating component configuration "
                             "files " + tmpPath("blocker/X_conf") + "/a.cfg";
    EXPECT_EQ(blocked.lastError(), expected);
    // The failure is logged once, with the same text that lastError() gives.
    EXPECT_EQ(configLog().count(expected), 1);

    CComponentConfigInfo work("cp1", "w");
    const QString out = work.outputDir();
    // The regular file stands where A needs a folder, while B goes straight into the output
    // directory and is unaffected.
    ASSERT_TRUE(fwrtest::writeFile(out + "plainfile", "file"));
    ASSERT_TRUE(work.loadParameters(definitions({{"A", "1", "file_variable", out + "plainfile/a.cfg"},
                                                 {"B", "2", "file_variable", "b.cfg"}})));
    EXPECT_TRUE(work.generateConfigFiles());
    EXPECT_EQ(work.generatedFiles(), QStringList{out + "/b.cfg"});
    EXPECT_TRUE(work.lastError().startsWith("Unable to create directory"));
}

TEST_F(ConfigModel, FileVariableContentAndParameterInfo)
{
    CComponentConfigInfo model("cp1", "w");
    // Both arguments hold something beforehand, to show that a call with nothing to give leaves
    // them untouched.
    QStringList files{"kept"};
    QString content = "before\n";
    EXPECT_FALSE(model.getFileVariableContent(files, content));
    EXPECT_EQ(files, QStringList{"kept"});
    QList<SParamInfo> info{{"x", "y", "z"}};
    EXPECT_FALSE(model.getParamInfoList(info));
    EXPECT_EQ(info.size(), 1);

    ASSERT_TRUE(model.loadParameters(definitions({{"Z", "z1", "file_variable", "z.cfg"},
                                                  {"A", "a1", "file_variable", "etc/a.cfg"},
                                                  {" S ", " s1-value-Q ", "", " f ", true}})));
    ASSERT_TRUE(model.getFileVariableContent(files, content));
    const QString out = model.outputDir();
    // On success the file list is replaced and "kept" is gone, while the content is appended after
    // "before\n". The absolute path sorts first because "/" comes before "e", so Z's block
    // precedes A's.
    EXPECT_EQ(files, (QStringList{out + "/z.cfg", "etc/a.cfg"}));   // ascending order
    EXPECT_EQ(content, "before\n[<Z>]\nz1\n[<A>]\na1\n");
    EXPECT_FALSE(QFile::exists(out));   // content only, nothing written

    ASSERT_TRUE(model.getParamInfoList(info));
    // Entries are appended: the one already there plus three parameters make 4, in load order,
    // which puts S at index 3.
    ASSERT_EQ(info.size(), 4);
    EXPECT_EQ(info[3].name, "S");
    // An encrypted value is handed over as stored, only trimmed. The log entry names the parameter
    // and leaves decryption to the user of the list.
    EXPECT_EQ(info[3].value, "s1-value-Q");
    EXPECT_EQ(info[3].fileName, "f");
    EXPECT_TRUE(configLog().contains("Param [ S ] is encrypted hence needs decrpt before usage."));
    EXPECT_FALSE(configLog().contains("s1-value-Q"));
}

} // namespace
