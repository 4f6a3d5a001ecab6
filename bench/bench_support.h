#ifndef FWR_BENCH_BENCH_SUPPORT_H
#define FWR_BENCH_BENCH_SUPPORT_H

// What the persistence benchmarks share: a fresh database for the pool and
// the timed save loops of the record layer and of hand-written statements.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <QVector>

#include <cstdlib>

#include <sqlite3.h>

#include "common/hintent/hintent.h"

namespace benchsupport {

// A statement of the hand-written side; a benchmark whose statements do not
// prepare has nothing to measure.
inline sqlite3_stmt *prepareOrAbort(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK)
        abort();
    return s;
}

// A fresh database with the tables of every registered class, in a
// temporary folder under QDir::tempPath() (TMPDIR).
struct SDatabase
{
    QTemporaryDir dir;
    QString path;
    SDatabase()
    {
        path = dir.filePath(QStringLiteral("bench.db"));
        CDBConnectionPool::getInstance()->reset();
        CDBConnectionPool::getInstance()->setDatabase(path);
        if (!CHIntent::createTables())
            abort();
    }
    ~SDatabase() { CDBConnectionPool::getInstance()->reset(); }
};

// state.range(0) trees, built by makeTree(i) before the clock runs, each
// saved through the layer (one transaction per tree) into a fresh database.
template <typename MakeTree>
void layerSave(benchmark::State &state, MakeTree makeTree)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        {
            SDatabase db;
            QVector<HSharedPtr> trees;
            for (int i = 0; i < n; ++i)
                trees.append(makeTree(i));
            state.ResumeTiming();
            for (const HSharedPtr &tree : trees) {
                if (tree->save() <= 0)
                    state.SkipWithError("save failed");
            }
            state.PauseTiming();
            trees.clear();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The same rows through Hand(path).saveTree(i) on a fresh database.
template <typename Hand>
void handSave(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        {
            SDatabase db;
            Hand hand(db.path);
            state.ResumeTiming();
            for (int i = 0; i < n; ++i) {
                if (!hand.saveTree(i))
                    state.SkipWithError("insert failed");
            }
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Every stored tree loaded through the layer into a new Record, per
// iteration; a tree must come back with count children in listMember.
template <typename Record>
void layerLoad(benchmark::State &state, const QVector<int> &ids, const char *listMember,
               int count)
{
    for (auto _ : state) {
        for (int id : ids) {
            HSharedPtr record(new Record());
            record->setInt("h_id", id);
            if (record->update(false) != id || record->listCount(listMember) != count)
                state.SkipWithError("load failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * ids.size());
}

} // namespace benchsupport

#endif
