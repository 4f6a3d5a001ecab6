// Saving and loading record trees shaped like a component (one parent, a note
// and a few dozen children and grandchildren) through the record layer,
// against the same rows written and read with hand-written prepared
// statements. Every tree is one transaction on both sides.
//
// The database lives in a temporary folder under QDir::tempPath() (TMPDIR):
// on a disk every commit waits for the disk, on a memory file system
// (TMPDIR=/dev/shm) the figures show the processor cost alone.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <QVector>

#include <sqlite3.h>

#include "bench_support.h"
#include "common/hintent/hintent.h"

namespace {

// A tree has 1 + 1 + 10 + 30 = 42 records and 41 links, 11 of them from the parent and 30 from the
// children. The hand-written side thus runs 83 inserts between BEGIN and COMMIT.
constexpr int kChildren = 10;
constexpr int kGrandChildren = 3;   // per child: 10 + 30 + 1 note records below the parent

// The members set in the constructor correspond to columns the hand-written INSERT spells out:
// value_h_STRING, weight_h_LONGLONG, enabled_h_BOOL. Renaming a member or changing its type here
// means changing that statement and its bindings as well.
class CBenchGrandChild : public CHIntentInheritor
{
public:
    CBenchGrandChild()
    {
        setClassName("CBenchGrandChild");
        setString("value", "");
        setInt("weight", 0);
        setBool("enabled", false);
        enableActiveRecord();
    }
    // Leaves everything to the base class; the set-up in the default constructor is not repeated
    // for a copy.
    CBenchGrandChild(const CBenchGrandChild &other) : CHIntentInheritor(other) {}
    // clone() starts from this record, while create() gives a new one with the defaults of the
    // constructor. Both return a plain pointer from new.
    CHIntent *clone() const override { return new CBenchGrandChild(*this); }
    CHIntent *create() const override { return new CBenchGrandChild(); }
};

// The middle level, both a child of CBenchParent and a parent itself, so it has a link table of
// its own, CBenchChild_polymorphic.
class CBenchChild : public CHIntentInheritor
{
public:
    CBenchChild()
    {
        setClassName("CBenchChild");
        setString("label", "");
        setString("path", "");
        setInt("position", 0);
        // The list starts empty; makeTree appends the grandchildren to it.
        setHIntentList("grandchildren", HIntentList(), true);
        enableActiveRecord();
    }
    CBenchChild(const CBenchChild &other) : CHIntentInheritor(other) {}
    CHIntent *clone() const override { return new CBenchChild(*this); }
    CHIntent *create() const override { return new CBenchChild(); }
};

class CBenchNote : public CHIntentInheritor
{
public:
    CBenchNote()
    {
        setClassName("CBenchNote");
        setString("text", "");
        enableActiveRecord();
    }
    CBenchNote(const CBenchNote &other) : CHIntentInheritor(other) {}
    CHIntent *clone() const override { return new CBenchNote(*this); }
    CHIntent *create() const override { return new CBenchNote(); }
};

// Has one member of each kind the benchmark covers: text, integer, floating point, boolean, string
// list, single record and record list.
class CBenchParent : public CHIntentInheritor
{
public:
    CBenchParent()
    {
        setClassName("CBenchParent");
        setString("name", "");
        setString("version", "");
        setInt("size", 0);
        setDouble("ratio", 0.0);
        setBool("enabled", false);
        setStringList("tags", QStringList());
        // A default note is set here, so makeTree can fetch the member and fill it instead of
        // building one.
        CBenchNote note;
        setHSharedPtr("note", &note, true);
        setHIntentList("children", HIntentList(), true);
        enableActiveRecord();
    }
    CBenchParent(const CBenchParent &other) : CHIntentInheritor(other) {}
    CHIntent *clone() const override { return new CBenchParent(*this); }
    CHIntent *create() const override { return new CBenchParent(); }
};

// These objects are constructed before main runs, so the classes are registered by the time
// SDatabase creates the tables. The names are the same as in setClassName and in the hand-written
// SQL.
CRegisterHelper<CBenchGrandChild> s_registerGrandChild(QStringLiteral("CBenchGrandChild"));
CRegisterHelper<CBenchChild> s_registerChild(QStringLiteral("CBenchChild"));
CRegisterHelper<CBenchNote> s_registerNote(QStringLiteral("CBenchNote"));
CRegisterHelper<CBenchParent> s_registerParent(QStringLiteral("CBenchParent"));

// SHandStatements::saveTree writes the same values column by column, so a change here has to be
// repeated there for the two sides to stay comparable.
HSharedPtr makeTree(int n)
{
    HSharedPtr parent(new CBenchParent());
    parent->setString("name", QStringLiteral("component-%1").arg(n));
    parent->setString("version", QStringLiteral("1.2.%1").arg(n));
    parent->setInt("size", n * 1000);
    parent->setDouble("ratio", n / 7.0);
    parent->setBool("enabled", true);
    parent->setStringList("tags", {"firmware", "rpm", "x86_64"});
    bool ok = false;
    parent->getHSharedPtr("note", &ok)->setString("text", "release notes");
    for (int c = 0; c < kChildren; ++c) {
        CBenchChild child;
        child.setString("label", QStringLiteral("file-%1").arg(c));
        child.setString("path", QStringLiteral("/repo/component-%1/file-%2.rpm").arg(n).arg(c));
        child.setInt("position", c);
        for (int g = 0; g < kGrandChildren; ++g) {
            CBenchGrandChild grandChild;
            grandChild.setString("value", QStringLiteral("device-%1-%2").arg(c).arg(g));
            grandChild.setInt("weight", g);
            // Grandchildren 0 and 2 are enabled and 1 is not, so both boolean values get stored.
            grandChild.setBool("enabled", g % 2 == 0);
            child.appendToHIntentList("grandchildren", &grandChild, true);
        }
        // Appended only after its grandchildren are in place.
        parent->appendToHIntentList("children", &child, true);
    }
    return parent;
}


void BM_LayerSave(benchmark::State &state)
{
    benchsupport::layerSave(state, makeTree);
}

void BM_LayerLoad(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    benchsupport::SDatabase db;
    QVector<int> ids;
    // The value save() returns is kept as the id; layerLoad sets it as h_id and expects update()
    // to return the same number.
    for (int i = 0; i < n; ++i)
        ids.append(makeTree(i)->save());
    benchsupport::layerLoad<CBenchParent>(state, ids, "children", kChildren);
}

// ---- the same rows through hand-written prepared statements ---------------

struct SHandStatements
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *begin = nullptr, *commit = nullptr;
    sqlite3_stmt *parent = nullptr, *note = nullptr, *child = nullptr, *grandChild = nullptr;
    sqlite3_stmt *parentLink = nullptr, *childLink = nullptr;
    sqlite3_stmt *selParent = nullptr, *selNote = nullptr, *selChild = nullptr,
                 *selGrandChild = nullptr, *selParentLinks = nullptr, *selChildLinks = nullptr;

    explicit SHandStatements(const QString &path)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
        begin = prepare("BEGIN IMMEDIATE");
        commit = prepare("COMMIT");
        // These five columns close every record INSERT, and standard() binds them in this order.
        // Changing the list means changing standard() and the number of marks in all four
        // statements.
        const char *standard = "attachable_id_h_LONGLONG, attachable_type_h_STRING, "
                               "created_at_h_STRING, update_at_h_STRING, skunumber_h_STRING";
        // 8 columns of its own and the 5 standard ones make 13 marks, so standard() starts at 9.
        // In the same way it starts at 2 for the note, 5 for the child and 4 for the grandchild.
        parent = prepare(QStringLiteral(
            "INSERT INTO CBenchParent (name_h_STRING, version_h_STRING, size_h_LONGLONG, "
            "ratio_h_DOUBLE, enabled_h_BOOL, tags_h_STRINGLIST, note_h_HINTENT, "
            "children_h_HINTENTLIST, %1) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)").arg(standard));
        note = prepare(QStringLiteral("INSERT INTO CBenchNote (text_h_STRING, %1) "
                                      "VALUES (?,?,?,?,?,?)").arg(standard));
        child = prepare(QStringLiteral(
            "INSERT INTO CBenchChild (label_h_STRING, path_h_STRING, position_h_LONGLONG, "
            "grandchildren_h_HINTENTLIST, %1) VALUES (?,?,?,?,?,?,?,?,?)").arg(standard));
        grandChild = prepare(QStringLiteral(
            "INSERT INTO CBenchGrandChild (value_h_STRING, weight_h_LONGLONG, enabled_h_BOOL, %1) "
            "VALUES (?,?,?,?,?,?,?,?)").arg(standard));
        parentLink = prepare("INSERT INTO CBenchParent_polymorphic (parent_id, child_id, "
                             "child_type, child_name) VALUES (?,?,?,?)");
        childLink = prepare("INSERT INTO CBenchChild_polymorphic (parent_id, child_id, "
                            "child_type, child_name) VALUES (?,?,?,?)");
        selParent = prepare("SELECT * FROM CBenchParent WHERE h_id_h_LONGLONG = ?");
        selNote = prepare("SELECT * FROM CBenchNote WHERE h_id_h_LONGLONG = ?");
        selChild = prepare("SELECT * FROM CBenchChild WHERE h_id_h_LONGLONG = ?");
        selGrandChild = prepare("SELECT * FROM CBenchGrandChild WHERE h_id_h_LONGLONG = ?");
        // Returns the link to the note and those to the children together; readLinks picks them
        // apart by child_type.
        selParentLinks = prepare("SELECT child_id, child_type, child_name FROM "
                                 "CBenchParent_polymorphic WHERE parent_id = ?");
        selChildLinks = prepare("SELECT child_id, child_type, child_name FROM "
                                "CBenchChild_polymorphic WHERE parent_id = ?");
    }
    ~SHandStatements()
    {
        // All statements are finalized before the connection is closed, since sqlite3_close fails
        // with SQLITE_BUSY while one is left. A statement added to the struct has to be added to
        // this list.
        for (sqlite3_stmt *s : {begin, commit, parent, note, child, grandChild, parentLink,
                                childLink, selParent, selNote, selChild, selGrandChild,
                                selParentLinks, selChildLinks})
            sqlite3_finalize(s);
        sqlite3_close(db);
    }
    sqlite3_stmt *prepare(const QString &sql) { return benchsupport::prepareOrAbort(db, sql); }
    static void text(sqlite3_stmt *s, int i, const QString &value)
    {
        const QByteArray bytes = value.toUtf8();
        // bytes ends with this function, before the statement is run, so SQLite has to take a
        // copy.
        sqlite3_bind_text(s, i, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
    }
    static bool run(sqlite3_stmt *s)
    {
        // The result is kept before the reset, which frees the statement for its next bindings. A
        // statement that returned a row would count as failed.
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        return rc == SQLITE_DONE;
    }
    // Binds five parameters in a row. With first = 9 these are 9 for the parent id, 10 for the
    // parent class, 11 and 12 for the same stamp twice, and 13 for an empty skunumber.
    void standard(sqlite3_stmt *s, int first, qint64 attachableId, const QString &type,
                  const QString &stamp)
    {
        sqlite3_bind_int64(s, first, attachableId);
        text(s, first + 1, type);
        text(s, first + 2, stamp);
        text(s, first + 3, stamp);
        text(s, first + 4, QString());
    }
    bool link(sqlite3_stmt *s, qint64 parentId, qint64 childId, const char *type,
              const char *name)
    {
        sqlite3_bind_int64(s, 1, parentId);
        sqlite3_bind_int64(s, 2, childId);
        // SQLITE_STATIC saves the copy but needs text that outlives the binding, so type and name
        // have to be string literals, as they are in saveTree.
        sqlite3_bind_text(s, 3, type, -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 4, name, -1, SQLITE_STATIC);
        return run(s);
    }

    // Writes the rows of one tree as the layer lays them out.
    bool saveTree(int n)
    {
        // Taken once, so all 42 records of the tree carry the same stamp.
        const QString stamp = CHIntent::timeStamp();
        if (!run(begin))
            return false;
        text(parent, 1, QStringLiteral("component-%1").arg(n));
        text(parent, 2, QStringLiteral("1.2.%1").arg(n));
        sqlite3_bind_int64(parent, 3, n * 1000);
        sqlite3_bind_double(parent, 4, n / 7.0);
        // Booleans are stored as the words TRUE and FALSE, not as numbers.
        text(parent, 5, QStringLiteral("TRUE"));
        // The list becomes one text: firmware|$|rpm|$|x86_64.
        text(parent, 6, QStringList({"firmware", "rpm", "x86_64"}).join(QStringLiteral("|$|")));
        // The columns for child records hold only the class name of the child; which rows belong
        // to the parent is found in the link table.
        text(parent, 7, QStringLiteral("CBenchNote"));
        text(parent, 8, QStringLiteral("CBenchChild"));
        // The root has no parent, written as id -1 with an empty class.
        standard(parent, 9, -1, QString(), stamp);
        if (!run(parent))
            return false;
        // Kept now, because every insert that follows changes the last rowid, and the note, the
        // children and the links all need this id.
        const qint64 parentId = sqlite3_last_insert_rowid(db);

        text(note, 1, QStringLiteral("release notes"));
        standard(note, 2, parentId, QStringLiteral("CBenchParent"), stamp);
        // The order matters: || runs the insert first, so sqlite3_last_insert_rowid() is the id of
        // the note when link() gets it.
        if (!run(note) ||
            !link(parentLink, parentId, sqlite3_last_insert_rowid(db), "CBenchNote", "note"))
            return false;

        for (int c = 0; c < kChildren; ++c) {
            text(child, 1, QStringLiteral("file-%1").arg(c));
            text(child, 2, QStringLiteral("/repo/component-%1/file-%2.rpm").arg(n).arg(c));
            sqlite3_bind_int64(child, 3, c);
            text(child, 4, QStringLiteral("CBenchGrandChild"));
            standard(child, 5, parentId, QStringLiteral("CBenchParent"), stamp);
            if (!run(child))
                return false;
            // Kept in a variable because the grandchildren and their links are inserted before the
            // child's own link row is written at the end of the loop.
            const qint64 childId = sqlite3_last_insert_rowid(db);
            for (int g = 0; g < kGrandChildren; ++g) {
                text(grandChild, 1, QStringLiteral("device-%1-%2").arg(c).arg(g));
                sqlite3_bind_int64(grandChild, 2, g);
                text(grandChild, 3, g % 2 == 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
                standard(grandChild, 4, childId, QStringLiteral("CBenchChild"), stamp);
                if (!run(grandChild) ||
                    !link(childLink, childId, sqlite3_last_insert_rowid(db), "CBenchGrandChild",
                          "grandchildren"))
                    return false;
            }
            if (!link(parentLink, parentId, childId, "CBenchChild", "children"))
                return false;
        }
        // The commit is part of the call, so handSave times it along with the inserts.
        return run(commit);
    }

    // Reads one row by id and touches every column as text.
    static int readRow(sqlite3_stmt *s, qint64 id)
    {
        sqlite3_bind_int64(s, 1, id);
        int columns = 0;
        // The id selects at most one row as long as it is unique, so the result is the number of
        // columns, or 0 if there is no such row.
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                benchmark::DoNotOptimize(sqlite3_column_name(s, c));
                benchmark::DoNotOptimize(sqlite3_column_text(s, c));
                ++columns;
            }
        }
        sqlite3_reset(s);
        return columns;
    }
    // Steps through all links of the parent and keeps the ids of one child class. Collecting them
    // first lets the statement be reset before the caller reads the children.
    static QVector<qint64> readLinks(sqlite3_stmt *s, qint64 parentId, const char *type)
    {
        QVector<qint64> ids;
        sqlite3_bind_int64(s, 1, parentId);
        while (sqlite3_step(s) == SQLITE_ROW) {
            if (qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(s, 1)), type) == 0)
                ids.append(sqlite3_column_int64(s, 0));
        }
        sqlite3_reset(s);
        return ids;
    }
    // Reads the rows of one tree the way the layer finds them: row, link
    // rows, then each child's row and link rows.
    int loadTree(qint64 parentId)
    {
        int children = 0;
        readRow(selParent, parentId);
        for (qint64 id : readLinks(selParentLinks, parentId, "CBenchNote"))
            readRow(selNote, id);
        // The parent's links are read a second time, now for the other class, so each of the two
        // passes steps over all 11 link rows.
        for (qint64 childId : readLinks(selParentLinks, parentId, "CBenchChild")) {
            readRow(selChild, childId);
            for (qint64 id : readLinks(selChildLinks, childId, "CBenchGrandChild"))
                readRow(selGrandChild, id);
            ++children;
        }
        return children;
    }
};

void BM_HandSave(benchmark::State &state)
{
    benchsupport::handSave<SHandStatements>(state);
}

void BM_HandLoad(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    benchsupport::SDatabase db;
    // Declared after db, so its connection is closed before the pool is reset and the temporary
    // folder removed.
    SHandStatements hand(db.path);
    for (int i = 0; i < n; ++i)
        hand.saveTree(i);
    QVector<qint64> ids;
    sqlite3_stmt *s = hand.prepare("SELECT h_id_h_LONGLONG FROM CBenchParent");
    while (sqlite3_step(s) == SQLITE_ROW)
        ids.append(sqlite3_column_int64(s, 0));
    // This statement is not in the list of the destructor, so it has to be finalized here for hand
    // to be able to close the connection.
    sqlite3_finalize(s);
    for (auto _ : state) {
        for (qint64 id : ids) {
            if (hand.loadTree(id) != kChildren)
                state.SkipWithError("load failed");
        }
    }
    // Counts trees, not rows, as the layer benchmarks do, so the items per second of the two sides
    // can be compared directly.
    state.SetItemsProcessed(state.iterations() * n);
}

// The same sizes and iteration counts for both sides. Each save iteration starts on a fresh
// database, while the load iterations read the same stored trees three times.
BENCHMARK(BM_LayerSave)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HandSave)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LayerLoad)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HandLoad)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
