// scripts/canonical-dump.sh on small databases written with sqlite3: the
// dump places each row by the rows above it, so ids, insertion order and
// time stamps do not show, while a row under another parent or a lost child
// does.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "support/dbcheck.h"
#include "support/testutil.h"

namespace {

// Builds small databases from SQL text and compares what the dump script prints for each. The row
// helpers only return INSERT statements, so nothing runs until dumpOf puts them behind this
// schema, lets sqlite3 create the file and hands it to the script. The test takes one dump as the
// reference and holds the dumps of changed row sets against it.
const char kSchema[] =
    "CREATE TABLE CComponent (component_file_name_h_STRING, package_name_h_STRING, "
    "h_id_h_LONGLONG INTEGER PRIMARY KEY, attachable_id_h_LONGLONG, attachable_type_h_STRING, "
    "created_at_h_STRING, update_at_h_STRING);"
    "CREATE TABLE CComponent_polymorphic (h_id INTEGER PRIMARY KEY, parent_id, child_id, "
    "child_type, child_name);"
    "CREATE TABLE CDevice (vendor_h_STRING, h_id_h_LONGLONG INTEGER PRIMARY KEY, "
    "attachable_id_h_LONGLONG, attachable_type_h_STRING, update_at_h_STRING);"
    "CREATE TABLE CDevice_polymorphic (h_id INTEGER PRIMARY KEY, parent_id, child_id, child_type, "
    "child_name);";

QString component(int id, const char *file, const char *stamp)
{
    // The stamp fills both time columns, and -1 with an empty type leaves the component attached
    // to no other row.
    return QStringLiteral("INSERT INTO CComponent VALUES ('%1', 'pkg', %2, -1, '', '%3', '%3');")
        .arg(QLatin1String(file))
        .arg(id)
        .arg(QLatin1String(stamp));
}

// A device row under a component, with its link row.
QString device(int id, const char *vendor, int parent, const char *stamp)
{
    // The parent is recorded twice, in the device's own attachable columns and in the link row,
    // and both take the same %3. The link row names no h_id, so SQLite numbers it itself.
    return QStringLiteral("INSERT INTO CDevice VALUES ('%1', %2, %3, 'CComponent', '%4');"
                          "INSERT INTO CComponent_polymorphic (parent_id, child_id, child_type, "
                          "child_name) VALUES (%3, %2, 'CDevice', 'supported_devices');")
        .arg(QLatin1String(vendor))
        .arg(id)
        .arg(parent)
        .arg(QLatin1String(stamp));
}

QString dumpOf(const QTemporaryDir &dir, const QString &name, const QString &rows)
{
    // Each call in one folder needs a new name: the schema's plain CREATE TABLE fails on a file
    // that already has the tables.
    const QString db = dir.filePath(name);
    const auto made = fwrtest::runProcess(QStringLiteral("sqlite3"),
                                          {db, QLatin1String(kSchema) + rows});
    // EXPECT and not ASSERT, because the fatal form returns without a value and cannot be used in
    // a function that returns a QString.
    EXPECT_EQ(made.exitCode, 0) << made.err.constData();
    const auto r = fwrtest::runProcess(
        QStringLiteral("bash"), {fwrtest::sourceDir() + QStringLiteral("/scripts/canonical-dump.sh"), db});
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return QString::fromUtf8(r.out);
}

TEST(CanonicalDump, IdsOrderAndStampsDoNotShowWhereRowsHangDoes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // a.rpm with devices 8086 and 10de, b.rpm with device 8086.
    const QString reference = dumpOf(
        dir, "a.db",
        component(1, "a.rpm", "t1") + component(2, "b.rpm", "t1") + device(1, "8086", 1, "t1")
            + device(2, "10de", 1, "t1") + device(3, "8086", 2, "t1"));
    EXPECT_TRUE(reference.contains(QStringLiteral("CComponent[a.rpm]/supported_devices/CDevice#")));
    EXPECT_FALSE(reference.contains(QStringLiteral("t1")));
    // Two components and three devices give five lines, so the link rows add none of their own.
    EXPECT_EQ(reference.count(QLatin1Char('\n')), 5);

    struct Case
    {
        const char *name;
        QString rows;
        bool same;
    };
    // The first case is the reference tree under new ids: 9 is a.rpm with devices 20 and 30, 7 is
    // b.rpm with device 40. The second moves 10de from a.rpm to b.rpm. The third deletes device 2
    // but keeps its link row.
    const Case cases[] = {
        {"other ids, order and stamps",
         component(7, "b.rpm", "t2") + device(40, "8086", 7, "t2") + component(9, "a.rpm", "t3")
             + device(20, "10de", 9, "t3") + device(30, "8086", 9, "t4"),
         true},
        {"a device under the other component",
         component(1, "a.rpm", "t1") + component(2, "b.rpm", "t1") + device(1, "8086", 1, "t1")
             + device(2, "10de", 2, "t1") + device(3, "8086", 2, "t1"),
         false},
        {"a link row whose device is gone",
         component(1, "a.rpm", "t1") + component(2, "b.rpm", "t1") + device(1, "8086", 1, "t1")
             + device(2, "10de", 1, "t1") + device(3, "8086", 2, "t1")
             + QStringLiteral("DELETE FROM CDevice WHERE h_id_h_LONGLONG = 2;"),
         false},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString dump = dumpOf(dir, QStringLiteral("case%1.db").arg(++n), c.rows);
        EXPECT_EQ(dump == reference, c.same) << c.name << "\n" << dump.toStdString();
    }
    // The only device is deleted while its link row stays, so the dump has to name the lost child
    // under its parent.
    EXPECT_TRUE(dumpOf(dir, "gone.db",
                       component(1, "a.rpm", "t1") + device(2, "10de", 1, "t1")
                           + QStringLiteral("DELETE FROM CDevice;"))
                    .contains(QStringLiteral("CComponent[a.rpm]/supported_devices/CDevice MISSING")));
}

} // namespace
