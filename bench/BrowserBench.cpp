// The catalog load and the show step on large generated catalogs, each next to a floor: the
// same work done by a bare SQLite loop and bare widgets.
#include "CatalogGenerator.h"
#include "WindowRuns.h"
#include "browser/CaptionList.h"
#include "core/AppState.h"
#include "shell/MainWindow.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QStringListModel>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace qh::bench {
namespace {

constexpr int kRowsPerTable = 500;

void LoadCatalog(benchmark::State& state, int tables, int rowsPerTable) {
    const GeneratedCatalog& catalog = CatalogOfSize(tables, rowsPerTable);
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<MainWindow>(StartupOptions{catalog.dir(), QString()});
        state.ResumeTiming();
        window->Load();
        state.PauseTiming();
        benchmark::DoNotOptimize(window->ui().cbSearch->count());
        window.reset();
        state.ResumeTiming();
    }
    state.counters["entries"] = double(tables) * rowsPerTable;
}

void BM_LoadCatalog(benchmark::State& state) {
    LoadCatalog(state, int(state.range(0)), kRowsPerTable);
}

// Many categories of one entry each: what reading a table costs beside its rows.
void BM_LoadManyTables(benchmark::State& state) {
    LoadCatalog(state, int(state.range(0)), 1);
}

// Floor: the names read by a plain SQLite loop into a bare tree and a sorted list.
void LoadCatalogFloor(benchmark::State& state, int tables, int rowsPerTable) {
    const GeneratedCatalog& catalog = CatalogOfSize(tables, rowsPerTable);
    for (auto _ : state) {
        state.PauseTiming();
        QTreeWidget tree;
        QComboBox combo;
        combo.setEditable(true);
        tree.show();
        state.ResumeTiming();
        sqlite3* db = nullptr;
        sqlite3_open_v2(catalog.dbPath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        QStringList captions;
        for (int t = 0; t < tables; ++t) {
            const QString table = GeneratedCatalog::TableName(t);
            auto* node = new QTreeWidgetItem(QStringList{table});
            tree.addTopLevelItem(node);
            const QByteArray sql =
                ("SELECT * FROM \"" + table + "\" ORDER BY \"Function\"").toUtf8();
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
            QList<QTreeWidgetItem*> children;
            const QString prefix = table.mid(1) + QLatin1Char('.');
            while (sqlite3_step(st) == SQLITE_ROW) {
                const QString name =
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
                children.append(new QTreeWidgetItem(QStringList{name}));
                captions.append(prefix + name);
            }
            sqlite3_finalize(st);
            node->addChildren(children);
        }
        sqlite3_close(db);
        captions.sort(Qt::CaseInsensitive);
        combo.setModel(new QStringListModel(captions, &combo));
        benchmark::DoNotOptimize(combo.count());
        state.PauseTiming();
        tree.clear();
        state.ResumeTiming();
    }
}

void BM_LoadCatalogFloor(benchmark::State& state) {
    LoadCatalogFloor(state, int(state.range(0)), kRowsPerTable);
}

void BM_LoadManyTablesFloor(benchmark::State& state) {
    LoadCatalogFloor(state, int(state.range(0)), 1);
}

// Shows the entry that stands last in its table's own order, by a click on its node.
void BM_ShowEntry(benchmark::State& state) {
    const int tables = int(state.range(0));
    RunShowLastEntry(state, CatalogOfSize(tables, kRowsPerTable).dir(), tables, kRowsPerTable);
}

// Floor: the same row found by a plain SQLite scan of the table, texts put into bare boxes.
void BM_ShowEntryFloor(benchmark::State& state) {
    const GeneratedCatalog& catalog = CatalogOfSize(int(state.range(0)), kRowsPerTable);
    const int table = int(state.range(0)) - 1;
    const int lastRow = int((long long)(kRowsPerTable - 1) * 7919 % kRowsPerTable);
    const QString name = GeneratedCatalog::EntryName(table, lastRow);
    sqlite3* db = nullptr;
    sqlite3_open_v2(catalog.dbPath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    std::array<QPlainTextEdit, 6> boxes;
    const QByteArray sql =
        ("SELECT * FROM \"" + GeneratedCatalog::TableName(table) + "\"").toUtf8();
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            if (QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))) ==
                name) {
                for (int i = 0; i < 6; ++i)
                    boxes[size_t(i)].setPlainText(QString::fromUtf8(
                        reinterpret_cast<const char*>(sqlite3_column_text(st, i + 2))));
                break;
            }
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(boxes[5].document()->characterCount());
    }
    sqlite3_close(db);
}

BENCHMARK(BM_LoadCatalog)->Arg(2)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCatalogFloor)->Arg(2)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadManyTables)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadManyTablesFloor)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowEntry)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowEntryFloor)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh::bench
