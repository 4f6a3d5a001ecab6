// Saving and loading trees of the real table classes through the record
// layer: a CComponent with its product, text and revisions, files, devices,
// operating systems, categories, reboot texts and software key (29 rows a
// tree), against the same rows written and read with hand-written prepared
// statements in the same process and the same transactions (one per tree).
// Then the loop the worker runs per package: look the package's file name up
// in CComponent and CDevice, then save its tree; its cost per package should
// not grow with the number of packages already stored.
//
// The database lives in a temporary folder under QDir::tempPath() (TMPDIR):
// on a disk every commit waits for the disk, on a memory file system
// (TMPDIR=/dev/shm) the figures show the processor cost alone.

#include <benchmark/benchmark.h>

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QVector>

#include <chrono>
#include <unistd.h>

#include <sqlite3.h>

#include "bench_support.h"
#include "common/hintent/hintent.h"
#include "tables/component.h"
#include "tables/componentcategory.h"
#include "tables/componentfile.h"
#include "tables/componenttext.h"
#include "tables/device.h"
#include "tables/operatingsystem.h"
#include "tables/rebootdetails.h"
#include "tables/revision.h"
#include "tables/swkey.h"

namespace {

// The list sizes below feed makeTree, componentShape and kRows alike, so a change here reaches the
// layer side, the hand-written side and the row check together. The pairs written as a plain 2
// (revisions, categories, reboot texts) have to be changed in all three places by hand.
constexpr int kFiles = 4;
constexpr int kDevices = 12;
constexpr int kOses = 3;
// In order: component, product, text, 2 revisions, files, devices, operating systems, 2
// categories, 2 reboot texts, software key. BM_ComponentHandLoad compares the rows read per tree
// with this sum.
constexpr int kRows = 1 + 1 + 1 + 2 + kFiles + kDevices + kOses + 2 + 2 + 1;   // 29

// The device rows of a tree carry the same name in component_file_name, which is why the package
// loop can look for it in both tables. Different n give different names, so a name is absent until
// its own tree is saved.
QString fileName(int n) { return QStringLiteral("fw-pkg-%1-1.4.2.x86_64.rpm").arg(n); }
// Padded with zeros to six digits: n = 42 gives cp000042.
QString componentId(int n) { return QStringLiteral("cp%1").arg(n, 6, 10, QLatin1Char('0')); }

// Builds one unsaved tree. Only the ids, the file and package names and the name of the text
// depend on n, so all trees have the same number of rows. The benchmarks pass 0 to n - 1;
// SHandStatements passes -1 for its sample.
HSharedPtr makeTree(int n)
{
    HSharedPtr component(new CComponent());
    CHIntent &c = *component;
    c.setString("component_id", componentId(n));
    c.setString("component_file_name", fileName(n));
    c.setString("package_name", QStringLiteral("fw-pkg-%1").arg(n));
    c.setString("component_version", "1.4.2");
    c.setString("previous_version", "1.4.1");
    c.setString("revision", "A");
    c.setString("package_location", "/srv/bundles/2026.12/packages");
    c.setString("architecture", "x86_64");
    c.setString("criticality", "Recommended");
    c.setString("md5_cksum", "d41d8cd98f00b204e9800998ecf8427e");
    c.setBool("reboot_required", true);
    c.setStringList("servers", {"ML350 Gen10", "DL380 Gen10", "DL360 Gen10"});
    bool ok = false;
    // The product is fetched from the component and filled through the returned pointer, so unlike
    // the lists below it needs no append.
    HSharedPtr product = c.getHSharedPtr("component_product_info", &ok);
    product->setInt("type", 2);
    product->setString("family", "ProLiant");
    product->setString("category", "Firmware - Storage Controller");

    CComponentText text;
    text.setString("component_id", componentId(n));
    text.setString("lang", "en");
    text.setString("name", QStringLiteral("Storage controller firmware %1").arg(n));
    text.setString("description", "Updates the firmware of the storage controller to the "
                                  "version given, with the fixes listed in the revision history.");
    // The text gets its revisions before it is appended to the component, so the tree is put
    // together from the leaves upwards.
    for (int r = 0; r < 2; ++r) {
        CRevision revision;
        revision.setString("revision", QString::number(r));
        revision.setString("version", QStringLiteral("1.4.%1").arg(r));
        text.appendToHIntentList("revision_history", &revision, true);
    }
    c.appendToHIntentList("compTexts", &text, true);

    for (int f = 0; f < kFiles; ++f) {
        CComponentFile file;
        file.setString("component_id", componentId(n));
        file.setString("file_name", QStringLiteral("payload-%1.bin").arg(f));
        file.setInt("file_size", 1048576 + f);
        file.setString("location", "/srv/bundles/2026.12/packages");
        file.setString("checksum_type", "sha256");
        file.setString("checksum",
                       "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
        c.appendToHIntentList("compInfo", &file, true);
    }
    for (int d = 0; d < kDevices; ++d) {
        CDevice device;
        device.setString("component_file_name", fileName(n));
        device.setString("vendor", "9005");
        // The last digit is hexadecimal, d = 11 gives 028b, while sub_device counts in decimal
        // from 0600 to 0611.
        device.setString("device", QStringLiteral("028%1").arg(d, 0, 16));
        device.setString("sub_vendor", "103c");
        device.setString("sub_device", QStringLiteral("0%1").arg(600 + d));
        device.setString("device_type", "pci");
        c.appendToHIntentList("supported_devices", &device, true);
    }
    for (int o = 0; o < kOses; ++o) {
        COperatingSystem os;
        os.setString("operating_system_name", QStringLiteral("Linux %1").arg(o));
        os.setString("platform", "x86_64");
        os.setInt("major", 8 + o);
        c.appendToHIntentList("oses", &os, true);
    }
    for (int k = 0; k < 2; ++k) {
        CComponentCategory category;
        category.setString("key", "storage");
        category.setString("language", k ? "ja" : "en");
        category.setString("value", "Storage Controller");
        c.appendToHIntentList("component_category", &category, true);
        CRebootDetails reboot;
        reboot.setString("value", "A reboot is required to activate the firmware.");
        reboot.setString("language", k ? "ja" : "en");
        c.appendToHIntentList("reboot_details", &reboot, true);
    }
    CSWKey key;
    key.setString("sw_key_name", "controller");
    key.setString("sw_key_expected_path", "/opt/fleetwright/keys/controller");
    c.appendToHIntentList("component_sw_key", &key, true);
    return component;
}


// ---- the same rows through hand-written prepared statements ---------------

// One value of a template row, as SQLite stored it.
struct SValue
{
    // Decides which member insert() binds: integer for SQLITE_INTEGER, number for SQLITE_FLOAT,
    // and text for everything else.
    int type = SQLITE_NULL;
    qint64 integer = 0;
    double number = 0.0;
    QByteArray text;
};

// The rows of one class: its INSERT with the columns in table order (h_id
// left out), a template row read back from a tree the layer stored, the
// positions of the columns written per row, its row select and link table
// statements.
struct SHandClass
{
    // Prepared by addClasses and finalized in ~SHandStatements. The struct has no destructor of
    // its own, so putting a copy into the hash copies the pointers and nothing is finalized twice.
    sqlite3_stmt *insert = nullptr, *select = nullptr, *link = nullptr, *links = nullptr;
    // In the parameter order of the INSERT: values.at(i) belongs to parameter i + 1.
    QVector<SValue> values;
    // Bind positions, counted from 1 as SQLite counts parameters. The h_id column is not counted,
    // so they are not the column numbers of the table. insert() binds these four without a test,
    // so a class added to the shape needs all four columns.
    int attachableId = 0, attachableType = 0, createdAt = 0, updateAt = 0;
    int componentId = 0, fileName = 0;   // 0: the class has no such column
};

// The shape of a tree: a class and, below it, member name and child shape.
struct SShape
{
    QByteArray cls;
    // One entry per child row, not per member: four files are four entries that all say compInfo,
    // and each of them leads to a link row of its own.
    QVector<QPair<QByteArray, SShape>> children;
};

// Has to describe the same tree as makeTree: the root and the 28 nodes below it add up to kRows. A
// child added to only one of the two makes the sides write different numbers of rows.
SShape componentShape()
{
    auto leaf = [](const char *cls) { return SShape{cls, {}}; };
    SShape text{"CComponentText", {}};
    for (int r = 0; r < 2; ++r)
        text.children.append({"revision_history", leaf("CRevision")});
    SShape shape{"CComponent", {}};
    // In the order CComponent declares the members.
    shape.children.append({"compTexts", text});
    for (int f = 0; f < kFiles; ++f)
        shape.children.append({"compInfo", leaf("CComponentFile")});
    // Inserting at position 0 puts these ahead of compTexts. The children end up as operating
    // systems, text, files, devices, software key, product, categories, reboot texts.
    for (int o = 0; o < kOses; ++o)
        shape.children.insert(0, {"oses", leaf("COperatingSystem")});
    for (int d = 0; d < kDevices; ++d)
        shape.children.append({"supported_devices", leaf("CDevice")});
    shape.children.append({"component_sw_key", leaf("CSWKey")});
    shape.children.append({"component_product_info", leaf("CProductTable")});
    for (int k = 0; k < 2; ++k)
        shape.children.append({"component_category", leaf("CComponentCategory")});
    for (int k = 0; k < 2; ++k)
        shape.children.append({"reboot_details", leaf("CRebootDetails")});
    return shape;
}

// Holds a connection of its own, one set of statements per class and the shape that drives the
// inserts. The tables must exist before it is built, and rows worth keeping must be stored after
// that, since the constructor empties the tables of the classes in the shape. saveTree walks the
// shape, while loadTree follows the link rows it finds in the database.
struct SHandStatements
{
    sqlite3 *db = nullptr;
    // BEGIN IMMEDIATE takes the write lock at once; the plain BEGIN used for reading takes no lock
    // until the first select.
    sqlite3_stmt *begin = nullptr, *commit = nullptr, *read = nullptr, *readCommit = nullptr;
    QHash<QByteArray, SHandClass> classes;
    SShape shape = componentShape();

    explicit SHandStatements(const QString &path)
    {
        // A second connection beside those of the pool. The pool has to be set to this same path,
        // otherwise the sample saved through the layer below would not be found here.
        sqlite3_open_v2(path.toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
        begin = prepare("BEGIN IMMEDIATE");
        commit = prepare("COMMIT");
        read = prepare("BEGIN");
        readCommit = prepare("COMMIT");
        // Template rows: one tree stored through the layer, read back row by
        // row (its first row of each class), then removed again.
        HSharedPtr sample = makeTree(-1);
        // The sample has to be committed by the time addClasses runs, because its rows are read
        // over the other connection.
        if (sample->save() <= 0)
            abort();
        // Has to stand between the save and the deletes: addClasses aborts when a class has no
        // row. The template values stay in classes after the rows are gone.
        addClasses(shape);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        // One arg() fills both %1 marks, and sqlite3_exec runs the two statements of the string in
        // turn. Whole tables are emptied, not just the rows of the sample.
        for (auto it = classes.begin(); it != classes.end(); ++it)
            sqlite3_exec(db, QStringLiteral("DELETE FROM %1; DELETE FROM %1_polymorphic")
                                 .arg(QString::fromLatin1(it.key())).toUtf8().constData(),
                         nullptr, nullptr, nullptr);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    ~SHandStatements()
    {
        // Statements go first and the connection last, since sqlite3_close refuses with
        // SQLITE_BUSY while a prepared statement is left. Finalizing a null pointer does nothing.
        for (const SHandClass &c : qAsConst(classes)) {
            for (sqlite3_stmt *s : {c.insert, c.select, c.link, c.links})
                sqlite3_finalize(s);
        }
        for (sqlite3_stmt *s : {begin, commit, read, readCommit})
            sqlite3_finalize(s);
        sqlite3_close(db);
    }
    sqlite3_stmt *prepare(const QString &sql) { return benchsupport::prepareOrAbort(db, sql); }
    // Walks the shape depth first and sets up a class the first time it turns up. Of the twelve
    // device nodes, the first prepares the statements and the other eleven cost only a hash
    // look-up.
    void addClasses(const SShape &node)
    {
        if (!classes.contains(node.cls)) {
            const QString table = QString::fromLatin1(node.cls);
            SHandClass c;
            // The row with the lowest id stands for its class. All four file rows of a
            // hand-written tree therefore repeat the values of one stored file: the number of rows
            // and their columns match the layer's, the contents need not.
            sqlite3_stmt *row = prepare(
                QStringLiteral("SELECT * FROM %1 ORDER BY h_id_h_LONGLONG LIMIT 1").arg(table));
            if (sqlite3_step(row) != SQLITE_ROW)
                abort();
            QStringList columns;
            QStringList marks;
            for (int i = 0; i < sqlite3_column_count(row); ++i) {
                const QByteArray name = sqlite3_column_name(row, i);
                // Left out so that SQLite assigns the id. insert() later takes
                // sqlite3_last_insert_rowid() for h_id, which holds as long as this column is the
                // rowid of the table.
                if (name == "h_id_h_LONGLONG")
                    continue;
                SValue v;
                // The type has to be asked for first: once one of the reads below has converted
                // the value, the result of sqlite3_column_type is undefined.
                v.type = sqlite3_column_type(row, i);
                v.integer = sqlite3_column_int64(row, i);
                v.number = sqlite3_column_double(row, i);
                v.text = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(row, i)),
                                    sqlite3_column_bytes(row, i));
                c.values.append(v);
                columns << QString::fromLatin1(name);
                marks << QStringLiteral("?");
                // Taken after the append, so the first column kept gets 1, the number SQLite gives
                // to the first parameter.
                const int index = c.values.size();
                if (name == "attachable_id_h_LONGLONG")
                    c.attachableId = index;
                else if (name == "attachable_type_h_STRING")
                    c.attachableType = index;
                else if (name == "created_at_h_STRING")
                    c.createdAt = index;
                else if (name == "update_at_h_STRING")
                    c.updateAt = index;
                else if (name == "component_id_h_STRING")
                    c.componentId = index;
                else if (name == "component_file_name_h_STRING")
                    c.fileName = index;
            }
            sqlite3_finalize(row);
            // Names and marks were added in the same pass as c.values, so the three agree in
            // number and order.
            c.insert = prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES(%3)")
                                   .arg(table, columns.join(','), marks.join(',')));
            c.select = prepare(QStringLiteral("SELECT * FROM %1 WHERE h_id_h_LONGLONG = ?")
                                   .arg(table));
            // Links are kept in the table of the parent's class: the link to a revision goes into
            // CComponentText_polymorphic, the link to a device into CComponent_polymorphic.
            c.link = prepare(QStringLiteral("INSERT INTO %1_polymorphic (parent_id, child_id, "
                                            "child_type, child_name) VALUES (?,?,?,?)")
                                 .arg(table));
            c.links = prepare(QStringLiteral("SELECT child_id, child_type, child_name FROM "
                                             "%1_polymorphic WHERE parent_id = ?")
                                  .arg(table));
            classes.insert(node.cls, c);
        }
        // Done for a class already known as well, since a later node of that class may have
        // children the first one lacked.
        for (const auto &child : node.children)
            addClasses(child.second);
    }
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's buffer need not last until
    // the statement is run.
    static void text(sqlite3_stmt *s, int i, const QByteArray &value)
    {
        sqlite3_bind_text(s, i, value.constData(), value.size(), SQLITE_TRANSIENT);
    }
    // The result of the step is kept before the reset, which makes the statement ready for new
    // bindings. Only SQLITE_DONE counts as success, so this suits statements that return no rows.
    static bool run(sqlite3_stmt *s)
    {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        return rc == SQLITE_DONE;
    }

    // Inserts one row and, below it, its children with their link rows.
    qint64 insert(const SShape &node, qint64 parentId, const QByteArray &parentClass,
                  const QByteArray &stamp, const QByteArray &componentId,
                  const QByteArray &fileName)
    {
        // This reference is held across the recursion below. It stays valid because addClasses has
        // entered every class of the shape, so operator[] adds nothing that could move the
        // entries.
        const SHandClass &c = classes[node.cls];
        // The template fills every parameter first, and the columns that differ per row are then
        // bound over it. In the other order the sample's parent id, stamps and names would come
        // back.
        for (int i = 0; i < c.values.size(); ++i) {
            const SValue &v = c.values.at(i);
            if (v.type == SQLITE_INTEGER)
                sqlite3_bind_int64(c.insert, i + 1, v.integer);
            else if (v.type == SQLITE_FLOAT)
                sqlite3_bind_double(c.insert, i + 1, v.number);
            else
                text(c.insert, i + 1, v.text);
        }
        sqlite3_bind_int64(c.insert, c.attachableId, parentId);
        text(c.insert, c.attachableType, parentClass);
        text(c.insert, c.createdAt, stamp);
        text(c.insert, c.updateAt, stamp);
        // A position of 0 means that the class has no such column. The bare names componentId and
        // fileName are the arguments here, which hide the functions of the same names.
        if (c.componentId)
            text(c.insert, c.componentId, componentId);
        if (c.fileName)
            text(c.insert, c.fileName, fileName);
        if (!run(c.insert))
            return 0;
        // Has to be read before the children are written, because their inserts and the link rows
        // change the last rowid of the connection.
        const qint64 id = sqlite3_last_insert_rowid(db);
        for (const auto &child : node.children) {
            // The whole subtree of the child is written before its link row, which needs the
            // child's id. By now this node's own row has been run, so the recursion is free to
            // bind the shared statements again.
            const qint64 childId =
                insert(child.second, id, node.cls, stamp, componentId, fileName);
            // 0 stands for failure and is handed up level by level to saveTree, which then does
            // not commit.
            if (childId <= 0)
                return 0;
            sqlite3_bind_int64(c.link, 1, id);
            sqlite3_bind_int64(c.link, 2, childId);
            text(c.link, 3, child.second.cls);
            text(c.link, 4, child.first);
            if (!run(c.link))
                return 0;
        }
        return id;
    }

    bool saveTree(int n)
    {
        // One stamp serves the whole tree: created_at and update_at of all 29 rows get the same
        // text.
        const QByteArray stamp = CHIntent::timeStamp().toUtf8();
        if (!run(begin))
            return false;
        // The root has no parent, which is written as parent id -1 with an empty class name.
        const qint64 id = insert(shape, -1, QByteArray(), stamp, componentId(n).toUtf8(),
                                 fileName(n).toUtf8());
        return id > 0 && run(commit);
    }

    // Reads one row by id, every column as text, then its link rows and each
    // linked child the same way, in one read transaction per tree.
    int loadRow(const QByteArray &cls, qint64 id)
    {
        const SHandClass &c = classes[cls];
        int rows = 0;
        sqlite3_bind_int64(c.select, 1, id);
        while (sqlite3_step(c.select) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(c.select); ++i) {
                benchmark::DoNotOptimize(sqlite3_column_name(c.select, i));
                benchmark::DoNotOptimize(sqlite3_column_text(c.select, i));
            }
            ++rows;
        }
        sqlite3_reset(c.select);
        // The links are gathered and the statement reset before a child is read, because c.links
        // is shared by all rows of the class. The append copies child_type into a QByteArray,
        // since SQLite's pointer does not outlast the next step.
        QVector<QPair<qint64, QByteArray>> children;
        sqlite3_bind_int64(c.links, 1, id);
        while (sqlite3_step(c.links) == SQLITE_ROW)
            children.append({sqlite3_column_int64(c.links, 0),
                             reinterpret_cast<const char *>(sqlite3_column_text(c.links, 1))});
        sqlite3_reset(c.links);
        // The class to read comes from the stored child_type. A complete tree gives 29: 1 for the
        // component, 3 for the text with its two revisions, and 25 for the other children.
        for (const auto &child : children)
            rows += loadRow(child.second, child.first);
        return rows;
    }
    int loadTree(qint64 id)
    {
        // Inside one transaction the selects share a single read lock and snapshot; without it
        // each select would open and close a read transaction of its own.
        run(read);
        const int rows = loadRow("CComponent", id);
        run(readCommit);
        return rows;
    }
};

// Reads the ids over a connection of its own, in ascending order, instead of assuming that they
// run from 1. They are narrowed to int because the layer side passes them to setInt.
QVector<int> componentIds(const QString &path)
{
    QVector<int> ids;
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "SELECT h_id_h_LONGLONG FROM CComponent ORDER BY 1", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW)
        ids.append(static_cast<int>(sqlite3_column_int64(s, 0)));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return ids;
}

void BM_ComponentLayerSave(benchmark::State &state)
{
    benchsupport::layerSave(state, makeTree);
}

void BM_ComponentHandSave(benchmark::State &state)
{
    benchsupport::handSave<SHandStatements>(state);
}

void BM_ComponentLayerLoad(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    benchsupport::SDatabase db;
    // Storing the trees comes before the state loop, so it is not part of the measured time.
    for (int i = 0; i < n; ++i)
        makeTree(i)->save();
    benchsupport::layerLoad<CComponent>(state, componentIds(db.path), "supported_devices",
                                        kDevices);
}

void BM_ComponentHandLoad(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    benchsupport::SDatabase db;
    // Built before the trees are saved, because its constructor empties the tables. Declared after
    // db, so it is destroyed first and closes its connection before the pool is reset and the
    // folder removed.
    SHandStatements hand(db.path);
    for (int i = 0; i < n; ++i)
        hand.saveTree(i);
    const QVector<int> ids = componentIds(db.path);
    for (auto _ : state) {
        for (int id : ids) {
            // Every row of the tree is counted here, whereas the layer side checks the id and the
            // number of devices.
            if (hand.loadTree(id) != kRows)
                state.SkipWithError("load failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The second field of statm is the resident set in pages. With pages of 4096 bytes, 2560 pages
// give 2560 * 4 = 10240 KiB. Where the file cannot be opened the result is 0, and so is the growth
// computed from it.
long residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

// Every tree loaded and held at once: the memory they take.
void BM_ComponentLayerLoadAllHeld(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    benchsupport::SDatabase db;
    for (int i = 0; i < n; ++i)
        makeTree(i)->save();
    const QVector<int> ids = componentIds(db.path);
    long grown = 0;
    for (auto _ : state) {
        const long before = residentKiB();
        QVector<HSharedPtr> held;
        // Reserved after the first reading, so the array of pointers counts towards the growth
        // too.
        held.reserve(ids.size());
        for (int id : ids) {
            HSharedPtr record(new CComponent());
            record->setInt("h_id", id);
            if (record->update(false) != id)
                state.SkipWithError("load failed");
            held.append(record);
        }
        // Has to be read while held is still in scope, as the records are released at the end of
        // the iteration. Pages the process already had and reuses do not show up, so this is the
        // growth of the process and not a sum of object sizes.
        grown = residentKiB() - before;
    }
    state.counters["held_MiB"] = grown / 1024.0;
    state.SetItemsProcessed(state.iterations() * n);
}

// Per package: is its file name known to CComponent, to CDevice; then store
// its tree. Only those calls are timed (building the tree is not).
void BM_ComponentPackageLoop(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        benchsupport::SDatabase db;
        // Only this sum is reported as time. Creating the database, building the trees and
        // removing the folder all fall outside it.
        std::chrono::nanoseconds spent(0);
        for (int i = 0; i < n; ++i) {
            HSharedPtr tree = makeTree(i);
            const auto start = std::chrono::steady_clock::now();
            bool ok = false;
            // The second look-up runs only if the first finds nothing, which is the expected case,
            // so both are normally paid for. The device table is the larger one, with 12 rows per
            // stored package.
            if (CHIntent::exists(QStringLiteral("CComponent"), &ok,
                                 QStringLiteral("component_file_name"), fileName(i)) ||
                CHIntent::exists(QStringLiteral("CDevice"), &ok,
                                 QStringLiteral("component_file_name"), fileName(i)))
                state.SkipWithError("package found before it was stored");
            if (tree->save() <= 0)
                state.SkipWithError("save failed");
            spent += std::chrono::steady_clock::now() - start;
        }
        // SetIterationTime takes seconds and goes with UseManualTime in the registration below.
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
        // For example, 2 seconds for 4000 packages give 500. A figure that stays level from 1000
        // to 16000 packages means that the cost does not grow with the stored rows.
        state.counters["us_per_package"] =
            std::chrono::duration<double, std::micro>(spent).count() / n;
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The iteration count is fixed, so the library does not repeat a run to reach its minimum time;
// one save iteration already fills a whole database.
BENCHMARK(BM_ComponentLayerSave)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ComponentHandSave)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ComponentLayerLoad)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ComponentHandLoad)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ComponentLayerLoadAllHeld)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ComponentPackageLoop)
    ->Arg(1000)->Arg(4000)->Arg(16000)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
