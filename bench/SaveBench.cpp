// A save with the reload that follows it, next to its lean floor: the row updated by one
// prepared statement in a transaction, then the tree filled again.
#include "CatalogGenerator.h"
#include "LeanFloor.h"
#include "WindowRuns.h"
#include "core/AppState.h"
#include "shell/MainWindow.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace qh::bench {
namespace {

// A copy of the generated catalog, since saves change it.
QString CopyOfCatalog(int tables, int rows) {
    const GeneratedCatalog& catalog = CatalogOfSize(tables, rows);
    QString dir = catalog.dir() + QStringLiteral("-save");
    // QFile::copy does not overwrite, so an earlier copy must go first. Each call thus starts from
    // the unchanged catalog, and the copying lies outside the timed loop.
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    QFile::copy(catalog.dbPath(), dir + QStringLiteral("/Data.mdb"));
    return dir;
}

void BM_SaveWithReload(benchmark::State& state) {
    RunSaveWithReload(state, CopyOfCatalog(int(state.range(0)), kRowsPerTable));
}

void BM_SaveManyTables(benchmark::State& state) {
    RunSaveWithReload(state, CopyOfCatalog(int(state.range(0)), kManyTablesRows), 1);
}

void SaveFloor(benchmark::State& state, int rows, int row) {
    const QString dir = CopyOfCatalog(int(state.range(0)), rows);
    FloorDb db(dir + QStringLiteral("/Data.mdb"));
    FloorWindow window(db);
    const QString table = GeneratedCatalog::TableName(0);
    const QString name = GeneratedCatalog::EntryName(0, row);
    int round = 0;
    for (auto _ : state) {
        FloorSave(db, table, name, ++round);
        window.Refill(db);
        benchmark::DoNotOptimize(window.combo.count());
    }
}

void BM_SaveWithReloadFloor(benchmark::State& state) {
    SaveFloor(state, kRowsPerTable, 7);
}

void BM_SaveManyTablesFloor(benchmark::State& state) {
    // Row 1, because these tables hold only rows 0 to 2.
    SaveFloor(state, kManyTablesRows, 1);
}

BENCHMARK(BM_SaveWithReload)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWithReloadFloor)->Arg(200)->Unit(benchmark::kMillisecond);
// 10000 tables of three rows make 30 000 entries, so the number of tables weighs more here than
// the number of rows.
BENCHMARK(BM_SaveManyTables)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveManyTablesFloor)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh::bench
