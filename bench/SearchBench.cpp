// The full search with all four boxes ticked, next to its lean floor: the four columns read by
// one statement per table, each text tested in place by one case-insensitive matcher, only the
// hits sorted.
#include "CatalogGenerator.h"
#include "LeanFloor.h"
#include "WindowRuns.h"
#include "catalogdb/GermanOrder.h"
#include "core/AppState.h"
#include "shell/MainWindow.h"

#include <QListWidget>
#include <QStringMatcher>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace qh::bench {
namespace {

// A text no row holds: every text of the four columns is read to its end.
const QString kNowhere = QStringLiteral("zqxjv");

void BM_Search(benchmark::State& state) {
    // The folder's catalog is looked up before RunSearch starts, so building it is not part of the
    // timed work.
    RunSearch(state, CatalogOfSize(int(state.range(0)), kRowsPerTable).dir(), kSearchedText);
}

void BM_SearchNoHit(benchmark::State& state) {
    const long long written = WrittenBytes();
    RunSearch(state, CatalogOfSize(int(state.range(0)), kRowsPerTable).dir(), kNowhere);
    CountWrites(state, written);
}

// Ten tables of 100 000 rows hold as many entries as 2000 tables of 500, which sets the cost per
// table apart from the cost per row.
void BM_SearchNoHitBigTables(benchmark::State& state) {
    const long long written = WrittenBytes();
    RunSearch(state, CatalogOfSize(int(state.range(0)), kBigTablesRows).dir(), kNowhere);
    CountWrites(state, written);
}

// Runs the whole search in each iteration, from an empty list to a filled one. The table names are
// read once before the loop and are not part of the time.
void SearchFloor(benchmark::State& state, const QString& text, int rows = kRowsPerTable) {
    const GeneratedCatalog& catalog = CatalogOfSize(int(state.range(0)), rows);
    FloorDb db(catalog.dbPath());
    const QStringList tables = db.Tables();
    QListWidget list;
    list.show();
    const long long written = WrittenBytes();
    for (auto _ : state) {
        list.clear();
        // Built once per search and used for every text, so the pattern is prepared only once.
        const QStringMatcher matcher(text, Qt::CaseInsensitive);
        QStringList hits;
        for (const QString& table : tables) {
            FloorStatement st(db.handle(),
                              QStringLiteral("SELECT \"Function\", Deklaration, Beispiel, "
                                             "Beschreibung FROM \"") +
                                  table + QLatin1Char('"'));
            QStringList names;
            while (st.Step()) {
                // The entry's name is column 0 and is searched like the other three. The first
                // match ends the loop, so an entry that matches in several columns is listed once.
                for (int column = 0; column < 4; ++column) {
                    if (matcher.indexIn(st.Text(column)) >= 0) {
                        // Copied, because the view does not outlast the next Step.
                        names << st.Text(0).toString();
                        break;
                    }
                }
            }
            // Sorting within the table is enough: the tables come by name, and their hits are
            // appended one table after the other.
            std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
                return GermanCompare(a, b) < 0;
            });
            const QString prefix = table.mid(1) + QLatin1Char('.');
            for (const QString& name : names)
                hits << prefix + name;
        }
        // Added in one call after the last table, not table by table.
        list.addItems(hits);
        benchmark::DoNotOptimize(list.count());
    }
    CountWrites(state, written);
    // The list still holds the last iteration's result. A search for kNowhere has to show 0 here,
    // since no generated text contains it.
    state.counters["hits"] = list.count();
}

void BM_SearchFloor(benchmark::State& state) {
    SearchFloor(state, kSearchedText);
}

void BM_SearchNoHitFloor(benchmark::State& state) {
    SearchFloor(state, kNowhere);
}

void BM_SearchNoHitBigTablesFloor(benchmark::State& state) {
    // With no hits nothing is sorted or listed, so the figure is that of reading and matching a
    // million rows.
    SearchFloor(state, kNowhere, kBigTablesRows);
}

BENCHMARK(BM_SearchNoHit)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchNoHitFloor)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
// The argument is the number of tables; the rows in each are fixed by the benchmark function.
BENCHMARK(BM_SearchNoHitBigTables)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchNoHitBigTablesFloor)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchFloor)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh::bench
