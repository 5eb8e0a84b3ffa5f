// The entries' versions at size: a catalog whose every entry has ten versions in its versions
// file (a million entries: ten million versions). The list of one entry as „Versionen…“ reads
// it, and a save that keeps its versions, next to the floor of the same save's bare UPDATE.
#include "CatalogGenerator.h"
#include "LeanFloor.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/CatalogStore.h"
#include "catalogdb/Connection.h"
#include "catalogdb/Recordset.h"
#include "catalogdb/sqlite/CompanionFile.h"
#include "catalogdb/sqlite/FileVersions.h"
#include "catalogdb/sqlite/Statement.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <map>
#include <sqlite3.h>

namespace qh::bench {
namespace {

constexpr int kVersionsPerEntry = 10;

// A copy of the generated catalog whose entries have kVersionsPerEntry versions each, as saves
// would have kept them: the entry's texts with the description told apart. Made once, kept in
// the temporary folder beside the catalog.
QString CatalogWithVersions(int tables, int rows) {
    static std::map<int, QString> made;
    if (const auto found = made.find(tables); found != made.end())
        return found->second;
    const GeneratedCatalog& catalog = CatalogOfSize(tables, rows);
    const QString dir = catalog.dir() + QStringLiteral("-versionen");
    const QString done = dir + QStringLiteral("/complete");
    if (!QFile::exists(done)) {
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        const QString path = dir + QStringLiteral("/Data.mdb");
        QFile::copy(catalog.dbPath(), path);
        Connection connection;
        CompanionFile file;
        QString notice;
        if (connection.Open(CatalogChoice::File(path)).failed() ||
            file.Open(connection.handle(), path, VersionsKind(), CompanionFile::Mode::Write, notice)
                .failed())
            return {};
        sqlite3* db = file.handle();
        sqlite3_exec(db, "PRAGMA synchronous=OFF; PRAGMA journal_mode=OFF; BEGIN", nullptr, nullptr,
                     nullptr);
        Statement insert(
            db, QStringLiteral("INSERT INTO fassungen (tabelle, zeit, wer, art, name, "
                               "beschreibung, deklaration, argumente, rueckgabe, hinweise, "
                               "beispiel, stand) VALUES (?1, ?2, 'bench', ?3, ?4, ?5, ?6, ?7, "
                               "?8, ?9, ?10, ?11)"));
        for (int t = 0; t < tables; ++t) {
            const QString table = GeneratedCatalog::TableName(t);
            Statement rowsOf(connection.handle(),
                             QStringLiteral("SELECT \"Function\", Beschreibung, Deklaration, "
                                            "Argumente, Rueckgabe, Hinweise, Beispiel, Stand "
                                            "FROM \"") +
                                 table + QStringLiteral("\""));
            while (rowsOf.Step() == SQLITE_ROW) {
                for (int v = 0; v < kVersionsPerEntry; ++v) {
                    insert.Reset();
                    insert.BindText(1, table);
                    insert.BindText(2, QStringLiteral("2026-01-%1T10:00:00.000Z")
                                           .arg(1 + v, 2, 10, QLatin1Char('0')));
                    insert.BindText(3, v == 0 ? QStringLiteral("A") : QStringLiteral("E"));
                    insert.BindUtf8(4, rowsOf.ColumnBytes(0));
                    const bool newest = v == kVersionsPerEntry - 1;
                    insert.BindUtf8(5, newest
                                           ? rowsOf.ColumnBytes(1)
                                           : QByteArray::number(v) + ' ' + rowsOf.ColumnBytes(1));
                    for (int c = 2; c <= 7; ++c)
                        insert.BindUtf8(c + 4, rowsOf.ColumnBytes(c));
                    insert.Step();
                }
            }
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        QFile marker(done);
        marker.open(QIODevice::WriteOnly);
    }
    return made[tables] = dir;
}

// The versions of an entry picked at random each time, as the dialog reads them on a catalog
// just opened: the versions file opened, looked into and its list read.
void BM_VersionsOfOneEntry(benchmark::State& state) {
    const int tables = int(state.range(0));
    const QString dir = CatalogWithVersions(tables, kRowsPerTable);
    std::unique_ptr<Connection> connection;
    if (dir.isEmpty() ||
        OpenConnection(connection, CatalogChoice::File(dir + QStringLiteral("/Data.mdb"))) != 0) {
        state.SkipWithError("no catalog with versions");
        return;
    }
    QRandomGenerator random(2026);
    std::size_t versions = 0;
    for (auto _ : state) {
        const int table = int(random.bounded(tables));
        const int row = int(random.bounded(kRowsPerTable));
        const StoreResult<VersionHistory> history = connection->store()->ReadVersions(
            GeneratedCatalog::TableName(table), GeneratedCatalog::EntryName(table, row));
        versions += history->versions.size();
    }
    state.counters["versions"] =
        benchmark::Counter(double(versions), benchmark::Counter::kAvgIterations);
}

// One entry's save through the store, as „Übernehmen“ writes it: the row and its versions in
// one transaction, the versions file attached.
void BM_SaveKeepingVersions(benchmark::State& state) {
    const QString dir = CatalogWithVersions(int(state.range(0)), kRowsPerTable);
    std::unique_ptr<Connection> connection;
    if (dir.isEmpty() ||
        OpenConnection(connection, CatalogChoice::File(dir + QStringLiteral("/Data.mdb"))) != 0) {
        state.SkipWithError("no catalog with versions");
        return;
    }
    const QString table = GeneratedCatalog::TableName(0);
    const QString name = GeneratedCatalog::EntryName(0, 7);
    auto rows = std::make_unique<Recordset>();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rows->OpenNamed(*connection, table, name);
        rows->SetCell(kDescriptionColumn, QStringLiteral("Geändert ") + QString::number(++round));
        rows->SetCell(kStampColumn, QStringLiteral("25.12.2026/E"));
        state.ResumeTiming();
        if (rows->Update().failed())
            state.SkipWithError("the save failed");
    }
}

// The floor of that save: the same UPDATE in a transaction of its own, no versions.
void BM_SaveKeepingVersionsFloor(benchmark::State& state) {
    const QString dir = CatalogWithVersions(int(state.range(0)), kRowsPerTable);
    FloorDb db(dir + QStringLiteral("/Data.mdb"));
    const QString table = GeneratedCatalog::TableName(0);
    const QString name = GeneratedCatalog::EntryName(0, 7);
    int round = 0;
    for (auto _ : state)
        FloorSave(db, table, name, ++round);
}

BENCHMARK(BM_VersionsOfOneEntry)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveKeepingVersions)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveKeepingVersionsFloor)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh::bench
