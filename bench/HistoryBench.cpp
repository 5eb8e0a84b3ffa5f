// The history report over a generated catalog, next to a floor: the same stamps read, sorted
// and written by a bare loop. A third figure shows what the exchange sort alone would cost.
#include "CatalogGenerator.h"
#include "core/AppState.h"
#include "info/ReportText.h"
#include "shell/MainWindow.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace qh::bench {
namespace {

constexpr int kRowsPerTable = 500;

void BM_HistoryReport(benchmark::State& state) {
    const GeneratedCatalog& catalog = CatalogOfSize(int(state.range(0)), kRowsPerTable);
    MainWindow window(StartupOptions{catalog.dir(), QString()});
    window.Load();
    for (auto _ : state)
        window.history().Run();
}

QStringList ReadReportLines(sqlite3* db, int tables) {
    QStringList lines;
    for (int t = 0; t < tables; ++t) {
        const QString table = GeneratedCatalog::TableName(t);
        const QByteArray sql = ("SELECT * FROM \"" + table + "\"").toUtf8();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        const QString prefix = table.mid(1) + QLatin1Char('.');
        while (sqlite3_step(st) == SQLITE_ROW) {
            lines << ReportLine(
                prefix +
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))),
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 8))));
        }
        sqlite3_finalize(st);
    }
    return lines;
}

void BM_HistoryReportFloor(benchmark::State& state) {
    const GeneratedCatalog& catalog = CatalogOfSize(int(state.range(0)), kRowsPerTable);
    sqlite3* db = nullptr;
    sqlite3_open_v2(catalog.dbPath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const QString path = catalog.dir() + QStringLiteral("/History-floor.txt");
    for (auto _ : state) {
        QStringList lines = ReadReportLines(db, int(state.range(0)));
        std::sort(lines.begin(), lines.end());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n")).toUtf8());
    }
    sqlite3_close(db);
}

// The exchange sort on the lines as the tables give them.
void BM_BubbleSortOnly(benchmark::State& state) {
    const GeneratedCatalog& catalog = CatalogOfSize(int(state.range(0)), kRowsPerTable);
    sqlite3* db = nullptr;
    sqlite3_open_v2(catalog.dbPath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const QStringList lines = ReadReportLines(db, int(state.range(0)));
    sqlite3_close(db);
    for (auto _ : state) {
        QStringList copy = lines;
        BubbleSort(copy);
        benchmark::DoNotOptimize(copy.size());
    }
}

BENCHMARK(BM_HistoryReport)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryReportFloor)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BubbleSortOnly)->Arg(2)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace qh::bench
