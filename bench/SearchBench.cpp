// The full search with all four boxes ticked, next to its lean floor: the four columns read by
// one statement per table, each text tested in place by one case-insensitive matcher, only the
// hits sorted. And the search from the catalog's index (…Indexed), next to grep -c -i over a
// dump of the same four columns (…GrepFloor); making the index, and taking one made before.
#include "CatalogGenerator.h"
#include "LeanFloor.h"
#include "WindowRuns.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/Connection.h"
#include "catalogdb/GermanOrder.h"
#include "catalogdb/StopSignal.h"
#include "core/AppState.h"
#include "shell/MainWindow.h"
#include "web/WebCatalog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QStringMatcher>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace qh::bench {
namespace {

// A text no row holds: every text of the four columns is read to its end.
const QString kNowhere = QStringLiteral("zqxjv");
// A text no row holds although every row holds each of its trigrams: the index rules out
// nothing, and every row's texts are looked into.
const QString kEveryTrigramNoRow = QStringLiteral("ihn ein text");
// A text every row holds.
const QString kEveryRow = QStringLiteral("handbuch");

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

void SearchOfSize(benchmark::State& state, const QString& text, SearchWay way) {
    RunSearch(state, CatalogOfSize(int(state.range(0)), kRowsPerTable).dir(), text, way);
}

void BM_SearchIndexed(benchmark::State& state) {
    SearchOfSize(state, kSearchedText, SearchWay::Index);
}

void BM_SearchIndexedNoHit(benchmark::State& state) {
    SearchOfSize(state, kNowhere, SearchWay::Index);
}

void BM_SearchIndexedEveryTrigramNoRow(benchmark::State& state) {
    SearchOfSize(state, kEveryTrigramNoRow, SearchWay::Index);
}

void BM_SearchIndexedEveryRow(benchmark::State& state) {
    SearchOfSize(state, kEveryRow, SearchWay::Index);
}

void BM_SearchEveryRow(benchmark::State& state) {
    SearchOfSize(state, kEveryRow, SearchWay::RowByRow);
}

// The four searched columns of every entry as plain text, one line per entry, made once.
QString FourColumnDump(const GeneratedCatalog& catalog) {
    QString path = catalog.dir() + QStringLiteral("/vier-spalten.txt");
    if (QFileInfo::exists(path))
        return path;
    FloorDb db(catalog.dbPath());
    QFile out(path + QStringLiteral(".neu"));
    out.open(QIODevice::WriteOnly);
    for (const QString& table : db.Tables()) {
        FloorStatement st(db.handle(), QStringLiteral("SELECT \"Function\", Deklaration, "
                                                      "Beispiel, Beschreibung FROM \"") +
                                           table + QLatin1Char('"'));
        while (st.Step()) {
            for (int column = 0; column < 4; ++column) {
                const auto* text =
                    reinterpret_cast<const char*>(sqlite3_column_text(st.get(), column));
                out.write(text, sqlite3_column_bytes(st.get(), column));
                out.write(column < 3 ? "\t" : "\n");
            }
        }
    }
    out.close();
    QFile::rename(path + QStringLiteral(".neu"), path);
    return path;
}

// grep -c -i over the dump: what a tool that reads every text takes.
void SearchGrepFloor(benchmark::State& state, const QString& text) {
    const QString dump = FourColumnDump(CatalogOfSize(int(state.range(0)), kRowsPerTable));
    QString count;
    for (auto _ : state) {
        QProcess grep;
        grep.start(QStringLiteral("grep"),
                   {QStringLiteral("-c"), QStringLiteral("-i"), text, dump});
        grep.waitForFinished(-1);
        count = QString::fromLatin1(grep.readAllStandardOutput()).trimmed();
    }
    state.counters["lines"] = count.toDouble();
    state.counters["dump_MB"] = double(QFileInfo(dump).size()) / 1e6;
}

void BM_SearchGrepFloor(benchmark::State& state) {
    SearchGrepFloor(state, kSearchedText);
}

void BM_SearchGrepFloorEveryTrigramNoRow(benchmark::State& state) {
    SearchGrepFloor(state, kEveryTrigramNoRow);
}

// The UTF-8 bytes of the four searched columns of every entry: what the index covers.
double SearchedTextMegabytes(const GeneratedCatalog& catalog) {
    FloorDb db(catalog.dbPath());
    double bytes = 0;
    for (const QString& table : db.Tables()) {
        FloorStatement st(
            db.handle(), QStringLiteral("SELECT sum(length(CAST(\"Function\" AS BLOB)) + "
                                        "length(CAST(Deklaration AS BLOB)) + length(CAST(Beispiel "
                                        "AS BLOB)) + length(CAST(Beschreibung AS BLOB))) FROM \"") +
                             table + QLatin1Char('"'));
        if (st.Step())
            bytes += double(sqlite3_column_int64(st.get(), 0));
    }
    return bytes / 1e6;
}

// Making the index anew: from the moment it is asked for until it is ready, on a catalog
// without one. Compare with BM_Load of the same size.
// Opens the catalog and makes its index ready, each time after `removed` is deleted (when named).
void OpenAndMakeReady(benchmark::State& state, const GeneratedCatalog& catalog,
                      const QString& removed) {
    for (auto _ : state) {
        state.PauseTiming();
        if (!removed.isEmpty())
            QFile::remove(removed);
        std::unique_ptr<Connection> connection;
        OpenConnection(connection, CatalogChoice::File(catalog.dbPath()));
        state.ResumeTiming();
        connection->store()->PrepareSearch();
        connection->store()->SettleSearchIndex();
        state.PauseTiming();
        connection.reset();
        state.ResumeTiming();
    }
}

void BM_SearchIndexBuild(benchmark::State& state) {
    const GeneratedCatalog& catalog = CatalogOfSize(int(state.range(0)), kRowsPerTable);
    const QString index = catalog.dbPath() + QStringLiteral(".suchindex");
    OpenAndMakeReady(state, catalog, index);
    const double texts = SearchedTextMegabytes(catalog);
    state.counters["index_MB"] = double(QFileInfo(index).size()) / 1e6;
    state.counters["texts_MB"] = texts;
    state.counters["index_per_text"] = double(QFileInfo(index).size()) / 1e6 / texts;
}

// Taking the index a run before left: its content checked until it is ready.
void BM_SearchIndexTake(benchmark::State& state) {
    OpenAndMakeReady(state, CatalogOfSize(int(state.range(0)), kRowsPerTable), QString());
}

// The web view's search of one request, as a worker answers it.
void WebSearch(benchmark::State& state, const QString& dir, SearchWay way,
               const QString& text = kSearchedText) {
    WebCatalog web(dir, QString());
    QString reason;
    if (!web.Open(&reason) || web.Refresh().failed()) {
        state.SkipWithError(reason.toLocal8Bit().constData());
        return;
    }
    CatalogStore* store = web.connection()->store();
    store->UseSearchIndex(way == SearchWay::Index);
    store->SettleSearchIndex();
    SearchResults results;
    for (auto _ : state) {
        StopSignal stop;
        web.Search(SearchQuery{text, {true, true, true, true}, 0, 100}, stop, results);
    }
    state.counters["hits"] = double(results.total);
}

void BM_WebSearch(benchmark::State& state) {
    WebSearch(state, CatalogOfSize(int(state.range(0)), kRowsPerTable).dir(), SearchWay::RowByRow);
}

void BM_WebSearchIndexed(benchmark::State& state) {
    WebSearch(state, CatalogOfSize(int(state.range(0)), kRowsPerTable).dir(), SearchWay::Index);
}

// A text one entry of every category holds: the first page's hundred hits lie in a hundred
// categories.
void BM_WebSearchIndexedSpread(benchmark::State& state) {
    WebSearch(state, CatalogOfSize(int(state.range(0)), kRowsPerTable).dir(), SearchWay::Index,
              QStringLiteral("_0123"));
}

BENCHMARK(BM_SearchIndexBuild)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchIndexTake)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchIndexed)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchGrepFloor)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchIndexedNoHit)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchIndexedEveryTrigramNoRow)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchGrepFloorEveryTrigramNoRow)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchIndexedEveryRow)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchEveryRow)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebSearch)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebSearchIndexed)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WebSearchIndexedSpread)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchNoHit)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchNoHitFloor)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchNoHitBigTables)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchNoHitBigTablesFloor)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchFloor)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh::bench
