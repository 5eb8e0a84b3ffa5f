// The same figures on a catalog on a local PostgreSQL server: the load, the full search, the
// last entry shown and a save with its reload, each next to its SQLite figure of the same run
// (BM_Load/200, BM_Search/200, BM_ShowEntry/200, BM_SaveWithReload/200), and what one
// round trip to the server costs over its Unix socket and over TCP on 127.0.0.1. The load, the
// search and the save with its reload also over a server one network hop away: a relay that
// holds every byte 10 ms in each direction, a round trip of 20 ms (link:2); the save also over
// a VPN's 100 ms (link:3).
#include "CatalogGenerator.h"
#include "LocalPgServer.h"
#include "TcpRelay.h"
#include "WindowRuns.h"
#include "catalogdb/server/PgSession.h"
#include "catalogimport/ServerImport.h"
#include "core/AppState.h"
#include "shell/MainWindow.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

namespace qh::bench {
namespace {

std::unique_ptr<test::LocalPgServer>& ServerSlot() {
    static std::unique_ptr<test::LocalPgServer> server;
    return server;
}

// One server for the run, reachable over its socket and over TCP.
test::LocalPgServer& Server() {
    std::unique_ptr<test::LocalPgServer>& server = ServerSlot();
    if (!server) {
        server = std::make_unique<test::LocalPgServer>();
        QString error;
        if (!server->Create(&error) || !server->Start(&error, true))
            std::fprintf(stderr, "no PostgreSQL server: %s\n", error.toLocal8Bit().constData());
    }
    return *server;
}

// How the program reaches the server: its Unix socket, TCP on 127.0.0.1, or a relay on
// 127.0.0.1 that delays each direction by 10 ms, or by 50 ms as a VPN does.
enum Link { kSocket = 0, kTcp = 1, kSlowLink = 2, kVpn = 3 };

test::TcpRelay& Relay(Link link) {
    const QString socket =
        Server().socketDir() + QStringLiteral("/.s.PGSQL.") + QString::number(Server().port());
    static test::TcpRelay slow(socket.toStdString());
    static test::TcpRelay vpn(socket.toStdString());
    slow.SetDelay(10, 10);
    vpn.SetDelay(50, 50);
    return link == kVpn ? vpn : slow;
}

// A program folder whose Katalog.conf names a database holding the generated catalog, brought
// over by the importer. `purpose` keeps catalogs that a benchmark changes apart.
QString ServerCatalog(int tables, const QString& purpose, int link = kSocket) {
    static std::map<QString, QString> made;
    const QString key = QString::number(tables) + purpose + QString::number(link);
    if (const auto found = made.find(key); found != made.end())
        return found->second;
    const GeneratedCatalog& catalog = CatalogOfSize(tables, kRowsPerTable);
    QString error;
    const QString database = Server().CreateDatabase(&error);
    const ImportReport report =
        ImportIntoServer(catalog.dbPath(), Server().ConnInfo(database, QString()));
    if (!report.ok)
        std::fprintf(stderr, "import failed: %s\n", report.error.toLocal8Bit().constData());
    QString dir = catalog.dir() + QStringLiteral("-server-") + key;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    QString conninfo = Server().ConnInfo(database, QString(), link == kTcp);
    if (link == kSlowLink || link == kVpn)
        conninfo +=
            QStringLiteral(" host=127.0.0.1 port=") + QString::number(Relay(Link(link)).port());
    QFile conf(dir + QStringLiteral("/Katalog.conf"));
    conf.open(QIODevice::WriteOnly);
    conf.write((QStringLiteral("postgresql=") + conninfo).toUtf8());
    made[key] = dir;
    return dir;
}

void BM_LoadCatalogServer(benchmark::State& state) {
    const QString dir =
        ServerCatalog(int(state.range(0)), QStringLiteral("read"), int(state.range(1)));
    long long statements = 0;
    long long trips = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<MainWindow>(StartupOptions{dir, QString()});
        const long long before = PgSession::StatementsSent();
        const long long tripsBefore = PgSession::RoundTrips();
        state.ResumeTiming();
        window->Load();
        state.PauseTiming();
        statements = PgSession::StatementsSent() - before;
        trips = PgSession::RoundTrips() - tripsBefore;
        benchmark::DoNotOptimize(window->ui().cbSearch->count());
        window.reset();
        state.ResumeTiming();
    }
    state.counters["entries"] = double(state.range(0) * kRowsPerTable);
    state.counters["statements"] = double(statements);
    state.counters["round_trips"] = double(trips);
}

void BM_SearchServer(benchmark::State& state) {
    RunSearch(state,
              ServerCatalog(int(state.range(0)), QStringLiteral("read"), int(state.range(1))));
}

void BM_ShowEntryServer(benchmark::State& state) {
    const int tables = int(state.range(0));
    RunShowLastEntry(state, ServerCatalog(tables, QStringLiteral("read")), tables, kRowsPerTable);
}

// A save with its reload, over the socket and over the relay's network hop: the round trips
// are what a network's delay multiplies.
void BM_SaveWithReloadServer(benchmark::State& state) {
    RunSaveWithReload(
        state, ServerCatalog(int(state.range(0)), QStringLiteral("save"), int(state.range(1))), 7,
        [] { return PgSession::RoundTrips(); });
}

// One statement that asks the server nothing: the price of a round trip.
void BM_ServerRoundTrip(benchmark::State& state) {
    const bool tcp = state.range(0) != 0;
    PgSession session;
    QString reason;
    if (session.Connect(Server().ConnInfo(QStringLiteral("postgres"), QString(), tcp), &reason) !=
        0) {
        state.SkipWithError(reason.toLocal8Bit().constData());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(session.Exec(QStringLiteral("SELECT 1")));
}

BENCHMARK(BM_LoadCatalogServer)
    ->Args({200, kSocket})
    ->Args({200, kTcp})
    ->Args({200, kSlowLink})
    ->ArgNames({"tables", "link"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchServer)
    ->Args({200, kSocket})
    ->Args({200, kSlowLink})
    ->ArgNames({"tables", "link"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowEntryServer)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveWithReloadServer)
    ->Args({200, kSocket})
    ->Args({200, kSlowLink})
    ->Args({200, kVpn})
    ->ArgNames({"tables", "link"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ServerRoundTrip)->Arg(0)->Arg(1)->ArgNames({"tcp"})->Unit(benchmark::kMicrosecond);

} // namespace

void StopBenchServer() {
    ServerSlot().reset();
}

} // namespace qh::bench
