// The history report over a generated catalog, next to its lean floor: the names and stamps
// read by one statement per table, the lines sorted once and the report file replaced as the
// program replaces it. A third figure shows what the exchange sort alone would cost.
#include "CatalogGenerator.h"
#include "LeanFloor.h"
#include "core/AppState.h"
#include "info/ReportFile.h"
#include "info/ReportText.h"
#include "shell/MainWindow.h"

#include <algorithm>
#include <benchmark/benchmark.h>

namespace qh::bench {
namespace {

void BM_HistoryReport(benchmark::State& state) {
    const GeneratedCatalog& catalog = CatalogOfSize(int(state.range(0)), kRowsPerTable);
    MainWindow window(StartupOptions{catalog.dir(), QString()});
    window.Load();
    for (auto _ : state)
        window.history().Run();
}

QStringList ReadReportLines(const FloorDb& db) {
    QStringList lines;
    for (const QString& table : db.Tables()) {
        FloorStatement st(db.handle(), QStringLiteral("SELECT \"Function\", Stand FROM \"") +
                                           table + QLatin1Char('"'));
        const QString prefix = table.mid(1) + QLatin1Char('.');
        while (st.Step())
            lines << ReportLine(prefix + st.Text(0), st.Text(1).toString());
    }
    return lines;
}

void BM_HistoryReportFloor(benchmark::State& state) {
    const GeneratedCatalog& catalog = CatalogOfSize(int(state.range(0)), kRowsPerTable);
    FloorDb db(catalog.dbPath());
    const QString path = catalog.dir() + QStringLiteral("/History-floor.txt");
    for (auto _ : state) {
        QStringList lines = ReadReportLines(db);
        std::sort(lines.begin(), lines.end());
        QString text;
        for (const QString& line : lines) {
            text += line;
            text += QStringLiteral("\r\n");
        }
        lines = QStringList();
        QByteArray bytes = text.toUtf8();
        text = QString();
        bytes += "\r\n";
        ReplaceFile(path, bytes);
    }
}

// The exchange sort on the lines as the tables give them.
void BM_BubbleSortOnly(benchmark::State& state) {
    const GeneratedCatalog& catalog = CatalogOfSize(int(state.range(0)), kRowsPerTable);
    const QStringList lines = ReadReportLines(FloorDb(catalog.dbPath()));
    for (auto _ : state) {
        QStringList copy = lines;
        BubbleSort(copy);
        benchmark::DoNotOptimize(copy.size());
    }
}

BENCHMARK(BM_HistoryReport)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryReportFloor)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BubbleSortOnly)->Arg(2)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace qh::bench
