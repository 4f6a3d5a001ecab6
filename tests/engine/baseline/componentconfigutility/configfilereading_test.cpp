// Reading configuration files: line normalisation, header names, the shell
// script reader and the keyed file reader.

#include "engine/baseline/componentconfigutility/componentconfigutility.h"

#include <QTextStream>

#include <gtest/gtest.h>

#include "configfixture.h"

namespace {

using fwrtest::ConfigTest;
using Pairs = CComponentConfigUtility::KeyValuePairs;

class ConfigFileReading : public ConfigTest
{
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        m_utility.reset(new CComponentConfigUtility(QString::fromLatin1(kKey)));
    }

    bool readShell(QString text, Pairs &pairs)
    {
        QTextStream stream(&text, QIODevice::ReadOnly);
        return util().readShellConfig(stream, pairs);
    }
    // The keyed reader and the pairs it gives; *ok the reader's result.
    Pairs readKeyed(QString text, bool *ok, QStringList *lines = nullptr)
    {
        QTextStream stream(&text, QIODevice::ReadOnly);
        QStringList kept;
        *ok = util().readConfigLines(stream, kept, {"a", "b", "port"});
        Pairs pairs;
        if (*ok)
            util().getKeyValuePairs(kept, pairs);
        if (lines)
            *lines = kept;
        return pairs;
    }

    // Built once the engine temp directory of the test is set.
    std::unique_ptr<CComponentConfigUtility> m_utility;
    CComponentConfigUtility &util() { return *m_utility; }
};

TEST_F(ConfigFileReading, LineNormalisationAndHeaderNames)
{
    EXPECT_TRUE(CComponentConfigUtility::normalizeLine(QString()).isNull());
    const QString empty = CComponentConfigUtility::normalizeLine("");
    EXPECT_TRUE(empty.isEmpty() && !empty.isNull());
    EXPECT_FALSE(CComponentConfigUtility::normalizeLine(" \t ").isNull());
    EXPECT_EQ(CComponentConfigUtility::normalizeLine("\t a\tb \t"), "a b");

    const struct {
        const char *line;
        const char *name;
        bool known;
    } headers[] = {
        {"[<Port>]", "Port", true},        // names match without regard to case
        {"[<  a >]", "a", true},
        {"[< >]", "", false},              // an empty name is never listed
        {"[<c>]", "c", false},             // not a parameter of the component
        {"[<[<a>]>]", "[<a>]", false},     // the first opening and the last closing marker go
        {"[<a>]b>]", "a>]b", false},
    };
    for (const auto &h : headers) {
        SCOPED_TRACE(h.line);
        EXPECT_EQ(CComponentConfigUtility::stripMarkers(h.line, "[<", ">]"), h.name);
        EXPECT_EQ(CComponentConfigUtility::isKnownParameter(h.line, "[<", ">]", {"a", "b", "port"}),
                  h.known);
    }
}

TEST_F(ConfigFileReading, ShellScripts)
{
    const struct {
        const char *text;
        bool valid;
        Pairs pairs;
    } cases[] = {
        // The form the export writes: quotes gone, escapes undone, the
        // blank after the keyword kept with the name.
        {"#!/bin/bash\nexport PORT=\"80\"\nexport P2=\"a\\$b\\\"c\\\\d\\`e\"\n"
         "rpm -Uvh --force pkg.rpm\n",
         true, {{" PORT", "80"}, {" P2", "a$b\"c\\d`e"}}},
        // Hand-written: a backslash before a letter stays; the last line
        // needs no line end.
        {"export DIR=c:\\temp\n\n\texport  X=1", true, {{" DIR", "c:\\temp"}, {"  X", "1"}}},
        // Only the leading keyword is dropped, whatever its case.
        {"export myexportdir=1\nEXPORT Up=2\nexportNoBlank=3", true,
         {{" myexportdir", "1"}, {" Up", "2"}, {"NoBlank", "3"}}},
        {"export EMPTY=\n", true, {}},                 // valid, no pair
        {"#!/bin/sh\nRPM -UVH x.rpm\n", true, {}},
        {"export A=\"x=y\"\n", false, {}},             // a second "=" spoils the file
        {"export A=1\n# a comment\n", false, {{" A", "1"}}},
        {"export A=1\nunset B\n", false, {{" A", "1"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Pairs pairs;
        EXPECT_EQ(readShell(c.text, pairs), c.valid);
        EXPECT_EQ(pairs, c.pairs);
    }
    EXPECT_TRUE(configLog().contains("Valid configuration lines = [4] Total lines = [4]"));
    EXPECT_TRUE(configLog().contains("Valid configuration lines = [1] Total lines = [2]"));
}

TEST_F(ConfigFileReading, KeyedFiles)
{
    const struct {
        const char *text;
        bool ok;
        Pairs pairs;
    } cases[] = {
        {"[<A>]\n1\n[<B>]\n2", true, {{"A", "1"}, {"B", "2"}}},
        {"[<A>]\n[<B>]\n2\n", true, {{"B", "2"}}},                 // A had no value
        {"[<A>]\nx\n\ty \n", true, {{"A", "x\ny"}}},
        {"// c\n# c\n\n[<Port>]\n8080\n", true, {{"Port", "8080"}}},
        {"[<A>]\n1\n[<B>]\n", true, {{"A", "1"}, {"B", ""}}},      // a last header keeps an empty value
        // The last line is examined like every other: a comment is skipped,
        // an unknown header refused.
        {"[<A>]\n1\n# end", true, {{"A", "1"}}},
        {"[<A>]\n1\n[<Z>]", false, {}},
        {"[<A>]\n1\n[<Z>]\n2\n", false, {}},
        {"[< >]\n1\n", false, {}},
        {"[<A>]\n1\n[<broken\n", false, {}},
        {"[<A>]\n1\nbroken>]\n", false, {}},
        // Values before any header: the file is read no further.
        {"1\n[<A>]\n2\n", true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        bool ok = false;
        EXPECT_EQ(readKeyed(c.text, &ok), c.pairs);
        EXPECT_EQ(ok, c.ok);
    }
    bool ok = false;
    QStringList lines;
    readKeyed("1\n[<A>]\n2\n", &ok, &lines);
    EXPECT_EQ(lines, QStringList({"1"}));
    readKeyed("[<A>]\n1\n[<broken\n", &ok, &lines);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_TRUE(configLog().contains("[ERROR]"));
    EXPECT_TRUE(configLog().contains("Parameter name is empty"));
}

TEST_F(ConfigFileReading, NewValuesRecord)
{
    const HSharedPtr root = util().createConfigData({{"A", "1"}, {"B", ""}});
    ASSERT_TRUE(root);
    EXPECT_EQ(root->className(), "tesk");
    bool ok = false;
    const HSharedPtr data = root->getHSharedPtr("config_file_data", &ok);
    ASSERT_TRUE(data);
    EXPECT_EQ(fwrtest::parseJson(data->toJson(CHIntent::JsonEmptyTexts::Keep)),
              fwrtest::parseJson("{\"param\":[{\"name__attr\":\"A\",\"value__attr\":\"1\"},"
                     "{\"name__attr\":\"B\",\"value__attr\":\"\"}]}"));
}

TEST_F(ConfigFileReading, FilesThatGiveNoValues)
{
    addConfigRow("c", "en", document({{"A", "0"}}));
    const struct {
        const char *name;
        const char *content;
        const char *message;
    } cases[] = {
        // Only a lower-case ".sh" selects the shell reader; as a keyed file
        // the export line stands before any header.
        {"x.SH", "#!/bin/bash\nexport A=1\n", "Unable to prepare the key-value pairs from the parameter list"},
        {"only.sh", "#!/bin/bash\nrpm -Uvh x.rpm\n", "Unable to prepare the key-value pairs from the parameter list"},
        {"bad.sh", "export A=1\nexport B=\"x=y\"\n", "Unable to prepare the key-value pairs from the parameter list"},
        {"unknown.cfg", "[<Q>]\n1\n", "No configurable parameter found in config file"},
        {"blank.cfg", "\n# only comments\n", "No configurable parameter found in config file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = putFile(QString("files/") + c.name, c.content);
        EXPECT_FALSE(util().importConfigFile("c", path, {"a"}));
        EXPECT_TRUE(configLog().contains(c.message));
    }
    EXPECT_EQ(storedValues("c", "en").value("A"), "0");
    // A value for a name the document does not define is not saved.
    EXPECT_FALSE(util().importConfigFile("c", putFile("files/other.sh", "export ZZ=1\n"), {"a"}));
    EXPECT_TRUE(util().lastError().isEmpty());
    EXPECT_TRUE(util().importConfigFile("c", putFile("files/good.sh", "export A=1\n"), {"a"}));
    EXPECT_EQ(storedValues("c", "en").value("A"), "1");
}

} // namespace
