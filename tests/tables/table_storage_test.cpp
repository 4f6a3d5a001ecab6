/*
 * Saves objects through the library into a real SQLite file and reads the file back over a second,
 * read-only connection, so the checks rest on what is on disk and not only on what the library
 * reports. The fixture gives each test its own temporary file, points the shared connection pool
 * at it and creates the tables before the test body runs. The expected schema is derived from the
 * class prototypes through tagOf and sqlTypeOf, so these two must follow the library's column
 * naming. The save calls are judged by their return value, a positive row id when stored and 0
 * when refused, and then by row and link counts.
 */
#include <gtest/gtest.h>

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <string>
#include <vector>

#include "common/hintent/dbconnectionpool.h"
#include "common/hintent/hintent.h"
#include "tables/baselinecomponentxref.h"
#include "tables/baselinedata.h"
#include "tables/baselinelocationtable.h"
#include "tables/baselineservers.h"
#include "tables/component.h"
#include "tables/componentpayload.h"
#include "tables/componenttext.h"
#include "tables/device.h"
#include "tables/operatingsystem.h"
#include "tables/revision.h"
#include "tables/status.h"
#include "tables/swkey.h"
#include "tables/tasks.h"

// The tables of the engine database as the library, linked as the worker
// links it, creates and fills them: every registered class on a fresh file,
// a whole component tree, and the unique indexes.

namespace {

// Read-only look at the database file, beside the library's own connections.
class RawDb
{
public:
    explicit RawDb(const QString &path)
    {
        // SQLITE_OPEN_READONLY does not create a missing file, so a RawDb has to be built after
        // the fixture's SetUp has made the database.
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
    }
    // sqlite3_close succeeds only when no prepared statement is left open, which is why rows()
    // finalizes its statement before it returns.
    ~RawDb() { sqlite3_close(m_db); }

    // Every row of a query, the columns of a row joined by "|".
    QStringList rows(const QString &sql) const
    {
        QStringList result;
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            // The ASSERT macros need a function that returns void, so a bad query is recorded with
            // ADD_FAILURE and an empty list is returned. The test goes on but is already marked
            // failed, even where the caller expects no rows.
            ADD_FAILURE() << "cannot prepare " << sql.toStdString() << ": "
                          << sqlite3_errmsg(m_db);
            return result;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList cols;
            // A NULL column gives a null pointer, which fromUtf8 turns into a null string, so NULL
            // and empty text look the same in the joined row. fromUtf8 also copies the bytes,
            // which SQLite keeps valid only until the next step.
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                cols << QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
            result << cols.join(QLatin1Char('|'));
        }
        sqlite3_finalize(st);
        return result;
    }
    QString value(const QString &sql) const
    {
        // Only the first row counts; a query without rows gives a null string.
        const QStringList r = rows(sql);
        return r.isEmpty() ? QString() : r.first();
    }
    int count(const QString &table) const
    {
        // A table that cannot be queried would read as 0 here, but rows() has by then recorded a
        // failure, so it cannot pass for an empty table.
        return value(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
    }

private:
    sqlite3 *m_db = nullptr;
};

// Makes lists comparable where SQLite promises no order. The list is taken by value, so the
// caller's copy keeps its order, and duplicates stay in, so a name that appears twice still shows
// as a difference. The std::string result is printed readably by gtest.
std::string sorted(QStringList list)
{
    list.sort();
    return list.join(QLatin1Char(',')).toStdString();
}

// Gives the suffix that follows "_h_" in a column name. A member type without a tag yields "?",
// which then stands in the expected column name and lets the failed comparison point at the
// member.
const char *tagOf(int type)
{
    switch (type) {
    case QVariant::String: return "STRING";
    case QVariant::LongLong: return "LONGLONG";
    case QVariant::Bool: return "BOOL";
    case QVariant::StringList: return "STRINGLIST";
    default: break;
    }
    if (type == CHIntent::m_hintentlist_id)
        return "HINTENTLIST";
    if (type == CHIntent::m_hsharedptr_id)
        return "HINTENT";
    return "?";
}

QString sqlTypeOf(const QString &tag)
{
    if (tag == QLatin1String("LONGLONG"))
        return QStringLiteral("INTEGER");
    if (tag == QLatin1String("BOOL"))
        return QStringLiteral("VARCHAR(6)");
    // The remaining tags, STRING, STRINGLIST, HINTENT and HINTENTLIST, all share the TEXT type, so
    // only the column name tells them apart.
    return QStringLiteral("TEXT");
}

class TableStorage : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // database without its tables.
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("engine.pdb"));
        // The pool is shared by all tests in the process, so it is reset before it is given the
        // new path; otherwise state from an earlier test could carry over.
        CDBConnectionPool::getInstance()->reset();
        CDBConnectionPool::getInstance()->setDatabase(m_path);
        ASSERT_TRUE(CHIntent::createTables());
    }
    // Runs before m_dir is destroyed, so the pool is reset while the directory holding the
    // database file still exists.
    void TearDown() override { CDBConnectionPool::getInstance()->reset(); }

    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(TableStorage, FreshDatabaseGetsEveryTableWithLinkTableAndUniqueIndex)
{
    RawDb db(m_path);
    const QStringList classes = CHIntent::mp_registeredClasses->keys();
    // The loops below take their class names from the registry itself, so a class that failed to
    // register would simply not be looked at. The fixed count catches that, and has to change when
    // a class is added or removed.
    ASSERT_EQ(classes.size(), 38);

    // Two tables are expected per class, so 38 classes make 76; the query leaves out SQLite's own
    // sqlite_ tables.
    QStringList expectedTables;
    for (const QString &c : classes)
        expectedTables << c << c + QStringLiteral("_polymorphic");
    EXPECT_EQ(sorted(db.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' "
                                            "AND name NOT LIKE 'sqlite_%'"))),
              sorted(expectedTables));

    for (const QString &c : classes) {
        SCOPED_TRACE(c.toStdString());
        const HSharedPtr proto = CHIntent::prototype(c);
        ASSERT_TRUE(proto);

        // One column per member: name, "_h_", tag; key columns NOT NULL.
        QStringList expectedColumns;
        for (const QString &m : proto->memberNames()) {
            const QString tag = QLatin1String(tagOf(proto->memberType(m)));
            const bool key = proto->uniqueKeys().contains(m);
            const bool pk = m == QLatin1String("h_id");
            // For component_id, a text key member of CComponent, this gives
            // "component_id_h_STRING|TEXT|1|0". The first arg call fills %1 to %3 in one go, and
            // the two after it fill the lowest markers left, %4 and then %5.
            expectedColumns << QStringLiteral("%1_h_%2|%3|%4|%5")
                                   .arg(m, tag, sqlTypeOf(tag))
                                   .arg(key ? 1 : 0)
                                   .arg(pk ? 1 : 0);
        }
        // The column name notnull is quoted because NOTNULL is an SQLite keyword; the same holds
        // for "unique" in the index query below.
        EXPECT_EQ(sorted(db.rows(QStringLiteral("SELECT name, type, \"notnull\", pk FROM "
                                                "pragma_table_info('%1')").arg(c))),
                  sorted(expectedColumns));

        // The unique index covers exactly the key columns.
        QStringList keyColumns;
        for (const QString &k : proto->uniqueKeys())
            keyColumns << QStringLiteral("%1_h_%2").arg(
                k, QLatin1String(tagOf(proto->memberType(k))));
        // Origin 'c' picks indexes made by a CREATE INDEX statement and leaves out those SQLite
        // builds itself for a UNIQUE or PRIMARY KEY constraint.
        const QStringList uniqueIndexes = db.rows(
            QStringLiteral("SELECT name FROM pragma_index_list('%1') WHERE \"unique\" = 1 "
                           "AND origin = 'c'").arg(c));
        if (keyColumns.isEmpty()) {
            EXPECT_TRUE(uniqueIndexes.isEmpty());
        } else {
            ASSERT_EQ(uniqueIndexes, QStringList{c + QStringLiteral("_index")});
            // In the order the class gives its keys.
            EXPECT_EQ(db.rows(QStringLiteral("SELECT name FROM pragma_index_info('%1') "
                                             "ORDER BY seqno")
                                  .arg(c + QStringLiteral("_index"))),
                      keyColumns);
        }

        // The link table with its three indexes.
        const QString link = c + QStringLiteral("_polymorphic");
        // Unlike the class tables, the link table has plain column names without the "_h_" tag.
        EXPECT_EQ(sorted(db.rows(QStringLiteral("SELECT name FROM pragma_table_info('%1')")
                                     .arg(link))),
                  "child_id,child_name,child_type,h_id,parent_id");
        // The index names start with the class name, not with the link table's name, so they are
        // looked up by tbl_name. An additional index on the link table would also fail the
        // comparison.
        EXPECT_EQ(sorted(db.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE "
                                                "type='index' AND tbl_name='%1'").arg(link))),
                  sorted({c + "_index_ONE", c + "_index_THREE", c + "_index_TWO"}));
    }

    // Tables of the engine's other programs: queries find nothing and create
    // no table.
    for (const char *name : {"CScheduleInfo", "CSelfUpdate", "CSessionData", "CNodeData"}) {
        SCOPED_TRACE(name);
        // ok starts as true, and is set back before the second query, so that the false checked
        // afterwards can only have come from the call.
        bool ok = true;
        EXPECT_TRUE(CHIntent::findAll(QLatin1String(name), &ok).isEmpty());
        EXPECT_FALSE(ok);
        ok = true;
        EXPECT_TRUE(CHIntent::findOne(QLatin1String(name), &ok, QStringLiteral("h_id"),
                                      QStringLiteral("1"))
                        .isNull());
        EXPECT_FALSE(ok);
        // arg replaces only %1, and the last percent sign stays as the LIKE wildcard. For
        // CNodeData the pattern is 'CNodeData%', which would also match a link table or index
        // whose name begins with the class name.
        EXPECT_EQ(db.value(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name LIKE "
                                          "'%1%'").arg(QLatin1String(name))),
                  QStringLiteral("0"));
    }

    // A second start-up finds everything up to date and changes nothing.
    const QStringList schemaBefore =
        db.rows(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name"));
    // The sql column is part of the comparison, so a changed column definition would show as well
    // as an added or dropped table.
    EXPECT_TRUE(CHIntent::createTables());
    EXPECT_EQ(db.rows(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name")),
              schemaBefore);
}

// Builds one revision with two language texts, so the two revisions of the component tree account
// for four CRevisionLangText rows.
HSharedPtr makeRevision(const QString &version)
{
    HSharedPtr revision(new CRevision());
    revision->setString(QStringLiteral("version"), version);
    revision->setInt(QStringLiteral("type_of_change"), 2);
    for (const char *language : {"en", "ja"}) {
        CRevisionLangText text;
        text.setString(QStringLiteral("language"), language);
        text.setString(QStringLiteral("fixes"),
                       QStringLiteral("fixes %1 %2").arg(version, QLatin1String(language)));
        revision->appendToHIntentList(QStringLiteral("revision_description"), &text, true);
    }
    return revision;
}

// Builds one device with three firmware images. The index goes into the names, so the first image
// of device 1 is "image1_0.bin", and into the last place of target, which keeps the two devices
// apart.
HSharedPtr makePayloadDevice(int index)
{
    HSharedPtr device(new CPayloadDevice());
    device->setString(QStringLiteral("device_name"), QStringLiteral("NIC %1").arg(index));
    device->setString(QStringLiteral("target"),
                      QStringLiteral("a1b2c3d4-0000-0000-0000-00000000000%1").arg(index));
    for (int i = 0; i < 3; ++i) {
        CFirmwareImages image;
        image.setString(QStringLiteral("file_name"),
                        QStringLiteral("image%1_%2.bin").arg(index).arg(i));
        image.setInt(QStringLiteral("order"), i);
        // Just one image per device gets the flag; the load check at the end of the tree test
        // counts these flags.
        image.setBool(QStringLiteral("directflash_ok"), i == 1);
        device->appendToHIntentList(QStringLiteral("firmware_images"), &image, true);
    }
    return device;
}

TEST_F(TableStorage, ComponentTreeRoundTripsWithEveryRowAndLink)
{
    CComponent component;
    component.setString(QStringLiteral("component_id"), "cp045678");
    component.setString(QStringLiteral("component_file_name"), "cp045678.x86_64.rpm");
    // The leading zeros would be lost if the value passed through a number, so they show that the
    // column keeps it as text.
    component.setString(QStringLiteral("required_disk_space_kb"), "0042");
    component.setBool(QStringLiteral("reboot_required"), true);
    // Two entries are needed to see the separator. The column is expected to hold "DL380
    // Gen10|$|DL360 Gen10", whose own bars mix with the ones rows() puts between columns, so the
    // expected row below has more bars than column breaks.
    component.setStringList(QStringLiteral("servers"),
                            {QStringLiteral("DL380 Gen10"), QStringLiteral("DL360 Gen10")});
    component.setInt(QStringLiteral("deployment_time"), 120);

    CComponentText text;
    text.setString(QStringLiteral("component_id"), "cp045678");
    text.setString(QStringLiteral("name"), "NIC driver");
    // Text outside ASCII checks that the UTF-8 encoding survives both saving and loading.
    text.setString(QStringLiteral("name_ja"), QStringLiteral("NICドライバ"));
    for (const char *version : {"1.0", "1.1"})
        text.appendToHIntentList(QStringLiteral("revision_history"),
                                 makeRevision(QLatin1String(version)), true);
    component.appendToHIntentList(QStringLiteral("compTexts"), &text, true);

    CComponentPayload payload;
    payload.setStringList(QStringLiteral("updatable_by"),
                          {QStringLiteral("Uefi"), QStringLiteral("RuntimeAgent")});
    payload.appendToHIntentList(QStringLiteral("device_list"), makePayloadDevice(1), true);
    payload.appendToHIntentList(QStringLiteral("device_list"), makePayloadDevice(2), true);
    // In the component's own row the list column payload is expected to hold the class name of its
    // child, while rpm_prereq, which is never filled, reads back as empty text. The children
    // themselves live in their own tables.
    component.appendToHIntentList(QStringLiteral("payload"), &payload, true);

    for (const char *id : {"1590", "1591"}) {
        CDevice device;
        device.setString(QStringLiteral("vendor"), "14e4");
        device.setString(QStringLiteral("device"), id);
        device.setString(QStringLiteral("device_type"), "pci");
        component.appendToHIntentList(QStringLiteral("supported_devices"), &device, true);
    }
    COperatingSystem os;
    os.setString(QStringLiteral("operating_system_name"), "Red Hat Enterprise Linux 8 Server");
    component.appendToHIntentList(QStringLiteral("oses"), &os, true);
    CSWKey key;
    key.setString(QStringLiteral("sw_key_expected_path"), "driver:linux:rpm");
    component.appendToHIntentList(QStringLiteral("component_sw_key"), &key, true);
    bool ok = false;
    // No product object is created here: the component already has one, and a change made through
    // the returned pointer reaches the component's tree, as the product check after loading shows.
    component.getHSharedPtr(QStringLiteral("component_product_info"), &ok)
        ->setString(QStringLiteral("product_typeInString"), "software");

    // One call on the root stores the whole tree. The returned id is used below as the parent id
    // of the product row and as the key for loading.
    const int id = component.save(-1, QString());
    ASSERT_GT(id, 0);

    RawDb db(m_path);
    // Classes not named here are expected to have no rows, since the lookup below falls back to 0.
    // The nested counts multiply: 2 revisions with 2 languages make 4 texts, and 2 devices with 3
    // images make 6.
    const QMap<QString, int> expectedRows = {
        {"CComponent", 1},       {"CComponentText", 1},  {"CRevision", 2},
        {"CRevisionLangText", 4}, {"CComponentPayload", 1}, {"CPayloadDevice", 2},
        {"CFirmwareImages", 6},  {"CDevice", 2},         {"COperatingSystem", 1},
        {"CSWKey", 1},           {"CProductTable", 1}};
    // Counts are summed over all parents in a table, so CRevision shows 4 for two revisions with
    // two texts each. The names follow SQLite's byte order, in which the capital T puts compTexts
    // before component_product_info.
    const QMap<QString, QString> expectedLinks = {
        {"CComponent", "compTexts=1,component_product_info=1,component_sw_key=1,oses=1,payload=1,"
                       "supported_devices=2"},
        {"CComponentText", "revision_history=2"},
        {"CRevision", "revision_description=4"},
        {"CComponentPayload", "device_list=2"},
        {"CPayloadDevice", "firmware_images=6"}};
    for (const QString &c : CHIntent::mp_registeredClasses->keys()) {
        SCOPED_TRACE(c.toStdString());
        EXPECT_EQ(db.count(c), expectedRows.value(c, 0));
        const QStringList links = db.rows(
            QStringLiteral("SELECT child_name || '=' || count(*) FROM %1_polymorphic "
                           "GROUP BY child_name ORDER BY child_name").arg(c));
        EXPECT_EQ(links.join(QLatin1Char(',')).toStdString(),
                  expectedLinks.value(c).toStdString());
    }

    // Every child row points at its parent row.
    EXPECT_EQ(db.rows(QStringLiteral(
                  "SELECT count(*) FROM CFirmwareImages f JOIN CPayloadDevice d ON "
                  "f.attachable_id_h_LONGLONG = d.h_id_h_LONGLONG WHERE "
                  "f.attachable_type_h_STRING = 'CPayloadDevice'")),
              QStringList{QStringLiteral("6")});
    // Parentage is stored twice, in the child's attachable columns and in the link table. This
    // join counts a link only if both name the same parent, so 6 means that the two agree for each
    // image.
    EXPECT_EQ(db.value(QStringLiteral("SELECT count(*) FROM CPayloadDevice_polymorphic l JOIN "
                                      "CFirmwareImages f ON l.child_id = f.h_id_h_LONGLONG AND "
                                      "l.parent_id = f.attachable_id_h_LONGLONG AND "
                                      "l.child_type = 'CFirmwareImages'")),
              QStringLiteral("6"));
    EXPECT_EQ(db.value(QStringLiteral("SELECT attachable_id_h_LONGLONG || '|' || "
                                      "attachable_type_h_STRING FROM CProductTable")),
              QStringLiteral("%1|CComponent").arg(id));

    // Text forms in the component's own row.
    EXPECT_EQ(db.value(QStringLiteral(
                  "SELECT reboot_required_h_BOOL, config_required_h_BOOL, servers_h_STRINGLIST, "
                  "allow_downgrade_h_STRING, required_disk_space_kb_h_STRING, "
                  "payload_h_HINTENTLIST, rpm_prereq_h_HINTENTLIST FROM CComponent")),
              QStringLiteral("TRUE|FALSE|DL380 Gen10|$|DL360 Gen10|yes|0042|CComponentPayload|"));
    // Neither value was set on os above, so both come from the library. The || operator gives NULL
    // if either side is NULL, so a missing value would fail the check too.
    EXPECT_EQ(db.value(QStringLiteral("SELECT product_type_h_LONGLONG || '|' || "
                                      "maximumbuild_h_LONGLONG FROM COperatingSystem")),
              QStringLiteral("3|-1"));

    // Loaded back: the same tree.
    const HSharedPtr loaded(new CComponent());
    // Only h_id is set on the new object, so the values checked below can only come from the
    // database or from the class's defaults. update(false) fills the object from the row and
    // returns its id.
    loaded->setInt(QStringLiteral("h_id"), id);
    ASSERT_EQ(loaded->update(false), id);
    EXPECT_EQ(loaded->getLongLong(QStringLiteral("h_id"), &ok), id);
    EXPECT_TRUE(loaded->getBool(QStringLiteral("reboot_required"), &ok));
    EXPECT_EQ(loaded->getStringList(QStringLiteral("servers"), &ok).size(), 2);
    EXPECT_EQ(loaded->getLongLong(QStringLiteral("deployment_time"), &ok), 120);
    EXPECT_EQ(loaded->getString(QStringLiteral("allow_rewrite"), &ok), QStringLiteral("yes"));
    EXPECT_EQ(loaded->listCount(QStringLiteral("supported_devices")), 2);
    EXPECT_EQ(loaded->listCount(QStringLiteral("oses")), 1);
    EXPECT_EQ(loaded->listCount(QStringLiteral("rpm_prereq")), 0);
    const HSharedPtr loadedProduct =
        loaded->getHSharedPtr(QStringLiteral("component_product_info"), &ok);
    ASSERT_TRUE(loadedProduct);
    EXPECT_EQ(loadedProduct->getString(QStringLiteral("product_typeInString"), &ok),
              QStringLiteral("software"));

    const HSharedPtr loadedText = loaded->getHIntentListItem(QStringLiteral("compTexts"), 0, &ok);
    ASSERT_TRUE(loadedText);
    EXPECT_EQ(loadedText->getString(QStringLiteral("name_ja"), &ok), QStringLiteral("NICドライバ"));
    // The count is asserted first because the loop then reads items 0 and 1 by index.
    ASSERT_EQ(loadedText->listCount(QStringLiteral("revision_history")), 2);
    for (int i = 0; i < 2; ++i) {
        const HSharedPtr revision =
            loadedText->getHIntentListItem(QStringLiteral("revision_history"), i, &ok);
        ASSERT_TRUE(revision);
        EXPECT_EQ(revision->listCount(QStringLiteral("revision_description")), 2);
    }

    const HSharedPtr loadedPayload = loaded->getHIntentListItem(QStringLiteral("payload"), 0, &ok);
    ASSERT_TRUE(loadedPayload);
    EXPECT_EQ(loadedPayload->getStringList(QStringLiteral("updatable_by"), &ok),
              (QStringList{QStringLiteral("Uefi"), QStringLiteral("RuntimeAgent")}));
    ASSERT_EQ(loadedPayload->listCount(QStringLiteral("device_list")), 2);
    // The flags are added up instead of being checked at a fixed position, so the test does not
    // depend on the order in which images are loaded. One flagged image in each of 2 devices gives
    // 2.
    int directFlash = 0;
    for (int d = 0; d < 2; ++d) {
        const HSharedPtr device =
            loadedPayload->getHIntentListItem(QStringLiteral("device_list"), d, &ok);
        ASSERT_TRUE(device);
        ASSERT_EQ(device->listCount(QStringLiteral("firmware_images")), 3);
        for (int i = 0; i < 3; ++i) {
            const HSharedPtr image =
                device->getHIntentListItem(QStringLiteral("firmware_images"), i, &ok);
            ASSERT_TRUE(image);
            directFlash += image->getBool(QStringLiteral("directflash_ok"), &ok) ? 1 : 0;
        }
    }
    EXPECT_EQ(directFlash, 2);
}

TEST_F(TableStorage, BareComponentStillStoresItsProductRow)
{
    // Only component_id is set. Neither the product object nor component_file_name, the other key
    // member, is touched, and the save must still succeed.
    CComponent component;
    component.setString(QStringLiteral("component_id"), "cp000001");
    ASSERT_GT(component.save(-1, QString()), 0);
    RawDb db(m_path);
    EXPECT_EQ(db.count(QStringLiteral("CComponent")), 1);
    EXPECT_EQ(db.count(QStringLiteral("CProductTable")), 1);
    EXPECT_EQ(db.count(QStringLiteral("CComponentPayload")), 0);
    // The single row also proves that the empty lists of the component leave no links behind.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT child_name, child_type FROM CComponent_polymorphic")),
              QStringList{QStringLiteral("component_product_info|CProductTable")});
}

// A class and the members of its unique index. Each member is filled through setString, and the
// order plays no part in the checks.
struct UniqueCase
{
    const char *className;
    std::vector<const char *> keys;
};

TEST_F(TableStorage, SecondRowWithTheSameUniqueKeyIsRefused)
{
    const std::vector<UniqueCase> cases = {
        {"CBaseLineData", {"bundle_id", "location_id"}},
        {"CBaseLineLocationTable", {"location", "sessionid", "location_type", "working_location"}},
        {"CBaseLineComponentXRef", {"location_id", "bundle_id", "component_id"}},
        {"CComponent", {"component_id", "component_file_name"}},
        {"CComponentText", {"component_id"}},
        {"CStatus", {"object_id", "object_session", "command_name"}},
        {"CBaselineServerTable", {"bundle_id", "location_id"}},
    };
    RawDb db(m_path);
    for (const UniqueCase &c : cases) {
        const QString name = QLatin1String(c.className);
        SCOPED_TRACE(c.className);
        // Builds a record whose key values end in "-1", except that the key at index changedKey
        // ends in "-2"; -1 matches no index and gives the base record. For CBaseLineData, make(1)
        // yields "bundle_id-1" and "location_id-2".
        auto make = [&](int changedKey) {
            HSharedPtr record(CHIntent::createObject(name, false));
            for (size_t i = 0; i < c.keys.size(); ++i)
                record->setString(QLatin1String(c.keys[i]),
                                  QStringLiteral("%1-%2").arg(QLatin1String(c.keys[i]))
                                      .arg(int(i) == changedKey ? 2 : 1));
            return record;
        };
        ASSERT_GT(make(-1)->save(-1, QString()), 0);
        // The base record has to be stored first for this one to collide with it. The count after
        // it shows that the refused save left no row.
        EXPECT_EQ(make(-1)->save(-1, QString()), 0);
        EXPECT_EQ(db.count(name), 1);
        // A row that differs in any one key member is a row of its own.
        for (size_t i = 0; i < c.keys.size(); ++i)
            EXPECT_GT(make(int(i))->save(-1, QString()), 0) << c.keys[i];
        // The base row plus one row per key: the four keys of CBaseLineLocationTable give 5 rows.
        // The variants do not collide with each other, as each has its "-2" in a different member.
        EXPECT_EQ(db.count(name), int(c.keys.size()) + 1);
    }

    // Members outside the key do not make a row unique.
    CBaseLineComponentXRef xref;
    // These values repeat the base record that the loop stored for this class, so only
    // sigfile_location differs.
    xref.setString(QStringLiteral("location_id"), "location_id-1");
    xref.setString(QStringLiteral("bundle_id"), "bundle_id-1");
    xref.setString(QStringLiteral("component_id"), "component_id-1");
    xref.setString(QStringLiteral("sigfile_location"), "SIGFILE_NOTNEEDED");
    EXPECT_EQ(xref.save(-1, QString()), 0);
    // Another signature-file location for the same component goes into the
    // row that is there.
    bool ok = false;
    // Names and values are paired by position, so both lists must be kept in the same order; that
    // order need not be the one of the index.
    const HSharedPtr found = CHIntent::findOne(
        QStringLiteral("CBaseLineComponentXRef"), &ok,
        QStringList{QStringLiteral("location_id"), QStringLiteral("component_id"),
                    QStringLiteral("bundle_id")},
        QStringList{QStringLiteral("location_id-1"), QStringLiteral("component_id-1"),
                    QStringLiteral("bundle_id-1")});
    ASSERT_TRUE(ok && found);
    found->setString(QStringLiteral("sigfile_location"), "SIGFILE_NOTNEEDED");
    EXPECT_GT(found->update(), 0);
    // The loop left 4 rows, the base and one for each of the three keys. The number is unchanged,
    // so neither the refused save nor the update added one.
    EXPECT_EQ(db.count(QStringLiteral("CBaseLineComponentXRef")), 4);
    EXPECT_EQ(db.value(QStringLiteral(
                  "SELECT sigfile_location_h_STRING FROM CBaseLineComponentXRef WHERE "
                  "location_id_h_STRING = 'location_id-1' AND bundle_id_h_STRING = "
                  "'bundle_id-1' AND component_id_h_STRING = 'component_id-1'")),
              QStringLiteral("SIGFILE_NOTNEEDED"));

    // Tables without a key take identical rows, all members at their defaults.
    CTasks task;
    // task itself is never saved; each save works on its own copy of it, so both calls start from
    // an object that has no row yet.
    EXPECT_GT(CTasks(task).save(-1, QString()), 0);
    EXPECT_GT(CTasks(task).save(-1, QString()), 0);
    EXPECT_EQ(db.count(QStringLiteral("CTasks")), 2);
}

// The text row is unique over component_id alone: a second component file
// with the same component id cannot store its texts, and its whole save is
// refused with them.
TEST_F(TableStorage, ComponentTextKeyRefusesSecondComponentFileOfTheSameId)
{
    for (const char *file : {"cp000777.rpm", "cp000777.deb"}) {
        // The two passes differ in component_file_name, so the component's own unique key would
        // accept both rows. The refusal in the second pass therefore comes from the text row.
        CComponent component;
        component.setString(QStringLiteral("component_id"), "cp000777");
        component.setString(QStringLiteral("component_file_name"), file);
        CComponentText text;
        text.setString(QStringLiteral("component_id"), "cp000777");
        component.appendToHIntentList(QStringLiteral("compTexts"), &text, true);
        const int id = component.save(-1, QString());
        if (QLatin1String(file).endsWith(QLatin1String(".rpm")))
            EXPECT_GT(id, 0);
        else
            EXPECT_EQ(id, 0);
    }
    RawDb db(m_path);
    // A count of 1 shows that the second component's own row was not left behind when its text was
    // refused.
    EXPECT_EQ(db.count(QStringLiteral("CComponent")), 1);
    EXPECT_EQ(db.count(QStringLiteral("CComponentText")), 1);
}

} // namespace
