/*
 * Exercises CMapping, which reads a mapping file into two public maps: firmware ID to a list of
 * system names, and system name to effective date. The fixture points the engine's application
 * folder at a temporary one, so readMappingFile looks for assets/mapping.xml there. A test copies
 * a data file into that place or calls addSystem directly, then checks the maps and the log text.
 * The instance hangs on a static pointer, so the fixture deletes it before and after each test to
 * keep entries from carrying over.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "engine/baseline/mapping/mapping.h"
#include "engine/global/global.h"
#include "engine/logger/logger.h"
#include "support/templogger.h"
#include "support/testutil.h"

namespace {

// A synchronous logger on a temporary main log, with debug entries on.
class MappingTest : public fwrtest::LoggedTest
{
protected:
    void SetUp() override
    {
        // Deleting a null pointer does nothing, so this works whether or not an instance is left
        // over. The delete also resets mpProcessor, as OneInstance checks, so the next getInstance
        // builds a new object.
        delete CMapping::mpProcessor;
        // Saved before the assertion below: TearDown runs even when SetUp fails there, and it
        // would otherwise restore a folder that was never recorded.
        m_savedAppDir = CGlobal::g_engineAppDir;
        ASSERT_TRUE(QDir().mkpath(tmpPath("app/assets")));
        CGlobal::g_engineAppDir = QDir(tmpPath("app"));
    }
    void TearDown() override
    {
        delete CMapping::mpProcessor;
        CGlobal::g_engineAppDir = m_savedAppDir;
    }

    // Puts a fixture in place as the application's mapping file.
    void install(const char *fixture)
    {
        // QFile::copy refuses to overwrite, so a test that installs more than one fixture must
        // remove the previous file first.
        ASSERT_TRUE(QFile::copy(QStringLiteral(FWR_TEST_DATA_DIR "/mapping/") + fixture,
                                mappingPath()));
    }
    QString mappingPath() const { return tmpPath("app/assets/mapping.xml"); }

    QDir m_savedAppDir;
};

} // namespace

TEST_F(MappingTest, OneInstance)
{
    CMapping *first = CMapping::getInstance();
    EXPECT_EQ(CMapping::getInstance(), first);
    EXPECT_TRUE(first->firmwareIdSystemMap.isEmpty());
    EXPECT_TRUE(first->systemEffectiveDateMap.isEmpty());
    delete first;
    // The reset pointer keeps the delete in TearDown from freeing the object a second time.
    EXPECT_EQ(CMapping::mpProcessor, nullptr);
}

TEST_F(MappingTest, SystemsFillBothMaps)
{
    CMapping *m = CMapping::getInstance();
    // The name is trimmed before use, so this entry and the later "Alpha" share one date key, and
    // 2021-06-30 replaces 2020-01-01.
    m->addSystem("  Alpha  ", "P70", "2020-01-01");
    m->addSystem("Beta", "P70", "");
    m->addSystem("Alpha", "P71", "2021-06-30");
    m->addSystem("Gamma", "", "2022-01-01");
    m->addSystem("   ", "P72", "2022-01-01");

    EXPECT_EQ(m->firmwareIdSystemMap.value("P70"), QStringList({"Alpha", "Beta"}));
    EXPECT_EQ(m->firmwareIdSystemMap.value("P71"), QStringList({"Alpha"}));
    // P72 is no key because its name is blank after trimming, and Gamma adds none because its ID
    // is empty.
    EXPECT_EQ(m->firmwareIdSystemMap.size(), 2);
    EXPECT_EQ(m->systemEffectiveDateMap.value("Alpha"), "2021-06-30");
    EXPECT_EQ(m->systemEffectiveDateMap.size(), 1);

    const QString text = log();
    EXPECT_TRUE(text.contains("Alpha server has effective date 2020-01-01"));
    EXPECT_TRUE(text.contains("Beta server has empty effective date"));
    EXPECT_TRUE(text.contains("Gamma server has empty firmware ID"));
    // Gamma does have a date, but the empty ID ends its handling before the date is stored or
    // logged.
    EXPECT_FALSE(text.contains("Gamma server has effective date"));
    EXPECT_TRUE(text.contains("mapping.xml file has an empty server name"));
}

TEST_F(MappingTest, ReadsTheFileInFileOrder)
{
    install("mapping.xml");
    CMapping *m = CMapping::getInstance();
    m->readMappingFile();

    EXPECT_EQ(m->firmwareIdSystemMap.value("P70"), QStringList({"Alpha Gen1", "Beta Gen1"}));
    EXPECT_EQ(m->firmwareIdSystemMap.value("P71"), QStringList({"Alpha Gen1"}));
    // A name element without attributes is read as plain text.
    EXPECT_EQ(m->firmwareIdSystemMap.value("P76"), QStringList({"Delta Gen3"}));
    EXPECT_EQ(m->firmwareIdSystemMap.keys().size(), 3);
    // The later date of a name replaces the earlier one.
    EXPECT_EQ(m->systemEffectiveDateMap.value("Alpha Gen1"), "2021-06-30");
    EXPECT_EQ(m->systemEffectiveDateMap.size(), 1);

    const QString text = log();
    EXPECT_TRUE(text.contains("Reading the mapping file " + mappingPath()));
    EXPECT_TRUE(text.contains("Completed reading the mapping file"));
    EXPECT_TRUE(text.contains("Gamma Gen2 server has empty firmware ID"));
    EXPECT_TRUE(text.contains("Epsilon Gen4 server has empty firmware ID"));
    EXPECT_FALSE(text.contains("Gamma Gen2 server has effective date"));
    EXPECT_TRUE(text.contains("Beta Gen1 server has empty effective date"));
    EXPECT_TRUE(text.contains("Delta Gen3 server has empty effective date"));
    // The blank name and the name element without text; the two systems
    // without a name element pass without a line.
    EXPECT_EQ(text.count("mapping.xml file has an empty server name"), 2);
    EXPECT_FALSE(text.contains("P74"));
    EXPECT_FALSE(text.contains("P75"));

    // A second reading appends the names again.
    m->readMappingFile();
    EXPECT_EQ(m->firmwareIdSystemMap.value("P70"),
              QStringList({"Alpha Gen1", "Beta Gen1", "Alpha Gen1", "Beta Gen1"}));
    EXPECT_EQ(m->systemEffectiveDateMap.size(), 1);
}

TEST_F(MappingTest, OneSystemFile)
{
    install("mapping_one.xml");
    CMapping *m = CMapping::getInstance();
    m->readMappingFile();
    EXPECT_EQ(m->firmwareIdSystemMap.value("U30"), QStringList({"Solo Gen10"}));
    EXPECT_EQ(m->systemEffectiveDateMap.value("Solo Gen10"), "2019-11-11");
    EXPECT_TRUE(log().contains("Solo Gen10 server has effective date 2019-11-11"));
}

TEST_F(MappingTest, UnusableFilesLeaveTheMapsEmpty)
{
    const struct {
        const char *fixture; // null: no file at all
        const char *line;
    } cases[] = {
        {nullptr, "[WARN]"},
        {"mapping_broken.xml", "Error in reading the mapping file"},
        {"mapping_otherroot.xml", "file not processed by HIntent for systems tag"},
        // "systems" below another document element is not the mapping.
        {"mapping_nested.xml", "file not processed by HIntent for systems tag"},
        {"mapping_nosystem.xml", "file not processed by HIntent for system tag"},
        {"mapping_empty.xml", "file not processed by HIntent for system tag"},
    };
    for (const auto &c : cases) {
        // On the first pass there is nothing to remove and the result is ignored; later passes
        // need it so that the copy can succeed.
        QFile::remove(mappingPath());
        if (c.fixture)
            install(c.fixture);
        // A new instance for each case, so that the empty maps are the result of this file alone.
        delete CMapping::mpProcessor;
        CMapping *m = CMapping::getInstance();
        m->readMappingFile();
        EXPECT_TRUE(m->firmwareIdSystemMap.isEmpty()) << c.line;
        EXPECT_TRUE(m->systemEffectiveDateMap.isEmpty()) << c.line;
        EXPECT_TRUE(log().contains(c.line)) << (c.fixture ? c.fixture : "no file");
    }
    const QString text = log();
    EXPECT_TRUE(text.contains("The mapping xml file does not exist."));
    EXPECT_TRUE(text.contains(mappingPath() + " file not processed by HIntent for systems tag"));
    // The log runs on over all six cases, so this is a total: two of the readings end without the
    // completion line.
    EXPECT_EQ(text.count("Completed reading the mapping file"), 4);
}
