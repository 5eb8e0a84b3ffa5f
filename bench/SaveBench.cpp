// A save with the reload that follows it on a large catalog, next to a plain reload.
#include "CatalogGenerator.h"
#include "WindowRuns.h"
#include "core/AppState.h"
#include "shell/MainWindow.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

namespace qh::bench {
namespace {

constexpr int kRowsPerTable = 500;

// A copy of the generated catalog, since saves change it.
QString CopyOfCatalog(int tables) {
    const GeneratedCatalog& catalog = CatalogOfSize(tables, kRowsPerTable);
    const QString dir = catalog.dir() + QStringLiteral("-save");
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    QFile::copy(catalog.dbPath(), dir + QStringLiteral("/Data.mdb"));
    return dir;
}

void BM_SaveWithReload(benchmark::State& state) {
    RunSaveWithReload(state, CopyOfCatalog(int(state.range(0))));
}

void BM_Reload(benchmark::State& state) {
    const QString dir = CopyOfCatalog(int(state.range(0)));
    MainWindow window(StartupOptions{dir, QString()});
    window.Load();
    for (auto _ : state)
        window.loader().LoadCatalog();
}

BENCHMARK(BM_SaveWithReload)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reload)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh::bench
