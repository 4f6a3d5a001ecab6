/*
 * Checks how a baseline is cut down to the operating systems its location is filtered for, both in
 * the database and in the bundle XML. The fixture stores a baseline row with its operating systems
 * and puts the matching bundle file into the location's working directory. A test then builds a
 * CBaseLineObject from the two ids, which reads those rows, so everything has to be seeded before
 * the object is made. After the call, the results are read back from the row, the CBaseLineOS
 * table, the directory and the log. The failure tests check that the old state survives along with
 * the return code.
 */
#include <gtest/gtest.h>

#include <QDomDocument>

#include <algorithm>

#include "engine/baseline/baselineobject/baselineobject_fixture.h"

namespace {

using fwrtest::BaselineRow;
using fwrtest::LocationRow;

// Both pointers refer to string literals, which seed() converts with fromLatin1, so the text has
// to stay within Latin-1.
struct Os {
    const char *name, *key;
};

// Baseline B ("Base1") with four operating systems, at a location filtered
// for windows and linux, with its bundle file in the working location.
class BundleXml : public fwrtest::BaselineObject
{
protected:
    // gtest does not chain SetUp by itself, so the base version has to be called here, before
    // anything uses its paths or rows.
    void SetUp() override
    {
        fwrtest::BaselineObject::SetUp();
        m_work = tmpPath(QStringLiteral("work"));
        ASSERT_TRUE(QDir().mkpath(m_work));
        // One system matches windows, one matches linux, one counts for both and one for neither.
        // Four rows go in and four come out, but not the same four: SOL11 drops out and QNX7
        // appears twice.
        seed(QStringLiteral("B"), {{"Windows Server 2022", "WIN2022"},
                                   {"Red Hat Enterprise Linux 9", "RHEL9"},
                                   {"Quenix 7", "QNX7"},
                                   {"Solaris 11", "SOL11"}});
        ASSERT_TRUE(QFile::copy(QStringLiteral(FWR_TEST_DATA_DIR "/baselineobject/B.xml"), file("B.xml")));
    }

    // Stores one baseline with its operating systems at LOC1. It must return void, because the
    // ASSERT macros leave the function with a plain return; a failure here ends only this helper,
    // not its caller.
    void seed(const QString &id, const QList<Os> &oses)
    {
        std::unique_ptr<CHIntent> row(CHIntent::createObject(QStringLiteral("CBaseLineData"), false));
        row->setString(QStringLiteral("bundle_id"), id);
        row->setString(QStringLiteral("location_id"), QStringLiteral("LOC1"));
        row->setString(QStringLiteral("name"), QStringLiteral("Base1"));
        // With the filter of windows and linux, readme.txt is dropped and three components remain.
        // They come out as b.exe, a.rpm, c.deb, so the order follows the filter words and not this
        // list.
        row->setStringList(QStringLiteral("comp_list"),
                           {QStringLiteral("a.rpm"), QStringLiteral("b.exe"), QStringLiteral("c.deb"),
                            QStringLiteral("readme.txt")});
        for (const Os &os : oses) {
            std::unique_ptr<CHIntent> r(CHIntent::createObject(QStringLiteral("CBaseLineOS"), false));
            r->setString(QStringLiteral("operating_system_name"), QString::fromLatin1(os.name));
            r->setString(QStringLiteral("operating_system_key"), QString::fromLatin1(os.key));
            r->setString(QStringLiteral("platform"), QStringLiteral("x64"));
            // Each system gets the same platform and version numbers, so the XML checks can
            // compare every entry with the same literals: major 9, minor 2, sr 1.
            r->setString(QStringLiteral("major"), QStringLiteral("9"));
            r->setString(QStringLiteral("minor"), QStringLiteral("2"));
            r->setString(QStringLiteral("service_release"), QStringLiteral("1"));
            row->appendToHIntentList(QStringLiteral("operating_system"), r.get(), true);
        }
        // This one save also stores the operating systems appended above; they are not saved
        // separately, yet osKeys() finds them in their own table.
        ASSERT_GT(row->save(-1, QString()), 0);
        LocationRow l;
        l.working = m_work;
        l.filterOs = QStringList{QStringLiteral("windows"), QStringLiteral("linux")};
        // A test may call seed() again for another baseline. All of them share LOC1, so the
        // location row is written by the first call only.
        if (CHIntent::count(QStringLiteral("CBaseLineLocationTable")) == 0) {
            ASSERT_TRUE(fwrtest::saveLocationRow(l));
        }
    }

    QString file(const char *name) const { return m_work + QLatin1Char('/') + QString::fromLatin1(name); }

    // Reads the whole CBaseLineOS table, whichever baseline a row belongs to, and keeps
    // duplicates. The keys are sorted so that the comparison does not depend on the order in which
    // rows are found.
    static QStringList osKeys()
    {
        bool ok = false;
        QStringList keys;
        for (const HSharedPtr &os : CHIntent::findAll(QStringLiteral("CBaseLineOS"), &ok))
            keys << fwrtest::text(os, "operating_system_key");
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    // Collects direct children only, not deeper descendants. A null parent gives an empty list, so
    // a missing element in a caller's chain shows up as a wrong size and not as a crash.
    static QList<QDomElement> children(const QDomElement &parent, const char *tag)
    {
        QList<QDomElement> out;
        for (QDomElement e = parent.firstChildElement(QString::fromLatin1(tag)); !e.isNull();
             e = e.nextSiblingElement(QString::fromLatin1(tag)))
            out << e;
        return out;
    }

    // Also stored as the location's working directory, so the object reads and writes the very
    // files the tests look at.
    QString m_work;
};

TEST_F(BundleXml, FilteredForWindowsAndLinux)
{
    CBaseLineObject object(QStringLiteral("LOC1"), QStringLiteral("B"));
    // The filtered component list is already there after construction, before any filtering of the
    // stored baseline is asked for.
    ASSERT_EQ(object.params().componentList,
              (QStringList{QStringLiteral("b.exe"), QStringLiteral("a.rpm"), QStringLiteral("c.deb")}));
    ASSERT_EQ(object.createOsFilteredBaseline(), 0);

    // The source is moved aside unchanged; the filtered copy takes its place.
    EXPECT_FALSE(QFileInfo::exists(file("B.xml")));
    EXPECT_EQ(fwrtest::readFile(file("ORIG_B.xml")),
              fwrtest::readFile(QStringLiteral(FWR_TEST_DATA_DIR "/baselineobject/B.xml")));
    // The file name is the baseline id, an underscore and the filter words run together: B, then
    // windows and linux, gives B_windowslinux.xml.
    const QByteArray written = fwrtest::readFile(file("B_windowslinux.xml"));
    ASSERT_FALSE(written.isEmpty());
    // The 46 bytes are the XML declaration (38), one newline and the 7 characters of the opening
    // tag's start.
    EXPECT_EQ(written.left(46).toStdString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<bundle");
    // One element per line: no blank lines between them.
    for (const QByteArray &line : written.split('\n').mid(1, written.count('\n') - 1))
        EXPECT_FALSE(line.trimmed().isEmpty());

    // The row: new name, the filtered list, and one operating system per
    // matching pair (Quenix answers both words).
    const HSharedPtr row = fwrtest::baselineRow(QStringLiteral("B"));
    bool ok = false;
    EXPECT_EQ(fwrtest::text(row, "name"), "Base1(windows,linux only)");
    EXPECT_EQ(row->getStringList(QStringLiteral("comp_list"), &ok), object.params().componentList);
    EXPECT_EQ(row->getInt(QStringLiteral("total_no_of_component"), &ok), 3);
    EXPECT_EQ(osKeys(), (QStringList{"QNX7", "QNX7", "RHEL9", "WIN2022"}));
    // The row lists four systems and the table above holds four, so no old entry is left behind
    // without an owner.
    EXPECT_EQ(row->getHIntentList(QStringLiteral("operating_system"), &ok).size(), 4);

    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(written));
    const QDomElement root = doc.documentElement();
    EXPECT_EQ(root.tagName(), "bundle");
    EXPECT_EQ(root.attribute(QStringLiteral("schema")), "2");
    EXPECT_EQ(root.firstChildElement(QStringLiteral("version")).text(), "2026.12.0");
    const QDomElement description = root.firstChildElement(QStringLiteral("description"));
    EXPECT_EQ(description.text(), "Service pack for rack servers");
    EXPECT_EQ(description.attribute(QStringLiteral("lang")), "en");

    const QList<QDomElement> names = children(root.firstChildElement(QStringLiteral("name")), "name_xlate");
    // Both language entries survive, and the loop below expects the same new name in each,
    // whatever the language.
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names.at(0).attribute(QStringLiteral("lang")), "en");
    EXPECT_EQ(names.at(1).attribute(QStringLiteral("lang")), "ja");
    for (const QDomElement &n : names)
        EXPECT_EQ(n.text(), "Base1(windows,linux only)");

    const QList<QDomElement> packages = children(root.firstChildElement(QStringLiteral("contents")), "package");
    QStringList packageNames;
    for (const QDomElement &p : packages) {
        packageNames << p.text();
        EXPECT_EQ(p.attribute(QStringLiteral("install")), "yes");
    }
    // QStringList comparison includes the order, so the packages must be written in the order of
    // the filtered list.
    EXPECT_EQ(packageNames, object.params().componentList);

    const QList<QDomElement> oses =
        children(root.firstChildElement(QStringLiteral("operating_systems")), "operating_system");
    const QList<QDomElement> supported =
        children(root.firstChildElement(QStringLiteral("prerequisites"))
                     .firstChildElement(QStringLiteral("supported_operating_systems")),
                 "supported_operating_system");
    // These two are fatal checks because the loop below indexes both lists up to 3.
    ASSERT_EQ(oses.size(), 4);
    ASSERT_EQ(supported.size(), 4);
    QStringList keys;
    for (int i = 0; i < 4; ++i) {
        keys << oses.at(i).attribute(QStringLiteral("key"));
        // Both lists in the same order.
        const QString name = oses.at(i).firstChildElement(QStringLiteral("operating_system_xlate")).text();
        EXPECT_EQ(supported.at(i).attribute(QStringLiteral("name")), name);
        EXPECT_EQ(supported.at(i).attribute(QStringLiteral("sr")), "1");
        EXPECT_EQ(supported.at(i).attribute(QStringLiteral("minor")), "2");
        EXPECT_EQ(supported.at(i).attribute(QStringLiteral("major")), "9");
        EXPECT_EQ(supported.at(i).attribute(QStringLiteral("platform")), "x64");
    }
    // Sorted only after the loop, which needs the document order to pair the two lists. Which
    // order the file uses is not pinned down here.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (QStringList{"QNX7", "QNX7", "RHEL9", "WIN2022"}));

    // A second run finds no source and rewrites the filtered file in place.
    EXPECT_EQ(object.createOsFilteredBaseline(), 0);
    // The new name is built from the stored one, which already carries the suffix of the first
    // run, so it now appears twice.
    EXPECT_EQ(fwrtest::text(fwrtest::baselineRow(QStringLiteral("B")), "name"),
              "Base1(windows,linux only)(windows,linux only)");
    EXPECT_TRUE(QFileInfo::exists(file("ORIG_B.xml")));
}

TEST_F(BundleXml, AFailedSaveKeepsTheOldOperatingSystems)
{
    // The row cannot be stored: the deletion of its operating systems is
    // undone with it.
    {
        DBConnectionPtr c = CDBConnectionPool::getInstance()->getConnection();
        // The seeded row exists already, so saving it is an UPDATE and hits this trigger, while
        // deletes from CBaseLineOS still go through. ABORT undoes only the failing statement, not
        // earlier ones of the same transaction; the old systems come back only if the whole
        // transaction is rolled back.
        CDBStatement *st = c->createStatement(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE UPDATE ON CBaseLineData BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        ASSERT_NE(st, nullptr);
        ASSERT_TRUE(st->execute());
        c->releaseStatement(st);
        CDBConnectionPool::getInstance()->releaseConnection(c, false);
    }
    CBaseLineObject object(QStringLiteral("LOC1"), QStringLiteral("B"));
    // A failed save has its own return code, different from the 4 that the file failures below
    // give.
    EXPECT_EQ(object.createOsFilteredBaseline(), 3023);
    EXPECT_EQ(osKeys(), (QStringList{"QNX7", "RHEL9", "SOL11", "WIN2022"}));
    EXPECT_EQ(fwrtest::text(fwrtest::baselineRow(QStringLiteral("B")), "name"), "Base1");
    // The directory is as it was too: the source has not been moved aside and no filtered copy
    // exists.
    EXPECT_TRUE(QFileInfo::exists(file("B.xml")));
    EXPECT_FALSE(QFileInfo::exists(file("B_windowslinux.xml")));
    EXPECT_TRUE(baselineLog().contains(QStringLiteral("Save to DB failed")));
}

TEST_F(BundleXml, FilesThatCannotBeUsed)
{
    struct Case {
        const char *name;
        bool source, filtered;
        const char *logged;
    };
    // The order of the rows matters. The filtered file written for the second case is never
    // removed, so the case that needs it absent has to come first.
    const Case cases[] = {
        {"neither file", false, false, "Unable to parse bundle xml %1/B_windowslinux.xml"},
        {"both files", true, true, "Failed to copy from %1/B.xml to %1/B_windowslinux.xml"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away the copy made by SetUp or by the previous case, so that each case starts with
        // only the source it asks for.
        QFile::remove(file("B.xml"));
        if (c.source) {
            ASSERT_TRUE(fwrtest::writeFile(file("B.xml"), "<bundle/>"));
        }
        if (c.filtered) {
            ASSERT_TRUE(fwrtest::writeFile(file("B_windowslinux.xml"), "<old/>"));
        }
        CBaseLineObject object(QStringLiteral("LOC1"), QStringLiteral("B"));
        EXPECT_EQ(object.createOsFilteredBaseline(), 4);
        const QString log = baselineLog();
        // One arg() call replaces every %1 in the text, so the message with two paths gets the
        // directory in both places.
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.logged).arg(m_work)));
        EXPECT_TRUE(log.contains(QStringLiteral("Unable to create new bundle xml")));
        // A source that was there must still be under its own name, and a filtered file that was
        // there keeps its old content.
        EXPECT_EQ(QFileInfo::exists(file("B.xml")), c.source);
        if (c.filtered) {
            EXPECT_EQ(fwrtest::readFile(file("B_windowslinux.xml")), "<old/>");
        }
    }
}

TEST_F(BundleXml, BaselineIdThatIsNoPlainFileNameChangesNothing)
{
    seed(QStringLiteral("../B"), {{"Windows Server 2022", "W"}});
    CBaseLineObject object(QStringLiteral("LOC1"), QStringLiteral("../B"));
    EXPECT_EQ(object.createOsFilteredBaseline(), 4);
    EXPECT_EQ(fwrtest::text(fwrtest::baselineRow(QStringLiteral("../B")), "name"), "Base1");
    // Four systems from SetUp and the one seeded above make five.
    EXPECT_EQ(CHIntent::count(QStringLiteral("CBaseLineOS")), 5);
    // Taken from the working directory, this id would point one level up, so the search is made
    // there. The pattern also catches names with a prefix or a suffix, such as ORIG_B.xml.
    EXPECT_EQ(QDir(tmpPath(QString())).entryList(QStringList{QStringLiteral("*B*.xml")}, QDir::Files).size(), 0);
}

// An operating system without a name keeps its (empty) element; a plain-text
// name element of the source keeps its text.
TEST_F(BundleXml, EmptyOperatingSystemNameAndPlainName)
{
    seed(QStringLiteral("E"), {{"", "NONAME"}});
    // This source has neither an operating_systems nor a prerequisites element, yet both are
    // expected in the result, so the writer has to create them.
    ASSERT_TRUE(fwrtest::writeFile(file("E.xml"), "<bundle><name>Plain</name><contents/></bundle>"));
    CBaseLineObject object(QStringLiteral("LOC1"), QStringLiteral("E"));
    // Called directly with the row as seeded, without the step that filters its operating systems,
    // so the nameless one reaches the writer.
    EXPECT_EQ(object.writeFilteredBundleXml(fwrtest::baselineRow(QStringLiteral("E")), QStringLiteral("New")), 0);

    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(fwrtest::readFile(file("E_windowslinux.xml"))));
    const QDomElement root = doc.documentElement();
    // The name passed in does not replace this text: it goes into name_xlate children, as in the
    // first test, and this source has none.
    EXPECT_EQ(root.firstChildElement(QStringLiteral("name")).text(), "Plain");
    const QList<QDomElement> oses =
        children(root.firstChildElement(QStringLiteral("operating_systems")), "operating_system");
    ASSERT_EQ(oses.size(), 1);
    EXPECT_EQ(oses.first().attribute(QStringLiteral("key")), "NONAME");
    const QDomElement xlate = oses.first().firstChildElement(QStringLiteral("operating_system_xlate"));
    // A null element also returns empty text, so its presence has to be checked separately from
    // its content.
    EXPECT_FALSE(xlate.isNull());
    EXPECT_TRUE(xlate.text().isEmpty());
    const QList<QDomElement> supported =
        children(root.firstChildElement(QStringLiteral("prerequisites"))
                     .firstChildElement(QStringLiteral("supported_operating_systems")),
                 "supported_operating_system");
    ASSERT_EQ(supported.size(), 1);
    // Asks for the attribute itself, since attribute() returns an empty string for a missing one
    // as well as for an empty one.
    EXPECT_TRUE(supported.first().hasAttribute(QStringLiteral("name")));
}

} // namespace
