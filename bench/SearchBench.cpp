// The full search with all four boxes ticked, next to a floor: the same four columns read by a
// plain SQLite loop and tested with the same lower-case contains.
#include "CatalogGenerator.h"
#include "WindowRuns.h"
#include "core/AppState.h"
#include "shell/MainWindow.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace qh::bench {
namespace {

constexpr int kRowsPerTable = 500;

void BM_Search(benchmark::State& state) {
    RunSearch(state, CatalogOfSize(int(state.range(0)), kRowsPerTable).dir());
}

void BM_SearchFloor(benchmark::State& state) {
    const GeneratedCatalog& catalog = CatalogOfSize(int(state.range(0)), kRowsPerTable);
    sqlite3* db = nullptr;
    sqlite3_open_v2(catalog.dbPath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (int t = 0; t < state.range(0); ++t) {
            const QByteArray sql =
                ("SELECT * FROM \"" + GeneratedCatalog::TableName(t) + "\" ORDER BY \"Function\"")
                    .toUtf8();
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW) {
                for (int column : {1, 3, 7, 2}) {
                    const QString text = QString::fromUtf8(
                        reinterpret_cast<const char*>(sqlite3_column_text(st, column)));
                    if (text.toLower().contains(kSearchedText)) {
                        ++hits;
                        break;
                    }
                }
            }
            sqlite3_finalize(st);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
    sqlite3_close(db);
}

BENCHMARK(BM_Search)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchFloor)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh::bench
