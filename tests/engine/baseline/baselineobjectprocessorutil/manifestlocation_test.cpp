/*
 * Checks how CBaseLineObjectProcessorUtil finds a baseline's manifest folder and which files it
 * records from there. The tests lay out small folder trees below a temporary "site" folder, build
 * a utility for an id, location type, bundle and working location, call locateManifestFiles() and
 * then compare the public path and flag members and the log with what the layout calls for. The
 * locale test works differently: it starts this same test program again with another locale, and
 * the child reports its choice on standard output for the parent to read.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "support/testutil.h"
#include "support/utilfixture.h"

namespace {

using fwrtest::UtilTest;

// Links the two locale tests: the parent sets this variable to the bundle folder, and the child
// test skips itself when it is unset or empty, as in a normal run of the whole program.
const char kChildVar[] = "FWR_MANIFEST_LOCALE_CHILD";

// Creates files (and the folders above them) and folders (names ending in
// "/") below a base folder.
void makeLayout(const QString &base, const QStringList &entries)
{
    // A failed ASSERT leaves this helper only, not the calling test: the test is marked as failed
    // but goes on with an incomplete layout.
    for (const QString &e : entries) {
        if (e.endsWith('/'))
            ASSERT_TRUE(QDir().mkpath(base + '/' + e)) << e.toStdString();
        else
            ASSERT_TRUE(fwrtest::writeFile(base + '/' + e, "<x/>")) << e.toStdString();
    }
}

class ManifestLocation : public UtilTest
{
protected:
    QString root() const { return tmpPath("site"); }
    // An empty relative path gives a null string instead of the site folder itself, so "no
    // location" stays distinct from "the location is the root".
    QString abs(const QString &rel) const { return rel.isEmpty() ? QString() : root() + '/' + rel; }

    // Bundle and working location are given relative to the site. A null bundle stands for a
    // baseline without a bundle location.
    std::unique_ptr<CBaseLineObjectProcessorUtil> util(const QString &id, const QString &bundle,
                                                       const QString &type = "HTTP",
                                                       const QString &working = QString())
    {
        SBaseLineParams p = params(type, id);
        p.bundleLocation = bundle.isNull() ? QString() : abs(bundle);
        p.workingLocation = working.isEmpty() ? QString() : abs(working);
        return std::make_unique<CBaseLineObjectProcessorUtil>(p);
    }
};

TEST_F(ManifestLocation, SearchTable)
{
    struct Case
    {
        const char *title;
        QString id;
        QString type;
        QString bundle;       // relative to the site
        QString working;      // relative to the site
        QStringList layout;
        bool found;
        QString meta;         // expected meta file, relative; empty: none
        bool zeph;
        // Independent of "found": the folder can be logged although the meta file is not in it, as
        // in the case that holds just meta-cn.xml.
        QString logged;       // expected "manifest dir path", relative; empty: none
    };
    // The logged folder need not be the one that supplies the meta file. With bundle "a/packages",
    // an empty a/manifest and the meta file in a/packages/manifest, the log names a/manifest while
    // m_metaFilePath points into a/packages/manifest.
    const Case cases[] = {
        {"packages: the parent's manifest, never its zeph_manifest", "BL1", "HTTP", "a/Packages", "",
         {"a/Packages/", "a/manifest/meta-ja.xml", "a/zeph_manifest/meta-ja.xml"},
         true, "a/manifest/meta-ja.xml", false, "a/manifest"},
        {"packages with a trailing slash: the location's own folders", "BL1", "HTTP", "a/packages/", "",
         {"a/packages/manifest/meta-ja.xml", "a/manifest/meta-ja.xml"},
         true, "a/packages/manifest/meta-ja.xml", false, "a/packages/manifest"},
        {"packages: the meta file only in the second candidate", "BL1", "HTTP", "a/packages", "",
         {"a/manifest/", "a/packages/manifest/meta-ja.xml"},
         true, "a/packages/manifest/meta-ja.xml", false, "a/manifest"},
        {"swpackages: the grandparent's zeph_manifest", "BL1", "HTTP", "s/x/SWPackages", "",
         {"s/x/SWPackages/", "s/zeph_manifest/meta-ja.xml"},
         true, "s/zeph_manifest/meta-ja.xml", true, "s/zeph_manifest"},
        {"swpackages: a grandparent holding only manifest", "BL1", "HTTP", "s/x/swpackages", "",
         {"s/x/swpackages/", "s/manifest/meta-ja.xml"}, false, "", false, ""},
        {"other: zeph_manifest wins over manifest", "BL1", "HTTP", "b", "",
         {"b/zeph_manifest/meta-ja.xml", "b/manifest/meta-ja.xml"},
         true, "b/zeph_manifest/meta-ja.xml", true, "b/zeph_manifest"},
        {"other: manifest alone", "BL1", "HTTP", "b", "", {"b/manifest/meta-ja.xml"},
         true, "b/manifest/meta-ja.xml", false, "b/manifest"},
        {"other: a folder without the meta file", "BL1", "HTTP", "b", "", {"b/manifest/meta-cn.xml"},
         false, "", false, "b/manifest"},
        {"prerequisite id in lower case goes up whatever the last piece", "x_bp_prereq_7", "HTTP", "p/bundle", "",
         {"p/bundle/", "p/manifest/prerequisite_meta.xml", "p/manifest/meta-ja.xml"},
         true, "p/manifest/prerequisite_meta.xml", false, "p/manifest"},
        {"remote_only: the working location itself", "BL1", "Remote_Only", "b", "w",
         {"w/meta-ja.xml", "b/zeph_manifest/meta-ja.xml"}, true, "w/meta-ja.xml", false, ""},
        {"remote_only without a working location", "BL1", "remote_only", "b", "",
         {"b/zeph_manifest/meta-ja.xml"}, false, "", false, ""},
        {"no bundle location", "BL1", "HTTP", QString(), "", {"manifest/meta-ja.xml"}, false, "", false, ""},
    };
    // Each case gets its own folder (case0, case1, ...), so files laid out for one case cannot
    // satisfy the search of another.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        const QString site = QStringLiteral("case%1").arg(n++);
        QStringList layout;
        for (const QString &e : c.layout)
            layout << site + '/' + e;
        makeLayout(root(), layout);
        // Null has to be kept here. In the last case a plain concatenation would give "case11/",
        // and the search would then have a real location with manifest/meta-ja.xml right below it.
        const QString bundle = c.bundle.isNull() ? QString() : site + '/' + c.bundle;
        const QString working = c.working.isEmpty() ? QString() : site + '/' + c.working;
        auto u = util(c.id, bundle, c.type, working);

        EXPECT_EQ(u->locateManifestFiles(false), c.found);
        EXPECT_EQ(u->m_metaFilePath, c.meta.isEmpty() ? QString() : abs(site + '/' + c.meta));
        EXPECT_EQ(u->m_isZephManifest, c.zeph);
        const QString logged =
            c.logged.isEmpty() ? QString() : "manifest dir path: " + abs(site + '/' + c.logged) + "\n";
        // The log grows over all cases, so the checks below look for paths with this case's folder
        // in them. The slash after the folder name keeps "case1/" from matching "case10/", and the
        // line break in the expected text makes the path end where it should.
        const QString log = utilLog();
        if (logged.isEmpty())
            EXPECT_FALSE(log.contains("manifest dir path: " + abs(site + '/')));
        else
            EXPECT_TRUE(log.contains(logged)) << log.toStdString();
        EXPECT_FALSE(log.contains("[ERROR]"));
    }
}

TEST_F(ManifestLocation, RecordsTheFilesBesideTheMetaFile)
{
    // system-ja.xml is a decoy: under the C locale the plain system.xml has to be chosen although
    // the Japanese file lies beside it.
    makeLayout(root(), {"b/manifest/meta-ja.xml", "b/manifest/meta-cn.xml",
                        "b/manifest/revision_history-ja.xml", "b/manifest/revision_history-cn.xml",
                        "b/manifest/primary.xml", "b/manifest/system.xml", "b/manifest/device.xml",
                        "b/manifest/system-ja.xml"});
    auto u = util("BL1", "b");
    ASSERT_TRUE(u->locateManifestFiles(false));
    EXPECT_EQ(u->m_metaCnFilePath, abs("b/manifest/meta-cn.xml"));
    EXPECT_EQ(u->m_revisionHistoryFilePath, abs("b/manifest/revision_history-ja.xml"));
    EXPECT_EQ(u->m_revisionHistoryCnFilePath, abs("b/manifest/revision_history-cn.xml"));
    EXPECT_EQ(u->m_systemFilePath, abs("b/manifest/system.xml"));   // C locale: no suffix
    EXPECT_EQ(u->m_deviceFilePath, abs("b/manifest/device.xml"));
    EXPECT_TRUE(u->m_primaryXmlMode);
    EXPECT_TRUE(u->isManifestBaseline());

    // A prerequisite baseline records its meta file only.
    makeLayout(root(), {"p/bundle/", "p/manifest/prerequisite_meta.xml", "p/manifest/meta-cn.xml",
                        "p/manifest/primary.xml", "p/manifest/system.xml"});
    // The upper-case form of the prerequisite id, where the table above uses lower case.
    // primary.xml and system.xml are present in the folder, so the empty members below come from
    // the kind of baseline and not from absent files.
    auto pre = util("BP_PREREQ_1", "p/bundle");
    ASSERT_TRUE(pre->locateManifestFiles(false));
    EXPECT_EQ(pre->m_metaFilePath, abs("p/manifest/prerequisite_meta.xml"));
    EXPECT_TRUE(pre->m_metaCnFilePath.isEmpty());
    EXPECT_TRUE(pre->m_systemFilePath.isEmpty());
    EXPECT_FALSE(pre->m_primaryXmlMode);
    EXPECT_FALSE(pre->isManifestBaseline());
}

TEST_F(ManifestLocation, AblBaselineIsNoManifestBaselineAndNotInPrimaryMode)
{
    makeLayout(root(), {"b/manifest/meta-ja.xml", "b/manifest/primary.xml"});
    // Finding the meta file is not enough: with this id both flags stay false even though
    // primary.xml is there, while the plain "BL1" with primary.xml gets both.
    auto u = util("custom_bp_abl_3", "b");
    EXPECT_TRUE(u->locateManifestFiles(false));
    EXPECT_FALSE(u->m_primaryXmlMode);
    EXPECT_FALSE(u->isManifestBaseline());
}

TEST_F(ManifestLocation, WorkingLocationSearch)
{
    makeLayout(root(), {"w1/zeph_manifest/meta-ja.xml", "w2/other/"});
    // Nothing is laid out for bundle "b", so a hit can come only from the working location, which
    // the argument true selects.
    auto u = util("BL1", "b", "HTTP", "w1");
    EXPECT_TRUE(u->locateManifestFiles(true));
    EXPECT_EQ(u->m_metaFilePath, abs("w1/zeph_manifest/meta-ja.xml"));
    // The flag stays false although the hit lies in a zeph_manifest folder. A bundle search with
    // such a hit sets it.
    EXPECT_FALSE(u->m_isZephManifest);

    auto none = util("BL1", "b", "HTTP", "w2");
    EXPECT_FALSE(none->locateManifestFiles(true));
    // Unlike the searches with false in the table test, which log no error, a failed working
    // location search is reported as one.
    EXPECT_TRUE(utilLog().contains("[ERROR]"));
    EXPECT_TRUE(utilLog().contains("manifest or zeph_manifest directory does not exist"));
}

// The search runs once: later calls answer what it found, whatever happened
// to the files since.
TEST_F(ManifestLocation, AnswersStayTheSameForTheRun)
{
    makeLayout(root(), {"b/manifest/meta-ja.xml", "b/manifest/meta-cn.xml"});
    auto u = util("BL1", "b");
    ASSERT_TRUE(u->locateManifestFiles(false));
    ASSERT_TRUE(QFile::remove(abs("b/manifest/meta-cn.xml")));
    ASSERT_TRUE(QFile::remove(abs("b/manifest/meta-ja.xml")));
    EXPECT_TRUE(u->locateManifestFiles(false));
    EXPECT_TRUE(u->isManifestBaseline());
    EXPECT_EQ(u->m_metaCnFilePath, abs("b/manifest/meta-cn.xml"));

    // A failed search is remembered too: the files are created only after the first call, and none
    // of the later answers may pick them up.
    auto late = util("BL2", "c");
    EXPECT_FALSE(late->locateManifestFiles(false));
    makeLayout(root(), {"c/manifest/meta-ja.xml", "c/manifest/primary.xml"});
    EXPECT_FALSE(late->isManifestBaseline());
    EXPECT_FALSE(late->m_primaryXmlMode);
    EXPECT_TRUE(late->m_metaFilePath.isEmpty());
    // The one line comes from the first utility's first search. Its second call does not search
    // again, and "c" had no manifest folder when it was searched.
    EXPECT_EQ(utilLog().count("manifest dir path:"), 1);
}

// Runs only inside the child process that the locale test starts: prints the
// system and device files chosen in the folder named by the variable.
TEST(ManifestLocaleChild, Run)
{
    const QString dir = qEnvironmentVariable(kChildVar);
    if (dir.isEmpty())
        GTEST_SKIP() << "runs in the child process only";
    SBaseLineParams p;
    p.baselineId = "BL1";
    p.locationType = "HTTP";
    p.bundleLocation = dir;
    CBaseLineObjectProcessorUtil u(p);
    ASSERT_TRUE(u.locateManifestFiles(false));
    // File names only, one per line, for the parent to match. When no file was chosen the name is
    // empty and the line reads "DEVICE=".
    printf("SYSTEM=%s\nDEVICE=%s\n", qPrintable(QFileInfo(u.m_systemFilePath).fileName()),
           qPrintable(QFileInfo(u.m_deviceFilePath).fileName()));
}

TEST_F(ManifestLocation, SystemAndDeviceFilesFollowTheSystemLocale)
{
    // There is no plain device.xml, so only the Japanese locale has a device file to choose. For
    // system files the German locale falls back to system.xml.
    makeLayout(root(), {"b/manifest/meta-ja.xml", "b/manifest/system.xml",
                        "b/manifest/system-ja.xml", "b/manifest/system-cn.xml",
                        "b/manifest/device-ja.xml"});
    const struct { const char *locale; const char *system; const char *device; } cases[] = {
        {"ja_JP.UTF-8", "system-ja.xml", "device-ja.xml"},
        {"zh_CN.UTF-8", "system-cn.xml", ""},
        {"de_DE.UTF-8", "system.xml", ""},
    };
    for (const auto &c : cases) {
        // /proc/self/exe leads to the running test program, so the test needs Linux. The filter
        // limits the child to the one test that prints the choice.
        const auto r = fwrtest::runProcess(
            QFileInfo("/proc/self/exe").canonicalFilePath(), {"--gtest_filter=ManifestLocaleChild.Run"},
            {QString(kChildVar) + "=" + abs("b"), QString("LC_ALL=") + c.locale,
             QString("LANG=") + c.locale});
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.out.constData();
        const QString out = QString::fromUtf8(r.out);
        // The line break in the pattern makes the match exact: without it, an expected empty
        // device name would match whatever follows "DEVICE=". These checks also catch a child that
        // skipped its test, since that would exit with 0 but print neither line.
        EXPECT_TRUE(out.contains(QString("SYSTEM=%1\n").arg(c.system))) << c.locale << out.toStdString();
        EXPECT_TRUE(out.contains(QString("DEVICE=%1\n").arg(c.device))) << c.locale << out.toStdString();
    }
}

} // namespace
