// The catalog load, the reload (F5), the quick find and the show step on large generated
// catalogs, each next to its lean floor: the same result made by bare SQLite calls and bare
// widgets doing the least work it needs.
#include "CatalogGenerator.h"
#include "LeanFloor.h"
#include "WindowRuns.h"
#include "browser/CaptionList.h"
#include "browser/EntryView.h"
#include "browser/QuickFind.h"
#include "browser/TreeNodes.h"
#include "catalogdb/GermanOrder.h"
#include "core/AppState.h"
#include "core/VirtualKeys.h"
#include "shell/MainWindow.h"
#include "uikit/Heading.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QStringListModel>
#include <QTreeWidget>
#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <memory>

namespace qh::bench {
namespace {

void LoadCatalog(benchmark::State& state, int tables, int rowsPerTable) {
    const GeneratedCatalog& catalog = CatalogOfSize(tables, rowsPerTable);
    const long long written = WrittenBytes();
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
    CountWrites(state, written);
    state.counters["entries"] = double(tables) * rowsPerTable;
}

// Start to tree filled: `tables` categories of 500 entries.
void BM_Load(benchmark::State& state) {
    LoadCatalog(state, int(state.range(0)), kRowsPerTable);
}

// Many small categories: what reading a table costs beside its rows.
void BM_LoadManyTables(benchmark::State& state) {
    LoadCatalog(state, int(state.range(0)), kManyTablesRows);
}

// Ten categories of 100 000 entries each.
void BM_LoadBigTables(benchmark::State& state) {
    LoadCatalog(state, int(state.range(0)), kBigTablesRows);
}

// Floor: the names read by one statement per table into a bare tree and a plain list model.
void LoadFloor(benchmark::State& state, int tables, int rowsPerTable) {
    const GeneratedCatalog& catalog = CatalogOfSize(tables, rowsPerTable);
    const long long written = WrittenBytes();
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<QTreeWidget>();
        QComboBox combo;
        PrepareFloorWidgets(*tree, combo);
        state.ResumeTiming();
        FloorDb db(catalog.dbPath());
        FloorTree list;
        FillFloorTree(db, *tree, list);
        combo.setModel(new QStringListModel(list.captions, &combo));
        benchmark::DoNotOptimize(combo.count());
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
    CountWrites(state, written);
}

void BM_LoadFloor(benchmark::State& state) {
    LoadFloor(state, int(state.range(0)), kRowsPerTable);
}

void BM_LoadBigTablesFloor(benchmark::State& state) {
    LoadFloor(state, int(state.range(0)), kBigTablesRows);
}

void BM_LoadManyTablesFloor(benchmark::State& state) {
    LoadFloor(state, int(state.range(0)), kManyTablesRows);
}

// F5 on the window showing the catalog.
void Reload(benchmark::State& state, int tables, int rowsPerTable) {
    const GeneratedCatalog& catalog = CatalogOfSize(tables, rowsPerTable);
    MainWindow window(StartupOptions{catalog.dir(), QString()});
    window.Load();
    const long long written = WrittenBytes();
    for (auto _ : state)
        window.loader().LoadCatalog();
    CountWrites(state, written);
}

void BM_Reload(benchmark::State& state) {
    Reload(state, int(state.range(0)), kRowsPerTable);
}

void BM_ReloadBigTables(benchmark::State& state) {
    Reload(state, int(state.range(0)), kBigTablesRows);
}

void BM_ReloadManyTables(benchmark::State& state) {
    Reload(state, int(state.range(0)), kManyTablesRows);
}

// Floor: the shown tree emptied and filled again.
void ReloadFloor(benchmark::State& state, int tables, int rowsPerTable) {
    const GeneratedCatalog& catalog = CatalogOfSize(tables, rowsPerTable);
    FloorDb db(catalog.dbPath());
    FloorWindow window(db);
    const long long written = WrittenBytes();
    for (auto _ : state) {
        window.Refill(db);
        benchmark::DoNotOptimize(window.combo.count());
    }
    CountWrites(state, written);
}

void BM_ReloadFloor(benchmark::State& state) {
    ReloadFloor(state, int(state.range(0)), kRowsPerTable);
}

void BM_ReloadBigTablesFloor(benchmark::State& state) {
    ReloadFloor(state, int(state.range(0)), kBigTablesRows);
}

void BM_ReloadManyTablesFloor(benchmark::State& state) {
    ReloadFloor(state, int(state.range(0)), kManyTablesRows);
}

// The caption of the entry that stands last in the tree.
QString LastCaption(int tables) {
    const int table = tables - 1;
    return GeneratedCatalog::TableName(table).mid(1) + QLatin1Char('.') +
           GeneratedCatalog::EntryName(table, kRowsPerTable - 1);
}

// A window with the catalog loaded and the quick-find box holding the caption of the entry last
// in the tree, the farthest from the start of a walk through it.
struct QuickFindWindow {
    explicit QuickFindWindow(int tables)
        : window(StartupOptions{CatalogOfSize(tables, kRowsPerTable).dir(), QString()}) {
        window.Load();
        window.ui().cbSearch->setEditText(LastCaption(tables));
    }
    MainWindow window;
};

// Enter in the quick-find box: the node found and its entry shown.
void BM_QuickFindEnter(benchmark::State& state) {
    QuickFindWindow w(int(state.range(0)));
    for (auto _ : state)
        w.window.quickFind().Jump();
    state.counters["found"] = HeadingText(w.window.ui().lbl[0]) == LastCaption(int(state.range(0)));
}

// Down and Up from the item before the last: two steps, two entries shown.
void BM_QuickFindDownUp(benchmark::State& state) {
    QuickFindWindow w(int(state.range(0)));
    QComboBox* combo = w.window.ui().cbSearch;
    combo->setCurrentIndex(combo->count() - 2);
    for (auto _ : state) {
        w.window.quickFind().KeyUp(kVkDown);
        w.window.quickFind().KeyUp(kVkUp);
    }
}

// The lookup alone, without showing the entry: the program's list against a binary search.
void BM_QuickFindLookup(benchmark::State& state) {
    QuickFindWindow w(int(state.range(0)));
    const auto* list = qobject_cast<const CaptionList*>(w.window.ui().cbSearch->model());
    const QString text = LastCaption(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(list->FirstNodeWithPrefix(text));
}

// Floor of the quick find: the bare tree and its sorted list, a binary search for the text and
// the entry's six texts read by one prepared statement into bare boxes.
struct QuickFindFloor {
    explicit QuickFindFloor(int tables) : db(CatalogOfSize(tables, kRowsPerTable).dbPath()) {
        tree.show();
        FillFloorTree(db, tree, list);
    }
    int Find(const QString& text) const {
        const auto it = std::lower_bound(list.captions.begin(), list.captions.end(), text,
                                         [](const QString& item, const QString& t) {
                                             return GermanComparePrimary(item, t) < 0;
                                         });
        return int(it - list.captions.begin());
    }
    void Show(int row) {
        QTreeWidgetItem* node = list.nodes[size_t(row)];
        const QString table = node->parent()->text(0);
        FloorStatement st(db.handle(),
                          QStringLiteral("SELECT Beschreibung, Deklaration, Argumente, Rueckgabe, "
                                         "Hinweise, Beispiel FROM \"") +
                              table + QStringLiteral("\" WHERE \"Function\" = ?1"));
        st.Bind(1, node->text(0));
        if (st.Step()) {
            for (int i = 0; i < 6; ++i)
                boxes[size_t(i)].setPlainText(st.Text(i).toString());
        }
        tree.setCurrentItem(node);
    }
    FloorDb db;
    QTreeWidget tree;
    FloorTree list;
    std::array<QPlainTextEdit, 6> boxes;
};

void BM_QuickFindEnterFloor(benchmark::State& state) {
    QuickFindFloor floor(int(state.range(0)));
    const QString text = LastCaption(int(state.range(0)));
    for (auto _ : state)
        floor.Show(floor.Find(text));
}

void BM_QuickFindDownUpFloor(benchmark::State& state) {
    QuickFindFloor floor(int(state.range(0)));
    const int row = int(floor.list.captions.size()) - 2;
    for (auto _ : state) {
        floor.Show(row + 1);
        floor.Show(row);
    }
}

void BM_QuickFindLookupFloor(benchmark::State& state) {
    QuickFindFloor floor(int(state.range(0)));
    const QString text = LastCaption(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(floor.list.nodes[size_t(floor.Find(text))]);
}

// Shows the entry that stands last in its table's own order, by a click on its node.
void BM_ShowEntry(benchmark::State& state) {
    const int tables = int(state.range(0));
    RunShowLastEntry(state, CatalogOfSize(tables, kRowsPerTable).dir(), tables, kRowsPerTable);
}

// Floor: the same row read by one prepared statement, texts put into bare boxes.
void BM_ShowEntryFloor(benchmark::State& state) {
    const GeneratedCatalog& catalog = CatalogOfSize(int(state.range(0)), kRowsPerTable);
    const int table = int(state.range(0)) - 1;
    const int lastRow = int((long long)(kRowsPerTable - 1) * 7919 % kRowsPerTable);
    const QString name = GeneratedCatalog::EntryName(table, lastRow);
    FloorDb db(catalog.dbPath());
    std::array<QPlainTextEdit, 6> boxes;
    FloorStatement st(db.handle(),
                      QStringLiteral("SELECT Beschreibung, Deklaration, Argumente, Rueckgabe, "
                                     "Hinweise, Beispiel FROM \"") +
                          GeneratedCatalog::TableName(table) +
                          QStringLiteral("\" WHERE \"Function\" = ?1"));
    st.Bind(1, name);
    for (auto _ : state) {
        if (st.Step()) {
            for (int i = 0; i < 6; ++i)
                boxes[size_t(i)].setPlainText(st.Text(i).toString());
        }
        st.Reset();
        benchmark::DoNotOptimize(boxes[5].document()->characterCount());
    }
}

// 200 tables hold 100 000 entries, 2000 a million.
BENCHMARK(BM_Load)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFloor)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reload)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadFloor)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBigTables)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBigTablesFloor)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadBigTables)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadBigTablesFloor)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadManyTables)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadManyTablesFloor)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadManyTables)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReloadManyTablesFloor)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickFindEnter)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickFindEnterFloor)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickFindDownUp)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickFindDownUpFloor)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickFindLookup)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuickFindLookupFloor)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowEntry)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowEntryFloor)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh::bench
