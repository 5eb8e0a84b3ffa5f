/*
 * Drives a MainWindow through a search, a click and a save, timing only the step in question. Each
 * run loads its window before the loop, so loading never counts. The search and the click repeat
 * on unchanged state, while the save changes the catalog every round and has to prepare its edit
 * anew with the timer paused.
 */
#include "WindowRuns.h"

#include "CatalogGenerator.h"
#include "browser/TreeNodes.h"
#include "search/SearchDialog.h"
#include "shell/MainWindow.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTreeWidget>

namespace qh::bench {

namespace {

// Top-level items are passed over, so one that shares the entry's name is not taken for it.
QTreeWidgetItem* EntryNode(MainWindow& window, const QString& name) {
    return FindNode(window.ui().TV,
                    [&](QTreeWidgetItem* n) { return n->parent() && n->text(0) == name; });
}

} // namespace

void RunSearch(benchmark::State& state, const QString& dir, const QString& text) {
    MainWindow window(StartupOptions{dir, QString()});
    window.Load();
    SearchDialog dialog(window.ui(), window.state(), window.entryView());
    dialog.show();
    dialog.txt->setText(text);
    for (auto _ : state) {
        dialog.Search();
        benchmark::DoNotOptimize(dialog.lb->count());
    }
    state.counters["hits"] = dialog.lb->count();
}

void RunShowLastEntry(benchmark::State& state, const QString& dir, int tables, int rowsPerTable) {
    MainWindow window(StartupOptions{dir, QString()});
    window.Load();
    // Inverts the shuffled row order: with 500 rows, 499 * 7919 % 500 gives row 81. The product is
    // long long because it leaves int's range above some 271,000 rows.
    const int lastRow = int((long long)(rowsPerTable - 1) * 7919 % rowsPerTable);
    QTreeWidgetItem* node = EntryNode(window, GeneratedCatalog::EntryName(tables - 1, lastRow));
    for (auto _ : state) {
        window.entryView().ShowNode(node);
        benchmark::DoNotOptimize(window.ui().txt[5]->document()->characterCount());
    }
}

void RunSaveWithReload(benchmark::State& state, const QString& dir, int row,
                       const std::function<long long()>& roundTrips) {
    MainWindow window(StartupOptions{dir, QStringLiteral("work")});
    window.Load();
    const QString name = GeneratedCatalog::EntryName(0, row);
    if (!EntryNode(window, name)) {
        state.SkipWithError("no such entry");
        return;
    }
    int round = 0;
    long long trips = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Looked up again each round, since the reload after a save may replace the tree's items.
        window.entryView().ShowNode(EntryNode(window, name));
        window.editMode().EditClicked();
        window.ui().txt[0]->setPlainText(QStringLiteral("Geändert ") + QString::number(++round));
        const long long before = roundTrips ? roundTrips() : 0;
        state.ResumeTiming();
        window.saver().Save();
        state.PauseTiming();
        trips += roundTrips ? roundTrips() - before : 0;
        state.ResumeTiming();
    }
    if (roundTrips && round > 0)
        state.counters["round_trips"] = double(trips) / round;
}

} // namespace qh::bench
