// A long operation on the store stopped from another thread: the engine's interrupt ends the
// statement under way, on the file and on the server, and the connection goes on working.
#include "catalogdb/StopSignal.h"
#include "TestSupport.h"
#include "catalogdb/CatalogChoice.h"
#include "catalogdb/CatalogStore.h"
#include "catalogdb/Connection.h"
#include "catalogdb/server/PgSession.h"
#include "catalogdb/server/ServerStore.h"

#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

namespace qh {
namespace {

using test::CatalogFixture;
using test::Engine;

// Set on the operation's thread and polled on the test's, hence atomic.
std::atomic<bool> gCounting{false};

// SQL's begun(): tells the test that the endless statement is under way.
void Begun(sqlite3_context* context, int, sqlite3_value**) {
    gCounting = true;
    sqlite3_result_int(context, 1);
}

// The order of steps makes the stop meet a running statement: the thread arms the signal, then
// starts the query, whose first row calls begun(); the test stops it after seeing gCounting. The
// recursion has no end condition, so count(*) comes to no result and it takes the interrupt to end
// it.
TEST(StopSignal, StopsAStatementOfTheFileUnderWay) {
    CatalogFixture catalog;
    catalog.AddStandardCatalog();
    Connection connection;
    ASSERT_FALSE(connection.Open(CatalogChoice::File(catalog.dbPath()), Access::ReadOnly).failed());
    ASSERT_EQ(sqlite3_create_function(connection.handle(), "begun", 0, SQLITE_UTF8, nullptr, Begun,
                                      nullptr, nullptr),
              SQLITE_OK);
    StopSignal stop;
    gCounting = false;
    // A plain int is enough here: the thread writes it and the test reads it after join(), which
    // orders the two.
    int rc = SQLITE_OK;
    std::thread operation([&] {
        stop.Arm(connection.store()->MakeInterrupt());
        rc = sqlite3_exec(connection.handle(),
                          "WITH RECURSIVE c(x) AS (SELECT begun() UNION ALL SELECT x + 1 FROM c) "
                          "SELECT count(*) FROM c",
                          nullptr, nullptr, nullptr);
        stop.Disarm();
    });
    ASSERT_TRUE(QTest::qWaitFor([] { return gCounting.load(); }, 30000));
    EXPECT_FALSE(stop.Stopped());
    stop.Stop();
    EXPECT_TRUE(stop.Stopped());
    operation.join();
    EXPECT_EQ(rc, SQLITE_INTERRUPT);
    // An interrupt ends the statements running at that moment, not the connection, so the same
    // handle must take this one.
    EXPECT_EQ(sqlite3_exec(connection.handle(), "SELECT count(*) FROM \"_Strings\"", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
}

TEST(StopSignal, StopsAStatementOfTheServerUnderWay) {
    CatalogFixture catalog(Engine::Postgres);
    catalog.AddStandardCatalog();
    ServerStore store;
    const StoreError refused = store.Open(catalog.conninfo(), Access::ReadWrite);
    ASSERT_FALSE(refused.failed()) << refused.words().toStdString();
    StopSignal stop;
    int rc = 0;
    std::thread operation([&] {
        stop.Arm(store.MakeInterrupt());
        rc = store.session().Exec(QStringLiteral("SELECT pg_sleep(600)"));
        stop.Disarm();
    });
    // Asked outside the store's session, which is busy with the sleep. The query text is compared
    // whole, so this question, which merely contains that text, does not count itself; the answer
    // turns to 1 once the sleep runs.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return test::SharedPgServer().Query(
                       catalog.database(),
                       QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE query = "
                                      "'SELECT pg_sleep(600)' AND state = 'active'")) ==
                   QLatin1String("1");
        },
        30000));
    stop.Stop();
    operation.join();
    EXPECT_NE(rc, 0);
    // These words tell a cancel request from other failures, such as a statement timeout or a lost
    // connection, which a nonzero rc alone would not.
    EXPECT_TRUE(store.session().serverWords().contains(QStringLiteral("due to user request")))
        << store.session().serverWords().toStdString();
    // The connection stays and answers the next statement; a stop after the end does nothing.
    EXPECT_FALSE(store.session().IsBroken());
    stop.Stop();
    EXPECT_EQ(store.session().Exec(QStringLiteral("SELECT 1")), 0);
}

} // namespace
} // namespace qh
