// The look-up that every component file of a run passes: whether a component
// row with that file name exists (CBaseLineObjectProcessorUtil::isComponentInDb),
// over a table of 10,000 stored components. The unique index of the table
// leads with component_id, so a filter on the file name alone walks the whole
// index; the second variant adds a plain index on the file-name column to
// show what the look-up costs with one.
//
// The database lives in a temporary folder under QDir::tempPath() (TMPDIR).

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>

#include <sqlite3.h>

#include "common/hintent/dbconnectionpool.h"
#include "common/hintent/hintent.h"
#include "engine/baseline/baselineobjectprocessorutil/baselineobjectprocessorutil.h"

namespace {

constexpr int kComponents = 10000;

bool exec(sqlite3 *db, const char *sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A database with every table and kComponents component rows.
class ComponentTable
{
public:
    explicit ComponentTable(bool fileNameIndex)
    {
        path = dir.path() + "/engine.db";
        CDBConnectionPool::getInstance()->reset();
        CDBConnectionPool::getInstance()->setDatabase(path);
        ok = CHIntent::createTables();
        sqlite3 *db = nullptr;
        ok = ok && sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK;
        ok = ok && exec(db, "BEGIN");
        sqlite3_stmt *st = nullptr;
        ok = ok && sqlite3_prepare_v2(db,
                                      "INSERT INTO CComponent (component_id_h_STRING, "
                                      "component_file_name_h_STRING) VALUES (?, ?)",
                                      -1, &st, nullptr) == SQLITE_OK;
        for (int i = 0; ok && i < kComponents; ++i) {
            const QByteArray id = QByteArray("cp") + QByteArray::number(100000 + i);
            const QByteArray file = id + ".exe";
            sqlite3_bind_text(st, 1, id.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, file.constData(), -1, SQLITE_TRANSIENT);
            ok = sqlite3_step(st) == SQLITE_DONE;
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        if (fileNameIndex)
            ok = ok && exec(db, "CREATE INDEX bench_file_name ON CComponent "
                                "(component_file_name_h_STRING)");
        ok = ok && exec(db, "COMMIT");
        sqlite3_close(db);
    }
    ~ComponentTable() { CDBConnectionPool::getInstance()->reset(); }

    QTemporaryDir dir;
    QString path;
    bool ok = false;
};

void lookUp(benchmark::State &state, bool fileNameIndex)
{
    ComponentTable table(fileNameIndex);
    if (!table.ok) {
        state.SkipWithError("could not build the component table");
        return;
    }
    CBaseLineObjectProcessorUtil util;
    int i = 0;
    for (auto _ : state) {
        // Alternately a stored name and one that is not there.
        const QString name = (i % 2) ? QString("cp%1.exe").arg(100000 + (i * 7919) % kComponents)
                                     : QString("new%1.exe").arg(i);
        benchmark::DoNotOptimize(util.isComponentInDb(name));
        ++i;
    }
}

void BM_IsComponentInDb(benchmark::State &state) { lookUp(state, false); }
void BM_IsComponentInDbWithFileNameIndex(benchmark::State &state) { lookUp(state, true); }

BENCHMARK(BM_IsComponentInDb)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IsComponentInDbWithFileNameIndex)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
